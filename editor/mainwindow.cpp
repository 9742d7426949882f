#include "editor/mainwindow.h"

#include "editor/keylayout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QShortcut>
#include <QTime>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

#include "editor/glyph.h"
#include "editor/kitfinder.h"
#include "editor/problems.h"
#include "editor/kitpanel.h"
#include "editor/switches.h"
#include "widgets/foldermodel.h"
#include "kitconfig/platform.h"
#include "kitconfig/text.h"
#include "kitconfig/transaction.h"
#include "kitconfig/version.h"

namespace editor {

namespace {

const char* const kCaption = kitconfig::kWindowTitle;
const char* const kLogo = ":/art/logo.png";

// A separator line, painted as one flat colour.
class Line : public QWidget {
public:
    Line(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// A one-pixel separator line from (x1, y1) to (x2, y2), in twips.
void addLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, const char* colour)
{
    auto* line = new Line(QColor(colour), parent);
    line->setObjectName(name);
    const int left = widgets::twipsToPixels(std::min(x1, x2)), top = widgets::twipsToPixels(std::min(y1, y2));
    const int w = std::max(1, widgets::twipsToPixels(std::abs(x2 - x1))), h = std::max(1, widgets::twipsToPixels(std::abs(y2 - y1)));
    line->setGeometry(left, top, x1 == x2 ? 1 : w, y1 == y2 ? 1 : h);
}

// The status strip's middle segment, and its Details button at its right
// end, in twips.
constexpr int kStatusWidthTw = 6000;
constexpr int kDetailsWidthTw = 960;

// As many whole words of `text` as fit `width`, with "…" when cut; a text
// whose first word is too long is cut within it.
QString fitWords(const QFontMetrics& fm, const QString& text, int width)
{
    if (fm.horizontalAdvance(text) <= width) return text;
    const QString more = QStringLiteral("…");
    for (qsizetype end = text.lastIndexOf(u' '); end > 0; end = text.lastIndexOf(u' ', end - 1)) {
        QString cut = text.left(end);
        while (!cut.isEmpty() && QStringLiteral(" :,;·(").contains(cut.back())) cut.chop(1);
        if (!cut.isEmpty() && fm.horizontalAdvance(cut + more) <= width) return cut + more;
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}

// A folder's path cut from its start at whole folder names ("…/Club/p1")
// when it does not fit `width`.
QString fitPath(const QFontMetrics& fm, const QString& path, int width)
{
    if (fm.horizontalAdvance(path) <= width) return path;
    const QString sep = QDir::separator();
    QString cut;
    for (qsizetype at = path.indexOf(sep); at >= 0; at = path.indexOf(sep, at + 1)) {
        cut = QStringLiteral("…") + path.mid(at);
        if (fm.horizontalAdvance(cut) <= width) return cut;
    }
    // The folder's own name stays, whatever room it takes.
    return cut.isEmpty() ? path : cut;
}

}  // namespace

MainWindow::MainWindow(ProgramFolders folders, WindowServices services, QWidget* parent)
    : QMainWindow(parent), folders_(std::move(folders))
{
    setObjectName("Form1");
    setWindowTitle(QString::fromLatin1(kCaption));
    confirmLeave_ = services.confirmLeave;
    buildMenus();
    buildClientArea(services);
    measureWhole();
    resize(whole_);
    // The session asks its questions through the window's dialogs.
    SessionQuestions ask;
    if (services.confirmOverwrite) ask.overwrite = [this, f = services.confirmOverwrite](const QString& m) { return f(this, m); };
    if (services.confirmWithoutHistory) ask.withoutHistory = [this, f = services.confirmWithoutHistory](const QString& m) { return f(this, m); };
    if (services.confirmRun) ask.restoreRun = [this, f = services.confirmRun](const QString& m) { return f(this, m); };
    if (services.chooseVersion)
        ask.version = [this, f = services.chooseVersion](const QString& folder, const QList<VersionChoice>& v) { return f(this, folder, v); };
    if (services.choosePaste) ask.paste = [this, f = services.choosePaste](const PasteOffer& offer) { return f(this, offer); };
    if (services.confirmGroupWrite) ask.groupWrite = [this, f = services.confirmGroupWrite](const GroupWriteOffer& offer) { return f(this, offer); };
    session_ = std::make_unique<KitSession>(*panel_, folders_.historyFolder, folders_.tempFolder + QStringLiteral("config.txt"),
                                            [this] { return tree_->rootFolderPath(); }, std::move(ask));

    diskCheck_ = new QTimer(this);
    diskCheck_->setSingleShot(true);
    diskCheck_->setInterval(150);
    connect(diskCheck_, &QTimer::timeout, this, &MainWindow::shownChangedOnDisk);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(10);
    timer_->setSingleShot(true);
    // The captions' font is in place before anything lays out their text.
    registerCaptionFont();
}

void MainWindow::startLogo()
{
    // The 1024 x 1024 start-up logo takes longer to decode than the whole
    // window takes to build and show, so it is decoded on another core and
    // appears a moment after the window. It is decoded straight at the size
    // it is shown at, a row at a time, never whole (4 MiB): its see-through
    // corners carry the colour of its edge, so averaging rows of straight
    // colour leaves no dark rim. The whole picture is decoded only if the
    // preview is drawn at another size.
    const QSize shown = (QSizeF(widgets::twipsToPixels(6000), widgets::twipsToPixels(6000)) * qApp->devicePixelRatio()).toSize();
    auto* logo = new QFutureWatcher<QImage>(this);
    connect(logo, &QFutureWatcher<QImage>::finished, this, [this, logo] {
        QImage scaled = logo->future().takeResult();
        logo->deleteLater();
        if (previewTaken_) return;  // a kit is shown already
        preview_->loadPictureLater(QString::fromLatin1(kLogo), std::move(scaled));
        emit logoShown();
    });
    logo->setFuture(QtConcurrent::run([shown] {
        QImage scaled = widgets::readOwnPicture(QString::fromLatin1(kLogo), shown);
        scaled.convertTo(QImage::Format_ARGB32_Premultiplied);  // in place
        return scaled;
    }));
}

MainWindow::~MainWindow() = default;

bool registerCaptionFont()
{
    static const bool registered =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/captions.ttf")))
            .contains(QString::fromLatin1(kCaptionFamily));
    return registered;
}

void MainWindow::buildMenus()
{
    // The menu bar's captions are drawn with the program's own font of their
    // glyphs alone, so no system font is searched or loaded for them. The
    // menus' items draw their Latin letters in the window's font and their
    // Chinese ones in that font.
    QFont bar = QApplication::font(menuBar());
    QFont items = QApplication::font("QMenu");
    bar.setFamilies({QString::fromLatin1(kCaptionFamily)});
    items.setFamilies(items.families() << QString::fromLatin1(kCaptionFamily));
    menuBar()->setFont(bar);
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    file->setFont(items);
    file->setObjectName("File");
    open_ = file->addAction(QStringLiteral("打开 GDB"));
    open_->setObjectName("Open");
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    problemsAction_ = file->addAction(QStringLiteral("Problems…"));
    problemsAction_->setObjectName("Problems");
    problemsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    connect(problemsAction_, &QAction::triggered, this, &MainWindow::showProblems);
    exit_ = file->addAction(QStringLiteral("关闭"));
    exit_->setObjectName("Exit");
    exit_->setShortcut(QKeySequence(Qt::Key_F4));
    // Closes the window as its close button does: unsaved edits are asked about.
    connect(exit_, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setFont(items);
    help->setObjectName("Help");
    update_ = help->addAction(QStringLiteral("检查更新"));
    update_->setObjectName("Update");
    update_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    about_ = help->addAction(QStringLiteral("关于"));
    about_->setObjectName("About");
    // F10 opens the first menu, as Alt does; the arrows go on from there
    // (to Help and About).
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName("MenuShortcut");
    connect(menuKey, &QShortcut::activated, this, [this, file] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(file->menuAction());
    });
}

void MainWindow::buildClientArea(const WindowServices& services)
{
    client_ = new QWidget(this);
    client_->setObjectName("ClientArea");
    client_->setFixedSize(widgets::twipsToPixels(10695), widgets::twipsToPixels(9735));
    // The controls keep their places; a window made smaller than they need
    // (a small screen, a large scale) scrolls them instead of cutting them
    // off. It never grows past them.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ClientScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(QStringLiteral("Window contents"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll the window up and down"));
    scroll->horizontalScrollBar()->setAccessibleName(QStringLiteral("Scroll the window sideways"));
    scroll->setWidget(client_);
    setCentralWidget(scroll);

    tree_ = new widgets::FolderTree(client_);
    tree_->setObjectName("FolderTreeview1");
    tree_->setAccessibleName(QStringLiteral("Kit folders"));
    widgets::placeTwips(tree_, 0, 405, 3975, 8965);
    tree_->hide();
    connect(tree_, &widgets::FolderTree::folderSelected, this, &MainWindow::folderSelected);
    connect(tree_, &widgets::FolderTree::selectionSetChanged, this, &MainWindow::selectionSetChanged);
    // A move away from unsaved edits is asked about before the tree moves:
    // on Cancel, nothing moves.
    tree_->setMoveGate([this](const QStringList& folders) {
        if (!modified_) return true;
        return mayLeaveEdits(folders.size() > 1   ? QStringLiteral("reading the %1 folders selected").arg(folders.size())
                             : folders.isEmpty() ? QStringLiteral("changing the selection")
                                                 : QStringLiteral("reading %1").arg(placeOf(folders.front())));
    });
    // The context menu (right button, or the menu key on the current row).
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = tree_->indexAt(at);
        if (!index.isValid()) index = tree_->currentIndex();
        if (!index.isValid()) return;
        QMenu* menu = folderMenu(tree_->folderModel()->filePath(index));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tree_->viewport()->mapToGlobal(tree_->visualRect(index).center()));
    });
    connect(tree_, &widgets::FolderTree::rootChanged, this, [this] {
        const QString root = tree_->rootFolderPath().trimmed();
        finder_->setRoot(root);
        findField_->clear();
        if (problems_ && problems_->isVisible()) problems_->refresh();
        lockEditing(root.isEmpty() ? QString() : QStringLiteral("Showing"));
        // The GDB folder's path, cut at its start when long.
        place_ = root.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(root));
        refreshStatus();
    });
    connect(tree_, &widgets::FolderTree::selectedFolderGone, this, [this](const QString& path) {
        lockEditing(QStringLiteral("%1 was removed or renamed on disk: nothing is selected").arg(placeOf(path)));
    });

    // Finding kits: the field above the tree; while it holds text, the kits
    // it finds are listed over the tree. Esc goes back to the tree.
    finder_ = new KitFinder(this);
    findField_ = new QLineEdit(client_);
    findField_->setObjectName("FindField");
    findField_->setAccessibleName(QStringLiteral("Find"));
    findField_->setAccessibleDescription(QStringLiteral("words of a kit's folder, KEY=VALUE or missing:KEY"));
    findField_->setPlaceholderText(QStringLiteral("Find: name, collar=5, missing:sleeve"));
    findField_->setClearButtonEnabled(true);
    // Its clear button is a control of its own: named, like every other.
    for (QToolButton* clear : findField_->findChildren<QToolButton*>()) clear->setAccessibleName(QStringLiteral("Clear the find field"));
    widgets::placeTwips(findField_, 15, 15, 3945, 360);
    findResults_ = new QListView(client_);
    findResults_->setObjectName("FindResults");
    findResults_->setAccessibleName(QStringLiteral("Kits found"));
    findResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findResults_->setUniformItemSizes(true);
    findModel_ = new QStringListModel(this);
    findResults_->setModel(findModel_);
    widgets::placeTwips(findResults_, 0, 405, 3975, 8580);
    findResults_->hide();
    findStatus_ = new QLabel(client_);
    findStatus_->setObjectName("FindStatus");
    findStatus_->setTextFormat(Qt::PlainText);
    widgets::placeTwips(findStatus_, 60, 9000, 3870, 345);
    findStatus_->hide();
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    findKey->setObjectName("FindShortcut");
    connect(findKey, &QShortcut::activated, this, [this] {
        findField_->setFocus(Qt::ShortcutFocusReason);
        findField_->selectAll();
    });
    connect(findField_, &QLineEdit::textChanged, this, &MainWindow::runFind);
    connect(finder_, &KitFinder::found, this, &MainWindow::showFound);
    connect(finder_, &KitFinder::refused, this, [this](const QString& why) {
        foundFolders_.clear();
        findModel_->setStringList({});
        findStatus_->setText(QStringLiteral("Not a term: %1").arg(why));
        findStatus_->setToolTip(findStatus_->text());
    });
    connect(finder_, &KitFinder::progress, this, [this](int done, int total) {
        if (finder_->searching()) findStatus_->setText(QStringLiteral("Searching… %1 of %2 kits").arg(done).arg(total));
    });
    connect(findResults_, &QListView::activated, this, [this](const QModelIndex& i) { openFound(i.row()); });
    connect(findResults_, &QListView::clicked, this, [this](const QModelIndex& i) { openFound(i.row()); });
    findField_->installEventFilter(this);
    findResults_->installEventFilter(this);
    // Kit folders made or removed: listed again at the next search, and
    // the problems list checks again.
    problemsAgain_ = new QTimer(this);
    problemsAgain_->setSingleShot(true);
    problemsAgain_->setInterval(300);
    connect(problemsAgain_, &QTimer::timeout, this, [this] {
        if (problems_ && problems_->isVisible()) problems_->refresh();
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(tree_->folderModel(), signal, this, [this] {
            finder_->forgetKits();
            problemsAgain_->start();
        });

    preview_ = new widgets::AlphaImage(client_);
    preview_->setObjectName("Oriel_AlphaImage1");
    preview_->moveTw(4440, 0, 6000, 6000);

    glyph_ = new widgets::AlphaImage(client_);
    glyph_->setObjectName("Oriel_AlphaImage2");
    glyph_->moveTw(7085, 1080, 720, 1320);
    glyph_->loadPictureLater(QStringLiteral(":/art/digit5.png"));  // hidden until a kit shows
    glyph_->setOpacity(0);
    glyph_->raise();

    save_ = new QPushButton(QStringLiteral("Save Changed"), client_);
    save_->setObjectName("PushButton1");
    save_->setAccessibleName(QStringLiteral("Save Changed"));
    widgets::placeTwips(save_, 6480, 6080, 1935, 375);
    connect(save_, &QPushButton::clicked, this, &MainWindow::saveChanged);
    // Ctrl+S presses the button (the menus stay as they are).
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setObjectName("SaveShortcut");
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (save_->isEnabled()) save_->click();
    });

    panel_ = new KitPanel(services.chooseColour, client_);
    widgets::placeTwips(panel_, 4200, 6500, 6255, 2715);
    switches_ = new EnableSwitches(panel_);
    // Keyboard order follows the order the widgets are made in: the tree,
    // Save Changed, then the panel's rows top to bottom (made last of all).
    connect(panel_, &KitPanel::rowsReady, this, [this] {
        // Any edit may make the values differ from what was read or saved.
        for (auto* l : panel_->findChildren<widgets::DropDownList*>()) connect(l, &QComboBox::currentTextChanged, this, &MainWindow::valuesEdited);
        for (auto* e : panel_->findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, &MainWindow::valuesEdited);
        for (auto* b : panel_->findChildren<widgets::SwitchBox*>()) connect(b, &widgets::SwitchBox::toggled, this, &MainWindow::valuesEdited);
        glyphSteps_ = new BackNumberGlyph(glyph_, panel_->list(12), panel_->list(13), this);
    });

    auto* version = new QLabel(QString::fromLatin1(kitconfig::kVersionLabel), client_);
    version->setObjectName("Label1");
    version->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(version, -120, 9360, 975, 375);
    auto* credit = new QLabel(QStringLiteral("Kits by modders, for modders"), client_);
    credit->setObjectName("Label2");
    credit->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(credit, 6960, 9360, 3735, 375);

    // The status strip's middle segment, between the two dividers.
    status_ = new QLabel(client_);
    status_->setObjectName("StatusLabel");
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    widgets::placeTwips(status_, 900, 9360, kStatusWidthTw, 375);
    // The whole of what the strip says, when it says more than it shows.
    details_ = new QPushButton(QStringLiteral("Details…"), client_);
    details_->setObjectName("StatusDetails");
    details_->setAccessibleName(QStringLiteral("Status details"));
    details_->setFlat(true);
    details_->setFocusPolicy(Qt::TabFocus);
    details_->setStyleSheet(QStringLiteral("QPushButton { padding: 0 3px; }"));
    // As wide as its caption needs, at the strip's right end.
    const int detailsWidth = std::max(widgets::twipsToPixels(kDetailsWidthTw - 30), details_->fontMetrics().horizontalAdvance(details_->text()) + 12);
    details_->setGeometry(widgets::twipsToPixels(900 + kStatusWidthTw) - detailsWidth - 2, widgets::twipsToPixels(9390), detailsWidth,
                          widgets::twipsToPixels(315));
    details_->hide();
    connect(details_, &QPushButton::clicked, this, [this] {
        auto* box = new QMessageBox(QMessageBox::Information, QString::fromLatin1(kCaption), statusDetails_, QMessageBox::Ok, this);
        box->setObjectName("StatusDetailsBox");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    credit_ = credit;
    // The update check's messages, in the credit's place while they show.
    updateStatus_ = new QLabel(client_);
    updateStatus_->setObjectName("UpdateStatusLabel");
    updateStatus_->setTextFormat(Qt::PlainText);
    updateStatus_->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(updateStatus_, 6960, 9360, 3735, 375);
    updateStatus_->hide();

    addLine(client_, "Line1", 0, 0, 11880, 0, "#000000");
    addLine(client_, "Line2", 3960, 0, 3960, 9360, "#000000");
    addLine(client_, "Line3", 0, 9360, 10680, 9360, "#000000");
    addLine(client_, "Line4", 0, 0, 0, 9360, "#000000");
    addLine(client_, "Line5", 10680, -360, 10680, 9370, "#808080");
    addLine(client_, "Line6", 840, 9360, 840, 9720, "#E0E0E0");
    addLine(client_, "Line7", 6960, 9360, 6960, 9720, "#E0E0E0");
    glyph_->raise();
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (paintedOnce_) return;
    paintedOnce_ = true;
    // Once the window has been painted: the start-up logo is decoded on
    // another core and the window's icon set (decoding it, and Qt's loading
    // of its image readers, takes several milliseconds), so neither holds
    // up the window's first appearance nor competes with building it.
    QTimer::singleShot(0, this, [this] {
        startLogo();
        setWindowIcon(QIcon(QStringLiteral(":/art/icon.png")));
    });
}

void MainWindow::load()
{
    timer_->start();
    glyph_->setOpacity(0);
    panel_->setEnabled(false);
    save_->setEnabled(false);
    // A write that was killed (kill -9, a power cut) is rolled back once,
    // before any kit is shown, and said.
    const QStringList said = session_->recoverInterrupted();
    if (!said.isEmpty()) reportEvent(said.join(QStringLiteral("; ")));
}

QString MainWindow::selectedFolder() const
{
    return tree_->selectedFolderPath();
}

void MainWindow::reportEvent(const QString& text, EventKind kind)
{
    event_ = text;
    eventKind_ = kind;
    refreshStatus();
}

void MainWindow::reportUpdateCheck(const QString& text, bool running)
{
    updateText_ = text;
    // In the credit's place, whole words only; the whole message in its tip.
    const QString shown = fitWords(updateStatus_->fontMetrics(), text, updateStatus_->width() - 4);
    updateStatus_->setText(shown);
    updateStatus_->setToolTip(text);
    updateStatus_->setAccessibleDescription(text);
    updateStatus_->setVisible(!text.isEmpty());
    credit_->setVisible(text.isEmpty());
    // The answer stays a while; a check still running stays until answered.
    if (!updateTimer_) {
        updateTimer_ = new QTimer(this);
        updateTimer_->setSingleShot(true);
        connect(updateTimer_, &QTimer::timeout, this, [this] { reportUpdateCheck(QString()); });
    }
    if (running || text.isEmpty()) updateTimer_->stop();
    else updateTimer_->start(10000);
}

void MainWindow::refreshStatus()
{
    // The state first, then the folder, then what its file holds.
    QString state = event_;
    // Unsaved edits say so first, unless what just failed says more.
    const bool failed = eventKind_ == EventKind::Failure && !event_.isEmpty();
    if (modified_ && !failed) state = QStringLiteral("Modified");
    QStringList counts;
    if (!missing_.isEmpty())
        counts << (missing_.size() == 1 ? QStringLiteral("1 key missing, kept from the kit before")
                                        : QStringLiteral("%1 keys missing, kept from the kit before").arg(missing_.size()));
    if (!findings_.isEmpty())
        counts << (findings_.size() == 1 ? QStringLiteral("1 line read differently")
                                         : QStringLiteral("%1 lines read differently").arg(findings_.size()));
    if (!pictureNote_.isEmpty()) counts << pictureNote_;
    if (changedOnDisk_) counts << QStringLiteral("config.txt changed on disk since it was read");
    QStringList parts;
    if (!state.isEmpty()) parts << state;
    if (!place_.isEmpty()) parts << place_;
    parts << counts;
    const QString sep = QStringLiteral(" · ");
    const QString text = parts.join(sep);
    statusText_ = text;
    QStringList tip;
    tip << text << missing_ << findings_;
    statusDetails_ = tip.join(u'\n');

    // The folder is shown whole and the state as many whole words as fit
    // beside it; what does not fit (the rest of a long cause, the counts)
    // is behind Details.
    const QFontMetrics fm = status_->fontMetrics();
    const int full = widgets::twipsToPixels(kStatusWidthTw);
    QString shown = text;
    if (fm.horizontalAdvance(text) > full) {
        const int width = full - details_->width() - 6;
        // The folder comes whole when it can, leaving the state at least a
        // third of the strip (a failure: three fifths); a longer folder is
        // cut from its start at whole folder names, its own name kept. The
        // state takes the rest, in whole words.
        const int stateWidth = state.isEmpty() ? 0 : fm.horizontalAdvance(state + sep);
        const int stateRoom = failed ? width * 3 / 5 : width / 3;
        const QString place = place_.isEmpty() ? QString() : fitPath(fm, place_, width - std::min(stateWidth, stateRoom));
        QStringList cut;
        if (!state.isEmpty()) {
            const int room = width - (place.isEmpty() ? 0 : fm.horizontalAdvance(sep + place));
            cut << fitWords(fm, state, std::max(room, fm.horizontalAdvance(QStringLiteral("…"))));
        }
        if (!place.isEmpty()) cut << place;
        for (const QString& c : counts) {
            if (fm.horizontalAdvance((cut + QStringList{c}).join(sep)) > width) break;
            cut << c;
        }
        shown = cut.join(sep);
        // A folder name longer than the strip itself: cut, whole in Details.
        if (fm.horizontalAdvance(shown) > width) shown = fm.elidedText(shown, Qt::ElideRight, width);
    }
    const bool more = shown != text || !missing_.isEmpty() || !findings_.isEmpty();
    status_->setText(shown);
    status_->setFixedWidth(shown != text ? full - details_->width() - 6 : full);
    status_->setToolTip(statusDetails_);
    status_->setAccessibleName(QStringLiteral("Status"));
    status_->setAccessibleDescription(text);
    details_->setVisible(more);
}

QString MainWindow::placeOf(const QString& folder) const { return session_->placeOf(folder); }

void MainWindow::valuesEdited()
{
    if (session_->isGroup()) {
        // Each row changed since the kits were read is marked; only those
        // rows are written.
        bool any = false;
        for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
            const bool undecided = key.kind == kitconfig::ValueKind::Switch && panel_->box(layoutOf(key).fieldNumber)->isPartial();
            const bool changed = session_->rowChanged(key, undecided);
            panel_->setRowChanged(key, editable_ && changed);
            any = any || changed;
        }
        const bool now = editable_ && any;
        if (now != modified_) {
            modified_ = now;
            refreshStatus();
        }
        return;
    }
    const bool now = editable_ && session_->valuesChanged();
    if (now == modified_) return;
    modified_ = now;
    refreshStatus();
}

