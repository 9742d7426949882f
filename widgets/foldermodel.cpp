#include "widgets/foldermodel.h"
#include "widgets/shownname.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QStyle>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <string>
#include <string_view>

#include "kitconfig/kitfolder.h"
#include "kitconfig/names.h"
#include "kitconfig/platform.h"

namespace widgets {

namespace {

// Watching costs one kernel watch per folder; the tree watches at most this
// many opened folders, so a huge GDB cannot use up the system's watches.
constexpr int kMaxWatched = 1000;
// How long after a folder's rows are shown its sub-folders are looked into.
constexpr int kHintDelayMs = 50;
#ifdef Q_OS_WIN
constexpr bool kWatchLeaves = false;
#else
constexpr bool kWatchLeaves = true;
#endif

bool naturalLess(const QString& a, const QString& b)
{
    return kitconfig::naturalLess(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString());
}

}  // namespace

struct FolderModel::Node {
    enum class State { Unlisted, Listing, Listed };
    quint64 id = 0;
    QString name;
    QString path;
    Node* parent = nullptr;
    int row = 0;
    State state = State::Unlisted;
    bool mayHaveChildren = true;  // until listed: what the parent's listing saw
    bool viaLink = false;         // the folder is a link or lies below one: never saved to
    std::vector<std::unique_ptr<Node>> children;
};

FolderModel::FolderModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

FolderModel::~FolderModel() = default;

FolderModel::Listing FolderModel::listSubFolders(const QString& path, bool withHints, const std::atomic<quint64>* generation,
                                                quint64 startedIn)
{
    // Sorted on byte keys, which costs far less than comparing QStrings
    // character by character.
    struct Entry {
        std::string key;
        SubFolder folder;
    };
    const std::string dir = QFile::encodeName(path).toStdString();
    std::vector<kitconfig::os::FolderEntry> listed;
    if (!kitconfig::os::listFolder(dir, listed, withHints)) listed.clear();  // unlistable: shown empty
    std::vector<Entry> entries;
    for (kitconfig::os::FolderEntry& e : listed) {
        // A tree that shows another root by now needs none of this.
        if (generation && generation->load(std::memory_order_relaxed) != startedIn) return {};
        if (e.name[0] == '.' || e.kind != kitconfig::os::FolderEntry::Folder) continue;
        bool sub = !withHints || e.hasSubFolders == 1;
        if (withHints && e.hasSubFolders < 0) {
            // The file system keeps no count: a look inside, here on the
            // worker thread, tells.
            std::vector<kitconfig::os::FolderEntry> inside;
            if (!kitconfig::os::listFolder(kitconfig::joinPath(dir, e.name), inside)) inside.clear();
            sub = std::any_of(inside.begin(), inside.end(), [](const kitconfig::os::FolderEntry& i) {
                return i.name[0] != '.' && i.kind == kitconfig::os::FolderEntry::Folder;
            });
        }
        entries.push_back({e.name, {QFile::decodeName(QByteArray::fromStdString(e.name)), sub, e.link}});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return kitconfig::naturalLess(a.key, b.key); });
    Listing listing;
    listing.reserve(qsizetype(entries.size()));
    for (Entry& e : entries) listing << std::move(e.folder);
    return listing;
}

void FolderModel::recheck(const QModelIndex& index)
{
    Node* n = nodeOf(index);
    if (!n || n->state != Node::State::Unlisted || n->mayHaveChildren) return;
    // One folder's names: cheap enough to look on the window's thread.
    std::vector<kitconfig::os::FolderEntry> entries;
    if (!kitconfig::os::listFolder(QFile::encodeName(n->path).toStdString(), entries)) entries.clear();
    const bool sub = std::any_of(entries.begin(), entries.end(), [](const kitconfig::os::FolderEntry& e) {
        return e.name[0] != '.' && e.kind == kitconfig::os::FolderEntry::Folder;
    });
    if (!sub) return;
    emit layoutAboutToBeChanged();
    n->mayHaveChildren = true;
    emit layoutChanged();
}

