#include "kitconfig/transaction.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "kitconfig/fieldreader.h"
#include "kitconfig/text.h"
#include "kitconfig/writer.h"

namespace kitconfig {

namespace {

constexpr std::string_view kConfig = "config.txt";

}  // namespace

Outcome KitTransaction::open(const std::string& folder)
{
    parked_ = false;
    shown_ = folder;
    return folder_.open(folder);
}

Outcome KitTransaction::openBelow(const os::Folder& gdb, std::string_view relative, const std::string& shownAs)
{
    parked_ = false;
    shown_ = shownAs;
    return folder_.openBelow(gdb, relative, shownAs);
}

Outcome KitTransaction::openReal(const std::string& realPath)
{
    parked_ = false;
    shown_ = realPath;
    return folder_.openReal(realPath);
}

void KitTransaction::park()
{
    if (parked_ || !folder_.isOpen()) return;
    real_ = folder_.realPath();
    identity_ = folder_.identity();
    folder_.close();
    parked_ = true;
}

void KitTransaction::removeTemporaries() { folder_.removeStrayTemporaries(kConfig, true); }

Outcome KitTransaction::resume()
{
    if (!parked_) return Outcome::done();
    os::Folder again;
    if (Outcome o = again.openReal(real_); !o) return o;
    if (again.identity() != identity_) return Outcome::fail(Outcome::Refused, "the folder was replaced since it was read");
    folder_ = std::move(again);
    parked_ = false;
    return Outcome::done();
}

Outcome KitTransaction::lock(int waitMs, const std::function<void()>& waiting)
{
    if (Outcome o = resume(); !o) return o;
    return folder_.lock(waitMs, waiting);
}

Outcome KitTransaction::read(KitReaderState& state, KitFields& fields, KitFolderKind* kind)
{
    oldMode_ = 0;
    const KitFolderKind k = selectKitFolder(folder_, state, fields, &hadConfig_, &oldMode_);
    if (kind) *kind = k;
    read_ = true;
    oldBytes_ = state.configBytes;
    if (!hadConfig_ || !folder_.linkTarget(kConfig, oldLink_)) oldLink_.clear();
    if (!state.configReading) return Outcome::fail(Outcome::Refused, "cannot be read: " + state.configReading.cause);
    // A folder named config.txt: no file of the kit's, and none can be
    // written in its place.
    if (!hadConfig_ && folder_.stamp(kConfig).exists) return Outcome::fail(Outcome::Refused, "cannot be read: it is a folder");
    return Outcome::done();
}

Outcome KitTransaction::readConfig()
{
    oldMode_ = 0;
    const Outcome r = folder_.read(kConfig, os::kTextFileLimit, oldBytes_, &oldMode_);
    read_ = true;
    hadConfig_ = static_cast<bool>(r);
    if (!hadConfig_ || !folder_.linkTarget(kConfig, oldLink_)) oldLink_.clear();
    if (!r && r.code != Outcome::Missing) return Outcome::fail(Outcome::Refused, "cannot be read: " + r.cause);
    // Not the kit's file (it is not listed): never written over unseen.
    if (r && os::markedHidden(configPath())) return Outcome::fail(Outcome::Refused, std::string("cannot be read: ") + os::kHiddenConfig);
    return Outcome::done();
}

std::string KitTransaction::configPath() const { return joinPath(shown_.empty() ? folder_.path() : shown_, kConfig); }

Outcome KitTransaction::put(const std::optional<std::string>& expected, const std::optional<std::string>& text, const std::string& link)
{
    const bool wasParked = parked_;
    if (wasParked)
        if (Outcome o = reopenAsRead(expected); !o) return o;
    // The kit's lock is held: a temporary file of any age is a killed
    // save's, never one under way.
    folder_.removeStrayTemporaries(kConfig, true);
    Outcome o = Outcome::done();
    // A config.txt that was a link to a private file does not become a
    // public one: the new file takes the mode of the file that was read.
    if (text && !link.empty()) o = folder_.replaceByLink(kConfig, link);
    else if (text) o = folder_.replace(kConfig, *text, oldMode_);
    else if (folder_.stamp(kConfig).exists || expected) o = folder_.remove(kConfig);
    if (o.code == Outcome::Missing && !text) o = Outcome::done();
    if (wasParked) park();
    return o;
}

Outcome KitTransaction::reopenAsRead(const std::optional<std::string>& expected)
{
    if (Outcome o = lock(kToolLockWaitMs); !o) return o;
    // Nobody's save in between is lost: the file must still be what this
    // write read.
    std::string now;
    const Outcome r = folder_.read(kConfig, os::kTextFileLimit, now);
    if (!r && r.code != Outcome::Missing) return Outcome::fail(Outcome::Refused, "cannot be read: " + r.cause);
    if ((r ? std::optional<std::string>(std::move(now)) : std::nullopt) != expected) {
        park();
        return Outcome::fail(Outcome::Changed, "changed on disk by another program since it was read");
    }
    return Outcome::done();
}

Outcome KitTransaction::stage(const std::optional<std::string>& expected, const std::optional<std::string>& text,
                              std::string& temporary)
{
    temporary.clear();
    const bool wasParked = parked_;
    if (wasParked)
        if (Outcome o = reopenAsRead(expected); !o) return o;
    folder_.removeStrayTemporaries(kConfig, true);
    Outcome o = Outcome::done();
    if (text) o = folder_.writeTemporary(kConfig, *text, oldMode_, temporary);
    else if (folder_.stamp(kConfig).exists && !expected) o = Outcome::fail(Outcome::Refused, "cannot be read: it is a folder");
    if (wasParked) park();
    return o;
}

Outcome KitTransaction::place(const std::optional<std::string>& expected, const std::optional<std::string>& text,
                              const std::string& temporary)
{
    const bool wasParked = parked_;
    if (wasParked)
        if (Outcome o = reopenAsRead(expected); !o) return o;
    Outcome o = text ? folder_.renameInto(temporary, kConfig) : (expected ? folder_.remove(kConfig, false) : Outcome::done());
    if (wasParked) park();
    return o;
}

void KitTransaction::dropTemporary(const std::string& temporary)
{
    if (temporary.empty()) return;
    const bool wasParked = parked_;
    if (resume()) (void)folder_.remove(temporary, false);  // a leftover is removed by the kit's next write
    if (wasParked) park();
}

namespace {

std::optional<std::string> before(const KitTransaction& t)
{
    return t.hadConfig() ? std::optional<std::string>(t.oldBytes()) : std::nullopt;
}

}  // namespace

// The steps of one write, shared by the one-kit and the many-kit forms.
struct WriteSteps {
    // Forces what was written to the kits' file systems to disk: one call
    // for each file system the kits lie on.
    static Outcome syncAll(const std::vector<KitTransaction*>& kits, const std::vector<std::size_t>& which)
    {
        std::set<std::string> devices;
        for (std::size_t i : which) {
            const std::string id = kits[i]->identity();
            const std::string device = id.substr(0, id.find(':'));
            if (!devices.insert(device).second) continue;
            KitTransaction& k = *kits[i];
            const bool wasParked = k.parked();
            Outcome o = k.resume();
            if (o && !k.folder().syncFileSystem()) o = Outcome::fail(Outcome::Failed, "could not be forced to disk");
            if (wasParked) k.park();
            if (!o) return o;
        }
        return Outcome::done();
    }

