#include "kitconfig/kitfolder.h"

#include "kitconfig/fieldreader.h"
#include "kitconfig/reader.h"

namespace kitconfig {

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

std::string listKitFolder(const std::vector<os::FolderEntry>& entries)
{
    std::string listing;
    for (const os::FolderEntry& e : entries) {
        if (e.name[0] == '.' || e.hidden) continue;  // hidden files
        if (e.kind == os::FolderEntry::File) listing.append(e.name);
    }
    return listing;
}

std::string listKitFolder(const std::string& folder)
{
    // A folder that cannot be listed lists nothing.
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(folder, entries)) entries.clear();
    return listKitFolder(entries);
}

KitFolderKind classifyListing(std::string_view listing)
{
    auto holds = [&](std::string_view name) { return listing.find(name) != std::string_view::npos; };
    if (holds("kit.png")) return KitFolderKind::KitPicture;
    if (holds("config.txt") || holds("kit.dds") || holds("back.png")) return KitFolderKind::OtherKitFile;
    return KitFolderKind::NoKit;
}

namespace {

// Whether the listing has a config.txt marked hidden or system (Windows).
bool hiddenConfig(const std::vector<os::FolderEntry>& entries)
{
    for (const os::FolderEntry& e : entries)
        if (e.name == "config.txt" && e.kind == os::FolderEntry::File && e.hidden) return true;
    return false;
}

// One selection, given what the folder lists and how reading its
// config.txt went.

KitFolderKind selectFrom(const std::vector<os::FolderEntry>& entries, const Outcome& read, bool folderNamedConfig,
                         KitReaderState& state, KitFields& fields)
{
    state.listing = listKitFolder(entries);
    state.configReading = Outcome::done();
    state.configRead = static_cast<bool>(read);
    // A config.txt marked hidden or system (Windows) is not listed, so its
    // values are not the kit's; it is never written over unseen either:
    // every reader says why, and every writer refuses.
    if (read && hiddenConfig(entries)) {
        state.configReading = Outcome::fail(Outcome::Refused, os::kHiddenConfig);
        state.configBytes.clear();
        state.configRead = false;
        applyConfigText(state.configBuffer, fields);
        const KitFolderKind kind = classifyListing(state.listing);
        if (kind == KitFolderKind::NoKit) clearKitFields(fields);
        return kind;
    }
    // A listing that names config.txt only inside a longer name, or a file
    // that cannot be read, counts as a folder without one. A config.txt that
    // is no regular file is never listed, but is still noted as unreadable;
    // a sub-folder that happens to be called config.txt is no config file.
    if (read) {
        if (state.listing.find("config.txt") != std::string::npos) loadConfigBytes(state.configBytes, state.configBuffer);
    } else {
        state.configBytes.clear();
        if (read.code != Outcome::Missing && !folderNamedConfig) state.configReading = read;
    }
    applyConfigText(state.configBuffer, fields);
    const KitFolderKind kind = classifyListing(state.listing);
    if (kind == KitFolderKind::NoKit) clearKitFields(fields);
    return kind;
}

bool namedConfigFolder(const std::vector<os::FolderEntry>& entries)
{
    for (const os::FolderEntry& e : entries)
        if (e.name == "config.txt" && e.kind == os::FolderEntry::Folder) return true;
    return false;
}

}  // namespace

KitFolderKind selectKitFolder(const os::Folder& folder, KitReaderState& state, KitFields& fields, bool* configRead,
                              unsigned* configMode)
{
    std::vector<os::FolderEntry> entries;
    if (!folder.list(entries)) entries.clear();  // unlisted: no names, config.txt still read by name
    state.configStamp = folder.stamp("config.txt");
    const Outcome read = folder.read("config.txt", os::kTextFileLimit, state.configBytes, configMode);
    if (configRead) *configRead = static_cast<bool>(read);
    return selectFrom(entries, read, namedConfigFolder(entries), state, fields);
}

KitFolderKind selectKitFolder(const std::string& folder, KitReaderState& state, KitFields& fields)
{
    os::Folder f;
    if (f.open(folder)) return selectKitFolder(f, state, fields);
    // A folder that cannot be opened lists nothing; its config.txt may
    // still be reachable by name.
    std::vector<os::FolderEntry> entries;
    if (!os::listFolder(folder, entries)) entries.clear();
    const std::string config = joinPath(folder, "config.txt");
    state.configStamp = os::stampOf(config);
    const Outcome read = readWholeFile(config, state.configBytes);
    return selectFrom(entries, read, namedConfigFolder(entries), state, fields);
}

}  // namespace kitconfig
