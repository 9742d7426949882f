#include "kitconfig/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kitconfig/check.h"
#include "kitconfig/platform.h"

namespace kitconfig {

namespace {

// Characters that draw nothing but change how a terminal shows the text
// around them: bidirectional overrides and isolates, zero-width characters,
// line and paragraph separators, the byte order mark.
bool formatCharacter(std::uint32_t cp)
{
    // Invisible, reordering or hiding: zero-width and directional marks,
    // line and paragraph separators, the soft hyphen and the tag
    // characters (which hide text in plain sight).
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) ||
           cp == 0xFEFF || cp == 0x061C || cp == 0x180E || cp == 0xAD || (cp >= 0xE0000 && cp <= 0xE007F);
}

// The length of the valid UTF-8 sequence at `i` (2 to 4) and its code
// point, or 0.
std::size_t utf8At(std::string_view s, std::size_t i, std::uint32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    cp = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    return n;
}

// A backslash in a name is doubled, so that a folder named a\nb (a
// backslash and an n) never prints as one holding a line break does. Where
// it separates the parts of a path (Windows) no name holds one, and it is
// left alone, in names shown and in the names of a diff alike.
constexpr bool kBackslashSeparates = os::kSeparators.find('\\') != std::string_view::npos;

}  // namespace

std::string printable(std::string_view s)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    auto byte = [&](unsigned char v) {
        out.append("\\x");
        out.push_back(hex[v >> 4]);
        out.push_back(hex[v & 15]);
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\\' && !kBackslashSeparates) out.append("\\\\");
        else if (c == '\n') out.append("\\n");
        else if (c == '\r') out.append("\\r");
        else if (c == '\t') out.append("\\t");
        else if (c < 0x20 || c == 0x7F) byte(c);
        else if (c < 0x80) out.push_back(static_cast<char>(c));
        else {
            std::uint32_t cp = 0;
            const std::size_t n = utf8At(s, i, cp);
            if (n == 0) {
                // A byte of 8-bit text: the C1 range (0x9B is CSI on 8-bit
                // terminals) is escaped, Latin-1 letters are kept.
                if (c <= 0x9F || c == 0xAD) byte(c);  // and the soft hyphen
                else out.push_back(static_cast<char>(c));
            } else if (cp <= 0x9F) {
                // C1 controls encoded in UTF-8 drive some terminals as ESC does.
                byte(c);
                byte(static_cast<unsigned char>(s[i + 1]));
                i += 1;
            } else if (formatCharacter(cp)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
                out.append(buf);
                i += n - 1;
            } else {
                out.append(s.substr(i, n));
                i += n - 1;
            }
        }
    }
    return out;
}

std::string fileSwitch(std::string_view configBytes, const KeyInfo& key)
{
    std::string value;
    return settingValue(configBytes, key.key, &value) ? value : std::string();
}

int fileSwitchValue(std::string_view configBytes, const KeyInfo& key) { return fileSwitch(configBytes, key) == "0" ? 0 : 1; }

