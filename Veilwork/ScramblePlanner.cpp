#include "Veilwork/ScramblePlanner.h"

#include "Fernlot/FernlotException.h"
#include "Fernlot/FillValues.h"
#include "Fernlot/Generators.h"
#include "Fernlot/NameRules.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleRules.h"
#include "Veilwork/ScrambleValues.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace Vantrel::Veilwork {

using Fernlot::FillFamily;
using Fernlot::FillType;
using Platform::DateTime;
using Sql::Schema::ColumnInfo;
using Sql::Schema::TableInfo;

namespace {

// A set of names compared ordinal ignoring case (held upper-cased).
class NameSet {
public:
    void Add(QStringView name) { names_.insert(Fold(name)); }
    bool Contains(QStringView name) const { return names_.contains(Fold(name)); }
    void Add(const NameSet& other) { names_.unite(other.names_); }

private:
    static QString Fold(QStringView name) { return Platform::InvariantText::ToUpper(name); }
    QSet<QString> names_;
};

// Table full name (ignoring case) -> the names of its columns other tables' foreign keys reference.
using Referenced = QHash<QString, NameSet>;

bool IsOpaque(FillFamily family) {
    return family == FillFamily::Xml || family == FillFamily::Variant || family == FillFamily::Unsupported;
}
bool IsNumber(FillFamily family) {
    return family == FillFamily::Integer || family == FillFamily::Decimal || family == FillFamily::Float;
}
bool IsDate(FillFamily family) {
    return family == FillFamily::Date || family == FillFamily::DateTime || family == FillFamily::DateTimeOffset;
}

// The system type behind an alias type where the schema gives one, else the type text.
FillType TypeOf(const ColumnInfo& column) {
    return FillType::Parse(column.BaseType && !column.BaseType->isEmpty() ? *column.BaseType : column.Type);
}

const ColumnInfo* FindColumn(const TableInfo& table, QStringView name) {
    for (const ColumnInfo& column : table.Columns)
        if (CompareIgnoreCase(column.Name, name) == 0)
            return &column;
    return nullptr;
}

QString Place(const TableInfo& table, const ColumnInfo& column) {
    return table.FullName() + QLatin1Char('.') + column.Name;
}

Referenced BuildReferenced(const Sql::Schema::DatabaseSchema& schema) {
    Referenced referenced;
    for (const TableInfo& table : schema.Tables)
        for (const auto& foreignKey : table.ForeignKeys) {
            NameSet& names = referenced[Platform::InvariantText::ToUpper(foreignKey.ReferencedFullName())];
            for (const QString& column : foreignKey.ReferencedColumns)
                names.Add(column);
        }
    return referenced;
}

NameSet Keys(const TableInfo& table, const Referenced& referenced) {
    NameSet keys;
    if (const auto primaryKey = table.PrimaryKey())
        for (const auto& column : primaryKey->KeyColumns())
            keys.Add(column.Name);
    for (const auto& foreignKey : table.ForeignKeys)
        for (const QString& column : foreignKey.Columns)
            keys.Add(column);
    auto it = referenced.constFind(Platform::InvariantText::ToUpper(table.FullName()));
    if (it != referenced.constEnd())
        keys.Add(*it);
    return keys;
}

std::vector<QString> Key(const TableInfo& table) {
    const auto primaryKey = table.PrimaryKey();
    if (!primaryKey)
        return {};
    std::vector<QString> names;
    for (const auto& keyColumn : primaryKey->KeyColumns()) {
        const ColumnInfo* column = FindColumn(table, keyColumn.Name);
        if (!column || IsOpaque(TypeOf(*column).Family))
            return {};
        names.push_back(keyColumn.Name);
    }
    return names;
}

std::optional<QString> Locked(const ColumnInfo& column, const FillType& type, bool isKey) {
    if (column.Computed)
        return QStringLiteral("computed by SQL Server");
    if (column.GeneratedAlways)
        return QStringLiteral("set by SQL Server on every write");
    if (type.Family == FillFamily::RowVersion)
        return QStringLiteral("a rowversion, set by SQL Server");
    if (column.IsIdentity)
        return QStringLiteral("an identity column");
    if (isKey)
        return QStringLiteral("part of a key");
    if (column.Encryption)
        return QStringLiteral("Always Encrypted");
    return std::nullopt;
}

std::optional<QString> Skip(const TableInfo& table) {
    using Sql::Schema::TableKind;
    if (table.Kind == TableKind::External)
        return QStringLiteral("An external table: its rows live outside the database");
    if (table.Kind == TableKind::FileTable)
        return QStringLiteral("A FileTable, which holds files");
    if (table.IsMemoryOptimized)
        return QStringLiteral("A memory-optimized table, which Veilwork does not change");
    if (table.TemporalType == QLatin1String("HISTORY_TABLE"))
        return QStringLiteral("The history of a system-versioned table, which SQL Server keeps");
    // Rows are matched again by their primary key after they are copied, and
    // SQL Server gives every copied row a new rowversion.
    if (const auto primaryKey = table.PrimaryKey())
        for (const auto& keyColumn : primaryKey->KeyColumns())
            if (const ColumnInfo* column = FindColumn(table, keyColumn.Name);
                column && TypeOf(*column).Family == FillFamily::RowVersion)
                return QStringLiteral(
                    "A table whose primary key holds a rowversion, so its rows can not be matched after the copy");
    return std::nullopt;
}

ColumnPlan BasePlan(const ColumnInfo& column, const FillType& type) {
    ColumnPlan plan;
    plan.Column = column;
    plan.Type = type;
    return plan;
}

ColumnPlan Automatic(const TableInfo& table, const ColumnInfo& column, const FillType& type, DateTime now) {
    ColumnPlan plan = BasePlan(column, type);
    if (IsOpaque(type.Family)) {
        plan.Rule = ScrambleRule::Keep;
        plan.Why = QStringLiteral("Kept: a ") + column.Type +
                   QStringLiteral(" column is only set to NULL or one value, when you choose");
        return plan;
    }
    const ScrambleChoice choice = ScrambleRules::Choose(table, column, type, now);
    plan.Rule = choice.Rule;
    plan.Why = choice.Why;
    plan.Generator = choice.Generator;
    plan.Keep = choice.Keep;
    return plan;
}

void Fixed(ColumnPlan& plan, const ColumnInfo& column, const FillType& type, const std::optional<QString>& value,
           const QString& place, QStringList& problems) {
    if (!value) {
        problems << place + QStringLiteral(": Fixed needs the value to set.");
        return;
    }
    if (IsOpaque(type.Family)) {
        plan.Value = *value;
        return;
    }
    try {
        plan.Value = Fernlot::FillValues::Convert(Platform::RowValue(*value), type, column.Name);
    } catch (const Fernlot::FernlotException&) {
        problems << place + QStringLiteral(": the fixed value is not a ") + type.Name + QStringLiteral(".");
        plan.Value = Platform::RowValue();
    }
}

ColumnPlan Choose(const TableInfo& table, const ColumnInfo& column, const FillType& type, const ColumnScramble& choice,
                  DateTime now, const QString& place, QStringList& problems) {
    const qsizetype before = problems.size();
    ColumnPlan plan = BasePlan(column, type);
    plan.Rule = choice.Rule;
    plan.Why = ScramblePlanner::Rule(choice.Rule) + QStringLiteral(", as you chose");
    plan.Chosen = true;
    plan.Keep = choice.Keep.value_or(4);
    plan.Percent = choice.Percent.value_or(10);
    plan.Days = choice.Days.value_or(365);

    if (choice.Rule == ScrambleRule::Keep) {
        plan.Why = QStringLiteral("Kept, as you chose");
        return plan;
    }
    const FillFamily family = type.Family;
    if (IsOpaque(family) && choice.Rule != ScrambleRule::Null && choice.Rule != ScrambleRule::Fixed) {
        problems << place + QStringLiteral(" is ") + column.Type +
                        QStringLiteral(", so it can only be set to NULL or one value.");
    } else {
        switch (choice.Rule) {
        case ScrambleRule::Fake: {
            std::optional<QString> key;
            const QString given = choice.Generator.value_or(QString()).trimmed();
            if (!given.isEmpty()) {
                if (const auto* info = Fernlot::Generators::ByKey().Find(given))
                    key = info->Key;
            } else {
                const QString picked = Fernlot::NameRules::Choose(table, column, type, now).Generator;
                if (!picked.isEmpty())
                    key = picked;
            }
            if (key && ScrambleValues::Fakeable().contains(*key, Qt::CaseSensitive)) {
                const auto* info = Fernlot::Generators::ByKey().Find(*key);
                const QString label = info ? info->Label : *key;
                if (Fernlot::Generators::Fits(*key, type)) {
                    plan.Generator = *key;
                    plan.Why = QStringLiteral("A fake ") + Platform::InvariantText::ToLower(label) +
                               QStringLiteral(", as you chose");
                } else {
                    problems << place + QStringLiteral(": ") + label + QStringLiteral(" can not go in a ") + type.Name +
                                    QStringLiteral(" column.");
                }
            } else {
                problems << place + QStringLiteral(": there is no generator called ") +
                                choice.Generator.value_or(QString()) + QStringLiteral(" that fakes values on its own.");
            }
            break;
        }
        case ScrambleRule::Mask:
            if (family != FillFamily::Text)
                problems << place + QStringLiteral(": Mask changes text, and the column is ") + column.Type +
                                QStringLiteral(".");
            else if (choice.Keep && *choice.Keep < 0)
                problems << place + QStringLiteral(": the characters Mask keeps can not be less than 0.");
            break;
        case ScrambleRule::Noise:
            if (!IsNumber(family))
                problems << place + QStringLiteral(": Noise moves numbers, and the column is ") + column.Type +
                                QStringLiteral(".");
            else if (choice.Percent && (*choice.Percent < 1 || *choice.Percent > 100))
                problems << place + QStringLiteral(": Noise moves a number by 1 to 100 in a hundred.");
            break;
        case ScrambleRule::DateShift:
            if (!IsDate(family))
                problems << place + QStringLiteral(": Date shift moves dates, and the column is ") + column.Type +
                                QStringLiteral(".");
            else if (choice.Days && *choice.Days <= 0)
                problems << place + QStringLiteral(": Date shift moves a date by 1 day or more.");
            break;
        case ScrambleRule::Null:
            if (!column.Nullable)
                problems << place + QStringLiteral(" can not be NULL.");
            break;
        case ScrambleRule::Fixed: Fixed(plan, column, type, choice.Value, place, problems); break;
        default: break;
        }
    }
    if (problems.size() > before) {
        ColumnPlan kept = BasePlan(column, type);
        kept.Rule = ScrambleRule::Keep;
        kept.Why = QStringLiteral("Kept, as what you chose can not be used");
        kept.Chosen = true;
        return kept;
    }
    return plan;
}

ColumnPlan PlanColumn(const TableInfo& table, const ColumnInfo& column, bool isKey, const ColumnScramble* choice,
                      DateTime now, QStringList& problems) {
    const FillType type = TypeOf(column);
    if (const auto reason = Locked(column, type, isKey)) {
        if (choice && choice->Rule != ScrambleRule::Keep)
            problems << Place(table, column) + QStringLiteral(" is ") + *reason +
                            QStringLiteral(", so it can not be scrambled.");
        ColumnPlan plan = BasePlan(column, type);
        plan.Rule = ScrambleRule::Keep;
        plan.Why = QStringLiteral("Kept: ") + *reason;
        plan.Locked = true;
        return plan;
    }
    if (!choice)
        return Automatic(table, column, type, now);
    return Choose(table, column, type, *choice, now, Place(table, column), problems);
}

// The key columns of every unique index that is not the primary key.
NameSet UniqueColumns(const TableInfo& table) {
    NameSet unique;
    for (const auto& index : table.Indexes) {
        if (!index.IsUnique || index.IsPrimaryKey)
            continue;
        for (const auto& column : index.KeyColumns())
            unique.Add(column.Name);
    }
    return unique;
}

// Unique indexes (not the primary key) without a filter: SQL Server lets only
// one row hold NULL in all their key columns.
std::vector<const Sql::Schema::IndexInfo*> NullOnceIndexes(const TableInfo& table) {
    std::vector<const Sql::Schema::IndexInfo*> indexes;
    for (const auto& index : table.Indexes)
        if (index.IsUnique && !index.IsPrimaryKey && !index.Filter)
            indexes.push_back(&index);
    return indexes;
}

// The sole key column of such an index can never be set to NULL in every row.
bool NullOnce(const TableInfo& table, QStringView column) {
    for (const auto* index : NullOnceIndexes(table)) {
        const auto keys = index->KeyColumns();
        if (keys.size() == 1 && CompareIgnoreCase(keys.front().Name, column) == 0)
            return true;
    }
    return false;
}

TablePlan PlanTable(const TableInfo& table, const TableScramble& choices, const Referenced& referenced, DateTime now,
                    QStringList& problems) {
    const NameSet keys = Keys(table, referenced);
    const std::vector<QString> key = Key(table);
    const NameSet unique = UniqueColumns(table);
    const QString fullName = table.FullName();

    // Choices for columns the table lacks, in name order (the map's own order).
    for (const auto& [name, choice] : choices.Columns)
        if (!FindColumn(table, name))
            problems << fullName + QStringLiteral(" has no column ") + name + QStringLiteral(".");

    std::vector<ColumnPlan> columns;
    columns.reserve(table.Columns.size());
    bool keptForKey = false;
    for (const ColumnInfo& column : table.Columns) {
        const ColumnScramble* choice = choices.Columns.Find(column.Name);
        ColumnPlan plan = PlanColumn(table, column, keys.Contains(column.Name), choice, now, problems);
        plan.Unique = unique.Contains(column.Name);
        if (plan.Unique && plan.Rule == ScrambleRule::Fixed) {
            problems << Place(table, column) +
                            (NullOnce(table, column.Name)
                                 ? QStringLiteral(" is unique, so Fixed would give every row the same value. Use "
                                                  "Fake or Mask.")
                                 : QStringLiteral(" is unique, so Fixed would give every row the same value. Use "
                                                  "Fake, Mask or Null."));
            plan.Rule = ScrambleRule::Keep;
            plan.Why = QStringLiteral("Kept, as what you chose can not be used");
        }
        if (plan.ByRow() && key.empty()) {
            const QString word = ScramblePlanner::Rule(plan.Rule);
            if (plan.Chosen)
                problems << Place(table, column) + QStringLiteral(": ") + word +
                                QStringLiteral(" changes each row on its own, which needs a primary key, and ") +
                                fullName + QStringLiteral(" has none. Use Null or Fixed.");
            plan.Rule = ScrambleRule::Keep;
            plan.Why = QStringLiteral("Kept: ") + word + QStringLiteral(" needs a primary key, and the table has none");
            keptForKey = true;
        }
        columns.push_back(std::move(plan));
    }

    // Null in every key column of a unique index without a filter fails as
    // soon as two rows are left: SQL Server admits such a NULL only once.
    for (const auto* index : NullOnceIndexes(table)) {
        const auto indexKeys = index->KeyColumns();
        std::vector<ColumnPlan*> nulled;
        for (const auto& keyColumn : indexKeys)
            for (ColumnPlan& plan : columns)
                if (plan.Rule == ScrambleRule::Null && CompareIgnoreCase(plan.Name(), keyColumn.Name) == 0)
                    nulled.push_back(&plan);
        if (indexKeys.empty() || nulled.size() != indexKeys.size())
            continue;
        for (ColumnPlan& plan : columns) {
            if (std::find(nulled.begin(), nulled.end(), &plan) == nulled.end())
                continue;
            problems << Place(table, plan.Column) +
                            QStringLiteral(": Null would give every row NULL in the unique index ") + index->Name +
                            QStringLiteral(", which SQL Server allows for one row only. Use Fake, Shuffle or Mask.");
            plan.Rule = ScrambleRule::Keep;
            plan.Why = QStringLiteral("Kept, as what you chose can not be used");
        }
    }

    std::vector<QString> notes;
    if (keptForKey)
        notes.push_back(fullName + QStringLiteral(" has no primary key, so only Null and Fixed can change it."));
    if (table.TemporalType == QLatin1String("SYSTEM_VERSIONED_TEMPORAL_TABLE") &&
        std::any_of(columns.begin(), columns.end(), [](const ColumnPlan& c) { return c.Rule != ScrambleRule::Keep; }))
        notes.push_back(fullName + QStringLiteral(" keeps its history in ") + table.HistoryTable.value_or(QString()) +
                        QStringLiteral(", which still holds the real values. Clear or drop the history too."));

    return TablePlan{table, List<QString>(key), List<ColumnPlan>(std::move(columns)), List<QString>(std::move(notes))};
}

bool LooksPersonal(const TableInfo& table, const Referenced& referenced, DateTime now) {
    const NameSet keys = Keys(table, referenced);
    for (const ColumnInfo& column : table.Columns) {
        const FillType type = TypeOf(column);
        if (Locked(column, type, keys.Contains(column.Name)))
            continue;
        if (Automatic(table, column, type, now).Rule != ScrambleRule::Keep)
            return true;
    }
    return false;
}

}  // namespace

