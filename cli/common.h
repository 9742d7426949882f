#pragma once
// What the commands of loomwright-kits share: argument handling, messages
// that cannot be forged, the walk over kit folders and the template.

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commandtable.h"
#include "kitconfig/fields.h"
#include "kitconfig/kitfolder.h"
#include "cli/progress.h"
#include "kitconfig/kitwalk.h"
#include "kitconfig/check.h"
#include "kitconfig/edit.h"
#include "kitconfig/transaction.h"
#include "kitconfig/text.h"

namespace cli {

using kitconfig::allowedValues;
using kitconfig::checkConfig;
using kitconfig::Finding;
using kitconfig::settingValue;
using kitconfig::fileSwitch;
using kitconfig::normaliseValue;
using kitconfig::printable;
using kitconfig::unifiedDiff;

// The streams a command works with.
struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

struct Args {
    bool help = false;
    std::string format;  // empty unless given
    bool dryRun = false, quiet = false, all = false, noHistory = false, partial = false, rewrite = false, create = false;
    std::string to, into, run;
    int waitMs = kitconfig::kToolLockWaitMs;  // --wait, in milliseconds
    std::vector<std::string> before;  // operands before "--"
    std::vector<std::string> after;   // operands after "--"
    bool sawDashes = false;
    bool sawTo = false;  // --to was given (perhaps empty)
    bool sawRun = false;
    bool nullSeparated = false;
    std::vector<std::string> operands() const;
};

// Parses the arguments after the command's name, as the command's row of
// the table declares its options. Options stand anywhere before "--"; "-"
// alone is an operand. False after a usage message on err.
bool parseArgs(const CommandSpec& command, const std::vector<std::string>& args, Args& parsed, std::ostream& err);

// Prints "loomwright-kits COMMAND: " and the text, made printable, and a
// line end. The progress line, if any, is cleared first.
void complain(std::ostream& err, std::string_view command, std::string_view text);

void writeBytes(std::ostream& out, std::string_view s);
// Writes results on standard output: the progress line is cleared first and
// the text is flushed at once while a progress line is shown, so the two
// never mix on one terminal.
void writeResult(std::ostream& out, std::string_view s);

// The template the editor saves with: Temp/config.txt beside the program,
// else the installed data folder.
std::string templatePath();
// The folder of the program's data: Temp beside the executable, else
// ../share/ardelle-loomwright relative to it. Empty when neither exists.
std::string dataFolder();

// A number of at most `maxDigits` decimal digits and nothing else (no sign,
// no blank); false otherwise.
bool parseCount(std::string_view text, std::size_t maxDigits, std::uint64_t& value);
// Locks an open kit folder, waiting as --wait says and telling on err after
// a second; false after the cause on err.
// Rolls back the writes of the history store that were killed (kill -9, a
// power cut), saying so once for each. Every command that uses the store
// calls it first.
// Waits at most `waitMs` in all for kits another program is saving,
// saying so.
void recoverInterrupted(const char* command, std::ostream& err, int waitMs);
// What a write calls when it has waited a second for another write of the
// kit `folder`: says so on err.
std::function<void(const std::string& folder)> waitingForWrite(const char* command, int waitMs, std::ostream& err);
// The exit status of a write that did not happen: 130 after Ctrl-C, 143
// after SIGTERM, kFailed otherwise.
int failedWriteStatus(const kitconfig::Outcome& o);
// Says why a write of one or several kits did not happen, and what became
// of the kits.
void complainNotWritten(const char* command, const kitconfig::Outcome& o, const std::string& shown, std::ostream& err);

// Locks one kit for a command that writes it, waiting as --wait says and
// saying so; false after the cause on err.
bool lockKit(const char* command, kitconfig::KitTransaction& t, const Args& args, std::ostream& err);
// How set and import lock and read their kits before a write: the wait
// --wait gives, the waiting said once a kit has been waited for a second.
kitconfig::LockedRead lockedRead(const char* command, const Args& args, const std::vector<kitconfig::KitTransaction*>& kits, std::ostream& err,
                                 std::function<void()> step, bool park);
// Says why a kit could not be locked, read or made ready for the write.
void complainLockedRead(const char* command, const kitconfig::GroupOutcome& read, const kitconfig::KitTransaction& kit, std::ostream& err);
// Says once, on err, when the writers keep no history (no home folder) and
// which lines of the store's history.ini are not understood.
void sayWhereHistoryGoes(const char* command, const std::string& store, std::ostream& err);

// Why set and import pass a kit folder that has no config.txt by.
inline constexpr const char* kNoConfigCreate = "no config.txt to edit (--create writes a new one)";

// The new text of a kit set and import write, its file read under its
// lock into `state`: edited in place, or whole from the template with
// --rewrite. A kit written from the template without being asked is named
// on err with the reason, and counted in `fromTemplate`.
std::string editedText(const char* command, const std::string& templateBytes, const kitconfig::KitReaderState& state,
                       const std::vector<kitconfig::KeyValue>& values, const Args& args, const std::string& configPath,
                       std::ostream& err, std::size_t* fromTemplate = nullptr);

// Says on err why kits replaced together were not: the kit that could not
// be written, each kit written that could not be put back, and then
// `nothingChanged` or that some kits stay changed.
void complainGroupFailed(const char* command, const kitconfig::GroupOutcome& failed,
                         const std::function<std::string(std::size_t)>& configPathOf, const std::string& nothingChanged,
                         std::ostream& err);

// True when `dir` is a folder that can be listed and entered; otherwise
// says why on err.
bool folderReachable(const char* command, const std::string& dir, std::ostream& err);

// What standard input may hold at most: a list of paths, an import file.
inline constexpr std::size_t kPathListLimit = std::size_t(64) << 20;
inline constexpr std::size_t kImportLimit = std::size_t(256) << 20;

// Reads standard input, stopping as soon as it holds more than `limit`
// bytes (false then).
bool readBounded(std::istream& in, std::size_t limit, std::string& text);

// Paths from the operands: "-" stands for the lines of standard input (or
// its NUL-separated names with `nullSeparated`). False with the cause for
// input too large, or a NUL byte where it cannot belong.
bool expandPaths(const std::vector<std::string>& operands, std::istream& in, bool nullSeparated,
                 std::vector<std::string>& paths, std::string* error);
// The same for a command that needs at least one path: empty after a usage
// message on err when none is given (`failed` set when the input was bad).
std::vector<std::string> pathOperands(const char* command, const Args& args, Io& io, bool* failed = nullptr);

// Runs `kit` for every kit folder at or below each path, with the progress
// line; folders that cannot be read are reported and skipped. Returns false
// when anything could not be read.
bool forEachKit(const char* command, const std::vector<std::string>& paths, bool quiet,
                const std::function<void(const kitconfig::KitFolder&)>& kit, std::ostream& err, const std::function<void()>& beforeComplaint = {});

// Opens a kit folder alone in a fresh window. When its config.txt stands
// there but cannot be read, says so on err and returns false: the values
// the window would show then are the previous kit's, not this one's.
bool openKit(const char* command, const std::string& folder, kitconfig::KitReaderState& state, kitconfig::MemoryKit& window,
             std::ostream& err, kitconfig::KitFolderKind* kind = nullptr);

}  // namespace cli

namespace cli {

// The commands, each in a file of its own, with their arguments parsed.
int runShow(const Args& args, Io& io);
int runFind(const Args& args, Io& io);
int runCheck(const Args& args, Io& io);
int runExport(const Args& args, Io& io);
int runSet(const Args& args, Io& io);
int runKeys(const Args& args, Io& io);
int runHistory(const Args& args, Io& io);
int runUndo(const Args& args, Io& io);
int runImport(const Args& args, Io& io);
int runColours(const Args& args, Io& io);

}  // namespace cli
