/*
 * Tries two folders in turn and returns the first that can be listed and entered, so Temp wins
 * when both can.
 */
#include "kitconfig/places.h"

#include "kitconfig/kitfolder.h"
#include "kitconfig/platform.h"

namespace kitconfig {

std::string dataFolderOf(const std::string& programFolder)
{
    const std::string beside = joinPath(programFolder, "Temp");
    if (os::checkFolder(beside)) return beside;
    const std::string installed = joinPath(programFolder, "../share/ardelle-loomwright");
    if (os::checkFolder(installed)) return installed;
    return {};
}

}  // namespace kitconfig
