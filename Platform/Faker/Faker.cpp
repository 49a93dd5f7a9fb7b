#include "Platform/Faker/Faker.h"

#include "Platform/Faker/FakerData.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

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
inline size_t PickIndex(const List& list, Prng& random) {
    if (list.entries.size() == 1)
        return 0;
    if (list.cumulative.empty())
        return static_cast<size_t>(random.NextBelow(list.draw));
    const uint64_t x = random.NextBelow(list.draw);
    return static_cast<size_t>(std::upper_bound(list.cumulative.begin(), list.cumulative.end(), x) -
                               list.cumulative.begin());
}

// Copies n units; pieces are mostly short words, copied by two fixed-size
// moves that overlap rather than by a call.
inline void CopyUnits(char16_t* to, const char16_t* from, qsizetype n) {
    if (n > 16) {
        std::memcpy(to, from, size_t(n) * sizeof(char16_t));
    } else if (n > 8) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 8, from + n - 8, 16);
    } else if (n > 4) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 4, from + n - 4, 8);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// The decimal digits of a whole number, '-' first when negative, into `out`
// (room for 20 units); returns their count.
qsizetype NumberUnits(int64_t value, char16_t* out) {
    char digits[20];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    std::copy(digits, written.ptr, out);
    return written.ptr - digits;
}

// A text being put together from pieces, on the stack while it is short,
// made into one string of its exact length at the end.
class TextBuffer {
public:
    void Append(QStringView text) {
        const qsizetype n = text.size();
        if (!spilled_ && size_ + n <= Capacity) {
            CopyUnits(units_ + size_, text.utf16(), n);
            size_ += n;
            return;
        }
        Spill();
        spill_ += text;
    }
    void Append(char16_t unit) { Append(QStringView(&unit, 1)); }
    void AppendNumber(int64_t value) {
        char16_t digits[20];
        Append(QStringView(digits, NumberUnits(value, digits)));
    }
    qsizetype Size() const { return spilled_ ? spill_.size() : size_; }
    // The unit at `i` (below Size()), to change in place.
    char16_t& operator[](qsizetype i) { return spilled_ ? reinterpret_cast<char16_t*>(spill_.data())[i] : units_[i]; }
    QString Take() const { return spilled_ ? spill_ : QString(reinterpret_cast<const QChar*>(units_), size_); }

private:
    static constexpr qsizetype Capacity = 256;

    void Spill() {
        if (spilled_)
            return;
        spill_ = QString(reinterpret_cast<const QChar*>(units_), size_);
        spilled_ = true;
    }

    char16_t units_[Capacity];
    qsizetype size_ = 0;
    bool spilled_ = false;
    QString spill_;
};

// A text written straight into a string made with room for the longest text
// its template can give (the entry's MaxLength).
class RoomWriter {
public:
    explicit RoomWriter(qsizetype room) : text_(room, Qt::Uninitialized), at_(Start()), end_(at_ + room) {}

    void Append(QStringView text) {
        Make(text.size());
        CopyUnits(at_, text.utf16(), text.size());
        at_ += text.size();
    }
    void AppendNumber(int64_t value) {
        Make(20);
        at_ += NumberUnits(value, at_);
    }
    QString Take() {
        text_.truncate(at_ - Start());
        return std::move(text_);
    }

private:
    char16_t* Start() { return reinterpret_cast<char16_t*>(text_.data()); }
    // Room for n more units (the room given is enough; this only guards it).
    void Make(qsizetype n) {
        if (end_ - at_ >= n)
            return;
        const qsizetype used = at_ - Start();
        text_.resize(std::max(2 * text_.size(), used + n));
        at_ = Start() + used;
        end_ = Start() + text_.size();
    }

    QString text_;
    char16_t* at_;
    char16_t* end_;
};

template <class Out>
void RenderList(const LocaleData& data, const List& list, Prng& random, Out& out, int depth);

template <class Out>
void RenderParts(const LocaleData& data, const std::vector<Part>& parts, Prng& random, Out& out, int depth) {
    for (const Part& part : parts) {
        switch (part.kind) {
        case Part::Kind::Text: out.Append(part.text); break;
        case Part::Kind::List:
            if (depth < MaxDepth)
                RenderList(data, data.lists[static_cast<size_t>(part.list)], random, out, depth + 1);
            break;
        case Part::Kind::Number: out.AppendNumber(random.Between(part.min, part.max)); break;
        }
    }
}

template <class Out>
void RenderList(const LocaleData& data, const List& list, Prng& random, Out& out, int depth) {
    if (list.Empty())
        return;
    const size_t index = PickIndex(list, random);
    const FakerDetail::Drawn& drawn = list.drawn[index];
    if (!drawn.isTemplate)
        out.Append(QStringView(drawn.text, drawn.size));
    else
        RenderParts(data, list.entries[index].parts, random, out, depth);
}

