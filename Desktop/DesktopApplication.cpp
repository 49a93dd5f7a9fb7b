#include "Desktop/DesktopApplication.h"

#include "Desktop/Diagnostics/CrashHandler.h"

namespace Vantrel::Desktop {

DesktopApplication::DesktopApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

bool DesktopApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        Diagnostics::CrashHandler::OnEscaped(std::current_exception());
    }
}

}  // namespace Vantrel::Desktop
