#include "kitconfig/reader.h"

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

std::size_t valueStart(std::string_view buffer, const KeyInfo& key)
{
    const std::size_t p = buffer.find(key.key);
    if (p == std::string_view::npos) return p;
    return p + key.key.size() + 3;
}

std::string_view colourValueAt(std::string_view buffer, std::size_t start)
{
    if (start >= buffer.size()) return {};
    std::string_view v = buffer.substr(start, 6);
    const std::size_t end = v.find_first_of("\r\n");
    return end == std::string_view::npos ? v : v.substr(0, end);
}

void applyConfigText(std::string_view buffer, KitFields& fields)
{
    for (const KeyInfo& key : keyTable()) {
        if (key.kind == ValueKind::Switch) continue;  // switches are never read
        const std::size_t start = valueStart(buffer, key);
        if (start == std::string_view::npos) continue;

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
