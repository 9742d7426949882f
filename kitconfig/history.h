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
    std::string write;         // the write that kept it (its journal's id)
    // What that write put in its place (nothing: it removed the file), when
    // known (versions kept before it was recorded do not say).
    bool writtenKnown = false;
    std::optional<std::string> written;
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

// One kit of a write, as the write's journal keeps it before any kit file
// is touched: what config.txt was and what it becomes.
struct JournalKit {
    std::string folder;                 // the kit folder's real path
    std::optional<std::string> before;  // nothing: there was no config.txt
    std::optional<std::string> after;   // nothing: the write removes it
    std::string link = {};              // config.txt was a symbolic link to this: a rollback makes it one again
};
// A write of one kit or many, written ahead: STORE/runs/<id>/journal is
// durable before the first kit file is replaced. The write commits by
// renaming it to STORE/runs/<id>/committed (one durable step), then the
// folder goes. A journal found by a later command is a write that was
// killed before its commit; it is rolled back (kitconfig/journal.h). A
// "committed" found is a write that stands; only its folder is removed.
struct Journal {
    std::string id;
    std::string source;
    bool listed = false;  // a run of several kits: history --all lists it
    std::int64_t time = 0;
    std::vector<JournalKit> kits;
};
std::string formatJournal(const Journal& j);
// Nothing for a journal cut short, changed (its checksum), or not one.
std::optional<Journal> parseJournal(std::string_view bytes);
// The kit folders a journal names, as far as it can be read: what a
// damaged journal may have left half written.
std::vector<std::string> journalFolders(std::string_view bytes);
// A journal holds every kit's old and new text; a write whose journal would
// be larger is refused before anything is written, and a journal found
// larger is no write of this program's.
inline constexpr std::size_t kJournalLimit = std::size_t(512) << 20;

// How a listed run ended.
inline constexpr std::string_view kCommitted = "committed";
inline constexpr std::string_view kRolledBackAfterKill = "rolled back after an interruption";

// An entry written into the store, for taking it back.
struct WrittenEntry {
    std::string kitName;  // the kit's folder in the store
    std::string name;     // the entry's file
};

// The store as one write uses it: opened once, its bounds read once,
// however many kits the write saves.
class Session {
public:
    explicit Session(std::string store) : store_(std::move(store)) {}
    ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    const std::string& store() const { return store_; }
    // Opens the store's folder once, making it (only the user may enter it)
    // when asked; refused when it is a link, another user's, or writable by
    // others. The cause names the store.
    Outcome openFolder(bool make);
    os::Folder& folder() { return folder_; }
    const Limits& limits();

    // Makes STORE/runs/<id> (locked while the write runs, so no other
    // command takes it for a killed one) and writes the journal into it,
    // forced to disk.
    Outcome writeJournal(const Journal& j, os::Folder& runFolder);
    // The versions the write replaced become versions of their kits (and a
    // listed run gets its record), all forced to disk before this returns.
    // `written` receives every entry written, also on failure.
    Outcome keepVersions(const Journal& j, std::string_view ended, std::vector<WrittenEntry>& written);
    // Takes back entries written by keepVersions.
    void forget(const std::vector<WrittenEntry>& written);
    // Takes back every entry the write `j` kept, found by its id (a write
    // killed while it kept its versions).
    void forgetWrite(const Journal& j);
    // The commit point: the journal is renamed "committed", forced to disk.
    // Failed: the write was not committed and must be rolled back.
    Outcome commitJournal(os::Folder& runFolder);
    // The write has ended: its journal (or commit mark) and folder go.
    // Failed when the journal stays (a later command finds it again).
    Outcome endJournal(os::Folder& runFolder, const std::string& id);
    // Takes the lock of STORE/runs, which a write holds while it writes its
    // journal and looks at the others', so of two writes that start
    // together, the later one sees the earlier.
    Outcome lockRuns(os::Folder& runs, int waitMs);
    // Writes the record of a listed run that ended without its versions
    // (rolled back after a kill), so history --all says how it ended.
    Outcome recordRun(const Journal& j, std::string_view ended);
    // Drops the kits' oldest versions beyond the bounds, and the store's
    // oldest beyond its byte bound, never those of the write `keepId`; a
    // run's entries go together.
    void prune(const Journal& j, std::uint64_t addedBytes);

private:
    std::string store_;
    os::Folder folder_;
    bool limitsRead_ = false;
    Limits limits_;
};

// The names in STORE/runs that are not runs' records: writes' folders, and
// whatever else stands there (takeJournal tells which).
std::vector<std::string> abandonedJournals(Session& session);
// What takeJournal found under one name of STORE/runs.
struct FoundJournal {
    enum State {
        Running,    // a command holds it (its write, or a recovery), or it is gone
        Empty,      // killed before its journal was whole: nothing was touched
        Killed,     // killed before its commit: `journal` to roll back
        Committed,  // its commit was reached: only the clean-up is left
        Damaged,    // cannot be used: `problem`, and the kits it names
    };
    State state = Running;
    Journal journal;
    std::string where;    // its path, for messages
    std::string problem;
    std::vector<std::string> kits;  // Damaged: the kit folders it names, as far as it reads
};
// Looks at `name` in STORE/runs: its run folder opened and locked in
// `runFolder` (Empty, Killed, Committed). Only regular files are read,
// within kJournalLimit, and a link is never followed.
FoundJournal takeJournal(Session& session, const std::string& name, os::Folder& runFolder);
// The kit folders of `folders` that another write not yet committed
// (running, being rolled back, or killed) names in its journal; the ids of
// those writes in `blockingIds`.
std::vector<std::string> kitsOfOtherWrites(Session& session, const std::string& ownId, const std::vector<std::string>& folders,
                                           std::vector<std::string>* blockingIds = nullptr);
// Where the write `id` stands now: ended (gone, or committed), running (a
// command holds it), or abandoned (killed, and not rolled back whole).
enum class OtherWrite { Ended, Running, Abandoned };
OtherWrite otherWrite(Session& session, const std::string& id);

// Keeps `oldBytes` as a version at once (begin and commit).
Outcome keep(const std::string& store, const std::string& folder, std::string_view oldBytes, std::string_view source);

// The versions kept for a kit folder, newest first.
// A file numbered beyond the versions this program gives (put there by
// hand) is left out, named in `stray`.
std::vector<Version> versionsOf(const std::string& store, const std::string& folder, std::vector<std::string>* stray = nullptr);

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
    std::string ended;              // committed, rolled back ...; empty for runs kept before records
    std::vector<Version> versions;  // without bytes, by folder
    std::vector<std::string> missing;  // kits of the run whose version is gone (pruned)
    // Its record cannot be read: which kits it changed is not known, so it
    // is never taken for whole.
    std::string problem;
};
// Every run the store holds, newest first.
std::vector<Run> runs(const std::string& store);
// The versions one run replaced, with their bytes, by folder; empty when
// the store holds no such run. `missing`, when given, receives the kits
// the run's record names whose version is no longer kept; `problem`, when
// given, why the run's record cannot be read (then `missing` is not known).
std::vector<Version> versionsOfRun(const std::string& store, std::string_view id, std::vector<std::string>* missing = nullptr,
                                   std::string* problem = nullptr);

// Reads one entry's bytes; nothing when they are no entry of ours. Exposed
// for the fuzz target.
std::optional<Version> parseEntry(std::string_view bytes);
std::string formatEntry(const Version& v);

// The lines that differ between two texts: lines only in `before` with "-",
// lines only in `after` with "+", each in its order.
std::vector<std::string> changedLines(std::string_view before, std::string_view after);

}  // namespace kitconfig::history