void applyFileSwitches(std::string_view configBytes, KitFields& fields)
{
    for (const KeyInfo& key : keyTable())
        if (key.kind == ValueKind::Switch) fields.enableSwitch(key).setValue(fileSwitchValue(configBytes, key));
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

// Lines with their own line ends, split where patch splits them: after
// each line feed. A CR before it stays the line's end, so a diff of a CR LF
// file applies to it; a CR anywhere else is part of the line, so a file of
// CR-only or mixed line ends gives a diff that applies too.
std::vector<std::string_view> splitKeepingEnds(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', start)) {
        lines.push_back(text.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void appendDiffLine(std::string& out, char kind, std::string_view line, bool escape)
{
    const bool ended = !line.empty() && line.back() == '\n';
    std::size_t body = line.size() - (ended ? 1 : 0);
    if (ended && body > 0 && line[body - 1] == '\r') --body;
    out.push_back(kind);
    if (escape) out.append(printable(line.substr(0, body)));
    else out.append(line.substr(0, body));
    if (ended) out.append(line.substr(body));
    else out.append("\n\\ No newline at end of file\n");
}

// The name in a diff's header as GNU diff writes it: as it is, or, when it
// holds a character patch would take otherwise (a line break, a control
// character, a quote or a backslash), in double quotes with C escapes,
// which patch reads back. For a terminal, every byte beyond ASCII is
// escaped too once the name is quoted, and a name is quoted whenever
// printable() would change it.
std::string diffName(const std::string& path, bool escape)
{
    const auto special = [&](unsigned char c) { return c < 0x20 || c == 0x7F || c == '"' || (c == '\\' && !kBackslashSeparates); };
    bool quote = std::any_of(path.begin(), path.end(), [&](char c) { return special(static_cast<unsigned char>(c)); });
    if (escape && !quote) quote = printable(path) != path;
    if (!quote) return path;
    std::string out = "\"";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') out.append(1, '\\').push_back(ch);
        else if (c == '\n') out.append("\\n");
        else if (c == '\t') out.append("\\t");
        else if (c == '\r') out.append("\\r");
        else if (c < 0x20 || c == 0x7F || (escape && c >= 0x80)) {
            const char digits[] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
            out.append(digits, sizeof digits);
        } else out.push_back(ch);
    }
    return out + "\"";
}

}  // namespace

namespace {

struct Op {
    char kind;  // ' ', '-', '+'
    std::size_t ai, bi;
};

// The shortest edit script between two line lists (Myers' O(ND) search,
// after the common head and tail are taken off), or false when it takes
// more than `bound` inserted and removed lines.
bool editScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b, std::size_t bound,
                std::vector<Op>& ops)
{
    ops.clear();
    const std::size_t n = a.size(), m = b.size();
    std::size_t head = 0;
    while (head < n && head < m && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) ++tail;
    const long long N = static_cast<long long>(n - head - tail), M = static_cast<long long>(m - head - tail);
    auto same = [&](long long x, long long y) { return a[head + std::size_t(x)] == b[head + std::size_t(y)]; };

    const long long most = std::min<long long>(N + M, static_cast<long long>(bound));
    std::vector<long long> v(std::size_t(2 * most + 3), 0);
    const long long off = most + 1;
    std::vector<std::vector<long long>> trace;  // v[-d..d] after each round d
    long long found = -1;
    for (long long d = 0; d <= most && found < 0; ++d) {
        for (long long k = -d; k <= d; k += 2) {
            long long x = (k == -d || (k != d && v[std::size_t(off + k - 1)] < v[std::size_t(off + k + 1)])) ? v[std::size_t(off + k + 1)]
                                                                                                            : v[std::size_t(off + k - 1)] + 1;
            long long y = x - k;
            while (x < N && y < M && same(x, y)) ++x, ++y;
            v[std::size_t(off + k)] = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    }
    if (found < 0) return false;

    // Back from the end, round by round.
    std::vector<Op> middle;
    long long x = N, y = M;
    for (long long d = found; d > 0; --d) {
        const std::vector<long long>& prev = trace[std::size_t(d - 1)];  // v[-(d-1)..d-1]
        auto at = [&](long long k) { return prev[std::size_t(k + d - 1)]; };
        const long long k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const long long pk = down ? k + 1 : k - 1;
        const long long px = at(pk), py = px - pk;
        while (x > px + (down ? 0 : 1) && y > py + (down ? 1 : 0)) {
            --x, --y;
            middle.push_back({' ', head + std::size_t(x), head + std::size_t(y)});
        }
        if (down) middle.push_back({'+', head + std::size_t(px), head + std::size_t(py)});
        else middle.push_back({'-', head + std::size_t(px), head + std::size_t(py)});
        x = px, y = py;
    }
    while (x > 0 && y > 0) {
        --x, --y;
        middle.push_back({' ', head + std::size_t(x), head + std::size_t(y)});
    }
    ops.reserve(head + middle.size() + tail);
    for (std::size_t i = 0; i < head; ++i) ops.push_back({' ', i, i});
    ops.insert(ops.end(), middle.rbegin(), middle.rend());
    for (std::size_t i = 0; i < tail; ++i) ops.push_back({' ', n - tail + i, m - tail + i});
    return true;
}

}  // namespace

std::string unifiedDiff(const std::string& path, std::string_view before, std::string_view after, bool escape)
{
    const std::vector<std::string_view> a = splitKeepingEnds(before), b = splitKeepingEnds(after);
    std::vector<Op> ops;
    if (!editScript(a, b, kDiffLineBound, ops)) {
        const std::string shown = escape ? printable(path) : path;
        return "the files differ in more than " + std::to_string(kDiffLineBound) + " lines: " + shown + "\n";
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
            const std::string a = diffName("a/" + path, escape), b = diffName("b/" + path, escape);
            // An unquoted name with a space ends in a TAB, as GNU diff writes
            // it, so patch takes the whole name.
            const std::string end = a.front() != '"' && a.find(' ') != std::string::npos ? "\t\n" : "\n";
            out = (before.empty() ? std::string("--- /dev/null\n") : "--- " + a + end) + "+++ " + b + end;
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

}  // namespace kitconfig
