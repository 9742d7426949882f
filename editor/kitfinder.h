#pragma once
// Finding kits and their problems for the window, with no widget in it: the
// kit folders below the GDB shown are listed once, on another core, and
// matched against what the user types; terms that need the kits' files
// (collar=5, missing:sleeve) and the problems of every kit are worked out
// on another core too, in steps, so the window never waits.

#include <QObject>
#include <QStringList>

class QTimer;

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kitconfig/find.h"

namespace editor {

// One finding of a kit's config.txt, as the problems list shows it.
struct KitProblem {
    QString folder;    // the kit folder
    QString place;     // relative to the GDB
    int line = 0;      // 0: a key that is missing
    QString message;
    QString key;       // the key the finding is about, when it names one
};

// A kit with problems, as the whole GDB's check lists it: how many, and
// the first. Its findings are read again when they are looked at, so a GDB
// of many sparse files costs no memory for them.
struct KitProblems {
    QString folder;
    QString place;
    int count = 0;
    QString first;
};

// Every finding of one kit, read now.
QList<KitProblem> problemsOf(const QString& folder, const QString& place);

class KitFinder : public QObject {
    Q_OBJECT
public:
    explicit KitFinder(QObject* parent = nullptr);
    ~KitFinder() override;

    // The GDB folder searched; empty: none. Forgets the kits listed.
    void setRoot(const QString& root);
    // The kit folders changed on disk: they are listed again at the next search.
    void forgetKits();

    // Finds the kits matching `text`: found() follows, at once for words
    // alone once the kits are listed, else when the files have been read.
    // An empty text finds nothing and stops a search under way.
    void search(const QString& text);
    bool searching() const { return searching_; }

    // Checks every kit's config.txt; problemsFound() follows.
    void checkAll();

signals:
    // The kit folders found (full paths) and how the list names them.
    void found(const QStringList& folders, const QStringList& places, const QString& text);
    // The text cannot be searched for (a term with a key or value not allowed).
    void refused(const QString& why);
    // How far a search or the check has come.
    void progress(int done, int total);
    void problemsFound(const QList<editor::KitProblems>& kitsWithProblems, int kits);

private:
    struct Kit {
        QString folder;
        QString place;
        std::string path;    // local bytes
        std::string folded;  // the relative path, folded for matching
    };
    using Kits = std::shared_ptr<const std::vector<Kit>>;
    void withKits(std::function<void(const Kits&)> then);
    void startListing();
    struct Progress;
    QTimer* reportProgress(const std::shared_ptr<Progress>& progress, int total);
    void runSearch(const QString& text, const kitconfig::FindQuery& query, const Kits& kits);

    QString root_;
    Kits kits_;
    std::vector<std::function<void(const Kits&)>> waiting_;  // for the kits being listed
    bool listing_ = false;
    std::shared_ptr<std::atomic<quint64>> generation_;  // a newer search or root stops older work
    quint64 rootGeneration_ = 0;
    bool searching_ = false;
};

}  // namespace editor

Q_DECLARE_METATYPE(editor::KitProblem)
Q_DECLARE_METATYPE(editor::KitProblems)
