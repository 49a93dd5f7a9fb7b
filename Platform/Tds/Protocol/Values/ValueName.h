#pragma once
// What a failure message calls a value that cannot be sent: a given text
// ("parameter @p1"), or a bulk-copied column and row ("column Email of row
// 12"), whose text is made only when a failure needs it. It refers to the
// texts it is made from, which must outlive it.

#include <QString>

#include <cstdint>

namespace Vantrel::Platform::Tds {

class ValueName {
public:
    // Implicit, so that callers may name a value with any text.
    ValueName(const QString& text) : text_(&text) {}  // NOLINT(google-explicit-constructor)
    ValueName(const QString& column, int64_t row) : column_(&column), row_(row) {}

    QString Text() const;

private:
    const QString* text_ = nullptr;
    const QString* column_ = nullptr;
    int64_t row_ = 0;
};

}  // namespace Vantrel::Platform::Tds