void MainWindow::lockEditing(const QString& why)
{
    leaveGroup();
    panel_->setEnabled(false);
    save_->setEnabled(false);
    glyph_->setOpacity(0);
    // The kit that was shown is gone from view: so is its picture.
    if (previewTaken_) preview_->loadPicture(folders_.tempFolder + QStringLiteral("Login.dle"));
    editable_ = modified_ = false;
    findings_.clear();
    missing_.clear();
    place_.clear();
    pictureNote_.clear();
    changedOnDisk_ = false;
    shown_.clear();
    watchShown(QString());
    reportEvent(why);
}

void MainWindow::folderSelected()
{
    // Several folders selected: the selection's own signal shows them.
    if (tree_->selectedFolderPaths().size() > 1) return;
    leaveGroup();
    const QString folder = selectedFolder();
    shown_ = folder;
    changedOnDisk_ = false;
    const kitconfig::KitFolderKind kind = session_->select(folder);
    watchShown(kind == kitconfig::KitFolderKind::NoKit ? QString() : folder);
    showKitPreview(kind, folder);
    editable_ = kind != kitconfig::KitFolderKind::NoKit;
    session_->takeValuesAsRead();
    modified_ = false;
    // What the tool's check finds in this kit's config.txt.
    place_ = placeOf(folder);
    findings_ = session_->findings();
    missing_ = session_->missing();
    if (const kitconfig::Outcome& reading = session_->reader().configReading; !reading) {
        // The values shown are not this kit's: nothing to save over it.
        save_->setEnabled(false);
        reportEvent(QStringLiteral("config.txt cannot be read (%1): Save is off").arg(causeText(reading)));
    } else {
        reportEvent(QString());
    }
}

