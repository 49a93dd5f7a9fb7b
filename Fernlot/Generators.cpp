/*
 * Holds the fixed generator table, a case-insensitive index over it, and the rule that decides
 * which generator suits which column type. The first call that needs the catalogue builds it once:
 * the rows become entries, then the index is made over those same entries. Later calls share that
 * one object, so the references and pointers handed out stay valid while the program runs
 * normally. A lookup folds the key the way the index was folded and returns a pointer into the
 * entries, and the column check starts from such a lookup.
 */
#include "Fernlot/Generators.h"

#include "Platform/Types/InvariantText.h"
#include "Platform/Types/RecordText.h"

namespace Vantrel::Fernlot {

namespace {

// Keys are short: a longer text matches none (upper-casing keeps the length).
constexpr qsizetype LongestKey = 64;

}  // namespace

// Only the address of the entries is kept, and positions in the index refer to that vector, so it
// must not be changed or reordered afterwards.
GeneratorMap::GeneratorMap(const std::vector<GeneratorInfo>& entries) : entries_(&entries) {
    folded_.reserve(entries.size());
    for (const GeneratorInfo& info : entries) {
        const QString upper = Platform::InvariantText::ToUpper(info.Key);
        folded_.emplace_back(reinterpret_cast<const char16_t*>(upper.utf16()), size_t(upper.size()));
    }
    // The index holds views into the folded strings, not copies. It is filled in a second pass,
    // when no more strings are added, because moving a short string can move its characters and
    // leave a view dangling. For the same reason the folded strings must stay untouched from here
    // on.
    for (qsizetype i = 0; i < qsizetype(folded_.size()); ++i)
        index_.emplace(folded_[size_t(i)], i);  // the first of equal keys wins
}

const GeneratorInfo* GeneratorMap::Find(QStringView key) const {
    // This check also guards the fixed buffer below: each key unit gives one folded unit, so 64
    // units just fill it and 65 would overrun it.
    if (key.size() > LongestKey)
        return nullptr;
    // Upper-cased with invariant rules as the index was, without a new string.
    char16_t folded[LongestKey];
    // Counts the units written and then bounds the view, as the buffer has no terminator. "City"
    // becomes "CITY" with length 4, which finds position 18 in the catalogue.
    size_t length = 0;
    Platform::InvariantText::ForEachMapped(key, Platform::InvariantText::UpperOf,
                                           [&](char16_t unit) { folded[length++] = unit; });
    const auto found = index_.find(std::u16string_view(folded, length));
    return found == index_.end() ? nullptr : &(*entries_)[size_t(found->second)];
}

QStringList GeneratorMap::Keys() const {
    QStringList keys;
    for (const GeneratorInfo& info : *entries_)
        keys.append(info.Key);
    return keys;
}

namespace {

// Owns the entries and the index over them. The member order matters: members are initialised as
// declared, so the entries must come before the index that reads them.
struct Catalogue {
    std::vector<GeneratorInfo> all;
    GeneratorMap byKey;

    Catalogue() : all(Entries()), byKey(all) {}

