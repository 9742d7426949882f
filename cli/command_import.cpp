// loomwright-kits import: the records that export wrote (and a spreadsheet
// edited) applied back to the kit folders.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <istream>
#include <iterator>
#include <map>
#include <set>

#include "cli/common.h"
#include "kitconfig/batch.h"
#include "kitconfig/fieldreader.h"
#include "cli/formats.h"
#include "kitconfig/history.h"
#include "kitconfig/platform.h"
#include "kitconfig/writer.h"

namespace cli {

namespace {

// The format of an import without --format: by the file's name ending in
// .json or .csv, else (standard input, another name) by its first byte
// that is no blank, past a byte order mark: '[' or '{' opens JSON, as no
// CSV header starts with either.
std::string formatOf(const std::string& file, std::string_view text)
{
    auto endsWith = [&](std::string_view tail) {
        if (file.size() < tail.size()) return false;
        for (std::size_t i = 0; i < tail.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(file[file.size() - tail.size() + i])) != tail[i]) return false;
        return true;
    };
    if (endsWith(".json")) return "json";
    if (endsWith(".csv")) return "csv";
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (text[first] == '[' || text[first] == '{') ? "json" : "csv";
}

// A key and its value as the record gives it; once checked, as the kit
// should hold it.
using Cell = kitconfig::KeyValue;

struct Record {
    static constexpr std::size_t kHeader = std::size_t(-1);
    std::size_t index = 0;  // 0 for the first record, 1 for the next, ...; kHeader for the CSV header
    std::size_t line = 0;
    std::string path;  // relative to GDB, as the file gives it
    bool pathAsText = true;  // false for a CSV cell a spreadsheet may have read as a number
    std::vector<Cell> cells;
};

// A kit the import changes.
struct Plan {
    std::size_t line;
    std::string place;  // where the record is, for a refusal ("12", or "1 (record 3, team/k)" in JSON)
    std::string folder;
    std::vector<Cell> changed;  // the cells that change the kit, checked
    kitconfig::KitTransaction kit;  // the folder, opened once below GDB
};

// What a spreadsheet shows for a colour it took for a number: "001E05" is
// 1E+05, so 100000 or 1.00E+05; "000000" is 0. Empty for a colour that is
// no number.
std::vector<std::string> spreadsheetForms(const std::string& colour)
{
    std::vector<std::string> forms;
    if (colour.size() != 6) return forms;
    const std::size_t e = colour.find_first_of("Ee");
    const std::string mantissa = colour.substr(0, e), exponent = e == std::string::npos ? "0" : colour.substr(e + 1);
    auto digits = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(mantissa) || !digits(exponent)) return forms;
    const double value = std::stod(mantissa) * std::pow(10.0, std::stod(exponent));
    if (!std::isfinite(value)) return forms;
    char buf[64];
    if (value < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", value);
        forms.emplace_back(buf);
        forms.push_back(std::string(buf) + ".0");
    }
    // Scientific, as spreadsheets show large numbers: 1.00E+05, 1.2E+05, 1E+05.
    std::snprintf(buf, sizeof buf, "%.2E", value);
    std::string sci = buf;
    forms.push_back(sci);
    const std::size_t ePos = sci.find('E');
    std::string m = sci.substr(0, ePos);
    while (m.find('.') != std::string::npos && (m.back() == '0' || m.back() == '.')) m.pop_back();
    forms.push_back(m + sci.substr(ePos));
    return forms;
}

// Whether a spreadsheet writes a value it read in this form: a number as
// 7, -1.5, 1E+05 or 1.00E+05 (never 007 or 1.50), a truth value as TRUE or
// FALSE, a date or a time in any form (they differ with the locale).
bool spreadsheetWrites(std::string_view cell)
{
    long double value = 0;
    switch (spreadsheetReading(cell, &value)) {
    case CellReading::Text: return false;
    case CellReading::Date: return true;
    case CellReading::Truth: return cell == "TRUE" || cell == "FALSE";
    case CellReading::Number: break;
    }
    if (!numberValue(cell, value)) return false;  // 1,000 and $5 are written as 1000 and 5
    std::string_view digits = cell;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const std::size_t e = digits.find_first_of("Ee");
    if (e != std::string_view::npos) return digits.substr(e, 2) == "E+" || digits.substr(e, 2) == "E-";
    const std::size_t point = digits.find('.');
    if (digits.size() > 1 && digits[0] == '0' && point != 1) return false;  // a leading zero
    return point == std::string_view::npos || (digits.back() != '0' && digits.back() != '.');
}