void MainWindow::fitInto(const QRect& available, const QMargins& frame)
{
    // The whole window, frame and title bar included, within the screen's
    // free area; as large as it may be up to the controls' own size.
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    QSize size = whole_.boundedTo(room);
    if (size.height() < whole_.height()) size.setWidth(std::min(maximumWidth(), room.width()));
    size = size.expandedTo(minimumSize());
    QRect outer = QRect(geometry().topLeft(), size).marginsAdded(frame);
    if (outer.right() > available.right()) outer.moveRight(available.right());
    if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
    if (outer.left() < available.left()) outer.moveLeft(available.left());
    if (outer.top() < available.top()) outer.moveTop(available.top());
    setGeometry(outer.marginsRemoved(frame));
}

void MainWindow::measureWhole(int chrome)
{
    // The controls' own size; a window less high than that scrolls them,
    // and may be wider by the scroll bar so that nothing else scrolls.
    whole_ = QSize(client_->width(), client_->height() + (chrome >= 0 ? chrome : menuBar()->sizeHint().height()));
    auto* scroll = static_cast<QScrollArea*>(centralWidget());
    setMaximumSize(whole_.width() + scroll->verticalScrollBar()->sizeHint().width(), whole_.height());
    setMinimumSize(QSize(whole_.width() / 3, whole_.height() / 3));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (fitted_ || !screen()) return;
    fitted_ = true;
    // Measured again as shown, by what the laid-out window gives its menu
    // bar (a pixel more on some systems than the bar asked for at first).
    const QSize before = whole_;
    layout()->activate();
    measureWhole(height() - centralWidget()->height());
    if (size() == before) resize(whole_);
    // The frame as the window system draws it; before the window is
    // framed, a title bar and a border of the style's size.
    QMargins frame(frameGeometry().left() - geometry().left(), frameGeometry().top() - geometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border, border);
    }
    frame.setLeft(qAbs(frame.left()));
    frame.setTop(qAbs(frame.top()));
    fitInto(screen()->availableGeometry(), frame);
}

