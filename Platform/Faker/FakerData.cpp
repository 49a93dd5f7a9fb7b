/*
 * Turns the JSON fake-data sets held as resources into one table of numbered lists per locale,
 * from which values are drawn. Load picks the chain of data sets (the locale, "en", "base") and
 * keeps each finished table; Build flattens the definitions into lists found by name, adds derived
 * lists, then lets Builder::Compile parse the templates and precompute what a draw needs. Lists
 * refer to each other by index, so a list may be replaced in place but must keep its position.
 * Every list has to be added before Compile, since parsing, bounds and the shared character block
 * cover the lists present at that moment.
 */
#include "Platform/Faker/FakerData.h"

#include "Platform/Faker/Faker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <limits>
#include <map>
#include <mutex>

namespace Vantrel::Platform::FakerDetail {

namespace {

// ISO 4217 fund codes: units of account, not money people are paid in.
const QStringList& FundCodes() {
    static const QStringList codes{QStringLiteral("BOV"), QStringLiteral("CHE"), QStringLiteral("CHW"),
                                   QStringLiteral("CLF"), QStringLiteral("COU"), QStringLiteral("MXV"),
                                   QStringLiteral("USN"), QStringLiteral("USS"), QStringLiteral("UYI"),
                                   QStringLiteral("UYW")};
    return codes;
}

// Gives the top-level object of one data set. A resource that cannot be opened and content that is
// not a JSON object both end in a FakerException, so callers need no check for a failed read.
QJsonObject ReadResource(const QString& name) {
    QFile file(QStringLiteral(":/vantrel/faker/") + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        throw FakerException(QStringLiteral("The fake-data set ") + name +
                             QStringLiteral(" is missing from this build. Rebuild the application from a complete "
                                            "source tree."));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FakerException(QStringLiteral("The fake-data set ") + name +
                             QStringLiteral(" in this build is damaged. Rebuild the application from a complete "
                                            "source tree."));
    return document.object();
}

bool HasLatinLetter(const QString& text) {
    for (const QChar c : text) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            return true;
        // An accented letter such as "é" lies outside a-z but decomposes to "e" plus an accent, so
        // its first decomposed character decides. A letter without a Latin base, such as a kana,
        // does not count.
        if (c.isLetter() && c.decomposition().size() > 0) {
            const QChar first = c.decomposition().at(0);
            if ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z'))
                return true;
        }
    }
    return false;
}

// Maps a template reference to the name of the list it draws from.
QString ListName(const QString& reference, const std::unordered_map<QString, int>& byName) {
    // Templates and data keys spell names differently: "{{location.street}}" has to draw from
    // "location.street_pattern". A reference that is not in this table is returned unchanged, so
    // it must already be the name of a list.
    static const std::map<QString, QString> aliases{
        {QStringLiteral("person.firstName"), QStringLiteral("person.first_name")},
        {QStringLiteral("person.jobDescriptor"), QStringLiteral("person.job_descriptor")},
        {QStringLiteral("person.jobArea"), QStringLiteral("person.job_area")},
        {QStringLiteral("person.jobType"), QStringLiteral("person.job_type")},
        {QStringLiteral("location.buildingNumber"), QStringLiteral("location.building_number")},
        {QStringLiteral("location.street"), QStringLiteral("location.street_pattern")},
        {QStringLiteral("location.secondaryAddress"), QStringLiteral("location.secondary_address")},
        {QStringLiteral("location.city"), QStringLiteral("location.city_pattern")},
        {QStringLiteral("commerce.productAdjective"), QStringLiteral("commerce.product_name.adjective")},
        {QStringLiteral("commerce.productMaterial"), QStringLiteral("commerce.product_name.material")},
        {QStringLiteral("commerce.product"), QStringLiteral("commerce.product_name.product")},
    };
    // Kept out of the table because the answer depends on the locale: the patterns are used when a
    // list of that name is registered, else the plain last names.
    if (reference == QStringLiteral("person.lastName"))
        return byName.count(QStringLiteral("person.last_name_pattern")) ? QStringLiteral("person.last_name_pattern")
                                                                        : QStringLiteral("person.last_name");
    const auto it = aliases.find(reference);
    return it != aliases.end() ? it->second : reference;
}

}  // namespace

// The four marks are the ones Faker::ReplaceSymbols fills. A further mark must be added here too,
// or MayHoldMarks would report lists that hold it as having none.
bool HasSymbolMark(QStringView text) {
    for (const QChar c : text)
        if (c == u'!' || c == u'#' || c == u'?' || c == u'*')
            return true;
    return false;
}

// Cuts the text from left to right into pieces: "No. {{location.buildingNumber}}!" gives the text
// "No. ", a reference to the list "location.building_number" and the text "!". References are
// stored as list indexes, so the lists must be registered before this runs. A reference to an
// unknown list adds no piece; its name goes to `unresolved` when that is given.
std::vector<Part> ParseTemplate(const LocaleData& data, const QString& text, QStringList* unresolved) {
    static const QString numberInt = QStringLiteral("number.int(");
    std::vector<Part> parts;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("{{"), at);
        // Takes the first "}}" after the opening. In {{number.int({"min": 1, "max": 9})}} the ")"
        // stands between the brace of the JSON object and the closing pair, so the object's own
        // brace does not end the reference early.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QStringLiteral("}}"), open + 2);
        // Without a complete pair the rest, a lone "{{" included, stays literal text.
        if (open < 0 || close < 0) {
            parts.push_back(Part{Part::Kind::Text, text.mid(at)});
            break;
        }
        // Skips the empty piece that would arise when a reference starts the text or directly
        // follows another.
        if (open > at)
            parts.push_back(Part{Part::Kind::Text, text.mid(at, open - at)});
        at = close + 2;
        const QString reference = text.mid(open + 2, close - open - 2).trimmed();
        if (reference.startsWith(numberInt) && reference.endsWith(u')')) {
            // What is left between "number.int(" and the last ")" is read as a JSON object.
            // {"min": 5} gives 5 to 99999; arguments that do not parse as an object give an empty
            // one, and so 0 to 99999.
            const QString arguments = reference.mid(numberInt.size(), reference.size() - numberInt.size() - 1);
            const QJsonObject o = QJsonDocument::fromJson(arguments.toUtf8()).object();
            Part part{Part::Kind::Number};
            part.min = static_cast<int64_t>(o.value(QStringLiteral("min")).toDouble(0));
            part.max = static_cast<int64_t>(o.value(QStringLiteral("max")).toDouble(99999));
            parts.push_back(std::move(part));
            continue;
        }
        const int index = data.Find(ListName(reference, data.byName));
        if (index < 0) {
            if (unresolved)
                unresolved->append(reference);
            continue;
        }
        Part part{Part::Kind::List};
        part.list = index;
        parts.push_back(std::move(part));
    }
    return parts;
}

