/*
 * Tests the diagnostics log from being turned on to being turned off: file names, header,
 * scrubbing of secrets, pruning, crash files and use from several threads. The log is one state
 * shared by the whole process, so the fixture turns it off around each test and gives it a
 * temporary folder. Tests that look at the log's text read it after TurnOff, when the closing line
 * is in the file. Behaviour that depends on the first use in a process, a fresh crash counter or a
 * file size limit runs in child processes, which answer through standard output and their exit
 * code. The final test covers the data folder, under which logs go by default.
 */
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/VantrelPaths.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <utime.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <tuple>

namespace Vantrel::Core::Diagnostics {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using Tests::ReadLines;
using Tests::ReadText;
using Tests::RunChild;

using Tests::S;

// Turns the log on in a temporary folder and off again at the end.
class LogInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The log may still be on from earlier in this process. TurnOn would then keep the old
        // file instead of opening one in folder_.
        DiagnosticLog::TurnOff();
    }
    // Runs after a failed assertion as well, and before folder_ is destroyed, so the log is off by
    // the time its folder is deleted.
    void TearDown() override { DiagnosticLog::TurnOff(); }

    QString Folder() const { return folder_.path(); }

    // Skips the four header lines (title, start, system, notice). The rest includes the closing
    // line, so counts in the tests are one higher than the lines they wrote. A file with fewer
    // lines gives an empty list.
    QStringList LogBody(const QString& path) {
        QStringList lines = ReadLines(path);
        return lines.mid(4);
    }

    QTemporaryDir folder_;
};

TEST_F(LogInFolder, WritesHeaderThenScrubbedLinesAndClosingLine) {
    const auto path = DiagnosticLog::TurnOn(Folder());
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::CurrentFile(), path);
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(Folder()).absoluteFilePath());
    const QString name = QFileInfo(*path).fileName();
    // AppName() holds only letters, digits, dots and underscores, so it can stand in the pattern
    // unescaped. The process id at the end keeps files of two processes apart.
    EXPECT_THAT(S(name), MatchesRegex(S(DiagnosticLog::AppName()) + "-[0-9]{8}-[0-9]{6}-[0-9]{3}-" +
                                      std::to_string(QCoreApplication::applicationPid()) + "\\.log"));

    DiagnosticLog::Write(QStringLiteral("Sql"), QStringLiteral("Opening Server=db;Password=hunter2;Encrypt=True"));
    DiagnosticLog::TurnOff();
    EXPECT_FALSE(DiagnosticLog::IsOn());
    EXPECT_FALSE(DiagnosticLog::CurrentFile().has_value());

    const QStringList lines = ReadLines(*path);
    // Four header lines, the one Sql line and the closing line.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_THAT(S(lines[0]), StartsWith("Vantrel diagnostics log for " + S(QCoreApplication::applicationName()) + " "));
    EXPECT_THAT(S(lines[1]), MatchesRegex("Started [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                          "[-+][0-9]{2}:[0-9]{2}, process " +
                                          std::to_string(QCoreApplication::applicationPid())));
    EXPECT_THAT(S(lines[2]), MatchesRegex("System: .+ \\(.+\\), .+"));
    EXPECT_EQ(lines[3], QStringLiteral("Passwords, connection strings, tokens and row values are never written "
                                       "here. Times are UTC."));
    // Only the password's value is replaced; the server and the other settings stay readable in
    // the line.
    EXPECT_THAT(S(lines[4]), MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z \\[Sql\\] "
                                          "Opening Server=db;Password=\\*\\*\\*;Encrypt=True"));
    EXPECT_THAT(S(lines[5]), HasSubstr("Z [Log] Diagnostics turned off."));
    EXPECT_FALSE(ReadText(*path).contains(QStringLiteral("hunter2")));
}

