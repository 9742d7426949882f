#include "kitconfig/journal.h"

#include <chrono>
#include <thread>

#include "kitconfig/transaction.h"

namespace kitconfig {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string interruptedCause(int sig) { return sig == 2 ? "interrupted (Ctrl-C)" : "interrupted (SIGTERM)"; }

// Bytes a journal of `j` takes, near enough to hold it to its bound before
// it is made.
std::uint64_t journalSize(const history::Journal& j)
{
    std::uint64_t size = 256 + j.source.size();
    for (const history::JournalKit& k : j.kits)
        size += 96 + k.folder.size() + (k.before ? k.before->size() : 0) + (k.after ? k.after->size() : 0);
    return size;
}

}  // namespace

WriteJournal::WriteJournal(const HistoryNote& note) : note_(note), session_(note.store) {}

Outcome WriteJournal::begin(history::Journal j)
{
    journal_ = std::move(j);
    const bool keep = !note_.withoutHistory;
    if (journalSize(journal_) > history::kJournalLimit)
        return Outcome::fail(Outcome::Refused, "too much for one write (" + std::to_string(journalSize(journal_) >> 20) +
                                                   " MiB of old and new files, at most " +
                                                   std::to_string(history::kJournalLimit >> 20) + " MiB): write fewer kits at once");
    if (note_.store.empty())
        return keep ? Outcome::fail(Outcome::NoHistory, "the old version could not be kept: there is no folder for the history (no home folder)")
                    : Outcome::done();
    os::Folder runs;
    Outcome o = session_.lockRuns(runs, note_.waitMs);
    if (o.code == Outcome::Busy) o.cause = "the history store is busy with another write";
    if (o) o = session_.writeJournal(journal_, runFolder_);
    // Every write that registered before this one and names one of its
    // kits ends first: a kit is never written by two writes at once, nor
    // while a killed write of it is rolled back. Those are found while the
    // store's runs are locked, so a write that registers later waits for
    // this one, never this one for it.
    std::vector<std::string> folders;
    for (const history::JournalKit& k : journal_.kits) folders.push_back(k.folder);
    std::vector<std::string> earlier;
    const std::vector<std::string> overlap = o ? history::kitsOfOtherWrites(session_, journal_.id, folders, &earlier)
                                               : std::vector<std::string>();
    runs.unlock();
    if (!o) {
        (void)session_.endJournal(runFolder_, journal_.id);  // nothing written yet: a journal left is harmless
        // A write without history goes on without its journal, as asked.
        return keep ? Outcome::fail(Outcome::NoHistory, "the old version could not be kept: " + o.cause) : Outcome::done();
    }
    const Clock::time_point start = Clock::now(), deadline = start + std::chrono::milliseconds(note_.waitMs);
    bool told = false;
    for (;;) {
        // Those writes' kits stay as they are: only whether each has ended
        // is looked at again.
        std::string abandoned;
        std::erase_if(earlier, [&](const std::string& id) {
            const history::OtherWrite state = history::otherWrite(session_, id);
            if (state == history::OtherWrite::Abandoned) abandoned = id;
            return state == history::OtherWrite::Ended;
        });
        if (earlier.empty()) return Outcome::done();
        Outcome stop = Outcome::done();
        if (!abandoned.empty())
            stop = Outcome::fail(Outcome::Busy, "busy: an interrupted write (" + abandoned +
                                                    ") that could not be rolled back whole still holds this kit");
        else if (const int sig = os::interruption(); sig != 0)
            stop = Outcome::fail(Outcome::Interrupted, interruptedCause(sig));
        else if (note_.cancelled && note_.cancelled())
            stop = Outcome::fail(Outcome::Interrupted, "cancelled");
        else if (msLeft(deadline) == 0)
            stop = Outcome::fail(Outcome::Busy, "busy: another write (" + earlier.front() + ") of this kit has not ended");
        if (!stop) {
            blocked_ = overlap.front();
            (void)session_.endJournal(runFolder_, journal_.id);  // nothing written: its journal goes
            return stop;
        }
        if (!told && Clock::now() - start >= std::chrono::seconds(1)) {
            told = true;
            if (note_.waiting) note_.waiting(overlap.front());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Outcome WriteJournal::commit()
{
    if (!note_.withoutHistory) {
        if (Outcome o = session_.keepVersions(journal_, history::kCommitted, entries_); !o) {
            session_.forget(entries_);
            return Outcome::fail(Outcome::NoHistory, "the old version could not be kept: " + o.cause);
        }
    }
    if (!written()) return Outcome::done();  // without history and without a journal, as asked
    if (Outcome o = session_.commitJournal(runFolder_); !o) {
        session_.forgetWrite(journal_);
        return Outcome::fail(Outcome::Failed, "the write could not be committed: " + o.cause);
    }
    return Outcome::done();
}

std::string WriteJournal::finish()
{
    std::string note;
    if (written())
        if (Outcome o = session_.endJournal(runFolder_, journal_.id); !o)
            note = "the write stands, but its finished journal could not be removed (" + o.cause + "); the next command removes it";
    if (!note_.withoutHistory) {
        std::uint64_t added = 0;
        for (const history::JournalKit& k : journal_.kits) added += (k.before ? k.before->size() : 0) + k.folder.size() + 128;
        session_.prune(journal_, added);
    }
    return note;
}

void WriteJournal::rolledBack(const history::Journal& stuck)
{
    if (!written()) return;
    // A kit that could not be put back keeps its old version; when even
    // that cannot be written, the journal stays for the next command.
    std::vector<history::WrittenEntry> entries;
    if (stuck.kits.empty() || (!note_.withoutHistory && session_.keepVersions(stuck, history::kCommitted, entries)))
        (void)session_.endJournal(runFolder_, journal_.id);
}

namespace {

// Puts back every kit of the killed write `j`, within the waits.
RecoveredWrite rollBackKilled(history::Session& session, os::Folder& runFolder, const history::Journal& j, const RecoveryWaits& waits,
                              Clock::time_point deadline)
{
    RecoveredWrite r;
    r.id = j.id;
    r.source = j.source;
    r.kits = j.kits.size();
    history::Journal changed = j;
    changed.kits.clear();
    for (const history::JournalKit& k : j.kits) {
        KitTransaction t;
        Outcome o = t.openReal(k.folder);
        if (o.code == Outcome::Missing) {
            // The folder itself is gone since: nothing of the write is left.
            r.changed.push_back(k.folder + ": removed since by another program");
            continue;
        }
        if (o) o = t.lock(msLeft(deadline), [&] {
            if (waits.waiting) waits.waiting(k.folder);
        });
        // Under the kit's lock no save of it is under way: a temporary
        // file there is the killed write's.
        if (o) t.removeTemporaries();
        if (o) o = t.readConfig();
        const std::optional<std::string> now = t.hadConfig() ? std::optional<std::string>(t.oldBytes()) : std::nullopt;
        if (o && now == k.before) continue;  // never written, or already back
        if (o && now != k.after) {
            r.changed.push_back(k.folder + ": changed since by another program; left as it is, its old version kept");
            changed.kits.push_back(k);
            continue;
        }
        if (o) o = t.put(now, k.before, k.link);
        if (o) {
            ++r.putBack;
            continue;
        }
        r.stuck.push_back(k.folder + ": " + o.cause);
    }
    // Versions the write kept before it was killed go: it did not happen.
    session.forgetWrite(j);
    if (!r.stuck.empty()) {
        r.kind = RecoveredWrite::Incomplete;  // the journal stays: the next command tries again
        return r;
    }
    std::vector<history::WrittenEntry> entries;
    if (changed.kits.empty() || session.keepVersions(changed, history::kCommitted, entries)) {
        (void)session.recordRun(j, history::kRolledBackAfterKill);  // the listing's note; the rollback stands without it
        if (Outcome o = session.endJournal(runFolder, j.id); !o) {
            r.kind = RecoveredWrite::Incomplete;
            r.problem = o.cause;
        }
    } else {
        r.kind = RecoveredWrite::Incomplete;
        r.problem = "the old versions of the kits changed since could not be kept";
    }
    return r;
}

}  // namespace

std::vector<RecoveredWrite> recoverWrites(const std::string& store, const RecoveryWaits& waits)
{
    std::vector<RecoveredWrite> out;
    if (store.empty()) return out;
    history::Session session(store);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waits.waitMs);
    for (const std::string& name : history::abandonedJournals(session)) {
        os::Folder runFolder;
        history::FoundJournal found = history::takeJournal(session, name, runFolder);
        switch (found.state) {
        case history::FoundJournal::Running:
            break;
        case history::FoundJournal::Empty:  // killed before any kit was touched
            (void)session.endJournal(runFolder, name);
            break;
        case history::FoundJournal::Committed:
            if (Outcome o = session.endJournal(runFolder, name); !o) {
                RecoveredWrite r;
                r.kind = RecoveredWrite::Leftover;
                r.id = name;
                r.where = found.where;
                r.problem = o.cause;
                out.push_back(std::move(r));
            }
            break;
        case history::FoundJournal::Damaged: {
            RecoveredWrite r;
            r.kind = RecoveredWrite::Damaged;
            r.id = name;
            r.where = found.where;
            r.problem = found.problem;
            r.stuck = found.kits;
            r.kits = found.kits.size();
            out.push_back(std::move(r));
            break;
        }
        case history::FoundJournal::Killed: {
            if (found.journal.kits.empty()) {
                (void)session.endJournal(runFolder, name);
                break;
            }
            RecoveredWrite r = rollBackKilled(session, runFolder, found.journal, waits, deadline);
            r.where = found.where;
            out.push_back(std::move(r));
            break;
        }
        }
    }
    return out;
}

std::string describeRecovered(const RecoveredWrite& r)
{
    auto kits = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " kit" : " kits"); };
    switch (r.kind) {
    case RecoveredWrite::Damaged:
        return r.where + ": a write's journal that cannot be used: " + r.problem +
               (r.stuck.empty() ? std::string("; which kits it covers is not known: look at the kits it may have written")
                                : "; the " + kits(r.stuck.size()) + " it names (below) may be half written: look at " +
                                      (r.stuck.size() == 1 ? "it" : "them")) +
               ", then remove that folder";
    case RecoveredWrite::Leftover:
        return r.where + ": a finished write's folder could not be removed (" + r.problem + "); the write stands: remove that folder";
    case RecoveredWrite::Incomplete:
        return "an interrupted write (" + r.source + ", " + kits(r.kits) + ") could not be rolled back whole: " +
               kits(r.putBack) + " put back, " +
               (r.stuck.empty() ? "its journal could not be ended (" + r.problem + ")"
                                : std::to_string(r.stuck.size()) + " left as the write made them (below)") +
               "; its journal " + r.where + " is kept and the next command tries again";
    case RecoveredWrite::RolledBack:
        break;
    }
    std::string s = "an interrupted write (" + r.source + ", " + kits(r.kits) + ") was rolled back: " + kits(r.putBack) + " put back";
    if (!r.changed.empty()) s += "; " + std::to_string(r.changed.size()) + " could not be put back, their old versions are kept";
    return s;
}

}  // namespace kitconfig
