// loomwright-kits keys: every key with its kind and allowed values.

#include "cli/common.h"
#include "cli/formats.h"

namespace cli {

namespace {

// Walks the key table once, building the whole listing in a single string, then writes it in one
// call. The same loop serves both formats, a JSON array or padded text columns, and both take
// their kind word from this switch.
const char* kindName(kitconfig::ValueKind k)
{
    switch (k) {
    case kitconfig::ValueKind::List: return "list";
    case kitconfig::ValueKind::Colour: return "colour";
    case kitconfig::ValueKind::Switch: return "switch";
    }
    return "";
}

}  // namespace

int runKeys(const Args& a, Io& io)
{
    // Only the exact value "json" selects JSON below; anything else prints as text.
    const std::string format = a.format.empty() ? "text" : a.format;
    if (!a.operands().empty()) {
        complain(io.err, "keys", "takes no operands (see 'loomwright-kits keys --help')");
        return kUsage;
    }
    std::string out;
    if (format == "json") out = "[";
    bool first = true;
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) {
        if (format == "json") {
            // The comma goes before every entry but the first, so none trails the last.
            out.append(first ? "\n  {\"key\": " : ",\n  {\"key\": ");
            jsonString(out, key.key, true);
            out.append(", \"kind\": ");
            jsonString(out, kindName(key.kind), true);
            out.append(", \"allowed\": ");
            jsonString(out, allowedValues(key), true);
            if (key.kind == kitconfig::ValueKind::List) out.append(", \"max\": ").append(std::to_string(key.listMax));
            out.append("}");
        } else {
            std::string name(key.key);
            // Pads to 22 but never cuts: a 30-character key stays whole and shifts its row right.
            name.resize(std::max<std::size_t>(name.size(), 22), ' ');
            std::string kind = kindName(key.kind);
            // This padding is the only gap before the allowed values: "colour" gets two spaces,
            // while a kind word over 8 letters would be cut.
            kind.resize(8, ' ');
            out.append(name).append(" ").append(kind).append(allowedValues(key)).push_back('\n');
        }
        first = false;
    }
    if (format == "json") out.append("\n]\n");
    writeBytes(io.out, out);
    return kDone;
}

}  // namespace cli
