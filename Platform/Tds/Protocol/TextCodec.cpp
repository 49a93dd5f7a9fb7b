#include "Platform/Tds/Protocol/TextCodec.h"

#include "Platform/Tds/SqlErrors.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Vantrel::Platform::Tds {

namespace {

QByteArray IconvName(int codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    default: return "CP" + QByteArray::number(codePage);
    }
}

// Windows maps the five bytes code page 1252 leaves undefined to the C1
// controls of the same value; iconv refuses them. Keeping them round-trips
// every byte a cp1252 column can hold.
bool Cp1252Hole(uint8_t b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

void* Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    return cd == iconv_t(-1) ? nullptr : cd;
}

// Runs iconv over the input (or, with null input, flushes what a stateful
// converter holds back), appending the output through `append`. Returns
// iconv's result with errno kept.
template <typename Append>
size_t Convert(void* converter, char** in, size_t* inLeft, std::vector<char>& buffer, Append&& append) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t r = iconv(iconv_t(converter), in, inLeft, &outPtr, &outLeft);
    const int saved = errno;
    append(buffer.data(), buffer.size() - outLeft);
    errno = saved;
    return r;
}

void Reset(void* converter) { iconv(iconv_t(converter), nullptr, nullptr, nullptr, nullptr); }

}  // namespace

bool IsAscii(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (uint8_t(data[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

void TextCodec::IconvClose::operator()(void* converter) const { iconv_close(iconv_t(converter)); }

TextCodec::TextCodec(int codePage)
        : codePage_(codePage),
          toUtf16_(Open("UTF-16LE", IconvName(codePage).constData())),
          fromUtf16_(Open(IconvName(codePage).constData(), "UTF-16LE")) {
    if (!toUtf16_ || !fromUtf16_)
        throw TdsException(QStringLiteral("The text of a column uses code page %1, which this computer cannot "
                                          "convert. Install the glibc character set data (package libc-bin) "
                                          "or use a Unicode column.")
                               .arg(codePage));
}

QString TextCodec::Decode(const char* data, size_t size) const {
    if (IsAscii(data, size))
        return QString::fromLatin1(data, qsizetype(size));
    QString out;
    out.reserve(qsizetype(size));
    void* cd = toUtf16_.get();
    Reset(cd);
    std::vector<char> buffer(size * 2 + 16);
    auto append = [&](const char* p, size_t n) { out.append(reinterpret_cast<const QChar*>(p), qsizetype(n / 2)); };
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        if (Convert(cd, &in, &inLeft, buffer, append) != size_t(-1) || errno == E2BIG)
            continue;
        // Invalid or incomplete sequence: what came before stays (some
        // converters, cp1258, hold a letter back until they know no combining
        // mark follows), then one byte becomes one character.
        Convert(cd, nullptr, nullptr, buffer, append);
        const uint8_t b = uint8_t(*in);
        out.append(codePage_ == 1252 && Cp1252Hole(b) ? QChar(b) : QChar(u'?'));
        ++in;
        --inLeft;
        Reset(cd);
    }
    Convert(cd, nullptr, nullptr, buffer, append);
    return out;
}

QByteArray TextCodec::Encode(QStringView text) const {
    if (IsAscii(text))
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    void* cd = fromUtf16_.get();
    Reset(cd);
    std::vector<char> buffer(size_t(text.size()) * 4 + 16);
    auto append = [&](const char* p, size_t n) { out.append(p, qsizetype(n)); };
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    while (inLeft > 0) {
        if (Convert(cd, &in, &inLeft, buffer, append) != size_t(-1) || errno == E2BIG)
            continue;
        Convert(cd, nullptr, nullptr, buffer, append);  // what a stateful converter still holds
        char16_t unit;
        std::memcpy(&unit, in, 2);
        size_t step = 2;
        if (QChar::isHighSurrogate(unit) && inLeft >= 4) {
            char16_t low;
            std::memcpy(&low, in + 2, 2);
            if (QChar::isLowSurrogate(low))
                step = 4;
        }
        if (codePage_ == 1252 && step == 2 && unit < 0x100 && Cp1252Hole(uint8_t(unit)))
            out.append(char(unit));
        else
            out.append('?');
        in += step;
        inLeft -= step;
        Reset(cd);
    }
    Convert(cd, nullptr, nullptr, buffer, append);
    return out;
}

const TextCodec& TextCodecs::For(int codePage) {
    auto& slot = codecs_[codePage];
    if (!slot)
        slot = std::make_unique<TextCodec>(codePage);
    return *slot;
}

}  // namespace Vantrel::Platform::Tds
