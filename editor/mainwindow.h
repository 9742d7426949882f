#pragma once
// The main window: the folder tree, the kit preview with its back-number
// glyph, the editing panel, "Save Changed", the menus and the status strip.

#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "kitconfig/kitfolder.h"
#include "kitconfig/kitgroup.h"
#include "kitconfig/transaction.h"
#include "widgets/widgets.h"

class QAction;
class QMenu;
class QLabel;
class QPushButton;

namespace editor {

class BackNumberGlyph;
class EnableSwitches;
class KitPanel;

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

// One kept version, as the restore dialog lists it.
struct VersionChoice {
    quint64 number;
    QString time;     // "2026-12-13 11:40:02"
    QString source;   // "editor save", "set collar=5", ...
    QStringList changedLines;  // against the file now: "-" now, "+" that version
};
// Picks the version to restore; nothing when the user cancels.
using VersionChooser = std::function<std::optional<quint64>(QWidget* parent, const QString& folder,
                                                            const QList<VersionChoice>& versions)>;
VersionChooser qtVersionDialog();

// Asks whether to overwrite a config.txt that changed on disk since it was
// read; true to overwrite.
using OverwriteQuestion = std::function<bool(QWidget* parent, const QString& message)>;
OverwriteQuestion qtOverwriteQuestion();

// Asks whether to put back every kit of a save of several kits; true to
// put them back.
using RunQuestion = std::function<bool(QWidget* parent, const QString& message)>;
RunQuestion qtRunQuestion();

// What "Paste settings…" offers: the kit copied from, how many kits it
// goes to, and the difference pasting the chosen groups makes in each kit
// (as unified diffs), worked out as the groups are ticked.
struct PasteOffer {
    QString source;
    int targets = 0;
    std::function<QString(const std::vector<kitconfig::SettingsGroup>&)> preview;
};
// Picks the groups of keys to paste; nothing when the user cancels.
using PasteChooser = std::function<std::optional<std::vector<kitconfig::SettingsGroup>>(QWidget* parent, const PasteOffer& offer)>;
PasteChooser qtPasteDialog();

// Asks whether to save although the old version cannot be kept in the
// history (the message says why); true to save without it.
using WithoutHistoryQuestion = std::function<bool(QWidget* parent, const QString& message)>;
WithoutHistoryQuestion qtWithoutHistoryQuestion();
// The question's text: why the old version of one kit (or of `kits`
// kits) cannot be kept.
QString withoutHistoryMessage(const QString& cause, int kits);

// What a save of several kits asks before it writes, when some kits are
// not simply edited in place: the kit folders that have no config.txt yet
// (`created`), and `preview`, the unified diff of each kit that gets a new
// file or is written whole from the template, with the reason.
struct GroupWriteOffer {
    QStringList created;
    QStringList fromTemplate;  // "uni/Club/p1: why"
    QString preview;
};
enum class GroupWriteAnswer { Write, LeaveOutCreated, Cancel };
using GroupWriteQuestion = std::function<GroupWriteAnswer(QWidget* parent, const GroupWriteOffer& offer)>;
GroupWriteQuestion qtGroupWriteQuestion();

struct WindowServices {
    widgets::ColourChooser chooseColour = widgets::qtColourDialog();
    OverwriteQuestion confirmOverwrite = qtOverwriteQuestion();
    WithoutHistoryQuestion confirmWithoutHistory = qtWithoutHistoryQuestion();
    VersionChooser chooseVersion = qtVersionDialog();
    RunQuestion confirmRun = qtRunQuestion();
    PasteChooser choosePaste = qtPasteDialog();
    GroupWriteQuestion confirmGroupWrite = qtGroupWriteQuestion();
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
    // The status strip's whole text (the label may show it shortened).
    const QString& statusText() const { return statusText_; }
    // The update check's own place in the strip, apart from the kit's.
    QLabel* updateLabel() const { return updateStatus_; }
    const QString& updateText() const { return updateText_; }
    const ProgramFolders& folders() const { return folders_; }

    // The hidden whole-text stores.
    const std::string& configText() const { return reader_.configBuffer; }  // For1
    const std::string& folderListing() const { return reader_.listing; }    // For2
    const std::string& saveText() const { return saveText_; }               // Fil1

    // Handlers, public so that scripts and tests can drive them directly.
    void folderSelected();
    bool saveChanged();

    // "Restore previous version…" for a kit folder: offers its kept
    // versions and puts the chosen one back. False when nothing was restored.
    bool restorePreviousVersion(const QString& folder);
    // The tree's context menu for a folder (built afresh each time).
    QMenu* folderMenu(const QString& folder);

