#include "Core/Diagnostics/DiagnosticLog.h"

#include "Core/AtomicFile.h"
#include "Core/CHandle.h"
#include "Core/Diagnostics/SecretScrubber.h"
#include "Core/VantrelPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QVersionNumber>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__clang__)
#define VANTREL_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define VANTREL_COMPILER "GCC " __VERSION__
#else
#define VANTREL_COMPILER "an unnamed compiler"
#endif

namespace Vantrel::Core::Diagnostics {
namespace {

// The log's state, one set for the process. Never destroyed, so that the log
// stays usable while other static objects are torn down.
struct LogState {
    std::mutex lock;
    FileDescriptor file;                               // guarded by lock
    std::atomic<bool> open{false};                     // read without the lock
    std::atomic<std::shared_ptr<const QString>> path;  // read without the lock
    std::atomic<std::uint32_t> crashCounter{0};
};

std::optional<QString> OpenLocked(LogState& state, const std::optional<QString>& folder);

LogState& State() {
    static LogState* const state = [] {
        auto* created = new LogState;
        if (DiagnosticLog::IsAskedForByEnvironment()) {
            std::lock_guard guard(created->lock);
            OpenLocked(*created, std::nullopt);
        }
        return created;
    }();
    return *state;
}

QString ProgramName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("vantrel") : name;
}

// Local time for file names: yyyyMMdd-HHmmss-fff.
QString FileTimeStamp(const QDateTime& local) {
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d%02d%02d-%02d%02d%02d-%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}

bool MakeFolder(const QString& folder) { return !folder.isEmpty() && QDir().mkpath(folder); }

// Writes all bytes; false on any failure.
bool WriteAll(int fd, const QByteArray& bytes) { return AtomicFile::WriteAll(fd, bytes) == 0; }

QStringList Header() {
    QStringList lines;
    lines << QStringLiteral("Vantrel diagnostics log for ") + ProgramName() + u' ' +
                 DiagnosticLog::ProgramVersion().value_or(QStringLiteral("unknown"));
    lines << QStringLiteral("Started ") + DiagnosticLog::LocalTimeText(QDateTime::currentDateTime()) +
                 QStringLiteral(", process ") + QString::number(QCoreApplication::applicationPid());

    lines << DiagnosticLog::SystemLine();
    lines << QStringLiteral(
        "Passwords, connection strings, tokens and row values are never written here. "
        "Times are UTC.");
    return lines;
}

struct Candidate {
    QString name;
    QString path;
    std::int64_t ticks;  // last write time in 100 ns steps
};

// Keeps the `keep` newest files of the folder whose names are prefix*.log
// and deletes the rest; files that cannot be deleted are skipped. False when
// the folder cannot be listed.
bool Prune(const QString& folder, const QString& prefix, int keep) {
    const QByteArray encoded = QFile::encodeName(folder);
    const CHandle<DIR, ::closedir> dir(::opendir(encoded.constData()));
    if (!dir)
        return false;
    std::vector<Candidate> files;
    while (dirent* entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() < prefix.size() + 4 || !name.startsWith(prefix) || !name.endsWith(QStringLiteral(".log")))
            continue;
        const QString path = QDir(folder).filePath(name);
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Times are compared in 100 ns steps: two writes within one step
        // count as equal and their names decide.
        files.push_back({name, path,
                         static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10'000'000 +
                             static_cast<std::int64_t>(info.st_mtim.tv_nsec) / 100});
    }
    std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
        if (a.ticks != b.ticks)
            return a.ticks > b.ticks;
        return a.name > b.name;  // ordinal, descending
    });
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < files.size(); ++i)
        ::unlink(QFile::encodeName(files[i].path).constData());  // a failure skips the file
    return true;
}

// Closes the open file (lock held); errors on closing are ignored.
void Close(LogState& state) {
    state.open.store(false, std::memory_order_release);
    state.path.store(nullptr);
    state.file.Close();
}

std::optional<QString> OpenLocked(LogState& state, const std::optional<QString>& folder) {
    if (state.file.IsOpen()) {
        const auto path = state.path.load();
        return path ? std::optional<QString>(*path) : std::nullopt;
    }
    const QString logs = DiagnosticLog::LogsFolder(folder);
    if (!MakeFolder(logs))
        return std::nullopt;
    const QString app = DiagnosticLog::AppName();
    if (!Prune(logs, app + u'-', 9))
        return std::nullopt;
    const QString name = app + u'-' + FileTimeStamp(QDateTime::currentDateTime()) + u'-' +
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".log");
    const QString path = QDir(logs).filePath(name);
    state.file =
        FileDescriptor(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!state.file.IsOpen())
        return std::nullopt;
    for (const QString& line : Header()) {
        if (!WriteAll(state.file.Get(), (line + u'\n').toUtf8())) {
            Close(state);
            return std::nullopt;
        }
    }
    state.path.store(std::make_shared<const QString>(path));
    state.open.store(true, std::memory_order_release);
    return path;
}

void FreeMalloced(char* text) { std::free(text); }

QString TypeName(const std::type_info& type) {
    int status = 0;
    const CHandle<char, FreeMalloced> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status));
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled.get()) : QString::fromUtf8(type.name());
    // std::throw_with_nested wraps the thrown type; name the type itself.
    const QString wrapper = QStringLiteral("std::_Nested_exception<");
    if (name.startsWith(wrapper) && name.endsWith(u'>'))
        name = name.mid(wrapper.size(), name.size() - wrapper.size() - 1);
    return name;
}

