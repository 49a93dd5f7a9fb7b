#include "Platform/Tds/Collation.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>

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

// Comparison flags (bits 20 to 26 of Info) and the version (bits 28 to 31).
constexpr uint32_t IgnoreCase = 1u << 20, IgnoreAccent = 1u << 21, IgnoreKana = 1u << 22, IgnoreWidth = 1u << 23,
                   Binary = 1u << 24, Binary2 = 1u << 25, Utf8 = 1u << 26;
constexpr int VersionShift = 28;

struct NamedLocale {
    const char* Designator;
    uint32_t Lcid;  // with the alternative sort in bits 16 to 19 where the designator has one
};

// The locales of the Windows collations, by designator.
constexpr NamedLocale Locales[] = {
    {"Albanian", 0x041C},
    {"Arabic", 0x0401},
    {"Assamese", 0x044D},
    {"Azeri_Cyrillic", 0x082C},
    {"Azeri_Latin", 0x042C},
    {"Bashkir", 0x046D},
    {"Bengali", 0x0445},
    {"Bosnian_Cyrillic", 0x201A},
    {"Bosnian_Latin", 0x141A},
    {"Breton", 0x047E},
    {"Chinese_Hong_Kong_Stroke", 0x0C04},
    {"Chinese_PRC", 0x0804},
    {"Chinese_PRC_Stroke", 0x20804},
    {"Chinese_Simplified_Pinyin", 0x0804},
    {"Chinese_Simplified_Stroke_Order", 0x20804},
    {"Chinese_Taiwan_Bopomofo", 0x30404},
    {"Chinese_Taiwan_Stroke", 0x0404},
    {"Chinese_Traditional_Bopomofo", 0x30404},
    {"Chinese_Traditional_Stroke_Count", 0x0404},
    {"Corsican", 0x0483},
    {"Croatian", 0x041A},
    {"Cyrillic_General", 0x0419},
    {"Czech", 0x0405},
    {"Danish_Greenlandic", 0x0406},
    {"Danish_Norwegian", 0x0406},
    {"Dari", 0x048C},
    {"Divehi", 0x0465},
    {"Estonian", 0x0425},
    {"Finnish_Swedish", 0x040B},
    {"French", 0x040C},
    {"Frisian", 0x0462},
    {"Georgian_Modern_Sort", 0x10437},
    {"German_PhoneBook", 0x10407},
    {"Greek", 0x0408},
    {"Hebrew", 0x040D},
    {"Hungarian", 0x040E},
    {"Hungarian_Technical", 0x1040E},
    {"Icelandic", 0x040F},
    {"Japanese", 0x0411},
    {"Japanese_Unicode", 0x10411},
    {"Japanese_XJIS", 0x0411},
    {"Kazakh", 0x043F},
    {"Khmer", 0x0453},
    {"Korean", 0x0412},
    {"Korean_Wansung", 0x0412},
    {"Korean_Wansung_Unicode", 0x10412},
    {"Lao", 0x0454},
    {"Latin1_General", 0x0409},
    {"Latvian", 0x0426},
    {"Lithuanian", 0x0427},
    {"Macedonian_FYROM", 0x042F},
    {"Maltese", 0x043A},
    {"Maori", 0x0481},
    {"Mapudungan", 0x047A},
    {"Modern_Spanish", 0x0C0A},
    {"Mohawk", 0x047C},
    {"Nepali", 0x0461},
    {"Norwegian", 0x0414},
    {"Pashto", 0x0463},
    {"Persian", 0x0429},
    {"Polish", 0x0415},
    {"Romanian", 0x0418},
    {"Romansh", 0x0417},
    {"Sami_Norway", 0x043B},
    {"Sami_Sweden_Finland", 0x083B},
    {"Serbian_Cyrillic", 0x0C1A},
    {"Serbian_Latin", 0x081A},
    {"Slovak", 0x041B},
    {"Slovenian", 0x0424},
    {"Syriac", 0x045A},
    {"Tamazight", 0x085F},
    {"Tatar", 0x0444},
    {"Thai", 0x041E},
    {"Tibetan", 0x0451},
    {"Traditional_Spanish", 0x040A},
    {"Turkish", 0x041F},
    {"Turkmen", 0x0442},
    {"Uighur", 0x0480},
    {"Ukrainian", 0x0422},
    {"Upper_Sorbian", 0x042E},
    {"Urdu", 0x0420},
    {"Uzbek_Latin", 0x0443},
    {"Vietnamese", 0x042A},
    {"Welsh", 0x0452},
    {"Yakut", 0x0485},
};

