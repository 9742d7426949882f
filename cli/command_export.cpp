// loomwright-kits export: one record per kit folder, as CSV or JSON.

#include "cli/common.h"
#include "kitconfig/fieldreader.h"
#include "cli/formats.h"
#include "kitconfig/platform.h"

namespace cli {

int runExport(const Args& a, Io& io)
{
    const std::vector<std::string> paths = pathOperands("export", a, io);
    if (paths.empty()) return kFailed;
    const bool json = a.format == "json";

    // To a terminal, every line escaped as the other commands escape what
    // they print: no folder name or value can drive the terminal. A file
    // or a pipe gets the exact bytes.
    const bool terminal = kitconfig::os::isTerminal(kitconfig::os::Stream::Out);
    auto put = [&](const std::string& text) {
        if (!terminal) return writeResult(io.out, text);
        std::string shown;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::size_t body = end;
            if (body > start && text[body - 1] == '\r') --body;  // the record's own CR LF
            shown += printable(std::string_view(text).substr(start, body - start));
            if (end < text.size()) shown += '\n';
            start = end + 1;
        }
        writeResult(io.out, shown);
    };
    std::string record;
    if (json) {
        io.out << "[";
    } else {
        record = "path";
        for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) record.append(",").append(k.key);
        record.append("\r\n");
        put(record);
    }
    // One PATH: each record's path relative to it, for import --into PATH.
    // Several: each starts with its PATH as given, as find prints it, so
    // that two PATHs' kits of one name stay apart.
    const bool several = paths.size() > 1;
    bool first = true, allKits = true;
    const bool allRead = forEachKit("export", paths, a.quiet, [&](const kitconfig::KitFolder& k) {
        kitconfig::MemoryKit window;  // each kit opened alone in a fresh window
        kitconfig::KitReaderState state;
        if (!openKit("export", k.path, state, window, io.err)) {
            allKits = false;
            return;
        }
        auto value = [&](const kitconfig::KeyInfo& key) {
            return key.kind == kitconfig::ValueKind::Switch ? fileSwitch(state.configBytes, key) : window.valueText(key);
        };
        record.clear();
        if (json) {
            record.append(first ? "\n  {" : ",\n  {").append("\"path\": ");
            jsonString(record, several ? k.path : k.relative, true);
            for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
                record.append(", ");
                jsonString(record, key.key, false);
                record.append(": ");
                jsonString(record, value(key), false);
            }
            record.append("}");
        } else {
            csvPathField(record, several ? k.path : k.relative);
            for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
                record.push_back(',');
                // A colour is text: one a spreadsheet would read as a
                // number (000000, 001E05) is guarded as a path is.
                if (key.kind == kitconfig::ValueKind::Colour) csvPathField(record, value(key));
                else csvField(record, value(key));
            }
            record.append("\r\n");
        }
        first = false;
        put(record);
    }, io.err);
    if (json) io.out << (first ? "]\n" : "\n]\n");
    return allRead && allKits ? kDone : kFailed;
}

}  // namespace cli
