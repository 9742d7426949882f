// The platform layer on Linux and the other POSIX systems.

#include "kitconfig/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>


namespace kitconfig::os {

namespace {

std::string parentOf(const std::string& path)
{
    // With no slash the folder is the current one. The root keeps its slash: /x gives /, while a/b
    // gives a.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string baseOf(const std::string& path)
{
    // A path that ends in a slash gives an empty name, as nothing follows the last slash.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns one descriptor and closes it when it goes out of scope, so early returns leak nothing. It
// can't be copied, since two owners would close the same number twice, and the second close might
// hit a descriptor opened in between.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release()
    {
        // Hands the descriptor to the caller, who must close it from now on.
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

std::string randomSuffix()
{
    // The letters and digits here must stay within what temporariesIn accepts, and the length must
    // stay six, or leftovers would no longer be recognised. The suffix is not sure to be free:
    // callers create the file so that a taken name fails, and then ask for another.
    static const char set[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()) << 20 ^
                                            static_cast<std::uint64_t>(std::time(nullptr)));
    std::string s(6, 'a');
    // The array ends in a zero byte that sizeof counts; the minus one keeps it out of the names.
    for (char& c : s) c = set[rng() % (sizeof set - 1)];
    return s;
}

mode_t newFileMode()
{
    // The mask can only be read by setting another one, so the second call puts it back. With a
    // mask of 027 a new file gets 0666 & ~027, which is 0640.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// One write may take only part of the bytes, so it goes on from where the last one stopped until
// all are out. err is set only on failure. Some bytes may then have been written already, and the
// caller must deal with the partial file.
bool writeEverything(int fd, std::string_view bytes, int* err)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal came before anything was written; the same bytes are tried again.
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        // Taken as a full disk, since trying again without progress could loop for ever.
        if (n == 0) {
            *err = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string errorText(int code)
{
    // Every text made here also records whether the error meant that nothing stands there, which
    // systemCall turns into Missing. A failure path that calls strerror directly would lose that
    // and be reported as Failed.
    detail::noteCause(code == ENOENT);
    return std::strerror(code);
}

namespace {

// Reads an opened descriptor whole, once it is known to be a regular file
// within the bound.
Outcome readOpened(int fd, std::size_t limit, std::string& out, unsigned* mode)
{
    // out must be empty on entry: the check in the loop counts what it already holds, and this
    // first failure leaves it as it was. Both callers clear it before they open the file.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {Outcome::Failed, errorText(errno)};
    if (!S_ISREG(st.st_mode)) return {Outcome::NotRegular, "not a regular file"};
    if (mode) *mode = static_cast<unsigned>(st.st_mode & 07777);
    // A file of exactly limit bytes is accepted. The text shows the bound in whole KiB: 1048576 >>
    // 10 is 1024.
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        return {Outcome::TooLarge, "too large (more than " + std::to_string(limit >> 10) + " KiB)"};
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            // The descriptor was opened with O_NONBLOCK, so EAGAIN is possible too and is treated
            // as a reason to read again.
            if (errno == EINTR || errno == EAGAIN) continue;
            const int e = errno;
            out.clear();
            return {Outcome::Failed, errorText(e)};
        }
        if (got == 0) break;
        // A file that grows while it is read is still held to the bound.
        if (out.size() + static_cast<std::size_t>(got) > limit) {
            out.clear();
            return {Outcome::TooLarge, "too large (more than " + std::to_string(limit >> 10) + " KiB)"};
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
    return {};
}

// Opens `name` relative to `dir` for reading, without blocking.
Outcome openForReading(int dir, const char* name, Fd& fd)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. What the descriptor is gets checked before anything is read.
    fd.reset(::openat(dir, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.valid()) return {};
    const int e = errno;
    // ENOENT also comes from a link whose target is gone. That is reported as Failed, not Missing,
    // so that a caller does not take the name for free.
    if (e == ENOENT) {
        struct stat ls {};
        if (::fstatat(dir, name, &ls, AT_SYMLINK_NOFOLLOW) == 0) return {Outcome::Failed, "broken symbolic link"};
        return {Outcome::Missing, errorText(e)};
    }
    return {Outcome::Failed, errorText(e)};
}

}  // namespace

Outcome readFile(const std::string& path, std::size_t limit, std::string& out)
{
    out.clear();
    Fd fd;
    if (Outcome r = openForReading(AT_FDCWD, path.c_str(), fd); !r) return r;
    return readOpened(fd.get(), limit, out, nullptr);
}

bool entryExists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a broken link counts as existing. Any error, a forbidden
    // parent folder included, gives false.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string nameKey(const std::string& path) { return path; }

bool markedHidden(const std::string&) { return false; }

std::string pathFromInput(const std::string& line) { return line; }

Outcome checkFolder(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Outcome::fail(errno == ENOENT ? Outcome::Missing : Outcome::Failed, errorText(errno));
    if (!S_ISDIR(st.st_mode)) return Outcome::fail(Outcome::NotRegular, "not a folder");
    // Listing a folder needs the right to read it, and reaching its files the right to search it;
    // one without the other is not enough.
    if (::access(path.c_str(), R_OK | X_OK) != 0) return Outcome::fail(Outcome::Failed, errorText(errno));
    return Outcome::done();
}

namespace {

// Reads an open folder's entries, "." and ".." left out, and closes it.
// Kinds come from the folder's own types where it keeps them; a link, or
// an entry of unknown type, is looked at with stat, which follows a link
// and never opens the file (a FIFO costs nothing here).
void readEntries(DIR* dir, std::vector<FolderEntry>& entries, bool subFolderHints)
{
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        FolderEntry entry{name, FolderEntry::Other, false};
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat ls {};
            // Only a link has to be told apart here. Any other entry of unknown type gets its kind
            // from the second stat below.
            if (::fstatat(::dirfd(dir), name, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode)) type = DT_LNK;
        }
        if (type == DT_LNK || type == DT_UNKNOWN) {
            entry.link = type == DT_LNK;
            struct stat st {};
            // Stands for "neither file nor folder" from here on. A broken link, where the stat
            // below fails, keeps it and ends up as Other with link set.
            type = DT_FIFO;
            if (::fstatat(::dirfd(dir), name, &st, 0) == 0) type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_FIFO;
        }
        if (type == DT_REG) entry.kind = FolderEntry::File;
        else if (type == DT_DIR) entry.kind = FolderEntry::Folder;
        if (subFolderHints && entry.kind == FolderEntry::Folder) {
            // A folder's link count is 2 plus its sub-folders on the file
            // systems that keep it so (ext4, xfs, tmpfs); 1 means "not kept".
            struct stat st {};
            // A folder with three sub-folders has a count of 5 and gets 1; a count of 2 gives 0.
            // With a count of 1, or when stat fails, hasSubFolders keeps its default.
            if (::fstatat(::dirfd(dir), name, &st, 0) == 0 && st.st_nlink >= 2)
                entry.hasSubFolders = st.st_nlink > 2 ? 1 : 0;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
}

}  // namespace

bool detail::listFolderImpl(const std::string& folder, std::vector<FolderEntry>& entries, std::string* reason, bool subFolderHints)
{
    // Cleared before anything can fail, so a failed listing never leaves the entries of an earlier
    // one.
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (reason) *reason = errorText(errno);
        return false;
    }
    readEntries(dir, entries, subFolderHints);
    return true;
}

FileStamp stampOf(const std::string& path)
{
    FileStamp s;
    struct stat st {};
    // Follows a link, so the stamp is that of the file it leads to. A file that can't be looked at
    // gives the default stamp, whatever the reason.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds in one number, so two changes within the same second still differ
    // where the file system keeps such times: 1 s and 5 ns give 1000000005.
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

Outcome replaceFile(const std::string& path, std::string_view bytes)
{
    Folder folder;
    // The folder is opened once and everything after works relative to it, so the temporary file
    // and the final name are in the same folder even if its path is renamed meanwhile. The
    // folder's own code is passed on: a missing folder gives Missing.
    if (const Outcome o = folder.open(parentOf(path)); !o) return Outcome::fail(o.code, "its folder: " + o.cause);
    return folder.replace(baseOf(path), bytes, 0);
}

// ---- Folder ----

void Folder::close()
{
    // The lock is held on the same descriptor as handle_, so it has to go first. Afterwards lock_
    // would name a closed number, which the system may hand out again for something else.
    unlock();
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

namespace {

std::string openFailure(int e) { return e == ENOTDIR ? std::string("not a folder") : errorText(e); }

}  // namespace

bool Folder::openImpl(const std::string& path, std::string* reason)
{
    close();
    // Kept even when opening fails, so the object still knows which path it was asked for.
    path_ = path;
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (reason) *reason = openFailure(errno);
        return false;
    }
    handle_ = fd;
    return true;
}

// Walks down from root one name at a time, because O_NOFOLLOW guards only the last name of a path:
// opening a/b in one call would still follow a link at a. root must be another object, since this
// one is closed before root is looked at.
bool Folder::openBelowImpl(const Folder& root, std::string_view relative, const std::string& path, std::string* reason,
                       bool* refused)
{
    if (refused) *refused = false;
    close();
    path_ = path;
    if (!root.isOpen()) {
        if (reason) *reason = errorText(EBADF);
        return false;
    }
    // A new descriptor for the same folder, not a copy of root's. This object can so outlive root
    // and take a lock of its own. If relative has no parts, this is the one that is kept.
    Fd cur(::openat(static_cast<int>(root.handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!cur.valid()) {
        if (reason) *reason = openFailure(errno);
        return false;
    }
    std::vector<std::string> parts;
    if (!detail::pathParts(relative, parts)) {
        if (reason) *reason = "a path that climbs out of its folder";
        if (refused) *refused = true;
        return false;
    }
    for (const std::string& part : parts) {
        Fd next(::openat(cur.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // Saved at once, since the fstatat below may change errno.
            const int e = errno;
            struct stat ls {};
            // With O_DIRECTORY and O_NOFOLLOW together a link may be reported as ENOTDIR rather
            // than ELOOP, so the entry itself is looked at before it is called "not a folder".
            const bool link = e == ELOOP || (::fstatat(cur.get(), part.c_str(), &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode));
            if (reason) *reason = link ? "'" + part + "' is a symbolic link: a link inside the GDB folder is never written through"
                                       : openFailure(e);
            if (refused) *refused = link;
            return false;
        }
        // The folder above is closed only now that the one below is open, so at most two
        // descriptors are in use during the walk.
        cur.reset(next.release());
    }
    handle_ = cur.release();
    return true;
}

std::string Folder::realPath() const
{
    // The name comes from the open descriptor where /proc offers it, so it is right even if the
    // folder has been moved since it was opened. Otherwise the path it was opened by is resolved.
    if (handle_ == -1) return path_;
    char buf[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(handle_);
    const ssize_t n = ::readlink(self.c_str(), buf, sizeof buf);
    // readlink cuts a long name without saying so. A full buffer may be such a cut, so it is not
    // used.
    if (n > 0 && n < static_cast<ssize_t>(sizeof buf) && buf[0] == '/') return std::string(buf, static_cast<std::size_t>(n));
    return absolutePath(path_);
}

Outcome Folder::read(std::string_view name, std::size_t limit, std::string& out, unsigned* mode) const
{
    out.clear();
    Fd fd;
    // The view need not end in a zero byte, so it is copied into a string. The copy lives until
    // the end of the statement, long enough for the call.
    if (Outcome r = openForReading(static_cast<int>(handle_), std::string(name).c_str(), fd); !r) return r;
    return readOpened(fd.get(), limit, out, mode);
}

FileStamp Folder::stamp(std::string_view name) const
{
    FileStamp s;
    struct stat st {};
    if (::fstatat(static_cast<int>(handle_), std::string(name).c_str(), &st, 0) != 0) return s;
    s.exists = true;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool Folder::listImpl(std::vector<FolderEntry>& entries, std::string* reason) const
{
    entries.clear();
    // A description of its own, so the listing never moves another's offset.
    const int fd = ::openat(static_cast<int>(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the stream owns the descriptor, and readEntries closes both. On failure it still
    // belongs to this method, which closes it after the error text has been made from errno.
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (reason) *reason = errorText(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    readEntries(dir, entries, false);
    return true;
}

std::intptr_t Folder::lockTarget(std::string* reason)
{
    // flock on the folder's own descriptor adds no file to the kit folder.
    if (handle_ == -1 && reason) *reason = errorText(EBADF);
    return handle_;
}

void Folder::unlock()
{
    // The descriptor stays open after this, so the lock has to be given back explicitly; it would
    // otherwise last until close().
    if (lock_ != -1) ::flock(static_cast<int>(lock_), LOCK_UN);
    lock_ = -1;
}

// Writes the bytes beside the file and renames them over it, so a reader finds either the old file
// or the whole new one. The temporary is flushed before the rename; in the other order a crash
// could leave the new name on a file without its bytes.
bool Folder::replaceImpl(std::string_view nameView, std::string_view bytes, unsigned modeIfNew, std::string* error)
{
    std::string tmp;
    if (!writeTemporaryImpl(nameView, bytes, modeIfNew, true, tmp, error)) return false;
    const int dir = static_cast<int>(handle_);
    if (::renameat(dir, tmp.c_str(), dir, std::string(nameView).c_str()) != 0) {
        const int e = errno;
        ::unlinkat(dir, tmp.c_str(), 0);
        if (error) *error = errorText(e);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    ::fsync(dir);
    if (error) error->clear();
    return true;
}

// The second half of a save begun with writeTemporary. It flushes nothing and leaves the temporary
// in place on failure, so both are up to the caller.
bool Folder::renameIntoImpl(std::string_view temporary, std::string_view name, std::string* error)
{
    const int dir = static_cast<int>(handle_);
    if (::renameat(dir, std::string(temporary).c_str(), dir, std::string(name).c_str()) != 0) {
        if (error) *error = errorText(errno);
        return false;
    }
    return true;
}

// Leaves a closed, complete file with a hidden name in tmp, which the caller must rename or
// remove. It first tries an unnamed file that gets its name when it is whole, and turns to a named
// one where the system does not allow that. The target itself is only looked at, never changed.
bool Folder::writeTemporaryImpl(std::string_view nameView, std::string_view bytes, unsigned modeIfNew, bool flush, std::string& tmp,
                                std::string* error)
{
    tmp.clear();
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const int dir = static_cast<int>(handle_);
    const std::string name(nameView);
    // A modeIfNew of 0 asks for the default under the umask. Either value gives way to the mode of
    // a regular file that already stands there.
    mode_t mode = modeIfNew ? static_cast<mode_t>(modeIfNew) : newFileMode();
    bool keepOwner = false;
    uid_t uid = 0;
    gid_t gid = 0;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return fail("it is a folder");
        if (S_ISREG(st.st_mode)) {
            // A file the user may not write stays as it is, although the
            // folder would let us replace it; so does a file marked
            // read-only for everyone, even for root (as on Windows).
            if (::faccessat(dir, name.c_str(), W_OK, 0) != 0) return fail(errorText(errno));
            if ((st.st_mode & 0222) == 0) return fail(errorText(EACCES));
            mode = st.st_mode & 07777;
            // Only root may give a file to another user. For anyone else the new file simply
            // belongs to whoever saves it.
            keepOwner = ::geteuid() == 0;
            uid = st.st_uid;
            gid = st.st_gid;
        }
        // A symbolic link (or anything else) is replaced by a regular file:
        // nothing is written through it.
    }

    // The bytes into an open temporary file, flushed and checked whole.
    // Returns the error text, empty on success.
    auto fill = [&](int fd) -> std::string {
        // The mode given to open is cut by the umask: 0664 under 022 would come out as 0644.
        // Setting it again on the descriptor gives the file exactly the mode chosen above.
        if (::fchmod(fd, mode) != 0) return errorText(errno);
        if (keepOwner && ::fchown(fd, uid, gid) != 0) return errorText(errno);
        int e = 0;
        if (!writeEverything(fd, bytes, &e)) return errorText(e);
        if (flush && ::fsync(fd) != 0) return errorText(errno);
        struct stat written {};
        if (::fstat(fd, &written) != 0) return errorText(errno);
        if (static_cast<std::size_t>(written.st_size) != bytes.size()) return "the file was not written whole";
        return {};
    };
    const std::string prefix = temporaryPrefix(name);
    Fd fd;
    // A hidden named temporary file, for file systems without unnamed ones.
    auto openNamed = [&]() -> std::string {
        for (int attempt = 0; attempt < 100; ++attempt) {
            tmp = prefix + randomSuffix();
            // fd is empty here, so reset makes no close call that could overwrite the errno of
            // openat. O_EXCL makes a taken name fail, which keeps another save's temporary file
            // untouched.
            fd.reset(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
            if (fd.valid()) return {};
            const int e = errno;
            tmp.clear();
            if (e != EEXIST) return errorText(e);
        }
        return "no free temporary name";
    };
    // Closing is enough to drop a file that has no name yet; one that has a name must be unlinked
    // as well. Callers pass the finished text, so the calls made here can't disturb errno.
    auto abandon = [&](std::string why) {
        fd.reset();
        if (!tmp.empty()) ::unlinkat(dir, tmp.c_str(), 0);
        return fail(std::move(why));
    };

    // First choice: a file with no name until it is whole, so a save killed
    // half way leaves nothing behind.
    fd.reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    bool named = false;
    if (fd.valid()) {
        // Failure to fill the file ends the save without trying the named way, which would meet
        // the same full disk or refused owner.
        if (std::string why = fill(fd.get()); !why.empty()) return abandon(why);
        // Give the whole file a hidden name, then move it into place.
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            tmp = prefix + randomSuffix();
            // AT_SYMLINK_FOLLOW links the open file behind the /proc entry, not the entry itself.
            // linkat never replaces anything, so a taken name gives EEXIST and the next round
            // tries another.
            if (::linkat(AT_FDCWD, self.c_str(), dir, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named = true;
                break;
            }
            const int le = errno;
            tmp.clear();
            if (le == EEXIST) continue;
            // ENOENT can mean that /proc is not there or that the folder was deleted while open. A
            // link count of 0 shows the second, where a named file could not be made either.
            if (le == ENOENT) {
                struct stat self_st {};
                if (::fstat(dir, &self_st) == 0 && self_st.st_nlink == 0) return abandon(errorText(le));
            }
            break;  // no /proc, or no links here: written again below
        }
        // Drops the unnamed file; its bytes are written afresh into a named one.
        if (!named) fd.reset();
    } else {
        const int e = errno;
        // Folder gone or not writable: say so. Other errors mean the file
        // system has no unnamed files.
        if (e == ENOENT || e == EACCES || e == EPERM || e == EROFS || e == ENOSPC || e == EDQUOT || e == ENOTDIR)
            return fail(errorText(e));
    }
    if (!named) {
        if (std::string why = openNamed(); !why.empty()) return fail(why);
        if (std::string why = fill(fd.get()); !why.empty()) return abandon(why);
    }
    // Some file systems report a failed write only at close, so its result counts. release comes
    // first, so that abandon does not close the same number again.
    if (::close(fd.release()) != 0) return abandon(errorText(errno));
    if (error) error->clear();
    return true;
}

bool Folder::createImpl(std::string_view nameView, std::string_view bytes, unsigned mode, std::string* error, bool flush)
{
    const int dir = static_cast<int>(handle_);
    const std::string name(nameView);
    // O_EXCL makes this fail if anything has the name already, a link included. It also proves
    // that the file was made here, which is why the failure path below may delete it.
    Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode)));
    if (!fd.valid()) {
        if (error) *error = errorText(errno);
        return false;
    }
    int e = 0;
    // Undoes the umask's cut of the mode. The comma expression saves errno and then yields false,
    // so the steps after it are skipped and e holds the first error.
    bool ok = ::fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 || (e = errno, false);
    if (ok) ok = writeEverything(fd.get(), bytes, &e);
    // Flushes the file's bytes, not the folder's entry for it; flush() does that, once for several
    // new files if need be.
    if (ok && flush && ::fsync(fd.get()) != 0) ok = false, e = errno;
    if (ok && ::close(fd.release()) != 0) ok = false, e = errno;
    if (!ok) {
        fd.reset();
        ::unlinkat(dir, name.c_str(), 0);
        if (error) *error = errorText(e);
        return false;
    }
    return true;
}

bool Folder::renameImpl(std::string_view from, std::string_view to, std::string* error, bool flush)
{
    // An existing file named to is replaced in one step. Both names are looked up in this folder's
    // descriptor, not by path.
    if (::renameat(static_cast<int>(handle_), std::string(from).c_str(), static_cast<int>(handle_), std::string(to).c_str()) != 0) {
        if (error) *error = errorText(errno);
        return false;
    }
    if (flush) ::fsync(static_cast<int>(handle_));
    return true;
}

Outcome Folder::linkTarget(std::string_view name, std::string& target) const
{
    target.clear();
    char buffer[4096];
    const ssize_t n = ::readlinkat(static_cast<int>(handle_), std::string(name).c_str(), buffer, sizeof buffer);
    // Each failure counts as Missing, also that of a name which exists but is no link.
    if (n < 0) return Outcome::fail(Outcome::Missing, errorText(errno));
    // readlinkat does not say when it cuts a target. One of 4095 bytes fits; 4096 fill the buffer
    // and may be cut, so they are refused.
    if (static_cast<std::size_t>(n) >= sizeof buffer) return Outcome::fail(Outcome::TooLarge, "the link's target is too long");
    target.assign(buffer, static_cast<std::size_t>(n));
    return Outcome::done();
}

Outcome Folder::replaceByLink(std::string_view name, const std::string& target)
{
    const int dir = static_cast<int>(handle_);
    const std::string prefix = temporaryPrefix(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // symlinkat can't replace an existing name, so the link is made under a temporary one and
        // renamed over the old entry. The name is thus never without an entry in between.
        const std::string tmp = prefix + randomSuffix();
        if (::symlinkat(target.c_str(), dir, tmp.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return Outcome::fail(Outcome::Failed, errorText(errno));
        }
        if (::renameat(dir, tmp.c_str(), dir, std::string(name).c_str()) != 0) {
            const int e = errno;
            ::unlinkat(dir, tmp.c_str(), 0);
            return Outcome::fail(Outcome::Failed, errorText(e));
        }
        ::fsync(dir);
        return Outcome::done();
    }
    return Outcome::fail(Outcome::Failed, "no free temporary name");
}

bool Folder::overwrite(std::string_view name, std::string_view bytes, unsigned mode)
{
    // Without blocking, and only a regular file: a FIFO put in its place
    // must not stop the write that keeps the hint.
    Fd fd(::openat(static_cast<int>(handle_), std::string(name).c_str(),
                   O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, static_cast<mode_t>(mode)));
    struct stat st {};
    // The file is emptied only after it is known to be a regular one, which is why O_TRUNC is not
    // among the flags. This writes in place, so a reader may see it half written, and an existing
    // file keeps its mode.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd.get(), 0) != 0) return false;
    int e = 0;
    return writeEverything(fd.get(), bytes, &e);
}

bool Folder::removeImpl(std::string_view name, std::string* error, bool flush)
{
    // Removes the entry itself: for a symbolic link that is the link, not what it leads to.
    // Folders are refused and go through removeFolder.
    if (::unlinkat(static_cast<int>(handle_), std::string(name).c_str(), 0) != 0) {
        if (error) *error = errorText(errno);
        return false;
    }
    if (flush) ::fsync(static_cast<int>(handle_));
    return true;
}

bool Folder::removeFolderImpl(std::string_view name, std::string* error)
{
    // The system removes only an empty folder, so a file added meanwhile makes this fail rather
    // than being lost.
    if (::unlinkat(static_cast<int>(handle_), std::string(name).c_str(), AT_REMOVEDIR) != 0) {
        if (error) *error = errorText(errno);
        return false;
    }
    return true;
}

void Folder::flush() const
{
    if (handle_ != -1) ::fsync(static_cast<int>(handle_));
}

bool Folder::syncFileSystem() const
{
#ifdef __linux__
    // Writes out the whole file system that holds the folder, and with it files whose own flush
    // was left out. One call can so serve many of them.
    return handle_ != -1 && ::syncfs(static_cast<int>(handle_)) == 0;
#else
    ::sync();
    return true;
#endif
}

Outcome Folder::openReal(const std::string& absolute)
{
    // The path has to be free of links already, as realPath gives it: the walk from the root
    // refuses each one it meets. /a/b is opened as a/b below /.
    if (absolute.empty() || absolute[0] != '/') return Outcome::fail(Outcome::Refused, "not an absolute path");
    Folder root;
    if (Outcome o = root.open("/"); !o) return o;
    return openBelow(root, std::string_view(absolute).substr(1), absolute);
}

bool Folder::openPrivateImpl(const std::string& path, std::string* reason, bool* refused)
{
    close();
    path_ = path;
    // The checks below are made on this open descriptor, so what was checked is also what is kept,
    // even if the path comes to mean another folder meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        struct stat ls {};
        const bool link = e == ELOOP || (::lstat(path.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode));
        if (refused) *refused = link;
        if (reason) *reason = link ? std::string("it is a symbolic link; the history is kept only in a folder of your own")
                                   : openFailure(e);
        return false;
    }
    // Closes the descriptor on each refusal below; only the release at the end hands it to
    // handle_.
    Fd guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (reason) *reason = errorText(errno);
        return false;
    }
    std::string why;
    if (st.st_uid != ::geteuid()) why = "it belongs to another user; the history is kept only in a folder of your own";
    else if (st.st_mode & 022) why = "others may write to it (mode " + [&] {
        char m[8];
        std::snprintf(m, sizeof m, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string(m);
    }() + "); the history is kept only in a folder of your own (chmod go-w)";
    if (why.empty()) {
        // A folder others may rename entries of lets them swap the store
        // for one of their own: its parent must be the user's too, or
        // shielded by the sticky bit (as /tmp is).
        Fd parent(::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat ps {};
        // Here only writing by everyone counts, not by the group. A parent with mode 0777 is
        // refused, while 1777 passes, because the sticky bit lets only an owner rename or delete
        // entries.
        if (parent.valid() && ::fstat(parent.get(), &ps) == 0 && (ps.st_mode & 002) && !(ps.st_mode & S_ISVTX))
            why = "the folder it lies in may be changed by anyone (chmod o-w or +t on it); the history is kept only in a folder of your own";
    }
    if (!why.empty()) {
        if (refused) *refused = true;
        if (reason) *reason = why;
        return false;
    }
    handle_ = guard.release();
    return true;
}

std::string Folder::identity() const
{
    struct stat st {};
    if (handle_ == -1 || ::fstat(static_cast<int>(handle_), &st) != 0) return {};
    // Device and inode together name one folder, however its path is spelled, so two objects can
    // be compared by this text. A closed folder gives an empty text.
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" + std::to_string(static_cast<unsigned long long>(st.st_ino));
}

namespace {

// Nothing sets this back to 0, so once a signal has been noted, interruption() reports it for the
// rest of the run. The type is one that a signal handler may write.
volatile std::sig_atomic_t interruptedBy = 0;
// A count, not a flag: with two nested WriteInProgress objects it goes 1, 2, 1, 0, and signals are
// held back until the outer one ends.
volatile std::sig_atomic_t writing = 0;

extern "C" void noteInterrupt(int sig)
{
    if (!writing) {
        // No write under way: end as the signal would.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        // The raised signal is blocked while its handler runs, so it takes effect on return, now
        // with the default action that ends the program.
        return;
    }
    interruptedBy = sig;
}

}  // namespace

void catchInterrupts()
{
    struct sigaction sa {};
    // SA_RESTART is not set, so a signal can make a waiting system call fail with EINTR. The loops
    // that write, read and lock are ready for that.
    sa.sa_handler = noteInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

int interruption() { return static_cast<int>(interruptedBy); }

WriteInProgress::WriteInProgress() { writing = writing + 1; }
WriteInProgress::~WriteInProgress() { writing = writing - 1; }

bool Folder::openChildImpl(std::string_view nameView, bool make, unsigned mode, Folder& child, std::string* reason) const
{
    const std::string name(nameView);
    // child must not be this object, since its handle would be closed before it is used below. On
    // failure child stays closed but carries the new path.
    child.close();
    // Adds a slash only where one is needed: a and b give a/b, / and b give /b, and an empty path
    // gives b alone.
    child.path_ = path_ + (path_.empty() || path_.back() == '/' ? "" : "/") + name;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(static_cast<int>(handle_), name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && make) {
        // EEXIST is fine: someone else made the folder between the two calls. It is opened
        // afterwards with the same flags, so a link or a file put there still fails.
        if (::mkdirat(static_cast<int>(handle_), name.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            if (reason) *reason = errorText(errno);
            return false;
        }
        fd = ::openat(static_cast<int>(handle_), name.c_str(), flags);
    }
    if (fd < 0) {
        if (reason) *reason = openFailure(errno);
        return false;
    }
    child.handle_ = fd;
    return true;
}

void Folder::removeStrayTemporaries(std::string_view base, bool anyAge)
{
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // The names are collected before the first one is deleted, so deleting can't disturb the
    // listing.
    for (const std::string& name : strayTemporaries(base)) {
        struct stat st {};
        if (::fstatat(static_cast<int>(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A young file may belong to a save that another program is still making, so it stays: at
        // 59 seconds it is kept, at 60 it goes. anyAge skips this and suits only callers who know
        // that no such save is under way.
        if (!anyAge && now - static_cast<std::int64_t>(st.st_mtim.tv_sec) < 60) continue;
        ::unlinkat(static_cast<int>(handle_), name.c_str(), 0);
    }
}

void raiseOpenFileLimit()
{
    struct rlimit rl {};
    // Any process may raise its soft limit as far as the hard one. If that fails, the old limit
    // stays in force and nothing is reported.
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &rl);
    }
}

std::size_t openFileLimit()
{
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 1024;
    // No limit becomes the largest std::size_t, so callers can compare numbers without a special
    // case.
    return rl.rlim_cur == RLIM_INFINITY ? std::size_t(-1) : static_cast<std::size_t>(rl.rlim_cur);
}

bool useCallersConsole() { return true; }

namespace detail {

void dropLockTarget(std::intptr_t) {}  // the target is the folder's own descriptor

// An flock belongs to the opening, not to the process, so two Folder objects opened separately
// exclude each other even within one program. With wait set, a signal only restarts the wait;
// Folder::lock passes false so that it can react to one.
Outcome lockTarget(std::intptr_t target, bool wait)
{
    for (;;) {
        if (::flock(static_cast<int>(target), wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return Outcome::done();
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Outcome::fail(Outcome::Busy, "busy");
        return Outcome::fail(Outcome::Failed, errorText(errno));
    }
}


}  // namespace detail

std::string programFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // Where /proc does not give the program's path, the current folder stands in for its own.
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    return parentOf(path);
}

bool isTerminal(Stream s) { return ::isatty(static_cast<int>(s)) == 1; }


Outcome writeAll(Stream s, std::string_view bytes)
{
    int e = 0;
    if (writeEverything(static_cast<int>(s), bytes, &e)) return Outcome::done();
    return Outcome::fail(Outcome::Failed, errorText(e));
}

std::string absolutePath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    // A path that can't be resolved, for example because it does not exist yet, comes back as it
    // was given and may still be relative.
    if (!real) return path;
    std::string s(real);
    std::free(real);
    return s;
}

Outcome makeFolders(const std::string& path, unsigned mode)
{
    std::string at;
    // Runs one step past the end, so the whole path is made like each part before it: /a/b makes
    // /a and then /a/b. The empty part before a leading slash is skipped.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        at = path.substr(0, i);
        if (at.empty()) continue;
        // An existing folder is no error. The text names the part that failed, unless it is the
        // whole path, which the caller already knows.
        if (::mkdir(at.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return Outcome::fail(Outcome::Failed, (at == path ? std::string() : at + ": ") + errorText(errno));
    }
    // EEXIST is also what mkdir reports for a file of that name, so this last look makes sure that
    // a usable folder stands there.
    return checkFolder(path);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Leaves out the program's name. With an argc of 0 both ends of the range are the same, and the
// list is empty.
std::vector<std::string> arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

std::string userDataFolder()
{
    // A relative value is passed over, as it would mean another folder for each current one. HOME
    // comes next: /home/u gives /home/u/.local/share. With neither set, the result is empty and
    // callers have to check for that.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return x;
    if (const char* h = std::getenv("HOME"); h && h[0]) return std::string(h) + "/.local/share";
    return {};
}

}  // namespace kitconfig::os
