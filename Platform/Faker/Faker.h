#pragma once
// Fake-data generator over the exported locale data (data/faker/, embedded in
// the library as a compressed resource).
//
// A Faker is made once per run or preview for one locale and re-seeded before
// every value: Seed(seed) restarts its random source, and every draw for that
// value (the faker's own and those a caller makes through Random()) comes from
// that one stream, so the same seed, locale and call sequence give the same
// value in every build.
//
// Locale data are parsed once per process on first use and shared read-only by
// all Faker objects; making a Faker and re-seeding it allocate nothing large.
// A value that is one list entry as it stands shares the locale data's
// characters (QString::fromRawData, kept for the life of the process): no
// copy and no reference count per value; like every raw-data string it is
// read by its size, its constData() is not followed by a terminating null.
// Definitions fall back one by one: the locale's own, then "en", then the base
// data. A Faker is not thread-safe (one flow uses one object); separate objects
// may be used on separate threads.

#include "Platform/Faker/Prng.h"
#include "Platform/Types/VantrelException.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace Vantrel::Platform {

namespace FakerDetail {
struct LocaleData;
}

// The locale data built into this program are missing or damaged.
class FakerException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

class Faker {
public:
    // std::invalid_argument when HasLocale(locale) is false; FakerException
    // when the locale's data in this build are missing or damaged.
    explicit Faker(const QString& locale = QStringLiteral("en"));

    // Whether a data set exists for this locale name (exact name, such as
    // "en", "en_GB", "pt_BR", "zh_CN").
    static bool HasLocale(const QString& locale);
    // The offered locale names, in a fixed order.
    static QStringList Locales();

    QString Locale() const { return locale_; }

    // Replaces the random source by a new generator seeded with `seed`.
    void Seed(int32_t seed) { random_.Reseed(seed); }
    // The current random source.
    Prng& Random() { return random_; }

    // Person
    QString FirstName();        // of either gender
    QString LastName();         // of either gender, the locale's last-name patterns
    QString FullName();         // first and last name in the locale's order, no prefix or suffix
    QString FreeEmailDomain();  // one of the locale's free e-mail domains ("en"'s when it has none); "" when none
    QString UserName();         // from a random first and last name; only [a-z0-9._]
    QString PhoneNumber();      // one of the locale's phone formats, filled
    QString JobTitle();

    // Business
    QString CompanyName();
    QString Department();
    QString ProductName();
    QString CurrencyCode();             // three letters, fund codes excluded
    QString AccountNumber(int length);  // `length` digits (at least 1)
    QString Iban();                     // any country, valid check digits, no blanks

    // Address
    QString StreetAddress();     // the locale's street address format, filled
    QString SecondaryAddress();  // the locale's second address line format, filled
    QString City();
    QString State();    // state or county
    QString ZipCode();  // the locale's postcode format, filled
    QString Country();
    QString CountryCode(bool alpha3);  // ISO 3166 alpha-3 when true, else alpha-2
    double Latitude();                 // [-90, 90]
    double Longitude();                // [-180, 180]

    // Internet
    QString Protocol();            // "http" or "https"
    QString DomainName();          // ASCII word(s), a point and a domain suffix
    QString Ipv4();                // dotted form
    QString Password(int length);  // [A-Za-z0-9_] only; length clamped to at least 1

    // Text
    QString Word();                       // one lorem word
    QString Sentence();                   // 3 to 10 lorem words, capitalised, ending with a point
    QString Paragraph(int minSentences);  // minSentences to minSentences + 3 sentences
    QString ColorName();

    // Fills "{{module.key}}" references, then "#" (digit), "?" (capital
    // letter), "*" (capital letter or digit) and "!" (digit 2-9).
    QString Fill(const QString& pattern);
    // Fills only the symbols "#", "?", "*" and "!" of `pattern`.
    QString ReplaceSymbols(const QString& pattern);

private:
    QString locale_;
    std::shared_ptr<const FakerDetail::LocaleData> data_;
    Prng random_;
};

}  // namespace Vantrel::Platform
