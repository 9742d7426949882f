#include "editor/mainwindow.h"

#include "editor/keylayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QShortcut>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "editor/clientarea.h"
#include "editor/findpane.h"
#include "editor/foldermenu.h"
#include "editor/kitpreview.h"
#include "editor/screenfit.h"
#include "editor/kitwatch.h"
#include "editor/kitfinder.h"
#include "editor/problems.h"
#include "editor/problemslink.h"
#include "editor/kitpanel.h"
#include "editor/switches.h"
#include "widgets/foldermodel.h"
#include "kitconfig/version.h"

namespace editor {

namespace {
const char* const kCaption = kitconfig::kWindowTitle;
}  // namespace

MainWindow::MainWindow(ProgramFolders folders, WindowServices services, QWidget* parent)
    : QMainWindow(parent), folders_(std::move(folders))
{
    setObjectName("Form1");
    setWindowTitle(QString::fromLatin1(kCaption));
    confirmLeave_ = services.confirmLeave;
    confirmGone_ = services.confirmGone;
    chooseSaveFolder_ = services.chooseSaveFolder;
    work_ = new WorkRunner(this);
    // The captions' font is in place before anything lays out their text
    // (the window's fit measures the menu bar): otherwise the system's
    // fonts are searched for the Chinese captions first.
    registerCaptionFont();
    buildMenus();
    buildClientArea(services);
    undo_ = new PanelUndo(panel_, undoItems_[0], undoItems_[1], undoItems_[2], [this](const QString& what) { return strip_->heldByWork(what); },
                          [this] { valuesEdited(); }, this);
    fit_ = new ScreenFit(this, client_);
    // The GDB shown is read by work in the background too; it cannot
    // change while work runs (opening another GDB waits for it).
    session_ = std::make_unique<KitSession>(*panel_, folders_.historyFolder, folders_.tempFolder + QStringLiteral("config.txt"),
                                            [this] { return tree_->rootFolderPath(); }, sessionQuestions(services, this, *work_));
    watch_ = new ShownKitWatch(this);
    connect(watch_, &ShownKitWatch::changed, this, &MainWindow::shownChangedOnDisk);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(10);
    timer_->setSingleShot(true);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    const WindowMenus menus = editor::buildMenus(this);
    open_ = menus.open;
    problemsAction_ = menus.problems;
    exit_ = menus.exit;
    update_ = menus.update;
    about_ = menus.about;
    undoItems_ = {menus.undo, menus.redo, menus.revert};
    connect(problemsAction_, &QAction::triggered, this, &MainWindow::showProblems);
}

void MainWindow::buildClientArea(const WindowServices& services)
{
    const ClientArea a = editor::buildClientArea(this, folders_.tempFolder, services.chooseColour);
    client_ = a.client;
    tree_ = a.tree;
    find_ = a.find;
    preview_ = a.preview;
    save_ = a.save;
    panel_ = a.panel;
    switches_ = a.switches;
    strip_ = a.strip;
    buildTree();
    strip_->follow(*work_, this);
    connect(preview_, &KitPreview::logoShown, this, &MainWindow::logoShown);
    connect(save_, &QPushButton::clicked, this, &MainWindow::saveChanged);
    // Ctrl+S presses the button (the menus stay as they are).
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setObjectName("SaveShortcut");
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (save_->isEnabled()) save_->click();
    });
    // Any edit may make the values differ from what was read or saved.
    connect(panel_, &KitPanel::edited, this, &MainWindow::valuesEdited);
    connect(panel_, &KitPanel::rowsReady, this, [this] { preview_->followNumbers(panel_->list(12), panel_->list(13)); });
}

