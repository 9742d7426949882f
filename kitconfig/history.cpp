#include "history.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "fieldreader.h"
#include "kitfolder.h"
#include "platform.h"

namespace kit::history {

namespace {

// An entry: a header of "name length\n" lines, each followed by that many
// bytes and a line end, so any bytes (line ends in a folder name, a whole
// config.txt) survive. Unknown names are skipped, so later versions of the
// program can add fields.
constexpr std::string_view kMagic = "loomwright-history 1\n";
constexpr std::string_view kSuffix = ".version";
// An entry's file is at most the text bound plus room for its header.
constexpr std::size_t kEntryLimit = os::kTextFileLimit + 8192;

std::string hashName(std::string_view s)
{
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static const char* hex = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[std::size_t(i)] = hex[h & 15];
    return out;
}

void field(std::string& out, std::string_view name, std::string_view value)
{
    out.append(name).push_back(' ');
    out.append(std::to_string(value.size())).push_back('\n');
    out.append(value).push_back('\n');
}

bool parseNumber(std::string_view s, std::uint64_t& v)
{
    if (s.empty() || s.size() > 19) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    return true;
}

bool parseSigned(std::string_view s, std::int64_t& v)
{
    const bool minus = !s.empty() && s[0] == '-';
    std::uint64_t u = 0;
    if (!parseNumber(minus ? s.substr(1) : s, u) || u > std::uint64_t(INT64_MAX)) return false;
    v = minus ? -std::int64_t(u) : std::int64_t(u);
    return true;
}

std::vector<std::string> entryFiles(const std::string& kitStore)
{
    std::vector<os::FolderEntry> entries;
    std::vector<std::string> files;
    if (!os::listFolder(kitStore, entries)) return files;
    for (const os::FolderEntry& e : entries) {
        if (e.kind != os::FolderEntry::File || e.name.size() <= kSuffix.size()) continue;
        if (e.name.compare(e.name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) continue;
        files.push_back(e.name);
    }
    return files;
}

std::optional<Version> readEntry(const std::string& file)
{
    std::string bytes;
    if (!os::readFile(file, kEntryLimit, bytes)) return std::nullopt;
    auto v = parseEntry(bytes);
    if (v) v->file = file;
    return v;
}

std::uint64_t numberOf(const std::string& name)
{
    std::uint64_t n = 0;
    return parseNumber(std::string_view(name).substr(0, name.size() - kSuffix.size()), n) ? n : 0;
}

std::string entryName(std::uint64_t number)
{
    std::string n = std::to_string(number);
    if (n.size() < 8) n.insert(0, 8 - n.size(), '0');
    return n + std::string(kSuffix);
}

// Drops the oldest versions beyond the bounds: per kit folder, then in all.
void prune(const std::string& store, const std::string& kitStore, const Limits& limits)
{
    std::vector<std::string> files = entryFiles(kitStore);
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return numberOf(a) < numberOf(b); });
    while (files.size() > limits.versionsPerKit) {
        os::removeFile(joinPath(kitStore, files.front()));
        files.erase(files.begin());
    }
    // In all: every entry of every kit, the oldest by time dropped first.
    struct Entry {
        std::int64_t time;
        std::uint64_t number;
        std::string file;
        std::uint64_t size;
    };
    std::vector<Entry> all;
    std::uint64_t total = 0;
    std::vector<os::FolderEntry> kits;
    if (!os::listFolder(store, kits)) return;
    for (const os::FolderEntry& k : kits) {
        if (k.kind != os::FolderEntry::Folder) continue;
        const std::string dir = joinPath(store, k.name);
        for (const std::string& f : entryFiles(dir)) {
            const std::string path = joinPath(dir, f);
            const os::FileStamp st = os::stampOf(path);
            std::int64_t time = st.modifiedNs / 1000000000;
            if (auto v = readEntry(path)) time = v->time;
            all.push_back({time, numberOf(f), path, st.size});
            total += st.size;
        }
    }
    if (total <= limits.totalBytes) return;
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    });
    for (const Entry& e : all) {
        if (total <= limits.totalBytes) break;
        if (os::removeFile(e.file)) total -= std::min(total, e.size);
    }
}

}  // namespace

std::string defaultStore()
{
    const std::string data = os::userDataFolder();
    return data.empty() ? std::string() : joinPath(joinPath(data, "Ardelle Loomwright"), "history");
}

Limits limitsOf(const std::string& store)
{
    Limits limits;
    std::string bytes;
    if (!os::readFile(joinPath(store, "history.ini"), os::kTextFileLimit, bytes)) return limits;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto trim = [](std::string_view s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
            return s;
        };
        const std::string_view name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        std::uint64_t n = 0;
        if (!parseNumber(value, n)) continue;
        if (name == "versions") limits.versionsPerKit = std::size_t(n);
        if (name == "bytes") limits.totalBytes = n;
    }
    return limits;
}

std::string absoluteFolder(const std::string& folder) { return os::absolutePath(folder); }