namespace {

// Fills a LocaleData that it refers to but does not own, so the data must outlive it. Flatten, Add
// and Alias register lists under names; Compile comes once, at the end. A list added after Compile
// would have no parsed templates, draw bound or draw records.
class Builder {
public:
    explicit Builder(LocaleData& data) : data_(data) {}

    // Returns the list's index. A name that is already known keeps its index and gets new
    // contents, so indexes stored earlier stay valid. If the name is an alias, the list it shares
    // with its target is replaced for both.
    int Add(const QString& name, List list) {
        const auto found = data_.byName.find(name);
        if (found != data_.byName.end()) {
            data_.lists[found->second] = std::move(list);
            return found->second;
        }
        data_.lists.push_back(std::move(list));
        const int index = static_cast<int>(data_.lists.size()) - 1;
        data_.byName.emplace(name, index);
        return index;
    }

    // Lets a second name lead to the same list, without a copy. When the target is unknown nothing
    // is registered, and Find goes on giving -1 for the name.
    void Alias(const QString& name, const QString& target) {
        const int index = data_.Find(target);
        if (index >= 0)
            data_.byName[name] = index;
    }

    static List Strings(const QJsonArray& array) {
        List list;
        list.entries.reserve(static_cast<size_t>(array.size()));
        // Values that are not strings are left out, so the list can be shorter than the array.
        for (const QJsonValue& v : array)
            if (v.isString())
                list.entries.push_back(Entry{v.toString(), {}});
        return list;
    }

