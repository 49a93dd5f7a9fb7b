#pragma once
// Scripted replies of the schema reader's two batches for the loopback TDS
// peer: the result sets of a small but varied database ("Sales") and of a
// large plain one, with the column names the batches give and the column
// types each result set has on a real server (a test checks the names against
// the batches' select lists). Tests change single values or drop result sets
// to make faults.
//
//   auto catalog = CatalogFixture::SalesCatalog();
//   catalog[15].Rows[1][4] = Platform::DbNull{};    // a NULL somewhere
//   peer.SetHandler(CatalogFixture::Handler(CatalogFixture::SalesServer(), catalog));

#include "tests/support/tds-peer/TdsPeer.h"

#include <QString>

#include <vector>

namespace Vantrel::Testing::CatalogFixture {

namespace Peer = Vantrel::Testing::TdsPeer;

// The columns (names and types) of the server batch's result set 0 or 1, and
// of the catalog batch's result set 0..23, in the batches' order.
std::vector<Peer::Column> ServerColumns(int resultSet);
std::vector<Peer::Column> CatalogColumns(int resultSet);

// The server batch of a SQL Server 2022 developer edition: properties and
// five configuration values.
std::vector<Peer::ResultSet> SalesServer();
// The 24 result sets of the "Sales" database: identity, computed, sparse,
// masked, encrypted, graph, temporal, external and memory-optimized tables;
// primary keys, unique constraints and indexes, filtered, disabled, XML,
// spatial, columnstore and hash indexes; foreign keys, checks and an edge
// constraint; triggers, views, procedures and functions (one encrypted, one
// from an assembly); alias, table and CLR types; sequences, synonyms,
// principals, role memberships, permissions, dependencies, extended
// properties, space; and names a login with limited rights gets as NULL.
std::vector<Peer::ResultSet> SalesCatalog();

// A plain database of `tables` tables (dbo.T0001...) of `columnsPerTable`
// columns each, with a primary key, one foreign key per table after the
// first, a description per table and space figures.
std::vector<Peer::ResultSet> LargeCatalog(int tables, int columnsPerTable);

// Answers the server batch with `server`, the catalog batch with `catalog`
// (as many result sets as it holds, those of sys.sp_executesql followed by its
// return status and DONEPROC as on a server) and anything else with an empty
// reply.
Peer::Handler Handler(std::vector<Peer::ResultSet> server, std::vector<Peer::ResultSet> catalog);

// A reply of the given result sets, in order.
Peer::Reply ReplyOf(const std::vector<Peer::ResultSet>& sets);

// The replies to the server batch (its two result sets) and to the catalog
// batch (its result sets) as a server sends them: the result sets of
// statements run through sys.sp_executesql are followed by the procedure's
// return status and DONEPROC.
Peer::Reply ServerReply(const std::vector<Peer::ResultSet>& server);
Peer::Reply CatalogReply(const std::vector<Peer::ResultSet>& catalog);

}  // namespace Vantrel::Testing::CatalogFixture
