#include "kitconfig/edit.h"

#include <algorithm>

#include "kitconfig/check.h"
#include "kitconfig/fieldreader.h"
#include "kitconfig/fields.h"
#include "kitconfig/reader.h"
#include "kitconfig/text.h"
#include "kitconfig/transaction.h"
#include "kitconfig/writer.h"

namespace kitconfig {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The line end a new line takes: the one of the line it goes after (or
// before), else the file's first, else CR LF as the template writes.
std::string_view lineEndNear(std::string_view bytes, std::size_t lineEnd)
{
    auto at = [&](std::size_t i) -> std::string_view {
        if (i < bytes.size() && bytes[i] == '\r') return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? "\r\n" : "\r";
        if (i < bytes.size() && bytes[i] == '\n') return "\n";
        return {};
    };
    if (std::string_view e = at(lineEnd); !e.empty()) return e;
    const std::size_t first = bytes.find_first_of("\r\n");
    if (first != std::string_view::npos) return at(first);
    return kCrLf;
}

// Keys in the order the template writes them; keys it does not hold
// follow in the table's order.
std::vector<const KeyInfo*> templateOrder(std::string_view templateBytes)
{
    std::string buffer;
    appendFieldsAsLines(templateBytes, buffer);
    std::vector<std::pair<std::size_t, const KeyInfo*>> placed;
    for (const KeyInfo& key : keyTable()) {
        const std::size_t at = buffer.find(key.placeholder);
        placed.push_back({at == std::string::npos ? std::string::npos : at, &key});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const KeyInfo*> order;
    for (const auto& p : placed) order.push_back(p.second);
    return order;
}

// Adds `line` (without a line end) for `key` to `bytes`: after the line of
// the nearest key before it in `order` that the file sets, else before the
// line of the nearest one after it, else at the end.
void insertLine(std::string& bytes, const std::vector<const KeyInfo*>& order, const KeyInfo& key, std::string_view line)
{
    const auto self = std::find(order.begin(), order.end(), &key);
    for (auto it = self; it != order.begin();) {
        --it;
        const std::optional<SettingPlace> p = settingPlace(bytes, (*it)->key);
        if (!p) continue;
        const std::string eol(lineEndNear(bytes, p->lineEnd));
        if (p->nextLine == p->lineEnd) {
            // The last line, without a line end: the new line follows one.
            bytes.insert(p->lineEnd, eol + std::string(line));
        } else {
            bytes.insert(p->nextLine, std::string(line) + eol);
        }
        return;
    }
    for (auto it = self == order.end() ? self : self + 1; it != order.end(); ++it) {
        const std::optional<SettingPlace> p = settingPlace(bytes, (*it)->key);
        if (!p) continue;
        bytes.insert(p->lineStart, std::string(line) + std::string(lineEndNear(bytes, p->lineEnd)));
        return;
    }
    const std::string eol(lineEndNear(bytes, bytes.size()));
    if (!bytes.empty() && !isLineEnd(bytes.back())) bytes.append(eol);
    bytes.append(line);
    bytes.append(eol);
}

// Sets the key's value on its setting line, or adds the line.
void setInPlace(std::string& bytes, const std::vector<const KeyInfo*>& order, const KeyInfo& key, std::string_view value)
{
    std::string line(key.key);
    line.append(" = ");
    line.append(value);
    if (const std::optional<SettingPlace> p = settingPlace(bytes, key.key)) {
        // From the key to the end of the old value: blanks and text after it
        // (a comment) stay.
        bytes.replace(p->keyAt, p->valueEnd - p->keyAt, line);
        return;
    }
    insertLine(bytes, order, key, line);
}

// Why the reader would not read the edited file as asked: what checking
// the old file says of the key, else what the reader would read.
std::string whyNotInPlace(std::string_view oldBytes, const KeyInfo& key, const std::string& wouldRead)
{
    const std::string quotedKey = "'" + std::string(key.key) + "'";
    for (const Finding& f : checkConfig(oldBytes))
        if (f.line > 0 && f.key == &key) return "line " + std::to_string(f.line) + ": " + f.message;
    return "an edit of its line would be read as " + (wouldRead.empty() ? std::string("no value") : "'" + wouldRead + "'") +
           " for " + quotedKey;
}

}  // namespace

Reading readingOf(std::string_view configBytes)
{
    MemoryKit window;
    std::string buffer;
    if (loadConfigBytes(configBytes, buffer)) applyConfigText(buffer, window);
    applyFileSwitches(configBytes, window);
    Reading r;
    for (const KeyInfo& key : keyTable()) r[keyIndex(key)] = window.valueText(key);
    return r;
}

bool fileSetsKey(std::string_view configBytes, const KeyInfo& key) { return settingPlace(configBytes, key.key).has_value(); }

EditedConfig editConfig(std::string_view templateBytes, const std::optional<std::string>& oldBytes, const std::vector<KeyValue>& values,
                        bool rewrite)
{
    const std::string_view old = oldBytes ? std::string_view(*oldBytes) : std::string_view();
    const Reading before = readingOf(old);
    auto wholeForm = [&](std::string why) {
        MemoryKit window;
        std::string buffer;
        if (loadConfigBytes(old, buffer)) applyConfigText(buffer, window);
        EditedConfig e;
        e.text = composeWithValues(templateBytes, old, window, values);
        e.form = EditForm::FromTemplate;
        e.why = std::move(why);
        return e;
    };
    if (rewrite) return wholeForm({});

    Reading expected = before;
    std::vector<const KeyValue*> changes;
    for (const KeyValue& kv : values) {
        const std::size_t i = keyIndex(*kv.key);
        // A value the file already reads so is left as it stands; a new
        // file gets a line for every value asked for.
        if (oldBytes && before[i] == kv.value) continue;
        expected[i] = kv.value;
        changes.push_back(&kv);
    }
    EditedConfig e;
    e.text.assign(old);
    if (changes.empty() && oldBytes) return e;

    // Each key added goes next to the nearest key the file sets in the
    // template's order, so several keys added together stand as the
    // template has them, whatever order they come in.
    const std::vector<const KeyInfo*> order = templateOrder(templateBytes);
    for (const KeyValue* kv : changes) setInPlace(e.text, order, *kv->key, kv->value);

    const Reading after = readingOf(e.text);
    for (const KeyInfo& key : keyTable()) {
        const std::size_t i = keyIndex(key);
        if (after[i] != expected[i]) return wholeForm(whyNotInPlace(old, key, after[i]));
    }
    e.form = EditForm::InPlace;
    return e;
}

std::optional<Restored> restoreInPlace(std::string_view now, const std::optional<std::string>& before, std::string_view after)
{
    const std::string_view was = before ? std::string_view(*before) : std::string_view();
    const Reading then = readingOf(was), written = readingOf(after), current = readingOf(now);
    // A key's line goes back where `before` had it: after the key that
    // stood before it there.
    std::vector<std::pair<std::size_t, const KeyInfo*>> placed;
    for (const KeyInfo& key : keyTable()) {
        const std::optional<SettingPlace> p = settingPlace(was, key.key);
        placed.push_back({p ? p->keyAt : std::string_view::npos, &key});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const KeyInfo*> order;
    for (const auto& p : placed) order.push_back(p.second);

    Restored r;
    std::string text(now);
    Reading expected = current;
    for (const KeyInfo* key : order) {
        const std::size_t i = keyIndex(*key);
        if (then[i] == written[i] && fileSetsKey(was, *key) == fileSetsKey(after, *key)) continue;
        expected[i] = then[i];
        const std::optional<SettingPlace> old = settingPlace(was, key->key);
        const std::optional<SettingPlace> here = settingPlace(text, key->key);
        if (old) {
            const std::string_view line = was.substr(old->keyAt, old->lineEnd - old->keyAt);
            if (here) text.replace(here->keyAt, here->lineEnd - here->keyAt, line);
            else insertLine(text, order, *key, line);
        } else if (here) {
            text.erase(here->lineStart, here->nextLine - here->lineStart);
        }
    }
    if (readingOf(text) != expected) return std::nullopt;
    if (!before && text.find_first_not_of(" \t\r\n") == std::string::npos) return r;  // nothing left of the file the write made
    r.text = std::move(text);
    return r;
}

}  // namespace kitconfig
