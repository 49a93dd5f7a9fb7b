#include "Assistant/AssistantSettingsStore.h"

#include "Assistant/Providers/BoundedJson.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Core/AtomicFile.h"
#include "Platform/Types/InvariantText.h"
#include "Platform/Types/VantrelException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Vantrel::Assistant {

namespace Constants = Providers::Constants;
using Providers::BoundedJson::Json;

namespace {

std::optional<AssistantSettingsFile> ParseFile(const QByteArray& bytes) {
    // The parser skips a leading UTF-8 byte order mark itself.
    const auto root = Providers::BoundedJson::TryParse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!root || !root->is_object())
        return std::nullopt;  // not JSON, the literal null, or not an object
    // A member that is absent or null reads as none; any other kind than a
    // string makes the file unreadable.
    try {
        using Providers::BoundedJson::NullableString;
        return AssistantSettingsFile{NullableString(*root, "provider"), NullableString(*root, "endpoint"),
                                     NullableString(*root, "model")};
    } catch (const Providers::BoundedJson::JsonFault&) {
        return std::nullopt;
    }
}

[[noreturn]] void FileFailure(const QString& what, const QString& path, const QString& why) {
    throw VantrelException(QStringLiteral("The assistant's settings cannot be ") + what + u' ' + path +
                           QStringLiteral(": ") + why + QStringLiteral(". Check the file and its folder."));
}

}  // namespace

std::optional<AssistantSettings> AssistantSettingsStore::Read(const QByteArray& bytes) {
    if (bytes.size() > Constants::MaxSettingsFileBytes)
        return std::nullopt;
    const std::optional<AssistantSettingsFile> file = ParseFile(bytes);
    if (!file)
        return std::nullopt;
    const std::optional<AssistantProvider> provider = AssistantSettings::Parse(file->Provider);
    if (!provider)
        return std::nullopt;
    AssistantSettings settings;
    settings.Provider = *provider;
    if (file->Endpoint && !file->Endpoint->trimmed().isEmpty())
        settings.Endpoint = file->Endpoint;
    if (file->Model)
        settings.Model = *file->Model;
    else if (*provider == AssistantProvider::Anthropic)
        settings.Model = Constants::Anthropic::DefaultModel.toString();
    return settings;
}

QByteArray AssistantSettingsStore::Write(const AssistantSettings& checked) {
    Json file = Json::object();
    file["provider"] = Platform::InvariantText::ToLower(checked.ProviderName()).toStdString();
    if (checked.Endpoint)
        file["endpoint"] = checked.Endpoint->toStdString();
    file["model"] = checked.Model.toStdString();
    return QByteArray::fromStdString(file.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

std::optional<AssistantSettings> AssistantSettingsStore::Load() const {
    QFile file(Path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        FileFailure(QStringLiteral("read from"), Path, file.errorString());
    // A longer file is no settings file of ours: read no more of it than
    // shows that.
    const QByteArray bytes = file.read(Constants::MaxSettingsFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        FileFailure(QStringLiteral("read from"), Path, file.errorString());
    return Read(bytes);
}

AssistantSettings AssistantSettingsStore::Save(const AssistantSettings& settings) const {
    const AssistantSettings checked = settings.Checked();
    const QString folder = QFileInfo(Path).absolutePath();
    if (!QDir().mkpath(folder))
        FileFailure(QStringLiteral("written to"), Path, QStringLiteral("its folder cannot be made"));
    // Written beside the target and moved over it, so that a crash halfway
    // never leaves half a file.
    if (const std::optional<Core::AtomicFile::Failure> failure = Core::AtomicFile::WriteBytes(Path, Write(checked)))
        FileFailure(QStringLiteral("written to"), Path, Core::AtomicFile::ErrorText(failure->error));
    return checked;
}

}  // namespace Vantrel::Assistant
