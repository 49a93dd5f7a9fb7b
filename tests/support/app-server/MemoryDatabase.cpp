#include "tests/support/app-server/MemoryDatabase.h"

#include "Fernlot/FillType.h"
#include "Platform/Types/InvariantText.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace Vantrel::Testing::Scramble {

using Fernlot::FillFamily;

namespace {

const QString Name = QStringLiteral(R"((\[(?:[^\]]|\]\])*\]))");
const QString TableName = Name + QStringLiteral(R"(\.)") + Name.mid(1, Name.size() - 2);

// The names of a list of quoted identifiers ("[A], [B]]c]" -> A, B]c).
std::vector<QString> Names(const QString& list) {
    static const QRegularExpression quoted(QStringLiteral(R"(\[((?:[^\]]|\]\])*)\])"));
    std::vector<QString> names;
    for (auto it = quoted.globalMatch(list); it.hasNext();)
        names.push_back(it.next().captured(1).replace(QStringLiteral("]]"), QStringLiteral("]")));
    return names;
}

template <class T>
int Compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareRows(const Row& a, const Row& b, const std::vector<int>& key) {
    for (int k : key)
        if (int c = CompareValues(a[size_t(k)], b[size_t(k)]))
            return c;
    return 0;
}

Peer::Reply Failure(const QString& text) { return Peer::Reply().Error(50000, text); }

// An entry by name: outside a transaction the committed one; inside, the
// transaction's copy, made at the first use.
template <class V>
V* Find(bool transaction, std::map<QString, V>& copies, std::map<QString, V>& committed, const QString& name) {
    if (transaction) {
        if (const auto copy = copies.find(name); copy != copies.end())
            return &copy->second;
    }
    const auto it = committed.find(name);
    if (it == committed.end())
        return nullptr;
    if (!transaction)
        return &it->second;
    return &copies.emplace(name, it->second).first->second;
}

}  // namespace

const RowValue* ParameterOf(const Peer::Request& request, const QString& name) {
    for (const auto& p : request.Parameters)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p.Value;
    return nullptr;
}

std::vector<Row> NullsAsDbNull(std::vector<Row> rows) {
    for (Row& row : rows)
        for (RowValue& value : row)
            if (Platform::IsNullOrAbsent(value))
                value = Platform::DbNull{};
    return rows;
}

int CompareValues(const RowValue& a, const RowValue& b) {
    if (a.index() != b.index())
        return Compare(a.index(), b.index());
    return std::visit(
        [&](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, Platform::DbNull>)
                return 0;
            else if constexpr (std::is_same_v<T, QString>)
                return QStringView(x).compare(QStringView(y));
            else if constexpr (std::is_same_v<T, Platform::Guid>)
                return Platform::Guid::CompareSql(x, y);
            else if constexpr (std::is_same_v<T, QByteArray>)
                return x.compare(y);
            else
                return Compare(x, y);
        },
        a);
}

int Table::Find(const QString& column) const {
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Platform::InvariantText::CompareIgnoreCase(Columns[i].Name, column) == 0)
            return int(i);
    return -1;
}

std::vector<Row> Table::Sorted() const {
    std::vector<Row> rows = Rows;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return CompareRows(a, b, Key) < 0; });
    return rows;
}

