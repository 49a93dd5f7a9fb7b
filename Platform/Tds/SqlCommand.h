#pragma once
// Commands (SQL batches, or sp_executesql when there are parameters) and the
// forward-only reader of their results.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Tds/TypeInfo.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Platform::Tds {

enum class SqlDbType {
    BigInt,
    Binary,
    Bit,
    Char,
    Date,
    DateTime,
    DateTime2,
    DateTimeOffset,
    Decimal,
    Float,
    Image,
    Int,
    Money,
    NChar,
    NText,
    NVarChar,
    Real,
    SmallDateTime,
    SmallInt,
    SmallMoney,
    Text,
    Time,
    TinyInt,
    UniqueIdentifier,
    VarBinary,
    VarChar,
    Xml,
};

struct SqlParameter {
    QString ParameterName;  // "@name" ('@' is added when missing)
    RowValue Value;         // absent or DbNull send NULL
    // The SQL type; when absent it follows from the value (see ParameterType).
    std::optional<SqlDbType> DbType;
    int Size = 0;           // characters or bytes; -1 for (max); 0 default
    uint8_t Precision = 0;  // decimal: 0 gives 38
    uint8_t Scale = 0;      // decimal; time/datetime2/datetimeoffset (0 gives 7)
};

class SqlDataReader;

class SqlCommand {
public:
    explicit SqlCommand(SqlConnection& connection, QString commandText = {}, SqlTransaction* transaction = nullptr);

    QString CommandText;
    int CommandTimeout;  // seconds, 0 none; the connection's Command Timeout at first
    SqlTransaction* Transaction = nullptr;
    std::vector<SqlParameter> Parameters;

    SqlParameter& AddWithValue(const QString& name, RowValue value);
    SqlParameter& Add(const QString& name, SqlDbType type, int size = 0);

    // The sum of the rows the statements changed, -1 when none reported.
    int ExecuteNonQuery(std::stop_token stop);
    // The first column of the first row of the first result set; absent
    // (std::monostate) when there is none.
    RowValue ExecuteScalar(std::stop_token stop);
    // The reader is positioned on the first result set (if any); it must be
    // closed (or destroyed) before the connection runs anything else.
    std::unique_ptr<SqlDataReader> ExecuteReader(std::stop_token stop);

private:
    void Send(std::stop_token stop);
    SqlConnection& connection_;
};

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
    int RecordsAffected() const { return int(recordsAffected_); }

private:
    friend class SqlCommand;
    enum class State { InSet, BetweenSets, Finished, Closed };
    SqlDataReader(Session& session, int timeout);
    void Start(std::stop_token stop);
    void OnDone();
    void CheckRow(int i) const;
    template <typename T>
    const T& Get(int i, const char* kind) const;

    Session& session_;
    int timeout_;
    State state_ = State::BetweenSets;
    std::shared_ptr<const std::vector<ColumnMetadata>> columns_;
    bool hasRow_ = false;
    bool pendingMetadata_ = false;
    int64_t recordsAffected_ = -1;
};

// The TYPE_INFO a parameter is sent with.
TypeInfo ParameterTypeOf(const SqlParameter& parameter, const Collation& collation);

}  // namespace Vantrel::Platform::Tds
