#include "kitconfig/fieldreader.h"

#include <cstdint>
#include <cstring>

namespace kitconfig {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isDelimiter(char c) { return c == ',' || isLineEnd(c); }

// Position of the first comma, CR or LF at or after `pos`, or the size.
// Eight bytes are tested at a time, which keeps one very long line cheap.
std::size_t findDelimiter(std::string_view data, std::size_t pos)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto hasByte = [](std::uint64_t word, unsigned char b) {
        const std::uint64_t x = word ^ (ones * b);
        return (x - ones) & ~x & highs;
    };
    const std::size_t n = data.size();
    while (pos + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, data.data() + pos, 8);
        if (hasByte(word, ',') | hasByte(word, '\r') | hasByte(word, '\n')) break;
        pos += 8;
    }
    while (pos < n && !isDelimiter(data[pos])) ++pos;
    return pos;
}
}  // namespace

void FieldReader::consumeDelimiter()
{
    if (pos_ >= data_.size()) return;
    const char c = data_[pos_];
    if (c == ',') {
        ++pos_;
    } else if (c == '\r') {
        ++pos_;
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    } else if (c == '\n') {
        ++pos_;
    }
}

std::string_view FieldReader::next()
{
    const std::size_t n = data_.size();
    while (pos_ < n && isBlank(data_[pos_])) ++pos_;
    if (pos_ >= n) return data_.substr(n);  // blanks only: an empty field at the end

    if (data_[pos_] == '"') {
        const std::size_t start = pos_ + 1;
        std::size_t close = data_.find('"', start);
        if (close == std::string_view::npos) close = n;
        std::string_view field = data_.substr(start, close - start);
        pos_ = close < n ? close + 1 : n;
        // Text after the closing quote belongs to no field.
        pos_ = findDelimiter(data_, pos_);
        consumeDelimiter();
        return field;
    }

    const std::size_t start = pos_;
    pos_ = findDelimiter(data_, pos_);
    std::string_view field = data_.substr(start, pos_ - start);
    consumeDelimiter();
    return field;
}

std::size_t appendFieldsAsLines(std::string_view data, std::string& out)
{
    FieldReader reader(data);
    std::size_t count = 0;
    while (!reader.atEnd()) {
        std::string_view field = reader.next();
        out.append("\r\n");
        out.append(field);
        ++count;
    }
    return count;
}

Outcome readWholeFile(const std::string& path, std::string& out)
{
    return os::readFile(path, os::kTextFileLimit, out);
}

}  // namespace kitconfig
