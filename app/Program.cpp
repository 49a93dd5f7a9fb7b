/*
 * Constructs the toolkit's application object, gives it its identity and look, then starts the
 * App, runs the event loop and returns the loop's exit code to the system.
 */
#include "app/Program.h"

#include "Desktop/DesktopApplication.h"
#include "Desktop/Themes/Theme.h"
#include "app/App.h"

#include <QFont>
#include <QIcon>
#include <QLoggingCategory>

namespace Vantrel::App::Program {

void BuildApp() {
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-sql-veilwork"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QGuiApplication::setApplicationDisplayName(App::Title());
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrel-sql-veilwork"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Vantrel/Desktop/Assets/vantrel.svg")));
    // Starts from the current default font and replaces only the family, so its size and weight
    // carry over.
    QFont font = QGuiApplication::font();
    font.setFamily(Desktop::Themes::Theme::Instance().FontFamily());
    QGuiApplication::setFont(font);
    // The toolkit's own messages: warnings and worse, on standard error.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
}

int Main(int argc, char** argv) {
    Desktop::DesktopApplication application(argc, argv);
    BuildApp();
    // Declared after the application object, so it is destroyed first on return; Qt's GUI objects
    // need a living application. Stop runs once the loop has ended, before either is destroyed.
    App app;
    app.Start();
    const int code = QGuiApplication::exec();
    app.Stop();
    return code;
}

}  // namespace Vantrel::App::Program

// A program that measures the start builds this file without its entry.
#ifndef VANTREL_PROGRAM_WITHOUT_MAIN
int main(int argc, char** argv) { return Vantrel::App::Program::Main(argc, argv); }
#endif