    static GroupOutcome run(const std::vector<KitTransaction*>& kits, const std::vector<std::optional<std::string>>& texts,
                            const HistoryNote& note, const std::function<void()>& step)
    {
        GroupOutcome result;
        // Read first (a kit restored by a write that read nothing).
        for (std::size_t i = 0; i < kits.size(); ++i)
            if (!kits[i]->read_) {
                if (Outcome o = kits[i]->readConfig(); !o) {
                    result.outcome = o;
                    result.failed = i;
                    return result;
                }
            }
        // One order for every write: by the folders' identity, so two
        // writes over the same kits meet them in the same order; one folder
        // reached twice is one kit.
        const std::vector<std::size_t> order = lockOrder(kits);
        std::vector<std::string> ids(kits.size());
        for (std::size_t i = 0; i < kits.size(); ++i) ids[i] = kits[i]->identity();
        std::vector<std::size_t> unique;
        for (std::size_t i : order) {
            if (!unique.empty() && !ids[i].empty() && ids[i] == ids[unique.back()]) {
                if (texts[i] == texts[unique.back()]) continue;
                result.outcome = Outcome::fail(Outcome::Refused, "the same folder as " + kits[unique.back()]->configPath() +
                                                                     ", with other values");
                result.failed = i;
                return result;
            }
            unique.push_back(i);
        }
        // Kits whose bytes stay as they are need no write.
        std::vector<std::size_t> changing;
        for (std::size_t i : unique)
            if (before(*kits[i]) != texts[i]) changing.push_back(i);
        if (changing.empty()) return result;

        // No file the reader would refuse is ever written: a kit stays
        // readable, and its version reads back.
        for (std::size_t i : changing)
            if (texts[i] && texts[i]->size() > os::kTextFileLimit) {
                result.outcome = Outcome::fail(Outcome::Refused, "it would become " + std::to_string(texts[i]->size()) +
                                                                     " bytes, more than a config.txt may hold (" +
                                                                     std::to_string(os::kTextFileLimit) + ")");
                result.failed = i;
                return result;
            }

        history::Journal j;
        j.id = note.run.empty() ? history::newRunId() : note.run;
        j.source = note.source;
        j.listed = !note.run.empty();
        j.time = static_cast<std::int64_t>(std::time(nullptr));
        for (std::size_t i : changing) j.kits.push_back({kits[i]->historyKey(), before(*kits[i]), texts[i], kits[i]->oldLink()});

        // From here on Ctrl-C rolls the write back instead of ending it.
        const os::WriteInProgress writing;
        WriteJournal journal(note);
        if (Outcome o = journal.begin(j); !o) {
            result.outcome = o;
            result.failed = changing.front();
            for (std::size_t i : changing)
                if (kits[i]->historyKey() == journal.blocked()) result.failed = i;
            return result;
        }
        std::size_t written = 0;
        writeKits(kits, texts, changing, note, step, result, written);
        // A stop asked for while the last kit was written still comes
        // before the commit point: after it the write stands, whatever
        // comes.
        if (result.outcome && !stopAsked(note, changing.back(), result)) {
            result.outcome = journal.commit();
            if (result.outcome) {
                result.note = journal.finish();
                return result;
            }
            result.failed = changing.front();
        }

        // Rolled back, last first: every kit written goes back before the
        // journal, which holds its old bytes, goes.
        history::Journal stuck = j;
        stuck.kits.clear();
        for (std::size_t n = written; n-- > 0;) {
            const std::size_t i = changing[n];
            if (Outcome o = kits[i]->put(texts[i], before(*kits[i]), kits[i]->oldLink()); !o) {
                result.stuck.push_back(i);
                result.stuckCauses.push_back(o.cause);
                stuck.kits.push_back({kits[i]->historyKey(), before(*kits[i]), texts[i]});
            }
        }
        journal.rolledBack(stuck);
        return result;
    }

