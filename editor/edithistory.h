#pragma once
// Undo and redo of the panel's edits: each state of the panel after an
// edit, from the one it showed when the kit (or the kits) were read or
// last saved. No widget in it; the window takes the states from the panel
// and gives them back.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "kitconfig/keytable.h"

namespace editor {

// What the panel shows: every row's value (a list's entry, a colour's
// text; nothing for a switch key) and every check box (1, 0, or -1 for the
// partial state of kits that differ), by box number.
struct PanelState {
    std::array<std::string, kitconfig::kKeyCount> values;
    std::array<int, 34> boxes{};
    bool operator==(const PanelState&) const = default;
};

class EditHistory {
public:
    // A new list, starting from `base` (the panel as read or saved).
    void reset(const PanelState& base);
    // No list at all (nothing shown, or the rows not made yet).
    void clear();
    bool started() const { return !steps_.empty(); }

    // The panel after an edit: a new step, or the last one again when it
    // only goes on changing the same colour's text (typing a colour is one
    // change). The same state as now is no step; a step after an undo
    // drops what could be redone.
    // `merge`: the same change goes on (a click whose switch moves its
    // group's other switches): the last step becomes `now`.
    void record(const PanelState& now, bool merge = false);

    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ + 1 < steps_.size(); }
    // The state to show; only when canUndo() / canRedo().
    const PanelState& undo();
    const PanelState& redo();
    // The panel as read or saved.
    const PanelState& base() const { return steps_.front(); }

private:
    std::vector<PanelState> steps_;
    std::size_t at_ = 0;
    // The colour whose typing the last step holds; -1 for none.
    int typing_ = -1;
};

}  // namespace editor
