/*
 * Turns typed search terms into a query and runs it over a tree of kit folders. parseFindQuery
 * sorts each word into one of three lists: plain words, key values and missing: groups. findKits
 * then walks the tree and tests a folder's relative path first, reading config.txt only when the
 * path matches and the query has file terms. Plain words and paths must both go through
 * foldForFind, because matchesWords compares bytes exactly.
 */
#include "kitconfig/find.h"

#include <algorithm>
#include <cctype>

#include "kitconfig/check.h"
#include "kitconfig/fields.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/kitwalk.h"
#include "kitconfig/platform.h"
#include "kitconfig/reader.h"
#include "kitconfig/text.h"

namespace kitconfig {

namespace {

// U+00C0 to U+017F without their accents; empty: kept as they are.
constexpr std::string_view kLatinFolded[] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o",
    "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss", "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e",
    "e", "e", "i", "i", "i", "i", "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d", "d", "d", "e", "e", "e", "e",
    "e", "e", "e", "e", "e", "e", "g", "g", "g", "g", "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i",
    "i", "i", "i", "i", "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l", "l",
    "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o", "o", "o", "oe", "oe", "r", "r",
    "r", "r", "r", "r", "s", "s", "s", "s", "s", "s", "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u",
    "u", "u", "u", "u", "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};
// foldForFind indexes the table by code minus 0xC0, bounded by 0x180 or by the largest byte value,
// so a shorter table could be read past its end.
static_assert(std::size(kLatinFolded) == 0x180 - 0xC0);

// A run of spaces and tabs counts as one separator, so blank text gives no words rather than an
// empty one.
std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        if (end > i) words.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

}  // namespace

std::string foldForFind(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(std::tolower(c)));
            continue;
        }
        // A whole UTF-8 character: a letter from U+00C0 to U+017F loses its
        // accent, anything else stays as it is.
        const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A character cut off by the end of the text, or followed by a wrong continuation byte, is
        // handled below as a single byte.
        bool utf8 = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; utf8 && k < length; ++k) utf8 = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (utf8) {
            // Only two-byte characters can reach the table; longer ones get 0 here and are copied
            // whole. Bytes C3 89 (E with an acute accent) give (3 << 6) | 9 = 0xC9, entry 9, which
            // is "e".
            const unsigned cp = length == 2 ? ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) : 0;
            if (cp >= 0xC0 && cp < 0x180 && !kLatinFolded[cp - 0xC0].empty()) out.append(kLatinFolded[cp - 0xC0]);
            else out.append(text.substr(i, length));
            // The loop's own ++i steps over the last byte.
            i += length - 1;
            continue;
        }
        // Not UTF-8: a Latin-1 (or Windows ANSI) letter, the same code
        // point as in Unicode.
        if (c >= 0xC0 && !kLatinFolded[c - 0xC0].empty()) {
            out.append(kLatinFolded[c - 0xC0]);
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The query is cleared first and filled term by term, so after a false return it may hold the
// terms that came before the bad one.
bool parseFindQuery(const std::vector<std::string>& terms, FindQuery& query, std::string* error)
{
    query = {};
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    for (const std::string& term : terms) {
        for (const std::string& word : splitWords(term)) {
            // Tested before the '=' form, so "missing:a=b" looks for a key called "a=b" and is
            // never a value term.
            if (word.rfind("missing:", 0) == 0) {
                const std::string name = foldForFind(word.substr(8));
                std::vector<const KeyInfo*> keys;
                // An exact name wins over the prefix search: a key whose name also begins other
                // keys' names stands for itself alone.
                if (const KeyInfo* exact = findKey(name)) keys.push_back(exact);
                else if (!name.empty())
                    for (const KeyInfo& k : keyTable())
                        if (k.key.substr(0, name.size()) == name) keys.push_back(&k);
                if (keys.empty()) return fail("'" + word + "': no key is named or starts with '" + name + "'");
                query.missing.push_back(std::move(keys));
                continue;
            }
            // The first '=' splits the word, so "a=b=c" asks for the value "b=c". A word that
            // starts with '=' is a plain word.
            if (const std::size_t eq = word.find('='); eq != std::string::npos && eq > 0) {
                const std::string name = foldForFind(word.substr(0, eq));
                const KeyInfo* key = findKey(name);
                if (!key) return fail("'" + word + "': no key is named '" + name + "'");
                std::string value, message;
                if (!normaliseValue(*key, word.substr(eq + 1), value, &message)) return fail(message);
                query.values.push_back({key, value});
                continue;
            }
            query.words.push_back(foldForFind(word));
        }
    }
    return true;
}

bool matchesWords(const FindQuery& query, std::string_view folded)
{
    // True for a query without plain words, so one made only of file terms passes every path.
    return std::all_of(query.words.begin(), query.words.end(),
                       [&](const std::string& w) { return folded.find(w) != std::string_view::npos; });
}

bool matchesFile(const FindQuery& query, std::string_view configBytes)
{
    // A group fails only when all its keys are set; one unset key is enough. Separate missing:
    // terms must each hold.
    for (const auto& keys : query.missing)
        if (std::all_of(keys.begin(), keys.end(), [&](const KeyInfo* k) { return settingValue(configBytes, k->key, nullptr); }))
            return false;
    if (query.values.empty()) return true;
    // The values as the editor reads them, from fields holding nothing
    // else; a key the file does not set matches no value.
    MemoryKit fields;
    clearKitFields(fields);
    std::string buffer;
    if (loadConfigBytes(configBytes, buffer)) applyConfigText(buffer, fields);
    for (const KeyValue& v : query.values) {
        if (!settingValue(configBytes, v.key->key, nullptr)) return false;
        std::string read = v.key->kind == ValueKind::Switch ? std::to_string(fileSwitchValue(configBytes, *v.key)) : fields.valueText(*v.key);
        // The comparison below is exact, so this relies on normaliseValue giving colours in upper
        // case.
        if (v.key->kind == ValueKind::Colour)
            for (char& c : read) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (read != v.value) return false;
    }
    return true;
}

void findKits(const std::string& root, const FindQuery& query, const std::function<void(const FoundKit&)>& found,
              const std::function<void(const std::string& path, const std::string& why)>& unreadable,
              const std::function<bool()>& stop)
{
    // Kept outside the callback, which returns nothing to the walk: once stop has said true, it is
    // not asked again and the remaining kits are passed over.
    bool stopped = false;
    std::string bytes;
    walkKitFolders(root, [&](const KitFolder& k) {
        if (stopped || (stop && (stopped = stop()))) return;
        if (!matchesWords(query, foldForFind(k.relative))) return;
        if (query.readsFiles()) {
            const Outcome o = readKitConfig(k.path, bytes);
            if (!o && o.code != Outcome::Missing) {
                if (unreadable) unreadable(joinPath(k.path, "config.txt"), o.cause);
                return;
            }
            // The buffer is shared by all kits, so without this an earlier kit's text could be
            // matched here.
            if (!o) bytes.clear();  // no config.txt: every key missing, no value read
            if (!matchesFile(query, bytes)) return;
        }
        found({k.path, k.relative});
    }, [&](const std::string& dir, const std::string& why) {
        if (unreadable) unreadable(dir, why);
    });
}

}  // namespace kitconfig
