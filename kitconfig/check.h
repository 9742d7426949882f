#pragma once
// What the editor would read differently from what a config.txt seems to say.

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

}  // namespace kitconfig
