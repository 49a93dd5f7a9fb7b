#include "Platform/Tds/Protocol/LoginMessages.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/ProtocolError.h"

namespace Vantrel::Platform::Tds {

namespace {

constexpr size_t PreloginOptionEntry = 5;  // token, offset, length
constexpr size_t NonceLength = 32;

// LOGIN7 layout: a fixed part of 94 bytes; offset/length pairs from byte 36.
constexpr size_t Login7FixedSize = 94;
constexpr size_t Login7FirstSlot = 36;
constexpr size_t Login7SspiSlot = 78;
constexpr size_t Login7SspiLong = 90;
constexpr uint8_t OptionFlags1 = 0xE0;  // USE_DB_ON, INIT_DB_FATAL, SET_LANG_ON
constexpr uint8_t OptionFlags2 = 0x03;  // INIT_LANG_FATAL, ODBC
constexpr uint8_t IntegratedSecurity = 0x80;
constexpr uint8_t ExtensionPresent = 0x10;  // OptionFlags3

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

// Writes the offset/length pairs of LOGIN7 and the variable part they point into.
class Login7Writer {
public:
    Login7Writer() { fixed_.Bytes().resize(Login7FixedSize, 0); }
    void Reserve(size_t bytes) { data_.Bytes().reserve(bytes); }
    uint16_t OffsetNow() const { return uint16_t(Login7FixedSize + data_.Size()); }
    void Text(QStringView text) {
        Slot(text.isEmpty() ? 0 : OffsetNow(), uint16_t(text.size()));
        data_.Utf16(text);
    }
    void Slot(uint16_t offset, uint16_t length) {
        fixed_.PatchU16(slot_, offset);
        fixed_.PatchU16(slot_ + 2, length);
        slot_ += 4;
    }
    void SkipTo(size_t slot) { slot_ = slot; }
    ByteWriter& Data() { return data_; }
    ByteWriter& Fixed() { return fixed_; }
    std::vector<uint8_t> Finish() {
        fixed_.Raw(data_.Bytes().data(), data_.Size());
        Wipe(data_.Bytes().data(), data_.Size());
        fixed_.PatchU32(0, uint32_t(fixed_.Size()));
        return std::move(fixed_.Bytes());
    }

private:
    ByteWriter fixed_;
    ByteWriter data_;
    size_t slot_ = Login7FirstSlot;
};

void WritePassword(Login7Writer& w, const Login7Request& q) {
    const int units = (q.Password && !q.Integrated && !q.FedAuth) ? q.Password->Length() : 0;
    w.Slot(units ? w.OffsetNow() : 0, uint16_t(units));
    for (int i = 0; i < units; ++i) {
        const char16_t u = q.Password->Data()[i];
        w.Data().U8(ScramblePasswordByte(uint8_t(u & 0xFF)));
        w.Data().U8(ScramblePasswordByte(uint8_t(u >> 8)));
    }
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
    Login7Writer w;
    // Room for everything up front, so that the password is never left behind
    // in a buffer given up while growing.
    w.Reserve(size_t(q.HostName.size() + q.UserName.size() + q.AppName.size() + q.ServerName.size() +
                     q.ClientInterface.size() + q.Language.size() + q.Database.size()) *
                  2 +
              size_t(q.Password ? q.Password->Length() * 2 : 0) + size_t(q.Sspi.size()) + 64);
    w.Text(q.HostName);
    w.Text(q.Integrated || q.FedAuth ? QStringView() : QStringView(q.UserName));
    WritePassword(w, q);
    w.Text(q.AppName);
    w.Text(q.ServerName);
    // Extension: points at a DWORD holding the offset of the feature block.
    size_t extensionPointer = 0;
    if (q.FedAuth) {
        w.Slot(w.OffsetNow(), 4);
        extensionPointer = w.Data().Size();
        w.Data().U32(0);
    } else {
        w.Slot(0, 0);
    }
    w.Text(q.ClientInterface);
    w.Text(q.Language);
    w.Text(q.Database);
    w.SkipTo(Login7SspiSlot);  // ClientID (6 bytes) stays zero
    w.Slot(q.Sspi.isEmpty() ? 0 : w.OffsetNow(), uint16_t(q.Sspi.size() > 0xFFFF ? 0xFFFF : q.Sspi.size()));
    w.Data().Raw(q.Sspi);
    w.Text({});  // AtchDBFile
    w.Text({});  // ChangePassword
    w.Fixed().PatchU32(Login7SspiLong, q.Sspi.size() > 0xFFFF ? uint32_t(q.Sspi.size()) : 0);
    if (q.FedAuth) {
        w.Data().PatchU32(extensionPointer, uint32_t(w.OffsetNow()));
        WriteFedAuthFeature(w.Data(), q.FedAuthEcho);
    }
    ByteWriter& f = w.Fixed();
    f.PatchU32(4, TdsVersion74);
    f.PatchU32(8, q.PacketSize);
    f.PatchU32(12, 0x00000001);  // client program version
    f.PatchU32(16, q.ClientPid);
    f.Bytes()[24] = OptionFlags1;
    f.Bytes()[25] = uint8_t(OptionFlags2 | (q.Integrated ? IntegratedSecurity : 0));
    f.Bytes()[26] = 0x00;  // TypeFlags
    f.Bytes()[27] = q.FedAuth ? ExtensionPresent : 0x00;
    return w.Finish();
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