std::string formatEntry(const Version& v)
{
    std::string out(kMagic);
    field(out, "folder", v.folder);
    field(out, "time", std::to_string(v.time));
    field(out, "source", v.source);
    field(out, "bytes", v.bytes);
    return out;
}

std::optional<Version> parseEntry(std::string_view bytes)
{
    if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    Version v;
    bool haveFolder = false, haveBytes = false, haveTime = false;
    std::size_t at = kMagic.size();
    while (at < bytes.size()) {
        const std::size_t space = bytes.find(' ', at);
        const std::size_t nl = bytes.find('\n', at);
        if (space == std::string_view::npos || nl == std::string_view::npos || space > nl) return std::nullopt;
        const std::string_view name = bytes.substr(at, space - at);
        std::uint64_t len = 0;
        if (!parseNumber(bytes.substr(space + 1, nl - space - 1), len)) return std::nullopt;
        const std::size_t start = nl + 1;
        if (len > bytes.size() - start || bytes.size() - start - len < 1 || bytes[start + len] != '\n') return std::nullopt;
        const std::string_view value = bytes.substr(start, std::size_t(len));
        if (name == "folder") v.folder.assign(value), haveFolder = true;
        else if (name == "source") v.source.assign(value);
        else if (name == "bytes") v.bytes.assign(value), haveBytes = true;
        else if (name == "time") haveTime = parseSigned(value, v.time);
        at = start + std::size_t(len) + 1;
    }
    if (!haveFolder || !haveBytes || !haveTime) return std::nullopt;
    return v;
}

bool keep(const std::string& store, const std::string& folder, std::string_view oldBytes, std::string_view source,
          std::string* error)
{
    if (store.empty()) {
        if (error) *error = "there is no folder for the history (no home folder)";
        return false;
    }
    const std::string absolute = absoluteFolder(folder);
    const std::string kitStore = joinPath(store, hashName(absolute));
    if (!os::makeFolders(kitStore, error)) return false;
    std::uint64_t next = 1;
    for (const std::string& f : entryFiles(kitStore)) next = std::max(next, numberOf(f) + 1);
    Version v;
    v.number = next;
    v.time = static_cast<std::int64_t>(std::time(nullptr));
    v.folder = absolute;
    v.source.assign(source);
    v.bytes.assign(oldBytes);
    if (!os::replaceFile(joinPath(kitStore, entryName(next)), formatEntry(v), error)) return false;
    prune(store, kitStore, limitsOf(store));
    return true;
}

std::vector<Version> versionsOf(const std::string& store, const std::string& folder)
{
    std::vector<Version> out;
    if (store.empty()) return out;
    const std::string absolute = absoluteFolder(folder);
    const std::string kitStore = joinPath(store, hashName(absolute));
    for (const std::string& f : entryFiles(kitStore)) {
        auto v = readEntry(joinPath(kitStore, f));
        // Another folder whose path happens to share the hash is not ours.
        if (!v || v->folder != absolute) continue;
        v->number = numberOf(f);
        out.push_back(std::move(*v));
    }
    std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) { return a.number > b.number; });
    return out;
}

std::vector<KitHistory> allKits(const std::string& store)
{
    std::map<std::string, KitHistory> byFolder;
    std::vector<os::FolderEntry> kits;
    if (store.empty() || !os::listFolder(store, kits)) return {};
    for (const os::FolderEntry& k : kits) {
        if (k.kind != os::FolderEntry::Folder) continue;
        const std::string dir = joinPath(store, k.name);
        for (const std::string& f : entryFiles(dir)) {
            auto v = readEntry(joinPath(dir, f));
            if (!v) continue;
            v->number = numberOf(f);
            v->bytes.clear();
            KitHistory& h = byFolder[v->folder];
            ++h.count;
            if (h.count == 1 || v->number > h.newest.number) h.newest = std::move(*v);
        }
    }
    std::vector<KitHistory> out;
    for (auto& [folder, h] : byFolder) out.push_back(std::move(h));
    std::sort(out.begin(), out.end(), [](const KitHistory& a, const KitHistory& b) {
        return a.newest.time != b.newest.time ? a.newest.time > b.newest.time : a.newest.folder < b.newest.folder;
    });
    return out;
}

std::vector<std::string> changedLines(std::string_view before, std::string_view after)
{
    auto lines = [](std::string_view t) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\r' || t[i] == '\n') {
                out.emplace_back(t.substr(start, i - start));
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
                start = i + 1;
            }
        }
        if (start < t.size()) out.emplace_back(t.substr(start));
        return out;
    };
    const std::vector<std::string> a = lines(before), b = lines(after);
    std::multiset<std::string> inA(a.begin(), a.end()), inB(b.begin(), b.end());
    std::vector<std::string> out;
    for (const std::string& l : a) {
        if (auto it = inB.find(l); it != inB.end()) inB.erase(it);
        else out.push_back("-" + l);
    }
    for (const std::string& l : b) {
        if (auto it = inA.find(l); it != inA.end()) inA.erase(it);
        else out.push_back("+" + l);
    }
    return out;
}

}  // namespace kit::history
