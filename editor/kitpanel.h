#pragma once
// The editing panel: the viewport GroupBox1, the tall row panel GroupBox2
// that scrolls inside it, ScrollBar1, and one row per value of the key
// table. The panel is the kit's record: it implements the fields the reader
// and the writer work on.

#include <QGroupBox>

#include <array>
#include <memory>
#include <vector>

#include "editor/edithistory.h"
#include "kitconfig/fields.h"
#include "widgets/widgets.h"

class QLabel;
class QScrollBar;

namespace editor {

class KitPanel : public QGroupBox, public kitconfig::KitFields {
    Q_OBJECT
public:
    KitPanel(widgets::ColourChooser chooser, QWidget* parent = nullptr);
    ~KitPanel() override;

    // The rows are made once, with their lists filled and showing nothing:
    // just after the panel is first painted, or sooner when anything asks
    // for a row. (Making and polishing the 26 rows is most of what the
    // window costs to build; the window shows without waiting for them.)
    void makeRows();
    bool rowsMade() const { return rowsMade_; }

    widgets::DropDownList* listOf(const kitconfig::KeyInfo& key) const;
    // The check box with the given number (1, 2, 8..19, 21, 23..33).
    widgets::SwitchBox* box(int number) const;
    widgets::DropDownList* list(int number) const;
    // The rows' fields in keyboard order (the order they are made in), from
    // the top row's list to the bottom row's switch.

    // Several kits shown at once. A row whose kits differ shows an empty
    // entry marked "—", with the values and how many kits hold each in its
    // tooltip (a switch row's boxes show a partial state instead, through
    // EnableSwitches); a row the user changed is marked on its label.
    void setDiffering(const kitconfig::KeyInfo& key, const QString& values);
    bool isDiffering(const kitconfig::KeyInfo& key) const { return differing_[kitconfig::keyIndex(key)]; }
    void setRowChanged(const kitconfig::KeyInfo& key, bool changed);
    bool isRowChanged(const kitconfig::KeyInfo& key) const { return changed_[kitconfig::keyIndex(key)]; }
    // Back to one kit: nothing differing, nothing marked.
    void clearGroupMarks();
    QLabel* labelOf(const kitconfig::KeyInfo& key) const;
    // Scrolls the row of `key` into sight and puts the focus on its field
    // (a switch: its box).
    void showRow(const kitconfig::KeyInfo& key);
    QLineEdit* colourField(const kitconfig::KeyInfo& key) const;

    // What the panel shows, every value and box, to be shown again by
    // setState (undo and redo). The rows are made first.
    PanelState state() const;
    void setState(const PanelState& state);

    // kitconfig::KitFields
    kitconfig::ListField& list(const kitconfig::KeyInfo& key) override;
    kitconfig::TextField& colour(const kitconfig::KeyInfo& key) override;
    kitconfig::SwitchField& enableSwitch(const kitconfig::KeyInfo& key) override;


signals:
    // The rows now exist (see makeRows).
    void rowsReady();
    // A value of a row changed (by the user or by a read).
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class ListAdapter;
    class TextAdapter;
    class SwitchAdapter;
    void scrollRows(int value);
    void markColour(QLineEdit* field, const QString& text);
    void scrollToRow(int row);
    void ensureRows() const { if (!rowsMade_) const_cast<KitPanel*>(this)->makeRows(); }
    QLabel* rowLabel(const kitconfig::KeyInfo& key) const;

    QGroupBox* rows_;
    QScrollBar* scrollBar_;
    std::array<widgets::DropDownList*, 34> listsByNumber_{};
    std::array<QLabel*, kitconfig::kKeyCount> labels_{};
    std::array<QLineEdit*, kitconfig::kKeyCount> colourFields_{};
    std::array<bool, kitconfig::kKeyCount> differing_{};
    std::array<bool, kitconfig::kKeyCount> changed_{};
    std::array<widgets::SwitchBox*, 34> boxesByNumber_{};
    std::array<std::unique_ptr<kitconfig::ListField>, kitconfig::kKeyCount> listAdapters_;
    std::array<std::unique_ptr<kitconfig::TextField>, kitconfig::kKeyCount> textAdapters_;
    std::array<std::unique_ptr<kitconfig::SwitchField>, kitconfig::kKeyCount> switchAdapters_;
    widgets::ColourChooser chooser_;
    int wheelRemainder_ = 0;
    bool rowsMade_ = false;
    bool rowsShown_ = false;
};

}  // namespace editor
