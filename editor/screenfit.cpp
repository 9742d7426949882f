#include "editor/screenfit.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "widgets/widgets.h"

namespace editor {

ScreenFit::ScreenFit(QMainWindow* window, QWidget* client) : QObject(window), window_(window), client_(client)
{
    measure();
    window_->resize(whole_);
    window_->installEventFilter(this);
}

void ScreenFit::fitInto(const QRect& available, const QMargins& frame) { widgets::fitWindowInto(window_, whole_, available, frame); }

void ScreenFit::measure(int chrome)
{
    // The controls' own size and the strip below them; a window less high
    // than that scrolls the controls (the strip stays in sight), and may be
    // wider by the scroll bar so that nothing else scrolls.
    auto* scroll = window_->findChild<QScrollArea*>(QStringLiteral("ClientScroll"));
    const int strip = window_->findChild<QWidget*>(QStringLiteral("StripArea"))->height();
    whole_ = QSize(client_->width(), client_->height() + strip + (chrome >= 0 ? chrome : window_->menuBar()->sizeHint().height()));
    window_->setMaximumSize(whole_.width() + scroll->verticalScrollBar()->sizeHint().width(), whole_.height());
    window_->setMinimumSize(QSize(whole_.width() / 3, whole_.height() / 3));
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::Show || fitted_ || !window_->screen()) return false;
    fitted_ = true;
    // Measured again as shown, by what the laid-out window gives its menu
    // bar (a pixel more on some systems than the bar asked for at first).
    const QSize before = whole_;
    window_->layout()->activate();
    measure(window_->height() - window_->centralWidget()->height());
    if (window_->size() == before) window_->resize(whole_);
    fitInto(window_->screen()->availableGeometry(), widgets::frameOf(window_));
    return false;
}

}  // namespace editor
