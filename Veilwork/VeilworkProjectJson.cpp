#include "Veilwork/VeilworkProjectJson.h"

#include "Platform/Types/InvariantText.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <iterator>
#include <limits>

namespace Vantrel::Veilwork {

VeilworkProjectJsonException::VeilworkProjectJsonException(QString what, int32_t line, int32_t column, QString path)
        : VantrelException(std::move(what)), line_(line), column_(column), path_(std::move(path)) {}

namespace VeilworkProjectJsonContext {

namespace {

bool IsPlainName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Reads one document straight into the shape, keeping where it is for messages.
class Reader {
public:
    explicit Reader(const QByteArray& text) : data_(text.constData()), size_(text.size()) {
        if (size_ >= 3 && uint8_t(data_[0]) == 0xEF && uint8_t(data_[1]) == 0xBB && uint8_t(data_[2]) == 0xBF)
            pos_ = lineStart_ = 3;
    }

    VeilworkProjectFile Document() {
        if (size_ > MaxBytes)
            Fail(QStringLiteral("The text is larger than a project file can be."));
        SkipSpace();
        VeilworkProjectFile file;
        if (Peek() == 'n')
            Literal("null");  // the JSON null: no target, which the caller reports
        else if (Peek() == '{')
            file = File();
        else
            Fail(QStringLiteral("A project file is one JSON object."));
        SkipSpace();
        if (pos_ < size_)
            Fail(QStringLiteral("Only white space and comments may follow the object."));
        return file;
    }

private:
    struct Mark {
        qsizetype pos;
        int32_t line;
        qsizetype lineStart;
    };

    [[noreturn]] void Fail(const QString& what) const { Fail(what, Here()); }
    [[noreturn]] void Fail(const QString& what, const Mark& at) const {
        QString path = QStringLiteral("$");
        for (const QString& part : path_)
            path += part;
        throw VeilworkProjectJsonException(what, at.line, int32_t(at.pos - at.lineStart + 1), path);
    }
    Mark Here() const { return {pos_, line_, lineStart_}; }

    int Peek() const { return pos_ < size_ ? uint8_t(data_[pos_]) : -1; }

    void Advance() {
        if (data_[pos_] == '\n') {
            ++line_;
            lineStart_ = pos_ + 1;
        }
        ++pos_;
    }

    // White space, // line comments and /* block */ comments.
    void SkipSpace() {
        while (pos_ < size_) {
            const char c = data_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                Advance();
            } else if (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/') {
                while (pos_ < size_ && data_[pos_] != '\n')
                    Advance();
            } else if (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '*') {
                const Mark start = Here();
                Advance();
                Advance();
                while (true) {
                    if (pos_ + 1 >= size_)
                        Fail(QStringLiteral("A comment is not closed."), start);
                    if (data_[pos_] == '*' && data_[pos_ + 1] == '/') {
                        Advance();
                        Advance();
                        break;
                    }
                    Advance();
                }
            } else {
                break;
            }
        }
    }

    void Expect(char c, const char* what) {
        if (Peek() != uint8_t(c))
            Fail(QString::fromLatin1(what));
        Advance();
    }

    void Literal(const char* word) {
        const Mark start = Here();
        for (const char* p = word; *p; ++p) {
            if (Peek() != uint8_t(*p))
                Fail(QStringLiteral("A value is not valid JSON."), start);
            Advance();
        }
        const int next = Peek();
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9'))
            Fail(QStringLiteral("A value is not valid JSON."), start);
    }

    // ---- containers

    // Reads an object, handing each member's name to `member`, which reads its value.
    template <class Member>
    void Object(Member&& member) {
        const Mark open = Here();
        if (++depth_ > MaxDepth)
            Fail(QStringLiteral("The JSON is nested too deeply."), open);
        Expect('{', "An object was expected.");
        const size_t base = path_.size();
        SkipSpace();
        while (Peek() != '}') {
            if (Peek() != '"')
                Fail(QStringLiteral("A member name in quotation marks was expected."));
            const QString name = String();
            path_.resize(base);
            path_.push_back(PathMember(name));
            SkipSpace();
            Expect(':', "A colon was expected after the member name.");
            SkipSpace();
            member(name);
            SkipSpace();
            if (Peek() == ',') {
                Advance();
                SkipSpace();  // a trailing comma before } is accepted
                continue;
            }
            if (Peek() != '}')
                Fail(QStringLiteral("A comma or a closing brace was expected."));
        }
        Advance();
        path_.resize(base);
        --depth_;
    }

