// Several kits at once: the panel showing what the selected kits share,
// the save that writes the changed rows to all of them, copying settings
// between kits, and putting back a save of several kits.

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/glyph.h"
#include "kitconfig/edit.h"
#include "kitconfig/history.h"
#include "editor/kitpanel.h"
#include "kitconfig/kitwalk.h"
#include "editor/mainwindow.h"
#include "editor/switches.h"
#include "kitconfig/text.h"
#include "kitconfig/version.h"
#include "kitconfig/writer.h"

namespace editor {

namespace {

// The dialogs here that ask for a decision carry the main window's title; the paste dialog has a
// title of its own.
constexpr const char* kTitle = kitconfig::kWindowTitle;


// Latin-1 turns each byte into exactly one character, so a value in any encoding can be shown
// without a decoding failure.
QString fromBytes(const std::string& s) { return QString::fromLatin1(kitconfig::printable(s).c_str()); }

// A folder path the core gives, as the tree names it.
QString folderOf(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// "1 kit", "6 kits"; "1 folder", ...
QString counted(std::size_t n, const char* one, const char* many)
{
    // The first arg() fills %1 and the second fills %2, the lowest marker still left. Zero takes
    // the plural: 0 gives "0 kits".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

// Builds the question restoreRun() asks before it touches any kit. The box is modal, and every way
// out of it except the Restore button counts as no.
RunQuestion qtRunQuestion()
{
    return [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kTitle), message, QMessageBox::Cancel, parent);
        QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
        // Enter pressed without looking must not overwrite kits, so Cancel is the default button.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        // The clicked button is compared instead of the result of exec(), because Restore is a
        // custom button and has no standard button value to test for.
        return box.clickedButton() == restore;
    };
}

// The answer has three forms that pasteSettings() tells apart: nullopt when the dialog was
// dismissed, an empty vector when Paste was pressed with nothing ticked, and otherwise the ticked
// groups.
PasteChooser qtPasteDialog()
{
    return [](QWidget* parent, const PasteOffer& offer) -> std::optional<std::vector<kitconfig::SettingsGroup>> {
        QDialog dialog(parent);
        dialog.setObjectName("PasteSettingsDialog");
        dialog.setWindowTitle(QStringLiteral("Paste settings"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Settings of %1, into %2. Paste these groups:").arg(offer.source, counted(std::size_t(offer.targets), "kit", "kits"))));
        std::vector<QCheckBox*> boxes;
        // The loop index doubles as the SettingsGroup value, so boxes[g] stands for group g.
        // chosen() relies on this when it turns ticks back into groups.
        for (std::size_t g = 0; g < kitconfig::kSettingsGroupCount; ++g) {
            const std::string_view name = kitconfig::settingsGroupName(kitconfig::SettingsGroup(g));
            auto* box = new QCheckBox(QString::fromLatin1(name.data(), qsizetype(name.size())), &dialog);
            box->setChecked(true);
            layout->addWidget(box);
            boxes.push_back(box);
        }
        auto* preview = new QPlainTextEdit(&dialog);
        preview->setObjectName("PastePreview");
        preview->setReadOnly(true);
        preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(new QLabel(QStringLiteral("What changes in each kit (- now, + after pasting):"), &dialog));
        layout->addWidget(preview, 1);
        // Both the preview and the returned answer come from this one function, so what was
        // previewed is what gets pasted. It captures the boxes by reference and may run only while
        // the dialog exists.
        auto chosen = [&] {
            std::vector<kitconfig::SettingsGroup> groups;
            for (std::size_t g = 0; g < boxes.size(); ++g)
                if (boxes[g]->isChecked()) groups.push_back(kitconfig::SettingsGroup(g));
            return groups;
        };
        // Each refresh calls offer.preview, which opens and reads every target kit again, so its
        // cost grows with the number of kits.
        auto refresh = [&] { preview->setPlainText(offer.preview(chosen())); };
        for (QCheckBox* box : boxes) QObject::connect(box, &QCheckBox::toggled, &dialog, refresh);
        // The boxes were ticked before their signals were connected, so no toggle has filled the
        // preview yet; this call does it once for all groups.
        refresh();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Paste"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.resize(560, 560);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return chosen();
    };
}

// Asks before a group write creates config.txt files or rewrites kits whole from the template.
// writeKits() calls it only when at least one kit falls into one of these two cases, and the
// answer decides which kits go on to be locked.
GroupWriteQuestion qtGroupWriteQuestion()
{
    return [](QWidget* parent, const GroupWriteOffer& offer) {
        QDialog dialog(parent);
        dialog.setObjectName("GroupWriteDialog");
        dialog.setWindowTitle(QString::fromLatin1(kTitle));
        auto* layout = new QVBoxLayout(&dialog);
        QString text;
        // Each heading lists at most 12 kits and counts the rest: with 15 new files, 12 names are
        // followed by "… and 3 more".
        if (!offer.created.isEmpty())
            text += QStringLiteral("%1 no config.txt yet; saving writes a new one into each:\n").arg(offer.created.size() == 1 ? QStringLiteral("1 kit folder has") : QStringLiteral("%1 kit folders have").arg(offer.created.size())) +
                    offer.created.mid(0, 12).join(u'\n') + (offer.created.size() > 12 ? QStringLiteral("\n… and %1 more").arg(offer.created.size() - 12) : QString()) + QStringLiteral("\n\n");
        if (!offer.fromTemplate.isEmpty())
            text += QStringLiteral("%1 cannot be edited in place and would be written whole from the template:\n").arg(counted(std::size_t(offer.fromTemplate.size()), "kit", "kits")) +
                    offer.fromTemplate.mid(0, 12).join(u'\n') + (offer.fromTemplate.size() > 12 ? QStringLiteral("\n… and %1 more").arg(offer.fromTemplate.size() - 12) : QString()) + QStringLiteral("\n\n");
        // Either section may be absent and each ends in a blank line, so trimming removes the gap
        // after the last one.
        auto* label = new QLabel(text.trimmed(), &dialog);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        auto* preview = new QPlainTextEdit(offer.preview, &dialog);
        preview->setObjectName("GroupWritePreview");
        preview->setAccessibleName(QStringLiteral("What changes in these kits"));
        preview->setReadOnly(true);
        preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(new QLabel(QStringLiteral("What changes in these kits (- now, + after saving):"), &dialog));
        layout->addWidget(preview, 1);
        auto* buttons = new QDialogButtonBox(&dialog);
        QPushButton* write = buttons->addButton(offer.created.isEmpty() ? QStringLiteral("Save") : QStringLiteral("Create and save"), QDialogButtonBox::AcceptRole);
        // Leaving out concerns only the kits that would get a new file; kits that have a
        // config.txt and are listed for the template are still written. With no new files there is
        // nothing to leave out, and the pointer stays null.
        QPushButton* leaveOut = offer.created.isEmpty() ? nullptr : buttons->addButton(QStringLiteral("Leave them out"), QDialogButtonBox::ActionRole);
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setDefault(true);
        // Starting from Cancel makes Escape or closing the window mean that nothing is written;
        // only the two handlers below change it. They capture this local by reference, which holds
        // because exec() returns before it goes out of scope.
        GroupWriteAnswer answer = GroupWriteAnswer::Cancel;
        QObject::connect(write, &QPushButton::clicked, &dialog, [&] { answer = GroupWriteAnswer::Write; dialog.accept(); });
        if (leaveOut) QObject::connect(leaveOut, &QPushButton::clicked, &dialog, [&] { answer = GroupWriteAnswer::LeaveOutCreated; dialog.accept(); });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.resize(620, 520);
        dialog.exec();
        return answer;
    };
}

// Switches between group mode and the single-kit view as the tree's selection grows or shrinks.
// With one folder or none it acts only when group mode has to be left.
void MainWindow::selectionSetChanged()
{
    const QStringList folders = tree_->selectedFolderPaths();
    if (folders.size() > 1) {
        kitsSelected(folders);
        return;
    }
    if (!groupMode_) return;  // one folder: its own selection signal reads it
    // Back to one folder: it is read as a plain click reads it.
    leaveGroup();
    if (folders.size() == 1) {
        // When the remaining folder is already the tree's current one, it is read directly;
        // otherwise the tree is told to select it.
        if (folders.front() == selectedFolder()) folderSelected();
        else tree_->selectFolder(folders.front());
    } else {
        lockEditing(QStringLiteral("Nothing is selected"));
    }
}

// Drops the group and its marks but leaves the row values, groupShown_ and the editing flags as
// they are. The caller must then load a kit or lock editing, as selectionSetChanged() does.
void MainWindow::leaveGroup()
{
    if (!groupMode_) return;
    groupMode_ = false;
    group_.clear();
    panel_->clearGroupMarks();
}

// Reads every folder afresh and shows the values the kits share. Folders without a kit are counted
// and left out, while unreadable ones stay in the group and keep Save off. It ends by reporting an
// event of its own, so callers with a result to show must report it again afterwards.
void MainWindow::kitsSelected(const QStringList& folders)
{
    groupMode_ = true;
    // Nothing counts as an edit while the rows are filled.
    editable_ = modified_ = false;
    group_.clear();
    panel_->clearGroupMarks();
    int notKits = 0;
    QStringList unreadable;
    for (const QString& folder : folders) {
        kitconfig::GroupKit k = kitconfig::readGroupKit(widgets::localPath(folder));
        if (!k.problem.empty()) unreadable << placeOf(folder) + QStringLiteral(": ") + QString::fromLocal8Bit(k.problem.c_str());
        else if (!k.isKit()) ++notKits;
        // An unreadable kit is kept on purpose: it counts in the number shown, and writeKits()
        // refuses the whole write on meeting its problem text.
        if (k.isKit() || !k.problem.empty()) group_.push_back(std::move(k));
    }
    findings_.clear();
    missing_.clear();
    place_ = QStringLiteral("%1 kits selected").arg(group_.size());
    // Group mode stays on even with no kit found, so a later change to one folder still passes
    // through leaveGroup().
    if (group_.empty()) {
        panel_->setEnabled(false);
        save_->setEnabled(false);
        glyph_->setOpacity(0);
        editable_ = modified_ = false;
        reportEvent(QStringLiteral("No kit folder among the %1 folders selected").arg(folders.size()));
        return;
    }
    // Each row: the value every kit holds, or "—" where they differ.
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
        const kitconfig::SharedValue shared = kitconfig::sharedValue(group_, key);
        const std::size_t i = kitconfig::keyIndex(key);
        // groupShown_ holds the shared value of a row, or nothing where the kits differ. The glyph
        // check further down reads this difference.
        if (shared.shared) {
            groupShown_[i] = shared.value;
            if (key.kind == kitconfig::ValueKind::List) panel_->list(key).setText(shared.value);
            else if (key.kind == kitconfig::ValueKind::Colour) panel_->colour(key).setText(shared.value);
            else panel_->box(key.fieldNumber)->setValue(shared.value == "1" ? 1 : 0);
            continue;
        }
        groupShown_[i].reset();
        QStringList lines;
        // One line per distinct value: four kits with 3 and two with 5 give "3 — 4 kits" and "5 —
        // 2 kits". An empty value is spelled out, since it would otherwise leave a blank before
        // the dash.
        for (const auto& [value, count] : shared.counts)
            lines << QStringLiteral("%1 — %2").arg(value.empty() ? QStringLiteral("(empty)") : fromBytes(value), counted(count, "kit", "kits"));
        if (key.kind == kitconfig::ValueKind::Switch) switches_->setGroupPartial(key.fieldNumber);
        panel_->setDiffering(key, lines.join(u'\n'));
    }
    // The picture is the kit clicked last, else the first.
    const QString current = selectedFolder();
    const kitconfig::GroupKit* shown = &group_.front();
    // The isKit() test keeps the preview on a folder with a known kit kind; if the current folder
    // does not qualify, the first of the group stays.
    for (const kitconfig::GroupKit& k : group_)
        if (k.folder == widgets::localPath(current) && k.isKit()) shown = &k;
    showKitPreview(shown->kind, folderOf(shown->folder));
    if (!groupShown_[kitconfig::keyIndex(*kitconfig::findKey("back.number.y"))] || !groupShown_[kitconfig::keyIndex(*kitconfig::findKey("back.number.size"))])
        glyph_->setOpacity(0);  // the kits' back numbers differ: no one place to show
    editable_ = true;
    modified_ = false;
    // The snapshot has to follow the filling of the last row, so that it holds the values now on
    // show and not those of the previous selection.
    readValues_ = valueSnapshot();
    valuesEdited();  // no row changed yet
    // This comes after valuesEdited(), so Save ends up off whatever that call did to it. One
    // unreadable kit is enough, because a group is saved as a whole.
    if (!unreadable.isEmpty()) {
        save_->setEnabled(false);
        findings_ = unreadable;
        reportEvent(QStringLiteral("config.txt of %1 cannot be read: Save is off").arg(counted(std::size_t(unreadable.size()), "kit", "kits")));
    } else {
        reportEvent(notKits ? QStringLiteral("%1 without a kit left out").arg(counted(std::size_t(notKits), "folder", "folders")) : QString());
    }
}

// Collects the rows the panel counts as changed. A row that merely differs between the kits is not
// among them, so each kit keeps its own value there. The pairs point at entries of the key table
// and do not copy the keys.
std::vector<kitconfig::KeyValue> MainWindow::changedGroupValues()
{
    std::vector<kitconfig::KeyValue> values;
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable())
        if (panel_->isRowChanged(key)) values.push_back({&key, panel_->valueText(key)});
    return values;
}

// Writes the changed rows to all kits of the group, then reads the kits again so that the panel
// and the stored stamps match the disk. A false return leaves the group and its edits in place.
bool MainWindow::saveGroup()
{
    const std::vector<kitconfig::KeyValue> values = changedGroupValues();
    if (values.empty()) {
        reportEvent(QStringLiteral("No row changed: nothing to save"));
        return false;
    }
    std::string templateBytes;
    if (const QString problem = readSaveTemplate(templateBytes); !problem.isEmpty()) return refuseSave(problem);
    // A copy, because the kits are needed after the write to find their folders, while
    // kitsSelected() empties and refills group_.
    std::vector<kitconfig::GroupKit> kits = group_;
    if (!writeKits(kits, [&](const kitconfig::GroupKit&) { return values; }, QStringLiteral("editor save"), templateBytes)) return false;
    // kitsSelected() reports its own event, so the text from writeKits() is kept here and reported
    // again below.
    const QString saved = event_;
    // A group made by selectKitsBelow() need not be selected in the tree. With fewer than two
    // folders selected there, the folders of the written kits are used instead.
    kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : [&] {
        QStringList folders;
        for (const kitconfig::GroupKit& k : kits) folders << folderOf(k.folder);
        return folders;
    }());
    reportEvent(saved);
    return true;
}

// Works in four stages: open and read every kit, ask the user, lock and read again, then replace
// all files together. No config.txt is written before replaceTogether(), so any earlier return
// leaves the kits unchanged. valuesFor is called twice for a kit that gets written and must give
// the same values both times.
bool MainWindow::writeKits(const std::vector<kitconfig::GroupKit>& kits,
                           const std::function<std::vector<kitconfig::KeyValue>(const kitconfig::GroupKit&)>& valuesFor, const QString& what,
                           const std::string& templateBytes)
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
    std::vector<bool> creates(kits.size());
    for (std::size_t i = 0; i < kits.size(); ++i) {
        const kitconfig::GroupKit& k = kits[i];
        if (!k.problem.empty()) return refuseSave(name(k) + QStringLiteral(": config.txt cannot be read: ") + QString::fromLocal8Bit(k.problem.c_str()));
        if (const kitconfig::Outcome o = openKitBelowGdb(folderOf(k.folder), open[i]); !o)
            return refuseSave(name(k) + QStringLiteral(": ") + QString::fromLocal8Bit(o.cause.c_str()));
        std::string bytes;
        const kitconfig::Outcome now = open[i].folder().read("config.txt", kitconfig::os::kTextFileLimit, bytes);
        // A missing config.txt is a normal case that leads to a new file; any other read failure
        // stops the write for all kits.
        if (!now && now.code != kitconfig::Outcome::Missing)
            return refuseSave(name(k) + QStringLiteral(": config.txt cannot be read: ") + QString::fromLocal8Bit(now.cause.c_str()));
        // Compared with what was read when the kit was selected. A new stamp with the same bytes
        // counts as a change, and so do new bytes under the same stamp.
        if (open[i].stamp() != k.stamp || bytes != k.configBytes) changedOnDisk << name(k);
        // What the write will do to this kit, for the question below.
        const std::optional<std::string> old = now ? std::optional<std::string>(bytes) : std::nullopt;
        const kitconfig::EditedConfig edit = kitconfig::editConfig(templateBytes, old, valuesFor(k));
        // A folder without config.txt counts as created only if the edit produces something to
        // write.
        creates[i] = !old && edit.form != kitconfig::EditForm::Unchanged;
        if (creates[i]) offer.created << name(k);
        if (edit.form == kitconfig::EditForm::FromTemplate)
            offer.fromTemplate << name(k) + QStringLiteral(": ") + QString::fromLocal8Bit(kitconfig::printable(edit.why).c_str());
        // Only new files and files rewritten from the template go into the preview; ordinary edits
        // in place raise no question.
        if (creates[i] || edit.form == kitconfig::EditForm::FromTemplate)
            offer.preview += QString::fromLocal8Bit(kitconfig::unifiedDiff(open[i].configPath(), bytes, edit.text, false).c_str());
        if (!holdOpen) open[i].park();
    }
    // The changed kits are gathered first so that one question covers them all. With no question
    // callback set the write goes on, whereas the group question further down takes a missing
    // callback as Cancel.
    if (!changedOnDisk.isEmpty()) {
        const QString message = QStringLiteral("config.txt changed on disk since it was read in %1:\n").arg(counted(std::size_t(changedOnDisk.size()), "kit", "kits")) +
                                changedOnDisk.mid(0, 12).join(u'\n') +
                                (changedOnDisk.size() > 12 ? QStringLiteral("\n… and %1 more").arg(changedOnDisk.size() - 12) : QString()) +
                                QStringLiteral("\n\nOverwrite the rows changed here in every kit? The other values of each kit are kept.");
        if (confirmOverwrite_ && !confirmOverwrite_(this, message)) {
            reportEvent(QStringLiteral("Not saved: %1 changed on disk").arg(counted(std::size_t(changedOnDisk.size()), "kit", "kits")));
            return false;
        }
    }
    // A kit that would get a new file, or lose its own form, is written
    // only when the user says so; folders without config.txt may be left
    // out.
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < kits.size(); ++i) chosen.push_back(i);
    if (!offer.created.isEmpty() || !offer.fromTemplate.isEmpty()) {
        const GroupWriteAnswer answer = confirmGroupWrite_ ? confirmGroupWrite_(this, offer) : GroupWriteAnswer::Cancel;
        if (answer == GroupWriteAnswer::Cancel) {
            reportEvent(QStringLiteral("Not saved: cancelled"));
            return false;
        }
        if (answer == GroupWriteAnswer::LeaveOutCreated) {
            // chosen holds indexes into kits, open and creates. With four kits of which kit 1
            // would be created, it becomes 0, 2, 3.
            std::erase_if(chosen, [&](std::size_t i) { return creates[i]; });
            if (chosen.empty()) {
                reportEvent(QStringLiteral("Not saved: every kit left out has no config.txt"));
                return false;
            }
        }
    }
    // Every kit locked, then read again under its lock: each keeps its own
    // values, but for the rows written.
    std::vector<std::optional<std::string>> texts;
    std::vector<kitconfig::KitTransaction*> pointers;
    // From here there are two numberings: pointers and texts go by position n, kits and open by i
    // = chosen[n]. With chosen 0, 2, 3, pointers[1] is &open[2] and texts[1] is the text for kit
    // 2.
    for (const std::size_t i : chosen) pointers.push_back(&open[i]);
    texts.resize(pointers.size());
    // Locked in one order.
    for (const std::size_t n : kitconfig::lockOrder(pointers)) {
        const std::size_t i = chosen[n];
        if (const kitconfig::Outcome o = open[i].lock(kitconfig::kEditorLockWaitMs); !o)
            return refuseSave(name(kits[i]) + QStringLiteral(": ") +
                              (o.code == kitconfig::Outcome::Busy ? QStringLiteral("busy: another program is saving it")
                                                            : QString::fromLocal8Bit(o.cause.c_str())));
        kitconfig::MemoryKit window;
        kitconfig::KitReaderState state;
        if (const kitconfig::Outcome o = open[i].read(state, window); !o)
            return refuseSave(name(kits[i]) + QStringLiteral(": config.txt ") + QString::fromLocal8Bit(o.cause.c_str()));
        // The text is built from the bytes read under the lock, not from the first read, so other
        // values saved to the file in the meantime are carried over.
        const std::optional<std::string> old = state.configRead ? std::optional<std::string>(state.configBytes) : std::nullopt;
        // A file made since the question was asked is edited, not created;
        // none made where the user left the folder out.
        texts[n] = kitconfig::editConfig(templateBytes, old, valuesFor(kits[i])).text;
        // This also covers a config.txt deleted since the first read: creates is false for it, so
        // the file is not made anew without having been named in the question.
        if (!old && !creates[i]) texts[n] = std::nullopt;
        if (!holdOpen) open[i].park();
    }
    const std::size_t count = pointers.size();
    // All kits of one write share a single run id, by which restoreRun() later finds them
    // together. The note reads, for example, "editor save of 6 kits".
    kitconfig::HistoryNote history{widgets::localPath(folders_.historyFolder),
                                   what.toStdString() + " of " + std::to_string(count) + " kits", kitconfig::history::newRunId()};
    kitconfig::GroupOutcome done = kitconfig::replaceTogether(pointers, texts, history);
    // Without their old versions the kits are saved only when the user
    // says so.
    if (done.outcome.code == kitconfig::Outcome::NoHistory && confirmWithoutHistory_ &&
        confirmWithoutHistory_(this, withoutHistoryMessage(QString::fromLocal8Bit(done.outcome.cause.c_str()), int(count)))) {
        history.withoutHistory = true;
        done = kitconfig::replaceTogether(pointers, texts, history);
    }
    if (done.outcome.code == kitconfig::Outcome::NoHistory) return refuseSave(QString::fromLocal8Bit(done.outcome.cause.c_str()));
    if (!done) {
        // done.failed is a position in pointers, so it has to go through chosen to name the right
        // kit: with chosen 0, 2, 3, a failure at 1 belongs to kits[2].
        QString reason = name(kits[chosen[done.failed]]) + QStringLiteral(": ") + QString::fromLocal8Bit(done.outcome.cause.c_str());
        if (!done.stuck.empty())
            reason += QStringLiteral("; %1 written could not be put back").arg(counted(done.stuck.size(), "kit", "kits"));
        else
            reason += QStringLiteral("; no kit was changed");
        return refuseSave(reason);
    }
    QString saved = QStringLiteral("Saved %1").arg(counted(count, "kit", "kits"));
    // The two sizes differ only when folders were left out: 4 of 6 gives "Saved 4 kits · 2 folders
    // without config.txt left out".
    if (count < kits.size()) saved += QStringLiteral(" · %1 without config.txt left out").arg(counted(kits.size() - count, "folder", "folders"));
    if (history.withoutHistory) saved += QStringLiteral(" · the old versions were not kept");
    reportEvent(saved);
    return true;
}

