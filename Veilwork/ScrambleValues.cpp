#include "Veilwork/ScrambleValues.h"

#include "Fernlot/FillSeeds.h"
#include "Fernlot/FillValues.h"
#include "Fernlot/Generators.h"
#include "Platform/Faker/Prng.h"
#include "Veilwork/VeilworkException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace Vantrel::Veilwork {

using Fernlot::FillFamily;
using Fernlot::FillType;
using Fernlot::FillSeeds::Mix;
using Platform::DateTime;
using Platform::Decimal;
using Platform::Prng;
using Platform::RowValue;

namespace {

const QString CodeAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
// The key faked with when a plan names no generator.
const QString DefaultGenerator = QStringLiteral("text");
constexpr int CodeLength = 6;
constexpr int UniqueAttempts = 20;

// The display text of a value, or the empty text for NULL.
QString DisplayOrEmpty(const RowValue& value) {
    if (Platform::IsNullOrAbsent(value))
        return QString();
    return Fernlot::FillValues::Display(value).value_or(QString());
}

// A date-time `years` calendar years before `when` (29 February becomes 28 February).
DateTime YearsBefore(DateTime when, int years) {
    const int year = std::max(1, when.Year() - years);
    const int day = std::min(when.Day(), DateTime::DaysInMonth(year, when.Month()));
    return DateTime(year, when.Month(), day).AddTicks(when.TimeOfDay().Ticks());
}

// A date-time uniformly in [from, to], both ends included.
DateTime Between(Prng& random, DateTime from, DateTime to) {
    return DateTime(random.Between(from.Ticks(), to.Ticks()));
}

// The old value read as an exact decimal: a number directly, a text parsed
// with group separators allowed.
Decimal ReadDecimal(const RowValue& value) {
    return std::visit(
        [&](const auto& v) -> Decimal {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Decimal>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? Decimal::One : Decimal::Zero;
            else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
                return Decimal(int(v));
            else if constexpr (std::is_same_v<T, int64_t>)
                return Decimal(static_cast<long long>(v));
            else if constexpr (std::is_same_v<T, float>)
                return Decimal::FromFloat(v);
            else if constexpr (std::is_same_v<T, double>)
                return Decimal::FromDouble(v);
            else if constexpr (std::is_same_v<T, QString>)
                return Decimal::Parse(QString(v).remove(QLatin1Char(',')));
            else
                return Decimal::Parse(Fernlot::FillValues::Text(value).remove(QLatin1Char(',')));
        },
        value);
}

// The old value read as a 64-bit floating number (noise on float and real columns).
double ReadDouble(const RowValue& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* f = std::get_if<float>(&value))
        return *f;
    if (const auto* t = std::get_if<QString>(&value)) {
        bool ok = false;
        const double d = QString(*t).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return ReadDecimal(value).ToDouble();
}

// The old value's clock time as a date-time.
DateTime ReadDateTime(const RowValue& value) {
    if (const auto* d = std::get_if<DateTime>(&value))
        return *d;
    if (const auto* o = std::get_if<Platform::DateTimeOffset>(&value))
        return o->Clock();
    return DateTime::Parse(Fernlot::FillValues::Text(value));
}

// Joins a unique code into a text of the column (length `length`).
QString JoinCode(const QString& v, const QString& code, const FillType& type) {
    const qsizetype at = v.indexOf(QLatin1Char('@'));
    QString head = v;
    QString tail;
    QString separator = QStringLiteral(" ");
    if (at > 0) {
        head = v.left(at);
        tail = v.mid(at);
        separator = QStringLiteral(".");
    }
    if (!type.Length)
        return head + separator + code + tail;
    // Room is counted as the column counts it: bytes for varchar and char.
    const qsizetype room = qsizetype(*type.Length) - Fernlot::FillValues::TextLength(separator + code + tail, type);
    if (room <= 0)
        return code.left(std::max<qsizetype>(0, *type.Length));
    head = Fernlot::FillValues::CutText(head, type, room);
    return head + separator + code + tail;
}

}  // namespace

