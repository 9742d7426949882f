/*
 * Turns a command line into checked arguments and paths, walks or locks the kits they name, and
 * words what went wrong on the error stream. parseArgs fills an Args from the command's table row,
 * pathOperands passes its operands through expandPaths and readBounded, and forEachKit takes a
 * list of such paths and hands the kits below them to a callback. Messages go through complain,
 * which interrupts the progress line before it writes. parseCount, readBounded and expandPaths
 * print nothing and leave the wording to their callers; most other helpers have already printed
 * the cause when they report failure.
 */
#include "cli/common.h"

#include <algorithm>
#include <cctype>

#include "kitconfig/check.h"
#include "kitconfig/history.h"
#include "kitconfig/places.h"
#include "kitconfig/platform.h"
#include "kitconfig/reader.h"

namespace cli {

using kitconfig::KeyInfo;
using kitconfig::ValueKind;

// Joins both lists in command-line order, so where "--" stood is lost. A command for which the two
// sides mean different things has to read `before` and `after` itself.
std::vector<std::string> Args::operands() const
{
    std::vector<std::string> all = before;
    all.insert(all.end(), after.begin(), after.end());
    return all;
}

// Goes through the arguments once, left to right, and stops at the first bad one, so `parsed` may
// be partly filled on false. A repeated option overwrites its earlier value: "--format csv
// --format json" ends as json.
bool parseArgs(const CommandSpec& command, const std::vector<std::string>& args, Args& parsed, std::ostream& err)
{
    const std::string name(command.name);
    const std::string see = " (see 'loomwright-kits " + name + " --help')";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested first, so that after "--" even "--help", "-q" or a second "--" is kept as an
        // operand.
        if (parsed.sawDashes) {
            parsed.after.push_back(a);
            continue;
        }
        if (a == "--") {
            parsed.sawDashes = true;
            continue;
        }
        // Parsing goes on after the help flag, so a later unknown option still makes the call
        // fail.
        if (a == "--help" || a == "-h") {
            parsed.help = true;
            continue;
        }
        if (a.size() < 2 || a[0] != '-') {
            parsed.before.push_back(a);  // "-" alone is an operand
            continue;
        }
        // The command's own options, as its table row declares them.
        const OptionSpec* option = nullptr;
        std::string value;
        bool inline_ = false;
        // An option matches by its full name, by its alias, or as "--name=value". The last form
        // needs an option that takes a value, so "--quiet=1" ends as unknown if that option takes
        // none, and an alias never accepts "=". With "--format=csv" the character after the name
        // must be '=', which keeps "--formatx" from matching.
        for (const OptionSpec& o : command.options) {
            if (a == o.name || (!o.alias.empty() && a == o.alias)) {
                option = &o;
            } else if (!o.value.empty() && a.size() > o.name.size() && a.compare(0, o.name.size(), o.name) == 0 &&
                       a[o.name.size()] == '=') {
                option = &o;
                value = a.substr(o.name.size() + 1);
                inline_ = true;
            }
            if (option) break;
        }
        if (!option) {
            complain(err, name, "unknown option '" + a + "'" + see);
            return false;
        }
        const std::string optName(option->name);
        if (!option->value.empty() && !inline_) {
            if (i + 1 >= args.size()) {
                complain(err, name, optName + " needs a value" + see);
                return false;
            }
            // The next argument is taken as the value whatever it looks like, even "--" or another
            // option; stepping `i` keeps the loop from reading it again.
            value = args[++i];
        }
        // Checks the value by its kind before anything is stored. Kinds that fall to the default
        // are passed on as typed, for the command to judge.
        switch (option->kind) {
        case OptionValue::Choice: {
            const std::vector<std::string> words = optionChoices(*option);
            if (std::find(words.begin(), words.end(), value) == words.end()) {
                std::string list;
                // Joins the words as a sentence would: two give "csv or json", three give "a, b or
                // c". A single word stands alone, because the test for the first word comes before
                // the test for the last.
                for (std::size_t w = 0; w < words.size(); ++w)
                    list.append(w == 0 ? "" : w + 1 == words.size() ? " or " : ", ").append(words[w]);
                complain(err, name, "unknown " + optName.substr(2) + " '" + value + "' (" + list + ")");
                return false;
            }
            break;
        }
        case OptionValue::Seconds: {
            std::uint64_t seconds = 0;
            // Five digits are enough for 86400 but also let 99999 through, hence the second test.
            // "086400" is refused for its sixth digit.
            if (!parseCount(value, 5, seconds) || seconds > 86400) {
                complain(err, name, optName + " needs a number of seconds from 0 to 86400" + see);
                return false;
            }
            // At most 86400 * 1000 = 86400000, which fits a 32-bit int.
            parsed.waitMs = static_cast<int>(seconds * 1000);
            break;
        }
        default: break;
        }
        // Stores the option by its id. `sawTo` and `sawRun` are kept apart from the strings
        // because an empty value, as in "--to=", must still count as given.
        switch (option->id) {
        case Opt::Format: parsed.format = value; break;
        case Opt::DryRun: parsed.dryRun = true; break;
        case Opt::Quiet: parsed.quiet = true; break;
        case Opt::Null: parsed.nullSeparated = true; break;
        case Opt::All: parsed.all = true; break;
        case Opt::To:
            parsed.to = value;
            parsed.sawTo = true;
            break;
        case Opt::Run:
            parsed.run = value;
            parsed.sawRun = true;
            break;
        case Opt::Into: parsed.into = value; break;
        case Opt::Wait: break;  // checked above
        case Opt::NoHistory: parsed.noHistory = true; break;
        case Opt::Partial: parsed.partial = true; break;
        case Opt::Rewrite: parsed.rewrite = true; break;
        case Opt::Create: parsed.create = true; break;
        }
    }
    return true;
}

