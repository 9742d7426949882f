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
// config.txt, kit.png, kit.dds or back.png, as the editor recognises them,
// or any entry named config.txt that is not a regular file, so that it can be
// reported), in the editor's natural name order, depth first. Hidden folders
// and links to folders are not entered. A folder that cannot be read is
// passed to `unreadable` with the cause and skipped.
void walkKitFolders(const std::string& root, const std::function<void(const KitFolder&)>& kit,
                    const std::function<void(const std::string& dir, const std::string& why)>& unreadable);

// Counts the kit folders below `root` without looking into their files.
std::size_t countKitFolders(const std::string& root);

// "kits done / total, rate" on stderr while the work runs, when stderr is a
// terminal that can show it; nothing otherwise. Erased when done, and
// whenever a message is about to be printed.
class Progress {
public:
    Progress(const char* verb, std::size_t total, bool quiet = false);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void step();
    // Off with --quiet, when stderr is no terminal, or TERM is "dumb".
    static bool wanted(bool quiet = false);
    // Clears the line of the progress shown now, if any, before a message.
    // True while a progress runs on the terminal.
    static bool interrupt();

private:
    void draw();
    const char* verb_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool active_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace kitscli
