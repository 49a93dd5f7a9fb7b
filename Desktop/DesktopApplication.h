#pragma once
// The application object of the desktop program. A failure that escapes an
// event handler into the event loop is saved as a crash and ends the process:
// whatever the handler left half done cannot be trusted. Failures meant to be
// survived are caught at commands and continuations (Failures::Report).

#include <QGuiApplication>

namespace Vantrel::Desktop {

class DesktopApplication : public QGuiApplication {
    Q_OBJECT

public:
    DesktopApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace Vantrel::Desktop