// In the order of Fakeable().
enum class ScrambleValues::Maker : uint8_t {
    // Person
    FirstName,
    LastName,
    FullName,
    Email,
    UserName,
    Phone,
    Gender,
    BirthDate,
    JobTitle,
    // Business
    Company,
    Department,
    Product,
    Amount,
    CurrencyCode,
    AccountNumber,
    Iban,
    // Address
    Street,
    Street2,
    City,
    State,
    Postcode,
    Country,
    CountryCode,
    Latitude,
    Longitude,
    // Internet and text
    Url,
    Domain,
    IpAddress,
    Password,
    Word,
    Words,
    Sentence,
    Paragraph,
    Text,
    Colour,
    Code,
    // Numbers
    Integer,
    Decimal,
    Boolean,
    // Dates and others
    Date,
    DateTime,
    Time,
    Guid,
    Bytes,
    // A key the value makers do not know
    None,
};

ScrambleValues::ScrambleValues(int32_t seed, std::unique_ptr<Platform::Faker> faker, DateTime now)
        : seed_(seed),
          faker_(std::move(faker)),
          now_(now),
          maskSalt_(Mix(seed, QStringLiteral("mask"))),
          noiseSalt_(Mix(seed, QStringLiteral("noise"))),
          shiftSalt_(Mix(seed, QStringLiteral("shift"))),
          codeSalt_(Mix(seed, QStringLiteral("code"))),
          birthFrom_(YearsBefore(now, 90)),
          birthTo_(YearsBefore(now, 18)),
          recentFrom_(YearsBefore(now, 5)) {}

ScrambleValues::ScrambleValues(int32_t seed, const QString& locale, DateTime now)
        : ScrambleValues(seed, std::make_unique<Platform::Faker>(locale), now) {}

const QStringList& ScrambleValues::Fakeable() {
    static const QStringList keys{
        QStringLiteral("first-name"), QStringLiteral("last-name"),     QStringLiteral("full-name"),
        QStringLiteral("email"),      QStringLiteral("user-name"),     QStringLiteral("phone"),
        QStringLiteral("gender"),     QStringLiteral("birth-date"),    QStringLiteral("job-title"),
        QStringLiteral("company"),    QStringLiteral("department"),    QStringLiteral("product"),
        QStringLiteral("amount"),     QStringLiteral("currency-code"), QStringLiteral("account-number"),
        QStringLiteral("iban"),       QStringLiteral("street"),        QStringLiteral("street-2"),
        QStringLiteral("city"),       QStringLiteral("state"),         QStringLiteral("postcode"),
        QStringLiteral("country"),    QStringLiteral("country-code"),  QStringLiteral("latitude"),
        QStringLiteral("longitude"),  QStringLiteral("url"),           QStringLiteral("domain"),
        QStringLiteral("ip-address"), QStringLiteral("password"),      QStringLiteral("word"),
        QStringLiteral("words"),      QStringLiteral("sentence"),      QStringLiteral("paragraph"),
        QStringLiteral("text"),       QStringLiteral("colour"),        QStringLiteral("code"),
        QStringLiteral("integer"),    QStringLiteral("decimal"),       QStringLiteral("boolean"),
        QStringLiteral("date"),       QStringLiteral("date-time"),     QStringLiteral("time"),
        QStringLiteral("guid"),       QStringLiteral("bytes"),
    };
    return keys;
}

ScrambleValues::Maker ScrambleValues::MakerOf(const QString& key) {
    // Keys match ordinal and case-sensitive, as the fakeable list is tested.
    const QStringList& keys = Fakeable();
    const auto found = std::find(keys.begin(), keys.end(), key);
    return found == keys.end() ? Maker::None : Maker(found - keys.begin());
}

int32_t ScrambleValues::SeedOf(const Fernlot::FillSeeds::Mixer& salt, const RowValue& old) const {
    const int32_t s = Fernlot::FillValues::MixKey(salt, old);
    return attempt_ == 0 ? s : Mix(s, attempt_, 0);
}