void MainWindow::showKitPreview(kitconfig::KitFolderKind kind, const QString& folder)
{
    previewTaken_ = true;
    pictureNote_.clear();
    const bool kitFolder = kind != kitconfig::KitFolderKind::NoKit;
    panel_->setEnabled(kitFolder);
    save_->setEnabled(kitFolder);
    switch (kind) {
    case kitconfig::KitFolderKind::KitPicture:
        panel_->makeRows();  // the glyph follows the rows' number lists
        glyphSteps_->followKit();
        glyph_->setOpacity(100);
        // A picture that cannot be shown is never left as the kit's: a
        // panel says so, with no back number over it, and so does the strip.
        if (QString why; !preview_->loadPicture(folder + QStringLiteral("/kit.png"), &why)) {
            glyph_->setOpacity(0);
            preview_->showPlaceholder(QStringLiteral("kit.png cannot be shown:\n%1").arg(why));
            pictureNote_ = QStringLiteral("kit.png cannot be shown (%1)").arg(why);
        }
        break;
    case kitconfig::KitFolderKind::OtherKitFile:
        glyph_->setOpacity(0);
        preview_->loadPicture(folders_.tempFolder + QStringLiteral("No Kit.dle"));
        break;
    case kitconfig::KitFolderKind::NoKit:
        glyph_->setOpacity(0);
        preview_->loadPicture(folders_.tempFolder + QStringLiteral("Login.dle"));
        break;
    }
}

