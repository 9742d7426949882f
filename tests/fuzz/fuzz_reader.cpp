// libFuzzer target: the field reading, the reader, the template filling, the
// tool's check, its CSV and JSON writing and reading, its value checking,
// setting.ini reading and rewriting, the folder listing's classification,
// PNG decoding and the palette, on arbitrary bytes. Checks what must hold for any input.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kitconfig/fieldreader.h"
#include "kitconfig/reader.h"
#include "kitconfig/check.h"
#include "cli/common.h"
#include "cli/formats.h"
#include "kitconfig/history.h"
#include "kitconfig/kitfolder.h"
#include "shell/settings.h"
#include "kitconfig/writer.h"
#include "kitconfig/palette.h"
#include "kitconfig/png.h"

using namespace kitconfig;

namespace {

std::uint32_t crcOf(std::string_view data)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::string bigEndian(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string chunk(const std::string& type, std::string_view body)
{
    const std::string typed = type + std::string(body);
    return bigEndian(std::uint32_t(body.size())) + typed + bigEndian(crcOf(typed));
}

// A decoded picture has all its pixels, a refused one none and a reason;
// its palette is at most six colours, most first, each of at least 1 %,
// their shares adding up to no more than the whole.
void checkPicture(std::string_view png)
{
    Picture picture;
    std::string why;
    if (!decodePng(png, picture, &why)) {
        if (why.empty() || !picture.pixels.empty()) std::abort();
        return;
    }
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        std::abort();
    const std::vector<PaletteColour> colours = mainColours(picture.view());
    double sum = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (colours[i].share < kPaletteLeastShare || (i > 0 && colours[i].share > colours[i - 1].share) || colours[i].rgb > 0xFFFFFF) std::abort();
        sum += colours[i].share;
    }
    if (colours.size() > kPaletteColours || sum > 1.000001) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // PNG decoding: the input as a file, and as the header and image data of
    // a small PNG whose chunks' CRCs are right, so that changes reach the
    // inflater, the filters and every colour type and depth.
    checkPicture(bytes);
    if (size >= 5) {
        std::string header = bigEndian(1 + data[0] % 40) + bigEndian(1 + data[1] % 40);
        header += {char(data[2] % 17), char(data[3] % 7), 0, 0, char(data[4] & 1)};
        std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
        if (data[3] % 7 == 3) png += chunk("PLTE", std::string(3 * (1 + data[0] % 16), char(data[1]))) + chunk("tRNS", bytes.substr(0, 4));
        png += chunk("IDAT", bytes.substr(5)) + chunk("IEND", {});
        checkPicture(png);
    }

    // Field reading always moves forward and ends.
    FieldReader r(bytes);
    size_t fields = 0;
    while (!r.atEnd()) {
        const std::string_view f = r.next();
        if (f.size() > size) std::abort();
        if (++fields > size + 1) std::abort();
    }

    std::string buffer = "previous";
    const bool read = loadConfigBytes(bytes, buffer);
    if (read != (fields > 0)) std::abort();
    if (read && buffer.compare(0, kReaderHeader.size(), kReaderHeader) != 0) std::abort();

    // Every key's first place, found in one pass, is where a plain search
    // finds it, in the reader's buffer and in the raw bytes alike.
    for (const std::string_view text : {std::string_view(buffer), bytes}) {
        const KeyPositions at = firstPositions(text);
        for (const KeyInfo& k : keyTable())
            if (at[keyIndex(k)] != text.find(k.key)) std::abort();
    }

    MemoryKit kit;
    applyConfigText(buffer, kit);
    for (const KeyInfo& k : keyTable()) {
        const std::string v = kit.valueText(k);
        if (k.kind == ValueKind::List && !v.empty() && !k.isEntry(v)) std::abort();
        if (k.kind == ValueKind::Colour && (v.size() > 6 || v.find_first_of("\r\n") != std::string::npos)) std::abort();
    }

    // The input as a template: the text always starts and ends with a line end.
    const std::string text = composeConfig(bytes, [&](const KeyInfo& k) { return savedValueText(kit, k); });
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) std::abort();
    if (fields > 0 && text.compare(0, 2, "\r\n") != 0) std::abort();