    // Turns one definition into named lists: "module.key" and, for objects and
    // arrays of records, "module.key.field".
    void Flatten(const QString& name, const QJsonValue& value) {
        // The empty list is registered so that Find succeeds and the name counts as known but
        // without entries, which differs from a name that no data set defines.
        if (value.isNull()) {
            Add(name, List{});  // not applicable to this locale
        } else if (value.isString()) {
            List list;
            list.entries.push_back(Entry{value.toString(), {}});
            Add(name, std::move(list));
        } else if (value.isArray()) {
            const QJsonArray array = value.toArray();
            if (!array.isEmpty() && array.first().isObject()) {
                const QJsonObject first = array.first().toObject();
                // The first record decides how the whole array is read: with a "value" field it is
                // a weighted list, otherwise a table of fields.
                if (first.contains(QStringLiteral("value"))) {
                    List list;
                    // Stores running totals instead of weights: weights 3, 0 and 2 give two
                    // entries with the totals 3 and 5. A missing weight counts as 1, a negative
                    // one as 0, and fractions are cut off, so 0.5 drops the entry as well. Entries
                    // and totals stay the same length.
                    uint64_t total = 0;
                    for (const QJsonValue& v : array) {
                        const QJsonObject o = v.toObject();
                        const auto weight =
                            static_cast<uint64_t>(std::max(0.0, o.value(QStringLiteral("weight")).toDouble(1)));
                        if (weight == 0)
                            continue;
                        total += weight;
                        list.entries.push_back(Entry{o.value(QStringLiteral("value")).toString(), {}});
                        list.cumulative.push_back(total);
                    }
                    Add(name, std::move(list));
                } else {
                    // One list per field of the first record. A record without the field adds an
                    // empty text rather than being skipped, so the same position in each of these
                    // lists belongs to the same record. No list is registered under the bare name.
                    for (const QString& field : first.keys()) {
                        List list;
                        for (const QJsonValue& v : array)
                            list.entries.push_back(Entry{v.toObject().value(field).toString(), {}});
                        Add(name + u'.' + field, std::move(list));
                    }
                }
            } else {
                Add(name, Strings(array));
            }
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            // Each member becomes a list of its own, and the plain ones are also collected here.
            // With "female" holding two names and "male" one, the parent name gets a list of
            // three; a name found in both members is entered twice.
            List all;
            bool plainLists = true;
            for (auto it = object.begin(); it != object.end(); ++it) {
                Flatten(name + u'.' + it.key(), it.value());
                const QJsonArray sub = it.value().toArray();
                if (it.value().isArray() && !sub.isEmpty() && !sub.first().isObject()) {
                    for (const QJsonValue& v : sub)
                        all.entries.push_back(Entry{v.toString(), {}});
                } else {
                    // One member that is not a non-empty plain array (weighted, nested, null or
                    // empty) is enough to give up the combined list; the members' own lists
                    // remain.
                    plainLists = false;
                }
            }
            // An object with a single member of another kind, such as a weighted "pattern", can
            // still be reached by the parent's name through an alias. With several such members
            // the parent name gets no list, and users must name the member.
            if (plainLists)
                Add(name, std::move(all));  // every entry of every sub-list, for "either gender"
            else if (object.size() == 1)
                Alias(name, name + u'.' + object.begin().key());
        }
    }

