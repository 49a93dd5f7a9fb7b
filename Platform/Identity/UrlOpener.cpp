#include "Platform/Identity/UrlOpener.h"

#include "Platform/Identity/IdentityExceptions.h"

#include <QProcess>

namespace Vantrel::Platform::Identity {

UrlOpener SystemBrowser() {
    return [](const QUrl& url) {
        // The address starts with "https://", so xdg-open cannot take it for
        // an option.
        if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}))
            throw AuthenticationFailedException(QStringLiteral(
                "The browser could not be opened to sign in. Install xdg-utils (xdg-open) and a web browser, or use "
                "the Azure CLI login instead."));
    };
}

}  // namespace Vantrel::Platform::Identity
