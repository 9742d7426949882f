// loomwright-kits export: one record per kit folder, as CSV or JSON.

#include "common.h"
#include "fieldreader.h"
#include "formats.h"

namespace kitscli {

namespace {

const CommandInfo kExport{"export",
    "Usage: loomwright-kits export [--format csv|json] [--quiet] [--] PATH...\n"
    "\n"
    "Writes one record per kit folder at or below each PATH: its path relative to\n"
    "PATH, the 33 values the editor shows after opening that kit alone in a fresh\n"
    "window, and the four switches as the file holds them (empty when it holds\n"
    "none). CSV (RFC 4180, with a header line) is the default and keeps every\n"
    "byte of paths and values exactly as it is, but that a cell starting with\n"
    "=, +, -, @ or ' (which a spreadsheet would run as a formula) is written\n"
    "behind one more ', which import takes off again. JSON is an array of objects and\n"
    "always valid UTF-8: a path that is valid UTF-8 keeps its characters; the\n"
    "bytes of other paths and of the values (8-bit text) are written as the\n"
    "Latin-1 code points of the same value. --quiet turns the progress line off.\n"
    "\n"
    "Exit status: 0 every kit exported; 2 a usage error, a path that cannot be\n"
    "read, a config.txt that cannot be read (named on stderr, its kit left out),\n"
    "or standard output that cannot be written.\n"
    "\n"
    "example: loomwright-kits export sample/GDB --format json > kits.json\n",
    true, false, true};

}  // namespace

int runExport(const std::vector<std::string>& args, Io& io)
{
    Args a;
    if (const auto done = parseOrHelp(kExport, args, a, io)) return *done;
    const std::vector<std::string> paths = pathOperands("export", a, io);
    if (paths.empty()) return 2;
    const bool json = a.format == "json";

    std::string record;
    if (json) {
        io.out << "[";
    } else {
        record = "path";
        for (const kit::KeyInfo& k : kit::keyTable()) record.append(",").append(k.key);
        record.append("\r\n");
        writeBytes(io.out, record);
    }
    bool first = true, allKits = true;
    const bool allRead = forEachKit("export", paths, a.quiet, [&](const KitFolder& k) {
        kit::MemoryKit window;  // each kit opened alone in a fresh window
        kit::KitReaderState state;
        if (!openKit("export", k.path, state, window, io.err)) {
            allKits = false;
            return;
        }
        auto value = [&](const kit::KeyInfo& key) {
            return key.kind == kit::ValueKind::Switch ? fileSwitch(state.configBytes, key) : window.valueText(key);
        };
        record.clear();
        if (json) {
            record.append(first ? "\n  {" : ",\n  {").append("\"path\": ");
            jsonString(record, k.relative, true);
            for (const kit::KeyInfo& key : kit::keyTable()) {
                record.append(", ");
                jsonString(record, key.key, false);
                record.append(": ");
                jsonString(record, value(key), false);
            }
            record.append("}");
        } else {
            csvField(record, k.relative);
            for (const kit::KeyInfo& key : kit::keyTable()) {
                record.push_back(',');
                csvField(record, value(key));
            }
            record.append("\r\n");
        }
        first = false;
        writeResult(io.out, record);
    }, io.err);
    if (json) io.out << (first ? "]\n" : "\n]\n");
    return allRead && allKits ? 0 : 2;
}

}  // namespace kitscli