    void Array() {
        const Mark open = Here();
        if (++depth_ > MaxDepth)
            Fail(QStringLiteral("The JSON is nested too deeply."), open);
        Expect('[', "An array was expected.");
        const size_t base = path_.size();
        SkipSpace();
        for (int index = 0; Peek() != ']'; ++index) {
            path_.resize(base);
            path_.push_back(QLatin1Char('[') + QString::number(index) + QLatin1Char(']'));
            Skip();
            SkipSpace();
            if (Peek() == ',') {
                Advance();
                SkipSpace();
                continue;
            }
            if (Peek() != ']')
                Fail(QStringLiteral("A comma or a closing bracket was expected."));
        }
        Advance();
        path_.resize(base);
        --depth_;
    }

    // Any value, read for its syntax only.
    void Skip() {
        switch (Peek()) {
        case '{': Object([this](const QString&) { Skip(); }); break;
        case '[': Array(); break;
        case '"': String(); break;
        case 't': Literal("true"); break;
        case 'f': Literal("false"); break;
        case 'n': Literal("null"); break;
        default: Number(); break;
        }
    }

    bool Null() {
        if (Peek() != 'n')
            return false;
        Literal("null");
        return true;
    }

    // ---- scalars

    // The text of a number token as JSON writes numbers.
    QByteArray Number() {
        const Mark start = Here();
        const qsizetype from = pos_;
        auto digits = [&] {
            const qsizetype first = pos_;
            while (Peek() >= '0' && Peek() <= '9')
                Advance();
            return pos_ > first;
        };
        if (Peek() == '-')
            Advance();
        if (Peek() == '0')
            Advance();
        else if (!digits())
            Fail(QStringLiteral("A value is not valid JSON."), start);
        if (Peek() == '.') {
            Advance();
            if (!digits())
                Fail(QStringLiteral("A number is not valid JSON."), start);
        }
        if (Peek() == 'e' || Peek() == 'E') {
            Advance();
            if (Peek() == '+' || Peek() == '-')
                Advance();
            if (!digits())
                Fail(QStringLiteral("A number is not valid JSON."), start);
        }
        const int next = Peek();
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '.' || next == '_')
            Fail(QStringLiteral("A value is not valid JSON."), start);
        return QByteArray(data_ + from, pos_ - from);
    }

    std::optional<int32_t> Int32() {
        if (Null())
            return std::nullopt;
        const Mark start = Here();
        const int c = Peek();
        if (c != '-' && (c < '0' || c > '9'))
            Fail(QStringLiteral("A whole number was expected."), start);
        const QByteArray text = Number();
        bool ok = false;
        const qlonglong value = text.size() <= 11 ? text.toLongLong(&ok) : 0;
        if (!ok || text.contains('.') || text.contains('e') || text.contains('E') ||
            value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            Fail(QStringLiteral("A whole number from -2147483648 to 2147483647 was expected."), start);
        return int32_t(value);
    }

    std::optional<bool> Flag() {
        if (Null())
            return std::nullopt;
        if (Peek() == 't') {
            Literal("true");
            return true;
        }
        if (Peek() == 'f') {
            Literal("false");
            return false;
        }
        Fail(QStringLiteral("true or false was expected."));
    }

    std::optional<QString> Text() {
        if (Null())
            return std::nullopt;
        if (Peek() != '"')
            Fail(QStringLiteral("A text in quotation marks was expected."));
        return String();
    }

    unsigned Hex4(const Mark& start) {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = Peek();
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                Fail(QStringLiteral("A \\u escape needs four hexadecimal digits."), start);
            value = value * 16 + digit;
            Advance();
        }
        return value;
    }

