#pragma once
// loomwright-kits: kit folders from the command line.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Runs the tool with its arguments (without the program name) and returns
// the exit status: 0 done, 1 findings (check), 2 usage or access error.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace cli
