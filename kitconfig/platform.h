#pragma once
// Everything the kit core and the command-line tool ask of the operating
// system, behind one small interface: reading a file safely, listing a
// folder, replacing a file in one step, locking a kit folder, the program's
// own folder and the terminal. platform_posix.cpp implements it for Linux
// and the other POSIX systems, platform_win32.cpp for Windows; nothing else
// in kitconfig/ or cli/ includes a system header.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/outcome.h"

namespace kitconfig::os {

// Files the program reads as text (config.txt, the template, setting.ini,
// the skin) are at most this large; a real config.txt is about 1 KB.
inline constexpr std::size_t kTextFileLimit = std::size_t(1) << 20;
// Pictures are at most this large.
inline constexpr std::size_t kPictureFileLimit = std::size_t(64) << 20;

// Reads a whole regular file of at most `limit` bytes into `out`. The file
// is opened without blocking and read only when it is a regular file
// (symbolic links are followed): a FIFO, socket or device never blocks the
// caller, it is simply "not a regular file". On failure `out` is empty.
Outcome readFile(const std::string& path, std::size_t limit, std::string& out);

// True when anything at all stands at `path`, a dangling link included.
bool entryExists(const std::string& path);
// Whether the file is marked hidden or system (Windows; never elsewhere),
// which keeps it out of a folder's listing.
bool markedHidden(const std::string& path);
// Why a config.txt marked so is neither read nor written.
inline constexpr const char* kHiddenConfig = "it is marked hidden or system; attrib -h -s config.txt clears the mark";

// Done when `path` is a folder that can be listed and entered; otherwise
// why it cannot: Missing, NotRegular ("not a folder") or Failed
// ("Permission denied").
Outcome checkFolder(const std::string& path);

struct FolderEntry {
    enum Kind { File, Folder, Other };
    std::string name;
    Kind kind;          // File and Folder after following symbolic links
    bool link = false;  // the entry itself is a symbolic link
    // Folders, when asked for: whether the folder holds folders of its own
    // (1), holds none (0), or the file system does not tell cheaply (-1).
    int hasSubFolders = -1;
    bool hidden = false;  // Windows: marked hidden or system
};

// The entries of a folder in enumeration order, "." and ".." left out;
// Failed (or Missing) when the folder cannot be listed. With
// `subFolderHints`, each folder's hasSubFolders is filled in from its link
// count where the file system keeps one per sub-folder.
Outcome listFolder(const std::string& folder, std::vector<FolderEntry>& entries, bool subFolderHints = false);

// What stands at a path, for the "has config.txt changed" question: whether
// it exists, its size and its modification time in nanoseconds.
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

// Replaces `path` by `bytes` in one step: the bytes go to a file in the same
// folder that has no name while it is written where the file system allows
// it (so a crash leaves nothing behind), are flushed to disk and checked to
// be whole, and the file then takes the place of `path`. The old file's mode
// is kept, and its owner and group when the program runs as root. A `path`
// that is a symbolic link is replaced by a regular file, never written
// through. On failure the old file stays as it was and no temporary file
// remains.
Outcome replaceFile(const std::string& path, std::string_view bytes);

// Temporary files a save to `folder`/`base` that was killed may have left
// behind (".config.txt.XXXXXX").
std::vector<std::string> strayTemporaries(const std::string& folder, std::string_view base);
// The same among entries listed already.
std::vector<std::string> temporariesIn(const std::vector<FolderEntry>& entries, std::string_view base);
void removeStrayTemporaries(const std::string& folder, std::string_view base);

// What each platform supplies for the kit lock (the waiting is shared): one
// attempt to lock a target, waiting as long as it takes when `wait`: done,
// Busy or Failed.
namespace detail {
Outcome lockTarget(std::intptr_t target, bool wait);
// The platform's listing, saying why in words (listFolder is made from it).
bool listFolderImpl(const std::string& folder, std::vector<FolderEntry>& entries, std::string* reason, bool subFolderHints);
// Gives up a target that was not locked (nothing to do on POSIX systems,
// where the target is the folder's own descriptor).
void dropLockTarget(std::intptr_t target);
// The components of a relative path ("" and "." left out); false when one
// is "..", which would climb out of the folder it starts in.
bool pathParts(std::string_view relative, std::vector<std::string>& parts);
// Whether the system's error behind the last cause put in words on this
// thread means that nothing stands there (ENOENT; ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND and their kin). The platform's calls set it as they
// word an error, so the code comes from the error number, never from the
// words, which the system may give in any language.
void noteCause(bool missing);
bool lastCauseMissing();
}  // namespace detail

// A folder opened once and then used only through its handle: every file
// of a kit is read, written, renamed and locked relative to it, so a folder
// that is swapped for a link after it was opened cannot lead a write
// anywhere else. On POSIX systems it is a descriptor opened with
// O_DIRECTORY; on Windows a handle that keeps the folder from being moved or
// removed while it is open.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens `path` as given: links on the way are followed, once. Missing,
    // or Failed with the cause ("not a folder", "Permission denied").
    Outcome open(const std::string& path);
    // Opens `relative` (components separated by the platform's separators)
    // below `root`, refusing every component that is a symbolic link or
    // another reparse point: what lies below a GDB folder stays below it.
    // `path` is the name the folder is shown by. Refused for a link or
    // "..", Missing, or Failed.
    Outcome openBelow(const Folder& root, std::string_view relative, const std::string& path);

