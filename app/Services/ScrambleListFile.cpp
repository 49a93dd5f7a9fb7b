#include "app/Services/ScrambleListFile.h"

#include "Desktop/Settings/JsonText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace Vantrel::App::Services::ScrambleListFile {
namespace {

using Json = nlohmann::ordered_json;
using Desktop::Settings::JsonText::Quote;
using Veilwork::ColumnScramble;
using Veilwork::NameMap;
using Veilwork::ScrambleOptions;
using Veilwork::TableScramble;

// Deeper documents are refused before they are built (the format is six deep).
constexpr int MaxDepth = 32;

// ---- Writing

class Writer {
public:
    QByteArray Take() { return std::move(out_); }

    void Open(char bracket) {
        out_ += bracket;
        ++depth_;
        first_ = true;
    }
    void Close(char bracket) {
        --depth_;
        if (!first_)
            NewLine();
        out_ += bracket;
        first_ = false;
    }
    // Starts a member: the separator, the line break and the name.
    void Name(const QString& name) {
        Next();
        out_ += Quote(name);
        out_ += ": ";
    }
    // Starts an array element.
    void Element() { Next(); }
    void Raw(const QByteArray& text) {
        out_ += text;
        first_ = false;
    }
    void Text(const QString& text) { Raw(Quote(text)); }
    void Number(int64_t value) { Raw(QByteArray::number(static_cast<qlonglong>(value))); }
    void Flag(bool value) { Raw(value ? "true" : "false"); }

private:
    void Next() {
        if (!first_)
            out_ += ',';
        NewLine();
    }
    void NewLine() {
        out_ += '\n';
        out_ += QByteArray(depth_ * 2, ' ');
    }

    QByteArray out_;
    int depth_ = 0;
    bool first_ = true;
};

template <class Enum>
void WriteEnum(Writer& out, Enum value, int32_t named) {
    const auto number = static_cast<int32_t>(value);
    if (number >= 0 && number < named)
        out.Text(ToString(value));
    else
        out.Number(number);
}

void WriteTarget(Writer& out, const Sql::SqlTarget& target) {
    out.Open('{');
    out.Name(QStringLiteral("server"));
    out.Text(target.Server);
    out.Name(QStringLiteral("database"));
    out.Text(target.Database);
    out.Name(QStringLiteral("signIn"));
    WriteEnum(out, target.SignIn, 3);
    out.Name(QStringLiteral("trustServerCertificate"));
    out.Flag(target.TrustServerCertificate);
    if (target.UserName) {
        out.Name(QStringLiteral("userName"));
        out.Text(*target.UserName);
    }
    out.Close('}');
}

void WriteOptionalNumber(Writer& out, const char* name, const std::optional<int32_t>& value) {
    if (!value)
        return;
    out.Name(QString::fromLatin1(name));
    out.Number(*value);
}

void WriteColumn(Writer& out, const ColumnScramble& column) {
    out.Open('{');
    out.Name(QStringLiteral("rule"));
    WriteEnum(out, column.Rule, 8);
    if (column.Generator) {
        out.Name(QStringLiteral("generator"));
        out.Text(*column.Generator);
    }
    if (column.Value) {
        out.Name(QStringLiteral("value"));
        out.Text(*column.Value);
    }
    WriteOptionalNumber(out, "keep", column.Keep);
    WriteOptionalNumber(out, "percent", column.Percent);
    WriteOptionalNumber(out, "days", column.Days);
    out.Close('}');
}

void WriteTable(Writer& out, const TableScramble& table) {
    out.Open('{');
    out.Name(QStringLiteral("columns"));
    out.Open('{');
    for (const auto& [name, column] : table.Columns) {
        out.Name(name);
        WriteColumn(out, column);
    }
    out.Close('}');
    out.Close('}');
}

void WriteOptions(Writer& out, const ScrambleOptions& options) {
    out.Open('{');
    out.Name(QStringLiteral("tables"));
    out.Open('{');
    for (const auto& [name, table] : options.Tables) {
        out.Name(name);
        if (table)
            WriteTable(out, *table);
        else
            out.Raw("null");
    }
    out.Close('}');
    WriteOptionalNumber(out, "seed", options.Seed);
    out.Name(QStringLiteral("locale"));
    out.Text(options.Locale);
    out.Name(QStringLiteral("batchSize"));
    out.Number(options.BatchSize);
    out.Name(QStringLiteral("fireTriggers"));
    out.Flag(options.FireTriggers);
    out.Close('}');
}

// ---- Reading

[[noreturn]] void Refuse(const QString& what) {
    throw ScrambleListFormatException(QStringLiteral("The list of scrambles cannot be read: ") + what + u'.');
}

QString NameOf(const std::string& member) { return QString::fromStdString(member); }

Json Parse(QByteArrayView bytes) {
    if (bytes.size() > MaxSize)
        Refuse(QStringLiteral("the file is too long"));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > MaxDepth)
            Refuse(QStringLiteral("it is nested too deep"));
        return true;
    };
    try {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return Json::parse(begin, begin + bytes.size(), limitDepth, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (const Json::exception&) {
        Refuse(QStringLiteral("it is not valid JSON"));
    }
}

// Every reader takes a member's value and its name for the message; null
// is the member's empty value.

QString ReadText(const Json& value, const std::string& name) {
    if (value.is_null())
        return {};
    if (!value.is_string())
        Refuse(NameOf(name) + QStringLiteral(" is not a text"));
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> ReadOptionalText(const Json& value, const std::string& name) {
    if (value.is_null())
        return std::nullopt;
    return ReadText(value, name);
}

bool ReadFlag(const Json& value, const std::string& name) {
    if (value.is_null())
        return false;
    if (!value.is_boolean())
        Refuse(NameOf(name) + QStringLiteral(" is not true or false"));
    return value.get<bool>();
}

// A whole JSON number within 32 bits; a fraction, an exponent form the
// parser keeps as a floating-point number, or a number out of range is
// refused rather than rounded or cut.
std::optional<int32_t> ReadOptionalNumber(const Json& value, const std::string& name) {
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max()))
            return static_cast<int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(number);
    } else {
        Refuse(NameOf(name) + QStringLiteral(" is not a whole number"));
    }
    Refuse(NameOf(name) + QStringLiteral(" is out of range"));
}

