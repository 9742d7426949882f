// loomwright-kits keys: every key with its kind and allowed values.

#include "common.h"
#include "formats.h"

namespace kitscli {

namespace {

const CommandInfo kKeys{"keys",
    "Usage: loomwright-kits keys [--format text|json]\n"
    "\n"
    "Lists every key of config.txt in the order the editor reads them, with its\n"
    "kind (list, colour or switch) and the values 'set' accepts.\n"
    "\n"
    "Exit status: 0 listed; 2 a usage error.\n"
    "\n"
    "example: loomwright-kits keys --format json\n"};

const char* kindName(kit::ValueKind k)
{
    switch (k) {
    case kit::ValueKind::List: return "list";
    case kit::ValueKind::Colour: return "colour";
    case kit::ValueKind::Switch: return "switch";
    }
    return "";
}

}  // namespace

int runKeys(const std::vector<std::string>& args, Io& io)
{
    // --format here takes text or json, so it is read by hand.
    std::vector<std::string> rest;
    std::string format = "text";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format" && i + 1 < args.size()) format = args[++i];
        else if (args[i].rfind("--format=", 0) == 0) format = args[i].substr(9);
        else rest.push_back(args[i]);
    }
    Args a;
    if (const auto done = parseOrHelp(kKeys, rest, a, io)) return *done;
    if (!a.operands().empty() || (format != "text" && format != "json")) {
        complain(io.err, "keys", "takes no operands and --format text or json (see 'loomwright-kits keys --help')");
        return 2;
    }
    std::string out;
    if (format == "json") out = "[";
    bool first = true;
    for (const kit::KeyInfo& key : kit::keyTable()) {
        if (format == "json") {
            out.append(first ? "\n  {\"key\": " : ",\n  {\"key\": ");
            jsonString(out, key.key, true);
            out.append(", \"kind\": ");
            jsonString(out, kindName(key.kind), true);
            out.append(", \"allowed\": ");
            jsonString(out, allowedValues(key), true);
            if (key.kind == kit::ValueKind::List) out.append(", \"max\": ").append(std::to_string(key.listMax));
            out.append("}");
        } else {
            std::string name(key.key);
            name.resize(std::max<std::size_t>(name.size(), 22), ' ');
            std::string kind = kindName(key.kind);
            kind.resize(8, ' ');
            out.append(name).append(" ").append(kind).append(allowedValues(key)).push_back('\n');
        }
        first = false;
    }
    if (format == "json") out.append("\n]\n");
    writeBytes(io.out, out);
    return 0;
}

}  // namespace kitscli
