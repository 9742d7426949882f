#include "editor/findpane.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShortcut>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

#include "editor/kitfinder.h"
#include "editor/kitsession.h"
#include "widgets/foldermodel.h"
#include "widgets/widgets.h"

namespace editor {

FindPane::FindPane(QWidget* client) : QObject(client)
{
    finder_ = new KitFinder(this);
    field_ = new QLineEdit(client);
    field_->setObjectName("FindField");
    field_->setAccessibleName(QStringLiteral("Find"));
    field_->setAccessibleDescription(QStringLiteral("words of a kit's folder, KEY=VALUE or missing:KEY"));
    field_->setPlaceholderText(QStringLiteral("Find: name, collar=5, missing:sleeve"));
    widgets::placeTwips(field_, 15, 15, 3945, 360);
    results_ = new QListView(client);
    results_->setObjectName("FindResults");
    results_->setAccessibleName(QStringLiteral("Kits found"));
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setUniformItemSizes(true);
    // A long path is cut in its middle: the kit's own folder stays in sight.
    results_->setTextElideMode(Qt::ElideMiddle);
    model_ = new QStringListModel(this);
    results_->setModel(model_);
    widgets::placeTwips(results_, 0, 405, 3975, 8580);
    results_->hide();
    status_ = new QLabel(client);
    status_->setObjectName("FindStatus");
    status_->setTextFormat(Qt::PlainText);
    // Below the list, over the tree's foot: the skin fills it, so that
    // the tree does not show through.
    status_->setAttribute(Qt::WA_StyledBackground);
    status_->setIndent(4);
    widgets::placeTwips(status_, 15, 8985, 3930, 360);
    status_->hide();

    auto* findKey = new QShortcut(QKeySequence::Find, client);
    findKey->setObjectName("FindShortcut");
    connect(findKey, &QShortcut::activated, this, [this] {
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    });
    connect(field_, &QLineEdit::textChanged, this, &FindPane::run);
    connect(finder_, &KitFinder::found, this, &FindPane::show);
    connect(finder_, &KitFinder::refused, this, [this](const QString& why) {
        found_.clear();
        model_->setStringList({});
        say(QStringLiteral("Not a term: %1").arg(why));
    });
    connect(finder_, &KitFinder::progress, this, [this](int done, int total) {
        if (finder_->searching()) say(QStringLiteral("Searching… %1 of %2 kits").arg(done).arg(total));
    });
    connect(results_, &QListView::activated, this, [this](const QModelIndex& i) { open(i.row()); });
    connect(results_, &QListView::clicked, this, [this](const QModelIndex& i) { open(i.row()); });
    field_->installEventFilter(this);
    results_->installEventFilter(this);
}

void FindPane::setRoot(const QString& root)
{
    finder_->setRoot(root);
    field_->clear();
}

void FindPane::forgetKits() { finder_->forgetKits(); }

void FindPane::follow(widgets::FolderTree* tree)
{
    connect(tree, &widgets::FolderTree::rootChanged, this, [this, tree] { setRoot(tree->rootFolderPath().trimmed()); });
    connect(this, &FindPane::openFolder, tree, [tree](const QString& folder) { tree->selectFolder(folder); });
    connect(this, &FindPane::ended, tree, [tree] {
        // Back to the tree as it was, with what was chosen from the list selected.
        tree->setFocus(Qt::OtherFocusReason);
        if (tree->currentIndex().isValid()) tree->scrollTo(tree->currentIndex());
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(tree->folderModel(), signal, this, &FindPane::forgetKits);
}

void FindPane::addClearButton()
{
    if (field_->isClearButtonEnabled()) return;
    field_->setClearButtonEnabled(true);
    // Its clear button is a control of its own: named, like every other.
    for (QToolButton* clear : field_->findChildren<QToolButton*>()) clear->setAccessibleName(QStringLiteral("Clear the find field"));
}

void FindPane::run(const QString& text)
{
    addClearButton();
    const bool finding = !text.trimmed().isEmpty();
    results_->setVisible(finding);
    status_->setVisible(finding);
    if (finding) {
        results_->raise();
        status_->raise();
        say(QStringLiteral("Searching…"));
    } else {
        found_.clear();
        model_->setStringList({});
    }
    finder_->search(text);
}

void FindPane::show(const QStringList& folders, const QStringList& places, const QString& text)
{
    if (text != field_->text()) return;  // typed on since
    found_ = folders;
    QStringList shown;
    shown.reserve(places.size());
    for (const QString& p : places) shown << QDir::toNativeSeparators(p);  // drawn safely already
    model_->setStringList(shown);
    say(folders.isEmpty() ? QStringLiteral("No kit matches") : counted(std::size_t(folders.size()), "kit found", "kits found"));
}

void FindPane::say(const QString& text)
{
    // Cut in its middle when too long, with the whole text in the tip and
    // for assistive technology.
    status_->setText(status_->fontMetrics().elidedText(text, Qt::ElideMiddle, status_->width() - 8));
    status_->setToolTip(text);
    status_->setAccessibleName(QStringLiteral("Search"));
    status_->setAccessibleDescription(text);
    statusText_ = text;
}

void FindPane::open(int row)
{
    if (row < 0 || row >= found_.size()) return;
    if (!QFileInfo(found_[row]).isDir()) {
        // Renamed or removed since it was found: the kits are listed and
        // searched again, and the list says why.
        const QString gone = model_->index(row).data().toString();
        finder_->forgetKits();
        run(field_->text());
        say(QStringLiteral("%1 is no longer there: searching again").arg(gone));
        return;
    }
    emit openFolder(found_[row]);
}

bool FindPane::eventFilter(QObject* watched, QEvent* event)
{
    // The clear button's icon is loaded just after the field is first
    // drawn, not before the window's first paint: it shows only once the
    // field holds text, and text makes it at once.
    if (watched == field_ && event->type() == QEvent::Paint && !field_->isClearButtonEnabled())
        QTimer::singleShot(0, field_, [this] { addClearButton(); });
    if (event->type() != QEvent::KeyPress || (watched != field_ && watched != results_)) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape && !field_->text().isEmpty()) {
        field_->clear();
        emit ended();
        return true;
    }
    if (watched == field_ && (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) && model_->rowCount() > 0) {
        // Down (or Enter) goes on to the list, on its first kit; Enter
        // also shows it.
        results_->setFocus(Qt::OtherFocusReason);
        results_->setCurrentIndex(model_->index(0));
        if (key != Qt::Key_Down) open(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace editor
