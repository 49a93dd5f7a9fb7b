#pragma once
// The text of a crash report: a header of six lines, an empty line and the
// failure's description, scrubbed of secrets as a whole.

#include <QDateTime>
#include <QString>

#include <exception>

namespace Vantrel::Desktop::Diagnostics::CrashReport {

// `moment`: when the failure happened, in local time with its offset.
// `keptRunning`: whether the application went on after it.
QString Build(const QString& title, std::exception_ptr failure, const QDateTime& moment, bool keptRunning);

}  // namespace Vantrel::Desktop::Diagnostics::CrashReport
