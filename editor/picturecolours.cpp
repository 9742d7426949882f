#include "editor/picturecolours.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "editor/keylayout.h"
#include "editor/kitpanel.h"
#include "editor/kitpreview.h"
#include "widgets/widgets.h"

namespace editor {

namespace {

QString hexOf(std::uint32_t rgb) { return QString::fromStdString(kitconfig::hexColour(rgb)); }

// The palette button inside a colour field: four squares of the picture's
// first colours.
QIcon paletteIcon(const std::vector<kitconfig::PaletteColour>& colours, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const int half = side / 2;
    for (std::size_t i = 0; i < 4; ++i) {
        const QRect cell(int(i % 2) * half, int(i / 2) * half, half, half);
        p.fillRect(cell, QColor::fromRgb(QRgb(colours[std::min(i, colours.size() - 1)].rgb)));
    }
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(0, 0, 2 * half - 1, 2 * half - 1);
    return QIcon(pixmap);
}

constexpr int kPickItem = -1;  // the list's last item: pick from the picture

// The pixels around the picker, magnified, and the colour under it. It
// holds the focus while picking, so a screen reader says each colour the
// arrow keys reach.
class Magnifier final : public QLabel {
public:
    explicit Magnifier(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("PickMagnifier"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(112, 160);
    }
    void show(const QPixmap& view, const QString& colour)
    {
        view_ = view;
        colour_ = colour;
        setAccessibleName(QStringLiteral("Colour under the picker: %1").arg(colour));
        setProperty("colourText", colour);
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFA, 0xFA, 0xFA));
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawPixmap((width() - view_.width()) / 2, 5, view_);
        const QRect below(0, 5 + view_.height(), width(), height() - 5 - view_.height());
        p.setPen(Qt::black);
        p.drawText(below, Qt::AlignCenter, colour_ + QStringLiteral("\nEnter picks\nEsc leaves"));
    }

private:
    QPixmap view_;
    QString colour_;
};

}  // namespace

PictureColours::PictureColours(KitPreview* preview, KitPanel* panel, QWidget* window)
    : QObject(window), preview_(preview), panel_(panel), window_(window)
{
    setObjectName(QStringLiteral("PictureColours"));
    connect(preview_, &KitPreview::kitPictureShown, this, &PictureColours::pictureShown);
    if (panel_->rowsMade()) rowsMade();
    else connect(panel_, &KitPanel::rowsReady, this, &PictureColours::rowsMade);
}

PictureColours::~PictureColours() = default;

void PictureColours::rowsMade()
{
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
        if (key.kind != kitconfig::ValueKind::Colour) continue;
        QLineEdit* field = fieldOf(key);
        // A button inside the field opens the list; it shows once the
        // picture's colours are known.
        QAction* button = field->addAction(QIcon(), QLineEdit::TrailingPosition);
        button->setObjectName(field->objectName() + QStringLiteral("Palette"));
        button->setText(QStringLiteral("Colours of the picture for %1").arg(field->accessibleName()));
        button->setToolTip(QStringLiteral("Colours of the picture (Alt+Down); pick one from it: Ctrl+I"));
        button->setVisible(false);
        connect(button, &QAction::triggered, this, [this, &key] { openPalette(key); });
        buttons_.push_back(button);
        // The keys work in the row's field and on its chooser alike.
        for (QWidget* w : {static_cast<QWidget*>(field),
                           static_cast<QWidget*>(panel_->findChild<widgets::ColourPicker*>(QStringLiteral("ColorPicker%1").arg(layoutOf(key).fieldNumber)))})
            if (w) {
                w->installEventFilter(this);
                w->setProperty("paletteKey", QVariant::fromValue(static_cast<int>(kitconfig::keyIndex(key))));
            }
        field->setAccessibleDescription(field->accessibleDescription() +
                                        QStringLiteral("; Alt+Down lists the colours of the kit's picture, Ctrl+I picks one from it"));
    }
}

QLineEdit* PictureColours::fieldOf(const kitconfig::KeyInfo& key) const { return panel_->colourField(key); }

