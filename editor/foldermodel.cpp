/*
 * A tree model of the folders below a root, read from disk as they are opened and kept up to date
 * by a file system watcher. A view's fetchMore starts a listing in a pool thread; its result comes
 * back to the model's thread, where applyListing turns it into rows. A change on disk takes the
 * same path through folderChanged, while indexOf lists at once, in the caller's thread. Nodes
 * belong to their parents; nodes_ (by id) and listed_ (by path) hold plain pointers to them, so
 * both must be cleaned whenever nodes go.
 */
#include "foldermodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <string>
#include <string_view>
#include <dirent.h>
#include <sys/stat.h>

namespace editor {

namespace {

// Watching costs one kernel watch per folder; the tree watches at most this
// many opened folders, so a huge GDB cannot use up the system's watches.
constexpr int kMaxWatched = 1000;

// Names in the order people expect: runs of digits compare as numbers
// ("kit2" before "kit10"). Works on keys already folded to lower case.
int naturalCompare(std::string_view a, std::string_view b)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Leading zeros are skipped, but the last digit stays, so "000" still compares as "0".
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Without leading zeros the longer run is the larger number: "2" against "10" is one
            // digit against two, so "kit2" comes first. No number is computed, so a long run of
            // digits cannot overflow. Runs of equal length compare as text, which gives the same
            // order.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned bytes, so that those above 127, as in UTF-8 names, sort after ASCII
        // whether or not char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // One name has run out: the shorter rest comes first. "kit02" and "kit2" both end here with
    // nothing left and give 0, so callers need a tie-break of their own.
    return (a.size() - i) == (b.size() - j) ? 0 : (a.size() - i) < (b.size() - j) ? -1 : 1;
}

// Folds a name just as listSubFolders does. The two must stay alike, since applyListing searches
// with naturalLess in lists that listSubFolders sorted.
std::string sortKey(const QString& name)
{
    std::string key = QFile::encodeName(name).toStdString();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

bool naturalLess(const QString& a, const QString& b)
{
    const int c = naturalCompare(sortKey(a), sortKey(b));
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

// Each node is allocated on its own and keeps its address while its siblings move, which lets a
// QModelIndex carry a pointer to it.
struct FolderModel::Node {
    enum class State { Unlisted, Listing, Listed };
    // Taken from a counter and not used again for another node, so a late listing can tell whether
    // its folder is still in the tree.
    quint64 id = 0;
    QString name;
    QString path;
    Node* parent = nullptr;
    // The place in the parent's `children`; it has to be renumbered after each insertion or
    // removal, as indexOfNode trusts it.
    int row = 0;
    State state = State::Unlisted;
    std::vector<std::unique_ptr<Node>> children;
};

FolderModel::FolderModel(QObject* parent)
    : QAbstractItemModel(parent), folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderModel::folderChanged);
}

// Defaulted here, where Node is complete: a unique_ptr cannot delete a type that is only declared.
FolderModel::~FolderModel() = default;

// Uses no member of the model, so it can run in a pool thread. A folder that cannot be opened
// gives an empty list, the same as one without sub-folders.
QStringList FolderModel::listSubFolders(const QString& path)
{
    // Sorted on byte keys (ASCII letters folded to lower case), which costs
    // far less than comparing QStrings character by character.
    struct Entry {
        std::string key;
        QString name;
    };
    std::vector<Entry> entries;
    const QByteArray dir = QFile::encodeName(path);
    DIR* d = ::opendir(dir.constData());
    if (!d) return {};
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        bool folder = e->d_type == DT_DIR;
        // Some file systems do not report a type, and a link has to be followed to its target;
        // stat settles both. A dangling link fails there and is left out.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            folder = ::stat((dir + '/' + e->d_name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folder) continue;
        std::string key(e->d_name);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        entries.push_back({std::move(key), QFile::decodeName(e->d_name)});
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = naturalCompare(a.key, b.key);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (Entry& e : entries) names << std::move(e.name);
    return names;
}

void FolderModel::setRootFolder(const QString& path)
{
    beginResetModel();
    // directories() returns a copy, so paths can be removed during the loop. Listings still
    // running need no stop: their ids are gone from nodes_, and their results are dropped.
    for (const QString& p : watcher_.directories()) watcher_.removePath(p);
    nodes_.clear();
    listed_.clear();
    root_.reset();
    if (!path.isEmpty()) {
        root_ = std::make_unique<Node>();
        root_->id = nextId_++;
        root_->path = QDir::cleanPath(path);
        root_->name = root_->path;
        nodes_[root_->id] = root_.get();
    }
    endResetModel();
}

QString FolderModel::rootFolder() const { return root_ ? root_->path : QString(); }

FolderModel::Node* FolderModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the root, which has no row of its own; the result is null when
    // no root is set.
    if (!index.isValid()) return root_.get();
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex FolderModel::indexOfNode(Node* node) const
{
    if (!node || node == root_.get()) return {};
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
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return role == Qt::DisplayRole ? n->name : n->path;
    if (role == Qt::DecorationRole) return folderIcon_;
    return {};
}

bool FolderModel::hasChildren(const QModelIndex& parent) const
{
    const Node* p = nodeOf(parent);
    if (!p) return false;
    // Until a folder has been listed it may hold sub-folders.
    return p->state != Node::State::Listed || !p->children.empty();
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
    // A folder listed before stays Listed while it is read again, so its rows remain and
    // applyListing merges the new names into them.
    if (node->state == Node::State::Unlisted) node->state = Node::State::Listing;
    // The handler keeps the id, not the pointer, because the node may be deleted while the disk is
    // being read.
    const quint64 id = node->id;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        const auto it = nodes_.find(id);
        if (it != nodes_.end()) applyListing(it->second, watcher->result());
    });
    // Set after connecting, so that a listing that finishes quickly is not missed. The worker gets
    // a copy of the path.
    watcher->setFuture(QtConcurrent::run(&FolderModel::listSubFolders, node->path));
}

