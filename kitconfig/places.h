#pragma once
// Where the program's own data lies, worked out once for every front end.

#include <string>

namespace kitconfig {

// The folder of the program's data for a program in `programFolder`: Temp
// beside it (a build folder, a portable copy), else
// ../share/ardelle-loomwright relative to it (an installation). Empty when
// neither exists.
std::string dataFolderOf(const std::string& programFolder);

// Where the per-user data folder is, in the words a user of this platform
// knows, for help texts and messages.
#ifdef _WIN32
#define LOOMWRIGHT_USER_DATA_FOLDER "%LOCALAPPDATA%"
#define LOOMWRIGHT_NO_USER_DATA_FOLDER "LOCALAPPDATA is not set"
#else
#define LOOMWRIGHT_USER_DATA_FOLDER "$XDG_DATA_HOME or ~/.local/share"
#define LOOMWRIGHT_NO_USER_DATA_FOLDER "neither XDG_DATA_HOME nor HOME is set"
#endif

}  // namespace kitconfig
