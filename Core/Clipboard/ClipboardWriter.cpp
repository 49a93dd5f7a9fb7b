#include "Core/Clipboard/ClipboardWriter.h"

#include "Platform/Types/DurationText.h"

#include <QProcess>

namespace Vantrel::Core::Clipboard::ClipboardWriter {

const std::vector<Tool>& Tools() {
    static const std::vector<Tool> tools{
        {QStringLiteral("wl-copy"), QString()},
        {QStringLiteral("xclip"), QStringLiteral("-selection clipboard")},
        {QStringLiteral("xsel"), QStringLiteral("--clipboard --input")},
    };
    return tools;
}

void SetText(const QString& text) { SetTextWithFirst(Tools(), text); }

void SetTextWithFirst(const std::vector<Tool>& tools, const QString& text) {
    QString lastFailure;
    for (const auto& [program, arguments] : tools) {
        try {
            RunTool(program, arguments, text);
            return;
        } catch (const ClipboardToolNotFoundException&) {
            // Not installed: try the next one.
        } catch (const ClipboardException& failure) {
            lastFailure = QString::fromUtf8(failure.what());
        }
    }
    if (!lastFailure.isEmpty())
        throw ClipboardException("No clipboard tool worked. The last said: " + lastFailure);
    throw ClipboardException(QStringLiteral("No clipboard tool found. Install wl-clipboard (Wayland) or xclip (X11)."));
}

void RunTool(const QString& program, const QString& arguments, const QString& text,
             std::chrono::milliseconds timeLimit) {
    QProcess process;
    // The program is started directly, never through a shell; its output
    // goes where this process's output goes.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, QProcess::splitCommand(arguments));
    if (!process.waitForStarted(-1)) {
        if (process.error() == QProcess::FailedToStart)
            throw ClipboardToolNotFoundException("Could not start " + program + ".");
        throw ClipboardException("Could not start " + program + ".");
    }

    const int limit = static_cast<int>(timeLimit.count());
    // A lone surrogate cannot be written in UTF-8: it goes as U+FFFD.
    QString valid = text;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        if (valid[i].isHighSurrogate() && i + 1 < valid.size() && valid[i + 1].isLowSurrogate())
            ++i;
        else if (valid[i].isSurrogate())
            valid[i] = QChar::ReplacementCharacter;
    }
    const QByteArray bytes = valid.toUtf8();
    if (!bytes.isEmpty())
        process.write(bytes);
    process.closeWriteChannel();  // sends what is buffered, then closes the pipe

    if (!process.waitForFinished(limit)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
            throw ClipboardException(program + " did not finish within " +
                                     Platform::DurationText::Seconds(limit / 1000.0) + ".");
        }
    }
    // A tool that ends with an error code may have closed its input before
    // all of it was written: its exit code says more than the broken pipe.
    // A tool ended by a signal reports the shell's code for it: 128 and the
    // signal's number.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
    if (exitCode != 0)
        throw ClipboardException(program + " failed with exit code " + QString::number(exitCode) + ".");
    if (process.error() == QProcess::WriteError)
        throw ClipboardException("Could not write the text to " + program + ".");
}

}  // namespace Vantrel::Core::Clipboard::ClipboardWriter
