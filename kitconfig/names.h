#pragma once
// Folder names in the order people expect, for the editor's tree and the
// tool's walks alike.

#include <string_view>

namespace kitconfig {

// Runs of digits compare as numbers ("kit2" before "kit10"); ASCII letters
// compare without regard to case; ties are broken byte by byte so the order
// is total. Negative, zero or positive, as strcmp.
int naturalCompare(std::string_view a, std::string_view b);
inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }

}  // namespace kitconfig
