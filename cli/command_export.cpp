// loomwright-kits export: one record per kit folder, as CSV or JSON.

#include "common.h"
#include "fieldreader.h"
#include "formats.h"

namespace kitscli {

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
    return allRead && allKits ? kDone : kFailed;
}

}  // namespace kitscli
