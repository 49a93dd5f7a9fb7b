#include "Platform/Faker/Faker.h"

#include "Platform/Faker/FakerData.h"

#include <algorithm>
#include <stdexcept>

namespace Vantrel::Platform {

using FakerDetail::Entry;
using FakerDetail::List;
using FakerDetail::LocaleData;
using FakerDetail::Part;

namespace {

constexpr int MaxDepth = 10;  // templates nest a few levels; this only stops cyclic data
const QString Capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString CapitalsAndDigits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString SmallAndDigits = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
const QString WordCharacters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");

// A list of one entry draws nothing.
size_t PickIndex(const List& list, Prng& random) {
    if (list.entries.size() == 1)
        return 0;
    if (list.cumulative.empty())
        return static_cast<size_t>(random.NextBelow(list.entries.size()));
    const uint64_t x = random.NextBelow(list.cumulative.back());
    return static_cast<size_t>(std::upper_bound(list.cumulative.begin(), list.cumulative.end(), x) -
                               list.cumulative.begin());
}

void RenderList(const LocaleData& data, const List& list, Prng& random, QString& out, int depth);

void RenderParts(const LocaleData& data, const std::vector<Part>& parts, Prng& random, QString& out, int depth) {
    for (const Part& part : parts) {
        switch (part.kind) {
        case Part::Kind::Text: out += part.text; break;
        case Part::Kind::List:
            if (depth < MaxDepth)
                RenderList(data, data.lists[static_cast<size_t>(part.list)], random, out, depth + 1);
            break;
        case Part::Kind::Number: out += QString::number(random.Between(part.min, part.max)); break;
        }
    }
}

void RenderList(const LocaleData& data, const List& list, Prng& random, QString& out, int depth) {
    if (list.Empty())
        return;
    const Entry& entry = list.entries[PickIndex(list, random)];
    if (entry.parts.empty())
        out += entry.text;
    else
        RenderParts(data, entry.parts, random, out, depth);
}

// One entry of a list, its template filled; "" when the list is missing or empty.
QString Draw(const LocaleData& data, int index, Prng& random) {
    if (index < 0)
        return {};
    const List& list = data.lists[static_cast<size_t>(index)];
    if (list.Empty())
        return {};
    const Entry& entry = list.entries[PickIndex(list, random)];
    if (entry.parts.empty())
        return entry.text;  // shared, no copy of the characters
    QString out;
    out.reserve(48);
    RenderParts(data, entry.parts, random, out, 0);
    return out;
}

// Symbols are filled one kind after the other: "!" (digit 2-9), "#" (digit),
// "?" (capital letter), "*" (capital letter or digit); one draw per symbol,
// from the left.
void FillSymbols(QString& text, Prng& random) {
    struct Symbol {
        char16_t mark;
        QChar (*make)(Prng&);
    };
    static const Symbol symbols[] = {
        {u'!', [](Prng& r) { return QChar(u'2' + r.Next(8)); }},
        {u'#', [](Prng& r) { return QChar(u'0' + r.Next(10)); }},
        {u'?', [](Prng& r) { return Capitals.at(r.Next(26)); }},
        {u'*', [](Prng& r) { return CapitalsAndDigits.at(r.Next(36)); }},
    };
    for (const Symbol& symbol : symbols) {
        if (!text.contains(QChar(symbol.mark)))
            continue;
        QChar* c = text.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (c[i] == QChar(symbol.mark))
                c[i] = symbol.make(random);
    }
}

// Appends the plain ASCII form of one character: letters and digits lower-cased
// with accents removed (Jürgen -> jurgen), a few letters spelt out (ß -> ss),
// everything else left out.
void AppendFolded(QString& out, QChar c, int depth = 0) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out += c;
        else if (u >= u'A' && u <= u'Z')
            out += QChar(u + (u'a' - u'A'));
        return;
    }
    switch (u) {
    case u'ß': out += QStringLiteral("ss"); return;
    case u'æ':
    case u'Æ': out += QStringLiteral("ae"); return;
    case u'œ':
    case u'Œ': out += QStringLiteral("oe"); return;
    case u'ø':
    case u'Ø': out += u'o'; return;
    case u'ł':
    case u'Ł': out += u'l'; return;
    case u'đ':
    case u'Đ':
    case u'ð':
    case u'Ð': out += u'd'; return;
    case u'þ':
    case u'Þ': out += QStringLiteral("th"); return;
    case u'ı': out += u'i'; return;
    case u'ħ':
    case u'Ħ': out += u'h'; return;
    default: break;
    }
    if (depth < 4 && c.decompositionTag() != QChar::NoDecomposition) {
        const QString decomposed = c.decomposition();
        if (!decomposed.isEmpty())
            AppendFolded(out, decomposed.at(0), depth + 1);
    }
}

