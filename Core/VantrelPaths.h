#pragma once

#include <QString>

namespace Vantrel::Core::VantrelPaths {

// The per-user data folder: the local application data folder joined with
// "Vantrel". The base is XDG_DATA_HOME when it is set and absolute, else
// ~/.local/share; when that base does not exist or cannot be read the result
// is the relative path "Vantrel". The folder is named, not created.
QString AppDataFolder();

}  // namespace Vantrel::Core::VantrelPaths