void MainWindow::buildTree()
{
    // Finding kits: the field above the tree; while it holds text, the kits
    // it finds are listed over the tree.
    find_->follow(tree_);
    connect(tree_, &widgets::FolderTree::folderSelected, this, &MainWindow::folderSelected);
    connect(tree_, &widgets::FolderTree::selectionSetChanged, this, &MainWindow::selectionSetChanged);
    // A move away from unsaved edits is asked about before the tree moves:
    // on Cancel, nothing moves. Work under way holds every move (there
    // is nothing to leave while it runs).
    tree_->setMoveGate([this](const QStringList& folders) {
        const QString what = folders.size() > 1   ? QStringLiteral("reading the %1 folders selected").arg(folders.size())
                             : folders.isEmpty() ? QStringLiteral("changing the selection")
                                                 : QStringLiteral("reading %1").arg(placeOf(folders.front()));
        return mayLeaveEdits(what);
    });
    connect(tree_, &widgets::FolderTree::folderMenuRequested, this, [this](const QString& folder, const QPoint& at) {
        QMenu* menu = folderMenu(folder);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(tree_, &widgets::FolderTree::rootChanged, this, [this] {
        const QString root = tree_->rootFolderPath().trimmed();
        problems_->checkNow();
        lockEditing(root.isEmpty() ? QString() : QStringLiteral("Showing"));
        // What the start did with a write that was killed stays in sight
        // as the GDB of last time is shown.
        if (!startNote_.isEmpty()) reportEvent(std::exchange(startNote_, QString()));
        // The GDB folder's path, cut at its start when long.
        strip_->setPlace(root.isEmpty() ? QString() : widgets::shownPath(QDir::cleanPath(root)));
    });
    connect(tree_, &widgets::FolderTree::selectedFolderGone, this, [this](const QString& path) {
        const bool shownWent = !shown_.isEmpty() && (shown_ == path || shown_.startsWith(path + u'/'));
        if (!modified_ || !shownWent) {
            lockEditing(QStringLiteral("%1 was removed or renamed on disk: nothing is selected").arg(placeOf(path)));
            return;
        }
        // Asked once the tree has taken the change in, never in the middle of it.
        watch_->watch(QString());
        QTimer::singleShot(0, this, [this, gone = shown_] { shownFolderGone(gone); });
    });
    // Kit folders made or removed: the problems list checks again.
    problems_ = new ProblemsLink(this, find_->finder(), [this](const KitProblem& p) {
        if (!tree_->selectFolder(p.folder) || shown_ != p.folder) return;
        // The window comes forward with the finding's row in sight.
        raise();
        activateWindow();
        if (const kitconfig::KeyInfo* key = kitconfig::findKey(p.key.toStdString())) panel_->showRow(*key);
    }, folders_.settingsFile.isEmpty() ? QString() : QFileInfo(folders_.settingsFile).dir().filePath(QStringLiteral("window.ini")));
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(tree_->folderModel(), signal, problems_, &ProblemsLink::checkSoon);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (paintedOnce_) return;
    paintedOnce_ = true;
    // Once the window has been painted: the start-up logo is decoded on
    // another core and the window's icon set (decoding it, and Qt's loading
    // of its image readers, takes several milliseconds), so neither holds
    // up the window's first appearance nor competes with building it.
    QTimer::singleShot(0, this, [this] {
        preview_->startLogo();
        setWindowIcon(QIcon(QStringLiteral(":/art/icon.png")));
    });
}

void MainWindow::load()
{
    timer_->start();
    preview_->hideNumber();
    panel_->setEnabled(false);
    save_->setEnabled(false);
    // A write that was killed (kill -9, a power cut) is rolled back once,
    // before any kit is shown, and said.
    const QStringList said = session_->recoverInterrupted();
    startNote_ = said.join(QStringLiteral("; "));
    if (!startNote_.isEmpty()) reportEvent(startNote_);
}

QString MainWindow::selectedFolder() const { return tree_->selectedFolderPath(); }

QString MainWindow::placeOf(const QString& folder) const { return session_->placeOf(folder); }

void MainWindow::valuesEdited()
{
    bool now = false;
    if (session_->isGroup()) {
        // Each row changed since the kits were read is marked; only those
        // rows are written.
        for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
            const bool undecided = key.kind == kitconfig::ValueKind::Switch && panel_->box(layoutOf(key).fieldNumber)->isPartial();
            const bool changed = session_->rowChanged(key, undecided);
            panel_->setRowChanged(key, editable_ && changed);
            now = now || changed;
        }
        now = editable_ && now;
    } else {
        now = editable_ && session_->valuesChanged();
    }
    undo_->edited();
    if (now == modified_) return;
    modified_ = now;
    strip_->setModified(modified_);
}

void MainWindow::lockEditing(const QString& why)
{
    leaveGroup();
    panel_->setEnabled(false);
    save_->setEnabled(false);
    // The kit that was shown is gone from view: so is its picture.
    preview_->showNone();
    editable_ = modified_ = false;
    strip_->setModified(false);
    strip_->clearKit();
    shown_.clear();
    watch_->watch(QString());
    undo_->start(editable_);
    reportEvent(why);
}

void MainWindow::folderSelected()
{
    // Several folders selected: the selection's own signal shows them.
    if (tree_->selectedFolderPaths().size() > 1) return;
    leaveGroup();
    undo_->start(false);  // nothing the reading fills in is a step
    const QString folder = selectedFolder();
    shown_ = folder;
    const kitconfig::KitFolderKind kind = session_->select(folder);
    watch_->watch(kind == kitconfig::KitFolderKind::NoKit ? QString() : folder);
    showKitPreview(kind, folder);
    editable_ = kind != kitconfig::KitFolderKind::NoKit;
    session_->takeValuesAsRead();
    modified_ = false;
    undo_->start(editable_);
    strip_->setModified(false);
    strip_->setChangedOnDisk(false);
    // What the tool's check finds in this kit's config.txt.
    strip_->setPlace(placeOf(folder));
    strip_->setFindings(session_->findings(), session_->missing());
    if (const kitconfig::Outcome& reading = session_->reader().configReading; !reading) {
        // The values shown are not this kit's: nothing to save over it.
        save_->setEnabled(false);
        reportEvent(QStringLiteral("config.txt cannot be read (%1): Save is off").arg(causeText(reading)));
    } else {
        reportEvent(QString());
    }
}

void MainWindow::fitInto(const QRect& available, const QMargins& frame) { fit_->fitInto(available, frame); }

void MainWindow::showKitPreview(kitconfig::KitFolderKind kind, const QString& folder)
{
    const bool kitFolder = kind != kitconfig::KitFolderKind::NoKit;
    panel_->setEnabled(kitFolder);
    save_->setEnabled(kitFolder);
    if (kind == kitconfig::KitFolderKind::KitPicture) panel_->makeRows();  // the glyph follows the rows' number lists
    strip_->setPictureNote(preview_->show(kind, folder));
}

bool MainWindow::showResult(const SessionResult& result)
{
    if (result) problems_->checkSoon();  // a write may have mended or made problems
    if (result.saveRefused) return refuseSave(result.text);
    if (!result.text.isEmpty() || result) reportEvent(result.text, result ? EventKind::Note : EventKind::Failure);
    return static_cast<bool>(result);
}

SessionResult MainWindow::inBackground(const QString& what, const std::function<SessionResult(WorkControl&)>& action)
{
    const std::optional<SessionResult> result = work_->runHolding<SessionResult>(what, action, {panel_, save_});
    return result ? *result : SessionResult{kitconfig::Outcome::fail(kitconfig::Outcome::Busy, "other work is under way"), QStringLiteral("Not done: other work is under way")};
}

bool MainWindow::saveChanged()
{
    if (strip_->heldByWork(QStringLiteral("saved"))) return false;
    if (session_->isGroup()) return saveGroup();
    const SessionResult saved = session_->save(shown_);
    if (saved) {
        modified_ = false;
        undo_->start(editable_);  // the panel as saved: a new list
        strip_->setModified(false);
        strip_->setChangedOnDisk(false);
        strip_->setFindings(session_->findings(), session_->missing());
    }
    return showResult(saved);
}

QMenu* MainWindow::folderMenu(const QString& folder)
{
    FolderActions actions;
    actions.restoreVersion = [this](const QString& f) { restorePreviousVersion(f); };
    actions.restoreRun = [this](const std::string& id) { restoreRun(id); };
    actions.selectBelow = [this](const QString& f) { selectKitsBelow(f); };
    actions.copy = [this](const QString& f) { copySettings(f); };
    actions.paste = [this](const QStringList& f) { pasteSettings(f); };
    return new FolderMenu(*session_, folder, tree_->selectedFolderPaths(), actions, tree_);
}

bool MainWindow::restorePreviousVersion(const QString& folder)
{
    if (strip_->heldByWork(QStringLiteral("restored"))) return false;
    const SessionResult restored = session_->restore(folder);
    // The kit is read again when it is the one shown.
    if (restored && selectedFolder() == folder) folderSelected();
    return showResult(restored);
}

bool MainWindow::refuseSave(const QString& reason)
{
    reportEvent(QStringLiteral("Not saved: %1").arg(reason), EventKind::Failure);
    const QString message = QStringLiteral("config.txt was not saved: %1.\nThe file on disk is unchanged.").arg(reason);
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kCaption), message, QMessageBox::Ok, this);
    box->setObjectName("SaveFailedBox");
    box->setAccessibleName(QStringLiteral("Not saved"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit saveFailed(message);
    return false;
}

// ---- Several kits at once

void MainWindow::selectionSetChanged()
{
    const QStringList folders = tree_->selectedFolderPaths();
    if (folders.size() > 1) {
        kitsSelected(folders);
        return;
    }
    if (!session_->isGroup()) return;  // one folder: its own selection signal reads it
    // Back to one folder: it is read as a plain click reads it.
    leaveGroup();
    if (folders.size() == 1) {
        if (folders.front() == selectedFolder()) folderSelected();
        else tree_->selectFolder(folders.front());
    } else {
        lockEditing(QStringLiteral("Nothing is selected"));
    }
}

void MainWindow::leaveGroup()
{
    if (!session_->isGroup()) return;
    session_->leaveGroup();
    panel_->clearGroupMarks();
}

void MainWindow::kitsSelected(const QStringList& folders)
{
    // Nothing counts as an edit while the rows are filled.
    editable_ = modified_ = false;
    undo_->start(false);
    strip_->setModified(false);
    panel_->clearGroupMarks();
    shown_.clear();
    watch_->watch(QString());
    // Many folders are read in the background; a few at once.
    constexpr qsizetype kReadInBackgroundFrom = 200;
    if (folders.size() < kReadInBackgroundFrom) {
        showKits(session_->readKits(folders), folders);
        return;
    }
    leaveGroup();
    panel_->setEnabled(false);
    save_->setEnabled(false);
    const std::optional<KitsRead> read = work_->run<KitsRead>(QStringLiteral("Reading %1 folders").arg(folders.size()),
                                                              [&](WorkControl& w) { return session_->readKits(folders, &w); });
    if (!read || read->cancelled) {
        lockEditing(QStringLiteral("Reading the %1 folders selected was cancelled: no kit is shown").arg(folders.size()));
        return;
    }
    showKits(*read, folders);
}

void MainWindow::showKits(KitsRead kitsRead, const QStringList& folders)
{
    const GroupRead read = session_->showKits(std::move(kitsRead));
    const std::vector<kitconfig::GroupKit>& kits = session_->groupKits();
    strip_->setFindings({});
    strip_->setPlace(QStringLiteral("%1 kits selected").arg(kits.size()));
    if (kits.empty()) {
        panel_->setEnabled(false);
        save_->setEnabled(false);
        preview_->hideNumber();
        reportEvent(QStringLiteral("No kit folder among the %1 folders selected").arg(folders.size()));
        return;
    }
    // The rows where the kits differ say what each holds.
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
        const QStringList& lines = read.differing[kitconfig::keyIndex(key)];
        if (lines.isEmpty()) continue;
        if (key.kind == kitconfig::ValueKind::Switch) switches_->setGroupPartial(layoutOf(key).fieldNumber);
        panel_->setDiffering(key, lines.join(u'\n'));
    }
    // The picture is the kit clicked last, else the first.
    const std::string current = widgets::localPath(selectedFolder());
    const kitconfig::GroupKit* shown = read.shown;
    for (const kitconfig::GroupKit& k : kits)
        if (k.folder == current && k.isKit()) shown = &k;
    showKitPreview(shown->kind, QFile::decodeName(QByteArray::fromStdString(shown->folder)));
    if (!read.differing[kitconfig::keyIndex(*kitconfig::findKey("back.number.y"))].isEmpty() ||
        !read.differing[kitconfig::keyIndex(*kitconfig::findKey("back.number.size"))].isEmpty())
        preview_->hideNumber();  // the kits' back numbers differ: no one place to show
    editable_ = true;
    modified_ = false;
    session_->takeValuesAsRead();
    valuesEdited();  // no row changed yet
    undo_->start(editable_);
    if (!read.unreadable.isEmpty()) {
        save_->setEnabled(false);
        strip_->setFindings(read.unreadable);
        reportEvent(QStringLiteral("config.txt of %1 cannot be read: Save is off")
                        .arg(counted(std::size_t(read.unreadable.size()), "kit", "kits")));
    } else {
        reportEvent(read.notKits ? QStringLiteral("%1 without a kit left out").arg(counted(read.notKits, "folder", "folders")) : QString());
    }
}

