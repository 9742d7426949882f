#include "editor/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QShortcut>
#include <QVBoxLayout>
#include <QTime>
#include <QFile>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

#include "editor/glyph.h"
#include "editor/kitpanel.h"
#include "editor/switches.h"
#include "kitconfig/check.h"
#include "kitconfig/fieldreader.h"
#include "widgets/foldermodel.h"
#include "kitconfig/history.h"
#include "kitconfig/platform.h"
#include "kitconfig/text.h"
#include "kitconfig/transaction.h"
#include "kitconfig/version.h"
#include "kitconfig/writer.h"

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

}  // namespace

VersionChooser qtVersionDialog()
{
    return [](QWidget* parent, const QString& folder, const QList<VersionChoice>& versions) -> std::optional<quint64> {
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Restore previous version"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Versions of config.txt in %1 that saves replaced, newest first:")
                                         .arg(QDir::toNativeSeparators(folder))));
        auto* list = new QListWidget(&dialog);
        for (const VersionChoice& v : versions) {
            QString text = QStringLiteral("%1   %2   %3").arg(v.number).arg(v.time, v.source);
            text += v.changedLines.isEmpty() ? QStringLiteral("   (same as now)")
                                             : QStringLiteral("\n      ") + v.changedLines.join(QStringLiteral("\n      "));
            list->addItem(text);
        }
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto* legend = new QLabel(QStringLiteral("Under each version: − a line of the file as it is now, "
                                                 "+ the line restoring that version puts in its place."),
                                  &dialog);
        legend->setObjectName("RestoreLegend");
        legend->setWordWrap(true);
        layout->addWidget(legend);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Restore"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
        dialog.resize(520, 360);
        if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
        return versions[list->currentRow()].number;
    };
}

OverwriteQuestion qtOverwriteQuestion()
{
    return [](QWidget* parent, const QString& message) {
        return QMessageBox::question(parent, QString::fromLatin1(kCaption), message,
                                     QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Save;
    };
}

WithoutHistoryQuestion qtWithoutHistoryQuestion()
{
    return [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kCaption), message, QMessageBox::Cancel, parent);
        box.setObjectName("WithoutHistoryBox");
        QPushButton* save = box.addButton(QStringLiteral("Save Without Old Version"), QMessageBox::DestructiveRole);
        save->setAccessibleName(QStringLiteral("Save without keeping the old version"));
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == save;
    };
}

QString withoutHistoryMessage(const QString& cause, int kits)
{
    return QStringLiteral("The old version of %1 cannot be kept in the history: %2.\n\n"
                          "Saving anyway cannot be undone from the history. Nothing has been written yet.")
        .arg(kits == 1 ? QStringLiteral("config.txt") : QStringLiteral("%1 kits").arg(kits), cause);
}