    bool isOpen() const { return handle_ != -1; }
    void close();
    // The path the folder was opened by, for messages.
    const std::string& path() const { return path_; }
    // The folder's real, absolute path as the system knows it now.
    std::string realPath() const;

    // Reads the regular file `name` in the folder, as readFile does. With
    // `mode`, receives the file's permission bits.
    Outcome read(std::string_view name, std::size_t limit, std::string& out, unsigned* mode = nullptr) const;
    FileStamp stamp(std::string_view name) const;
    Outcome list(std::vector<FolderEntry>& entries) const;

    // Takes the kit lock on this folder: exclusive and advisory, held from
    // reading config.txt to replacing it, so that two saves never lose each
    // other's change. Done, Busy (held elsewhere and not given up within
    // `waitMs`) or Failed. `waiting` is called once when the wait has lasted
    // a second.
    Outcome lock(int waitMs, const std::function<void()>& waiting = {});
    void unlock();

    // Replaces `name` by `bytes` in one step as replaceFile does, relative
    // to the folder. A regular file keeps its mode; anything else (a link,
    // no file) is replaced by a regular file of `modeIfNew` (or the default
    // mode when that is 0). On failure the old file stays as it was.
    Outcome replace(std::string_view name, std::string_view bytes, unsigned modeIfNew);
    // The two halves of replace(), for a batch of files made durable
    // together: writeTemporary writes the new bytes of `name` (its mode
    // kept as replace keeps it) into a temporary file of the folder, not
    // forced to disk, and names it in `temporary`; renameInto then puts it
    // in the place of `name`, not forced to disk either. Between and after
    // them the caller forces the batch to disk (syncFileSystem). Windows,
    // which has no such call, has only replace() (kSyncFlushesBatch).
    Outcome writeTemporary(std::string_view name, std::string_view bytes, unsigned modeIfNew, std::string& temporary);
    Outcome renameInto(std::string_view temporary, std::string_view name);
    // Writes a new file `name` that must not exist yet, with `mode`; with
    // `flush`, forced to disk before it returns.
    Outcome create(std::string_view name, std::string_view bytes, unsigned mode, bool flush = true);
    // Overwrites `name` in place, not forced to disk: for hints that may be
    // lost or torn and are then worked out again.
    bool overwrite(std::string_view name, std::string_view bytes, unsigned mode);
    // Renames within the folder; with `flush`, the folder is forced to disk.
    Outcome rename(std::string_view from, std::string_view to, bool flush = true);
    // The target of `name` when it is a symbolic link: Missing when it is
    // none (always on Windows, where a kit's file is never kept as a link).
    Outcome linkTarget(std::string_view name, std::string& target) const;
    // Puts a symbolic link to `target` in the place of `name` in one step
    // (made beside it, then renamed), forced to disk.
    Outcome replaceByLink(std::string_view name, const std::string& target);
    // Removes the file `name`; with `flush`, the folder is forced to disk.
    Outcome remove(std::string_view name, bool flush = true);
    // Removes the empty sub-folder `name`.
    Outcome removeFolder(std::string_view name);
    // Forces everything written on the folder's file system to disk, one
    // call for a whole batch of files. False where the platform has no such
    // call: there each file is flushed as it is written (kSyncFlushesBatch).
    bool syncFileSystem() const;
    // Forces the folder's own entries (names made, renamed or removed) to
    // disk.
    void flush() const;