// Small letters and digits, starting with a letter: the ASCII stand-in for a
// name without Latin letters.
QString RandomAscii(Prng& random) {
    const int length = random.Next(4, 9);
    QString out;
    out.reserve(length);
    out += SmallAndDigits.at(random.Next(26));
    for (int i = 1; i < length; ++i)
        out += SmallAndDigits.at(random.Next(36));
    return out;
}

QString FoldedOrRandom(const QString& text, Prng& random) {
    QString folded = FakerDetail::Fold(text);
    return folded.isEmpty() ? RandomAscii(random) : folded;
}

// `count` texts made one after another by next(), joined by blanks.
template <class Next>
QString JoinedByBlanks(int64_t count, qsizetype reserve, Next next) {
    QString out;
    out.reserve(reserve);
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0)
            out += u' ';
        out += next();
    }
    return out;
}

}  // namespace

QString FakerDetail::Fold(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        AppendFolded(out, c);
    return out;
}

Faker::Faker(const QString& locale) : locale_(locale), data_(FakerDetail::Load(locale)) {
    if (!data_)
        throw std::invalid_argument("There are no fake-data sets for the locale \"" + locale.toStdString() +
                                    "\". Use a locale such as en, en_GB, de or fr.");
}

bool Faker::HasLocale(const QString& locale) { return FakerDetail::OfferedLocales().contains(locale); }

QStringList Faker::Locales() { return FakerDetail::OfferedLocales(); }

QString Faker::FirstName() { return Draw(*data_, data_->firstName, random_); }
QString Faker::LastName() { return Draw(*data_, data_->lastName, random_); }
QString Faker::FullName() { return Draw(*data_, data_->fullName, random_); }
QString Faker::FreeEmailDomain() { return Draw(*data_, data_->freeEmail, random_); }

QString Faker::UserName() {
    const QString first = FoldedOrRandom(FirstName(), random_);
    const QString last = FoldedOrRandom(LastName(), random_);
    switch (random_.Next(4)) {
    case 0: return first + (random_.Next(2) == 0 ? u'.' : u'_') + last;
    case 1: {
        const QChar separator = random_.Next(2) == 0 ? u'.' : u'_';
        return first + separator + last + QString::number(random_.Between(1, 99));
    }
    case 2: return first + QString::number(random_.Between(1, 9999));
    default: return first.left(1) + last;
    }
}

QString Faker::PhoneNumber() {
    QString phone = Draw(*data_, data_->phone, random_);
    FillSymbols(phone, random_);
    return phone;
}

QString Faker::JobTitle() { return Draw(*data_, data_->jobTitle, random_); }
QString Faker::CompanyName() { return Draw(*data_, data_->company, random_); }
QString Faker::Department() { return Draw(*data_, data_->department, random_); }
QString Faker::ProductName() { return Draw(*data_, data_->product, random_); }
QString Faker::CurrencyCode() { return Draw(*data_, data_->currency, random_); }

QString Faker::AccountNumber(int length) {
    const int n = std::max(1, length);
    QString out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = QChar(u'0' + random_.Next(10));
    return out;
}

