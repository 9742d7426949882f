// loomwright-kits show: the values the editor shows for kit folders.

#include "cli/common.h"

namespace cli {

int runShow(const Args& a, Io& io)
{
    const std::vector<std::string> dirs = pathOperands("show", a, io);
    if (dirs.empty()) return kFailed;
    kitconfig::MemoryKit fields;
    kitconfig::KitReaderState state;
    int status = kDone;
    std::string text;
    for (const std::string& dir : dirs) {
        if (!folderReachable("show", dir, io.err)) {
            status = kFailed;
            continue;
        }
        if (!openKit("show", dir, state, fields, io.err)) {
            status = kFailed;
            continue;
        }
        text.clear();
        // Several folders: each headed by its name, as ls heads them, with a
        // blank line between them.
        if (dirs.size() > 1) {
            if (&dir != &dirs.front()) text.push_back('\n');
            text.append(printable(dir)).append(":\n");
        }
        for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
            if (key.kind == kitconfig::ValueKind::Switch) continue;
            text.append(key.key).append(" = ").append(printable(fields.valueText(key))).push_back('\n');
        }
        writeResult(io.out, text);
    }
    return status;
}

}  // namespace cli
