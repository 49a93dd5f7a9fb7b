#pragma once
// TYPE_INFO and COLMETADATA column descriptions on the wire.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// Reads a TYPE_INFO. Lengths, precisions and scales a type cannot have are
// protocol errors, so that every value read later can be checked against them.
TypeInfo ReadTypeInfo(ByteSource& in);
void WriteTypeInfo(ByteWriter& out, const TypeInfo& type);
// One column of COLMETADATA: user type, flags, TYPE_INFO, table name of
// text/ntext/image, column name.
ColumnMetadata ReadColumn(ByteSource& in);
Collation ReadCollation(ByteSource& in);
void WriteCollation(ByteWriter& out, const Collation& collation);

// Bytes of a decimal value of the given precision, length byte not counted.
int DecimalLength(int precision);
// Bytes of a time of the given scale (0..7).
int TimeLength(int scale);

}  // namespace Vantrel::Platform::Tds
