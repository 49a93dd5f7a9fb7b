#include "Desktop/ProductInfo.h"

#include <QCoreApplication>
#include <QVersionNumber>

namespace Vantrel::Desktop::ProductInfo {

std::optional<QString> Version() {
    const QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (version.isNull())
        return std::nullopt;
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

QString WebsiteText() { return QStringLiteral("vantrel.example"); }

QUrl WebsiteUrl() { return QUrl(QStringLiteral("https://") + WebsiteText()); }

}  // namespace Vantrel::Desktop::ProductInfo
