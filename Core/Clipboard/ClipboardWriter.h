#pragma once
// Puts text on the Linux desktop clipboard by running the first clipboard
// program that works (wl-copy, then xclip, then xsel).

#include "Platform/Types/VantrelException.h"

#include <QString>

#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vantrel::Core::Clipboard {

// No clipboard program worked, or one tool run failed.
class ClipboardException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

// The program could not be started at all (not installed); the next tool is
// tried without a trace.
class ClipboardToolNotFoundException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

namespace ClipboardWriter {

// (program, argument text) pairs.
using Tool = std::pair<QString, QString>;

// How long one tool may run before it is stopped and counted as failed.
inline constexpr std::chrono::milliseconds ToolTimeLimit{10'000};

// wl-copy; xclip -selection clipboard; xsel --clipboard --input.
const std::vector<Tool>& Tools();

// Copies `text` with the first tool of Tools() that works; raises
// ClipboardException when none did.
void SetText(const QString& text);
// The same over any ordered list of tools.
void SetTextWithFirst(const std::vector<Tool>& tools, const QString& text);
// Runs one tool once, without a shell, with `text` as UTF-8 on its standard
// input. ClipboardToolNotFoundException when it cannot be started;
// ClipboardException when it fails, exits with a code other than 0 or does
// not finish within `timeLimit`.
void RunTool(const QString& program, const QString& arguments, const QString& text,
             std::chrono::milliseconds timeLimit = ToolTimeLimit);

}  // namespace ClipboardWriter
}  // namespace Vantrel::Core::Clipboard