MainWindow::MainWindow(ProgramFolders folders, WindowServices services, QWidget* parent)
    : QMainWindow(parent), folders_(std::move(folders)), confirmOverwrite_(std::move(services.confirmOverwrite)),
      confirmWithoutHistory_(std::move(services.confirmWithoutHistory)),
      chooseVersion_(std::move(services.chooseVersion)), confirmRun_(std::move(services.confirmRun)),
      choosePaste_(std::move(services.choosePaste)),
      confirmGroupWrite_(std::move(services.confirmGroupWrite))
{
    setObjectName("Form1");
    setWindowTitle(QString::fromLatin1(kCaption));
    buildMenus();
    buildClientArea(services);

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
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    file->setFont(items);
    file->setObjectName("File");
    open_ = file->addAction(QStringLiteral("打开 GDB"));
    open_->setObjectName("Open");
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    exit_ = file->addAction(QStringLiteral("关闭"));
    exit_->setObjectName("Exit");
    exit_->setShortcut(QKeySequence(Qt::Key_F4));
    connect(exit_, &QAction::triggered, this, [] { QCoreApplication::quit(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setFont(items);
    help->setObjectName("Help");
    update_ = help->addAction(QStringLiteral("检查更新"));
    update_->setObjectName("Update");
    update_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    about_ = help->addAction(QStringLiteral("关于"));
    about_->setObjectName("About");
}

void MainWindow::buildClientArea(const WindowServices& services)
{
    client_ = new QWidget(this);
    client_->setObjectName("ClientArea");
    client_->setFixedSize(widgets::twipsToPixels(10695), widgets::twipsToPixels(9735));
    setCentralWidget(client_);
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border: no resizing

    tree_ = new widgets::FolderTree(client_);
    tree_->setObjectName("FolderTreeview1");
    widgets::placeTwips(tree_, 0, 0, 3975, 9370);
    tree_->hide();
    connect(tree_, &widgets::FolderTree::folderSelected, this, &MainWindow::folderSelected);
    connect(tree_, &widgets::FolderTree::selectionSetChanged, this, &MainWindow::selectionSetChanged);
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
        lockEditing(root.isEmpty() ? QString() : QStringLiteral("Showing %1").arg(QDir::toNativeSeparators(root)));
    });
    connect(tree_, &widgets::FolderTree::selectedFolderGone, this, [this](const QString& path) {
        lockEditing(QStringLiteral("%1 was removed or renamed on disk: nothing is selected")
                        .arg(QDir::toNativeSeparators(path)));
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
    widgets::placeTwips(status_, 900, 9360, 6000, 375);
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
    const std::vector<kitconfig::RecoveredWrite> recovered = kitconfig::recoverWrites(widgets::localPath(folders_.historyFolder));
    QStringList said;
    for (const kitconfig::RecoveredWrite& r : recovered) {
        said << QString::fromLocal8Bit(kitconfig::printable(kitconfig::describeRecovered(r)).c_str());
        for (const std::string& stuck : r.stuck) said << QString::fromLocal8Bit(kitconfig::printable(stuck).c_str());
    }
    if (!said.isEmpty()) reportEvent(said.join(QStringLiteral("; ")));
}

QString MainWindow::selectedFolder() const
{
    return tree_->selectedFolderPath();
}

void MainWindow::reportEvent(const QString& text)
{
    event_ = text;
    refreshStatus();
}

void MainWindow::reportUpdateCheck(const QString& text)
{
    updateText_ = text;
    updateStatus_->setText(text);
    updateStatus_->setToolTip(text);
    updateStatus_->setVisible(!text.isEmpty());
    credit_->setVisible(text.isEmpty());
    // The answer stays a while; a check still running stays until answered.
    const bool running = text.startsWith(QStringLiteral("Checking")) || text.startsWith(QStringLiteral("Still checking"));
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
    if (modified_ && !event_.startsWith(QStringLiteral("Not "))) state = QStringLiteral("Modified");
    QStringList counts;
    if (!missing_.isEmpty())
        counts << (missing_.size() == 1 ? QStringLiteral("1 key missing, kept from the kit before")
                                        : QStringLiteral("%1 keys missing, kept from the kit before").arg(missing_.size()));
    if (!findings_.isEmpty())
        counts << (findings_.size() == 1 ? QStringLiteral("1 line read differently")
                                         : QStringLiteral("%1 lines read differently").arg(findings_.size()));
    QStringList parts;
    if (!state.isEmpty()) parts << state;
    if (!place_.isEmpty()) parts << place_;
    parts << counts;
    const QString sep = QStringLiteral(" · ");
    const QString text = parts.join(sep);
    statusText_ = text;
    // What does not fit is cut from the start of the folder's path, which
    // matters least; the state and the counts stay whole.
    const QFontMetrics fm = status_->fontMetrics();
    QString shown = text;
    if (fm.horizontalAdvance(text) > status_->width() && !place_.isEmpty()) {
        QStringList others = parts;
        others.removeOne(place_);
        const int room = status_->width() - fm.horizontalAdvance(others.join(sep) + sep);
        const QString place = fm.elidedText(place_, Qt::ElideLeft, std::max(room, fm.horizontalAdvance(QStringLiteral("…x"))));
        QStringList cut;
        if (!state.isEmpty()) cut << state;
        cut << place << counts;
        shown = cut.join(sep);
    }
    if (fm.horizontalAdvance(shown) > status_->width()) shown = fm.elidedText(shown, Qt::ElideRight, status_->width());
    status_->setText(shown);
    QStringList tip;
    if (shown != text) tip << text;
    tip << missing_ << findings_;
    status_->setToolTip(tip.join(u'\n'));
}

std::string MainWindow::valueSnapshot()
{
    std::string s;
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) s.append(panel_->valueText(k)).push_back('\0');
    return s;
}

QString MainWindow::placeOf(const QString& folder) const
{
    const QString root = tree_->rootFolderPath().trimmed();
    if (root.isEmpty()) return QDir::toNativeSeparators(folder);
    const QString relative = QDir(root).relativeFilePath(folder);
    if (relative == QStringLiteral(".")) return QDir(root).dirName();
    if (relative.startsWith(QStringLiteral(".."))) return QDir::toNativeSeparators(folder);
    return QDir::toNativeSeparators(relative);
}

void MainWindow::noteFindings(const std::string& configBytes)
{
    findings_.clear();
    missing_.clear();
    if (configBytes.empty()) return;
    for (const kitconfig::Finding& f : kitconfig::checkConfig(configBytes)) {
        const QString message = QString::fromLatin1(kitconfig::printable(f.message).c_str());
        if (f.line == 0) missing_ << message;
        else findings_ << QStringLiteral("line %1: %2").arg(f.line).arg(message);
    }
}

void MainWindow::valuesEdited()
{
    if (groupMode_) {
        // Each row changed since the kits were read is marked; only those
        // rows are written.
        bool any = false;
        for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
            const std::size_t i = kitconfig::keyIndex(key);
            bool changed;
            if (groupShown_[i]) changed = panel_->valueText(key) != *groupShown_[i];
            else if (key.kind == kitconfig::ValueKind::Switch) changed = !panel_->box(key.fieldNumber)->isPartial();
            else changed = !panel_->valueText(key).empty();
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
    const bool now = editable_ && valueSnapshot() != readValues_;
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
    reportEvent(why);
}

void MainWindow::folderSelected()
{
    // Several folders selected: the selection's own signal shows them.
    if (tree_->selectedFolderPaths().size() > 1) return;
    leaveGroup();
    const QString folder = selectedFolder();
    const kitconfig::KitFolderKind kind = kitconfig::SelectKitFolder(widgets::localPath(folder), reader_, *panel_);
    // The switches say what the file says, as the tool reads them, so a
    // save with no edit writes back what the file held. A folder without a
    // config.txt leaves them as they were.
    if (reader_.configRead && kind != kitconfig::KitFolderKind::NoKit) kitconfig::applyFileSwitches(reader_.configBytes, *panel_);
    showKitPreview(kind, folder);
    editable_ = kind != kitconfig::KitFolderKind::NoKit;
    readValues_ = valueSnapshot();
    modified_ = false;
    // What the tool's check finds in this kit's config.txt.
    place_ = placeOf(folder);
    noteFindings(reader_.configProblem.empty() && !reader_.configBytes.empty() ? reader_.configBytes : std::string());
    if (!reader_.configProblem.empty()) {
        // The values shown are not this kit's: nothing to save over it.
        save_->setEnabled(false);
        reportEvent(QStringLiteral("config.txt cannot be read (%1): Save is off").arg(QString::fromLocal8Bit(reader_.configProblem.c_str())));
    } else {
        reportEvent(QString());
    }
}

void MainWindow::showKitPreview(kitconfig::KitFolderKind kind, const QString& folder)
{
    previewTaken_ = true;
    const bool kitFolder = kind != kitconfig::KitFolderKind::NoKit;
    panel_->setEnabled(kitFolder);
    save_->setEnabled(kitFolder);
    switch (kind) {
    case kitconfig::KitFolderKind::KitPicture:
        panel_->makeRows();  // the glyph follows the rows' number lists
        glyphSteps_->followKit();
        glyph_->setOpacity(100);
        // A picture that cannot be loaded keeps the one shown before.
        preview_->loadPicture(folder + QStringLiteral("/kit.png"));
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

kitconfig::Outcome MainWindow::openKitBelowGdb(const QString& folder, kitconfig::KitTransaction& t) const
{
    // The GDB folder is opened as the user chose it; below it, no folder on
    // the way may be a link, so a link in someone else's GDB cannot lead a
    // save outside it.
    const QString root = tree_->rootFolderPath().trimmed();
    const QString relative = QDir(root).relativeFilePath(folder);
    if (root.isEmpty() || relative.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relative))
        return kitconfig::Outcome::fail(kitconfig::Outcome::Refused, "the folder is not below the GDB folder shown");
    kitconfig::os::Folder gdb;
    if (kitconfig::Outcome o = gdb.open(widgets::localPath(root)); !o) {
        o.cause = widgets::localPath(root) + ": " + o.cause;
        return o;
    }
    return t.openBelow(gdb, relative == QStringLiteral(".") ? std::string() : widgets::localPath(relative), widgets::localPath(folder));
}

bool MainWindow::saveChanged()
{
    if (groupMode_) return saveGroup();
    const QString folder = selectedFolder();
    if (folder.isEmpty()) return refuseSave(QStringLiteral("no folder is selected"));
    std::string templateBytes;
    if (const QString problem = readSaveTemplate(templateBytes); !problem.isEmpty()) return refuseSave(problem);
    kitconfig::KitTransaction t;
    if (const kitconfig::Outcome o = openKitBelowGdb(folder, t); !o) return refuseSave(QString::fromLocal8Bit(o.cause.c_str()));

    // A config.txt that changed on disk since it was read is overwritten
    // only when the user says so. The question is asked without holding the
    // kit's lock (another program saving meanwhile is never kept waiting);
    // once locked, the file is looked at again and, if it changed once more,
    // the question comes again.
    kitconfig::os::FileStamp acceptedStamp = reader_.configStamp;
    std::string acceptedBytes = reader_.configBytes;
    for (int round = 0;; ++round) {
        std::string bytes;
        const kitconfig::os::FileStamp now = t.stamp();
        const kitconfig::Outcome current = t.folder().read("config.txt", kitconfig::os::kTextFileLimit, bytes);
        // A config.txt that stands there but cannot be read is never written
        // over: the values shown are not its own.
        if (!current && current.code != kitconfig::Outcome::Missing)
            return refuseSave(QStringLiteral("config.txt cannot be read: %1").arg(QString::fromLocal8Bit(current.cause.c_str())));
        if (now != acceptedStamp || bytes != acceptedBytes) {
            if (round >= 5) return refuseSave(QStringLiteral("config.txt keeps changing on disk"));
            if (confirmOverwrite_ && !confirmOverwrite_(this, overwriteMessage(folder, acceptedBytes, bytes))) {
                reportEvent(QStringLiteral("Not saved: config.txt changed on disk"));
                return false;
            }
            acceptedStamp = now;
            acceptedBytes = bytes;
        }
        if (const kitconfig::Outcome o = t.lock(kitconfig::kEditorLockWaitMs); !o) {
            if (o.code == kitconfig::Outcome::Busy) return refuseSave(QStringLiteral("the kit is busy: another program is saving it"));
            return refuseSave(QString::fromLocal8Bit(o.cause.c_str()));
        }
        if (const kitconfig::Outcome o = t.readConfig(); !o)
            return refuseSave(QStringLiteral("config.txt %1").arg(QString::fromLocal8Bit(o.cause.c_str())));
        if (t.stamp() == acceptedStamp && t.oldBytes() == acceptedBytes) break;
        t.unlock();  // changed between the look and the lock: ask again
    }

    std::string text = kitconfig::composeFromFields(templateBytes, *panel_);
    kitconfig::HistoryNote history{widgets::localPath(folders_.historyFolder), "editor save", {}};
    kitconfig::Outcome o = t.replace(text, history);
    // Without its old version a save happens only when the user says so.
    if (o.code == kitconfig::Outcome::NoHistory && confirmWithoutHistory_ &&
        confirmWithoutHistory_(this, withoutHistoryMessage(QString::fromLocal8Bit(o.cause.c_str()), 1))) {
        history.withoutHistory = true;
        o = t.replace(text, history);
    }
    if (!o) return refuseSave(QString::fromLocal8Bit(o.cause.c_str()));
    kitconfig::settleSavedLists(*panel_);
    saveText_ = std::move(text);
    reader_.configStamp = t.stamp();
    reader_.configBytes = saveText_;
    reader_.configProblem.clear();
    readValues_ = valueSnapshot();
    modified_ = false;
    noteFindings(saveText_);
    QString saved = QStringLiteral("Saved %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    if (history.withoutHistory) saved += QStringLiteral(" · the old version was not kept");
    reportEvent(saved);
    return true;
}

QString MainWindow::readSaveTemplate(std::string& bytes) const
{
    const std::string path = widgets::localPath(folders_.tempFolder + QStringLiteral("config.txt"));
    if (const kitconfig::Outcome o = kitconfig::readTemplate(path, bytes); !o)
        return QString::fromLocal8Bit(kitconfig::templateProblem(path, o).c_str());
    return QString();
}

QString MainWindow::overwriteMessage(const QString& folder, const std::string& before, const std::string& now) const
{
    QString message = QStringLiteral("config.txt in %1 changed on disk since it was read.\n").arg(QDir::toNativeSeparators(folder));
    const std::vector<std::string> lines = kitconfig::history::changedLines(before, now);
    if (!lines.empty()) {
        message += QStringLiteral("\nWhat changed (- as read, + on disk now):\n");
        const std::size_t shown = std::min<std::size_t>(lines.size(), 12);
        for (std::size_t i = 0; i < shown; ++i) message += QString::fromLatin1(kitconfig::printable(lines[i]).c_str()) + u'\n';
        if (lines.size() > shown) message += QStringLiteral("… and %1 more lines\n").arg(lines.size() - shown);
    }
    message += QStringLiteral("\nOverwrite it with the values shown?");
    return message;
}

QMenu* MainWindow::folderMenu(const QString& folder)
{
    auto* menu = new QMenu(tree_);
    menu->setObjectName("FolderMenu");
    QAction* restore = menu->addAction(QStringLiteral("Restore previous version…"));
    restore->setObjectName("RestorePreviousVersion");
    const auto versions = folders_.historyFolder.isEmpty()
                              ? std::vector<kitconfig::history::Version>()
                              : kitconfig::history::versionsOf(widgets::localPath(folders_.historyFolder), widgets::localPath(folder));
    const bool kept = !versions.empty();
    restore->setEnabled(kept);
    // A choice that cannot be made says why.
    if (!kept)
        restore->setText(folders_.historyFolder.isEmpty() ? QStringLiteral("Restore previous version… (no history: no home folder)")
                                                          : QStringLiteral("Restore previous version… (none kept for this folder)"));
    connect(restore, &QAction::triggered, this, [this, folder] { restorePreviousVersion(folder); });
    // A save of several kits this one took part in puts them all back (the
    // three newest).
    std::vector<std::string> runs;
    for (const auto& v : versions) {
        if (v.run.empty() || std::find(runs.begin(), runs.end(), v.run) != runs.end()) continue;
        runs.push_back(v.run);
        const std::size_t count = kitconfig::history::versionsOfRun(widgets::localPath(folders_.historyFolder), v.run).size();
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
    paste->setEnabled(copied_.has_value());
    if (!copied_) paste->setText(QStringLiteral("Paste settings… (copy a kit's settings first)"));
    connect(paste, &QAction::triggered, this, [this, targets] { pasteSettings(targets); });
    return menu;
}

bool MainWindow::restorePreviousVersion(const QString& folder)
{
    const std::string store = widgets::localPath(folders_.historyFolder), local = widgets::localPath(folder);
    const auto versions = kitconfig::history::versionsOf(store, local);
    if (versions.empty()) {
        reportEvent(QStringLiteral("No earlier versions kept for %1").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    const std::string config = kitconfig::joinPath(local, "config.txt");
    std::string current;  // none there (or unreadable): versions shown against nothing
    if (!kitconfig::readWholeFile(config, current)) current.clear();
    QList<VersionChoice> choices;
    for (const auto& v : versions) {
        QStringList lines;
        if (v.absent) lines << QStringLiteral("(no config.txt: restoring it removes the file)");
        else
            for (const std::string& l : kitconfig::history::changedLines(current, v.bytes))
                lines << QString::fromLatin1(kitconfig::printable(l).c_str());
        choices.push_back({v.number, QDateTime::fromSecsSinceEpoch(v.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           QString::fromLatin1(kitconfig::printable(v.source).c_str()), lines});
    }
    const std::optional<quint64> chosen = chooseVersion_ ? chooseVersion_(this, folder, choices) : std::nullopt;
    if (!chosen) return false;
    const auto it = std::find_if(versions.begin(), versions.end(), [&](const auto& v) { return v.number == *chosen; });
    if (it == versions.end()) return false;

    kitconfig::KitTransaction t;
    if (const kitconfig::Outcome o = openKitBelowGdb(folder, t); !o) {
        reportEvent(QStringLiteral("Not restored: %1").arg(QString::fromLocal8Bit(o.cause.c_str())));
        return false;
    }
    if (const kitconfig::Outcome o = t.lock(kitconfig::kEditorLockWaitMs); !o) {
        reportEvent(QStringLiteral("Not restored: %1").arg(o.code == kitconfig::Outcome::Busy ? QStringLiteral("the kit is busy: another program is saving it")
                                                                                           : QString::fromLocal8Bit(o.cause.c_str())));
        return false;
    }
    if (const kitconfig::Outcome o = t.readConfig(); !o) {
        reportEvent(QStringLiteral("Not restored: config.txt %1").arg(QString::fromLocal8Bit(o.cause.c_str())));
        return false;
    }
    const kitconfig::HistoryNote history{store, "restore of version " + std::to_string(it->number), {}};
    const kitconfig::Outcome r = it->absent ? t.removeConfig(history) : t.replace(it->bytes, history);
    if (!r) {
        reportEvent(QStringLiteral("Not restored: %1").arg(QString::fromLocal8Bit(r.cause.c_str())));
        return false;
    }
    t = kitconfig::KitTransaction();  // the lock goes before the kit is read again
    // The kit is read again when it is the one shown.
    if (selectedFolder() == folder) folderSelected();
    reportEvent(QStringLiteral("Restored version %1 of %2").arg(it->number).arg(QDir::toNativeSeparators(folder)));
    return true;
}

bool MainWindow::refuseSave(const QString& reason)
{
    reportEvent(QStringLiteral("Not saved: %1").arg(reason));
    const QString message = QStringLiteral("config.txt was not saved: %1.\nThe file on disk is unchanged.").arg(reason);
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kCaption), message, QMessageBox::Ok, this);
    box->setObjectName("SaveFailedBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit saveFailed(message);
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program at once, dialogs and all.
    event->accept();
    QCoreApplication::quit();
}

}  // namespace editor
