#include "app/Workspace/LocaleChoice.h"

namespace Vantrel::App::Workspace {

const std::vector<LocaleChoice>& LocaleChoice::All() {
    static const std::vector<LocaleChoice> all{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("en_GB"), QStringLiteral("English (UK)")},
        {QStringLiteral("en_US"), QStringLiteral("English (US)")},
        {QStringLiteral("en_AU"), QStringLiteral("English (Australia)")},
        {QStringLiteral("en_CA"), QStringLiteral("English (Canada)")},
        {QStringLiteral("en_IE"), QStringLiteral("English (Ireland)")},
        {QStringLiteral("en_ZA"), QStringLiteral("English (South Africa)")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)")},
        {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("nb_NO"), QStringLiteral("Norwegian")},
        {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("zh_CN"), QStringLiteral("Chinese (Simplified)")},
    };
    return all;
}

}  // namespace Vantrel::App::Workspace
