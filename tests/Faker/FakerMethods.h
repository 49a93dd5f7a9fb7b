#pragma once
// Every value the fake-data generator offers, by a stable name, for the golden
// and sweep tests.

#include "Platform/Faker/Faker.h"

#include <QString>

#include <functional>
#include <vector>

namespace FakerTests {

struct Method {
    const char* name;
    std::function<QString(Vantrel::Platform::Faker&)> make;
};

inline QString Number(double value) { return QString::number(value, 'g', 17); }

inline const std::vector<Method>& Methods() {
    using Vantrel::Platform::Faker;
    static const std::vector<Method> methods{
        {"FirstName", [](Faker& f) { return f.FirstName(); }},
        {"LastName", [](Faker& f) { return f.LastName(); }},
        {"FullName", [](Faker& f) { return f.FullName(); }},
        {"FreeEmailDomain", [](Faker& f) { return f.FreeEmailDomain(); }},
        {"UserName", [](Faker& f) { return f.UserName(); }},
        {"PhoneNumber", [](Faker& f) { return f.PhoneNumber(); }},
        {"JobTitle", [](Faker& f) { return f.JobTitle(); }},
        {"CompanyName", [](Faker& f) { return f.CompanyName(); }},
        {"Department", [](Faker& f) { return f.Department(); }},
        {"ProductName", [](Faker& f) { return f.ProductName(); }},
        {"CurrencyCode", [](Faker& f) { return f.CurrencyCode(); }},
        {"AccountNumber", [](Faker& f) { return f.AccountNumber(8); }},
        {"Iban", [](Faker& f) { return f.Iban(); }},
        {"StreetAddress", [](Faker& f) { return f.StreetAddress(); }},
        {"SecondaryAddress", [](Faker& f) { return f.SecondaryAddress(); }},
        {"City", [](Faker& f) { return f.City(); }},
        {"State", [](Faker& f) { return f.State(); }},
        {"ZipCode", [](Faker& f) { return f.ZipCode(); }},
        {"Country", [](Faker& f) { return f.Country(); }},
        {"CountryCode2", [](Faker& f) { return f.CountryCode(false); }},
        {"CountryCode3", [](Faker& f) { return f.CountryCode(true); }},
        {"Latitude", [](Faker& f) { return Number(f.Latitude()); }},
        {"Longitude", [](Faker& f) { return Number(f.Longitude()); }},
        {"Protocol", [](Faker& f) { return f.Protocol(); }},
        {"DomainName", [](Faker& f) { return f.DomainName(); }},
        {"Ipv4", [](Faker& f) { return f.Ipv4(); }},
        {"Password", [](Faker& f) { return f.Password(12); }},
        {"Word", [](Faker& f) { return f.Word(); }},
        {"Sentence", [](Faker& f) { return f.Sentence(); }},
        {"Paragraph", [](Faker& f) { return f.Paragraph(3); }},
        {"ColorName", [](Faker& f) { return f.ColorName(); }},
    };
    return methods;
}

}  // namespace FakerTests
