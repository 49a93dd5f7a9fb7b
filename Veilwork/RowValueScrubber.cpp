#include "Veilwork/RowValueScrubber.h"

#include "Core/Diagnostics/SecretScrubber.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/VantrelException.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <stdexcept>

namespace Vantrel::Veilwork::RowValueScrubber {

namespace {

// The key values SQL Server quotes in duplicate-key errors, up to the last
// closing bracket of the error's text: a key value may hold brackets of its own.
const QRegularExpression& DuplicateValue() {
    static const QRegularExpression expression(QStringLiteral("The duplicate key value is \\(.*\\)\\.?"),
                                               QRegularExpression::DotMatchesEverythingOption);
    return expression;
}

// A quoted text: a quote not inside a word, the shortest run up to the same
// quote not followed by a word character (so that O'Brien stays one text).
const QRegularExpression& QuotedText() {
    static const QRegularExpression expression(QStringLiteral(R"re((?<!\w)(['"])(.*?)\1(?!\w))re"),
                                               QRegularExpression::DotMatchesEverythingOption);
    return expression;
}

// SQL Server's overflow errors name the value unquoted: "..., value = 300."
const QRegularExpression& EqualsValue() {
    static const QRegularExpression expression(QStringLiteral(R"re(,? ?\bvalue = \S+?(?=\.?(?:\s|$)))re"));
    return expression;
}

// The client's range errors put the value in brackets before what it misses:
// "The value for column Age of row 3 (300) is outside the range of tinyint."
const QRegularExpression& BracketedValue() {
    static const QRegularExpression expression(
        QStringLiteral(R"re( \([^()]*\)(?= (?:is outside the range of|does not fit) ))re"));
    return expression;
}

void AddName(QSet<QString>& names, const QString& name) {
    if (!name.isEmpty())
        names.insert(name);
}

}  // namespace

QSet<QString> SchemaNames(const Sql::Schema::DatabaseSchema& schema) {
    QSet<QString> names;
    AddName(names, schema.Database);
    for (const auto& owner : schema.Schemas)
        AddName(names, owner.Name);
    for (const auto& table : schema.Tables) {
        AddName(names, table.Schema);
        AddName(names, table.Name);
        AddName(names, table.FullName());
        AddName(names, schema.Database + QLatin1Char('.') + table.FullName());
        for (const auto& column : table.Columns) {
            AddName(names, column.Name);
            AddName(names, column.DefaultName.value_or(QString()));
        }
        for (const auto& index : table.Indexes)
            AddName(names, index.Name);
        for (const auto& key : table.ForeignKeys)
            AddName(names, key.Name);
        for (const auto& check : table.CheckConstraints)
            AddName(names, check.Name);
    }
    for (const auto& trigger : schema.Triggers)
        AddName(names, trigger.Name);
    return names;
}

QString WithoutRowValues(const QString& text, const QSet<QString>& names) {
    QString result = Core::Diagnostics::SecretScrubber::WithoutSqlValues(text);
    result.remove(EqualsValue());
    result.remove(BracketedValue());
    QString kept;
    qsizetype from = 0;
    for (auto it = QuotedText().globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString inner = match.captured(2);
        kept += QStringView(result).mid(from, match.capturedStart() - from);
        if (inner == u"..." || names.contains(inner))
            kept += match.captured(0);
        else
            kept += match.captured(1) + QStringLiteral("...") + match.captured(1);
        from = match.capturedEnd();
    }
    kept += QStringView(result).mid(from);
    return kept;
}

QString Reason(const std::exception_ptr& failure, const QSet<QString>& names) {
    const auto clean = [&](const QString& text) {
        return WithoutRowValues(QString(text).remove(DuplicateValue()), names).trimmed();
    };
    try {
        std::rethrow_exception(failure);
    } catch (const Platform::Tds::SqlException& e) {
        // Each error on its own, so that the key values of one end with it.
        QStringList texts;
        for (const auto& error : e.Errors()) {
            const QString text = clean(error.Message);
            if (!text.isEmpty())
                texts << text;
        }
        if (!texts.isEmpty())
            return texts.join(QLatin1Char(' '));
        const QString whole = clean(e.Message());
        return whole.isEmpty() ? QStringLiteral("The server gave no reason.") : whole;
    } catch (const Platform::FormatException&) {
        return QStringLiteral("A value is not in a form its column's type can read.");
    } catch (const VantrelException& e) {
        return clean(e.Message());
    } catch (const std::exception& e) {
        return clean(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("An unexpected failure stopped it.");
    }
}

}  // namespace Vantrel::Veilwork::RowValueScrubber
