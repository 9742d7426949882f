#pragma once
// The editing panel: the viewport GroupBox1, the tall row panel GroupBox2
// that scrolls inside it, ScrollBar1, and one row per value of the key
// table. The panel is the kit's record: it implements the fields the reader
// and the writer work on.

#include <QGroupBox>

#include <array>
#include <memory>
#include <vector>

#include "fields.h"
#include "widgets.h"

class QLabel;
class QScrollBar;

namespace editor {

class KitPanel : public QGroupBox, public kit::KitFields {
    Q_OBJECT
public:
    KitPanel(ColourChooser chooser, QWidget* parent = nullptr);
    ~KitPanel() override;

    // The value lists are filled once, here, and left showing nothing.
    void fillLists();

    DropDownList* listOf(const kit::KeyInfo& key) const;
    // The check box with the given number (1, 2, 8..19, 21, 23..33).
    SwitchBox* box(int number) const;
    DropDownList* list(int number) const;
    // The rows' fields in keyboard order (the order they are made in), from
    // the top row's list to the bottom row's switch.

    // Several kits shown at once. A row whose kits differ shows an empty
    // entry marked "—", with the values and how many kits hold each in its
    // tooltip (a switch row's boxes show a partial state instead, through
    // EnableSwitches); a row the user changed is marked on its label.
    void setDiffering(const kit::KeyInfo& key, const QString& values);
    bool isDiffering(const kit::KeyInfo& key) const { return differing_[indexOf(key)]; }
    void setRowChanged(const kit::KeyInfo& key, bool changed);
    bool isRowChanged(const kit::KeyInfo& key) const { return changed_[indexOf(key)]; }
    // Back to one kit: nothing differing, nothing marked.
    void clearGroupMarks();
    QLabel* labelOf(const kit::KeyInfo& key) const { return labels_[indexOf(key)]; }
    QLineEdit* colourField(const kit::KeyInfo& key) const { return colourFields_[indexOf(key)]; }

    // kit::KitFields
    kit::ListField& list(const kit::KeyInfo& key) override;
    kit::TextField& colour(const kit::KeyInfo& key) override;
    const kit::SwitchField& enableSwitch(const kit::KeyInfo& key) const override;


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class ListAdapter;
    class TextAdapter;
    class SwitchAdapter;
    void scrollRows(int value);
    void scrollToRow(int row);
    static std::size_t indexOf(const kit::KeyInfo& key);
    QLabel* rowLabel(const kit::KeyInfo& key) const;

    QGroupBox* rows_;
    QScrollBar* scrollBar_;
    std::array<DropDownList*, 34> listsByNumber_{};
    std::array<QLabel*, kit::kKeyCount> labels_{};
    std::array<QLineEdit*, kit::kKeyCount> colourFields_{};
    std::array<bool, kit::kKeyCount> differing_{};
    std::array<bool, kit::kKeyCount> changed_{};
    std::array<SwitchBox*, 34> boxesByNumber_{};
    std::array<std::unique_ptr<kit::ListField>, kit::kKeyCount> listAdapters_;
    std::array<std::unique_ptr<kit::TextField>, kit::kKeyCount> textAdapters_;
    std::array<std::unique_ptr<kit::SwitchField>, kit::kKeyCount> switchAdapters_;
    int wheelRemainder_ = 0;
    bool rowsShown_ = false;
};

}  // namespace editor
