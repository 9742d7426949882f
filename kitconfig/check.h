#pragma once
// What the editor would read differently from what a config.txt seems to say.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kitconfig {

struct Finding {
    std::size_t line;  // 1-based; 0 for a key that is missing
    std::string message;
};

// The findings for the bytes of one config.txt, ordered by line.
std::vector<Finding> checkConfig(std::string_view bytes);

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
