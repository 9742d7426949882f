#pragma once
// Every write of kit files, whoever makes it: the editor's Save Changed,
// team save, paste and Restore, loomwright-kits set, import and undo all go
// through here, one kit or many.
//
// A kit folder is opened once and everything after that happens through
// that one handle: the lock, reading config.txt, the temporary file, the
// replace and the folder's flush. So a folder swapped for a link while a
// save runs cannot steer the write anywhere else.
//
// A write is written ahead: before the first config.txt is replaced, the
// write's journal (every kit's old bytes, or "no file", and what it
// becomes) is on disk in the history store. It then ends committed (the
// old bytes become versions in the history, and the journal is renamed
// in one durable step: after that nothing rolls the write back) or rolled
// back (every kit written is put back first, then the journal goes). A
// write killed before its commit leaves its journal; the next command
// that uses the store, or the editor at start, rolls it back
// (kitconfig/journal.h). A kit that cannot be put back keeps its old
// version and is named.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/fields.h"
#include "kitconfig/history.h"
#include "kitconfig/journal.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/outcome.h"
#include "kitconfig/platform.h"

namespace kitconfig {

// Where a write keeps the versions it replaces, and what to call it.
struct HistoryNote {
    std::string store;   // the history store
    std::string source;  // "editor save", "set collar=5", ...
    std::string run;     // several kits: the run's id, which history --all lists
    // Write although the old versions cannot be kept: only when the user
    // asked for it (--no-history, or the editor's explicit choice). The
    // write is still all or nothing when the store can hold its journal.
    bool withoutHistory = false;
    // How long the write waits for another write of its kits to end, and
    // what it calls (with the kit's folder) when it has waited a second.
    int waitMs = 10000;
    std::function<void(const std::string& folder)> waiting = {};
    // True once the write is to stop: it is rolled back, as after Ctrl-C.
    std::function<bool()> cancelled = {};
};

// How long the front ends wait for a kit another program is saving.
inline constexpr int kEditorLockWaitMs = 250;
inline constexpr int kToolLockWaitMs = 10000;

class KitTransaction {
public:
    KitTransaction() = default;
    KitTransaction(KitTransaction&&) noexcept = default;
    KitTransaction& operator=(KitTransaction&&) noexcept = default;
    ~KitTransaction() = default;

    // Opens the kit folder by the path as given (a path the user typed):
    // links on the way are followed, once.
    Outcome open(const std::string& folder);
    // Opens `relative` below the already open GDB folder `gdb`: a component
    // that is a link is refused, so nothing outside the GDB is reached.
    // `shownAs` is the path messages name.
    Outcome openBelow(const os::Folder& gdb, std::string_view relative, const std::string& shownAs);
    // Opens a kit by the real path the history keeps it under, refusing a
    // folder on the way that is now a link.
    Outcome openReal(const std::string& realPath);

    // Takes the kit lock, waiting at most `waitMs` (Busy after that);
    // `waiting` is called once when the wait has lasted a second. A parked
    // kit is opened again first.
    Outcome lock(int waitMs, const std::function<void()>& waiting = {});
    void unlock() { folder_.unlock(); }

    // Closes the kit's folder (and lets its lock go) until it is written:
    // a write of many kits holds no folder open per kit, however many
    // there are. Its write opens the same folder again (by its real path,
    // no link followed), locks it, and refuses when config.txt is no longer
    // what was read.
    void park();
    bool parked() const { return parked_; }
    // Opens a parked kit again, not locked: by its real path, no link
    // followed, refused when it is no longer the same folder.
    Outcome resume();

    // Reads the kit as a fresh window would (selectKitFolder through the
    // handle) and remembers config.txt's bytes as they are now. Refused
    // when a config.txt stands there but cannot be read.
    Outcome read(KitReaderState& state, KitFields& fields, KitFolderKind* kind = nullptr);
    // Reads config.txt alone (for restoring a version). Refused when it
    // stands there but cannot be read.
    Outcome readConfig();

    bool hadConfig() const { return hadConfig_; }
    // The target of config.txt as read, when it was a symbolic link.
    const std::string& oldLink() const { return oldLink_; }
    const std::string& oldBytes() const { return oldBytes_; }
    os::FileStamp stamp() const { return folder_.stamp("config.txt"); }
    const os::Folder& folder() const { return folder_; }
    // config.txt below the path the folder was opened by, for messages.
    std::string configPath() const;
    // The folder's real path: what its history is kept under.
    std::string historyKey() const { return parked_ ? real_ : folder_.realPath(); }
    // What names the folder on its system: two paths to one folder share it.
    std::string identity() const { return parked_ ? identity_ : folder_.identity(); }

    // One kit's write (read() or readConfig() first, the lock held):
    // replaces config.txt by `bytes`, or removes it, as a write of its own,
    // its old version kept. NoHistory when the old version cannot be kept
    // (nothing written), Interrupted after Ctrl-C.
    Outcome replace(std::string_view bytes, const HistoryNote& note);
    Outcome removeConfig(const HistoryNote& note);
    // Puts a kept version back as one kit's write: its bytes, or no
    // config.txt when the version is of a folder that had none.
    Outcome restore(const history::Version& version, const HistoryNote& note);