void MainWindow::rereadAfterWrite(const QStringList& written)
{
    if (session_->isGroup()) kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : written);
    else if (written.contains(selectedFolder())) folderSelected();
}

bool MainWindow::saveGroup()
{
    std::vector<kitconfig::KeyValue> values;
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable())
        if (panel_->isRowChanged(key)) values.push_back({&key, panel_->valueText(key)});
    QStringList folders;
    for (const kitconfig::GroupKit& k : session_->groupKits()) folders << QFile::decodeName(QByteArray::fromStdString(k.folder));
    const SessionResult saved = inBackground(QStringLiteral("Saving %1").arg(counted(std::size_t(folders.size()), "kit", "kits")),
                                             [&](WorkControl& w) { return session_->saveGroup(values, &w); });
    if (saved) rereadAfterWrite(folders);
    return showResult(saved);
}

bool MainWindow::selectKitsBelow(const QString& folder)
{
    if (strip_->heldByWork(QStringLiteral("selected"))) return false;
    const std::optional<QStringList> found = work_->run<QStringList>(QStringLiteral("Finding the kits below %1").arg(placeOf(folder)),
                                                                     [&](WorkControl& w) { return session_->kitsBelow(folder, &w); });
    if (!found) return false;
    const QStringList& kits = *found;
    if (kits.isEmpty()) {
        reportEvent(QStringLiteral("No kit folders below %1").arg(placeOf(folder)));
        return false;
    }
    // One kit is selected as a click selects it, when the tree shows it.
    if (kits.size() == 1 && tree_->selectFolder(kits.front())) return true;
    // The tree shows every kit selected, its folders opened; the selection
    // reads them (asking first when there are unsaved edits).
    if (tree_->folderModel()->indexOf(kits.front()).isValid()) {
        if (!tree_->selectFolders(kits)) return false;  // the user kept the edits
        if (tree_->selectedFolderPaths() != kits) kitsSelected(kits);  // some the tree does not show
        return true;
    }
    if (!mayLeaveEdits(QStringLiteral("reading the %1 kits below %2").arg(kits.size()).arg(placeOf(folder)))) return false;
    kitsSelected(kits);
    return true;
}

