// Texts a server or Azure hands the connection layer: the token resource and
// authority of a login reply, and Resource Graph rows. Input: three lines
// (resource, authority, resource id) and then a JSON row.

#include "Sql/AzureSql.h"
#include "Sql/SqlService.h"

#include <QList>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

class Credential final : public Vantrel::Core::Identity::TokenCredential {
public:
    Vantrel::Core::Identity::AccessToken GetToken(const Vantrel::Core::Identity::TokenRequestContext&,
                                                  std::stop_token) override {
        return {QStringLiteral("token"), {}};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Vantrel::Sql::SqlService;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    const QString resource = QString::fromUtf8(parts.value(0));
    const QString authority = QString::fromUtf8(parts.value(1));
    const QString resourceId = QString::fromUtf8(parts.value(2));

    Credential credential;
    try {
        SqlService::GetAccessToken(credential, resource, authority, {});
        // A token was asked for: only ever for Azure SQL over https.
        if (!Vantrel::Sql::AzureSql::IsSqlResource(resource) ||
            QUrl(resource).scheme().compare(u"https", Qt::CaseInsensitive) != 0)
            std::abort();
    } catch (const Vantrel::VantrelException&) {}
    SqlService::TenantFromAuthority(authority);
    SqlService::ServerNameFromId(resourceId);

    const QByteArray json = parts.mid(3).join('\n');
    const auto row = nlohmann::ordered_json::parse(json.begin(), json.end(), nullptr, false);
    if (!row.is_discarded())
        for (const char* member : {"id", "name", "serverName", "serverHost", "serviceObjective"})
            SqlService::GetText(row, QString::fromUtf8(member));
    return 0;
}
