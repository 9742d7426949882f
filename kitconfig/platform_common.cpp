// The parts of the platform layer that need nothing but the rest of it.

#include "platform.h"

#include "kitfolder.h"

#include <algorithm>
#include <chrono>
#include <thread>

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

FolderLock::~FolderLock() { release(); }

void FolderLock::release()
{
    if (handle_ != -1) detail::closeLockTarget(handle_);
    handle_ = -1;
}

FolderLock::Result FolderLock::acquire(const std::string& folder, int waitMs, std::string* reason)
{
    release();
    const std::intptr_t target = detail::openLockTarget(folder, reason);
    if (target == -1) return Failed;
    // Waiting a bounded time is polling: neither platform's lock call takes
    // a time limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        std::string why;
        const Result r = detail::lockTarget(target, waitMs < 0, &why);
        if (r == Locked) {
            handle_ = target;
            return Locked;
        }
        if (r == Failed || std::chrono::steady_clock::now() >= until) {
            detail::closeLockTarget(target);
            if (reason) *reason = folder + ": " + (r == Failed ? why : std::string("another program is saving this kit"));
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void removeStrayTemporaries(const std::string& folder, std::string_view base)
{
    for (const std::string& name : strayTemporaries(folder, base)) removeFile(joinPath(folder, name));
}

}  // namespace kit::os
