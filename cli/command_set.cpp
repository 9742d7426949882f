// loomwright-kits set: change values in kit folders through the editor's
// own writer.

#include "cli/common.h"
#include "kitconfig/batch.h"
#include "kitconfig/history.h"
#include "kitconfig/platform.h"
#include "kitconfig/writer.h"

namespace cli {

namespace {

using Assignment = kitconfig::KeyValue;

}  // namespace

// Works in stages: the arguments are checked in full, then every folder is opened and read, and
// only then is batch.write() called. A failure before that returns without reaching it, which is
// what all or nothing rests on. With a.dryRun the batch is built but neither read nor written; a
// loop of its own prints the diffs and returns first.
int runSet(const Args& a, Io& io)
{
    std::vector<Assignment> assignments;
    for (const std::string& text : a.before) {
        const std::size_t eq = text.find('=');
        // The first '=' splits key from value, so a later one belongs to the value: a=b=c looks up
        // a and offers b=c. Text with no '=' skips findKey and is reported like an unknown key.
        const kitconfig::KeyInfo* key = eq == std::string::npos ? nullptr : kitconfig::findKey(text.substr(0, eq));
        if (!key) {
            complain(io.err, "set", "'" + text + "' is no KEY=VALUE of a known key (see 'loomwright-kits keys')");
            return kUsage;
        }
        std::string value, message;
        if (!normaliseValue(*key, std::string_view(text).substr(eq + 1), value, &message)) {
            complain(io.err, "set", message);
            return kFailed;
        }
        // Keys are compared by the address findKey returned, not by spelling. A repeat is refused
        // even with an equal value, so no assignment silently overrides an earlier one.
        for (const Assignment& earlier : assignments) {
            if (earlier.key == key) {
                complain(io.err, "set", std::string(key->key) + " is assigned twice; give each key once");
                return kFailed;
            }
        }
        assignments.push_back({key, value});
    }
    std::vector<std::string> dirs;
    if (std::string why; !expandPaths(a.after, io.in, a.nullSeparated, dirs, &why)) {
        complain(io.err, "set", why);
        return kFailed;
    }
    // Tested only after expandPaths has filled dirs, since folders may also come from io.in and
    // their number is not known before.
    if (assignments.empty() || dirs.empty()) {
        complain(io.err, "set", "needs KEY=VALUE... -- DIR... (see 'loomwright-kits set --help')");
        return kUsage;
    }
    const std::string tmpl = templatePath();  // read once for every kit
    std::string templateBytes;
    if (const kitconfig::Outcome o = kitconfig::readTemplate(tmpl, templateBytes); !o) {
        complain(io.err, "set", kitconfig::templateProblem(tmpl, o));
        return kFailed;
    }

    // Every replaced file is kept in the history; several folders are one
    // run, all or nothing.
    std::string source = "set";
    // Labels the history entries with the assignments as typed, for instance "set collar=5
    // name.enable=0".
    for (const std::string& text : a.before) source.append(" ").append(text);
    const std::string store = kitconfig::history::defaultStore();
    // A single folder gets an empty run ID. The count is of dirs as typed, before paths that reach
    // the same folder are merged.
    const kitconfig::HistoryNote history{store, source, dirs.size() > 1 ? kitconfig::history::newRunId() : std::string(),
                                         a.noHistory, a.waitMs, waitingForWrite("set", a.waitMs, io.err)};
    // A dry run must write nothing, so it also leaves an interrupted write alone.
    if (!a.dryRun) {
        recoverInterrupted("set", io.err, a.waitMs);
        sayWhereHistoryGoes("set", store, io.err);
    }

    int status = kDone;
    const bool escape = kitconfig::os::isTerminal(kitconfig::os::Stream::Out);
    // A real run counts two steps per folder and a dry run one, so 3 folders give a total of 6 or
    // 3. The total is 0 when no progress line is wanted.
    Progress progress("set", Progress::wanted(a.quiet) ? dirs.size() * (a.dryRun ? 1 : 2) : 0, a.quiet);
    // Every folder opened once, as typed (resolved once); after that it is
    // reached only by its handle, or (many folders, parked) again by its
    // real path with no link followed.
    const bool holdOpen = kitconfig::holdKitsOpen(dirs.size());
    // Sized once and never resized: pointers into kits are kept below and turned back into
    // indexes, which a reallocation would break. dirs, kits and opened share one index.
    std::vector<kitconfig::KitTransaction> kits(dirs.size());
    std::vector<bool> opened(dirs.size());
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        // A folder that fails to open does not end the loop, so one run names all of them.
        if (const kitconfig::Outcome o = kits[i].open(dirs[i]); !o) {
            complain(io.err, "set", dirs[i] + ": " + o.cause);
            status = kFailed;
            continue;
        }
        opened[i] = true;
        if (!holdOpen) kits[i].park();
    }
    // A dry run goes on with the folders that did open and returns the failed status at its end.
    if (status != kDone && !a.dryRun) {
        if (dirs.size() > 1) complain(io.err, "set", "nothing was changed");
        return status;
    }
    // A folder reached by two paths is one kit, written once.
    std::vector<kitconfig::KitTransaction*> pointers;
    for (kitconfig::KitTransaction& t : kits) pointers.push_back(&t);
    const std::vector<std::size_t> first = kitconfig::firstOfSameFolder(pointers);
    std::vector<kitconfig::KitTransaction*> unique;
    // Keeps the first entry of each folder: for A, A, B first is 0, 0, 2 and unique holds kits 0
    // and 2. An unopened entry can get this far only in a dry run and is kept whatever first says.
    for (std::size_t i = 0; i < kits.size(); ++i)
        if (first[i] == i || !opened[i]) unique.push_back(&kits[i]);
    // Locked in one order, each read under its lock, then written as one.
    kitconfig::KitBatch batch(unique, history);
    batch.reading() = lockedRead("set", a, unique, io.err, {}, !holdOpen);
    batch.onProgress([&](const kitconfig::BatchProgress&) { progress.step(); });
    std::vector<std::string> withoutConfig;  // kit folders with no config.txt: written only with --create
    if (!a.dryRun) {
        const kitconfig::GroupOutcome read = batch.read(
            [&](std::size_t n, const kitconfig::KitReaderState& state, kitconfig::MemoryKit&, kitconfig::KitFolderKind kind,
                std::optional<std::string>& text) {
                // n counts in unique, but messages need the path as typed in dirs. Subtracting the
                // start of kits gives that index back: with kits 0 and 2 in unique, n = 1 gives i
                // = 2.
                const std::size_t i = std::size_t(unique[n] - kits.data());
                if (kind == kitconfig::KitFolderKind::NoKit)
                    return kitconfig::Outcome::fail(kitconfig::Outcome::Refused, dirs[i] + ": not a kit folder (no config.txt, kit.png, kit.dds or back.png)");
                // Noted instead of failed, so that reading goes on and each such folder can be
                // named. Its text stays unset; the loop after the read sets kFailed, so
                // batch.write() is not reached.
                if (!state.configRead && !a.create) withoutConfig.push_back(dirs[i]);
                else text = editedText("set", templateBytes, state, assignments, a, unique[n]->configPath(), io.err);
                return kitconfig::Outcome::done();
            });
        if (!read) {
            complainLockedRead("set", read, *unique[read.failed], io.err);
            status = kFailed;
        }
    }
    for (const std::string& dir : withoutConfig) {
        complain(io.err, "set", dir + ": " + kNoConfigCreate);
        status = kFailed;
    }
    for (std::size_t i = 0; a.dryRun && i < dirs.size(); ++i) {
        // Stepped before the checks, so folders skipped below still count towards the total.
        progress.step();
        kitconfig::KitTransaction& t = kits[i];
        if (!opened[i]) continue;  // said above
        kitconfig::MemoryKit window;
        kitconfig::KitReaderState state;
        kitconfig::KitFolderKind kind{};
        kitconfig::Outcome o = t.resume();
        if (o) o = t.read(state, window, &kind);
        if (!o) {
            complain(io.err, "set", t.configPath() + ": " + o.cause);
            status = kFailed;
            continue;
        }
        if (kind == kitconfig::KitFolderKind::NoKit) {
            complain(io.err, "set", dirs[i] + ": not a kit folder (no config.txt, kit.png, kit.dds or back.png)");
            status = kFailed;
            continue;
        }
        if (!holdOpen) t.park();
        if (!state.configRead && !a.create) {
            complain(io.err, "set", dirs[i] + ": " + kNoConfigCreate);
            status = kFailed;
            continue;
        }
        writeResult(io.out, unifiedDiff(t.configPath(), state.configBytes,
                                        editedText("set", templateBytes, state, assignments, a, t.configPath(), io.err), escape));
    }
    if (a.dryRun) return status;
    // The last gate before writing: it catches both a failed read and folders that lack
    // config.txt.
    if (status != kDone) {
        if (dirs.size() > 1) complain(io.err, "set", "nothing was changed");
        return status;
    }
    const kitconfig::GroupOutcome written = batch.write();
    if (!written) {
        complainGroupFailed("set", written, [&](std::size_t i) { return unique[i]->configPath(); },
                            dirs.size() > 1 ? "nothing was changed" : std::string(), io.err);
        // The status depends on the outcome, because a write stopped by a signal ends with another
        // status than an ordinary failure.
        return failedWriteStatus(written.outcome);
    }
    // A note on a write that succeeded is only passed on; the status stays kDone.
    if (!written.note.empty()) complain(io.err, "set", written.note);
    return kDone;
}

}  // namespace cli
