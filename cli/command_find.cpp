// loomwright-kits find: the kit folders whose path and values match.

#include "cli/common.h"
#include "kitconfig/find.h"

namespace cli {

int runFind(const Args& a, Io& io)
{
    const std::vector<std::string> operands = a.operands();
    if (operands.empty()) {
        complain(io.err, "find", "no PATH given (see 'loomwright-kits find --help')");
        return kUsage;
    }
    const std::string& root = operands.front();
    kitconfig::FindQuery query;
    if (std::string why; !kitconfig::parseFindQuery({operands.begin() + 1, operands.end()}, query, &why)) {
        complain(io.err, "find", why);
        return kUsage;
    }
    if (!folderReachable("find", root, io.err)) return kFailed;
    bool any = false, failed = false;
    std::string line;
    kitconfig::findKits(root, query, [&](const kitconfig::FoundKit& k) {
        any = true;
        // With -0 the bytes as they are, for the next program; on lines,
        // escaped, so no name can make a line of its own.
        line = a.nullSeparated ? k.path : printable(k.path);
        line.push_back(a.nullSeparated ? '\0' : '\n');
        writeBytes(io.out, line);
    }, [&](const std::string& path, const std::string& why) {
        failed = true;
        complain(io.err, "find", path + ": " + why);
    });
    io.out.flush();
    if (failed) return kFailed;
    return any ? kDone : kFindings;
}

}  // namespace cli
