/*
 * Turns an argument list into the call of one command and returns its exit status. Leading quiet
 * flags are taken off first; --help, --version and help are answered here, and any other word is
 * looked up in the command table, parsed and passed to that row's run function. The streams travel
 * to the command in Io, so nothing here is tied to the process's own streams.
 */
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
    // -q (--quiet) before the command is the command's own -q.
    std::vector<std::string> given = args;
    bool quiet = false;
    while (!given.empty() && (given.front() == "-q" || given.front() == "--quiet")) {
        quiet = true;
        given.erase(given.begin());
    }
    if (given.empty()) {
        writeBytes(err, usageText());
        return kUsage;
    }
    const std::string command = given.front();
    std::vector<std::string> rest(given.begin() + 1, given.end());
    // Put in front so that it stands before any "--": -q set a=1 -- d is parsed as set -q a=1 --
    // d. Other words get no flag, since --version and --help refuse anything after them.
    if (quiet && findCommand(command)) rest.insert(rest.begin(), "-q");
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
        // help has no row in the table, so "help help" is answered here before findCommand would
        // call it unknown.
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
        // Help is given instead of running the command, but only once the arguments have parsed.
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
