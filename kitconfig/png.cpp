/*
 * Turns the bytes of a PNG into rows of 32-bit pixels, alpha in the top byte, then red, green and
 * blue. decodePng walks the chunks once, checks each CRC, and gathers the header, the palette or
 * transparent key, and the joined image data. The Inflater then unpacks that data in one run,
 * bounded by the size worked out from the header. Last, each pass has its row filters undone in
 * place and its samples spread into the output. A failure at any stage returns false with a
 * message in `why`, and the picture is left empty.
 */
#include "kitconfig/png.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace kitconfig {

namespace {

// Needs four readable bytes at p. The casts come before the shifts because a plain int shifted by
// 24 could reach the sign bit.
std::uint32_t bigEndian(const unsigned char* p) { return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]; }

// Runs over both parts as if they were joined, so a chunk's type and body need no copy into one
// buffer. The table is built on the first call and kept.
std::uint32_t crc32(std::string_view a, std::string_view b)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::string_view part : {a, b})
        for (const char ch : part) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Inflate (RFC 1950 and 1951).
class Inflater {
public:
    // Bytes past `limit` (the picture's size) are kept only to check the
    // stream; the caller uses the first `limit`.
    // (A small file claiming a large picture reserves no more than its data
    // can plausibly inflate to; the vector grows past that if it must.)
    Inflater(std::string_view in, std::size_t limit) : in_(in), limit_(limit) { out_.reserve(std::min(limit, in.size() * 16 + 4096)); }

    // Reads the zlib header, then blocks until one is marked last, then the checksum. Call it once
    // per object, since the position, sums and output carry on from where they stand.
    bool run(std::string* why)
    {
        // The low four bits of the first byte must name method 8, and both bytes read as one
        // number must divide by 31. For example 0x78 0x9C is 30876, which is 996 * 31. A stream
        // that asks for a preset dictionary (0x20) is refused, as there is none to give it.
        if (in_.size() < 2 || (static_cast<unsigned char>(in_[0]) & 0x0F) != 8 || (static_cast<unsigned char>(in_[0]) >> 4) > 7 ||
            ((static_cast<unsigned char>(in_[0]) << 8) | static_cast<unsigned char>(in_[1])) % 31 != 0 ||
            (static_cast<unsigned char>(in_[1]) & 0x20))
            return fail(why, "its image data is not zlib data");
        pos_ = 2;
        for (bool last = false; !last;) {
            last = bits(1) == 1;
            // Type 3 matches no branch, so `ok` stays false and the stream is refused.
            const int type = bits(2);
            bool ok = false;
            if (type == 0) ok = stored();
            else if (type == 1) ok = fixed();
            else if (type == 2) ok = dynamic();
            // `reason_` is set only where the cause is known; other failures get the general text.
            if (broken_ || !ok) return fail(why, reason_ ? reason_ : "its image data is damaged");
        }
        // The Adler-32 of all that was inflated, after the last block.
        pos_ += bit_ ? 1 : 0;
        // The checksum starts on a whole byte, so what remains of a partly read byte has just been
        // skipped.
        bit_ = 0;
        if (pos_ + 4 > in_.size()) return fail(why, "its image data is cut short");
        if (bigEndian(reinterpret_cast<const unsigned char*>(in_.data()) + pos_) != ((adlerB_ << 16) | adlerA_))
            return fail(why, "its image data is damaged (Adler-32)");
        return true;
    }
    // A reference, not a copy, so the caller can move the bytes out after run() succeeds.
    std::vector<unsigned char>& out() { return out_; }

private:
    // A canonical code without its bit patterns: `count` holds how many codes have each length,
    // and `symbol` lists the symbols by length and then by value. decode() works out the patterns
    // from these two.
    struct Huffman {
        std::array<short, 16> count{};
        std::array<short, 320> symbol{};
    };

