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
// An entry holds the old and the new file, each within the text bound, and
// a header (a folder's path, what replaced it, ids): every entry a save
// writes is read back whole.
constexpr std::size_t kEntryLimit = 2 * os::kTextFileLimit + 65536;
// Entry numbers beyond this are no entries of ours (a file someone named
// 99999999999999999999.version must not stop the numbering).
constexpr std::uint64_t kMaxNumber = 999999999999ull;
// Saves number versions below this; numbers above it are strays.
constexpr std::uint64_t kStrayNumbers = kMaxNumber - 1000000;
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
    Outcome o = folder.openPrivate(store);
    if (!o && o.code == Outcome::Missing && make) {
        o = os::makeFolders(store, kFolderMode);
        if (o) o = folder.openPrivate(store);
    }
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
        // Pruning comes after the write's commit: Ctrl-C ends it at once,
        // and the next save prunes the rest.
        if (os::interruption()) break;
        const std::uint64_t size = kit.stamp(versions[i].second).size;
        // Pruned entries are not forced to disk: one that comes back after
        // a power cut is pruned again.
        if (kit.remove(versions[i].second, false)) dropped += size;
    }
    return dropped;
}

std::uint64_t dropRun(os::Folder& store, const std::string& storePath, std::string_view id);

// Brings the store's running total up to date and, when it is over the
// bound, drops the oldest versions of the whole store, a run's entries all
// together, never those of the write `keepId` that just ended. The store
// is locked meanwhile, so writes that end together count each other's
// bytes.
void settleStore(os::Folder& store, const std::string& storePath, const Limits& limits, std::uint64_t added,
                 std::uint64_t dropped, std::string_view keepId)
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
            std::set<std::string> runsDropped;
            for (const StoreEntry& e : all) {
                if (total <= goal || os::interruption()) break;
                os::Folder k;
                std::string bytes;
                if (!store.openChild(e.kit, false, 0, k) || !k.read(e.name, kEntryLimit, bytes)) continue;
                const auto v = parseEntry(bytes);
                if (v && !keepId.empty() && (v->write == keepId || v->run == keepId)) continue;
                if (v && !v->run.empty()) {
                    if (runsDropped.insert(v->run).second) total -= std::min(total, dropRun(store, storePath, v->run));
                    if (!k.stamp(e.name).exists) continue;
                }
                if (k.remove(e.name, false)) total -= std::min(total, e.size);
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
        if (numberOk && name == "versions" && n == 0 && problems)
            problems->push_back("line " + std::to_string(number) + ": 'versions = 0' would drop every version as it is kept; " +
                                std::to_string(limits.versionsPerKit) + " are kept (--no-history writes without keeping any)");
        else if (numberOk && name == "versions" && n > 0) limits.versionsPerKit = std::size_t(n);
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
    if (!v.write.empty()) field(out, "write", v.write);
    if (v.writtenKnown) {
        if (v.written) field(out, "written", *v.written);
        else field(out, "removed", "1");
    }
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
        else if (name == "write") v.write.assign(value);
        else if (name == "written") v.written = std::string(value), v.writtenKnown = true;
        else if (name == "removed") v.written.reset(), v.writtenKnown = value == "1";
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

const Limits& Session::limits()
{
    if (!limitsRead_) limits_ = limitsOf(store_);
    limitsRead_ = true;
    return limits_;
}

namespace {

constexpr std::string_view kRuns = "runs";
constexpr std::string_view kJournal = "journal";
constexpr std::string_view kCommittedName = "committed";
// Version 2 ends with a checksum of all before it, so a journal cut short
// at a field's end is never taken for a whole one.
constexpr std::string_view kJournalMagic = "loomwright-journal 2\n";
constexpr std::string_view kJournalMagicV1 = "loomwright-journal 1\n";
constexpr std::string_view kRecordSuffix = ".run";

// A run's id names files and folders in the store: only what newRunId
// makes (and letters, digits, '-', '_'), never a path.
bool safeId(std::string_view id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

// The fields of an entry-like file after its magic line, in order.
template <typename Each>
bool forEachField(std::string_view bytes, std::string_view magic, Each each)
{
    if (bytes.substr(0, magic.size()) != magic) return false;
    std::size_t at = magic.size();
    while (at < bytes.size()) {
        const std::size_t space = bytes.find(' ', at);
        const std::size_t nl = bytes.find('\n', at);
        if (space == std::string_view::npos || nl == std::string_view::npos || space > nl) return false;
        const std::string_view name = bytes.substr(at, space - at);
        std::uint64_t len = 0;
        if (!parseNumber(bytes.substr(space + 1, nl - space - 1), len)) return false;
        const std::size_t start = nl + 1;
        if (len > bytes.size() - start || bytes.size() - start - len < 1 || bytes[start + len] != '\n') return false;
        each(name, bytes.substr(start, std::size_t(len)));
        at = start + std::size_t(len) + 1;
    }
    return true;
}

Outcome openRuns(Session& session, bool make, os::Folder& runs)
{
    if (Outcome o = session.openFolder(make); !o) return o;
    if (Outcome o = session.folder().openChild(kRuns, make, kFolderMode, runs); !o) {
        o.cause = joinPath(session.store(), std::string(kRuns)) + ": " + o.cause;
        return o;
    }
    return Outcome::done();
}

std::string formatRecord(const Journal& j, std::string_view ended)
{
    std::string out("loomwright-run 1\n");
    field(out, "id", j.id);
    field(out, "time", std::to_string(j.time));
    field(out, "source", j.source);
    field(out, "ended", ended);
    for (const JournalKit& k : j.kits) field(out, "kit", k.folder);
    return out;
}

struct RunRecord {
    std::string id, source, ended;
    std::string problem;  // the record cannot be read: which kits the run changed is not known
    std::int64_t time = 0;
    std::vector<std::string> kits;
};

std::optional<RunRecord> parseRecord(std::string_view bytes)
{
    RunRecord r;
    const bool ok = forEachField(bytes, "loomwright-run 1\n", [&](std::string_view name, std::string_view value) {
        if (name == "id") r.id.assign(value);
        else if (name == "source") r.source.assign(value);
        else if (name == "ended") r.ended.assign(value);
        else if (name == "time") parseSigned(value, r.time);
        else if (name == "kit") r.kits.emplace_back(value);
    });
    if (!ok || r.id.empty()) return std::nullopt;
    return r;
}

std::vector<RunRecord> runRecords(const std::string& store)
{
    std::vector<RunRecord> out;
    std::vector<os::FolderEntry> entries;
    if (store.empty() || !os::listFolder(joinPath(store, std::string(kRuns)), entries)) return out;
    for (const os::FolderEntry& e : entries) {
        if (e.kind != os::FolderEntry::File || e.link || !hasSuffix(e.name, kRecordSuffix)) continue;
        // A record names the kits of a write whose journal held them: it is
        // read within the journal's bound, so every record written is read.
        const std::string path = joinPath(joinPath(store, std::string(kRuns)), e.name);
        std::string bytes;
        const Outcome read = os::readFile(path, kJournalLimit, bytes);
        auto r = read ? parseRecord(bytes) : std::nullopt;
        if (r) {
            out.push_back(std::move(*r));
            continue;
        }
        RunRecord bad;
        bad.id = e.name.substr(0, e.name.size() - kRecordSuffix.size());
        bad.problem = path + ": " + (read ? std::string("damaged") : read.cause);
        out.push_back(std::move(bad));
    }
    return out;
}

// The entries of the kit folder `kitName` in the store that the write or
// run `id` kept.
std::vector<std::string> entriesOfWrite(os::Folder& store, const std::string& kitName, std::string_view id)
{
    std::vector<std::string> found;
    os::Folder kit;
    std::vector<os::FolderEntry> entries;
    if (!store.openChild(kitName, false, 0, kit) || !kit.list(entries)) return found;
    for (const os::FolderEntry& e : entries) {
        if (!numberOf(e.name, kSuffix) || e.kind != os::FolderEntry::File || e.link) continue;
        std::string bytes;
        if (!kit.read(e.name, kEntryLimit, bytes)) continue;
        if (auto v = parseEntry(bytes); v && (v->write == id || v->run == id)) found.push_back(e.name);
    }
    return found;
}

// Every version of a listed run goes, wherever it is kept: a run is
// pruned whole, never left half undoable.
std::uint64_t dropRun(os::Folder& store, const std::string& storePath, std::string_view id)
{
    std::uint64_t dropped = 0;
    for (const RunRecord& r : runRecords(storePath)) {
        if (r.id != id) continue;
        for (const std::string& folder : r.kits) {
            const std::string kitName = hashName(folder);
            os::Folder kit;
            if (!store.openChild(kitName, false, 0, kit)) continue;
            for (const std::string& name : entriesOfWrite(store, kitName, id)) {
                const std::uint64_t size = kit.stamp(name).size;
                if (kit.remove(name, false)) dropped += size;
            }
        }
        os::Folder runs;
        if (store.openChild(kRuns, false, 0, runs)) (void)runs.remove(std::string(id) + std::string(kRecordSuffix), false);  // none there: nothing to forget
    }
    return dropped;
}

// When a run began, from its id ("20261213-211502-3fa9c1", UTC), in
// seconds since 1970; 0 for an id of another shape.
std::int64_t runIdTime(std::string_view id)
{
    std::uint64_t date = 0, clock = 0;
    if (id.size() < 15 || id[8] != '-' || !parseNumber(id.substr(0, 8), date) || !parseNumber(id.substr(9, 6), clock)) return 0;
    std::int64_t y = std::int64_t(date / 10000);
    const unsigned m = unsigned(date / 100 % 100), d = unsigned(date % 100);
    if (m < 1 || m > 12 || d < 1 || d > 31) return 0;
    // Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + std::int64_t(clock / 10000) * 3600 + std::int64_t(clock / 100 % 100) * 60 + std::int64_t(clock % 100);
}

}  // namespace

std::string formatJournal(const Journal& j)
{
    std::string out(kJournalMagic);
    field(out, "id", j.id);
    field(out, "time", std::to_string(j.time));
    field(out, "source", j.source);
    if (j.listed) field(out, "listed", "1");
    for (const JournalKit& k : j.kits) {
        field(out, "kit", k.folder);
        if (k.before) field(out, "before", *k.before);
        if (k.after) field(out, "after", *k.after);
        if (!k.link.empty()) field(out, "link", k.link);
    }
    field(out, "sum", hashName(out));
    return out;
}

std::optional<Journal> parseJournal(std::string_view bytes)
{
    Journal j;
    bool bad = false;
    const bool v1 = bytes.substr(0, kJournalMagicV1.size()) == kJournalMagicV1;
    bool summed = false;
    std::size_t fieldStart = kJournalMagic.size();
    const bool ok = forEachField(bytes, v1 ? kJournalMagicV1 : kJournalMagic, [&](std::string_view name, std::string_view value) {
        const std::size_t start = fieldStart;
        fieldStart = std::size_t(value.data() - bytes.data()) + value.size() + 1;
        // Nothing may follow the checksum, and it covers all before it.
        if (summed) bad = true;
        else if (name == "sum" && !v1) {
            summed = true;
            bad = value != hashName(bytes.substr(0, start));
        } else if (name == "id") j.id.assign(value);
        else if (name == "source") j.source.assign(value);
        else if (name == "listed") j.listed = value == "1";
        else if (name == "time") parseSigned(value, j.time);
        else if (name == "kit") j.kits.push_back({std::string(value), std::nullopt, std::nullopt});
        else if (name == "link") {
            if (j.kits.empty()) bad = true;
            else j.kits.back().link.assign(value);
        } else if (name == "before" || name == "after") {
            if (j.kits.empty()) bad = true;
            else (name == "before" ? j.kits.back().before : j.kits.back().after) = std::string(value);
        }
    });
    if (!ok || bad || (!v1 && !summed) || !safeId(j.id)) return std::nullopt;
    return j;
}

std::vector<std::string> journalFolders(std::string_view bytes)
{
    // The fields as far as they can be read: a journal cut short still
    // names the kits it reached.
    std::vector<std::string> folders;
    const std::string_view magic = bytes.substr(0, kJournalMagicV1.size()) == kJournalMagicV1 ? kJournalMagicV1 : kJournalMagic;
    if (bytes.substr(0, magic.size()) != magic) return folders;
    std::size_t at = magic.size();
    while (at < bytes.size()) {
        const std::size_t space = bytes.find(' ', at), nl = bytes.find('\n', at);
        std::uint64_t len = 0;
        if (space == std::string_view::npos || nl == std::string_view::npos || space > nl ||
            !parseNumber(bytes.substr(space + 1, nl - space - 1), len) || len >= bytes.size() - nl - 1 || bytes[nl + 1 + len] != '\n')
            break;  // a value cut short names no folder
        if (bytes.substr(at, space - at) == "kit") folders.emplace_back(bytes.substr(nl + 1, std::size_t(len)));
        at = nl + 1 + std::size_t(len) + 1;
    }
    return folders;
}

Outcome Session::writeJournal(const Journal& j, os::Folder& runFolder)
{
    if (!safeId(j.id)) return Outcome::fail(Outcome::Refused, "'" + j.id + "' is no run id");
    os::Folder runs;
    if (Outcome o = openRuns(*this, true, runs); !o) return o;
    const std::string where = joinPath(joinPath(store_, std::string(kRuns)), j.id);
    if (Outcome o = runs.openChild(j.id, true, kFolderMode, runFolder); !o) return Outcome::fail(o.code, where + ": " + o.cause);
    if (Outcome o = runFolder.lock(0); !o) return Outcome::fail(o.code, where + ": " + o.cause);
    // Written whole under another name, forced to disk, then named: a
    // journal that is there is whole.
    const std::string bytes = formatJournal(j);
    (void)runFolder.remove("journal.new", false);  // a leftover, if any; the write below says when it is in the way
    if (Outcome o = runFolder.create("journal.new", bytes, kEntryMode, true); !o)
        return Outcome::fail(o.code, joinPath(where, "journal") + ": " + o.cause);
    if (Outcome o = runFolder.rename("journal.new", kJournal, true); !o)
        return Outcome::fail(o.code, joinPath(where, "journal") + ": " + o.cause);
    runs.flush();  // the run's folder itself reaches the disk with its parent
    return Outcome::done();
}

Outcome Session::keepVersions(const Journal& j, std::string_view ended, std::vector<WrittenEntry>& written)
{
    written.clear();
    if (Outcome o = openFolder(true); !o) return o;
    const bool flushEach = !os::kSyncFlushesBatch;
    for (const JournalKit& k : j.kits) {
        if (k.before == k.after) continue;  // the same bytes: nothing was replaced
        const std::string kitName = hashName(k.folder);
        const std::string where = joinPath(store_, kitName);
        os::Folder kit;
        if (Outcome o = folder_.openChild(kitName, true, kFolderMode, kit); !o) return Outcome::fail(o.code, where + ": " + o.cause);
        std::uint64_t last = 0;
        std::vector<os::FolderEntry> entries;
        if (Outcome o = kit.list(entries); !o) return Outcome::fail(o.code, where + ": " + o.cause);
        // Numbers go on from the highest below the last million: one up
        // there was put in by hand (a stray file), never reached by saves,
        // and must not stop the kit's history for good.
        for (const os::FolderEntry& e : entries)
            if (const std::uint64_t n = numberOf(e.name, kSuffix); n < kStrayNumbers) last = std::max(last, n);
        if (last + 16 >= kStrayNumbers) {
            // A file numbered near the top (put there by hand) leaves no
            // room above it: the kit's versions are numbered again from 1,
            // in their order, and the next number follows them.
            std::vector<std::uint64_t> numbers;
            for (const os::FolderEntry& e : entries)
                if (const std::uint64_t n = numberOf(e.name, kSuffix); n && n < kStrayNumbers && e.kind == os::FolderEntry::File && !e.link)
                    numbers.push_back(n);
            std::sort(numbers.begin(), numbers.end());
            last = 0;
            for (const std::uint64_t n : numbers) {
                ++last;
                if (n == last) continue;
                if (Outcome o = kit.rename(entryName(n, kSuffix), entryName(last, kSuffix), false); !o)
                    return Outcome::fail(o.code, where + ": its versions could not be numbered again: " + o.cause);
            }
            kit.flush();
        }
        Version v;
        v.time = j.time;
        v.folder = k.folder;
        v.source = boundedSource(j.source);
        v.absent = !k.before;
        if (k.before) v.bytes = *k.before;
        if (j.listed) v.run = j.id;
        v.write = j.id;
        v.writtenKnown = true;
        v.written = k.after;
        // Another write of this kit (a large one, whose kits are not held
        // locked) may take a number at the same moment: the next is tried.
        const std::string entry = formatEntry(v);
        std::string name;
        Outcome made = Outcome::done();
        for (int attempt = 0; attempt < 16; ++attempt) {
            name = entryName(last + 1 + std::uint64_t(attempt), kSuffix);
            made = kit.create(name, entry, kEntryMode, flushEach);
            if (made || kit.stamp(name).exists == false) break;
        }
        if (!made) return Outcome::fail(made.code, joinPath(where, name) + ": " + made.cause);
        written.push_back({kitName, name});
    }
    if (j.listed) {
        os::Folder runs;
        if (Outcome o = openRuns(*this, true, runs); !o) return o;
        const std::string name = j.id + std::string(kRecordSuffix);
        (void)runs.remove(name, false);  // an older record of the run, if any; the create below says when it is in the way
        if (Outcome o = runs.create(name, formatRecord(j, ended), kEntryMode, flushEach); !o)
            return Outcome::fail(o.code, joinPath(joinPath(store_, std::string(kRuns)), name) + ": " + o.cause);
    }
    // Every version reaches the disk before the journal goes.
    if (!flushEach && !folder_.syncFileSystem())
        return Outcome::fail(Outcome::Failed, store_ + ": the versions could not be forced to disk");
    return Outcome::done();
}

void Session::forget(const std::vector<WrittenEntry>& written)
{
    for (const WrittenEntry& w : written) {
        os::Folder kit;
        if (folder_.openChild(w.kitName, false, 0, kit)) (void)kit.remove(w.name, false);  // best effort: a version too many, never one too few
    }
}

void Session::forgetWrite(const Journal& j)
{
    if (!openFolder(false)) return;
    for (const JournalKit& k : j.kits) {
        const std::string kitName = hashName(k.folder);
        os::Folder kit;
        if (!folder_.openChild(kitName, false, 0, kit)) continue;
        for (const std::string& name : entriesOfWrite(folder_, kitName, j.id)) (void)kit.remove(name, false);  // best effort, as above
    }
    os::Folder runs;
    if (j.listed && openRuns(*this, false, runs)) (void)runs.remove(j.id + std::string(kRecordSuffix), false);
}

Outcome Session::commitJournal(os::Folder& runFolder)
{
    // One rename, forced to disk: before it the write is rolled back, after
    // it the write stands, whatever happens to the rest.
    const Outcome o = runFolder.rename(kJournal, kCommittedName, true);
    if (o) return o;
    // The rename may have happened and only its flush failed: the journal
    // takes its name back so that a rollback is never taken for a commit.
    if (runFolder.stamp(kCommittedName).exists && !runFolder.stamp(kJournal).exists &&
        !runFolder.rename(kCommittedName, kJournal, true))
        return Outcome::done();  // it stays committed: the write stands
    return o;
}

Outcome Session::endJournal(os::Folder& runFolder, const std::string& id)
{
    if (!runFolder.isOpen()) return Outcome::done();
    Outcome removed = runFolder.remove(kCommittedName, true);
    if (removed.code == Outcome::Missing) removed = runFolder.remove(kJournal, true);
    (void)runFolder.remove("journal.new", false);  // only ever a leftover
    runFolder.close();
    os::Folder runs;
    if (openRuns(*this, false, runs)) {
        (void)runs.removeFolder(id);  // an empty folder left behind is harmless
        (void)runs.flush();
    }
    if (!removed && removed.code != Outcome::Missing)
        return Outcome::fail(removed.code, joinPath(joinPath(joinPath(store_, std::string(kRuns)), id), "journal") + ": " + removed.cause);
    return Outcome::done();
}

Outcome Session::recordRun(const Journal& j, std::string_view ended)
{
    if (!j.listed) return Outcome::done();
    os::Folder runs;
    if (Outcome o = openRuns(*this, true, runs); !o) return o;
    const std::string name = j.id + std::string(kRecordSuffix);
    (void)runs.remove(name, false);  // an older record of the run, if any; the create says when it is in the way
    return runs.create(name, formatRecord(j, ended), kEntryMode, true);
}

void Session::prune(const Journal& j, std::uint64_t addedBytes)
{
    if (!openFolder(false)) return;
    const Limits& bounds = limits();
    std::uint64_t dropped = 0;
    for (const JournalKit& k : j.kits) {
        if (k.before == k.after) continue;
        os::Folder kit;
        if (folder_.openChild(hashName(k.folder), false, 0, kit)) dropped += pruneKit(kit, bounds);
    }
    settleStore(folder_, store_, bounds, addedBytes, dropped, j.id);
}

std::vector<std::string> abandonedJournals(Session& session)
{
    std::vector<std::string> names;
    if (session.store().empty() || !os::checkFolder(joinPath(session.store(), std::string(kRuns)))) return names;
    os::Folder runs;
    if (!openRuns(session, false, runs)) return names;
    std::vector<os::FolderEntry> entries;
    if (!runs.list(entries)) return names;
    // Everything but the runs' records: a write's folder, or something in
    // its place that takeJournal names.
    for (const os::FolderEntry& e : entries)
        if (e.kind == os::FolderEntry::Folder || e.link || !hasSuffix(e.name, kRecordSuffix)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

FoundJournal takeJournal(Session& session, const std::string& name, os::Folder& runFolder)
{
    FoundJournal found;
    found.where = joinPath(joinPath(session.store(), std::string(kRuns)), name);
    found.journal.id = name;
    auto damaged = [&](std::string problem) {
        runFolder.close();
        found.state = FoundJournal::Damaged;
        found.problem = std::move(problem);
        return found;
    };
    os::Folder runs;
    if (!openRuns(session, false, runs)) {
        found.state = FoundJournal::Running;  // the store cannot be opened: nothing to do now
        return found;
    }
    std::vector<os::FolderEntry> entries;
    (void)runs.list(entries);  // a listing that fails finds nothing below
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const os::FolderEntry& e) { return e.name == name; });
    if (entry == entries.end()) {
        found.state = FoundJournal::Running;  // gone meanwhile: ended by its own command
        return found;
    }
    if (entry->link) return damaged("a link where a write's folder belongs; it is never followed");
    if (entry->kind != os::FolderEntry::Folder) return damaged("not a folder; no write of this program's");
    if (!safeId(name)) return damaged("no write of this program's (a folder of another name)");
    if (Outcome o = runs.openChild(name, false, 0, runFolder); !o) return damaged(o.cause);
    // A write running now, or another command's recovery, holds its lock.
    if (!runFolder.lock(0)) {
        runFolder.close();
        found.state = FoundJournal::Running;
        return found;
    }
    const os::FileStamp committed = runFolder.stamp(kCommittedName);
    const os::FileStamp journal = runFolder.stamp(kJournal);
    if (committed.exists && !journal.exists) {
        // Its commit was reached; only the clean-up was not done.
        found.state = FoundJournal::Committed;
        return found;
    }
    if (!journal.exists) {
        // A write makes its folder, then locks it: one without a journal
        // may be a write that has not locked it yet, unless its id (the
        // time it began) is a minute old. Otherwise it was killed while
        // the journal was written, and no kit was touched.
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        if (now - runIdTime(name) < 60) {
            runFolder.close();
            found.state = FoundJournal::Running;
            return found;
        }
        found.state = FoundJournal::Empty;
        return found;
    }
    if (journal.size > kJournalLimit)
        return damaged("its journal is " + std::to_string(journal.size) + " bytes, more than any write of this program's makes (" +
                       std::to_string(kJournalLimit >> 20) + " MiB)");
    std::string bytes;
    if (Outcome read = runFolder.read(kJournal, kJournalLimit, bytes); !read) return damaged("its journal cannot be read: " + read.cause);
    auto j = parseJournal(bytes);
    if (!j) {
        found.kits = journalFolders(bytes);
        return damaged("its journal is damaged (cut short or changed)");
    }
    if (j->id != name) {
        found.kits = journalFolders(bytes);
        return damaged("its journal belongs to another write (" + j->id + ")");
    }
    found.state = FoundJournal::Killed;
    found.journal = std::move(*j);
    return found;
}

std::vector<std::string> kitsOfOtherWrites(Session& session, const std::string& ownId, const std::vector<std::string>& folders,
                                           std::vector<std::string>* blockingIds)
{
    std::vector<std::string> overlap;
    os::Folder runs;
    std::vector<os::FolderEntry> entries;
    if (!openRuns(session, false, runs) || !runs.list(entries)) return overlap;
    const std::set<std::string> mine(folders.begin(), folders.end());
    for (const os::FolderEntry& e : entries) {
        if (e.kind != os::FolderEntry::Folder || e.link || e.name == ownId || !safeId(e.name)) continue;
        os::Folder other;
        if (!runs.openChild(e.name, false, 0, other)) continue;
        // A write that has committed changes nothing any more.
        if (other.stamp(kCommittedName).exists) continue;
        const os::FileStamp st = other.stamp(kJournal);
        std::string bytes;
        if (!st.exists || st.size > kJournalLimit || !other.read(kJournal, kJournalLimit, bytes)) continue;
        bool blocks = false;
        for (const std::string& folder : journalFolders(bytes))
            if (mine.count(folder)) {
                overlap.push_back(folder);
                blocks = true;
            }
        if (blocks && blockingIds) blockingIds->push_back(e.name);
    }
    std::sort(overlap.begin(), overlap.end());
    overlap.erase(std::unique(overlap.begin(), overlap.end()), overlap.end());
    return overlap;
}

OtherWrite otherWrite(Session& session, const std::string& id)
{
    os::Folder runs, other;
    if (!openRuns(session, false, runs) || !runs.openChild(id, false, 0, other)) return OtherWrite::Ended;
    if (other.stamp(kCommittedName).exists || !other.stamp(kJournal).exists) return OtherWrite::Ended;
    // Its lock free: no command holds it, so waiting would not help.
    return other.lock(0) ? OtherWrite::Abandoned : OtherWrite::Running;
}

Outcome Session::lockRuns(os::Folder& runs, int waitMs)
{
    if (Outcome o = openRuns(*this, true, runs); !o) return o;
    return runs.lock(waitMs);
}

Outcome keep(const std::string& store, const std::string& folder, std::string_view oldBytes, std::string_view source)
{
    Session session(store);
    Journal j;
    j.id = newRunId();
    j.time = static_cast<std::int64_t>(std::time(nullptr));
    j.source.assign(source);
    j.kits.push_back({absoluteFolder(folder), std::string(oldBytes), std::nullopt});
    std::vector<WrittenEntry> written;
    if (Outcome o = session.keepVersions(j, kCommitted, written); !o) {
        session.forget(written);
        return o;
    }
    session.prune(j, 0);
    return Outcome::done();
}

std::vector<Version> versionsOf(const std::string& store, const std::string& folder, std::vector<std::string>* stray)
{
    std::vector<Version> out;
    if (stray) stray->clear();
    if (store.empty()) return out;
    const std::string absolute = absoluteFolder(folder);
    const std::string kitStore = joinPath(store, hashName(absolute));
    for (const std::string& f : entryFiles(kitStore)) {
        auto v = readEntry(joinPath(kitStore, f));
        // Another folder whose path happens to share the hash is not ours.
        if (!v || v->folder != absolute) continue;
        v->number = numberOf(f, kSuffix);
        // Above every number a save gives: never the newest version, so
        // never what undo restores first.
        if (v->number >= kStrayNumbers) {
            if (stray) stray->push_back(joinPath(kitStore, f));
            continue;
        }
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
    // A run's record says how it ended and which kits it changed, so a run
    // rolled back, or one whose versions were pruned, still shows.
    for (RunRecord& rec : runRecords(store)) {
        Run& r = byId[rec.id];
        r.id = rec.id;
        if (!rec.problem.empty()) {
            r.problem = rec.problem;
            continue;
        }
        r.time = std::max(r.time, rec.time);
        r.source = rec.source;
        r.ended = rec.ended;
        if (rec.ended != kCommitted) continue;
        std::set<std::string> kept;
        for (const Version& v : r.versions) kept.insert(v.folder);
        for (std::string& folder : rec.kits)
            if (!kept.count(folder)) r.missing.push_back(std::move(folder));
    }
    std::vector<Run> out;
    for (auto& [id, r] : byId) {
        std::sort(r.versions.begin(), r.versions.end(), [](const Version& a, const Version& b) { return a.folder < b.folder; });
        out.push_back(std::move(r));
    }
    std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.time != b.time ? a.time > b.time : a.id > b.id; });
    return out;
}

std::vector<Version> versionsOfRun(const std::string& store, std::string_view id, std::vector<std::string>* missing,
                                   std::string* problem)
{
    std::vector<Version> out;
    if (missing) missing->clear();
    if (problem) problem->clear();
    if (id.empty()) return out;
    forEachVersion(store, true, [&](Version v) {
        if (v.run == id) out.push_back(std::move(v));
    });
    // A kit saved twice in one run (never by our writers) keeps the first.
    std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.number < b.number;
    });
    out.erase(std::unique(out.begin(), out.end(), [](const Version& a, const Version& b) { return a.folder == b.folder; }), out.end());
    if (missing || problem)
        for (const RunRecord& rec : runRecords(store)) {
            if (rec.id != id) continue;
            if (!rec.problem.empty() && problem) *problem = rec.problem;
            if (rec.ended != kCommitted || !missing) continue;
            for (const std::string& folder : rec.kits)
                if (!std::any_of(out.begin(), out.end(), [&](const Version& v) { return v.folder == folder; })) missing->push_back(folder);
        }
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