int32_t ScrambleValues::Seed(const QString& salt, const RowValue& old) const {
    return SeedOf(Fernlot::FillSeeds::Mixer(Mix(seed_, salt)), old);
}

inline const ScrambleValues::Generator& ScrambleValues::GeneratorOf(const ColumnPlan& plan) {
    const QString& key = plan.Generator ? *plan.Generator : DefaultGenerator;
    const auto address = reinterpret_cast<uintptr_t>(key.constData());
    Generator& slot = generators_[(address >> 4 ^ address >> 10) % generators_.size()];
    if (slot.key.constData() != key.constData() || slot.key.size() != key.size() || slot.key.isNull())
        slot = Generator{key, MakerOf(key), Fernlot::FillSeeds::Mixer(Mix(seed_, key))};
    return slot;
}

RowValue ScrambleValues::Scramble(const ColumnPlan& plan, const RowValue& value, int32_t attempt) {
    attempt_ = attempt;
    if (plan.Rule == ScrambleRule::Fixed)
        return plan.Value;
    if (Platform::IsNullOrAbsent(value))
        return RowValue();
    switch (plan.Rule) {
    case ScrambleRule::Fake: return Fake(plan, value);
    case ScrambleRule::Mask: return Fernlot::FillValues::Convert(Mask(plan, value), plan.Type, plan.Name());
    case ScrambleRule::Noise: {
        RowValue moved = Noise(plan, value);
        if (plan.Type.Family == FillFamily::Float)
            return moved;  // already of the column's kind, computed in double precision
        return Fernlot::FillValues::Convert(moved, plan.Type, plan.Name());
    }
    case ScrambleRule::DateShift: return Fernlot::FillValues::Convert(Shift(plan, value), plan.Type, plan.Name());
    case ScrambleRule::Null: return RowValue();
    default: return value;
    }
}

void ScrambleValues::Shuffle(std::vector<RowValue>& values, const QString& table, const QString& column,
                             int32_t batch) const {
    Prng random(Mix(Mix(seed_, table + QLatin1Char('.') + column), batch, 0));
    for (qsizetype i = qsizetype(values.size()) - 1; i >= 1; --i) {
        const auto j = qsizetype(random.Next(int32_t(i + 1)));
        if (i != j)
            std::swap(values[size_t(i)], values[size_t(j)]);
    }
}

RowValue ScrambleValues::Fake(const ColumnPlan& plan, const RowValue& old) {
    const Generator& generator = GeneratorOf(plan);
    faker_->Seed(SeedOf(generator.salt, old));
    RowValue converted = Fernlot::FillValues::Convert(Make(generator, plan), plan.Type, plan.Name());
    if (plan.Unique) {
        if (const auto* text = std::get_if<QString>(&converted))
            return JoinCode(*text, Code(old), plan.Type);
    }
    return converted;
}

QString ScrambleValues::Code(const RowValue& old) const {
    Prng random(SeedOf(codeSalt_, old));
    QString code;
    code.reserve(CodeLength);
    for (int i = 0; i < CodeLength; ++i)
        code.append(CodeAlphabet.at(random.Next(int32_t(CodeAlphabet.size()))));
    return code;
}

RowValue ScrambleValues::Make(const Generator& generator, const ColumnPlan& plan) {
    const Maker maker = generator.maker;
    if (maker <= Maker::JobTitle)
        return MakePerson(maker);
    if (maker <= Maker::Iban)
        return MakeBusiness(maker);
    if (maker <= Maker::Longitude)
        return MakeAddress(maker, plan.Type);
    if (maker <= Maker::Code)
        return MakeInternetOrText(maker, plan.Type);
    if (maker <= Maker::Boolean)
        return MakeNumber(maker, plan.Type);
    if (maker <= Maker::Bytes)
        return MakeDateOrOther(maker, plan.Type);
    const Fernlot::GeneratorInfo* info = Fernlot::Generators::ByKey().Find(generator.key);
    throw VeilworkException(QStringLiteral("Veilwork can not fake values with ") +
                            (info ? info->Label : generator.key) + QStringLiteral("."));
}

