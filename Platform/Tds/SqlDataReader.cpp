#include "Platform/Tds/SqlDataReader.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Session.h"

#include <QScopedValueRollback>

namespace Vantrel::Platform::Tds {

SqlDataReader::SqlDataReader(Session& session, int timeout)
        : session_(session), timeout_(timeout), reply_(session.ReplyNumber()) {}

SqlDataReader::~SqlDataReader() {
    try {
        Close();
    } catch (...) {}
}

void SqlDataReader::Start(const std::stop_token& stop) {
    state_ = State::BetweenSets;
    try {
        MoveToNextResult(stop);
    } catch (...) {
        state_ = State::Closed;
        throw;
    }
}

void SqlDataReader::StartCall(const std::stop_token& stop) {
    session_.CheckStop(stop);
    if (!oneLimit_)
        session_.SetLimit(timeout_, stop);
}

void SqlDataReader::CountRows() { recordsAffected_ = session_.RowsChanged(); }

bool SqlDataReader::Orphans() const {
    const bool open = state_ == State::InSet || state_ == State::BetweenSets;
    return !open && session_.ReplyPending() && session_.ReplyNumber() == reply_;
}

void SqlDataReader::OnDone() {
    CountRows();
    if (session_.HasErrors()) {
        // Keep every error of the batch: read the rest, then report them all.
        session_.DrainReply();
        state_ = State::Finished;
        hasRow_ = false;
        session_.ThrowErrors();
    }
}

bool SqlDataReader::Finish() {
    state_ = State::Finished;
    if (session_.HasErrors())
        session_.ThrowErrors();
    return false;
}

bool SqlDataReader::Read(std::stop_token stop) {
    return session_.Guard([&] { return Advance(stop); }, [this] { return Orphans(); });
}

bool SqlDataReader::Advance(const std::stop_token& stop) {
    hasRow_ = false;
    if (state_ != State::InSet)
        return false;
    StartCall(stop);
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
        case Session::Token::End: return Finish();
        default: break;
        }
    }
}

bool SqlDataReader::NextResult(std::stop_token stop) {
    return session_.Guard([&] { return MoveToNextResult(stop); }, [this] { return Orphans(); });
}

bool SqlDataReader::MoveToNextResult(const std::stop_token& stop) {
    hasRow_ = false;
    if (state_ == State::Finished || state_ == State::Closed)
        return false;
    StartCall(stop);
    if (state_ == State::InSet) {
        {
            QScopedValueRollback skip(session_.SkipRows, true);
            while (Advance(stop)) {}
        }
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
                session_.ThrowErrors();
            }
            columns_ = session_.CurrentColumns();
            state_ = State::InSet;
            return true;
        case Session::Token::Done: OnDone(); break;
        case Session::Token::Row: ThrowProtocol(QStringLiteral("a row outside a result set"));
        case Session::Token::End: return Finish();
        default: break;
        }
    }
}

void SqlDataReader::Close(std::stop_token stop) {
    session_.Guard([&] { CloseReply(stop); }, [this] { return Orphans(); });
}

void SqlDataReader::CloseReply(const std::stop_token& stop) {
    if (state_ == State::Closed)
        return;
    hasRow_ = false;
    const State was = state_;
    state_ = State::Closed;
    if (was == State::Finished || !session_.ReplyPending())
        return;
    StartCall(stop);
    {
        QScopedValueRollback skip(session_.SkipRows, true);
        while (session_.Next() != Session::Token::End) {}
    }
    CountRows();
    if (session_.HasErrors())
        session_.ThrowErrors();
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
