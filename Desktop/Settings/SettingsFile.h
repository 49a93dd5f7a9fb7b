#pragma once
// The "desktop.json" format: one JSON object of five members, written
// byte for byte the same way every time and read leniently.

#include "Desktop/Settings/DesktopSettings.h"
#include "Platform/Types/VantrelException.h"

#include <QByteArray>
#include <QByteArrayView>

namespace Vantrel::Desktop::Settings {

// The text does not hold settings: not JSON, not an object, a member of the
// wrong kind, nested too deep or longer than MaxSize.
class SettingsFormatException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

namespace SettingsFile {

// Files longer than this are not read as settings.
inline constexpr qsizetype MaxSize = 1024 * 1024;

// UTF-8 without byte-order mark, two blanks per level, line feeds, no line
// feed after the closing brace; all five members in order, absent texts as
// null; strings escaped as the usual .NET JSON writer does (non-ASCII and
// the HTML-sensitive characters as upper-case \u escapes).
QByteArray Write(const DesktopSettings& settings);

// Members matched by exact name, others ignored, missing ones defaulted;
// "theme" as a name in any letter case or as an integer; a document that is
// the literal null gives the defaults. A leading byte-order mark is skipped.
// Raises SettingsFormatException for anything else.
DesktopSettings Read(QByteArrayView bytes);

}  // namespace SettingsFile
}  // namespace Vantrel::Desktop::Settings
