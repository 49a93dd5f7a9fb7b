// The real-server tests' own database, against the loopback peer: every
// statement quotes its name, and it is dropped whatever failed before the drop.

#include "tests/Sql/SqlTestSupport.h"
#include "tests/support/ScratchDatabase.h"

#include <gtest/gtest.h>

namespace Vantrel::Testing::Sql {
namespace {

// A name that is a reserved word of T-SQL, and one holding a closing bracket:
// neither may stand unquoted.
TEST(ScratchDatabase, EveryStatementQuotesTheName) {
    EXPECT_EQ(ScratchDatabase::CreateStatement(QStringLiteral("LineNo")), QStringLiteral("CREATE DATABASE [LineNo];"));
    EXPECT_EQ(ScratchDatabase::CreateStatement(QStringLiteral("Order]s")),
              QStringLiteral("CREATE DATABASE [Order]]s];"));
    EXPECT_EQ(ScratchDatabase::SingleUserStatement(QStringLiteral("Order]s")),
              QStringLiteral("ALTER DATABASE [Order]]s] SET SINGLE_USER WITH ROLLBACK IMMEDIATE;"));
    EXPECT_EQ(ScratchDatabase::DropStatement(QStringLiteral("Order]s")), QStringLiteral("DROP DATABASE [Order]]s];"));
}

TEST(ScratchDatabase, IsDroppedWhateverTheStepBeforeTheDropGave) {
    enum class Ending { Answered, Refused, ConnectionLost };
    struct Case {
        const char* name;
        Ending ending;
        int connections;
    };
    const Case cases[] = {
        {"other sessions ended", Ending::Answered, 1},
        // Azure SQL Database has no single-user mode.
        {"single-user mode refused", Ending::Refused, 1},
        {"the connection lost on the way", Ending::ConnectionLost, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = StartPeer([&](const Peer::Request& r) {
            if (!r.Sql.startsWith(QStringLiteral("ALTER DATABASE")))
                return Peer::Reply();
            if (c.ending == Ending::Refused)
                return Peer::Reply().Error(5058, QStringLiteral("Option 'SINGLE_USER' cannot be set."));
            if (c.ending == Ending::ConnectionLost)
                return Peer::Reply().Disconnect();
            return Peer::Reply();
        });
        QString name;
        {
            ScratchDatabase database([&] { return OpenConnection(*peer); }, QStringLiteral("VantrelTest"));
            name = database.Name();
        }
        EXPECT_TRUE(name.startsWith(QStringLiteral("VantrelTest_"))) << name.toStdString();
        std::vector<QString> sent;
        for (const auto& r : peer->Requests())
            sent.push_back(r.Sql);
        EXPECT_EQ(sent, (std::vector<QString>{ScratchDatabase::CreateStatement(name),
                                              ScratchDatabase::SingleUserStatement(name),
                                              ScratchDatabase::DropStatement(name)}));
        EXPECT_EQ(peer->Connections(), c.connections);
    }
}

TEST(ScratchDatabase, ADropThatFailsIsReportedOnce) {
    auto peer = StartPeer([](const Peer::Request& r) {
        if (r.Sql.startsWith(QStringLiteral("DROP DATABASE")))
            return Peer::Reply().Error(3702, QStringLiteral("Cannot drop the database because it is in use."));
        return Peer::Reply();
    });
    ScratchDatabase database([&] { return OpenConnection(*peer); }, QStringLiteral("VantrelTest"));
    const QStringList failures = database.Drop();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Cannot drop the database because it is in use.")))
        << failures[0].toStdString();
    EXPECT_TRUE(database.Drop().isEmpty());
    EXPECT_EQ(peer->Requests().size(), 3u);
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
