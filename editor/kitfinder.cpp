/*
 * Keeps one in-memory list of the kit folders below a root and answers searches and the check of
 * all kits from it. A request goes through withKits, which runs it at once or queues it until a
 * worker has listed the folders; results return as signals on the window's thread. Two counters
 * make stale work drop out: generation_ tells a newer search or root, also to the file search on
 * its worker, and rootGeneration_ tells that the list was discarded. problemsOf needs no list and
 * reads its kit on the caller's thread.
 */
#include "editor/kitfinder.h"

#include <QFile>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "widgets/widgets.h"
#include "kitconfig/check.h"
#include "kitconfig/fieldreader.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/kitwalk.h"
#include "kitconfig/keytable.h"
#include "kitconfig/platform.h"
#include "kitconfig/text.h"

namespace editor {

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// A path the core gives, as Qt names it (not yet made safe to draw).
QString decodedPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }


// The findings of one kit, as `loomwright-kits check` reports them, each
// with the key it is about (none for a file left or one that cannot be
// read).
template <typename Each>
void checkKit(const std::string& path, std::string& bytes, Each each)
{
    const kitconfig::KitCheck c = kitconfig::checkKit(path, bytes);
    for (const std::string& stray : c.strays)
        each(0, kitconfig::printable(stray) + ": temporary file left by a save that was cut short; the next save removes it", nullptr);
    if (!c.reading) each(0, "cannot be read: " + kitconfig::printable(c.reading.cause), nullptr);
    for (const kitconfig::Finding& f : c.findings) each(int(f.line), kitconfig::printable(f.message), f.key);
}

}  // namespace

QList<KitProblem> problemsOf(const QString& folder, const QString& place)
{
    QList<KitProblem> problems;
    std::string bytes;
    checkKit(localPath(folder), bytes, [&](int line, const std::string& message, const kitconfig::KeyInfo* key) {
        problems.push_back({folder, place, line, QString::fromLocal8Bit(message.c_str()),
                            key ? QString::fromLatin1(key->key.data(), qsizetype(key->key.size())) : QString()});
    });
    return problems;
}

// The counter is shared, not a plain member, because a file search keeps its own reference and may
// read it after the finder is gone.
KitFinder::KitFinder(QObject* parent) : QObject(parent), generation_(std::make_shared<std::atomic<quint64>>(0))
{
    qRegisterMetaType<editor::KitProblem>();
    qRegisterMetaType<editor::KitProblems>();
}

// Makes a running file search stop at its next kit; nothing here waits for it.
KitFinder::~KitFinder() { ++*generation_; }

// Raising both counters makes a listing, check or file search under way drop its result. Requests
// still waiting go with the old root, whereas forgetKits keeps them.
void KitFinder::setRoot(const QString& root)
{
    root_ = root;
    ++rootGeneration_;
    ++*generation_;
    kits_.reset();
    waiting_.clear();
    listing_ = false;
}

void KitFinder::forgetKits()
{
    kits_.reset();
    ++rootGeneration_;
    // The old listing may still be running, but its handler will see the new rootGeneration_ and
    // return without touching this flag.
    listing_ = false;
    // A search or check waiting for the kits gets them listed anew.
    if (!waiting_.empty()) startListing();
}

// May call back before it returns, when the list is there; otherwise the listing's handler calls
// later. A listing under way is shared, not started twice.
void KitFinder::withKits(std::function<void(const Kits&)> then)
{
    if (kits_) {
        then(kits_);
        return;
    }
    waiting_.push_back(std::move(then));
    if (!listing_) startListing();
}

void KitFinder::startListing()
{
    if (root_.isEmpty()) return;
    listing_ = true;
    // Every kit folder of the GDB, once, on another core: its path as
    // shown, relative to the GDB, and folded for matching.
    auto* watcher = new QFutureWatcher<std::vector<Kit>>(this);
    const quint64 listed = rootGeneration_;
    connect(watcher, &QFutureWatcher<std::vector<Kit>>::finished, this, [this, watcher, listed] {
        watcher->deleteLater();
        if (listed != rootGeneration_) return;  // another GDB, or changed since
        listing_ = false;
        kits_ = std::make_shared<const std::vector<Kit>>(watcher->future().takeResult());
        // The queue is emptied before the callbacks run, so one that changes the root or queues a
        // request cannot disturb the loop.
        for (auto& then : std::exchange(waiting_, {})) then(kits_);
    });
    watcher->setFuture(QtConcurrent::run([root = localPath(root_)] {
        std::vector<Kit> kits;
        kitconfig::walkKitFolders(root, [&](const kitconfig::KitFolder& k) {
            kits.push_back({decodedPath(k.path), widgets::shownPath(decodedPath(k.relative)), k.path, kitconfig::foldForFind(k.relative)});
        }, {});
        return kits;
    }));
}

