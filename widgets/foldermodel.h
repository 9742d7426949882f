#pragma once
// The folders below a root folder, for the folder tree. A folder's
// sub-folders are listed when the view first asks for them, on another
// thread, with one directory read and no per-folder look-ups, so a GDB of
// thousands of kits opens as fast as its folder can be listed. Folders the
// view has opened are watched, and changes on disk show up in the tree.

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

namespace widgets {

class FolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderModel(QObject* parent = nullptr);
    ~FolderModel() override;

    // Shows `path` as the one top row, with its sub-folders below it; an
    // empty path shows nothing.
    void setRootFolder(const QString& path);

    QString filePath(const QModelIndex& index) const;
    // The index of the root folder or a folder below it, listing the folders
    // on the way there at once; invalid when there is no such folder.
    QModelIndex indexOf(const QString& path);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Sub-folders of `path` in the order the tree shows them; hidden folders
    // are left out. With hints, each tells whether it holds folders of its
    // own, so that folders without any show no expand mark before they are
    // opened; without, each may hold some.
    struct SubFolder {
        QString name;
        bool hasSubFolders = false;
        bool link = false;  // a symbolic link (or another reparse point)
    };
    using Listing = QList<SubFolder>;
    // A listing started for `startedIn` ends early, empty, once `generation`
    // has moved on (another root is shown).
    static Listing listSubFolders(const QString& path, bool withHints, const std::atomic<quint64>* generation = nullptr,
                                  quint64 startedIn = 0);

    // Looks into a folder not yet listed once more (the user has just moved
    // to it): a folder that gained folders since its parent was listed gets
    // its expand mark, so it can be opened.
    void recheck(const QModelIndex& index);

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(Node* node) const;
    void startListing(Node* node);
    // `hinted`: the listing says which folders hold folders (the second
    // pass); only such a listing changes expand marks.
    void applyListing(Node* node, const Listing& listing, bool hinted);
    std::unique_ptr<Node> makeChild(Node* parent, const SubFolder& folder);
    void forget(Node* node);
    void folderChanged(const QString& path);

    std::unique_ptr<Node> top_;  // above the tree's top row; holds the root folder
    Node* root_ = nullptr;       // the root folder: the top row
    std::unordered_map<quint64, Node*> nodes_;
    QHash<QString, Node*> listed_;  // folders listed so far, by path
    // Folders shown without sub-folders, not listed: watched so that a
    // first sub-folder brings their expand mark.
    QHash<QString, Node*> leaves_;
    quint64 nextId_ = 1;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::atomic<quint64> generation_{0};  // grows with every new root
    mutable QIcon folderIcon_;
    mutable QIcon linkIcon_;
};

}  // namespace widgets
