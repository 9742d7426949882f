#pragma once
// The status strip along the window's foot: what just happened to the kit
// shown, the folder, what its file holds, the update check's words in the
// credit's place, and, while work on many kits runs, how far it has come
// with a bar and Cancel.

#include <QObject>
#include <QString>
#include <QStringList>

#include "editor/work.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace editor {

// What the strip reports: a note, or a failure, which stays ahead of
// "Modified" and takes more of the strip.
enum class EventKind { Note, Failure };

class StatusStrip : public QObject {
    Q_OBJECT
public:
    // Places its labels and buttons on `client`, along its foot.
    explicit StatusStrip(QWidget* client);

    // What just happened.
    void report(const QString& text, EventKind kind = EventKind::Note);
    // What the strip says of the kit shown.
    void setModified(bool modified);
    void setPlace(const QString& place);
    // Lines read differently (or kits that cannot be read), and keys missing.
    void setFindings(const QStringList& findings, const QStringList& missing = {});
    void setPictureNote(const QString& note);
    void setChangedOnDisk(bool changed);
    // No kit shown: no place, findings, picture note or change on disk.
    void clearKit();

    // The update check's words; `running` keeps them until it answers, an
    // answer stays ten seconds.
    void reportUpdateCheck(const QString& text, bool running = false);

    // Shows `work` as it runs; its Cancel (and Esc in `window` while it
    // runs) stops it.
    void follow(WorkRunner& work, QWidget* window);
    // Work on many kits: shown at once, then as it goes, until it ends.
    void showWork(const QString& what, WorkControl::Phase phase, qulonglong done, qulonglong total);
    void endWork();
    // A word said while work runs: what was held back, and why.
    void noteDuringWork(const QString& text);
    // True, and said, when the work followed is under way: `what` is held
    // ("not saved: wait for it to end, or Cancel it").
    bool heldByWork(const QString& what);

    QLabel* label() const { return status_; }
    QPushButton* detailsButton() const { return details_; }
    // The Details box, as its button opens it: the whole text, wrapped.
    QDialog* showDetails();
    QLabel* updateLabel() const { return updateStatus_; }
    QProgressBar* progressBar()
    {
        makeWorkControls();
        return progress_;
    }
    QPushButton* cancelButton()
    {
        makeWorkControls();
        return cancel_;
    }
    const QString& text() const { return text_; }
    const QString& details() const { return detailsText_; }
    const QString& updateText() const { return updateText_; }
    bool updateTextKept() const;
    bool changedOnDisk() const { return changedOnDisk_; }
    const QStringList& findings() const { return findings_; }

signals:
    // Cancel was pressed while work runs.
    void cancelRequested();

private:
    void refresh();
    void makeWorkControls();

    QWidget* client_;
    QLabel* status_ = nullptr;
    QPushButton* details_ = nullptr;
    QLabel* credit_ = nullptr;
    QLabel* updateStatus_ = nullptr;
    const WorkRunner* work_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString event_;
    EventKind kind_ = EventKind::Note;
    bool modified_ = false;
    QString place_;
    QStringList findings_;
    QStringList missing_;
    QString pictureNote_;
    bool changedOnDisk_ = false;
    QString text_;
    QString detailsText_;
    QString updateText_;
    QString workText_;  // the work under way, while it runs
    QString workNote_;  // what was held back meanwhile
};

}  // namespace editor
