#include "Veilwork/VeilworkProjectJson.h"

#include "Core/Json/JsonReader.h"
#include "Core/Json/JsonText.h"
#include "Core/Json/JsonWriter.h"
#include "Veilwork/ChoicesJson.h"

#include <QHash>

namespace Vantrel::Veilwork::VeilworkProjectJsonContext {

namespace {

using Core::Json::JsonReader;
using Core::Json::JsonWriter;

// Reads one document straight into the shape.
class ShapeReader {
public:
    explicit ShapeReader(const QByteArray& utf8)
            : in_(utf8, {.MaxBytes = MaxBytes, .MaxDepth = MaxDepth, .Lenient = true, .NamesIgnoreCase = true}) {}

    VeilworkProjectFile Document() {
        VeilworkProjectFile file;  // the JSON null: no target, which the caller reports
        if (!in_.Null()) {
            if (in_.Next() != JsonReader::Kind::Object)
                in_.Fail(QStringLiteral("A project file is one JSON object."));
            file = File();
        }
        in_.End();
        return file;
    }

private:
    template <class T, class ReadEntry>
    std::optional<VeilworkProjectMap<T>> Map(ReadEntry&& entry) {
        if (in_.Null())
            return std::nullopt;
        if (in_.Next() != JsonReader::Kind::Object)
            in_.Fail(QStringLiteral("An object was expected."));
        VeilworkProjectMap<T> map;
        QHash<QString, size_t> places;  // a name's entry, so that a file of many members is read in one pass
        in_.Object([&](const QString& name) {
            std::optional<T> value = in_.Null() ? std::nullopt : std::optional<T>(entry());
            const auto place = places.constFind(name);
            if (place != places.constEnd()) {
                map[*place].second = std::move(value);
                return;
            }
            places.insert(name, map.size());
            map.emplace_back(name, std::move(value));
        });
        return map;
    }

    template <class T, class Members>
    T Record(Members&& members) {
        if (in_.Next() != JsonReader::Kind::Object)
            in_.Fail(QStringLiteral("An object was expected."));
        T record;
        in_.Object([&](const QString& name) {
            if (!members(record, name))
                in_.Skip();
        });
        return record;
    }

    bool Is(const QString& name, QStringView member) const { return in_.Is(name, member); }

    VeilworkProjectColumn Column() {
        return Record<VeilworkProjectColumn>([this](VeilworkProjectColumn& c, const QString& name) {
            if (Is(name, u"rule")) {
                c.Rule = in_.Text();
                return true;
            }
            return ChoicesJson::ReadMember(in_, name, c.Choice, &ColumnScramble::Rule);
        });
    }

    VeilworkProjectTable Table() {
        return Record<VeilworkProjectTable>([this](VeilworkProjectTable& t, const QString& name) {
            if (!Is(name, u"columns"))
                return false;
            t.Columns = Map<VeilworkProjectColumn>([this] { return Column(); });
            return true;
        });
    }

    VeilworkProjectDatabase Database() {
        return Record<VeilworkProjectDatabase>([this](VeilworkProjectDatabase& d, const QString& name) {
            if (Is(name, u"server"))
                d.Server = in_.Text();
            else if (Is(name, u"database"))
                d.Database = in_.Text();
            else if (Is(name, u"signIn"))
                d.SignIn = in_.Text();
            else if (Is(name, u"user"))
                d.User = in_.Text();
            else if (Is(name, u"trustServerCertificate"))
                d.TrustServerCertificate = in_.Flag();
            else
                return false;
            return true;
        });
    }

    VeilworkProjectFile File() {
        return Record<VeilworkProjectFile>([this](VeilworkProjectFile& f, const QString& name) {
            if (Is(name, u"target"))
                f.Target = in_.Null() ? std::nullopt : std::optional<VeilworkProjectDatabase>(Database());
            else if (Is(name, u"seed"))
                f.Seed = in_.Int32();
            else if (Is(name, u"locale"))
                f.Locale = in_.Text();
            else if (Is(name, u"batchSize"))
                f.BatchSize = in_.Int32();
            else if (Is(name, u"fireTriggers"))
                f.FireTriggers = in_.Flag();
            else if (Is(name, u"tables"))
                f.Tables = Map<VeilworkProjectTable>([this] { return Table(); });
            else
                return false;
            return true;
        });
    }

    JsonReader in_;
};

void WriteText(JsonWriter& out, const char* name, const std::optional<QString>& value) {
    if (!value)
        return;
    out.Name(QString::fromLatin1(name));
    out.Text(*value);
}

void WriteNumber(JsonWriter& out, const char* name, const std::optional<int32_t>& value) {
    if (!value)
        return;
    out.Name(QString::fromLatin1(name));
    out.Number(*value);
}

void WriteFlag(JsonWriter& out, const char* name, const std::optional<bool>& value) {
    if (!value)
        return;
    out.Name(QString::fromLatin1(name));
    out.Flag(*value);
}

template <class T, class WriteValue>
void WriteMap(JsonWriter& out, const VeilworkProjectMap<T>& map, WriteValue&& write) {
    out.Open('{');
    for (const auto& [name, value] : map) {
        out.Name(name);
        if (value)
            write(*value);
        else
            out.Null();
    }
    out.Close('}');
}

void WriteColumn(JsonWriter& out, const VeilworkProjectColumn& column) {
    out.Open('{');
    WriteText(out, "rule", column.Rule);
    ChoicesJson::WriteMembers(out, column.Choice, &ColumnScramble::Rule);
    out.Close('}');
}

void WriteTable(JsonWriter& out, const VeilworkProjectTable& table) {
    out.Open('{');
    if (table.Columns) {
        out.Name(QStringLiteral("columns"));
        WriteMap(out, *table.Columns, [&](const VeilworkProjectColumn& column) { WriteColumn(out, column); });
    }
    out.Close('}');
}

}  // namespace

VeilworkProjectFile Read(const QByteArray& utf8) { return ShapeReader(utf8).Document(); }

QByteArray Write(const VeilworkProjectFile& file) {
    JsonWriter out(&Core::Json::JsonText::QuoteRelaxed);
    out.Open('{');
    if (file.Target) {
        const VeilworkProjectDatabase& d = *file.Target;
        out.Name(QStringLiteral("target"));
        out.Open('{');
        WriteText(out, "server", d.Server);
        WriteText(out, "database", d.Database);
        WriteText(out, "signIn", d.SignIn);
        WriteText(out, "user", d.User);
        WriteFlag(out, "trustServerCertificate", d.TrustServerCertificate);
        out.Close('}');
    }
    WriteNumber(out, "seed", file.Seed);
    WriteText(out, "locale", file.Locale);
    WriteNumber(out, "batchSize", file.BatchSize);
    WriteFlag(out, "fireTriggers", file.FireTriggers);
    if (file.Tables) {
        out.Name(QStringLiteral("tables"));
        WriteMap(out, *file.Tables, [&](const VeilworkProjectTable& table) { WriteTable(out, table); });
    }
    out.Close('}');
    return out.Take();
}

}  // namespace Vantrel::Veilwork::VeilworkProjectJsonContext