TEST_F(LogInFolder, SecondTurnOnKeepsTheFileAndWritesNoSecondHeader) {
    const auto first = DiagnosticLog::TurnOn(Folder());
    ASSERT_TRUE(first);
    const auto second = DiagnosticLog::TurnOn(Folder());
    // Turning on a log that is already on returns the current path and starts nothing new, so
    // callers need not check IsOn() first.
    EXPECT_EQ(second, first);
    DiagnosticLog::TurnOff();
    EXPECT_EQ(ReadText(*first).count(QStringLiteral("Vantrel diagnostics log for")), 1);
}

TEST_F(LogInFolder, WritesNothingWhileOff) {
    DiagnosticLog::Write(QStringLiteral("Log"), QStringLiteral("not written"));
    DiagnosticLog::Error(QStringLiteral("Log"), QStringLiteral("Nothing"), std::runtime_error("x"));
    DiagnosticLog::TurnOff();  // already off: nothing happens
    // No TurnOn has been called, so neither the two calls nor the extra TurnOff may create a file.
    EXPECT_TRUE(QDir(Folder()).isEmpty());
}

TEST_F(LogInFolder, ErrorLineHoldsTypeMessageAndEachInnerException) {
    const auto path = DiagnosticLog::TurnOn(Folder());
    ASSERT_TRUE(path);
    try {
        // Builds a chain of three from the inside out: each catch wraps the exception in flight
        // into a new one. Error receives only the outermost and has to unwrap the rest, so the log
        // lists them in the opposite order to the throws.
        try {
            try {
                throw std::invalid_argument("innermost password=abc");
            } catch (...) {
                std::throw_with_nested(std::logic_error("middle"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception& e) {
        DiagnosticLog::Error(QStringLiteral("Task"), QStringLiteral("Reading the schema"), e);
    }
    DiagnosticLog::TurnOff();
    const QStringList body = LogBody(*path);
    // The failure line, two inner lines and the closing line.
    ASSERT_EQ(body.size(), 4);
    EXPECT_THAT(S(body[0]), HasSubstr("Z [Task] Reading the schema failed: std::runtime_error: outer"));
    // throw_with_nested throws an unspecified type derived from both std::logic_error and
    // std::nested_exception. The log must name std::logic_error, not that wrapper.
    EXPECT_EQ(body[1], QStringLiteral("  Inner: std::logic_error: middle"));
    // Scrubbing reaches the messages of inner exceptions too, not just the outer one.
    EXPECT_EQ(body[2], QStringLiteral("  Inner: std::invalid_argument: innermost password=***"));
}

TEST(DiagnosticLogDescribe, NamesTheNamespaceQualifiedTypeAndScrubs) {
    const QString text = DiagnosticLog::Describe(std::out_of_range("Bearer abcdef"));
    EXPECT_EQ(text, QStringLiteral("std::out_of_range: Bearer ***"));
    // An empty exception_ptr holds nothing to describe and gives an empty string; rethrowing it
    // would be undefined.
    EXPECT_EQ(DiagnosticLog::Describe(std::exception_ptr()), QStringLiteral(""));
    // A thrown int has no what(), so a fixed text takes the place of type and message.
    EXPECT_THAT(S(DiagnosticLog::Describe(std::make_exception_ptr(42))), HasSubstr("Unknown exception"));
}

// Sets a file's last write time to `seconds` after the epoch.
void SetMtime(const QString& path, long seconds) {
    utimbuf times{seconds, seconds};
    // An ASSERT in a helper leaves only the helper: the test is marked as failed, but its body
    // goes on.
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST_F(LogInFolder, TurnOnPrunesToTenLogFilesOfThisProgramOnly) {
    const QString app = DiagnosticLog::AppName();
    QDir dir(Folder());
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(app + QStringLiteral("-old-%1.log").arg(i, 2, 10, QChar(u'0')));
        Tests::WriteText(path, "old\n");
        // One second between files gives a clear order of age, with no ties for the pruning to
        // settle.
        SetMtime(path, 1'000'000 + i);  // file 00 is the oldest
    }
    // Near misses that must survive: another prefix, a crash file, another extension and the
    // program's name in capitals. They get the oldest times of all, so pruning that matched too
    // widely would remove them first.
    for (const QString& other :
         {QStringLiteral("other-1.log"), QStringLiteral("crash-") + app + QStringLiteral("-1.log"),
          app + QStringLiteral("-notes.txt"), app.toUpper() + QStringLiteral("-x.log")}) {
        Tests::WriteText(dir.filePath(other), "keep\n");
        SetMtime(dir.filePath(other), 1000);
    }
    // The new log joins the twelve old ones. Of these 13 the ten newest stay, so 00, 01 and 02 go
    // while 03 to 11 remain beside the new file.
    const auto path = DiagnosticLog::TurnOn(Folder());
    ASSERT_TRUE(path);
    DiagnosticLog::TurnOff();
    const QStringList names = Tests::FileNames(Folder());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(names.contains(app + QStringLiteral("-old-%1.log").arg(i, 2, 10, QChar(u'0')))) << i;
    for (int i = 3; i < 12; ++i)
        EXPECT_TRUE(names.contains(app + QStringLiteral("-old-%1.log").arg(i, 2, 10, QChar(u'0')))) << i;
    EXPECT_TRUE(names.contains(QFileInfo(*path).fileName()));
    EXPECT_TRUE(names.contains(QStringLiteral("other-1.log")));
    EXPECT_TRUE(names.contains(QStringLiteral("crash-") + app + QStringLiteral("-1.log")));
    EXPECT_TRUE(names.contains(app + QStringLiteral("-notes.txt")));
    // A name without lower-case letters equals its own upper-case form; the file would then belong
    // to this program and could be pruned.
    if (app.toUpper() != app) {
        EXPECT_TRUE(names.contains(app.toUpper() + QStringLiteral("-x.log")));
    }
    // Ten logs of this program and the four others.
    EXPECT_EQ(names.size(), 10 + 4);
}

// Sets a file's last write time to `seconds` and `nanoseconds` after the epoch.
void SetMtimeNs(const QString& path, long seconds, long nanoseconds) {
    // The first entry is the access time, the second the modification time. utimensat is used
    // because utime knows whole seconds only.
    const timespec times[2]{{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(LogInFolder, OfTwoFilesWithTheSameTimeTheLowerNameGoes) {
    // Ten files a..j with the same second; file a's nanoseconds, then which
    // file goes. Times within one 100 ns step count as equal.
    const std::vector<std::tuple<const char*, long, QChar>> cases{
        {"SameTime", 100, u'a'},
        {"SameHundredNanoseconds", 199, u'a'},
        {"NextHundredNanoseconds", 200, u'b'},
    };
    const QString app = DiagnosticLog::AppName();
    QDir dir(Folder());
    for (const auto& [label, aNanoseconds, gone] : cases) {
        // Clears the ten files and the log of the previous case, which would otherwise count
        // towards the limit.
        for (const QString& name : dir.entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        for (int i = 0; i < 10; ++i) {
            const QString path = dir.filePath(app + QStringLiteral("-%1.log").arg(QChar(u'a' + i)));
            Tests::WriteText(path, "old\n");
            // Files b to j sit at 100 ns. With a at 100 or 199, whole steps of 100 ns give 1 for
            // all, a tie, and the lowest name, a, goes. With a at 200 the step is 2, so a is newer
            // and b is the lowest of the tied rest.
            SetMtimeNs(path, 2'000'000, i == 0 ? aNanoseconds : 100);
        }
        // The new log is the eleventh file, so exactly one old file has to go.
        ASSERT_TRUE(DiagnosticLog::TurnOn(Folder()));
        DiagnosticLog::TurnOff();
        const QStringList names = Tests::FileNames(Folder());
        for (int i = 0; i < 10; ++i) {
            const QChar letter(u'a' + i);
            EXPECT_EQ(names.contains(app + QStringLiteral("-%1.log").arg(letter)), letter != gone) << label << " " << i;
        }
        // Nine old files and the new log.
        EXPECT_EQ(names.size(), 10) << label;
    }
}

TEST_F(LogInFolder, TurnOnInAFolderThatCannotBeMadeLeavesTheLogOff) {
    // A plain file stands where a parent folder is needed. This makes creation fail for every
    // user, while missing write permission would not stop root.
    const QString blocker = QDir(Folder()).filePath(QStringLiteral("file"));
    Tests::WriteText(blocker, "x");
    EXPECT_FALSE(DiagnosticLog::TurnOn(blocker + QStringLiteral("/logs")).has_value());
    EXPECT_FALSE(DiagnosticLog::IsOn());
}

TEST_F(LogInFolder, LinesFromManyThreadsArriveWholeBesideCrashFiles) {
    const auto path = DiagnosticLog::TurnOn(Folder());
    ASSERT_TRUE(path);
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        writers.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                DiagnosticLog::Write(QStringLiteral("Task"),
                                     QStringLiteral("thread %1 line %2 token=abc").arg(t).arg(i));
        });
    }
    // Reads the log's state and saves crashes while the writers are busy. Each crash also adds one
    // line to the running log; the crash files themselves go to a subfolder, away from the log.
    std::thread toggler([this] {
        for (int i = 0; i < 20; ++i) {
            (void)DiagnosticLog::IsOn();
            (void)DiagnosticLog::CurrentFile();
            (void)DiagnosticLog::SaveCrash(QStringLiteral("crash %1").arg(i), Folder() + QStringLiteral("/crashes"));
        }
    });
    // All threads must be finished before TurnOff: a line written after it would be dropped and
    // the exact count below would fail.
    for (auto& w : writers)
        w.join();
    toggler.join();
    DiagnosticLog::TurnOff();
    const QStringList body = LogBody(*path);
    // 2400 + 20 + 1 = 2421 lines, so a single lost or split line shows.
    ASSERT_EQ(body.size(), 8 * 300 + 20 + 1);  // lines, crash lines, the closing line
    // Anchored at both ends, so two lines run together or one cut in half cannot match. It also
    // demands that each token value is scrubbed.
    const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}Z \[(Task\] thread \d line \d+ token=\*\*\*|Crash\] crash \d+|Log\] Diagnostics turned off\.)$)"));
    for (const QString& line : body)
        EXPECT_TRUE(shape.match(line).hasMatch()) << S(line);
}

TEST_F(LogInFolder, TurningOnAndOffWhileOthersWriteKeepsEveryLineWhole) {
    ASSERT_TRUE(DiagnosticLog::TurnOn(Folder()));
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t, &done] {
            // Writes without pause until told to stop, so that some calls fall before, during and
            // after each switch.
            for (int i = 0; !done; ++i)
                DiagnosticLog::Write(QStringLiteral("Task"), QStringLiteral("thread %1 line %2").arg(t).arg(i));
        });
    }
    // Lines that meet the log while it is off are dropped, so this test can check only the shape
    // of the lines, not their number.
    for (int i = 0; i < 30; ++i) {
        DiagnosticLog::TurnOff();
        ASSERT_TRUE(DiagnosticLog::TurnOn(Folder()));
    }
    // The writers loop until they see this flag; joining them before it is set would wait for
    // ever.
    done = true;
    for (auto& w : writers)
        w.join();
    DiagnosticLog::TurnOff();
    // Because the log is reopened many times, header lines are allowed as well as entries and the
    // closing line. Anything else, such as a header mixed with an entry, fails.
    const QRegularExpression shape(QStringLiteral(
        R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}Z \[(Task\] thread \d line \d+|Log\] Diagnostics turned off\.)|)"
        R"(Vantrel diagnostics log for .*|Started .*|System: .*|Passwords, connection strings, .*)$)"));
    const QStringList files = Tests::FileNames(Folder());
    // TurnOn has run 31 times by now, and pruning on each turn-on must still leave ten files at
    // most.
    ASSERT_LE(files.size(), 10);
    for (const QString& name : files) {
        for (const QString& line : ReadLines(QDir(Folder()).filePath(name)))
            EXPECT_TRUE(shape.match(line).hasMatch()) << S(line);
    }
}