RowValue ScrambleValues::MakePerson(Maker maker) {
    Platform::Faker& f = *faker_;
    switch (maker) {
    case Maker::FirstName: return f.FirstName();
    case Maker::LastName: return f.LastName();
    case Maker::FullName: return f.FullName();
    case Maker::Email: {
        const QString domain = f.FreeEmailDomain();
        return f.UserName() + QLatin1Char('@') + domain;
    }
    case Maker::UserName: return f.UserName();
    case Maker::Phone: return f.PhoneNumber();
    case Maker::Gender: return f.Random().Next(2) == 0 ? QStringLiteral("Female") : QStringLiteral("Male");
    case Maker::BirthDate: return Between(f.Random(), birthFrom_, birthTo_);
    default: return f.JobTitle();
    }
}

RowValue ScrambleValues::MakeBusiness(Maker maker) {
    Platform::Faker& f = *faker_;
    switch (maker) {
    case Maker::Company: return f.CompanyName();
    case Maker::Department: return f.Department();
    case Maker::Product: return f.ProductName();
    case Maker::Amount: {
        const auto cents = uint32_t(f.Random().Between(100, 100000));
        return Decimal::FromParts(false, cents, 0, 0, 2);
    }
    case Maker::CurrencyCode: return f.CurrencyCode();
    case Maker::AccountNumber: return f.AccountNumber(8);
    default: return f.Iban();
    }
}

RowValue ScrambleValues::MakeAddress(Maker maker, const FillType& type) {
    Platform::Faker& f = *faker_;
    switch (maker) {
    case Maker::Street: return f.StreetAddress();
    case Maker::Street2: return f.SecondaryAddress();
    case Maker::City: return f.City();
    case Maker::State: return f.State();
    case Maker::Postcode: return f.ZipCode();
    case Maker::Country: return f.Country();
    case Maker::CountryCode: return f.CountryCode(type.Length && *type.Length == 3);
    case Maker::Latitude: return Decimal::FromDouble(f.Latitude());
    default: return Decimal::FromDouble(f.Longitude());
    }
}

RowValue ScrambleValues::MakeInternetOrText(Maker maker, const FillType& type) {
    Platform::Faker& f = *faker_;
    Prng& random = f.Random();
    switch (maker) {
    case Maker::Url: {
        const QString protocol = f.Protocol();
        return protocol + QStringLiteral("://") + f.DomainName();
    }
    case Maker::Domain: return f.DomainName();
    case Maker::IpAddress: return f.Ipv4();
    case Maker::Password: return f.Password(type.Length ? std::clamp(*type.Length, 4, 16) : 12);
    case Maker::Word: return f.Word();
    case Maker::Words: {
        const int count = random.Next(2, 5);
        QString words;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                words += QLatin1Char(' ');
            words += f.Word();
        }
        return words;
    }
    case Maker::Sentence: return f.Sentence();
    case Maker::Paragraph:
    case Maker::Text: return f.Paragraph(3);
    case Maker::Colour: return f.ColorName();
    default: {
        // "???-#####", each ? a capital letter and each # a digit.
        QString code(9, Qt::Uninitialized);
        for (qsizetype i = 0; i < code.size(); ++i)
            code[i] = i < 3    ? QChar(char16_t(u'A' + random.Next(26)))
                      : i == 3 ? QChar(u'-')
                               : QChar(char16_t(u'0' + random.Next(10)));
        return code;
    }
    }
}

