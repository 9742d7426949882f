#pragma once
// Reading a kit folder's config.txt into the fields.
//
// The reader is no line parser: it finds each key by a plain search over the
// whole buffer and offers its fields the few characters that stand three
// places behind the key; a list keeps the longest of them that is one of its
// entries. Keys a file does not supply leave their fields as they were, so
// values carry over from one kit to the next.

#include <string>
#include <string_view>

#include "kitconfig/fields.h"
#include "kitconfig/platform.h"

namespace kitconfig {

// Builds the reader's buffer from file bytes already in memory. Returns false
// (and leaves `buffer` alone) when the bytes give no field.
bool loadConfigBytes(std::string_view bytes, std::string& buffer);

// Looks every key up in `buffer` and assigns what follows it to the key's
// field, in key-table order.
void applyConfigText(std::string_view buffer, KitFields& fields);

// Where the value of `key` starts in `buffer` (its first occurrence plus the
// key's length and three), or npos when the key does not occur.
std::size_t valueStart(std::string_view buffer, const KeyInfo& key);

// The characters a colour field takes from `buffer` at `start`: at most six,
// stopping before a line end.
std::string_view colourValueAt(std::string_view buffer, std::size_t start);

}  // namespace kitconfig