std::string readingName(CellReading r)
{
    return r == CellReading::Date ? "a date" : r == CellReading::Truth ? "a truth value" : "a number";
}

// Up to `most` names, joined by commas, and how many more there are.
std::string joined(const std::vector<std::string>& names, std::size_t most)
{
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < most; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > most) out += " and " + std::to_string(names.size() - most) + " more";
    return out;
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// A path below GDB: relative, with no ".." to climb out of it.
bool safeRelative(const std::string& p)
{
    if (p.empty() || kitconfig::os::kSeparators.find(p[0]) != std::string_view::npos) return false;
    if (p.size() > 1 && p[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find_first_of(kitconfig::os::kSeparators, start);
        if (end == std::string::npos) end = p.size();
        if (p.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::string normalisedRelative(const std::string& p)
{
    std::string out;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find_first_of(kitconfig::os::kSeparators, start);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(start, end - start);
        if (!part.empty() && part != ".") out.append(out.empty() ? "" : "/").append(part);
        start = end + 1;
    }
    return out.empty() ? "." : out;
}

bool readInput(const std::string& file, std::istream& in, std::string& text, std::string* why)
{
    constexpr std::size_t kLimit = kImportLimit;
    if (file == "-") {
        if (readBounded(in, kLimit, text)) return true;
        text.clear();
        *why = "too large (more than " + std::to_string(kLimit >> 20) + " MiB)";
        return false;
    }
    const kitconfig::Outcome r = kitconfig::os::readFile(file, kLimit, text);
    if (!r) *why = r.cause;
    return static_cast<bool>(r);
}

// The current value of a key as the kit holds it: what a fresh window shows
// for lists and colours, what the file holds for switches.
std::string heldValue(kitconfig::MemoryKit& window, const kitconfig::KitReaderState& state, const kitconfig::KeyInfo& key)
{
    return key.kind == kitconfig::ValueKind::Switch ? fileSwitch(state.configBytes, key) : window.valueText(key);
}

bool sameValue(const kitconfig::KeyInfo& key, const std::string& a, const std::string& b)
{
    if (key.kind != kitconfig::ValueKind::Colour) return a == b;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// One record's place in the first pass: its normalised path's hash and its
// index, 16 bytes however long the path.
struct PathMark {
    std::uint64_t hash;
    std::uint32_t check;  // a second, independent hash of the same path
    std::uint32_t index;
    static PathMark of(std::string_view path, std::size_t index)
    {
        std::uint32_t fnv = 2166136261u;
        for (const char c : path) fnv = (fnv ^ static_cast<unsigned char>(c)) * 16777619u;
        return {std::hash<std::string_view>()(path), fnv, static_cast<std::uint32_t>(index)};
    }
    bool sameHash(const PathMark& o) const { return hash == o.hash && check == o.check; }
    bool operator<(const PathMark& o) const
    {
        return hash != o.hash ? hash < o.hash : check != o.check ? check < o.check : index < o.index;
    }
};

using Refuse = std::function<void(const Record&, const std::string&)>;

// The records of an import file, CSV or JSON, read one at a time from its
// text, each with its path and the cells that name keys.
class RecordSource {
public:
    RecordSource(std::string_view text, bool json) : text_(text), json_(json) {}

    // CSV: reads the header and reports its problems once, at line 1.
    // False with "LINE: why" when the file is no CSV at all.
    bool checkHeader(const Refuse& refuse, std::string* error)
    {
        if (json_) return true;
        // A spreadsheet set to another separator: said once, plainly,
        // whether it quoted its cells or not.
        if (const char sep = otherSeparator(text_)) {
            *error = ":1: this file separates its cells with '" + std::string(sep == '\t' ? "TAB" : ";") +
                     "': save it comma-separated";
            return false;
        }
        bool any = false;
        std::string why;
        const bool ok = parseCsv(text_, [&](CsvRecord& rec) {
            header_ = std::move(rec.fields);
            any = true;
            return false;
        }, &why);
        if (!ok) {
            *error = ": not CSV as export writes it: " + why;
            return false;
        }
        if (!any) {
            *error = ": no header line";
            return false;
        }
        std::set<std::string> seen;
        bool headerPath = false;
        Record header;
        header.index = Record::kHeader;
        header.line = 1;
        for (const std::string& name : header_) {
            if (!seen.insert(name).second) refuse(header, "column '" + name + "' comes twice");
            else if (name == "path") headerPath = true;
            else if (!kitconfig::findKey(name)) refuse(header, "'" + name + "' is no key (see 'loomwright-kits keys')");
        }
        if (!headerPath) refuse(header, "the header has no 'path' column");
        return true;
    }

    // Calls `each` for every record (the CSV header left out, rows left all
    // empty skipped); problems inside a record go to `refuse`. False with
    // the cause when the text breaks off as CSV or JSON.
    // With `pathsOnly`, a record's cells are left out.
    bool forEach(const Refuse& refuse, const std::function<bool(Record&)>& each, std::string* error,
                 bool pathsOnly = false) const
    {
        Record rec;
        std::size_t next = 0;
        std::vector<std::pair<std::string, std::string>> columns;
        if (json_) {
            return parseJsonRecords(text_, [&](JsonRecord& o) {
                rec.index = next++;
                rec.line = o.line;
                rec.pathAsText = true;
                // The path first, so every refusal of the record can name it.
                rec.path.clear();
                for (const auto& [name, value] : o.members)
                    if (name == "path") {
                        rec.path = value;
                        break;
                    }
                columns.clear();
                // Values are 8-bit text in the kit files: each character up
                // to U+00FF is its byte, anything above cannot be written.
                for (auto& [name, value] : o.members) {
                    std::string bytes;
                    if (name == "path") bytes = std::move(value);
                    else if (!latin1Of(value, bytes)) {
                        refuse(rec, "'" + name + "': a character above U+00FF, which a kit file cannot hold");
                        continue;
                    }
                    columns.emplace_back(std::move(name), std::move(bytes));
                }
                build(rec, columns, refuse);
                return each(rec);
            }, error);
        }
        // The header's columns once: which holds the path, which key each
        // other one names (its problems were said at line 1).
        std::size_t pathColumn = header_.size();
        std::vector<const kitconfig::KeyInfo*> keys(header_.size(), nullptr);
        for (std::size_t c = 0; c < header_.size(); ++c) {
            if (header_[c] == "path" && pathColumn == header_.size()) pathColumn = c;
            else keys[c] = kitconfig::findKey(header_[c]);
        }
        bool first = true;
        return parseCsv(text_, [&](CsvRecord& row) {
            if (first) {
                first = false;
                return true;
            }
            rec.line = row.line;
            // A row emptied in the spreadsheet is no record.
            if (std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& f) { return f.empty(); })) return true;
            if (row.fields.size() != header_.size()) {
                refuse(rec, std::to_string(row.fields.size()) + " fields where the header has " +
                                     std::to_string(header_.size()));
                return true;
            }
            rec.index = next++;
            rec.path.clear();
            rec.pathAsText = false;
            rec.cells.clear();
            bool guarded = false;
            for (std::size_t c = 0; c < header_.size(); ++c) {
                std::string& field = row.fields[c];
                if (field.empty() || (pathsOnly && c != pathColumn)) continue;
                if (field.find('\0') != std::string::npos) {
                    refuse(rec, "'" + header_[c] + "' holds a NUL byte");
                    continue;
                }
                if (c == pathColumn) rec.path = unguardedCsvPath(field, &guarded), rec.pathAsText = guarded;
                else if (keys[c])
                    rec.cells.push_back({keys[c], keys[c]->kind == kitconfig::ValueKind::Colour ? unguardedCsvPath(field, nullptr)
                                                                                                 : unguardedCsvField(field)});
            }
            return each(rec);
        }, error);
    }

private:
    static void build(Record& rec, std::vector<std::pair<std::string, std::string>>& columns, const Refuse& refuse)
    {
        rec.path.clear();
        rec.cells.clear();
        bool havePath = false;
        std::set<std::string_view> seen;
        for (auto& [name, value] : columns) {
            if (!seen.insert(name).second) {
                refuse(rec, "key '" + name + "' comes twice in the record");
                continue;
            }
            if (value.find('\0') != std::string::npos) {
                refuse(rec, "'" + name + "' holds a NUL byte");
                continue;
            }
            if (name == "path") {
                rec.path = std::move(value);
                havePath = true;
                continue;
            }
            const kitconfig::KeyInfo* key = kitconfig::findKey(name);
            if (!key) {
                refuse(rec, "'" + name + "' is no key (see 'loomwright-kits keys')");
                continue;
            }
            if (value.empty()) continue;  // no change
            // Checked against the kit once it is read: a cell that holds
            // what the kit holds is no change, whatever it holds.
            rec.cells.push_back({key, std::move(value)});
        }
        if (!havePath) refuse(rec, "the record has no 'path'");
    }

    std::string_view text_;
    bool json_;
    std::vector<std::string> header_;
};

// One import, in its three steps: reading the file's records, planning
// what changes in each kit they name, and writing those changes as one run.
class Import {
public:
    Import(const Args& a, Io& io) : a(a), io(io), gdb(a.into) {}

    // The file read, its header and its paths checked; kUsage or kFailed
    // when it is wrong, kDone to go on.
    int read()
    {
        const std::vector<std::string> files = a.operands();
        if (files.size() != 1 || a.into.empty()) {
            complain(io.err, "import", "needs --into GDB and one FILE (see 'loomwright-kits import --help')");
            return kUsage;
        }
        file = files.front();
        if (!folderReachable("import", gdb, io.err)) return kFailed;
        // A write killed earlier is rolled back before any kit is read.
        if (!a.dryRun) recoverInterrupted("import", io.err, a.waitMs);
        std::string why;
        if (!readInput(file, io.in, text, &why)) {
            complain(io.err, "import", file + ": cannot be read: " + why);
            return kFailed;
        }
        format = a.format.empty() ? formatOf(file, text) : a.format;

        where = file == "-" ? std::string("<stdin>") : file;
        // A NUL byte is no text a spreadsheet or export writes (a binary file,
        // or one saved as UTF-16): refused at its line, before anything else.
        if (const std::size_t nul = text.find('\0'); nul != std::string::npos && format != "json") {
            const std::size_t line = 1 + std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(nul), '\n'));
            complain(io.err, "import", where + ":" + std::to_string(line) +
                                           ": a NUL byte (is this a binary file, or one saved as UTF-16?); nothing was written");
            return kFailed;
        }
        source.emplace(text, format == "json");
        std::string parseError;
        if (!source->checkHeader(refuser(), &parseError)) {
            complain(io.err, "import", where + parseError);
            return kFailed;
        }
        if (refused) {
            complain(io.err, "import", "nothing was written");
            return kFailed;
        }

        // The records are read twice from the text, never held all at once (a
        // long file stays small in memory): first for the paths alone, to find
        // those that come twice, then to check each record against its kit.
        // (Grown as records come, never reserved from the text's lines or
        // brackets: a file of nothing else would take that memory for none.)
        std::vector<PathMark> marks;
        auto ignore = [](const Record&, const std::string&) {};
        std::size_t lastLine = 0;
        if (!source->forEach(ignore, [&](Record& rec) {
                // Lines holding more than one record (JSON written on one
                // line): their refusals name the record's number too.
                if (rec.index > 0 && rec.line == lastLine && sharedLines.size() < kShownRefusals) sharedLines.insert(rec.line);
                lastLine = rec.line;
                if (safeRelative(rec.path)) marks.push_back(PathMark::of(kitconfig::os::nameKey(normalisedRelative(rec.path)), rec.index));
                return true;
            }, &parseError, true)) {
            complain(io.err, "import", where + ": not " + std::string(format == "json" ? "JSON" : "CSV") +
                                           " as export writes it: " + parseError);
            return kFailed;
        }
        // Records whose path may have come before: record -> the record it came
        // in first. The paths themselves are compared below, so two paths that
        // only share their hash are never taken for one.
        std::sort(marks.begin(), marks.end());
        for (std::size_t i = 1; i < marks.size(); ++i)
            if (marks[i].sameHash(marks[i - 1])) {
                std::size_t first = i - 1;
                while (first > 0 && marks[first].sameHash(marks[first - 1])) --first;
                repeats[marks[i].index] = marks[first].index;
                firsts[marks[first].index];
            }
        std::vector<PathMark>().swap(marks);

        return kDone;
    }

    // Every record checked against its kit: each kit that changes is kept,
    // its folder open (or parked), with what changes in it. False when a
    // record is refused: nothing is written then.
    bool plan()
    {
        // Every path a kit folder below GDB, each once, each readable, none a
        // link or below one: a path in a file never leads a write outside GDB.
        // Only the kits that change are kept, with their folders open.
        kitconfig::os::raiseOpenFileLimit();
        if (const kitconfig::Outcome opened = gdbFolder.open(gdb); !opened) {
            complain(io.err, "import", gdb + ": " + opened.cause);
            return false;
        }
        std::string parseError;
        (void)source->forEach(refuser(), [&](Record& rec) {
            if (rec.path.empty() && refused) return true;
            if (!safeRelative(rec.path)) {
                refuse(rec, "'" + rec.path + "' is no path below " + gdb);
                return true;
            }
            const std::string rel = normalisedRelative(rec.path);
            // On Windows uni/a and UNI\A are one folder.
            const std::string relKey = kitconfig::os::nameKey(rel);
            if (const auto first = firsts.find(rec.index); first != firsts.end()) first->second = {rec.line, relKey};
            if (const auto again = repeats.find(rec.index); again != repeats.end()) {
                if (const First& first = firsts[again->second]; first.path == relKey) {
                    const bool sharedLine = format == "json" && sharedLines.count(first.line);
                    refuse(rec, "'" + rec.path + "' comes twice (first on line " + std::to_string(first.line) +
                                    (sharedLine ? ", record " + std::to_string(again->second + 1) : std::string()) + ")");
                    return true;
                }
            }
            const std::string folder = rel == "." ? gdb : kitconfig::joinPath(gdb, rel);
            Plan plan{rec.line, placeOf(rec), folder, {}, {}};
            kitconfig::Outcome opened = plan.kit.openBelow(gdbFolder, rel == "." ? std::string() : rel, folder);
            // A name export wrote from 8-bit bytes that are no UTF-8 comes back
            // as the characters of the same values: those bytes name the folder.
            std::string bytes;
            if (opened.code == kitconfig::Outcome::Missing && format == "json" && latin1Of(rel, bytes) && bytes != rel) {
                kitconfig::KitTransaction again;
                if (again.openBelow(gdbFolder, bytes, kitconfig::joinPath(gdb, bytes))) {
                    plan.kit = std::move(again);
                    plan.folder = kitconfig::joinPath(gdb, bytes);
                    opened = kitconfig::Outcome::done();
                }
            }
            // A folder name a spreadsheet read as a number, a date or a truth
            // value comes back in the form it writes such a value (007 as 7,
            // 1E5 as 100000, true as TRUE): never taken for another folder,
            // and named for what it probably was.
            if (!rec.pathAsText && spreadsheetWrites(rel)) {
                const std::vector<std::string> twins = spreadsheetTwins(rel);
                const std::string asText = "format the path column as text (export writes such names behind an apostrophe)";
                if (opened.code == kitconfig::Outcome::Missing) {
                    std::string made = "a spreadsheet probably made " + rel + " of ";
                    if (twins.size() == 1) made += "the folder " + twins.front();
                    else if (!twins.empty()) made += "one of the folders " + joined(twins, 5);
                    else made = "the cell reads as " + readingName(spreadsheetReading(rel)) + ", which a spreadsheet may have made of a folder name";
                    refuse(rec, folder + ": " + opened.cause + "; " + made + "; " + asText);
                    return true;
                }
                if (!twins.empty()) {
                    refuse(rec, folder + ": folders " + rel + " and " + joined(twins, 5) +
                                    " read as the same value, so a spreadsheet may have turned one into the other; "
                                    "write the cell as '" + rel + " to mean this folder");
                    return true;
                }
            }
            if (!opened) {
                std::string message = folder + ": " + opened.cause;
                if (opened.code == kitconfig::Outcome::Missing && (!isValidUtf8(rel) || rel.find("\xEF\xBF\xBD") != std::string::npos))
                    message += " (the file may not be UTF-8: a spreadsheet saving as Latin-1 or Windows-1252 changes the "
                               "folder names; save it as UTF-8)";
                else if (opened.code == kitconfig::Outcome::Missing && format != "json" && latin1Of(rel, bytes) && bytes != rel &&
                         isValidUtf8(bytes) && kitconfig::KitTransaction().openBelow(gdbFolder, bytes, kitconfig::joinPath(gdb, bytes)))
                    // UTF-8 read as Latin-1 and saved as UTF-8 again: each
                    // accented letter became two (é as Ã©).
                    message += " (the spreadsheet read the file as Latin-1 and saved it as UTF-8: it probably means " + bytes +
                               "; open the file as UTF-8)";
                refuse(rec, message);
                return true;
            }
            kitconfig::KitFolderKind kind{};
            kitconfig::MemoryKit window;
            kitconfig::KitReaderState state;
            const kitconfig::Outcome read = plan.kit.read(state, window, &kind);
            if (kind == kitconfig::KitFolderKind::NoKit && read) {
                refuse(rec, folder + ": not a kit folder (no config.txt, kit.png, kit.dds or back.png)");
                return true;
            }
            if (!read) {
                refuse(rec, plan.kit.configPath() + ": " + read.cause);
                return true;
            }
            ++kitsRead;
            bool cellRefused = false;
            for (const Cell& c : rec.cells) {
                const std::string held = heldValue(window, state, *c.key);
                if (sameValue(*c.key, held, c.value)) continue;
                // A cell that is, as a number, what the kit holds is what a
                // spreadsheet made of it: no change for a list or a switch,
                // refused for anything else.
                long double heldNumber = 0, cellNumber = 0;
                const bool sameNumber = numberValue(held, heldNumber) && numberValue(c.value, cellNumber) && heldNumber == cellNumber;
                if (sameNumber && c.key->kind != kitconfig::ValueKind::Colour) continue;
                if (c.key->kind == kitconfig::ValueKind::Colour) {
                    bool bent = sameNumber;
                    for (const std::string& form : spreadsheetForms(held)) bent = bent || sameText(form, c.value);
                    if (bent) {
                        refuse(rec, std::string(c.key->key) + ": the spreadsheet turned " + held + " into " + c.value +
                                             "; format the colour columns as text");
                        cellRefused = true;
                        continue;
                    }
                }
                std::string normalised, message;
                if (!normaliseValue(*c.key, c.value, normalised, &message)) {
                    refuse(rec, message);
                    cellRefused = true;
                    continue;
                }
                if (!sameValue(*c.key, held, normalised)) plan.changed.push_back({c.key, normalised});
            }
            if (!cellRefused && !plan.changed.empty() && !state.configRead && !a.create) {
                refuse(rec, folder + ": " + kNoConfigCreate);
                cellRefused = true;
            }
            // A kit that stays as it is needs nothing more: its folder closes.
            // Beyond what fits in the open files, one that changes holds no
            // folder open until it is written.
            if (!kitconfig::holdKitsOpen(plans.size() + 1)) plan.kit.park();
            if (!cellRefused && !plan.changed.empty() && !refused) plans.push_back(std::move(plan));
            return true;
        }, &parseError);
        // One folder reached by two paths (a bind mount) is one kit: written
        // once, so two records cannot both change it.
        {
            std::vector<kitconfig::KitTransaction*> kits;
            for (Plan& plan : plans) kits.push_back(&plan.kit);
            const std::vector<std::size_t> first = kitconfig::firstOfSameFolder(kits);
            for (std::size_t i = 0; i < plans.size(); ++i)
                if (first[i] != i)
                    refuseAt(plans[i].place, plans[i].folder + ": the same folder as " + plans[first[i]].folder + " (line " +
                                                 plans[first[i]].place + ")");
        }
        if (refused) {
            complain(io.err, "import", "nothing was written");
            return false;
        }

        return true;
    }

    // The kits that change, written as one run (or their diffs printed).
    int write()
    {
        const std::string tmpl = templatePath();
        std::string templateBytes;
        if (const kitconfig::Outcome o = plans.empty() ? kitconfig::Outcome::done() : kitconfig::readTemplate(tmpl, templateBytes); !o) {
            complain(io.err, "import", kitconfig::templateProblem(tmpl, o));
            return kFailed;
        }
        // The kit's values as just read with the record's changes, as the new
        // file's text.
        std::size_t fromTemplate = 0, created = 0;
        auto applied = [&](const Plan& plan, const kitconfig::KitReaderState& state) {
            if (!state.configRead) ++created;
            return editedText("import", templateBytes, state, plan.changed, a, plan.kit.configPath(), io.err, &fromTemplate);
        };
        const std::size_t changed = plans.size(), unchanged = kitsRead - plans.size();
        // The summary is no data: standard error, as every command's.
        auto summary = [&](const char* verb) {
            io.out.flush();
            io.err << "import: " << kitsRead << (kitsRead == 1 ? " kit read, " : " kits read, ") << changed << verb
                   << unchanged << " unchanged";
            if (created) io.err << ", " << created << (created == 1 ? " new config.txt" : " new config.txt files");
            if (fromTemplate) io.err << ", " << fromTemplate << " written whole from the template";
            io.err << "\n";
        };
        if (a.dryRun) {
            const bool escape = kitconfig::os::isTerminal(kitconfig::os::Stream::Out);
            for (Plan& plan : plans) {
                kitconfig::MemoryKit window;
                kitconfig::KitReaderState state;
                kitconfig::Outcome read = plan.kit.resume();
                if (read) read = plan.kit.read(state, window);
                plan.kit.park();
                if (!read) {
                    complain(io.err, "import", plan.kit.configPath() + ": " + read.cause);
                    return kFailed;
                }
                writeResult(io.out, unifiedDiff(plan.kit.configPath(), state.configBytes, applied(plan, state), escape));
            }
            summary(" would change, ");
            return kDone;
        }

        // All or nothing: every kit that changes is locked and read again under
        // its lock (a save in between is not lost), then written; when one
        // cannot be written, the ones already written are put back.
        Progress progress("import", Progress::wanted(a.quiet) ? changed * 2 : 0, a.quiet);
        std::vector<kitconfig::KitTransaction*> kits;
        for (Plan& plan : plans) kits.push_back(&plan.kit);
        // Locked in one order; a large import keeps none open until its write.
        // The kits changed together are one run in the history: 'undo --run'
        // puts them all back.
        kitconfig::KitBatch batch(kits, {kitconfig::history::defaultStore(), "import " + where, kitconfig::history::newRunId(),
                                         a.noHistory, a.waitMs, waitingForWrite("import", a.waitMs, io.err)});
        batch.reading() = lockedRead("import", a, kits, io.err, {}, !kitconfig::holdKitsOpen(plans.size()));
        batch.onProgress([&](const kitconfig::BatchProgress&) { progress.step(); });
        const kitconfig::GroupOutcome read = batch.read([&](std::size_t i, const kitconfig::KitReaderState& state, kitconfig::MemoryKit&,
                                                            kitconfig::KitFolderKind, std::optional<std::string>& text) {
            text = applied(plans[i], state);
            return kitconfig::Outcome::done();
        });
        if (!read) {
            complainLockedRead("import", read, plans[read.failed].kit, io.err);
            complain(io.err, "import", "nothing was changed (1 of " + std::to_string(changed) + " kits to change could not be written)");
            return kFailed;
        }
        sayWhereHistoryGoes("import", batch.note().store, io.err);
        const kitconfig::GroupOutcome written = batch.write();
        if (!written) {
            complainGroupFailed("import", written, [&](std::size_t i) { return plans[i].kit.configPath(); },
                                "nothing was changed (1 of " + std::to_string(changed) + " kits to change could not be written)", io.err);
            return failedWriteStatus(written.outcome);
        }
        if (!written.note.empty()) complain(io.err, "import", written.note);
        summary(" changed, ");
        return kDone;
    }

private:
    static constexpr std::size_t kShownRefusals = 50;
    // The other folders below GDB whose paths a spreadsheet reads as the
    // same number or truth value as `name` ("007" and "7.0" for "7", "true"
    // for "TRUE", "1 1/2" for "1.5"), sorted. The names are listed once.
    std::vector<std::string> spreadsheetTwins(const std::string& name)
    {
        long double value = 0;
        const CellReading reading = spreadsheetReading(name, &value);
        if (reading != CellReading::Number && reading != CellReading::Truth) return {};
        if (!readNamesListed) {
            readNamesListed = true;
            std::vector<kitconfig::os::FolderEntry> entries;
            const auto add = [this](std::string name) {
                long double v = 0;
                const CellReading r = spreadsheetReading(name, &v);
                if (r != CellReading::Text) readNames.push_back({r, v, std::move(name)});
            };
            std::size_t nested = 0;
            if (gdbFolder.list(entries))
                for (kitconfig::os::FolderEntry& e : entries) {
                    if (e.kind != kitconfig::os::FolderEntry::Folder) continue;
                    // A team named by digits ("1", "1 1") with kits named by
                    // digits makes paths a spreadsheet reads whole: 1 1/2 as
                    // 1.5, 3/5 as a date. Their kits are listed too (the
                    // first 100 such teams).
                    const bool digitsTeam = !e.name.empty() && e.name.size() <= 11 && e.name.front() != ' ' && e.name.back() != ' ' &&
                                            e.name.find_first_not_of("0123456789 ") == std::string::npos &&
                                            std::count(e.name.begin(), e.name.end(), ' ') <= 1;
                    kitconfig::os::Folder team;
                    std::vector<kitconfig::os::FolderEntry> kits;
                    if (digitsTeam && nested++ < 100 && team.openBelow(gdbFolder, e.name, kitconfig::joinPath(gdbFolder.path(), e.name)) &&
                        team.list(kits))
                        for (const kitconfig::os::FolderEntry& k : kits)
                            if (k.kind == kitconfig::os::FolderEntry::Folder) add(e.name + "/" + k.name);
                    add(std::move(e.name));
                }
            std::sort(readNames.begin(), readNames.end(), [](const ReadName& a, const ReadName& b) { return a.name < b.name; });
        }
        std::vector<std::string> twins;
        for (const ReadName& other : readNames)
            if (other.reading == reading && kitconfig::os::nameKey(other.name) != kitconfig::os::nameKey(name) &&
                (reading == CellReading::Number ? other.value == value : sameText(other.name, name)))
                twins.push_back(other.name);
        return twins;
    }

    Refuse refuser()
    {
        return [this](const Record& rec, const std::string& message) { refuse(rec, message); };
    }
    // Where a record is: its line, and in JSON, where the line alone does
    // not say it, the record's number, and its path.
    std::string placeOf(const Record& rec) const
    {
        std::string place = std::to_string(rec.line);
        if (format != "json" || rec.index == Record::kHeader) return place;
        std::string inner;
        if (sharedLines.count(rec.line)) inner = "record " + std::to_string(rec.index + 1);
        if (!rec.path.empty()) inner += (inner.empty() ? "" : ", ") + rec.path;
        return inner.empty() ? place : place + " (" + inner + ")";
    }
    void refuse(const Record& rec, const std::string& message) { refuseAt(placeOf(rec), message); }
    // Every refusal counts; a file that is wrong everywhere is not listed
    // record by record beyond the first few dozen.
    void refuseAt(const std::string& place, const std::string& message)
    {
        refused = true;
        if (++refusals <= kShownRefusals) complain(io.err, "import", where + ":" + place + ": " + message);
        else if (refusals == kShownRefusals + 1) complain(io.err, "import", where + ": more records are refused; not all are shown");
    }

    const Args& a;
    Io& io;
    const std::string& gdb;
    std::string file, format, text, where;
    bool refused = false;
    std::size_t refusals = 0;
    std::optional<RecordSource> source;
    // Records whose path may have come before: record -> the record it came
    // in first, and where each such first record is.
    struct First {
        std::size_t line = 0;
        std::string path;
    };
    struct ReadName {
        CellReading reading;
        long double value;
        std::string name;
    };
    bool readNamesListed = false;
    std::vector<ReadName> readNames;  // folders below GDB a spreadsheet reads as no text
    std::set<std::size_t> sharedLines;  // lines that hold more than one record (bounded: only named in refusals)
    std::map<std::size_t, std::size_t> repeats;
    std::map<std::size_t, First> firsts;
    kitconfig::os::Folder gdbFolder;
    std::vector<Plan> plans;
    std::size_t kitsRead = 0;
};

}  // namespace

int runImport(const Args& a, Io& io)
{
    Import import(a, io);
    if (const int status = import.read(); status != kDone) return status;
    if (!import.plan()) return kFailed;
    return import.write();
}
}  // namespace cli