Peer::Column ColumnOf(const QString& name, const QString& type, bool nullable, bool identity) {
    const Fernlot::FillType t = Fernlot::FillType::Parse(type);
    Peer::Column c;
    c.Name = name;
    c.Nullable = nullable;
    c.Identity = identity;
    c.Length = t.Length.value_or(Peer::Column::Max);
    c.Precision = t.Precision;
    c.Scale = t.Scale;
    static const std::map<QString, Peer::SqlType> types{
        {QStringLiteral("tinyint"), Peer::SqlType::TinyInt},
        {QStringLiteral("smallint"), Peer::SqlType::SmallInt},
        {QStringLiteral("int"), Peer::SqlType::Int},
        {QStringLiteral("bigint"), Peer::SqlType::BigInt},
        {QStringLiteral("bit"), Peer::SqlType::Bit},
        {QStringLiteral("decimal"), Peer::SqlType::Decimal},
        {QStringLiteral("numeric"), Peer::SqlType::Numeric},
        {QStringLiteral("money"), Peer::SqlType::Money},
        {QStringLiteral("smallmoney"), Peer::SqlType::SmallMoney},
        {QStringLiteral("float"), Peer::SqlType::Float},
        {QStringLiteral("real"), Peer::SqlType::Real},
        {QStringLiteral("date"), Peer::SqlType::Date},
        {QStringLiteral("time"), Peer::SqlType::Time},
        {QStringLiteral("datetime"), Peer::SqlType::DateTime},
        {QStringLiteral("datetime2"), Peer::SqlType::DateTime2},
        {QStringLiteral("smalldatetime"), Peer::SqlType::SmallDateTime},
        {QStringLiteral("datetimeoffset"), Peer::SqlType::DateTimeOffset},
        {QStringLiteral("char"), Peer::SqlType::Char},
        {QStringLiteral("varchar"), Peer::SqlType::VarChar},
        {QStringLiteral("nchar"), Peer::SqlType::NChar},
        {QStringLiteral("nvarchar"), Peer::SqlType::NVarChar},
        {QStringLiteral("binary"), Peer::SqlType::Binary},
        {QStringLiteral("varbinary"), Peer::SqlType::VarBinary},
        {QStringLiteral("uniqueidentifier"), Peer::SqlType::UniqueIdentifier},
        {QStringLiteral("xml"), Peer::SqlType::Xml},
    };
    const auto it = types.find(t.Name);
    if (it == types.end())
        throw std::invalid_argument("no peer type for " + type.toStdString());
    c.Type = it->second;
    return c;
}

void MemoryDatabase::Put(const QString& table, Table data) {
    std::lock_guard lock(mu_);
    committed_.Tables[table] = std::move(data);
}

void MemoryDatabase::PutTrigger(const QString& trigger, bool enabled) {
    std::lock_guard lock(mu_);
    committed_.Triggers[trigger] = enabled;
}

Database MemoryDatabase::Committed() const {
    std::lock_guard lock(mu_);
    Database db = committed_;
    for (const auto& [connection, session] : sessions_)
        if (session.Work && !db.Work)
            db.Work = session.Work;
    return db;
}

std::optional<Table> MemoryDatabase::CommittedTable(const QString& table) const {
    std::lock_guard lock(mu_);
    const auto it = committed_.Tables.find(table);
    if (it == committed_.Tables.end())
        return std::nullopt;
    return it->second;
}

bool MemoryDatabase::InTransaction() const {
    std::lock_guard lock(mu_);
    return std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return s.second.Transaction; });
}

bool MemoryDatabase::WaitForNoTransaction(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::none_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return s.second.Transaction; });
    });
}

std::optional<Peer::Reply> MemoryDatabase::Run(const Peer::Request& request) {
    std::lock_guard lock(mu_);
    Session& session = sessions_[request.Connection];
    if (request.Kind != Peer::RequestKind::Transaction)
        return Statement(request, session);
    switch (request.Transaction) {
    case Peer::TransactionRequest::Begin:
        if (!session.Transaction) {
            session.Transaction = true;
            session.WorkAtBegin = session.Work;
        }
        break;
    case Peer::TransactionRequest::Commit: Commit(session); break;
    case Peer::TransactionRequest::Rollback: Rollback(session); break;
    default: break;
    }
    return Peer::Reply();
}

void MemoryDatabase::Apply(int connection, const Peer::Reply& reply) {
    std::lock_guard lock(mu_);
    Session& session = sessions_[connection];
    for (const auto& step : reply.Steps) {
        const auto* t = std::get_if<Peer::TransactionStep>(&step);
        if (t && *t == Peer::TransactionStep::Commit)
            Commit(session);
        else if ((t && *t == Peer::TransactionStep::Rollback) || std::holds_alternative<Peer::DisconnectStep>(step))
            Rollback(session);
    }
}

