/*
 * Carries kit settings between the fields of a window and config.txt on disk, for one kit or for a
 * group. select() fills the fields and keeps the bytes and stamp it read, and save() hands both
 * back so that a file changed meanwhile is noticed. A group goes through readKits(), showKits()
 * and saveGroup() in that order; saveGroup() and paste() both end in writeKits(), which looks at
 * every kit before it writes one. Questions to the user go through the callbacks in ask_, and
 * saves and restores answer with a SessionResult holding an outcome and a text to show.
 */
#include "editor/kitsession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

#include "editor/keylayout.h"
#include "editor/work.h"
#include "widgets/widgets.h"
#include "kitconfig/batch.h"
#include "kitconfig/check.h"
#include "kitconfig/edit.h"
#include "kitconfig/fieldreader.h"
#include "kitconfig/history.h"
#include "kitconfig/kitwalk.h"
#include "kitconfig/text.h"
#include "kitconfig/writer.h"

namespace editor {

namespace {

using kitconfig::Outcome;

// A path as the system names it, from the path the window names it by.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// A folder path the core gives, as the window names it.
QString folderOf(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
// Bytes of a file or a cause, made safe to show.
QString shown(const std::string& s) { return QString::fromLocal8Bit(kitconfig::printable(s).c_str()); }

SessionResult done(const QString& text) { return {Outcome::done(), text}; }
// An outcome that says Done is turned into Refused with no cause, so a result made here never
// reads as success, whatever the caller passed in.
SessionResult notDone(const Outcome& o, const QString& text) { return {o.code == Outcome::Done ? Outcome::fail(Outcome::Refused, {}) : o, text}; }
// A save that could not be made: the window says so at once.
SessionResult refused(const Outcome& o, const QString& reason)
{
    // The flag set below tells a save that failed from one the user stopped: stopped() and a
    // declined question go through notDone() alone and do not set it.
    SessionResult r = notDone(o, reason);
    r.saveRefused = true;
    return r;
}
// For reasons that come with no outcome of their own: the text shown also becomes the cause, under
// the code Failed.
SessionResult refused(const QString& reason) { return refused(Outcome::fail(Outcome::Failed, reason.toStdString()), reason); }
// Work stopped by the user's Cancel: nothing was changed.
SessionResult stopped(const QString& text) { return notDone(Outcome::fail(Outcome::Interrupted, "cancelled"), text); }
// Without a WorkControl the work cannot be cancelled, so callers may pass null and need no check
// of their own.
bool cancelled(const WorkControl* work) { return work && work->cancelled(); }
// A total of 0 is passed where the end is not known yet, as kitsBelow() does while it is still
// walking.
void step(WorkControl* work, WorkControl::Phase phase, std::size_t done, std::size_t total)
{
    if (work) work->step(phase, done, total);
}
// A batch's progress and cancel, passed on to the work's.
void follow(kitconfig::KitBatch& batch, WorkControl* work)
{
    // With no control the batch keeps the callbacks it was made with.
    if (!work) return;
    // Both callbacks keep the bare pointer, so the control must live at least as long as the
    // batch.
    batch.onProgress([work](const kitconfig::BatchProgress& p) {
        // Any phase of the batch other than Writing is reported as Reading.
        work->step(p.phase == kitconfig::BatchProgress::Writing ? WorkControl::Phase::Writing : WorkControl::Phase::Reading, p.done, p.total);
    });
    // The batch asks this function whether to stop; nothing is pushed to it when the user cancels.
    batch.note().cancelled = [work] { return work->cancelled(); };
}

// A colour that is not six hexadecimal digits, as Save refuses it: named by
// its row. Empty when the value is a colour (or, with `emptyAllowed`, empty).
QString colourProblem(const kitconfig::KeyInfo& key, const std::string& value, bool emptyAllowed)
{
    // Needed only as the place normaliseValue() writes to. The result is dropped: this is a check,
    // and the caller's value stays as it was typed.
    std::string normalised;
    if (key.kind != kitconfig::ValueKind::Colour || (emptyAllowed && value.empty()) ||
        kitconfig::normaliseValue(key, value, normalised, nullptr))
        return {};
    // Both texts go into one arg() call, which replaces the markers in a single pass; with two
    // chained calls a typed value containing "%2" would itself be filled in. The label is passed
    // with its length, so it needs no ending null.
    return QStringLiteral("%1 is '%2', not a colour: six hexadecimal digits, such as C01C28")
        .arg(QString::fromLatin1(layoutOf(key).label.data(), qsizetype(layoutOf(key).label.size())), QString::fromLatin1(kitconfig::printable(value).c_str()));
}

// Builds the question asked before a changed config.txt is overwritten: the folder, the lines that
// differ between what was read and what is there now, then the question itself.
QString overwriteMessage(const QString& folder, const std::string& before, const std::string& now)
{
    QString message = QStringLiteral("config.txt in %1 changed on disk since it was read.\n").arg(widgets::shownPath(folder));
    const std::vector<std::string> lines = kitconfig::history::changedLines(before, now);
    // With no line to list, for instance when the two texts are equal and something else about the
    // file changed, the question stands without the list.
    if (!lines.empty()) {
        message += QStringLiteral("\nWhat changed (- as read, + on disk now):\n");
        // Keeps the message box to a readable height. With 15 changed lines, 12 are listed and the
        // next line says that 3 more follow.
        const std::size_t first = std::min<std::size_t>(lines.size(), 12);
        for (std::size_t i = 0; i < first; ++i) message += QString::fromLatin1(kitconfig::printable(lines[i]).c_str()) + u'\n';
        if (lines.size() > first) message += QStringLiteral("… and %1 more lines\n").arg(lines.size() - first);
    }
    message += QStringLiteral("\nOverwrite it with the values shown?");
    return message;
}

}  // namespace

// Picks the noun by number: 1 gives "1 kit", while 0 and 2 give "0 kits" and "2 kits".
QString counted(std::size_t n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

QString firstNames(const QStringList& names)
{
    // mid() copes with a list shorter than 12, so no length check is needed for the first part.
    // Exactly 12 names give no tail; 14 give twelve lines and "… and 2 more".
    return names.mid(0, 12).join(u'\n') + (names.size() > 12 ? QStringLiteral("\n… and %1 more").arg(names.size() - 12) : QString());
}

QString causeText(const Outcome& o, CauseOf of)
{
    // Busy gets wording of its own in place of the core's cause. The longer form names the kit;
    // the short one suits callers that put the folder's name in front, such as writeKits().
    if (o.code == Outcome::Busy)
        return of == CauseOf::TheKitShown ? QStringLiteral("the kit is busy: another program is saving it") : QStringLiteral("busy: another program is saving it");
    return QString::fromLocal8Bit(o.cause.c_str());
}

QString withoutHistoryMessage(const QString& cause, int kits)
{
    // Used for one kit and for a group: a count of 1 names config.txt, any other count names the
    // number of kits. It promises that nothing has been written, so it may be asked only before
    // the first write or after a write that stopped for want of history.
    return QStringLiteral("The old version of %1 cannot be kept in the history: %2.\n\n"
                          "Saving anyway cannot be undone from the history. Nothing has been written yet.")
        .arg(kits == 1 ? QStringLiteral("config.txt") : QStringLiteral("%1 kits").arg(kits), cause);
}

// The fields are held by reference and must outlive the session. The GDB folder comes as a
// function, asked again at each use, so a change of folder takes effect without telling the
// session.
KitSession::KitSession(kitconfig::KitFields& fields, QString historyFolder, QString templatePath, std::function<QString()> gdbRoot,
                       SessionQuestions questions)
    : fields_(fields), historyFolder_(std::move(historyFolder)), templatePath_(std::move(templatePath)),
      gdbRoot_(std::move(gdbRoot)), ask_(std::move(questions))
{
}

QStringList KitSession::recoverInterrupted() const
{
    // The window waits only a moment for kits another program is saving;
    // what is left is tried again at the next start or command.
    QStringList said;
    for (const kitconfig::RecoveredWrite& r :
         kitconfig::recoverWrites(localPath(historyFolder_), kitconfig::RecoveryWaits{kitconfig::kEditorLockWaitMs, {}})) {
        // Each write gives one line saying what was done, followed by a line for every entry in
        // its stuck and changed lists. An empty answer means no interrupted write was reported.
        said << QString::fromLocal8Bit(kitconfig::printable(kitconfig::describeRecovered(r)).c_str());
        for (const std::string& stuck : r.stuck) said << QString::fromLocal8Bit(kitconfig::printable(stuck).c_str());
        for (const std::string& changed : r.changed) said << QString::fromLocal8Bit(kitconfig::printable(changed).c_str());
    }
    return said;
}

std::vector<kitconfig::history::Version> KitSession::versionsOf(const QString& folder) const
{
    // An empty list also stands for "no history is kept", so callers cannot tell that from a kit
    // without old versions.
    if (!keepsHistory()) return {};
    return kitconfig::history::versionsOf(localPath(historyFolder_), localPath(folder));
}

std::size_t KitSession::kitsOfRun(const std::string& id) const
{
    // Counts the versions stored under the run's id, the same list restoreRun() later puts back.
    return keepsHistory() ? kitconfig::history::versionsOfRun(localPath(historyFolder_), id).size() : 0;
}

QStringList KitSession::kitsBelow(const QString& folder, WorkControl* work) const
{
    QStringList kits;
    kitconfig::walkKitFolders(localPath(folder), [&](const kitconfig::KitFolder& k) {
        // Folders holding another kind of kit file stay in the list; only those classified as
        // NoKit are passed over.
        if (kitconfig::classifyListing(k.listing) == kitconfig::KitFolderKind::NoKit) return;
        kits << QFile::decodeName(QByteArray::fromStdString(k.path));
        // The number found so far is the progress. The total is 0 because it is not known until
        // the walk ends.
        step(work, WorkControl::Phase::Checking, std::size_t(kits.size()), 0);
    }, {});
    return kits;
}

// Names a folder for messages, as briefly as it can. With the GDB folder /gdb, /gdb/a/b becomes
// "a/b", /gdb itself becomes "gdb", and /other, whose relative path starts with "..", is given in
// full. With no GDB folder set, every path is given in full.
QString KitSession::placeOf(const QString& folder) const
{
    const QString root = gdbRoot_ ? gdbRoot_().trimmed() : QString();
    if (root.isEmpty()) return widgets::shownPath(folder);
    const QString relative = QDir(root).relativeFilePath(folder);
    if (relative == QStringLiteral(".")) return widgets::shownName(QDir(root).dirName());
    if (relative.startsWith(QStringLiteral(".."))) return widgets::shownPath(folder);
    return widgets::shownPath(relative);
}

std::string KitSession::configShown(const std::string& folder) const
{
    // Serves as the file name in the diffs of a preview, so it is the short name from placeOf()
    // and not a path to open.
    return localPath(placeOf(folderOf(folder)) + QStringLiteral("/config.txt"));
}

// Every write in this session that starts from a folder's path opens its transaction through here,
// for single kits and for each kit of a group.
Outcome KitSession::openBelowGdb(const QString& folder, kitconfig::KitTransaction& t) const
{
    // The GDB folder is opened as the user chose it; below it, no folder on
    // the way may be a link, so a link in someone else's GDB cannot lead a
    // save outside it.
    const QString root = gdbRoot_ ? gdbRoot_().trimmed() : QString();
    // Worked out even when the root is empty, when QDir means the current folder; the check just
    // below turns that case away before the result is used.
    const QString relative = QDir(root).relativeFilePath(folder);
    // The absolute-path test is for Windows, where relativeFilePath() returns the path unchanged
    // when the two lie on different drives.
    if (root.isEmpty() || relative.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relative))
        return Outcome::fail(Outcome::Refused, "the folder is not below the GDB folder shown");
    kitconfig::os::Folder gdb;
    if (Outcome o = gdb.open(localPath(root)); !o) {
        // Names the GDB folder in the cause, since callers put the kit's name in front and the
        // message would otherwise seem to be about the kit.
        o.cause = localPath(root) + ": " + o.cause;
        return o;
    }
    // When the kit is the GDB folder itself, the relative path "." is passed as an empty string.
    return t.openBelow(gdb, relative == QStringLiteral(".") ? std::string() : localPath(relative), localPath(folder));
}

// The answer is the problem to show, empty on success. Both kinds of save call it before any kit
// is written, so an unreadable template stops them with the kits untouched.
QString KitSession::readTemplate(std::string& bytes) const
{
    const std::string path = localPath(templatePath_);
    if (const Outcome o = kitconfig::readTemplate(path, bytes); !o) return QString::fromLocal8Bit(kitconfig::templateProblem(path, o).c_str());
    return QString();
}

void KitSession::noteFindings(const std::string& configBytes)
{
    // Cleared before the early return, so that a folder without a readable config.txt does not
    // keep the findings of the one shown before.
    findings_.clear();
    missing_.clear();
    if (configBytes.empty()) return;
    for (const kitconfig::Finding& f : kitconfig::checkConfig(configBytes)) {
        const QString message = QString::fromLatin1(kitconfig::printable(f.message).c_str());
        if (f.line == 0) missing_ << message;
        else findings_ << QStringLiteral("line %1: %2").arg(f.line).arg(message);
    }
}

// Joins every field's text, in the order of the key table, into one string to compare.
std::string KitSession::snapshot()
{
    std::string s;
    // The null after each value keeps neighbours apart: "ab" then "c" and "a" then "bc" would
    // otherwise give the same string.
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) s.append(fields_.valueText(k)).push_back('\0');
    return s;
}

// Sets the baseline for valuesChanged(). save() renews it, but select() does not, so a caller that
// shows another folder must take it once the fields have settled.
void KitSession::takeValuesAsRead() { readValues_ = snapshot(); }
// Compares contents and not edits: a value changed and then typed back counts as unchanged.
bool KitSession::valuesChanged() { return snapshot() != readValues_; }

// Shows one kit. The order matters: the reader must have the file's bytes before the switches are
// set from them, and any group is dropped first so that its kits cannot be saved while a single
// kit is shown.
kitconfig::KitFolderKind KitSession::select(const QString& folder)
{
    leaveGroup();
    // Cleared before the attempt, so a folder that cannot be opened leaves no identity behind and
    // movedTo() will not look for the previous one.
    readIdentity_.clear();
    if (kitconfig::os::Folder f; f.open(localPath(folder))) readIdentity_ = f.identity();
    const kitconfig::KitFolderKind kind = kitconfig::selectKitFolder(localPath(folder), reader_, fields_);
    // The switches say what the file says, as the tool reads them, so a
    // save with no edit writes back what the file held. A folder without a
    // config.txt leaves them as they were.
    if (reader_.configRead && kind != kitconfig::KitFolderKind::NoKit) kitconfig::applyFileSwitches(reader_.configBytes, fields_);
    // Only bytes from a read that succeeded are checked; an empty string here just clears the
    // lists.
    noteFindings(reader_.configReading && !reader_.configBytes.empty() ? reader_.configBytes : std::string());
    return kind;
}

// Saves the single kit shown. Values, template and folder are checked in that order before
// saveFields() is called, so each of those refusals leaves config.txt untouched.
SessionResult KitSession::save(const QString& folder)
{
    if (folder.isEmpty()) return refused(QStringLiteral("no folder is selected"));
    // A colour typed wrong is never written (an empty one is written as
    // empty, as the template has it).
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable())
        if (const QString problem = colourProblem(key, fields_.valueText(key), true); !problem.isEmpty())
            return refused(Outcome::fail(Outcome::Refused, problem.toStdString()), problem);
    kitconfig::FieldsSave how;
    if (const QString problem = readTemplate(how.templateBytes); !problem.isEmpty()) return refused(problem);
    kitconfig::KitTransaction t;
    if (const Outcome o = openBelowGdb(folder, t); !o) return refused(o, causeText(o, CauseOf::TheKitShown));
    // The stamp and bytes of the last read let the save see that another program has changed the
    // file since.
    how.readStamp = reader_.configStamp;
    how.readBytes = reader_.configBytes;
    // The two questions have opposite defaults: with no overwrite callback the save goes ahead,
    // while with no withoutHistory callback it does not go on without its old version.
    how.overwriteChanged = [&](const std::string& asRead, const std::string& now) {
        return !ask_.overwrite || ask_.overwrite(overwriteMessage(folder, asRead, now));
    };
    how.withoutHistory = [&](const std::string& cause) {
        return ask_.withoutHistory && ask_.withoutHistory(withoutHistoryMessage(QString::fromLocal8Bit(cause.c_str()), 1));
    };
    // The third member is left empty where writeKits() puts a new run id: a single save belongs to
    // no run.
    how.note = {localPath(historyFolder_), "editor save", {}, false, kitconfig::kEditorLockWaitMs};
    kitconfig::FieldsSaved s = kitconfig::saveFields(t, fields_, how);
    // Tested before the outcome, because declining is the user's own answer and must not be
    // reported as a refused save.
    if (s.declined) return notDone(s.outcome, QStringLiteral("Not saved: config.txt changed on disk"));
    if (!s.outcome)
        return refused(s.outcome, causeText(s.outcome, CauseOf::TheKitShown));
    // From here the session behaves as if it had just read the file it wrote. Without the new
    // stamp and bytes, the next save would take this one for a change made by someone else.
    saved_ = std::move(s.text);
    reader_.configStamp = s.stamp;
    reader_.configBytes = saved_;
    reader_.configReading = Outcome::done();
    // Taken after the write, so valuesChanged() answers false until the next edit.
    takeValuesAsRead();
    noteFindings(saved_);
    QString text = QStringLiteral("Saved %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    if (s.withoutHistory) text += QStringLiteral(" · the old version was not kept");
    return done(text);
}

// Looks for a folder that was renamed while it was shown, by comparing the identity select() noted
// with that of each folder beside it. Only the same parent is searched, so a folder moved
// elsewhere gives an empty answer.
QString KitSession::movedTo(const QString& gone) const
{
    if (readIdentity_.empty()) return {};
    const QString parent = QFileInfo(gone).path();
    std::vector<kitconfig::os::FolderEntry> entries;
    if (!kitconfig::os::listFolder(localPath(parent), entries)) return {};
    for (const kitconfig::os::FolderEntry& e : entries) {
        // Links are passed over, so the answer is the folder itself and not another name leading
        // to it.
        if (e.kind != kitconfig::os::FolderEntry::Folder || e.link) continue;
        const QString candidate = parent + u'/' + QFile::decodeName(QByteArray::fromStdString(e.name));
        // A neighbour that cannot be opened is skipped and the search goes on.
        if (kitconfig::os::Folder f; f.open(localPath(candidate)) && f.identity() == readIdentity_) return candidate;
    }
    return {};
}

kitconfig::KitFolderKind KitSession::kindOf(const QString& folder) const
{
    // Looks at the disk alone; neither the fields nor what the reader holds is touched.
    return kitconfig::classifyListing(kitconfig::listKitFolder(localPath(folder)));
}

bool KitSession::changedSinceRead(const QString& folder) const
{
    std::string now;
    const Outcome o = kitconfig::os::readFile(localPath(folder + QStringLiteral("/config.txt")), kitconfig::os::kTextFileLimit, now);
    // Gone since it was read, or a file there now that cannot be read (too
    // large, no permission, not a regular file): either is a change.
    if (!o) return reader_.configRead || o.code != Outcome::Missing;
    // A file now present where none was read counts as a change. Otherwise the bytes decide, so a
    // file written again with the same content is unchanged here.
    return !reader_.configRead || now != reader_.configBytes;
}

// Lists the kept versions, lets the user pick one, then puts it back under the kit's lock. Nothing
// is opened for writing until a version has been chosen.
SessionResult KitSession::restore(const QString& folder)
{
    const std::string store = localPath(historyFolder_), local = localPath(folder);
    const auto versions = kitconfig::history::versionsOf(store, local);
    if (versions.empty())
        return notDone(Outcome::fail(Outcome::Missing, {}), QStringLiteral("No earlier versions kept for %1").arg(widgets::shownPath(folder)));
    std::string current;  // none there (or unreadable): versions shown against nothing
    if (!kitconfig::readWholeFile(kitconfig::joinPath(local, "config.txt"), current)) current.clear();
    QList<VersionChoice> choices;
    for (const auto& v : versions) {
        QStringList lines;
        // A version can record that there was no file at all; it has no bytes to compare, so it is
        // described in words.
        if (v.absent) lines << QStringLiteral("(no config.txt: restoring it removes the file)");
        else
            for (const std::string& l : kitconfig::history::changedLines(current, v.bytes)) lines << QString::fromLatin1(kitconfig::printable(l).c_str());
        choices.push_back({v.number, QDateTime::fromSecsSinceEpoch(v.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           QString::fromLatin1(kitconfig::printable(v.source).c_str()), lines});
    }
    const std::optional<quint64> chosen = ask_.version ? ask_.version(folder, choices) : std::nullopt;
    // The answer is looked up by version number. No callback, no choice and a number not in the
    // list all end at versions.end(), and are treated as a cancel with no text to show.
    const auto it = chosen ? std::find_if(versions.begin(), versions.end(), [&](const auto& v) { return v.number == *chosen; }) : versions.end();
    if (it == versions.end()) return notDone(Outcome::fail(Outcome::Refused, "cancelled"), QString());

    kitconfig::KitTransaction t;
    // Each step runs only if the one before succeeded, and the first failure stays in o for the
    // message below: open, lock, read, restore.
    Outcome o = openBelowGdb(folder, t);
    if (o) o = t.lock(kitconfig::kEditorLockWaitMs);
    if (o) {
        // The assignment inside the condition is meant: o takes the result of the read, and its
        // cause gets the file's name in front.
        if (o = t.readConfig(); !o) o.cause = "config.txt " + o.cause;
    }
    if (o) {
        // The note names the version, so the history entry says where the new content came from.
        const kitconfig::HistoryNote history{store, "restore of version " + std::to_string(it->number), {}, false,
                                             kitconfig::kEditorLockWaitMs};
        o = t.restore(*it, history);
    }
    if (!o) {
        const QString cause = causeText(o, CauseOf::TheKitShown);
        return notDone(o, QStringLiteral("Not restored: %1").arg(cause));
    }
    // The fields and the reader still hold what was shown before; the folder has to be selected
    // again for the restored values to appear.
    return done(QStringLiteral("Restored version %1 of %2").arg(it->number).arg(widgets::shownPath(folder)));
}

void KitSession::leaveGroup() { group_.reset(); }

const std::vector<kitconfig::GroupKit>& KitSession::groupKits() const
{
    // Gives the returned reference something lasting to point to when no group is shown. The
    // reference to a real group holds only until showKits() or leaveGroup() replaces it.
    static const std::vector<kitconfig::GroupKit> none;
    return group_ ? *group_ : none;
}

// Reads a group without changing the session; showKits() then takes the result over.
KitsRead KitSession::readKits(const QStringList& folders, WorkControl* work) const
{
    KitsRead read;
    read.folders = std::size_t(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (cancelled(work)) {
            // The kits read so far are still returned, so the caller must look at this flag before
            // treating the list as complete.
            read.cancelled = true;
            break;
        }
        step(work, WorkControl::Phase::Reading, std::size_t(i), std::size_t(folders.size()));
        kitconfig::GroupKit k = kitconfig::readGroupKit(localPath(folders[i]));
        // A kit that could not be read is named here and also kept in the list below. It therefore
        // stays part of the group, and writeKits() refuses the save with its name instead of
        // leaving it out unseen.
        if (!k.reading) read.unreadable << placeOf(folders[i]) + QStringLiteral(": ") + causeText(k.reading);
        else if (!k.isKit()) ++read.notKits;
        if (k.isKit() || !k.reading) read.kits.push_back(std::move(k));
    }
    return read;
}

// Takes over the kits read, makes them the group, and fills the fields with the values they share.
GroupRead KitSession::showKits(KitsRead kits)
{
    GroupRead read;
    read.folders = kits.folders;
    read.notKits = kits.notKits;
    read.unreadable = std::move(kits.unreadable);
    group_.emplace(std::move(kits.kits));
    findings_.clear();
    missing_.clear();
    // With no kit to show, the fields keep what they held and read.shown is not set.
    if (group_->empty()) return read;
    // Each row: the value every kit holds, or what each holds where they differ.
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
        const kitconfig::SharedValue shared = kitconfig::sharedValue(*group_, key);
        const std::size_t i = kitconfig::keyIndex(key);
        if (shared.shared) {
            // Remembered as the row's baseline, which rowChanged() compares with the field.
            groupShown_[i] = shared.value;
            // How a value is set depends on the row's kind. For a switch, "1" turns it on and any
            // other text turns it off.
            if (key.kind == kitconfig::ValueKind::List) fields_.list(key).setText(shared.value);
            else if (key.kind == kitconfig::ValueKind::Colour) fields_.colour(key).setText(shared.value);
            else fields_.enableSwitch(key).setValue(shared.value == "1" ? 1 : 0);
            continue;
        }
        // No baseline means the kits differ. The field itself is not touched here; the caller gets
        // the values in read.differing and decides how to show them.
        groupShown_[i].reset();
        // One entry for each distinct value: if two kits hold 3 and one holds nothing, the row
        // gets "3 — 2 kits" and "(empty) — 1 kit".
        for (const auto& [value, count] : shared.counts)
            read.differing[i] << QStringLiteral("%1 — %2").arg(value.empty() ? QStringLiteral("(empty)") : shown(value), counted(count, "kit", "kits"));
    }
    // Points into the group, so it must not be used after showKits() is called again or
    // leaveGroup() drops the group.
    read.shown = &group_->front();
    return read;
}

// Tells whether the user gave a row a value to write. With a shared value of "5", the row is
// changed as soon as the field says anything else.
bool KitSession::rowChanged(const kitconfig::KeyInfo& key, bool undecided)
{
    const std::size_t i = kitconfig::keyIndex(key);
    if (groupShown_[i]) return fields_.valueText(key) != *groupShown_[i];
    // From here on the kits differ. A switch has no empty text to show that, so the caller says
    // whether its box is still undecided.
    if (key.kind == kitconfig::ValueKind::Switch) return !undecided;
    // A differing row counts as changed once it holds any text; left empty, each kit keeps its own
    // value.
    return !fields_.valueText(key).empty();
}

// Writes just the rows passed in to every kit of the group. Unlike save(), it refuses an empty
// colour.
SessionResult KitSession::saveGroup(const std::vector<kitconfig::KeyValue>& values, WorkControl* work)
{
    if (values.empty()) return notDone(Outcome::fail(Outcome::Refused, {}), QStringLiteral("No row changed: nothing to save"));
    // A row changed to no colour at all would blank it in every kit.
    for (const kitconfig::KeyValue& v : values)
        if (const QString problem = colourProblem(*v.key, v.value, false); !problem.isEmpty())
            return refused(Outcome::fail(Outcome::Refused, problem.toStdString()), problem);
    std::string templateBytes;
    if (const QString problem = readTemplate(templateBytes); !problem.isEmpty()) return refused(problem);
    // A copy, so the list stays whole for writeKits() even if the group is dropped or replaced
    // while a question is open.
    const std::vector<kitconfig::GroupKit> kits = groupKits();
    return writeKits(kits, values, QStringLiteral("editor save"), templateBytes, work);
}

// Writes the same rows to many kits in stages: look at each kit, ask the questions, lock and read
// again, then write. A refusal or a cancel before batch.write() leaves every kit as it was.
SessionResult KitSession::writeKits(const std::vector<kitconfig::GroupKit>& kits, const std::vector<kitconfig::KeyValue>& values,
                                    const QString& what, const std::string& templateBytes, WorkControl* work)
{
    auto name = [&](const kitconfig::GroupKit& k) { return placeOf(folderOf(k.folder)); };
    // Every kit reached below the GDB folder (no link on the way) and read
    // as it is now, before anything is written.
    std::vector<kitconfig::KitTransaction> open(kits.size());
    // Many kits are parked until their write, so any number fits in the
    // open files.
    const bool holdOpen = kitconfig::holdKitsOpen(kits.size());
    QStringList changedOnDisk;
    GroupWriteOffer offer;
    // Runs parallel to kits and open, by the same index: true for a kit that has no config.txt and
    // would be given one.
    std::vector<bool> creates(kits.size());
    const QString notSaved = what == QStringLiteral("editor save") ? QStringLiteral("Not saved: cancelled") : QStringLiteral("Not pasted: cancelled");
    for (std::size_t i = 0; i < kits.size(); ++i) {
        if (cancelled(work)) return stopped(notSaved);
        step(work, WorkControl::Phase::Checking, i, kits.size());
        const kitconfig::GroupKit& k = kits[i];
        // One kit that could not be read stops the whole save, before any question is asked.
        if (!k.reading) return refused(name(k) + QStringLiteral(": config.txt cannot be read: ") + causeText(k.reading));
        if (const Outcome o = openBelowGdb(folderOf(k.folder), open[i]); !o) return refused(o, name(k) + QStringLiteral(": ") + causeText(o));
        std::string bytes;
        // Read through the folder the transaction opened, not by its path again, so what is
        // checked is the folder that will be written. A missing file is allowed and leaves the
        // bytes empty.
        const Outcome now = open[i].folder().read("config.txt", kitconfig::os::kTextFileLimit, bytes);
        if (!now && now.code != Outcome::Missing)
            return refused(now, name(k) + QStringLiteral(": config.txt cannot be read: ") + causeText(now));
        // Either difference counts, so a file with the same bytes but another stamp is listed too.
        if (open[i].stamp() != k.stamp || bytes != k.configBytes) changedOnDisk << name(k);
        // What the write will do to this kit, for the question below.
        const std::optional<std::string> old = now ? std::optional<std::string>(bytes) : std::nullopt;
        // A trial edit: its text goes into the preview and its form decides the question. The text
        // written later is made afresh from what is read under the lock.
        const kitconfig::EditedConfig edit = kitconfig::editConfig(templateBytes, old, values);
        // A kit without a file counts only if the edit would give it one.
        creates[i] = !old && edit.form != kitconfig::EditForm::Unchanged;
        if (creates[i]) offer.created << name(k);
        if (edit.form == kitconfig::EditForm::FromTemplate) offer.fromTemplate << name(k) + QStringLiteral(": ") + shown(edit.why);
        // Just the kits the question is about go into the preview; ordinary edits are left out of
        // it.
        if (creates[i] || edit.form == kitconfig::EditForm::FromTemplate)
            offer.preview += QString::fromLocal8Bit(kitconfig::unifiedDiff(configShown(k.folder), bytes, edit.text, false).c_str());
        if (!holdOpen) open[i].park();
    }
    // Cancelled while the kits were looked at: nothing more is asked.
    if (cancelled(work)) return stopped(notSaved);
    if (!changedOnDisk.isEmpty()) {
        const QString message = QStringLiteral("config.txt changed on disk since it was read in %1:\n").arg(counted(std::size_t(changedOnDisk.size()), "kit", "kits")) +
                                firstNames(changedOnDisk) +
                                QStringLiteral("\n\nOverwrite the rows changed here in every kit? The other values of each kit are kept.");
        // With no callback the changed files are overwritten; only an answer of no stops the save
        // here.
        if (ask_.overwrite && !ask_.overwrite(message))
            return notDone(Outcome::fail(Outcome::Refused, "declined"),
                           QStringLiteral("Not saved: %1 changed on disk").arg(counted(std::size_t(changedOnDisk.size()), "kit", "kits")));
    }
    // A kit that would get a new file, or lose its own form, is written
    // only when the user says so; folders without config.txt may be left
    // out.
    std::vector<std::size_t> chosen;
    // Maps a place in the batch to a place in kits. If kit 1 of 0, 1 and 2 is left out, chosen is
    // {0, 2} and the batch's kit 1 is kits[2]; every index that comes back from the batch must go
    // through it.
    for (std::size_t i = 0; i < kits.size(); ++i) chosen.push_back(i);
    if (!offer.created.isEmpty() || !offer.fromTemplate.isEmpty()) {
        // With no callback the answer is Cancel, so files are neither created nor rebuilt from the
        // template without consent.
        const GroupWriteAnswer answer = ask_.groupWrite ? ask_.groupWrite(offer) : GroupWriteAnswer::Cancel;
        if (answer == GroupWriteAnswer::Cancel) return notDone(Outcome::fail(Outcome::Refused, "cancelled"), QStringLiteral("Not saved: cancelled"));
        if (answer == GroupWriteAnswer::LeaveOutCreated) {
            // Takes out the kits that would get a new file; those to be rebuilt from the template
            // stay, as they already have one.
            std::erase_if(chosen, [&](std::size_t i) { return creates[i]; });
            if (chosen.empty())
                return notDone(Outcome::fail(Outcome::Refused, "left out"), QStringLiteral("Not saved: every kit left out has no config.txt"));
        }
    }
    // Every kit locked, then read again under its lock: each keeps its own
    // values, but for the rows written.
    std::vector<kitconfig::KitTransaction*> pointers;
    // These point into open, which must keep its size from here until the batch is finished.
    for (const std::size_t i : chosen) pointers.push_back(&open[i]);
    const std::size_t count = pointers.size();
    // All kits share one new run id, which is what lets restoreRun() find them later and put them
    // back together.
    kitconfig::KitBatch batch(pointers, {localPath(historyFolder_), what.toStdString() + " of " + std::to_string(count) + " kits",
                                         kitconfig::history::newRunId(), false, kitconfig::kEditorLockWaitMs});
    batch.reading().park = !holdOpen;
    follow(batch, work);
    const kitconfig::GroupOutcome read = batch.read(
        [&](std::size_t n, const kitconfig::KitReaderState& state, kitconfig::MemoryKit&, kitconfig::KitFolderKind,
            std::optional<std::string>& text) {
            // Taken from the read under the lock and not from the first look, so a change made by
            // another program while the questions were open is kept, apart from the rows written.
            const std::optional<std::string> old = state.configRead ? std::optional<std::string>(state.configBytes) : std::nullopt;
            // A file made since the question was asked is edited, not
            // created; none made where the user left the folder out.
            if (old || creates[chosen[n]]) text = kitconfig::editConfig(templateBytes, old, values).text;
            return Outcome::done();
        });
    // Cancel is tested before the general failure, so stopping is not reported as an error of some
    // kit.
    if (!read && batch.cancelled()) return stopped(notSaved + QStringLiteral(": no kit was changed"));
    if (!read) {
        const kitconfig::GroupKit& k = kits[chosen[read.failed]];
        return refused(read.outcome, name(k) + (read.step == kitconfig::GroupOutcome::Step::Read ? QStringLiteral(": config.txt ") : QStringLiteral(": ")) +
                                         causeText(read.outcome));
    }
    kitconfig::GroupOutcome written = batch.write();
    // Without their old versions the kits are saved only when the user
    // says so.
    if (written.outcome.code == Outcome::NoHistory && ask_.withoutHistory &&
        ask_.withoutHistory(withoutHistoryMessage(causeText(written.outcome), int(count)))) {
        // The user agreed to go on without old versions, so the same batch is written again with
        // the note changed; what it read is used as it stands.
        batch.note().withoutHistory = true;
        written = batch.write();
    }
    // Still NoHistory: the user said no, or there was nobody to ask. The cause concerns the
    // history and not one kit, so no kit is named.
    if (written.outcome.code == Outcome::NoHistory) return refused(written.outcome, causeText(written.outcome));
    // A cancel counts as clean only if nothing is stuck. Otherwise it falls through to the report
    // below, which counts the kits that could not be put back.
    if (!written && batch.cancelled() && written.stuck.empty()) return stopped(notSaved + QStringLiteral(": no kit was changed"));
    if (!written) {
        QString reason = name(kits[chosen[written.failed]]) + QStringLiteral(": ") + causeText(written.outcome);
        reason += written.stuck.empty() ? QStringLiteral("; no kit was changed")
                                        : QStringLiteral("; %1 written could not be put back").arg(counted(written.stuck.size(), "kit", "kits"));
        return refused(written.outcome, reason);
    }
    QString text = QStringLiteral("Saved %1").arg(counted(count, "kit", "kits"));
    // With 5 kits of which 2 were left out, the text reads "Saved 3 kits · 2 folders without
    // config.txt left out".
    if (count < kits.size()) text += QStringLiteral(" · %1 without config.txt left out").arg(counted(kits.size() - count, "folder", "folders"));
    if (batch.note().withoutHistory) text += QStringLiteral(" · the old versions were not kept");
    // The group still holds the kits as they were before the write. It has to be read and shown
    // again before the next group save, or that save would find these very changes on disk and ask
    // about them.
    return done(text);
}

SessionResult KitSession::copy(const QString& folder)
{
    kitconfig::GroupKit k = kitconfig::readGroupKit(localPath(folder));
    if (!k.reading || !k.isKit())
        return notDone(k.reading ? Outcome::fail(Outcome::Refused, "no kit folder") : k.reading,
                       QStringLiteral("Not copied: %1").arg(k.reading ? QStringLiteral("%1 is no kit folder").arg(placeOf(folder))
                                                                             : causeText(k.reading)));
    // Replaced only on success, so a failed copy leaves the earlier one in place. It holds the
    // settings as read now; later changes to that folder do not reach a paste.
    copied_ = std::move(k);
    return done(QStringLiteral("Copied the settings of %1").arg(placeOf(folder)));
}

// Writes chosen groups of the copied kit's settings into other kits. The targets are read first,
// the user then picks the groups with a preview at hand, and writeKits() does the rest.
SessionResult KitSession::paste(const QStringList& folders, WorkControl* work)
{
    const Outcome no = Outcome::fail(Outcome::Refused, "not pasted");
    // Nothing has been copied: the result carries no text to show.
    if (!copied_) return notDone(no, QString());
    std::vector<kitconfig::GroupKit> targets;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString& folder = folders[i];
        if (cancelled(work)) return stopped(QStringLiteral("Not pasted: cancelled"));
        step(work, WorkControl::Phase::Checking, std::size_t(i), std::size_t(folders.size()));
        kitconfig::GroupKit k = kitconfig::readGroupKit(localPath(folder));
        if (!k.reading)
            return notDone(no, QStringLiteral("Not pasted: %1: config.txt cannot be read: %2").arg(placeOf(folder), causeText(k.reading)));
        // Folders that hold no kit are left out without a word, whereas a kit that cannot be read
        // has already stopped the paste above.
        if (k.isKit()) targets.push_back(std::move(k));
    }
    if (targets.empty()) return notDone(no, QStringLiteral("Not pasted: no kit folder to paste into"));
    std::string templateBytes;
    if (const QString problem = readTemplate(templateBytes); !problem.isEmpty()) return notDone(no, QStringLiteral("Not pasted: %1").arg(problem));
    const kitconfig::GroupKit source = *copied_;
    PasteOffer offer;
    offer.source = placeOf(folderOf(source.folder));
    offer.targets = int(targets.size());
    // The same difference a dry run of the tool prints, kit by kit.
    offer.preview = [&](const std::vector<kitconfig::SettingsGroup>& groups) {
        const std::vector<kitconfig::KeyValue> values = kitconfig::valuesOfGroups(source, groups);
        QString text;
        // Keys the source kit's file does not set are not pasted: the kits
        // keep their own.
        for (const std::string& key : kitconfig::keysNotSet(source, groups))
            text += QStringLiteral("%1: not set in %2\n").arg(QString::fromLatin1(key.c_str()), offer.source);
        for (const kitconfig::GroupKit& t : targets) {
            kitconfig::KitTransaction open;
            kitconfig::MemoryKit window;
            kitconfig::KitReaderState state;
            // The preview reads each target as it is now, takes no lock and writes nothing. A
            // target that cannot be opened or read is left out of the text.
            if (!open.open(t.folder) || !open.read(state, window)) continue;
            const kitconfig::EditedConfig after =
                kitconfig::editConfig(templateBytes, state.configRead ? std::optional<std::string>(state.configBytes) : std::nullopt, values);
            const std::string diff = kitconfig::unifiedDiff(configShown(t.folder), state.configBytes, after.text, false);
            if (after.form == kitconfig::EditForm::FromTemplate)
                text += placeOf(folderOf(t.folder)) + QStringLiteral(": written whole from the template (%1)\n").arg(shown(after.why));
            text += diff.empty() ? placeOf(folderOf(t.folder)) + QStringLiteral(": no change\n") : QString::fromLatin1(diff.c_str());
        }
        return text;
    };
    // Three answers are told apart: none at all is a silent cancel, an empty list means nothing
    // was ticked, and a filled list goes on.
    const std::optional<std::vector<kitconfig::SettingsGroup>> groups = ask_.paste ? ask_.paste(offer) : std::nullopt;
    if (!groups) return notDone(no, QString());
    if (groups->empty()) return notDone(no, QStringLiteral("Not pasted: no group of settings was ticked"));
    const std::vector<kitconfig::KeyValue> values = kitconfig::valuesOfGroups(source, *groups);
    // The groups ticked may hold only keys the source file does not set, and then there is nothing
    // to write.
    if (values.empty()) return notDone(no, QStringLiteral("Not pasted: %1 sets none of the keys of those groups").arg(offer.source));
    return writeKits(targets, values, QStringLiteral("paste of settings"), templateBytes, work);
}