bool MainWindow::copySettings(const QString& folder)
{
    if (strip_->heldByWork(QStringLiteral("copied"))) return false;
    return showResult(session_->copy(folder));
}

bool MainWindow::pasteSettings(const QStringList& folders)
{
    if (strip_->heldByWork(QStringLiteral("pasted"))) return false;
    const SessionResult pasted = inBackground(QStringLiteral("Pasting into %1").arg(counted(std::size_t(folders.size()), "folder", "folders")),
                                              [&](WorkControl& w) { return session_->paste(folders, &w); });
    if (pasted) rereadAfterWrite(folders);
    return showResult(pasted);
}

bool MainWindow::restoreRun(const std::string& id)
{
    if (strip_->heldByWork(QStringLiteral("restored"))) return false;
    QStringList folders;
    const SessionResult restored = inBackground(QStringLiteral("Restoring a save"),
                                                [&](WorkControl& w) { return session_->restoreRun(id, &folders, &w); });
    if (restored) {
        if (session_->isGroup()) kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : folders);
        else if (!selectedFolder().isEmpty()) folderSelected();
    }
    return showResult(restored);
}

widgets::AlphaImage* MainWindow::preview() const { return preview_->picture(); }
widgets::AlphaImage* MainWindow::glyph() const { return preview_->glyph(); }

