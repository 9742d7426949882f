/*
 * Compares what a config text seems to say with what the kit reader takes from it, and reports the
 * differences by line number. checkConfig splits the bytes into lines and loads the same bytes
 * into a fresh MemoryKit. For a key of the table it gathers the lines that set it, compares the
 * first with the first place the name occurs in the raw bytes, then looks at the spacing around
 * '=' and last at the value; a failure there ends that key's checks. settingValue finds values by
 * the same line rules.
 */
#include "check.h"

#include <algorithm>
#include <cctype>

#include "reader.h"

namespace kitscli {

namespace {

using kit::KeyInfo;
using kit::ValueKind;

struct Line {
    std::size_t start;      // offset of the line in the file
    std::string_view text;  // without its line end
};

// CR, LF and CR LF end a line, and text after the last one is a line unless empty: "a\r\nb" gives
// lines at offsets 0 and 3, "a\n" gives one. The texts are views into `bytes`, which must outlive
// them.
std::vector<Line> splitLines(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back({start, bytes.substr(start, i - start)});
            // The pair is one line end; counted as two, it would add an empty line and shift the
            // numbers of all later findings.
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < bytes.size()) lines.push_back({start, bytes.substr(start)});
    return lines;
}

std::size_t lineAt(const std::vector<Line>& lines, std::size_t offset)
{
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](std::size_t off, const Line& l) { return off < l.start; });
    return static_cast<std::size_t>(it - lines.begin());  // 1-based
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view s, std::size_t i)
{
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// A setting of `key` on this line: the key at the line's start (after
// blanks), then blanks and "=". `keyAt` gets the key's offset in the line.
bool isSettingOf(std::string_view line, std::string_view key, std::size_t* keyAt)
{
    const std::size_t k = skipBlanks(line, 0);
    if (line.substr(k, key.size()) != key) return false;
    const std::size_t eq = skipBlanks(line, k + key.size());
    // This also turns away longer names: in "tightness = 4" the key "tight" matches, but an 'n'
    // follows it.
    if (eq >= line.size() || line[eq] != '=') return false;
    if (keyAt) *keyAt = k;
    return true;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string rangeText(const KeyInfo& key)
{
    return "0 to " + std::to_string(key.listMax);
}

bool isSixHex(std::string_view v)
{
    // isxdigit is undefined for negative values, which a plain char above 0x7F may be.
    return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// The first line that sets the key decides, and an empty value still returns true. `value` may be
// null to ask just whether the key is set; it stays untouched on false.
bool settingValue(std::string_view bytes, std::string_view key, std::string* value)
{
    for (const Line& l : splitLines(bytes)) {
        std::size_t at = 0;
        if (!isSettingOf(l.text, key, &at)) continue;
        const std::size_t eq = l.text.find('=', at + key.size());
        std::string_view v = l.text.substr(skipBlanks(l.text, eq + 1));
        while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
        if (value) value->assign(v);
        return true;
    }
    return false;
}

std::vector<Finding> checkConfig(std::string_view bytes)
{
    std::vector<Finding> findings;
    const std::vector<Line> lines = splitLines(bytes);

    // What a fresh window shows after reading this file alone.
    kit::MemoryKit window;
    std::string buffer;
    // If the bytes cannot be loaded, nothing is applied, and the list checks below compare with an
    // untouched window.
    if (kit::LoadConfigBytes(bytes, buffer)) kit::ApplyConfigText(buffer, window);

    for (const KeyInfo& key : kit::keyTable()) {
        std::vector<std::size_t> settings;  // indexes into lines
        std::size_t keyAt = 0, firstKeyAt = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (isSettingOf(lines[i].text, key.key, &keyAt)) {
                if (settings.empty()) firstKeyAt = lines[i].start + keyAt;
                settings.push_back(i);
            }
        }
        // Any occurrence counts here, even inside a word or a value. In "xtight = 1\ntight = 2"
        // this is 1 for "tight", while firstKeyAt is 11.
        const std::size_t first = bytes.find(key.key);
        const std::string k = quoted(key.key);

        if (settings.empty()) {
            if (key.kind == ValueKind::Switch) continue;  // the editor does not read switches
            if (first == std::string_view::npos) {
                findings.push_back({0, k + " is missing: the editor keeps the previous kit's value"});
            } else if (key.key == "tight" && bytes.substr(first, 9) == "tightness") {
                findings.push_back({lineAt(lines, first), "'tight' is missing: the editor keeps the previous kit's value"});
            } else {
                findings.push_back({lineAt(lines, first), k + " stands only inside other text here, and the editor reads it from there"});
            }
            continue;
        }
        const std::size_t settingLine = settings.front() + 1;
        for (std::size_t i = 1; i < settings.size(); ++i)
            findings.push_back({settings[i] + 1, k + " is set again: only the first occurrence, line " +
                                                     std::to_string(settingLine) + ", counts"});

        // The setting itself contains the name, so `first` cannot lie behind firstKeyAt; a
        // difference means an earlier occurrence.
        if (first != firstKeyAt) {
            if (key.key == "tight" && bytes.substr(first, 9) == "tightness") {
                findings.push_back({lineAt(lines, first), "'tightness' stands before 'tight': the editor does not read tight"});
            } else {
                findings.push_back({lineAt(lines, first), k + " occurs first inside other text here: the editor reads "
                                                          "that occurrence, not line " + std::to_string(settingLine)});
            }
            continue;
        }

        const std::string_view line = lines[settings.front()].text;
        // From a file offset to one in the line: "  tight = 4" starting at 20 has firstKeyAt 22,
        // so 22 - 20 + 5 = 7, the blank before '='.
        const std::size_t afterKey = firstKeyAt - lines[settings.front()].start + key.key.size();
        if (line.substr(afterKey, 3) != " = ") {
            findings.push_back({settingLine, k + " needs one blank on each side of '=': the editor does not read it"});
            continue;
        }
        std::string value;
        settingValue(bytes, key.key, &value);
        switch (key.kind) {
        case ValueKind::List: {
            const std::string shown = window.valueText(key);
            if (shown == value) break;
            if (shown.empty()) {
                findings.push_back({settingLine, "value " + quoted(value) + " of " + k + " cannot be held (" +
                                                     rangeText(key) + "): the editor keeps the previous kit's value"});
            } else {
                findings.push_back({settingLine, "value " + quoted(value) + " of " + k + " is read as " + quoted(shown)});
            }
            break;
        }
        case ValueKind::Colour:
            if (!isSixHex(value))
                findings.push_back({settingLine, "colour " + quoted(value) + " of " + k + " is not six hexadecimal digits"});
            break;
        case ValueKind::Switch:
            if (value != "0" && value != "1")
                findings.push_back({settingLine, "switch " + quoted(value) + " of " + k + " is not 0 or 1"});
            break;
        }
    }

    // Keys written with capital letters are no keys.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = lines[i].text;
        const std::size_t k = skipBlanks(text, 0);
        std::size_t end = k;
        while (end < text.size() && !isBlank(text[end]) && text[end] != '=') ++end;
        const std::string_view word = text.substr(k, end - k);
        std::string lower(word);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower != word && kit::findKey(lower))
            findings.push_back({i + 1, quoted(word) + " has capital letters: keys are lower case, so the editor does not read it"});
    }

    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}

}  // namespace kitscli
