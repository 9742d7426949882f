// The parts of the platform layer that need nothing but the rest of it.

#include "platform.h"

#include "kitfolder.h"

namespace kit::os {

namespace {

bool isTempSuffix(std::string_view s)
{
    if (s.size() != 6) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> strayTemporaries(const std::string& folder, std::string_view base)
{
    // The names replaceFile gives its temporary files: "." + base + "." and
    // six letters or digits.
    std::vector<std::string> found;
    std::vector<FolderEntry> entries;
    if (!listFolder(folder, entries)) return found;
    const std::string prefix = "." + std::string(base) + ".";
    for (const FolderEntry& e : entries) {
        if (e.kind != FolderEntry::File || e.link) continue;
        if (e.name.size() == prefix.size() + 6 && e.name.compare(0, prefix.size(), prefix) == 0 &&
            isTempSuffix(std::string_view(e.name).substr(prefix.size())))
            found.push_back(e.name);
    }
    return found;
}

void removeStrayTemporaries(const std::string& folder, std::string_view base)
{
    for (const std::string& name : strayTemporaries(folder, base)) removeFile(joinPath(folder, name));
}

}  // namespace kit::os
