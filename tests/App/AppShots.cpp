// Renders every window and menu of the application to PNG files, in light
// and dark, with the main window at its opening size and at its smallest,
// for looking at them as a user would: the stops of WindowTour. A window
// other than the main one keeps its own size and is saved once a theme.
// Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1000x24" app_shots <folder>

#include "tests/App/WindowTour.h"
#include "tests/Desktop/DesktopTestSupport.h"

#include "Desktop/DesktopApplication.h"
#include "Desktop/Themes/Theme.h"
#include "app/Shell/MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>

#include <cstdio>
#include <stdexcept>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Desktop::Themes::Theme;
using Desktop::Themes::ThemeVariant;

int Run(const QString& folder) {
    QDir().mkpath(folder);
    WindowTour tour;
    QQuickWindow* main = tour.app().Window().Window();
    for (const auto& [variant, name] : {std::pair{ThemeVariant::Light, u"light"_s}, {ThemeVariant::Dark, u"dark"_s}}) {
        Theme::Instance().SetRequestedVariant(variant);
        // Named outside the structured binding, which a lambda cannot capture under clang.
        const QString theme = name;
        for (const QSize size : {WindowTour::Opening, WindowTour::Smallest}) {
            const QString at = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            tour.Walk(size, [&](QQuickWindow* window, const QString& stop) {
                const bool sized = window == main;
                const QString path = QDir(folder).filePath(stop + (sized ? at : QString()) + u'-' + theme + u".png"_s);
                if (sized || !QFileInfo::exists(path))
                    Desktop::Tests::SaveShot(window, path);
            });
        }
    }
    return 0;
}

}  // namespace
}  // namespace Vantrel::App::Tests

int main(int argc, char** argv) {
    Vantrel::Desktop::DesktopApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app-shots");
    try {
        return Vantrel::App::Tests::Run(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