void FolderModel::applyListing(Node* node, const QStringList& names)
{
    const QModelIndex parentIndex = indexOfNode(node);
    // False also when indexOf listed the folder while a background listing was under way; the late
    // result is then merged and adds no row twice.
    const bool first = node->state != Node::State::Listed;
    node->state = Node::State::Listed;

    if (first && node->children.empty()) {
        if (!names.isEmpty()) {
            beginInsertRows(parentIndex, 0, int(names.size()) - 1);
            node->children.reserve(std::size_t(names.size()));
            for (const QString& name : names) {
                auto child = std::make_unique<Node>();
                child->id = nextId_++;
                child->name = name;
                child->path = node->path + u'/' + name;
                child->parent = node;
                child->row = int(node->children.size());
                nodes_[child->id] = child.get();
                node->children.push_back(std::move(child));
            }
            endInsertRows();
        } else {
            // No sub-folders after all: the expand mark goes.
            emit dataChanged(parentIndex, parentIndex);
        }
    } else {
        // Listed again after a change on disk: remove what went, insert what came.
        QSet<QString> wanted(names.begin(), names.end());
        // From the last row up, so that a removal does not shift the rows still to be checked.
        for (int row = int(node->children.size()) - 1; row >= 0; --row) {
            if (wanted.contains(node->children[std::size_t(row)]->name)) continue;
            beginRemoveRows(parentIndex, row, row);
            // Has to come before the erase, which destroys the node and everything below it.
            forget(node->children[std::size_t(row)].get());
            node->children.erase(node->children.begin() + row);
            for (std::size_t r = std::size_t(row); r < node->children.size(); ++r) node->children[r]->row = int(r);
            endRemoveRows();
        }
        QSet<QString> have;
        for (const auto& c : node->children) have.insert(c->name);
        for (const QString& name : names) {
            if (have.contains(name)) continue;
            // The children are kept in naturalLess order, so a binary search finds the place:
            // "kit2" goes to row 1 between "kit1" and "kit10", and "kit10" moves to row 2.
            const auto at = std::lower_bound(node->children.begin(), node->children.end(), name,
                                             [](const std::unique_ptr<Node>& c, const QString& n) { return naturalLess(c->name, n); });
            const int row = int(at - node->children.begin());
            beginInsertRows(parentIndex, row, row);
            auto child = std::make_unique<Node>();
            child->id = nextId_++;
            child->name = name;
            child->path = node->path + u'/' + name;
            child->parent = node;
            nodes_[child->id] = child.get();
            node->children.insert(node->children.begin() + row, std::move(child));
            for (std::size_t r = std::size_t(row); r < node->children.size(); ++r) node->children[r]->row = int(r);
            endInsertRows();
        }
    }
    // Done once for each listed folder. Past the limit a folder is still recorded but not watched,
    // so changes in it go unnoticed.
    if (!listed_.contains(node->path)) {
        listed_.insert(node->path, node);
        if (watcher_.directories().size() < kMaxWatched) watcher_.addPath(node->path);
    }
}

void FolderModel::forget(Node* node)
{
    for (const auto& c : node->children) forget(c.get());
    nodes_.erase(node->id);
    if (listed_.remove(node->path) > 0) watcher_.removePath(node->path);
}

void FolderModel::folderChanged(const QString& path)
{
    if (Node* n = listed_.value(QDir::cleanPath(path))) startListing(n);
}

QModelIndex FolderModel::indexOf(const QString& path)
{
    if (!root_) return {};
    const QString clean = QDir::cleanPath(path);
    // The slash keeps a sibling such as "/data/gdb2" from passing as part of "/data/gdb". The root
    // itself also gives an invalid index.
    if (!clean.startsWith(root_->path + u'/')) return {};
    Node* node = root_.get();
    for (const QString& part : clean.mid(root_->path.size() + 1).split(u'/', Qt::SkipEmptyParts)) {
        // Blocks until the folder is read, so that the index exists on return.
        if (node->state != Node::State::Listed) applyListing(node, listSubFolders(node->path));
        const auto it = std::find_if(node->children.begin(), node->children.end(),
                                     [&](const std::unique_ptr<Node>& c) { return c->name == part; });
        if (it == node->children.end()) return {};
        node = it->get();
    }
    return indexOfNode(node);
}

}  // namespace editor
