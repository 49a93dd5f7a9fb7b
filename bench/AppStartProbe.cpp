// The application started as its program starts it, which says "frame" on
// standard output once the main window has drawn its first frame, and ends.
// Run by bench_appstart; not a program for users.

#include "Desktop/DesktopApplication.h"
#include "app/App.h"
#include "app/Program.h"
#include "app/Shell/MainWindow.h"

#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace Vantrel::App;
    Vantrel::Desktop::DesktopApplication application(argc, argv);
    Program::BuildApp();
    App app;
    app.Start();
    QQuickWindow* window = app.Window().Window();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::fputs("frame\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        },
        Qt::SingleShotConnection);
    const int code = QGuiApplication::exec();
    app.Stop();
    return code;
}
