/*
 * Turns a database schema and the user's ticked tables and column choices into a plan that says,
 * per column, which rule applies and why. Plan indexes the tables by name, gathers the columns
 * foreign keys point at, plans the ticked tables in name order and then looks through the others
 * for suggestions. Within a table each column is planned on its own and passes the unique and
 * primary-key checks; the finished list is then checked against whole unique indexes. An unusable
 * choice adds a text to one shared problem list and leaves the column at Keep.
 */
#include "Veilwork/ScramblePlanner.h"

#include "Fernlot/FernlotException.h"
#include "Fernlot/FillValues.h"
#include "Fernlot/Generators.h"
#include "Fernlot/NameRules.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/NameMatch.h"
#include "Veilwork/PlanTexts.h"
#include "Veilwork/ScrambleRules.h"
#include "Veilwork/ScrambleValues.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vantrel::Veilwork {

using Fernlot::FillFamily;
using Fernlot::FillType;
using Platform::DateTime;
using Sql::Schema::ColumnInfo;
using Sql::Schema::IndexInfo;
using Sql::Schema::TableInfo;

namespace {

// The column of the table that a name given elsewhere means (NameMatch.h).
const ColumnInfo* FindColumn(const TableInfo& table, QStringView name) {
    // Gives null when the name means no column.
    return FindByName(table.Columns, name, [](const ColumnInfo& column) -> const QString& { return column.Name; });
}

// Columns of one table named by its keys, indexes or other tables' foreign keys.
class ColumnSet {
public:
    // Only a pointer is kept, so the table has to outlive the set.
    explicit ColumnSet(const TableInfo& table) : table_(&table) {}
    // A name that means no column of the table is passed over.
    void Add(QStringView name) {
        // The name is resolved to a column first, so two spellings of one column add it once.
        if (const ColumnInfo* column = FindColumn(*table_, name); column && !Contains(*column))
            columns_.push_back(column);
    }
    bool Contains(const ColumnInfo& column) const {
        // Compares addresses: the column passed in has to be the element of table.Columns itself,
        // and a copy with the same name is not found.
        return std::find(columns_.begin(), columns_.end(), &column) != columns_.end();
    }

private:
    const TableInfo* table_;
    std::vector<const ColumnInfo*> columns_;
};

// The name, given elsewhere, means the column so named.
bool Means(const TableInfo& table, QStringView name, const QString& column) {
    const ColumnInfo* found = FindColumn(table, name);
    // The given name may be spelled in another case, but column is the schema's own spelling.
    // Comparing the result exactly keeps two columns apart whose names differ only in case.
    return found && found->Name == column;
}

// A hash of the name upper-cased with invariant rules, so that names equal
// ignoring case hash alike (FNV-1a over the upper-cased UTF-16 units).
size_t FoldedHash(QStringView name) {
    uint64_t h = 14695981039346656037ULL;
    // The units are mixed into the hash as they are mapped, so no upper-cased string is built here
    // for a lookup.
    Platform::InvariantText::ForEachMapped(name, Platform::InvariantText::UpperOf,
                                           [&h](char16_t unit) { h = (h ^ unit) * 1099511628211ULL; });
    return size_t(h);
}

// Hash and equality of names ignoring case, for lookups by full name.
struct IgnoreCaseHash {
    size_t operator()(QStringView name) const { return FoldedHash(name); }
};
// Has to agree with IgnoreCaseHash: if two names equal here hashed differently, a lookup could
// miss a table that is there.
struct IgnoreCaseEqual {
    bool operator()(QStringView a, QStringView b) const { return CompareIgnoreCase(a, b) == 0; }
};
template <class V>
using ByName = std::unordered_map<QString, V, IgnoreCaseHash, IgnoreCaseEqual>;

// The schema's tables by full name: the table spelled exactly so, else the
// one table equal to it ignoring case (as FindByName, in constant time).
class TableLookup {
public:
    // Stores pointers to the schema's tables, so the schema has to outlive the lookup and its
    // table list must not change meanwhile.
    explicit TableLookup(const Sql::Schema::DatabaseSchema& schema) {
        exact_.reserve(schema.Tables.size());
        folded_.reserve(schema.Tables.size());
        for (const TableInfo& table : schema.Tables) {
            QString name = table.FullName();
            // Copies the name, because the next statement moves it away; the two can not change
            // places.
            exact_.emplace(name, &table);
            // The first table with a folded name is stored and later ones only raise its count.
            // With dbo.Item and dbo.ITEM the count is 2, and Find gives neither of them for
            // DBO.item.
            const auto [it, added] = folded_.emplace(std::move(name), Folded{&table, 1});
            if (!added)
                ++it->second.count;
        }
    }
    const TableInfo* Find(const QString& fullName) const {
        // An exact spelling wins even when other tables differ from it only in case.
        if (const auto it = exact_.find(fullName); it != exact_.end())
            return it->second;
        const auto it = folded_.find(fullName);
        // An ambiguous name gives null just as an unknown one does, so callers treat both as not
        // found.
        return it != folded_.end() && it->second.count == 1 ? it->second.table : nullptr;
    }

private:
    struct Folded {
        const TableInfo* table;
        int count;
    };
    std::unordered_map<QString, const TableInfo*> exact_;
    ByName<Folded> folded_;
};

// Table -> the names of its columns other tables' foreign keys reference.
using Referenced = std::unordered_map<const TableInfo*, std::vector<QString>>;

// Families that only Null and Fixed can change: Automatic keeps them, Choose refuses the other
// rules for them, and Key rejects a primary key that holds one.
bool IsOpaque(FillFamily family) {
    return family == FillFamily::Xml || family == FillFamily::Variant || family == FillFamily::Unsupported;
}
// Used both by CheckSettings and by Choices, so that Noise is offered for the same families for
// which it is accepted.
bool IsNumber(FillFamily family) {
    return family == FillFamily::Integer || family == FillFamily::Decimal || family == FillFamily::Float;
}
bool IsDate(FillFamily family) {
    return family == FillFamily::Date || family == FillFamily::DateTime || family == FillFamily::DateTimeOffset;
}

// Parsed column types of one planning, by type text: a schema holds few
// distinct types, and plans of the same type share one parsed name.
class TypeCache {
public:
    // The system type behind an alias type where the schema gives one, else the type text.
    const FillType& Of(const ColumnInfo& column) {
        // An alias type over nvarchar(20), say, is parsed as nvarchar(20), since the alias name
        // alone does not tell the family. A missing or empty base type falls back to the column's
        // own type text.
        const QString& text = column.BaseType && !column.BaseType->isEmpty() ? *column.BaseType : column.Type;
        auto found = types_.constFind(text);
        if (found == types_.cend())
            found = types_.insert(text, FillType::Parse(text));
        // The reference points into the hash, and an insertion by a later call can move the
        // entries, so it must not be held across calls for other columns.
        return *found;
    }

private:
    QHash<QString, FillType> types_;
};

// The first index marked as primary key, or null when the table has none.
const IndexInfo* PrimaryKeyIndex(const TableInfo& table) {
    for (const IndexInfo& index : table.Indexes)
        if (index.IsPrimaryKey)
            return &index;
    return nullptr;
}

// Calls f(name) for each key column of the index (not its included columns), in key order.
template <class F>
void ForEachKeyColumn(const IndexInfo& index, F f) {
    for (const auto& column : index.Columns)
        if (!column.IsIncluded)
            f(column.Name);
}

QString Place(const TableInfo& table, const ColumnInfo& column) {
    return table.FullName() + QLatin1Char('.') + column.Name;
}

Referenced BuildReferenced(const Sql::Schema::DatabaseSchema& schema, const TableLookup& tables) {
    Referenced referenced;
    for (const TableInfo& table : schema.Tables)
        for (const auto& foreignKey : table.ForeignKeys) {
            // A foreign key whose target is not found, or whose name is ambiguous, adds nothing.
            const TableInfo* target = tables.Find(foreignKey.ReferencedFullName());
            if (!target)
                continue;
            // Names are added as the foreign keys spell them, duplicates included; Keys resolves
            // and merges them. A foreign key that points back at its own table counts as well.
            std::vector<QString>& names = referenced[target];
            names.insert(names.end(), foreignKey.ReferencedColumns.begin(), foreignKey.ReferencedColumns.end());
        }
    return referenced;
}

// Gathers the columns that tie rows together: the primary key, the table's own foreign-key columns
// and the columns that foreign keys reference. PlanColumn locks them, because a changed value
// would break the link between rows or the match by key.
ColumnSet Keys(const TableInfo& table, const Referenced& referenced) {
    ColumnSet keys(table);
    if (const IndexInfo* primaryKey = PrimaryKeyIndex(table))
        ForEachKeyColumn(*primaryKey, [&](const QString& name) { keys.Add(name); });
    for (const auto& foreignKey : table.ForeignKeys)
        for (const QString& column : foreignKey.Columns)
            keys.Add(column);
    if (!referenced.empty()) {
        // Looks up by address, so the table has to be the schema's own element, as BuildReferenced
        // stored it.
        const auto it = referenced.find(&table);
        if (it != referenced.end())
            for (const QString& column : it->second)
                keys.Add(column);
    }
    return keys;
}

// Gives the names by which rows are matched, all or nothing. If one of two key columns is opaque
// or can not be found, the result is empty, since the other alone might match several rows.
// PlanTable reads an empty result as having no key.
std::vector<QString> Key(const TableInfo& table, TypeCache& types) {
    const IndexInfo* primaryKey = PrimaryKeyIndex(table);
    if (!primaryKey)
        return {};
    std::vector<QString> names;
    bool usable = true;
    ForEachKeyColumn(*primaryKey, [&](const QString& name) {
        const ColumnInfo* column = FindColumn(table, name);
        if (!column || IsOpaque(types.Of(*column).Family))
            usable = false;
        names.push_back(name);
    });
    return usable ? names : std::vector<QString>();
}

// Some column of the table is sparse. The schema does not say which xml
// column is the table's column set (the one xml column that presents all its
// sparse columns together): writing that column rewrites every sparse column
// of the row, kept ones too, so no xml column beside sparse columns is written.
bool HasSparseColumns(const TableInfo& table) {
    return std::any_of(table.Columns.begin(), table.Columns.end(),
                       [](const ColumnInfo& column) { return column.IsSparse; });
}

// Gives the first reason that applies, so the order decides which text the user sees: an identity
// column in the primary key is reported as Identity, not as Key. An empty result means the column
// may be changed.
std::optional<PlanTexts::Lock> Locked(const ColumnInfo& column, const FillType& type, bool isKey, bool besideSparse) {
    using PlanTexts::Lock;
    if (column.Computed)
        return Lock::Computed;
    if (column.GeneratedAlways)
        return Lock::GeneratedAlways;
    if (type.Family == FillFamily::RowVersion)
        return Lock::RowVersion;
    if (column.IsIdentity)
        return Lock::Identity;
    if (isKey)
        return Lock::Key;
    if (column.Encryption)
        return Lock::Encrypted;
    if (besideSparse && type.Family == FillFamily::Xml)
        return Lock::ColumnSet;
    return std::nullopt;
}

// Decides whether a whole table is left out, and with which text. Plan asks this for unticked
// tables too, so a table that would be skipped is not suggested either.
std::optional<QString> Skip(const TableInfo& table, TypeCache& types) {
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
    bool rowVersionKey = false;
    if (const IndexInfo* primaryKey = PrimaryKeyIndex(table))
        ForEachKeyColumn(*primaryKey, [&](const QString& name) {
            const ColumnInfo* column = FindColumn(table, name);
            // One rowversion column anywhere in a composite key is enough; once set, the flag
            // stays set.
            rowVersionKey = rowVersionKey || (column && types.Of(*column).Family == FillFamily::RowVersion);
        });
    if (rowVersionKey)
        return QStringLiteral(
            "A table whose primary key holds a rowversion, so its rows can not be matched after the copy");
    return std::nullopt;
}

// What one planning shares between its tables.
struct Planning {
    // Apart from the time, the members are references to objects that Plan owns or was given, so a
    // Planning must not be kept beyond that call.
    const Sql::Schema::DatabaseSchema& schema;
    const Referenced& referenced;
    TypeCache& types;
    // One moment for the whole planning, so that rules which look at the date judge all columns
    // alike.
    DateTime now;
    // PlanTable adds to this through a const Planning; the const does not reach through the
    // reference.
    QStringList& problems;
};

// The common start of a column plan: rule Keep, no reason and the default settings, until the
// caller fills in more.
ColumnPlan BasePlan(ColumnRef column, const FillType& type) {
    ColumnPlan plan;
    plan.Column = std::move(column);
    plan.Type = type;
    return plan;
}

// Plans a column for which the user made no choice. Chosen stays false, and by that CheckRowKey
// knows to drop a row rule without reporting a problem.
ColumnPlan Automatic(const TableInfo& table, ColumnRef column, const FillType& type, DateTime now) {
    ColumnPlan plan = BasePlan(std::move(column), type);
    if (IsOpaque(type.Family)) {
        plan.Rule = ScrambleRule::Keep;
        plan.Why = QStringLiteral("Kept: a ") + plan.Column->Type +
                   QStringLiteral(" column is only set to NULL or one value, when you choose");
        return plan;
    }
    // The column reference was moved into the plan, so the column is read through plan.Column from
    // here on.
    const ScrambleChoice choice = ScrambleRules::Choose(table, *plan.Column, type, now);
    plan.Rule = choice.Rule;
    plan.Why = choice.Why;
    plan.Generator = choice.Generator;
    plan.Keep = choice.Keep;
    return plan;
}

// The canonical catalogue key of a chosen Fake's generator, or of the one the
// column-name rules pick when none is given; absent when there is none.
std::optional<QString> FakeKey(const TableInfo& table, const ColumnInfo& column, const FillType& type,
                               const ColumnScramble& choice, DateTime now) {
    // Blanks alone count as no generator given: a text of two spaces becomes empty, and the
    // column-name rules pick instead.
    const QString given = choice.Generator.value_or(QString()).trimmed();
    const QString key = given.isEmpty() ? Fernlot::NameRules::Choose(table, column, type, now).Generator : given;
    // For a given name the catalogue's own spelling is returned, because CheckFake compares it
    // with the fakeable keys case-sensitively.
    if (const auto* info = Fernlot::Generators::ByKey().Find(key))
        return given.isEmpty() ? key : info->Key;
    // A key picked by the rules is passed on even when the catalogue lacks it, for CheckFake to
    // judge; an unknown name from the user gives nothing.
    return given.isEmpty() && !key.isEmpty() ? std::optional<QString>(key) : std::nullopt;
}

// Checks a chosen Fake: a generator the value makers fake that fits the column.
void CheckFake(ColumnPlan& plan, const TableInfo& table, const ColumnScramble& choice, const QString& place,
               DateTime now, QStringList& problems) {
    const std::optional<QString> key = FakeKey(table, *plan.Column, plan.Type, choice, now);
    // Being in the catalogue is not enough, the value makers must be able to fake it as well. Only
    // a key that passes here is tested against the column type.
    if (!key || !ScrambleValues::Fakeable().contains(*key, Qt::CaseSensitive)) {
        problems << place + QStringLiteral(": there is no generator called ") + choice.Generator.value_or(QString()) +
                        QStringLiteral(" that fakes values on its own.");
        // The half-filled plan needs no repair: Choose sees the added problem and replaces the
        // plan.
        return;
    }
    // Can be null, since FakeKey may pass on a key the catalogue lacks; the key itself then serves
    // as label and generator.
    const auto* info = Fernlot::Generators::ByKey().Find(*key);
    if (!Fernlot::Generators::Fits(*key, plan.Type)) {
        problems << place + QStringLiteral(": ") + (info ? info->Label : *key) + QStringLiteral(" can not go in a ") +
                        plan.Type.Name + QStringLiteral(" column.");
        return;
    }
    plan.Generator = info ? info->Key : *key;
    plan.Why = PlanTexts::ChosenFake(*key);
}

// Checks the rules that need a family of their own and a setting in range.
void CheckSettings(const ColumnPlan& plan, const ColumnScramble& choice, const QString& place, QStringList& problems) {
    // The settings are read from the choice and not from the plan: an absent one passes, because
    // Choose has already put the default in the plan.
    const FillFamily family = plan.Type.Family;
    const QString& type = plan.Column->Type;
    switch (choice.Rule) {
    case ScrambleRule::Mask:
        // The family is tested before the range, so a column of the wrong type gets one text and
        // not two.
        if (family != FillFamily::Text)
            problems << place + QStringLiteral(": Mask changes text, and the column is ") + type + QStringLiteral(".");
        else if (choice.Keep && *choice.Keep < 0)
            problems << place + QStringLiteral(": the characters Mask keeps can not be less than 0.");
        break;
    case ScrambleRule::Noise:
        // Both ends of the range are allowed: 1 and 100 pass, 0 and 101 do not.
        if (!IsNumber(family))
            problems << place + QStringLiteral(": Noise moves numbers, and the column is ") + type +
                            QStringLiteral(".");
        else if (choice.Percent && (*choice.Percent < 1 || *choice.Percent > 100))
            problems << place + QStringLiteral(": Noise moves a number by 1 to 100 in a hundred.");
        break;
    case ScrambleRule::DateShift:
        if (!IsDate(family))
            problems << place + QStringLiteral(": Date shift moves dates, and the column is ") + type +
                            QStringLiteral(".");
        else if (choice.Days && *choice.Days <= 0)
            problems << place + QStringLiteral(": Date shift moves a date by 1 day or more.");
        break;
    case ScrambleRule::Null:
        // Opaque columns reach this test too, since Null is one of the two rules Choose lets them
        // have.
        if (!plan.Column->Nullable)
            problems << place + QStringLiteral(" can not be NULL.");
        break;
    // Shuffle ends here unchecked, as it has no setting and is refused only for opaque families,
    // which Choose has sorted out before.
    default: break;
    }
}

// Converts the value while planning, so that a text the column can not take becomes a problem
// before any row is changed.
void Fixed(ColumnPlan& plan, const std::optional<QString>& value, const QString& place, QStringList& problems) {
    if (!value) {
        problems << place + QStringLiteral(": Fixed needs the value to set.");
        return;
    }
    if (IsOpaque(plan.Type.Family)) {
        // The text of an opaque column is stored as given, without a conversion or a check.
        plan.Value = *value;
        return;
    }
    try {
        // Convert reports a misfit by exception. Only FernlotException is turned into a problem;
        // another exception would leave Plan.
        plan.Value = Fernlot::FillValues::Convert(Platform::RowValue(*value), plan.Type, plan.Name());
    } catch (const Fernlot::FernlotException&) {
        problems << place + QStringLiteral(": the fixed value is not a ") + plan.Type.Name + QStringLiteral(".");
        plan.Value = Platform::RowValue();
    }
}

ColumnPlan Choose(const TableInfo& table, ColumnRef column, const FillType& type, const ColumnScramble& choice,
                  DateTime now, const QString& place, QStringList& problems) {
    // The checks below return nothing and only add texts, so a longer list is the sign of failure:
    // 3 problems before and 4 after mean that this choice was refused. Nothing may remove a text
    // in between.
    const qsizetype before = problems.size();
    ColumnPlan plan = BasePlan(std::move(column), type);
    plan.Rule = choice.Rule;
    plan.Why = PlanTexts::AsChosen(choice.Rule);
    plan.Chosen = true;
    // Absent settings take the same defaults as the fields of ColumnPlan: 4, 10 and 365. A number
    // out of range for the chosen rule is copied too, but CheckSettings then reports it and the
    // plan is dropped.
    plan.Keep = choice.Keep.value_or(4);
    plan.Percent = choice.Percent.value_or(10);
    plan.Days = choice.Days.value_or(365);

    // Returns before the checks, so settings left over in the choice cause no problem.
    if (choice.Rule == ScrambleRule::Keep) {
        plan.Why = PlanTexts::KeptAsChosen();
        return plan;
    }
    // Tested first, so Fake on an xml column gets this text and its generator is not looked at.
    if (IsOpaque(type.Family) && choice.Rule != ScrambleRule::Null && choice.Rule != ScrambleRule::Fixed)
        problems << place + QStringLiteral(" is ") + plan.Column->Type +
                        QStringLiteral(", so it can only be set to NULL or one value.");
    else if (choice.Rule == ScrambleRule::Fake)
        CheckFake(plan, table, choice, place, now, problems);
    else if (choice.Rule == ScrambleRule::Fixed)
        Fixed(plan, choice.Value, place, problems);
    else
        CheckSettings(plan, choice, place, problems);

    if (problems.size() > before) {
        // Starts from a fresh plan, so that no generator, value or setting of the refused choice
        // is left behind.
        ColumnPlan kept = BasePlan(std::move(plan.Column), type);
        kept.Rule = ScrambleRule::Keep;
        kept.Why = PlanTexts::KeptUnusable();
        kept.Chosen = true;
        return kept;
    }
    return plan;
}

// Takes one of three ways: a locked column is kept whatever was chosen, a column without a choice
// gets the automatic rule, and the others follow the user.
ColumnPlan PlanColumn(const TableInfo& table, const ColumnInfo& column, bool isKey, bool besideSparse,
                      const ColumnScramble* choice, DateTime now, TypeCache& types, QStringList& problems) {
    // Nothing below asks the cache again, so the reference stays good for the whole call.
    const FillType& type = types.Of(column);
    ColumnRef ref(table.Columns, column);
    if (const auto lock = Locked(column, type, isKey, besideSparse)) {
        // A choice of Keep agrees with the lock and is no problem.
        if (choice && choice->Rule != ScrambleRule::Keep)
            problems << Place(table, column) + QStringLiteral(" is ") + PlanTexts::LockReason(*lock) +
                            QStringLiteral(", so it can not be scrambled.");
        ColumnPlan plan = BasePlan(std::move(ref), type);
        plan.Rule = ScrambleRule::Keep;
        plan.Why = PlanTexts::KeptLocked(*lock);
        plan.Locked = true;
        return plan;
    }
    if (!choice)
        return Automatic(table, std::move(ref), type, now);
    return Choose(table, std::move(ref), type, *choice, now, Place(table, column), problems);
}

// The key columns of every unique index that is not the primary key.
ColumnSet UniqueColumns(const TableInfo& table) {
    // Filtered indexes count here, unlike in NullOnceIndexes, and each key column is taken by
    // itself: a unique index on (A, B) puts both A and B in the set.
    ColumnSet unique(table);
    for (const auto& index : table.Indexes)
        if (index.IsUnique && !index.IsPrimaryKey)
            ForEachKeyColumn(index, [&](const QString& name) { unique.Add(name); });
    return unique;
}

// Unique indexes (not the primary key) without a filter: SQL Server lets only
// one row hold NULL in all their key columns.
std::vector<const IndexInfo*> NullOnceIndexes(const TableInfo& table) {
    std::vector<const IndexInfo*> indexes;
    for (const auto& index : table.Indexes)
        if (index.IsUnique && !index.IsPrimaryKey && !index.Filter)
            indexes.push_back(&index);
    return indexes;
}

// The sole key column of such an index can never be set to NULL in every row.
bool NullOnce(const TableInfo& table, const QString& column) {
    for (const auto* index : NullOnceIndexes(table)) {
        // Only single-column indexes are judged here, since the rule of that one column decides
        // the matter. CheckNullOnce handles wider ones once all rules are known.
        const auto keys = index->KeyColumns();
        if (keys.size() == 1 && Means(table, keys.front().Name, column))
            return true;
    }
    return false;
}

// A unique column can not take one value in every row.
void CheckUnique(ColumnPlan& plan, const TableInfo& table, QStringList& problems) {
    // Unique has to be set on the plan before this call. Null passes here and is judged later by
    // CheckNullOnce.
    if (!plan.Unique || plan.Rule != ScrambleRule::Fixed)
        return;
    problems << Place(table, *plan.Column) +
                    (NullOnce(table, plan.Name())
                         ? QStringLiteral(" is unique, so Fixed would give every row the same value. Use Fake or Mask.")
                         : QStringLiteral(" is unique, so Fixed would give every row the same value. Use Fake, Mask or "
                                          "Null."));
    plan.Rule = ScrambleRule::Keep;
    plan.Why = PlanTexts::KeptUnusable();
}

// A row rule needs a usable primary key; true when the column was kept for want of one.
bool CheckRowKey(ColumnPlan& plan, const TableInfo& table, bool hasKey, QStringList& problems) {
    // Keep, Null and Fixed need no key and pass.
    if (!plan.ByRow() || hasKey)
        return false;
    // An automatic rule is dropped without a problem, since the user did not ask for it; a chosen
    // one is reported, and that stops the scramble.
    if (plan.Chosen)
        problems << Place(table, *plan.Column) + QStringLiteral(": ") + DisplayWord(plan.Rule) +
                        QStringLiteral(" changes each row on its own, which needs a primary key, and ") +
                        table.FullName() + QStringLiteral(" has none. Use Null or Fixed.");
    // The reason is made from the rule given up, so it has to be set before Rule is overwritten.
    plan.Why = PlanTexts::KeptForKey(plan.Rule);
    plan.Rule = ScrambleRule::Keep;
    return true;
}

// Null in every key column of a unique index without a filter fails as soon
// as two rows are left: SQL Server admits such a NULL only once.
void CheckNullOnce(std::vector<ColumnPlan>& columns, const TableInfo& table, QStringList& problems) {
    // The indexes are judged one after another on the current rules. Once a column has gone back
    // to Keep for one index, a second index that shares it no longer has Null in every key column
    // and adds no texts.
    for (const auto* index : NullOnceIndexes(table)) {
        const auto indexKeys = index->KeyColumns();
        // Holds pointers into columns, so that vector must not grow or shrink while they are in
        // use.
        std::vector<ColumnPlan*> nulled;
        for (const auto& keyColumn : indexKeys)
            for (ColumnPlan& plan : columns)
                if (plan.Rule == ScrambleRule::Null && Means(table, keyColumn.Name, plan.Name()))
                    nulled.push_back(&plan);
        // One key column with another rule is enough to pass: for keys A and B with Null on A
        // only, 1 is not 2 and the index is passed over.
        if (indexKeys.empty() || nulled.size() != indexKeys.size())
            continue;
        // Walks the table's columns and not the nulled list, so the problems come in column order,
        // whatever the key order is.
        for (ColumnPlan& plan : columns) {
            if (std::find(nulled.begin(), nulled.end(), &plan) == nulled.end())
                continue;
            problems << Place(table, *plan.Column) +
                            QStringLiteral(": Null would give every row NULL in the unique index ") + index->Name +
                            QStringLiteral(", which SQL Server allows for one row only. Use Fake, Shuffle or Mask.");
            plan.Rule = ScrambleRule::Keep;
            plan.Why = PlanTexts::KeptUnusable();
        }
    }
}

std::vector<QString> Notes(const TableInfo& table, const std::vector<ColumnPlan>& columns, bool keptForKey) {
    std::vector<QString> notes;
    if (keptForKey)
        notes.push_back(table.FullName() +
                        QStringLiteral(" has no primary key, so only Null and Fixed can change it."));
    // The history matters only when some column changes; a table kept as it is gets no such note.
    if (table.TemporalType == QLatin1String("SYSTEM_VERSIONED_TEMPORAL_TABLE") &&
        std::any_of(columns.begin(), columns.end(), [](const ColumnPlan& c) { return c.Rule != ScrambleRule::Keep; }))
        notes.push_back(table.FullName() + QStringLiteral(" keeps its history in ") +
                        table.HistoryTable.value_or(QString()) +
                        QStringLiteral(", which still holds the real values. Clear or drop the history too."));
    return notes;
}

// The user's choice for each column, by column position. Choices for columns
// the table lacks are problems, in name order.
std::vector<const ColumnScramble*> ChoicesByColumn(const TableInfo& table, const TableScramble& choices,
                                                   QStringList& problems) {
    // One slot per column, null where the user chose nothing. The pointers lead into choices,
    // which has to outlive the result.
    std::vector<const ColumnScramble*> byColumn(table.Columns.size(), nullptr);
    QStringList missing;
    for (const auto& [name, choice] : choices.Columns) {
        // The position is the distance from the first element, which works because FindColumn
        // points at the list's own element. If two names mean the same column, the one walked
        // later wins.
        if (const ColumnInfo* column = FindColumn(table, name))
            byColumn[size_t(column - &table.Columns[0])] = &choice;
        else
            missing << name;
    }
    // Sorted so that the problem texts do not follow the order in which choices.Columns is walked.
    std::sort(missing.begin(), missing.end(),
              [](const QString& a, const QString& b) { return CompareIgnoreCase(a, b) < 0; });
    for (const QString& name : missing)
        problems << table.FullName() + QStringLiteral(" has no column ") + name + QStringLiteral(".");
    return byColumn;
}

TablePlan PlanTable(const Planning& planning, const TableInfo& table, const TableScramble& choices) {
    QStringList& problems = planning.problems;
    // The key sets, the sparse flag and the choices depend on the whole table, so they are worked
    // out once before the loop. Problems about missing columns therefore come ahead of those about
    // single columns.
    const ColumnSet keys = Keys(table, planning.referenced);
    const std::vector<QString> key = Key(table, planning.types);
    const ColumnSet unique = UniqueColumns(table);
    const bool sparse = HasSparseColumns(table);
    const std::vector<const ColumnScramble*> chosen = ChoicesByColumn(table, choices, problems);

    std::vector<ColumnPlan> columns;
    columns.reserve(table.Columns.size());
    bool keptForKey = false;
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        const ColumnInfo& column = table.Columns[i];
        ColumnPlan plan =
            PlanColumn(table, column, keys.Contains(column), sparse, chosen[i], planning.now, planning.types, problems);
        // Set after PlanColumn, which builds the plan afresh, and before CheckUnique, which reads
        // it.
        plan.Unique = unique.Contains(column);
        CheckUnique(plan, table, problems);
        // The call stands to the left of the or, so it runs for each column. The other way round,
        // the first column kept for want of a key would end the check for those after it.
        keptForKey = CheckRowKey(plan, table, !key.empty(), problems) || keptForKey;
        columns.push_back(std::move(plan));
    }
    // Needs the rules of all columns, so it can not be part of the loop.
    CheckNullOnce(columns, table, problems);

