#include "widgets/widgets.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <utility>

#include "kitconfig/platform.h"

#include <QColorDialog>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include "widgets/foldermodel.h"

namespace widgets {

namespace {

class ProgramStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        // Alt alone reaches the menu bar, on every platform.
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which != SP_ToolBarHorizontalExtensionButton) return QProxyStyle::standardIcon(which, option, widget);
        // Two chevrons, ">>".
        QImage arrow(16, 16, QImage::Format_ARGB32_Premultiplied);
        arrow.fill(Qt::transparent);
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xf1, 0xfa, 0xee), 1.5));
        p.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(8, 8), QPointF(4, 12)}));
        p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(12, 8), QPointF(8, 12)}));
        p.end();
        return QIcon(QPixmap::fromImage(arrow));
    }
};

}  // namespace

QStyle* programStyle()
{
    return new ProgramStyle;
}

void placeTwips(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

namespace {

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

}  // namespace

void addLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, const char* colour)
{
    auto* line = new Line(QColor(colour), parent);
    line->setObjectName(name);
    const int left = twipsToPixels(std::min(x1, x2)), top = twipsToPixels(std::min(y1, y2));
    const int w = std::max(1, twipsToPixels(std::abs(x2 - x1))), h = std::max(1, twipsToPixels(std::abs(y2 - y1)));
    line->setGeometry(left, top, x1 == x2 ? 1 : w, y1 == y2 ? 1 : h);
}

QMargins frameOf(const QWidget* window)
{
    QMargins frame(window->frameGeometry().left() - window->geometry().left(), window->frameGeometry().top() - window->geometry().top(),
                   window->frameGeometry().right() - window->geometry().right(),
                   window->frameGeometry().bottom() - window->geometry().bottom());
    if (frame.isNull()) {
        const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
        frame = QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + border, border, border);
    }
    frame.setLeft(qAbs(frame.left()));
    frame.setTop(qAbs(frame.top()));
    return frame;
}

void fitWindowInto(QWidget* window, QSize whole, const QRect& available, const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    QSize size = whole.boundedTo(room);
    // Less high than its controls: as wide as it may be, for the scroll bar.
    if (size.height() < whole.height()) size.setWidth(std::min(window->maximumWidth(), room.width()));
    size = size.expandedTo(window->minimumSize());
    QRect outer = QRect(window->geometry().topLeft(), size).marginsAdded(frame);
    if (outer.right() > available.right()) outer.moveRight(available.right());
    if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
    if (outer.left() < available.left()) outer.moveLeft(available.left());
    if (outer.top() < available.top()) outer.moveTop(available.top());
    window->setGeometry(outer.marginsRemoved(frame));
}


QString textFromBytes(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytesFromText(const QString& text)
{
    return text.toLatin1().toStdString();
}

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// ---- DropDownList

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(16);
    connect(this, &QComboBox::activated, this, [this] { emit picked(); });
}

void DropDownList::showPopup()
{
    // The open list's entries are drawn as item-view rows, so the skin's
    // item rules (the highlighted entry's colours among them) reach them;
    // the combo box's own menu-style drawing would take the box's rules.
    // Set on first opening: asking for the view earlier would build every
    // list's popup while the window starts.
    if (!itemDelegateSet_) {
        setItemDelegate(new QStyledItemDelegate(this));
        itemDelegateSet_ = true;
    }
    QComboBox::showPopup();
}

QString DropDownList::value() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

void DropDownList::setValue(const QString& text)
{
    if (text.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    const int i = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) setCurrentIndex(i);
}

// ---- SwitchBox

SwitchBox::SwitchBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::clicked, this, [this] { emit switched(); });
}

void SwitchBox::setValue(int v)
{
    const bool checked = v == 1;
    const bool wasPartial = isPartial();
    if (checked == isChecked() && !wasPartial) return;
    setTristate(false);
    setChecked(checked);
    emit switched();
}

