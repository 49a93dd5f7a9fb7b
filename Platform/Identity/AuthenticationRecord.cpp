/*
 * Turns a sign-in record into indented JSON text and back. One table pairs each JSON name with a
 * record field, and both directions loop over it, so they cannot disagree about names. Reading
 * checks size, syntax and shape before any field is filled, and each refusal leaves through the
 * same exception.
 */
#include "Platform/Identity/AuthenticationRecord.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace Vantrel::Platform::Identity::AuthenticationRecordJson {
namespace {

using Member = std::pair<const char*, QString AuthenticationRecord::*>;

// Table order is also the order of the written members, since Serialize uses ordered_json.
// Renaming an entry makes text saved earlier read back with that field unset.
constexpr std::array<Member, 6> Members{{
    {"username", &AuthenticationRecord::Username},
    {"authority", &AuthenticationRecord::Authority},
    {"homeAccountId", &AuthenticationRecord::HomeAccountId},
    {"tenantId", &AuthenticationRecord::TenantId},
    {"clientId", &AuthenticationRecord::ClientId},
    {"version", &AuthenticationRecord::Version},
}};

[[noreturn]] void Damaged(const char* why) {
    throw AuthenticationRecordFormatException(QStringLiteral("The remembered sign-in is damaged (") +
                                              QString::fromLatin1(why) +
                                              QStringLiteral("). Sign in again to replace it."));
}

}  // namespace

QByteArray Serialize(const AuthenticationRecord& record) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, member] : Members) {
        const QByteArray value = (record.*member).toUtf8();
        object[name] = std::string(value.constData(), static_cast<std::size_t>(value.size()));
    }
    const std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

AuthenticationRecord Deserialize(const QByteArray& bytes) {
    if (bytes.size() > MaxBytes)
        Damaged("it is too long");
    // With exceptions turned off, bad syntax, empty input included, gives a discarded value
    // instead of a throw, so callers see only this module's own exception.
    const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded())
        Damaged("it is not valid JSON");
    if (!parsed.is_object())
        Damaged("it is not a JSON object");
    AuthenticationRecord record;
    // Text without a version must read as an empty Version, not as whatever a new record starts
    // with.
    record.Version.clear();
    for (const auto& [name, member] : Members) {
        const auto found = parsed.find(name);
        if (found == parsed.end() || found->is_null())
            continue;
        if (!found->is_string())
            Damaged("a member is not text");
        const std::string& value = found->get_ref<const std::string&>();
        // Counts UTF-8 bytes, not characters: "é" counts as 2.
        if (static_cast<qsizetype>(value.size()) > MaxMemberLength)
            Damaged("a member is too long");
        record.*member = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }
    return record;
}

}  // namespace Vantrel::Platform::Identity::AuthenticationRecordJson