void KitFinder::search(const QString& text)
{
    // Raised before the text is looked at, so an empty or refused text stops the older search too.
    const quint64 generation = ++*generation_;
    if (text.trimmed().isEmpty()) {
        searching_ = false;
        emit found({}, {}, text);
        return;
    }
    kitconfig::FindQuery query;
    if (std::string why; !kitconfig::parseFindQuery({localPath(text)}, query, &why)) {
        searching_ = false;
        emit refused(QString::fromLocal8Bit(kitconfig::printable(why).c_str()));
        return;
    }
    searching_ = true;
    withKits([this, text, query, generation](const Kits& kits) {
        if (generation != *generation_) return;  // typed on since
        runSearch(text, query, kits);
    });
}

// How far work on another core has come, read by the window's thread.
struct KitFinder::Progress {
    std::atomic<int> done{0};
    int total = 0;
};

// The caller must delete the returned ticker when its work finishes, or progress() goes on for as
// long as the finder lives.
QTimer* KitFinder::reportProgress(const std::shared_ptr<Progress>& progress, int total)
{
    // Ten times a second, until the ticker is deleted.
    progress->total = total;
    auto* ticker = new QTimer(this);
    ticker->setInterval(100);
    connect(ticker, &QTimer::timeout, this, [this, progress] { emit this->progress(progress->done.load(), progress->total); });
    ticker->start();
    return ticker;
}

void KitFinder::runSearch(const QString& text, const kitconfig::FindQuery& query, const Kits& kits)
{
    if (!query.readsFiles()) {
        // Words alone: the names are in memory, matched here at once.
        QStringList folders, places;
        for (const Kit& k : *kits)
            if (kitconfig::matchesWords(query, k.folded)) {
                folders << k.folder;
                places << k.place;
            }
        // Cleared before the signal, so a slot that asks searching() or starts a new search finds
        // the state settled.
        searching_ = false;
        emit found(folders, places, text);
        return;
    }
    // Terms that read the files: on another core, stopped by a newer search.
    auto progress = std::make_shared<Progress>();
    QTimer* ticker = reportProgress(progress, int(kits->size()));
    auto* watcher = new QFutureWatcher<std::vector<std::size_t>>(this);
    const quint64 generation = *generation_;
    connect(watcher, &QFutureWatcher<std::vector<std::size_t>>::finished, this, [this, watcher, ticker, kits, text, generation] {
        watcher->deleteLater();
        ticker->deleteLater();
        if (generation != *generation_) return;
        QStringList folders, places;
        for (std::size_t i : watcher->future().takeResult()) {
            folders << (*kits)[i].folder;
            places << (*kits)[i].place;
        }
        searching_ = false;
        emit found(folders, places, text);
    });
    watcher->setFuture(QtConcurrent::run([kits, query, progress, generation, current = generation_] {
        std::vector<std::size_t> hits;
        std::string bytes;
        for (std::size_t i = 0; i < kits->size(); ++i) {
            if (*current != generation) return hits;
            // Counts the kits already done: while the 51st is being handled, done is 50.
            progress->done.store(int(i));
            const Kit& k = (*kits)[i];
            // Words need only the name in memory, so trying them first spares reading files of
            // kits they rule out.
            if (!kitconfig::matchesWords(query, k.folded)) continue;
            const kitconfig::Outcome o = kitconfig::readKitConfig(k.path, bytes);
            if (!o && o.code != kitconfig::Outcome::Missing) continue;  // unreadable: no value read
            // A kit without the file is matched as an empty one; the buffer could otherwise still
            // hold the previous kit's text.
            if (!o) bytes.clear();
            if (kitconfig::matchesFile(query, bytes)) hits.push_back(i);
        }
        return hits;
    }));
}

// No newer request stops this: the task goes through all the kits, and its result is dropped at
// the end if the list was discarded meanwhile.
void KitFinder::checkAll()
{
    withKits([this](const Kits& kits) {
        auto progress = std::make_shared<Progress>();
        QTimer* ticker = reportProgress(progress, int(kits->size()));
        auto* watcher = new QFutureWatcher<QList<KitProblems>>(this);
        const quint64 listed = rootGeneration_;
        connect(watcher, &QFutureWatcher<QList<KitProblems>>::finished, this, [this, watcher, ticker, listed, count = int(kits->size())] {
            watcher->deleteLater();
            ticker->deleteLater();
            if (listed == rootGeneration_) emit problemsFound(watcher->future().takeResult(), count);
        });
        // What `loomwright-kits check` reports, counted kit by kit.
        watcher->setFuture(QtConcurrent::run([kits, progress] {
            QList<KitProblems> found;
            std::string bytes;
            for (std::size_t i = 0; i < kits->size(); ++i) {
                progress->done.store(int(i));
                const Kit& k = (*kits)[i];
                KitProblems p{k.folder, k.place, 0, {}};
                checkKit(k.path, bytes, [&](int line, const std::string& message, const kitconfig::KeyInfo*) {
                    // The first message is kept and the others only counted. The line goes in
                    // before the message, so a percent sign in the message is not taken for a
                    // place marker.
                    if (p.count++ == 0) p.first = QStringLiteral("config.txt:%1: %2").arg(line).arg(QString::fromLocal8Bit(message.c_str()));
                });
                if (p.count > 0) found.push_back(std::move(p));
            }
            return found;
        }));
    });
}

}  // namespace editor
