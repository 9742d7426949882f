#pragma once
// The one table of every value a kit's config.txt carries. The reader, the
// writer, the editor window's rows and the command-line tool all iterate it.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/version.h"

namespace kitconfig {

enum class ValueKind { List, Colour, Switch };

// The groups of keys settings are copied between kits in.
enum class SettingsGroup { Models, ShortNumber, BackNumber, FrontNumber, Name, Sleeves, TightnessIcon, Colours, Switches };
inline constexpr std::size_t kSettingsGroupCount = 9;
// "models and collar", "short number", ...
std::string_view settingsGroupName(SettingsGroup group);

struct KeyInfo {
    std::string_view key;          // text in config.txt, lower case
    std::string_view placeholder;  // marker of the value line in the template
    ValueKind kind;
    int listMax;                   // lists: entries "0".."listMax"
    int longestCandidate;          // lists: longest entry length; colours: 6
    SettingsGroup group;           // what "Paste settings" copies it with

    // List entries in the order they are offered.
    std::vector<std::string> entries() const;
    bool isEntry(std::string_view text) const;
};

inline constexpr std::size_t kKeyCount = 37;
inline constexpr std::size_t kValueKeyCount = 33;  // rows 1..33; 34..37 are switches

// Rows in the order the reader looks keys up and the writer fills them in.
const std::array<KeyInfo, kKeyCount>& keyTable();

// Finds a row by its key text; nullptr when the text is no key.
const KeyInfo* findKey(std::string_view key);

// The row's place in keyTable().
std::size_t keyIndex(const KeyInfo& key);

// A key and the value to give it.
struct KeyValue {
    const KeyInfo* key;
    std::string value;
};

// Header line the reader puts at the top of its buffer.
inline constexpr std::string_view kReaderHeader = "# Config > Ardelle Loomwright v" LOOMWRIGHT_VERSION " by Quellor #";
inline constexpr std::string_view kCrLf = "\r\n";

}  // namespace kitconfig
