#include "kitfolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include "reader.h"

namespace kit {

std::string joinPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

std::string ListKitFolder(const std::string& folder)
{
    std::string listing;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return listing;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.') continue;  // hidden files, "." and ".."
        bool isFile = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            isFile = ::stat(joinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (isFile) listing.append(name);
    }
    ::closedir(dir);
    return listing;
}

KitFolderKind classifyListing(std::string_view listing)
{
    auto holds = [&](std::string_view name) { return listing.find(name) != std::string_view::npos; };
    if (holds("kit.png")) return KitFolderKind::KitPicture;
    if (holds("config.txt") || holds("kit.dds") || holds("back.png")) return KitFolderKind::OtherKitFile;
    return KitFolderKind::NoKit;
}

KitFolderKind SelectKitFolder(const std::string& folder, KitReaderState& state, KitFields& fields)
{
    state.listing = ListKitFolder(folder);
    if (state.listing.find("config.txt") != std::string::npos) {
        // A listing that names config.txt only inside a longer name, or a file
        // that cannot be read, counts as a folder without one.
        LoadConfigText(joinPath(folder, "config.txt"), state.configBuffer);
    }
    ApplyConfigText(state.configBuffer, fields);
    const KitFolderKind kind = classifyListing(state.listing);
    if (kind == KitFolderKind::NoKit) clearKitFields(fields);
    return kind;
}

}  // namespace kit
