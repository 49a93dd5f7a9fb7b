// The token parsers driven from bytes: what each token holds, and bytes that
// break a token's own bounds refused as protocol errors.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/TokenReader.h"
#include "Platform/Tds/Protocol/Tokens.h"
#include "tests/Tds/TdsTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Vantrel;
using namespace Vantrel::Platform::Tds;

namespace {

using Vantrel::Testing::Tds::Hex;

// Runs `parse` over the bytes; the detail of the protocol error, or "" when none.
template <typename Parse>
QString ProtocolErrorOf(const char* bytes, Parse&& parse) {
    MemorySource in(Hex(bytes));
    try {
        parse(in);
    } catch (const TdsProtocolException& e) {
        return e.Detail();
    }
    return {};
}

}  // namespace

TEST(TdsTokens, DoneKeepsItsWholeSixtyFourBitCount) {
    struct Case {
        const char* Name;
        const char* Bytes;
        DoneToken Expected;
    };
    const Case cases[] = {
        {"count above 2^32", "1100 c300 0500000001000000", {0xFD, 0x11, 0xC3, (uint64_t(1) << 32) + 5}},
        {"final, no count", "0000 0000 0000000000000000", {0xFD, 0, 0, 0}},
        {"attention acknowledged", "2000 0000 0000000000000000", {0xFD, 0x20, 0, 0}},
        {"largest count", "1000 0000 ffffffffffffff7f", {0xFD, 0x10, 0, uint64_t(INT64_MAX)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MemorySource in(Hex(c.Bytes));
        EXPECT_EQ(ParseDone(in, TokenType::Done), c.Expected);
        EXPECT_TRUE(in.AtEnd());
    }
    EXPECT_NE(ProtocolErrorOf("1000 0000 0000000000000080", [](auto& in) { ParseDone(in, TokenType::Done); }), "");
    EXPECT_EQ(ProtocolErrorOf("0000 0000 0000000000000080", [](auto& in) { ParseDone(in, TokenType::Done); }), "")
        << "a count the status does not announce is not a count";
}

TEST(TdsTokens, EnvChangesAreReadAndUnknownOnesPassedOver) {
    struct Case {
        const char* Name;
        const char* Bytes;  // after the token type
        EnvChange Expected;
    };
    EnvChange database;
    database.Type = 1;
    database.Database = QStringLiteral("db");
    EnvChange packet;
    packet.Type = 4;
    packet.PacketSize = 8192;
    EnvChange badPacket;
    badPacket.Type = 4;
    EnvChange collation;
    collation.Type = 7;
    collation.NewCollation = Collation{0x00D00409, 52};
    EnvChange begin;
    begin.Type = 8;
    begin.TransactionDescriptor = 0x0807060504030201;
    EnvChange rollback;
    rollback.Type = 10;
    rollback.EndsTransaction = true;
    EnvChange route;
    route.Type = 20;
    route.Route = ServerRoute{QStringLiteral("db2"), 1500};
    EnvChange unknown;
    unknown.Type = 0x7E;
    const Case cases[] = {
        {"database", "0700 01 02 6400 6200 00", database},
        {"packet size", "0b00 04 04 3800 3100 3900 3200 00", packet},
        {"packet size below 512 is ignored", "0900 04 03 3100 3000 3000 00", badPacket},
        {"collation", "0800 07 05 0904d00034 00", collation},
        {"begin transaction", "0b00 08 08 0102030405060708 00", begin},
        {"rollback", "0b00 0a 00 08 0102030405060708", rollback},
        {"routing", "1000 14 0b00 00 dc05 0300 6400 6200 3200 0000", route},
        {"unknown kind", "0400 7e 01 aa 00", unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MemorySource in(Hex(c.Bytes));
        EXPECT_EQ(ParseEnvChange(in), c.Expected);
        EXPECT_TRUE(in.AtEnd());
    }
    auto parse = [](auto& in) { ParseEnvChange(in); };
    EXPECT_NE(ProtocolErrorOf("0700 08 04 01020304 00", parse), "") << "a descriptor of four bytes";
    EXPECT_NE(ProtocolErrorOf("0a00 14 0800 01 dc05 0000 0000", parse), "") << "routing over a protocol other than TCP";
    EXPECT_NE(ProtocolErrorOf("0500 01 09 6400 6200", parse), "") << "a name longer than its token";
    EXPECT_NE(ProtocolErrorOf("ff00 01 02 6400 6200", parse), "") << "a token longer than the bytes";
}

TEST(TdsTokens, LoginAcknowledgementAndServerMessagesStayWithinTheirLength) {
    MemorySource ack(Hex("1000 01 74000004 03 5300 5100 4c00 10 00 03e8"));
    const LoginAck a = ParseLoginAck(ack);
    EXPECT_EQ(a.TdsVersion, 0x74000004u);
    EXPECT_EQ(a.ProgramName, QStringLiteral("SQL"));
    EXPECT_EQ(a.VersionText(), QStringLiteral("16.00.1000"));

    MemorySource error(Hex("1600 47020000 01 10 0300 6f00 6b00 2100 01 5300 00 07000000"));
    const SqlError e = ParseServerMessage(error);
    EXPECT_EQ(e.Number, 583);
    EXPECT_EQ(e.Class, 16);
    EXPECT_EQ(e.Message, QStringLiteral("ok!"));
    EXPECT_EQ(e.Server, QStringLiteral("S"));
    EXPECT_EQ(e.LineNumber, 7);
    EXPECT_TRUE(error.AtEnd());

    // The message's own length claims more characters than its token holds.
    EXPECT_NE(ProtocolErrorOf("0e00 47020000 01 10 ff00 6f00 6b00 2100", [](auto& in) { ParseServerMessage(in); }), "");
    EXPECT_NE(ProtocolErrorOf("0500 01 74000004", [](auto& in) { ParseLoginAck(in); }), "");
}

TEST(TdsTokens, FedAuthInfoEntriesMustLieInsideTheToken) {
    // count 2; STS URL "a" at 22; SPN "b" at 24
    MemorySource in(Hex("1a000000 02000000 01 02000000 16000000 02 02000000 18000000 6100 6200"));
    const FedAuthInfo info = ParseFedAuthInfo(in);
    EXPECT_EQ(info.StsUrl, QStringLiteral("a"));
    EXPECT_EQ(info.Spn, QStringLiteral("b"));

    auto parse = [](auto& in) { ParseFedAuthInfo(in); };
    const char* broken[] = {
        "02000000 0100",                                // no count
        "08000000 02000000 01 02000000",                // entries cut short
        "0d000000 01000000 01 04000000 0c000000 6100",  // entry beyond the token
        "0d000000 01000000 01 ffffffff ffffffff 6100",  // offset and length overflowing
        "0d000000 01000000 01 01000000 0d000000 61",    // half a character
        "f0ffffff 01000000 01 02000000 0d000000 6100",  // length beyond the bytes received
    };
    for (const char* bytes : broken)
        EXPECT_NE(ProtocolErrorOf(bytes, parse), "") << bytes;
}

TEST(TdsTokens, FeatureAcknowledgementsListTheFeatures) {
    MemorySource in(Hex("02 00000000 0a 02000000 abcd ff"));
    EXPECT_EQ(ParseFeatureExtAck(in), (std::vector<uint8_t>{0x02, 0x0a}));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_NE(ProtocolErrorOf("02 10000000 ab ff", [](auto& in) { ParseFeatureExtAck(in); }), "");
}

TEST(TdsTokens, ColumnDescriptionsRefuseTypesOfImpossibleSizes) {
    auto parse = [](auto& in) { ParseColMetadata(in); };
    // One column: user type, flags, TYPE_INFO, name "c".
    auto column = [](const char* typeInfo) {
        static std::string text;
        text = std::string("0100 00000000 0100 ") + typeInfo + " 01 6300";
        return text.c_str();
    };
    EXPECT_EQ(ProtocolErrorOf(column("26 04"), parse), "");
    for (const char* typeInfo :
         {"26 03", "26 10", "6d 05", "6e 02", "6f 06", "68 02", "24 08", "6a 11 00 00", "6a 11 27 00", "6a 11 05 06",
          "6a 07 05 02", "29 08", "2a 09", "e7 0300 0904d00034", "a7 2823 0904d00034", "ad 411f", "ee"}) {
        SCOPED_TRACE(typeInfo);
        EXPECT_NE(ProtocolErrorOf(column(typeInfo), parse), "");
    }
    MemorySource none(Hex("ffff"));
    EXPECT_EQ(ParseColMetadata(none), nullptr);
}

TEST(TdsTokens, TheTestPeersRepliesReadWithoutFault) {
    // The fuzz target's seeds are replies of the independently written test
    // peer: every check of the parsers lets them through.
    const QDir seeds(QStringLiteral(VANTREL_TDS_FUZZ_SEEDS));
    int replies = 0;
    for (const QString& name : seeds.entryList(QDir::Files)) {
        QFile f(seeds.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray seed = f.readAll();
        if (seed.isEmpty() || uint8_t(seed[0]) > 1)
            continue;
        SCOPED_TRACE(name.toStdString());
        MemorySource in(seed.mid(1));
        TextCodecs codecs;
        TokenReader reader(codecs);
        int tokens = 0;
        try {
            while (!in.AtEnd()) {
                reader.Read(in, seed[0] == 1);
                ++tokens;
            }
        } catch (const VantrelException& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_GT(tokens, 0);
        ++replies;
    }
    EXPECT_GE(replies, 8);
}
