#include "Platform/Tds/Protocol/Values/StringValues.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

namespace Vantrel::Platform::Tds {

using namespace TdsType;

namespace {

constexpr uint64_t PlpNull = ~uint64_t(0);
constexpr uint64_t PlpUnknownLength = ~uint64_t(0) - 1;
constexpr uint16_t ShortNull = 0xFFFF;
constexpr size_t TextPointerTimestamp = 8;

bool IsFixedLength(const TypeInfo& t) { return t.Type == BigChar || t.Type == NChar || t.Type == BigBinary; }

uint16_t ReadShortLength(ByteSource& in, const TypeInfo& t, FixedLength fill) {
    const uint16_t length = in.U16();
    if (length == ShortNull)
        return length;
    // A fixed-length value may arrive shorter than its column only where the
    // column is nullable (see FixedLength). Never longer.
    if (length > t.MaxLength)
        ThrowProtocol(QStringLiteral("a value of %1 bytes in a %2 column of %3 bytes")
                          .arg(length)
                          .arg(TypeName(t))
                          .arg(t.MaxLength));
    if (length < t.MaxLength && fill == FixedLength::Full && IsFixedLength(t))
        ThrowProtocol(QStringLiteral("a value of %1 bytes in a NOT NULL %2 column of %3 bytes")
                          .arg(length)
                          .arg(TypeName(t))
                          .arg(t.MaxLength));
    if (t.IsUnicode() && length % 2)
        ThrowProtocol(QStringLiteral("Unicode text of an odd number of bytes"));
    return length;
}

// Walks the chunks of a (max) value, handing each to `take`; checks that
// they stay within 2 GB and add up to the length announced. False for NULL.
template <typename Take>
bool ReadChunks(ByteSource& in, Take&& take) {
    const uint64_t total = in.U64();
    if (total == PlpNull)
        return false;
    const bool known = total != PlpUnknownLength;
    if (known && total > Limits::LargeValue)
        ThrowProtocol(QStringLiteral("a value announced as longer than 2 GB"));
    const uint64_t limit = known ? total : Limits::LargeValue;
    uint64_t received = 0;
    for (uint32_t chunk = in.U32(); chunk != 0; chunk = in.U32()) {
        if (received + chunk > limit)
            ThrowProtocol(known ? QStringLiteral("a value whose chunks are longer than its length")
                                : QStringLiteral("a value longer than 2 GB"));
        take(chunk);
        received += chunk;
    }
    if (known && received != total)
        ThrowProtocol(QStringLiteral("a value whose chunks do not add up to its length"));
    return true;
}

// The length of a text, ntext or image value after its pointer; 0xFFFFFFFF for NULL.
uint32_t ReadLongLength(ByteSource& in, const TypeInfo& t) {
    const uint8_t pointer = in.U8();
    if (pointer == 0)
        return ~uint32_t(0);
    in.Skip(size_t(pointer) + TextPointerTimestamp);
    const uint32_t length = in.U32();
    if (length > std::min<uint64_t>(t.MaxLength, Limits::LargeValue))
        ThrowProtocol(
            QStringLiteral("a %1 value of %2 bytes, longer than its column holds").arg(TypeName(t)).arg(length));
    if (t.IsUnicode() && length % 2)
        ThrowProtocol(QStringLiteral("Unicode text of an odd number of bytes"));
    return length;
}

RowValue TextOrBytes(const QByteArray& bytes, const TypeInfo& t, TextCodecs& codecs) {
    if (t.IsText())
        return DecodeText(bytes, t, codecs);
    return bytes;
}

QByteArray ValueBytes(const TypeInfo& t, const RowValue& v, TextCodecs& codecs, const ValueName& what) {
    if (!t.IsText()) {
        if (KindOf(v) != RowValueKind::Bytes)
            ThrowWrongKind(what, v, t);
        return std::get<QByteArray>(v);
    }
    if (KindOf(v) != RowValueKind::Text)
        ThrowWrongKind(what, v, t);
    const QString& s = std::get<QString>(v);
    if (t.IsUnicode())
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return codecs.For(t.Collation).Encode(s);
}

void WritePlp(ByteWriter& out, const QByteArray& bytes) {
    out.U64(uint64_t(bytes.size()));
    if (!bytes.isEmpty()) {
        out.U32(uint32_t(bytes.size()));
        out.Raw(bytes);
    }
    out.U32(0);
}

// Fixed-length columns are padded as the server pads them.
void PadFixed(const TypeInfo& t, QByteArray& bytes) {
    if (!IsFixedLength(t) || uint32_t(bytes.size()) >= t.MaxLength)
        return;
    if (t.Type == NChar) {
        while (uint32_t(bytes.size()) < t.MaxLength)
            bytes.append(" ", 1).append('\0');
    } else {
        bytes.append(qsizetype(t.MaxLength) - bytes.size(), t.Type == BigBinary ? '\0' : ' ');
    }
}

[[noreturn]] void ThrowTooLong(const ValueName& what, size_t bytes, const TypeInfo& t) {
    ThrowValue(what, QStringLiteral("is %1 bytes long, longer than the column's %2 bytes").arg(bytes).arg(t.MaxLength));
}

// The common values written without a copy: Unicode text, text of ASCII
// characters (the same bytes in every code page) and bytes, up to 8000
// bytes. False when the value takes the general way.
bool WriteShortValue(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (t.IsPlp())
        return false;
    if (!t.IsText()) {
        const QByteArray* bytes = std::get_if<QByteArray>(&v);
        if (!bytes)
            return false;
        const size_t size = size_t(bytes->size());
        if (size > t.MaxLength)
            ThrowTooLong(what, size, t);
        const size_t length = t.Type == BigBinary ? t.MaxLength : size;
        out.U16(uint16_t(length));
        out.Raw(bytes->constData(), size);
        out.Fill(0, length - size);  // binary(n) is padded with zeros
        return true;
    }
    const QString* text = std::get_if<QString>(&v);
    if (!text)
        return false;
    const size_t units = size_t(text->size());
    if (t.IsUnicode()) {
        if (units * 2 > t.MaxLength)
            ThrowTooLong(what, units * 2, t);
        const size_t length = t.Type == NChar ? t.MaxLength : units * 2;
        out.U16(uint16_t(length));
        out.Raw(text->utf16(), units * 2);
        for (size_t i = units * 2; i < length; ++i)
            out.U8(i % 2 ? 0 : ' ');  // nchar(n) is padded with spaces
        return true;
    }
    if (!IsAscii(*text))
        return false;
    if (units > t.MaxLength)
        ThrowTooLong(what, units, t);
    const size_t length = t.Type == BigChar ? t.MaxLength : units;
    out.U16(uint16_t(length));
    for (QChar c : *text)
        out.U8(uint8_t(c.unicode()));
    out.Fill(' ', length - units);  // char(n) is padded with spaces
    return true;
}

}  // namespace

QString DecodeText(const QByteArray& bytes, const TypeInfo& t, TextCodecs& codecs) {
    if (!t.IsUnicode())
        return codecs.For(t.Collation).Decode(bytes);
    if (bytes.size() % 2)
        ThrowProtocol(QStringLiteral("Unicode text of an odd number of bytes"));
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

RowValue ReadStringValue(ByteSource& in, const TypeInfo& t, TextCodecs& codecs, FixedLength fill) {
    if (t.IsPlp()) {
        QByteArray bytes;
        if (!ReadChunks(in, [&](uint32_t chunk) { in.AppendTo(bytes, chunk); }))
            return DbNull{};
        return TextOrBytes(bytes, t, codecs);
    }
    const uint16_t length = ReadShortLength(in, t, fill);
    if (length == ShortNull)
        return DbNull{};
    if (t.IsUnicode())
        return in.Utf16(length / 2u);
    return TextOrBytes(in.Bytes(length), t, codecs);
}

namespace {

// The text or bytes `value` holds, emptied, when nothing else shares them;
// else a new one.
template <typename T>
T& Reusable(RowValue& value) {
    if (T* held = std::get_if<T>(&value); held && held->isDetached())
        return *held;
    return value.emplace<T>();
}

}  // namespace

void ReadShortStringInto(ByteSource& in, const TypeInfo& t, TextCodecs& codecs, FixedLength fill, RowValue& value) {
    const uint16_t length = ReadShortLength(in, t, fill);
    if (length == ShortNull) {
        value = DbNull{};
        return;
    }
    if (t.IsUnicode()) {
        QString& text = Reusable<QString>(value);
        text.resize(length / 2);
        in.Read(text.data(), length);
        return;
    }
    if (!t.IsText()) {
        QByteArray& bytes = Reusable<QByteArray>(value);
        bytes.resize(length);
        in.Read(bytes.data(), length);
        return;
    }
    // 8-bit text: ASCII is the same in every code page.
    const uint8_t* bytes = in.Contiguous(length);
    if (!bytes || !IsAscii(bytes, length)) {
        value = TextOrBytes(in.Bytes(length), t, codecs);
        return;
    }
    QString& text = Reusable<QString>(value);
    text.resize(length);
    QChar* out = text.data();
    for (size_t i = 0; i < length; ++i)
        out[i] = QChar(bytes[i]);
    in.Skip(length);
}

void SkipStringValue(ByteSource& in, const TypeInfo& t, FixedLength fill) {
    if (t.IsPlp()) {
        ReadChunks(in, [&](uint32_t chunk) { in.Skip(chunk); });
        return;
    }
    if (const uint16_t length = ReadShortLength(in, t, fill); length != ShortNull)
        in.Skip(length);
}

RowValue ReadLongValue(ByteSource& in, const TypeInfo& t, TextCodecs& codecs) {
    const uint32_t length = ReadLongLength(in, t);
    if (length == ~uint32_t(0))
        return DbNull{};
    return TextOrBytes(in.Bytes(length), t, codecs);
}

void SkipLongValue(ByteSource& in, const TypeInfo& t) {
    if (const uint32_t length = ReadLongLength(in, t); length != ~uint32_t(0))
        in.Skip(length);
}

void WriteStringValue(ByteWriter& out, const TypeInfo& t, const RowValue& v, TextCodecs& codecs,
                      const ValueName& what) {
    if (WriteShortValue(out, t, v, what))
        return;
    const bool isNull = IsNullOrAbsent(v);
    QByteArray bytes;
    if (!isNull)
        bytes = ValueBytes(t, v, codecs, what);
    if (t.IsPlp()) {
        if (isNull)
            out.U64(PlpNull);
        else
            WritePlp(out, bytes);
        return;
    }
    if (isNull) {
        out.U16(ShortNull);
        return;
    }
    if (uint32_t(bytes.size()) > t.MaxLength)
        ThrowTooLong(what, size_t(bytes.size()), t);
    PadFixed(t, bytes);
    out.U16(uint16_t(bytes.size()));
    out.Raw(bytes);
}

void WriteLongValue(ByteWriter& out, const TypeInfo& t, const RowValue& v, TextCodecs& codecs, const ValueName& what) {
    if (IsNullOrAbsent(v)) {
        out.U8(0);
        return;
    }
    const QByteArray bytes = ValueBytes(t, v, codecs, what);
    // A dummy text pointer and time stamp precede the length in a row.
    out.U8(16);
    for (int i = 0; i < 24; ++i)
        out.U8(0xFF);
    out.U32(uint32_t(bytes.size()));
    out.Raw(bytes);
}

}  // namespace Vantrel::Platform::Tds
