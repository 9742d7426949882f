#include "editor/edithistory.h"

namespace editor {

namespace {

// The only key whose value differs between the two states, when exactly
// one colour differs and nothing else; -1 otherwise.
int onlyColourChanged(const PanelState& a, const PanelState& b)
{
    if (a.boxes != b.boxes) return -1;
    int changed = -1;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        if (a.values[i] == b.values[i]) continue;
        if (changed >= 0 || kitconfig::keyTable()[i].kind != kitconfig::ValueKind::Colour) return -1;
        changed = int(i);
    }
    return changed;
}

}  // namespace

void EditHistory::reset(const PanelState& base)
{
    steps_.assign(1, base);
    at_ = 0;
    typing_ = -1;
}

void EditHistory::clear()
{
    steps_.clear();
    at_ = 0;
    typing_ = -1;
}

void EditHistory::record(const PanelState& now, bool merge)
{
    if (steps_.empty()) return;
    if (steps_[at_] == now) return;
    steps_.resize(at_ + 1);  // nothing to redo once something new is done
    if (merge && at_ > 0) {
        if (steps_[at_ - 1] == now) {  // undone within the same change
            steps_.pop_back();
            --at_;
        } else {
            steps_[at_] = now;
        }
        typing_ = -1;
        return;
    }
    const int colour = onlyColourChanged(steps_[at_], now);
    if (colour >= 0 && colour == typing_ && at_ > 0 && onlyColourChanged(steps_[at_ - 1], steps_[at_]) == colour) {
        steps_[at_] = now;  // typing on in the same colour
        return;
    }
    steps_.push_back(now);
    ++at_;
    typing_ = colour;
}

const PanelState& EditHistory::undo()
{
    if (canUndo()) --at_;
    typing_ = -1;
    return steps_[at_];
}

const PanelState& EditHistory::redo()
{
    if (canRedo()) ++at_;
    typing_ = -1;
    return steps_[at_];
}

}  // namespace editor