void SwitchBox::setPartial()
{
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
}

void SwitchBox::nextCheckState()
{
    // A click on a partial box decides it: checked, as a click on an empty
    // box would. The partial state never comes back by clicking.
    if (isPartial()) {
        setTristate(false);
        setChecked(true);
        return;
    }
    QCheckBox::nextCheckState();
}

// ---- ColourPicker

ColourChooser qtColourDialog()
{
    return [](const QColor& initial, QWidget* parent) -> std::optional<QColor> {
        // Qt's own dialog, the same on every desktop.
        const QColor c = QColorDialog::getColor(initial, parent, QString(), QColorDialog::DontUseNativeDialog);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
}

ColourPicker::ColourPicker(ColourChooser chooser, QWidget* parent) : QToolButton(parent), chooser_(std::move(chooser))
{
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &ColourPicker::choose);
}

void ColourPicker::setColour(qint32 windowsColour)
{
    colour_ = windowsColour;
    update();
}

std::optional<QColor> colourOfText(const QString& text)
{
    if (text.size() != 6) return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok || text.startsWith(u'+') || text.startsWith(u'-')) return std::nullopt;
    return QColor::fromRgb(QRgb(rgb));
}

QIcon colourSwatch(const QColor& colour, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(0, 0, side - 1, side - 1);
    return QIcon(pixmap);
}

void addColourSwatch(QLineEdit* field)
{
    auto* swatch = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    swatch->setObjectName(field->objectName() + QStringLiteral("Swatch"));
    swatch->setText(field->accessibleName().isEmpty() ? QStringLiteral("Colour") : field->accessibleName() + QStringLiteral(" colour"));
    swatch->setVisible(false);
    auto follow = [field, swatch](const QString& text) {
        const std::optional<QColor> c = colourOfText(text);
        swatch->setVisible(c.has_value());
        if (!c) return;
        swatch->setIcon(colourSwatch(*c, std::max(8, field->height() - 10)));
        swatch->setToolTip(QStringLiteral("#") + text.toUpper());
    };
    QObject::connect(field, &QLineEdit::textChanged, swatch, follow);
    follow(field->text());
}

void ColourPicker::choose()
{
    if (!chooser_) return;
    QColor initial(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF);
    if (start_)
        if (const std::optional<QColor> field = start_()) initial = *field;
    const std::optional<QColor> c = chooser_(initial, this);
    if (!c) return;
    setColour(c->red() | (c->green() << 8) | (c->blue() << 16));
    emit colourPicked();
}

void ColourPicker::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter p(this);
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    p.fillRect(swatch, QColor(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF));
    p.setPen(isEnabled() ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

// ---- AlphaImage

AlphaImage::AlphaImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage readOwnPicture(const QString& resource, QSize scaledTo)
{
    // The program's own pictures are PNGs: no other reader is tried (which
    // would load every image plugin Qt has).
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    if (scaledTo.isValid()) reader.setScaledSize(scaledTo);
    return reader.read();
}

namespace {

// Why a picture is refused before it is decoded: larger than the program
// decodes (the header says how large).
QString pictureProblem(QImageReader& reader)
{
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        return QStringLiteral("too large: %1 × %2 pixels").arg(size.width()).arg(size.height());
    return {};
}

// Why a picture could not be decoded whole.
QString reasonOf(const QImageReader& reader)
{
    if (reader.error() == QImageReader::InvalidDataError) return QStringLiteral("cut short or damaged");
    return QStringLiteral("not a picture this program can read");
}

}  // namespace

bool AlphaImage::loadPicture(const QString& path, QString* why)
{
    // Files on disk are read through the same safe path as config.txt (only
    // a regular file, opened without blocking, at most 64 MiB) and decoded
    // from memory; the program's own pictures come from its resources.
    QImage image;
    if (path.startsWith(QLatin1Char(':'))) {
        image = readOwnPicture(path);
    } else {
        std::string data;
        if (const kitconfig::Outcome o = kitconfig::os::readFile(QFile::encodeName(path).toStdString(), kitconfig::os::kPictureFileLimit, data); !o) {
            if (why) *why = QString::fromLocal8Bit(o.cause.c_str());
            return false;
        }
        QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));  // decoded while `data` lives
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);  // placeholders are PNGs with another ending
        // Only a picture decoded whole is shown: a file cut short or damaged
        // leaves part of the picture undecoded, never to be shown as the kit's.
        if (const QString problem = pictureProblem(reader); !problem.isEmpty() || !reader.read(&image) || image.isNull()) {
            if (why) *why = !problem.isEmpty() ? problem : reasonOf(reader);
            return false;
        }
    }
    if (image.isNull()) {
        if (why) *why = QStringLiteral("not a picture this program can read");
        return false;
    }
    path_ = path;
    setAccessibleDescription(QString());
    setPicture(image);
    return true;
}

