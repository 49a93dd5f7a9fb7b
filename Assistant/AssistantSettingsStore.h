#pragma once
// "assistant.json": the assistant's settings, read afresh on every Load.

#include "Assistant/AssistantSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Vantrel::Assistant {

class AssistantSettingsStore {
public:
    // The file's full path, set by whoever creates the store.
    QString Path;

    // The saved settings, or none when the assistant is not set up: no file,
    // JSON that cannot be read, a file longer than the store reads, or a
    // provider word it does not know. No validation happens here. A file
    // system error while reading passes on (a VantrelException naming the file).
    std::optional<AssistantSettings> Load() const;

    // Checked() (its failure passes on, the file is untouched), then writes
    // the file, creating its folder, and gives back the settings as written.
    // A file system error passes on (a VantrelException naming the file).
    AssistantSettings Save(const AssistantSettings& settings) const;

    // The settings that the bytes of a file hold, as Load reads them.
    static std::optional<AssistantSettings> Read(const QByteArray& bytes);
    // The file's text for checked settings: indented JSON, members
    // "provider", "endpoint" (left out when none) and "model", and a final
    // line feed.
    static QByteArray Write(const AssistantSettings& checked);
};

}  // namespace Vantrel::Assistant
