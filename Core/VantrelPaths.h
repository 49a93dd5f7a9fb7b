#pragma once

#include <QString>

namespace Vantrel::Core::VantrelPaths {

// The per-user data folder, an absolute path: the local application data
// folder joined with "Vantrel". The base is XDG_DATA_HOME when it is set,
// absolute, and not something other than a readable folder; else
// ~/.local/share, also when it does not exist yet (a fresh home). The folder
// is named, not created. (Never a path relative to the working folder: data
// and logs would land wherever the program was started.)
QString AppDataFolder();

}  // namespace Vantrel::Core::VantrelPaths
