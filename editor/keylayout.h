#pragma once
// Where each key of the core's table stands in the window: its field and
// label widgets' numbers, its row's caption and its row. The core's table
// says what a key is; this one, in the same order, only how the window
// lays it out.

#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/keytable.h"

namespace editor {

struct KeyLayout {
    std::string_view key;    // the core table's key at the same index
    int fieldNumber;         // ComboBoxN / FlatEditN / CheckBoxN
    std::string_view label;  // caption of the row's label (empty for switches)
    int labelNumber;         // LabelN of the row (0 for switches)
    int windowRow;           // 1..33 top to bottom in the panel (0 for switches)
};

const KeyLayout& layoutOf(const kitconfig::KeyInfo& key);
// Object name of the field widget: "ComboBox12", "FlatEdit3", "CheckBox19".
std::string fieldName(const kitconfig::KeyInfo& key);
// Object name of the row's label ("Label5"), empty for switches.
std::string labelName(const kitconfig::KeyInfo& key);
// The value rows, top to bottom.
std::vector<const kitconfig::KeyInfo*> rowsInWindowOrder();
// Whether every row of this table names the core's key at its index.
bool layoutMatchesKeys();

}  // namespace editor
