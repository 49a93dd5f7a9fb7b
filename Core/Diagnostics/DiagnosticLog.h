#pragma once
// The process-wide diagnostics log: off by default, turned on by the
// VANTREL_DIAGNOSTICS environment variable (read once, at first use) or by
// the application's setting. Each line is scrubbed of secrets before it is
// written. Crash files are written whether or not the log is on.

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace Vantrel::Core::Diagnostics {

class DiagnosticLog {
public:
    DiagnosticLog() = delete;

    // Whether a log file is open.
    static bool IsOn();
    // The path of the open log file; nothing while the log is off.
    static std::optional<QString> CurrentFile();

    // Opens a new log file in `folder` (absent: the data folder's "logs")
    // and returns its path; while a file is open, returns that file's path.
    // Nothing when the folder or the file cannot be made.
    static std::optional<QString> TurnOn(const std::optional<QString>& folder = std::nullopt);
    // Writes "Diagnostics turned off." and closes the file.
    static void TurnOff();

    // One scrubbed line under `category`; nothing while the log is off.
    static void Write(const QString& category, const QString& message);
    // `what` + " failed: " + Describe(exception) under `category`; nothing
    // (not even the description) while the log is off.
    static void Error(const QString& category, const QString& what, const std::exception& exception);
    static void Error(const QString& category, const QString& what, std::exception_ptr exception);

    // The scrubbed text of an exception: its type name and message, then one
    // "  Inner: " line per nested exception, outermost first.
    static QString Describe(const std::exception& exception);
    static QString Describe(std::exception_ptr exception);

    // Writes `text`, scrubbed, as a numbered crash file in `folder` (absent:
    // the data folder's "logs") and returns its path; nothing on failure.
    static std::optional<QString> SaveCrash(const QString& text, const std::optional<QString>& folder = std::nullopt);

    // Whether a switch value asks for the log: "1", "true", "yes" or "on",
    // trimmed, in any case.
    static bool IsAskedFor(const std::optional<QString>& value);

    // Whether the VANTREL_DIAGNOSTICS environment variable, as it is now,
    // asks for the log.
    static bool IsAskedForByEnvironment();

    // `folder` when given, else the data folder's "logs".
    static QString LogsFolder(const std::optional<QString>& folder = std::nullopt);

    // The running program's version as major.minor.build, from the
    // application's version text; none when it carries no version.
    static std::optional<QString> ProgramVersion();

    // `local` as "yyyy-MM-dd HH:mm:ss" and its offset from UTC as "+hh:mm".
    static QString LocalTimeText(const QDateTime& local);

    // "System: ", the operating system, its processor architecture and the
    // toolkit and compiler the program was built with: the log header's
    // third line, also written into crash reports.
    static QString SystemLine();

    // The program's name for file names: every character that is not a
    // letter, a decimal digit or "." becomes "_".
    static QString AppName();
};

}  // namespace Vantrel::Core::Diagnostics
