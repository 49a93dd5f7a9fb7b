#pragma once
// The parsed, read-only locale data behind Faker: every definition the
// generator reads, already merged over the fallback chain (locale, "en",
// base) and with its templates split into parts.

#include "Platform/Faker/Prng.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vantrel::Platform::FakerDetail {

// One piece of a template: plain text, a reference to another list (whose
// drawn entry is filled in turn), or a whole number drawn in [min, max].
struct Part {
    enum class Kind { Text, List, Number };
    Kind kind = Kind::Text;
    QString text;
    int list = -1;
    int64_t min = 0;
    int64_t max = 0;
};

// A list entry: either plain text (parts empty) or a template.
struct Entry {
    QString text;
    std::vector<Part> parts;
    int maxLength = -1;  // a template's longest filled text; -1 when unbounded (cyclic data)
};

// A list of entries drawn uniformly, or by weight when cumulative is given.
// An entry as a draw reads it: where its characters are, or that it is a
// template (parts to fill). Kept side by side for all entries of a list.
struct Drawn {
    const char16_t* text = nullptr;  // into LocaleData::characters
    int32_t size = 0;
    bool isTemplate = false;
};

struct List {
    std::vector<Entry> entries;
    std::vector<Drawn> drawn;          // one per entry, in the same order
    std::vector<uint64_t> cumulative;  // running sums of the weights; empty when unweighted
    Bound draw;                        // what a draw is below: the entry count or the weights' sum
    bool symbols = true;               // a drawn text may hold a symbol mark (! # ? *) to fill
    bool Empty() const { return entries.empty(); }
};

struct IbanFormat {
    QString country;
    QString bban;  // one letter per character: 'n' digit, 'a' capital letter, 'c' either
};

struct LocaleData {
    QString locale;
    std::vector<List> lists;
    // The characters of every entry and template piece, list after list; the
    // entries' texts refer to them (drawn texts share them without counting
    // references, and a list's words lie side by side).
    std::vector<char16_t> characters;
    std::unordered_map<QString, int> byName;  // "module.key[.sub]" -> index in lists

    // The lists the methods draw from (-1 when the locale has none).
    int firstName = -1;
    int lastName = -1;
    int fullName = -1;
    int freeEmail = -1;
    int domainSuffix = -1;
    int phone = -1;
    int jobTitle = -1;
    int company = -1;
    int department = -1;
    int product = -1;
    int currency = -1;
    int streetAddress = -1;
    int secondaryAddress = -1;
    int city = -1;
    int state = -1;
    int postcode = -1;
    int country = -1;
    int countryAlpha2 = -1;
    int countryAlpha3 = -1;
    int loremWord = -1;
    int colour = -1;
    int domainAdjective = -1;  // word lists with Latin letters, for domain names
    int domainNoun = -1;

    std::vector<IbanFormat> ibanFormats;

    // References in the templates that name no list (none in good data).
    QStringList unresolved;

    int Find(const QString& name) const;
};

// Whether a text holds one of the symbol marks Faker fills: ! # ? *.
bool HasSymbolMark(QStringView text);

// Splits a template into parts, resolving its references against `data`;
// references that name no list are appended to `unresolved` and left out.
std::vector<Part> ParseTemplate(const LocaleData& data, const QString& text, QStringList* unresolved);

// The plain ASCII form of a name for user names and domain names: letters and
// digits only, lower case, accents removed (Jürgen -> jurgen), a few letters
// spelt out (ß -> ss, æ -> ae); "" when nothing of it is Latin.
QString Fold(const QString& text);

// The offered locale names in their fixed order.
const QStringList& OfferedLocales();
// The data of one offered locale, parsed on first use and kept for the life of
// the process; null for a locale that is not offered.
std::shared_ptr<const LocaleData> Load(const QString& locale);

}  // namespace Vantrel::Platform::FakerDetail
