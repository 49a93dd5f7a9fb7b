// Hashes and text forms of the connection layer's records.

#include "Platform/Types/RecordText.h"
#include "Sql/SqlConnectionReport.h"
#include "Sql/SqlDatabaseInfo.h"

namespace Vantrel::Sql {

using Platform::HashMembers;
using Platform::RecordText;

size_t SqlConnectionReport::Hash() const { return HashMembers(Server, Database, Login, ProductVersion, Edition); }

QString SqlConnectionReport::ToString() const {
    return RecordText(u"SqlConnectionReport")(u"Server", Server)(u"Database", Database)(u"Login", Login)(
               u"ProductVersion", ProductVersion)(u"Edition", Edition)
        .Finish();
}

size_t SqlDatabaseInfo::Hash() const {
    return HashMembers(Server, ServerName, Database, Location, ResourceGroup, SubscriptionId, SubscriptionName,
                       TenantId, ServiceObjective, ResourceId);
}

QString SqlDatabaseInfo::ToString() const {
    return RecordText(u"SqlDatabaseInfo")(u"Server", Server)(u"ServerName", ServerName)(u"Database", Database)(
               u"Location", Location)(u"ResourceGroup", ResourceGroup)(u"SubscriptionId", SubscriptionId)(
               u"SubscriptionName", SubscriptionName)(u"TenantId", TenantId)(u"ServiceObjective", ServiceObjective)(
               u"ResourceId", ResourceId)
        .Finish();
}

}  // namespace Vantrel::Sql