    // Opens the absolute path `absolute` (a kit's real path as the history
    // keeps it), refusing every component that is a symbolic link or
    // another reparse point: a folder on the way that became a link since
    // is never followed. Refused for a link, Missing, or Failed.
    Outcome openReal(const std::string& absolute);
    // Opens `path` as a folder for the user's private copies: refused when
    // it is a symbolic link, belongs to another user, or others may write
    // to it (they could plant files there that a later restore writes).
    Outcome openPrivate(const std::string& path);
    // What names the folder on its system, the same for every path that
    // leads there (device and inode; volume and file index on Windows).
    std::string identity() const;
    // Opens (making it when `make`, with `mode`) the sub-folder `name`,
    // without following a link.
    Outcome openChild(std::string_view name, bool make, unsigned mode, Folder& child) const;

    // Removes the temporary files of earlier saves of `base` that were
    // killed: only names this program gives them, only when older than a
    // minute (a save running now is never disturbed), or of any age with
    // `anyAge` (the kit's lock held).
    void removeStrayTemporaries(std::string_view base, bool anyAge = false);
    std::vector<std::string> strayTemporaries(std::string_view base) const;

private:
    // Each platform's own calls, saying why in words; the Outcome forms
    // above are made from them in one place (platform_common.cpp).
    bool openImpl(const std::string& path, std::string* reason);
    bool openBelowImpl(const Folder& root, std::string_view relative, const std::string& path, std::string* reason,
                       bool* refused);
    bool listImpl(std::vector<FolderEntry>& entries, std::string* reason) const;
    bool replaceImpl(std::string_view name, std::string_view bytes, unsigned modeIfNew, std::string* error);
    bool writeTemporaryImpl(std::string_view name, std::string_view bytes, unsigned modeIfNew, bool flush, std::string& temporary,
                            std::string* error);
    bool renameIntoImpl(std::string_view temporary, std::string_view name, std::string* error);
    bool createImpl(std::string_view name, std::string_view bytes, unsigned mode, std::string* error, bool flush);
    bool renameImpl(std::string_view from, std::string_view to, std::string* error, bool flush);
    bool removeImpl(std::string_view name, std::string* error, bool flush);
    bool removeFolderImpl(std::string_view name, std::string* error);
    bool openPrivateImpl(const std::string& path, std::string* reason, bool* refused);
    bool openChildImpl(std::string_view name, bool make, unsigned mode, Folder& child, std::string* reason) const;

    // What the lock is taken on (the folder's own descriptor on POSIX
    // systems, a named mutex on Windows); -1 with `reason` on failure.
    std::intptr_t lockTarget(std::string* reason);

    std::intptr_t handle_ = -1;
    std::intptr_t lock_ = -1;  // Windows: the lock's own mutex
    std::vector<std::intptr_t> parents_;  // Windows: held so none can be moved
    std::string path_;
    std::string real_;
};

// The prefix of the temporary files a save of `base` writes:
// ".config.txt.lwtmp-"; a user never picks such a name.
std::string temporaryPrefix(std::string_view base);

