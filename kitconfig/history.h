#pragma once
// Earlier versions of each config.txt, kept outside the GDB folder so the
// game's loader never sees them: before a save replaces a config.txt with
// other bytes, the old bytes go into a store in the user's data folder, one
// entry per replaced file, with the kit folder's absolute path, the time and
// what replaced it. The store keeps the newest versions per kit folder and a
// bounded number of bytes in all; the oldest go first.
//
// Layout: STORE/<hash of the folder path>/<number>.version, each entry a
// small header and the old bytes (see history.cpp), and STORE/history.ini
// with the bounds ("versions = 50", "bytes = 67108864").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/outcome.h"
#include "kitconfig/platform.h"

namespace kitconfig::history {

struct Limits {
    std::size_t versionsPerKit = 50;
    std::uint64_t totalBytes = std::uint64_t(64) << 20;
};

struct Version {
    std::uint64_t number = 0;  // grows with every version of a kit folder
    std::int64_t time = 0;     // seconds since 1970
    std::string folder;        // the kit folder's absolute path
    std::string source;        // what replaced it: "editor save", "set collar=5", ...
    std::string bytes;         // the config.txt as it was
    bool absent = false;       // there was no config.txt: restoring it removes the file
    std::string run;           // saves made together share it (empty: alone)
    std::string file;          // the entry's own file in the store
};

// The store every front end uses: the user's data folder (XDG_DATA_HOME or
// ~/.local/share, %LOCALAPPDATA% on Windows) + "/Ardelle Loomwright/history".
// Empty when there is none.
std::string defaultStore();

// The bounds: history.ini in the store, else the defaults. `problems`, when
// given, receives each line of history.ini that is not understood.
Limits limitsOf(const std::string& store, std::vector<std::string>* problems = nullptr);

// The absolute path a kit folder is kept under.
std::string absoluteFolder(const std::string& folder);

// What replaced a version is told in at most this many bytes.
inline constexpr std::size_t kSourceLimit = 200;

// The store as one run of saves uses it: opened once, its bounds read
// once, however many kits the run saves.
class Session {
public:
    explicit Session(std::string store) : store_(std::move(store)) {}
    // Counts what the run added into the store's running total, and keeps
    // the store within its bound.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    const std::string& store() const { return store_; }
    // Opens the store's folder once, making it (only the user may enter it)
    // when asked; the cause names the store.
    Outcome openFolder(bool make);
    os::Folder& folder() { return folder_; }
    const Limits& limits();
    // Versions written and dropped by this run, counted once when it ends.
    void added(std::uint64_t bytes) { added_ += bytes; }
    void dropped(std::uint64_t bytes) { dropped_ += bytes; }
    void flush();

private:
    std::string store_;
    os::Folder folder_;
    bool limitsRead_ = false;
    Limits limits_;
    std::uint64_t added_ = 0, dropped_ = 0;
};

// A version on its way into the store. It is written (as a pending entry)
// before the save replaces config.txt, and becomes a version only once the
// replace succeeded; a save that failed leaves the history as it was.
class Pending {
public:
    Pending() = default;
    ~Pending();
    Pending(Pending&& other) noexcept = default;
    Pending& operator=(Pending&& other) noexcept;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    bool active() const { return !name_.empty(); }

private:
    friend Outcome begin(const std::shared_ptr<Session>&, const std::string&, const std::string*, std::string_view,
                         std::string_view, Pending&);
    friend void commit(Pending&);
    friend void abandon(Pending&);
    std::shared_ptr<Session> session_;
    os::Folder kit_;     // the kit's folder in the store
    std::string name_;   // the pending entry's name
    std::uint64_t number_ = 0;
    std::uint64_t size_ = 0;
    std::size_t versions_ = 0;  // the kit's versions before this one
};

// Writes `oldBytes` of the kit folder `folderKey` (its real path) as a
// pending entry; `oldBytes` null records that the folder held no
// config.txt. The caller holds the kit folder's lock. The cause names the
// store's file when it fails.
Outcome begin(const std::shared_ptr<Session>& session, const std::string& folderKey, const std::string* oldBytes,
              std::string_view source, std::string_view run, Pending& pending);
// The save succeeded: the pending entry becomes the kit's newest version,
// and the oldest versions beyond the bounds are dropped.
void commit(Pending& pending);
// The save failed: the pending entry goes.
void abandon(Pending& pending);

// Keeps `oldBytes` as a version at once (begin and commit).
Outcome keep(const std::string& store, const std::string& folder, std::string_view oldBytes, std::string_view source);

// The versions kept for a kit folder, newest first.
std::vector<Version> versionsOf(const std::string& store, const std::string& folder);

// Every kit folder with kept versions: its newest version (without bytes)
// and how many there are, newest first.
struct KitHistory {
    Version newest;
    std::size_t count = 0;
};
std::vector<KitHistory> allKits(const std::string& store);

// A fresh name for a run of saves made together ("20261213-211502-3fa9c1"):
// the time and a random part, so two runs never share one.
std::string newRunId();

// The saves made together as one run: one version per kit folder.
struct Run {
    std::string id;
    std::int64_t time = 0;  // the newest of its versions
    std::string source;
    std::vector<Version> versions;  // without bytes, by folder
};
// Every run the store holds, newest first.
std::vector<Run> runs(const std::string& store);
// The versions one run replaced, with their bytes, by folder; empty when
// the store holds no such run.
std::vector<Version> versionsOfRun(const std::string& store, std::string_view id);

// Reads one entry's bytes; nothing when they are no entry of ours. Exposed
// for the fuzz target.
std::optional<Version> parseEntry(std::string_view bytes);
std::string formatEntry(const Version& v);

// The lines that differ between two texts: lines only in `before` with "-",
// lines only in `after` with "+", each in its order.
std::vector<std::string> changedLines(std::string_view before, std::string_view after);

}  // namespace kitconfig::history