QString OneException(const std::exception& e) {
    return TypeName(typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

void AppendInner(QString& text, const std::exception& outer) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&outer);
    if (!nested || !nested->nested_ptr())
        return;
    try {
        std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& inner) {
        text += QStringLiteral("\n  Inner: ") + OneException(inner);
        AppendInner(text, inner);
    } catch (...) {
        text += QStringLiteral("\n  Inner: unknown exception");
    }
}

}  // namespace

bool DiagnosticLog::IsOn() {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    return state.file.IsOpen();
}

std::optional<QString> DiagnosticLog::CurrentFile() {
    const auto path = State().path.load();
    return path ? std::optional<QString>(*path) : std::nullopt;
}

std::optional<QString> DiagnosticLog::TurnOn(const std::optional<QString>& folder) {
    LogState& state = State();
    std::lock_guard guard(state.lock);
    return OpenLocked(state, folder);
}

void DiagnosticLog::TurnOff() {
    LogState& state = State();
    if (!state.open.load(std::memory_order_acquire))
        return;
    Write(QStringLiteral("Log"), QStringLiteral("Diagnostics turned off."));
    std::lock_guard guard(state.lock);
    Close(state);
}

void DiagnosticLog::Write(const QString& category, const QString& message) {
    LogState& state = State();
    if (!state.open.load(std::memory_order_acquire))
        return;
    // Everything but the write itself happens before the lock is taken.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString line = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03dZ [", d.year(), d.month(), d.day(),
                                           t.hour(), t.minute(), t.second(), t.msec()) +
                         category + QStringLiteral("] ") + SecretScrubber::Scrub(message) + u'\n';
    const QByteArray bytes = line.toUtf8();
    std::lock_guard guard(state.lock);
    if (!state.file.IsOpen())
        return;
    if (!WriteAll(state.file.Get(), bytes))
        Close(state);
}

void DiagnosticLog::Error(const QString& category, const QString& what, const std::exception& exception) {
    if (!State().open.load(std::memory_order_acquire))
        return;
    Write(category, what + QStringLiteral(" failed: ") + Describe(exception));
}

void DiagnosticLog::Error(const QString& category, const QString& what, std::exception_ptr exception) {
    if (!State().open.load(std::memory_order_acquire))
        return;
    Write(category, what + QStringLiteral(" failed: ") + Describe(exception));
}

QString DiagnosticLog::Describe(const std::exception& exception) {
    QString text = OneException(exception);
    AppendInner(text, exception);
    return SecretScrubber::Scrub(text);
}

QString DiagnosticLog::Describe(std::exception_ptr exception) {
    if (!exception)
        return QStringLiteral("");
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return Describe(e);
    } catch (...) {
        return QStringLiteral("Unknown exception: a failure that carries no description.");
    }
}

std::optional<QString> DiagnosticLog::SaveCrash(const QString& text, const std::optional<QString>& folder) {
    LogState& state = State();
    const QString scrubbed = SecretScrubber::Scrub(text);
    Write(QStringLiteral("Crash"), scrubbed);
    const QString logs = DiagnosticLog::LogsFolder(folder);
    if (!MakeFolder(logs))
        return std::nullopt;
    const QString app = AppName();
    if (!Prune(logs, QStringLiteral("crash-") + app + u'-', 9))
        return std::nullopt;
    const std::uint32_t number = state.crashCounter.fetch_add(1) + 1;
    const QString name = QStringLiteral("crash-") + app + u'-' + FileTimeStamp(QDateTime::currentDateTime()) + u'-' +
                         QString::number(QCoreApplication::applicationPid()) + u'-' + QString::number(number) +
                         QStringLiteral(".log");
    const QString path = QDir(logs).filePath(name);
    const QByteArray bytes = scrubbed.toUtf8();
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.IsOpen())
        return std::nullopt;
    const bool written = WriteAll(file.Get(), bytes);
    if (!file.Close() || !written)
        return std::nullopt;
    return path;
}

bool DiagnosticLog::IsAskedFor(const std::optional<QString>& value) {
    if (!value)
        return false;
    const QString v = value->trimmed();
    for (const char16_t* word : {u"1", u"true", u"yes", u"on"}) {
        if (v.compare(QStringView(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool DiagnosticLog::IsAskedForByEnvironment() {
    return IsAskedFor(qEnvironmentVariableIsSet("VANTREL_DIAGNOSTICS")
                          ? std::optional<QString>(qEnvironmentVariable("VANTREL_DIAGNOSTICS"))
                          : std::nullopt);
}

QString DiagnosticLog::LogsFolder(const std::optional<QString>& folder) {
    if (folder)
        return *folder;
    return QDir(VantrelPaths::AppDataFolder()).filePath(QStringLiteral("logs"));
}

std::optional<QString> DiagnosticLog::ProgramVersion() {
    const QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (version.isNull())
        return std::nullopt;
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

QString DiagnosticLog::LocalTimeText(const QDateTime& local) {
    const int offset = local.offsetFromUtc();
    const int offsetMinutes = std::abs(offset) / 60;
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
}

QString DiagnosticLog::AppName() {
    QString name = ProgramName();
    for (QChar& c : name) {
        if (!c.isLetter() && !c.isDigit() && c != u'.')
            c = u'_';
    }
    return name;
}

QString DiagnosticLog::SystemLine() {
    QString system;
    utsname names{};
    if (::uname(&names) == 0)
        system = QString::fromLocal8Bit(names.sysname) + u' ' + QString::fromLocal8Bit(names.release) + u' ' +
                 QString::fromLocal8Bit(names.version);
    else
        system = QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion();
    return QStringLiteral("System: ") + system + QStringLiteral(" (") + QSysInfo::currentCpuArchitecture() +
           QStringLiteral("), Qt " QT_VERSION_STR " with " VANTREL_COMPILER);
}

}  // namespace Vantrel::Core::Diagnostics
