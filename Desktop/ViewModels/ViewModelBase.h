#pragma once
// The base of every view model: properties notify their change only when
// the value really changes (texts compared ordinally, and none differs from
// the empty text), and any property can be announced by name.
//
// A view model's fixed texts (labels, titles, buttons) come from Texts();
// views read them as `viewModel.texts.key`, and a key that is not there is
// recorded (TextLookup) so that a test fails on it.
//
// A text that may be none is a QString whose none is the null QString; QML
// sees it as an empty text.

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <utility>

namespace Vantrel::Desktop::ViewModels {

// Equal texts: both none, or both present and equal ordinally.
inline bool SameText(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }

class ViewModelBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue texts READ QmlTexts CONSTANT)

public:
    using QObject::QObject;

    // The view model's fixed texts by key; none by default.
    virtual QVariantMap Texts() const { return {}; }
    // Texts() as QML reads them (see TextLookup).
    QJSValue QmlTexts() const;

protected:
    // Sets `field` and emits `changed` when the value differs; true when it did.
    template <class Owner, class T>
    bool Set(T& field, T value, void (Owner::*changed)()) {
        if (Equal(field, value))
            return false;
        field = std::move(value);
        emit(static_cast<Owner*>(this)->*changed)();
        return true;
    }

    // Emits the notify signal of the property called `name` (its QML name).
    void RaisePropertyChanged(const char* name);

private:
    template <class T>
    static bool Equal(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, QString>)
            return SameText(a, b);
        else
            return a == b;
    }
};

}  // namespace Vantrel::Desktop::ViewModels