int32_t ReadNumber(const Json& value, const std::string& name) { return ReadOptionalNumber(value, name).value_or(0); }

template <class Enum>
Enum ReadEnum(const Json& value, const std::string& name, int32_t named) {
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string&>());
        for (int32_t i = 0; i < named; ++i) {
            if (text.compare(ToString(static_cast<Enum>(i)), Qt::CaseInsensitive) == 0)
                return static_cast<Enum>(i);
        }
        Refuse(NameOf(name) + QStringLiteral(" names no choice it can have"));
    }
    return static_cast<Enum>(ReadNumber(value, name));
}

void RequireObject(const Json& value, const std::string& name) {
    if (!value.is_object())
        Refuse(NameOf(name) + QStringLiteral(" is not an object"));
}

Sql::SqlTarget ReadTarget(const Json& object) {
    // Missing members take their empty values, the sign-in kind its first.
    Sql::SqlTarget target{.SignIn = Sql::SqlSignIn::Entra};
    for (const auto& [name, value] : object.items()) {
        if (name == "server")
            target.Server = ReadText(value, name);
        else if (name == "database")
            target.Database = ReadText(value, name);
        else if (name == "signIn")
            target.SignIn = ReadEnum<Sql::SqlSignIn>(value, name, 3);
        else if (name == "trustServerCertificate")
            target.TrustServerCertificate = ReadFlag(value, name);
        else if (name == "userName")
            target.UserName = ReadOptionalText(value, name);
    }
    return target;
}

ColumnScramble ReadColumn(const Json& object) {
    ColumnScramble column;
    for (const auto& [name, value] : object.items()) {
        if (name == "rule")
            column.Rule = ReadEnum<Veilwork::ScrambleRule>(value, name, 8);
        else if (name == "generator")
            column.Generator = ReadOptionalText(value, name);
        else if (name == "value")
            column.Value = ReadOptionalText(value, name);
        else if (name == "keep")
            column.Keep = ReadOptionalNumber(value, name);
        else if (name == "percent")
            column.Percent = ReadOptionalNumber(value, name);
        else if (name == "days")
            column.Days = ReadOptionalNumber(value, name);
    }
    return column;
}

