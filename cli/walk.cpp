/*
 * Walks a folder tree depth first, handing each folder whose listing classifies as a kit to a
 * callback or just counting it, and draws a rate line on stderr. Both public walks check the root
 * and then share one recursion, differing in which callbacks and counter they pass. The progress
 * line knows nothing of the walk: its owner calls step after each item, and its destructor wipes
 * the line.
 */
#include "walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kitfolder.h"

namespace kitscli {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

struct Entries {
    bool ok = false;
    std::vector<std::string> folders;
};

// The sub-folders to walk into, in name order.
Entries subFolders(const std::string& dir)
{
    Entries e;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return e;
    e.ok = true;
    while (const dirent* ent = ::readdir(d)) {
        // Passes over "." and "..", which would make the recursion endless, together with hidden
        // folders.
        if (ent->d_name[0] == '.') continue;
        bool folder = ent->d_type == DT_DIR;
        // Some file systems leave d_type unset. lstat does not follow links, so a link to a folder
        // stays out here too and cannot lead the walk in a circle.
        if (ent->d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::lstat(kit::joinPath(dir, ent->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder) e.folders.emplace_back(ent->d_name);
    }
    ::closedir(d);
    std::sort(e.folders.begin(), e.folders.end());
    return e;
}

void walk(const std::string& dir, const std::string& relative, const std::function<void(const KitFolder&)>& kit,
          const std::function<void(const std::string&)>& unreadable, std::size_t* count)
{
    Entries e = subFolders(dir);
    if (!e.ok) {
        if (unreadable) unreadable(dir);
        return;
    }
    std::string listing = kit::ListKitFolder(dir);
    if (kit::classifyListing(listing) != kit::KitFolderKind::NoKit) {
        if (count) ++*count;
        if (kit) kit(KitFolder{dir, relative, std::move(listing)});
    }
    // A kit folder is still searched for kits below it. The relative path grows from "." to "uni",
    // then "uni/Riverside FC".
    for (const std::string& name : e.folders)
        walk(kit::joinPath(dir, name), relative == "." ? name : relative + "/" + name, kit, unreadable, count);
}

}  // namespace

bool walkKitFolders(const std::string& root, const std::function<void(const KitFolder&)>& kit,
                    const std::function<void(const std::string&)>& unreadable)
{
    if (!isFolder(root) || ::access(root.c_str(), R_OK | X_OK) != 0) return false;
    walk(root, ".", kit, unreadable, nullptr);
    return true;
}

std::size_t countKitFolders(const std::string& root)
{
    std::size_t n = 0;
    if (isFolder(root)) walk(root, ".", nullptr, nullptr, &n);
    return n;
}

bool Progress::wanted() { return ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(const char* verb, std::size_t total)
    : verb_(verb), total_(total), active_(wanted()), start_(std::chrono::steady_clock::now()),
      last_(start_ - std::chrono::seconds(1))  // the first step shows at once
{
}

Progress::~Progress()
{
    if (!active_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void Progress::step()
{
    ++done_;
    if (active_) draw(false);
}

// Unless forced, draws at most once in 100 ms. The escape sequence clears the old line first, so a
// shorter text leaves no tail; 250 kits in 5 seconds read as 50 kits/s.
void Progress::draw(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done_ / seconds : 0.0;
    std::fprintf(stderr, "\r\033[K%s: %zu / %zu kits, %.0f kits/s", verb_, done_, total_, rate);
    std::fflush(stderr);
}

}  // namespace kitscli
