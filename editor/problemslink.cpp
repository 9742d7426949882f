/*
 * Keeps one problems panel for the window, made on the first show() and reused after, and decides
 * when it checks the kits again. Changes reported through checkSoon() wait on a timer that ends in
 * checkNow(), while show() checks at once.
 */
#include "editor/problemslink.h"

#include <QShortcut>
#include <QTimer>

#include "editor/problems.h"

namespace editor {

ProblemsLink::ProblemsLink(QWidget* window, KitFinder& finder, std::function<void(const KitProblem&)> open)
    : QObject(window), window_(window), finder_(finder), open_(std::move(open)), again_(new QTimer(this))
{
    again_->setSingleShot(true);
    again_->setInterval(300);
    connect(again_, &QTimer::timeout, this, &ProblemsLink::checkNow);
}

ProblemsPanel* ProblemsLink::show()
{
    if (!panel_) {
        panel_ = new ProblemsPanel(finder_, open_, window_);
        // F8 and Shift+F8 go through the findings from the main window too.
        auto* next = new QShortcut(QKeySequence(Qt::Key_F8), window_);
        // Made with the panel, so once only: a second F8 shortcut on the window would make the key
        // ambiguous.
        connect(next, &QShortcut::activated, panel_, [this] { panel_->step(true); });
        auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), window_);
        connect(previous, &QShortcut::activated, panel_, [this] { panel_->step(false); });
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    panel_->refresh();
    return panel_;
}

// Starting a running timer begins its 300 ms anew, so the check follows the last change.
void ProblemsLink::checkSoon() { again_->start(); }

void ProblemsLink::checkNow()
{
    // A hidden list can skip this, since show() refreshes it.
    if (panel_ && panel_->isVisible()) panel_->refresh();
}

}  // namespace editor