// Makes a group from all kit folders found below a folder, without selecting them in the tree.
// That is why saveGroup() and pasteSettings() cannot count on the tree's selection when they read
// the kits again.
bool MainWindow::selectKitsBelow(const QString& folder)
{
    QStringList kits;
    kitconfig::walkKitFolders(widgets::localPath(folder), [&](const kitconfig::KitFolder& k) {
        if (kitconfig::classifyListing(k.listing) != kitconfig::KitFolderKind::NoKit) kits << folderOf(k.path);
    }, {});
    if (kits.isEmpty()) {
        reportEvent(QStringLiteral("No kit folders below %1").arg(placeOf(folder)));
        return false;
    }
    // One kit is selected as a click selects it, when the tree shows it.
    if (kits.size() == 1 && tree_->selectFolder(kits.front())) return true;
    kitsSelected(kits);
    return true;
}

// Takes the settings from the file on disk, so edits not yet saved in the panel are not copied. A
// failed copy leaves the previously copied kit in place.
bool MainWindow::copySettings(const QString& folder)
{
    kitconfig::GroupKit k = kitconfig::readGroupKit(widgets::localPath(folder));
    if (!k.problem.empty() || !k.isKit()) {
        reportEvent(QStringLiteral("Not copied: %1").arg(k.problem.empty() ? QStringLiteral("%1 is no kit folder").arg(placeOf(folder))
                                                                          : QString::fromLocal8Bit(k.problem.c_str())));
        return false;
    }
    copied_ = std::move(k);
    reportEvent(QStringLiteral("Copied the settings of %1").arg(placeOf(folder)));
    return true;
}

