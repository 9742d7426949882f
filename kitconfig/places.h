#pragma once
// Where the program's own data lies, worked out once for every front end.

#include <string>

namespace kit {

// The folder of the program's data for a program in `programFolder`: Temp
// beside it (a build folder, a portable copy), else
// ../share/ardelle-loomwright relative to it (an installation). Empty when
// neither exists.
std::string dataFolderOf(const std::string& programFolder);

}  // namespace kit
