#include "editor/panelundo.h"

#include <QAction>

#include "editor/kitpanel.h"

namespace editor {

PanelUndo::PanelUndo(KitPanel* panel, QAction* undo, QAction* redo, QAction* revert, std::function<bool(const QString&)> held,
                     std::function<void()> shown, QObject* parent)
    : QObject(parent), panel_(panel), undo_(undo), redo_(redo), revert_(revert), held_(std::move(held)), shown_(std::move(shown))
{
    connect(undo_, &QAction::triggered, this, &PanelUndo::undo);
    connect(redo_, &QAction::triggered, this, &PanelUndo::redo);
    connect(revert_, &QAction::triggered, this, &PanelUndo::revert);
}

void PanelUndo::start(bool editable)
{
    editable_ = editable;
    // Before the rows are made nothing can have been edited: the list
    // starts with them.
    if (panel_->rowsMade() && editable) history_.reset(panel_->state());
    else history_.clear();
    update();
}

void PanelUndo::edited()
{
    if (showing_ || !history_.started() || !editable_) return;
    // Everything one action changes (a click, and the switches of its group
    // that follow it) is one step: the values changed before the event
    // loop turns again go into the step begun.
    history_.record(panel_->state(), inStep_);
    if (!inStep_) {
        inStep_ = true;
        QMetaObject::invokeMethod(this, [this] { inStep_ = false; }, Qt::QueuedConnection);
    }
    update();
}

void PanelUndo::update(bool workBusy)
{
    const bool on = editable_ && !workBusy && history_.started();
    undo_->setEnabled(on && history_.canUndo());
    redo_->setEnabled(on && history_.canRedo());
    revert_->setEnabled(on && panel_->state() != history_.base());
}

void PanelUndo::show(const PanelState& state)
{
    showing_ = true;
    panel_->setState(state);
    showing_ = false;
    if (shown_) shown_();
    update();
}

void PanelUndo::undo()
{
    if (held_(QStringLiteral("undone")) || !undo_->isEnabled()) return;
    show(history_.undo());
}

void PanelUndo::redo()
{
    if (held_(QStringLiteral("redone")) || !redo_->isEnabled()) return;
    show(history_.redo());
}

void PanelUndo::revert()
{
    if (held_(QStringLiteral("reverted")) || !revert_->isEnabled()) return;
    // A step of its own (recorded as the panel's change is, once shown):
    // Undo brings the edits back.
    const PanelState saved = history_.base();
    show(saved);
}

}  // namespace editor