TEST_F(LogInFolder, SaveCrashWritesScrubbedTextAndPrunesCrashFiles) {
    const QString app = DiagnosticLog::AppName();
    QDir dir(Folder());
    // Fills the folder up to the limit for crash files, with old-0 as the oldest.
    for (int i = 0; i < 10; ++i) {
        const QString path = dir.filePath(QStringLiteral("crash-") + app + QStringLiteral("-old-%1.log").arg(i));
        Tests::WriteText(path, "old");
        SetMtime(path, 3'000'000 + i);
    }
    const auto log = DiagnosticLog::TurnOn(Folder());
    ASSERT_TRUE(log);
    // With no folder given, the file goes to the default place; only the second crash lands in the
    // folder with the ten old files.
    const auto crash = DiagnosticLog::SaveCrash(QStringLiteral("Boom with pwd=secret1\nat frame"));
    const auto here = DiagnosticLog::SaveCrash(QStringLiteral("Boom with pwd=secret2\nat frame"), Folder());
    DiagnosticLog::TurnOff();
    ASSERT_TRUE(here);
    EXPECT_THAT(S(QFileInfo(*here).fileName()),
                MatchesRegex("crash-" + S(app) + "-[0-9]{8}-[0-9]{6}-[0-9]{3}-" +
                             std::to_string(QCoreApplication::applicationPid()) + "-[0-9]+\\.log"));
    // Only the secret is replaced; the line break stays, so a stack trace keeps its layout.
    EXPECT_EQ(ReadText(*here), QStringLiteral("Boom with pwd=***\nat frame"));
    const QStringList names = Tests::FileNames(Folder());
    // The new crash file makes eleven, so old-0 goes. That old-1 stays shows that the log file is
    // not counted among the crash files.
    EXPECT_FALSE(names.contains(QStringLiteral("crash-") + app + QStringLiteral("-old-0.log")));
    EXPECT_TRUE(names.contains(QStringLiteral("crash-") + app + QStringLiteral("-old-1.log")));
    const QString logText = ReadText(*log);
    // A crash saved while the log is on is copied into it, scrubbed the same way.
    EXPECT_TRUE(logText.contains(QStringLiteral("[Crash] Boom with pwd=***\nat frame")));
    EXPECT_FALSE(logText.contains(QStringLiteral("secret")));
    // The crash without a folder went to the data folder's "logs".
    ASSERT_TRUE(crash);
    EXPECT_EQ(QFileInfo(*crash).absolutePath(),
              QFileInfo(QDir(VantrelPaths::AppDataFolder()).filePath(QStringLiteral("logs"))).absoluteFilePath());
    // This file lies outside the temporary folder, so nothing else here would delete it.
    QFile::remove(*crash);
}

