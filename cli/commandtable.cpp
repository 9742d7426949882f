/*
 * Holds the command line's table of commands and renders it four ways: the general usage text, one
 * command's help, the commands part of a man page and a bash completion script. Each entry carries
 * a command's wording together with the function that runs it, so an option added to an entry
 * turns up in its help, its man text and its completion at once. Small helpers wrap, pad or escape
 * the same strings for each output. The renderers read the table without changing it and keep no
 * state between calls, so they can run in any order. Completion also reads the config keys from
 * kitconfig.
 */
#include <cctype>
#include <utility>
#include "cli/commandtable.h"

#include "cli/common.h"
#include "kitconfig/places.h"

namespace cli {

namespace {

// The options several commands share, each written once.
const OptionSpec kQuiet{Opt::Quiet, "--quiet", "-q", "", OptionValue::None, "no progress line"};
// The empty value text makes this a plain flag: synopsis shows it as [--dry-run], and
// bashCompletion writes no value case for it. set, import and undo share it, so its help must hold
// for all three.
const OptionSpec kDryRun{Opt::DryRun, "--dry-run", "", "", OptionValue::None, "print the unified diff of each change and write nothing"};
// The limits and the default stand here as help text; the table itself enforces neither. A number
// of seconds has no fixed choices, so completion offers nothing after --wait.
const OptionSpec kWait{Opt::Wait, "--wait", "", "SECONDS", OptionValue::Seconds, "wait at most SECONDS (0 to 86400; 10 by default) for a kit another program is saving"};
// Taken by set and import, which otherwise edit a file in place; undo has no such choice, since it
// puts a whole old version back.
const OptionSpec kRewrite{Opt::Rewrite, "--rewrite", "", "", OptionValue::None, "write each kit's whole file from the template, every key, as the editor's Save of one kit does"};
// Shared by set and import. Both descriptions say that a folder without config.txt is refused
// unless this is given, so a change of that rule touches this help and both texts.
const OptionSpec kCreate{Opt::Create, "--create", "", "", OptionValue::None, "also write a new config.txt into kit folders that have none"};
// Shared by set, import and undo, whose descriptions each name it as the exception to writing
// nothing when the history cannot be kept.
const OptionSpec kNoHistory{Opt::NoHistory, "--no-history", "", "", OptionValue::None, "write even when the old versions cannot be kept in the history (all or nothing still, unless not even the write's journal can be kept)"};

// Folders read from standard input ('-') separated by NUL bytes.
const OptionSpec kNullFolders{Opt::Null, "--null", "-0", "", OptionValue::None, "folders on standard input end in NUL bytes, as find -print0 writes them", false, "-0"};

// Each entry gives, in order: name, summary, options, operands as shown, an alternative form, what
// completion offers, description, exit statuses, example and the function to run. Some texts are
// also parsed: '|' in a Choice option's value separates its words, '--' in the operands adds a
// '--' row to the help, and 'example: ' is cut off for the man page. Descriptions and exit
// statuses end in a line break, because helpText adds just one more to get a blank line between
// blocks. The order of entries is the order shown to the user. A trailing true in an option marks
// it required.
const std::vector<CommandSpec> kCommands{
    {"show",
     "print the values the editor shows for each kit folder, selected in turn in a fresh window",
     {kQuiet, kNullFolders},
     "[--] DIR...",
     "",
     Operands::Folders,
     "Selects each folder in turn, starting from a fresh window (all fields empty),\n"
     "and after each prints one line per value key: the key, \" = \" and the text\n"
     "the field then shows. Values carry over from one folder to the next, as they\n"
     "do in the editor. Control characters in values are shown escaped (\\n, \\x1b).\n"
     "Several folders are each headed by their name and a colon, a blank line\n"
     "between them, as ls heads them.\n"
     "DIR '-' reads folders from standard input, one per line, or separated by\n"
     "NUL bytes with -0 (--null), as 'find -print0' writes them.\n",
     "Exit status: 0 every folder shown; 2 a usage error, or a folder that is\n"
     "missing or cannot be read, or whose config.txt cannot be read (it is named\n"
     "on stderr and skipped).\n",
     "example: loomwright-kits show \"sample/GDB/uni/Riverside FC/p1\" \"sample/GDB/uni/Harbour Athletic/g1\"\n",
     runShow},
    {"colours",
     "print the main colours of each kit's picture, as the editor's palette offers them",
     {{Opt::Format, "--format", "", "text|json", OptionValue::Choice, "the colours as text (the default) or json"}, kQuiet, kNullFolders},
     "[--] DIR...",
     "",
     Operands::Folders,
     "Decodes each folder's kit.png and prints its main colours, most first: up\n"
     "to six, each at least 1 % of the picture's opaque pixels (a soft, partly\n"
     "transparent edge is left out), one per line as six hexadecimal digits and\n"
     "the share in percent (\"C01C28 34.2\"). Shades within a few levels of one\n"
     "another count as one colour. These are the colours the editor offers beside\n"
     "its colour rows, for a script to set them with 'loomwright-kits set'.\n"
     "Several folders are each headed by their name and a colon, a blank line\n"
     "between them; --format json gives a list of {\"path\", \"colours\": [{\"colour\",\n"
     "\"share\"}]}, the share from 0 to 1. DIR '-' reads folders from standard\n"
     "input, one per line, or separated by NUL bytes with -0 (--null).\n",
     "Exit status: 0 every picture read; 2 a usage error, or a folder that is\n"
     "missing, or whose kit.png is missing, not a PNG or damaged (named on stderr\n"
     "and skipped).\n",
     "example: loomwright-kits colours \"sample/GDB/uni/Riverside FC/p1\"\n",
     runColours},
    {"check",
     "report what the editor would read differently from what each config.txt below PATH seems to say",
     {kQuiet,
      {Opt::Null, "--null", "-0", "", OptionValue::None, "paths on standard input end in NUL bytes, as find -print0 writes them", false, "-0"}},
     "[--] PATH...",
     "",
     Operands::Paths,
     "Finds every kit folder at or below each PATH (a GDB folder, a kit folder or\n"
     "a config.txt file; '-' reads paths from standard input, one per line, or\n"
     "separated by NUL bytes with -0 (--null), as 'find -print0' writes them) and\n"
     "reports, for each config.txt, what the editor would read differently from\n"
     "what the file seems to say, one line per finding as FILE:LINE: message\n"
     "(LINE 0 for a missing key): missing keys, values cut or not held,\n"
     "tightness before tight, keys with capital letters, settings without exactly\n"
     "' = ', keys set twice or first found inside other text, colours that are not\n"
     "six hexadecimal digits, switches that are not 0 or 1, and temporary files a\n"
     "save that was cut short left behind. Each finding comes from what the\n"
     "editor's own reader reads. Control characters in paths and values are shown\n"
     "escaped. Ends with a summary line on standard error. --quiet turns the\n"
     "progress line off.\n",
     "Exit status: 0 nothing found; 1 findings; 2 a usage error, or a path or a\n"
     "config.txt that cannot be read (each is named on stderr).\n",
     "example: loomwright-kits check sample/GDB\n",
     runCheck},
    {"export",
     "one record per kit folder below PATH, as csv (the default) or json",
     {{Opt::Format, "--format", "", "csv|json", OptionValue::Choice, "the records as csv (the default) or json"},
      kQuiet, kNullFolders},
     "[--] PATH...",
     "",
     Operands::Folders,
     "Writes one record per kit folder at or below each PATH: its path relative to\n"
     "PATH (with several PATHs, its path starting with its PATH as given, as find\n"
     "prints it), the 33 values the editor shows after opening that kit alone in a\n"
     "fresh window, and the four switches as the file holds them (empty when it\n"
     "holds none). CSV (RFC 4180, with a header line) is the default and keeps every\n"
     "byte of paths and values exactly as it is, but that a cell starting with =, +,\n"
     "-, @ or ' (which a spreadsheet would run as a formula), and a path a\n"
     "spreadsheet would read as a number or a date (007, 1E5), and so a colour\n"
     "(000000, 001E05), is written behind one more ', which import takes off again.\n"
     "JSON is an array of objects and always valid UTF-8: a path that is valid UTF-8\n"
     "keeps its characters; the bytes of other paths and of the values (8-bit text)\n"
     "are written as the Latin-1 code points of the same value. PATH '-' reads paths\n"
     "from standard input, one per line, or separated by NUL bytes with -0 (--null).\n"
     "--quiet turns the progress line off.\n",
     "Exit status: 0 every kit exported; 2 a usage error, a path that cannot be\n"
     "read, a config.txt that cannot be read (named on stderr, its kit left out),\n"
     "or standard output that cannot be written.\n",
     "example: loomwright-kits export sample/GDB --format json > kits.json\n",
     runExport},
    {"set",
     "change values in kit folders through the editor's own writer",
     {kDryRun,
      kQuiet,
      {Opt::Null, "--null", "-0", "", OptionValue::None, "folders on standard input end in NUL bytes, as find -0 writes them", false, "-0"},
      kWait,
      kRewrite,
      kCreate,
      kNoHistory},
     "KEY=VALUE... -- DIR...",
     "",
     Operands::Assignments,
     "For each kit folder on its own, as if opened alone in a fresh window: reads\n"
     "it, applies the assignments and replaces config.txt in one step. The file\n"
     "is edited in place: only the lines of the keys that change are replaced,\n"
     "a key the file lacks is added where the template has it, and every other\n"
     "byte (comments, unknown keys, blank lines, line ends) stays. Each edit is\n"
     "checked by reading the new file as the editor reads it; a kit where that\n"
     "would read differently (a key found first inside other text, as 'check'\n"
     "reports) is written whole from the template instead, and said so.\n"
     "--rewrite writes every kit whole from the template, as the editor's Save\n"
     "of one kit does. A kit folder without config.txt (a picture only) gets one\n"
     "only with --create; otherwise it is refused before anything is written.\n"
     "The folder is locked\n"
     "from reading to writing, so saves that run at the same time never lose each\n"
     "other's change; a kit another program is saving is waited for at most\n"
     "--wait seconds (10 by default), then given up as busy. Each DIR is followed\n"
     "as typed (links included) and resolved once. A list value must be one of\n"
     "the key's entries, a colour six hexadecimal digits (written in upper\n"
     "case), a switch 0 or 1; anything else\n"
     "stops before any file is written ('loomwright-kits keys' lists them all),\n"
     "and so does a key assigned twice. DIR '-' reads folders from standard\n"
     "input, one per line (separated by NUL bytes with -0, as 'find -0' writes\n"
     "them). Several folders are one run, all or nothing, as\n"
     "import writes them: when one cannot be read or written, none is changed;\n"
     "'history --all' lists the run and 'undo --run' puts it back.\n"
     "Switches keep the values the file holds (1 when it holds none) unless\n"
     "assigned. A kit whose config.txt cannot be read is never written.\n"
     "--dry-run prints a unified diff per file (usable with patch) and writes\n"
     "nothing. Each file replaced is kept in the history first ('loomwright-kits\n"
     "history DIR', 'loomwright-kits undo DIR'); when it cannot be kept (the\n"
     "store unwritable or full) nothing is written, unless --no-history.\n"
     "Ctrl-C or SIGTERM rolls the write back before the tool ends.\n",
     "Exit status: 0 every folder written; 2 a usage error, a value not allowed,\n"
     "a template that cannot be used, a folder that is missing, no kit folder,\n"
     "unreadable or not written, or old versions that cannot be kept (each\n"
     "named on stderr; no folder is changed); 130 or 143 after Ctrl-C or\n"
     "SIGTERM (rolled back). A signal that comes once the write is done\n"
     "leaves it standing: 0, with a note.\n",
     "example: loomwright-kits set collar=5 name.enable=0 -- \"sample/GDB/uni/Riverside FC/p1\"\n",
     runSet},
    {"find",
     "print the kit folders below PATH whose path and values match every TERM",
     {kQuiet,
      {Opt::Null, "--null", "-0", "", OptionValue::None, "end each folder with a NUL byte instead of a new line, for set -0", false, "-0"}},
     "PATH [TERM]...",
     "",
     Operands::Folders,
     "Walks every kit folder at or below PATH, in the editor's order, and prints\n"
     "those that match every TERM, one per line as reached from PATH. A TERM is\n"
     "a word of the folder's path relative to PATH (in any order, ignoring case\n"
     "and accents: 'harb ath' finds 'Harbour Athletic'), KEY=VALUE (the kit's\n"
     "config.txt sets KEY and the editor reads VALUE from it; colours in any\n"
     "case), or missing:KEY (the file does not set KEY, or one of the keys that\n"
     "start with KEY: 'missing:sleeve'). A kit without config.txt matches no\n"
     "KEY=VALUE and every missing: term. The editor's find field takes the same\n"
     "terms. Control characters in paths are shown escaped; with -0 (--null)\n"
     "each path is written as it is, ended by a NUL byte, for\n"
     "'loomwright-kits set -0 KEY=VALUE -- -'.\n",
     "Exit status: 0 a kit folder matched; 1 none matched; 2 a usage error (a\n"
     "term with a key or value that is not allowed), a PATH that cannot be read,\n"
     "or a config.txt that cannot be read (named on stderr; that kit left out).\n",
     "example: loomwright-kits find sample/GDB harb missing:sleeve\n",
     runFind},
    {"import",
     "apply what export wrote (and a spreadsheet edited) back to the kit folders",
     {{Opt::Format, "--format", "", "csv|json", OptionValue::Choice, "the file's format, whatever its name or first byte"},
      kDryRun,
      kQuiet,
      kWait,
      {Opt::Into, "--into", "", "GDB", OptionValue::Folder, "the GDB folder the records' paths lie below", true},
      kRewrite,
      kCreate,
      kNoHistory},
     "[--] FILE",
     "",
     Operands::File,
     "Reads records as 'export' writes them (FILE '-' for standard input; the\n"
     "format from --format, else from a name ending in .json or .csv, else\n"
     "from the first byte: '[' or '{' opens JSON, anything else is CSV) and applies\n"
     "each to the kit folder its 'path' names below GDB, as 'set' applies\n"
     "assignments. A column that is absent or a cell that is empty leaves the\n"
     "kit's value as it is: an empty cell means no change, never clear. CSV is\n"
     "read as RFC 4180 (CR LF or LF, quoted fields with commas, quotes and line\n"
     "breaks; a cell behind export's one leading ' loses it), a UTF-8 byte order\n"
     "mark is skipped, rows left all empty are skipped, and the columns may stand\n"
     "in any order (matched by their header names). JSON strings are decoded as\n"
     "RFC 8259 says (\\u escapes and raw UTF-8 alike); values are 8-bit text in\n"
     "the kit files, so a character up to U+00FF is its byte and one above is\n"
     "refused with FILE:LINE, and a path that names no folder is tried as the\n"
     "8-bit bytes export wrote it from.\n"
     "\n"
     "Everything is checked before anything is written: every path must name a\n"
     "kit folder below GDB, no path may come twice, every column must be a key,\n"
     "no path or value may hold a NUL byte, and every kit's config.txt must be\n"
     "readable. Only the cells that change a kit are checked: a cell equal to\n"
     "what 'show' prints for the kit (colours in any case) is no change, whatever\n"
     "it holds. A changed value must be allowed for its key (the messages of\n"
     "'set', with the file's line); a colour a spreadsheet made of the kit's own\n"
     "colour (001E05 turned into 100000, 000000 into 0) is refused and named as\n"
     "such; a list or switch cell that is the kit's value as a number (7.0 for\n"
     "7) is no change. A path cell a spreadsheet turned into a number (007 into\n"
     "7) is refused, never taken for another kit. A kit folder that is a\n"
     "symbolic link, or lies below one inside GDB, is refused. Kits that change\n"
     "are written as 'set' writes them (edited in\n"
     "place unless --rewrite, a new config.txt only with --create; locked,\n"
     "replaced in one step, the old file kept in the history), all or nothing:\n"
     "when one kit cannot be written (or stays busy beyond --wait seconds, 10 by\n"
     "default), the kits already written are put back and nothing is changed.\n"
     "--dry-run prints the unified diff of each kit that would change and writes\n"
     "nothing. Ends with a summary. The old files are kept in the history before\n"
     "any kit is written; when they cannot be (the store unwritable or full)\n"
     "nothing is written, unless --no-history. Ctrl-C or SIGTERM rolls the import\n"
     "back before the tool ends; a write killed outright (kill -9, a power cut)\n"
     "is rolled back by the next command that uses the history.\n",
     "Exit status: 0 imported (or nothing to change); 2 a usage error, a record\n"
     "refused, a kit that could not be written, or old versions that cannot be\n"
     "kept (each time no kit is changed); 130 or 143 after Ctrl-C or SIGTERM\n"
     "(rolled back). A signal that comes once the write is done leaves it\n"
     "standing: 0, with a note.\n",
     "example: loomwright-kits import --dry-run --into sample/GDB kits.json\n",
     runImport},
    {"keys",
     "every key with the values set accepts",
     {{Opt::Format, "--format", "", "text|json", OptionValue::Choice, "the list as text (the default) or json"}, kQuiet},
     "",
     "",
     Operands::None,
     "Lists every key of config.txt in the order the editor reads them, with its\n"
     "kind (list, colour or switch) and the values 'set' accepts.\n",
     "Exit status: 0 listed; 2 a usage error.\n",
     "example: loomwright-kits keys --format json\n",
     runKeys},
    {"history",
     "the versions of config.txt that saves replaced",
     {{Opt::All, "--all", "", "", OptionValue::None, "every kit folder with kept versions, then the runs"}, kQuiet},
     "[--] DIR",
     "--all",
     Operands::Folders,
     "Lists the versions of DIR's config.txt that saves replaced (the editor's Save\n"
     "Changed, set, undo), newest first: the version's number, when it was\n"
     "replaced, by what, and the lines restoring it would change ('-' a line of\n"
     "the file now, '+' a line of that version). --all lists every kit folder\n"
     "with kept versions, newest first; a folder that is gone is marked missing.\n"
     "Then it lists the runs: saves of several kits made together (the editor's\n"
     "save of several kits, import, undo --run), each with its ID for\n"
     "'loomwright-kits undo --run ID'.\n"
     "The versions are kept outside the GDB folder, in the user's data folder\n"
     "(" LOOMWRIGHT_USER_DATA_FOLDER ", then 'Ardelle Loomwright/history'): the\n"
     "newest 50 per kit folder and 64 MiB in all, set in history.ini there\n"
     "('versions = N', 'bytes = N').\n"
     "Writes the tool or the editor were killed in the middle of (kill -9, a\n"
     "power cut) are rolled back first, each said on stderr.\n",
     "Exit status: 0 listed (also when there is nothing); 2 a usage error or a\n"
     "folder that is missing.\n",
     "example: loomwright-kits history \"sample/GDB/uni/Riverside FC/p1\"\n",
     runHistory},
    {"undo",
     "put a replaced version back, or every kit of a run",
     {kQuiet,
      {Opt::To, "--to", "", "N", OptionValue::Number, "the version to put back (the latest by default)"},
      {Opt::Run, "--run", "", "ID", OptionValue::RunId, "put back every kit of the run ID ('history --all' lists them)"},
      kDryRun,
      kWait,
      {Opt::Partial, "--partial", "", "", OptionValue::None, "with --run: put back the kits whose versions are still kept when others were pruned"},
      kNoHistory},
     "[--] DIR",
     "--run ID [--partial] [--dry-run] [--wait SECONDS]",
     Operands::Folders,
     "Puts version N of DIR's config.txt back (the latest when --to is not given;\n"
     "'loomwright-kits history DIR' lists them), through the same locked, atomic\n"
     "replace as a save (waiting at most --wait seconds, 10 by default, for a kit\n"
     "another program is saving). A version that was \"no config.txt\" (the save\n"
     "created the file) removes it. The file it replaces is kept in the history\n"
     "first, so an undo can itself be undone. --dry-run prints the unified diff\n"
     "and writes nothing.\n"
     "\n"
     "--run ID puts back every kit of a run ('history --all' lists them) to the\n"
     "version that run replaced, all or nothing: when one cannot be written the\n"
     "ones already written are put back. A run some of whose versions were\n"
     "pruned is refused, naming the kits it cannot restore; --partial puts back\n"
     "the others. Kits are opened by the path the history keeps: a folder on the\n"
     "way that is now a symbolic link is refused, and nothing outside is written.\n"
     "When the file replaced cannot be kept in the history, nothing is written,\n"
     "unless --no-history. Writes the tool or the editor were killed in the\n"
     "middle of (kill -9, a power cut) are rolled back first, each said on\n"
     "stderr; Ctrl-C or SIGTERM rolls this undo back before the tool ends.\n",
     "Exit status: 0 restored; 2 a usage error, no such version or run, a folder\n"
     "that is missing, or a config.txt that cannot be read or written; 130 or\n"
     "143 after Ctrl-C or SIGTERM (rolled back).\n",
     "example: loomwright-kits undo --dry-run \"sample/GDB/uni/Riverside FC/p1\"\n",
     runUndo},
};

// The renderers build their command lines from this name, while the descriptions and examples in
// the table, and the shell function names in the completion script, spell it out. A new name has
// to be changed in all of these places.
const std::string kProgram = "loomwright-kits";

}  // namespace

// Splits an option's value text at each '|'. For "text|json" the first bar is at 4, giving "text";
// the search goes on from 5, finds no bar, takes the end at 9 and gives "json". Text without a bar
// comes back as one word.
std::vector<std::string> optionChoices(const OptionSpec& o)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    // The test is <= so that the last word is taken even when it is empty: an empty value gives
    // one empty word, and one that ends in '|' gives an empty last word. After the last word start
    // is size + 1, which ends the loop.
    while (start <= o.value.size()) {
        std::size_t bar = o.value.find('|', start);
        if (bar == std::string_view::npos) bar = o.value.size();
        words.emplace_back(o.value.substr(start, bar - start));
        start = bar + 1;
    }
    return words;
}

