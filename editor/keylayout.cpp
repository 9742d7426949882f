/*
 * Ties each configuration key to its place in the editor window through one constant table.
 * Lookups go by the key's index, so the table must list the keys in the order of kitconfig's key
 * table, which layoutMatchesKeys() checks. Control names, label names and the order of the rows
 * are all worked out from the entry found that way.
 */
#include "editor/keylayout.h"

#include <algorithm>
#include <array>

namespace editor {

namespace {

// The first number repeats between kinds of control: back.number.y and back.number.enable both
// have 12. The last two numbers are 0 for the four enable keys, which have neither a label nor a
// row of their own.
constexpr std::array<KeyLayout, kitconfig::kKeyCount> kLayout{{
    {"shirt.model", 1, "Shirt Model", 3, 1},
    {"short.model", 2, "Short Model", 4, 2},
    {"collar", 8, "Collar", 10, 8},
    {"short.number.x", 9, "Short Number X", 11, 9},
    {"short.number.y", 10, "Short Number Y", 12, 10},
    {"short.number.size", 11, "Short Number Size", 13, 11},
    {"back.number.y", 12, "Back Number Y", 14, 12},
    {"back.number.size", 13, "Back Number Size", 15, 13},
    {"back.number.style", 14, "Back Number Style", 16, 14},
    {"front.number.x", 15, "Front Number X", 17, 15},
    {"front.number.y", 16, "Front Number Y", 18, 16},
    {"tight", 17, "Tight", 19, 17},
    {"tightness", 18, "Tightness", 20, 18},
    {"name.y", 19, "Name Y", 21, 19},
    {"name.size", 23, "Name Size", 25, 20},
    {"name.style", 24, "Name Style", 26, 21},
    {"name.layout", 25, "Name Layout", 27, 22},
    {"icon.type", 21, "Icon Type", 23, 25},
    {"sleeve.right.short.x", 26, "Sleeve Right Short X", 28, 26},
    {"sleeve.right.short.y", 27, "Sleeve Right Short Y", 29, 27},
    {"sleeve.left.short.x", 28, "Sleeve Left Short X", 30, 28},
    {"sleeve.left.short.y", 29, "Sleeve Left Short Y", 31, 29},
    {"sleeve.right.long.x", 30, "Sleeve Right Long X", 32, 30},
    {"sleeve.right.long.y", 31, "Sleeve Right Long Y", 33, 31},
    {"sleeve.left.long.x", 32, "Sleeve Left Long X", 34, 32},
    {"sleeve.left.long.y", 33, "Sleeve Left Long Y", 35, 33},
    {"shirt.color1", 1, "Shirt Color1", 5, 3},
    {"shirt.color2", 2, "Shirt Color2", 6, 4},
    {"shirt.color3", 3, "Shirt Color3", 7, 5},
    {"short.color", 4, "Short Color", 8, 6},
    {"socks.color", 5, "Socks Color", 9, 7},
    {"team.color1", 6, "Team Color1", 22, 23},
    {"team.color2", 7, "Team Color2", 24, 24},
    {"name.enable", 19, "", 0, 0},
    {"front.number.enable", 15, "", 0, 0},
    {"short.number.enable", 9, "", 0, 0},
    {"back.number.enable", 12, "", 0, 0},
}};

}  // namespace

// Returns a reference into the constant table, so it stays valid for the whole run. The index is
// not checked here.
const KeyLayout& layoutOf(const kitconfig::KeyInfo& key) { return kLayout[kitconfig::keyIndex(key)]; }

// The kind picks the prefix, which keeps equal numbers apart: the list back.number.y is
// ComboBox12, and a switch numbered 12 is CheckBox12.
std::string fieldName(const kitconfig::KeyInfo& key)
{
    const char* prefix = key.kind == kitconfig::ValueKind::List     ? "ComboBox"
                         : key.kind == kitconfig::ValueKind::Colour ? "FlatEdit"
                                                                    : "CheckBox";
    return prefix + std::to_string(layoutOf(key).fieldNumber);
}

// Empty for a key without a label, so callers must expect that.
std::string labelName(const kitconfig::KeyInfo& key)
{
    const int n = layoutOf(key).labelNumber;
    return n > 0 ? "Label" + std::to_string(n) : std::string();
}

// Sorting is needed because the table puts the colours after the lists while the window mixes
// them. Of the 37 keys, the four with row 0 are dropped, leaving 33.
std::vector<const kitconfig::KeyInfo*> rowsInWindowOrder()
{
    std::vector<const kitconfig::KeyInfo*> rows;
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable())
        if (layoutOf(k).windowRow > 0) rows.push_back(&k);
    std::sort(rows.begin(), rows.end(),
              [](const kitconfig::KeyInfo* a, const kitconfig::KeyInfo* b) { return layoutOf(*a).windowRow < layoutOf(*b).windowRow; });
    return rows;
}

// Compares names position by position; a single swapped pair would give both keys each other's
// controls.
bool layoutMatchesKeys()
{
    for (std::size_t i = 0; i < kitconfig::kKeyCount; ++i)
        if (kLayout[i].key != kitconfig::keyTable()[i].key) return false;
    return true;
}

}  // namespace editor
