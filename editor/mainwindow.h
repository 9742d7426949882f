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
#include "editor/kitsession.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/kitgroup.h"
#include "widgets/widgets.h"

class QAction;
class QFileSystemWatcher;
class QLineEdit;
class QListView;
class QStringListModel;
class QMenu;
class QLabel;
class QPushButton;

namespace editor {

class BackNumberGlyph;
class EnableSwitches;
class KitFinder;
class KitPanel;
class ProblemsPanel;

// The program's two folders, each ending in a separator.
struct ProgramFolders {
    QString appFolder;     // the executable's folder
    QString tempFolder;    // appFolder + "Temp/", or the installed data folder
    QString settingsFile;  // setting.ini beside the program, or per user
    bool dataFound = true; // the Temp folder (or the installed one) exists
    QString historyFolder; // earlier versions of saved config.txt files; empty: none kept
};

// The program's own font of the Chinese menu captions' glyphs.
inline constexpr char kCaptionFamily[] = "Loomwright Captions";
// Registers that font from the program's resources, once; false if it
// could not be (the captions then come from whatever system font has their
// glyphs).
bool registerCaptionFont();

struct WindowServices {
    widgets::ColourChooser chooseColour = widgets::qtColourDialog();
    OverwriteQuestion confirmOverwrite = qtOverwriteQuestion();
    WithoutHistoryQuestion confirmWithoutHistory = qtWithoutHistoryQuestion();
    VersionChooser chooseVersion = qtVersionDialog();
    RunQuestion confirmRun = qtRunQuestion();
    PasteChooser choosePaste = qtPasteDialog();
    GroupWriteQuestion confirmGroupWrite = qtGroupWriteQuestion();
    UnsavedQuestion confirmLeave = qtUnsavedQuestion();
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
    widgets::AlphaImage* preview() const { return preview_; }
    widgets::AlphaImage* glyph() const { return glyph_; }
    QPushButton* saveButton() const { return save_; }
    QTimer* settingsTimer() const { return timer_; }
    QAction* openAction() const { return open_; }
    QAction* exitAction() const { return exit_; }
    QAction* updateAction() const { return update_; }
    QAction* aboutAction() const { return about_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* detailsButton() const { return details_; }
    // Everything the strip says, behind Details: the strip's text, then each
    // key missing and each line read differently.
    const QString& statusDetails() const { return statusDetails_; }
    // The status strip's whole text (the label may show it shortened).
    const QString& statusText() const { return statusText_; }
    // The update check's own place in the strip, apart from the kit's.
    QLabel* updateLabel() const { return updateStatus_; }
    const QString& updateText() const { return updateText_; }
    // Whether the update check's words stay until it answers (it runs),
    // rather than going after a while.
    bool updateTextKept() const { return !updateText_.isEmpty() && !(updateTimer_ && updateTimer_->isActive()); }
    const ProgramFolders& folders() const { return folders_; }

    // The find field above the tree, the kits it finds (shown over the
    // tree while it holds text) and what it says of the search.
    QLineEdit* findField() const { return findField_; }
    QListView* findResults() const { return findResults_; }
    QLabel* findStatus() const { return findStatus_; }
    const QStringList& foundFolders() const { return foundFolders_; }
    KitFinder& finder() { return *finder_; }
    // Shows the kit found at `row` as a click in the tree does.
    void openFound(int row);
    // The problems list (made when first shown), and its menu item.
    ProblemsPanel* showProblems();
    QAction* problemsAction() const { return problemsAction_; }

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
    // What the status strip reports: a note, or a failure, which stays
    // ahead of "Modified" and takes more of the strip.
    enum class EventKind { Note, Failure };
    void reportEvent(const QString& text, EventKind kind = EventKind::Note);
    // Says how the update check goes: a message while it runs stays until
    // the answer; the answer stays for ten seconds.
    // The update check's words; `running` keeps them until it answers.
    void reportUpdateCheck(const QString& text, bool running = false);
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
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startLogo();
    void buildMenus();
    void buildClientArea(const WindowServices& services);
    void showKitPreview(kitconfig::KitFolderKind kind, const QString& folder);
    QString selectedFolder() const;
    void lockEditing(const QString& why);
    bool refuseSave(const QString& reason);
    // The folder as the status strip names it: relative to the GDB folder.
    QString placeOf(const QString& folder) const;
    // Shows how an action of the session went: a save refused at once, or
    // a line in the status strip. True when it was done.
    bool showResult(const SessionResult& result);
    void refreshStatus();
    // Watches the kit shown (its folder and config.txt) for changes made by
    // other programs; an empty folder: none.
    void watchShown(const QString& folder);
    void shownChangedOnDisk();
    void runFind(const QString& text);
    void endFind();
    void showFound(const QStringList& folders, const QStringList& places, const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // `chrome`: the height the window gives its menu bar, when known.
    void measureWhole(int chrome = -1);
    bool fitted_ = false;  // placed within the screen once shown
    QSize whole_;          // the window that shows every control unscrolled
    void valuesEdited();
    void selectionSetChanged();
    void leaveGroup();
    bool saveGroup();
    // Reads the kits shown again after a write: the group selected, or the
    // one kit when it is among `written`.
    void rereadAfterWrite(const QStringList& written);

    ProgramFolders folders_;
    QWidget* client_ = nullptr;
    widgets::FolderTree* tree_ = nullptr;
    widgets::AlphaImage* preview_ = nullptr;
    widgets::AlphaImage* glyph_ = nullptr;
    QPushButton* save_ = nullptr;
    KitPanel* panel_ = nullptr;
    EnableSwitches* switches_ = nullptr;
    BackNumberGlyph* glyphSteps_ = nullptr;
    QAction* open_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* update_ = nullptr;
    QAction* about_ = nullptr;
    QLabel* status_ = nullptr;  // what happened, in the status strip's middle
    QPushButton* details_ = nullptr;  // the strip's whole text, when it is cut
    QString statusDetails_;
    bool changedOnDisk_ = false;
    QFileSystemWatcher* kitWatch_ = nullptr;
    QTimer* diskCheck_ = nullptr;  // gathers a burst of changes into one look
    QTimer* kitPoll_ = nullptr;    // Windows: looks at the shown config.txt now and then
    QString polledStamp_;
    QLineEdit* findField_ = nullptr;
    QListView* findResults_ = nullptr;
    QStringListModel* findModel_ = nullptr;
    QLabel* findStatus_ = nullptr;
    QStringList foundFolders_;
    KitFinder* finder_ = nullptr;
    ProblemsPanel* problems_ = nullptr;
    QAction* problemsAction_ = nullptr;
    QTimer* problemsAgain_ = nullptr;  // checks again a moment after files change  // the kit shown, with edits, changed on disk since it was read
    std::unique_ptr<KitSession> session_;
    QString event_;            // what happened last, shown first in the status strip
    EventKind eventKind_ = EventKind::Note;
    QString place_;            // the folder shown, relative to the GDB folder
    QStringList findings_;     // shown in the strip's tip: lines read differently, or kits that cannot be read
    QStringList missing_;      // keys the kit's config.txt does not set
    QString pictureNote_;      // why the kit's picture cannot be shown
    QLabel* updateStatus_ = nullptr;
    QLabel* credit_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    QString updateText_;
    QString statusText_;
    bool modified_ = false;
    bool editable_ = false;
    UnsavedQuestion confirmLeave_;
    QString shown_;                // the kit folder shown (one kit)
    QTimer* timer_ = nullptr;  // restores the GDB folder once, 10 ms after the start
    bool previewTaken_ = false;  // a folder selection has replaced the start-up logo
    bool paintedOnce_ = false;
};

}  // namespace editor