struct SqlCollation {
    const char* Name;
    uint8_t SortId;
};

// The SQL collations (named "SQL_..."), each known to the server by its sort id.
constexpr SqlCollation SqlCollations[] = {
    {"SQL_Latin1_General_CP437_BIN", 30},
    {"SQL_Latin1_General_CP437_CS_AS", 31},
    {"SQL_Latin1_General_CP437_CI_AS", 32},
    {"SQL_Latin1_General_Pref_CP437_CI_AS", 33},
    {"SQL_Latin1_General_CP437_CI_AI", 34},
    {"SQL_Latin1_General_CP850_BIN", 40},
    {"SQL_Latin1_General_CP850_CS_AS", 41},
    {"SQL_Latin1_General_CP850_CI_AS", 42},
    {"SQL_Latin1_General_Pref_CP850_CI_AS", 43},
    {"SQL_Latin1_General_CP850_CI_AI", 44},
    {"SQL_1xCompat_CP850_CI_AS", 49},
    {"SQL_Latin1_General_CP1_CS_AS", 51},
    {"SQL_Latin1_General_CP1_CI_AS", 52},
    {"SQL_Latin1_General_Pref_CP1_CI_AS", 53},
    {"SQL_Latin1_General_CP1_CI_AI", 54},
    {"SQL_AltDiction_CP850_CS_AS", 55},
    {"SQL_AltDiction_Pref_CP850_CI_AS", 56},
    {"SQL_AltDiction_CP850_CI_AI", 57},
    {"SQL_Scandinavian_Pref_CP850_CI_AS", 58},
    {"SQL_Scandinavian_CP850_CS_AS", 59},
    {"SQL_Scandinavian_CP850_CI_AS", 60},
    {"SQL_AltDiction_CP850_CI_AS", 61},
    {"SQL_Latin1_General_1250_BIN", 80},
    {"SQL_Latin1_General_CP1250_CS_AS", 81},
    {"SQL_Latin1_General_CP1250_CI_AS", 82},
    {"SQL_Czech_CP1250_CS_AS", 83},
    {"SQL_Czech_CP1250_CI_AS", 84},
    {"SQL_Hungarian_CP1250_CS_AS", 85},
    {"SQL_Hungarian_CP1250_CI_AS", 86},
    {"SQL_Polish_CP1250_CS_AS", 87},
    {"SQL_Polish_CP1250_CI_AS", 88},
    {"SQL_Romanian_CP1250_CS_AS", 89},
    {"SQL_Romanian_CP1250_CI_AS", 90},
    {"SQL_Croatian_CP1250_CS_AS", 91},
    {"SQL_Croatian_CP1250_CI_AS", 92},
    {"SQL_Slovak_CP1250_CS_AS", 93},
    {"SQL_Slovak_CP1250_CI_AS", 94},
    {"SQL_Slovenian_CP1250_CS_AS", 95},
    {"SQL_Slovenian_CP1250_CI_AS", 96},
    {"SQL_Latin1_General_1251_BIN", 104},
    {"SQL_Latin1_General_CP1251_CS_AS", 105},
    {"SQL_Latin1_General_CP1251_CI_AS", 106},
    {"SQL_Ukrainian_CP1251_CS_AS", 107},
    {"SQL_Ukrainian_CP1251_CI_AS", 108},
    {"SQL_Latin1_General_1253_BIN", 112},
    {"SQL_Latin1_General_CP1253_CS_AS", 113},
    {"SQL_Latin1_General_CP1253_CI_AS", 114},
    {"SQL_MixDiction_CP1253_CS_AS", 120},
    {"SQL_AltDiction_CP1253_CS_AS", 121},
    {"SQL_AltDiction2_CP1253_CS_AS", 122},
    {"SQL_Latin1_General_CP1253_CI_AI", 124},
    {"SQL_Latin1_General_1254_BIN", 128},
    {"SQL_Latin1_General_CP1254_CS_AS", 129},
    {"SQL_Latin1_General_CP1254_CI_AS", 130},
    {"SQL_Latin1_General_1255_BIN", 136},
    {"SQL_Latin1_General_CP1255_CS_AS", 137},
    {"SQL_Latin1_General_CP1255_CI_AS", 138},
    {"SQL_Latin1_General_1256_BIN", 144},
    {"SQL_Latin1_General_CP1256_CS_AS", 145},
    {"SQL_Latin1_General_CP1256_CI_AS", 146},
    {"SQL_Latin1_General_1257_BIN", 152},
    {"SQL_Latin1_General_CP1257_CS_AS", 153},
    {"SQL_Latin1_General_CP1257_CI_AS", 154},
    {"SQL_Estonian_CP1257_CS_AS", 155},
    {"SQL_Estonian_CP1257_CI_AS", 156},
    {"SQL_Latvian_CP1257_CS_AS", 157},
    {"SQL_Latvian_CP1257_CI_AS", 158},
    {"SQL_Lithuanian_CP1257_CS_AS", 159},
    {"SQL_Lithuanian_CP1257_CI_AS", 160},
    {"SQL_Danish_Pref_CP1_CI_AS", 183},
    {"SQL_SwedishPhone_Pref_CP1_CI_AS", 184},
    {"SQL_SwedishStd_Pref_CP1_CI_AS", 185},
    {"SQL_Icelandic_Pref_CP1_CI_AS", 186},
};

