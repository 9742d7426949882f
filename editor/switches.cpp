/*
 * Ties the panel's switch boxes to their lists: a list can be used while its box is at 1, and
 * boxes of one group switch together. The handlers are connected once the panel has its rows, and
 * the start state is set after that. From then on clicks, and setGroupPartial() for a mixed group,
 * drive the lists.
 */
#include "editor/switches.h"

#include "editor/kitpanel.h"

namespace editor {

namespace {
constexpr int kShortNumber[] = {9, 10, 11};
constexpr int kBackNumber[] = {12, 13, 14};
constexpr int kFrontNumber[] = {15, 16};
constexpr int kName[] = {19, 23, 24, 25};
constexpr SwitchGroup kGroups[] = {
    {"short number", kShortNumber},
    {"back number", kBackNumber},
    {"front number", kFrontNumber},
    {"name", kName},
};
constexpr int kSingles[] = {8, 17, 18, 21};
constexpr int kAllBoxes[] = {1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21,
                             23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
}  // namespace


EnableSwitches::EnableSwitches(KitPanel* panel) : QObject(panel), panel_(panel)
{
    // The boxes come with the panel's rows, in their start state.
    auto attach = [this] {
        for (int n : kSingles) connect(panel_->box(n), &widgets::SwitchBox::switched, this, [this, n] { singleClicked(n); });
        for (const SwitchGroup& g : kGroups) {
            // `g` refers to an element of the static kGroups, so the handler may keep the
            // reference after the loop.
            for (int n : g.members)
                connect(panel_->box(n), &widgets::SwitchBox::switched, this, [this, &g, n] { groupClicked(g, n); });
        }
        applyStartState();
    };
    if (panel_->rowsMade()) attach();
    else connect(panel_, &KitPanel::rowsReady, this, attach);
}

void EnableSwitches::applyStartState()
{
    for (int n : kAllBoxes) {
        bool inGroup = false;
        for (const SwitchGroup& g : kGroups)
            for (int m : g.members) inGroup = inGroup || m == n;
        // Only group members start enabled: box 9 is, box 8 is not.
        panel_->box(n)->setEnabled(inGroup);
    }
}

void EnableSwitches::setGroupPartial(int box)
{
    for (const SwitchGroup& g : kGroups) {
        // A group answers to its first box alone: 12 sets 12, 13 and 14, while 13 does nothing.
        if (g.members.front() != box) continue;
        for (int m : g.members) {
            panel_->box(m)->setPartial();
            panel_->list(m)->setEnabled(true);
        }
    }
}

void EnableSwitches::singleClicked(int number)
{
    panel_->list(number)->setEnabled(panel_->box(number)->value() == 1);
}

void EnableSwitches::groupClicked(const SwitchGroup& group, int number)
{
    widgets::SwitchBox* clicked = panel_->box(number);
    panel_->list(number)->setEnabled(clicked->value() == 1);
    // Setting a member to a new value runs that member's own handler in
    // turn; a member that already holds the value raises nothing.
    if (clicked->value() == 1)
        for (int m : group.members) panel_->box(m)->setValue(1);
    // With box 9 set to 0, boxes 10 and 11 follow and each disables its own list. A value other
    // than 0 or 1 leaves the other members as they are.
    if (clicked->value() == 0)
        for (int m : group.members) panel_->box(m)->setValue(0);
}

}  // namespace editor
