#pragma once
// The base of every view model: properties notify their change only when
// the value really changes (texts compared ordinally, and none differs from
// the empty text), and any property can be announced by name.
//
// A text that may be none is a QString whose none is the null QString; QML
// sees it as an empty text.

#include <QObject>
#include <QString>

#include <utility>

namespace Vantrel::Desktop::ViewModels {

// Equal texts: both none, or both present and equal ordinally.
inline bool SameText(const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; }

class ViewModelBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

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
