#pragma once
// Collations of char/varchar/text columns and the code pages their bytes use.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>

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
    friend bool operator==(const Collation&, const Collation&) = default;
};

int CodePageOfLcid(uint32_t lcid);
int CodePageOfSortId(uint8_t sortId);

// Converts between one code page and UTF-16. Characters the code page can not
// hold become '?', bytes that are not valid become '?' as well.
class TextCodec {
public:
    explicit TextCodec(int codePage);
    ~TextCodec();
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    int CodePage() const { return codePage_; }
    QString Decode(const char* data, size_t size) const;
    QString Decode(const QByteArray& data) const { return Decode(data.constData(), size_t(data.size())); }
    QByteArray Encode(QStringView text) const;

private:
    int codePage_;
    void* toUtf16_ = nullptr;    // iconv_t
    void* fromUtf16_ = nullptr;  // iconv_t
};

// The codecs one connection has needed so far, made on first use.
class TextCodecs {
public:
    const TextCodec& For(int codePage);
    const TextCodec& For(const Collation& c) { return For(c.CodePage()); }

private:
    std::map<int, std::unique_ptr<TextCodec>> codecs_;
};

}  // namespace Vantrel::Platform::Tds
