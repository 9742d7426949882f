#pragma once
// The main window: the folder tree, the kit preview with its back-number
// glyph, the editing panel, "Save Changed", the menus and the status strip.

#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "editor/dialogs.h"
#include "editor/findpane.h"
#include "editor/kitsession.h"
#include "editor/menus.h"
#include "editor/panelundo.h"
#include "editor/statusstrip.h"
#include "editor/work.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/kitgroup.h"
#include "widgets/widgets.h"

class QAction;
class QLineEdit;
class QListView;
class QStringListModel;
class QMenu;
class QLabel;
class QPushButton;

namespace editor {

class BackNumberGlyph;
class EnableSwitches;
class FindPane;
class KitFinder;
class ScreenFit;
class ShownKitWatch;
class KitPanel;
class KitPreview;
class ProblemsLink;
class ProblemsPanel;

// The program's two folders, each ending in a separator.
struct ProgramFolders {
    QString appFolder;     // the executable's folder
    QString tempFolder;    // appFolder + "Temp/", or the installed data folder
    QString settingsFile;  // setting.ini beside the program, or per user
    bool dataFound = true; // the Temp folder (or the installed one) exists
    QString historyFolder; // earlier versions of saved config.txt files; empty: none kept
};



class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ProgramFolders folders, WindowServices services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load step: fills the lists and sets the start state.
    void load();

signals:
    // The start-up logo has been decoded and is shown (for scripts and tests).
    void logoShown();

public:

    KitPanel* panel() const { return panel_; }
    widgets::FolderTree* tree() const { return tree_; }
    widgets::AlphaImage* preview() const;
    widgets::AlphaImage* glyph() const;
    QPushButton* saveButton() const { return save_; }
    QTimer* settingsTimer() const { return timer_; }
    QAction* openAction() const { return open_; }
    QAction* exitAction() const { return exit_; }
    QAction* updateAction() const { return update_; }
    QAction* aboutAction() const { return about_; }
    StatusStrip& strip() const { return *strip_; }
    QLabel* statusLabel() const { return strip_->label(); }
    QPushButton* detailsButton() const { return strip_->detailsButton(); }
    // Everything the strip says, behind Details: the strip's text, then each
    // key missing and each line read differently.
    const QString& statusDetails() const { return strip_->details(); }
    // The status strip's whole text (the label may show it shortened).
    const QString& statusText() const { return strip_->text(); }
    // The update check's own place in the strip, apart from the kit's.
    QLabel* updateLabel() const { return strip_->updateLabel(); }
    const QString& updateText() const { return strip_->updateText(); }
    // Whether the update check's words stay until it answers (it runs),
    // rather than going after a while.
    bool updateTextKept() const { return strip_->updateTextKept(); }
    const ProgramFolders& folders() const { return folders_; }

    // The find field above the tree, the kits it finds (shown over the
    // tree while it holds text) and what it says of the search.
    FindPane& findPane() const { return *find_; }
    QLineEdit* findField() const { return find_->field(); }
    QListView* findResults() const { return find_->results(); }
    QLabel* findStatus() const { return find_->status(); }
    const QStringList& foundFolders() const { return find_->found(); }
    KitFinder& finder() { return find_->finder(); }
    // Work on many kits under way in the background (its progress is in
    // the strip, with Cancel).
    WorkRunner& work() const { return *work_; }
    // Shows the kit found at `row` as a click in the tree does.
    void openFound(int row) { find_->open(row); }
    // The problems list (made when first shown), and its menu item.
    ProblemsPanel* showProblems();
    QAction* problemsAction() const { return problemsAction_; }
    QAction* undoAction() const { return undoItems_[0]; }
    QAction* redoAction() const { return undoItems_[1]; }
    QAction* revertAction() const { return undoItems_[2]; }
    // Undo, as its menu item does.
    void undoEdit() { undo_->undo(); }

    // The editing session behind the window.
    KitSession& session() { return *session_; }
    // config.txt of the kit shown as read (behind its header line), the
    // names of its folder's files, and the text of its last save.
    const std::string& configText() const { return session_->reader().configBuffer; }
    const std::string& folderListing() const { return session_->reader().listing; }
    const std::string& saveText() const { return session_->savedText(); }

    // Handlers, public so that scripts and tests can drive them directly.
    void folderSelected();
    bool saveChanged();

    // "Restore previous version…" for a kit folder: offers its kept
    // versions and puts the chosen one back. False when nothing was restored.
    bool restorePreviousVersion(const QString& folder);
    // The tree's context menu for a folder (built afresh each time).
    QMenu* folderMenu(const QString& folder);

