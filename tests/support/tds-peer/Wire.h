#pragma once
// Byte-level helpers of the loopback TDS peer: little-endian readers and
// writers, TYPE_INFO and value encoding for every column type the peer knows,
// and code-page conversion of non-Unicode text.

#include "tests/support/tds-peer/TdsPeer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace Vantrel::Testing::TdsPeer::Wire {

// A client sent something the peer cannot make sense of.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes end in the middle of what is being read (more may follow).
class Truncated : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

class Writer {
public:
    QByteArray data;

    void U8(uint8_t v) { data.append(char(v)); }
    void U16(uint16_t v);
    void U16BE(uint16_t v);
    void U32(uint32_t v);
    void U32BE(uint32_t v);
    void U64(uint64_t v);
    void Bytes(const QByteArray& b) { data.append(b); }
    void Utf16(const QString& s);      // UTF-16LE, no length
    void BVarChar(const QString& s);   // BYTE length in characters
    void UsVarChar(const QString& s);  // USHORT length in characters
    void BVarByte(const QByteArray& b);
    int Size() const { return int(data.size()); }
    void PatchU16(int at, uint16_t v);
    void PatchU32(int at, uint32_t v);
};

class Reader {
public:
    explicit Reader(const QByteArray& d, int pos = 0) : d_(d), pos_(pos) {}
    uint8_t U8() {
        Need(1);
        return uint8_t(d_.constData()[pos_++]);
    }
    uint16_t U16();
    uint16_t U16BE();
    uint32_t U32();
    uint64_t U64();
    QByteArray Bytes(qsizetype n);
    void Skip(qsizetype n) {
        Need(n);
        pos_ += int(n);
    }
    QString Utf16(qsizetype chars);
    QString BVarChar();
    QString UsVarChar();
    QByteArray BVarByte();
    bool AtEnd() const { return pos_ >= d_.size(); }
    qsizetype Remaining() const { return d_.size() - pos_; }
    int Pos() const { return pos_; }
    void Seek(int pos);
    uint8_t Peek() const;

private:
    void Need(qsizetype n) const {
        if (n < 0 || pos_ + n > d_.size())
            Short();
    }
    [[noreturn]] static void Short();
    const QByteArray& d_;
    int pos_ = 0;
};

// Where a TYPE_INFO appears: text/ntext/image carry a table name in result
// metadata (multi-part) and in bulk-load metadata (one US_VARCHAR), none in
// RPC parameters.
enum class MetadataContext { Result, Bulk, Parameter };

uint8_t TypeCode(const Column& c);
uint32_t UserType(const Column& c);
uint16_t ColumnFlags(const Column& c);
void WriteTypeInfo(Writer& w, const Column& c, MetadataContext ctx);
void WriteValue(Writer& w, const Column& c, const RowValue& v);
// sql_variant payload (base type, properties, data) for one value of a
// sql_variant column (whose VariantText and CodePage say how text travels).
QByteArray VariantBody(const RowValue& v, const Column& column);

Column ReadTypeInfo(Reader& r, MetadataContext ctx);
// In RPC parameters text/ntext/image values carry only a 4-byte length.
RowValue ReadValue(Reader& r, const Column& c, MetadataContext ctx = MetadataContext::Result);
// Passes over one value, checking its framing as ReadValue does but without
// decoding text or bytes.
void SkipValue(Reader& r, const Column& c, MetadataContext ctx = MetadataContext::Result);

bool IsNull(const RowValue& v);

QByteArray Collation(int codePage);
int CodePageOfCollation(const QByteArray& collation);
QByteArray EncodeText(const QString& s, int codePage);
QString DecodeText(const QByteArray& b, int codePage);

QByteArray ToUtf16(const QString& s);
QString FromUtf16(const QByteArray& b);

}  // namespace Vantrel::Testing::TdsPeer::Wire
