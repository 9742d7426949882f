// loomwright-kits history and undo: the versions of a kit's config.txt that
// saves replaced, and putting one back.

#include <ctime>

#include "cli/common.h"
#include "kitconfig/fieldreader.h"
#include "kitconfig/history.h"
#include "kitconfig/kitgroup.h"
#include "kitconfig/places.h"
#include "kitconfig/platform.h"
#include "kitconfig/writer.h"

namespace cli {

namespace {

// Kits changed since the run was written: what undo does with each.
void sayLaterChanges(const kitconfig::RunUndo& undo, std::ostream& err)
{
    // The vectors versions, forms and kits run in step: entry i of each concerns the same kit. A
    // kit whose form is neither of these two gets no message.
    for (std::size_t i = 0; i < undo.versions.size(); ++i) {
        if (undo.forms[i] == kitconfig::RestoreForm::OnlyTheRunsKeys)
            complain(err, "undo", undo.kits[i].configPath() + ": changed since the run; only the lines of the keys it changed are put back");
        else if (undo.forms[i] == kitconfig::RestoreForm::WholeOverLaterChanges)
            complain(err, "undo", undo.kits[i].configPath() +
                                      ": changed since the run, and its keys cannot be put back in place; put back whole (the file as it "
                                      "is now is kept in the history)");
    }
}

// Gives local time; the question mark stays when localtime cannot convert the value and returns
// null.
std::string timeText(std::int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    char buf[32] = "?";
    if (const std::tm* tm = std::localtime(&tt)) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", tm);
    return buf;
}

}  // namespace

// Two listings share this function: --all goes through the whole store, by kit and then by run,
// while a single folder has each of its versions compared with its present config.txt. Recovery is
// called ahead of both, so the store is read only afterwards.
int runHistory(const Args& a, Io& io)
{
    const std::string store = kitconfig::history::defaultStore();
    const std::vector<std::string> dirs = a.operands();
    recoverInterrupted("history", io.err, a.waitMs);
    if (a.all) {
        if (!dirs.empty()) {
            complain(io.err, "history", "--all takes no folder (see 'loomwright-kits history --help')");
            return kUsage;
        }
        std::string text;
        for (const kitconfig::history::KitHistory& h : kitconfig::history::allKits(store)) {
            text.append(timeText(h.newest.time)).append("  ").append(std::to_string(h.count));
            text.append(h.count == 1 ? " version   " : " versions  ").append(printable(h.newest.folder));
            // Kept versions can outlast their folder, so such a kit stays in the list and is only
            // marked.
            if (!kitconfig::os::checkFolder(h.newest.folder)) text.append("  (missing)");
            text.push_back('\n');
        }
        for (const kitconfig::history::Run& r : kitconfig::history::runs(store)) {
            text.append("run ").append(printable(r.id)).append("  ").append(timeText(r.time)).append("  ");
            text.append(std::to_string(r.versions.size())).append(r.versions.size() == 1 ? " kit   " : " kits  ");
            text.append(printable(r.source));
            // The ending is shown only when one is recorded and it is not kCommitted; a run that
            // ended normally, or has no ending recorded, gets no remark.
            if (!r.ended.empty() && r.ended != kitconfig::history::kCommitted) text.append("  (").append(printable(r.ended)).append(")");
            if (!r.missing.empty())
                text.append("  (").append(std::to_string(r.missing.size())).append(r.missing.size() == 1 ? " kit" : " kits").append(" pruned)");
            if (!r.problem.empty()) text.append("  (its record cannot be read: some kits may be pruned)");
            text.push_back('\n');
        }
        writeResult(io.out, text);
        return kDone;
    }
    if (dirs.size() != 1) {
        complain(io.err, "history", "needs one folder, or --all (see 'loomwright-kits history --help')");
        return kUsage;
    }
    const std::string& dir = dirs.front();
    if (!folderReachable("history", dir, io.err)) return kFailed;
    // The versions are shown against the file as it is now; none there
    // (or unreadable): against nothing.
    std::string current;
    // The clear drops whatever a failed read may have left, so no version is compared with part of
    // a file.
    if (!kitconfig::readWholeFile(kitconfig::joinPath(dir, "config.txt"), current)) current.clear();
    std::string text;
    std::vector<std::string> stray;
    const auto versions = kitconfig::history::versionsOf(store, dir, &stray);
    for (const std::string& f : stray)
        complain(io.err, "history", "note: " + f + " is numbered beyond the versions kept here (put there by hand?): left out; "
                                    "new versions are numbered below it");
    for (const kitconfig::history::Version& v : versions) {
        // Each version is compared with the present file, not with its neighbour: if versions 2
        // and 3 both differ from it in one line, that line is listed under both.
        const std::vector<std::string> lines = kitconfig::history::changedLines(current, v.bytes);
        text.append("version ").append(std::to_string(v.number)).append("  ").append(timeText(v.time)).append("  ");
        text.append(printable(v.source)).append("  (");
        // Tested before the line count: a version without a file could otherwise read as "same as
        // now" when no line differs, hiding that restoring it removes config.txt.
        if (v.absent) text.append("no config.txt: restoring it removes the file");
        else text.append(lines.empty() ? std::string("same as now") : std::to_string(lines.size()) + (lines.size() == 1 ? " line differs" : " lines differ"));
        text.append(")\n");
        for (const std::string& l : lines) text.append("    ").append(printable(l)).push_back('\n');
    }
    if (versions.empty()) text = "no versions kept for " + printable(dir) + "\n";
    writeResult(io.out, text);
    return kDone;
}

namespace {

// undo --run ID: every kit of the run back to the version the run replaced.
int undoRun(const Args& a, Io& io)
{
    // The run itself settles which folders are restored and to which versions, so a folder or --to
    // beside it would contradict it.
    if (!a.operands().empty() || a.sawTo) {
        complain(io.err, "undo", "--run takes no folder and no --to (see 'loomwright-kits undo --help')");
        return kUsage;
    }
    // The length 3 is needed: built from the literal alone, the view would end at the leading NUL
    // and search for nothing.
    if (a.run.empty() || a.run.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
        complain(io.err, "undo", "--run needs the ID of a run, as 'loomwright-kits history --all' lists it");
        return kFailed;
    }
    const std::string store = kitconfig::history::defaultStore();
    // A dry run skips recovery because recovery may itself change files.
    if (!a.dryRun) recoverInterrupted("undo", io.err, a.waitMs);
    // Every kit opened, locked and read before anything is written.
    kitconfig::RunUndo undo;
    // Every failure in this block returns before applyRunUndo is reached, which is why the
    // messages can say that nothing was changed.
    if (const kitconfig::Outcome o = kitconfig::prepareRunUndo(store, a.run, a.waitMs, !a.dryRun, undo, a.partial); !o) {
        // The order of the cases matters. Nothing found at all comes first, then versions known to
        // be pruned, then another trouble with the run as a whole; only when failedFolder is set
        // is one kit to blame, and then it is named.
        if (o.code == kitconfig::Outcome::Missing && undo.versions.empty() && undo.missing.empty()) {
            complain(io.err, "undo", o.cause + " (see 'loomwright-kits history --all')");
        } else if (undo.failedFolder.empty() && !undo.missing.empty()) {
            for (const std::string& folder : undo.missing) complain(io.err, "undo", folder + ": its version was pruned; it cannot be restored");
            // --partial is suggested only while some versions are left; with none there would be
            // nothing for it to restore.
            complain(io.err, "undo", "run " + a.run + ": " + o.cause +
                                         (undo.versions.empty() ? "; nothing was changed"
                                                                : "; nothing was changed (--partial restores the others)"));
        } else if (undo.failedFolder.empty()) {
            complain(io.err, "undo", "run " + a.run + ": " + o.cause +
                                         (undo.versions.empty() ? "; nothing was changed"
                                                                : "; nothing was changed (--partial restores the kits still kept)"));
        } else {
            complain(io.err, "undo", undo.failedFolder + ": " + o.cause + "; nothing was changed");
        }
        return kUsage;
    }
    // These are references into undo, not copies, so they stay usable after applyRunUndo and share
    // their index with undo.texts and undo.forms.
    const std::vector<kitconfig::history::Version>& versions = undo.versions;
    std::vector<kitconfig::KitTransaction>& kits = undo.kits;
    if (a.dryRun) {
        const bool escape = kitconfig::os::isTerminal(kitconfig::os::Stream::Out);
        // A kit without an entry text is compared with an empty one, so its diff shows the whole
        // present file going away.
        for (std::size_t i = 0; i < versions.size(); ++i)
            writeResult(io.out, unifiedDiff(kits[i].configPath(), kits[i].oldBytes(), undo.texts[i] ? std::string_view(*undo.texts[i]) : std::string_view(),
                                            escape));
        sayLaterChanges(undo, io.err);
        return kDone;
    }
    // The undo is recorded under a run ID of its own, so it can be undone in turn with --run,
    // unless --no-history was asked for.
    const kitconfig::HistoryNote history{store, "undo of run " + a.run, kitconfig::history::newRunId(), a.noHistory, a.waitMs,
                                         waitingForWrite("undo", a.waitMs, io.err)};
    sayWhereHistoryGoes("undo", store, io.err);
    const kitconfig::GroupOutcome done = kitconfig::applyRunUndo(undo, history);
    if (!done) {
        complainGroupFailed("undo", done, [&](std::size_t i) { return kits[i].configPath(); }, "nothing was changed", io.err);
        return failedWriteStatus(done.outcome);
    }
    // A note can come with a success: it is passed on, but the status stays kDone.
    if (!done.note.empty()) complain(io.err, "undo", done.note);
    sayLaterChanges(undo, io.err);
    // Folders are still missing here only when --partial let the undo go on without them.
    for (const std::string& folder : undo.missing) complain(io.err, "undo", folder + ": its version was pruned; left as it is");
    // What was done is no data: standard error, as every command's summary.
    writeResult(io.err, "restored " + std::to_string(versions.size()) + (versions.size() == 1 ? " kit" : " kits") +
                            " of run " + printable(a.run) +
                            (undo.missing.empty() ? std::string() : " (" + std::to_string(undo.missing.size()) + " left as they are)") + "\n");
    return kDone;
}

}  // namespace

// Restores one folder's config.txt to a kept version; --run goes to undoRun instead. The steps
// build on each other: open the folder, recover and lock, pick the version, read the present file,
// then show the diff or restore. Each failure returns before anything later is tried.
int runUndo(const Args& a, Io& io)
{
    // Asks whether the option was given, not whether it has a value, so an empty ID is refused by
    // undoRun instead of being taken for the one-folder form.
    if (a.sawRun) return undoRun(a, io);
    // --partial is for a run some of whose versions were pruned: with one
    // folder it would change nothing, and saying nothing would let it seem
    // to.
    if (a.partial) {
        complain(io.err, "undo", "--partial goes with --run ID (see 'loomwright-kits undo --help')");
        return kUsage;
    }
    const std::vector<std::string> dirs = a.operands();
    if (dirs.size() != 1) {
        complain(io.err, "undo", "needs one folder (see 'loomwright-kits undo --help')");
        return kUsage;
    }
    const std::string& dir = dirs.front();
    if (!folderReachable("undo", dir, io.err)) return kFailed;
    // Zero means that no version was asked for. --to 0 is refused below, so the two cases cannot
    // be confused.
    std::uint64_t wanted = 0;
    if (a.sawTo) {
        if (!parseCount(a.to, 12, wanted) || wanted == 0) {
            complain(io.err, "undo", "--to needs a version number such as 3, not '" + a.to + "' (see 'loomwright-kits history DIR')");
            return kUsage;
        }
    }
    kitconfig::KitTransaction t;
    if (const kitconfig::Outcome o = t.open(dir); !o) {
        complain(io.err, "undo", dir + ": " + o.cause);
        return kFailed;
    }
    const std::string store = kitconfig::history::defaultStore();
    if (!a.dryRun) recoverInterrupted("undo", io.err, a.waitMs);
    // The lock is taken before the versions and the file are read, so that what is chosen and
    // compared still holds when restore writes. A dry run takes none, and its diff shows only the
    // moment it was read.
    if (!a.dryRun && !lockKit("undo", t, a, io.err)) return kFailed;
    const auto versions = kitconfig::history::versionsOf(store, t.historyKey());
    const kitconfig::history::Version* v = nullptr;
    // Without --to the first entry is taken and the null test keeps later ones from replacing it;
    // with --to the number decides. For versions listed as 7, 6, 5, no --to picks 7 and --to 6
    // picks 6. The pointer leads into the vector, which must outlive it.
    for (const auto& candidate : versions)
        if (wanted == 0 ? v == nullptr : candidate.number == wanted) v = &candidate;
    if (!v) {
        complain(io.err, "undo", wanted ? dir + ": no version " + std::to_string(wanted) + " kept" : dir + ": no versions kept");
        return kFailed;
    }
    const std::string file = t.configPath();
    // Must come before the diff, which takes the present text from oldBytes().
    if (const kitconfig::Outcome o = t.readConfig(); !o) {
        complain(io.err, "undo", file + ": " + o.cause);
        return kFailed;
    }
    // Placed after the version lookup and the read, so a dry run reports an unknown version or an
    // unreadable file just as a real undo does.
    if (a.dryRun) {
        writeResult(io.out, unifiedDiff(file, t.oldBytes(), v->absent ? std::string_view() : std::string_view(v->bytes),
                                        kitconfig::os::isTerminal(kitconfig::os::Stream::Out)));
        return kDone;
    }
    // The run ID is left empty where undoRun passes a new one: a single folder makes no run.
    const kitconfig::HistoryNote history{store, "undo to version " + std::to_string(v->number), {}, a.noHistory, a.waitMs,
                                         waitingForWrite("undo", a.waitMs, io.err)};
    sayWhereHistoryGoes("undo", store, io.err);
    const kitconfig::Outcome saved = t.restore(*v, history);
    if (!saved) {
        complainNotWritten("undo", saved, file, io.err);
        return failedWriteStatus(saved);
    }
    // A version marked absent stands for a folder that had no config.txt, so restoring it is
    // reported as a removal. The message goes to standard error, leaving standard output to the
    // dry run's diff.
    writeResult(io.err, v->absent ? "removed " + printable(file) + " (version " + std::to_string(v->number) +
                                        ": the folder had no config.txt)\n"
                                  : "restored version " + std::to_string(v->number) + " of " + printable(file) + "\n");
    return kDone;
}

}  // namespace cli
