#include "Desktop/Settings/DesktopSettings.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Desktop::Settings {

QString ToString(ThemeChoice theme) {
    switch (theme) {
    case ThemeChoice::System: return QStringLiteral("System");
    case ThemeChoice::Light: return QStringLiteral("Light");
    case ThemeChoice::Dark: return QStringLiteral("Dark");
    }
    return QString::number(static_cast<int>(theme));
}

QString DesktopSettings::ToString() const {
    return Platform::RecordText(u"DesktopSettings")(u"TenantId", TenantId)(u"RulesFile", RulesFile)(
               u"UseAzureCli", UseAzureCli)(u"Theme", Theme)(u"Diagnostics", Diagnostics)
        .Finish();
}

size_t DesktopSettings::Hash() const {
    return Platform::HashMembers(TenantId, RulesFile, UseAzureCli, Theme, Diagnostics);
}

}  // namespace Vantrel::Desktop::Settings
