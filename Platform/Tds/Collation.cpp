#include "Platform/Tds/Collation.h"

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

}  // namespace Vantrel::Platform::Tds
