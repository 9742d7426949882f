#pragma once
// The enable switches: each list row's check box locks and unlocks its list,
// and the boxes of one kit feature (short number, back number, front number,
// player name) move together.

#include <QObject>

#include <span>

namespace editor {

class KitPanel;

struct SwitchGroup {
    const char* name;
    std::span<const int> members;  // box numbers in the order the group sets them
};


class EnableSwitches : public QObject {
    Q_OBJECT
public:
    explicit EnableSwitches(KitPanel* panel);

    // The boxes' enabled states as the window starts (and as the rows are
    // made): group members enabled, every other box disabled for good.
    void applyStartState();
    // Several kits that differ on the switch whose first box is `box`:
    // every box of its group shows a partial state, its lists stay open.
    void setGroupPartial(int box);

private:
    void singleClicked(int number);
    void groupClicked(const SwitchGroup& group, int number);
    KitPanel* panel_;
};

}  // namespace editor