QString Faker::Iban() {
    const auto& formats = data_->ibanFormats;
    if (formats.empty())
        return {};
    const FakerDetail::IbanFormat& format = formats[static_cast<size_t>(random_.NextBelow(formats.size()))];
    QString bban(format.bban.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < format.bban.size(); ++i) {
        switch (format.bban.at(i).unicode()) {
        case u'n': bban[i] = QChar(u'0' + random_.Next(10)); break;
        case u'a': bban[i] = Capitals.at(random_.Next(26)); break;
        default: bban[i] = CapitalsAndDigits.at(random_.Next(36)); break;
        }
    }
    // ISO 13616 check digits: 98 minus (BBAN, country, "00" with A=10 .. Z=35) mod 97.
    int remainder = 0;
    auto add = [&remainder](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            remainder = (remainder * 10 + (u - u'0')) % 97;
        } else {
            const int value = u - u'A' + 10;
            remainder = (remainder * 100 + value) % 97;
        }
    };
    for (const QChar c : bban)
        add(c);
    for (const QChar c : format.country)
        add(c);
    add(u'0');
    add(u'0');
    const int check = 98 - remainder;
    return format.country + QChar(u'0' + check / 10) + QChar(u'0' + check % 10) + bban;
}

QString Faker::StreetAddress() {
    QString street = Draw(*data_, data_->streetAddress, random_);
    FillSymbols(street, random_);
    return street;
}

QString Faker::SecondaryAddress() {
    QString line = Draw(*data_, data_->secondaryAddress, random_);
    FillSymbols(line, random_);
    return line;
}

QString Faker::City() {
    QString city = Draw(*data_, data_->city, random_);
    FillSymbols(city, random_);
    return city;
}

QString Faker::State() { return Draw(*data_, data_->state, random_); }

QString Faker::ZipCode() {
    QString postcode = Draw(*data_, data_->postcode, random_);
    FillSymbols(postcode, random_);
    return postcode;
}

QString Faker::Country() { return Draw(*data_, data_->country, random_); }

QString Faker::CountryCode(bool alpha3) {
    return Draw(*data_, alpha3 ? data_->countryAlpha3 : data_->countryAlpha2, random_);
}

double Faker::Latitude() { return random_.NextDouble() * 180.0 - 90.0; }
double Faker::Longitude() { return random_.NextDouble() * 360.0 - 180.0; }

QString Faker::Protocol() { return random_.Next(2) == 0 ? QStringLiteral("http") : QStringLiteral("https"); }

QString Faker::DomainName() {
    const QString adjective = FoldedOrRandom(Draw(*data_, data_->domainAdjective, random_), random_);
    const QString noun = FoldedOrRandom(Draw(*data_, data_->domainNoun, random_), random_);
    QString suffix = Draw(*data_, data_->domainSuffix, random_);
    if (suffix.isEmpty())
        suffix = QStringLiteral("com");
    return adjective + u'-' + noun + u'.' + suffix;
}

QString Faker::Ipv4() {
    QString out;
    out.reserve(15);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out += u'.';
        out += QString::number(random_.Next(256));
    }
    return out;
}

QString Faker::Password(int length) {
    const int n = std::max(1, length);
    QString out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = WordCharacters.at(random_.Next(static_cast<int32_t>(WordCharacters.size())));
    return out;
}

QString Faker::Word() { return Draw(*data_, data_->loremWord, random_); }

QString Faker::Sentence() {
    QString out = JoinedByBlanks(random_.Between(3, 10), 80, [this] { return Word(); });
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    out += u'.';
    return out;
}

QString Faker::Paragraph(int minSentences) {
    const int low = std::max(1, minSentences);
    return JoinedByBlanks(random_.Between(low, low + 3), 400, [this] { return Sentence(); });
}

QString Faker::ColorName() { return Draw(*data_, data_->colour, random_); }

QString Faker::Fill(const QString& pattern) {
    QString out;
    RenderParts(*data_, FakerDetail::ParseTemplate(*data_, pattern, nullptr), random_, out, 0);
    FillSymbols(out, random_);
    return out;
}

QString Faker::ReplaceSymbols(const QString& pattern) {
    QString out = pattern;
    FillSymbols(out, random_);
    return out;
}

}  // namespace Vantrel::Platform