// Puts back every kit that one group save changed, found by the id its versions share.
SessionResult KitSession::restoreRun(const std::string& id, QStringList* folders, WorkControl* work)
{
    const std::string store = localPath(historyFolder_);
    const std::vector<kitconfig::history::Version> versions = kitconfig::history::versionsOfRun(store, id);
    if (versions.empty()) return notDone(Outcome::fail(Outcome::Missing, {}), QStringLiteral("Not restored: that save is no longer kept"));
    QStringList names;
    for (const kitconfig::history::Version& v : versions) {
        // Filled before the question is asked, so the caller gets the folders even when the user
        // cancels or the restore fails.
        if (folders) *folders << folderOf(v.folder);
        names << placeOf(folderOf(v.folder));
    }
    const QString message = QStringLiteral("Put back the %1 this save changed, as they were before it?\n\n").arg(counted(versions.size(), "kit", "kits")) +
                            firstNames(names);
    if (ask_.restoreRun && !ask_.restoreRun(message)) return notDone(Outcome::fail(Outcome::Refused, "cancelled"), QString());
    kitconfig::RunUndo undo;
    // Prepares the undo for all the kits before any is written. A failure names the kit when there
    // is one to name.
    if (const Outcome o = kitconfig::prepareRunUndo(store, id, kitconfig::kEditorLockWaitMs, true, undo); !o)
        return notDone(o, undo.failedFolder.empty() ? QStringLiteral("Not restored: %1").arg(causeText(o))
                                                    : QStringLiteral("Not restored: %1: %2").arg(placeOf(folderOf(undo.failedFolder)), causeText(o)));
    // The restore gets a new run id of its own, so it can be looked up in the history as a run
    // too.
    kitconfig::HistoryNote history{store, "restore of a save of " + std::to_string(versions.size()) + " kits", kitconfig::history::newRunId(),
                                   false, kitconfig::kEditorLockWaitMs};
    if (work) history.cancelled = [work] { return work->cancelled(); };
    const kitconfig::GroupOutcome written = kitconfig::applyRunUndo(undo, history, [work](const kitconfig::BatchProgress& p) {
        step(work, p.phase == kitconfig::BatchProgress::Writing ? WorkControl::Phase::Writing : WorkControl::Phase::Reading, p.done, p.total);
    });
    // As in writeKits(), a cancel that left kits stuck is not reported as one that changed
    // nothing.
    if (!written && cancelled(work) && written.stuck.empty()) return stopped(QStringLiteral("Not restored: cancelled: no kit was changed"));
    if (!written)
        return notDone(written.outcome, QStringLiteral("Not restored: %1: %2; %3")
                                            .arg(placeOf(folderOf(undo.versions[written.failed].folder)),
                                                 causeText(written.outcome),
                                                 written.stuck.empty() ? QStringLiteral("no kit was changed") : QStringLiteral("some kits could not be put back")));
    std::size_t onlyKeys = 0, overChanges = 0;
    for (const kitconfig::RestoreForm form : undo.forms) {
        // A comparison adds 1 when true and 0 when false, so each sum counts the kits with that
        // form. Kits of any other form show only in the total: with 5 kits, 2 of them put back by
        // lines, the text says 5 restored and 2 changed since.
        onlyKeys += form == kitconfig::RestoreForm::OnlyTheRunsKeys;
        overChanges += form == kitconfig::RestoreForm::WholeOverLaterChanges;
    }
    QString text = QStringLiteral("Restored %1").arg(counted(versions.size(), "kit", "kits"));
    if (onlyKeys) text += QStringLiteral(" · %1 changed since: only this save's lines put back").arg(counted(onlyKeys, "kit", "kits"));
    if (overChanges) text += QStringLiteral(" · %1 changed since: put back whole").arg(counted(overChanges, "kit", "kits"));
    return done(text);
}

}  // namespace editor
