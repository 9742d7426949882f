#pragma once
// Colours taken from the kit's own picture: its main colours, worked out on
// another core when the kit is shown and offered in a list under each colour
// row (Alt+Down, or the row's palette button), and a pick mode (Ctrl+I)
// that sets the row to the picture's pixel under the pointer or under a
// point moved with the arrow keys, with a magnified view of the pixels
// there. A row set so is an edit as any other: for one kit or a team.

#include <QImage>
#include <QObject>
#include <QPointer>

#include <vector>

#include "kitconfig/keytable.h"
#include "kitconfig/palette.h"

class QLineEdit;
class QListWidget;
class QFrame;
class QAction;
class QLabel;
class QKeyEvent;
class QMouseEvent;

namespace editor {

class KitPanel;
class KitPreview;

class PictureColours : public QObject {
    Q_OBJECT
public:
    PictureColours(KitPreview* preview, KitPanel* panel, QWidget* window);
    ~PictureColours() override;

    // The main colours of the kit picture shown, once worked out; empty
    // while they are, and when the kit shows no picture of its own.
    const std::vector<kitconfig::PaletteColour>& colours() const { return colours_; }
    bool working() const { return working_; }

    // Opens the list of the picture's colours under the row of `key`; a
    // choice sets the row. Esc closes it, the row left as it was.
    void openPalette(const kitconfig::KeyInfo& key);
    // The list while it is open, else null.
    QListWidget* paletteList() const;

    // Pick mode for the row of `key`, over the picture: a click, or Enter
    // after the arrow keys, sets the row to the picture's own pixel there;
    // Esc or a click elsewhere leaves, the row as it was.
    void startPicking(const kitconfig::KeyInfo& key);
    void stopPicking();
    bool picking() const { return pickField_ != nullptr; }
    // The pixel of the picture the keyboard's point is on, while picking.
    QPoint pickPoint() const { return point_; }
    // The magnified view while picking, else null.
    QWidget* magnifier() const;

signals:
    // The colours of the picture shown are known (perhaps none).
    void coloursReady();
    void pickingChanged(bool picking);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pictureShown(const QImage& picture);
    void rowsMade();
    QLineEdit* fieldOf(const kitconfig::KeyInfo& key) const;
    void choose(QLineEdit* field, std::uint32_t rgb);
    // The picture's own pixel under a point of the picture widget; false
    // where the picture is transparent or the point is off it.
    bool pixelAt(const QPoint& widgetPoint, QPoint& pixel) const;
    void moveMagnifier(const QPoint& pixel, const QPoint& near);
    void pickAt(const QPoint& pixel);
    // The keys of a colour row, and the keys and the mouse while picking.
    bool rowKey(QObject* watched, QEvent* event);
    bool pickKey(QKeyEvent* key);
    bool pickMouse(QMouseEvent* mouse);

    KitPreview* preview_;
    KitPanel* panel_;
    QWidget* window_;
    QImage picture_;  // the kit picture shown, as it was decoded
    std::vector<kitconfig::PaletteColour> colours_;
    quint64 generation_ = 0;
    bool working_ = false;
    std::vector<QAction*> buttons_;  // each colour row's palette button, once the rows are made
    QFrame* popup_ = nullptr;
    QListWidget* list_ = nullptr;
    QPointer<QLineEdit> paletteField_;
    QPointer<QLineEdit> pickField_;
    QWidget* magnifier_ = nullptr;
    QPoint point_;
};

}  // namespace editor