    // Ctrl-C, SIGTERM or a cancel has come: `result` says so, for kit `i`.
    static bool stopAsked(const HistoryNote& note, std::size_t i, GroupOutcome& result)
    {
        const int sig = os::interruption();
        const bool cancelled = note.cancelled && note.cancelled();
        if (sig == 0 && !cancelled) return false;
        result.outcome = Outcome::fail(Outcome::Interrupted, cancelled  ? "cancelled"
                                                             : sig == 2 ? "interrupted (Ctrl-C)"
                                                                        : "interrupted (SIGTERM)");
        result.failed = i;
        return true;
    }

    // Writes every changing kit: `written` of them are in place when it
    // returns; `result` says why it stopped early.
    static void writeKits(const std::vector<KitTransaction*>& kits, const std::vector<std::optional<std::string>>& texts,
                          const std::vector<std::size_t>& changing, const HistoryNote& note, const std::function<void()>& step,
                          GroupOutcome& result, std::size_t& written)
    {
        auto interrupted = [&](std::size_t i) { return stopAsked(note, i, result); };
        written = 0;
        if (os::kSyncFlushesBatch && changing.size() > 1) {
            // Durable in batches: every new file written, all forced to
            // disk at once, every one renamed into place, all forced to disk
            // at once. Each kit is still whole and durable before the write
            // reports done.
            std::vector<std::string> temporaries(kits.size());
            std::size_t staged = 0;
            for (; staged < changing.size(); ++staged) {
                const std::size_t i = changing[staged];
                if (interrupted(i)) break;
                if (Outcome o = kits[i]->stage(before(*kits[i]), texts[i], temporaries[i]); !o) {
                    result.outcome = o;
                    result.failed = i;
                    break;
                }
            }
            if (result.outcome) result.outcome = syncAll(kits, changing);
            for (; result.outcome && written < changing.size(); ++written) {
                const std::size_t i = changing[written];
                if (interrupted(i)) break;
                if (step) step();
                if (Outcome o = kits[i]->place(before(*kits[i]), texts[i], temporaries[i]); !o) {
                    result.outcome = o;
                    result.failed = i;
                    break;
                }
            }
            if (result.outcome) {
                if (Outcome o = syncAll(kits, changing); !o) {
                    result.outcome = o;
                    result.failed = changing.front();
                }
            }
            // Temporary files not renamed into place go.
            for (std::size_t n = written; n < staged; ++n) kits[changing[n]]->dropTemporary(temporaries[changing[n]]);
            return;
        }
        for (; written < changing.size(); ++written) {
            const std::size_t i = changing[written];
            if (interrupted(i)) break;
            if (step) step();
            if (Outcome o = kits[i]->put(before(*kits[i]), texts[i]); !o) {
                result.outcome = o;
                result.failed = i;
                break;
            }
        }
    }
};

Outcome KitTransaction::replace(std::string_view bytes, const HistoryNote& note)
{
    const GroupOutcome r = WriteSteps::run({this}, {std::string(bytes)}, note, {});
    return r.outcome;
}

Outcome KitTransaction::restore(const history::Version& version, const HistoryNote& note)
{
    return version.absent ? removeConfig(note) : replace(version.bytes, note);
}

Outcome KitTransaction::removeConfig(const HistoryNote& note)
{
    const GroupOutcome r = WriteSteps::run({this}, {std::nullopt}, note, {});
    return r.outcome;
}

std::string composeWithValues(std::string_view templateBytes, std::string_view configBytes, MemoryKit& window,
                              const std::vector<KeyValue>& values)
{
    applyFileSwitches(configBytes, window);
    for (const KeyValue& kv : values) {
        if (kv.key->kind == ValueKind::List) window.list(*kv.key).setText(kv.value);
        else if (kv.key->kind == ValueKind::Colour) window.colour(*kv.key).setText(kv.value);
        else window.enableSwitch(*kv.key).setValue(kv.value == "1" ? 1 : 0);
    }
    return composeFromFields(templateBytes, window);
}

bool holdKitsOpen(std::size_t kits)
{
    // A held kit is one open folder; half the bound stays for everything
    // else (the store, the journal, the files read and written).
    static const std::size_t limit = [] {
        os::raiseOpenFileLimit();
        return os::openFileLimit();
    }();
    return kits < limit / 2;
}

std::vector<std::size_t> lockOrder(const std::vector<KitTransaction*>& kits)
{
    std::vector<std::size_t> order(kits.size());
    std::vector<std::string> ids(kits.size());
    for (std::size_t i = 0; i < kits.size(); ++i) {
        order[i] = i;
        ids[i] = kits[i]->identity();
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    return order;
}

std::vector<std::size_t> firstOfSameFolder(const std::vector<KitTransaction*>& kits)
{
    std::vector<std::size_t> first(kits.size());
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < kits.size(); ++i) {
        const std::string id = kits[i]->identity();
        first[i] = id.empty() ? i : seen.emplace(id, i).first->second;
    }
    return first;
}

GroupOutcome readLockedTexts(const std::vector<KitTransaction*>& kits, const LockedRead& how, const TextOf& textOf,
                             std::vector<std::optional<std::string>>& texts)
{
    GroupOutcome result;
    texts.assign(kits.size(), std::nullopt);
    auto stop = [&](std::size_t i, GroupOutcome::Step step, Outcome o) {
        result.outcome = std::move(o);
        result.failed = i;
        result.step = step;
        return result;
    };
    for (const std::size_t i : lockOrder(kits)) {
        if (how.step) how.step();
        if (how.cancelled && how.cancelled()) return stop(i, GroupOutcome::Step::Lock, Outcome::fail(Outcome::Interrupted, "cancelled"));
        KitTransaction& t = *kits[i];
        const Outcome locked = t.lock(how.waitMs, how.waiting ? std::function<void()>([&] { how.waiting(i); }) : std::function<void()>());
        if (!locked) return stop(i, GroupOutcome::Step::Lock, locked);
        MemoryKit window;
        KitReaderState state;
        KitFolderKind kind{};
        if (const Outcome read = t.read(state, window, &kind); !read) return stop(i, GroupOutcome::Step::Read, read);
        applyFileSwitches(state.configBytes, window);
        if (Outcome made = textOf(i, state, window, kind, texts[i]); !made) return stop(i, GroupOutcome::Step::Text, std::move(made));
        if (how.park) t.park();
    }
    return result;
}

GroupOutcome replaceTogether(const std::vector<KitTransaction*>& kits, const std::vector<std::optional<std::string>>& texts,
                             const HistoryNote& note, const std::function<void()>& step)
{
    return WriteSteps::run(kits, texts, note, step);
}

}  // namespace kitconfig