ScramblePlan ScramblePlanner::Plan(const Sql::Schema::DatabaseSchema& schema, const ScrambleOptions& options,
                                   DateTime now) {
    QStringList problems;
    std::vector<SkippedTable> skipped;
    std::vector<TablePlan> tables;
    if (options.BatchSize < 1)
        problems << QStringLiteral("The rows changed at a time must be 1 or more.");

    const Referenced referenced = BuildReferenced(schema);

    // Tables by full name ignoring case; the first of equal names wins.
    QHash<QString, const TableInfo*> byName;
    byName.reserve(schema.Tables.Count());
    for (const TableInfo& table : schema.Tables) {
        const QString folded = Platform::InvariantText::ToUpper(table.FullName());
        if (!byName.contains(folded))
            byName.insert(folded, &table);
    }

    // The map keeps its keys sorted ordinal ignoring case.
    for (const auto& [name, entry] : options.Tables) {
        const TableInfo* table = byName.value(Platform::InvariantText::ToUpper(name), nullptr);
        if (!table) {
            problems << name + QStringLiteral(" is not in the database.");
            continue;
        }
        if (const auto reason = Skip(*table)) {
            skipped.push_back(SkippedTable{table->FullName(), *reason});
            continue;
        }
        tables.push_back(PlanTable(*table, entry ? *entry : TableScramble{}, referenced, now, problems));
    }

    std::vector<QString> suggested;
    for (const TableInfo& table : schema.Tables) {
        if (Skip(table) || options.Tables.Contains(table.FullName()))
            continue;
        if (LooksPersonal(table, referenced, now))
            suggested.push_back(table.FullName());
    }
    std::stable_sort(suggested.begin(), suggested.end(),
                     [](const QString& a, const QString& b) { return CompareIgnoreCase(a, b) < 0; });

    return ScramblePlan{List<TablePlan>(std::move(tables)), List<SkippedTable>(std::move(skipped)),
                        List<QString>(std::move(suggested)),
                        List<QString>(std::vector<QString>(problems.begin(), problems.end()))};
}

