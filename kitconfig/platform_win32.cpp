// The platform layer on Windows. File names are UTF-8 inside the program
// and UTF-16 towards the system.

#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <random>

namespace kit::os {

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
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "Permission denied";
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

FileRead readFile(const std::string& path, std::size_t limit, std::string& out)
{
    out.clear();
    const std::wstring w = wide(path);
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {FileRead::Missing, lastErrorText(e)};
        return {FileRead::Failed, lastErrorText(e)};
    }
    // Only plain files: folders, links and other reparse points are not read.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return {FileRead::NotRegular, "not a regular file"};
    Handle h(::CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr));
    if (!h.valid()) return {FileRead::Failed, lastErrorText(::GetLastError())};
    // Devices and pipes ("NUL", "CON", "\\.\pipe\...") are no disk files.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) return {FileRead::NotRegular, "not a regular file"};
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h.get(), &size)) return {FileRead::Failed, lastErrorText(::GetLastError())};
    const std::string tooLarge = "too large (more than " + std::to_string(limit >> 10) + " KiB)";
    if (size.QuadPart < 0 || std::uint64_t(size.QuadPart) > limit) return {FileRead::TooLarge, tooLarge};
    out.reserve(std::size_t(size.QuadPart));
    char buf[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) {
            const DWORD e = ::GetLastError();
            out.clear();
            return {FileRead::Failed, lastErrorText(e)};
        }
        if (got == 0) break;
        if (out.size() + got > limit) {
            out.clear();
            return {FileRead::TooLarge, tooLarge};
        }
        out.append(buf, got);
    }
    return {};
}

