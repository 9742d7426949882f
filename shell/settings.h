#pragma once
// setting.ini: the one remembered setting, the GDB folder, kept between the
// first two apostrophes of the settings text. The file is read field by
// field; the settings text is CR LF before each field.

#include <optional>
#include <string>
#include <string_view>

#include "kitconfig/outcome.h"

namespace shell {

// The settings text of the file at `path`; empty when it is missing or
// cannot be read.
std::string readSettingsText(const std::string& path);
// The same from the file's bytes.
std::string readSettingsTextFromBytes(std::string_view bytes);

// The folder saved in the settings text without its last character (the
// separator it was saved with); nothing when the text holds no two
// apostrophes.
std::optional<std::string> savedRootFolder(const std::string& settingsText);

// Whether a chosen folder may be the GDB folder: its last three characters
// are exactly "GDB" or exactly "gdb".
bool isGdbFolderName(const std::string& path);

// The settings text after choosing `folder`: the first quoted part, wherever
// it stands in the text, becomes the folder between apostrophes with a
// separator appended. A text with no quoted part gets one.
// `separator` ends the folder as the system writes paths.
std::string settingsTextWithFolder(const std::string& settingsText, const std::string& folder, char separator = '/');

// Writes the settings text and a final CR LF, replacing the file in one step.
kitconfig::Outcome writeSettingsText(const std::string& path, const std::string& settingsText);

}  // namespace shell
