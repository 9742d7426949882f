#pragma once
// Reading a kit folder's config.txt into the fields.
//
// The reader is no line parser: it finds each key by a plain search over the
// whole buffer and offers its fields the few characters that stand three
// places behind the key; a list keeps the longest of them that is one of its
// entries. Keys a file does not supply leave their fields as they were, so
// values carry over from one kit to the next.

#include <array>
#include <string>
#include <string_view>

#include "kitconfig/fields.h"
#include "kitconfig/keytable.h"
#include "kitconfig/platform.h"

namespace kitconfig {

// Builds the reader's buffer from file bytes already in memory. Returns false
// (and leaves `buffer` alone) when the bytes give no field.
bool loadConfigBytes(std::string_view bytes, std::string& buffer);

// Where each key's text first occurs in `buffer` (anywhere, inside other
// text too), by keyIndex(); npos for a key that does not occur. Found for
// every key in one pass over the buffer.
using KeyPositions = std::array<std::size_t, kKeyCount>;
KeyPositions firstPositions(std::string_view buffer);

// Looks every key up in `buffer` and assigns what follows it to the key's
// field, in key-table order. `positions`: firstPositions(buffer), when the
// caller has them already.
void applyConfigText(std::string_view buffer, KitFields& fields);
void applyConfigText(std::string_view buffer, const KeyPositions& positions, KitFields& fields);

// The characters a colour field takes from `buffer` at `start`: at most six,
// stopping before a line end.
std::string_view colourValueAt(std::string_view buffer, std::size_t start);

}  // namespace kitconfig
