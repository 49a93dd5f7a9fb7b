#include "Desktop/Shell/Launcher.h"

#include <QDesktopServices>

namespace Vantrel::Desktop::Shell::Launcher {
namespace {

Opener& Current() {
    static Opener opener;
    return opener;
}

}  // namespace

void SetOpener(Opener opener) { Current() = std::move(opener); }

bool Open(const QUrl& url) {
    if (Current())
        return Current()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace Vantrel::Desktop::Shell::Launcher
