// Entry of the Qt Quick tests of the workspace's views: each engine knows
// the application's module and gets a "Probe" that makes workspaces over
// fakes and opens the confirmation.

#include "tests/App/WorkspaceProbe.h"

#include "app/Qml/AppQml.h"

#include <QLocale>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        Vantrel::App::Qml::InstallQml(*engine);
        auto* probe = new Vantrel::App::Tests::WorkspaceProbe(*engine, engine);
        qmlRegisterSingletonInstance("VantrelTest", 1, 0, "Probe", probe);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(app_qml, Setup)

#include "QmlTestMain.moc"