Platform::SharedList<ScrambleRule> ScramblePlanner::Choices(const TablePlan& table, const ColumnPlan& column) {
    std::vector<ScrambleRule> rules;
    if (column.Locked)
        return Platform::SharedList<ScrambleRule>(std::move(rules));
    rules.push_back(ScrambleRule::Keep);
    const FillFamily family = column.Type.Family;
    if (!table.Key.empty() && !IsOpaque(family)) {
        const QStringList& fakeable = ScrambleValues::Fakeable();
        if (std::any_of(fakeable.begin(), fakeable.end(),
                        [&](const QString& key) { return Fernlot::Generators::Fits(key, column.Type); }))
            rules.push_back(ScrambleRule::Fake);
        rules.push_back(ScrambleRule::Shuffle);
        if (family == FillFamily::Text)
            rules.push_back(ScrambleRule::Mask);
        if (IsNumber(family))
            rules.push_back(ScrambleRule::Noise);
        if (IsDate(family))
            rules.push_back(ScrambleRule::DateShift);
    }
    // The sole key column of a unique index without a filter holds NULL only once.
    if (column.Column.Nullable && !NullOnce(table.Table, column.Name()))
        rules.push_back(ScrambleRule::Null);
    if (!column.Unique)
        rules.push_back(ScrambleRule::Fixed);
    return Platform::SharedList<ScrambleRule>(std::move(rules));
}

}  // namespace Vantrel::Veilwork