// Map keys that differ only in letter case: the first one read stays.
TableScramble ReadTable(const Json& object) {
    TableScramble table;
    for (const auto& [name, value] : object.items()) {
        if (name != "columns" || value.is_null())
            continue;
        RequireObject(value, name);
        NameMap<ColumnScramble>::Map columns;
        for (const auto& [key, item] : value.items()) {
            if (item.is_null())
                continue;  // dropped here, as normalising would drop it
            RequireObject(item, key);
            columns.emplace(QString::fromStdString(key), ReadColumn(item));
        }
        table.Columns = NameMap<ColumnScramble>(std::move(columns));
    }
    return table;
}

ScrambleOptions ReadOptions(const Json& object) {
    ScrambleOptions options;
    options.Locale = QString();
    options.BatchSize = 0;
    for (const auto& [name, value] : object.items()) {
        if (name == "tables") {
            if (value.is_null())
                continue;
            RequireObject(value, name);
            NameMap<std::optional<TableScramble>>::Map tables;
            for (const auto& [key, item] : value.items()) {
                if (!item.is_null())
                    RequireObject(item, key);
                tables.emplace(QString::fromStdString(key),
                               item.is_null() ? std::nullopt : std::optional<TableScramble>(ReadTable(item)));
            }
            options.Tables = NameMap<std::optional<TableScramble>>(std::move(tables));
        } else if (name == "seed") {
            options.Seed = ReadOptionalNumber(value, name);
        } else if (name == "locale") {
            options.Locale = ReadText(value, name);
        } else if (name == "batchSize") {
            options.BatchSize = ReadNumber(value, name);
        } else if (name == "fireTriggers") {
            options.FireTriggers = ReadFlag(value, name);
        }
    }
    return options;
}

Entry ReadEntry(const Json& object) {
    Entry entry;
    for (const auto& [name, value] : object.items()) {
        if (value.is_null())
            continue;
        if (name == "target") {
            RequireObject(value, name);
            entry.Target = ReadTarget(value);
        } else if (name == "options") {
            RequireObject(value, name);
            entry.Options = ReadOptions(value);
        }
    }
    return entry;
}

ScrambleDefaults ReadDefaults(const Json& object) {
    // A member left out is false, not its default.
    ScrambleDefaults defaults{.BackUp = false, .ReadAfter = false};
    for (const auto& [name, value] : object.items()) {
        if (name == "backUp")
            defaults.BackUp = ReadFlag(value, name);
        else if (name == "readAfter")
            defaults.ReadAfter = ReadFlag(value, name);
    }
    return defaults;
}

}  // namespace

QByteArray Write(const std::vector<SavedScramble>& scrambles, const ScrambleDefaults& defaults) {
    Writer out;
    out.Open('{');
    out.Name(QStringLiteral("scrambles"));
    out.Open('[');
    for (const SavedScramble& saved : scrambles) {
        out.Element();
        out.Open('{');
        out.Name(QStringLiteral("target"));
        WriteTarget(out, saved.Target);
        out.Name(QStringLiteral("options"));
        WriteOptions(out, saved.Options);
        out.Close('}');
    }
    out.Close(']');
    out.Name(QStringLiteral("scramble"));
    out.Open('{');
    out.Name(QStringLiteral("backUp"));
    out.Flag(defaults.BackUp);
    out.Name(QStringLiteral("readAfter"));
    out.Flag(defaults.ReadAfter);
    out.Close('}');
    out.Close('}');
    return out.Take();
}

Contents Read(QByteArrayView bytes) {
    const Json document = Parse(bytes);
    Contents contents;
    if (document.is_null())
        return contents;
    RequireObject(document, "the file");
    for (const auto& [name, value] : document.items()) {
        if (value.is_null())
            continue;
        if (name == "scrambles") {
            if (!value.is_array())
                Refuse(QStringLiteral("scrambles is not a list"));
            std::vector<std::optional<Entry>> entries;
            entries.reserve(value.size());
            for (const Json& element : value) {
                if (element.is_null()) {
                    entries.emplace_back();
                    continue;
                }
                RequireObject(element, "a scramble");
                entries.emplace_back(ReadEntry(element));
            }
            contents.Scrambles = std::move(entries);
        } else if (name == "scramble") {
            RequireObject(value, name);
            contents.Scramble = ReadDefaults(value);
        }
    }
    return contents;
}

}  // namespace Vantrel::App::Services::ScrambleListFile
