#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "check.h"
#include "fieldreader.h"
#include "kitfolder.h"
#include "walk.h"
#include "writer.h"

namespace kitscli {

namespace {

using kit::KeyInfo;
using kit::ValueKind;

constexpr const char* kUsage =
    "usage: loomwright-kits COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  show DIR...                      print the values the editor shows for each kit\n"
    "                                   folder, selected in turn in a fresh window\n"
    "  check PATH...                    report what the editor would read differently\n"
    "                                   from what each config.txt below PATH seems to say\n"
    "  export PATH... [--format F]      one record per kit folder below PATH, as csv\n"
    "                                   (the default) or json\n"
    "  set KEY=VALUE... -- DIR...       change values in kit folders through the\n"
    "                                   editor's own writer\n"
    "\n"
    "Run 'loomwright-kits COMMAND --help' for one command.\n"
    "example: loomwright-kits check GDB\n";

constexpr const char* kShowHelp =
    "usage: loomwright-kits show DIR...\n"
    "\n"
    "Selects each folder in turn, starting from a fresh window (all fields empty),\n"
    "and after each prints one line per value key: the key, \" = \" and the text\n"
    "the field then shows. Values carry over from one folder to the next, as they\n"
    "do in the editor. A missing folder is an error (exit status 2).\n"
    "\n"
    "example: loomwright-kits show GDB/uni/Club/p1 GDB/uni/Club/g1\n";

constexpr const char* kCheckHelp =
    "usage: loomwright-kits check PATH...\n"
    "\n"
    "Finds every kit folder at or below each PATH and reports, for each config.txt,\n"
    "what the editor would read differently from what the file seems to say, one\n"
    "line per finding as FILE:LINE: message (LINE 0 for a missing key): missing\n"
    "keys, values cut or not held, tightness before tight, keys with capital\n"
    "letters, settings without one blank on each side of '=', keys set twice or\n"
    "first found inside other text, colours that are not six hexadecimal digits,\n"
    "switches that are not 0 or 1. Ends with a summary line.\n"
    "\n"
    "Exit status: 0 nothing found, 1 findings, 2 usage or access error.\n"
    "\n"
    "example: loomwright-kits check GDB\n";

constexpr const char* kExportHelp =
    "usage: loomwright-kits export PATH... [--format csv|json]\n"
    "\n"
    "Writes one record per kit folder at or below each PATH: its path relative to\n"
    "PATH, the 33 values the editor shows after opening that kit alone in a fresh\n"
    "window, and the four switches as the file holds them (empty when it holds\n"
    "none). CSV (RFC 4180, with a header line) is the default; JSON is an array of\n"
    "objects, 8-bit bytes written as Latin-1 escapes.\n"
    "\n"
    "example: loomwright-kits export GDB --format json > kits.json\n";

constexpr const char* kSetHelp =
    "usage: loomwright-kits set [--dry-run] KEY=VALUE... -- DIR...\n"
    "\n"
    "For each kit folder on its own, as if opened alone in a fresh window: reads\n"
    "it, applies the assignments and writes config.txt through the editor's\n"
    "writer and template, replacing the file in one step. A list value must be\n"
    "one of the key's entries, a colour six hexadecimal digits, a switch 0 or 1;\n"
    "anything else stops before any file is written. Switches keep the values the\n"
    "file holds (1 when it holds none) unless assigned. --dry-run prints, per\n"
    "folder, the lines that would change and writes nothing.\n"
    "\n"
    "example: loomwright-kits set collar=5 name.enable=0 -- GDB/uni/Club/p1 GDB/uni/Club/g1\n";

bool wantsHelp(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

void writeBytes(std::ostream& out, std::string_view s) { out.write(s.data(), static_cast<std::streamsize>(s.size())); }

// The folder of this executable, where the editor's Temp folder lies too.
std::string programFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// ---- show

int runShow(const std::vector<std::string>& dirs, std::ostream& out, std::ostream& err)
{
    if (wantsHelp(dirs)) {
        out << kShowHelp;
        return 0;
    }
    if (dirs.empty()) {
        err << "loomwright-kits show: no folder given (see 'loomwright-kits show --help')\n";
        return 2;
    }
    for (const std::string& d : dirs) {
        if (d.size() > 1 && d[0] == '-') {
            err << "loomwright-kits show: unknown option '" << d << "' (see 'loomwright-kits show --help')\n";
            return 2;
        }
    }
    kit::MemoryKit fields;
    kit::KitReaderState state;
    int status = 0;
    std::string text;
    for (const std::string& dir : dirs) {
        if (!isFolder(dir)) {
            err << "loomwright-kits show: " << dir << ": no such folder\n";
            status = 2;
            continue;
        }
        kit::SelectKitFolder(dir, state, fields);
        text.clear();
        for (const KeyInfo& key : kit::keyTable()) {
            if (key.kind == ValueKind::Switch) continue;
            text.append(key.key).append(" = ").append(fields.valueText(key)).push_back('\n');
        }
        writeBytes(out, text);
    }
    return status;
}

// ---- options shared by the walking commands

struct Paths {
    std::vector<std::string> paths;
    std::string format = "csv";
    bool ok = true;
};

Paths parsePaths(const char* command, const std::vector<std::string>& args, bool takesFormat, std::ostream& err)
{
    Paths p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (takesFormat && (a == "--format" || a.rfind("--format=", 0) == 0)) {
            std::string f;
            if (a == "--format") {
                if (i + 1 >= args.size()) {
                    err << "loomwright-kits " << command << ": --format needs csv or json\n";
                    p.ok = false;
                    return p;
                }
                f = args[++i];
            } else {
                f = a.substr(9);
            }
            if (f != "csv" && f != "json") {
                err << "loomwright-kits " << command << ": unknown format '" << f << "' (csv or json)\n";
                p.ok = false;
                return p;
            }
            p.format = f;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "loomwright-kits " << command << ": unknown option '" << a << "' (see 'loomwright-kits " << command
                << " --help')\n";
            p.ok = false;
            return p;
        } else {
            p.paths.push_back(a);
        }
    }
    if (p.paths.empty()) {
        err << "loomwright-kits " << command << ": no path given (see 'loomwright-kits " << command << " --help')\n";
        p.ok = false;
    }
    return p;
}

std::size_t totalKits(const std::vector<std::string>& paths)
{
    if (!Progress::wanted()) return 0;
    std::size_t n = 0;
    for (const std::string& p : paths) n += countKitFolders(p);
    return n;
}

// Runs `kit` for every kit folder below each path, with the progress line;
// folders that cannot be read are reported and skipped. Returns false when
// anything could not be read.
bool forEachKit(const char* command, const std::vector<std::string>& paths,
                const std::function<void(const KitFolder&)>& kit, std::ostream& err)
{
    bool allRead = true;
    Progress progress(command, totalKits(paths));
    for (const std::string& root : paths) {
        const bool ok = walkKitFolders(
            root,
            [&](const KitFolder& k) {
                progress.step();
                kit(k);
            },
            [&](const std::string& dir) {
                err << "loomwright-kits " << command << ": " << dir << ": cannot be read\n";
                allRead = false;
            });
        if (!ok) {
            err << "loomwright-kits " << command << ": " << root << ": no such folder\n";
            allRead = false;
        }
    }
    return allRead;
}

// ---- check

int runCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (wantsHelp(args)) {
        out << kCheckHelp;
        return 0;
    }
    const Paths p = parsePaths("check", args, false, err);
    if (!p.ok) return 2;