bool MainWindow::showResult(const SessionResult& result)
{
    if (result) problemsAgain_->start();  // a write may have mended or made problems
    if (result.saveRefused) return refuseSave(result.text);
    if (!result.text.isEmpty() || result) reportEvent(result.text, result ? EventKind::Note : EventKind::Failure);
    return static_cast<bool>(result);
}

bool MainWindow::saveChanged()
{
    if (session_->isGroup()) return saveGroup();
    const SessionResult saved = session_->save(shown_);
    if (saved) {
        modified_ = false;
        changedOnDisk_ = false;
        findings_ = session_->findings();
        missing_ = session_->missing();
    }
    return showResult(saved);
}

QMenu* MainWindow::folderMenu(const QString& folder)
{
    auto* menu = new QMenu(tree_);
    menu->setObjectName("FolderMenu");
    QAction* restore = menu->addAction(QStringLiteral("Restore previous version…"));
    restore->setObjectName("RestorePreviousVersion");
    const auto versions = session_->versionsOf(folder);
    const bool kept = !versions.empty();
    restore->setEnabled(kept);
    // A choice that cannot be made says why.
    if (!kept)
        restore->setText(!session_->keepsHistory() ? QStringLiteral("Restore previous version… (no history: no home folder)")
                                                          : QStringLiteral("Restore previous version… (none kept for this folder)"));
    connect(restore, &QAction::triggered, this, [this, folder] { restorePreviousVersion(folder); });
    // A save of several kits this one took part in puts them all back (the
    // three newest).
    std::vector<std::string> runs;
    for (const auto& v : versions) {
        if (v.run.empty() || std::find(runs.begin(), runs.end(), v.run) != runs.end()) continue;
        runs.push_back(v.run);
        const std::size_t count = session_->kitsOfRun(v.run);
        QAction* run = menu->addAction(QStringLiteral("Restore all %1 kits of the save of %2 (%3)…")
                                           .arg(count)
                                           .arg(QDateTime::fromSecsSinceEpoch(v.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                                QString::fromLatin1(kitconfig::printable(v.source).c_str())));
        run->setObjectName(QStringLiteral("RestoreRun%1").arg(runs.size()));
        connect(run, &QAction::triggered, this, [this, id = v.run] { restoreRun(id); });
        if (runs.size() == 3) break;
    }
    menu->addSeparator();
    QAction* below = menu->addAction(QStringLiteral("Select kits below"));
    below->setObjectName("SelectKitsBelow");
    connect(below, &QAction::triggered, this, [this, folder] { selectKitsBelow(folder); });
    QAction* copy = menu->addAction(QStringLiteral("Copy settings"));
    copy->setObjectName("CopySettings");
    connect(copy, &QAction::triggered, this, [this, folder] { copySettings(folder); });
    // Pasted into the kits selected when the folder is one of them, else
    // into the folder alone.
    QStringList targets = tree_->selectedFolderPaths();
    if (!targets.contains(folder)) targets = QStringList{folder};
    QAction* paste = menu->addAction(targets.size() > 1 ? QStringLiteral("Paste settings into %1 kits…").arg(targets.size())
                                                        : QStringLiteral("Paste settings…"));
    paste->setObjectName("PasteSettings");
    paste->setEnabled(session_->hasCopied());
    if (!session_->hasCopied()) paste->setText(QStringLiteral("Paste settings… (copy a kit's settings first)"));
    connect(paste, &QAction::triggered, this, [this, targets] { pasteSettings(targets); });
    return menu;
}

bool MainWindow::restorePreviousVersion(const QString& folder)
{
    const SessionResult restored = session_->restore(folder);
    // The kit is read again when it is the one shown.
    if (restored && selectedFolder() == folder) folderSelected();
    return showResult(restored);
}

bool MainWindow::refuseSave(const QString& reason)
{
    reportEvent(QStringLiteral("Not saved: %1").arg(reason), EventKind::Failure);
    const QString message = QStringLiteral("config.txt was not saved: %1.\nThe file on disk is unchanged.").arg(reason);
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kCaption), message, QMessageBox::Ok, this);
    box->setObjectName("SaveFailedBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit saveFailed(message);
    return false;
}

