#include "Desktop/Diagnostics/CrashReport.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/SecretScrubber.h"
#include "Core/VantrelLinks.h"
#include "Desktop/ProductInfo.h"

#include <cstdlib>

namespace Vantrel::Desktop::Diagnostics::CrashReport {
namespace {

// "yyyy-MM-dd HH:mm:ss" and the offset as "+hh:mm".
QString MomentText(const QDateTime& moment) {
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

}  // namespace

QString Build(const QString& title, std::exception_ptr failure, const QDateTime& moment, bool keptRunning) {
    using Core::Diagnostics::DiagnosticLog;
    QString text;
    text += title + u' ' + ProductInfo::Version().value_or(QStringLiteral("unknown")) + u'\n';
    text += QStringLiteral("When: ") + MomentText(moment) + u'\n';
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