namespace {

// Builds the one-line form, for show "loomwright-kits show [--quiet] [-0] [--] DIR...". usageLines
// and manSection both cut the program and command name off the front by length, so the result must
// begin with exactly these two, one space between them.
std::string synopsis(const CommandSpec& c)
{
    std::string s = kProgram + " " + std::string(c.name);
    for (const OptionSpec& o : c.options) {
        // shownAs replaces the long name here and nowhere else: --null appears as [-0] in the
        // synopsis, while the option list, the man page's tags and completion give both spellings.
        std::string word(o.shownAs.empty() ? o.name : o.shownAs);
        if (!o.value.empty()) word.append(" ").append(o.value);
        // Brackets mean optional, so a required option stands bare: import shows --into GDB
        // between bracketed ones. usageLines has to keep such a bare pair together itself.
        s.append(o.required ? " " + word : " [" + word + "]");
    }
    if (!c.operands.empty()) s.append(" ").append(c.operands);
    return s;
}

// Text wrapped to `width` columns, each line after the first indented.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width)
{
    // out collects finished lines and line the one being filled. The first line gets no indent
    // here, since the caller has already written that many columns, but its width is counted as if
    // it had.
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        const std::string_view word = text.substr(start, space - start);
        // With indent 24 and width 78 a line holds 54 characters: 50 there, a space and a word of
        // 3 still fit, a word of 4 starts a new line. The test for an empty line lets a word
        // longer than 54 stand alone and stick out, rather than put an empty line before it.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out.append(line).append("\n").append(indent, ' ');
            line.clear();
        }
        if (!line.empty()) line.push_back(' ');
        line.append(word);
        start = space + 1;
    }
    // The last line comes without a line break; both callers add it.
    return out + line;
}