// Whether Folder::syncFileSystem forces a whole batch of files to disk at
// once; where it does not, files of a batch are flushed one by one.
#ifdef _WIN32
inline constexpr bool kSyncFlushesBatch = false;
#else
inline constexpr bool kSyncFlushesBatch = true;
#endif

// Ctrl-C and SIGTERM (Ctrl-C, Ctrl-Break and closing the console on
// Windows) that come while a write runs (a WriteInProgress lives) no longer
// end the process at once: they are noted, and the write rolls back and
// ends. At any other time they end it as usual. For the command-line
// tool's main only.
void catchInterrupts();
// 0, or the signal that came during a write: 2 for Ctrl-C, 15 for SIGTERM.
int interruption();
// Marks a write under way, for catchInterrupts.
class WriteInProgress {
public:
    WriteInProgress();
    ~WriteInProgress();
    WriteInProgress(const WriteInProgress&) = delete;
    WriteInProgress& operator=(const WriteInProgress&) = delete;
};

// Lets the process hold as many open folders as the system allows (an import
// locks every kit it changes at once).
void raiseOpenFileLimit();
// How many files and folders the process may hold open at once (after
// raiseOpenFileLimit); very many where the system sets no such bound.
std::size_t openFileLimit();

// The folder of the running executable, without a trailing separator.
std::string programFolder();

// Standard streams.
enum class Stream { Out = 1, Err = 2 };
bool isTerminal(Stream s);
// A window program started from a console with its output not redirected
// (Windows gives it no console of its own): standard output and error go to
// the caller's console. False when the output has nowhere to go (started
// from no console, nothing redirected); always true elsewhere.
bool useCallersConsole();
// Writes all of `bytes` to the stream; Failed when it could not (a full
// disk, a closed pipe).
Outcome writeAll(Stream s, std::string_view bytes);

// The text of an error number of the system.
std::string errorText(int code);

// The program's arguments (without its name) as UTF-8. On Windows, where
// the program splits its own command line, an argument left with a trailing
// '"' (a quoted folder path ending in '\\', as completion writes it) is the
// folder, and an unquoted argument with * or ? in its last name is expanded
// to the names it matches (sorted; kept as it is when none does).
std::vector<std::string> arguments(int argc, char** argv);

// One argument of a Windows command line, split as the system's own
// programs split it (backslashes count only before a quote), but for a
// quoted folder that ends in a backslash before its closing quote and a
// blank or the line's end ("C:\GDB\"): it keeps its backslash and its
// quote closes it, wherever it stands.
struct CommandArgument {
    std::string text;
    bool quoted = false;  // some part of it stood between quotes
};
// The arguments of `commandLine` (UTF-8), the program's name first.
std::vector<CommandArgument> splitCommandLine(std::string_view commandLine);
// A path as read from standard input, in the form file names take here:
// on Windows, a line that is no UTF-8 is taken in the ANSI code page (or the
// console's, when that names an existing file); elsewhere the bytes as they are.
std::string pathFromInput(const std::string& line);
// The form under which two spellings of one path name the same file here:
// the path itself, and on Windows, where names ignore case, its upper case.
std::string nameKey(const std::string& path);

// The separators a path may use here: '/' everywhere, '\\' as well on
// Windows.
#ifdef _WIN32
inline constexpr std::string_view kSeparators = "/\\";
#else
inline constexpr std::string_view kSeparators = "/";
#endif

// The absolute form of a path, links resolved where the system can (the
// path as given when it cannot be resolved).
std::string absolutePath(const std::string& path);
// Makes a folder and the folders above it as needed.
Outcome makeFolders(const std::string& path, unsigned mode = 0755);
bool removeFile(const std::string& path);

// The per-user data folder (XDG_DATA_HOME, or ~/.local/share); empty when
// there is none.
std::string userDataFolder();

}  // namespace kitconfig::os
