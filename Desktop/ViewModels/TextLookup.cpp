#include "Desktop/ViewModels/TextLookup.h"

#include <QJSEngine>
#include <QObject>
#include <QtGlobal>

#include <mutex>

namespace Vantrel::Desktop::ViewModels::TextLookup {
namespace {

struct Misses {
    std::mutex lock;
    QStringList keys;  // guarded by lock
};

Misses& Record() {
    static Misses* const misses = new Misses;
    return *misses;
}

void Miss(const QString& owner, const QString& key) {
    const QString name = owner + u'.' + key;
    qWarning("The text \"%s\" is missing: a view asks %s for a key it does not have.", qPrintable(name),
             qPrintable(owner));
    std::lock_guard guard(Record().lock);
    Record().keys << name;
}

// The handler of the JavaScript view (a Proxy over the texts): each read
// comes here. Owned by the script engine, which drops it with the view.
class TextHandler : public QObject {
    Q_OBJECT

public:
    explicit TextHandler(QString owner) : owner_(std::move(owner)) {}

    // The Proxy's "get" trap (the third argument, the receiver, is not used).
    Q_INVOKABLE QJSValue get(const QJSValue& target, const QJSValue& key, const QJSValue&) const {
        if (!key.isString())
            return QJSValue(QJSValue::UndefinedValue);
        const QString name = key.toString();
        // Names every object has (toString, valueOf, ...) are no texts but
        // no misses either.
        if (!target.hasProperty(name))
            Miss(owner_, name);
        return target.property(name);
    }

private:
    QString owner_;
};

}  // namespace

QJSValue ForQml(const QObject* owner, const QVariantMap& texts) {
    QJSEngine* engine = qjsEngine(owner);
    if (!engine)
        return QJSValue(QJSValue::UndefinedValue);
    const QString name = QString::fromUtf8(owner->metaObject()->className()).section(u':', -1);
    const QJSValue handler = engine->newQObject(new TextHandler(name));
    return engine->globalObject()
        .property(QStringLiteral("Proxy"))
        .callAsConstructor({engine->toScriptValue(texts), handler});
}

QStringList TakeMisses() {
    std::lock_guard guard(Record().lock);
    return std::exchange(Record().keys, {});
}

}  // namespace Vantrel::Desktop::ViewModels::TextLookup

#include "TextLookup.moc"