// Two columns: the option on the left, its help from column 24 on, wrapped at 78. The rows follow
// the entry's option order, then come the rows that are not in the table.
std::string optionLines(const CommandSpec& c)
{
    std::string out;
    auto row = [&](std::string left, std::string_view help) {
        left = "  " + left;
        // "  -q, --quiet" is 13 characters and is filled up with 11 spaces. A left side of 24 or
        // more gets a line to itself and its help starts on the next one, so the two never touch
        // and nothing is cut.
        if (left.size() < 24) left.resize(24, ' ');
        else left.append("\n").append(24, ' ');
        out.append(left).append(wrapped(help, 24, 78)).push_back('\n');
    };
    for (const OptionSpec& o : c.options) {
        // The short form comes first when there is one, as in "-0, --null"; an option without one
        // starts at the same column, with no gap left for it.
        std::string left = o.alias.empty() ? std::string(o.name) : std::string(o.alias) + ", " + std::string(o.name);
        if (!o.value.empty()) left.append(" ").append(o.value);
        row(left, o.help);
    }
    // No entry lists --help, so it is added by hand here, in manSection and in bashCompletion. Its
    // wording should stay the same in the first two.
    row("-h, --help", "this help");
    // The operands' text decides about this row: "[--] DIR..." and set's "KEY=VALUE... -- DIR..."
    // get it, find's "PATH [TERM]..." and the empty operands of keys do not. manSection and
    // bashCompletion look for the same "--".
    if (c.operands.find("--") != std::string_view::npos || c.operands.find("[--]") != std::string_view::npos)
        row("--", "ends the options: what follows is taken as it stands");
    return out;
}

}  // namespace