// ---- Several kits at once

void MainWindow::selectionSetChanged()
{
    const QStringList folders = tree_->selectedFolderPaths();
    if (folders.size() > 1) {
        kitsSelected(folders);
        return;
    }
    if (!session_->isGroup()) return;  // one folder: its own selection signal reads it
    // Back to one folder: it is read as a plain click reads it.
    leaveGroup();
    if (folders.size() == 1) {
        if (folders.front() == selectedFolder()) folderSelected();
        else tree_->selectFolder(folders.front());
    } else {
        lockEditing(QStringLiteral("Nothing is selected"));
    }
}

void MainWindow::leaveGroup()
{
    if (!session_->isGroup()) return;
    session_->leaveGroup();
    panel_->clearGroupMarks();
}

void MainWindow::kitsSelected(const QStringList& folders)
{
    // Nothing counts as an edit while the rows are filled.
    editable_ = modified_ = false;
    panel_->clearGroupMarks();
    shown_.clear();
    changedOnDisk_ = false;
    watchShown(QString());
    const GroupRead read = session_->selectKits(folders);
    const std::vector<kitconfig::GroupKit>& kits = session_->groupKits();
    findings_.clear();
    missing_.clear();
    place_ = QStringLiteral("%1 kits selected").arg(kits.size());
    if (kits.empty()) {
        panel_->setEnabled(false);
        save_->setEnabled(false);
        glyph_->setOpacity(0);
        reportEvent(QStringLiteral("No kit folder among the %1 folders selected").arg(folders.size()));
        return;
    }
    // The rows where the kits differ say what each holds.
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
        const QStringList& lines = read.differing[kitconfig::keyIndex(key)];
        if (lines.isEmpty()) continue;
        if (key.kind == kitconfig::ValueKind::Switch) switches_->setGroupPartial(layoutOf(key).fieldNumber);
        panel_->setDiffering(key, lines.join(u'\n'));
    }
    // The picture is the kit clicked last, else the first.
    const std::string current = widgets::localPath(selectedFolder());
    const kitconfig::GroupKit* shown = read.shown;
    for (const kitconfig::GroupKit& k : kits)
        if (k.folder == current && k.isKit()) shown = &k;
    showKitPreview(shown->kind, QFile::decodeName(QByteArray::fromStdString(shown->folder)));
    if (!read.differing[kitconfig::keyIndex(*kitconfig::findKey("back.number.y"))].isEmpty() ||
        !read.differing[kitconfig::keyIndex(*kitconfig::findKey("back.number.size"))].isEmpty())
        glyph_->setOpacity(0);  // the kits' back numbers differ: no one place to show
    editable_ = true;
    modified_ = false;
    session_->takeValuesAsRead();
    valuesEdited();  // no row changed yet
    if (!read.unreadable.isEmpty()) {
        save_->setEnabled(false);
        findings_ = read.unreadable;
        reportEvent(QStringLiteral("config.txt of %1 cannot be read: Save is off")
                        .arg(counted(std::size_t(read.unreadable.size()), "kit", "kits")));
    } else {
        reportEvent(read.notKits ? QStringLiteral("%1 without a kit left out").arg(counted(read.notKits, "folder", "folders")) : QString());
    }
}