    // The tool's check of the same bytes: findings in line order, none on a
    // line past the end.
    const auto findings = kitconfig::checkConfig(bytes);
    const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) +
                         static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\r')) + 1;
    for (size_t i = 0; i < findings.size(); ++i) {
        if (findings[i].line > lines) std::abort();
        if (i > 0 && findings[i].line < findings[i - 1].line) std::abort();
    }

    // CSV and JSON: whatever the bytes, each format reads back exactly what
    // it wrote; reading the raw bytes as either format never fails badly.
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = bytes.find('\x1f', from);
        parts.emplace_back(bytes.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    std::string csv = "h";
    for (std::size_t i = 1; i < parts.size(); ++i) csv.append(",h");
    csv.append("\r\n");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) csv.push_back(',');
        cli::csvField(csv, parts[i]);
    }
    csv.append("\r\n");
    std::vector<cli::CsvRecord> records;
    if (!cli::parseCsv(csv, records, nullptr) || records.size() != (parts.size() == 1 && parts[0].empty() ? 1u : 2u))
        std::abort();
    if (records.size() == 2) {
        // Formula-like cells come back without export's apostrophe.
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (cli::unguardedCsvField(records[1].fields[i]) != parts[i]) std::abort();
    }
    for (bool utf8 : {false, true}) {
        std::string json = "[{\"v\": ";
        cli::jsonString(json, bytes, utf8);
        json.append("}]");
        std::vector<cli::JsonRecord> objects;
        if (!cli::parseJsonRecords(json, objects, nullptr) || objects.size() != 1 || objects[0].members.size() != 1)
            std::abort();
        // Decoded as RFC 8259 says; the 8-bit text export wrote it from
        // comes back through its Latin-1 reading (names in UTF-8 as they are).
        const std::string& decoded = objects[0].members[0].second;
        std::string back;
        if (!cli::isValidUtf8(decoded)) std::abort();
        if (!(utf8 && decoded == bytes) && (!cli::latin1Of(decoded, back) || back != bytes)) std::abort();
        if (!cli::isValidUtf8(json)) std::abort();
    }
    cli::parseCsv(bytes, records, nullptr);
    cli::otherSeparator(bytes);
    std::vector<cli::JsonRecord> objects;
    cli::parseJsonRecords(bytes, objects, nullptr);

    // set's value checking: what it accepts is a value the key can hold.
    for (const KeyInfo& k : keyTable()) {
        std::string v;
        if (!cli::normaliseValue(k, bytes, v, nullptr)) continue;
        if (k.kind == ValueKind::List && !k.isEntry(v)) std::abort();
        if (k.kind == ValueKind::Colour && v.size() != 6) std::abort();
        if (k.kind == ValueKind::Switch && v != "0" && v != "1") std::abort();
    }

    // setting.ini: read, then rewritten with a folder, gives that folder back.
    const std::string settings = shell::readSettingsTextFromBytes(bytes);
    shell::savedRootFolder(settings);
    if (!parts.empty() && parts[0].find('\'') == std::string::npos) {
        const std::string rewritten = shell::settingsTextWithFolder(settings, parts[0]);
        const auto back = shell::savedRootFolder(rewritten);
        if (!back || *back != parts[0]) std::abort();
    }

    // The history store's entries: random bytes never crash the reading, and
    // an entry written from them reads back to the same fields.
    history::parseEntry(bytes);
    history::Version v;
    v.folder = parts[0];
    v.source = parts.size() > 1 ? parts[1] : std::string();
    v.bytes.assign(bytes);
    v.time = static_cast<std::int64_t>(size) - 7;
    const auto back = history::parseEntry(history::formatEntry(v));
    if (!back || back->folder != v.folder || back->source != v.source || back->bytes != v.bytes || back->time != v.time)
        std::abort();

    // A write's journal: random bytes never crash its reading; one written
    // from them reads back whole, and never once cut short.
    history::parseJournal(bytes);
    history::journalFolders(bytes);
    history::Journal j;
    j.id = "20261214-000000-abcdef";
    j.source = v.source;
    j.kits.push_back({parts[0], std::string(bytes), std::nullopt});
    const std::string journal = history::formatJournal(j);
    const auto whole = history::parseJournal(journal);
    if (!whole || whole->kits.size() != 1 || whole->kits[0].before != j.kits[0].before || whole->kits[0].after) std::abort();
    if (history::parseJournal(std::string_view(journal).substr(0, journal.size() - 1 - size % 64))) std::abort();

    // The listing's classification: a kit picture exactly when "kit.png"
    // stands in it.
    const KitFolderKind kind = classifyListing(bytes);
    if ((kind == KitFolderKind::KitPicture) != (bytes.find("kit.png") != std::string_view::npos)) std::abort();
    return 0;
}