void PictureColours::pictureShown(const QImage& picture)
{
    stopPicking();
    if (popup_) popup_->close();
    picture_ = picture;
    colours_.clear();
    const quint64 generation = ++generation_;
    const auto showButtons = [this] {
        // One icon for every row: the rows' fields are of one height.
        const QIcon icon = colours_.empty() || buttons_.empty()
                               ? QIcon()
                               : paletteIcon(colours_, std::max(8, fieldOf(*kitconfig::findKey("shirt.color1"))->height() - 10));
        for (QAction* button : buttons_) {
            if (!colours_.empty()) button->setIcon(icon);
            button->setVisible(!colours_.empty());
        }
    };
    showButtons();
    if (picture.isNull()) {
        working_ = false;
        emit coloursReady();
        return;
    }
    // On another core: a large picture takes a few milliseconds. An answer
    // for a picture shown before is dropped.
    working_ = true;
    auto* watcher = new QFutureWatcher<std::vector<kitconfig::PaletteColour>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, showButtons] {
        watcher->deleteLater();
        if (generation != generation_) return;
        colours_ = watcher->result();
        working_ = false;
        showButtons();
        emit coloursReady();
    });
    watcher->setFuture(QtConcurrent::run([picture] {
        // Opaque pixels are the same premultiplied or not; other formats
        // are brought to 32 bits first.
        const QImage pixels = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied ||
                                      picture.format() == QImage::Format_RGB32
                                  ? picture
                                  : picture.convertToFormat(QImage::Format_ARGB32);
        return kitconfig::mainColours({reinterpret_cast<const std::uint32_t*>(pixels.constBits()), pixels.width(), pixels.height(),
                                       std::size_t(pixels.bytesPerLine() / 4)});
    }));
}

QListWidget* PictureColours::paletteList() const { return popup_ && popup_->isVisible() ? list_ : nullptr; }

void PictureColours::openPalette(const kitconfig::KeyInfo& key)
{
    QLineEdit* field = fieldOf(key);
    if (!field || !field->isEnabled()) return;
    if (!popup_) {
        popup_ = new QFrame(window_, Qt::Popup);
        popup_->setObjectName(QStringLiteral("PalettePopup"));
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        list_ = new QListWidget(popup_);
        list_->setObjectName(QStringLiteral("PaletteList"));
        // Esc closes the popup, as it closes any, and the focus goes back
        // to the row.
        layout->addWidget(list_);
        const auto activated = [this](QListWidgetItem* item) {
            if (!item || !(item->flags() & Qt::ItemIsEnabled) || !paletteField_) return;
            QLineEdit* target = paletteField_;
            popup_->close();
            if (item->data(Qt::UserRole).toInt() == kPickItem) {
                startPicking(kitconfig::keyTable()[target->property("paletteKey").toUInt()]);
                return;
            }
            choose(target, item->data(Qt::UserRole + 1).toUInt());
        };
        connect(list_, &QListWidget::itemActivated, this, activated);
        connect(list_, &QListWidget::itemClicked, this, activated);
    }
    paletteField_ = field;
    list_->clear();
    list_->setAccessibleName(QStringLiteral("Colours of the picture for %1").arg(field->accessibleName()));
    const int side = std::max(12, field->height() - 8);
    list_->setIconSize(QSize(side, side));
    for (const kitconfig::PaletteColour& c : colours_) {
        auto* item = new QListWidgetItem(widgets::colourSwatch(QColor::fromRgb(QRgb(c.rgb)), side), QStringLiteral("%1   %2 %").arg(hexOf(c.rgb)).arg(std::lround(c.share * 100)), list_);
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(kitconfig::describeColour(c)));
        item->setData(Qt::UserRole, 0);
        item->setData(Qt::UserRole + 1, c.rgb);
    }
    if (colours_.empty()) {
        auto* none = new QListWidgetItem(working_ ? QStringLiteral("Reading the picture's colours…") : QStringLiteral("The kit shows no picture of its own"), list_);
        none->setFlags(Qt::NoItemFlags);
    }
    auto* pick = new QListWidgetItem(QStringLiteral("Pick from the picture…  Ctrl+I"), list_);
    pick->setData(Qt::AccessibleTextRole, QStringLiteral("Pick a colour from the picture"));
    pick->setData(Qt::UserRole, kPickItem);
    if (picture_.isNull()) pick->setFlags(Qt::NoItemFlags);
    list_->setCurrentRow(0);
    // As large as its items, under the field, or above it where the screen
    // ends below.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int width = 0, height = 0;
    for (int i = 0; i < list_->count(); ++i) {
        width = std::max(width, list_->sizeHintForColumn(0));
        height += list_->sizeHintForRow(i);
    }
    popup_->resize(std::max(field->width(), width + 12), height + 2 * list_->frameWidth() + 4);
    QPoint at = field->mapToGlobal(QPoint(0, field->height()));
    if (const QScreen* screen = field->screen(); screen && at.y() + popup_->height() > screen->availableGeometry().bottom())
        at = field->mapToGlobal(QPoint(0, -popup_->height()));
    popup_->move(at);
    popup_->show();
    list_->setFocus();
}

