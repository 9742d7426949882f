#pragma once
// The widget layer: what the rest of the window needs of each widget kind,
// on Qt Widgets. Positions and sizes given in twips (15 to a logical pixel).

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QToolButton>
#include <QTreeView>

#include "widgets/shownname.h"
#include <QWidget>

#include <functional>
#include <optional>



namespace widgets {

class FolderModel;

inline constexpr double kTwipsPerPixel = 15.0;
inline int twipsToPixels(double twips) { return qRound(twips / kTwipsPerPixel); }
// Places a widget by its left, top, width and height in twips.
void placeTwips(QWidget* w, double left, double top, double width, double height);
// A one-pixel separator line from (x1, y1) to (x2, y2), in twips, painted
// as one flat colour ("#808080").
void addLine(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, const char* colour);
// The frame the window system draws around `window`; before the window is
// framed, a title bar and a border of the style's size.
QMargins frameOf(const QWidget* window);
// Places `window` so that, with `frame` around it, it lies within
// `available` (a screen's free area): as large as it may be up to `whole`
// (its controls' own size), and no smaller than its minimum.
void fitWindowInto(QWidget* window, QSize whole, const QRect& available, const QMargins& frame);

// The program's style: the platform's own, with the menu bar's overflow
// arrow drawn in code. Qt's own arrow is a picture file, and reading the
// first picture file loads all of Qt's image readers while the window is
// being built.
QStyle* programStyle();

// File bytes and widget texts: 8-bit text maps one to one onto Latin-1.
QString textFromBytes(std::string_view bytes);
std::string bytesFromText(const QString& text);
// A path as the file system takes it.
std::string localPath(const QString& path);

// A drop-down list. A text set by the program follows one rule: the exact
// text of an item chooses it, the empty text clears the choice, any other
// text leaves the list as it was. Only the user's pick raises `picked`.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr);
    QString value() const;
    void setValue(const QString& text);
    void showPopup() override;

signals:
    void picked();

private:
    bool itemDelegateSet_ = false;
};

// A check box read as an integer, 1 checked and 0 unchecked. `switched` is
// raised by the user's click and by a value set by the program that changes
// the box; setting the value the box holds raises nothing.
class SwitchBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchBox(QWidget* parent = nullptr);
    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int v);
    // Several kits that differ here: the box shows a partial state (and
    // reads 0) until it is set or clicked, which makes it checked.
    void setPartial();
    bool isPartial() const { return checkState() == Qt::PartiallyChecked; }

signals:
    void switched();

protected:
    void nextCheckState() override;
};

// Chooses a colour, starting from `initial`; nothing when the user cancels.
using ColourChooser = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
ColourChooser qtColourDialog();

// A small button showing its colour; a click offers the colour chooser, and
// a picked colour raises `colourPicked`. The colour is held in the Windows
// layout: bits 0-7 red, 8-15 green, 16-23 blue.
class ColourPicker : public QToolButton {
    Q_OBJECT
public:
    ColourPicker(ColourChooser chooser, QWidget* parent = nullptr);
    qint32 colour() const { return colour_; }
    void setColour(qint32 windowsColour);
    // Where the chooser starts: this colour when it gives one (the row's
    // field), else the picker's own.
    void setStartColour(std::function<std::optional<QColor>()> start) { start_ = std::move(start); }

signals:
    void colourPicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose();
    ColourChooser chooser_;
    std::function<std::optional<QColor>()> start_;
    qint32 colour_ = 0xFFFFFF;
};

// The colour a colour text names when it is six hexadecimal digits.
std::optional<QColor> colourOfText(const QString& text);

// A square of the colour, `side` pixels, framed in dark grey.
QIcon colourSwatch(const QColor& colour, int side);

// Shows the colour a line edit's text names as a swatch inside the field,
// following the text; none while the text is no six-digit colour.
void addColourSwatch(QLineEdit* field);

// A picture drawn scaled into its area with an opacity from 0 (not drawn)
// to 100. Its place is kept in twips as single-precision values, so a chain
// of moves does not collect rounding to whole pixels.
// One of the program's own pictures (a PNG in its resources), decoded at
// `scaledTo` a row at a time when given, else whole; null if it cannot be.
// Safe on any thread.
QImage readOwnPicture(const QString& resource, QSize scaledTo = QSize());