// Templates whose texts are at most this long are written straight into their string.
constexpr int MaxRoom = 512;

// One entry of a list, its template filled; "" when the list is missing or empty.
QString Draw(const LocaleData& data, int index, Prng& random, int depth = 0) {
    if (index < 0)
        return {};
    const List& list = data.lists[static_cast<size_t>(index)];
    if (list.Empty())
        return {};
    const Entry& entry = list.entries[PickIndex(list, random)];
    if (entry.parts.empty())
        return entry.text;  // shared, no copy of the characters
    // A template of one reference to a list with entries is the entry it
    // draws: shared as well.
    if (entry.parts.size() == 1 && entry.parts.front().kind == Part::Kind::List && depth < MaxDepth &&
        !data.lists[static_cast<size_t>(entry.parts.front().list)].Empty())
        return Draw(data, entry.parts.front().list, random, depth + 1);
    if (entry.maxLength > 0 && entry.maxLength <= MaxRoom) {
        RoomWriter out(entry.maxLength);
        RenderParts(data, entry.parts, random, out, depth);
        return out.Take();
    }
    TextBuffer out;
    RenderParts(data, entry.parts, random, out, depth);
    return out.Take();
}

// One entry of a list appended to `out` (nothing when the list is missing or empty).
void DrawInto(const LocaleData& data, int index, Prng& random, TextBuffer& out) {
    if (index >= 0)
        RenderList(data, data.lists[static_cast<size_t>(index)], random, out, 0);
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
    // One look over the text finds which marks it holds (most hold none).
    unsigned present = 0;
    for (const QChar c : std::as_const(text)) {
        switch (c.unicode()) {
        case u'!': present |= 1u; break;
        case u'#': present |= 2u; break;
        case u'?': present |= 4u; break;
        case u'*': present |= 8u; break;
        default: break;
        }
    }
    for (unsigned k = 0; present != 0 && k < std::size(symbols); ++k) {
        if (!(present & (1u << k)))
            continue;
        QChar* c = text.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (c[i] == QChar(symbols[k].mark))
                c[i] = symbols[k].make(random);
    }
}

// One entry of a list with its template and its symbols filled.
QString DrawFilled(const LocaleData& data, int index, Prng& random) {
    QString text = Draw(data, index, random);
    if (index >= 0 && data.lists[static_cast<size_t>(index)].symbols)
        FillSymbols(text, random);
    return text;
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

QString Faker::PhoneNumber() { return DrawFilled(*data_, data_->phone, random_); }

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

QString Faker::StreetAddress() { return DrawFilled(*data_, data_->streetAddress, random_); }

QString Faker::SecondaryAddress() { return DrawFilled(*data_, data_->secondaryAddress, random_); }

QString Faker::City() { return DrawFilled(*data_, data_->city, random_); }

QString Faker::State() { return Draw(*data_, data_->state, random_); }

QString Faker::ZipCode() { return DrawFilled(*data_, data_->postcode, random_); }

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

namespace {

// 3 to 10 lorem words, the first letter capitalised, ending with a point.
void AppendSentence(const LocaleData& data, Prng& random, TextBuffer& out) {
    const int64_t count = random.Between(3, 10);
    const qsizetype start = out.Size();
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0)
            out.Append(u' ');
        DrawInto(data, data.loremWord, random, out);
    }
    if (out.Size() > start)
        out[start] = QChar(out[start]).toUpper().unicode();
    out.Append(u'.');
}

}  // namespace

QString Faker::Sentence() {
    TextBuffer out;
    AppendSentence(*data_, random_, out);
    return out.Take();
}

QString Faker::Paragraph(int minSentences) {
    const int low = std::max(1, minSentences);
    const int64_t count = random_.Between(low, low + 3);
    TextBuffer out;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0)
            out.Append(u' ');
        AppendSentence(*data_, random_, out);
    }
    return out.Take();
}

QString Faker::ColorName() { return Draw(*data_, data_->colour, random_); }

QString Faker::Fill(const QString& pattern) {
    TextBuffer buffer;
    RenderParts(*data_, FakerDetail::ParseTemplate(*data_, pattern, nullptr), random_, buffer, 0);
    QString out = buffer.Size() == 0 ? QString() : buffer.Take();
    FillSymbols(out, random_);
    return out;
}

QString Faker::ReplaceSymbols(const QString& pattern) {
    QString out = pattern;
    FillSymbols(out, random_);
    return out;
}

}  // namespace Vantrel::Platform
