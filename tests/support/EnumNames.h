#pragma once
// A check the suites share: an enumeration's ToString (found in the
// enumeration's own namespace) names each value from 0 to `last` with a word of
// its own, and a value outside the enumeration with its number.

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

namespace Vantrel::Testing {

template <class E>
void ExpectEveryValueNamed(E last) {
    const int count = static_cast<int>(last) + 1;
    QSet<QString> names;
    for (int i = 0; i < count; ++i) {
        const QString name = ToString(static_cast<E>(i));
        EXPECT_TRUE(!name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); }))
            << "value " << i << " is named \"" << name.toStdString() << "\"";
        names.insert(name);
    }
    EXPECT_EQ(names.size(), count) << "two values share a name";
    EXPECT_EQ(ToString(static_cast<E>(count + 40)), QString::number(count + 40));
}

}  // namespace Vantrel::Testing