void FolderModel::setRootFolder(const QString& path)
{
    beginResetModel();
    ++generation_;
    if (watcher_)
        for (const QString& p : watcher_->directories()) watcher_->removePath(p);
    nodes_.clear();
    listed_.clear();
    top_.reset();
    leaves_.clear();
    root_ = nullptr;
    if (!path.isEmpty()) {
        top_ = std::make_unique<Node>();
        top_->state = Node::State::Listed;
        const QString clean = QDir::cleanPath(path);
        const QString name = clean == QStringLiteral("/") ? clean : clean.section(u'/', -1);
        top_->children.push_back(std::make_unique<Node>());
        root_ = top_->children.front().get();
        root_->id = nextId_++;
        root_->path = clean;
        root_->name = name;
        root_->parent = top_.get();
        nodes_[root_->id] = root_;
    }
    endResetModel();
}


FolderModel::Node* FolderModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid()) return top_.get();
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex FolderModel::indexOfNode(Node* node) const
{
    if (!node || node == top_.get()) return {};
    return createIndex(node->row, 0, node);
}

QString FolderModel::filePath(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    return n ? n->path : QString();
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    if (!p || column != 0 || row < 0 || row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[std::size_t(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    return indexOfNode(nodeOf(child)->parent);
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    return p ? int(p->children.size()) : 0;
}

int FolderModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    const Node* n = nodeOf(index);
    if (!index.isValid() || !n) return {};
    if (role == Qt::DisplayRole) return shownName(n->name);
    if (role == Qt::ToolTipRole) {
        if (!n->viaLink) return shownPath(n->path);
        return QStringLiteral("%1\nA link (or below one): its kits are shown, but never saved to").arg(shownPath(n->path));
    }
    if (role == Qt::DecorationRole) {
        if (n->viaLink) {
            if (linkIcon_.isNull()) linkIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon);
            return linkIcon_;
        }
        // Looked up when the tree first shows a row, not while the window
        // starts: finding the icon theme takes a few milliseconds.
        if (folderIcon_.isNull()) folderIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return folderIcon_;
    }
    return {};
}

bool FolderModel::hasChildren(const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    if (!p) return false;
    // Until a folder has been listed, its parent's listing tells.
    return p->state != Node::State::Listed ? p->mayHaveChildren : !p->children.empty();
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    return p && p->state == Node::State::Unlisted;
}

void FolderModel::fetchMore(const QModelIndex& parent)
{
    if (Node* p = nodeOf(parent); p && p->state == Node::State::Unlisted) startListing(p);
}

void FolderModel::startListing(Node* node)
{
    if (node->state == Node::State::Unlisted) node->state = Node::State::Listing;
    const quint64 id = node->id;
    auto* watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcher<Listing>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        const auto it = nodes_.find(id);
        if (it == nodes_.end()) return;
        applyListing(it->second, watcher->result(), false);
        // Then, still off the window's thread, which of those folders hold
        // folders: the rows show at once, the needless expand marks go a
        // moment later. That look costs a file status per folder, so it
        // waits until the window has drawn the rows rather than compete
        // with drawing them on a small machine.
        const quint64 generation = generation_.load();
        QTimer::singleShot(kHintDelayMs, this, [this, id, generation] {
            const auto node = nodes_.find(id);
            if (node == nodes_.end() || generation != generation_.load()) return;
            auto* hints = new QFutureWatcher<Listing>(this);
            connect(hints, &QFutureWatcher<Listing>::finished, this, [this, hints, id, generation] {
                hints->deleteLater();
                const auto listed = nodes_.find(id);
                if (listed != nodes_.end() && generation == generation_.load()) applyListing(listed->second, hints->result(), true);
            });
            hints->setFuture(QtConcurrent::run([path = node->second->path, this, generation] {
                return listSubFolders(path, true, &generation_, generation);
            }));
        });
    });
    watcher->setFuture(QtConcurrent::run([path = node->path] { return listSubFolders(path, false); }));
}

std::unique_ptr<FolderModel::Node> FolderModel::makeChild(Node* parent, const SubFolder& folder)
{
    auto child = std::make_unique<Node>();
    child->id = nextId_++;
    child->name = folder.name;
    child->path = parent->path == QStringLiteral("/") ? u'/' + folder.name : parent->path + u'/' + folder.name;
    child->parent = parent;
    child->mayHaveChildren = folder.hasSubFolders;
    child->viaLink = folder.link || parent->viaLink;
    nodes_[child->id] = child.get();
    return child;
}

