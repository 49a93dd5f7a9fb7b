#pragma once
// How a sign-in address reaches the user's browser. The desktop may hand in
// its own opener; tests hand in a stand-in that follows the address itself.

#include <QUrl>

#include <functional>

namespace Vantrel::Platform::Identity {

// Opens `url` and returns without waiting for the browser; raises a failure
// when the address cannot be handed on.
using UrlOpener = std::function<void(const QUrl& url)>;

// The desktop's URL handler: runs "xdg-open" with the address (no shell in
// between). AuthenticationFailedException when it cannot be started.
UrlOpener SystemBrowser();

}  // namespace Vantrel::Platform::Identity
