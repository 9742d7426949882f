// loomwright-kits export: one record per kit folder, as CSV or JSON.

#include "cli/common.h"
#include "kitconfig/fieldreader.h"
#include "cli/formats.h"

namespace cli {

int runExport(const Args& a, Io& io)
{
    const std::vector<std::string> paths = pathOperands("export", a, io);
    if (paths.empty()) return kFailed;
    const bool json = a.format == "json";

    std::string record;
    if (json) {
        io.out << "[";
    } else {
        record = "path";
        for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) record.append(",").append(k.key);
        record.append("\r\n");
        writeBytes(io.out, record);
    }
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
            jsonString(record, k.relative, true);
            for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
                record.append(", ");
                jsonString(record, key.key, false);
                record.append(": ");
                jsonString(record, value(key), false);
            }
            record.append("}");
        } else {
            csvField(record, k.relative);
            for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
                record.push_back(',');
                csvField(record, value(key));
            }
            record.append("\r\n");
        }
        first = false;
        writeResult(io.out, record);
    }, io.err);
    if (json) io.out << (first ? "]\n" : "\n]\n");
    return allRead && allKits ? kDone : kFailed;
}

}  // namespace cli