// Builds the whole line before writing it in one go. Only `text` passes through printable, and the
// line end is added afterwards so that it stays a real one; `command` is written as it is.
void complain(std::ostream& err, std::string_view command, std::string_view text)
{
    Progress::interrupt();
    std::string line = "loomwright-kits";
    if (!command.empty()) line.append(" ").append(command);
    line.append(": ").append(printable(text)).push_back('\n');
    writeBytes(err, line);
    err.flush();
}

// Unformatted output: the length comes from the view, so NUL bytes are written too and a field
// width set on the stream has no effect.
void writeBytes(std::ostream& out, std::string_view s) { out.write(s.data(), static_cast<std::streamsize>(s.size())); }

void writeResult(std::ostream& out, std::string_view s)
{
    // The interruption must come before the write. Its result decides on the flush, so without a
    // progress line the output stays buffered.
    const bool progress = Progress::interrupt();
    writeBytes(out, s);
    if (progress) out.flush();
}

std::string dataFolder() { return kitconfig::dataFolderOf(kitconfig::os::programFolder()); }

std::string templatePath()
{
    const std::string data = dataFolder();
    // With no data folder the path still names Temp beside the program, so a caller that fails to
    // open it has a definite place to report.
    return kitconfig::joinPath(data.empty() ? kitconfig::joinPath(kitconfig::os::programFolder(), "Temp") : data, "config.txt");
}

void sayWhereHistoryGoes(const char* command, const std::string& store, std::ostream& err)
{
    if (store.empty()) {
        complain(err, command, "no earlier versions are kept: " LOOMWRIGHT_NO_USER_DATA_FOLDER);
        return;
    }
    std::vector<std::string> problems;
    // Called for the problems it collects; the limits themselves are not used here.
    kitconfig::history::limitsOf(store, &problems);
    for (const std::string& p : problems) complain(err, command, kitconfig::joinPath(store, "history.ini") + ": " + p);
}

