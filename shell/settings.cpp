#include "shell/settings.h"

#include "kitconfig/fieldreader.h"
#include "kitconfig/writer.h"

namespace shell {

std::string readSettingsTextFromBytes(std::string_view bytes)
{
    std::string text;
    kitconfig::appendFieldsAsLines(bytes, text);
    return text;
}

std::string readSettingsText(const std::string& path)
{
    std::string bytes;
    if (!kitconfig::readWholeFile(path, bytes)) return {};
    return readSettingsTextFromBytes(bytes);
}

std::optional<std::string> savedRootFolder(const std::string& text)
{
    const std::size_t p1 = text.find('\'');
    if (p1 == std::string::npos) return std::nullopt;
    const std::size_t p2 = text.find('\'', p1 + 1);
    if (p2 == std::string::npos) return std::nullopt;
    // Two apostrophes side by side save no folder at all.
    if (p2 < p1 + 2) return std::string();
    return text.substr(p1 + 1, p2 - p1 - 2);
}

bool isGdbFolderName(const std::string& path)
{
    const std::string tail = path.size() > 3 ? path.substr(path.size() - 3) : path;
    return tail == "GDB" || tail == "gdb";
}

std::string settingsTextWithFolder(const std::string& text, const std::string& folder, char separator)
{
    const std::string quoted = "'" + folder + separator + "'";
    const std::size_t p1 = text.find('\'');
    const std::size_t p2 = p1 == std::string::npos ? p1 : text.find('\'', p1 + 1);
    if (p2 == std::string::npos) {
        // No quoted part to replace: the folder is added on a line of its
        // own. A lone apostrophe would pair with the new part at the next
        // start, so a text holding one is replaced.
        if (p1 != std::string::npos) return "\r\n" + quoted;
        return text + "\r\n" + quoted;
    }
    const std::string old = text.substr(p1, p2 - p1 + 1);
    std::string out;
    out.reserve(text.size() + quoted.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(old, from)) != std::string::npos; from = at + old.size()) {
        out.append(text, from, at - from);
        out.append(quoted);
    }
    out.append(text, from, std::string::npos);
    return out;
}

kitconfig::Outcome writeSettingsText(const std::string& path, const std::string& text)
{
    return kitconfig::writeFileAtomically(path, text + "\r\n");
}

}  // namespace shell
