// loomwright-kits show: the values the editor shows for kit folders.

#include "common.h"

namespace kitscli {

namespace {

const CommandInfo kShow{"show",
    "Usage: loomwright-kits show [--] DIR...\n"
    "\n"
    "Selects each folder in turn, starting from a fresh window (all fields empty),\n"
    "and after each prints one line per value key: the key, \" = \" and the text\n"
    "the field then shows. Values carry over from one folder to the next, as they\n"
    "do in the editor. Control characters in values are shown escaped (\\n, \\x1b).\n"
    "DIR '-' reads folders from standard input, one per line.\n"
    "\n"
    "Exit status: 0 every folder shown; 2 a usage error, or a folder that is\n"
    "missing or cannot be read, or whose config.txt cannot be read (it is named\n"
    "on stderr and skipped).\n"
    "\n"
    "example: loomwright-kits show \"sample/GDB/uni/Riverside FC/p1\" \"sample/GDB/uni/Harbour Athletic/g1\"\n"};

}  // namespace

int runShow(const std::vector<std::string>& args, Io& io)
{
    Args a;
    if (const auto done = parseOrHelp(kShow, args, a, io)) return *done;
    const std::vector<std::string> dirs = pathOperands("show", a, io);
    if (dirs.empty()) return 2;
    kit::MemoryKit fields;
    kit::KitReaderState state;
    int status = 0;
    std::string text;
    for (const std::string& dir : dirs) {
        if (!folderReachable("show", dir, io.err)) {
            status = 2;
            continue;
        }
        if (!openKit("show", dir, state, fields, io.err)) {
            status = 2;
            continue;
        }
        text.clear();
        for (const kit::KeyInfo& key : kit::keyTable()) {
            if (key.kind == kit::ValueKind::Switch) continue;
            text.append(key.key).append(" = ").append(printable(fields.valueText(key))).push_back('\n');
        }
        writeResult(io.out, text);
    }
    return status;
}

}  // namespace kitscli
