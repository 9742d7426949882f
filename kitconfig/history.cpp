#include "kitconfig/history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "kitconfig/fieldreader.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/platform.h"

namespace kitconfig::history {

namespace {

// An entry: a header of "name length\n" lines, each followed by that many
// bytes and a line end, so any bytes (line ends in a folder name, a whole
// config.txt) survive. Unknown names are skipped, so later versions of the
// program can add fields.
constexpr std::string_view kMagic = "loomwright-history 1\n";
constexpr std::string_view kSuffix = ".version";
// An entry's file is at most the text bound plus room for its header.
constexpr std::size_t kEntryLimit = os::kTextFileLimit + 8192;
constexpr std::string_view kPendingSuffix = ".pending";
// Entry numbers beyond this are no entries of ours (a file someone named
// 99999999999999999999.version must not stop the numbering).
constexpr std::uint64_t kMaxNumber = 999999999999ull;
// The store's running total of entry bytes, so a save never has to look at
// every entry to know whether the store is over its bound.
constexpr std::string_view kUsageFile = "usage";
// Folders and entries only the user may read: they hold copies of files
// that may be private.
constexpr unsigned kFolderMode = 0700, kEntryMode = 0600;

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

bool hasSuffix(std::string_view name, std::string_view suffix)
{
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The number of an entry's name ("00000012.version"), or 0 when the name is
// no entry of ours.
std::uint64_t numberOf(std::string_view name, std::string_view suffix)
{
    if (!hasSuffix(name, suffix)) return 0;
    std::uint64_t n = 0;
    const std::string_view digits = name.substr(0, name.size() - suffix.size());
    if (digits.size() > 12 || !parseNumber(digits, n) || n > kMaxNumber) return 0;
    return n;
}

std::vector<std::string> entryFiles(const std::string& kitStore)
{
    std::vector<os::FolderEntry> entries;
    std::vector<std::string> files;
    if (!os::listFolder(kitStore, entries)) return files;
    for (const os::FolderEntry& e : entries)
        if (e.kind == os::FolderEntry::File && !e.link && numberOf(e.name, kSuffix) != 0) files.push_back(e.name);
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

std::string entryName(std::uint64_t number, std::string_view suffix)
{
    std::string n = std::to_string(number);
    if (n.size() < 8) n.insert(0, 8 - n.size(), '0');
    return n + std::string(suffix);
}

// Opens the store, making it (only the user may enter it) when asked. The
// cause names the store.
Outcome openStore(const std::string& store, bool make, os::Folder& folder)
{
    if (folder.open(store)) return Outcome::done();
    Outcome o = make ? os::makeFolders(store, kFolderMode) : Outcome::done();
    if (o) o = folder.open(store);
    if (!o) o.cause = store + ": " + o.cause;
    return o;
}

struct StoreEntry {
    std::int64_t time;
    std::uint64_t number;
    std::string kit, name;
    std::uint64_t size;
};

// Every entry of the store with its size and time (the entry file's own
// time, which is when it was written): only when the store is over its
// bound or its running total is lost.
std::vector<StoreEntry> scanStore(const os::Folder& store)
{
    std::vector<StoreEntry> all;
    std::vector<os::FolderEntry> kits;
    if (!store.list(kits)) return all;
    for (const os::FolderEntry& k : kits) {
        if (k.kind != os::FolderEntry::Folder || k.link) continue;
        os::Folder kit;
        if (!store.openChild(k.name, false, 0, kit)) continue;
        std::vector<os::FolderEntry> entries;
        if (!kit.list(entries)) continue;
        for (const os::FolderEntry& e : entries) {
            const std::uint64_t n = numberOf(e.name, kSuffix);
            if (n == 0 || e.kind != os::FolderEntry::File || e.link) continue;
            const os::FileStamp st = kit.stamp(e.name);
            all.push_back({st.modifiedNs / 1000000000, n, k.name, e.name, st.size});
        }
    }
    return all;
}

bool readUsage(const os::Folder& store, std::uint64_t& total)
{
    std::string text;
    if (!store.read(kUsageFile, 256, text)) return false;
    if (text.compare(0, 6, "bytes ") != 0) return false;
    std::size_t end = text.find('\n');
    if (end == std::string::npos) return false;
    return parseNumber(std::string_view(text).substr(6, end - 6), total);
}

void writeUsage(os::Folder& store, std::uint64_t total)
{
    // A hint, not forced to disk: lost or torn, it is counted again.
    store.overwrite(kUsageFile, "bytes " + std::to_string(total) + "\n", kEntryMode);
}

// Drops this kit's oldest versions beyond its count; returns the bytes
// dropped.
std::uint64_t pruneKit(os::Folder& kit, const Limits& limits)
{
    std::vector<os::FolderEntry> entries;
    std::vector<std::pair<std::uint64_t, std::string>> versions;
    if (kit.list(entries))
        for (const os::FolderEntry& e : entries)
            if (const std::uint64_t n = numberOf(e.name, kSuffix); n && e.kind == os::FolderEntry::File && !e.link)
                versions.emplace_back(n, e.name);
    std::sort(versions.begin(), versions.end());
    std::uint64_t dropped = 0;
    for (std::size_t i = 0; i + limits.versionsPerKit < versions.size(); ++i) {
        const std::uint64_t size = kit.stamp(versions[i].second).size;
        if (kit.remove(versions[i].second)) dropped += size;
    }
    return dropped;
}

// Brings the store's running total up to date and, when it is over the
// bound, drops the oldest versions of the whole store. The store is locked
// meanwhile, so runs that end together count each other's bytes.
void settleStore(os::Folder& store, const Limits& limits, std::uint64_t added, std::uint64_t dropped)
{
    if (!store.lock(10000)) return;
    std::uint64_t total = 0;
    const bool known = readUsage(store, total);
    if (known) total = total + added - std::min(total + added, dropped);
    if (!known || total > limits.totalBytes) {
        // The running total is lost or over the bound: count the entries
        // themselves and drop the oldest, down to nine tenths of the bound,
        // so the next saves find room without counting again.
        std::vector<StoreEntry> all = scanStore(store);
        total = 0;
        for (const StoreEntry& e : all) total += e.size;
        if (total > limits.totalBytes) {
            const std::uint64_t goal = limits.totalBytes - limits.totalBytes / 10;
            std::sort(all.begin(), all.end(), [](const StoreEntry& a, const StoreEntry& b) {
                return a.time != b.time ? a.time < b.time : a.number < b.number;
            });
            for (const StoreEntry& e : all) {
                if (total <= goal) break;
                os::Folder k;
                if (store.openChild(e.kit, false, 0, k) && k.remove(e.name)) total -= std::min(total, e.size);
            }
        }
    }
    writeUsage(store, total);
    store.unlock();
}

std::string boundedSource(std::string_view source)
{
    if (source.size() <= kSourceLimit) return std::string(source);
    std::string s(source.substr(0, kSourceLimit - 3));
    // Not in the middle of a UTF-8 character.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    return s + "...";
}

}  // namespace

std::string defaultStore()
{
    const std::string data = os::userDataFolder();
    return data.empty() ? std::string() : joinPath(joinPath(data, "Ardelle Loomwright"), "history");
}

Limits limitsOf(const std::string& store, std::vector<std::string>* problems)
{
    Limits limits;
    std::string bytes;
    if (!os::readFile(joinPath(store, "history.ini"), os::kTextFileLimit, bytes)) return limits;
    std::size_t start = 0, number = 0;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::size_t eq = line.find('=');
        std::uint64_t n = 0;
        const std::string_view name = eq == std::string_view::npos ? line : trim(line.substr(0, eq));
        const bool numberOk = eq != std::string_view::npos && parseNumber(trim(line.substr(eq + 1)), n);
        if (numberOk && name == "versions") limits.versionsPerKit = std::size_t(n);
        else if (numberOk && name == "bytes") limits.totalBytes = n;
        else if (problems)
            problems->push_back("line " + std::to_string(number) + ": '" + std::string(line) +
                                "' is not understood (versions = N, bytes = N)");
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
    if (v.absent) field(out, "absent", "1");
    if (!v.run.empty()) field(out, "run", v.run);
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
        else if (name == "absent") v.absent = value == "1";
        else if (name == "run") v.run.assign(value);
        at = start + std::size_t(len) + 1;
    }
    if (!haveFolder || !haveBytes || !haveTime) return std::nullopt;
    return v;
}

Outcome Session::openFolder(bool make)
{
    if (folder_.isOpen()) return Outcome::done();
    return openStore(store_, make, folder_);
}

Session::~Session() { flush(); }

void Session::flush()
{
    if (added_ == 0 && dropped_ == 0) return;
    if (openFolder(false)) settleStore(folder_, limits(), added_, dropped_);
    added_ = dropped_ = 0;
}

const Limits& Session::limits()
{
    if (!limitsRead_) limits_ = limitsOf(store_);
    limitsRead_ = true;
    return limits_;
}

Pending::~Pending() { abandon(*this); }

Pending& Pending::operator=(Pending&& other) noexcept
{
    if (this != &other) {
        abandon(*this);
        session_ = std::move(other.session_);
        kit_ = std::move(other.kit_);
        name_ = std::exchange(other.name_, std::string());
        number_ = other.number_;
        size_ = other.size_;
        versions_ = other.versions_;
    }
    return *this;
}

Outcome begin(const std::shared_ptr<Session>& session, const std::string& folderKey, const std::string* oldBytes,
              std::string_view source, std::string_view run, Pending& pending)
{
    abandon(pending);
    if (!session || session->store().empty()) return Outcome::fail(Outcome::Missing, "there is no folder for the history (no home folder)");
    if (Outcome o = session->openFolder(true); !o) return o;
    os::Folder* root = &session->folder();
    os::Folder kit;
    const std::string kitName = hashName(folderKey);
    std::string why;
    if (const Outcome o = root->openChild(kitName, true, kFolderMode, kit); !o)
        return Outcome::fail(o.code, joinPath(session->store(), kitName) + ": " + o.cause);
    // The kit folder's lock is held, so a pending entry found here is one a
    // save that was killed left behind. It holds what the file was before
    // that save, which may or may not have happened: it is kept as a
    // version rather than lost.
    std::uint64_t last = 0;
    std::size_t versions = 0;
    std::vector<os::FolderEntry> entries;
    kit.list(entries);
    for (const os::FolderEntry& e : entries) {
        std::uint64_t n = numberOf(e.name, kSuffix);
        if (const std::uint64_t p = numberOf(e.name, kPendingSuffix); p && kit.rename(e.name, entryName(p, kSuffix), false))
            n = p;
        if (n) {
            last = std::max(last, n);
            ++versions;
        }
    }
    if (last >= kMaxNumber) return Outcome::fail(Outcome::Refused, joinPath(session->store(), kitName) + ": no free version number");
    Version v;
    v.time = static_cast<std::int64_t>(std::time(nullptr));
    v.folder = folderKey;
    v.source = boundedSource(source);
    v.absent = oldBytes == nullptr;
    if (oldBytes) v.bytes = *oldBytes;
    v.run.assign(run);
    const std::string entry = formatEntry(v);
    const std::string name = entryName(last + 1, kPendingSuffix);
    // Not forced to disk on its own: the kit's config.txt is, and a version
    // lost to a power cut in that moment is the only price.
    if (const Outcome o = kit.create(name, entry, kEntryMode, false); !o)
        return Outcome::fail(o.code, joinPath(joinPath(session->store(), kitName), name) + ": " + o.cause);
    pending.session_ = session;
    pending.kit_ = std::move(kit);
    pending.name_ = name;
    pending.number_ = last + 1;
    pending.size_ = entry.size();
    pending.versions_ = versions;
    return Outcome::done();
}

void commit(Pending& pending)
{
    if (!pending.active()) return;
    const std::string name = std::exchange(pending.name_, std::string());
    if (!pending.kit_.rename(name, entryName(pending.number_, kSuffix), false)) {
        pending.kit_.remove(name);
        return;
    }
    Session& session = *pending.session_;
    session.added(pending.size_);
    if (pending.versions_ + 1 > session.limits().versionsPerKit) session.dropped(pruneKit(pending.kit_, session.limits()));
    pending.kit_.close();
}

void abandon(Pending& pending)
{
    if (!pending.active()) return;
    const std::string name = std::exchange(pending.name_, std::string());
    pending.kit_.remove(name);
    pending.kit_.close();
}

Outcome keep(const std::string& store, const std::string& folder, std::string_view oldBytes, std::string_view source)
{
    Pending p;
    const std::string bytes(oldBytes);
    if (Outcome o = begin(std::make_shared<Session>(store), absoluteFolder(folder), &bytes, source, {}, p); !o) return o;
    commit(p);
    return Outcome::done();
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
        v->number = numberOf(f, kSuffix);
        out.push_back(std::move(*v));
    }
    std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) { return a.number > b.number; });
    return out;
}

