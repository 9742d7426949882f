#include "commands.h"

#include "common.h"

#ifndef LOOMWRIGHT_VERSION
#define LOOMWRIGHT_VERSION "0.4"
#endif

namespace kitscli {

namespace {

constexpr const char* kUsage =
    "Usage: loomwright-kits COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  show DIR...                      print the values the editor shows for each kit\n"
    "                                   folder, selected in turn in a fresh window\n"
    "  check PATH...                    report what the editor would read differently\n"
    "                                   from what each config.txt below PATH seems to say\n"
    "  export PATH... [--format F]      one record per kit folder below PATH, as csv\n"
    "                                   (the default) or json\n"
    "  set KEY=VALUE... -- DIR...       change values in kit folders through the\n"
    "                                   editor's own writer\n"
    "  import FILE --into GDB           apply what export wrote (and a spreadsheet\n"
    "                                   edited) back to the kit folders\n"
    "  keys                             every key with the values set accepts\n"
    "  history DIR | --all              the versions of config.txt that saves replaced\n"
    "  undo DIR [--to N]                put a replaced version back\n"
    "\n"
    "Options: -h, --help; --version; -q, --quiet (progress line off, where a\n"
    "command draws one). '--' ends the options of every command.\n"
    "Run 'loomwright-kits help COMMAND' for one command.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  findings (check)\n"
    "  2  a usage error, or something that could not be read or written\n"
    "\n"
    "example: loomwright-kits check sample/GDB\n";

using Command = int (*)(const std::vector<std::string>&, Io&);

Command commandNamed(const std::string& name)
{
    if (name == "show") return runShow;
    if (name == "check") return runCheck;
    if (name == "export") return runExport;
    if (name == "set") return runSet;
    if (name == "keys") return runKeys;
    if (name == "history") return runHistory;
    if (name == "undo") return runUndo;
    if (name == "import") return runImport;
    return nullptr;
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    Io io{in, out, err};
    if (args.empty()) {
        writeBytes(err, kUsage);
        return 2;
    }
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if ((command == "--help" || command == "-h") && !rest.empty()) {
        complain(err, "", command + " takes nothing after it (see 'loomwright-kits help COMMAND')");
        return 2;
    }
    if (command == "--help" || command == "-h") {
        out << kUsage;
        return 0;
    }
    if (command == "--version") {
        if (!rest.empty()) {
            complain(err, "", "--version takes nothing after it (see 'loomwright-kits --help')");
            return 2;
        }
        out << "loomwright-kits " << LOOMWRIGHT_VERSION << "\n";
        return 0;
    }
    if (command == "help") {
        if (rest.size() > 1) {
            complain(err, "", "help takes one command (see 'loomwright-kits --help')");
            return 2;
        }
        if (rest.empty() || rest.front() == "help") {
            out << kUsage;
            return 0;
        }
        if (Command c = commandNamed(rest.front())) return c({"--help"}, io);
        complain(err, "", "unknown command '" + rest.front() + "' (see 'loomwright-kits --help')");
        return 2;
    }
    if (Command c = commandNamed(command)) return c(rest, io);
    complain(err, "", "unknown command '" + command + "' (see 'loomwright-kits --help')");
    return 2;
}

}  // namespace kitscli
