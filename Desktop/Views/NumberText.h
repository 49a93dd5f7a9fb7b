#pragma once
// What a number box (NumberBox.qml) needs of C++: the text of a value, the
// value of typed text, and a spinner's step. A box shows a stored value as
// it is, inside its range or not; only what the user types or steps is kept
// within the range.

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariant>

namespace Vantrel::Desktop::Views {

class NumberText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The text for `value` (null: empty): its digits, with the current
    // culture's group separators when `grouped`.
    Q_INVOKABLE QString format(const QVariant& value, bool grouped) const;
    // What typed text means: null for blank text; else the number (its
    // invariant text), brought within from..to; undefined for text that is
    // no number. Group separators and the decimal point of the current
    // culture are understood, and so is the invariant form.
    Q_INVOKABLE QVariant parse(const QString& text, double from, double to) const;
    // One step up (`direction` 1) or down (-1) from `value`, within
    // from..to; an empty box starts at `from`.
    Q_INVOKABLE QVariant step(const QVariant& value, int direction, double stepSize, double from, double to) const;
    // Two values are the same number (or both empty).
    Q_INVOKABLE bool same(const QVariant& a, const QVariant& b) const;
};

}  // namespace Vantrel::Desktop::Views
