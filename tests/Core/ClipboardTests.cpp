#include "Core/Clipboard/ClipboardWriter.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

namespace Vantrel::Core::Clipboard {
namespace {

using Tests::ReadText;

// Stand-in clipboard programs in a temporary folder that is the whole PATH.
class StandInTools : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(bin_.isValid());
        ASSERT_TRUE(out_.isValid());
        path_.emplace("PATH", bin_.path());
    }

    // A tool that saves its input and its arguments, then exits with `code`.
    void Saving(const QString& name, int code = 0) {
        Script(
            name,
            QStringLiteral("printf '%s|' \"$@\" > '%1.args'\n/bin/cat > '%1.in'\nexit %2\n").arg(Out(name)).arg(code));
    }
    void Failing(const QString& name, int code) { Script(name, QStringLiteral("exit %1\n").arg(code)); }
    void Script(const QString& name, const QString& body) {
        const QString file = QDir(bin_.path()).filePath(name);
        Tests::WriteText(file, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Out(const QString& name) const { return QDir(out_.path()).filePath(name); }

    QTemporaryDir bin_;
    QTemporaryDir out_;
    std::optional<Tests::ScopedEnv> path_;
};

TEST_F(StandInTools, WithoutWlCopyXclipTakesTheText) {
    Saving(QStringLiteral("xclip"));
    Saving(QStringLiteral("xsel"));
    ClipboardWriter::SetText(QStringLiteral("Grüße"));
    EXPECT_EQ(ReadText(Out(QStringLiteral("xclip")) + QStringLiteral(".in")), QStringLiteral("Grüße"));
    EXPECT_EQ(ReadText(Out(QStringLiteral("xclip")) + QStringLiteral(".args")),
              QStringLiteral("-selection|clipboard|"));
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("xsel")) + QStringLiteral(".in")));
}

TEST_F(StandInTools, AFailingToolIsSkippedAndTheNextOneWins) {
    Failing(QStringLiteral("wl-copy"), 1);
    Saving(QStringLiteral("xsel"));
    ClipboardWriter::SetText(QStringLiteral("text"));
    EXPECT_EQ(ReadText(Out(QStringLiteral("xsel")) + QStringLiteral(".in")), QStringLiteral("text"));
    EXPECT_EQ(ReadText(Out(QStringLiteral("xsel")) + QStringLiteral(".args")), QStringLiteral("--clipboard|--input|"));
}

TEST_F(StandInTools, FailureMessagesNameTheLastFailureOrTheMissingTools) {
    struct Case {
        const char* name;
        std::function<void(StandInTools&)> arrange;
        const char* message;
    };
    const std::vector<Case> cases{
        {"OnlyWlCopyFails", [](StandInTools& t) { t.Failing(QStringLiteral("wl-copy"), 1); },
         "No clipboard tool worked. The last said: wl-copy failed with exit code 1."},
        {"TwoFailTheLastIsNamed",
         [](StandInTools& t) {
             t.Failing(QStringLiteral("wl-copy"), 1);
             t.Failing(QStringLiteral("xsel"), 3);
         },
         "No clipboard tool worked. The last said: xsel failed with exit code 3."},
        {"KilledBySignal", [](StandInTools& t) { t.Script(QStringLiteral("xsel"), QStringLiteral("kill -9 $$\n")); },
         "No clipboard tool worked. The last said: xsel failed with exit code 137."},
        {"NoneInstalled", [](StandInTools&) {},
         "No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11)."},
    };
    for (const Case& c : cases) {
        for (const QString& name : QDir(bin_.path()).entryList(QDir::Files))
            QFile::remove(QDir(bin_.path()).filePath(name));
        c.arrange(*this);
        try {
            ClipboardWriter::SetText(QStringLiteral("x"));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ClipboardException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

TEST_F(StandInTools, EmptyTextStillRunsTheFirstTool) {
    Saving(QStringLiteral("wl-copy"));
    ClipboardWriter::SetText(QString());
    EXPECT_TRUE(QFileInfo::exists(Out(QStringLiteral("wl-copy")) + QStringLiteral(".in")));
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("wl-copy")) + QStringLiteral(".in")).size(), 0);
    EXPECT_EQ(ReadText(Out(QStringLiteral("wl-copy")) + QStringLiteral(".args")), QStringLiteral("|"));
}

TEST_F(StandInTools, TheTextArrivesAsUtf8WithoutByteOrderMark) {
    Saving(QStringLiteral("wl-copy"));
    const std::vector<std::pair<QString, QByteArray>> cases{
        {QStringLiteral("Grüße"), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e")},
        {QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b"), QByteArray("a\xEF\xBF\xBD"
                                                                               "b")},
        {QString::fromUtf16(u"\U0001F600"), QByteArray("\xF0\x9F\x98\x80")},
    };
    for (const auto& [text, bytes] : cases) {
        ClipboardWriter::SetText(text);
        QFile saved(Out(QStringLiteral("wl-copy")) + QStringLiteral(".in"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), bytes);
    }
}

