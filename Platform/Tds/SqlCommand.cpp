#include "Platform/Tds/SqlCommand.h"

#include "Platform/Tds/Login.h"
#include "Platform/Tds/Session.h"

#include <QRegularExpression>

namespace Vantrel::Platform::Tds {

namespace {

constexpr uint16_t CurCmdSelect = 0xC1;
constexpr uint16_t ProcExecuteSql = 10;

QString ParameterName(const QString& name) {
    QString n = name.startsWith(QLatin1Char('@')) ? name : QLatin1Char('@') + name;
    bool ok = n.size() >= 2 && n.size() <= 128;
    for (int i = 1; ok && i < n.size(); ++i) {
        const QChar c = n[i];
        ok = c.isLetterOrNumber() || c == QLatin1Char('_') ||
             (i > 1 && (c == QLatin1Char('@') || c == QLatin1Char('#') || c == QLatin1Char('$')));
    }
    if (!ok || n[1].isDigit())
        throw std::invalid_argument(
            ("The parameter name \"" + name + "\" is not a valid SQL parameter name.").toStdString());
    return n;
}

void WritePlpText(ByteWriter& out, const QString& text) {
    out.U64(uint64_t(text.size()) * 2);
    if (!text.isEmpty()) {
        out.U32(uint32_t(text.size()) * 2);
        out.Utf16(text);
    }
    out.U32(0);
}

}  // namespace

TypeInfo ParameterTypeOf(const SqlParameter& p, const Collation& collation) {
    if (!p.DbType)
        return ParameterType(p.Value, collation);
    TypeInfo t;
    const int size = p.Size;
    auto length = [&](int defaultSize, int maxUnits, int unitBytes) -> uint32_t {
        if (size < 0 || size > maxUnits)
            return 0xFFFF;
        int units = size > 0 ? size : defaultSize;
        return uint32_t(units * unitBytes);
    };
    auto valueUnits = [&](bool text) {
        if (text && std::holds_alternative<QString>(p.Value))
            return std::max<int>(1, int(std::get<QString>(p.Value).size()));
        if (!text && std::holds_alternative<QByteArray>(p.Value))
            return std::max<int>(1, int(std::get<QByteArray>(p.Value).size()));
        return 1;
    };
    const uint8_t timeScale = p.Scale ? std::min<uint8_t>(p.Scale, 7) : 7;
    switch (*p.DbType) {
    case SqlDbType::BigInt:
        t.Type = TdsType::IntN;
        t.MaxLength = 8;
        break;
    case SqlDbType::Int:
        t.Type = TdsType::IntN;
        t.MaxLength = 4;
        break;
    case SqlDbType::SmallInt:
        t.Type = TdsType::IntN;
        t.MaxLength = 2;
        break;
    case SqlDbType::TinyInt:
        t.Type = TdsType::IntN;
        t.MaxLength = 1;
        break;
    case SqlDbType::Bit:
        t.Type = TdsType::BitN;
        t.MaxLength = 1;
        break;
    case SqlDbType::Decimal:
        t.Type = TdsType::DecimalN;
        t.Precision = p.Precision ? std::min<uint8_t>(p.Precision, 38) : 38;
        t.Scale = std::min(p.Scale, t.Precision);
        t.MaxLength = 17;
        break;
    case SqlDbType::Money:
        t.Type = TdsType::MoneyN;
        t.MaxLength = 8;
        break;
    case SqlDbType::SmallMoney:
        t.Type = TdsType::MoneyN;
        t.MaxLength = 4;
        break;
    case SqlDbType::Float:
        t.Type = TdsType::FltN;
        t.MaxLength = 8;
        break;
    case SqlDbType::Real:
        t.Type = TdsType::FltN;
        t.MaxLength = 4;
        break;
    case SqlDbType::Date: t.Type = TdsType::DateN; break;
    case SqlDbType::Time:
        t.Type = TdsType::TimeN;
        t.Scale = timeScale;
        break;
    case SqlDbType::DateTime:
        t.Type = TdsType::DateTimeN;
        t.MaxLength = 8;
        break;
    case SqlDbType::SmallDateTime:
        t.Type = TdsType::DateTimeN;
        t.MaxLength = 4;
        break;
    case SqlDbType::DateTime2:
        t.Type = TdsType::DateTime2N;
        t.Scale = timeScale;
        break;
    case SqlDbType::DateTimeOffset:
        t.Type = TdsType::DateTimeOffsetN;
        t.Scale = timeScale;
        break;
    case SqlDbType::UniqueIdentifier:
        t.Type = TdsType::GuidN;
        t.MaxLength = 16;
        break;
    case SqlDbType::Char:
        t.Type = TdsType::BigChar;
        t.MaxLength = uint32_t(size > 0 ? size : valueUnits(true));
        t.Collation = collation;
        break;
    case SqlDbType::VarChar:
        t.Type = TdsType::BigVarChar;
        t.MaxLength = length(8000, 8000, 1);
        t.Collation = collation;
        break;
    case SqlDbType::Text:
        t.Type = TdsType::BigVarChar;
        t.MaxLength = 0xFFFF;
        t.Collation = collation;
        break;
    case SqlDbType::NChar:
        t.Type = TdsType::NChar;
        t.MaxLength = uint32_t(2 * (size > 0 ? size : valueUnits(true)));
        t.Collation = collation;
        break;
    case SqlDbType::NVarChar:
        t.Type = TdsType::NVarChar;
        t.MaxLength = length(4000, 4000, 2);
        t.Collation = collation;
        break;
    case SqlDbType::NText:
        t.Type = TdsType::NVarChar;
        t.MaxLength = 0xFFFF;
        t.Collation = collation;
        break;
    case SqlDbType::Binary:
        t.Type = TdsType::BigBinary;
        t.MaxLength = uint32_t(size > 0 ? size : valueUnits(false));
        break;
    case SqlDbType::VarBinary:
        t.Type = TdsType::BigVarBinary;
        t.MaxLength = length(8000, 8000, 1);
        break;
    case SqlDbType::Image:
        t.Type = TdsType::BigVarBinary;
        t.MaxLength = 0xFFFF;
        break;
    case SqlDbType::Xml:
        t.Type = TdsType::Xml;
        t.MaxLength = 0xFFFF;
        break;
    }
    if ((t.Type == TdsType::BigChar || t.Type == TdsType::BigBinary) && t.MaxLength > 8000)
        t.MaxLength = 8000;
    if (t.Type == TdsType::NChar && t.MaxLength > 8000)
        t.MaxLength = 8000;
    return t;
}

// ---- SqlCommand -------------------------------------------------------------

SqlCommand::SqlCommand(SqlConnection& connection, QString commandText, SqlTransaction* transaction)
        : CommandText(std::move(commandText)),
          CommandTimeout(connection.Settings().CommandTimeout),
          Transaction(transaction),
          connection_(connection) {}

SqlParameter& SqlCommand::AddWithValue(const QString& name, RowValue value) {
    SqlParameter p;
    p.ParameterName = name;
    p.Value = std::move(value);
    Parameters.push_back(std::move(p));
    return Parameters.back();
}

SqlParameter& SqlCommand::Add(const QString& name, SqlDbType type, int size) {
    SqlParameter p;
    p.ParameterName = name;
    p.DbType = type;
    p.Size = size;
    Parameters.push_back(std::move(p));
    return Parameters.back();
}

void SqlCommand::Send(std::stop_token stop) {
    if (CommandText.trimmed().isEmpty())
        throw InvalidOperationException(QStringLiteral("The command has no text. Give it the SQL to run."));
    if (Transaction) {
        if (&Transaction->Connection() != &connection_)
            throw InvalidOperationException(QStringLiteral("The command's transaction belongs to another connection."));
        if (!Transaction->IsActive())
            throw TransactionCompletedException(
                QStringLiteral("The command's transaction has already ended, so the "
                               "command was not run. Start a new transaction."));
    }
    Session& s = connection_.Engine();
    // Names and types are checked before anything is sent.
    std::vector<QString> names;
    std::vector<TypeInfo> types;
    QString definitions;
    for (const SqlParameter& p : Parameters) {
        names.push_back(ParameterName(p.ParameterName));
        types.push_back(ParameterTypeOf(p, s.DefaultCollation()));
        if (!definitions.isEmpty())
            definitions += QLatin1Char(',');
        definitions += names.back() + QLatin1Char(' ') + TypeDeclaration(types.back());
    }
    ByteWriter body;
    uint8_t type;
    if (Parameters.empty()) {
        type = PacketType::SqlBatch;
        body.Utf16(CommandText);
    } else {
        type = PacketType::Rpc;
        body.U16(0xFFFF);
        body.U16(ProcExecuteSql);
        body.U16(0);
        TypeInfo text;
        text.Type = TdsType::NVarChar;
        text.MaxLength = 0xFFFF;
        text.Collation = s.DefaultCollation();
        for (const QString* value : {&CommandText, &definitions}) {
            body.U8(0);  // unnamed
            body.U8(0);  // input
            WriteTypeInfo(body, text);
            WritePlpText(body, *value);
        }
        for (size_t i = 0; i < Parameters.size(); ++i) {
            body.BVarChar(names[i]);
            body.U8(0);
            WriteTypeInfo(body, types[i]);
            WriteValue(body, types[i], Parameters[i].Value, s.Codecs(), QStringLiteral("parameter ") + names[i]);
        }
    }
    MessageWriter w = s.BeginRequest(type, CommandTimeout, std::move(stop));
    w.Append(body.Bytes());
    w.Finish();
    s.RequestSent();
}

int SqlCommand::ExecuteNonQuery(std::stop_token stop) {
    auto reader = ExecuteReader(stop);
    reader->Close(stop);
    return reader->RecordsAffected();
}

RowValue SqlCommand::ExecuteScalar(std::stop_token stop) {
    auto reader = ExecuteReader(stop);
    RowValue result;
    if (reader->FieldCount() > 0 && reader->Read(stop))
        result = reader->GetValue(0);
    reader->Close(stop);
    return result;
}

std::unique_ptr<SqlDataReader> SqlCommand::ExecuteReader(std::stop_token stop) {
    Send(stop);
    std::unique_ptr<SqlDataReader> reader(new SqlDataReader(connection_.Engine(), CommandTimeout));
    reader->Start(std::move(stop));
    return reader;
}

// ---- SqlDataReader ----------------------------------------------------------

SqlDataReader::SqlDataReader(Session& session, int timeout) : session_(session), timeout_(timeout) {}

SqlDataReader::~SqlDataReader() {
    try {
        Close();
    } catch (...) {}
}

void SqlDataReader::Start(std::stop_token stop) {
    state_ = State::BetweenSets;
    try {
        NextResult(std::move(stop));
    } catch (...) {
        state_ = State::Closed;
        throw;
    }
}

void SqlDataReader::OnDone() {
    const DoneToken& d = session_.LastDone();
    if (d.HasCount() && d.Command != CurCmdSelect)
        recordsAffected_ = (recordsAffected_ < 0 ? 0 : recordsAffected_) + int64_t(d.RowCount);
    if (session_.HasErrors()) {
        // Keep every error of the batch: read the rest, then report them all.
        session_.DrainReply();
        state_ = State::Finished;
        hasRow_ = false;
        throw SqlException(session_.TakeErrors());
    }
}

bool SqlDataReader::Read(std::stop_token stop) {
    hasRow_ = false;
    if (state_ != State::InSet)
        return false;
    session_.CheckStop(stop);
    session_.SetLimit(timeout_, stop);
    for (;;) {
        switch (session_.Next()) {
        case Session::Token::Row: hasRow_ = true; return true;
        case Session::Token::Done:
            state_ = State::BetweenSets;
            OnDone();
            return false;
        case Session::Token::Metadata:
            pendingMetadata_ = true;
            state_ = State::BetweenSets;
            return false;
        case Session::Token::End:
            state_ = State::Finished;
            if (session_.HasErrors())
                throw SqlException(session_.TakeErrors());
            return false;
        default: break;
        }
    }
}

bool SqlDataReader::NextResult(std::stop_token stop) {
    hasRow_ = false;
    if (state_ == State::Finished || state_ == State::Closed)
        return false;
    session_.CheckStop(stop);
    session_.SetLimit(timeout_, stop);
    if (state_ == State::InSet) {
        session_.SkipRows = true;
        try {
            while (Read(stop)) {}
        } catch (...) {
            session_.SkipRows = false;
            throw;
        }
        session_.SkipRows = false;
        if (state_ == State::Finished)
            return false;
    }
    if (pendingMetadata_) {
        pendingMetadata_ = false;
        columns_ = session_.CurrentColumns();
        state_ = State::InSet;
        return true;
    }
    for (;;) {
        switch (session_.Next()) {
        case Session::Token::Metadata:
            if (session_.HasErrors()) {
                // A statement failed before this result set began.
                session_.DrainReply();
                state_ = State::Finished;
                throw SqlException(session_.TakeErrors());
            }
            columns_ = session_.CurrentColumns();
            state_ = State::InSet;
            return true;
        case Session::Token::Done: OnDone(); break;
        case Session::Token::Row: ThrowProtocol(QStringLiteral("a row outside a result set"));
        case Session::Token::End:
            state_ = State::Finished;
            if (session_.HasErrors())
                throw SqlException(session_.TakeErrors());
            return false;
        default: break;
        }
    }
}

void SqlDataReader::Close(std::stop_token stop) {
    if (state_ == State::Closed)
        return;
    hasRow_ = false;
    const State was = state_;
    state_ = State::Closed;
    if (was == State::Finished || !session_.ReplyPending())
        return;
    session_.CheckStop(stop);
    session_.SetLimit(timeout_, stop);
    session_.SkipRows = true;
    try {
        for (;;) {
            Session::Token t = session_.Next();
            if (t == Session::Token::End)
                break;
            if (t == Session::Token::Done) {
                const DoneToken& d = session_.LastDone();
                if (d.HasCount() && d.Command != CurCmdSelect)
                    recordsAffected_ = (recordsAffected_ < 0 ? 0 : recordsAffected_) + int64_t(d.RowCount);
            }
        }
    } catch (...) {
        session_.SkipRows = false;
        throw;
    }
    session_.SkipRows = false;
    if (session_.HasErrors())
        throw SqlException(session_.TakeErrors());
}

int SqlDataReader::FieldCount() const { return columns_ ? int(columns_->size()) : 0; }

const ColumnMetadata& SqlDataReader::GetColumn(int i) const {
    if (!columns_ || i < 0 || i >= int(columns_->size()))
        throw std::out_of_range("The column index is outside the result set.");
    return (*columns_)[size_t(i)];
}

QString SqlDataReader::GetName(int i) const { return GetColumn(i).Name; }

QString SqlDataReader::GetDataTypeName(int i) const {
    const auto& c = GetColumn(i);
    return TypeName(c.Type, c.UserType);
}

int SqlDataReader::GetOrdinal(const QString& name) const {
    if (columns_)
        for (size_t i = 0; i < columns_->size(); ++i)
            if ((*columns_)[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
    throw std::out_of_range(name.toStdString());
}

void SqlDataReader::CheckRow(int i) const {
    if (!hasRow_)
        throw InvalidOperationException(QStringLiteral("There is no current row. Call Read first."));
    GetColumn(i);
}

bool SqlDataReader::IsDBNull(int i) const {
    CheckRow(i);
    return IsNullOrAbsent(session_.CurrentRow()[size_t(i)]);
}

const RowValue& SqlDataReader::GetValue(int i) const {
    CheckRow(i);
    return session_.CurrentRow()[size_t(i)];
}

template <typename T>
const T& SqlDataReader::Get(int i, const char* kind) const {
    const RowValue& v = GetValue(i);
    if (const T* p = std::get_if<T>(&v))
        return *p;
    if (IsNullOrAbsent(v))
        throw InvalidCastException(
            QStringLiteral("Column %1 (%2) is NULL in this row; test it with IsDBNull first.").arg(i).arg(GetName(i)));
    throw InvalidCastException(QStringLiteral("Column %1 (%2) holds %3 values, not %4.")
                                   .arg(i)
                                   .arg(GetName(i), GetDataTypeName(i), QString::fromLatin1(kind)));
}

QString SqlDataReader::GetString(int i) const { return Get<QString>(i, "text"); }
bool SqlDataReader::GetBoolean(int i) const { return Get<bool>(i, "bit"); }
uint8_t SqlDataReader::GetByte(int i) const { return Get<uint8_t>(i, "tinyint"); }
int16_t SqlDataReader::GetInt16(int i) const { return Get<int16_t>(i, "smallint"); }
int32_t SqlDataReader::GetInt32(int i) const { return Get<int32_t>(i, "int"); }
int64_t SqlDataReader::GetInt64(int i) const { return Get<int64_t>(i, "bigint"); }
Decimal SqlDataReader::GetDecimal(int i) const { return Get<Decimal>(i, "decimal"); }
float SqlDataReader::GetFloat(int i) const { return Get<float>(i, "real"); }
double SqlDataReader::GetDouble(int i) const { return Get<double>(i, "float"); }
DateTime SqlDataReader::GetDateTime(int i) const { return Get<DateTime>(i, "date-time"); }
DateTimeOffset SqlDataReader::GetDateTimeOffset(int i) const { return Get<DateTimeOffset>(i, "datetimeoffset"); }
TimeSpan SqlDataReader::GetTimeSpan(int i) const { return Get<TimeSpan>(i, "time"); }
Platform::Guid SqlDataReader::GetGuid(int i) const { return Get<Platform::Guid>(i, "uniqueidentifier"); }
QByteArray SqlDataReader::GetBytes(int i) const { return Get<QByteArray>(i, "binary"); }

}  // namespace Vantrel::Platform::Tds
