#include "commands.h"

#include <sys/stat.h>

#include "kitfolder.h"

namespace kitscli {

namespace {

constexpr const char* kUsage =
    "usage: loomwright-kits COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  show DIR...   select each kit folder in turn, as the editor does in a fresh\n"
    "                window, and print the 33 values it then shows\n"
    "\n"
    "Run 'loomwright-kits COMMAND --help' for one command.\n"
    "example: loomwright-kits show GDB/uni/Club/p1\n";

constexpr const char* kShowHelp =
    "usage: loomwright-kits show DIR...\n"
    "\n"
    "Selects each folder in turn, starting from a fresh window (all fields empty),\n"
    "and after each prints one line per value key: the key, \" = \" and the text\n"
    "the field then shows. Values carry over from one folder to the next, as they\n"
    "do in the editor.\n"
    "\n"
    "example: loomwright-kits show GDB/uni/Club/p1 GDB/uni/Club/g1\n";

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool wantsHelp(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

int runShow(const std::vector<std::string>& dirs, std::ostream& out, std::ostream& err)
{
    if (wantsHelp(dirs)) {
        out << kShowHelp;
        return 0;
    }
    if (dirs.empty()) {
        err << "loomwright-kits show: no folder given (see 'loomwright-kits show --help')\n";
        return 2;
    }
    kit::MemoryKit fields;
    kit::KitReaderState state;
    int status = 0;
    std::string text;
    for (const std::string& dir : dirs) {
        if (!isFolder(dir)) {
            err << "loomwright-kits show: " << dir << ": no such folder\n";
            status = 2;
            continue;
        }
        kit::SelectKitFolder(dir, state, fields);
        text.clear();
        for (const kit::KeyInfo& key : kit::keyTable()) {
            if (key.kind == kit::ValueKind::Switch) continue;
            text.append(key.key);
            text.append(" = ");
            text.append(fields.valueText(key));
            text.push_back('\n');
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return status;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (command == "show") return runShow(rest, out, err);
    err << "loomwright-kits: unknown command '" << command << "' (see 'loomwright-kits --help')\n";
    return 2;
}

}  // namespace kitscli
