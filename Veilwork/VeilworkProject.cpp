#include "Veilwork/VeilworkProject.h"

#include "Core/AtomicFile.h"
#include "Core/Json/JsonReader.h"
#include "Platform/Faker/Faker.h"
#include "Platform/Types/InvariantText.h"
#include "Veilwork/VeilworkProjectJson.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <utility>

namespace Vantrel::Veilwork {

using Sql::SqlSignIn;
using Sql::SqlTarget;

namespace {

const QString Suffix = QStringLiteral(".veilwork.json");
constexpr int32_t DefaultBatchSize = 5000;

QString MessageOf(const QString& path, const QString& reason, std::optional<int32_t> line,
                  std::optional<int32_t> column) {
    if (line)
        return path + QStringLiteral(" line ") + QString::number(*line) + QStringLiteral(", column ") +
               QString::number(column.value_or(1)) + QStringLiteral(": ") + reason;
    return path + QStringLiteral(": ") + reason;
}

bool Blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The rule words a file may use, compared ignoring case.
std::optional<ScrambleRule> RuleOfWord(const QString& word) {
    static const std::array<std::pair<QStringView, ScrambleRule>, 9> words{{
        {u"keep", ScrambleRule::Keep},
        {u"fake", ScrambleRule::Fake},
        {u"shuffle", ScrambleRule::Shuffle},
        {u"mask", ScrambleRule::Mask},
        {u"null", ScrambleRule::Null},
        {u"fixed", ScrambleRule::Fixed},
        {u"noise", ScrambleRule::Noise},
        {u"dateShift", ScrambleRule::DateShift},
        {u"date-shift", ScrambleRule::DateShift},
    }};
    for (const auto& [text, rule] : words)
        if (Platform::InvariantText::CompareIgnoreCase(text, word) == 0)
            return rule;
    return std::nullopt;
}

QString SignInWord(SqlSignIn signIn) {
    switch (signIn) {
    case SqlSignIn::Entra: return QStringLiteral("entra");
    case SqlSignIn::Windows: return QStringLiteral("windows");
    case SqlSignIn::SqlLogin: return QStringLiteral("sql");
    }
    return QString::number(static_cast<int>(signIn));
}

SqlTarget ReadTarget(const std::optional<VeilworkProjectDatabase>& target, const QString& path) {
    if (!target)
        throw VeilworkProjectException(
            path, QStringLiteral("give the \"target\": the database to scramble, with its \"server\" and "
                                 "\"database\"."));
    if (Blank(target->Server) || Blank(target->Database))
        throw VeilworkProjectException(path, QStringLiteral("the target needs a \"server\" and a \"database\"."));
    const QString word = Platform::InvariantText::ToLower(target->SignIn.value_or(QStringLiteral("entra")).trimmed());
    SqlSignIn signIn;
    if (word == u"entra")
        signIn = SqlSignIn::Entra;
    else if (word == u"windows")
        signIn = SqlSignIn::Windows;
    else if (word == u"sql")
        signIn = SqlSignIn::SqlLogin;
    else
        throw VeilworkProjectException(path, QStringLiteral("signIn for the target must be entra, windows or sql."));
    if (signIn == SqlSignIn::SqlLogin && Blank(target->User))
        throw VeilworkProjectException(path, QStringLiteral("the target signs in with sql, so it needs a \"user\". The "
                                                            "password is never kept in a project file."));
    SqlTarget result;
    result.Server = target->Server->trimmed();
    result.Database = target->Database->trimmed();
    result.SignIn = signIn;
    result.TrustServerCertificate = target->TrustServerCertificate.value_or(false);
    if (signIn == SqlSignIn::SqlLogin)
        result.UserName = target->User->trimmed();
    return result;
}

NameMap<ColumnScramble> ReadColumns(const QString& table, const VeilworkProjectMap<VeilworkProjectColumn>& columns,
                                    const QString& path) {
    NameMap<ColumnScramble>::Map map;
    for (const auto& [name, column] : columns) {
        if (name.trimmed().isEmpty() || !column)
            continue;
        const std::optional<ScrambleRule> rule =
            Blank(column->Rule) ? std::nullopt : RuleOfWord(column->Rule->trimmed());
        if (!rule)
            throw VeilworkProjectException(path, QStringLiteral("the rule for ") + table + QLatin1Char('.') + name +
                                                     QStringLiteral(" must be keep, fake, shuffle, mask, null, "
                                                                    "fixed, noise or dateShift."));
        ColumnScramble choice = column->Choice;
        choice.Rule = *rule;
        choice.Generator = Blank(choice.Generator) ? std::nullopt : std::optional(choice.Generator->trimmed());
        const QString key = name.trimmed();
        map.Set(key, std::move(choice));  // a later entry replaces an earlier one, whatever its case
    }
    return NameMap<ColumnScramble>(std::move(map));
}

// The first line of the text, for a message about a file that is not JSON.
QString FirstLine(const QString& text) {
    QString line = text;
    qsizetype start = 0;
    while (start < line.size() && line[start].isSpace())
        ++start;
    line = line.mid(start);
    const qsizetype end = line.indexOf(QLatin1Char('\n'));
    if (end >= 0)
        line.truncate(end);
    return line.trimmed().left(40);
}

VeilworkProjectFile ReadShape(const QByteArray& utf8, const QString& path) {
    try {
        return VeilworkProjectJsonContext::Read(utf8);
    } catch (const Core::Json::JsonReadException& e) {
        const std::exception_ptr inner = std::current_exception();
        if (e.Line() == 1 && e.Column() == 1) {
            throw VeilworkProjectException(path,
                                           QStringLiteral("a project file is JSON that starts with {, but this one "
                                                          "starts with \"") +
                                               FirstLine(QString::fromUtf8(utf8)) + QStringLiteral("\"."),
                                           1, 1, inner);
        }
        const QString where = e.Path().isEmpty() ? QStringLiteral("the start of the file") : e.Path();
        throw VeilworkProjectException(path, QStringLiteral("not valid project JSON at ") + where + QLatin1Char('.'),
                                       e.Line(), e.Column(), inner);
    }
}

}  // namespace

VeilworkProjectException::VeilworkProjectException(const QString& path, QString reason, std::optional<int32_t> line,
                                                   std::optional<int32_t> column, std::exception_ptr inner)
        : VantrelException(MessageOf(path, reason, line, column)),
          reason_(std::move(reason)),
          line_(line),
          column_(line ? column : std::nullopt),
          inner_(std::move(inner)) {}

VeilworkProjectNotFoundException::VeilworkProjectNotFoundException(const QString& fullPath)
        : VantrelException(QStringLiteral("Project file not found: ") + fullPath) {}

QString VeilworkProject::RuleName(ScrambleRule rule) {
    if (rule == ScrambleRule::DateShift)
        return QStringLiteral("dateShift");
    return Platform::InvariantText::ToLower(Veilwork::ToString(rule));
}

QString VeilworkProject::WithSuffix(const QString& path) {
    if (path.endsWith(Suffix, Qt::CaseInsensitive))
        return path;
    QString stem = path;
    if (stem.size() > 4 && stem.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        stem.chop(5);
    return stem + Suffix;
}

QString VeilworkProject::ToJson(const SqlTarget& target, const ScrambleOptions& options) {
    VeilworkProjectFile file;
    VeilworkProjectDatabase database;
    database.Server = target.Server;
    database.Database = target.Database;
    database.SignIn = SignInWord(target.SignIn);
    if (target.SignIn == SqlSignIn::SqlLogin && target.UserName)
        database.User = target.UserName;
    if (target.TrustServerCertificate)
        database.TrustServerCertificate = true;
    file.Target = database;
    file.Seed = options.Seed;
    if (options.Locale != u"en")
        file.Locale = options.Locale;
    if (options.BatchSize != DefaultBatchSize)
        file.BatchSize = options.BatchSize;
    if (options.FireTriggers)
        file.FireTriggers = true;
    VeilworkProjectMap<VeilworkProjectTable> tables;
    for (const auto* stored : options.Tables.Sorted()) {  // by name ignoring case
        const auto& [name, table] = *stored;
        VeilworkProjectTable entry;
        if (table && !table->Columns.empty()) {
            VeilworkProjectMap<VeilworkProjectColumn> columns;
            for (const auto* column : table->Columns.Sorted())
                columns.emplace_back(column->first, VeilworkProjectColumn{RuleName(column->second.Rule), column->second});
            entry.Columns = std::move(columns);
        }
        tables.emplace_back(name, std::move(entry));
    }
    file.Tables = std::move(tables);
    return QString::fromUtf8(VeilworkProjectJsonContext::Write(file)) + QLatin1Char('\n');
}

VeilworkProject VeilworkProject::Parse(const QString& text, const QString& path) {
    return ParseBytes(text.toUtf8(), path);
}

VeilworkProject VeilworkProject::ParseBytes(const QByteArray& utf8, const QString& path) {
    if (utf8.size() > VeilworkProjectJsonContext::MaxBytes)
        throw VeilworkProjectException(path, QStringLiteral("the file is larger than 16 MB, more than any project "
                                                            "file holds. Choose the project file itself."));
    // Without its byte-order mark: the reader counts columns from after it anyway.
    const QByteArray text = utf8.startsWith("\xEF\xBB\xBF") ? utf8.sliced(3) : utf8;
    if (QString::fromUtf8(text).trimmed().isEmpty())
        throw VeilworkProjectException(
            path, QStringLiteral("the file is empty. A project file is JSON that starts with {."), 1, 1);
    const VeilworkProjectFile file = ReadShape(text, path);
    const SqlTarget target = ReadTarget(file.Target, path);

    const QString locale = Blank(file.Locale) ? QStringLiteral("en") : file.Locale->trimmed();
    if (!Platform::Faker::HasLocale(locale))
        throw VeilworkProjectException(path, QStringLiteral("there is no language called ") + locale +
                                                 QStringLiteral(". Use one such as en, en_GB, de or fr."));
    if (file.BatchSize && *file.BatchSize <= 0)
        throw VeilworkProjectException(path,
                                       QStringLiteral("the batchSize, the rows changed at a time, must be 1 or more."));

    NameMap<std::optional<TableScramble>>::Map tables;
    if (file.Tables) {
        for (const auto& [name, table] : *file.Tables) {
            const QString key = name.trimmed();
            if (key.isEmpty())
                continue;
            TableScramble scramble;
            if (table && table->Columns)
                scramble.Columns = ReadColumns(key, *table->Columns, path);
            tables.Set(key, std::move(scramble));  // a later entry replaces an earlier one, whatever its case
        }
    }
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>(std::move(tables));
    options.Seed = file.Seed;
    options.Locale = locale;
    options.BatchSize = file.BatchSize.value_or(DefaultBatchSize);
    options.FireTriggers = file.FireTriggers.value_or(false);
    return VeilworkProject{path, target, options};
}

VeilworkProject VeilworkProject::Load(const QString& path, std::stop_token stop) {
    const QString full = QFileInfo(path).absoluteFilePath();
    QFile file(full);
    if (!QFileInfo(full).isFile())
        throw VeilworkProjectNotFoundException(full);
    if (!file.open(QIODevice::ReadOnly))
        throw VantrelException(QStringLiteral("Vantrel cannot read the project file %1: %2. Check that the file can "
                                              "be read.")
                                   .arg(full, file.errorString()));
    // One byte past the limit is enough for ParseBytes to refuse the file.
    QByteArray bytes;
    while (!file.atEnd() && bytes.size() <= VeilworkProjectJsonContext::MaxBytes) {
        if (stop.stop_requested())
            throw OperationCanceledException();
        const QByteArray chunk =
            file.read(std::min<qint64>(1 << 20, VeilworkProjectJsonContext::MaxBytes + 1 - bytes.size()));
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw VantrelException(QStringLiteral("Vantrel cannot read the project file %1: %2. Check that the file "
                                                  "can be read.")
                                       .arg(full, file.errorString()));
        bytes += chunk;
    }
    return ParseBytes(bytes, full);
}

QString VeilworkProject::Save(const QString& path, const SqlTarget& target, const ScrambleOptions& options,
                              std::stop_token stop) {
    const QString full = QFileInfo(path).absoluteFilePath();
    const QString text = ToJson(target, options);
    Parse(text, full);  // what would not load again is not written
    if (stop.stop_requested())
        throw OperationCanceledException();
    const std::optional<Core::AtomicFile::Failure> failure = Core::AtomicFile::WriteBytes(full, text.toUtf8(), [&] {
        if (stop.stop_requested())
            throw OperationCanceledException();
    });
    if (failure)
        throw VantrelException(QStringLiteral("Vantrel cannot save the project file %1: %2. Choose a folder you can "
                                              "write to.")
                                   .arg(full, Core::AtomicFile::ErrorText(failure->error)));
    return full;
}

}  // namespace Vantrel::Veilwork
