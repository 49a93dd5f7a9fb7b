#include "Desktop/Settings/SettingsFile.h"

#include "Core/Json/JsonText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <string>

namespace Vantrel::Desktop::Settings::SettingsFile {
namespace {

using Json = nlohmann::ordered_json;
using Core::Json::JsonText::Quote;

// Deeper documents are refused before they are built.
constexpr int MaxDepth = 32;

QByteArray OptionalText(const std::optional<QString>& value) { return value ? Quote(*value) : QByteArray("null"); }

QByteArray Flag(bool value) { return value ? QByteArray("true") : QByteArray("false"); }

QByteArray ThemeValue(ThemeChoice theme) {
    const int value = static_cast<int>(theme);
    if (value >= 0 && value <= 2)
        return Quote(ToString(theme));
    return QByteArray::number(value);
}

[[noreturn]] void Refuse(const char* what) {
    throw SettingsFormatException(QStringLiteral("The settings file does not hold settings: ") +
                                  QString::fromUtf8(what) + u'.');
}

std::optional<QString> ReadOptionalText(const Json& value, const char* name) {
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        Refuse(name);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

bool ReadFlag(const Json& value, const char* name) {
    if (!value.is_boolean())
        Refuse(name);
    return value.get<bool>();
}

ThemeChoice ReadTheme(const Json& value) {
    if (value.is_string()) {
        const QString name = QString::fromStdString(value.get_ref<const std::string&>());
        for (const ThemeChoice theme : {ThemeChoice::System, ThemeChoice::Light, ThemeChoice::Dark}) {
            if (name.compare(ToString(theme), Qt::CaseInsensitive) == 0)
                return theme;
        }
        Refuse("theme names no theme");
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return static_cast<ThemeChoice>(static_cast<int>(number));
        Refuse("theme is out of range");
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<ThemeChoice>(static_cast<int>(number));
        Refuse("theme is out of range");
    }
    Refuse("theme");
}

Json Parse(QByteArrayView bytes) {
    if (bytes.size() > MaxSize)
        Refuse("the file is too long");
    const auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > MaxDepth)
            Refuse("nested too deep");
        return true;
    };
    try {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return Json::parse(begin, begin + bytes.size(), limitDepth, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (const Json::exception&) {
        Refuse("it is not valid JSON");
    }
}

}  // namespace

QByteArray Write(const DesktopSettings& settings) {
    QByteArray out;
    out += "{\n";
    out += "  \"tenantId\": " + OptionalText(settings.TenantId) + ",\n";
    out += "  \"rulesFile\": " + OptionalText(settings.RulesFile) + ",\n";
    out += "  \"useAzureCli\": " + Flag(settings.UseAzureCli) + ",\n";
    out += "  \"theme\": " + ThemeValue(settings.Theme) + ",\n";
    out += "  \"diagnostics\": " + Flag(settings.Diagnostics) + "\n";
    out += "}";
    return out;
}

DesktopSettings Read(QByteArrayView bytes) {
    const Json document = Parse(bytes);
    DesktopSettings settings;
    if (document.is_null())
        return settings;
    if (!document.is_object())
        Refuse("it is not a JSON object");
    for (const auto& [name, value] : document.items()) {
        if (name == "tenantId")
            settings.TenantId = ReadOptionalText(value, "tenantId");
        else if (name == "rulesFile")
            settings.RulesFile = ReadOptionalText(value, "rulesFile");
        else if (name == "useAzureCli")
            settings.UseAzureCli = ReadFlag(value, "useAzureCli");
        else if (name == "theme")
            settings.Theme = ReadTheme(value);
        else if (name == "diagnostics")
            settings.Diagnostics = ReadFlag(value, "diagnostics");
    }
    return settings;
}

}  // namespace Vantrel::Desktop::Settings::SettingsFile