    // Says in the status strip what just happened to the kit shown.
    void reportEvent(const QString& text);
    // Says how the update check goes: a message while it runs stays until
    // the answer; the answer stays for ten seconds.
    void reportUpdateCheck(const QString& text);
    // True while a value differs from what was read or saved for the folder.
    bool isModified() const { return modified_; }

    // Several kits at once. The panel shows what the selected kits share;
    // a save writes the rows changed to every one of them, all or nothing.
    void kitsSelected(const QStringList& folders);
    bool isGroup() const { return groupMode_; }
    const std::vector<kitconfig::GroupKit>& groupKits() const { return group_; }
    // "Select kits below": every kit folder at or below `folder`.
    bool selectKitsBelow(const QString& folder);
    // "Copy settings" of a kit, and "Paste settings…" into kits.
    bool copySettings(const QString& folder);
    bool hasCopiedSettings() const { return copied_.has_value(); }
    bool pasteSettings(const QStringList& folders);
    // Puts back every kit a save of several kits changed (its run).
    bool restoreRun(const std::string& id);

signals:
    // A save that failed; the old file and the window are as they were.
    void saveFailed(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startLogo();
    void buildMenus();
    void buildClientArea(const WindowServices& services);
    void showKitPreview(kitconfig::KitFolderKind kind, const QString& folder);
    QString selectedFolder() const;
    void lockEditing(const QString& why);
    bool refuseSave(const QString& reason);
    // Opens the kit folder below the GDB folder the tree shows, with no
    // link on the way.
    kitconfig::Outcome openKitBelowGdb(const QString& folder, kitconfig::KitTransaction& t) const;
    // The folder as the status strip names it: relative to the GDB folder.
    QString placeOf(const QString& folder) const;
    // What check finds in a kit's file: keys missing, and lines read
    // differently.
    void noteFindings(const std::string& configBytes);
    QString overwriteMessage(const QString& folder, const std::string& before, const std::string& now) const;
    void refreshStatus();
    void valuesEdited();
    std::string valueSnapshot();
    void selectionSetChanged();
    void leaveGroup();
    bool saveGroup();
    // Writes `valuesFor` each kit into every kit of `kits` (as read before),
    // as one run: asked about kits changed on disk, refused for kits that
    // cannot be reached, read or locked, all or nothing. `what` names the
    // save in the history and the status strip.
    // `templateBytes` is the template the texts are written from.
    bool writeKits(const std::vector<kitconfig::GroupKit>& kits,
                   const std::function<std::vector<kitconfig::KeyValue>(const kitconfig::GroupKit&)>& valuesFor, const QString& what,
                   const std::string& templateBytes);
    // Reads the template saves are written from: empty, or what is wrong
    // with it, naming it.
    QString readSaveTemplate(std::string& bytes) const;
    std::vector<kitconfig::KeyValue> changedGroupValues();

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
    OverwriteQuestion confirmOverwrite_;
    WithoutHistoryQuestion confirmWithoutHistory_;
    VersionChooser chooseVersion_;
    RunQuestion confirmRun_;
    PasteChooser choosePaste_;
    GroupWriteQuestion confirmGroupWrite_;
    std::vector<kitconfig::GroupKit> group_;  // the kits shown together, when several are selected
    bool groupMode_ = false;            // several folders selected (perhaps no kits among them)
    // What each row showed when the kits were read: their shared value, or
    // nothing where they differ.
    std::array<std::optional<std::string>, kitconfig::kKeyCount> groupShown_;
    std::optional<kitconfig::GroupKit> copied_;
    QString event_;            // what happened last, shown first in the status strip
    QString place_;            // the folder shown, relative to the GDB folder
    QLabel* updateStatus_ = nullptr;
    QLabel* credit_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    QString updateText_;
    QString statusText_;
    QStringList findings_;     // lines of the kit's config.txt read differently, with their line
    QStringList missing_;      // keys the kit's config.txt does not set
    std::string readValues_;   // the values as read or saved for this folder
    bool modified_ = false;
    bool editable_ = false;
    QTimer* timer_ = nullptr;  // Timer1: restores the GDB folder once, 10 ms after the start
    bool previewTaken_ = false;  // a folder selection has replaced the start-up logo
    bool paintedOnce_ = false;
    kitconfig::KitReaderState reader_;
    std::string saveText_;
};

}  // namespace editor