ProblemsPanel* MainWindow::showProblems() { return problems_->show(); }

bool MainWindow::mayLeaveEdits(const QString& what)
{
    if (strip_->heldByWork(what)) return false;
    if (!modified_) return true;
    const QString whose = session_->isGroup() ? counted(session_->groupKits().size(), "kit", "kits") : placeOf(shown_);
    const QString message = QStringLiteral("The changes to %1 are not saved.\nSave them before %2?").arg(whose, what);
    switch (confirmLeave_ ? confirmLeave_(this, message) : UnsavedAnswer::Cancel) {
    case UnsavedAnswer::Save: return saveChanged();
    case UnsavedAnswer::Discard:
        modified_ = false;
        strip_->setModified(false);
        return true;
    case UnsavedAnswer::Cancel: break;
    }
    return false;
}

void MainWindow::shownChangedOnDisk()
{
    if (shown_.isEmpty() || session_->isGroup() || work_->busy()) return;
    const QString folder = shown_;
    // The picture is shown as it is now, whatever became of the values.
    if (const kitconfig::KitFolderKind kind = session_->kindOf(folder); kind != kitconfig::KitFolderKind::NoKit) {
        if (kind == kitconfig::KitFolderKind::KitPicture) panel_->makeRows();  // the glyph follows the number rows
        strip_->setPictureNote(preview_->show(kind, folder));
    }
    if (!session_->changedSinceRead(folder)) {
        watch_->watch(folder);  // a file replaced by the same bytes is watched anew
        return;
    }
    if (modified_) {
        // The edits stay; Save asks before it overwrites.
        strip_->setChangedOnDisk(true);
        watch_->watch(folder);
        return;
    }
    problems_->checkSoon();
    const bool had = session_->reader().configRead;
    folderSelected();
    // One that cannot be read now is said by the reading (Save is off).
    if (!session_->reader().configReading) return;
    // A file that went leaves the values shown; Save writes them anew.
    reportEvent(had && !session_->reader().configRead
                    ? QStringLiteral("config.txt changed on disk: read again; it was removed, and Save writes a new one from the values shown")
                    : QStringLiteral("config.txt changed on disk: read again"));
}

