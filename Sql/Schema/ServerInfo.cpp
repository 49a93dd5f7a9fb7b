#include "Sql/Schema/ServerInfo.h"

namespace Vantrel::Sql::Schema {

QString ServerInfo::Product() const {
    switch (EngineEdition) {
    case 5: return QStringLiteral("Azure SQL Database");
    case 6:
    case 11: return QStringLiteral("Azure Synapse Analytics");
    case 8: return QStringLiteral("Azure SQL Managed Instance");
    case 9: return QStringLiteral("Azure SQL Edge");
    default: break;
    }
    const qsizetype dot = ProductVersion.indexOf(u'.');
    const QStringView major = dot < 0 ? QStringView(ProductVersion) : QStringView(ProductVersion).left(dot);
    if (major == u"17")
        return QStringLiteral("SQL Server 2025");
    if (major == u"16")
        return QStringLiteral("SQL Server 2022");
    if (major == u"15")
        return QStringLiteral("SQL Server 2019");
    if (major == u"14")
        return QStringLiteral("SQL Server 2017");
    if (major == u"13")
        return QStringLiteral("SQL Server 2016");
    return QStringLiteral("SQL Server");
}

bool ServerInfo::IsAzureSqlDatabase() const { return EngineEdition == 5; }

}  // namespace Vantrel::Sql::Schema
