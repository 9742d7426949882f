// The parts of the platform layer that need nothing but the rest of it.

#include "kitconfig/platform.h"

#include "kitconfig/kitfolder.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace kitconfig::os {

// Closing twice does no harm: the moved-from object holds -1 in handle_ and lock_, so its
// destructor releases nothing.
Folder::~Folder() { close(); }

// Hands over to the move assignment, which calls close() on this object first. It therefore relies
// on the members' in-class defaults meaning that nothing is open or locked yet.
Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        // Releases what this object holds before the handles are overwritten, otherwise they would
        // leak. The test for self-assignment matters here: without it the object would close its
        // own folder.
        close();
        handle_ = std::exchange(other.handle_, -1);
        lock_ = std::exchange(other.lock_, -1);
        parents_ = std::exchange(other.parents_, {});
        path_ = std::move(other.path_);
        real_ = std::move(other.real_);
    }
    return *this;
}

std::vector<CommandArgument> splitCommandLine(std::string_view line)
{
    std::vector<CommandArgument> out;
    std::size_t i = 0;
    auto blank = [&](std::size_t at) { return line[at] == ' ' || line[at] == '\t'; };
    // The program's name: up to the first blank, or between quotes; no
    // backslash is special in it.
    {
        CommandArgument program;
        bool inQuotes = false;
        for (; i < line.size() && (inQuotes || !blank(i)); ++i) {
            if (line[i] == '"') inQuotes = !inQuotes, program.quoted = true;
            else program.text.push_back(line[i]);
        }
        out.push_back(std::move(program));
    }
    for (;;) {
        while (i < line.size() && blank(i)) ++i;
        if (i >= line.size()) break;
        CommandArgument arg;
        bool inQuotes = false;
        while (i < line.size() && (inQuotes || !blank(i))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    // 2n backslashes and a quote: n of them, and the quote
                    // opens or closes; 2n + 1: n of them and a quote.
                    // But a quoted argument ending in an odd run before its
                    // quote and a blank (or the line's end), as "C:\GDB\"
                    // is typed and completed, is a folder ending in its
                    // separator: no name holds a quote, so the run ends
                    // the folder and the quote closes it.
                    const bool endsFolder = inQuotes && n % 2 == 1 && (i + 1 >= line.size() || blank(i + 1));
                    arg.text.append(endsFolder ? n / 2 + 1 : n / 2, '\\');
                    if (n % 2 == 1 && !endsFolder) {
                        arg.text.push_back('"');
                        ++i;
                    }
                } else {
                    arg.text.append(n, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                arg.quoted = true;
                if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                    // "" inside quotes: one quote, and the quotes go on.
                    arg.text.push_back('"');
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            arg.text.push_back(line[i++]);
        }
        out.push_back(std::move(arg));
    }
    return out;
}

// Cuts a relative path into the names to walk through, one by one. Empty parts and "." are
// dropped, so a//./b gives a and b, and an empty path gives no parts and true. After false, parts
// may still hold the names that came before the "..", so it must not be used.
bool detail::pathParts(std::string_view relative, std::vector<std::string>& parts)
{
    parts.clear();
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of(kSeparators, start);
        if (end == std::string_view::npos) end = relative.size();
        std::string part(relative.substr(start, end - start));
        // When no separator is left, end is the size, so start goes one past it and the loop ends.
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        parts.push_back(std::move(part));
    }
    return true;
}

// The code that makes temporary files and the code that looks for leftovers both take the prefix
// from here, so the two must change together. The base kit gives .kit.lwtmp- as its prefix.
std::string temporaryPrefix(std::string_view base) { return "." + std::string(base) + ".lwtmp-"; }

std::vector<std::string> temporariesIn(const std::vector<FolderEntry>& entries, std::string_view base)
{
    // The names our saves give their temporary files: the prefix and six
    // letters or digits; nothing else is ever taken for one.
    std::vector<std::string> found;
    const std::string prefix = temporaryPrefix(base);
    for (const FolderEntry& e : entries) {
        if (e.kind != FolderEntry::File || e.link) continue;
        // The length is compared first, so the suffix taken below has exactly six characters. For
        // the base kit the prefix has 11 characters, and only names of 17 go on.
        if (e.name.size() != prefix.size() + 6 || e.name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view suffix = std::string_view(e.name).substr(prefix.size());
        if (std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }))
            found.push_back(e.name);
    }
    return found;
}

std::vector<std::string> strayTemporaries(const std::string& folder, std::string_view base)
{
    std::vector<FolderEntry> entries;
    // A folder that can't be listed gives the same empty result as one without leftovers.
    if (!listFolder(folder, entries)) return {};
    return temporariesIn(entries, base);
}

std::vector<std::string> Folder::strayTemporaries(std::string_view base) const
{
    std::vector<FolderEntry> entries;
    if (!list(entries)) return {};
    return temporariesIn(entries, base);
}