TEST(DiagnosticLogSwitch, IsAskedForAcceptsOnlyTheFourWords) {
    // Surrounding white space and letter case do not matter, as " Yes ", "TRUE" and "\tyes\n"
    // show. Near words such as "y" and "enabled" are refused, and so are an absent and an empty
    // value.
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {std::nullopt, false},
        {QStringLiteral(""), false},
        {QStringLiteral(" Yes "), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("TRUE"), true},
        {QStringLiteral("on"), true},
        {QStringLiteral("\tyes\n"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("no"), false},
        {QStringLiteral("enabled"), false},
        {QStringLiteral("y"), false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(DiagnosticLog::IsAskedFor(value), expected) << (value ? S(*value) : "<absent>");
}

TEST(DiagnosticLogName, AppNameReplacesAllButLettersDigitsAndDots) {
    // The application name is shared by the whole process and goes into log file names, so it is
    // put back before anything is checked.
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel Sql-Veilwork 2.0/ü\u00B2"));
    const QString name = DiagnosticLog::AppName();
    QCoreApplication::setApplicationName(before);
    // Spaces, the hyphen and the slash become underscores. The letter U+00FC stays, but the
    // superscript two, U+00B2, is not a decimal digit and is replaced.
    EXPECT_EQ(name, QStringLiteral("Vantrel_Sql_Veilwork_2.0_\u00FC_"));
}

// Child scenarios: a fresh process reads VANTREL_DIAGNOSTICS at first use
// and starts its crash counter at 0.
const Tests::RegisterChild logSwitch("log-switch", [] {
    // The first call in this process, so its answer comes from the environment alone. A second
    // line with the path follows only if there is a current file.
    std::printf("%s\n", DiagnosticLog::IsOn() ? "on" : "off");
    if (const auto file = DiagnosticLog::CurrentFile())
        std::printf("%s\n", file->toUtf8().constData());
    return 0;
});

const Tests::RegisterChild crashNumbers("crash-numbers", [] {
    const QString folder = qEnvironmentVariable("VANTREL_TEST_FOLDER");
    DiagnosticLog::TurnOn(folder);
    const auto first = DiagnosticLog::SaveCrash(QStringLiteral("first"), folder);
    // Turned off between the two crashes to show that saving works, and the numbering goes on,
    // whether the log is on or off.
    DiagnosticLog::TurnOff();
    const auto second = DiagnosticLog::SaveCrash(QStringLiteral("second"), folder);
    // A dash marks a crash that could not be saved; it does not end in the number the parent looks
    // for.
    std::printf("%s\n%s\n", first ? first->toUtf8().constData() : "-", second ? second->toUtf8().constData() : "-");
    return 0;
});

const Tests::RegisterChild diskFull("log-disk-full", [] {
    const QString folder = qEnvironmentVariable("VANTREL_TEST_FOLDER");
    // Separate exit codes tell a failed start of the log (4) from a failed limit (5).
    if (!DiagnosticLog::TurnOn(folder))
        return 4;
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write itself fails, which is the case to test.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit comes after TurnOn, so the header is already written. A line takes about 133
    // bytes, 100 of them text, so 4096 bytes are used up after some thirty lines.
    rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 5;
    int lines = 0;
    // The cap ends the loop if the log stays on after failed writes; the child then prints "on
    // 1000" and the parent's check fails.
    while (DiagnosticLog::IsOn() && lines < 1000) {
        DiagnosticLog::Write(QStringLiteral("Task"), QString(100, u'x'));
        ++lines;
    }
    std::printf("%s %d\n", DiagnosticLog::IsOn() ? "on" : "off", lines);
    std::printf("%s\n", DiagnosticLog::CurrentFile() ? "file" : "no file");
    return 0;
});

// Each parameter pairs a value for VANTREL_DIAGNOSTICS with whether the log should then be on.
class EnvironmentSwitch : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(EnvironmentSwitch, DecidesTheStateAtFirstUse) {
    const auto& [value, on] = GetParam();
    QTemporaryDir data;
    // A new process is needed for each value, because the variable counts only at first use.
    // XDG_DATA_HOME keeps the child's log out of the user's real data folder.
    const auto result =
        RunChild(QStringLiteral("log-switch"), {{QStringLiteral("XDG_DATA_HOME"), data.path()},
                                                {QStringLiteral("VANTREL_DIAGNOSTICS"), QString::fromUtf8(value)}});
    ASSERT_EQ(result.ExitCode, 0);
    const QStringList lines = result.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], on ? QStringLiteral("on") : QStringLiteral("off"));
    if (on) {
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(QFileInfo(lines[1]).absolutePath(),
                  QFileInfo(data.path() + QStringLiteral("/Vantrel/logs")).absoluteFilePath());
        EXPECT_TRUE(QFileInfo::exists(lines[1]));
    } else {
        // With the log off not even the data folder may appear, so merely asking for the state
        // leaves no trace on disk.
        EXPECT_FALSE(QFileInfo::exists(data.path() + QStringLiteral("/Vantrel")));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, EnvironmentSwitch,
                         ::testing::Values(std::pair{" Yes ", true}, std::pair{"1", true}, std::pair{"ON", true},
                                           std::pair{"0", false}, std::pair{"no", false}, std::pair{"enabled", false},
                                           std::pair{"", false}));

TEST(DiagnosticLogChild, CrashFilesOfAProcessAreNumberedFromOne) {
    QTemporaryDir folder;
    const auto result =
        RunChild(QStringLiteral("crash-numbers"), {{QStringLiteral("VANTREL_TEST_FOLDER"), folder.path()},
                                                   {QStringLiteral("VANTREL_DIAGNOSTICS"), std::nullopt}});
    ASSERT_EQ(result.ExitCode, 0);
    const QStringList lines = result.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Endings of 1 and 2 are certain only in a fresh process; in the test process other tests have
    // already saved crashes.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("-1.log"))) << S(lines[0]);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("-2.log"))) << S(lines[1]);
    EXPECT_EQ(ReadText(lines[0]), QStringLiteral("first"));
    EXPECT_EQ(ReadText(lines[1]), QStringLiteral("second"));
}

TEST(DiagnosticLogChild, AFailedWriteTurnsTheLogOffSilently) {
    QTemporaryDir folder;
    const auto result =
        RunChild(QStringLiteral("log-disk-full"), {{QStringLiteral("VANTREL_TEST_FOLDER"), folder.path()},
                                                   {QStringLiteral("VANTREL_DIAGNOSTICS"), std::nullopt}});
    // Exit code 0 also shows that the failed write threw nothing that ended the child.
    ASSERT_EQ(result.ExitCode, 0);
    const QStringList lines = result.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The number after "off" depends on the length of the header, so only the state is compared.
    EXPECT_THAT(S(lines[0]), StartsWith("off "));
    EXPECT_EQ(lines[1], QStringLiteral("no file"));
}

// One environment and the folder it must lead to. An xdg of nullopt stands for no variable at all,
// which is a different case from an empty string.
struct PathCase {
    const char* name;
    std::optional<QString> xdg;
    QString home;               // under the temporary folder
    QString expectedUnderTemp;  // every answer is a full path
};

TEST(VantrelPaths, AppDataFolderFollowsXdgDataHomeAndIsAlwaysAFullPath) {
    QTemporaryDir temp;
    QDir().mkpath(temp.path() + QStringLiteral("/home/.local/share"));
    QDir().mkpath(temp.path() + QStringLiteral("/fresh"));  // a fresh home: no ~/.local/share yet
    QDir().mkpath(temp.path() + QStringLiteral("/xdg"));
    // A plain file, used below as a base in which no folder can be made.
    Tests::WriteText(temp.path() + QStringLiteral("/file"), "x");
    const std::vector<PathCase> cases{
        {"AbsoluteXdg", temp.path() + QStringLiteral("/xdg"), "/home", QStringLiteral("/xdg/Vantrel")},
        {"RelativeXdgIgnored", QStringLiteral("relative/xdg"), "/home", QStringLiteral("/home/.local/share/Vantrel")},
        {"EmptyXdgIgnored", QStringLiteral(""), "/home", QStringLiteral("/home/.local/share/Vantrel")},
        {"NoXdg", std::nullopt, "/home", QStringLiteral("/home/.local/share/Vantrel")},
        // A base that is not there yet is made when needed.
        {"MissingXdgBase", temp.path() + QStringLiteral("/absent"), "/home", QStringLiteral("/absent/Vantrel")},
        {"FreshHome", std::nullopt, "/fresh", QStringLiteral("/fresh/.local/share/Vantrel")},
        // A base that cannot be a folder gives way to the home's.
        {"XdgBaseIsAFile", temp.path() + QStringLiteral("/file"), "/home",
         QStringLiteral("/home/.local/share/Vantrel")},
    };
    for (const PathCase& c : cases) {
        // Both variables are set afresh for each case and go out of scope at the end of the pass,
        // so no case inherits from the one before.
        const Tests::ScopedEnv homeEnv("HOME", temp.path() + c.home);
        const Tests::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        // A base that is relative, empty, absent or unusable leads to .local/share under the home
        // folder; only a full, usable path in XDG_DATA_HOME is taken.
        EXPECT_EQ(VantrelPaths::AppDataFolder(), temp.path() + c.expectedUnderTemp) << c.name;
    }
    // The base "/xdg" does exist here, so a folder created by merely asking for the path would be
    // found.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("/xdg/Vantrel"))) << "named, not created";
}

}  // namespace
}  // namespace Vantrel::Core::Diagnostics