    // One UTF-8 encoded character of a string (checked: no overlong forms, no surrogates).
    void Utf8(QString& out) {
        const Mark start = Here();
        const uint8_t lead = uint8_t(data_[pos_]);
        int extra;
        char32_t c;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
        } else {
            Fail(QStringLiteral("The text is not valid UTF-8."), start);
        }
        Advance();
        for (int i = 0; i < extra; ++i) {
            if (pos_ >= size_ || (uint8_t(data_[pos_]) & 0xC0) != 0x80)
                Fail(QStringLiteral("The text is not valid UTF-8."), start);
            c = (c << 6) | (uint8_t(data_[pos_]) & 0x3F);
            Advance();
        }
        const char32_t least = extra == 1 ? 0x80 : (extra == 2 ? 0x800 : 0x10000);
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            Fail(QStringLiteral("The text is not valid UTF-8."), start);
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }

    QString String() {
        const Mark start = Here();
        Advance();  // "
        QString out;
        while (true) {
            if (pos_ >= size_)
                Fail(QStringLiteral("A text is not closed."), start);
            const uint8_t c = uint8_t(data_[pos_]);
            if (c == '"') {
                Advance();
                return out;
            }
            if (c < 0x20)
                Fail(QStringLiteral("A text holds a control character that is not escaped."));
            if (c >= 0x80) {
                Utf8(out);
                continue;
            }
            if (c != '\\') {
                out.append(QChar(char16_t(c)));
                Advance();
                continue;
            }
            const Mark escape = Here();
            Advance();
            const int e = Peek();
            if (e < 0)
                Fail(QStringLiteral("A text is not closed."), start);
            Advance();
            switch (e) {
            case '"': out.append(u'"'); break;
            case '\\': out.append(u'\\'); break;
            case '/': out.append(u'/'); break;
            case 'b': out.append(u'\b'); break;
            case 'f': out.append(u'\f'); break;
            case 'n': out.append(u'\n'); break;
            case 'r': out.append(u'\r'); break;
            case 't': out.append(u'\t'); break;
            case 'u': {
                const unsigned unit = Hex4(escape);
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (Peek() != '\\')
                        Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                    Advance();
                    if (Peek() != 'u')
                        Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                    Advance();
                    const unsigned low = Hex4(escape);
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail(QStringLiteral("A \\u escape holds half a character."), escape);
                    out.append(QChar(char16_t(unit)));
                    out.append(QChar(char16_t(low)));
                } else {
                    out.append(QChar(char16_t(unit)));
                }
                break;
            }
            default: Fail(QStringLiteral("A text holds an unknown escape."), escape);
            }
        }
    }

    // ---- the shape

    static bool Is(const QString& name, QStringView member) {
        return Platform::InvariantText::CompareIgnoreCase(name, member) == 0;
    }

    template <class T, class ReadEntry>
    std::optional<VeilworkProjectMap<T>> Map(ReadEntry&& entry) {
        if (Null())
            return std::nullopt;
        if (Peek() != '{')
            Fail(QStringLiteral("An object was expected."));
        VeilworkProjectMap<T> map;
        QHash<QString, size_t> places;  // a name's entry, so that a file of many members is read in one pass
        Object([&](const QString& name) {
            std::optional<T> value = Null() ? std::nullopt : std::optional<T>(entry());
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
        if (Peek() != '{')
            Fail(QStringLiteral("An object was expected."));
        T record;
        Object([&](const QString& name) {
            if (!members(record, name))
                Skip();
        });
        return record;
    }

    VeilworkProjectColumn Column() {
        return Record<VeilworkProjectColumn>([this](VeilworkProjectColumn& c, const QString& name) {
            if (Is(name, u"rule"))
                c.Rule = Text();
            else if (Is(name, u"generator"))
                c.Generator = Text();
            else if (Is(name, u"value"))
                c.Value = Text();
            else if (Is(name, u"keep"))
                c.Keep = Int32();
            else if (Is(name, u"percent"))
                c.Percent = Int32();
            else if (Is(name, u"days"))
                c.Days = Int32();
            else
                return false;
            return true;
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
                d.Server = Text();
            else if (Is(name, u"database"))
                d.Database = Text();
            else if (Is(name, u"signIn"))
                d.SignIn = Text();
            else if (Is(name, u"user"))
                d.User = Text();
            else if (Is(name, u"trustServerCertificate"))
                d.TrustServerCertificate = Flag();
            else
                return false;
            return true;
        });
    }

    VeilworkProjectFile File() {
        return Record<VeilworkProjectFile>([this](VeilworkProjectFile& f, const QString& name) {
            if (Is(name, u"target"))
                f.Target = Null() ? std::nullopt : std::optional<VeilworkProjectDatabase>(Database());
            else if (Is(name, u"seed"))
                f.Seed = Int32();
            else if (Is(name, u"locale"))
                f.Locale = Text();
            else if (Is(name, u"batchSize"))
                f.BatchSize = Int32();
            else if (Is(name, u"fireTriggers"))
                f.FireTriggers = Flag();
            else if (Is(name, u"tables"))
                f.Tables = Map<VeilworkProjectTable>([this] { return Table(); });
            else
                return false;
            return true;
        });
    }

    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    int32_t line_ = 1;
    qsizetype lineStart_ = 0;
    int depth_ = 0;
    std::vector<QString> path_;
};

using Json = nlohmann::ordered_json;

std::string Utf8(const QString& text) { return text.toStdString(); }

template <class T, class Write>
Json MapJson(const VeilworkProjectMap<T>& map, Write&& write) {
    // The members are gathered first: each one set on the object by name
    // would be looked for among every member before it. The names are
    // distinct already (the maps written are read or made from name maps).
    std::vector<std::pair<std::string, Json>> members;
    members.reserve(map.size());
    for (const auto& [name, value] : map)
        members.emplace_back(Utf8(name), value ? write(*value) : Json(nullptr));
    return Json(Json::object_t(std::make_move_iterator(members.begin()), std::make_move_iterator(members.end())));
}

}  // namespace