void MainWindow::rereadAfterWrite(const QStringList& written)
{
    if (session_->isGroup()) kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : written);
    else if (written.contains(selectedFolder())) folderSelected();
}

bool MainWindow::saveGroup()
{
    std::vector<kitconfig::KeyValue> values;
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable())
        if (panel_->isRowChanged(key)) values.push_back({&key, panel_->valueText(key)});
    QStringList folders;
    for (const kitconfig::GroupKit& k : session_->groupKits()) folders << QFile::decodeName(QByteArray::fromStdString(k.folder));
    const SessionResult saved = session_->saveGroup(values);
    if (!saved) return showResult(saved);
    rereadAfterWrite(folders);
    return showResult(saved);
}

bool MainWindow::selectKitsBelow(const QString& folder)
{
    const QStringList kits = session_->kitsBelow(folder);
    if (kits.isEmpty()) {
        reportEvent(QStringLiteral("No kit folders below %1").arg(placeOf(folder)));
        return false;
    }
    // One kit is selected as a click selects it, when the tree shows it.
    if (kits.size() == 1 && tree_->selectFolder(kits.front())) return true;
    // The tree shows every kit selected, its folders opened; the selection
    // reads them (asking first when there are unsaved edits).
    if (tree_->folderModel()->indexOf(kits.front()).isValid()) {
        if (!tree_->selectFolders(kits)) return false;  // the user kept the edits
        if (tree_->selectedFolderPaths() != kits) kitsSelected(kits);  // some the tree does not show
        return true;
    }
    if (!mayLeaveEdits(QStringLiteral("reading the %1 kits below %2").arg(kits.size()).arg(placeOf(folder)))) return false;
    kitsSelected(kits);
    return true;
}

bool MainWindow::copySettings(const QString& folder) { return showResult(session_->copy(folder)); }

bool MainWindow::pasteSettings(const QStringList& folders)
{
    const SessionResult pasted = session_->paste(folders);
    if (pasted) rereadAfterWrite(folders);
    return showResult(pasted);
}

bool MainWindow::restoreRun(const std::string& id)
{
    QStringList folders;
    const SessionResult restored = session_->restoreRun(id, &folders);
    if (restored) {
        if (session_->isGroup()) kitsSelected(tree_->selectedFolderPaths().size() > 1 ? tree_->selectedFolderPaths() : folders);
        else if (!selectedFolder().isEmpty()) folderSelected();
    }
    return showResult(restored);
}

void MainWindow::runFind(const QString& text)
{
    const bool finding = !text.trimmed().isEmpty();
    findResults_->setVisible(finding);
    findStatus_->setVisible(finding);
    if (finding) {
        findResults_->raise();
        findStatus_->raise();
        findStatus_->setText(QStringLiteral("Searching…"));
        findStatus_->setToolTip(QString());
    } else {
        foundFolders_.clear();
        findModel_->setStringList({});
    }
    finder_->search(text);
}

