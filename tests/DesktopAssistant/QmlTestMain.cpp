// Entry of the Qt Quick tests of the assistant's views: each engine knows
// the Vantrel.Desktop.Assistant module and gets a "Probe" with what QML
// cannot reach by itself. The dock's width file lies in a data folder of
// the run's own.

#include "AssistantProbe.h"

#include "Desktop/Assistant/Views/AssistantQml.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

public:
    Setup() {
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        qunsetenv("VANTREL_DIAGNOSTICS");
    }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        Vantrel::Desktop::Views::InstallAssistantQml(*engine);
        auto* probe = new Vantrel::Desktop::Tests::AssistantProbe(*engine, engine);
        qmlRegisterSingletonInstance("VantrelTest", 1, 0, "Probe", probe);
    }

private:
    QTemporaryDir data_;
};

QUICK_TEST_MAIN_WITH_SETUP(desktop_assistant_qml, Setup)

#include "QmlTestMain.moc"
