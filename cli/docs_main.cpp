// Prints what is made from the tool's table of commands, for the build:
//   loomwright-kits-docs man          the man page's COMMANDS section
//   loomwright-kits-docs completion   the bash completion script
//   loomwright-kits-docs page PROGRAM VERSION DATE NAME SYNOPSIS TEXT [commands]
//                                     a whole man page: .TH, NAME and
//                                     SYNOPSIS, then the sections of TEXT
//                                     ("[SECTION]" lines followed by roff),
//                                     with COMMANDS after OPTIONS when asked

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/commandtable.h"

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// roff: a hyphen that must stay a hyphen (a name, an option) is "\-".
std::string hyphens(const std::string& s)
{
    std::string out;
    for (char c : s) out.append(c == '-' ? "\\-" : std::string(1, c));
    return out;
}

std::string commandsSection()
{
    std::string s = cli::manSection();
    const std::string head = "[COMMANDS]\n";
    if (s.compare(0, head.size(), head) == 0) s.replace(0, head.size(), ".SH COMMANDS\n");
    return s;
}

bool page(int argc, char** argv, std::string& out)
{
    if (argc != 8 && argc != 9) return false;
    const std::string program = argv[2], version = argv[3], date = argv[4], name = argv[5], synopsis = argv[6];
    const bool commands = argc == 9 && std::strcmp(argv[8], "commands") == 0;
    std::ifstream in(argv[7], std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = ".\\\" Made by loomwright-kits-docs from the program's own texts.\n";
    out += ".TH " + upper(program) + " 1 \"" + date + "\" \"" + program + " " + version + "\" \"User Commands\"\n";
    out += ".SH NAME\n" + hyphens(program) + " \\- " + name + "\n";
    out += ".SH SYNOPSIS\n.B " + hyphens(program) + "\n" + synopsis + "\n";
    std::istringstream lines(text.str());
    std::string line;
    bool optionsSeen = false, commandsPut = false;
    while (std::getline(lines, line)) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            const std::string section = line.substr(1, line.size() - 2);
            if (commands && optionsSeen && !commandsPut) {
                out += commandsSection();
                commandsPut = true;
            }
            optionsSeen = optionsSeen || section == "OPTIONS";
            out += ".SH " + section + "\n";
            continue;
        }
        out += line + "\n";
    }
    if (commands && !commandsPut) out += commandsSection();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string text;
    if (argc == 2 && std::strcmp(argv[1], "man") == 0) text = cli::manSection();
    else if (argc == 2 && std::strcmp(argv[1], "completion") == 0) text = cli::bashCompletion();
    else if (argc >= 2 && std::strcmp(argv[1], "page") == 0 && page(argc, argv, text)) {
    } else {
        std::fputs("usage: loomwright-kits-docs man|completion|page PROGRAM VERSION DATE NAME SYNOPSIS TEXT [commands]\n", stderr);
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 2;
}