    // Made from the final rules: CheckNullOnce may have turned the last changing column back to
    // Keep, and then the history note must not appear.
    std::vector<QString> notes = Notes(table, columns, keptForKey);
    return TablePlan{TableRef(planning.schema.Tables, table), List<QString>(key), List<ColumnPlan>(std::move(columns)),
                     List<QString>(std::move(notes))};
}

// True when the automatic rules would change at least one column that is not locked. A primary key
// is not asked for, so a table without one can be suggested too.
bool LooksPersonal(const Planning& planning, const TableInfo& table) {
    const ColumnSet keys = Keys(table, planning.referenced);
    for (const ColumnInfo& column : table.Columns) {
        const FillType& type = planning.types.Of(column);
        // Xml columns are never changed automatically, so the sparse lock plays no part here.
        if (Locked(column, type, keys.Contains(column), false) || IsOpaque(type.Family))
            continue;
        if (ScrambleRules::Choose(table, column, type, planning.now).Rule != ScrambleRule::Keep)
            return true;
    }
    return false;
}

}  // namespace

QString ScramblePlanner::Rule(ScrambleRule rule) { return DisplayWord(rule); }

ScramblePlan ScramblePlanner::Plan(const Sql::Schema::DatabaseSchema& schema, const ScrambleOptions& options,
                                   DateTime now) {
    QStringList problems;
    std::vector<SkippedTable> skipped;
    std::vector<TablePlan> tables;
    // A bad batch size does not end the planning: the tables are still planned, and the problem
    // makes CanScramble refuse the plan.
    if (options.BatchSize < 1)
        problems << QStringLiteral("The rows changed at a time must be 1 or more.");

    // The order is fixed: BuildReferenced needs the lookup, and the Planning below refers to its
    // result.
    const TableLookup lookup(schema);
    const Referenced referenced = BuildReferenced(schema, lookup);
    TypeCache types;
    const Planning planning{schema, referenced, types, now, problems};
    std::unordered_set<const TableInfo*> ticked;
    ticked.reserve(options.Tables.size());

    // The ticked tables in name order, ordinal ignoring case.
    tables.reserve(options.Tables.size());
    for (const auto* stored : options.Tables.Sorted()) {
        const auto& [name, entry] = *stored;
        const TableInfo* found = lookup.Find(name);
        if (!found) {
            problems << name + QStringLiteral(" is not in the database.");
            continue;
        }
        const TableInfo& table = *found;
        // Remembered by address, which the suggestion loop below looks up for each table of the
        // schema.
        ticked.insert(found);
        if (const auto reason = Skip(table, types)) {
            skipped.push_back(SkippedTable{table.FullName(), *reason});
            continue;
        }
        // A table ticked without details gets an empty TableScramble, so its unlocked columns take
        // the automatic rule. The temporary lives until PlanTable returns, long enough for the
        // choice pointers that lead into it.
        tables.push_back(PlanTable(planning, table, entry ? *entry : TableScramble{}));
    }

    std::vector<QString> suggested;
    for (const TableInfo& table : schema.Tables) {
        // Unticked tables are only looked at; this loop adds no problems, so they can not stop the
        // scramble.
        if (ticked.count(&table) || Skip(table, types))
            continue;
        if (LooksPersonal(planning, table))
            suggested.push_back(table.FullName());
    }
    // The sort is stable, so names equal ignoring case stay in schema order.
    std::stable_sort(suggested.begin(), suggested.end(),
                     [](const QString& a, const QString& b) { return CompareIgnoreCase(a, b) < 0; });

    return ScramblePlan{List<TablePlan>(std::move(tables)), List<SkippedTable>(std::move(skipped)),
                        List<QString>(std::move(suggested)),
                        List<QString>(std::vector<QString>(problems.begin(), problems.end()))};
}

