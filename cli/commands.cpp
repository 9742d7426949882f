#include "cli/commands.h"

#include "cli/common.h"
#include "kitconfig/version.h"

namespace cli {

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    Io io{in, out, err};
    if (args.empty()) {
        writeBytes(err, usageText());
        return kUsage;
    }
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if ((command == "--help" || command == "-h") && !rest.empty()) {
        complain(err, "", command + " takes nothing after it (see 'loomwright-kits help COMMAND')");
        return kUsage;
    }
    if (command == "--help" || command == "-h") {
        out << usageText();
        return kDone;
    }
    if (command == "--version") {
        if (!rest.empty()) {
            complain(err, "", "--version takes nothing after it (see 'loomwright-kits --help')");
            return kUsage;
        }
        out << "loomwright-kits " << kitconfig::kVersion << "\n";
        return kDone;
    }
    if (command == "help") {
        if (rest.size() > 1) {
            complain(err, "", "help takes one command (see 'loomwright-kits --help')");
            return kUsage;
        }
        if (rest.empty() || rest.front() == "help") {
            out << usageText();
            return kDone;
        }
        if (const CommandSpec* c = findCommand(rest.front())) {
            out << helpText(*c);
            return kDone;
        }
        complain(err, "", "unknown command '" + rest.front() + "' (see 'loomwright-kits --help')");
        return kUsage;
    }
    if (const CommandSpec* c = findCommand(command)) {
        Args parsed;
        if (!parseArgs(*c, rest, parsed, err)) return kUsage;
        if (parsed.help) {
            out << helpText(*c);
            return kDone;
        }
        return c->run(parsed, io);
    }
    complain(err, "", "unknown command '" + command + "' (see 'loomwright-kits --help')");
    return kUsage;
}

}  // namespace cli