TEST_F(StandInTools, ALargeTextArrivesWhole) {
    Saving(QStringLiteral("wl-copy"));
    QString text;
    for (int i = 0; i < 60'000; ++i)
        text += QStringLiteral("line %1 – ü €\n").arg(i);
    ClipboardWriter::SetText(text);
    EXPECT_EQ(ReadText(Out(QStringLiteral("wl-copy")) + QStringLiteral(".in")), text);
}

TEST_F(StandInTools, AToolThatStopsReadingIsAFailureAndTheNextOneIsTried) {
    Script(QStringLiteral("wl-copy"), QStringLiteral("exit 0\n"));  // never reads its input
    Saving(QStringLiteral("xclip"));
    const QString text(4 * 1024 * 1024, u'x');
    ClipboardWriter::SetText(text);
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("xclip")) + QStringLiteral(".in")).size(), text.size());
}

TEST_F(StandInTools, AToolThatDoesNotFinishIsStoppedAtTheTimeLimit) {
    Script(QStringLiteral("slow"), QStringLiteral("exec /bin/sleep 60\n"));
    try {
        ClipboardWriter::RunTool(QStringLiteral("slow"), QString(), QStringLiteral("x"),
                                 std::chrono::milliseconds(200));
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardException& e) {
        EXPECT_STREQ(e.what(), "slow did not finish within 0.2 seconds.");
    }
}

TEST_F(StandInTools, AMissingProgramIsReportedAsNotFound) {
    EXPECT_THROW(ClipboardWriter::RunTool(QStringLiteral("wl-copy"), QString(), QStringLiteral("x")),
                 ClipboardToolNotFoundException);
}

// The real clipboard programs on an X display of the test's own (CTest runs
// these as CoreClipboard.OnOwnDisplay, under tests/support/own-display).
// A program that has ended copies, and another reads the clipboard
// afterwards: the copy is held by the clipboard program, so it outlives the
// application that made it.
class RealClipboard : public ::testing::Test {
public:
    void SetUp() override {
        if (qEnvironmentVariable("VANTREL_TEST_OWN_DISPLAY") != QStringLiteral("1"))
            GTEST_SKIP() << "Runs only on a display of its own (CoreClipboard.OnOwnDisplay).";
    }

    // Copies `text` in a child process that ends before this returns.
    static void CopyInAProgramThatEnds(const QString& text) {
        const Tests::ChildResult copied =
            Tests::RunChild(QStringLiteral("clipboard-copy"), {{QStringLiteral("VANTREL_TEST_CLIPBOARD_TEXT"), text}});
        ASSERT_EQ(copied.ExitCode, 0) << (copied.Output + copied.Errors).toStdString();
    }

    // What the clipboard holds, as another program reads it.
    static QString Pasted() {
        QProcess paste;
        paste.start(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        if (!paste.waitForFinished(30'000) || paste.exitStatus() != QProcess::NormalExit || paste.exitCode() != 0)
            return QStringLiteral("<xclip -o failed: %1>").arg(QString::fromUtf8(paste.readAllStandardError()));
        return QString::fromUtf8(paste.readAllStandardOutput());
    }

    // What the clipboard holds once it holds `expected`, or at the deadline.
    // xclip hands the clipboard to a process of its own as it exits, and
    // that process takes it over a moment later.
    static QString PastedOnce(const QString& expected) {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        QString pasted = Pasted();
        while (pasted != expected && !deadline.hasExpired()) {
            QThread::msleep(20);
            pasted = Pasted();
        }
        return pasted;
    }
};

const Tests::RegisterChild copyAndEnd("clipboard-copy", [] {
    try {
        ClipboardWriter::SetText(qEnvironmentVariable("VANTREL_TEST_CLIPBOARD_TEXT"));
        return 0;
    } catch (const ClipboardException& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
});

TEST_F(RealClipboard, TheCopyOutlivesTheProgramThatMadeItAndTheNextReplacesIt) {
    const QString first = QStringLiteral("SELECT 1;\n-- Grüße €\n") + QString::fromUtf16(u"\U0001F600");
    CopyInAProgramThatEnds(first);
    EXPECT_EQ(PastedOnce(first), first);

    QString second;
    for (int i = 0; i < 5'000; ++i)
        second += QStringLiteral("line %1\n").arg(i);
    CopyInAProgramThatEnds(second);
    EXPECT_EQ(PastedOnce(second), second);
}

}  // namespace
}  // namespace Vantrel::Core::Clipboard