// Lists the rules the user may pick. A nullable text column in no unique index, in a table with a
// usable key, gets Keep, Fake if some generator fits, Shuffle, Mask, Null and Fixed; without such
// a key only Keep, Null and Fixed are left.
Platform::SharedList<ScrambleRule> ScramblePlanner::Choices(const TablePlan& table, const ColumnPlan& column) {
    std::vector<ScrambleRule> rules;
    // A locked column offers nothing, not even Keep.
    if (column.Locked)
        return Platform::SharedList<ScrambleRule>(std::move(rules));
    rules.push_back(ScrambleRule::Keep);
    const FillFamily family = column.Type.Family;
    if (!table.Key.empty() && !IsOpaque(family)) {
        const QStringList& fakeable = ScrambleValues::Fakeable();
        // One fitting generator is enough to offer Fake; CheckFake still refuses a chosen
        // generator that does not fit.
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
    if (column.Column->Nullable && !NullOnce(*table.Table, column.Name()))
        rules.push_back(ScrambleRule::Null);
    // Mirrors CheckUnique, which refuses Fixed on a column marked Unique.
    if (!column.Unique)
        rules.push_back(ScrambleRule::Fixed);
    return Platform::SharedList<ScrambleRule>(std::move(rules));
}

}  // namespace Vantrel::Veilwork
