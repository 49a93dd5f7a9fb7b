#include "Desktop/Diagnostics/CrashReport.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/SecretScrubber.h"
#include "Core/VantrelLinks.h"
#include "Desktop/ProductInfo.h"

namespace Vantrel::Desktop::Diagnostics::CrashReport {

QString Build(const QString& title, std::exception_ptr failure, const QDateTime& moment, bool keptRunning) {
    using Core::Diagnostics::DiagnosticLog;
    QString text;
    text += title + u' ' + ProductInfo::Version().value_or(QStringLiteral("unknown")) + u'\n';
    text += QStringLiteral("When: ") + DiagnosticLog::LocalTimeText(moment) + u'\n';
    text += DiagnosticLog::SystemLine() + u'\n';
    text += QStringLiteral("Where: ") +
            (keptRunning ? QStringLiteral("the screen's thread; the app kept going")
                         : QStringLiteral("a background thread; the app had to close")) +
            u'\n';
    text += QStringLiteral("Diagnostics log: ") + DiagnosticLog::CurrentFile().value_or(QStringLiteral("off")) + u'\n';
    text += QStringLiteral("Support: ") + Core::VantrelLinks::SupportAddress() + u'\n';
    text += u'\n';
    text += DiagnosticLog::Describe(failure) + u'\n';
    return Core::Diagnostics::SecretScrubber::Scrub(text);
}

}  // namespace Vantrel::Desktop::Diagnostics::CrashReport
