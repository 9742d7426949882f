#include "kitconfig/palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace kitconfig {

namespace {

// Colours fall into bins of 32 levels per channel's top five bits.
constexpr int kBins = 1 << 15;
inline int binOf(std::uint32_t p) { return int(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F)); }

// Two shades are one colour when no channel differs by more than this.
constexpr int kSameShade = 12;

// A bin's count, and its most common colour, found as a majority vote
// (Boyer and Moore) in the same pass: the colour that holds more than half
// of the bin's pixels always wins it.
struct Bin {
    std::uint32_t count = 0, colour = 0, votes = 0;
};

int channel(std::uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

bool sameShade(std::uint32_t a, std::uint32_t b)
{
    for (const int shift : {16, 8, 0})
        if (std::abs(channel(a, shift) - channel(b, shift)) > kSameShade) return false;
    return true;
}

}  // namespace

std::vector<PaletteColour> mainColours(const PixelsView& picture)
{
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return {};
    // One pass: each opaque pixel's bin counts it and votes for its colour.
    const auto bins = std::make_unique<Bin[]>(kBins);
    std::uint64_t opaque = 0;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* row = picture.pixels + std::size_t(y) * picture.stride;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = row[x];
            if ((p >> 24) != 0xFF) continue;
            Bin& bin = bins[std::size_t(binOf(p))];
            ++opaque;
            ++bin.count;
            if (bin.colour == p) ++bin.votes;
            else if (bin.votes == 0) bin.colour = p, bin.votes = 1;
            else --bin.votes;
        }
    }
    if (opaque == 0) return {};

    struct Found {
        std::uint32_t rgb;  // the most common colour of its largest bin
        std::uint64_t count;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> filled;  // count, most common colour
    for (int i = 0; i < kBins; ++i) {
        const Bin& bin = bins[std::size_t(i)];
        if (bin.count == 0) continue;
        filled.emplace_back(bin.count, bin.colour & 0xFFFFFFu);
    }
    std::sort(filled.begin(), filled.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    // Largest bins first: each starts a colour of its own unless a colour
    // already found is the same shade, which then takes its pixels.
    std::vector<Found> found;
    for (const auto& [count, rgb] : filled) {
        auto same = std::find_if(found.begin(), found.end(), [&, colour = rgb](const Found& f) { return sameShade(f.rgb, colour); });
        if (same != found.end()) same->count += count;
        else if (found.size() < 4 * kPaletteColours) found.push_back({rgb, count});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.count > b.count; });
    std::vector<PaletteColour> out;
    for (const Found& f : found) {
        const double share = double(f.count) / double(opaque);
        if (out.size() == kPaletteColours || share < kPaletteLeastShare) break;
        out.push_back({f.rgb, share});
    }
    return out;
}

std::string hexColour(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", unsigned(rgb & 0xFFFFFF));
    return text;
}

std::string describeColour(const PaletteColour& colour)
{
    const long percent = std::lround(colour.share * 100);
    return hexColour(colour.rgb) + ", " + (percent == 0 ? std::string("under 1") : std::to_string(percent)) + " % of the picture";
}

}  // namespace kitconfig
