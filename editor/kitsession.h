#pragma once
// The editing session: what the editor has read and what it writes, with no
// widget in it. It reads the kit selected into the fields (the window's
// panel, or plain memory in the tests), reads several kits together, keeps
// the settings copied, and makes every save, paste and restore, asking its
// questions through functions it is given. Each action answers with its
// Outcome and the text the window shows.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kitconfig/fields.h"
#include "kitconfig/history.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/kitgroup.h"
#include "kitconfig/outcome.h"
#include "kitconfig/transaction.h"

namespace editor {

class WorkControl;

// One kept version, as the restore question lists it.
struct VersionChoice {
    quint64 number;
    QString time;     // "2026-12-13 11:40:02"
    QString source;   // "editor save", "set collar=5", ...
    QStringList changedLines;  // against the file now: "-" now, "+" that version
};

// What "Paste settings…" offers: the kit copied from, how many kits it
// goes to, and the difference pasting the chosen groups makes in each kit
// (as unified diffs), worked out as the groups are ticked.
struct PasteOffer {
    QString source;
    int targets = 0;
    std::function<QString(const std::vector<kitconfig::SettingsGroup>&)> preview;
};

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

// The session's questions to the user. One not given answers no (Cancel).
struct SessionQuestions {
    // Overwrite a config.txt (or several) changed on disk since it was read?
    std::function<bool(const QString& message)> overwrite;
    // Save although the old version cannot be kept (the message says why)?
    std::function<bool(const QString& message)> withoutHistory;
    // Put back every kit of a save of several kits?
    std::function<bool(const QString& message)> restoreRun;
    // Which kept version of the folder to restore; nothing: none.
    std::function<std::optional<quint64>(const QString& folder, const QList<VersionChoice>& versions)> version;
    // Which groups of settings to paste; nothing: cancelled.
    std::function<std::optional<std::vector<kitconfig::SettingsGroup>>(const PasteOffer& offer)> paste;
    // New files and whole rewrites in a save of several kits.
    std::function<GroupWriteAnswer(const GroupWriteOffer& offer)> groupWrite;
};

// The question's text: why the old version of one kit (or of `kits`
// kits) cannot be kept.
QString withoutHistoryMessage(const QString& cause, int kits);

// How an action of the session went, and what to say of it.
struct [[nodiscard]] SessionResult {
    kitconfig::Outcome outcome;
    QString text;              // for the status strip
    bool saveRefused = false;  // a save that failed for a reason to show at once (not a choice)
    explicit operator bool() const { return static_cast<bool>(outcome); }
};

// What several kits read together show: for each row, the value they
// share, or the values they hold with how many kits hold each.
struct GroupRead {
    std::size_t folders = 0;     // folders selected
    std::size_t notKits = 0;     // folders with no kit, left out
    QStringList unreadable;      // "place: cause" of kits whose config.txt cannot be read
    std::array<QStringList, kitconfig::kKeyCount> differing;  // empty where the kits share the value
    const kitconfig::GroupKit* shown = nullptr;  // the kit whose picture shows
};

// Kits read together, before they are shown (on any thread).
struct KitsRead {
    std::vector<kitconfig::GroupKit> kits;  // the kits, and folders whose config.txt cannot be read
    std::size_t folders = 0;                 // folders selected
    std::size_t notKits = 0;                 // folders with no kit, left out
    QStringList unreadable;                  // "place: cause"
    bool cancelled = false;                  // stopped before every folder was read
};

class KitSession {
public:
    // `fields` is where the kit read is shown and what a Save writes.
    // `historyFolder`: where replaced versions are kept (empty: nowhere);
    // `templatePath`: the template saves are written from; `gdbRoot` gives
    // the GDB folder shown, below which every write must stay.
    KitSession(kitconfig::KitFields& fields, QString historyFolder, QString templatePath, std::function<QString()> gdbRoot,
               SessionQuestions questions);

    // ---- One kit
    // Reads the folder into the fields, its switches as its file holds them.
    kitconfig::KitFolderKind select(const QString& folder);
    // Whatever was read last: config.txt's bytes, stamp and any problem.
    const kitconfig::KitReaderState& reader() const { return reader_; }
    // Lines of the file read last that check finds fault with ("line N: …"),
    // and the keys it does not set.
    const QStringList& findings() const { return findings_; }
    const QStringList& missing() const { return missing_; }
    // The text of the last save.
    const std::string& savedText() const { return saved_; }
    // Takes the fields as they are now as the values read or saved.
    void takeValuesAsRead();
    // True while a value differs from what was read or saved.
    bool valuesChanged();
    // Saves the fields, whole from the template, into `folder`.
    SessionResult save(const QString& folder);
    // Puts back a kept version of `folder`, chosen through the question.
    SessionResult restore(const QString& folder);
    // Where the kit folder read last is now, when it was renamed within the
    // folder that held it (the same folder on disk under another name);
    // empty when it is not found there.
    QString movedTo(const QString& gone) const;
    // What kind of kit folder `folder` is now, by its files.
    kitconfig::KitFolderKind kindOf(const QString& folder) const;
    // Whether config.txt in `folder` (the kit read last) is not what was
    // read or saved: other bytes, gone, or there now where none was.
    bool changedSinceRead(const QString& folder) const;