void MainWindow::shownFolderGone(const QString& gone)
{
    if (gone != shown_ || !modified_) return;  // answered another way meanwhile
    const QString moved = session_->movedTo(gone);
    QString message = QStringLiteral("%1 was %2 on disk while its changes here were not saved.")
                          .arg(placeOf(gone), moved.isEmpty() ? QStringLiteral("removed or renamed") : QStringLiteral("renamed to %1").arg(placeOf(moved)));
    message += QStringLiteral("\nThe changes are still shown. Save them, or discard them?");
    const GoneAnswer answer = confirmGone_ ? confirmGone_(this, message, moved.isEmpty() ? QString() : placeOf(moved)) : GoneAnswer::Keep;
    if (answer == GoneAnswer::SaveToNewPlace && !moved.isEmpty() && saveInto(moved)) return;
    if (answer == GoneAnswer::SaveElsewhere && chooseSaveFolder_) {
        const QString to = chooseSaveFolder_(this, QStringLiteral("Save the changes into"), tree_->rootFolderPath().trimmed());
        if (!to.isEmpty() && saveInto(to)) return;
    }
    if (answer == GoneAnswer::Discard) {
        lockEditing(QStringLiteral("%1 was removed or renamed on disk: its changes were discarded").arg(placeOf(gone)));
        return;
    }
    // Kept: still shown, unsaved, and said so; leaving them asks again.
    reportEvent(QStringLiteral("%1 was removed or renamed on disk: its changes are kept here, not saved").arg(placeOf(gone)), EventKind::Failure);
}

bool MainWindow::saveInto(const QString& folder)
{
    const SessionResult saved = session_->save(folder);
    if (!saved) return showResult(saved);
    modified_ = false;
    strip_->setModified(false);
    shown_ = folder;
    watch_->watch(folder);
    tree_->selectFolder(folder);  // read back from its new place, once the tree shows it
    return showResult(saved);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayLeaveEdits(QStringLiteral("closing"))) {
        event->ignore();
        return;
    }
    // Closing the window ends the program at once, dialogs and all; the
    // problems list, open or not, is found where it stood at the next start.
    problems_->keepPlace();
    event->accept();
    QCoreApplication::quit();
}

}  // namespace editor
