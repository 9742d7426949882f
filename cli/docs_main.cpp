// Prints what is made from the tool's table of commands, for the build:
//   loomwright-kits-docs man          the man page's [COMMANDS] section
//   loomwright-kits-docs completion   the bash completion script

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commandtable.h"

int main(int argc, char** argv)
{
    std::string text;
    if (argc == 2 && std::strcmp(argv[1], "man") == 0) text = cli::manSection();
    else if (argc == 2 && std::strcmp(argv[1], "completion") == 0) text = cli::bashCompletion();
    else {
        std::fputs("usage: loomwright-kits-docs man|completion\n", stderr);
        return 2;
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 2;
}
