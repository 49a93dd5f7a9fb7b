#include "Platform/Tds/Protocol/LoginMessages.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/SqlErrors.h"

namespace Vantrel::Platform::Tds {

namespace {

constexpr size_t PreloginOptionEntry = 5;  // token, offset, length
constexpr size_t NonceLength = 32;

constexpr uint32_t ClientProgramVersion = 1;
// Bytes of LOGIN7's fixed part: its fields, then the places and lengths of
// the variable ones and the long SSPI length.
constexpr size_t Login7FixedSize = 94;
constexpr size_t ClientIdSize = 6;

struct Option {
    PreloginOption Token;
    std::vector<uint8_t> Data;
};

void ReadPreloginOption(PreloginReply& r, uint8_t token, const uint8_t* d, size_t length) {
    switch (PreloginOption(token)) {
    case PreloginOption::Version:
        if (length >= 4)
            r.Version = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
        break;
    case PreloginOption::Encryption:
        if (length < 1)
            ThrowProtocol(QStringLiteral("an empty ENCRYPTION option"));
        r.Encryption = EncryptionOption(d[0]);
        break;
    case PreloginOption::FedAuthRequired:
        if (length >= 1)
            r.FedAuthRequired = d[0] == 0x01;
        break;
    case PreloginOption::Nonce:
        if (length != NonceLength)
            ThrowProtocol(QStringLiteral("a PRELOGIN nonce of %1 bytes").arg(length));
        r.Nonce = QByteArray(reinterpret_cast<const char*>(d), qsizetype(NonceLength));
        break;
    default: break;
    }
}

// Where one variable field of LOGIN7 lies: its offset from the message's
// start and its length (characters for text, bytes otherwise).
struct Login7Field {
    uint16_t Offset = 0;
    uint16_t Length = 0;
};

[[noreturn]] void ThrowLoginTooLong() {
    throw TdsException(QStringLiteral("The sign-in details are too long for a SQL Server login message. Shorten the "
                                      "names in the connection settings."),
                       true);
}

// The variable part of LOGIN7, which follows the fixed part.
class Login7Data {
public:
    explicit Login7Data(size_t bytes) { data_.Bytes().reserve(bytes); }
    ~Login7Data() { Wipe(data_.Bytes().data(), data_.Size()); }
    Login7Data(const Login7Data&) = delete;
    Login7Data& operator=(const Login7Data&) = delete;

