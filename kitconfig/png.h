#pragma once
// PNG pictures decoded without any library, for loomwright-kits colours
// (the editor decodes with Qt and gives its pixels to the same palette).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/palette.h"

namespace kitconfig {

// Larger pictures are refused before any pixel is decoded.
inline constexpr std::uint32_t kPictureSideLimit = 16384;
inline constexpr std::uint64_t kPicturePixelLimit = std::uint64_t(1) << 24;  // 16 M pixels, 64 MiB decoded

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, row after row
    PixelsView view() const { return {pixels.data(), width, height, std::size_t(width)}; }
};

// Decodes every PNG the standard allows: each colour type and bit depth,
// palettes and their transparency, interlaced or not; 16-bit samples are
// rounded to 8 bits. Checks every chunk's CRC and the data's Adler-32.
// False, with why, for anything else: not a PNG, cut short, damaged, too
// large.
bool decodePng(std::string_view bytes, Picture& out, std::string* why);

}  // namespace kitconfig
