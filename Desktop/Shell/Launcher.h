#pragma once
// Opens web and mail links and folders with the desktop's own programs.
// Tests put an opener of their own in its place.

#include <QUrl>

#include <functional>

namespace Vantrel::Desktop::Shell::Launcher {

using Opener = std::function<bool(const QUrl& url)>;

// Replaces the opener; an empty one restores the desktop's.
void SetOpener(Opener opener);

// Opens `url`; false when nothing could open it.
bool Open(const QUrl& url);

}  // namespace Vantrel::Desktop::Shell::Launcher
