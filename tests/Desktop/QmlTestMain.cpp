// Entry of the Qt Quick tests of the desktop components: each engine knows
// the Vantrel.Desktop module and gets a "Probe" with what QML cannot reach
// by itself (window cursors, status hubs, menu keys, commands, the theme).

#include "QmlProbe.h"

#include "Desktop/Views/DesktopQml.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        Vantrel::Desktop::Views::InstallQml(*engine);
        auto* probe = new Vantrel::Desktop::Tests::QmlProbe(*engine, engine);
        qmlRegisterSingletonInstance("VantrelTest", 1, 0, "Probe", probe);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(desktop_qml, Setup)

#include "QmlTestMain.moc"