// Tries the lock again and again rather than blocking in the system, so that it can keep to the
// time limit, notice an interruption and call waiting. A negative waitMs waits without limit; zero
// gives one try. The lock stays until unlock() or close().
Outcome Folder::lock(int waitMs, const std::function<void()>& waiting)
{
    // Gives up a lock already held by this object, so asking again starts afresh and does not
    // nest.
    unlock();
    std::string why;
    const std::intptr_t target = lockTarget(&why);
    if (target == -1) return Outcome::fail(Outcome::Failed, why);
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        Outcome r = detail::lockTarget(target, false);
        if (r) {
            lock_ = target;
            return r;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // The limit is looked at after a failed try, so the last try may come slightly late: with
        // 25 ms and rounds of about 10 ms, the try at about 30 ms is the last. Errors other than
        // Busy end the wait at once.
        if (r.code != Outcome::Busy || (waitMs >= 0 && waited >= std::chrono::milliseconds(waitMs))) {
            detail::dropLockTarget(target);
            if (r.code == Outcome::Busy) r.cause = "busy: another program is saving this kit";
            return r;
        }
        // Ctrl-C or SIGTERM during a write ends the wait at once: the
        // write then rolls back.
        if (const int sig = interruption(); sig != 0) {
            detail::dropLockTarget(target);
            return Outcome::fail(Outcome::Interrupted, sig == 2 ? "interrupted (Ctrl-C)" : "interrupted (SIGTERM)");
        }
        // The caller hears of the wait once at most, and only when it has lasted a second, so
        // short waits pass in silence.
        if (!told && waited >= std::chrono::seconds(1)) {
            told = true;
            if (waiting) waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void removeStrayTemporaries(const std::string& folder, std::string_view base)
{
    Folder f;
    if (f.open(folder)) f.removeStrayTemporaries(base);
}

// ---- The Outcome forms of the platforms' own calls

namespace detail {
namespace {
// Carries one fact from the platform's error text to systemCall beside the words. It is kept per
// thread, so failures in two threads do not mix.
thread_local bool causeMissing = false;
}
void noteCause(bool missing) { causeMissing = missing; }
bool lastCauseMissing() { return causeMissing; }
}  // namespace detail

namespace {

// Runs one of the platform's calls, which says why it failed in words, and
// gives its Outcome: Missing when the system's error meant that nothing
// stands there, else Failed.
template <class Call>
Outcome systemCall(Call&& call)
{
    // Cleared before each call, because a failure with a fixed text such as "it is a folder" never
    // sets it. Without this, a Missing from an earlier call would be reported again.
    detail::noteCause(false);
    std::string why;
    if (call(&why)) return Outcome::done();
    return Outcome::fail(detail::lastCauseMissing() ? Outcome::Missing : Outcome::Failed, why);
}

// The same for a call that may also refuse on purpose (a link on the way).
template <class Call>
Outcome systemCallOrRefusal(Call&& call)
{
    bool refused = false;
    Outcome o = systemCall([&](std::string* why) { return call(why, &refused); });
    // The refusal counts only when the call failed, and then it overrides Missing or Failed. A
    // caller can so tell a deliberate no from a system error.
    if (refused && !o) o.code = Outcome::Refused;
    return o;
}

}  // namespace

Outcome listFolder(const std::string& folder, std::vector<FolderEntry>& entries, bool subFolderHints)
{
    return systemCall([&](std::string* why) { return detail::listFolderImpl(folder, entries, why, subFolderHints); });
}

Outcome Folder::open(const std::string& path)
{
    return systemCall([&](std::string* why) { return openImpl(path, why); });
}

Outcome Folder::openBelow(const Folder& root, std::string_view relative, const std::string& path)
{
    return systemCallOrRefusal([&](std::string* why, bool* refused) { return openBelowImpl(root, relative, path, why, refused); });
}

Outcome Folder::list(std::vector<FolderEntry>& entries) const
{
    return systemCall([&](std::string* why) { return listImpl(entries, why); });
}

Outcome Folder::replace(std::string_view name, std::string_view bytes, unsigned modeIfNew)
{
    return systemCall([&](std::string* why) { return replaceImpl(name, bytes, modeIfNew, why); });
}

Outcome Folder::writeTemporary(std::string_view name, std::string_view bytes, unsigned modeIfNew, std::string& temporary)
{
    // The false means that the bytes are not flushed one file at a time. A caller that needs them
    // on the disk before renameInto has to see to that itself.
    return systemCall([&](std::string* why) { return writeTemporaryImpl(name, bytes, modeIfNew, false, temporary, why); });
}

Outcome Folder::renameInto(std::string_view temporary, std::string_view name)
{
    return systemCall([&](std::string* why) { return renameIntoImpl(temporary, name, why); });
}

Outcome Folder::create(std::string_view name, std::string_view bytes, unsigned mode, bool flush)
{
    return systemCall([&](std::string* why) { return createImpl(name, bytes, mode, why, flush); });
}

Outcome Folder::rename(std::string_view from, std::string_view to, bool flush)
{
    return systemCall([&](std::string* why) { return renameImpl(from, to, why, flush); });
}

Outcome Folder::remove(std::string_view name, bool flush)
{
    return systemCall([&](std::string* why) { return removeImpl(name, why, flush); });
}

Outcome Folder::removeFolder(std::string_view name)
{
    return systemCall([&](std::string* why) { return removeFolderImpl(name, why); });
}

Outcome Folder::openPrivate(const std::string& path)
{
    return systemCallOrRefusal([&](std::string* why, bool* refused) { return openPrivateImpl(path, why, refused); });
}

Outcome Folder::openChild(std::string_view name, bool make, unsigned mode, Folder& child) const
{
    return systemCall([&](std::string* why) { return openChildImpl(name, make, mode, child, why); });
}

}  // namespace kitconfig::os