void AlphaImage::showPlaceholder(const QString& text)
{
    const qreal dpr = devicePixelRatioF();
    QImage panel((QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    panel.setDevicePixelRatio(dpr);
    panel.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter p(&panel);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(QPointF(0, 0), QSizeF(size())).adjusted(24, 24, -24, -24);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2, Qt::DashLine));
    p.drawRoundedRect(area, 12, 12);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(area.adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, text);
    p.end();
    path_.clear();
    setAccessibleDescription(text);
    setPicture(panel, panel);
}

void AlphaImage::loadPictureLater(const QString& resource, QImage scaled)
{
    pending_ = resource;
    image_ = QImage();
    scaled_ = scaled.isNull() ? QPixmap() : QPixmap::fromImage(std::move(scaled));  // no copy
    update();
}

void AlphaImage::loadPending() const
{
    if (pending_.isEmpty()) return;
    const QString path = std::exchange(pending_, QString());
    const_cast<AlphaImage*>(this)->loadPicture(path);
}

const QImage& AlphaImage::picture() const
{
    loadPending();
    return image_;
}

void AlphaImage::setPicture(const QImage& image, const QImage& scaled)
{
    pending_.clear();
    // Scaled and drawn premultiplied: Qt scales a straight-alpha picture
    // several times slower, and converts it again to draw it.
    image_ = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
    scaled_ = scaled.isNull() ? QPixmap() : QPixmap::fromImage(scaled);
    update();
}