// The digit limit is what guards against overflow: up to 19 digits always fit in 64 bits, so
// callers should not pass more. `value` is left untouched on false.
bool parseCount(std::string_view text, std::size_t maxDigits, std::uint64_t& value)
{
    if (text.empty() || text.size() > maxDigits || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = 0;
    // "305" runs through 3, 30 and 305.
    for (char c : text) value = value * 10 + std::uint64_t(c - '0');
    return true;
}

void recoverInterrupted(const char* command, std::ostream& err, int waitMs)
{
    kitconfig::RecoveryWaits waits;
    waits.waitMs = waitMs;
    waits.waiting = [&](const std::string& folder) {
        complain(err, command, folder + ": waiting to put back a kit of an interrupted write: another program is saving it (at most " +
                                   std::to_string(waitMs / 1000) + " s in all, see --wait)");
    };
    // One interrupted write can give several lines: its description first, then its `stuck` and
    // `changed` entries.
    for (const kitconfig::RecoveredWrite& r : kitconfig::recoverWrites(kitconfig::history::defaultStore(), waits)) {
        complain(err, command, kitconfig::describeRecovered(r));
        for (const std::string& s : r.stuck) complain(err, command, s);
        for (const std::string& s : r.changed) complain(err, command, s);
    }
}

std::function<void(const std::string& folder)> waitingForWrite(const char* command, int waitMs, std::ostream& err)
{
    // The returned function outlives this call, so `command` and `waitMs` are copied. `err` is
    // held by reference and must live as long as the function does, as must the text `command`
    // points to.
    return [command, waitMs, &err](const std::string& folder) {
        complain(err, command, folder + ": waiting: another write of this kit has not ended (at most " + std::to_string(waitMs / 1000) +
                                   " s, see --wait)");
    };
}

int failedWriteStatus(const kitconfig::Outcome& o)
{
    if (o.code != kitconfig::Outcome::Interrupted) return kFailed;
    // Follows the shell's convention of 128 plus the signal number: SIGTERM, 15, gives 143. When
    // no signal is recorded, 2 stands in for SIGINT and gives 130.
    return 128 + (kitconfig::os::interruption() ? kitconfig::os::interruption() : 2);
}

// `shown` appears only in the last form, so callers may pass it empty for the NoHistory and
// Interrupted outcomes.
void complainNotWritten(const char* command, const kitconfig::Outcome& o, const std::string& shown, std::ostream& err)
{
    if (o.code == kitconfig::Outcome::NoHistory)
        complain(err, command, "not written: " + o.cause + " (--no-history writes without keeping them)");
    else if (o.code == kitconfig::Outcome::Interrupted)
        complain(err, command, o.cause + ": rolled back");
    else
        complain(err, command, shown + ": not written: " + o.cause);
}

bool lockKit(const char* command, kitconfig::KitTransaction& t, const Args& args, std::ostream& err)
{
    const std::string shown = t.folder().path();
    const kitconfig::Outcome locked = t.lock(args.waitMs, [&] {
        complain(err, command, shown + ": waiting: another program is saving this kit (at most " +
                                   std::to_string(args.waitMs / 1000) + " s, see --wait)");
    });
    if (!locked) complain(err, command, shown + ": " + locked.cause);
    return static_cast<bool>(locked);
}

kitconfig::LockedRead lockedRead(const char* command, const Args& args, const std::vector<kitconfig::KitTransaction*>& kits, std::ostream& err,
                                 std::function<void()> step, bool park)
{
    kitconfig::LockedRead how;
    how.waitMs = args.waitMs;
    how.park = park;
    how.step = std::move(step);
    // `kits`, `args` and `err` are captured by reference, so the caller must keep all three alive
    // for as long as the LockedRead is used. The index passed in is a position in `kits`.
    how.waiting = [&err, &kits, &args, command](std::size_t i) {
        complain(err, command, kits[i]->folder().path() + ": waiting: another program is saving this kit (at most " +
                                          std::to_string(args.waitMs / 1000) + " s, see --wait)");
    };
    return how;
}

void complainLockedRead(const char* command, const kitconfig::GroupOutcome& read, const kitconfig::KitTransaction& kit, std::ostream& err)
{
    // The step that failed decides what the message names: the folder for a lock, the config file
    // for a read, and the cause alone for anything else.
    switch (read.step) {
    case kitconfig::GroupOutcome::Step::Lock: complain(err, command, kit.folder().path() + ": " + read.outcome.cause); break;
    case kitconfig::GroupOutcome::Step::Read: complain(err, command, kit.configPath() + ": " + read.outcome.cause); break;
    default: complain(err, command, read.outcome.cause); break;
    }
}

std::string editedText(const char* command, const std::string& templateBytes, const kitconfig::KitReaderState& state,
                       const std::vector<kitconfig::KeyValue>& values, const Args& args, const std::string& configPath,
                       std::ostream& err, std::size_t* fromTemplate)
{
    // A config that was not read is passed as no text at all, which keeps it distinct from one
    // that was read and is empty.
    const std::optional<std::string> old = state.configRead ? std::optional<std::string>(state.configBytes) : std::nullopt;
    kitconfig::EditedConfig e = kitconfig::editConfig(templateBytes, old, values, args.rewrite);
    if (e.form == kitconfig::EditForm::FromTemplate && !args.rewrite) {
        complain(err, command, configPath + ": written whole from the template, as an edit in place would not read as written (" + e.why + ")");
        // Added to and never reset here, so one counter can total several kits.
        if (fromTemplate) ++*fromTemplate;
    }
    // A member of a local is not moved on return by itself; without std::move the whole text would
    // be copied.
    return std::move(e.text);
}

bool readBounded(std::istream& in, std::size_t limit, std::string& text)
{
    text.clear();
    // Read in pieces of 1 MiB and joined once at the end: growing one string
    // would hold the old and the new copy at once, twice the input.
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::vector<std::string> pieces;
    std::size_t total = 0;
    while (in) {
        std::string piece(kPiece, '\0');
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        // The last read usually falls short and sets the stream's fail bit although it delivered
        // bytes, so gcount decides and not the stream's state. Input of 2.5 MiB gives pieces of 1,
        // 1 and 0.5 MiB.
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        // Exactly `limit` bytes are still accepted. `text` stays empty on refusal, since nothing
        // is joined before the end.
        if (total + got > limit) return false;
        piece.resize(got);
        total += got;
        pieces.push_back(std::move(piece));
    }
    text.reserve(total);
    for (std::string& piece : pieces) {
        text += piece;
        std::string().swap(piece);  // given back as soon as it is copied
    }
    return true;
}

// Operands keep their order, with the paths from standard input inserted where the first "-"
// stands. On false, `paths` may already hold some entries and should not be used.
bool expandPaths(const std::vector<std::string>& operands, std::istream& in, bool nullSeparated,
                 std::vector<std::string>& paths, std::string* error)
{
    paths.clear();
    bool readInput = false;
    for (const std::string& o : operands) {
        if (o.find('\0') != std::string::npos || o.empty()) {
            if (error) *error = o.empty() ? "an empty path" : "a path holds a NUL byte";
            return false;
        }
        if (o != "-") {
            paths.push_back(o);
            continue;
        }
        if (readInput) continue;  // standard input is read once
        readInput = true;
        std::string text;
        if (!readBounded(in, kPathListLimit, text)) {
            if (error) *error = "the paths on standard input are too large (more than " + std::to_string(kPathListLimit >> 20) + " MiB)";
            return false;
        }
        const char end = nullSeparated ? '\0' : '\n';
        // Looked for before splitting: in line mode a NUL would otherwise end up inside a path,
        // the very thing refused for operands above.
        if (!nullSeparated && text.find('\0') != std::string::npos) {
            if (error) *error = "a NUL byte in the paths on standard input (-0 reads paths separated by NUL bytes)";
            return false;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t stop = text.find(end, start);
            if (stop == std::string::npos) stop = text.size();
            std::string line = text.substr(start, stop - start);
            // Steps past the separator. For a last line without one this goes beyond the end of
            // the text, which ends the loop.
            start = stop + 1;
            // Accepts lines ending in CR LF: "a\r\nb" gives "a" and "b". With NUL separators a
            // trailing CR is kept as part of the name. Empty entries are skipped, unlike an empty
            // operand, which is an error.
            if (!nullSeparated && !line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) paths.push_back(kitconfig::os::pathFromInput(line));
        }
    }
    return true;
}

// The indexes in `failed` are turned into paths by `configPathOf`, so it must number the kits as
// the group write did. `stuck` and `stuckCauses` run in parallel.
void complainGroupFailed(const char* command, const kitconfig::GroupOutcome& failed,
                         const std::function<std::string(std::size_t)>& configPathOf, const std::string& nothingChanged,
                         std::ostream& err)
{
    if (failed.outcome.code == kitconfig::Outcome::NoHistory || failed.outcome.code == kitconfig::Outcome::Interrupted)
        complainNotWritten(command, failed.outcome, {}, err);
    else
        complain(err, command, configPathOf(failed.failed) + ": not written: " + failed.outcome.cause);
    for (std::size_t i = 0; i < failed.stuck.size(); ++i)
        complain(err, command, configPathOf(failed.stuck[i]) + ": written, and could not be put back: " + failed.stuckCauses[i]);
    // Just one closing line is printed. Stuck kits come first, because both other endings would
    // claim that nothing was changed.
    if (!failed.stuck.empty()) complain(err, command, "some kits were changed and could not be put back (their old versions are kept): see above");
    // Interrupted, no kit failed: every kit was put back, and that is all.
    else if (failed.outcome.code == kitconfig::Outcome::Interrupted) complain(err, command, "nothing was changed: every kit was put back");
    else if (!nothingChanged.empty()) complain(err, command, nothingChanged);
}

bool folderReachable(const char* command, const std::string& dir, std::ostream& err)
{
    const kitconfig::Outcome folder = kitconfig::os::checkFolder(dir);
    if (!folder) complain(err, command, dir + ": " + folder.cause);
    return static_cast<bool>(folder);
}

// An empty result has two meanings: `failed` is true for bad input and false when there was simply
// no path, for instance when "-" read empty input. Both have been reported by then.
std::vector<std::string> pathOperands(const char* command, const Args& args, Io& io, bool* failed)
{
    std::vector<std::string> paths;
    std::string error;
    if (failed) *failed = false;
    if (!expandPaths(args.operands(), io.in, args.nullSeparated, paths, &error)) {
        complain(io.err, command, error);
        if (failed) *failed = true;
        return {};
    }
    if (paths.empty())
        complain(io.err, command, std::string("no path given (see 'loomwright-kits ") + command + " --help')");
    return paths;
}

bool forEachKit(const char* command, const std::vector<std::string>& paths, bool quiet,
                const std::function<void(const kitconfig::KitFolder&)>& kit, std::ostream& err, const std::function<void()>& beforeComplaint)
{
    bool allRead = true;
    std::size_t total = 0;
    // Counting walks the folders an additional time, so it is done only when a progress line is
    // wanted; otherwise the total stays 0.
    if (Progress::wanted(quiet))
        for (const std::string& p : paths) total += kitconfig::countKitFolders(p);
    Progress progress(command, total, quiet);
    for (const std::string& root : paths) {
        if (beforeComplaint) beforeComplaint();  // what the last root left, ahead of this one's words
        // An unreachable root makes the final result false but does not stop the roots after it.
        if (!folderReachable(command, root, err)) {
            allRead = false;
            continue;
        }
        kitconfig::walkKitFolders(
            root,
            [&](const kitconfig::KitFolder& k) {
                progress.step();
                kit(k);
            },
            [&](const std::string& dir, const std::string& why) {
                // Lets the caller bring out results it still holds, so that they appear ahead of
                // the complaint.
                if (beforeComplaint) beforeComplaint();
                complain(err, command, dir + ": cannot be read: " + why);
                allRead = false;
            });
    }
    return allRead;
}

bool openKit(const char* command, const std::string& folder, kitconfig::KitReaderState& state, kitconfig::MemoryKit& window,
             std::ostream& err, kitconfig::KitFolderKind* kind)
{
    const kitconfig::KitFolderKind k = kitconfig::selectKitFolder(folder, state, window);
    // Set before the reading is checked, so the caller learns the kind even when the function
    // returns false.
    if (kind) *kind = k;
    if (state.configReading) return true;
    complain(err, command, kitconfig::joinPath(folder, "config.txt") + ": cannot be read: " + state.configReading.cause);
    return false;
}

}  // namespace cli