namespace {

// Every version of every kit in the store, with its bytes when asked for.
template <typename Each>
void forEachVersion(const std::string& store, bool withBytes, Each each)
{
    std::vector<os::FolderEntry> kits;
    if (store.empty() || !os::listFolder(store, kits)) return;
    for (const os::FolderEntry& k : kits) {
        if (k.kind != os::FolderEntry::Folder) continue;
        const std::string dir = joinPath(store, k.name);
        for (const std::string& f : entryFiles(dir)) {
            auto v = readEntry(joinPath(dir, f));
            if (!v) continue;
            v->number = numberOf(f, kSuffix);
            if (!withBytes) v->bytes.clear();
            each(std::move(*v));
        }
    }
}

}  // namespace

std::vector<KitHistory> allKits(const std::string& store)
{
    std::map<std::string, KitHistory> byFolder;
    forEachVersion(store, false, [&](Version v) {
        KitHistory& h = byFolder[v.folder];
        ++h.count;
        if (h.count == 1 || v.number > h.newest.number) h.newest = std::move(v);
    });
    std::vector<KitHistory> out;
    for (auto& [folder, h] : byFolder) out.push_back(std::move(h));
    std::sort(out.begin(), out.end(), [](const KitHistory& a, const KitHistory& b) {
        return a.newest.time != b.newest.time ? a.newest.time > b.newest.time : a.newest.folder < b.newest.folder;
    });
    return out;
}

