#pragma once
// What the desktop layer says about the program itself: its version and the
// maker's website. The support address is Core's VantrelLinks.

#include <QString>
#include <QUrl>

#include <optional>

namespace Vantrel::Desktop::ProductInfo {

// The running program's version as major.minor.build, from the
// application's version text; none when it carries no version.
std::optional<QString> Version();

// The maker's website as shown ("vantrel.example") and as opened.
QString WebsiteText();
QUrl WebsiteUrl();

}  // namespace Vantrel::Desktop::ProductInfo
