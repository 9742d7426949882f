#pragma once
// One save of one kit folder, whoever makes it: the editor's Save Changed
// and Restore, loomwright-kits set, import and undo all go through here.
//
// The kit folder is opened once and everything after that happens through
// that one handle: the lock, reading config.txt, the temporary file, the
// replace and the folder's flush. So a folder swapped for a link while a
// save runs cannot steer the write anywhere else. The version a save
// replaces goes into the history as a pending entry first and becomes a
// version only once the replace succeeded.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kitconfig/fields.h"
#include "kitconfig/outcome.h"
#include "kitconfig/history.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/platform.h"

namespace kitconfig {

// Where a save keeps the version it replaces, and what to call the save.
struct HistoryNote {
    std::string store;   // empty: no history
    std::string source;  // "editor save", "set collar=5", ...
    std::string run;     // saves made together share it
    // The store opened once for a run of many saves; made on first use.
    mutable std::shared_ptr<history::Session> session = {};
};

// How long the front ends wait for a kit another program is saving.
inline constexpr int kEditorLockWaitMs = 250;
inline constexpr int kToolLockWaitMs = 10000;

class KitTransaction {
public:
    KitTransaction() = default;
    KitTransaction(KitTransaction&&) noexcept = default;
    KitTransaction& operator=(KitTransaction&&) noexcept = default;
    ~KitTransaction();

    // Opens the kit folder by the path as given (a path the user typed):
    // links on the way are followed, once.
    Outcome open(const std::string& folder);
    // Opens `relative` below the already open GDB folder `gdb`: a component
    // that is a link is refused, so nothing outside the GDB is reached.
    // `shownAs` is the path messages name.
    Outcome openBelow(const os::Folder& gdb, std::string_view relative, const std::string& shownAs);

    // Takes the kit lock, waiting at most `waitMs` (Busy after that);
    // `waiting` is called once when the wait has lasted a second.
    Outcome lock(int waitMs, const std::function<void()>& waiting = {});
    void unlock() { folder_.unlock(); }

    // Reads the kit as a fresh window would (SelectKitFolder through the
    // handle) and remembers config.txt's bytes as they are now. Refused
    // when a config.txt stands there but cannot be read.
    Outcome read(KitReaderState& state, KitFields& fields, KitFolderKind* kind = nullptr);
    // Reads config.txt alone (for restoring a version). Refused when it
    // stands there but cannot be read.
    Outcome readConfig();

    bool hadConfig() const { return hadConfig_; }
    const std::string& oldBytes() const { return oldBytes_; }
    os::FileStamp stamp() const { return folder_.stamp("config.txt"); }
    const os::Folder& folder() const { return folder_; }
    // config.txt below the path the folder was opened by, for messages.
    std::string configPath() const;
    // The folder's real path: what its history is kept under.
    std::string historyKey() const { return folder_.realPath(); }

    // Replaces config.txt by `bytes` (read() or readConfig() first). The old
    // file goes into the history as a pending version, unless the bytes are
    // the same. When keeping it fails the save still happens and
    // historyProblem() says why.
    Outcome replace(std::string_view bytes, const HistoryNote& note);
    // Removes config.txt (a version that was "no file"), keeping the file
    // in the history first.
    Outcome removeConfig(const HistoryNote& note);
    // The save stands: its pending version becomes a version.
    void finish();
    // Puts back what was read before replace() or removeConfig(), and drops
    // the pending version.
    Outcome revert();

    const std::string& historyProblem() const { return historyProblem_; }

private:
    // Writes the pending version a replace keeps; a failure only sets
    // historyProblem(), the save goes on.
    void beginHistory(const HistoryNote& note, std::string_view newBytes, bool removing);

    os::Folder folder_;
    bool read_ = false;
    bool hadConfig_ = false;
    unsigned oldMode_ = 0;
    std::string oldBytes_;
    bool changed_ = false;
    history::Pending pending_;
    std::string historyProblem_;
};

// A key and the value to give it.
struct KeyValue {
    const KeyInfo* key;
    std::string value;
};

// The new text of a kit read into `window` (a fresh window, through
// read()): its switches as its file holds them, `values` set, written from
// the template. Every writer that changes some values of a kit and keeps
// the rest (set, import, the editor's save of several kits) makes its text
// here, so they write the same bytes.
std::string composeWithValues(std::string_view templateBytes, std::string_view configBytes, MemoryKit& window,
                              const std::vector<KeyValue>& values);

// Replacing several kits as one: all or nothing.
struct GroupOutcome {
    Outcome outcome;                 // done, or why kit `failed` was not written
    std::size_t failed = 0;          // the kit that could not be written
    std::vector<std::size_t> stuck;  // kits written that could not be put back
    std::vector<std::string> stuckCauses;
    explicit operator bool() const { return static_cast<bool>(outcome); }
};
// Replaces config.txt of every kit (each read and locked) by its text, or
// removes it where the text is nothing, in order. When one cannot be
// written, the ones already written are put back and the history keeps
// nothing of the run; otherwise every save stands. `step` is called before
// each kit is written.
GroupOutcome replaceTogether(const std::vector<KitTransaction*>& kits, const std::vector<std::optional<std::string>>& texts,
                             const HistoryNote& note, const std::function<void()>& step = {});

}  // namespace kitconfig