    // Where the next byte goes, from the message's start.
    uint16_t OffsetNow() const {
        const size_t offset = Login7FixedSize + data_.Size();
        if (offset > 0xFFFF)
            ThrowLoginTooLong();
        return uint16_t(offset);
    }
    // An empty field lies nowhere (offset 0).
    Login7Field Text(QStringView text) {
        const Login7Field f{text.isEmpty() ? uint16_t(0) : OffsetNow(), Checked(size_t(text.size()))};
        data_.Utf16(text);
        return f;
    }
    Login7Field Bytes(const QByteArray& bytes, uint16_t length) {
        const Login7Field f{bytes.isEmpty() ? uint16_t(0) : OffsetNow(), length};
        data_.Raw(bytes);
        return f;
    }
    ByteWriter& Writer() { return data_; }

private:
    static uint16_t Checked(size_t length) {
        if (length > 0xFFFF)
            ThrowLoginTooLong();
        return uint16_t(length);
    }
    ByteWriter data_;
};

Login7Field WritePassword(Login7Data& d, const Login7Request& q) {
    const int units = (q.Password && !q.Integrated && !q.FedAuth) ? q.Password->Length() : 0;
    const Login7Field f{units ? d.OffsetNow() : uint16_t(0), uint16_t(units)};
    for (int i = 0; i < units; ++i) {
        const char16_t u = q.Password->Data()[i];
        d.Writer().U8(ScramblePasswordByte(uint8_t(u & 0xFF)));
        d.Writer().U8(ScramblePasswordByte(uint8_t(u >> 8)));
    }
    return f;
}

void WriteField(ByteWriter& w, Login7Field f) {
    w.U16(f.Offset);
    w.U16(f.Length);
}

void WriteFedAuthFeature(ByteWriter& data, bool echo) {
    data.U8(Code(FeatureId::FedAuth));
    data.U32(2);
    data.U8(uint8_t(FedAuthLibraryMsal << 1 | (echo ? 1 : 0)));
    data.U8(FedAuthWorkflowDefault);
    data.U8(Code(FeatureId::Terminator));
}

}  // namespace

std::vector<uint8_t> BuildPrelogin(bool fedAuth) {
    std::vector<Option> options = {
        {PreloginOption::Version, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},  // client version 1.0.0.0
        {PreloginOption::Encryption, {Code(EncryptionOption::On)}},
        {PreloginOption::Instance, {0x00}},  // no instance name
        {PreloginOption::ThreadId, {0x00, 0x00, 0x00, 0x00}},
        {PreloginOption::Mars, {0x00}},  // no MARS
    };
    if (fedAuth)
        options.push_back({PreloginOption::FedAuthRequired, {0x01}});
    ByteWriter w;
    uint16_t offset = uint16_t(options.size() * PreloginOptionEntry + 1);
    for (const auto& o : options) {
        w.U8(Code(o.Token));
        w.U16BE(offset);
        w.U16BE(uint16_t(o.Data.size()));
        offset = uint16_t(offset + o.Data.size());
    }
    w.U8(Code(PreloginOption::Terminator));
    for (const auto& o : options)
        w.Raw(o.Data.data(), o.Data.size());
    return std::move(w.Bytes());
}

PreloginReply ParsePrelogin(const std::vector<uint8_t>& p) {
    PreloginReply r;
    for (size_t i = 0;; i += PreloginOptionEntry) {
        if (i >= p.size())
            ThrowProtocol(QStringLiteral("a PRELOGIN reply without its end marker"));
        const uint8_t token = p[i];
        if (token == Code(PreloginOption::Terminator))
            break;
        if (i + PreloginOptionEntry > p.size())
            ThrowProtocol(QStringLiteral("a cut PRELOGIN option"));
        const size_t offset = size_t(p[i + 1]) << 8 | p[i + 2];
        const size_t length = size_t(p[i + 3]) << 8 | p[i + 4];
        if (offset + length > p.size())
            ThrowProtocol(QStringLiteral("a PRELOGIN option outside the reply"));
        ReadPreloginOption(r, token, p.data() + offset, length);
    }
    return r;
}

uint8_t ScramblePasswordByte(uint8_t b) { return uint8_t(((b << 4) | (b >> 4)) ^ 0xA5); }

std::vector<uint8_t> BuildLogin7(const Login7Request& q) {
    // Room for everything up front, so that the password is never left behind
    // in a buffer given up while growing.
    Login7Data d(size_t(q.HostName.size() + q.UserName.size() + q.AppName.size() + q.ServerName.size() +
                        q.ClientInterface.size() + q.Language.size() + q.Database.size()) *
                     2 +
                 size_t(q.Password ? q.Password->Length() * 2 : 0) + size_t(q.Sspi.size()) + 64);
    const Login7Field host = d.Text(q.HostName);
    const Login7Field user = d.Text(q.Integrated || q.FedAuth ? QStringView() : QStringView(q.UserName));
    const Login7Field password = WritePassword(d, q);
    const Login7Field app = d.Text(q.AppName);
    const Login7Field server = d.Text(q.ServerName);
    // Extension: points at a DWORD holding the offset of the feature block.
    Login7Field extension;
    size_t extensionPointer = 0;
    if (q.FedAuth) {
        extension = {d.OffsetNow(), 4};
        extensionPointer = d.Writer().Size();
        d.Writer().U32(0);
    }
    const Login7Field clientInterface = d.Text(q.ClientInterface);
    const Login7Field language = d.Text(q.Language);
    const Login7Field database = d.Text(q.Database);
    // An SSPI token of 64 KB or more gives its length in the long field.
    const bool longSspi = q.Sspi.size() > 0xFFFF;
    const Login7Field sspi = d.Bytes(q.Sspi, longSspi ? uint16_t(0xFFFF) : uint16_t(q.Sspi.size()));
    const Login7Field attachFile = d.Text({});
    const Login7Field changePassword = d.Text({});
    if (q.FedAuth) {
        d.Writer().PatchU32(extensionPointer, d.OffsetNow());
        WriteFedAuthFeature(d.Writer(), q.FedAuthEcho);
    }

    ByteWriter m;
    m.Bytes().reserve(Login7FixedSize + d.Writer().Size());
    m.U32(uint32_t(Login7FixedSize + d.Writer().Size()));
    m.U32(TdsVersion74);
    m.U32(q.PacketSize);
    m.U32(ClientProgramVersion);
    m.U32(q.ClientPid);
    m.U32(0);  // connection id
    m.U8(Code(Login7Options1::UseDatabase) | Code(Login7Options1::DatabaseFatal) | Code(Login7Options1::SetLanguage));
    m.U8(Code(Login7Options2::LanguageFatal) | Code(Login7Options2::Odbc) |
         (q.Integrated ? Code(Login7Options2::IntegratedSecurity) : 0));
    m.U8(0);  // type flags: SQL by default, read-write
    m.U8(q.FedAuth ? Code(Login7Options3::Extension) : 0);
    m.U32(0);  // client time zone
    m.U32(0);  // client LCID
    for (const Login7Field f : {host, user, password, app, server, extension, clientInterface, language, database})
        WriteField(m, f);
    m.Fill(0, ClientIdSize);
    for (const Login7Field f : {sspi, attachFile, changePassword})
        WriteField(m, f);
    m.U32(longSspi ? uint32_t(q.Sspi.size()) : 0);
    Q_ASSERT(m.Size() == Login7FixedSize);
    m.Raw(d.Writer().Bytes().data(), d.Writer().Size());
    return std::move(m.Bytes());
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
