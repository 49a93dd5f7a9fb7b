#include "Assistant/SchemaObjects.h"

#include "Platform/Types/InvariantText.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace Vantrel::Assistant::SchemaObjects {

namespace {

using namespace Sql::Schema;
using Platform::InvariantText::EqualsIgnoreCase;
using Platform::InvariantText::ToUpper;

struct Block {
    QString fullName;
    QString text;
    int rank = 2;  // 0 selected, 1 linked to a selected object, 2 the rest
};

// A set of names compared ordinal ignoring case.
class NameSet {
public:
    void Add(const QString& name) { names_.insert(ToUpper(name)); }
    bool Contains(const QString& name) const { return names_.contains(ToUpper(name)); }

private:
    QSet<QString> names_;
};

std::vector<Block> Blocks(const DatabaseSchema& schema) {
    std::vector<Block> blocks;
    for (const TableInfo& table : schema.Tables)
        blocks.push_back({table.FullName(), Table(table)});
    for (const ViewInfo& view : schema.Views)
        blocks.push_back({view.FullName(), View(view)});
    for (const RoutineInfo& routine : schema.Routines)
        blocks.push_back({routine.FullName(), Routine(routine)});
    return blocks;
}

NameSet Linked(const DatabaseSchema& schema, const NameSet& selected) {
    NameSet linked;
    for (const TableInfo& table : schema.Tables) {
        const QString name = table.FullName();
        for (const ForeignKeyInfo& key : table.ForeignKeys) {
            const QString referenced = key.ReferencedFullName();
            if (selected.Contains(name))
                linked.Add(referenced);
            if (selected.Contains(referenced))
                linked.Add(name);
        }
    }
    for (const DependencyInfo& dependency : schema.Dependencies) {
        const QString referenced =
            dependency.ReferencedSchema.value_or(QStringLiteral("dbo")) + u'.' + dependency.ReferencedName;
        if (selected.Contains(dependency.Referencing))
            linked.Add(referenced);
        if (selected.Contains(referenced))
            linked.Add(dependency.Referencing);
    }
    return linked;
}

QString KindWord(TableKind kind) {
    return kind == TableKind::Table ? QStringLiteral("table") : ToString(kind).toLower();
}

QString Joined(const List<QString>& names) { return QStringList(names.begin(), names.end()).join(u", "); }

bool EndsWithIgnoreCase(const QString& text, const QString& end) {
    return text.size() >= end.size() && EqualsIgnoreCase(QStringView(text).right(end.size()), end);
}

}  // namespace

QString Describe(const std::optional<QString>& description) {
    if (!description || description->trimmed().isEmpty())
        return QString();
    return QStringLiteral(": \"") + description->trimmed() + u'"';
}

QString Column(const ColumnInfo& column) {
    QString text = column.Name + u' ' + column.Type + u' ' +
                   (column.Nullable ? QStringLiteral("null") : QStringLiteral("not null"));
    if (column.IsIdentity)
        text += QStringLiteral(", identity");
    if (column.Computed)
        text += QStringLiteral(", computed as ") + *column.Computed;
    if (column.Default)
        text += QStringLiteral(", default ") + *column.Default;
    return text + Describe(column.Description);
}

QString Table(const TableInfo& table) {
    QString text =
        table.FullName() + QStringLiteral(" (") + KindWord(table.Kind) + u')' + Describe(table.Description) + u'\n';
    for (const ColumnInfo& column : table.Columns)
        text += QStringLiteral("  ") + Column(column) + u'\n';
    for (const IndexInfo& index : table.Indexes) {
        if (!index.IsPrimaryKey && !index.IsUnique)
            continue;
        QStringList columns;
        for (const IndexColumn& column : index.KeyColumns())
            columns << column.Name;
        text += QStringLiteral("  ") + (index.IsPrimaryKey ? QStringLiteral("PK") : QStringLiteral("unique")) + u' ' +
                index.Name + QStringLiteral(" (") + columns.join(u", ") + QStringLiteral(")\n");
    }
    for (const ForeignKeyInfo& key : table.ForeignKeys) {
        text += QStringLiteral("  FK ") + key.Name + QStringLiteral(" (") + Joined(key.Columns) +
                QStringLiteral(") -> ") + key.ReferencedFullName() + QStringLiteral(" (") +
                Joined(key.ReferencedColumns) + QStringLiteral(")\n");
    }
    for (const CheckConstraintInfo& check : table.CheckConstraints)
        text += QStringLiteral("  check ") + check.Name + QStringLiteral(": ") + check.Definition + u'\n';
    return text;
}

