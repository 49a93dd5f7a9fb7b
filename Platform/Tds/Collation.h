#pragma once
// Collations of char/varchar/text columns and the code pages their bytes use.

#include <QStringView>

#include <cstdint>
#include <optional>

namespace Vantrel::Platform::Tds {

// The five collation bytes of the wire format: LCID (20 bits), comparison
// flags (8 bits), version (4 bits), then the SQL sort id.
struct Collation {
    uint32_t Info = 0;
    uint8_t SortId = 0;

    uint32_t Lcid() const { return Info & 0xFFFFF; }
    bool IsUtf8() const { return (Info >> 26) & 1; }
    // The code page of the collation's 8-bit text: 65001 for UTF-8
    // collations, by sort id for SQL collations, else by locale.
    int CodePage() const;

    // Latin1_General_CI_AS, the fallback when the server named none.
    static Collation Default() { return {0x00D00409u, 0}; }
    // The collation of a SQL Server collation name as the catalog gives it
    // ("Latin1_General_100_CI_AS_SC_UTF8", "SQL_Latin1_General_CP1_CI_AS",
    // "Japanese_CI_AS"), names compared ignoring case; nullopt for a name not
    // known here.
    static std::optional<Collation> FromName(QStringView name);
    friend bool operator==(const Collation&, const Collation&) = default;
};

int CodePageOfLcid(uint32_t lcid);
int CodePageOfSortId(uint8_t sortId);

}  // namespace Vantrel::Platform::Tds