// Hands out the one table, not a copy, so references into it stay good until the program ends. The
// vector is filled during start-up, so static initialisers in other source files should not count
// on it being ready.
const std::vector<CommandSpec>& commandTable() { return kCommands; }

// Matches the whole name, case included: "Show" and "sho" find nothing. An unknown name gives
// null, and so does "help", which is no entry, so callers must test the result. A pointer that is
// found points into the table and must not be freed.
const CommandSpec* findCommand(std::string_view name)
{
    for (const CommandSpec& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Lists the commands with their summaries, then the rules that hold for the tool as a whole.
std::string usageText()
{
    std::string out = "Usage: " + kProgram + " COMMAND [ARGS]\n\nCommands:\n";
    for (const CommandSpec& c : kCommands) {
        std::string left = "  " + std::string(c.name);
        // Eleven columns hold two spaces, a name of up to eight letters and at least one space. "
        // colours" is 9 long and gets two more spaces. resize also shortens, so a name of ten
        // letters would lose its last one: widen this and the 11 passed to wrapped together.
        left.resize(11, ' ');
        out.append(left).append(wrapped(c.summary, 11, 78)).push_back('\n');
    }
    // From here on the text is written by hand, not drawn from the table. A new exit status or
    // global option must be added here as well as in the commands' own texts.
    out.append("\n"
               "Global options (before COMMAND): -h, --help; --version; -q, --quiet.\n"
               "Every command also takes -q, --quiet after its name: no progress line\n"
               "(nothing changes for a command that draws none). Standard output carries\n"
               "only data; progress, summaries and complaints go to standard error.\n"
               "'--' ends the options of every command; '-' for a path reads paths from\n"
               "standard input, one per line.\n"
               "Run '" + kProgram + " help COMMAND' for one command.\n"
               "\n"
               "Exit status:\n"
               "  0  done\n"
               "  1  findings (check), or no kit found (find)\n"
               "  2  a usage error, or something that could not be read or written\n"
               "  130, 143  stopped by Ctrl-C or SIGTERM, any command; a write under way\n"
               "     is rolled back whole first (a write that had already stood ends 0)\n"
               "\n"
               "example: " + kProgram + " check sample/GDB\n");
    return out;
}

namespace {

// The usage line within 80 columns: broken between its words, never inside
// a bracketed option ("[--wait SECONDS]"), the lines after the first lined
// up after the command's name.
std::string usageLines(const CommandSpec& c)
{
    const std::string line = synopsis(c);
    const std::string head = "Usage: " + kProgram + " " + std::string(c.name);
    std::vector<std::string> words;
    std::string word;
    // Counts open brackets, so that a space inside "[--wait SECONDS]" does not end a word while
    // one between two options does.
    int depth = 0;
    // The 7 is the length of "Usage: ", which head has and the synopsis lacks. What is left is the
    // length of program and command name, so the loop starts at the space behind them; that first
    // space finds word empty and adds nothing.
    for (const char ch : line.substr(head.size() - 7)) {
        if (ch == '[') ++depth;
        if (ch == ']') --depth;
        if (ch == ' ' && depth == 0) {
            // exchange hands the finished word over and leaves word empty for the next one, so
            // repeated spaces add no empty words.
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word.push_back(ch);
        }
    }
    // No space follows the last word, so it is still waiting here when the loop ends.
    if (!word.empty()) words.push_back(word);
    // An option stays with its value (--into GDB), and "--" with what follows.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        // A capital first letter is what marks the next word as an option's value, as in GDB. The
        // value text of a required option must therefore start with a capital, or it could be
        // parted from its option at a line end.
        const bool value = !words[i + 1].empty() && std::isupper(static_cast<unsigned char>(words[i + 1][0]));
        // In import's line "--into" and "GDB" become one word, and in set's "--" and "DIR..." do.
        // "[--rewrite]" starts with a bracket and is left alone, and so is "[--]", which may be
        // parted from the operand behind it.
        if (words[i] == "--" || (words[i].rfind("--", 0) == 0 && words[i].front() != '[' && value)) {
            words[i] += " " + words[i + 1];
            // The joined word is not looked at again, because i moves on after the erase: "--"
            // takes one following word with it, not the rest of the line.
            words.erase(words.begin() + std::ptrdiff_t(i) + 1);
        }
    }
    std::string out = head;
    std::size_t column = head.size();
    for (const std::string& w : words) {
        // For import, head is 29 columns. "[--format csv|json]", "[--dry-run]" and "[--quiet]"
        // bring the line to 49, 61 and 71; "[--wait SECONDS]" would make it 88, so it moves down.
        // There the count starts at 29 again, and "[--create]" ends at exactly 80 and still fits.
        if (column + 1 + w.size() > 80) {
            out.append("\n").append(head.size(), ' ');
            column = head.size();
        }
        out.append(" ").append(w);
        column += 1 + w.size();
    }
    return out;
}

}  // namespace

// Puts one command's help together in a fixed order: usage, description, options, exit statuses,
// example. Each block brings its own final line break, so the single one put before the next block
// shows as a blank line.
std::string helpText(const CommandSpec& c)
{
    std::string out = usageLines(c) + "\n";
    // Only history and undo have a second form. Seven spaces set it under the program name behind
    // "Usage: ". It is not wrapped: undo's comes to 77 columns, so a longer one would need
    // breaking as usageLines does.
    if (!c.alternative.empty()) out.append("       " + kProgram + " " + std::string(c.name) + " " + std::string(c.alternative) + "\n");
    out.append("\n").append(c.description);
    out.append("\nOptions:\n").append(optionLines(c));
    out.append("\n").append(c.exitStatus);
    out.append("\n").append(c.example);
    return out;
}

namespace {

// Text for roff: a leading dot or apostrophe would be a request, a
// backslash an escape, and every hyphen stays a hyphen (options, names)
// rather than a place to break a word.
std::string roff(std::string_view text)
{
    std::string out;
    // Starts true because the text is taken to open a source line. roffFilled passes single words,
    // so a word with a leading dot gets the guard even in mid-line, where it prints nothing and
    // does no harm.
    bool lineStart = true;
    for (const char ch : text) {
        // The \& takes no width when printed; it just keeps the dot or apostrophe from being the
        // first character of the line. The character itself is still added below.
        if (lineStart && (ch == '.' || ch == '\'')) out.append("\\&");
        // A description's \x1b goes out as \ex1b, which man prints as \x1b again. Each character
        // is translated once, so text that has been through here must not be passed in a second
        // time.
        if (ch == '\\') out.append("\\e");
        else if (ch == '-') out.append("\\-");
        else out.push_back(ch);
        lineStart = ch == '\n';
    }
    return out;
}

// A line of filled text in source lines of at most 80 bytes (man fills
// them again to the reader's width), broken between words.
std::string roffFilled(std::string_view text)
{
    std::string out, line;
    std::size_t start = 0;
    // With <= an empty text still makes one pass, which yields an empty word and therefore no
    // output at all.
    while (start <= text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        // Escaped before it is measured, so the limit of 80 counts source bytes and not what the
        // reader sees: "--dry-run" counts as 12, not 9.
        const std::string word = roff(text.substr(start, space - start));
        if (!line.empty() && line.size() + 1 + word.size() > 80) out.append(std::exchange(line, {})).push_back('\n');
        // Empty words, from spaces in a row, are dropped. Otherwise a source line could begin with
        // a space, which roff takes as an order to break the line there.
        if (!word.empty()) line.append(line.empty() ? "" : " ").append(line.empty() && word.front() == '\'' ? "\\&" : "").append(word);
        start = space + 1;
    }
    // The last line is rarely full, so it is written here; without this the end of each text would
    // be lost.
    if (!line.empty()) out.append(line).push_back('\n');
    return out;
}

// Filled paragraphs: a blank line starts a new one.
std::string roffParagraphs(std::string_view text)
{
    std::string out = ".PP\n";
    std::size_t start = 0;
    // With < here, unlike in roffFilled, the line break that ends a description does not count as
    // one more empty line, which would add a .PP with nothing after it.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The table's own line ends need no care: each line is filled separately, and man joins
        // the lines up to the next .PP. An empty line, as in the descriptions of import and undo,
        // becomes that .PP.
        out.append(line.empty() ? std::string(".PP\n") : roffFilled(line));
        start = end + 1;
    }
    return out;
}

// A command line shown as it is typed, within 80 columns: broken between
// its words (never inside quotes), each line but the last ending in a
// backslash, as a shell continues it.
std::string roffExample(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char ch : line) {
        // The quote flips the state and is then kept as part of the word, so
        // "sample/GDB/uni/Riverside FC/p1" stays one word with its quotes and can be pasted into a
        // shell.
        if (ch == '"') quoted = !quoted;
        if (ch == ' ' && !quoted) {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word.push_back(ch);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::string out, current;
    for (const std::string& w : words) {
        // In show's example the program, the command and the first folder make 53 characters; the
        // second folder is 36, and 53 + 1 + 36 is 90, so it goes on a second line. Lengths are
        // taken before escaping, because these lines are shown as they stand.
        if (!current.empty() && current.size() + 1 + w.size() > 68) {
            // \e prints as a single backslash. A bare one at the end of a source line would be
            // taken by roff as its own continuation and not be shown.
            out.append(roff(current)).append(" \\e\n");
            // Four spaces mark a continued line. The next append compares with this exact text to
            // leave out the space between words, so both places must change together.
            current = "    ";
        }
        current.append(current.empty() || current == "    " ? "" : " ").append(w);
    }
    return out + roff(current) + "\n";
}

}  // namespace

std::string manSection()
{
    // Each command: its synopsis, what it does, its options as tagged
    // paragraphs, its exit statuses and an example; all filled by man to
    // the reader's width.
    std::string out = "[COMMANDS]\n";
    for (const CommandSpec& c : kCommands) {
        // .nh and .ad l turn off hyphenation and even margins for this command, so that option
        // names are not split or spaced out. The end of the loop body turns both back on.
        out.append(".SS ").append(c.name).append("\n.nh\n.ad l\n");
        const std::string head = kProgram + " " + std::string(c.name);
        // Bold name first, then the rest of the synopsis. The cut skips the name and the space
        // behind it, so there must be something after them: with neither options nor operands
        // substr would throw. Each entry has at least --quiet, which keeps this in range.
        out.append(".B ").append(roff(head)).append("\n").append(roffFilled(synopsis(c).substr(head.size() + 1)));
        if (!c.alternative.empty()) out.append(".br\n.B ").append(roff(head)).append("\n").append(roffFilled(c.alternative));
        out.append(roffParagraphs(c.description));
        for (const OptionSpec& o : c.options) {
            out.append(".TP\n.B ").append(roff(o.alias.empty() ? std::string(o.name) : std::string(o.alias) + ", " + std::string(o.name)));
            if (!o.value.empty()) out.append("\n.I ").append(roff(o.value));
            out.append("\n").append(roffFilled(o.help));
        }
        // Written with its hyphens already escaped, since it does not pass through roff.
        out.append(".TP\n.B \\-h, \\-\\-help\nthis help\n");
        if (c.operands.find("--") != std::string_view::npos)
            out.append(".TP\n.B \\-\\-\nends the options: what follows is taken as it stands\n");
        out.append(roffParagraphs(c.exitStatus));
        std::string_view example = c.example;
        // The man page sets its own "Example:" heading, so the 9 characters of "example: " are
        // taken off. The final line break goes too, since roffExample splits at spaces alone and
        // would keep it as part of the last word.
        if (example.rfind("example: ", 0) == 0) example.remove_prefix(9);
        while (!example.empty() && example.back() == '\n') example.remove_suffix(1);
        // .EX and .EE keep the line breaks as written, which roffExample relies on. .ad b and .hy
        // then undo the settings made at the top of the section.
        out.append(".PP\nExample:\n.RS 4\n.EX\n").append(roffExample(example)).append(".EE\n.RE\n.ad b\n.hy\n");
    }
    return out;
}

// Returns the text of a shell script. It first turns the keys and the commands into case arms,
// then sets these strings into the fixed text at the end. A new command or option needs no change
// here unless it brings a new kind of value or operand.
std::string bashCompletion()
{
    std::string commands;
    // The space left after the last name parts it from the word help, which the script adds
    // because it is no entry of the table. Where help is not wanted, the script cuts " help" off
    // the end again.
    for (const CommandSpec& c : kCommands) commands.append(c.name).push_back(' ');
    std::string keys, keyValues;
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) {
        keys.append(keys.empty() ? "" : " ").append(k.key);
        // The values set accepts: a list's entries, a switch's 0 and 1; a
        // colour is any six hexadecimal digits, so none is offered.
        std::string values;
        if (k.kind == kitconfig::ValueKind::Switch) values = "0 1";
        for (const std::string& e : k.entries()) values.append(values.empty() ? "" : " ").append(e);
        // One arm per key; for a switch it reads KEY) values="0 1" ;;. compgen later splits the
        // list at spaces, so an entry that held a space would be offered as separate words.
        keyValues.append("        " + std::string(k.key) + ") values=\"" + values + "\" ;;\n");
    }

    // Per command: the options it takes, and what each option's value is.
    std::string optionWords, valueCases, valueAfterCases, operandCases;
    for (const CommandSpec& c : kCommands) {
        std::string words;
        for (const OptionSpec& o : c.options) {
            words.append(o.name).push_back(' ');
            if (!o.alias.empty()) words.append(o.alias).push_back(' ');
            const std::string key = std::string(c.name) + ":" + std::string(o.name);
            std::string given, after;  // --opt=VALUE, and --opt VALUE
            switch (o.kind) {
            // This continue belongs to the loop over options, not to the switch: a flag takes no
            // value, so the two lines below that write value arms are skipped. Its name is already
            // in words.
            case OptionValue::None: continue;
            case OptionValue::Choice: {
                std::string list;
                for (const std::string& w : optionChoices(o)) list.append(list.empty() ? "" : " ").append(w);
                // For "--format=js" the ${cur#--format=} leaves "js" to match against the choices,
                // and -P puts "--format=" back in front, since the reply replaces the whole word.
                given = "COMPREPLY=($(compgen -P " + std::string(o.name) + "= -W \"" + list + "\" -- \"${cur#" + std::string(o.name) + "=}\"))";
                after = "COMPREPLY=($(compgen -W \"" + list + "\" -- \"$cur\"))";
                break;
            }
            case OptionValue::Folder:
                // mapfile takes one folder per line, so a name with spaces stays whole, which
                // COMPREPLY=($(...)) would split. The filenames option lets bash quote it and add
                // the slash.
                given = "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -P " + std::string(o.name) +
                        "= -d -- \"${cur#" + std::string(o.name) + "=}\")";
                after = "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")";
                break;
            // The command in this string runs when the user presses Tab, not while the script is
            // made, and uses the program as typed on that line. sed takes the word after "run " at
            // the start of a line and needs a space behind it, so the listing of history --all
            // must keep that form.
            case OptionValue::RunId: {
                // The IDs as 'history --all' lists them.
                const std::string ids = "$(\"${COMP_WORDS[0]}\" history --all 2>/dev/null | sed -n 's/^run \\([^ ]*\\) .*/\\1/p')";
                given = "COMPREPLY=($(compgen -P " + std::string(o.name) + "= -W \"" + ids + "\" -- \"${cur#" + std::string(o.name) + "=}\"))";
                after = "COMPREPLY=($(compgen -W \"" + ids + "\" -- \"$cur\"))";
                break;
            }
            default:
                // Seconds and version numbers have no list to offer. The empty reply followed by
                // return keeps folder names from being suggested in their place.
                given = after = "COMPREPLY=()";
                break;
            }
            // The pattern carries the command's name because the same option differs between
            // commands: --format is text|json for colours and csv|json for export.
            valueCases.append("            \"" + key + "=\"*) " + given + "; return ;;\n");
            // Just the long name gets an arm. That is enough while no option that takes a value
            // has a short form; one that had would need a second pattern here and above.
            valueAfterCases.append("            \"" + key + "\") " + after + "; return ;;\n");
        }
        // --help is added by hand, as no entry lists it, and -- follows where the operands' text
        // shows it, by the same test as in optionLines.
        words.append(c.operands.find("--") != std::string_view::npos ? "--help --" : "--help");
        optionWords.append("        " + std::string(c.name) + ") options=\"" + words + "\" ;;\n");
        const char* operand = "none";
        // The words chosen here are matched by the last case of the script, where folders falls
        // under its * arm. A new kind of operand needs an arm in both places.
        switch (c.completes) {
        case Operands::None: operand = "none"; break;
        case Operands::Folders: operand = "folders"; break;
        case Operands::Paths: operand = "paths"; break;
        case Operands::File: operand = "files"; break;
        case Operands::Assignments: operand = "assignments"; break;
        }
        operandCases.append("        " + std::string(c.name) + ") operands=" + operand + " ;;\n");
    }

    // The script returns at the first case that fits: command name, help's argument, an option's
    // value, option names, KEY= and missing: values, then operands. Bash may pass collar=5 as
    // three words; the script then takes 5 as cur and collar as before, and offers collar's
    // values. "--format=js" split the same way sets prev to --format, so the arm for a separate
    // value answers. given counts earlier words that are neither options nor separators, so find
    // offers terms once its PATH is there.
    return "# bash completion for " + kProgram + " (made from the tool's table of commands)\n"
           "\n"
           "# The values KEY= takes, as words for compgen.\n"
           "_loomwright_kits_values()\n"
           "{\n"
           "    local values=\n"
           "    case \"$1\" in\n" + keyValues +
           "    esac\n"
           "    printf '%s' \"$values\"\n"
           "}\n"
           "\n"
           "_loomwright_kits()\n"
           "{\n"
           "    local cur prev options operands\n"
           "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
           "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           "    local commands=\"" + commands + "help\"\n"
           "    # -q (--quiet) may stand before the command.\n"
           "    local at=1\n"
           "    while [ \"$at\" -lt \"$COMP_CWORD\" ] && { [ \"${COMP_WORDS[at]}\" = -q ] || [ \"${COMP_WORDS[at]}\" = --quiet ]; }; do\n"
           "        at=$((at + 1))\n"
           "    done\n"
           "    if [ \"$COMP_CWORD\" -eq \"$at\" ]; then\n"
           "        if [ \"$at\" -eq 1 ]; then\n"
           "            COMPREPLY=($(compgen -W \"$commands -q --quiet --help --version\" -- \"$cur\"))\n"
           "        else\n"
           "            COMPREPLY=($(compgen -W \"${commands% help}\" -- \"$cur\"))\n"
           "        fi\n"
           "        return\n"
           "    fi\n"
           "    local command=\"${COMP_WORDS[at]}\" seen_dashes=0 given=0 w\n"
           "    for w in \"${COMP_WORDS[@]:at+1:COMP_CWORD-at-1}\"; do\n"
           "        [ \"$w\" = \"--\" ] && seen_dashes=1\n"
           "        [[ \"$w\" != -* && \"$w\" != = && \"$w\" != : ]] && given=$((given + 1))\n"
           "    done\n"
           "    if [ \"$command\" = help ]; then\n"
           "        [ \"$COMP_CWORD\" -eq $((at + 1)) ] && COMPREPLY=($(compgen -W \"${commands% help}\" -- \"$cur\")) || COMPREPLY=()\n"
           "        return\n"
           "    fi\n"
           "    case \"$command\" in\n" + optionWords +
           "        *) COMPREPLY=(); return ;;\n"
           "    esac\n"
           "    case \"$command\" in\n" + operandCases +
           "    esac\n"
           "    # Bash splits KEY=VALUE, --opt=VALUE and missing:KEY at '=' and ':'\n"
           "    # (the word before names the key or the option); without that split\n"
           "    # the word holds both.\n"
           "    local before=\"\" split=\"\"\n"
           "    if [ \"$cur\" = \"=\" ] || [ \"$cur\" = \":\" ]; then split=\"$cur\"; before=\"$prev\"; cur=\"\"\n"
           "    elif { [ \"$prev\" = \"=\" ] || [ \"$prev\" = \":\" ]; } && [ \"$COMP_CWORD\" -ge 3 ]; then split=\"$prev\"; before=\"${COMP_WORDS[COMP_CWORD-2]}\"\n"
           "    fi\n"
           "    [ \"$split\" = \"=\" ] && prev=\"$before\"\n"
           "    if [ $seen_dashes -eq 0 ]; then\n"
           "        case \"$command:$cur\" in\n" + valueCases +
           "        esac\n"
           "        case \"$command:$prev\" in\n" + valueAfterCases +
           "        esac\n"
           "        if [[ \"$cur\" == -* ]]; then\n"
           "            COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "            return\n"
           "        fi\n"
           "    fi\n"
           "    # A key's values after KEY= (set's assignments, find's terms).\n"
           "    if { [ \"$operands\" = assignments ] && [ $seen_dashes -eq 0 ]; } || { [ \"$command\" = find ] && [ \"$given\" -ge 1 ]; }; then\n"
           "        if [ \"$split\" = \"=\" ]; then\n"
           "            COMPREPLY=($(compgen -W \"$(_loomwright_kits_values \"$before\")\" -- \"$cur\"))\n"
           "            return\n"
           "        elif [ \"$split\" = \":\" ]; then\n"
           "            [ \"$before\" = missing ] && [ \"$command\" = find ] && COMPREPLY=($(compgen -W \"" + keys + "\" -- \"$cur\")) || COMPREPLY=()\n"
           "            return\n"
           "        elif [[ \"$cur\" == *=* ]]; then\n"
           "            COMPREPLY=($(compgen -P \"${cur%%=*}=\" -W \"$(_loomwright_kits_values \"${cur%%=*}\")\" -- \"${cur#*=}\"))\n"
           "            return\n"
           "        elif [[ \"$cur\" == missing:* ]] && [ \"$command\" = find ]; then\n"
           "            COMPREPLY=($(compgen -P missing: -W \"" + keys + "\" -- \"${cur#missing:}\"))\n"
           "            return\n"
           "        fi\n"
           "    fi\n"
           "    # find's TERMs after its PATH: KEY= and missing:KEY (words of the\n"
           "    # path are the user's own).\n"
           "    if [ \"$command\" = find ] && [ \"$given\" -ge 1 ]; then\n"
           "        compopt -o nospace 2>/dev/null\n"
           "        COMPREPLY=($(compgen -W \"" + keys + "\" -S = -- \"$cur\") $(compgen -W missing: -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case \"$operands\" in\n"
           "        none) COMPREPLY=() ;;\n"
           "        assignments)\n"
           "            if [ $seen_dashes -eq 0 ]; then\n"
           "                compopt -o nospace 2>/dev/null\n"
           "                COMPREPLY=($(compgen -W \"" + keys + "\" -S = -- \"$cur\"))\n"
           "            else\n"
           "                compopt -o filenames 2>/dev/null\n"
           "                mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
           "            fi ;;\n"
           "        # Paths one per line, never split at their spaces; bash quotes them.\n"
           "        files) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
           "        # Folders, and the config.txt files among them.\n"
           "        paths) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"; compgen -f -X '!*config.txt' -- \"$cur\") ;;\n"
           "        *) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\") ;;\n"
           "    esac\n"
           "}\n"
           "complete -F _loomwright_kits " + kProgram + "\n";
}

}  // namespace cli
