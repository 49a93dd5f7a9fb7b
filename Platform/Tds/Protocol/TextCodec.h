#pragma once
// Conversion of 8-bit column text between its code page and UTF-16.

#include "Platform/Tds/Collation.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace Vantrel::Platform::Tds {

// True when every byte or character is ASCII: the same in every code page.
bool IsAscii(const char* data, size_t size);
inline bool IsAscii(const uint8_t* data, size_t size) { return IsAscii(reinterpret_cast<const char*>(data), size); }
bool IsAscii(QStringView text);

// Converts between one code page and UTF-16. Characters the code page cannot
// hold become '?', bytes that are not valid become '?' as well.
class TextCodec {
public:
    // TdsException when this computer cannot convert the code page.
    explicit TextCodec(int codePage);

    int CodePage() const { return codePage_; }
    QString Decode(const char* data, size_t size) const;
    QString Decode(const QByteArray& data) const { return Decode(data.constData(), size_t(data.size())); }
    QByteArray Encode(QStringView text) const;

private:
    struct IconvClose {
        void operator()(void* converter) const;
    };
    using Converter = std::unique_ptr<void, IconvClose>;  // an iconv_t

    int codePage_;
    Converter toUtf16_;
    Converter fromUtf16_;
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