bool entryExists(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string folderProblem(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastErrorText(::GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "not a folder";
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(wide(joined(path, "*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? std::string() : lastErrorText(e);
    }
    ::FindClose(find);
    return {};
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string* reason, bool)
{
    entries.clear();
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(wide(joined(folder, "*")).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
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
    if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return s;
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
    const std::wstring target = wide(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    bool oldFile = false;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail("it is a folder");
        // A read-only file stays as it is, as on POSIX systems.
        if (attributes & FILE_ATTRIBUTE_READONLY) return fail("Permission denied");
        // A link is replaced by a plain file, never written through.
        oldFile = !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    std::string tmp;
    Handle h;
    for (int attempt = 0; attempt < 100 && !h.valid(); ++attempt) {
        tmp = joined(dir, temporaryPrefix(baseOf(path)) + randomSuffix());
        h.reset(::CreateFileW(wide(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.valid() && ::GetLastError() != ERROR_FILE_EXISTS) return fail(lastErrorText(::GetLastError()));
    }
    if (!h.valid()) return fail("no free temporary name");
    auto abandon = [&](std::string why) {
        h.reset();
        ::DeleteFileW(wide(tmp).c_str());
        return fail(std::move(why));
    };
    DWORD e = 0;
    if (!writeHandle(h.get(), bytes, &e)) return abandon(lastErrorText(e));
    if (!::FlushFileBuffers(h.get())) return abandon(lastErrorText(::GetLastError()));
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h.get(), &size) || std::uint64_t(size.QuadPart) != bytes.size())
        return abandon("the file was not written whole");
    h.reset();

    // ReplaceFileW keeps the old file's attributes and security; without
    // an old file, a move that reaches the disk before it returns.
    bool moved = false;
    if (oldFile) moved = ::ReplaceFileW(target.c_str(), wide(tmp).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!moved) moved = ::MoveFileExW(wide(tmp).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) return abandon(lastErrorText(::GetLastError()));
    if (error) error->clear();
    return true;
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes, std::string* error)
{
    std::string why;
    if (!replaceFileIn(parentOf(path), path, bytes, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    if (error) error->clear();
    return true;
}

// ---- Folder ----
//
// Windows has no calls relative to a folder handle in its documented API.
// The folder is opened without FILE_SHARE_DELETE, so while the handle is
// held nobody can move, rename or remove it (nor, on NTFS, a folder above
// it); its real path, taken from the handle, stays valid for the calls
// made by path.

namespace detail {
// A lock file for a folder, in the temporary folder (defined below).
std::intptr_t openLockTarget(const std::string& folder, std::string* reason);
}  // namespace detail

namespace {

HANDLE openFolderHandle(const std::wstring& path, bool followReparse)
{
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (followReparse ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

std::string finalPath(HANDLE h)
{
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= buf.size()) return {};
    buf.resize(n);
    // "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share".
    if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) buf = L"\\\\" + buf.substr(8);
    else if (buf.rfind(L"\\\\?\\", 0) == 0) buf = buf.substr(4);
    return narrow(buf.c_str(), int(buf.size()));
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

bool Folder::open(const std::string& path, std::string* reason)
{
    close();
    path_ = path;
    const std::wstring w = wide(path.empty() ? std::string(".") : path);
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
    real_ = finalPath(h);
    if (real_.empty()) real_ = absolutePath(path);
    return true;
}

bool Folder::openBelow(const Folder& root, std::string_view relative, const std::string& path, std::string* reason,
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
        HANDLE h = openFolderHandle(wide(at), false);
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
        HANDLE h = openFolderHandle(wide(at), true);
        if (h == INVALID_HANDLE_VALUE) {
            if (reason) *reason = lastErrorText(::GetLastError());
            return false;
        }
        handle_ = reinterpret_cast<std::intptr_t>(h);
    }
    real_ = finalPath(reinterpret_cast<HANDLE>(handle_));
    if (real_.empty()) real_ = at;
    return true;
}

std::string Folder::realPath() const { return real_.empty() ? absolutePath(path_) : real_; }

FileRead Folder::read(std::string_view name, std::size_t limit, std::string& out, unsigned* mode) const
{
    const std::string file = joined(realPath(), name);
    FileRead r = readFile(file, limit, out);
    if (r && mode) {
        const DWORD a = ::GetFileAttributesW(wide(file).c_str());
        *mode = (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) ? 0444 : 0666;
    }
    return r;
}

FileStamp Folder::stamp(std::string_view name) const { return stampOf(joined(realPath(), name)); }

bool Folder::list(std::vector<FolderEntry>& entries, std::string* reason) const
{
    return listFolder(realPath(), entries, reason, false);
}

std::intptr_t Folder::lockTarget(std::string* reason)
{
    if (lock_ != -1) return lock_;
    lock_ = detail::openLockTarget(realPath(), reason);
    return lock_;
}

void Folder::unlock()
{
    if (lock_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
    lock_ = -1;
}

bool Folder::replace(std::string_view name, std::string_view bytes, unsigned, std::string* error)
{
    const std::string target = joined(realPath(), name);
    std::string why;
    if (!replaceFileIn(realPath(), target, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

bool Folder::create(std::string_view name, std::string_view bytes, unsigned, std::string* error, bool flush)
{
    const std::string file = joined(realPath(), name);
    Handle h(::CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    DWORD e = 0;
    if (!writeHandle(h.get(), bytes, &e) || (flush && !::FlushFileBuffers(h.get()))) {
        if (!e) e = ::GetLastError();
        h.reset();
        ::DeleteFileW(wide(file).c_str());
        if (error) *error = lastErrorText(e);
        return false;
    }
    return true;
}

bool Folder::rename(std::string_view from, std::string_view to, std::string* error, bool flush)
{
    if (!::MoveFileExW(wide(joined(realPath(), from)).c_str(), wide(joined(realPath(), to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0))) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    return true;
}

bool Folder::overwrite(std::string_view name, std::string_view bytes, unsigned)
{
    Handle h(::CreateFileW(wide(joined(realPath(), name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD e = 0;
    return h.valid() && writeHandle(h.get(), bytes, &e);
}

bool Folder::remove(std::string_view name, std::string* error)
{
    if (!::DeleteFileW(wide(joined(realPath(), name)).c_str())) {
        if (error) *error = lastErrorText(::GetLastError());
        return false;
    }
    return true;
}

bool Folder::openChild(std::string_view name, bool make, unsigned, Folder& child, std::string* reason) const
{
    const std::string at = joined(realPath(), name);
    if (make && !::CreateDirectoryW(wide(at).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        if (reason) *reason = lastErrorText(::GetLastError());
        return false;
    }
    return child.openBelow(*this, name, joined(path_, name), reason);
}

void Folder::removeStrayTemporaries(std::string_view base)
{
    const std::uint64_t now = ::GetTickCount64();
    (void)now;
    FILETIME ft {};
    ::GetSystemTimeAsFileTime(&ft);
    const std::int64_t nowNs = std::int64_t((std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) * 100;
    for (const std::string& name : strayTemporaries(base)) {
        const FileStamp st = stamp(name);
        if (!st.exists || nowNs - st.modifiedNs < std::int64_t(60) * 1000000000) continue;
        ::DeleteFileW(wide(joined(realPath(), name)).c_str());
    }
}

void raiseOpenFileLimit() {}

namespace detail {

std::intptr_t openLockTarget(const std::string& folder, std::string* reason)
{
    // A file in the temporary folder named after the kit folder's full path,
    // so that the kit folder itself gains no file.
    wchar_t full[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(wide(folder).c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) {
        if (reason) *reason = folder + ": " + lastErrorText(::GetLastError());
        return -1;
    }
    std::uint64_t hash = 1469598103934665603ull;
    for (DWORD i = 0; i < n; ++i) {
        wchar_t c = full[i] == L'/' ? L'\\' : full[i];
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        if (c == L'\\' && i + 1 == n) break;
        hash = (hash ^ std::uint64_t(c)) * 1099511628211ull;
    }
    wchar_t temp[MAX_PATH + 1];
    const DWORD t = ::GetTempPathW(MAX_PATH + 1, temp);
    if (t == 0) {
        if (reason) *reason = folder + ": " + lastErrorText(::GetLastError());
        return -1;
    }
    wchar_t name[64];
    ::swprintf(name, 64, L"loomwright-%016llx.lock", static_cast<unsigned long long>(hash));
    const std::wstring lockPath = std::wstring(temp, t) + name;
    HANDLE h = ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (reason) *reason = folder + ": " + lastErrorText(::GetLastError());
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(h);
}

FolderLock::Result lockTarget(std::intptr_t target, bool wait, std::string* reason)
{
    OVERLAPPED ov {};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(reinterpret_cast<HANDLE>(target), flags, 0, 1, 0, &ov)) return FolderLock::Locked;
    const DWORD e = ::GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return FolderLock::Busy;
    if (reason) *reason = lastErrorText(e);
    return FolderLock::Failed;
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

bool enableTerminalEscapes(Stream s)
{
    HANDLE h = ::GetStdHandle(s == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(h, &mode)) return false;
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    return ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool writeAll(Stream s, std::string_view bytes, std::string* reason)
{
    DWORD e = 0;
    if (writeHandle(::GetStdHandle(s == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), bytes, &e)) return true;
    if (reason) *reason = lastErrorText(e);
    return false;
}

std::string userDataFolder()
{
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    return local && local[0] ? narrow(local) : std::string();
}

std::string absolutePath(const std::string& path)
{
    wchar_t full[32768];
    const DWORD n = ::GetFullPathNameW(wide(path).c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) return path;
    return narrow(full, int(n));
}

bool makeFolders(const std::string& path, std::string* reason, unsigned)
{
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isSeparator(path[i])) continue;
        const std::string at = path.substr(0, i);
        if (at.empty() || (at.size() == 2 && at[1] == ':')) continue;
        if (!::CreateDirectoryW(wide(at).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            if (reason) *reason = at + ": " + lastErrorText(::GetLastError());
            return false;
        }
    }
    if (!folderProblem(path).empty()) {
        if (reason) *reason = path + ": " + folderProblem(path);
        return false;
    }
    return true;
}

bool removeFile(const std::string& path) { return ::DeleteFileW(wide(path).c_str()) != 0; }

std::vector<std::string> arguments(int argc, char** argv)
{
    // The command line as UTF-16, so folder names in any script arrive
    // whole, whatever the console's code page.
    int n = 0;
    wchar_t** w = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    std::vector<std::string> args;
    if (!w) {
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < n; ++i) args.push_back(narrow(w[i]));
    ::LocalFree(w);
    return args;
}

}  // namespace kit::os
