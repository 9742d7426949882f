#pragma once
// Undo, redo and Revert to Saved of the panel, as the Edit menu offers
// them: the steps (EditHistory) taken from the panel after each change and
// given back to it, the menu's items on only when they can act.

#include <QObject>
#include <QString>

#include <functional>

#include "editor/edithistory.h"

class QAction;

namespace editor {

class KitPanel;

class PanelUndo : public QObject {
    Q_OBJECT
public:
    // `held`: true (and said) when work under way holds the action named;
    // `shown`: called after a state is shown again, so that the marks and
    // "Modified" follow it.
    PanelUndo(KitPanel* panel, QAction* undo, QAction* redo, QAction* revert, std::function<bool(const QString&)> held,
              std::function<void()> shown, QObject* parent);

    // A new list from the panel as it is now (read or saved); `editable`:
    // whether the panel can be edited at all.
    void start(bool editable);
    // The panel changed: a new step (or the step of this turn of the event
    // loop, or of the colour typed, goes on). Nothing while a state is
    // being shown again.
    void edited();
    // The items on or off as the list and the panel stand (work under way
    // holds them).
    void update(bool workBusy = false);

    void undo();
    void redo();
    void revert();

private:
    void show(const PanelState& state);

    KitPanel* panel_;
    QAction* undo_;
    QAction* redo_;
    QAction* revert_;
    std::function<bool(const QString&)> held_;
    std::function<void()> shown_;
    EditHistory history_;
    bool editable_ = false;
    bool showing_ = false;  // a state shown again: no new step
    bool inStep_ = false;   // values changed in this turn of the event loop join one step
};

}  // namespace editor