    // Says in the status strip what just happened to the kit shown.
    using EventKind = editor::EventKind;
    void reportEvent(const QString& text, EventKind kind = EventKind::Note) { strip_->report(text, kind); }
    // The update check's words; `running` keeps them until it answers.
    void reportUpdateCheck(const QString& text, bool running = false) { strip_->reportUpdateCheck(text, running); }
    // True while a value differs from what was read or saved for the folder.
    bool isModified() const { return modified_; }
    // Before the window shows something else or closes (`what`: "opening
    // another GDB"...): unsaved edits are saved, dropped or kept as the
    // user answers. True when the window may go on.
    bool mayLeaveEdits(const QString& what);
    // The kit folder whose values are shown (empty: none, or several).
    const QString& shownFolder() const { return shown_; }

    // Several kits at once. The panel shows what the selected kits share;
    // a save writes the rows changed to every one of them, all or nothing.
    void kitsSelected(const QStringList& folders);
    bool isGroup() const { return session_->isGroup(); }
    const std::vector<kitconfig::GroupKit>& groupKits() const { return session_->groupKits(); }
    // "Select kits below": every kit folder at or below `folder`.
    bool selectKitsBelow(const QString& folder);
    // "Copy settings" of a kit, and "Paste settings…" into kits.
    bool copySettings(const QString& folder);
    bool hasCopiedSettings() const { return session_->hasCopied(); }
    bool pasteSettings(const QStringList& folders);
    // Puts back every kit a save of several kits changed (its run).
    bool restoreRun(const std::string& id);

    // Sizes and places the window so that, with `frame` around it, it lies
    // within `available` (a screen's free area); done once as it is shown.
    void fitInto(const QRect& available, const QMargins& frame);

signals:
    // A save that failed; the old file and the window are as they were.
    void saveFailed(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildMenus();
    void buildClientArea(const WindowServices& services);
    void buildTree();
    void showKitPreview(kitconfig::KitFolderKind kind, const QString& folder);
    QString selectedFolder() const;
    void lockEditing(const QString& why);
    bool refuseSave(const QString& reason);
    // The folder as the status strip names it: relative to the GDB folder.
    QString placeOf(const QString& folder) const;
    // Shows how an action of the session went: a save refused at once, or
    // a line in the status strip. True when it was done.
    bool showResult(const SessionResult& result);
    // Runs an action on many kits in the background, the panel held still
    // meanwhile; refused while other work runs.
    SessionResult inBackground(const QString& what, const std::function<SessionResult(WorkControl&)>& action);
    void shownChangedOnDisk();
    // The kit shown went from disk (renamed or removed) with unsaved edits:
    // they stay until the user says what becomes of them.
    void shownFolderGone(const QString& gone);
    // Saves the values shown into `folder` and shows it.
    bool saveInto(const QString& folder);
    void valuesEdited();
    void selectionSetChanged();
    void leaveGroup();
    bool saveGroup();
    // Shows kits read together.
    void showKits(KitsRead read, const QStringList& folders);
    // Reads the kits shown again after a write: the group selected, or the
    // one kit when it is among `written`.
    void rereadAfterWrite(const QStringList& written);

    ProgramFolders folders_;
    ScreenFit* fit_ = nullptr;
    QWidget* client_ = nullptr;
    widgets::FolderTree* tree_ = nullptr;
    KitPreview* preview_ = nullptr;
    QPushButton* save_ = nullptr;
    KitPanel* panel_ = nullptr;
    EnableSwitches* switches_ = nullptr;
    QAction* open_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* update_ = nullptr;
    QAction* about_ = nullptr;
    StatusStrip* strip_ = nullptr;
    FindPane* find_ = nullptr;
    ShownKitWatch* watch_ = nullptr;
    WorkRunner* work_ = nullptr;
    ProblemsLink* problems_ = nullptr;
    QAction* problemsAction_ = nullptr;
    std::array<QAction*, 3> undoItems_{};  // Edit: undo, redo, revert to saved
    PanelUndo* undo_ = nullptr;
    std::unique_ptr<KitSession> session_;
    QString startNote_;  // what the start did with a killed write, until the GDB shows
    bool modified_ = false;
    bool editable_ = false;
    UnsavedQuestion confirmLeave_;
    GoneQuestion confirmGone_;
    widgets::FolderChooser chooseSaveFolder_;
    QString shown_;                // the kit folder shown (one kit)
    QTimer* timer_ = nullptr;  // restores the GDB folder once, 10 ms after the start
    bool paintedOnce_ = false;
};

}  // namespace editor
