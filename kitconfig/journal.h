#pragma once
// The life of a write's journal, from its start to its end, in one place:
// written ahead before the first kit file is touched, committed by one
// durable rename, and after that never rolled back; rolled back before it,
// by the write itself or, when the write was killed, by the next command
// (recoverWrites).
//
// No two writes change one kit at once: a write registers its journal
// under the lock of STORE/runs and then waits (within its wait) while any
// write registered before it, running or being rolled back, names one of
// its kits.

#include <functional>
#include <string>
#include <vector>

#include "kitconfig/history.h"
#include "kitconfig/outcome.h"
#include "kitconfig/platform.h"

namespace kitconfig {

struct HistoryNote;

class WriteJournal {
public:
    explicit WriteJournal(const HistoryNote& note);
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;

    // Writes `j` ahead and waits for other writes of its kits. NoHistory
    // when it cannot be written and the note keeps history (a write
    // without history then goes on without a journal, as asked); Busy when
    // another write holds one of its kits past the wait.
    [[nodiscard]] Outcome begin(history::Journal j);
    // Whether a journal stands for this write (a rollback is then all or
    // nothing even if the process is killed).
    bool written() const { return runFolder_.isOpen(); }
    const history::Journal& journal() const { return journal_; }
    // After begin() was Busy: the kit folder another write holds.
    const std::string& blocked() const { return blocked_; }

    // The commit point: the old versions kept (unless the write keeps
    // none), then the journal renamed, forced to disk. Failed: nothing is
    // kept and the write must be rolled back at once.
    [[nodiscard]] Outcome commit();
    // After the commit: prunes the store and removes the run's folder.
    // Empty, or a note when the folder could not be removed: the write
    // stands all the same, and the next command removes the folder.
    std::string finish();
    // After a rollback: the kits in `stuck` (written, not put back) keep
    // their old versions; the journal goes once they are kept.
    void rolledBack(const history::Journal& stuck);

private:
    const HistoryNote& note_;
    history::Session session_;
    os::Folder runFolder_;
    history::Journal journal_;
    std::vector<history::WrittenEntry> entries_;
    std::string blocked_;
};

// A write found in the store by a later command.
struct RecoveredWrite {
    enum Kind {
        RolledBack,  // killed before its commit; every kit put back (or left as another program changed it)
        Incomplete,  // some kits could not be put back now: the journal stays, the next command tries again
        Damaged,     // its journal cannot be used: named until the user removes it
        Leftover,    // committed, but its folder cannot be removed: the write stands
    };
    Kind kind = RolledBack;
    std::string id;
    std::string where;          // the run's folder in the store
    std::string source;
    std::size_t kits = 0;       // kits the write changed
    std::size_t putBack = 0;    // kits put back now
    std::vector<std::string> changed;  // "folder: cause", left as another program changed them (old versions kept)
    std::vector<std::string> stuck;    // "folder: cause", left as the write made them (Incomplete), or the kits a damaged journal names
    std::string problem;        // Damaged, Leftover: what is wrong
};
struct RecoveryWaits {
    int waitMs = 10000;  // in all, for kits another program is saving
    // Called once for each kit whose lock has been waited for a second.
    std::function<void(const std::string& folder)> waiting;
};
// Rolls back every write in `store` that was killed before its commit and
// that no command holds; removes what committed writes left; names every
// journal that cannot be used. Nothing when there is none.
std::vector<RecoveredWrite> recoverWrites(const std::string& store, const RecoveryWaits& waits = {});
// One line for each, as the front ends say it; the kits of `stuck` and
// `changed` are said line by line after it.
std::string describeRecovered(const RecoveredWrite& r);

}  // namespace kitconfig
