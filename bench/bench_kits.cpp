// loomwright-kits check over a generated GDB of 10,000 kit folders, against
// reading the same files with cat, in the same run:
//   NAME: X ms, floor Y ms, ratio R
// and the tool's peak memory at 1,000 and at 10,000 kits; set on one kit with
// a full history store against the same with an empty one; import and set
// changing 2,000 kits against copying that GDB and syncing it; a save that
// prunes 20,000 versions against removing them.
//   bench_kits PATH_TO_LOOMWRIGHT_KITS

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kitconfig/history.h"

namespace {

struct Result {
    double ms;
    long maxRssKb;
};

// `env`: NAME=VALUE to set, NAME alone to unset, in the child only.
Result runQuiet(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos) ::unsetenv(e.c_str());
            else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {ms, ru.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void makeGdb(const std::string& root, int kits)
{
    ::mkdir(root.c_str(), 0755);
    for (int t = 0; t < kits / 10; ++t) {
        const std::string team = root + "/team" + std::to_string(t);
        ::mkdir(team.c_str(), 0755);
        for (int k = 0; k < 10; ++k) {
            const std::string kit = team + "/p" + std::to_string(k);
            ::mkdir(kit.c_str(), 0755);
            FILE* f = std::fopen((kit + "/config.txt").c_str(), "wb");
            std::fprintf(f,
                         "\r\nshirt.model = %d\r\nshort.model = 3\r\ncollar = %d\r\nshirt.color1 = C01C28\r\n"
                         "shirt.color2 = FFFFFF\r\nshirt.color3 = A0101C\r\nshort.color = FFFFFF\r\nsocks.color = C01C28\r\n"
                         "short.number.enable = 1\r\nshort.number.x = 3\r\nshort.number.y = 5\r\nshort.number.size = 4\r\n"
                         "back.number.enable = 1\r\nback.number.y = 4\r\nback.number.size = %d\r\nback.number.style = 2\r\n"
                         "front.number.enable = 0\r\nfront.number.x = 7\r\nfront.number.y = 6\r\ntight = 1\r\n"
                         "tightness = 8\r\nname.enable = 1\r\nname.y = 3\r\nname.size = 6\r\nname.style = 1\r\n"
                         "name.layout = 0\r\nteam.color1 = C01C28\r\nteam.color2 = FFFFFF\r\nicon.type = 2\r\n"
                         "sleeve.right.short.x = 5\r\nsleeve.right.short.y = 6\r\nsleeve.left.short.x = 5\r\n"
                         "sleeve.left.short.y = 6\r\nsleeve.right.long.x = 4\r\nsleeve.right.long.y = 7\r\n"
                         "sleeve.left.long.x = 4\r\nsleeve.left.long.y = 7\r\n",
                         (t * 10 + k) % 300, k * 9, k + 8);
            std::fclose(f);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_kits PATH_TO_LOOMWRIGHT_KITS\n");
        return 2;
    }
    const std::string tool = argv[1];
    char tmpl[] = "/tmp/bench-kits-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    makeGdb(dir + "/small", 1000);
    makeGdb(dir + "/GDB", 10000);

    const std::string cat = "find '" + dir + "/GDB' -name config.txt -print0 | xargs -0 cat";
    std::vector<double> floor, check;
    long rssSmall = 0, rssBig = 0;
    runQuiet({"sh", "-c", cat});  // warm the page cache
    for (int i = 0; i < 5; ++i) {
        floor.push_back(runQuiet({"sh", "-c", cat}).ms);
        const Result r = runQuiet({tool, "check", dir + "/GDB"});
        check.push_back(r.ms);
        rssBig = std::max(rssBig, r.maxRssKb);
        rssSmall = std::max(rssSmall, runQuiet({tool, "check", dir + "/small"}).maxRssKb);
    }
    const double x = median(check), y = median(floor);
    std::printf("check 10000 kits: %.2f ms, floor %.2f ms, ratio %.2f\n", x, y, x / y);
    std::printf("check memory: %.1f MB at 1000 kits, %.1f MB at 10000 kits, ratio %.2f\n", rssSmall / 1024.0,
                rssBig / 1024.0, double(rssBig) / double(rssSmall));
    std::fflush(stdout);

    // set on one kit: a store holding 50 versions of each of 1,000 kits
    // against an empty store.
    const std::string full = dir + "/full", empty = dir + "/empty";
    const std::string fullStore = full + "/Ardelle Loomwright/history";
    std::string config(900, 'x');
    for (int k = 0; k < 1000; ++k)
        for (int v = 0; v < 50; ++v) (void)kitconfig::history::keep(fullStore, dir + "/elsewhere/kit" + std::to_string(k), config, "bench");
    const std::string one = dir + "/small/team0/p0";
    std::vector<double> setFull, setEmpty;
    for (int i = 0; i < 15; ++i) {
        const std::string value = "collar=" + std::to_string(i % 2 + 1);
        runQuiet({"rm", "-rf", empty});
        setEmpty.push_back(runQuiet({tool, "set", value, "--", one}, {"XDG_DATA_HOME=" + empty}).ms);
        setFull.push_back(runQuiet({tool, "set", value, "--", one}, {"XDG_DATA_HOME=" + full}).ms);
    }
    std::printf("set with a full history: %.2f ms, floor %.2f ms (empty history), ratio %.2f\n", median(setFull),
                median(setEmpty), median(setFull) / median(setEmpty));
    std::fflush(stdout);

    // import and set that change 2,000 kits (each a run, written ahead,
    // every kit durable before it ends), against copying that GDB (each kit
    // with a 64 KB picture) and syncing it.
    {
        const std::string g = dir + "/g2000", copy = dir + "/g2000-copy";
        makeGdb(g, 2000);
        // Each kit with its picture, as a GDB holds them (a small one: real
        // kit textures are larger still).
        const std::string picture(64 * 1024, 'p');
        for (int t = 0; t < 200; ++t)
            for (int k = 0; k < 10; ++k) {
                FILE* f = std::fopen((g + "/team" + std::to_string(t) + "/p" + std::to_string(k) + "/kit.png").c_str(), "wb");
                std::fwrite(picture.data(), 1, picture.size(), f);
                std::fclose(f);
            }
        std::vector<double> importMs, setMs, copyMs;
        std::string kits;
        for (int t = 0; t < 200; ++t)
            for (int k = 0; k < 10; ++k) kits += g + "/team" + std::to_string(t) + "/p" + std::to_string(k) + "\n";
        const std::string list = dir + "/kits.txt";
        FILE* l = std::fopen(list.c_str(), "wb");
        std::fputs(kits.c_str(), l);
        std::fclose(l);
        for (int i = 0; i < 5; ++i) {
            const std::string csv = dir + "/import.csv";
            FILE* f = std::fopen(csv.c_str(), "wb");
            std::fprintf(f, "path,collar\r\n");
            for (int t = 0; t < 200; ++t)
                for (int k = 0; k < 10; ++k) std::fprintf(f, "team%d/p%d,%d\r\n", t, k, i % 2 + 20);
            std::fclose(f);
            const std::string store = dir + "/import-data";
            runQuiet({"rm", "-rf", store, copy});
            runQuiet({"sync"});
            copyMs.push_back(runQuiet({"sh", "-c", "cp -r '" + g + "' '" + copy + "' && sync"}).ms);
            runQuiet({"sync"});
            importMs.push_back(runQuiet({tool, "import", "--quiet", "--into", g, csv}, {"XDG_DATA_HOME=" + store}).ms);
            runQuiet({"sync"});
            const std::string value = "collar=" + std::to_string(i % 2 + 30);
            setMs.push_back(runQuiet({"sh", "-c", "'" + tool + "' set --quiet " + value + " -- - < '" + list + "'"},
                                     {"XDG_DATA_HOME=" + store}).ms);
        }
        std::printf("import changing 2000 kits: %.2f ms, floor %.2f ms (cp -r of that GDB + sync), ratio %.2f (goal 2.5 at most)\n",
                    median(importMs), median(copyMs), median(importMs) / median(copyMs));
        std::printf("set on 2000 kits: %.2f ms, floor %.2f ms (cp -r of that GDB + sync), ratio %.2f (goal 2.5 at most)\n",
                    median(setMs), median(copyMs), median(setMs) / median(copyMs));
        std::fflush(stdout);
    }

    // A save whose store must drop 20,000 versions (history.ini's bound
    // lowered), against removing the same files.
    {
        const std::string data = dir + "/prune", pruneStore = data + "/Ardelle Loomwright/history";
        std::vector<double> pruneMs, rmMs;
        for (int i = 0; i < 3; ++i) {
            runQuiet({"rm", "-rf", data, dir + "/prune-copy"});
            for (int k = 0; k < 400; ++k)
                for (int v = 0; v < 50; ++v) (void)kitconfig::history::keep(pruneStore, dir + "/gone/kit" + std::to_string(k), "collar = 1\r\n", "bench");
            runQuiet({"cp", "-r", pruneStore, dir + "/prune-copy"});
            FILE* f = std::fopen((pruneStore + "/history.ini").c_str(), "wb");
            std::fputs("bytes = 1000\r\n", f);
            std::fclose(f);
            runQuiet({"sync"});
            pruneMs.push_back(runQuiet({tool, "set", "collar=" + std::to_string(i + 2), "--", one}, {"XDG_DATA_HOME=" + data}).ms);
            rmMs.push_back(runQuiet({"sh", "-c", "find '" + dir + "/prune-copy' -name '*.version' -delete"}).ms);
        }
        std::printf("set pruning 20000 versions: %.2f ms, floor %.2f ms (removing the same files), ratio %.2f\n", median(pruneMs),
                    median(rmMs), median(pruneMs) / median(rmMs));
        std::fflush(stdout);
    }

    // import of what export wrote for 10,000 kits, unchanged and with one
    // column edited, against export itself.
    {
        const std::string csv = dir + "/all.csv", edited = dir + "/edited.csv";
        std::vector<double> exportMs, unchangedMs;
        for (int i = 0; i < 3; ++i) {
            exportMs.push_back(runQuiet({"sh", "-c", "'" + tool + "' export --quiet '" + dir + "/GDB' > '" + csv + "'"}).ms);
            unchangedMs.push_back(runQuiet({tool, "import", "--quiet", "--into", dir + "/GDB", csv}, {"XDG_DATA_HOME=" + dir + "/d10k"}).ms);
        }
        // The icon.type column set to one value for every kit.
        runQuiet({"sh", "-c", "awk -F, 'BEGIN{OFS=\",\"} NR==1{for(i=1;i<=NF;i++) if($i==\"icon.type\") c=i} NR>1&&c{$c=\"3\"} {print}' '" + csv +
                                  "' > '" + edited + "'"});
        const Result one = runQuiet({tool, "import", "--quiet", "--into", dir + "/GDB", edited}, {"XDG_DATA_HOME=" + dir + "/d10k"});
        std::printf("import 10000 kits unchanged: %.2f ms, floor %.2f ms (export), ratio %.2f\n", median(unchangedMs),
                    median(exportMs), median(unchangedMs) / median(exportMs));
        std::printf("import 10000 kits, one column edited: %.2f ms, floor %.2f ms (export), ratio %.2f, peak %.1f MB\n", one.ms,
                    median(exportMs), one.ms / median(exportMs), one.maxRssKb / 1024.0);
        std::fflush(stdout);

        // 1,000,000 records with every cell empty, each naming a folder
        // that is not there: every one is read and checked. Peak memory
        // against the file's size.
        const std::string million = dir + "/million.csv";
        runQuiet({"sh", "-c", "h=$(head -1 '" + csv + "'); n=$(printf %s \"$h\" | tr -cd , | wc -c); { echo \"$h\"; "
                              "awk -v n=\"$n\" 'BEGIN { c = sprintf(\"%*s\", n, \"\"); gsub(/ /, \",\", c); "
                              "for (i = 1; i <= 1000000; i++) print \"gone/k\" i c }'; } > '" + million + "'"});
        struct stat st {};
        ::stat(million.c_str(), &st);
        const Result big = runQuiet({tool, "import", "--quiet", "--into", dir + "/GDB", million}, {"XDG_DATA_HOME=" + dir + "/d10k"});
        const double fileMb = double(st.st_size) / (1024.0 * 1024.0), peakMb = big.maxRssKb / 1024.0;
        std::printf("import 1000000 records: %.2f ms, peak %.1f MB, floor %.1f MB (the file), ratio %.2f\n", big.ms, peakMb, fileMb,
                    peakMb / fileMb);
        std::fflush(stdout);
    }
    runQuiet({"rm", "-rf", dir});
    return 0;
}
