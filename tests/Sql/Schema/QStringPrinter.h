#pragma once
// Readable QString values in GoogleTest failure messages.

#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& value, std::ostream* out) { *out << '"' << value.toStdString() << '"'; }
