#pragma once

#include <QString>

#include <optional>

namespace Vantrel::Core::VantrelLinks {

// The support address used by SupportMail; a setting the application may
// override (SetSupportAddress). Defaults to DefaultSupportAddress.
inline constexpr const char16_t* DefaultSupportAddress = u"support@vantrel.example";
QString SupportAddress();
void SetSupportAddress(const QString& address);

// "mailto:" and the support address; with a subject that is not blank,
// "?subject=" and the trimmed subject, percent-encoded (RFC 3986 unreserved
// characters kept).
QString SupportMail(const std::optional<QString>& subject = std::nullopt);

}  // namespace Vantrel::Core::VantrelLinks
