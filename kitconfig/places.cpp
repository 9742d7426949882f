#include "places.h"

#include "kitfolder.h"
#include "platform.h"

namespace kit {

std::string dataFolderOf(const std::string& programFolder)
{
    const std::string beside = joinPath(programFolder, "Temp");
    if (os::folderProblem(beside).empty()) return beside;
    const std::string installed = joinPath(programFolder, "../share/ardelle-loomwright");
    if (os::folderProblem(installed).empty()) return installed;
    return {};
}

}  // namespace kit
