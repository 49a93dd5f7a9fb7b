#pragma once
// The forward-only reader of a command's results.

#include "Platform/Tds/TypeInfo.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <memory>
#include <stop_token>
#include <vector>

namespace Vantrel::Platform::Tds {

class Session;
class SqlCommand;

class SqlDataReader {
public:
    ~SqlDataReader();  // closes, reading the rest of the reply
    SqlDataReader(const SqlDataReader&) = delete;
    SqlDataReader& operator=(const SqlDataReader&) = delete;

    // Moves to the next row of the current result set.
    bool Read(std::stop_token stop);
    // Moves to the next result set, skipping what is left of this one.
    bool NextResult(std::stop_token stop);
    // Reads the rest of the reply. SqlException when it held errors.
    void Close(std::stop_token stop = {});
    bool IsClosed() const { return state_ == State::Closed; }

    int FieldCount() const;
    QString GetName(int i) const;
    QString GetDataTypeName(int i) const;
    // The first column whose name equals `name` ignoring case; std::out_of_range.
    int GetOrdinal(const QString& name) const;
    const ColumnMetadata& GetColumn(int i) const;

    bool IsDBNull(int i) const;
    // The value as read: DbNull for NULL.
    const RowValue& GetValue(int i) const;
    QString GetString(int i) const;
    bool GetBoolean(int i) const;
    uint8_t GetByte(int i) const;
    int16_t GetInt16(int i) const;
    int32_t GetInt32(int i) const;
    int64_t GetInt64(int i) const;
    Decimal GetDecimal(int i) const;
    float GetFloat(int i) const;
    double GetDouble(int i) const;
    DateTime GetDateTime(int i) const;
    DateTimeOffset GetDateTimeOffset(int i) const;
    TimeSpan GetTimeSpan(int i) const;
    Platform::Guid GetGuid(int i) const;
    QByteArray GetBytes(int i) const;

    // Rows changed by the statements read so far (SELECTs not counted), -1 when none.
    int64_t RecordsAffected() const { return recordsAffected_; }

private:
    friend class SqlCommand;
    enum class State { InSet, BetweenSets, Finished, Closed };
    SqlDataReader(Session& session, int timeout);
    void Start(const std::stop_token& stop);
    // The calls' work; the public calls settle their failures with the session.
    bool Advance(const std::stop_token& stop);
    bool MoveToNextResult(const std::stop_token& stop);
    void CloseReply(const std::stop_token& stop);
    // The reader has ended while its reply is still pending.
    bool Orphans() const;
    // A fresh time limit for a call of the caller's; a reader that serves one
    // ExecuteNonQuery or ExecuteScalar keeps the command's limit throughout.
    void StartCall(const std::stop_token& stop);
    void OnDone();
    void CountRows();
    // The reply has ended: false, or the reply's errors.
    bool Finish();
    void CheckRow(int i) const;
    template <typename T>
    const T& Get(int i, const char* kind) const;

    Session& session_;
    int timeout_;
    uint64_t reply_;  // the session's number of the reply this reader reads
    bool oneLimit_ = false;
    State state_ = State::BetweenSets;
    std::shared_ptr<const std::vector<ColumnMetadata>> columns_;
    bool hasRow_ = false;
    bool pendingMetadata_ = false;
    int64_t recordsAffected_ = -1;
};

}  // namespace Vantrel::Platform::Tds
