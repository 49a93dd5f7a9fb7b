#pragma once
// Connection settings and their text form ("Key=Value;..."), with the usual
// SQL Server keywords and synonyms. Passwords and tokens are never part of
// it: they reach the connection as a credential or through a callback.

#include <QString>

namespace Vantrel::Platform::Tds {

class SqlConnectionStringBuilder {
public:
    SqlConnectionStringBuilder() = default;
    // TdsException for an unknown keyword, a value of the wrong form, or a
    // password/token keyword (which this client never takes from text).
    explicit SqlConnectionStringBuilder(const QString& connectionString);

    QString DataSource;      // "Data Source", "Server", "Address", "Addr"
    QString InitialCatalog;  // "Initial Catalog", "Database"
    // "Encrypt": only mandatory encryption is offered ("True", "Mandatory",
    // "Yes", "Strict"); "False"/"Optional" still encrypts (see ToString).
    bool Encrypt = true;
    bool TrustServerCertificate = false;  // "Trust Server Certificate", "TrustServerCertificate"
    bool IntegratedSecurity = false;      // "Integrated Security", "Trusted_Connection"
    QString ApplicationName;              // "Application Name", "App"
    int ConnectTimeout = 15;              // "Connect Timeout", "Connection Timeout", "Timeout"; seconds, 0 none
    int CommandTimeout = 30;              // "Command Timeout"; default for commands, seconds, 0 none
    int PacketSize = 8000;                // "Packet Size", 512..32767
    QString UserId;                       // "User ID", "UID", "User"
    QString CurrentLanguage;              // "Current Language", "Language"

    // "Data Source=...;Initial Catalog=...;Encrypt=True;Trust Server
    // Certificate=False;Integrated Security=False;Application Name=...;
    // Connect Timeout=..." with values quoted where they need it.
    QString ToString() const;
    QString ConnectionString() const { return ToString(); }
};

}  // namespace Vantrel::Platform::Tds
