#include "Platform/Tds/Collation.h"

#include "Platform/Tds/SqlErrors.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Vantrel::Platform::Tds {

int Collation::CodePage() const {
    if (IsUtf8())
        return 65001;
    if (SortId != 0)
        return CodePageOfSortId(SortId);
    return CodePageOfLcid(Lcid());
}

int CodePageOfLcid(uint32_t lcid) {
    const uint32_t lang = lcid & 0xFFFF;
    const uint32_t primary = lcid & 0x3FF;
    switch (lang) {  // languages whose code page depends on the sub-language
    case 0x0804:
    case 0x1004: return 936;  // Chinese (PRC, Singapore)
    case 0x0404:
    case 0x0C04:
    case 0x1404: return 950;  // Chinese (Taiwan, Hong Kong, Macao)
    case 0x081A:
    case 0x141A:
    case 0x041A:
    case 0x101A: return 1250;  // Serbian/Bosnian Latin, Croatian
    case 0x0C1A:
    case 0x201A:
    case 0x1C1A: return 1251;  // Serbian/Bosnian Cyrillic
    case 0x082C:
    case 0x0843: return 1251;  // Azerbaijani, Uzbek Cyrillic
    case 0x042C:
    case 0x0443: return 1254;  // Azerbaijani, Uzbek Latin
    default: break;
    }
    switch (primary) {
    case 0x11: return 932;  // Japanese
    case 0x12: return 949;  // Korean
    case 0x04: return 936;
    case 0x1E: return 874;   // Thai
    case 0x2A: return 1258;  // Vietnamese
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24:
    case 0x1A:
    case 0x42: return 1250;  // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian, Croatian, Turkmen
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
    case 0x6D:
    case 0x85:
        return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian, Bashkir, Yakut
    case 0x08: return 1253;  // Greek
    case 0x1F: return 1254;  // Turkish
    case 0x0D: return 1255;  // Hebrew
    case 0x01:
    case 0x20:
    case 0x29:
    case 0x8C:
    case 0x92: return 1256;  // Arabic, Urdu, Persian, Dari, Kurdish
    case 0x25:
    case 0x26:
    case 0x27: return 1257;  // Estonian, Latvian, Lithuanian
    default: return 1252;
    }
}

int CodePageOfSortId(uint8_t id) {
    if (id >= 30 && id <= 34)
        return 437;
    if ((id >= 40 && id <= 44) || id == 49 || (id >= 55 && id <= 61))
        return 850;
    if ((id >= 50 && id <= 54) || (id >= 71 && id <= 75) || (id >= 183 && id <= 186) || (id >= 210 && id <= 217))
        return 1252;
    if (id >= 80 && id <= 96)
        return 1250;
    if (id >= 104 && id <= 108)
        return 1251;
    if ((id >= 112 && id <= 114) || (id >= 120 && id <= 124))
        return 1253;
    if (id >= 128 && id <= 130)
        return 1254;
    if (id >= 136 && id <= 138)
        return 1255;
    if (id >= 144 && id <= 146)
        return 1256;
    if (id >= 152 && id <= 160)
        return 1257;
    if (id == 192 || id == 193 || id == 200)
        return 932;
    if (id == 194 || id == 195 || id == 201)
        return 949;
    if (id == 196 || id == 197 || id == 202)
        return 950;
    if (id == 198 || id == 199 || id == 203)
        return 936;
    if (id == 204 || id == 205 || id == 206)
        return 874;
    return 1252;
}

namespace {

QByteArray IconvName(int codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 874: return "CP874";
    case 437: return "CP437";
    case 850: return "CP850";
    default: return "CP" + QByteArray::number(codePage);
    }
}

// Windows maps the five bytes code page 1252 leaves undefined to the C1
// controls of the same value; iconv refuses them. Keeping them round-trips
// every byte a cp1252 column can hold.
bool Cp1252Hole(uint8_t b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

}  // namespace

TextCodec::TextCodec(int codePage) : codePage_(codePage) {
    const QByteArray name = IconvName(codePage);
    iconv_t to = iconv_open("UTF-16LE", name.constData());
    iconv_t from = iconv_open(name.constData(), "UTF-16LE");
    if (to == iconv_t(-1) || from == iconv_t(-1)) {
        if (to != iconv_t(-1))
            iconv_close(to);
        if (from != iconv_t(-1))
            iconv_close(from);
        throw TdsException(QStringLiteral("The text of a column uses code page %1, which this computer can not "
                                          "convert. Install the glibc character set data (package libc-bin) "
                                          "or use a Unicode column.")
                               .arg(codePage));
    }
    toUtf16_ = to;
    fromUtf16_ = from;
}

TextCodec::~TextCodec() {
    iconv_close(iconv_t(toUtf16_));
    iconv_close(iconv_t(fromUtf16_));
}

QString TextCodec::Decode(const char* data, size_t size) const {
    bool ascii = true;
    for (size_t i = 0; i < size; ++i)
        if (uint8_t(data[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(data, qsizetype(size));

    QString out;
    out.reserve(qsizetype(size));
    iconv_t cd = iconv_t(toUtf16_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char16_t> buffer(size + 8);
    // Some converters (cp1258) hold a letter back until they know no
    // combining mark follows; flushing writes it out.
    auto convert = [&](char** in, size_t* inLeft) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * 2;
        size_t r = iconv(cd, in, inLeft, &outPtr, &outLeft);
        const int saved = errno;
        out.append(reinterpret_cast<const QChar*>(buffer.data()), qsizetype((buffer.size() * 2 - outLeft) / 2));
        errno = saved;
        return r;
    };
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        if (convert(&in, &inLeft) != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // Invalid or incomplete sequence: what came before stays, then one
        // byte becomes one character.
        convert(nullptr, nullptr);
        uint8_t b = uint8_t(*in);
        out.append(codePage_ == 1252 && Cp1252Hole(b) ? QChar(b) : QChar(u'?'));
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    convert(nullptr, nullptr);
    return out;
}

QByteArray TextCodec::Encode(QStringView text) const {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();

    QByteArray out;
    out.reserve(text.size());
    iconv_t cd = iconv_t(fromUtf16_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(size_t(text.size()) * 4 + 16);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    auto convert = [&](char** from, size_t* fromLeft) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = iconv(cd, from, fromLeft, &outPtr, &outLeft);
        const int saved = errno;
        out.append(buffer.data(), qsizetype(buffer.size() - outLeft));
        errno = saved;
        return r;
    };
    while (inLeft > 0) {
        size_t r = convert(&in, &inLeft);
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            convert(nullptr, nullptr);  // what a stateful converter still holds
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
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    convert(nullptr, nullptr);
    return out;
}

const TextCodec& TextCodecs::For(int codePage) {
    auto& slot = codecs_[codePage];
    if (!slot)
        slot = std::make_unique<TextCodec>(codePage);
    return *slot;
}

}  // namespace Vantrel::Platform::Tds