void FolderModel::applyListing(Node* node, const Listing& listing, bool hinted)
{
    const QModelIndex parentIndex = indexOfNode(node);
    const bool first = node->state != Node::State::Listed;
    node->state = Node::State::Listed;

    if (first && node->children.empty()) {
        if (!listing.isEmpty()) {
            beginInsertRows(parentIndex, 0, int(listing.size()) - 1);
            node->children.reserve(std::size_t(listing.size()));
            for (const SubFolder& f : listing) {
                node->children.push_back(makeChild(node, f));
                node->children.back()->row = int(node->children.size()) - 1;
            }
            endInsertRows();
        } else {
            // No sub-folders after all: the expand mark goes (the view
            // reads marks again only when laid out anew).
            emit layoutAboutToBeChanged();
            emit layoutChanged();
        }
    } else {
        // Listed again after a change on disk: remove what went, insert what
        // came; the expand marks of the rows that stay change only with a
        // listing that knows them.
        QHash<QString, bool> wanted;
        for (const SubFolder& f : listing) wanted.insert(f.name, f.hasSubFolders);
        std::vector<std::pair<Node*, bool>> marks;
        for (int row = int(node->children.size()) - 1; row >= 0; --row) {
            Node* child = node->children[std::size_t(row)].get();
            if (const auto it = wanted.constFind(child->name); it != wanted.constEnd()) {
                if (hinted && child->state != Node::State::Listed && child->mayHaveChildren != it.value())
                    marks.emplace_back(child, it.value());
                continue;
            }
            beginRemoveRows(parentIndex, row, row);
            forget(child);
            node->children.erase(node->children.begin() + row);
            for (std::size_t r = std::size_t(row); r < node->children.size(); ++r) node->children[r]->row = int(r);
            endRemoveRows();
        }
        QSet<QString> have;
        for (const auto& c : node->children) have.insert(c->name);
        for (const SubFolder& f : listing) {
            if (have.contains(f.name)) continue;
            const auto at = std::lower_bound(node->children.begin(), node->children.end(), f.name,
                                             [](const std::unique_ptr<Node>& c, const QString& n) { return naturalLess(c->name, n); });
            const int row = int(at - node->children.begin());
            beginInsertRows(parentIndex, row, row);
            node->children.insert(node->children.begin() + row, makeChild(node, f));
            for (std::size_t r = std::size_t(row); r < node->children.size(); ++r) node->children[r]->row = int(r);
            endInsertRows();
        }
        if (!marks.empty()) {
            emit layoutAboutToBeChanged();
            for (auto& [child, mark] : marks) child->mayHaveChildren = mark;
            emit layoutChanged();
        }
    }
    if (!watcher_) {
        // Made when the first folder is listed: the window starts without it.
        watcher_ = std::make_unique<QFileSystemWatcher>();
        connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, &FolderModel::folderChanged);
    }
    if (!listed_.contains(node->path)) {
        listed_.insert(node->path, node);
        if (!leaves_.remove(node->path) && watcher_->directories().size() < kMaxWatched) watcher_->addPath(node->path);
    }
    // (Not on Windows: a watched folder cannot be removed while it is
    // watched there; the tree looks at the rows it shows instead.)
    if (hinted && kWatchLeaves)
        for (const auto& c : node->children)
            if (c->state != Node::State::Listed && !c->mayHaveChildren && !leaves_.contains(c->path) &&
                watcher_->directories().size() < kMaxWatched && watcher_->addPath(c->path))
                leaves_.insert(c->path, c.get());
}

void FolderModel::forget(Node* node)
{
    for (const auto& c : node->children) forget(c.get());
    nodes_.erase(node->id);
    if ((listed_.remove(node->path) + leaves_.remove(node->path)) > 0 && watcher_) watcher_->removePath(node->path);
}

void FolderModel::folderChanged(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (Node* n = listed_.value(clean)) startListing(n);
    else if (Node* leaf = leaves_.value(clean)) recheck(indexOfNode(leaf));
}

QModelIndex FolderModel::indexOf(const QString& path)
{
    if (!root_) return {};
    const QString clean = QDir::cleanPath(path);
    if (clean == root_->path) return indexOfNode(root_);
    const QString prefix = root_->path.endsWith(u'/') ? root_->path : root_->path + u'/';
    if (!clean.startsWith(prefix)) return {};
    Node* node = root_;
    for (const QString& part : clean.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts)) {
        if (node->state != Node::State::Listed) applyListing(node, listSubFolders(node->path, true), true);
        const auto it = std::find_if(node->children.begin(), node->children.end(),
                                     [&](const std::unique_ptr<Node>& c) { return c->name == part; });
        if (it == node->children.end()) return {};
        node = it->get();
    }
    return indexOfNode(node);
}

}  // namespace widgets