    void Compile() {
        // The order of the steps matters. Templates are parsed first, because the checks for marks
        // and lengths follow their pieces from list to list. The characters are gathered last,
        // since the draw records made there store addresses and the template flag of the finished
        // entries.
        for (size_t i = 0; i < data_.lists.size(); ++i) {
            List& list = data_.lists[i];
            for (Entry& entry : list.entries)
                if (entry.text.contains(QStringLiteral("{{")))
                    entry.parts = ParseTemplate(data_, entry.text, &data_.unresolved);
            // The range of a draw is the total weight for a weighted list, else the number of
            // entries.
            list.draw = Bound(list.cumulative.empty() ? list.entries.size() : list.cumulative.back());
        }
        // Results are remembered per list, so one that many templates refer to is examined once in
        // the usual case and then looked up.
        std::vector<int> marks(data_.lists.size(), Unknown);
        for (size_t i = 0; i < data_.lists.size(); ++i)
            data_.lists[i].symbols = MayHoldMarks(int(i), marks, 0);
        std::vector<int> lengths(data_.lists.size(), Unmeasured);
        for (size_t i = 0; i < data_.lists.size(); ++i)
            for (Entry& entry : data_.lists[i].entries)
                if (!entry.parts.empty())
                    entry.maxLength = TemplateLength(entry, lengths, 0);
        GatherCharacters();
    }

private:
    enum { Unknown = -1, Without = 0, With = 1 };
    // Must differ from -1 (no bound), from -2 (being measured) and from every real length, 0
    // included.
    static constexpr int Unmeasured = std::numeric_limits<int>::min();

    // The longest text a template can give, or -1 when that has no bound
    // (a list met again while it is being measured, or too deep).
    int TemplateLength(const Entry& entry, std::vector<int>& lengths, int depth) {
        // Adds up the longest form of each piece: a text of 3 characters, a number and a list
        // whose longest entry has 8 give 3 + 20 + 8 = 31. One piece without a bound makes the
        // whole template unbounded. The sum is kept in 64 bits so that it cannot overflow before
        // the limit below is checked.
        int64_t total = 0;
        for (const Part& part : entry.parts) {
            int length = 0;
            switch (part.kind) {
            case Part::Kind::Text: length = int(part.text.size()); break;
            case Part::Kind::Number: length = 20; break;  // sign and 19 digits
            case Part::Kind::List: length = ListLength(part.list, lengths, depth + 1); break;
            }
            if (length < 0)
                return -1;
            total += length;
        }
        // A sum above one million is treated like no bound, which also keeps the cast to int
        // within range.
        return total > 1'000'000 ? -1 : int(total);
    }

    // Works in turn with TemplateLength: a plain entry counts its own characters, a template is
    // measured through its pieces. If list A has a template that uses B and B one that uses A, the
    // second visit to A finds -2, and both end as -1.
    int ListLength(int index, std::vector<int>& lengths, int depth) {
        int& known = lengths[size_t(index)];
        if (known != Unmeasured)
            return known;
        // Returned without being remembered, because it says something about this path and not
        // about the list.
        if (depth > 16)
            return -1;
        known = -2;  // being measured: met again, it has no bound
        int longest = 0;
        for (const Entry& entry : data_.lists[size_t(index)].entries) {
            const int length = entry.parts.empty() ? int(entry.text.size()) : TemplateLength(entry, lengths, depth);
            if (length < 0) {
                longest = -1;
                break;
            }
            longest = std::max(longest, length);
        }
        known = longest;
        return longest;
    }

    // Calls f(text) for every text of the lists: entries and template pieces.
    template <class F>
    void ForEachText(F f) {
        for (List& list : data_.lists)
            for (Entry& entry : list.entries) {
                f(entry.text);
                for (Part& part : entry.parts)
                    f(part.text);
            }
    }

    // Moves every text into one block of characters and points the texts at it.
    void GatherCharacters() {
        // Two passes over the same texts in the same order: the first adds up the sizes, the
        // second copies. Anything that changes a text between them would make the reserved size
        // wrong, and a growing block would move away from the texts already pointing into it.
        size_t total = 0;
        ForEachText([&total](const QString& text) { total += size_t(text.size()); });
        std::vector<char16_t>& characters = data_.characters;
        characters.reserve(total);  // never grows again: the texts point into it
        ForEachText([&characters](QString& text) {
            // An empty text, such as the text of a list piece, needs no characters and keeps its
            // own value.
            if (text.isEmpty())
                return;
            const size_t at = characters.size();
            const auto* units = reinterpret_cast<const char16_t*>(text.constData());
            characters.insert(characters.end(), units, units + text.size());
            // The old characters are copied into the block before this assignment lets go of them.
            // From here on the text is a view without a terminating null, valid as long as
            // data_.characters is neither changed nor destroyed.
            text = QString::fromRawData(reinterpret_cast<const QChar*>(characters.data() + at), text.size());
        });
        // Built after the texts have moved, because each record holds the address of its text in
        // the block. Records stand in the order of the entries, so one index serves both; the flag
        // tells whether the entry is a template to be filled.
        for (List& list : data_.lists) {
            list.drawn.clear();
            list.drawn.reserve(list.entries.size());
            for (const Entry& entry : list.entries)
                list.drawn.push_back(Drawn{reinterpret_cast<const char16_t*>(entry.text.constData()),
                                           int32_t(entry.text.size()), !entry.parts.empty()});
        }
    }

