// tds-fuzz-seeds: writes replies of the test peer as seed inputs of the
// client's fuzz target (fuzz/corpus/tds_tokens/): a first byte that picks the
// parser (0 tokens, 1 tokens with rows passed over, 2 PRELOGIN reply, 3 SQL
// Browser reply), then the reply's bytes.
//
//   tds-fuzz-seeds <folder>

#include "tests/TdsPeer/RawClient.h"
#include "tests/support/tds-peer/Samples.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>

using namespace Vantrel::Testing::TdsPeer;
using namespace Vantrel::Platform;

namespace {

const QString User = QStringLiteral("seed_user");
const QString Password = QStringLiteral("Seed-Pw-1");

Column Col(const char* name, SqlType type, int length = 0) { return ColumnOf(QString::fromUtf8(name), type, length); }

// The peer's sample of every type: a row of limits, one of NULLs, one with a
// sql_variant of another base type, and a Japanese varchar column.
ResultSet EveryType(bool nullBitmap) {
    const EveryTypeSample sample = Vantrel::Testing::TdsPeer::EveryType();
    ResultSet rs;
    rs.NullBitmapRows = nullBitmap;
    rs.Columns = sample.Columns;
    // Seeds stay small: the (max) values, last in the sample, are shortened.
    std::vector<RowValue> limits = sample.Limits;
    const size_t last = limits.size() - 1;
    limits[last - 2] = QString(40, QLatin1Char('v'));
    limits[last - 1] = QStringLiteral("\u00e9t\u00e9");
    limits[last] = QByteArray(70, '\x42');
    rs.Rows = {limits, sample.Nulls, limits};
    rs.Rows.back()[28] = Decimal::Parse(u"3.14");
    auto japanese = Col("j", SqlType::VarChar, 20);
    japanese.CodePage = 932;
    rs.Columns.push_back(japanese);
    for (auto& row : rs.Rows)
        row.push_back(QStringLiteral("\u65e5\u672c"));
    return rs;
}

class SeedWriter {
public:
    explicit SeedWriter(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }
    void Write(const char* name, uint8_t parser, const QByteArray& bytes) {
        QFile f(QDir(folder_).filePath(QString::fromUtf8(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(1, char(parser)) + bytes) < 0)
            std::fprintf(stderr, "tds-fuzz-seeds: cannot write %s\n", name);
        ++written_;
    }
    int Written() const { return written_; }

private:
    QString folder_;
    int written_ = 0;
};

// The reply to one batch, as the peer sends it for `reply`.
QByteArray ReplyTo(Reply reply, Options options = {}) {
    options.Logins = {{User, Password}};
    Peer peer(options, [reply](const Request&) { return reply; });
    peer.Start();
    RawClient c(peer.Port());
    c.Login({User, Password});
    c.Send(0x01, RawClient::Batch(QStringLiteral("SELECT seed")));
    return c.ReadMessage();
}

void WriteLoginSeeds(SeedWriter& out) {
    Options options;
    options.Logins = {{User, Password}};
    options.Routing = Route{QStringLiteral("db2.example.test"), 1500};
    options.FedAuth = FedAuthOptions{QStringLiteral("token")};
    Peer peer(options);
    peer.Start();
    {
        RawClient c(peer.Port());
        out.Write("prelogin-reply", 2, c.Prelogin(true));
    }
    {
        RawClient c(peer.Port());
        c.Prelogin();
        c.Send(0x10, RawClient::Login7({User, Password}));
        out.Write("login-reply-routed", 0, c.ReadMessage());
    }
    RawClient c(peer.Port());
    c.Prelogin(true);
    c.Send(0x10, RawClient::Login7({User, Password, 4096, 2, {}}));
    out.Write("fedauthinfo", 0, c.ReadMessage());
}

void WriteReplySeeds(SeedWriter& out) {
    for (uint8_t parser : {0, 1}) {
        const std::string suffix = parser ? "-passed-over" : "";
        out.Write(("every-type-nbcrow" + suffix).c_str(), parser, ReplyTo(Reply().Rows(EveryType(true))));
        out.Write(("every-type-row" + suffix).c_str(), parser, ReplyTo(Reply().Rows(EveryType(false))));
    }
    out.Write(
        "errors-info-counts", 0,
        ReplyTo(Reply().Info(QStringLiteral("hello"), 5701).Count(3).Error(547, QStringLiteral("Conflict.")).Count(0)));
    out.Write("transaction", 0, ReplyTo(Reply().BeginTransaction().Count(1).CommitTransaction().RollbackTransaction()));
    auto amount = Col("", SqlType::Decimal);
    amount.Precision = 18;
    amount.Scale = 2;
    out.Write("output-parameters", 0,
              ReplyTo(Reply()
                          .ReturnStatus(-6)
                          .OutputParameter(QStringLiteral("@t"), Col("", SqlType::NVarChar, Column::Max),
                                           QString(300, QLatin1Char('t')))
                          .OutputParameter(QStringLiteral("@a"), amount, Decimal::Parse(u"-1.25"))
                          .OutputParameter(QStringLiteral("@n"), Col("", SqlType::DateTime2), DbNull{})));
    out.Write("fatal-error", 0, ReplyTo(Reply().Error(596, QStringLiteral("Killed."), 21)));
    out.Write("text-variants", 0, ReplyTo(Reply().Rows(TextVariants())));
}

void WriteBrowserSeed(SeedWriter& out) {
    const QByteArray body =
        "ServerName;HOST;InstanceName;OTHER;IsClustered;No;Version;16.0;tcp;1500;;"
        "ServerName;HOST;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0;tcp;49172;;";
    QByteArray reply(1, char(0x05));
    reply.append(char(body.size() & 0xFF)).append(char(body.size() >> 8)).append(body);
    out.Write("browser-reply", 3, reply);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tds-fuzz-seeds <folder>\n");
        return 2;
    }
    SeedWriter out(QString::fromLocal8Bit(argv[1]));
    WriteLoginSeeds(out);
    WriteReplySeeds(out);
    WriteBrowserSeed(out);
    std::printf("%d seeds written to %s\n", out.Written(), argv[1]);
    return 0;
}
