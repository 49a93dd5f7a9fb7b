#include "Platform/Tds/SqlCommand.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Session.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueCodec.h"

namespace Vantrel::Platform::Tds {

namespace {

constexpr size_t LongestParameterName = 128;

QString ParameterName(const QString& name) {
    const QString n = name.startsWith(QLatin1Char('@')) ? name : QLatin1Char('@') + name;
    bool ok = n.size() >= 2 && size_t(n.size()) <= LongestParameterName;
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

// The RPC of sp_executesql: statement, parameter declarations, then the parameters.
ByteWriter ExecuteSqlCall(const QString& statement, const std::deque<SqlParameter>& parameters, Session& s) {
    // Names and types are checked before anything is sent.
    std::vector<QString> names;
    std::vector<TypeInfo> types;
    QString declarations;
    for (const SqlParameter& p : parameters) {
        names.push_back(ParameterName(p.ParameterName));
        types.push_back(ParameterTypeOf(p, s.DefaultCollation()));
        if (!declarations.isEmpty())
            declarations += QLatin1Char(',');
        declarations += names.back() + QLatin1Char(' ') + TypeDeclaration(types.back());
    }
    ByteWriter body;
    body.U16(0xFFFF);  // a procedure given by number
    body.U16(Code(ProcedureId::ExecuteSql));
    body.U16(0);  // option flags
    TypeInfo text;
    text.Type = TdsType::NVarChar;
    text.MaxLength = 0xFFFF;
    text.Collation = s.DefaultCollation();
    for (const QString* value : {&statement, static_cast<const QString*>(&declarations)}) {
        body.U8(0);  // unnamed
        body.U8(0);  // input
        WriteTypeInfo(body, text);
        WritePlpText(body, *value);
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        body.BVarChar(names[i]);
        body.U8(0);  // input
        WriteTypeInfo(body, types[i]);
        WriteValue(body, types[i], parameters[i].Value, s.Codecs(), QStringLiteral("parameter ") + names[i]);
    }
    return body;
}

}  // namespace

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
                QStringLiteral("The command's transaction has already ended, so the command was not run. Start a new "
                               "transaction."));
    }
    Session& s = connection_.Engine();
    ByteWriter body;
    PacketType type = PacketType::SqlBatch;
    if (Parameters.empty()) {
        body.Utf16(CommandText);
    } else {
        type = PacketType::Rpc;
        body = ExecuteSqlCall(CommandText, Parameters, s);
    }
    MessageWriter w = s.BeginRequest(type, CommandTimeout, std::move(stop));
    w.Append(body.Bytes());
    w.Finish();
    s.RequestSent();
}

std::unique_ptr<SqlDataReader> SqlCommand::Execute(std::stop_token stop, bool oneLimit) {
    Send(stop);
    std::unique_ptr<SqlDataReader> reader(new SqlDataReader(connection_.Engine(), CommandTimeout));
    reader->oneLimit_ = oneLimit;
    reader->Start(std::move(stop));
    return reader;
}

// Each call settles its failure with the session once its reader, closed or
// destroyed, has done with the reply.
int64_t SqlCommand::ExecuteNonQuery(std::stop_token stop) {
    return connection_.Engine().Guard([&] {
        auto reader = Execute(stop, true);
        reader->Close(stop);
        return reader->RecordsAffected();
    });
}

RowValue SqlCommand::ExecuteScalar(std::stop_token stop) {
    return connection_.Engine().Guard([&] {
        auto reader = Execute(stop, true);
        RowValue result;
        if (reader->FieldCount() > 0 && reader->Read(stop))
            result = reader->GetValue(0);
        reader->Close(stop);
        return result;
    });
}

std::unique_ptr<SqlDataReader> SqlCommand::ExecuteReader(std::stop_token stop) {
    return connection_.Engine().Guard([&] { return Execute(stop, false); });
}

}  // namespace Vantrel::Platform::Tds