QString PathMember(const QString& name) {
    if (IsPlainName(name))
        return QLatin1Char('.') + name;
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("['") + escaped + QStringLiteral("']");
}

VeilworkProjectFile Read(const QByteArray& utf8) { return Reader(utf8).Document(); }

std::string Write(const VeilworkProjectFile& file) {
    Json root = Json::object();
    if (file.Target) {
        const VeilworkProjectDatabase& d = *file.Target;
        Json target = Json::object();
        if (d.Server)
            target["server"] = Utf8(*d.Server);
        if (d.Database)
            target["database"] = Utf8(*d.Database);
        if (d.SignIn)
            target["signIn"] = Utf8(*d.SignIn);
        if (d.User)
            target["user"] = Utf8(*d.User);
        if (d.TrustServerCertificate)
            target["trustServerCertificate"] = *d.TrustServerCertificate;
        root["target"] = std::move(target);
    }
    if (file.Seed)
        root["seed"] = *file.Seed;
    if (file.Locale)
        root["locale"] = Utf8(*file.Locale);
    if (file.BatchSize)
        root["batchSize"] = *file.BatchSize;
    if (file.FireTriggers)
        root["fireTriggers"] = *file.FireTriggers;
    if (file.Tables) {
        root["tables"] = MapJson(*file.Tables, [](const VeilworkProjectTable& table) {
            Json t = Json::object();
            if (table.Columns) {
                t["columns"] = MapJson(*table.Columns, [](const VeilworkProjectColumn& c) {
                    Json column = Json::object();
                    if (c.Rule)
                        column["rule"] = Utf8(*c.Rule);
                    if (c.Generator)
                        column["generator"] = Utf8(*c.Generator);
                    if (c.Value)
                        column["value"] = Utf8(*c.Value);
                    if (c.Keep)
                        column["keep"] = *c.Keep;
                    if (c.Percent)
                        column["percent"] = *c.Percent;
                    if (c.Days)
                        column["days"] = *c.Days;
                    return column;
                });
            }
            return t;
        });
    }
    return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace VeilworkProjectJsonContext

}  // namespace Vantrel::Veilwork