RowValue ScrambleValues::MakeNumber(Maker maker, const FillType& type) {
    Prng& random = faker_->Random();
    switch (maker) {
    case Maker::Integer: {
        // Whole numbers from 1 up to 100000, within the column's range. A text
        // column holds any of them; a column whose range holds no whole number
        // of 1 and up (decimal(p,p)) draws from the whole numbers it does hold.
        if (type.IsText())
            return int64_t(random.Between(1, 100000));
        const Decimal hundredThousand(100000);
        const Decimal low = Decimal::Max(type.MinValue(), Decimal::One).Ceiling();
        const Decimal high = Decimal::Min(type.MaxValue(), hundredThousand).Floor();
        if (low <= high)
            return int64_t(random.Between(low.ToInt64(), high.ToInt64()));
        const Decimal ownLow = Decimal::Max(type.MinValue(), -hundredThousand).Ceiling();
        const Decimal ownHigh = Decimal::Min(type.MaxValue(), hundredThousand).Floor();
        if (ownLow <= ownHigh)
            return int64_t(random.Between(ownLow.ToInt64(), ownHigh.ToInt64()));
        return int64_t(0);
    }
    case Maker::Decimal: {
        const Decimal thousand(1000);
        const Decimal top = type.IsText() ? thousand : Decimal::Min(type.MaxValue(), thousand);
        return Decimal::FromDouble(random.NextDouble()) * top;
    }
    default: return random.Next(2) == 0;
    }
}

RowValue ScrambleValues::MakeDateOrOther(Maker maker, const FillType& type) {
    Prng& random = faker_->Random();
    switch (maker) {
    case Maker::Date:
    case Maker::DateTime: return Between(random, recentFrom_, now_);
    case Maker::Time: return Platform::TimeSpan(random.Between(0, 863999999999LL));
    case Maker::Guid: {
        std::array<uint8_t, 16> bytes{};
        for (auto& b : bytes)
            b = uint8_t(random.Next(256));
        return Platform::Guid(bytes);
    }
    default: {
        const int count = type.Length ? std::clamp(*type.Length, 1, 64) : 16;
        QByteArray bytes(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i)
            bytes[i] = char(uint8_t(random.Next(256)));
        return bytes;
    }
    }
}

RowValue ScrambleValues::Mask(const ColumnPlan& plan, const RowValue& old) const {
    const QString t = DisplayOrEmpty(old);
    Prng random(SeedOf(maskSalt_, old));
    const qsizetype kept = std::min<qsizetype>(std::max(plan.Keep, 0), t.size() / 2);
    const qsizetype end = t.size() - kept;
    QString result;
    result.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (i >= end) {
            result.append(c);
            continue;
        }
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            result.append(QChar(char16_t(u'0' + random.Next(10))));
        } else if (u >= u'A' && u <= u'Z') {
            result.append(QChar(char16_t(u'A' + random.Next(26))));
        } else if (u >= u'a' && u <= u'z') {
            result.append(QChar(char16_t(u'a' + random.Next(26))));
        } else if (c.isHighSurrogate() && i + 1 < end && t[i + 1].isLowSurrogate() &&
                   QChar::isLetter(QChar::surrogateToUcs4(c, t[i + 1]))) {
            // A letter outside the basic plane is one character: one replacement.
            result.append(QChar(char16_t(u'x' + random.Next(3))));
            ++i;
        } else if (c.isLetter()) {
            result.append(QChar(char16_t(u'x' + random.Next(3))));
        } else {
            result.append(c);
        }
    }
    return result;
}

RowValue ScrambleValues::Noise(const ColumnPlan& plan, const RowValue& old) const {
    Prng random(SeedOf(noiseSalt_, old));
    const double r = random.NextDouble();
    if (plan.Type.Family == FillFamily::Float) {
        // Floating columns hold values far beyond the exact decimal's range and
        // far below its smallest step: move them in double precision.
        const double d = ReadDouble(old);
        const double f = (2.0 * r - 1.0) * plan.Percent / 100.0;
        double moved = d + d * f;
        if (plan.Type.Name == QLatin1String("real")) {
            const double top = std::numeric_limits<float>::max();
            return float(std::clamp(moved, -top, top));
        }
        const double top = std::numeric_limits<double>::max();
        if (!std::isfinite(moved))
            moved = moved < 0 ? -top : top;
        return moved;
    }
    const Decimal d = ReadDecimal(old);
    const Decimal f = Decimal::FromDouble(2.0 * r - 1.0) * Decimal(plan.Percent) / Decimal(100);
    const Decimal move = d * f;  // never larger than d itself
    // Near the largest exact decimal the sum can overflow: it stops at the
    // limit, and the conversion clamps it into the column's range.
    const Decimal half = Decimal::MaxValue / Decimal(2);
    if (d > half && move > Decimal::MaxValue - d)
        return Decimal::MaxValue;
    if (d < -half && move < Decimal::MinValue - d)
        return Decimal::MinValue;
    return d + move;
}

