#pragma once
// Walking GDB trees for kit folders, and the progress line of long work.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace kitscli {

struct KitFolder {
    std::string path;      // the folder, as reached from the path given
    std::string relative;  // relative to the path given ("." for the path itself)
    std::string listing;   // its file names, joined as the editor joins them
};

// Calls `kit` for every kit folder at or below `root` (a folder holding
// config.txt, kit.png, kit.dds or back.png, as the editor recognises them),
// in name order, depth first. Hidden folders and links to folders are not
// entered. A folder that cannot be read is passed to `unreadable` and
// skipped. Returns false when `root` itself is no readable folder.
bool walkKitFolders(const std::string& root, const std::function<void(const KitFolder&)>& kit,
                    const std::function<void(const std::string&)>& unreadable);

// Counts the kit folders below `root` without looking into their files.
std::size_t countKitFolders(const std::string& root);

// "kits done / total, rate" on stderr while the work runs, when stderr is a
// terminal; nothing otherwise. Erased when done.
class Progress {
public:
    Progress(const char* verb, std::size_t total);
    ~Progress();
    void step();
    static bool wanted();

private:
    void draw(bool force);
    const char* verb_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool active_;
    std::chrono::steady_clock::time_point start_, last_;
};

bool isFolder(const std::string& path);

}  // namespace kitscli