    bool fail(std::string* why, const char* text)
    {
        if (why) *why = text;
        return false;
    }
    // Takes bits from the low end of each byte, and the first bit read becomes the lowest of the
    // result. From a first byte of 0x05, bits(1) gives 1 (last block) and bits(2) then gives 2
    // (dynamic). At the end of input it returns 0 and sets `broken_`, so callers must check that
    // flag before they trust the value.
    int bits(int need)
    {
        int value = 0;
        for (int k = 0; k < need; ++k) {
            if (pos_ >= in_.size()) {
                broken_ = true;
                reason_ = "its image data is cut short";
                return 0;
            }
            value |= ((static_cast<unsigned char>(in_[pos_]) >> bit_) & 1) << k;
            if (++bit_ == 8) bit_ = 0, ++pos_;
        }
        return value;
    }
    // A little more than the picture holds is left out, as other readers
    // do; much more is refused, so no stream inflates for long.
    static constexpr std::size_t kSlack = 64 << 10;
    // All output passes through here, so the Adler sums cover every byte in order. Both are
    // reduced at each step and stay below 65521, which lets run() pack them into 16 bits each.
    void put(unsigned char c)
    {
        adlerA_ = (adlerA_ + c) % 65521;
        adlerB_ = (adlerB_ + adlerA_) % 65521;
        if (out_.size() < limit_ + kSlack) out_.push_back(c);
        else broken_ = true, reason_ = "the picture holds more data than its size";
    }
    bool stored()
    {
        // A stored block's length begins on a byte boundary, so the unread bits of the current
        // byte are dropped.
        if (bit_) bit_ = 0, ++pos_;
        if (pos_ + 4 > in_.size()) return broken_ = true, reason_ = "its image data is cut short", false;
        const auto* p = reinterpret_cast<const unsigned char*>(in_.data()) + pos_;
        const unsigned len = p[0] | (p[1] << 8), nlen = p[2] | (p[3] << 8);
        // The length is stored twice, the second time with its bits inverted; a mismatch means
        // damage.
        if ((len ^ 0xFFFF) != nlen) return false;
        pos_ += 4;
        if (pos_ + len > in_.size()) return broken_ = true, reason_ = "its image data is cut short", false;
        for (unsigned k = 0; k < len; ++k) put(static_cast<unsigned char>(in_[pos_ + k]));
        pos_ += len;
        return true;
    }
    // False for a code that claims more codes than its lengths allow.
    static bool build(Huffman& h, const short* lengths, int n)
    {
        h.count.fill(0);
        for (int s = 0; s < n; ++s) ++h.count[std::size_t(lengths[s])];
        if (h.count[0] == n) return true;  // no codes: any use of it fails
        // `left` counts the codes still free at each length. It doubles with every extra bit and
        // loses those taken. The fixed literal table goes 128 - 24 = 104, 208 - 152 = 56, 112 -
        // 112 = 0, which fills it exactly. A code with some left over is accepted, and decode()
        // fails if an unused pattern turns up.
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = (left << 1) - h.count[std::size_t(len)];
            if (left < 0) return false;
        }
        // offs[len] is where symbols of that length start in `symbol`. Filling in rising symbol
        // order keeps equal lengths sorted by value, as decode() expects.
        std::array<short, 16> offs{};
        for (int len = 1; len < 15; ++len) offs[std::size_t(len + 1)] = short(offs[std::size_t(len)] + h.count[std::size_t(len)]);
        for (int s = 0; s < n; ++s)
            if (lengths[s]) h.symbol[std::size_t(offs[std::size_t(lengths[s])]++)] = short(s);
        return true;
    }
    // Adds one bit at a time until the code falls among those of its length. `first` is the first
    // code of that length and `index` the place of its symbol. In the fixed table, length 7 has 24
    // codes, so at length 8 `first` is 48 and `index` 24; the bits 00110000 (48) therefore give
    // symbol[24], literal 0. Returns -1 when no code matches or the input ends.
    int decode(const Huffman& h)
    {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= bits(1);
            if (broken_) return -1;
            const int count = h.count[std::size_t(len)];
            if (code - count < first) return h.symbol[std::size_t(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
    // Decodes one block's symbols up to its end mark, 256. Below that they are literal bytes;
    // above it they start a copy of earlier output.
    bool codes(const Huffman& lengths, const Huffman& distances)
    {
        static constexpr short lbase[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr short lext[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr short dbase[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr short dext[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = decode(lengths);
            if (symbol < 0) return false;
            if (symbol < 256) {
                put(static_cast<unsigned char>(symbol));
            } else if (symbol == 256) {
                return true;
            } else {
                symbol -= 257;
                // The fixed table also gives codes to 286 and 287, which have no entry in the
                // length tables.
                if (symbol >= 29) return false;
                // The bits come in this order: extra length bits, distance code, extra distance
                // bits. Symbol 266 becomes index 9, base 13 with one extra bit, so a length of 13
                // or 14.
                const int len = lbase[symbol] + bits(lext[symbol]);
                const int d = decode(distances);
                if (d < 0 || d >= 30) return false;
                const std::size_t dist = std::size_t(dbase[d] + bits(dext[d]));
                // A copy may not reach back before the first byte of output.
                if (broken_ || dist > out_.size()) return false;
                // One byte at a time, because a copy may overlap what it writes: distance 1 with
                // length 5 repeats the last byte five times.
                for (int k = 0; k < len && !broken_; ++k) put(out_[out_.size() - dist]);
            }
            if (broken_) return false;
        }
    }
    bool fixed()
    {
        // These lengths are the same for every fixed block, so the tables are built once and
        // shared by all inflaters.
        static const auto tables = [] {
            std::pair<Huffman, Huffman> t;
            short lengths[288];
            for (int s = 0; s < 288; ++s) lengths[s] = short(s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
            build(t.first, lengths, 288);
            for (short& l : lengths) l = 5;
            build(t.second, lengths, 30);
            return t;
        }();
        return codes(tables.first, tables.second);
    }
    bool dynamic()
    {
        static constexpr short order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        // The initialisers run from left to right, which is the order of the three fields in the
        // stream.
        const int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
        if (broken_ || nlen > 286 || ndist > 30) return false;
        short lengths[320] = {};
        // The lengths of the code that encodes the real lengths, three bits each, in the order
        // given above. Those not sent stay 0.
        for (int k = 0; k < ncode; ++k) lengths[order[k]] = short(bits(3));
        Huffman lencode, distcode;
        if (broken_ || !build(lencode, lengths, 19)) return false;
        // Literal and distance lengths form one list, and a repeat may run from the first part
        // into the second. The loop writes every entry up to the total, at least 258, so the 19
        // small lengths left in the array are all replaced.
        for (int k = 0; k < nlen + ndist;) {
            int symbol = decode(lencode);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[k++] = short(symbol);
                continue;
            }
            short len = 0;
            int repeat;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length, so it cannot come first.
                if (k == 0) return false;
                len = lengths[k - 1];
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            // Keeps a repeat within the announced total, and so within the array.
            if (broken_ || k + repeat > nlen + ndist) return false;
            while (repeat--) lengths[k++] = len;
        }
        if (lengths[256] == 0) return false;  // no end of block
        // `lencode` has done its work for the lengths and is rebuilt here for the literals. The
        // distance lengths start right after the `nlen` literal lengths.
        return build(lencode, lengths, nlen) && build(distcode, lengths + nlen, ndist) && codes(lencode, distcode);
    }

    std::string_view in_;
    std::size_t limit_, pos_ = 0;
    int bit_ = 0;
    bool broken_ = false;
    // Points only to string literals, so nothing owns or frees it.
    const char* reason_ = nullptr;
    std::uint32_t adlerA_ = 1, adlerB_ = 0;
    std::vector<unsigned char> out_;
};

// What the picture's header says, with the row arithmetic that follows from it. decodePng checks
// depth and type before using either method; type 6 takes the last branch of channels(), four
// samples.
struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, type = 0;
    bool interlaced = false;
    int channels() const { return type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : 4; }
    // Rounds up to whole bytes, without the filter byte: 10 grey pixels of 1 bit take (10 + 7) / 8
    // = 2.
    std::size_t rowBytes(std::uint32_t w) const { return (std::size_t(w) * std::size_t(channels()) * std::size_t(depth) + 7) / 8; }
};

// Picks whichever of left, above and upper left is nearest to a + b - c. With 10, 20 and 12 the
// estimate is 18, the differences are 8, 2 and 6, and the result is 20. On a tie a wins over b,
// and b over c; another order would restore different bytes.
int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the filters of `rows` rows of `bytes` bytes each (each after its
// filter byte) in place; false for an unknown filter.
bool unfilter(unsigned char* data, std::size_t rows, std::size_t bytes, std::size_t bpp)
{
    // Null for the first row, which then counts the row above as zeros. Each pass is a separate
    // call, so no pass filters against the one before it.
    unsigned char* previous = nullptr;
    for (std::size_t y = 0; y < rows; ++y) {
        unsigned char* row = data + y * (bytes + 1);
        const int filter = row[0];
        unsigned char* line = row + 1;
        for (std::size_t x = 0; x < bytes; ++x) {
            // a and c lie one whole pixel back, not one byte. Both neighbouring values must
            // already be restored, hence the order from left to right and top to bottom.
            const int a = x >= bpp ? line[x - bpp] : 0, b = previous ? previous[x] : 0, c = previous && x >= bpp ? previous[x - bpp] : 0;
            switch (filter) {
            case 0: break;
            case 1: line[x] = static_cast<unsigned char>(line[x] + a); break;
            case 2: line[x] = static_cast<unsigned char>(line[x] + b); break;
            case 3: line[x] = static_cast<unsigned char>(line[x] + ((a + b) >> 1)); break;
            case 4: line[x] = static_cast<unsigned char>(line[x] + paeth(a, b, c)); break;
            default: return false;
            }
        }
        previous = line;
    }
    return true;
}

// Palette entries are finished pixels with their alpha. The key keeps the file's own sample
// values, not yet scaled to 8 bits.
struct Colours {
    std::array<std::uint32_t, 256> palette{};
    int paletteSize = 0;
    bool keyed = false;  // tRNS names one grey or RGB value as transparent
    std::uint32_t key[3] = {};
};

// The samples of one unfiltered row as pixels, each `step` apart.
void convertRow(const Header& h, const Colours& c, const unsigned char* line, std::uint32_t width, std::uint32_t* out, std::size_t step)
{
    const auto sample = [&](std::size_t index) -> std::uint32_t {
        if (h.depth == 8) return line[index];
        if (h.depth == 16) return (std::uint32_t(line[2 * index]) << 8) | line[2 * index + 1];
        const std::size_t bit = index * std::size_t(h.depth);
        // Small samples are packed from the high end of each byte. At depth 2, index 5 starts at
        // bit 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
        return (line[bit / 8] >> (8 - h.depth - bit % 8)) & ((1u << h.depth) - 1);
    };
    const std::uint32_t top = (1u << h.depth) - 1;
    // Scales any depth to 0..255 with both ends exact: at depth 4 the value 15 gives 15 * 255 / 15
    // = 255, and at depth 16 the value 65535 gives 65663 / 257 = 255.
    const auto eight = [&](std::uint32_t v) { return h.depth == 16 ? (v + 128) / 257 : h.depth == 8 ? v : v * 255 / top; };
    const int n = h.channels();
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t p;
        const std::size_t i = std::size_t(x) * std::size_t(n);
        switch (h.type) {
        case 3: {
            const std::uint32_t index = sample(i);
            // An index past the palette gives opaque black.
            p = int(index) < c.paletteSize ? c.palette[index] : 0xFF000000u;
            break;
        }
        case 0: {
            const std::uint32_t v = sample(i), g = eight(v);
            // The key is compared with the raw sample; after scaling, several 16-bit greys would
            // share one value and turn transparent together.
            p = (c.keyed && v == c.key[0] ? 0u : 0xFF000000u) | (g << 16) | (g << 8) | g;
            break;
        }
        case 4: {
            const std::uint32_t g = eight(sample(i));
            p = (eight(sample(i + 1)) << 24) | (g << 16) | (g << 8) | g;
            break;
        }
        case 2: {
            const std::uint32_t r = sample(i), g = sample(i + 1), b = sample(i + 2);
            const bool clear = c.keyed && r == c.key[0] && g == c.key[1] && b == c.key[2];
            p = (clear ? 0u : 0xFF000000u) | (eight(r) << 16) | (eight(g) << 8) | eight(b);
            break;
        }
        default:
            p = (eight(sample(i + 3)) << 24) | (eight(sample(i)) << 16) | (eight(sample(i + 1)) << 8) | eight(sample(i + 2));
            break;
        }
        out[std::size_t(x) * step] = p;
    }
}

bool fail(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

}  // namespace

bool decodePng(std::string_view bytes, Picture& out, std::string* why)
{
    out = {};
    if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return fail(why, "not a PNG picture");
    Header h;
    Colours colours;
    std::string data;
    bool header = false, ended = false;
    for (std::size_t at = 8; !ended;) {
        // A chunk takes at least 12 bytes: length, type and CRC.
        if (at + 12 > bytes.size()) return fail(why, "the picture is cut short");
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        const std::uint32_t length = bigEndian(p);
        // Written as a subtraction, which the check above keeps from going below zero, so a huge
        // length cannot overflow a sum.
        if (length > bytes.size() - at - 12) return fail(why, "the picture is cut short");
        const std::string_view type = bytes.substr(at + 4, 4), body = bytes.substr(at + 8, length);
        if (crc32(type, body) != bigEndian(p + 8 + length)) return fail(why, "the picture is damaged (a chunk's CRC is wrong)");
        const auto* b = reinterpret_cast<const unsigned char*>(body.data());
        at += 12 + std::size_t(length);
        // The header must come first, because the chunks after it are read according to its colour
        // type.
        if (!header && type != "IHDR") return fail(why, "the picture has no header");
        if (type == "IHDR") {
            if (header || length != 13) return fail(why, "the picture's header is damaged");
            header = true;
            h.width = bigEndian(b);
            h.height = bigEndian(b + 4);
            h.depth = b[8];
            h.type = b[9];
            h.interlaced = b[12] == 1;
            const bool depthOk = (h.type == 0 && (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16)) ||
                                 (h.type == 3 && (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8)) ||
                                 ((h.type == 2 || h.type == 4 || h.type == 6) && (h.depth == 8 || h.depth == 16));
            if (!depthOk || b[10] != 0 || b[11] != 0 || b[12] > 1) return fail(why, "the picture's header is damaged");
            if (h.width == 0 || h.height == 0) return fail(why, "the picture is empty");
            // The product is taken in 64 bits, since two 32-bit sides could wrap round and pass
            // the limit.
            if (h.width > kPictureSideLimit || h.height > kPictureSideLimit || std::uint64_t(h.width) * h.height > kPicturePixelLimit)
                return fail(why, "the picture is too large (more than " + std::to_string(kPicturePixelLimit >> 20) + " M pixels)");
        } else if (type == "PLTE") {
            if (length % 3 != 0 || length / 3 > 256 || length == 0) return fail(why, "the picture's palette is damaged");
            colours.paletteSize = int(length / 3);
            for (int k = 0; k < colours.paletteSize; ++k)
                colours.palette[std::size_t(k)] = 0xFF000000u | (std::uint32_t(b[3 * k]) << 16) | (std::uint32_t(b[3 * k + 1]) << 8) | b[3 * k + 2];
        } else if (type == "tRNS") {
            // With a palette, tRNS lists one alpha per entry; entries beyond the list stay opaque.
            // For grey and RGB it names a single transparent value instead.
            if (h.type == 3) {
                for (std::uint32_t k = 0; k < length && k < 256; ++k)
                    colours.palette[k] = (colours.palette[k] & 0xFFFFFFu) | (std::uint32_t(b[k]) << 24);
            } else if (h.type == 0 && length == 2) {
                colours.keyed = true;
                colours.key[0] = (std::uint32_t(b[0]) << 8) | b[1];
            } else if (h.type == 2 && length == 6) {
                colours.keyed = true;
                for (int k = 0; k < 3; ++k) colours.key[k] = (std::uint32_t(b[2 * k]) << 8) | b[2 * k + 1];
            }
        } else if (type == "IDAT") {
            // The parts form one zlib stream that may be split at any byte, so they are joined
            // before inflating.
            data.append(body);
        } else if (type == "IEND") {
            ended = true;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            // A capital first letter marks a chunk a reader must understand. Other unknown chunks
            // are skipped once their CRC has been checked.
            return fail(why, "the picture holds a part this program cannot read");
        }
    }
    if (h.type == 3 && colours.paletteSize == 0) return fail(why, "the picture's palette is missing");

    // The passes of an interlaced picture (Adam7), or the whole of it.
    struct Pass {
        // Where a pass starts and how far apart its pixels lie, across and down.
        std::uint32_t x0, y0, dx, dy;
    };
    static constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static constexpr Pass whole[] = {{0, 0, 1, 1}};
    const Pass* passes = h.interlaced ? adam7 : whole;
    const int passCount = h.interlaced ? 7 : 1;
    // The exact inflated size, with one filter byte per row. An interlaced 8 by 8 grey picture at
    // 8 bits has 64 sample bytes and 15 rows over its seven passes, so 79.
    std::size_t expected = 0;
    for (int k = 0; k < passCount; ++k) {
        const Pass& s = passes[k];
        // Pixels in the pass, rounded up: a width of 5 gives the second pass (5 - 4 + 7) / 8 = 1
        // column, a width of 4 gives none. A pass with no columns or no rows has no bytes in the
        // stream, not even filter bytes.
        const std::uint32_t w = h.width > s.x0 ? (h.width - s.x0 + s.dx - 1) / s.dx : 0, r = h.height > s.y0 ? (h.height - s.y0 + s.dy - 1) / s.dy : 0;
        if (w && r) expected += std::size_t(r) * (1 + h.rowBytes(w));
    }
    // The inflater only views `data`, which must stay unchanged until run() returns.
    Inflater inflater(data, expected);
    if (!inflater.run(why)) return false;
    std::vector<unsigned char> raw = std::move(inflater.out());
    if (raw.size() < expected) return fail(why, "the picture's data is cut short");

    // The filters' pixel distance in bytes: 6 for 16-bit RGB, and 1 where several pixels share a
    // byte.
    const std::size_t bpp = std::max<std::size_t>(1, std::size_t(h.channels() * h.depth / 8));
    out.width = int(h.width);
    out.height = int(h.height);
    out.pixels.assign(std::size_t(h.width) * h.height, 0);
    std::size_t offset = 0;
    for (int k = 0; k < passCount; ++k) {
        const Pass& s = passes[k];
        // Must give the same sizes as the sum above, or `offset` would drift away from the passes
        // in `raw`.
        const std::uint32_t w = h.width > s.x0 ? (h.width - s.x0 + s.dx - 1) / s.dx : 0, r = h.height > s.y0 ? (h.height - s.y0 + s.dy - 1) / s.dy : 0;
        if (!w || !r) continue;
        const std::size_t bytesPerRow = h.rowBytes(w);
        if (!unfilter(raw.data() + offset, r, bytesPerRow, bpp)) {
            // The size is already set and earlier passes may be drawn, so the half-made picture is
            // cleared.
            out = {};
            return fail(why, "the picture's data is damaged (an unknown filter)");
        }
        // Row y of the pass lands on picture row y0 + y * dy, starting at column x0, with its
        // pixels dx apart. The + 1 steps over the filter byte.
        for (std::uint32_t y = 0; y < r; ++y)
            convertRow(h, colours, raw.data() + offset + std::size_t(y) * (bytesPerRow + 1) + 1, w,
                       out.pixels.data() + std::size_t(s.y0 + y * s.dy) * h.width + s.x0, s.dx);
        offset += std::size_t(r) * (bytesPerRow + 1);
    }
    return true;
}

}  // namespace kitconfig
