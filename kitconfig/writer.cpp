#include "writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "fieldreader.h"
#include "kitfolder.h"

namespace kit {

namespace {

// The text being filled in: pieces that came from the template, which the
// placeholders are searched in, and replacement lines, which are never
// searched again (so a value that happens to hold a placeholder's text stays
// as it is).
struct Piece {
    std::string text;
    bool fromTemplate;
};

void replaceInTemplatePieces(std::vector<Piece>& pieces, std::string_view placeholder, const std::string& replacement)
{
    std::vector<Piece> out;
    out.reserve(pieces.size() + 4);
    for (Piece& piece : pieces) {
        if (!piece.fromTemplate || piece.text.find(placeholder) == std::string::npos) {
            out.push_back(std::move(piece));
            continue;
        }
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = piece.text.find(placeholder, from);
            if (at == std::string::npos) break;
            if (at > from) out.push_back({piece.text.substr(from, at - from), true});
            out.push_back({replacement, false});
            from = at + placeholder.size();
        }
        if (from < piece.text.size()) out.push_back({piece.text.substr(from), true});
    }
    pieces.swap(out);
}

std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string composeConfig(std::string_view templateBytes, const std::function<std::string(const KeyInfo&)>& valueOf)
{
    std::string buffer;
    appendFieldsAsLines(templateBytes, buffer);

    std::vector<Piece> pieces;
    pieces.push_back({std::move(buffer), true});
    for (const KeyInfo& key : keyTable()) {
        std::string replacement(key.key);
        replacement.append(" = ");
        replacement.append(valueOf(key));
        replaceInTemplatePieces(pieces, key.placeholder, replacement);
    }

    std::string text;
    std::size_t total = 2;
    for (const Piece& p : pieces) total += p.text.size();
    text.reserve(total);
    for (const Piece& p : pieces) text.append(p.text);
    text.append(kCrLf);
    return text;
}

std::string savedValueText(KitFields& fields, const KeyInfo& key)
{
    std::string v = fields.valueText(key);
    if (key.kind == ValueKind::List && v.empty()) v = "0";
    return v;
}

SaveResult SaveKitConfig(const std::string& templatePath, const std::string& folder, KitFields& fields,
                         std::string* saveBuffer)
{
    std::string templateBytes;
    if (!readWholeFile(templatePath, templateBytes)) {
        return {SaveStatus::TemplateUnreadable, "cannot read the template " + templatePath};
    }
    std::string text = composeConfig(templateBytes, [&](const KeyInfo& k) { return savedValueText(fields, k); });

    std::string error;
    if (!writeFileAtomically(joinPath(folder, "config.txt"), text, &error)) {
        return {SaveStatus::TargetUnwritable, error};
    }
    for (const KeyInfo& key : keyTable()) {
        if (key.kind == ValueKind::List && fields.list(key).text().empty()) fields.list(key).setText("0");
    }
    if (saveBuffer) *saveBuffer = std::move(text);
    return {};
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };

    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    mode_t mode = newFileMode();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(path + " is a folder");
        // A file the user may not write stays as it is, although the folder
        // would let us replace it.
        if (::access(path.c_str(), W_OK) != 0) return fail(errnoText(path.c_str()));
        mode = st.st_mode & 07777;
    }

    // A hidden name, so a folder listing never shows the file in passing.
    std::string tmp = dir + "/." + base + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errnoText(dir.c_str()));

    auto abandon = [&](std::string why, bool closeFd) {
        if (closeFd) ::close(fd);
        ::unlink(tmp.c_str());
        return fail(std::move(why));
    };

    if (::fchmod(fd, mode) != 0) return abandon(errnoText(tmp.c_str()), true);

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errnoText(path.c_str()), true);
        }
        if (n == 0) {
            errno = ENOSPC;
            return abandon(errnoText(path.c_str()), true);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon(errnoText(path.c_str()), true);
    if (::close(fd) != 0) return abandon(errnoText(path.c_str()), false);

    // The written size is checked once more on disk before it replaces the
    // old file.
    struct stat written {};
    if (::stat(tmp.c_str(), &written) != 0 || static_cast<std::size_t>(written.st_size) != bytes.size()) {
        return abandon(path + ": the file was not written whole", false);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) return abandon(errnoText(path.c_str()), false);

    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (error) error->clear();
    return true;
}

}  // namespace kit