class AlphaImage : public QWidget {
    Q_OBJECT
public:
    explicit AlphaImage(QWidget* parent = nullptr);

    // Loads a picture file (PNG, whatever its name). A file that cannot be
    // loaded keeps the previous picture and returns false; `why` then says
    // why.
    bool loadPicture(const QString& path, QString* why = nullptr);
    // In place of a picture that cannot be shown: a plain panel saying so
    // (`text`), drawn at the widget's size. picturePath() is then empty.
    void showPlaceholder(const QString& text);
    // The same for one of the program's own pictures, decoded when it is
    // first needed (drawn or asked for). `scaled`, when given, is the
    // picture already decoded at the size it is drawn at (device pixels):
    // while it is drawn at that size, the picture itself is never decoded.
    void loadPictureLater(const QString& resource, QImage scaled = QImage());
    // `scaled`, when given, is the picture already scaled to the size it
    // will be drawn at (in device pixels), made where time was cheaper.
    void setPicture(const QImage& image, const QImage& scaled = QImage());
    const QImage& picture() const;
    QString picturePath() const { return path_; }

    int opacity() const { return opacity_; }
    void setOpacity(int opacity);

    float leftTw() const { return left_; }
    float topTw() const { return top_; }
    float widthTw() const { return width_; }
    float heightTw() const { return height_; }
    void setTopTw(float top);
    void moveTw(float left, float top, float width, float height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyGeometry();
    void loadPending() const;
    mutable QImage image_;
    mutable QString path_;
    mutable QString pending_;  // a picture to load when first needed
    QPixmap scaled_;  // the picture at the size last drawn, device pixels
    int opacity_ = 100;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// The tree of folders below a root folder, filled lazily as the user opens
// folders. The root folder reads back " " while the tree shows no folder.
class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);
    FolderModel* folderModel() const { return model_; }

    void setRootFolderPath(const QString& path);
    QString rootFolderPath() const { return root_; }
    // The folder the user selected last, without a trailing separator;
    // empty when none is selected.
    QString selectedFolderPath() const;
    // Every selected folder (Ctrl+click, Shift+click, Shift+arrows,
    // Ctrl+Space), top to bottom.
    QStringList selectedFolderPaths() const;
    // Selects a folder as a user's click does (for scripts and tests);
    // false when it is not found or the move gate said no.
    bool selectFolder(const QString& path);
    // Selects `paths` (the folders the tree can find), opening the folders
    // they lie in, and makes `current` (else the first) the current row;
    // false when none was found or the move gate said no.
    bool selectFolders(const QStringList& paths, const QString& current = QString());
    // Asked before the user (or a caller) changes the current row or the
    // selection, with the folders it would select; false leaves all as it
    // is. Not asked while a new root is shown or a removed row goes.
    using MoveGate = std::function<bool(const QStringList& folders)>;
    void setMoveGate(MoveGate gate) { gate_ = std::move(gate); }

signals:
    void folderSelected();
    // The set of selected folders changed (a plain click selects one).
    void selectionSetChanged();
    // A new root folder is shown; nothing is selected.
    void rootChanged();
    // The selected folder was removed or renamed on disk; nothing is
    // selected now.
    void selectedFolderGone(const QString& path);
    // The context menu of a folder is asked for (the right button, or the
    // menu key on the current row), to be shown at `at` on the screen.
    void folderMenuRequested(const QString& path, const QPoint& at);

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Selection;
    bool mayMove(const QStringList& folders);
    // The rest of this click or key moves without asking again.
    void allowRestOfTurn();
    FolderModel* model_;
    MoveGate gate_;
    bool refusedThisTurn_ = false;  // a move said no to: the rest of that click or key goes too
    bool allowedThisTurn_ = false;  // a move said yes to before anything moved: not asked again
    QString root_ = QStringLiteral(" ");
    bool settingRoot_ = false;
};

// Chooses a folder; the empty text when the user cancels.
// Chooses a folder, starting in `start`; empty when the user cancels.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
FolderChooser qtFolderDialog();

}  // namespace widgets