std::string newRunId()
{
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "0";
    if (const std::tm* tm = std::gmtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", tm);
    static thread_local std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(now));
    char tail[16];
    std::snprintf(tail, sizeof tail, "%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
    return std::string(stamp) + "-" + tail;
}

std::vector<Run> runs(const std::string& store)
{
    std::map<std::string, Run> byId;
    forEachVersion(store, false, [&](Version v) {
        if (v.run.empty()) return;
        Run& r = byId[v.run];
        r.id = v.run;
        if (v.time >= r.time) {
            r.time = v.time;
            r.source = v.source;
        }
        r.versions.push_back(std::move(v));
    });
    std::vector<Run> out;
    for (auto& [id, r] : byId) {
        std::sort(r.versions.begin(), r.versions.end(), [](const Version& a, const Version& b) { return a.folder < b.folder; });
        out.push_back(std::move(r));
    }
    std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.time != b.time ? a.time > b.time : a.id > b.id; });
    return out;
}

std::vector<Version> versionsOfRun(const std::string& store, std::string_view id)
{
    std::vector<Version> out;
    if (id.empty()) return out;
    forEachVersion(store, true, [&](Version v) {
        if (v.run == id) out.push_back(std::move(v));
    });
    // A kit saved twice in one run (never by our writers) keeps the first.
    std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.number < b.number;
    });
    out.erase(std::unique(out.begin(), out.end(), [](const Version& a, const Version& b) { return a.folder == b.folder; }), out.end());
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

}  // namespace kitconfig::history