// Pastes chosen groups of the copied kit into every kit among the folders. One unreadable folder
// stops the whole paste before the dialog opens, while folders without a kit are passed over.
bool MainWindow::pasteSettings(const QStringList& folders)
{
    if (!copied_) return false;
    std::vector<kitconfig::GroupKit> targets;
    for (const QString& folder : folders) {
        kitconfig::GroupKit k = kitconfig::readGroupKit(widgets::localPath(folder));
        if (!k.problem.empty()) {
            reportEvent(QStringLiteral("Not pasted: %1: config.txt cannot be read: %2").arg(placeOf(folder), QString::fromLocal8Bit(k.problem.c_str())));
            return false;
        }
        if (k.isKit()) targets.push_back(std::move(k));
    }
    if (targets.empty()) {
        reportEvent(QStringLiteral("Not pasted: no kit folder to paste into"));
        return false;
    }
    std::string templateBytes;
    if (const QString problem = readSaveTemplate(templateBytes); !problem.isEmpty()) {
        reportEvent(QStringLiteral("Not pasted: %1").arg(problem));
        return false;
    }
    // With its own copy, the preview and the values pasted come from the same source even if
    // copied_ is replaced while the dialog is open.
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
            // A kit that cannot be opened or read now is left out of the preview text; the write
            // makes its own check of every target.
            if (!open.open(t.folder) || !open.read(state, window)) continue;
            const kitconfig::EditedConfig after = kitconfig::editConfig(
                templateBytes, state.configRead ? std::optional<std::string>(state.configBytes) : std::nullopt, values);
            const std::string diff = kitconfig::unifiedDiff(open.configPath(), state.configBytes, after.text, false);
            if (after.form == kitconfig::EditForm::FromTemplate)
                text += placeOf(folderOf(t.folder)) + QStringLiteral(": written whole from the template (%1)\n").arg(fromBytes(after.why));
            text += diff.empty() ? placeOf(folderOf(t.folder)) + QStringLiteral(": no change\n")
                                 : QString::fromLatin1(diff.c_str());
        }
        return text;
    };
    const std::optional<std::vector<kitconfig::SettingsGroup>> groups = choosePaste_ ? choosePaste_(this, offer) : std::nullopt;
    // A dismissed dialog, or no chooser at all, ends quietly; the empty choice below gets a
    // message, since the user did press Paste.
    if (!groups) return false;
    if (groups->empty()) {
        reportEvent(QStringLiteral("Not pasted: no group of settings was ticked"));
        return false;
    }
    const std::vector<kitconfig::KeyValue> values = kitconfig::valuesOfGroups(source, *groups);
    // Ticked groups can still yield no values, when the source file sets none of their keys.
    if (values.empty()) {
        reportEvent(QStringLiteral("Not pasted: %1 sets none of the keys of those groups").arg(offer.source));
        return false;
    }
    // The targets were read before the dialog opened, so a config.txt changed while it was up is
    // noticed by writeKits() and asked about.
    if (!writeKits(targets, [&](const kitconfig::GroupKit&) { return values; }, QStringLiteral("paste of settings"), templateBytes))
        return false;
    const QString saved = event_;
    // The kits shown are read again when they were written.
    if (groupMode_) kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : folders);
    else if (folders.contains(selectedFolder())) folderSelected();
    reportEvent(saved);
    return true;
}

