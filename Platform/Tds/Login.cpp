#include "Platform/Tds/Login.h"

#include <QRegularExpression>
#include <QStringList>

namespace Vantrel::Platform::Tds {

ServerAddress ParseDataSource(const QString& dataSource) {
    QString text = dataSource.trimmed();
    if (text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        text = text.mid(4).trimmed();
    if (text.isEmpty())
        throw TdsException(QStringLiteral("The connection names no server. Give a server name."));
    ServerAddress a;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const uint port = text.mid(comma + 1).trimmed().toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            throw TdsException(QStringLiteral("The port in the server name %1 is not a number from 1 to 65535. "
                                              "Write the server as host,port.")
                                   .arg(dataSource));
        a.Port = uint16_t(port);
        text = text.left(comma).trimmed();
    }
    const int slash = text.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        a.Instance = text.mid(slash + 1).trimmed();
        text = text.left(slash).trimmed();
    }
    if (text == QLatin1String(".") || text.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("localhost");
    if (text.isEmpty())
        throw TdsException(QStringLiteral("The server name %1 names no host. Give a host name.").arg(dataSource));
    a.Host = text;
    return a;
}

QByteArray BrowserRequest(const QString& instance) {
    QByteArray r;
    r.append(char(0x04));  // CLNT_UCAST_INST
    r.append(instance.toLocal8Bit());
    r.append('\0');
    return r;
}

std::optional<uint16_t> BrowserTcpPort(const QByteArray& reply, const QString& instance) {
    if (reply.size() < 3 || uint8_t(reply[0]) != 0x05)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(reply.mid(3));
    // ServerName;x;InstanceName;y;IsClustered;No;Version;z;tcp;1433;;
    for (const QString& record : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(QLatin1Char(';'));
        bool nameMatches = false;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                nameMatches = parts[i + 1].compare(instance, Qt::CaseInsensitive) == 0;
        }
        if (!nameMatches)
            continue;
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                uint port = parts[i + 1].toUInt(&ok);
                if (ok && port > 0 && port <= 65535)
                    return uint16_t(port);
            }
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> BuildPrelogin(bool fedAuth) {
    struct Option {
        uint8_t Token;
        std::vector<uint8_t> Data;
    };
    std::vector<Option> options = {
        {0x00, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},  // client version 1.0.0.0
        {0x01, {Encryption::On}},
        {0x02, {0x00}},                    // no instance name
        {0x03, {0x00, 0x00, 0x00, 0x00}},  // thread id
        {0x04, {0x00}},                    // no MARS
    };
    if (fedAuth)
        options.push_back({0x06, {0x01}});
    ByteWriter w;
    uint16_t offset = uint16_t(options.size() * 5 + 1);
    for (const auto& o : options) {
        w.U8(o.Token);
        w.U16BE(offset);
        w.U16BE(uint16_t(o.Data.size()));
        offset = uint16_t(offset + o.Data.size());
    }
    w.U8(0xFF);
    for (const auto& o : options)
        w.Raw(o.Data.data(), o.Data.size());
    return std::move(w.Bytes());
}

PreloginReply ParsePrelogin(const std::vector<uint8_t>& p) {
    PreloginReply r;
    size_t i = 0;
    bool sawEncryption = false;
    while (true) {
        if (i >= p.size())
            ThrowProtocol(QStringLiteral("a PRELOGIN reply without its end marker"));
        uint8_t token = p[i];
        if (token == 0xFF)
            break;
        if (i + 5 > p.size())
            ThrowProtocol(QStringLiteral("a cut PRELOGIN option"));
        size_t offset = size_t(p[i + 1]) << 8 | p[i + 2];
        size_t length = size_t(p[i + 3]) << 8 | p[i + 4];
        if (offset + length > p.size())
            ThrowProtocol(QStringLiteral("a PRELOGIN option outside the reply"));
        const uint8_t* d = p.data() + offset;
        switch (token) {
        case 0x00:
            if (length >= 4)
                r.Version = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
            break;
        case 0x01:
            if (length < 1)
                ThrowProtocol(QStringLiteral("an empty ENCRYPTION option"));
            r.Encryption = d[0];
            sawEncryption = true;
            break;
        case 0x06:
            if (length >= 1)
                r.FedAuthRequired = d[0] == 0x01;
            break;
        case 0x07:
            if (length != 32)
                ThrowProtocol(QStringLiteral("a PRELOGIN nonce of %1 bytes").arg(length));
            r.Nonce = QByteArray(reinterpret_cast<const char*>(d), 32);
            break;
        default: break;
        }
        i += 5;
    }
    if (!sawEncryption)
        r.Encryption = Encryption::NotSupported;
    return r;
}

uint8_t ScramblePasswordByte(uint8_t b) { return uint8_t(((b << 4) | (b >> 4)) ^ 0xA5); }

std::vector<uint8_t> BuildLogin7(const Login7Request& q) {
    constexpr size_t FixedSize = 94;
    ByteWriter w;
    w.Bytes().resize(FixedSize, 0);
    ByteWriter data;  // variable part, placed after the fixed part
    // Room for everything up front, so that the password is never left behind
    // in a buffer given up while growing.
    data.Bytes().reserve(size_t(q.HostName.size() + q.UserName.size() + q.AppName.size() + q.ServerName.size() +
                                q.ClientInterface.size() + q.Language.size() + q.Database.size()) *
                             2 +
                         size_t(q.Password ? q.Password->Length() * 2 : 0) + size_t(q.Sspi.size()) + 64);

    auto offsetNow = [&] { return uint16_t(FixedSize + data.Size()); };
    size_t slot = 36;  // first offset/length pair
    auto putText = [&](QStringView text) {
        w.PatchU16(slot, text.isEmpty() ? 0 : offsetNow());
        w.PatchU16(slot + 2, uint16_t(text.size()));
        data.Utf16(text);
        slot += 4;
    };

    putText(q.HostName);
    putText(q.Integrated || q.FedAuth ? QStringView() : QStringView(q.UserName));
    // Password, scrambled in place.
    {
        const int units = (q.Password && !q.Integrated && !q.FedAuth) ? q.Password->Length() : 0;
        w.PatchU16(slot, units ? offsetNow() : 0);
        w.PatchU16(slot + 2, uint16_t(units));
        for (int i = 0; i < units; ++i) {
            char16_t u = q.Password->Data()[i];
            data.U8(ScramblePasswordByte(uint8_t(u & 0xFF)));
            data.U8(ScramblePasswordByte(uint8_t(u >> 8)));
        }
        slot += 4;
    }
    putText(q.AppName);
    putText(q.ServerName);
    // Extension: points at a DWORD holding the offset of the feature block.
    size_t extensionPointer = 0;
    if (q.FedAuth) {
        w.PatchU16(slot, offsetNow());
        w.PatchU16(slot + 2, 4);
        extensionPointer = data.Size();
        data.U32(0);
    }
    slot += 4;
    putText(q.ClientInterface);
    putText(q.Language);
    putText(q.Database);
    // ClientID (6 bytes at 78) stays zero.
    slot = 78;
    w.PatchU16(slot, q.Sspi.isEmpty() ? 0 : offsetNow());
    w.PatchU16(slot + 2, uint16_t(q.Sspi.size() > 0xFFFF ? 0xFFFF : q.Sspi.size()));
    data.Raw(q.Sspi);
    slot += 4;
    putText({});                                                           // AtchDBFile
    putText({});                                                           // ChangePassword
    w.PatchU32(90, q.Sspi.size() > 0xFFFF ? uint32_t(q.Sspi.size()) : 0);  // cbSSPILong

    if (q.FedAuth) {
        uint32_t featureOffset = uint32_t(FixedSize + data.Size());
        std::memcpy(&data.Bytes()[extensionPointer], &featureOffset, 4);
        data.U8(FeatureFedAuth);
        data.U32(2);
        data.U8(uint8_t(FedAuthLibraryMsal << 1 | (q.FedAuthEcho ? 1 : 0)));
        data.U8(FedAuthWorkflowDefault);
        data.U8(0xFF);
    }

    w.Raw(data.Bytes().data(), data.Size());
    Wipe(data.Bytes().data(), data.Size());

    auto& b = w.Bytes();
    uint32_t total = uint32_t(b.size());
    std::memcpy(&b[0], &total, 4);
    uint32_t version = TdsVersion74;
    std::memcpy(&b[4], &version, 4);
    std::memcpy(&b[8], &q.PacketSize, 4);
    uint32_t progVersion = 0x00000001;
    std::memcpy(&b[12], &progVersion, 4);
    std::memcpy(&b[16], &q.ClientPid, 4);
    b[24] = 0xE0;                                       // OptionFlags1: USE_DB_ON, INIT_DB_FATAL, SET_LANG_ON
    b[25] = uint8_t(0x03 | (q.Integrated ? 0x80 : 0));  // OptionFlags2: INIT_LANG_FATAL, ODBC, integrated security
    b[26] = 0x00;                                       // TypeFlags
    b[27] = uint8_t(q.FedAuth ? 0x10 : 0x00);           // OptionFlags3: extension present
    return std::move(b);
}

std::vector<uint8_t> BuildFedAuthToken(QStringView token, const QByteArray& nonce) {
    ByteWriter w;
    w.Bytes().reserve(size_t(12 + token.size() * 2 + nonce.size()));  // no copy of the token left behind
    w.U32(uint32_t(4 + token.size() * 2 + nonce.size()));
    w.U32(uint32_t(token.size() * 2));
    w.Utf16(token);
    w.Raw(nonce);
    return std::move(w.Bytes());
}

}  // namespace Vantrel::Platform::Tds