QString View(const ViewInfo& view) {
    QString text = view.FullName() + QStringLiteral(" (view)") + Describe(view.Description) + u'\n';
    for (const ColumnInfo& column : view.Columns)
        text += QStringLiteral("  ") + Column(column) + u'\n';
    return text;
}

QString Routine(const RoutineInfo& routine) {
    QString text = routine.FullName() + QStringLiteral(" (") +
                   (routine.IsProcedure() ? QStringLiteral("procedure") : QStringLiteral("function")) + u')';
    if (!routine.Parameters.empty()) {
        QStringList parameters;
        for (const ParameterInfo& parameter : routine.Parameters)
            parameters << parameter.Name + u' ' + parameter.Type +
                              (parameter.IsOutput ? QStringLiteral(" output") : QString());
        text += QStringLiteral(": ") + parameters.join(u", ");
    }
    if (routine.ReturnType)
        text += QStringLiteral(" returns ") + *routine.ReturnType;
    return text + Describe(routine.Description) + u'\n';
}

bool Matches(const QString& fullName, const QString& givenName) {
    if (EqualsIgnoreCase(fullName, givenName))
        return true;
    if (EndsWithIgnoreCase(fullName, u'.' + givenName))
        return true;
    QString unbracketed = givenName;
    unbracketed.remove(u'[').remove(u']');
    return EqualsIgnoreCase(fullName, unbracketed);
}

QStringList Names(const DatabaseSchema& schema) {
    QStringList names;
    for (const auto& table : schema.Tables)
        names << table.FullName();
    for (const auto& view : schema.Views)
        names << view.FullName();
    for (const auto& routine : schema.Routines)
        names << routine.FullName();
    for (const auto& trigger : schema.Triggers)
        names << trigger.FullName();
    for (const auto& type : schema.UserTypes)
        names << type.FullName();
    for (const auto& sequence : schema.Sequences)
        names << sequence.FullName();
    for (const auto& synonym : schema.Synonyms)
        names << synonym.FullName();
    return names;
}

std::optional<QString> Find(const DatabaseSchema& schema, const QString& name) {
    QString stripped = name.trimmed();
    qsizetype start = 0;
    while (start < stripped.size() && (stripped[start] == u'[' || stripped[start] == u']'))
        ++start;
    qsizetype end = stripped.size();
    while (end > start && (stripped[end - 1] == u'[' || stripped[end - 1] == u']'))
        --end;
    stripped = stripped.mid(start, end - start);
    if (stripped.isEmpty())
        return std::nullopt;
    for (const QString& fullName : Names(schema)) {
        if (Matches(fullName, stripped))
            return fullName;
    }
    return std::nullopt;
}

QStringList Order(const DatabaseSchema& schema, const std::optional<QString>& selection) {
    std::vector<Block> blocks = Blocks(schema);
    const QString selected = selection.value_or(QString()).trimmed();
    if (!selected.isEmpty()) {
        NameSet chosen;
        for (const Block& block : blocks) {
            if (Matches(block.fullName, selected))
                chosen.Add(block.fullName);
        }
        const NameSet linked = Linked(schema, chosen);
        for (Block& block : blocks)
            block.rank = chosen.Contains(block.fullName) ? 0 : linked.Contains(block.fullName) ? 1 : 2;
        std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.rank < b.rank; });
    }
    QStringList texts;
    texts.reserve(qsizetype(blocks.size()));
    for (Block& block : blocks)
        texts << std::move(block.text);
    return texts;
}

QString Describe(const DatabaseSchema& schema, const std::optional<QString>& selection, int budget) {
    const QStringList texts = Order(schema, selection);
    QString text;
    qsizetype listed = 0;
    for (const QString& block : texts) {
        if (text.size() + block.size() > budget - NoteReserve)
            break;
        text += block;
        ++listed;
    }
    if (listed < texts.size()) {
        text += u'(' + QString::number(texts.size() - listed) +
                QStringLiteral(
                    " more objects are not listed, as the list was too long; ask for the ones you need "
                    "rather than guess)\n");
    }
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    return text;
}

}  // namespace Vantrel::Assistant::SchemaObjects
