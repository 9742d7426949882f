#include "kitfolder.h"

#include "reader.h"

namespace kit {

std::string joinPath(const std::string& folder, std::string_view name)
{
    // On Windows a path the user wrote with backslashes goes on with them,
    // so it is printed as it was given.
    std::string path = folder;
    if (path.empty() || os::kSeparators.find(path.back()) == std::string_view::npos) {
        const bool backslashes = os::kSeparators.size() > 1 && path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
        path.push_back(backslashes ? '\\' : '/');
    }
    path.append(name);
    return path;
}

std::string ListKitFolder(const std::vector<os::FolderEntry>& entries)
{
    std::string listing;
    for (const os::FolderEntry& e : entries) {
        if (e.name[0] == '.') continue;  // hidden files
        if (e.kind == os::FolderEntry::File) listing.append(e.name);
    }
    return listing;
}

std::string ListKitFolder(const std::string& folder)
{
    std::vector<os::FolderEntry> entries;
    os::listFolder(folder, entries);
    return ListKitFolder(entries);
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
    state.configProblem.clear();
    state.configBytes.clear();
    const std::string config = joinPath(folder, "config.txt");
    state.configStamp = os::stampOf(config);
    // A listing that names config.txt only inside a longer name, or a file
    // that cannot be read, counts as a folder without one. A config.txt that
    // is no regular file is never listed, but is still noted as unreadable.
    if (state.listing.find("config.txt") != std::string::npos || os::entryExists(config)) {
        os::FileRead read;
        LoadConfigText(config, state.configBuffer, &read, &state.configBytes);
        // A sub-folder that happens to be called config.txt is no config file.
        const bool folderNamedSo = read.status == os::FileRead::NotRegular && os::folderProblem(config).empty();
        if (!read && read.status != os::FileRead::Missing && !folderNamedSo) state.configProblem = read.reason;
    }
    ApplyConfigText(state.configBuffer, fields);
    const KitFolderKind kind = classifyListing(state.listing);
    if (kind == KitFolderKind::NoKit) clearKitFields(fields);
    return kind;
}

}  // namespace kit
