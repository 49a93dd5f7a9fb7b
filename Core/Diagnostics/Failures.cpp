#include "Core/Diagnostics/Failures.h"

#include "Core/Diagnostics/DiagnosticLog.h"

#include <QtGlobal>

#include <mutex>

namespace Vantrel::Core::Diagnostics::Failures {
namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

Handler& Current() {
    static Handler handler;
    return handler;
}

}  // namespace

void SetHandler(Handler handler) {
    std::lock_guard guard(Lock());
    Current() = std::move(handler);
}

void Report(std::exception_ptr failure) noexcept {
    try {
        Handler handler;
        {
            std::lock_guard guard(Lock());
            handler = Current();
        }
        if (handler) {
            handler(failure);
            return;
        }
        using Core::Diagnostics::DiagnosticLog;
        DiagnosticLog::Error(QStringLiteral("Crash"), QStringLiteral("A command"), failure);
        qCritical("A command failed: %s", qPrintable(DiagnosticLog::Describe(failure)));
    } catch (...) {
        qCritical("A failure could not be reported.");
    }
}

void Unobserved(std::exception_ptr failure) noexcept {
    try {
        Core::Diagnostics::DiagnosticLog::Error(QStringLiteral("Task"), QStringLiteral("A background task"), failure);
    } catch (...) {
        qCritical("A failure could not be logged.");
    }
}

}  // namespace Vantrel::Core::Diagnostics::Failures
