#include "Desktop/Settings/SettingsFile.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <string>

namespace Vantrel::Desktop::Settings::SettingsFile {
namespace {

using Json = nlohmann::ordered_json;

// Deeper documents are refused before they are built.
constexpr int MaxDepth = 32;

bool IsHtmlSensitive(char16_t c) {
    return c == u'"' || c == u'&' || c == u'\'' || c == u'+' || c == u'<' || c == u'>' || c == u'`';
}

void AppendUnicodeEscape(QByteArray& out, char16_t unit) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "\\u";
    out += hex[(unit >> 12) & 0xF];
    out += hex[(unit >> 8) & 0xF];
    out += hex[(unit >> 4) & 0xF];
    out += hex[unit & 0xF];
}

// A JSON string literal: printable ASCII stays as it is except the
// HTML-sensitive characters; the usual short escapes for backslash and
// the five control characters that have one; every other unit as \uXXXX.
// A lone surrogate is written as U+FFFD, so that the file stays readable.
QByteArray Quote(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUnicodeEscape(out, c);
            AppendUnicodeEscape(out, text[++i].unicode());
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        default: break;
        }
        if (c < 0x20 || c > 0x7E || IsHtmlSensitive(c))
            AppendUnicodeEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    out += '"';
    return out;
}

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
