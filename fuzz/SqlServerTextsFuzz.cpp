// Texts a server or Azure hands the connection layer: the token resource and
// authority of a login reply, and Resource Graph rows. Input: three lines
// (resource, authority, resource id) and then a JSON row.

#include "Sql/SqlService.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// Asked for a token only ever for Azure SQL itself: one of its known scopes.
class Credential final : public Vantrel::Core::Identity::TokenCredential {
public:
    Vantrel::Core::Identity::AccessToken GetToken(const Vantrel::Core::Identity::TokenRequestContext& context,
                                                  std::stop_token) override {
        static const QStringList known = {QStringLiteral("https://database.windows.net/.default"),
                                          QStringLiteral("https://database.usgovcloudapi.net/.default"),
                                          QStringLiteral("https://database.chinacloudapi.cn/.default")};
        if (context.Scopes.size() != 1 || !known.contains(context.Scopes.front()))
            std::abort();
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