    std::size_t kits = 0, files = 0, findings = 0;
    bool accessError = false;
    std::string text;
    const bool allRead = forEachKit("check", p.paths, [&](const KitFolder& k) {
        ++kits;
        if (k.listing.find("config.txt") == std::string::npos) return;
        const std::string file = kit::joinPath(k.path, "config.txt");
        std::string bytes;
        if (!kit::readWholeFile(file, bytes)) {
            if (isFolder(file) || ::access(file.c_str(), F_OK) != 0) return;  // only a longer name holds it
            err << "loomwright-kits check: " << file << ": cannot be read\n";
            accessError = true;
            return;
        }
        ++files;
        text.clear();
        for (const Finding& f : checkConfig(bytes)) {
            ++findings;
            text.append(file).append(":").append(std::to_string(f.line)).append(": ").append(f.message).push_back('\n');
        }
        writeBytes(out, text);
    }, err);
    accessError = accessError || !allRead;
    out << "check: " << kits << (kits == 1 ? " kit, " : " kits, ") << files << (files == 1 ? " file, " : " files, ")
        << findings << (findings == 1 ? " finding" : " findings") << "\n";
    if (accessError) return 2;
    return findings > 0 ? 1 : 0;
}

// ---- export

void csvField(std::string& out, std::string_view v)
{
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(v);
        return;
    }
    out.push_back('"');
    for (char c : v) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void jsonString(std::string& out, std::string_view v)
{
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c >= 0x7f) {
            // Control characters and 8-bit bytes as Latin-1 code points.
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    out.push_back('"');
}

// The switches as the file holds them: "0", "1", what else it says, or empty.
std::string fileSwitch(const std::string& folder, const std::string& listing, const KeyInfo& key)
{
    if (listing.find("config.txt") == std::string::npos) return {};
    std::string bytes, value;
    if (!kit::readWholeFile(kit::joinPath(folder, "config.txt"), bytes)) return {};
    return settingValue(bytes, key.key, &value) ? value : std::string();
}

int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (wantsHelp(args)) {
        out << kExportHelp;
        return 0;
    }
    const Paths p = parsePaths("export", args, true, err);
    if (!p.ok) return 2;
    const bool json = p.format == "json";

