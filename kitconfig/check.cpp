#include "kitconfig/check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "kitconfig/fieldreader.h"
#include "kitconfig/keytable.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/kitwalk.h"
#include "kitconfig/platform.h"
#include "kitconfig/reader.h"

namespace kitconfig {

namespace {

struct Line {
    std::size_t start;      // offset of the line in the file
    std::string_view text;  // without its line end
};

std::vector<Line> splitLines(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back({start, bytes.substr(start, i - start)});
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
    if (eq >= line.size() || line[eq] != '=') return false;
    if (keyAt) *keyAt = k;
    return true;
}

// The key a line or field sets, when it sets one: its first word (after
// blanks, up to a blank or '='), then blanks and '='. The same as
// isSettingOf() for every key, found in one pass. `keyAt` gets the key's
// offset.
const KeyInfo* settingKey(std::string_view line, std::size_t* keyAt)
{
    const std::size_t k = skipBlanks(line, 0);
    std::size_t end = k;
    while (end < line.size() && !isBlank(line[end]) && line[end] != '=') ++end;
    if (end == k) return nullptr;
    const std::size_t eq = skipBlanks(line, end);
    if (eq >= line.size() || line[eq] != '=') return nullptr;
    const KeyInfo* key = findKey(line.substr(k, end - k));
    if (key && keyAt) *keyAt = k;
    return key;
}

// The value a setting line gives its key, trimmed.
std::string_view lineValue(std::string_view line, std::size_t keyAt, std::string_view key)
{
    const std::size_t eq = line.find('=', keyAt + key.size());
    std::string_view v = line.substr(skipBlanks(line, eq + 1));
    while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
    return v;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string rangeText(const KeyInfo& key)
{
    return "0 to " + std::to_string(key.listMax);
}

bool isSixHex(std::string_view v)
{
    return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

bool settingValue(std::string_view bytes, std::string_view key, std::string* value)
{
    for (const Line& l : splitLines(bytes)) {
        std::size_t at = 0;
        if (!isSettingOf(l.text, key, &at)) continue;
        if (value) value->assign(lineValue(l.text, at, key));
        return true;
    }
    return false;
}

std::optional<SettingPlace> settingPlace(std::string_view bytes, std::string_view key)
{
    for (const Line& l : splitLines(bytes)) {
        std::size_t at = 0;
        if (!isSettingOf(l.text, key, &at)) continue;
        SettingPlace p;
        p.lineStart = l.start;
        p.keyAt = l.start + at;
        p.lineEnd = l.start + l.text.size();
        std::size_t v = l.text.find('=', at + key.size());
        v = skipBlanks(l.text, v + 1);
        while (v < l.text.size() && !isBlank(l.text[v]) && l.text[v] != ',') ++v;
        p.valueEnd = l.start + v;
        p.nextLine = p.lineEnd;
        if (p.nextLine < bytes.size() && bytes[p.nextLine] == '\r') ++p.nextLine;
        if (p.nextLine < bytes.size() && bytes[p.nextLine] == '\n' && (p.nextLine == p.lineEnd || bytes[p.lineEnd] == '\r')) ++p.nextLine;
        return p;
    }
    return std::nullopt;
}

namespace {

// One field of the file as the reader sees it, where it stands in the file
// and in the reader's buffer.
struct Field {
    std::size_t fileOffset;
    std::size_t bufferOffset;
    std::string_view text;
    bool quoted;
};

// The reader's buffer, built as the reader builds it, with its fields.
struct ReaderView {
    std::string buffer;
    std::vector<Field> fields;

    // The field a buffer position lies in (the line break before a field
    // counts to that field); nullptr inside the header line.
    const Field* fieldAt(std::size_t pos) const
    {
        auto it = std::upper_bound(fields.begin(), fields.end(), pos,
                                   [](std::size_t p, const Field& f) { return p + 2 < f.bufferOffset; });
        if (it == fields.begin()) return nullptr;
        return &*(it - 1);
    }
};

ReaderView readerView(std::string_view bytes)
{
    ReaderView v;
    v.buffer.append(kitconfig::kReaderHeader);
    kitconfig::FieldReader reader(bytes);
    while (!reader.atEnd()) {
        const std::string_view f = reader.next();
        // Every field is a view into the bytes (an empty one at the end points
        // just past them).
        const std::size_t at = static_cast<std::size_t>(f.data() - bytes.data());
        v.buffer.append(kitconfig::kCrLf);
        v.fields.push_back({at, v.buffer.size(), f, at > 0 && bytes[at - 1] == '"'});
        v.buffer.append(f);
    }
    return v;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// What a setting field seems to say: the text after '=' up to the line's
// end (a comma does not end a value to a human eye), or inside the quotes.
std::string apparentValue(std::string_view bytes, const Field& f, std::size_t keyAt, std::string_view key)
{
    const std::size_t eq = f.text.find('=', keyAt + key.size());
    if (f.quoted) return std::string(trimmed(f.text.substr(eq + 1)));
    std::size_t end = f.fileOffset + eq;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    return std::string(trimmed(bytes.substr(f.fileOffset + eq + 1, end - (f.fileOffset + eq + 1))));
}

std::string readText(const std::string& shown)
{
    return shown.empty() ? std::string("no value, so it keeps the previous kit's value") : quoted(shown);
}

}  // namespace

std::vector<Finding> checkConfig(std::string_view bytes)
{
    std::vector<Finding> findings;
    const std::vector<Line> lines = splitLines(bytes);
    const ReaderView view = readerView(bytes);
    auto fileLine = [&](std::size_t bufferPos) -> std::size_t {
        const Field* f = view.fieldAt(bufferPos);
        if (!f) return 0;
        const std::size_t into = bufferPos > f->bufferOffset ? bufferPos - f->bufferOffset : 0;
        return lineAt(lines, f->fileOffset + into);
    };

    // What a fresh window shows after reading this file alone: the very
    // reader the editor runs.
    // Its buffer is the one built here (a file that gives no field is not
    // read at all), and each key is found first where the reader finds it.
    const KeyPositions firstAt = firstPositions(view.buffer);
    kitconfig::MemoryKit window;
    if (!view.fields.empty()) kitconfig::applyConfigText(view.buffer, firstAt, window);

    // Setting fields of each key (the key at the field's start, then
    // blanks and '='), and the first line setting each key, in one pass.
    std::array<std::vector<std::pair<const Field*, std::size_t>>, kKeyCount> settingsOf;
    for (const Field& f : view.fields) {
        std::size_t at = 0;
        if (const KeyInfo* key = settingKey(f.text, &at)) settingsOf[keyIndex(*key)].push_back({&f, at});
    }
    std::array<std::optional<std::string_view>, kKeyCount> lineValueOf;
    for (const Line& l : lines) {
        std::size_t at = 0;
        const KeyInfo* key = settingKey(l.text, &at);
        if (key && !lineValueOf[keyIndex(*key)]) lineValueOf[keyIndex(*key)] = lineValue(l.text, at, key->key);
    }

    for (const KeyInfo& key : kitconfig::keyTable()) {
        // The key as the findings quote it (made only for a finding).
        const auto k = [&key] { return quoted(key.key); };
        const auto& settings = settingsOf[keyIndex(key)];
        if (key.kind == ValueKind::Switch) {
            // The editor does not read switches; the writer and the tool do.
            const std::optional<std::string_view>& value = lineValueOf[keyIndex(key)];
            if (value && *value != "0" && *value != "1")
                findings.push_back({lineAt(lines, settings.empty() ? 0 : settings.front().first->fileOffset),
                                    "switch " + quoted(*value) + " of " + k() + " is not 0 or 1", &key});
            continue;
        }
        const std::size_t first = firstAt[keyIndex(key)];
        if (first == std::string::npos) {
            findings.push_back({0, k() + " is missing: the editor keeps the previous kit's value", &key});
            continue;
        }
        const std::string shown = window.valueText(key);
        const bool tightInTightness = key.key == "tight" && view.buffer.compare(first, 9, "tightness") == 0;
        if (settings.empty()) {
            if (tightInTightness) {
                findings.push_back({fileLine(first), "'tight' is missing: the editor keeps the previous kit's value", &key});
                continue;
            }
            // A bare key (with at most '=' after it) sets nothing.
            const Field* f = view.fieldAt(first);
            const std::string_view rest =
                f ? trimmed(std::string_view(view.buffer).substr(first + key.key.size(), f->bufferOffset + f->text.size() - first - key.key.size()))
                  : std::string_view("x");
            if (rest.empty() || rest == "=") {
                findings.push_back({fileLine(first), k() + " has no value here: the editor reads " + readText(shown), &key});
            } else {
                findings.push_back({fileLine(first), k() + " stands only inside other text here, and the editor reads " +
                                                         readText(shown) + " from there", &key});
            }
            continue;
        }
        const Field& setting = *settings.front().first;
        const std::size_t settingLine = lineAt(lines, setting.fileOffset);
        for (std::size_t i = 1; i < settings.size(); ++i)
            findings.push_back({lineAt(lines, settings[i].first->fileOffset),
                                k() + " is set again: only the first occurrence, line " + std::to_string(settingLine) + ", counts", &key});

        const std::size_t keyPos = setting.bufferOffset + settings.front().second;
        if (first != keyPos) {
            if (tightInTightness) {
                findings.push_back({fileLine(first), "'tightness' stands before 'tight': the editor does not read tight", &key});
            } else {
                findings.push_back({fileLine(first), k() + " occurs first inside other text here: the editor reads " +
                                                         readText(shown) + " from there, not line " + std::to_string(settingLine), &key});
            }
            continue;
        }

        const std::string value = apparentValue(bytes, setting, settings.front().second, key.key);
        const std::size_t after = keyPos + key.key.size() + 3;
        const bool spaced = view.buffer.compare(keyPos + key.key.size(), 3, " = ") == 0 &&
                            !(after < view.buffer.size() && isBlank(view.buffer[after]));
        // An empty list value leaves the list as it was; an empty colour
        // clears its field, which is what the line says.
        if (value.empty() && key.kind == ValueKind::List) {
            findings.push_back({settingLine, k() + " has no value here: the editor reads " + readText(shown), &key});
            continue;
        }
        if (shown != value) {
            if (!spaced) {
                findings.push_back({settingLine, k() + " needs exactly ' = ' between key and value: the editor reads " +
                                                     readText(shown), &key});
            } else if (key.kind == ValueKind::List && shown.empty()) {
                findings.push_back({settingLine, "value " + quoted(value) + " of " + k() + " cannot be held (" + rangeText(key) +
                                                     "): the editor keeps the previous kit's value", &key});
            } else {
                findings.push_back({settingLine, "value " + quoted(value) + " of " + k() + " is read as " + readText(shown), &key});
            }
            continue;
        }
        if (key.kind == ValueKind::Colour && !value.empty() && !isSixHex(value))
            findings.push_back({settingLine, "colour " + quoted(value) + " of " + k() + " is not six hexadecimal digits", &key});
    }

    // Keys written with capital letters are no keys.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = lines[i].text;
        const std::size_t k = skipBlanks(text, 0);
        std::size_t end = k;
        while (end < text.size() && !isBlank(text[end]) && text[end] != '=') ++end;
        const std::string_view word = text.substr(k, end - k);
        if (std::none_of(word.begin(), word.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; })) continue;
        std::string lower(word);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (const KeyInfo* key = lower != word ? kitconfig::findKey(lower) : nullptr)
            findings.push_back({i + 1, quoted(word) + " has capital letters: keys are lower case, so the editor does not read it", key});
    }

    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}

Outcome readKitConfig(const std::string& kitFolder, std::string& bytes)
{
    const std::string file = joinPath(kitFolder, "config.txt");
    const Outcome read = os::readFile(file, os::kTextFileLimit, bytes);
    if (read && os::markedHidden(file)) {
        bytes.clear();
        return Outcome::fail(Outcome::Refused, os::kHiddenConfig);
    }
    return read;
}

KitCheck checkKit(const KitFolder& kit, std::string& bytes)
{
    const auto config = std::find_if(kit.entries.begin(), kit.entries.end(), [](const os::FolderEntry& e) { return e.name == "config.txt"; });
    // No entry of exactly that name (none, or one in other letter case,
    // which Windows takes for it): looked at by its path.
    if (config == kit.entries.end()) return checkKit(kit.path, bytes);
    KitCheck c;
    c.strays = os::temporariesIn(kit.entries, "config.txt");
    if (config->kind == os::FolderEntry::Folder) return c;
    c.reading = readKitConfig(kit.path, bytes);
    if (!c.reading) return c;
    c.hasFile = true;
    c.findings = checkConfig(bytes);
    return c;
}

KitCheck checkKit(const std::string& kitFolder, std::string& bytes)
{
    KitCheck c;
    c.strays = os::strayTemporaries(kitFolder, "config.txt");
    const std::string file = joinPath(kitFolder, "config.txt");
    // Only a longer name holds it, or a folder is called config.txt: no
    // file of the kit's.
    if (!os::entryExists(file) || os::checkFolder(file)) return c;
    c.reading = readKitConfig(kitFolder, bytes);
    if (!c.reading) return c;
    c.hasFile = true;
    c.findings = checkConfig(bytes);
    return c;
}

}  // namespace kitconfig
