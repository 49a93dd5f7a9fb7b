#include "Platform/Tds/ConnectionString.h"

#include "Platform/Tds/SqlErrors.h"

#include <QStringList>

namespace Vantrel::Platform::Tds {

namespace {

QString Normalise(QString key) {
    key = key.simplified().toLower();
    key.remove(QLatin1Char(' '));
    key.remove(QLatin1Char('_'));
    return key;
}

bool ParseBool(const QString& key, const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("sspi") ||
        v == QLatin1String("mandatory") || v == QLatin1String("strict"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("optional"))
        return false;
    throw TdsException(QStringLiteral("The connection setting %1 must be True or False, not \"%2\".").arg(key, value));
}

int ParseInt(const QString& key, const QString& value, int min, int max) {
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    if (!ok || v < min || v > max)
        throw TdsException(QStringLiteral("The connection setting %1 must be a whole number from %2 to %3, not \"%4\".")
                               .arg(key)
                               .arg(min)
                               .arg(max)
                               .arg(value));
    return v;
}

// Splits "a=b;c='d;e'" honouring single and double quotes (a quote doubled
// inside stands for itself).
QList<QPair<QString, QString>> Split(const QString& text) {
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        int eq = int(text.indexOf(QLatin1Char('='), i));
        if (eq < 0)
            throw TdsException(
                QStringLiteral("The connection text has a part without '=' near \"%1\".").arg(text.mid(i, 20)));
        QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('"'))) {
            const QChar quote = text[i++];
            for (;;) {
                if (i >= n)
                    throw TdsException(QStringLiteral("The connection text has a quote that is not closed."));
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            int end = int(text.indexOf(QLatin1Char(';'), i));
            if (end < 0)
                end = n;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        pairs.append({key, value});
    }
    return pairs;
}

QString Quote(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('\'')) && !value.contains(QLatin1Char('"')) &&
        value.trimmed() == value)
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

}  // namespace

SqlConnectionStringBuilder::SqlConnectionStringBuilder(const QString& text) {
    for (const auto& [rawKey, value] : Split(text)) {
        const QString key = Normalise(rawKey);
        if (key == QLatin1String("datasource") || key == QLatin1String("server") || key == QLatin1String("address") ||
            key == QLatin1String("addr") || key == QLatin1String("networkaddress"))
            DataSource = value;
        else if (key == QLatin1String("initialcatalog") || key == QLatin1String("database"))
            InitialCatalog = value;
        else if (key == QLatin1String("encrypt"))
            Encrypt = ParseBool(rawKey, value);
        else if (key == QLatin1String("trustservercertificate"))
            TrustServerCertificate = ParseBool(rawKey, value);
        else if (key == QLatin1String("integratedsecurity") || key == QLatin1String("trustedconnection"))
            IntegratedSecurity = ParseBool(rawKey, value);
        else if (key == QLatin1String("applicationname") || key == QLatin1String("app"))
            ApplicationName = value;
        else if (key == QLatin1String("connecttimeout") || key == QLatin1String("connectiontimeout") ||
                 key == QLatin1String("timeout"))
            ConnectTimeout = ParseInt(rawKey, value, 0, 2147483);
        else if (key == QLatin1String("commandtimeout"))
            CommandTimeout = ParseInt(rawKey, value, 0, 2147483);
        else if (key == QLatin1String("packetsize"))
            PacketSize = ParseInt(rawKey, value, 512, 32767);
        else if (key == QLatin1String("userid") || key == QLatin1String("uid") || key == QLatin1String("user"))
            UserId = value;
        else if (key == QLatin1String("currentlanguage") || key == QLatin1String("language"))
            CurrentLanguage = value;
        else if (key == QLatin1String("password") || key == QLatin1String("pwd") || key == QLatin1String("accesstoken"))
            throw TdsException(
                QStringLiteral("A password or token does not belong in the connection text. Give it to "
                               "the connection as a credential instead."));
        else if (key == QLatin1String("pooling") || key == QLatin1String("multipleactiveresultsets") ||
                 key == QLatin1String("persistsecurityinfo") || key == QLatin1String("multisubnetfailover"))
            continue;  // accepted and ignored: this client neither pools nor multiplexes
        else
            throw TdsException(
                QStringLiteral("The connection setting \"%1\" is not known. Remove it or check its spelling.")
                    .arg(rawKey));
    }
}

QString SqlConnectionStringBuilder::ToString() const {
    QStringList parts;
    auto add = [&](const QString& key, const QString& value) { parts << key + QLatin1Char('=') + Quote(value); };
    auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    if (!DataSource.isEmpty())
        add(QStringLiteral("Data Source"), DataSource);
    if (!InitialCatalog.isEmpty())
        add(QStringLiteral("Initial Catalog"), InitialCatalog);
    if (!UserId.isEmpty())
        add(QStringLiteral("User ID"), UserId);
    add(QStringLiteral("Encrypt"), flag(Encrypt));
    add(QStringLiteral("Trust Server Certificate"), flag(TrustServerCertificate));
    add(QStringLiteral("Integrated Security"), flag(IntegratedSecurity));
    if (!ApplicationName.isEmpty())
        add(QStringLiteral("Application Name"), ApplicationName);
    add(QStringLiteral("Connect Timeout"), QString::number(ConnectTimeout));
    if (CommandTimeout != 30)
        add(QStringLiteral("Command Timeout"), QString::number(CommandTimeout));
    if (PacketSize != 8000)
        add(QStringLiteral("Packet Size"), QString::number(PacketSize));
    if (!CurrentLanguage.isEmpty())
        add(QStringLiteral("Current Language"), CurrentLanguage);
    return parts.join(QLatin1Char(';'));
}

}  // namespace Vantrel::Platform::Tds
