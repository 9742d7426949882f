// loomwright-kits colours: the main colours of each kit's picture, as the
// editor's palette offers them.

#include <cstdio>

#include "cli/common.h"
#include "cli/formats.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/palette.h"
#include "kitconfig/platform.h"
#include "kitconfig/png.h"

namespace cli {

namespace {

// "34.2": a share in percent, to a tenth.
std::string percent(double share)
{
    // A share of 0.342 becomes 34.2 and a share of 1 becomes 100.0; snprintf cuts anything longer
    // than the buffer instead of running past it.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", share * 100);
    return text;
}

}  // namespace

// Each folder is handled alone: one that cannot be reached, read or decoded is complained of and
// skipped, the others still print, and kFailed sticks until the end.
int runColours(const Args& a, Io& io)
{
    const std::string format = a.format.empty() ? "text" : a.format;
    const std::vector<std::string> dirs = pathOperands("colours", a, io);
    if (dirs.empty()) return kFailed;
    int status = kDone;
    // Turns false once a folder has printed, not once one was tried, so a failed first folder
    // leaves no stray comma or blank line before the next.
    bool first = true;
    if (format == "json") writeResult(io.out, "[");
    for (const std::string& dir : dirs) {
        if (!folderReachable("colours", dir, io.err)) {
            status = kFailed;
            continue;
        }
        const std::string file = kitconfig::joinPath(dir, "kit.png");
        std::string bytes, why;
        kitconfig::Picture picture;
        if (const kitconfig::Outcome read = kitconfig::os::readFile(file, kitconfig::os::kPictureFileLimit, bytes); !read) {
            complain(io.err, "colours", file + ": " + read.cause);
            status = kFailed;
            continue;
        }
        if (!kitconfig::decodePng(bytes, picture, &why)) {
            complain(io.err, "colours", file + ": " + why);
            status = kFailed;
            continue;
        }
        const std::vector<kitconfig::PaletteColour> colours = kitconfig::mainColours(picture.view());
        std::string text;
        if (format == "json") {
            text.append(first ? "\n  {\"path\": " : ",\n  {\"path\": ");
            jsonString(text, dir, true);
            text.append(", \"colours\": [");
            for (const kitconfig::PaletteColour& c : colours) {
                char share[16];
                // JSON keeps the share as a fraction, 0.342, where the text format prints 34.2.
                std::snprintf(share, sizeof share, "%.3f", c.share);
                // The loop takes references into the vector, so comparing addresses finds the
                // first colour, which gets no comma; looping by copy would break this.
                text.append(&c == &colours.front() ? "" : ", ").append("{\"colour\": \"" + kitconfig::hexColour(c.rgb) + "\", \"share\": " + share + "}");
            }
            text.append("]}");
        } else {
            // Several folders: each headed by its name, as show heads them.
            if (dirs.size() > 1) text.append(first ? "" : "\n").append(printable(dir)).append(":\n");
            for (const kitconfig::PaletteColour& c : colours) text.append(kitconfig::hexColour(c.rgb)).append(" ").append(percent(c.share)).append("\n");
        }
        first = false;
        writeResult(io.out, text);
    }
    // With nothing printed the array closes at once as [], so the output stays whole JSON even
    // when no folder could be read.
    if (format == "json") writeResult(io.out, first ? "]\n" : "\n]\n");
    return status;
}

}  // namespace cli
