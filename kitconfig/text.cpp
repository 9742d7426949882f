#include "text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "check.h"

namespace kit {

std::string printable(std::string_view s)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // C1 controls encoded in UTF-8 (U+0080 to U+009F) drive some
        // terminals as ESC does.
        const bool c1 = c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(s[i + 1]) <= 0x9F;
        if (c == '\n') out.append("\\n");
        else if (c == '\r') out.append("\\r");
        else if (c == '\t') out.append("\\t");
        else if (c < 0x20 || c == 0x7F || c1) {
            const unsigned char v = c1 ? static_cast<unsigned char>(s[++i]) : c;
            if (c1) out.append("\\xc2");
            out.append("\\x");
            out.push_back(hex[v >> 4]);
            out.push_back(hex[v & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string fileSwitch(std::string_view configBytes, const KeyInfo& key)
{
    std::string value;
    return settingValue(configBytes, key.key, &value) ? value : std::string();
}

std::string allowedValues(const KeyInfo& key)
{
    switch (key.kind) {
    case ValueKind::List: return "one of 0 to " + std::to_string(key.listMax);
    case ValueKind::Colour: return "six hexadecimal digits, such as C01C28";
    case ValueKind::Switch: return "0 or 1";
    }
    return {};
}

bool normaliseValue(const KeyInfo& key, std::string_view v, std::string& normalised, std::string* message)
{
    bool ok = false;
    switch (key.kind) {
    case ValueKind::List: ok = key.isEntry(v); break;
    case ValueKind::Colour:
        ok = v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        break;
    case ValueKind::Switch: ok = v == "0" || v == "1"; break;
    }
    if (!ok) {
        if (message) *message = std::string(key.key) + ": '" + std::string(v) + "' is not allowed; allowed: " + allowedValues(key);
        return false;
    }
    normalised.assign(v);
    if (key.kind == ValueKind::Colour)
        for (char& c : normalised) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

namespace {

// Lines with their own line ends, so a diff of a CR LF file applies to it.
std::vector<std::string_view> splitKeepingEnds(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void appendDiffLine(std::string& out, char kind, std::string_view line, bool escape)
{
    std::size_t body = line.size();
    while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
    out.push_back(kind);
    if (escape) out.append(printable(line.substr(0, body)));
    else out.append(line.substr(0, body));
    if (body == line.size()) {
        out.append("\n\\ No newline at end of file\n");
    } else {
        out.append(line.substr(body));
    }
}

}  // namespace

std::string unifiedDiff(const std::string& path, std::string_view before, std::string_view after, bool escape)
{
    const std::vector<std::string_view> a = splitKeepingEnds(before), b = splitKeepingEnds(after);
    // Longest common subsequence over lines; config files are small.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    struct Op {
        char kind;  // ' ', '-', '+'
        std::size_t ai, bi;
    };
    std::vector<Op> ops;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) ops.push_back({' ', i++, j++});
        else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) ops.push_back({'-', i++, j});
        else ops.push_back({'+', i, j++});
    }
    std::string out;
    constexpr std::size_t context = 3;
    std::size_t k = 0;
    while (k < ops.size()) {
        while (k < ops.size() && ops[k].kind == ' ') ++k;
        if (k == ops.size()) break;
        // A hunk: `context` lines before this change to `context` lines after
        // the last change that lies within 2 * context of the one before.
        const std::size_t start = k >= context ? k - context : 0;
        std::size_t end = k;
        for (std::size_t q = k; q < ops.size(); ++q) {
            if (ops[q].kind != ' ') end = q;
            else if (q - end > 2 * context) break;
        }
        const std::size_t stop = std::min(ops.size(), end + context + 1);
        std::size_t aCount = 0, bCount = 0;
        for (std::size_t q = start; q < stop; ++q) {
            if (ops[q].kind != '+') ++aCount;
            if (ops[q].kind != '-') ++bCount;
        }
        if (out.empty()) {
            const std::string shown = escape ? printable(path) : path;
            out = (before.empty() ? std::string("--- /dev/null") : "--- a/" + shown) + "\n+++ b/" + shown + "\n";
        }
        const std::size_t aStart = ops[start].ai + (aCount ? 1 : 0), bStart = ops[start].bi + (bCount ? 1 : 0);
        out += "@@ -" + std::to_string(aStart) + "," + std::to_string(aCount) + " +" + std::to_string(bStart) + "," +
               std::to_string(bCount) + " @@\n";
        for (std::size_t q = start; q < stop; ++q)
            appendDiffLine(out, ops[q].kind, ops[q].kind == '+' ? b[ops[q].bi] : a[ops[q].ai], escape);
        k = stop;
    }
    return out;
}

}  // namespace kit