    // The bare file write of a write's step, no history of its own: `text`
    // (nothing: removes config.txt) in place of what was read, opening a
    // parked kit again and checking config.txt is still `expected`; parks
    // it again after. With `link`, config.txt becomes a symbolic link to it
    // again (a rollback of a kit whose file was a link). Only the write's
    // steps and the rollback use it.
    Outcome put(const std::optional<std::string>& expected, const std::optional<std::string>& text, const std::string& link = {});
    // The two halves of put for a batch made durable together (POSIX):
    // stage writes the new file beside config.txt, not yet in its place;
    // place renames it in (or removes config.txt); dropTemporary removes a
    // staged file that was never placed.
    Outcome stage(const std::optional<std::string>& expected, const std::optional<std::string>& text, std::string& temporary);
    Outcome place(const std::optional<std::string>& expected, const std::optional<std::string>& text, const std::string& temporary);
    void dropTemporary(const std::string& temporary);
    // Removes the temporary files of saves of this kit, whatever their age
    // (the lock held: none is a save under way).
    void removeTemporaries();

private:
    friend struct WriteSteps;
    // Opens a parked kit again, locked, and checks config.txt is `expected`.
    Outcome reopenAsRead(const std::optional<std::string>& expected);

    os::Folder folder_;
    std::string shown_;     // the path messages name
    std::string real_;      // while parked
    std::string identity_;  // while parked
    bool parked_ = false;
    bool read_ = false;
    bool hadConfig_ = false;
    unsigned oldMode_ = 0;
    std::string oldBytes_;
    std::string oldLink_;
};

// The new text of a kit read into `window` (a fresh window, through
// read()): its switches as its file holds them, `values` set, written from
// the template. Every writer that changes some values of a kit and keeps
// the rest (set, import, the editor's save of several kits) makes its text
// here, so they write the same bytes.
std::string composeWithValues(std::string_view templateBytes, std::string_view configBytes, MemoryKit& window,
                              const std::vector<KeyValue>& values);

// Whether a write of `kits` kits holds each one open and locked from its
// read to its write, as one kit does: when they fit well within the
// process's open files (raised first to what the system allows). A larger
// one parks them (KitTransaction::park), so that any number of kits fits.
bool holdKitsOpen(std::size_t kits);

// The order in which a write locks its kits: by their folders' identity,
// so two writes over the same kits in any order never wait on each other
// longer than the first takes.
std::vector<std::size_t> lockOrder(const std::vector<KitTransaction*>& kits);
// For each kit, the first kit that is the same folder reached by another
// path (a bind mount, a link typed): its own index when there is none. A
// write takes each folder once.
std::vector<std::size_t> firstOfSameFolder(const std::vector<KitTransaction*>& kits);

// How a write of several kits went.
struct [[nodiscard]] GroupOutcome {
    // Done; or why kit `failed` was not written (NoHistory: the old
    // versions could not be kept, nothing written; Interrupted: Ctrl-C).
    Outcome outcome;
    std::size_t failed = 0;
    enum class Step { Lock, Read, Text, Write };
    Step step = Step::Write;  // where kit `failed` stopped
    std::vector<std::size_t> stuck;  // kits written that could not be put back
    std::vector<std::string> stuckCauses;
    // Done, and yet worth saying: the write stands, but its journal could
    // not be removed (the next command removes it).
    std::string note;
    explicit operator bool() const { return static_cast<bool>(outcome); }
};
// The first half of writing several kits, as every writer of several kits
// (the editor's team save and paste, set, import) takes it: each kit
// (opened, perhaps parked) is locked in one order and read again under its
// lock, so a save made in between is kept; `textOf` makes its new text from
// what it holds now (nothing: no config.txt) or refuses the kit. Kits are
// parked again after when `park`. Stops at the first kit that cannot be
// locked, read or made: its index is `failed`, and `step` says which.
struct LockedRead {
    int waitMs = kEditorLockWaitMs;
    // Called with the kit when its lock has been waited for a second.
    std::function<void(std::size_t kit)> waiting;
    std::function<void()> step;  // before each kit
    bool park = false;
    std::function<bool()> cancelled;  // true: stop before the next kit (Interrupted)
};
using TextOf = std::function<Outcome(std::size_t kit, const KitReaderState& state, MemoryKit& window, KitFolderKind kind,
                                     std::optional<std::string>& text)>;
struct GroupOutcome;
GroupOutcome readLockedTexts(const std::vector<KitTransaction*>& kits, const LockedRead& how, const TextOf& textOf,
                             std::vector<std::optional<std::string>>& texts);

// Replaces config.txt of every kit (each read, and locked or parked) by its
// text, or removes it where the text is nothing: one write, all or
// nothing. The kits are written in the order of their folders' identity;
// one folder reached by two paths is one kit. `step` is called before each
// kit is written.
GroupOutcome replaceTogether(const std::vector<KitTransaction*>& kits, const std::vector<std::optional<std::string>>& texts,
                             const HistoryNote& note, const std::function<void()>& step = {});


}  // namespace kitconfig
