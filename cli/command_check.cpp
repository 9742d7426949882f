// loomwright-kits check: what the editor would read differently from what
// each config.txt seems to say.

#include "kitconfig/check.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "cli/common.h"
#include "kitconfig/fieldreader.h"
#include "kitconfig/platform.h"

namespace cli {

namespace {

struct Tally {
    std::size_t kits = 0, files = 0, findings = 0;
    std::size_t named = 0;  // files given by name, not found in a kit folder
    bool accessError = false;
};

void checkFile(const std::string& file, Tally& t, Io& io)
{
    std::string bytes;
    const kitconfig::Outcome r = kitconfig::readWholeFile(file, bytes);
    if (!r) {
        complain(io.err, "check", file + ": cannot be read: " + r.cause);
        t.accessError = true;
        return;
    }
    ++t.files;
    ++t.named;
    std::string text;
    for (const Finding& f : checkConfig(bytes)) {
        ++t.findings;
        text.append(printable(file)).append(":").append(std::to_string(f.line)).append(": ").append(printable(f.message)).push_back('\n');
    }
    writeResult(io.out, text);
}

// What check says of one kit, once it has been checked.
void reportKit(const kitconfig::KitFolder& k, const kitconfig::KitCheck& c, Tally& t, Io& io)
{
    ++t.kits;
    const std::string file = kitconfig::joinPath(k.path, "config.txt");
    std::string text;
    for (const std::string& stray : c.strays) {
        ++t.findings;
        text.append(printable(kitconfig::joinPath(k.path, stray)))
            .append(":0: temporary file left by a save that was cut short; the next save removes it\n");
    }
    if (!c.reading) {
        complain(io.err, "check", file + ": cannot be read: " + c.reading.cause);
        t.accessError = true;
    }
    if (c.hasFile) ++t.files;
    for (const kitconfig::Finding& f : c.findings) {
        ++t.findings;
        text.append(printable(file)).append(":").append(std::to_string(f.line)).append(": ").append(printable(f.message)).push_back('\n');
    }
    writeResult(io.out, text);
}

constexpr std::size_t kBatch = 256;

// Checks every kit of the batch, on as many threads as there are cores.
void checkInParallel(std::vector<std::pair<kitconfig::KitFolder, kitconfig::KitCheck>>& batch)
{
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::string bytes;  // each kit's file, its room reused
        for (std::size_t i; (i = next++) < batch.size();) batch[i].second = kitconfig::checkKit(batch[i].first, bytes);
    };
    std::vector<std::thread> helpers;
    for (std::size_t n = 1; n < threads && n * 16 < batch.size(); ++n) helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers) h.join();
}

}  // namespace

int runCheck(const Args& a, Io& io)
{
    const std::vector<std::string> paths = pathOperands("check", a, io);
    if (paths.empty()) return kFailed;
    Tally t;
    // Kits are checked a batch at a time on every core, and reported in
    // the order the walk found them.
    std::vector<std::pair<kitconfig::KitFolder, kitconfig::KitCheck>> batch;
    auto flush = [&] {
        checkInParallel(batch);
        for (const auto& [kit, result] : batch) reportKit(kit, result, t, io);
        batch.clear();
    };
    auto checkKits = [&](const std::vector<std::string>& roots) {
        const bool read = forEachKit("check", roots, a.quiet, [&](const kitconfig::KitFolder& k) {
            batch.push_back({k, {}});
            if (batch.size() >= kBatch) flush();
        }, io.err, flush);
        flush();
        return read;
    };
    std::vector<std::string> folders;
    for (const std::string& p : paths) {
        const kitconfig::Outcome folder = kitconfig::os::checkFolder(p);
        if (folder) {
            folders.push_back(p);
        } else if (folder.code == kitconfig::Outcome::NotRegular) {
            // A file given by name: checked as a config.txt, whatever its name.
            if (!folders.empty()) {
                t.accessError = !checkKits(folders) || t.accessError;
                folders.clear();
            }
            checkFile(p, t, io);
        } else {
            folders.push_back(p);  // reported by the walk
        }
    }
    if (!folders.empty()) t.accessError = !checkKits(folders) || t.accessError;

    // The summary is no data: standard error, as every command's.
    // Files named alone are counted as files, never as "0 kits".
    io.err << "check: ";
    if (t.kits > 0 || t.named < t.files || t.files == 0) io.err << t.kits << (t.kits == 1 ? " kit, " : " kits, ");
    io.err << t.files << (t.files == 1 ? " file" : " files");
    if (t.named > 0 && t.named < t.files) io.err << " (" << t.named << " named)";
    io.err << ", " << t.findings << (t.findings == 1 ? " finding" : " findings") << "\n";
    if (t.accessError) return kFailed;
    return t.findings > 0 ? kFindings : kDone;
}

}  // namespace cli
