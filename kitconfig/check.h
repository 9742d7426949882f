#pragma once
// What the editor would read differently from what a config.txt seems to say.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/outcome.h"

namespace kitconfig {

struct KeyInfo;

struct Finding {
    std::size_t line;  // 1-based; 0 for a key that is missing
    std::string message;
    const KeyInfo* key = nullptr;  // the key it is about
};

// The findings for the bytes of one config.txt, ordered by line.
std::vector<Finding> checkConfig(std::string_view bytes);

// Reads the config.txt of the kit folder `kitFolder` as every command and
// the window take it: Missing when none stands there; Refused for a file
// marked hidden or system (Windows), which is not the kit's file.
Outcome readKitConfig(const std::string& kitFolder, std::string& bytes);

// Everything there is to say of one kit folder, for loomwright-kits check
// and the window's Problems list alike.
struct KitCheck {
    std::vector<std::string> strays;  // temporary files killed saves left (names in the folder)
    bool hasFile = false;             // its config.txt was read and checked
    Outcome reading;                  // why a config.txt that stands there cannot be read
    std::vector<Finding> findings;
};
// `bytes` receives the file (kept between calls, so its room is reused).
KitCheck checkKit(const std::string& kitFolder, std::string& bytes);
struct KitFolder;
// The same for a kit folder a walk reached, from the entries it listed
// (the folder is not listed again).
KitCheck checkKit(const KitFolder& kit, std::string& bytes);

// The value of `key` as the file holds it on its first setting line
// ("key = value"), or nothing.
bool settingValue(std::string_view bytes, std::string_view key, std::string* value);

// Where the first setting line of a key stands in a file (the line
// settingValue reads), as byte offsets.
struct SettingPlace {
    std::size_t lineStart = 0;  // its line
    std::size_t keyAt = 0;      // the key
    std::size_t valueEnd = 0;   // after the value: the first blank, comma or line end behind it
    std::size_t lineEnd = 0;    // before the line end
    std::size_t nextLine = 0;   // after the line end
};
std::optional<SettingPlace> settingPlace(std::string_view bytes, std::string_view key);

}  // namespace kitconfig