    std::string record;
    if (json) {
        out << "[";
    } else {
        record = "path";
        for (const KeyInfo& k : kit::keyTable()) record.append(",").append(k.key);
        record.append("\r\n");
        writeBytes(out, record);
    }
    bool first = true;
    const bool allRead = forEachKit("export", p.paths, [&](const KitFolder& k) {
        kit::MemoryKit window;  // each kit opened alone in a fresh window
        kit::KitReaderState state;
        kit::SelectKitFolder(k.path, state, window);
        auto value = [&](const KeyInfo& key) {
            return key.kind == ValueKind::Switch ? fileSwitch(k.path, k.listing, key) : window.valueText(key);
        };
        record.clear();
        if (json) {
            record.append(first ? "\n  {" : ",\n  {").append("\"path\": ");
            jsonString(record, k.relative);
            for (const KeyInfo& key : kit::keyTable()) {
                record.append(", ");
                jsonString(record, key.key);
                record.append(": ");
                jsonString(record, value(key));
            }
            record.append("}");
        } else {
            csvField(record, k.relative);
            for (const KeyInfo& key : kit::keyTable()) {
                record.push_back(',');
                csvField(record, value(key));
            }
            record.append("\r\n");
        }
        first = false;
        writeBytes(out, record);
    }, err);
    if (json) out << (first ? "]\n" : "\n]\n");
    return allRead ? 0 : 2;
}

// ---- set

struct Assignment {
    const KeyInfo* key;
    std::string value;
};

std::string allowedValues(const KeyInfo& key)
{
    switch (key.kind) {
    case ValueKind::List: return "one of 0 to " + std::to_string(key.listMax);
    case ValueKind::Colour: return "six hexadecimal digits, such as C01C28";
    case ValueKind::Switch: return "0 or 1";
    }
    return {};
}