void MainWindow::showFound(const QStringList& folders, const QStringList& places, const QString& text)
{
    if (text != findField_->text()) return;  // typed on since
    foundFolders_ = folders;
    QStringList shown;
    shown.reserve(places.size());
    for (const QString& p : places) shown << QDir::toNativeSeparators(p);
    findModel_->setStringList(shown);
    findStatus_->setText(folders.isEmpty() ? QStringLiteral("No kit matches") : counted(std::size_t(folders.size()), "kit found", "kits found"));
}

void MainWindow::openFound(int row)
{
    if (row < 0 || row >= foundFolders_.size()) return;
    tree_->selectFolder(foundFolders_[row]);
}

void MainWindow::endFind()
{
    findField_->clear();
    // Back to the tree as it was, with what was chosen from the list selected.
    tree_->setFocus(Qt::OtherFocusReason);
    if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == findField_ || watched == findResults_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && !findField_->text().isEmpty()) {
            endFind();
            return true;
        }
        if (watched == findField_ && (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) && findModel_->rowCount() > 0) {
            // Down (or Enter) goes on to the list, on its first kit; Enter
            // also shows it.
            findResults_->setFocus(Qt::OtherFocusReason);
            findResults_->setCurrentIndex(findModel_->index(0));
            if (key != Qt::Key_Down) openFound(0);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

ProblemsPanel* MainWindow::showProblems()
{
    if (!problems_) {
        problems_ = new ProblemsPanel(*finder_, [this](const KitProblem& p) {
            if (!tree_->selectFolder(p.folder) || shown_ != p.folder) return;
            // The window comes forward with the finding's row in sight.
            raise();
            activateWindow();
            if (const kitconfig::KeyInfo* key = kitconfig::findKey(p.key.toStdString())) panel_->showRow(*key);
        }, this);
    }
    problems_->show();
    problems_->raise();
    problems_->activateWindow();
    problems_->refresh();
    return problems_;
}

bool MainWindow::mayLeaveEdits(const QString& what)
{
    if (!modified_) return true;
    const QString whose = session_->isGroup() ? counted(session_->groupKits().size(), "kit", "kits") : placeOf(shown_);
    const QString message = QStringLiteral("The changes to %1 are not saved.\nSave them before %2?").arg(whose, what);
    switch (confirmLeave_ ? confirmLeave_(this, message) : UnsavedAnswer::Cancel) {
    case UnsavedAnswer::Save: return saveChanged();
    case UnsavedAnswer::Discard:
        modified_ = false;
        refreshStatus();
        return true;
    case UnsavedAnswer::Cancel: break;
    }
    return false;
}

void MainWindow::watchShown(const QString& folder)
{
    diskCheck_->stop();
#ifdef Q_OS_WIN
    if (folder.isEmpty() && kitPoll_) kitPoll_->stop();
#endif
    if (folder.isEmpty()) {
        if (kitWatch_ && !(kitWatch_->files() + kitWatch_->directories()).isEmpty())
            kitWatch_->removePaths(kitWatch_->files() + kitWatch_->directories());
        return;
    }
#ifdef Q_OS_WIN
    // A watched folder cannot be removed on Windows: config.txt is looked at
    // once a second instead (its time, size and presence).
    if (!kitPoll_) {
        kitPoll_ = new QTimer(this);
        kitPoll_->setInterval(1000);
        connect(kitPoll_, &QTimer::timeout, this, [this] {
            const QFileInfo config(shown_ + QStringLiteral("/config.txt"));
            const QString stamp = config.exists() ? QStringLiteral("%1 %2").arg(config.lastModified().toMSecsSinceEpoch()).arg(config.size()) : QString();
            if (stamp != polledStamp_) {
                polledStamp_ = stamp;
                diskCheck_->start();
            }
        });
    }
    const QFileInfo config(folder + QStringLiteral("/config.txt"));
    polledStamp_ = config.exists() ? QStringLiteral("%1 %2").arg(config.lastModified().toMSecsSinceEpoch()).arg(config.size()) : QString();
    kitPoll_->start();
    return;
#endif
    if (!kitWatch_) {
        kitWatch_ = new QFileSystemWatcher(this);
        connect(kitWatch_, &QFileSystemWatcher::directoryChanged, diskCheck_, qOverload<>(&QTimer::start));
        connect(kitWatch_, &QFileSystemWatcher::fileChanged, diskCheck_, qOverload<>(&QTimer::start));
    }
    const QStringList watched = kitWatch_->files() + kitWatch_->directories();
    if (!watched.isEmpty()) kitWatch_->removePaths(watched);
    // The folder tells of a config.txt replaced, made or removed; the file
    // of one written over in place.
    kitWatch_->addPath(folder);
    if (QFileInfo(folder + QStringLiteral("/config.txt")).isFile()) kitWatch_->addPath(folder + QStringLiteral("/config.txt"));
}

void MainWindow::shownChangedOnDisk()
{
    if (shown_.isEmpty() || session_->isGroup()) return;
    const QString folder = shown_;
    if (!session_->changedSinceRead(folder)) {
        watchShown(folder);  // a file replaced by the same bytes is watched anew
        return;
    }
    if (modified_) {
        // The edits stay; Save asks before it overwrites.
        changedOnDisk_ = true;
        watchShown(folder);
        refreshStatus();
        return;
    }
    problemsAgain_->start();
    folderSelected();
    reportEvent(QStringLiteral("config.txt changed on disk: read again"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayLeaveEdits(QStringLiteral("closing"))) {
        event->ignore();
        return;
    }
    // Closing the window ends the program at once, dialogs and all.
    event->accept();
    QCoreApplication::quit();
}

}  // namespace editor