RowValue ScrambleValues::Shift(const ColumnPlan& plan, const RowValue& old) const {
    Prng random(SeedOf(shiftSalt_, old));
    int64_t n = plan.Days <= 0 ? 1 : random.NextInt64(1, int64_t(plan.Days) + 1);
    if (random.Next(2) == 0)
        n = -n;
    const DateTime when = ReadDateTime(old);
    // A move past the first or last representable day stops there; the
    // conversion then clamps it into the column type's own range. A move of
    // more days than the whole calendar holds is such a move too (and would
    // not fit in 64-bit ticks).
    const int64_t ticks = when.Ticks();
    constexpr int64_t TicksPerDay = Platform::TimeSpan::TicksPerDay;
    if (n > 0)
        return DateTime(n > (DateTime::MaxTicks - ticks) / TicksPerDay ? DateTime::MaxTicks : ticks + n * TicksPerDay);
    return DateTime(-n > ticks / TicksPerDay ? 0 : ticks + n * TicksPerDay);
}

RowValue UniqueResults::Scramble(ScrambleValues& values, const TablePlan& table, const ColumnPlan& plan,
                                 const RowValue& value) {
    if (Platform::IsNullOrAbsent(value))
        return values.Scramble(plan, value, 0);
    QHash<QString, QString>& taken = columns_[plan.Name()];
    const QString k0 = Fernlot::FillValues::Key(value);
    for (int32_t attempt = 0; attempt < UniqueAttempts; ++attempt) {
        RowValue v = values.Scramble(plan, value, attempt);
        const QString k = Fernlot::FillValues::Key(v);
        auto it = taken.constFind(k);
        if (it == taken.constEnd()) {
            taken.insert(k, k0);
            return v;
        }
        if (*it == k0)
            return v;
    }
    throw VeilworkException(table.FullName() + QLatin1Char('.') + plan.Name() + QStringLiteral(" is unique, and ") +
                            DisplayWord(plan.Rule) +
                            QStringLiteral(" ran out of different values for it. Choose Fake or another rule."));
}

std::vector<std::vector<RowValue>> ScrambleBatchValues(const std::vector<std::vector<RowValue>>& rows,
                                                       const TablePlan& table, const std::vector<ColumnPlan>& columns,
                                                       ScrambleValues& values, int32_t batch, UniqueResults* unique) {
    const size_t keys = table.Key.size();
    std::vector<std::vector<RowValue>> result(rows.size(), std::vector<RowValue>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnPlan& column = columns[i];
        const size_t at = keys + i;
        if (column.Rule == ScrambleRule::Shuffle) {
            std::vector<RowValue> shuffled;
            shuffled.reserve(rows.size());
            for (const std::vector<RowValue>& row : rows)
                shuffled.push_back(row.at(at));
            values.Shuffle(shuffled, table.FullName(), column.Name(), batch);
            for (size_t j = 0; j < rows.size(); ++j)
                result[j][i] = std::move(shuffled[j]);
            continue;
        }
        const bool throughUnique = unique && column.Unique;
        for (size_t j = 0; j < rows.size(); ++j) {
            const RowValue& old = rows[j].at(at);
            result[j][i] =
                throughUnique ? unique->Scramble(values, table, column, old) : values.Scramble(column, old, 0);
        }
    }
    return result;
}

}  // namespace Vantrel::Veilwork