bool validValue(const KeyInfo& key, const std::string& v)
{
    switch (key.kind) {
    case ValueKind::List: return key.isEntry(v);
    case ValueKind::Colour:
        return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    case ValueKind::Switch: return v == "0" || v == "1";
    }
    return false;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

int runSet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (wantsHelp(args)) {
        out << kSetHelp;
        return 0;
    }
    std::vector<Assignment> assignments;
    std::vector<std::string> dirs;
    bool dryRun = false, afterDashes = false;
    for (const std::string& a : args) {
        if (afterDashes) {
            dirs.push_back(a);
        } else if (a == "--") {
            afterDashes = true;
        } else if (a == "--dry-run") {
            dryRun = true;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "loomwright-kits set: unknown option '" << a << "' (see 'loomwright-kits set --help')\n";
            return 2;
        } else {
            const std::size_t eq = a.find('=');
            const KeyInfo* key = eq == std::string::npos ? nullptr : kit::findKey(a.substr(0, eq));
            if (!key) {
                err << "loomwright-kits set: '" << a << "' is no KEY=VALUE of a known key (see 'loomwright-kits set --help')\n";
                return 2;
            }
            const std::string value = a.substr(eq + 1);
            if (!validValue(*key, value)) {
                err << "loomwright-kits set: " << key->key << ": '" << value << "' is not allowed; allowed: "
                    << allowedValues(*key) << "\n";
                return 2;
            }
            assignments.push_back({key, value});
        }
    }
    if (assignments.empty() || dirs.empty()) {
        err << "loomwright-kits set: needs KEY=VALUE... -- DIR... (see 'loomwright-kits set --help')\n";
        return 2;
    }
    const std::string templatePath = programFolder() + "/Temp/config.txt";
    std::string templateBytes;
    if (!kit::readWholeFile(templatePath, templateBytes)) {
        err << "loomwright-kits set: cannot read the template " << templatePath << "\n";
        return 2;
    }

    int status = 0;
    Progress progress("set", Progress::wanted() ? dirs.size() : 0);
    for (const std::string& dir : dirs) {
        progress.step();
        if (!isFolder(dir)) {
            err << "loomwright-kits set: " << dir << ": no such folder\n";
            status = 2;
            continue;
        }
        kit::MemoryKit window;
        kit::KitReaderState state;
        if (kit::SelectKitFolder(dir, state, window) == kit::KitFolderKind::NoKit) {
            err << "loomwright-kits set: " << dir << ": not a kit folder (no config.txt, kit.png, kit.dds or back.png)\n";
            status = 2;
            continue;
        }
        for (const KeyInfo& key : kit::keyTable()) {
            if (key.kind != ValueKind::Switch) continue;
            const std::string held = fileSwitch(dir, state.listing, key);
            window.switchAt(key).setValue(held == "0" ? 0 : 1);
        }
        for (const Assignment& a : assignments) {
            if (a.key->kind == ValueKind::List) window.list(*a.key).setText(a.value);
            else if (a.key->kind == ValueKind::Colour) window.colour(*a.key).setText(a.value);
            else window.switchAt(*a.key).setValue(a.value == "1" ? 1 : 0);
        }
        const std::string file = kit::joinPath(dir, "config.txt");
        if (dryRun) {
            std::string old;
            kit::readWholeFile(file, old);
            const std::string text =
                kit::composeConfig(templateBytes, [&](const KeyInfo& k) { return kit::savedValueText(window, k); });
            const std::vector<std::string> before = linesOf(old), after = linesOf(text);
            const std::multiset<std::string> beforeSet(before.begin(), before.end()), afterSet(after.begin(), after.end());
            std::string report = file + "\n";
            for (const std::string& l : before)
                if (!afterSet.count(l)) report.append("-").append(l).push_back('\n');
            for (const std::string& l : after)
                if (!beforeSet.count(l)) report.append("+").append(l).push_back('\n');
            writeBytes(out, report);
            continue;
        }
        const kit::SaveResult r = kit::SaveKitConfig(templatePath, dir, window);
        if (!r) {
            err << "loomwright-kits set: " << file << ": not written: " << r.message << "\n";
            status = 2;
        }
    }
    return status;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (command == "show") return runShow(rest, out, err);
    if (command == "check") return runCheck(rest, out, err);
    if (command == "export") return runExport(rest, out, err);
    if (command == "set") return runSet(rest, out, err);
    err << "loomwright-kits: unknown command '" << command << "' (see 'loomwright-kits --help')\n";
    return 2;
}

}  // namespace kitscli
