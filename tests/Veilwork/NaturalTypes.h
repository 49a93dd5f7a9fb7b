#pragma once
// The column type each fakeable generator key's values usually go into, in
// the order of ScrambleValues::Fakeable(): the golden values are recorded for
// these columns and the replacement-value benchmark uses them.

#include <utility>
#include <vector>

namespace Vantrel::Veilwork::Testing {

inline const std::vector<std::pair<const char*, const char*>>& NaturalTypes() {
    static const std::vector<std::pair<const char*, const char*>> types{
        {"first-name", "nvarchar(50)"},
        {"last-name", "nvarchar(50)"},
        {"full-name", "nvarchar(100)"},
        {"email", "nvarchar(200)"},
        {"user-name", "nvarchar(50)"},
        {"phone", "varchar(30)"},
        {"gender", "nvarchar(10)"},
        {"birth-date", "date"},
        {"job-title", "nvarchar(100)"},
        {"company", "nvarchar(100)"},
        {"department", "nvarchar(50)"},
        {"product", "nvarchar(100)"},
        {"amount", "decimal(12,2)"},
        {"currency-code", "char(3)"},
        {"account-number", "varchar(20)"},
        {"iban", "varchar(34)"},
        {"street", "nvarchar(200)"},
        {"street-2", "nvarchar(100)"},
        {"city", "nvarchar(100)"},
        {"state", "nvarchar(100)"},
        {"postcode", "varchar(20)"},
        {"country", "nvarchar(100)"},
        {"country-code", "char(2)"},
        {"latitude", "decimal(9,6)"},
        {"longitude", "decimal(9,6)"},
        {"url", "varchar(200)"},
        {"domain", "varchar(100)"},
        {"ip-address", "varchar(15)"},
        {"password", "varchar(16)"},
        {"word", "nvarchar(50)"},
        {"words", "nvarchar(200)"},
        {"sentence", "nvarchar(400)"},
        {"paragraph", "nvarchar(max)"},
        {"text", "nvarchar(max)"},
        {"colour", "nvarchar(30)"},
        {"code", "char(9)"},
        {"integer", "int"},
        {"decimal", "decimal(10,4)"},
        {"boolean", "bit"},
        {"date", "date"},
        {"date-time", "datetime2(3)"},
        {"time", "time(7)"},
        {"guid", "uniqueidentifier"},
        {"bytes", "varbinary(16)"},
    };
    return types;
}

}  // namespace Vantrel::Veilwork::Testing
