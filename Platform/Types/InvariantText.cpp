#include "Platform/Types/InvariantText.h"

#include <QChar>

#include <algorithm>

namespace Vantrel::Platform::InvariantText {

namespace {

template <typename Map>
QString MapCodePoints(QStringView text, Map map) {
    QString result;
    result.reserve(text.size());
    ForEachMapped(text, map, [&result](char16_t unit) { result.append(QChar(unit)); });
    return result;
}

}  // namespace

QString ToLower(QStringView text) { return MapCodePoints(text, LowerOf); }

QString ToUpper(QStringView text) { return MapCodePoints(text, UpperOf); }

// Ordinal comparison ignoring case: <0, 0 or >0.
int CompareIgnoreCase(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (QChar::isSurrogate(x) || QChar::isSurrogate(y)) {
            // Letters outside the basic plane map as whole code points.
            const qsizetype from = i > 0 && a[i - 1].isHighSurrogate() ? i - 1 : i;  // same unit in both
            const QString ua = ToUpper(a.mid(from));
            const QString ub = ToUpper(b.mid(from));
            const int c = QStringView(ua).compare(QStringView(ub), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const char16_t ux = QChar::toUpper(x);
        const char16_t uy = QChar::toUpper(y);
        if (ux != uy)
            return ux < uy ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreCase(QStringView a, QStringView b) { return a.size() == b.size() && ToUpper(a) == ToUpper(b); }

}  // namespace Vantrel::Platform::InvariantText
