#pragma once
// Sizes the main window to its controls and, once it is first shown, fits
// it within the screen's free area: a window smaller than its controls
// scrolls them; it never grows past them.

#include <QObject>
#include <QSize>

class QMainWindow;
class QMargins;
class QRect;
class QWidget;

namespace editor {

class ScreenFit : public QObject {
    Q_OBJECT
public:
    // `client`: the controls, in `window`'s scrolled centre.
    ScreenFit(QMainWindow* window, QWidget* client);
    // Places the window so that, with `frame` around it, it lies within
    // `available`.
    void fitInto(const QRect& available, const QMargins& frame);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // `chrome`: the height the window gives its menu bar, when known.
    void measure(int chrome = -1);

    QMainWindow* window_;
    QWidget* client_;
    QSize whole_;          // the window that shows every control unscrolled
    bool fitted_ = false;  // placed within the screen once shown
};

}  // namespace editor