void AlphaImage::setOpacity(int opacity)
{
    opacity = std::clamp(opacity, 0, 100);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void AlphaImage::setTopTw(float top)
{
    top_ = top;
    applyGeometry();
}

void AlphaImage::moveTw(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    applyGeometry();
}

void AlphaImage::applyGeometry()
{
    placeTwips(this, left_, top_, std::max(0.0f, width_), std::max(0.0f, height_));
}

void AlphaImage::paintEvent(QPaintEvent*)
{
    if (opacity_ == 0 || width() <= 0 || height() <= 0) return;
    const qreal dpr = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * dpr).toSize();
    if (scaled_.isNull() || scaled_.size() != target) {
        // Scaled once per size, at the screen's pixel density, so the
        // picture stays sharp on high-DPI screens.
        loadPending();
        if (image_.isNull()) return;
        scaled_ = QPixmap::fromImage(image_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    scaled_.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.setOpacity(opacity_ / 100.0);
    p.drawPixmap(QPointF(0, 0), scaled_);
}

// ---- FolderTree


// The tree's selection, asking the move gate before anything in it changes.
class FolderTree::Selection final : public QItemSelectionModel {
public:
    Selection(FolderTree* tree, QAbstractItemModel* model) : QItemSelectionModel(model, tree), tree_(tree) {}

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        if (changes(selection, command) && !tree_->mayMove(foldersOf(selection, command))) return;
        QItemSelectionModel::select(selection, command);
    }
    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override
    {
        const bool moves = index != currentIndex() || changes(QItemSelection(index, index), command);
        // Ctrl or Shift with a click or an arrow: the current row moves
        // first, then the selection grows or shrinks, and that change is
        // asked about, with the kits it will hold.
        const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
        const bool grows = command == NoUpdate && index.isValid() && (keys & (Qt::ControlModifier | Qt::ShiftModifier));
        if (moves) {
            // Asked once for the whole move, with what it will select: the
            // row toggled (Ctrl) or added (Shift) to the selection.
            const QStringList folders = grows ? foldersOf(QItemSelection(index, index), (keys & Qt::ControlModifier) ? Toggle : Select)
                                        : index.isValid() ? QStringList{tree_->model_->filePath(index)}
                                                          : QStringList();
            if (!tree_->mayMove(folders)) return;
            if (grows) tree_->allowRestOfTurn();
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }

private:
    // Whether `command` on `selection` would change what is selected.
    bool changes(const QItemSelection& selection, SelectionFlags command) const
    {
        if (command == NoUpdate) return false;
        const QModelIndexList wanted = selection.indexes();
        if (command & Clear) {
            const QModelIndexList now = this->selection().indexes();
            if (!(command & Select)) return !now.isEmpty();
            return QSet<QModelIndex>(now.begin(), now.end()) != QSet<QModelIndex>(wanted.begin(), wanted.end());
        }
        if (command & Toggle) return !wanted.isEmpty();
        for (const QModelIndex& i : wanted)
            if (isSelected(i) != bool(command & Select)) return true;
        return false;
    }
    QStringList foldersOf(const QItemSelection& selection, SelectionFlags command) const
    {
        // What will be selected after the command.
        QList<QModelIndex> after;
        if (!(command & Clear)) after = selectedRows();
        for (const QModelIndex& i : selection.indexes()) {
            if (i.column() != 0) continue;
            const bool on = after.contains(i);
            if ((command & Toggle) ? on : (command & Deselect)) after.removeAll(i);
            else if (!on && (command & (Select | Toggle))) after << i;
        }
        QStringList folders;
        for (const QModelIndex& i : after) folders << tree_->model_->filePath(i);
        return folders;
    }
    FolderTree* tree_;
};

void FolderTree::allowRestOfTurn()
{
    allowedThisTurn_ = true;
    QTimer::singleShot(0, this, [this] { allowedThisTurn_ = false; });
}

bool FolderTree::mayMove(const QStringList& folders)
{
    if (!gate_ || settingRoot_ || allowedThisTurn_) return true;
    if (refusedThisTurn_) return false;
    if (gate_(folders)) return true;
    // A click moves the current row and then the selection: once the user
    // said no, the rest of that click is refused without asking again.
    refusedThisTurn_ = true;
    QTimer::singleShot(0, this, [this] { refusedThisTurn_ = false; });
    return false;
}

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), model_(new FolderModel(this))
{
    setModel(model_);
    QItemSelectionModel* plain = selectionModel();
    setSelectionModel(new Selection(this, model_));
    delete plain;
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QModelIndex index = indexAt(at);
        if (!index.isValid()) index = currentIndex();
        if (index.isValid()) emit folderMenuRequested(model_->filePath(index), viewport()->mapToGlobal(visualRect(index).center()));
    });
    header()->hide();
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Ctrl+click, Shift+click, Shift+arrows and Ctrl+Space select several
    // folders; a plain click or arrow selects one.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIndex(QModelIndex());
#ifdef Q_OS_WIN
    // Folders without sub-folders are not watched here (a watched folder
    // cannot be removed): the rows in sight are looked at again now and
    // then, so one that gets its first folder shows its expand mark.
    auto* look = new QTimer(this);
    look->setInterval(1500);
    connect(look, &QTimer::timeout, this, [this] {
        if (!isVisible()) return;
        for (QModelIndex i = indexAt(QPoint(0, 0)); i.isValid() && visualRect(i).top() < viewport()->height(); i = indexBelow(i))
            model_->recheck(i);
    });
    look->start();
