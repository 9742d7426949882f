/*
 * Lists one folder at a time, decides from its entries whether it is a kit, reports or counts it,
 * and then descends into its sub-folders. Both public functions share this recursion: one passes
 * callbacks, the other only a counter, and a null one is skipped.
 */
#include "kitconfig/kitwalk.h"

#include <algorithm>
#include <vector>

#include "kitconfig/kitfolder.h"
#include "kitconfig/names.h"
#include "kitconfig/platform.h"

namespace kitconfig {

namespace {

using os::FolderEntry;

void walk(const std::string& dir, const std::string& relative, const std::function<void(const KitFolder&)>& kit,
          const std::function<void(const std::string&, const std::string&)>& unreadable, std::size_t* count)
{
    std::vector<FolderEntry> entries;
    if (const Outcome listed = os::listFolder(dir, entries); !listed) {
        if (unreadable) unreadable(dir, listed.cause);
        return;
    }
    std::string listing = listKitFolder(entries);
    bool oddConfig = false;  // a config.txt that is no regular file
    std::vector<std::string> folders;
    for (const FolderEntry& e : entries) {
        // The listing leaves out anything that is not a regular file, so such a config.txt has to
        // be noticed here.
        if (e.name == "config.txt" && e.kind != FolderEntry::File && e.kind != FolderEntry::Folder) oddConfig = true;
        if (e.name[0] == '.' || e.kind != FolderEntry::Folder || e.link) continue;
        // Names are copied because `entries` is moved into the callback's argument before the
        // descent.
        folders.push_back(e.name);
    }
    if (oddConfig || classifyListing(listing) != KitFolderKind::NoKit) {
        if (count) ++*count;
        if (kit) kit(KitFolder{dir, relative, std::move(listing), std::move(entries)});
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    // Below the root "." the paths grow as "a", then "a/b", without a leading "./".
    for (const std::string& name : folders)
        walk(joinPath(dir, name), relative == "." ? name : relative + "/" + name, kit, unreadable, count);
}

}  // namespace

void walkKitFolders(const std::string& root, const std::function<void(const KitFolder&)>& kit,
                    const std::function<void(const std::string&, const std::string&)>& unreadable)
{
    walk(root, ".", kit, unreadable, nullptr);
}

std::size_t countKitFolders(const std::string& root)
{
    std::size_t n = 0;
    // An unreadable root counts as 0; unreadable folders further down are passed over silently.
    if (os::checkFolder(root)) walk(root, ".", nullptr, nullptr, &n);
    return n;
}

}  // namespace kitconfig