    // Whether a text drawn from the list (its templates filled) can hold a
    // symbol mark. A list met again while it is being looked at, or too deep,
    // counts as holding one: the answer only ever skips work that finds nothing.
    bool MayHoldMarks(int index, std::vector<int>& marks, int depth) {
        // The reference stays valid through the recursion because the vector has its full size
        // from the start.
        int& known = marks[size_t(index)];
        if (known != Unknown)
            return known == With;
        if (depth > 16)
            return true;
        known = With;  // while it is being looked at
        bool holds = false;
        for (const Entry& entry : data_.lists[size_t(index)].entries) {
            if (entry.parts.empty()) {
                holds = holds || HasSymbolMark(entry.text);
                continue;
            }
            // A template is judged by its pieces, not its raw text: literal text directly, a list
            // by its own entries. Number pieces give digits and a sign and so cannot add a mark.
            for (const Part& part : entry.parts)
                holds = holds || (part.kind == Part::Kind::Text && HasSymbolMark(part.text)) ||
                        (part.kind == Part::Kind::List && MayHoldMarks(part.list, marks, depth + 1));
        }
        known = holds ? With : Without;
        return holds;
    }

public:
private:
    LocaleData& data_;
};

// The person name patterns without titles and suffixes (a full name is a first
// and a last name); the plain first-last form when the locale has none left.
List PlainNames(const LocaleData& data) {
    // Must run before Build empties "person.name". The result has at least one entry and is always
    // weighted, even if the source list is not.
    List plain;
    const int names = data.Find(QStringLiteral("person.name"));
    if (names >= 0) {
        const List& all = data.lists[static_cast<size_t>(names)];
        uint64_t previous = 0;
        uint64_t total = 0;
        for (size_t i = 0; i < all.entries.size(); ++i) {
            // Recovers the single weight from the running totals: 5, 8, 10 stand for 5, 3 and 2.
            // `previous` moves on before an entry can be skipped, so dropping the second gives the
            // new totals 5 and 7 instead of passing its weight to the third.
            const uint64_t weight = all.cumulative.empty() ? 1 : all.cumulative[i] - previous;
            if (!all.cumulative.empty())
                previous = all.cumulative[i];
            const QString& text = all.entries[i].text;
            if (text.contains(QStringLiteral("person.prefix")) || text.contains(QStringLiteral("person.suffix")))
                continue;
            total += weight;
            plain.entries.push_back(Entry{text, {}});
            plain.cumulative.push_back(total);
        }
    }
    if (plain.entries.empty()) {
        plain.entries.push_back(Entry{QStringLiteral("{{person.firstName}} {{person.lastName}}"), {}});
        plain.cumulative.push_back(1);
    }
    return plain;
}

// Per definition: the first data set in the chain that has it wins (an
// explicit null included, which means "not applicable here").
void FlattenChain(Builder& builder, const std::vector<QJsonObject>& chain) {
    // Holds the names already taken by an earlier data set. A definition is taken whole: if the
    // locale defines "person.first_name" with one member, the members "en" has under that name are
    // not merged in.
    std::map<QString, bool> done;
    for (const QJsonObject& set : chain) {
        for (auto module = set.begin(); module != set.end(); ++module) {
            if (!module.value().isObject() || module.key() == QStringLiteral("package"))
                continue;
            const QJsonObject definitions = module.value().toObject();
            for (auto it = definitions.begin(); it != definitions.end(); ++it) {
                const QString name = module.key() + u'.' + it.key();
                if (name == QStringLiteral("finance.iban_formats"))
                    continue;  // read by IbanFormats
                if (done.emplace(name, true).second)
                    builder.Flatten(name, it.value());
            }
        }
    }
}

// The currency codes that are money (three letters, no fund codes).
List MoneyCurrencies(const List& currencies) {
    // The running totals are not carried over, so the remaining codes are equally likely.
    List money;
    for (const Entry& e : currencies.entries)
        if (e.text.size() == 3 && !FundCodes().contains(e.text))
            money.entries.push_back(e);
    return money;
}

// Domain names are ASCII: words without Latin letters are replaced by the
// English word lists (the last but one data set of the chain).
void AddDomainWords(Builder& builder, LocaleData& data, const std::vector<QJsonObject>& chain) {
    // The chain ends with "en" and "base", so the last but one is English for every locale, "en"
    // itself included.
    const QJsonObject english = chain.size() > 1 ? chain[chain.size() - 2] : QJsonObject{};
    for (const QString& kind : {QStringLiteral("adjective"), QStringLiteral("noun")}) {
        const QString name = QStringLiteral("word.") + kind;
        const int own = data.Find(name);
        int index = own;
        // Judges the list by its first entry. If that has no Latin letter, or the list is empty or
        // absent, the English words go in under "domain."; the "word." list stays as it is for
        // text in the locale's language. Otherwise domain names share the "word." list.
        if (own < 0 || data.lists[static_cast<size_t>(own)].Empty() ||
            !HasLatinLetter(data.lists[static_cast<size_t>(own)].entries.front().text)) {
            const QJsonArray words = english.value(QStringLiteral("word")).toObject().value(kind).toArray();
            index = builder.Add(QStringLiteral("domain.") + kind, Builder::Strings(words));
        }
        (kind == QStringLiteral("adjective") ? data.domainAdjective : data.domainNoun) = index;
    }
}

// The IBAN formats of the first data set in the chain that has any.
std::vector<IbanFormat> IbanFormats(const std::vector<QJsonObject>& chain) {
    std::vector<IbanFormat> formats;
    for (const QJsonObject& set : chain) {
        const QJsonArray given =
            set.value(QStringLiteral("finance")).toObject().value(QStringLiteral("iban_formats")).toArray();
        for (const QJsonValue& v : given) {
            const QJsonObject f = v.toObject();
            IbanFormat format{f.value(QStringLiteral("country")).toString(), {}};
            for (const QJsonValue& b : f.value(QStringLiteral("bban")).toArray()) {
                const QJsonObject piece = b.toObject();
                // Spells the account part out, one type letter per character: a piece with count 4
                // and type "n" adds "nnnn".
                format.bban += QString(piece.value(QStringLiteral("count")).toInt(),
                                       piece.value(QStringLiteral("type")).toString().at(0));
            }
            formats.push_back(std::move(format));
        }
        // Formats of different data sets are not mixed: the first set with at least one ends the
        // search.
        if (!formats.empty())
            break;
    }
    return formats;
}

// The lists the generator methods read directly.
void FindMethodLists(LocaleData& data) {
    // Looks the names up once, so that a draw can go straight to an index. A name that no data set
    // defines gives -1, and an index can also lead to an empty list, so users have to allow for
    // both.
    auto find = [&](const char* name) { return data.Find(QString::fromLatin1(name)); };
    data.firstName = find("person.first_name");
    // Goes through ListName so that the last name is chosen by the same rule as a
    // {{person.lastName}} reference inside a template.
    data.lastName = data.Find(ListName(QStringLiteral("person.lastName"), data.byName));
    data.freeEmail = find("internet.free_email");
    data.domainSuffix = find("internet.domain_suffix");
    data.phone = find("phone_number.format.human");
    data.jobTitle = find("person.job_title_pattern");
    data.company = find("company.name_pattern");
    data.department = find("commerce.department");
    data.product = find("commerce.product_name.pattern");
    data.streetAddress = find("location.street_address.normal");
    data.secondaryAddress = find("location.secondary_address");
    data.city = find("location.city_pattern");
    data.state = find("location.state");
    data.postcode = find("location.postcode");
    data.country = find("location.country");
    data.countryAlpha2 = find("location.country_code.alpha2");
    data.countryAlpha3 = find("location.country_code.alpha3");
    data.loremWord = find("lorem.word");
    data.colour = find("color.human");
}

std::shared_ptr<const LocaleData> Build(const QString& locale, const std::vector<QJsonObject>& chain) {
    // The derived lists need the flattened definitions, and Compile needs the derived lists, which
    // fixes the order of the calls below. The result is handed out as const, as its texts and draw
    // records point into its own character block.
    auto data = std::make_shared<LocaleData>();
    data->locale = locale;
    Builder builder(*data);
    FlattenChain(builder, chain);

    data->fullName = builder.Add(QStringLiteral("person.name.plain"), PlainNames(*data));
    // Emptied rather than removed, so that the indexes of the other lists do not shift. As this
    // happens before Compile, the patterns with titles are not parsed either.
    if (const int names = data->Find(QStringLiteral("person.name")); names >= 0)
        data->lists[static_cast<size_t>(names)] = List{};  // only its plain forms are used
    if (const int currency = data->Find(QStringLiteral("finance.currency")); currency >= 0)
        data->currency = builder.Add(QStringLiteral("finance.currency.money"),
                                     MoneyCurrencies(data->lists[static_cast<size_t>(currency)]));
    AddDomainWords(builder, *data, chain);
    data->ibanFormats = IbanFormats(chain);

    builder.Compile();
    FindMethodLists(*data);
    return data;
}

}  // namespace