void PictureColours::choose(QLineEdit* field, std::uint32_t rgb)
{
    // As typed: the row is marked changed, a team edit sets every kit.
    field->setFocus();
    field->setText(hexOf(rgb));
    field->setModified(true);
}

void PictureColours::startPicking(const kitconfig::KeyInfo& key)
{
    QLineEdit* field = fieldOf(key);
    if (picture_.isNull() || !field || !field->isEnabled()) return;
    stopPicking();
    pickField_ = field;
    widgets::AlphaImage* picture = preview_->picture();
    // The number drawn over the kit is no part of its picture: the pointer
    // reaches the picture through it.
    preview_->glyph()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    picture->setCursor(Qt::CrossCursor);
    picture->setMouseTracking(true);
    qApp->installEventFilter(this);
    magnifier_ = new Magnifier(window_);
    point_ = QPoint(picture_.width() / 2, picture_.height() / 2);
    moveMagnifier(point_, picture->mapTo(window_, QPoint(picture->width() / 2, picture->height() / 2)));
    magnifier_->show();
    magnifier_->raise();
    magnifier_->setFocus();
    emit pickingChanged(true);
}

void PictureColours::stopPicking()
{
    if (!pickField_ && !magnifier_) return;
    qApp->removeEventFilter(this);
    preview_->glyph()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    preview_->picture()->unsetCursor();
    delete magnifier_;
    magnifier_ = nullptr;
    QLineEdit* field = pickField_;
    pickField_ = nullptr;
    if (field) field->setFocus();
    emit pickingChanged(false);
}

QWidget* PictureColours::magnifier() const { return magnifier_; }

bool PictureColours::pixelAt(const QPoint& widgetPoint, QPoint& pixel) const
{
    const widgets::AlphaImage* picture = preview_->picture();
    if (picture_.isNull() || picture->width() <= 0 || picture->height() <= 0 || !picture->rect().contains(widgetPoint)) return false;
    // The picture is drawn stretched over the widget: its own pixel, not
    // the one the screen shows scaled.
    pixel = QPoint(int(qint64(widgetPoint.x()) * picture_.width() / picture->width()), int(qint64(widgetPoint.y()) * picture_.height() / picture->height()));
    return true;
}