    static std::vector<GeneratorInfo> Entries() {
        using O = GeneratorOutput;
        struct Row {
            const char* key;
            const char* label;
            const char* group;
            O output;
        };
        static constexpr Row rows[] = {
            {"first-name", "First name", "Person", O::Text},
            {"last-name", "Last name", "Person", O::Text},
            {"full-name", "Full name", "Person", O::Text},
            {"email", "Email", "Person", O::Text},
            {"user-name", "User name", "Person", O::Text},
            {"phone", "Phone number", "Person", O::Text},
            {"job-title", "Job title", "Person", O::Text},
            {"gender", "Gender", "Person", O::Text},
            {"birth-date", "Date of birth", "Person", O::Date},
            {"company", "Company", "Business", O::Text},
            {"department", "Department", "Business", O::Text},
            {"product", "Product name", "Business", O::Text},
            {"amount", "Amount of money", "Business", O::Decimal},
            {"currency-code", "Currency code", "Business", O::Text},
            {"account-number", "Account number", "Business", O::Text},
            {"iban", "IBAN", "Business", O::Text},
            {"street", "Street address", "Address", O::Text},
            {"street-2", "Second address line", "Address", O::Text},
            {"city", "City", "Address", O::Text},
            {"state", "County or state", "Address", O::Text},
            {"postcode", "Postcode", "Address", O::Text},
            {"country", "Country", "Address", O::Text},
            {"country-code", "Country code", "Address", O::Text},
            {"latitude", "Latitude", "Address", O::Decimal},
            {"longitude", "Longitude", "Address", O::Decimal},
            {"url", "Web address", "Internet", O::Text},
            {"domain", "Domain name", "Internet", O::Text},
            {"ip-address", "IP address", "Internet", O::Text},
            {"password", "Password", "Internet", O::Text},
            {"word", "One word", "Text", O::Text},
            {"words", "A few words", "Text", O::Text},
            {"sentence", "Sentence", "Text", O::Text},
            {"paragraph", "Paragraph", "Text", O::Text},
            {"text", "Text to fill the column", "Text", O::Text},
            {"colour", "Colour", "Text", O::Text},
            {"code", "Code, such as ABC-12345", "Text", O::Text},
            {"integer", "Whole number", "Number", O::Integer},
            {"decimal", "Decimal number", "Number", O::Decimal},
            {"boolean", "True or false", "Number", O::Boolean},
            {"sequence", "Sequence, 1, 2, 3", "Number", O::Integer},
            {"date", "Date", "Date and time", O::Date},
            {"date-time", "Date and time", "Date and time", O::Date},
            {"time", "Time of day", "Date and time", O::Time},
            {"guid", "GUID", "Other", O::Guid},
            {"bytes", "Bytes", "Other", O::Bytes},
            {"list", "From a list", "Your own values", O::Any},
            {"pattern", "From a pattern", "Your own values", O::Any},
            {"sql", "From a SQL query", "Your own values", O::Any},
            {"csv", "From a CSV file", "Your own values", O::Any},
            {"default", "The column's default", "Your own values", O::Any},
            {"empty", "Always empty (NULL)", "Your own values", O::Any},
        };
        std::vector<GeneratorInfo> entries;
        entries.reserve(std::size(rows));
        for (const Row& row : rows)
            entries.push_back(
                {QString::fromUtf8(row.key), QString::fromUtf8(row.label), QString::fromUtf8(row.group), row.output});
        return entries;
    }
};

const Catalogue& TheCatalogue() {
    // A function-local static is built on first use, once even when several threads arrive
    // together, and in place, so the index's pointer to its sibling member stays right.
    static const Catalogue catalogue;
    return catalogue;
}

}  // namespace

namespace Generators {

const std::vector<GeneratorInfo>& All() { return TheCatalogue().all; }

const GeneratorMap& ByKey() { return TheCatalogue().byKey; }

bool Fits(QStringView key, const FillType& type) {
    const GeneratorInfo* info = ByKey().Find(key);
    if (info == nullptr)
        return false;
    // The column's family is judged first, because these cases overrule the generator's output:
    // the first two refuse even an Any generator, while text and variant columns take everything
    // but bytes.
    switch (type.Family) {
    case FillFamily::RowVersion:
    case FillFamily::Unsupported: return false;
    case FillFamily::Text:
    case FillFamily::Variant: return info->Output != GeneratorOutput::Bytes;
    default: break;
    }
    // For the remaining families the output kind decides. "email" goes into an Xml column but not
    // an Integer one, and "boolean" goes into Integer as well as Bit.
    switch (info->Output) {
    case GeneratorOutput::Text: return type.Family == FillFamily::Xml;
    case GeneratorOutput::Integer:
    case GeneratorOutput::Decimal: return type.IsNumber();
    case GeneratorOutput::Boolean: return type.Family == FillFamily::Integer || type.Family == FillFamily::Bit;
    case GeneratorOutput::Date: return type.IsDate();
    case GeneratorOutput::Time: return type.Family == FillFamily::Time;
    case GeneratorOutput::Guid: return type.Family == FillFamily::Guid;
    case GeneratorOutput::Bytes: return type.Family == FillFamily::Binary;
    case GeneratorOutput::Any: return true;
    }
    // Reached only when an entry's output is none of the named kinds.
    return false;
}

}  // namespace Generators

}  // namespace Vantrel::Fernlot
