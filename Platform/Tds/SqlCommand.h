#pragma once
// Commands: SQL batches, or sp_executesql when there are parameters. Their
// results are read with SqlDataReader.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Tds/SqlDataReader.h"
#include "Platform/Tds/SqlParameter.h"
#include "Platform/Tds/TypeInfo.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Platform::Tds {

class SqlCommand {
public:
    explicit SqlCommand(SqlConnection& connection, QString commandText = {}, SqlTransaction* transaction = nullptr);

    QString CommandText;
    int CommandTimeout;  // seconds, 0 none; the connection's Command Timeout at first
    SqlTransaction* Transaction = nullptr;
    // A deque, so that the parameter Add hands out stays where it is while
    // more are added.
    std::deque<SqlParameter> Parameters;

    // Adds a parameter and gives it back to be filled in; it stays valid as
    // long as the command.
    SqlParameter& AddWithValue(const QString& name, RowValue value);
    SqlParameter& Add(const QString& name, SqlDbType type, int size = 0);

    // The sum of the rows the statements changed, -1 when none reported. The
    // command's time-out covers the whole call.
    int64_t ExecuteNonQuery(std::stop_token stop);
    // The first column of the first row of the first result set; absent
    // (std::monostate) when there is none. The command's time-out covers the
    // whole call.
    RowValue ExecuteScalar(std::stop_token stop);
    // The reader is positioned on the first result set (if any); it must be
    // closed (or destroyed) before the connection runs anything else.
    std::unique_ptr<SqlDataReader> ExecuteReader(std::stop_token stop);

private:
    void Send(std::stop_token stop);
    std::unique_ptr<SqlDataReader> Execute(std::stop_token stop, bool oneLimit);
    SqlConnection& connection_;
};

}  // namespace Vantrel::Platform::Tds