void PictureColours::moveMagnifier(const QPoint& pixel, const QPoint& near)
{
    if (!magnifier_) return;
    // Eleven by eleven of the picture's pixels, each nine screen pixels
    // wide, the one picked framed; its colour below.
    constexpr int cells = 11, cell = 9;
    QPixmap view(cells * cell + 2, cells * cell + 2);
    view.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter p(&view);
    for (int dy = 0; dy < cells; ++dy)
        for (int dx = 0; dx < cells; ++dx) {
            const QPoint at = pixel + QPoint(dx - cells / 2, dy - cells / 2);
            if (picture_.valid(at)) p.fillRect(1 + dx * cell, 1 + dy * cell, cell, cell, QColor::fromRgba(qUnpremultiply(picture_.pixel(at))));
        }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(1 + (cells / 2) * cell - 1, 1 + (cells / 2) * cell - 1, cell + 1, cell + 1);
    p.end();
    const QRgb under = picture_.valid(pixel) ? qUnpremultiply(picture_.pixel(pixel)) : 0;
    static_cast<Magnifier*>(magnifier_)->show(view, qAlpha(under) == 0 ? QStringLiteral("no colour here") : hexOf(under & 0xFFFFFF));
    // Beside the pointer, within the window.
    QPoint at = near + QPoint(18, 18);
    at.setX(std::clamp(at.x(), 0, std::max(0, window_->width() - magnifier_->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, window_->height() - magnifier_->height())));
    magnifier_->move(at);
}

void PictureColours::pickAt(const QPoint& pixel)
{
    if (!picture_.valid(pixel)) return;
    const QRgb colour = qUnpremultiply(picture_.pixel(pixel));
    if (qAlpha(colour) == 0) return;  // nothing to take: the mode stays
    QLineEdit* field = pickField_;
    stopPicking();
    if (field) choose(field, colour & 0xFFFFFF);
}

bool PictureColours::rowKey(QObject* watched, QEvent* event)
{
    // Keys of a colour row: Alt+Down opens the list (as it opens a drop-down
    // list), Ctrl+I picks.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || event->type() != QEvent::KeyPress || !w->property("paletteKey").isValid()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const kitconfig::KeyInfo& row = kitconfig::keyTable()[w->property("paletteKey").toUInt()];
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) openPalette(row);
    else if (key->key() == Qt::Key_I && key->modifiers() == Qt::ControlModifier) startPicking(row);
    else return false;
    return true;
}

bool PictureColours::pickKey(QKeyEvent* key)
{
    const int step = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
    QPoint next = point_;
    switch (key->key()) {
    case Qt::Key_Escape: stopPicking(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: pickAt(point_); return true;
    case Qt::Key_Left: next.rx() -= step; break;
    case Qt::Key_Right: next.rx() += step; break;
    case Qt::Key_Up: next.ry() -= step; break;
    case Qt::Key_Down: next.ry() += step; break;
    default: return true;  // no other key acts while picking
    }
    point_ = QPoint(std::clamp(next.x(), 0, picture_.width() - 1), std::clamp(next.y(), 0, picture_.height() - 1));
    widgets::AlphaImage* picture = preview_->picture();
    const QPoint shown(int((point_.x() + 0.5) * picture->width() / picture_.width()), int((point_.y() + 0.5) * picture->height() / picture_.height()));
    moveMagnifier(point_, picture->mapTo(window_, shown));
    return true;
}

bool PictureColours::pickMouse(QMouseEvent* mouse)
{
    widgets::AlphaImage* picture = preview_->picture();
    const QPoint local = picture->mapFromGlobal(mouse->globalPosition().toPoint());
    QPoint pixel;
    const bool over = pixelAt(local, pixel);
    if (over) {
        point_ = pixel;
        moveMagnifier(pixel, picture->mapTo(window_, local));
    }
    if (mouse->type() == QEvent::MouseMove) return false;
    if (mouse->type() != QEvent::MouseButtonPress) return true;
    if (mouse->button() == Qt::LeftButton && over) pickAt(pixel);
    else stopPicking();  // a click elsewhere leaves, changing nothing
    return true;
}

bool PictureColours::eventFilter(QObject* watched, QEvent* event)
{
    if (!picking() && rowKey(watched, event)) return true;
    if (!picking()) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Keys are the picker's while it runs: no shortcut of the window
        // (Save, Undo, Quit) acts meanwhile.
        event->accept();
        return true;
    case QEvent::KeyPress: return pickKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return pickMouse(static_cast<QMouseEvent*>(event));
    case QEvent::WindowDeactivate:
        if (watched == window_) stopPicking();
        return false;
    default: return false;
    }
}

}  // namespace editor
