#pragma once
// A kit picture's main colours, as the editor offers them beside its colour
// rows and `loomwright-kits colours` prints them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kitconfig {

// A picture as 32-bit words 0xAARRGGBB (the order QImage's ARGB32 keeps them
// in memory), `stride` words from one row to the next.
struct PixelsView {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::size_t stride = 0;
};

struct PaletteColour {
    std::uint32_t rgb;  // 0xRRGGBB
    double share;       // of the picture's opaque pixels, 0 to 1
};

// At most this many colours, each at least this share of the opaque pixels.
inline constexpr std::size_t kPaletteColours = 6;
inline constexpr double kPaletteLeastShare = 0.01;

// The main colours of the picture's fully opaque pixels (a soft, partly
// transparent edge is left out), most first. Shades within a few levels of
// one another count as one colour, shown as the most common of them; in one
// pass over the pixels, so a large picture costs little beside its decoding.
std::vector<PaletteColour> mainColours(const PixelsView& picture);

// "C01C28".
std::string hexColour(std::uint32_t rgb);
// "C01C28, 34 % of the picture": how the palette names a colour to the
// user and to assistive technology.
std::string describeColour(const PaletteColour& colour);

}  // namespace kitconfig