    // ---- Several kits
    // Reads the kits among `folders` together; the fields show what they
    // share (the rows where they differ are left for the caller to mark).
    GroupRead selectKits(const QStringList& folders) { return showKits(readKits(folders)); }
    // The same in two steps: reading the kits, which touches no field and
    // may run on any thread (`work`: its progress and cancel), then showing
    // them, on the fields' own thread.
    KitsRead readKits(const QStringList& folders, WorkControl* work = nullptr) const;
    GroupRead showKits(KitsRead read);
    void leaveGroup();
    bool isGroup() const { return group_.has_value(); }
    const std::vector<kitconfig::GroupKit>& groupKits() const;
    // Whether the row differs from what the kits showed when read.
    // `undecided`: a row where the kits differ that was not set since.
    bool rowChanged(const kitconfig::KeyInfo& key, bool undecided);
    // Writes `values` (the rows changed) into every kit read together.
    // Like paste() and restoreRun(), it touches no field, so it may run on
    // a thread of its own, reporting to `work` and stopping (rolled back
    // whole) when `work` is cancelled; the questions are then asked from
    // that thread.
    SessionResult saveGroup(const std::vector<kitconfig::KeyValue>& values, WorkControl* work = nullptr);
    // "Copy settings" of a kit, and "Paste settings…" into kits.
    SessionResult copy(const QString& folder);
    bool hasCopied() const { return copied_.has_value(); }
    SessionResult paste(const QStringList& folders, WorkControl* work = nullptr);
    // Puts back every kit a save of several kits changed (its run).
    SessionResult restoreRun(const std::string& id, QStringList* folders = nullptr, WorkControl* work = nullptr);

    // The folder as messages name it: relative to the GDB folder.
    QString placeOf(const QString& folder) const;

    // Writes that were killed, rolled back (or named when they cannot be),
    // as the strip says it: a line for each, then one for each kit left.
    QStringList recoverInterrupted() const;
    // Whether versions can be kept at all (there is a folder for them).
    bool keepsHistory() const { return !historyFolder_.isEmpty(); }
    // The versions kept of a kit folder, newest first.
    std::vector<kitconfig::history::Version> versionsOf(const QString& folder) const;
    // How many kits a save of several kits (a run) changed and still has.
    std::size_t kitsOfRun(const std::string& id) const;
    // The kit folders at and below `folder`, in the tree's order (`work`:
    // how many found so far).
    QStringList kitsBelow(const QString& folder, WorkControl* work = nullptr) const;

private:
    kitconfig::Outcome openBelowGdb(const QString& folder, kitconfig::KitTransaction& t) const;
    QString readTemplate(std::string& bytes) const;
    // config.txt of a kit as the previews name it: relative to the GDB.
    std::string configShown(const std::string& folder) const;
    void noteFindings(const std::string& configBytes);
    std::string snapshot();
    SessionResult writeKits(const std::vector<kitconfig::GroupKit>& kits, const std::vector<kitconfig::KeyValue>& values,
                            const QString& what, const std::string& templateBytes, WorkControl* work);

    kitconfig::KitFields& fields_;
    QString historyFolder_;
    QString templatePath_;
    std::function<QString()> gdbRoot_;
    SessionQuestions ask_;
    kitconfig::KitReaderState reader_;
    std::string readIdentity_;  // the folder read last, as its system names it
    std::string saved_;
    std::string readValues_;   // the values as read or saved, one after another
    QStringList findings_;
    QStringList missing_;
    // The kits read together, when several folders are selected.
    std::optional<std::vector<kitconfig::GroupKit>> group_;
    // What each row showed when the kits were read: their shared value, or
    // nothing where they differ.
    std::array<std::optional<std::string>, kitconfig::kKeyCount> groupShown_;
    std::optional<kitconfig::GroupKit> copied_;
};

// "1 kit", "6 kits"; "1 folder", ...
QString counted(std::size_t n, const char* one, const char* many);
// The first dozen names, one a line, and how many more.
QString firstNames(const QStringList& names);

// A cause as the window says it, Busy in one wording: of the kit shown
// ("the kit is busy: …"), or after a kit's name ("busy: …").
enum class CauseOf { TheKitShown, KitNamed };
QString causeText(const kitconfig::Outcome& o, CauseOf of = CauseOf::KitNamed);

}  // namespace editor
