#include "kitconfig/reader.h"

#include <bit>
#include <cstdint>

#include "kitconfig/fieldreader.h"

namespace kitconfig {

bool loadConfigBytes(std::string_view bytes, std::string& buffer)
{
    // Built once and handed over whole: the growing text is not copied per
    // field, so reading stays linear in the size of the file.
    std::string working;
    working.reserve(kReaderHeader.size() + bytes.size() + bytes.size() / 8 + 16);
    working.append(kReaderHeader);
    if (appendFieldsAsLines(bytes, working) == 0) return false;
    buffer.swap(working);
    return true;
}

namespace {

// The keys each byte starts, as bits by keyIndex().
using KeyBits = std::uint64_t;
static_assert(kKeyCount <= 64);

const std::array<KeyBits, 256>& keysStartingWith()
{
    static const std::array<KeyBits, 256> table = [] {
        std::array<KeyBits, 256> t {};
        for (const KeyInfo& key : keyTable())
            t[static_cast<unsigned char>(key.key.front())] |= KeyBits(1) << keyIndex(key);
        return t;
    }();
    return table;
}

}  // namespace

KeyPositions firstPositions(std::string_view buffer)
{
    KeyPositions at;
    at.fill(std::string_view::npos);
    const auto& starting = keysStartingWith();
    const auto& keys = keyTable();
    KeyBits left = kKeyCount == 64 ? ~KeyBits(0) : (KeyBits(1) << kKeyCount) - 1;
    // Position by position, so the first match of each key is its first
    // occurrence; a key found is looked for no more.
    for (std::size_t i = 0; i < buffer.size() && left; ++i) {
        for (KeyBits candidates = starting[static_cast<unsigned char>(buffer[i])] & left; candidates; candidates &= candidates - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
            if (buffer.compare(i, keys[k].key.size(), keys[k].key) != 0) continue;
            at[k] = i;
            left &= ~(KeyBits(1) << k);
        }
    }
    return at;
}

std::string_view colourValueAt(std::string_view buffer, std::size_t start)
{
    if (start >= buffer.size()) return {};
    std::string_view v = buffer.substr(start, 6);
    const std::size_t end = v.find_first_of("\r\n");
    return end == std::string_view::npos ? v : v.substr(0, end);
}

void applyConfigText(std::string_view buffer, KitFields& fields) { applyConfigText(buffer, firstPositions(buffer), fields); }

void applyConfigText(std::string_view buffer, const KeyPositions& positions, KitFields& fields)
{
    for (const KeyInfo& key : keyTable()) {
        if (key.kind == ValueKind::Switch) continue;  // switches are never read
        const std::size_t found = positions[keyIndex(key)];
        if (found == std::string_view::npos) continue;
        // The value stands three places behind the key (" = ").
        const std::size_t start = found + key.key.size() + 3;

        if (key.kind == ValueKind::Colour) {
            fields.colour(key).setText(colourValueAt(buffer, start));
            continue;
        }

        // Candidates of length 1, 2 (and 3 for the longest lists): each one
        // the list does not hold leaves the list as the shorter one left it.
        // A key with nothing behind it (at the very end of the buffer) gives
        // no value at all and leaves the list alone rather than clearing it.
        if (start >= buffer.size()) continue;
        ListField& list = fields.list(key);
        list.setText(buffer.substr(start, 1));
        for (int len = 2; len <= key.longestCandidate; ++len) {
            const std::string_view c = buffer.substr(start, static_cast<std::size_t>(len));
            if (list.text() != c) list.setText(c);
        }
    }
}

}  // namespace kitconfig