// Puts back every kit one save changed, using the versions kept under its run id. The undo is
// prepared for all kits before it is applied, and a failure in either stage is reported with the
// kit it concerns, if there is one.
bool MainWindow::restoreRun(const std::string& id)
{
    const std::string store = widgets::localPath(folders_.historyFolder);
    const std::vector<kitconfig::history::Version> versions = kitconfig::history::versionsOfRun(store, id);
    if (versions.empty()) {
        reportEvent(QStringLiteral("Not restored: that save is no longer kept"));
        return false;
    }
    QStringList folders, names;
    for (const kitconfig::history::Version& v : versions) {
        folders << folderOf(v.folder);
        names << placeOf(folders.back());
    }
    const QString message = QStringLiteral("Put back the %1 this save changed, as they were before it?\n\n").arg(counted(versions.size(), "kit", "kits")) +
                            names.mid(0, 12).join(u'\n') + (names.size() > 12 ? QStringLiteral("\n… and %1 more").arg(names.size() - 12) : QString());
    if (confirmRun_ && !confirmRun_(this, message)) return false;
    kitconfig::RunUndo undo;
    if (const kitconfig::Outcome o = kitconfig::prepareRunUndo(store, id, kitconfig::kEditorLockWaitMs, true, undo); !o) {
        const QString cause = o.code == kitconfig::Outcome::Busy ? QStringLiteral("busy: another program is saving it")
                                                                 : QString::fromLocal8Bit(o.cause.c_str());
        // failedFolder is empty when the failure belongs to no single kit; then only the cause is
        // shown.
        reportEvent(undo.failedFolder.empty() ? QStringLiteral("Not restored: %1").arg(cause)
                                              : QStringLiteral("Not restored: %1: %2").arg(placeOf(folderOf(undo.failedFolder)), cause));
        return false;
    }
    // The restore gets a run id of its own, which keeps it apart from the save it undoes.
    const kitconfig::HistoryNote history{store, "restore of a save of " + std::to_string(versions.size()) + " kits", kitconfig::history::newRunId()};
    const kitconfig::GroupOutcome done = kitconfig::applyRunUndo(undo, history);
    if (!done) {
        // done.failed indexes the list held by undo, so the name is looked up there and not in
        // versions.
        reportEvent(QStringLiteral("Not restored: %1: %2; %3")
                        .arg(placeOf(folderOf(undo.versions[done.failed].folder)),
                             QString::fromLocal8Bit(done.outcome.cause.c_str()),
                             done.stuck.empty() ? QStringLiteral("no kit was changed") : QStringLiteral("some kits could not be put back")));
        return false;
    }
    // Counted before undo is reset below, since the reset empties forms as well. Each comparison
    // adds 0 or 1.
    std::size_t onlyKeys = 0, overChanges = 0;
    for (const kitconfig::RestoreForm form : undo.forms) {
        onlyKeys += form == kitconfig::RestoreForm::OnlyTheRunsKeys;
        overChanges += form == kitconfig::RestoreForm::WholeOverLaterChanges;
    }
    undo = kitconfig::RunUndo();  // the locks go before the kits are read again
    if (groupMode_) kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : folders);
    else if (!selectedFolder().isEmpty()) folderSelected();
    // With 6 kits, 2 given only the save's lines and 1 put back whole over later changes, the text
    // names the 6, the 2 and the 1; the other 3 get no remark.
    QString restored = QStringLiteral("Restored %1").arg(counted(versions.size(), "kit", "kits"));
    if (onlyKeys) restored += QStringLiteral(" · %1 changed since: only this save's lines put back").arg(counted(onlyKeys, "kit", "kits"));
    if (overChanges) restored += QStringLiteral(" · %1 changed since: put back whole").arg(counted(overChanges, "kit", "kits"));
    reportEvent(restored);
    return true;
}

}  // namespace editor