// An index of 0 or more means that the name is known, not that its list has entries.
int LocaleData::Find(const QString& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? -1 : it->second;
}

// Load accepts exactly these names. A name added here also needs a resource of the same name, or
// Load throws for it.
const QStringList& OfferedLocales() {
    static const QStringList locales{QStringLiteral("en"),    QStringLiteral("en_GB"), QStringLiteral("en_US"),
                                     QStringLiteral("en_AU"), QStringLiteral("en_CA"), QStringLiteral("en_IE"),
                                     QStringLiteral("en_ZA"), QStringLiteral("de"),    QStringLiteral("fr"),
                                     QStringLiteral("es"),    QStringLiteral("it"),    QStringLiteral("nl"),
                                     QStringLiteral("pt_BR"), QStringLiteral("sv"),    QStringLiteral("nb_NO"),
                                     QStringLiteral("pl"),    QStringLiteral("ja"),    QStringLiteral("zh_CN")};
    return locales;
}

// Returns null for a name that is not offered and throws FakerException when a needed data set
// cannot be read. The lock is held while building, so threads asking at once for the same locale
// wait and then share one table.
std::shared_ptr<const LocaleData> Load(const QString& locale) {
    if (!OfferedLocales().contains(locale))
        return nullptr;
    static std::mutex mutex;
    // Entries are not removed, so a table and the characters its texts point to last until the
    // process ends.
    static std::map<QString, std::shared_ptr<const LocaleData>> loaded;
    // Keeps the parsed data sets as well, so that "en" and "base" are read once however many
    // locales are loaded. A failed read stores nothing, and a later call tries again.
    static std::map<QString, QJsonObject> sets;
    const std::lock_guard lock(mutex);
    if (const auto it = loaded.find(locale); it != loaded.end())
        return it->second;
    auto set = [&](const QString& name) -> const QJsonObject& {
        auto it = sets.find(name);
        if (it == sets.end())
            it = sets.emplace(name, ReadResource(name)).first;
        return it->second;
    };
    // Highest priority first: "de" gives "de", "en", "base", while "en" gives "en", "base" without
    // a repeat. AddDomainWords relies on "en" being last but one.
    std::vector<QJsonObject> chain;
    if (locale != QStringLiteral("en"))
        chain.push_back(set(locale));
    chain.push_back(set(QStringLiteral("en")));
    chain.push_back(set(QStringLiteral("base")));
    auto data = Build(locale, chain);
    loaded.emplace(locale, data);
    return data;
}

}  // namespace Vantrel::Platform::FakerDetail
