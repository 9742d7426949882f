#pragma once
// The one table of loomwright-kits' commands: each command's name, summary,
// options with the values they take, operands, help text and the function
// that runs it. The argument parser, the usage text, 'help COMMAND', the man
// page's command section and the bash completion are all made from it.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Args;
struct Io;

// The exit statuses of the tool.
enum ExitStatus : int {
    kDone = 0,
    kFindings = 1,  // check found something
    kUsage = 2,     // the command line is wrong
    kFailed = 2,    // something could not be read or written
};

// Every option the tool knows; a command takes some of them.
enum class Opt { Format, DryRun, Quiet, Null, All, To, Run, Into, Wait, NoHistory, Partial, Rewrite, Create };

// What an option's value is, for checking it and completing it.
enum class OptionValue {
    None,     // the option takes no value
    Choice,   // one of the words of `value`, separated by '|'
    Number,   // a number (checked by the command)
    Seconds,  // a number of seconds from 0 to 86400
    RunId,    // a run's ID, as 'history --all' lists them
    Folder,   // a folder
};

struct OptionSpec {
    Opt id;
    std::string_view name;       // "--format"
    std::string_view alias;      // "-q", "-0", or empty
    std::string_view value;      // "csv|json", "N", "SECONDS", "GDB"; empty: none
    OptionValue kind;
    std::string_view help;
    bool required = false;
    std::string_view shownAs = {};  // how the synopsis spells it, when not by its name
};

// What a command's operands are, for completing them.
enum class Operands { None, Folders, Paths, File, Assignments };

struct CommandSpec {
    std::string_view name;
    std::string_view summary;  // one line of the usage text
    std::vector<OptionSpec> options;
    std::string_view operands;     // "[--] DIR...", "KEY=VALUE... -- DIR..."
    std::string_view alternative;  // a second form, after the name ("--all")
    Operands completes;
    std::string_view description;
    std::string_view exitStatus;
    std::string_view example;
    int (*run)(const Args& args, Io& io);
};

const std::vector<CommandSpec>& commandTable();
// The words a Choice option takes: "csv|json" -> {"csv", "json"}.
std::vector<std::string> optionChoices(const OptionSpec& option);
const CommandSpec* findCommand(std::string_view name);

// "Usage: loomwright-kits COMMAND [ARGS]" with every command's summary.
std::string usageText();
// A command's own help: synopsis, description, options, exit status and
// an example.
std::string helpText(const CommandSpec& command);
// The man page's section of every command's help, as help2man includes it.
std::string manSection();
// The bash completion script.
std::string bashCompletion();

}  // namespace cli
