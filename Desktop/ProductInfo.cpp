#include "Desktop/ProductInfo.h"

#include "Core/Diagnostics/DiagnosticLog.h"

namespace Vantrel::Desktop::ProductInfo {

std::optional<QString> Version() { return Core::Diagnostics::DiagnosticLog::ProgramVersion(); }

QString WebsiteText() { return QStringLiteral("vantrel.example"); }

QUrl WebsiteUrl() { return QUrl(QStringLiteral("https://") + WebsiteText()); }

}  // namespace Vantrel::Desktop::ProductInfo
