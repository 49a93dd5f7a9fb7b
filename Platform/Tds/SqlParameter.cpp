#include "Platform/Tds/SqlParameter.h"

#include <algorithm>

namespace Vantrel::Platform::Tds {

namespace {

constexpr uint32_t MaxLength = 0xFFFF;   // (max)
constexpr int LargestBytes = 8000;       // varchar, varbinary, char, binary
constexpr int LargestCharacters = 4000;  // nvarchar, nchar

TypeInfo Type(uint8_t type, uint32_t maxLength = 0) {
    TypeInfo t;
    t.Type = type;
    t.MaxLength = maxLength;
    return t;
}

// The units the value holds, at least 1 (the length of char, nchar and binary when none is given).
int ValueUnits(const SqlParameter& p, bool text) {
    if (text && std::holds_alternative<QString>(p.Value))
        return std::max<int>(1, int(std::get<QString>(p.Value).size()));
    if (!text && std::holds_alternative<QByteArray>(p.Value))
        return std::max<int>(1, int(std::get<QByteArray>(p.Value).size()));
    return 1;
}

// Bytes of a variable type: the size given, the default, or (max) for -1 or more than fits.
uint32_t VariableLength(int size, int defaultUnits, int largestUnits, int unitBytes) {
    if (size < 0 || size > largestUnits)
        return MaxLength;
    return uint32_t((size > 0 ? size : defaultUnits) * unitBytes);
}

TypeInfo CharacterType(const SqlParameter& p, const Collation& collation) {
    TypeInfo t;
    switch (*p.DbType) {
    case SqlDbType::Char:
        t = Type(TdsType::BigChar, uint32_t(std::min(p.Size > 0 ? p.Size : ValueUnits(p, true), LargestBytes)));
        break;
    case SqlDbType::VarChar:
        t = Type(TdsType::BigVarChar, VariableLength(p.Size, LargestBytes, LargestBytes, 1));
        break;
    case SqlDbType::Text: t = Type(TdsType::BigVarChar, MaxLength); break;
    case SqlDbType::NChar:
        t = Type(TdsType::NChar, uint32_t(2 * std::min(p.Size > 0 ? p.Size : ValueUnits(p, true), LargestCharacters)));
        break;
    case SqlDbType::NVarChar:
        t = Type(TdsType::NVarChar, VariableLength(p.Size, LargestCharacters, LargestCharacters, 2));
        break;
    default: t = Type(TdsType::NVarChar, MaxLength); break;  // ntext
    }
    t.Collation = collation;
    return t;
}

TypeInfo BinaryType(const SqlParameter& p) {
    switch (*p.DbType) {
    case SqlDbType::Binary:
        return Type(TdsType::BigBinary, uint32_t(std::min(p.Size > 0 ? p.Size : ValueUnits(p, false), LargestBytes)));
    case SqlDbType::VarBinary:
        return Type(TdsType::BigVarBinary, VariableLength(p.Size, LargestBytes, LargestBytes, 1));
    default: return Type(TdsType::BigVarBinary, MaxLength);  // image
    }
}

TypeInfo ScaledType(const SqlParameter& p) {
    TypeInfo t;
    switch (*p.DbType) {
    case SqlDbType::Decimal:
        t = Type(TdsType::DecimalN, 17);
        t.Precision = p.Precision ? std::min<uint8_t>(p.Precision, 38) : 38;
        t.Scale = std::min(p.Scale.value_or(0), t.Precision);
        return t;
    case SqlDbType::Time: t.Type = TdsType::TimeN; break;
    case SqlDbType::DateTime2: t.Type = TdsType::DateTime2N; break;
    default: t.Type = TdsType::DateTimeOffsetN; break;
    }
    t.Scale = std::min<uint8_t>(p.Scale.value_or(7), 7);
    return t;
}

TypeInfo FixedType(SqlDbType type) {
    switch (type) {
    case SqlDbType::BigInt: return Type(TdsType::IntN, 8);
    case SqlDbType::Int: return Type(TdsType::IntN, 4);
    case SqlDbType::SmallInt: return Type(TdsType::IntN, 2);
    case SqlDbType::TinyInt: return Type(TdsType::IntN, 1);
    case SqlDbType::Bit: return Type(TdsType::BitN, 1);
    case SqlDbType::Money: return Type(TdsType::MoneyN, 8);
    case SqlDbType::SmallMoney: return Type(TdsType::MoneyN, 4);
    case SqlDbType::Float: return Type(TdsType::FltN, 8);
    case SqlDbType::Real: return Type(TdsType::FltN, 4);
    case SqlDbType::DateTime: return Type(TdsType::DateTimeN, 8);
    case SqlDbType::SmallDateTime: return Type(TdsType::DateTimeN, 4);
    case SqlDbType::UniqueIdentifier: return Type(TdsType::GuidN, 16);
    case SqlDbType::Date: return Type(TdsType::DateN);
    default: return Type(TdsType::Xml, MaxLength);
    }
}

}  // namespace

TypeInfo ParameterTypeOf(const SqlParameter& p, const Collation& defaultCollation) {
    const Collation& collation = p.Collation ? *p.Collation : defaultCollation;
    if (!p.DbType)
        return ParameterType(p.Value, collation);
    switch (*p.DbType) {
    case SqlDbType::Char:
    case SqlDbType::VarChar:
    case SqlDbType::Text:
    case SqlDbType::NChar:
    case SqlDbType::NVarChar:
    case SqlDbType::NText: return CharacterType(p, collation);
    case SqlDbType::Binary:
    case SqlDbType::VarBinary:
    case SqlDbType::Image: return BinaryType(p);
    case SqlDbType::Decimal:
    case SqlDbType::Time:
    case SqlDbType::DateTime2:
    case SqlDbType::DateTimeOffset: return ScaledType(p);
    default: return FixedType(*p.DbType);
    }
}

}  // namespace Vantrel::Platform::Tds
