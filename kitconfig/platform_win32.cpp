// The platform layer on Windows. File names are UTF-8 inside the program
// and UTF-16 towards the system.

#include "kitconfig/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace kitconfig::os {

namespace {

std::wstring wide(const std::string& s)
{
    if (s.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t* w, int len = -1)
{
    if (!w) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w, len, s.data(), n, nullptr, nullptr);
    if (len < 0 && !s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);  // "C:\"
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, std::string_view name)
{
    std::string p = folder;
    if (p.empty() || !isSeparator(p.back())) p.push_back(p.find('/') != std::string::npos && p.find('\\') == std::string::npos ? '/' : '\\');
    p.append(name);
    return p;
}

// A path as the system is given it: absolute, with backslashes, "." and
// ".." worked out here, behind the "\\?\" prefix. The system then takes
// every name as it stands: reserved device names (CON, NUL, COM1, LPT1.txt)
// and names ending in a dot or a space are plain files and folders, the same
// for every command, and paths may be longer than 260 characters.
std::wstring systemPath(const std::string& path)
{
    std::wstring w = wide(path.empty() ? std::string(".") : path);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    if (w.rfind(L"\\\\?\\", 0) == 0 || w.rfind(L"\\\\.\\", 0) == 0) return w;
    std::wstring root, rest;
    auto currentFolder = [] {
        std::wstring cwd(32768, L'\0');
        const DWORD n = ::GetCurrentDirectoryW(DWORD(cwd.size()), cwd.data());
        cwd.resize(n < cwd.size() ? n : 0);
        return cwd;
    };
    if (w.rfind(L"\\\\", 0) == 0) {  // \\server\share\rest
        const std::size_t server = w.find(L'\\', 2);
        const std::size_t share = server == std::wstring::npos ? server : w.find(L'\\', server + 1);
        root = L"\\\\?\\UNC\\" + w.substr(2, share == std::wstring::npos ? std::wstring::npos : share - 2);
        rest = share == std::wstring::npos ? std::wstring() : w.substr(share);
    } else if (w.size() >= 2 && w[1] == L':') {
        if (w.size() >= 3 && w[2] == L'\\') {  // C:\rest
            root = L"\\\\?\\" + w.substr(0, 2);
            rest = w.substr(2);
        } else {  // C:rest, relative to that drive's current folder
            wchar_t full[32768];
            const std::wstring drive = w.substr(0, 2);
            const DWORD n = ::GetFullPathNameW(drive.c_str(), DWORD(std::size(full)), full, nullptr);
            if (n == 0 || n >= std::size(full)) return w;
            return systemPath(narrow(full, int(n)) + "\\" + narrow(w.c_str() + 2, int(w.size() - 2)));
        }
    } else {
        const std::wstring cwd = currentFolder();
        if (cwd.empty()) return w;
        if (w[0] == L'\\') {  // \rest, on the current drive
            const std::wstring drive = cwd.rfind(L"\\\\", 0) == 0 ? cwd : cwd.substr(0, 2);
            return systemPath(narrow(drive.c_str(), int(drive.size())) + narrow(w.c_str(), int(w.size())));
        }
        return systemPath(narrow(cwd.c_str(), int(cwd.size())) + "\\" + path);
    }
    std::vector<std::wstring> parts;
    std::size_t at = 0;
    while (at <= rest.size()) {
        std::size_t end = rest.find(L'\\', at);
        if (end == std::wstring::npos) end = rest.size();
        const std::wstring part = rest.substr(at, end - at);
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::wstring out = root;
    for (const std::wstring& part : parts) out += L"\\" + part;
    if (parts.empty()) out += L"\\";
    return out;
}

// A system path shown to people: without the "\\?\" prefix.
std::string shownPath(std::wstring w)
{
    if (w.rfind(L"\\\\?\\UNC\\", 0) == 0) w = L"\\\\" + w.substr(8);
    else if (w.rfind(L"\\\\?\\", 0) == 0) w = w.substr(4);
    return narrow(w.c_str(), int(w.size()));
}

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE)
    {
        if (valid()) ::CloseHandle(h_);
        h_ = h;
    }
    HANDLE release()
    {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

// The texts the POSIX build prints for the same causes, so both builds say
// the same; anything else in the system's own words.
std::string lastErrorText(DWORD code)
{
    detail::noteCause(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
                      code == ERROR_BAD_NETPATH);
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    // Another program holds the file open without sharing it (an image
    // editor, a spreadsheet): not a matter of permissions.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_DIRECTORY: return "not a folder";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "Broken pipe";
    default: break;
    }
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = narrow(text);
    ::LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "error " + std::to_string(code) : s;
}

std::string randomSuffix()
{
    static const char set[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 rng(std::random_device{}() ^ (std::uint64_t(::GetCurrentProcessId()) << 20) ^
                                            std::uint64_t(::GetTickCount64()));
    std::string s(6, 'a');
    for (char& c : s) c = set[rng() % (sizeof set - 1)];
    return s;
}

bool writeHandle(HANDLE h, std::string_view bytes, DWORD* err)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
            *err = ::GetLastError();
            return false;
        }
        if (written == 0) {
            *err = ERROR_DISK_FULL;
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

std::string errorText(int code) { return lastErrorText(DWORD(code)); }

Outcome readFile(const std::string& path, std::size_t limit, std::string& out)
{
    out.clear();
    const std::wstring w = systemPath(path);
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {Outcome::Missing, lastErrorText(e)};
        return {Outcome::Failed, lastErrorText(e)};
    }
    // Only plain files: folders, links and other reparse points are not read.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return {Outcome::NotRegular, "not a regular file"};
    Handle h(::CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr));
    if (!h.valid()) return {Outcome::Failed, lastErrorText(::GetLastError())};
    // Devices and pipes ("NUL", "CON", "\\.\pipe\...") are no disk files.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) return {Outcome::NotRegular, "not a regular file"};
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h.get(), &size)) return {Outcome::Failed, lastErrorText(::GetLastError())};
    const std::string tooLarge = "too large (more than " + std::to_string(limit >> 10) + " KiB)";
    if (size.QuadPart < 0 || std::uint64_t(size.QuadPart) > limit) return {Outcome::TooLarge, tooLarge};
    out.reserve(std::size_t(size.QuadPart));
    char buf[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) {
            const DWORD e = ::GetLastError();
            out.clear();
            return {Outcome::Failed, lastErrorText(e)};
        }
        if (got == 0) break;
        if (out.size() + got > limit) {
            out.clear();
            return {Outcome::TooLarge, tooLarge};
        }
        out.append(buf, got);
    }
    return {};
}