void MemoryDatabase::End(int connection) {
    std::lock_guard lock(mu_);
    const auto it = sessions_.find(connection);
    if (it == sessions_.end())
        return;
    Rollback(it->second);
    sessions_.erase(it);
}

Table* MemoryDatabase::FindTable(Session& session, const QString& name) {
    return Find(session.Transaction, session.Tables, committed_.Tables, name);
}

bool* MemoryDatabase::FindTrigger(Session& session, const QString& name) {
    return Find(session.Transaction, session.Triggers, committed_.Triggers, name);
}

void MemoryDatabase::Commit(Session& session) {
    if (!session.Transaction)
        return;
    for (auto& [name, table] : session.Tables)
        committed_.Tables[name] = std::move(table);
    for (const auto& [name, enabled] : session.Triggers)
        committed_.Triggers[name] = enabled;
    session = Session{false, {}, {}, std::move(session.Work), std::nullopt};
    changed_.notify_all();
}

void MemoryDatabase::Rollback(Session& session) {
    if (!session.Transaction)
        return;
    session = Session{false, {}, {}, std::move(session.WorkAtBegin), std::nullopt};
    changed_.notify_all();
}

std::optional<Peer::Reply> MemoryDatabase::Statement(const Peer::Request& request, Session& session) {
    std::optional<Table>& workTable = session.Work;
    if (request.Kind == Peer::RequestKind::BulkLoad) {
        if (!workTable)
            return Failure(QStringLiteral("Invalid object name '#scramble'."));
        for (const Row& in : request.BulkRows) {
            Row row(workTable->Columns.size());
            for (size_t c = 0; c < request.BulkColumns.size(); ++c) {
                const int at = workTable->Find(request.BulkColumns[c].Name);
                if (at < 0)
                    return Failure(QStringLiteral("Unknown bulk column ") + request.BulkColumns[c].Name);
                row[size_t(at)] = Platform::IsNullOrAbsent(in[c]) ? RowValue() : in[c];
            }
            workTable->Rows.push_back(std::move(row));
        }
        return Peer::Reply().Count(int64_t(request.BulkRows.size()));
    }

    const QString sql = request.Sql;
    auto match = [&](const QString& pattern) {
        return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                  QRegularExpression::DotMatchesEverythingOption)
            .match(sql);
    };
    auto table = [&](const QString& name) { return FindTable(session, name); };

    if (sql == QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;"))
        return Peer::Reply();

    if (auto m = match(QStringLiteral("(DISABLE|ENABLE) TRIGGER (") + TableName + QStringLiteral(") ON (") + TableName +
                       QStringLiteral(");"));
        m.hasMatch()) {
        bool* enabled = FindTrigger(session, m.captured(2));
        if (!enabled || !table(m.captured(4)))
            return Failure(QStringLiteral("Cannot find the object ") + m.captured(2));
        *enabled = m.captured(1) == u"ENABLE";
        return Peer::Reply();
    }

    if (auto m =
            match(QStringLiteral("UPDATE (") + TableName + QStringLiteral(") SET (.*); SELECT ROWCOUNT_BIG\\(\\);"));
        m.hasMatch()) {
        Table* t = table(m.captured(1));
        if (!t)
            return Failure(QStringLiteral("Invalid object name ") + m.captured(1));
        static const QRegularExpression assignment(Name + QStringLiteral(R"( = (NULL|@v\d+))"));
        for (auto it = assignment.globalMatch(m.captured(3)); it.hasNext();) {
            const auto a = it.next();
            const int at = t->Find(Names(a.captured(1)).front());
            if (at < 0)
                return Failure(QStringLiteral("Invalid column name ") + a.captured(1));
            RowValue value;
            if (a.captured(2) != u"NULL") {
                const RowValue* given = ParameterOf(request, a.captured(2));
                if (!given)
                    return Failure(QStringLiteral("Must declare the scalar variable ") + a.captured(2));
                value = Platform::IsNullOrAbsent(*given) ? RowValue() : *given;
            }
            for (Row& row : t->Rows)
                row[size_t(at)] = value;
        }
        Peer::ResultSet count;
        count.Columns = {ColumnOf(QString(), QStringLiteral("bigint"))};
        count.Rows = {{int64_t(t->Rows.size())}};
        return Peer::Reply().Rows(count);
    }

    if (auto m =
            match(QStringLiteral("SELECT TOP \\(0\\) (.*) INTO #scramble FROM (") + TableName + QStringLiteral(");"));
        m.hasMatch()) {
        const Table* t = table(m.captured(2));
        if (!t)
            return Failure(QStringLiteral("Invalid object name ") + m.captured(2));
        if (workTable)
            return Failure(QStringLiteral("There is already an object named '#scramble' in the database."));
        Table made;
        for (const QString& name : Names(m.captured(1))) {
            const int at = t->Find(name);
            if (at < 0)
                return Failure(QStringLiteral("Invalid column name ") + name);
            made.Columns.push_back(t->Columns[size_t(at)]);
        }
        workTable = std::move(made);
        return Peer::Reply();
    }

    if (sql == QStringLiteral("SELECT TOP 0 * FROM #scramble;")) {
        if (!workTable)
            return Failure(QStringLiteral("Invalid object name '#scramble'."));
        Peer::ResultSet shape;
        shape.Columns = workTable->Columns;
        return Peer::Reply().Rows(shape);
    }

    if (sql.startsWith(QStringLiteral("INSERT BULK #scramble ")))
        return workTable ? Peer::Reply() : Failure(QStringLiteral("Invalid object name '#scramble'."));

    if (auto m = match(QStringLiteral("SELECT TOP \\(@rows\\) (.*) FROM (") + TableName +
                       QStringLiteral(")( WHERE .*)?( ORDER BY .*)?;"));
        m.hasMatch()) {
        const Table* t = table(m.captured(2));
        if (!t)
            return Failure(QStringLiteral("Invalid object name ") + m.captured(2));
        const RowValue* top = ParameterOf(request, QStringLiteral("@rows"));
        if (!top || !std::holds_alternative<int32_t>(*top))
            return Failure(QStringLiteral("Must declare the scalar variable @rows."));
        Peer::ResultSet set;
        std::vector<int> positions;
        for (const QString& name : Names(m.captured(1))) {
            const int at = t->Find(name);
            if (at < 0)
                return Failure(QStringLiteral("Invalid column name ") + name);
            positions.push_back(at);
            set.Columns.push_back(t->Columns[size_t(at)]);
        }
        Row after;
        if (!m.captured(4).isEmpty()) {
            for (size_t k = 0; k < t->Key.size(); ++k) {
                const RowValue* v = ParameterOf(request, QStringLiteral("@k") + QString::number(k));
                if (!v)
                    return Failure(QStringLiteral("Must declare the scalar variable @k") + QString::number(k));
                after.push_back(*v);
            }
        }
        for (const Row& row : t->Sorted()) {
            if (int64_t(set.Rows.size()) >= std::get<int32_t>(*top))
                break;
            if (!after.empty()) {
                // As in SQL, a comparison with a NULL start value is never true.
                int c = 0;
                for (size_t k = 0; k < t->Key.size() && c == 0; ++k)
                    c = Platform::IsNullOrAbsent(after[k]) ? -1 : CompareValues(row[size_t(t->Key[k])], after[k]);
                if (c <= 0)
                    continue;
            }
            Row out;
            for (int at : positions)
                out.push_back(Platform::IsNullOrAbsent(row[size_t(at)]) ? RowValue(Platform::DbNull{})
                                                                        : row[size_t(at)]);
            set.Rows.push_back(std::move(out));
        }
        return Peer::Reply().Rows(set);
    }

    if (auto m = match(QStringLiteral("UPDATE t SET (.*) FROM (") + TableName +
                       QStringLiteral(") AS t INNER JOIN #scramble AS s ON (.*); SELECT ROWCOUNT_BIG\\(\\);"));
        m.hasMatch()) {
        Table* t = table(m.captured(2));
        if (!t || !workTable)
            return Failure(QStringLiteral("Invalid object name ") + m.captured(2));
        std::vector<std::pair<int, int>> sets;  // table column <- work column
        static const QRegularExpression assignment(Name + QStringLiteral(" = s\\.") + Name);
        for (auto it = assignment.globalMatch(m.captured(1)); it.hasNext();) {
            const auto a = it.next();
            const QString target = Names(a.captured(1)).front();
            if (target != Names(a.captured(2)).front())
                return Failure(QStringLiteral("Mismatched assignment ") + a.captured(0));
            sets.emplace_back(t->Find(target), workTable->Find(target));
        }
        std::vector<std::pair<int, int>> on;
        static const QRegularExpression join(QStringLiteral("t\\.") + Name + QStringLiteral(" = s\\.") + Name);
        for (auto it = join.globalMatch(m.captured(4)); it.hasNext();) {
            const auto j = it.next();
            on.emplace_back(t->Find(Names(j.captured(1)).front()), workTable->Find(Names(j.captured(2)).front()));
        }
        for (const auto& [a, b] : sets)
            if (a < 0 || b < 0)
                return Failure(QStringLiteral("Invalid column name in ") + sql);
        // The work rows sorted by the join columns, found by binary search.
        std::vector<const Row*> sorted;
        for (const Row& w : workTable->Rows)
            sorted.push_back(&w);
        auto compare = [&](const Row& tableRow, const Row& workRow) {
            for (const auto& [a, b] : on)
                if (int c = CompareValues(tableRow[size_t(a)], workRow[size_t(b)]))
                    return c;
            return 0;
        };
        std::sort(sorted.begin(), sorted.end(), [&](const Row* x, const Row* y) {
            for (const auto& [a, b] : on)
                if (int c = CompareValues((*x)[size_t(b)], (*y)[size_t(b)]))
                    return c < 0;
            return false;
        });
        int64_t changed = 0;
        for (Row& row : t->Rows) {
            auto it = std::lower_bound(sorted.begin(), sorted.end(), &row,
                                       [&](const Row* w, const Row* r) { return compare(*r, *w) > 0; });
            if (it == sorted.end() || compare(row, **it) != 0)
                continue;
            // As in SQL, NULL equals nothing, not even NULL.
            if (std::any_of(on.begin(), on.end(), [&](const auto& j) {
                    return Platform::IsNullOrAbsent(row[size_t(j.first)]) ||
                           Platform::IsNullOrAbsent((**it)[size_t(j.second)]);
                }))
                continue;
            for (const auto& [a, b] : sets)
                row[size_t(a)] = (**it)[size_t(b)];
            ++changed;
        }
        Peer::ResultSet count;
        count.Columns = {ColumnOf(QString(), QStringLiteral("bigint"))};
        count.Rows = {{changed}};
        return Peer::Reply().Rows(count);
    }

    if (sql == QStringLiteral("DROP TABLE #scramble;")) {
        if (!workTable)
            return Failure(QStringLiteral("Cannot drop the table '#scramble'."));
        workTable.reset();
        return Peer::Reply();
    }

    if (auto m = match(QStringLiteral("SELECT \\* FROM (") + TableName + QStringLiteral(")(?: ORDER BY (.*))?;"));
        m.hasMatch()) {
        const Table* t = table(m.captured(1));
        if (!t)
            return Failure(QStringLiteral("Invalid object name ") + m.captured(1));
        std::vector<int> order = t->Key;
        if (m.hasCaptured(3)) {
            order.clear();
            for (const QString& name : Names(m.captured(3))) {
                const int at = t->Find(name);
                if (at < 0)
                    return Failure(QStringLiteral("Invalid column name ") + name);
                order.push_back(at);
            }
        }
        std::vector<Row> rows = t->Rows;
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return CompareRows(a, b, order) < 0; });
        return Peer::Reply().Rows(Peer::ResultSet{t->Columns, NullsAsDbNull(std::move(rows))});
    }

    return std::nullopt;
}

}  // namespace Vantrel::Testing::Scramble