#endif
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!settingRoot_) emit selectionSetChanged();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // The focus box of the row left behind goes from its whole width,
        // the indent included (the view repaints only the item's cell).
        viewport()->update();
        if (!settingRoot_ && current.isValid()) {
            model_->recheck(current);
            emit folderSelected();
        }
    });
}

void FolderTree::setRootFolderPath(const QString& path)
{
    settingRoot_ = true;
    const QFileInfo info(path);
    if (!path.trimmed().isEmpty() && info.isAbsolute() && info.isDir()) {
        root_ = QDir::cleanPath(info.absoluteFilePath());
        model_->setRootFolder(root_);
        expand(model_->index(0, 0));  // the GDB folder's own folders show at once
    } else {
        root_ = QStringLiteral(" ");
        model_->setRootFolder(QString());
    }
    setCurrentIndex(QModelIndex());
    settingRoot_ = false;
    emit rootChanged();
}

void FolderTree::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void FolderTree::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void FolderTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // When the selected folder (or one it lies in) goes from disk, nothing
    // is selected in its place: a neighbour taking over the selection would
    // be read and could be saved with the values of the folder that went.
    bool gone = false;
    for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent()) {
        if (i.parent() == parent && i.row() >= start && i.row() <= end) {
            gone = true;
            break;
        }
    }
    QString path;
    if (gone) {
        path = selectedFolderPath();
        settingRoot_ = true;
        selectionModel()->clear();
        settingRoot_ = false;
    }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
    if (gone) emit selectedFolderGone(path);
}

QStringList FolderTree::selectedFolderPaths() const
{
    // In the tree's order: by the rows leading down to each.
    std::vector<std::pair<std::vector<int>, QString>> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows()) {
        std::vector<int> place;
        for (QModelIndex at = i; at.isValid(); at = at.parent()) place.insert(place.begin(), at.row());
        rows.emplace_back(std::move(place), model_->filePath(i));
    }
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (auto& [place, path] : rows) paths << path;
    return paths;
}

QString FolderTree::selectedFolderPath() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? model_->filePath(i) : QString();
}

bool FolderTree::selectFolder(const QString& path)
{
    refusedThisTurn_ = false;
    const QModelIndex i = model_->indexOf(path);
    if (!i.isValid()) return false;
    if (i == currentIndex()) {
        emit folderSelected();  // selecting the same folder again reads it again
        return true;
    }
    scrollTo(i);
    // That folder alone, whatever keys are held (Shift+F8 reaching here
    // must not stretch the selection).
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return currentIndex() == i;  // false when the move was refused
}

bool FolderTree::selectFolders(const QStringList& paths, const QString& current)
{
    refusedThisTurn_ = false;  // a call of its own, not the rest of a refused click
    QItemSelection selection;
    QModelIndex first;
    QStringList found;
    for (const QString& path : paths) {
        const QModelIndex i = model_->indexOf(path);
        if (!i.isValid()) continue;
        selection.select(i, i);
        found << path;
        if (!first.isValid()) first = i;
    }
    QModelIndex now = current.isEmpty() ? QModelIndex() : model_->indexOf(current);
    if (!now.isValid()) now = first;
    if (!first.isValid()) return false;
    // Asked before any folder is opened: a move said no to leaves the tree
    // as it was, scrolled where it was.
    if (!mayMove(found)) return false;
    allowedThisTurn_ = true;
    for (const QItemSelectionRange& r : selection)
        for (QModelIndex up = r.topLeft().parent(); up.isValid(); up = up.parent()) expand(up);
    // The selection first, then the current row: a reader of the current
    // row sees the whole selection already.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (now.isValid()) {
        selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
        scrollTo(now);
    }
    allowedThisTurn_ = false;
    return true;
}

FolderChooser qtFolderDialog()
{
    return [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
}

}  // namespace widgets