bool entryExists(const std::string& path) { return ::GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool markedHidden(const std::string& path)
{
    const DWORD a = ::GetFileAttributesW(systemPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

Outcome checkFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        return Outcome::fail(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Outcome::Missing : Outcome::Failed,
                             lastErrorText(e));
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Outcome::fail(Outcome::NotRegular, "not a folder");
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(systemPath(joined(path, "*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? Outcome::done() : Outcome::fail(Outcome::Failed, lastErrorText(e));
    }
    ::FindClose(find);
    return Outcome::done();
}

bool detail::listFolderImpl(const std::string& folder, std::vector<FolderEntry>& entries, std::string* reason, bool)
{
    entries.clear();
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(systemPath(joined(folder, "*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return true;  // an empty drive root
        if (reason) *reason = lastErrorText(e);
        return false;
    }
    do {
        const std::string name = narrow(data.cFileName);
        if (name == "." || name == "..") continue;
        FolderEntry entry{name, FolderEntry::Other, false, -1};
        const DWORD a = data.dwFileAttributes;
        entry.link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.hidden = (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        if (a & FILE_ATTRIBUTE_DIRECTORY) entry.kind = FolderEntry::Folder;
        else if (!entry.link && !(a & FILE_ATTRIBUTE_DEVICE)) entry.kind = FolderEntry::File;
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return true;
}

FileStamp stampOf(const std::string& path)
{
    FileStamp s;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) return s;
    s.exists = true;
    s.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::uint64_t ticks = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    s.modifiedNs = std::int64_t(ticks) * 100;
    return s;
}

namespace {

bool replaceFileIn(const std::string& dir, const std::string& path, std::string_view bytes, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const std::wstring target = systemPath(path);
    WIN32_FILE_ATTRIBUTE_DATA old {};
    const DWORD attributes = ::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old) ? old.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    bool oldFile = false;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail("it is a folder");
        // A read-only file stays as it is, as on POSIX systems.
        if (attributes & FILE_ATTRIBUTE_READONLY) return fail("Permission denied");
        // A link is replaced by a plain file, never written through.
        oldFile = !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    // A file another program holds open, sharing its reading or writing but
    // not its removal, cannot be replaced: said as such before anything is
    // written, so no temporary file (this program's or the system's) is
    // left beside it.
    if (oldFile) {
        HANDLE probe = ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            const DWORD e = ::GetLastError();
            if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return fail(lastErrorText(e));
        } else {
            ::CloseHandle(probe);
        }
    }

    std::string tmp;
    Handle h;
    for (int attempt = 0; attempt < 100 && !h.valid(); ++attempt) {
        tmp = joined(dir, temporaryPrefix(baseOf(path)) + randomSuffix());
        h.reset(::CreateFileW(systemPath(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.valid() && ::GetLastError() != ERROR_FILE_EXISTS) return fail(lastErrorText(::GetLastError()));
    }
    if (!h.valid()) return fail("no free temporary name");
    auto abandon = [&](std::string why) {
        h.reset();
        ::DeleteFileW(systemPath(tmp).c_str());
        return fail(std::move(why));
    };
    DWORD e = 0;
    if (!writeHandle(h.get(), bytes, &e)) return abandon(lastErrorText(e));
    if (!::FlushFileBuffers(h.get())) return abandon(lastErrorText(::GetLastError()));
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h.get(), &size) || std::uint64_t(size.QuadPart) != bytes.size())
        return abandon("the file was not written whole");
    // The new file is the old one in its other ways: made when it was.
    if (oldFile) (void)::SetFileTime(h.get(), &old.ftCreationTime, nullptr, nullptr);
    h.reset();
    // And marked as it was (archive, not indexed); a file marked read-only,
    // hidden or system never comes this far.
    constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (oldFile) (void)::SetFileAttributesW(systemPath(tmp).c_str(), (attributes & kKept) ? (attributes & kKept) : FILE_ATTRIBUTE_NORMAL);

    // One rename over the old file, which reaches the disk before it
    // returns: config.txt has a name at every instant, the old file's or
    // the new one's, whenever the program is stopped. (A replace that
    // moves the old file aside first leaves, killed midway, a kit with no
    // config.txt and the old file under a name of the system's.)
    if (!::MoveFileExW(systemPath(tmp).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD e = ::GetLastError();
        // Refused because another program holds the file open, even one
        // that lets others remove it: said as such.
        if (e == ERROR_ACCESS_DENIED && oldFile) {
            HANDLE alone = ::CreateFileW(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (alone == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) e = ERROR_SHARING_VIOLATION;
            if (alone != INVALID_HANDLE_VALUE) ::CloseHandle(alone);
        }
        return abandon(lastErrorText(e));
    }
    if (error) error->clear();
    return true;
}

}  // namespace

Outcome replaceFile(const std::string& path, std::string_view bytes)
{
    std::string why;
    if (!replaceFileIn(parentOf(path), path, bytes, &why)) return Outcome::fail(Outcome::Failed, why);
    return Outcome::done();
}

// ---- Folder ----
//
// Windows has no calls relative to a folder handle in its documented API.
// The folder is opened without FILE_SHARE_DELETE, so while the handle is
// held nobody can move, rename or remove it (nor, on NTFS, a folder above
// it); its real path, taken from the handle, stays valid for the calls
// made by path.

namespace {

HANDLE openFolderHandle(const std::wstring& path, bool followReparse)
{
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (followReparse ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

bool sameFile(HANDLE h, const std::wstring& path)
{
    Handle other(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION a {}, b {};
    return other.valid() && ::GetFileInformationByHandle(h, &a) && ::GetFileInformationByHandle(other.get(), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The path of what `h` is open on, in the spelling the file system keeps;
// `opened`, the system path it was opened by, when the system's answer does
// not lead back to the same file (some file systems drop a trailing dot or
// space from the names they report).
std::string finalPath(HANDLE h, const std::wstring& opened)
{
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= buf.size()) return shownPath(opened);
    buf.resize(n);
    if (buf.rfind(L"\\\\?\\", 0) != 0) buf = L"\\\\?\\" + buf;
    return shownPath(sameFile(h, buf) ? buf : opened);
}

}  // namespace

void Folder::close()
{
    unlock();
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    for (std::intptr_t p : parents_) ::CloseHandle(reinterpret_cast<HANDLE>(p));
    parents_.clear();
    real_.clear();
}

bool Folder::openImpl(const std::string& path, std::string* reason)
{
    close();
    path_ = path;
    const std::wstring w = systemPath(path);
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (reason) *reason = lastErrorText(::GetLastError());
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (reason) *reason = "not a folder";
        return false;
    }
    HANDLE h = openFolderHandle(w, true);
    if (h == INVALID_HANDLE_VALUE) {
        if (reason) *reason = lastErrorText(::GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    real_ = finalPath(h, w);
    return true;
}

bool Folder::openBelowImpl(const Folder& root, std::string_view relative, const std::string& path, std::string* reason,
                       bool* refused)
{
    if (refused) *refused = false;
    close();
    path_ = path;
    if (!root.isOpen()) {
        if (reason) *reason = "the folder above is not open";
        return false;
    }
    std::string at = root.realPath();
    std::vector<std::string> parts;
    if (!detail::pathParts(relative, parts)) {
        if (reason) *reason = "a path that climbs out of its folder";
        if (refused) *refused = true;
        close();
        return false;
    }
    for (const std::string& part : parts) {
        at = joined(at, part);
        HANDLE h = openFolderHandle(systemPath(at), false);
        if (h == INVALID_HANDLE_VALUE) {
            if (reason) *reason = lastErrorText(::GetLastError());
            close();
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info {};
        const bool ok = ::GetFileInformationByHandle(h, &info);
        if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ::CloseHandle(h);
            if (refused) *refused = ok && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (reason) {
                *reason = !ok ? lastErrorText(::GetLastError())
                        : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                            ? "'" + part + "' is a symbolic link: a link inside the GDB folder is never written through"
                            : std::string("not a folder");
            }
            close();
            return false;
        }
        if (handle_ != -1) parents_.push_back(handle_);
        handle_ = reinterpret_cast<std::intptr_t>(h);
    }
    if (handle_ == -1) {
        HANDLE h = openFolderHandle(systemPath(at), true);
        if (h == INVALID_HANDLE_VALUE) {
            if (reason) *reason = lastErrorText(::GetLastError());
            return false;
        }
        handle_ = reinterpret_cast<std::intptr_t>(h);
    }
    real_ = finalPath(reinterpret_cast<HANDLE>(handle_), systemPath(at));
    return true;
}

std::string Folder::realPath() const { return real_.empty() ? absolutePath(path_) : real_; }

Outcome Folder::read(std::string_view name, std::size_t limit, std::string& out, unsigned* mode) const
{
    const std::string file = joined(realPath(), name);
    Outcome r = readFile(file, limit, out);
    if (r && mode) {
        const DWORD a = ::GetFileAttributesW(systemPath(file).c_str());
        *mode = (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) ? 0444 : 0666;
    }
    return r;
}

FileStamp Folder::stamp(std::string_view name) const { return stampOf(joined(realPath(), name)); }

bool Folder::listImpl(std::vector<FolderEntry>& entries, std::string* reason) const
{
    return detail::listFolderImpl(realPath(), entries, reason, false);
}

// The kit lock is a named mutex of the session, named after the folder's
// identity on its volume (the serial number and the file index, the same
// for every spelling and every link that leads there). Nothing is written
// anywhere for it, and the system lets it go when its holder ends. A mutex
// may be taken again by the thread that holds it; the names held in this
// process are kept apart, so a second lock on the same folder here is busy,
// as a second flock() is on POSIX systems.
namespace {

struct LockNames {
    std::mutex guard;
    std::map<HANDLE, std::wstring> open;  // each open lock target's name
    std::set<std::wstring> held;          // the names locked in this process
};
LockNames& lockNames()
{
    static LockNames names;
    return names;
}

std::wstring lockName(HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(folder, &info)) return {};
    wchar_t name[96];
    ::swprintf(name, std::size(name), L"Local\\ardelle-loomwright-kit-%08lx-%08lx%08lx",
               static_cast<unsigned long>(info.dwVolumeSerialNumber), static_cast<unsigned long>(info.nFileIndexHigh),
               static_cast<unsigned long>(info.nFileIndexLow));
    return name;
}

}  // namespace

std::intptr_t Folder::lockTarget(std::string* reason)
{
    if (lock_ != -1) return lock_;
    const std::wstring name = isOpen() ? lockName(reinterpret_cast<HANDLE>(handle_)) : std::wstring();
    HANDLE m = name.empty() ? nullptr : ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!m) {
        if (reason) *reason = isOpen() ? lastErrorText(::GetLastError()) : std::string("the folder is not open");
        return -1;
    }
    LockNames& names = lockNames();
    std::lock_guard<std::mutex> guard(names.guard);
    names.open[m] = name;
    return reinterpret_cast<std::intptr_t>(m);
}

void Folder::unlock()
{
    if (lock_ != -1) {
        HANDLE m = reinterpret_cast<HANDLE>(lock_);
        ::ReleaseMutex(m);
        LockNames& names = lockNames();
        std::lock_guard<std::mutex> guard(names.guard);
        names.held.erase(names.open[m]);
        names.open.erase(m);
        ::CloseHandle(m);
    }
    lock_ = -1;
}

bool Folder::replaceImpl(std::string_view name, std::string_view bytes, unsigned, std::string* error)
{
    const std::string target = joined(realPath(), name);
    std::string why;
    if (!replaceFileIn(realPath(), target, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

bool Folder::createImpl(std::string_view name, std::string_view bytes, unsigned, std::string* error, bool flush)
{
    const std::string file = joined(realPath(), name);
    Handle h(::CreateFileW(systemPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    DWORD e = 0;
    if (!writeHandle(h.get(), bytes, &e) || (flush && !::FlushFileBuffers(h.get()))) {
        if (!e) e = ::GetLastError();
        h.reset();
        ::DeleteFileW(systemPath(file).c_str());
        if (error) *error = lastErrorText(e);
        return false;
    }
    return true;
}

Outcome Folder::linkTarget(std::string_view, std::string& target) const
{
    // A reparse point in a kit folder is never read nor written through:
    // none is kept to be put back.
    target.clear();
    return Outcome::fail(Outcome::Missing, "not a link");
}

Outcome Folder::replaceByLink(std::string_view, const std::string&)
{
    return Outcome::fail(Outcome::Refused, "links are not made on Windows");
}

bool Folder::renameImpl(std::string_view from, std::string_view to, std::string* error, bool flush)
{
    if (!::MoveFileExW(systemPath(joined(realPath(), from)).c_str(), systemPath(joined(realPath(), to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0))) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    return true;
}

bool Folder::overwrite(std::string_view name, std::string_view bytes, unsigned)
{
    Handle h(::CreateFileW(systemPath(joined(realPath(), name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD e = 0;
    return h.valid() && writeHandle(h.get(), bytes, &e);
}

bool Folder::removeImpl(std::string_view name, std::string* error, bool)
{
    if (!::DeleteFileW(systemPath(joined(realPath(), name)).c_str())) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    return true;
}

// Windows writes each file of a batch through replace() (kSyncFlushesBatch
// is false): these halves are not used there.
bool Folder::writeTemporaryImpl(std::string_view, std::string_view, unsigned, bool, std::string& temporary, std::string* error)
{
    temporary.clear();
    if (error) *error = "not supported here";
    return false;
}

bool Folder::renameIntoImpl(std::string_view, std::string_view, std::string* error)
{
    if (error) *error = "not supported here";
    return false;
}

bool Folder::removeFolderImpl(std::string_view name, std::string* error)
{
    if (!::RemoveDirectoryW(systemPath(joined(realPath(), name)).c_str())) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    return true;
}

// Windows has no call that flushes a volume for a user: each file of a
// batch is flushed as it is written (kSyncFlushesBatch is false).
bool Folder::syncFileSystem() const { return false; }

// Renames on Windows are written through (MOVEFILE_WRITE_THROUGH).
void Folder::flush() const {}

Outcome Folder::openReal(const std::string& absolute)
{
    // The root: "C:\", or "\\server\share\" for a network path.
    std::size_t rootEnd = std::string::npos;
    auto sep = isSeparator;
    if (absolute.size() >= 3 && absolute[1] == ':' && sep(absolute[2])) {
        rootEnd = 3;
    } else if (absolute.size() > 2 && sep(absolute[0]) && sep(absolute[1])) {
        std::size_t seps = 0;
        for (std::size_t i = 2; i < absolute.size(); ++i)
            if (sep(absolute[i]) && ++seps == 2) {
                rootEnd = i + 1;
                break;
            }
    }
    if (rootEnd == std::string::npos) return Outcome::fail(Outcome::Refused, "not an absolute path");
    Folder root;
    if (Outcome o = root.open(absolute.substr(0, rootEnd)); !o) return o;
    return openBelow(root, std::string_view(absolute).substr(rootEnd), absolute);
}

bool Folder::openPrivateImpl(const std::string& path, std::string* reason, bool* refused)
{
    close();
    path_ = path;
    const std::wstring w = systemPath(path);
    HANDLE h = openFolderHandle(w, false);
    if (h == INVALID_HANDLE_VALUE) {
        if (reason) *reason = lastErrorText(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        ::CloseHandle(h);
        if (refused) *refused = link;
        if (reason) *reason = link ? std::string("it is a symbolic link; the history is kept only in a folder of your own")
                                   : std::string("not a folder");
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    real_ = finalPath(h, w);
    return true;
}

std::string Folder::identity() const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (handle_ == -1 || !::GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) return {};
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

namespace {

volatile LONG interruptedBy = 0;
volatile LONG writing = 0;

BOOL WINAPI noteConsoleEvent(DWORD event)
{
    if (::InterlockedCompareExchange(&writing, 0, 0) == 0) return FALSE;  // no write under way: end as usual
    ::InterlockedExchange(&interruptedBy, event == CTRL_C_EVENT ? 2 : 15);
    // Closing the console ends the process when this returns: give the
    // write under way the moment it needs to roll back.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(5000);
    return TRUE;
}

}  // namespace

void catchInterrupts() { ::SetConsoleCtrlHandler(noteConsoleEvent, TRUE); }

int interruption() { return static_cast<int>(interruptedBy); }

WriteInProgress::WriteInProgress() { ::InterlockedIncrement(&writing); }
WriteInProgress::~WriteInProgress() { ::InterlockedDecrement(&writing); }

bool Folder::openChildImpl(std::string_view name, bool make, unsigned, Folder& child, std::string* reason) const
{
    const std::string at = joined(realPath(), name);
    if (make && !::CreateDirectoryW(systemPath(at).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        if (reason) *reason = lastErrorText(::GetLastError());
        return false;
    }
    return child.openBelowImpl(*this, name, joined(path_, name), reason, nullptr);
}

void Folder::removeStrayTemporaries(std::string_view base, bool anyAge)
{
    FILETIME ft {};
    ::GetSystemTimeAsFileTime(&ft);
    const std::int64_t nowNs = std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) * 100;
    for (const std::string& name : strayTemporaries(base)) {
        const FileStamp st = stamp(name);
        if (!st.exists || (!anyAge && nowNs - st.modifiedNs < std::int64_t(60) * 1000000000)) continue;
        ::DeleteFileW(systemPath(joined(realPath(), name)).c_str());
    }
}

void raiseOpenFileLimit() {}

// Handles are bounded by memory alone; a held kit costs a few.
std::size_t openFileLimit() { return std::size_t(1) << 24; }

namespace detail {

Outcome lockTarget(std::intptr_t target, bool wait)
{
    HANDLE m = reinterpret_cast<HANDLE>(target);
    const DWORD r = ::WaitForSingleObject(m, wait ? INFINITE : 0);
    if (r == WAIT_TIMEOUT) return Outcome::fail(Outcome::Busy, "busy");
    // WAIT_ABANDONED: the holder ended without letting go; the lock is ours.
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return Outcome::fail(Outcome::Failed, lastErrorText(::GetLastError()));
    LockNames& names = lockNames();
    std::lock_guard<std::mutex> guard(names.guard);
    if (!names.held.insert(names.open[m]).second) {
        ::ReleaseMutex(m);  // taken again by its own holder: busy
        return Outcome::fail(Outcome::Busy, "busy");
    }
    return Outcome::done();
}

void dropLockTarget(std::intptr_t target)
{
    if (target == -1) return;
    HANDLE m = reinterpret_cast<HANDLE>(target);
    {
        LockNames& names = lockNames();
        std::lock_guard<std::mutex> guard(names.guard);
        names.open.erase(m);
    }
    ::CloseHandle(m);
}

}  // namespace detail

std::string programFolder()
{
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return ".";
    return parentOf(narrow(buf.c_str(), int(n)));
}

bool isTerminal(Stream s)
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(s == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), &mode) != 0;
}

bool useCallersConsole()
{
    // Redirected streams stay as they are.
    auto unset = [](DWORD which) {
        const HANDLE h = ::GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE || ::GetFileType(h) == FILE_TYPE_UNKNOWN;
    };
    if (!unset(STD_OUTPUT_HANDLE) && !unset(STD_ERROR_HANDLE)) return true;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return !unset(STD_OUTPUT_HANDLE);
    // The console's own handle, so what is written goes out as its
    // characters (writeAll), and the C streams for anything else.
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
    if (unset(STD_OUTPUT_HANDLE)) {
        if (console != INVALID_HANDLE_VALUE) ::SetStdHandle(STD_OUTPUT_HANDLE, console);
        (void)std::freopen("CONOUT$", "w", stdout);
    }
    if (unset(STD_ERROR_HANDLE)) {
        if (console != INVALID_HANDLE_VALUE) ::SetStdHandle(STD_ERROR_HANDLE, console);
        (void)std::freopen("CONOUT$", "w", stderr);
    }
    return true;
}

namespace {

// Text for a console, which shows UTF-16 whatever its code page: UTF-8
// sequences as their characters, any other byte (a kit file's 8-bit text)
// as the ANSI code page has it. A sequence cut at the end waits in
// `pending` for the rest.
std::wstring consoleText(std::string_view bytes, std::string& pending)
{
    const std::string all = pending + std::string(bytes);
    pending.clear();
    std::wstring out;
    auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(all[at]) & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < all.size()) {
        const auto c = static_cast<unsigned char>(all[i]);
        if (c < 0x80) {
            out.push_back(wchar_t(c));
            ++i;
            continue;
        }
        const std::size_t n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        bool whole = n > 0;
        if (whole && i + n >= all.size()) {
            // Cut at the end: kept for the next bytes when what came so far
            // may begin a character.
            bool prefix = true;
            for (std::size_t k = i + 1; k < all.size(); ++k) prefix = prefix && continuation(k);
            if (prefix) {
                pending = all.substr(i);
                break;
            }
            whole = false;
        }
        std::uint32_t cp = n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; whole && k <= n; ++k) {
            whole = continuation(i + k);
            cp = (cp << 6) | (static_cast<unsigned char>(all[i + k]) & 0x3F);
        }
        if (whole && ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            whole = false;
        if (!whole) {
            wchar_t w = 0;
            const char byte = char(c);
            if (::MultiByteToWideChar(CP_ACP, 0, &byte, 1, &w, 1) != 1) w = L'?';
            out.push_back(w);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(wchar_t(0xD800 + (cp >> 10)));
            out.push_back(wchar_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(wchar_t(cp));
        }
        i += n + 1;
    }
    return out;
}

bool isUtf8(const std::string& s)
{
    return s.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), nullptr, 0) > 0;
}

}  // namespace

Outcome writeAll(Stream s, std::string_view bytes)
{
    const HANDLE h = ::GetStdHandle(s == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        // A console: its own characters, whatever its code page. Files and
        // pipes get the bytes as they are.
        static std::string pending[3];
        const std::wstring w = consoleText(bytes, pending[int(s)]);
        for (std::size_t at = 0; at < w.size();) {
            DWORD done = 0;
            const DWORD n = DWORD(std::min<std::size_t>(w.size() - at, 8192));
            if (!::WriteConsoleW(h, w.data() + at, n, &done, nullptr) || done == 0)
                return Outcome::fail(Outcome::Failed, lastErrorText(::GetLastError()));
            at += done;
        }
        return Outcome::done();
    }
    DWORD e = 0;
    if (writeHandle(h, bytes, &e)) return Outcome::done();
    return Outcome::fail(Outcome::Failed, lastErrorText(e));
}

std::string pathFromInput(const std::string& line)
{
    // Valid UTF-8 is taken as it is; anything else came from a program
    // writing in one of the system's 8-bit code pages (dir /b in cmd): the
    // first of the ANSI, the console's and the OEM code page (Windows-1252
    // where the ANSI one is UTF-8) that names an existing file, else the
    // first of them.
    if (isUtf8(line)) return line;
    auto convert = [&](UINT page) {
        const int n = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, line.data(), int(line.size()), nullptr, 0);
        if (n <= 0) return std::string();
        std::wstring w(std::size_t(n), L'\0');
        ::MultiByteToWideChar(page, 0, line.data(), int(line.size()), w.data(), n);
        return narrow(w.c_str(), n);
    };
    std::vector<UINT> pages;
    for (const UINT page : {::GetACP(), ::GetConsoleCP(), ::GetOEMCP(), UINT(1252)})
        if (page != 0 && page != CP_UTF8 && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    std::string first;
    for (const UINT page : pages) {
        std::string path = convert(page);
        if (path.empty()) continue;
        if (entryExists(path)) return path;
        if (first.empty()) first = std::move(path);
    }
    return first.empty() ? line : first;
}

std::string userDataFolder()
{
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    return local && local[0] ? narrow(local) : std::string();
}

std::string absolutePath(const std::string& path)
{
    // An existing file or folder: its real path, in the spelling the file
    // system keeps ("GDB\Kit1" for "gdb\kit1"), links resolved, as
    // realpath() gives on POSIX systems. Anything else: the absolute form.
    const std::wstring w = systemPath(path);
    Handle h(::CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.valid()) {
        return finalPath(h.get(), w);
    }
    return shownPath(w);
}

Outcome makeFolders(const std::string& path, unsigned)
{
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isSeparator(path[i])) continue;
        const std::string at = path.substr(0, i);
        if (at.empty() || (at.size() == 2 && at[1] == ':')) continue;
        if (!::CreateDirectoryW(systemPath(at).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            const DWORD e = ::GetLastError();
            return Outcome::fail(Outcome::Failed, (at == path ? std::string() : at + ": ") + lastErrorText(e));
        }
    }
    return checkFolder(path);
}

bool removeFile(const std::string& path) { return ::DeleteFileW(systemPath(path).c_str()) != 0; }

std::string nameKey(const std::string& path)
{
    std::wstring w = wide(path);
    if (!w.empty()) ::CharUpperBuffW(w.data(), DWORD(w.size()));
    return narrow(w.c_str(), int(w.size()));
}

namespace {

// The names an unquoted argument with * or ? in its last name matches, as
// the system's own programs expand them: sorted, hidden and system entries
// left out; none when nothing matches.
std::vector<std::string> expandWildcards(const std::string& pattern)
{
    std::vector<std::string> names;
    const std::size_t cut = pattern.find_last_of("/\\:");
    const std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    if (pattern.find_first_of("*?", folder.size()) == std::string::npos || folder.find_first_of("*?") != std::string::npos) return names;
    WIN32_FIND_DATAW data;
    HANDLE h = ::FindFirstFileExW(wide(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = narrow(data.cFileName);
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        names.push_back(folder + name);
    } while (::FindNextFileW(h, &data));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv)
{
    // The command line as UTF-16, so folder names in any script arrive
    // whole, whatever the console's code page; split here, so what was
    // quoted is known.
    const wchar_t* line = ::GetCommandLineW();
    std::vector<std::string> args;
    if (!line) {
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    std::vector<CommandArgument> split = splitCommandLine(narrow(line));
    for (std::size_t i = 1; i < split.size(); ++i) {
        CommandArgument& a = split[i];
        // "C:\GDB\" leaves C:\GDB" (the backslash took the closing quote
        // for its own): no name holds a quote, so the folder is meant.
        if (a.quoted && a.text.size() > 1 && a.text.back() == '"' && a.text.find('"') == a.text.size() - 1) {
            a.text.back() = '\\';
        }
        if (!a.quoted && a.text.find_first_of("*?") != std::string::npos) {
            std::vector<std::string> names = expandWildcards(a.text);
            if (!names.empty()) {
                for (std::string& n : names) args.push_back(std::move(n));
                continue;
            }
        }
        args.push_back(std::move(a.text));
    }
    return args;
}

}  // namespace kitconfig::os
