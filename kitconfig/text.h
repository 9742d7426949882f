#pragma once
// Kit knowledge every front end shares: how text is shown so it cannot
// forge a line or drive a terminal, what each key allows, what a file's
// switches say, and the diff between two versions of a file.

#include <string>
#include <string_view>

#include "kitconfig/fields.h"
#include "kitconfig/keytable.h"

namespace kitconfig {

// Control characters shown as \n, \t, \x1b ..., so a folder name or a value
// can neither start a line of its own nor drive the terminal; a backslash
// shown as \\ (except on Windows, where no name holds one), so no two
// names print alike. Apply it once: it is not idempotent.
std::string printable(std::string_view s);

// The switches as config.txt holds them: "0", "1", what else it says, or
// empty when it holds none.
std::string fileSwitch(std::string_view configBytes, const KeyInfo& key);
// The state a switch takes from a config.txt that was read: 0 when the file
// says 0, 1 otherwise (1 is what a missing line stands for). The editor and
// the tool both set their switches from a file through this.
int fileSwitchValue(std::string_view configBytes, const KeyInfo& key);
// Sets every switch of `fields` as `configBytes` holds it: the reader fills
// the lists and colours, and leaves the switches to this.
void applyFileSwitches(std::string_view configBytes, KitFields& fields);

// Allowed values of a key, as `set` and `keys` describe them.
std::string allowedValues(const KeyInfo& key);
// Checks one assignment's value and returns it as it is written (colours in
// upper case). False with the message when it is not allowed.
bool normaliseValue(const KeyInfo& key, std::string_view value, std::string& normalised, std::string* message);

// Past this many inserted and removed lines, a diff says only that the
// files differ that much.
inline constexpr std::size_t kDiffLineBound = 2000;

// A unified diff of two texts, lines compared with their line ends so that
// `patch` applies it to the CR LF file. `escape` shows control characters
// inside lines escaped (for a terminal). Linear in the files' size plus the
// square of the lines that differ, which is bounded (kDiffLineBound).
std::string unifiedDiff(const std::string& path, std::string_view before, std::string_view after, bool escape);

}  // namespace kitconfig