bool Same(QStringView a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool IsStyle(QStringView part) {
    for (const char* style : {"CI", "CS", "AI", "AS", "KS", "WS", "SC", "UTF8", "BIN", "BIN2", "VSS"})
        if (Same(part, style))
            return true;
    return false;
}

// The flags of a comparison style: "CI_AS", "CS_AI_KS_WS", "CI_AS_SC_UTF8",
// "BIN2"...; nullopt for a style this side cannot name.
std::optional<uint32_t> StyleFlags(const QStringList& style) {
    if (style.isEmpty())
        return std::nullopt;
    if (Same(style.front(), "BIN") || Same(style.front(), "BIN2")) {
        uint32_t flags = Same(style.front(), "BIN") ? Binary : Binary2;
        for (qsizetype i = 1; i < style.size(); ++i) {
            if (!Same(style[i], "UTF8"))
                return std::nullopt;
            flags |= Utf8;
        }
        return flags;
    }
    bool caseGiven = false, accentGiven = false, supplementary = false;
    uint32_t flags = IgnoreKana | IgnoreWidth;
    for (const QString& part : style) {
        if (Same(part, "CI") || Same(part, "CS")) {
            caseGiven = true;
            flags |= Same(part, "CI") ? IgnoreCase : 0;
        } else if (Same(part, "AI") || Same(part, "AS")) {
            accentGiven = true;
            flags |= Same(part, "AI") ? IgnoreAccent : 0;
        } else if (Same(part, "KS")) {
            flags &= ~IgnoreKana;
        } else if (Same(part, "WS")) {
            flags &= ~IgnoreWidth;
        } else if (Same(part, "UTF8")) {
            flags |= Utf8;
        } else if (Same(part, "SC")) {
            supplementary = true;
        } else {
            return std::nullopt;  // variation-selector sensitivity has no flag known here
        }
    }
    // Supplementary-character collations are told apart by more than these
    // flags, except the UTF-8 ones, which are all of that kind.
    if (!caseGiven || !accentGiven || (supplementary && !(flags & Utf8)))
        return std::nullopt;
    return flags;
}

}  // namespace

std::optional<Collation> Collation::FromName(QStringView name) {
    QStringList parts = name.toString().split(QLatin1Char('_'));
    // From the end: the comparison style, then a version, then the designator.
    qsizetype styleStart = parts.size();
    while (styleStart > 1 && IsStyle(parts[styleStart - 1]))
        --styleStart;
    const std::optional<uint32_t> flags = StyleFlags(parts.mid(styleStart));
    if (!flags)
        return std::nullopt;
    if (Same(parts.front(), "SQL")) {
        // Known to the server by their sort id; they travel with the US English locale.
        for (const SqlCollation& c : SqlCollations)
            if (Same(name, c.Name))
                return Collation{0x0409u | *flags, c.SortId};
        return std::nullopt;
    }
    parts.resize(styleStart);
    uint32_t version = 0;
    if (const QString& last = parts.back();
        last == QLatin1String("90") || last == QLatin1String("100") || last == QLatin1String("140")) {
        version = last == QLatin1String("90") ? 1 : last == QLatin1String("100") ? 2 : 3;
        parts.removeLast();
    }
    const QString designator = parts.join(QLatin1Char('_'));
    const auto locale = std::find_if(std::begin(Locales), std::end(Locales),
                                     [&](const NamedLocale& l) { return Same(designator, l.Designator); });
    if (locale == std::end(Locales))
        return std::nullopt;
    return Collation{locale->Lcid | *flags | version << VersionShift, 0};
}

}  // namespace Vantrel::Platform::Tds
