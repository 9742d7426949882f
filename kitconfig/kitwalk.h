#pragma once
// Walking GDB trees for kit folders.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kitconfig/platform.h"

namespace kitconfig {

struct KitFolder {
    std::string path;      // the folder, as reached from the path given
    std::string relative;  // relative to the path given ("." for the path itself)
    std::string listing;   // its file names, joined as the editor joins them
    std::vector<os::FolderEntry> entries;  // its entries as the walk listed them
};

// Calls `kit` for every kit folder at or below `root` (a folder holding
// config.txt, kit.png, kit.dds or back.png, as the editor recognises them,
// or any entry named config.txt that is not a regular file, so that it can be
// reported), in the editor's natural name order, depth first. Hidden folders
// and links to folders are not entered. A folder that cannot be read is
// passed to `unreadable` with the cause and skipped.
void walkKitFolders(const std::string& root, const std::function<void(const KitFolder&)>& kit,
                    const std::function<void(const std::string& dir, const std::string& why)>& unreadable);

// Counts the kit folders below `root` without looking into their files.
std::size_t countKitFolders(const std::string& root);

}  // namespace kitconfig
