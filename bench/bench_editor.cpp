// Editor benchmarks. Each line compares one operation of the editor with a
// floor measured in the same run on the same machine:
//   NAME: X ms, floor Y ms, ratio R
// Medians of several runs. Run with QT_QPA_PLATFORM=offscreen (or on a real
// display).

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/kitfinder.h"
#include "editor/mainwindow.h"
#include "editor/statusstrip.h"
#include "editor/kitpanel.h"
#include "editor/problems.h"
#include <QLineEdit>
#include "shell/startup.h"

#include <sys/resource.h>

#include "kitconfig/palette.h"

namespace {

double medianMs(int runs, const std::function<void()>& once)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer c;
        c.start();
        once();
        t.push_back(c.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void report(const char* name, double x, double floor, const char* note = "")
{
    std::printf("%s: %.2f ms, floor %.2f ms, ratio %.2f%s\n", name, x, floor, floor > 0 ? x / floor : 0.0, note);
    std::fflush(stdout);
}

void waitShown(QWidget* w)
{
    while (!w->isVisible() || !w->testAttribute(Qt::WA_Mapped)) QCoreApplication::processEvents();
    w->repaint();
}

QByteArray kitPng()
{
    // A busy 1024 x 1024 picture, like a real kit texture.
    QImage img(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < 1024; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 1024; ++x)
            line[x] = qRgba((x * 7 + y) & 0xff, (y * 3 ^ x) & 0xff, (x * y) & 0xff, 255 - ((x + y) & 0x3f));
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// The plain durable replace of a file: write a temporary file, sync it,
// rename it over the file, sync the folder.
bool bareAtomicWrite(const QString& path, const std::string& bytes)
{
    const QByteArray tmp = QFile::encodeName(path + ".bench");
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) return false;
    const int dir = ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

// Child modes for the start-up benchmark: a whole process that starts,
// shows its window, prints the monotonic clock once the window has been
// painted, then again once whatever it finishes after its first paint
// (`settled`) is done, and ends: its peak memory covers the whole start.
long long monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int showAndQuit(QApplication& app, QWidget& window, const std::function<bool()>& settled = [] { return true; })
{
    window.show();
    QTimer::singleShot(0, &app, [&] {
        waitShown(&window);
        const long long shown = monotonicNs();
        QElapsedTimer limit;
        limit.start();
        while (!settled() && limit.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::printf("%lld\n%lld\n", shown, monotonicNs());
        std::fflush(stdout);
        // BENCH_HOLD_MS keeps the process a while, to look at its memory.
        if (const int hold = qEnvironmentVariableIntValue("BENCH_HOLD_MS")) QThread::msleep(hold);
        app.quit();
    });
    return app.exec();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "--bare-window" || mode == "--empty-window") {
        // A window of the same size with one line of text in the same font:
        // anything that shows text pays for starting the font system once.
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(11.25);
        QApplication::setFont(font);
        QWidget w;
        w.setWindowTitle(QStringLiteral("Ardelle Loomwright by Quellor"));
        w.setFixedSize(713, 649 + 24);
        if (mode == "--bare-window") (new QLabel(QStringLiteral("Ardelle Loomwright by Quellor"), &w))->move(8, 8);
        return showAndQuit(app, w);
    }
    if (mode == "--editor-window" && argc > 2) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(11.25);
        QApplication::setFont(font);
        auto e = shell::startEditor(shell::programFolders(QString::fromLocal8Bit(argv[2])));
        // Settled once the panel's rows and the start-up logo are shown.
        bool logo = false;
        QObject::connect(&e->window, &editor::MainWindow::logoShown, [&logo] { logo = true; });
        return showAndQuit(app, e->window, [&] { return logo && e->window.panel()->rowsMade(); });
    }
    QTemporaryDir dir;
    const QString buildDir = QStringLiteral(LOOMWRIGHT_BUILD_DIR);
    QDir().mkpath(dir.filePath("prog"));
    QFile::link(buildDir + "/Temp", dir.filePath("prog/Temp"));
    const editor::ProgramFolders folders = shell::programFolders(dir.filePath("prog"));

    // Start-up of a whole process until the window is shown, against a
    // process that shows a bare window of the same size.
    // The medians of the time until the window is painted and until it has
    // settled, from just before the process is started.
    auto shownOnce = [&](const QStringList& args) {
        QProcess p;
        const long long before = monotonicNs();
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForFinished(60000);
        const QList<QByteArray> times = p.readAllStandardOutput().trimmed().split('\n');
        return std::pair((times.value(0).toLongLong() - before) / 1e6, (times.value(1).toLongLong() - before) / 1e6);
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Peak memory of the processes waited for so far: the largest child's.
    auto peakMiB = [] {
        rusage u {};
        ::getrusage(RUSAGE_CHILDREN, &u);
        return u.ru_maxrss / 1024.0;
    };
    // The bare window and the editor by turns, so that a busy moment of the
    // machine falls on both; the ratio of each pair, its median and spread.
    std::vector<double> bares, empties, starts, settles, ratios;
    double bareMiB = 0;
    for (int i = 0; i < 9; ++i) {
        bares.push_back(shownOnce({"--bare-window"}).first);
        if (i == 0) bareMiB = peakMiB();  // before any editor has run
        empties.push_back(shownOnce({"--empty-window"}).first);
        const auto [shown, settled] = shownOnce({"--editor-window", folders.appFolder});
        starts.push_back(shown);
        settles.push_back(settled);
        ratios.push_back(shown / bares.back());
    }
    const double editorMiB = peakMiB();
    std::sort(ratios.begin(), ratios.end());
    const double bare = median(bares), start = median(starts), settled = median(settles), empty = median(empties);
    char startNote[256];
    std::snprintf(startNote, sizeof startNote,
                  " (goal 1.30; ratio of each pair: median %.2f, quartiles %.2f-%.2f, all %.2f-%.2f; rows and logo shown at %.2f ms;"
                  " a window without any text: %.2f ms; platform %s)",
                  ratios[4], ratios[2], ratios[6], ratios.front(), ratios.back(), settled, empty, qPrintable(QGuiApplication::platformName()));
    report("startup", start, bare, startNote);
    std::printf("startup memory: %.1f MiB, floor %.1f MiB, ratio %.2f (goal 1.30; peak of the whole start, against the bare window's)\n",
                editorMiB, bareMiB, bareMiB > 0 ? editorMiB / bareMiB : 0.0);
    std::fflush(stdout);
    if (mode == "--startup-only") return 0;

    // Selecting a kit whose kit.png is 1024 x 1024, against decoding it.
    const QByteArray png = kitPng();
    QDir().mkpath(dir.filePath("GDB/a"));
    QDir().mkpath(dir.filePath("GDB/b"));
    for (const char* k : {"GDB/a", "GDB/b"}) {
        QFile f(dir.filePath(QString(k) + "/kit.png"));
        f.open(QIODevice::WriteOnly);
        f.write(png);
        QFile c(dir.filePath(QString(k) + "/config.txt"));
        c.open(QIODevice::WriteOnly);
        c.write("shirt.model = 12\r\ncollar = 7\r\nname.y = 3\r\nshirt.color1 = C01C28\r\n");
    }
    const double decode = medianMs(15, [&] {
        QImageReader r(dir.filePath("GDB/a/kit.png"));
        QImage img = r.read();
        if (img.isNull()) std::abort();
    });
    auto e = shell::startEditor(folders);
    e->window.show();
    waitShown(&e->window);
    e->window.tree()->setRootFolderPath(dir.filePath("GDB"));
    int flip = 0;
    const double select = medianMs(15, [&] {
        e->window.tree()->selectFolder(dir.filePath(flip++ % 2 ? "GDB/a" : "GDB/b"));
        e->window.preview()->repaint();  // the scaled picture is drawn too
    });
    report("kit selection", select, decode);
    // The picture's main colours, worked out on another core once it is
    // decoded: decoding and palette together, against decoding alone.
    const QImage decoded = QImageReader(dir.filePath("GDB/a/kit.png")).read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double palette = medianMs(15, [&] {
        const auto colours = kitconfig::mainColours({reinterpret_cast<const std::uint32_t*>(decoded.constBits()), decoded.width(), decoded.height(),
                                                     std::size_t(decoded.bytesPerLine() / 4)});
        if (colours.empty()) std::abort();
    });
    report("picture palette", decode + palette, decode, " (goal 1.15: decoding and the palette, against decoding alone; off the window's thread)");

    // "Save Changed" against writing the same bytes with a bare atomic write.
    e->window.tree()->selectFolder(dir.filePath("GDB/a"));
    e->window.saveChanged();
    const std::string bytes = e->window.saveText();
    const double bareSave = medianMs(15, [&] { bareAtomicWrite(dir.filePath("GDB/b/config.txt"), bytes); });
    const double save = medianMs(15, [&] { e->window.saveChanged(); });
    report("save", save, bareSave);

    // Several kits at once: selecting 200 kits and filling the panel (its
    // goal is 150 ms), and saving one changed row to all of them against
    // loomwright-kits set doing the same to the same kits.
    // `count` kit folders below GDB/`team`, each with a config.txt of its own.
    auto makeTeam = [&](const QString& team, int count) {
        QStringList kits;
        for (int i = 0; i < count; ++i) {
            const QString k = dir.filePath(QStringLiteral("GDB/%1/k%2").arg(team).arg(i, 4, 10, QChar('0')));
            QDir().mkpath(k);
            QFile c(k + "/config.txt");
            c.open(QIODevice::WriteOnly);
            c.write(QStringLiteral("shirt.model = %1\r\ncollar = %2\r\nname.y = 3\r\nshirt.color1 = C01C28\r\n").arg(i % 7).arg(i % 11).toLatin1());
            kits << k;
        }
        return kits;
    };
    {
        const QStringList kits = makeTeam(QStringLiteral("team"), 200);
        QStringList toolArgs = QStringList{"set", "name.y=5", "--"} + kits;
        e->window.tree()->setRootFolderPath(dir.filePath("GDB"));
        const double selectMany = medianMs(9, [&] { e->window.kitsSelected(kits); });
        if (e->window.groupKits().size() != 200) std::abort();
        char note[64];
        std::snprintf(note, sizeof note, " (the goal is %d ms)", 150);
        report("select 200 kits", selectMany, 150, note);
        auto* nameY = e->window.panel()->list(19);
        int flipValue = 0;
        const double groupSave = medianMs(5, [&] {
            nameY->setCurrentIndex(flipValue++ % 2 ? 4 : 6);
            if (!e->window.saveChanged()) std::abort();
        });
        const QString tool = QStringLiteral(LOOMWRIGHT_BUILD_DIR "/loomwright-kits");
        int toolFlip = 0;
        const double toolSave = medianMs(5, [&] {
            // A value that changes each time, as the window's does: an
            // unchanged kit is not written at all.
            toolArgs[1] = toolFlip++ % 2 ? QStringLiteral("name.y=4") : QStringLiteral("name.y=6");
            QProcess p;
            p.start(tool, toolArgs);
            p.waitForFinished(60000);
        });
        report("save 200 kits", groupSave, toolSave, " (goal 1.20; floor: loomwright-kits set on the same kits)");
    }

    // A team save of 5,000 kits runs off the window's thread: how long the
    // event loop went without turning meanwhile, and how soon the strip
    // showed the work, against the save's whole time.
    {
        const QStringList kits = makeTeam(QStringLiteral("league"), 5000);
        e->window.kitsSelected(kits);
        if (e->window.groupKits().size() != 5000) std::abort();
        e->window.panel()->list(19)->setCurrentIndex(5);
        QElapsedTimer clock, tick;
        double stall = 0, shownAt = -1;
        QTimer loop;
        loop.setInterval(1);
        QObject::connect(&loop, &QTimer::timeout, [&] {
            stall = std::max(stall, tick.nsecsElapsed() / 1e6);
            tick.restart();
            if (shownAt < 0 && e->window.strip().progressBar()->isVisible()) shownAt = clock.nsecsElapsed() / 1e6;
        });
        clock.start();
        tick.start();
        loop.start();
        if (!e->window.saveChanged()) std::abort();
        loop.stop();
        const double whole = clock.nsecsElapsed() / 1e6;
        std::printf("save 5000 kits in the window: %.0f ms, longest stall %.0f ms (goal 16), progress shown after %.0f ms (goal 100)\n", whole,
                    stall, shownAt);
    }

    // Opening a GDB of 10,000 kit folders until the tree shows it, against
    // listing that folder. The longest stall of the event loop meanwhile
    // tells whether the window froze.
    const QString big = dir.filePath("BigGDB");
    QDir().mkpath(big);
    for (int i = 0; i < 10000; ++i) {
        const QString kit = big + QStringLiteral("/kit%1").arg(i, 5, 10, QChar('0'));
        ::mkdir(QFile::encodeName(kit).constData(), 0755);
    }
    // The floor: Qt's own listing of the folder's sub-folders, sorted by
    // name, as any folder view needs it. The bare directory read is shown too.
    const double list = medianMs(5, [&] {
        if (QDir(big).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 10000) std::abort();
    });
    const double rawRead = medianMs(5, [&] {
        DIR* d = ::opendir(QFile::encodeName(big).constData());
        int n = 0;
        while (const dirent* ent = ::readdir(d)) n += ent->d_name[0] != '.';
        ::closedir(d);
        if (n != 10000) std::abort();
    });
    double longestStall = 0;
    auto bigEditor = shell::startEditor(folders);
    bigEditor->window.show();
    waitShown(&bigEditor->window);
    widgets::FolderTree* tree = bigEditor->window.tree();
    const double open = medianMs(5, [&] {
        tree->setRootFolderPath(QString());
        QCoreApplication::processEvents();
        QElapsedTimer clock, tick;
        clock.start();
        tree->setRootFolderPath(big);
        tree->show();
        tick.start();
        while (tree->model()->rowCount(tree->model()->index(0, 0)) < 10000 && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestStall = std::max(longestStall, tick.nsecsElapsed() / 1e6);
            tick.restart();
        }
        tree->repaint();
    });
    char note[128];
    std::snprintf(note, sizeof note, " (goal 1.50, no stall over 16 ms; bare directory read %.2f ms, longest stall %.0f ms)", rawRead, longestStall);
    report("big GDB", open, list, note);

    // Finding kits in a GDB of 10000 team folders and 50000 kits.
    const QString huge = dir.filePath("HugeGDB");
    for (int t = 0; t < 10000; ++t) {
        const QString team = huge + QStringLiteral("/league%1/Team %2").arg(t / 500).arg(t, 5, 10, QChar('0'));
        QDir().mkpath(team);
        for (int k = 0; k < 5; ++k) {
            const QString kit = team + QStringLiteral("/p%1").arg(k);
            ::mkdir(QFile::encodeName(kit).constData(), 0755);
            QFile config(kit + QStringLiteral("/config.txt"));
            config.open(QIODevice::WriteOnly);
            config.write(QByteArrayLiteral("collar = ") + QByteArray::number((t + k) % 60) + "\r\nshirt.color1 = C01C28\r\n");
        }
    }
    auto rssMiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        return 0.0;
    };
    tree->setRootFolderPath(huge);
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    const double treeMiB = rssMiB();
    editor::MainWindow& window = bigEditor->window;
    QLineEdit* field = window.findField();
    auto waitFound = [&](double* stall) {
        QElapsedTimer tick;
        tick.start();
        QCoreApplication::processEvents();
        while (window.finder().searching()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (stall) *stall = std::max(*stall, tick.nsecsElapsed() / 1e6);
            tick.restart();
        }
    };
    field->setText(QStringLiteral("team"));  // the kits listed once
    waitFound(nullptr);
    const double findMiB = rssMiB();
    // A keystroke: one more letter, matched against every kit's path. The
    // floor: the same number of substring searches in plain strings.
    std::vector<std::string> paths;
    for (int t = 0; t < 10000; ++t)
        for (int k = 0; k < 5; ++k) paths.push_back("league" + std::to_string(t / 500) + "/team " + std::to_string(t) + "/p" + std::to_string(k));
    const QStringList typed{QStringLiteral("team 0"), QStringLiteral("team 01"), QStringLiteral("team 012"), QStringLiteral("team 0123")};
    int at = 0;
    const double keystroke = medianMs(9, [&] {
        field->setText(typed[at++ % typed.size()]);
        waitFound(nullptr);
    });
    std::size_t hits = 0;
    const double scan = medianMs(9, [&] {
        for (const std::string& p : paths) hits += p.find("team 012") != std::string::npos;
    });
    std::snprintf(note, sizeof note, " (goal: under 50 ms a keystroke; %zu hits)", hits / 9);
    report("find a name in 50000 kits", keystroke, scan, note);
    // Terms that read every file, and the problems list: on another core;
    // the window's longest stall meanwhile.
    double valueStall = 0;
    QElapsedTimer clock;
    clock.start();
    field->setText(QStringLiteral("collar=5"));
    waitFound(&valueStall);
    const double valueMs = clock.nsecsElapsed() / 1e6;
    const double catFloor = medianMs(1, [&] { QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find '%1' -name config.txt -exec cat {} + > /dev/null").arg(huge)}); });
    std::snprintf(note, sizeof note, " (floor: find -exec cat of the same files; longest stall %.0f ms, goal 16)", valueStall);
    report("find collar=5 in 50000 kits", valueMs, catFloor, note);
    field->clear();
    editor::ProblemsPanel* problems = window.showProblems();
    double problemStall = 0;
    bool checked = false;
    QObject::connect(problems, &editor::ProblemsPanel::updated, [&] { checked = true; });
    clock.restart();
    QElapsedTimer tick;
    tick.start();
    while (!checked) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        problemStall = std::max(problemStall, tick.nsecsElapsed() / 1e6);
        tick.restart();
    }
    const double problemsMs = clock.nsecsElapsed() / 1e6;
    QProcess checkTool;
    clock.restart();
    checkTool.start(QStringLiteral(LOOMWRIGHT_BUILD_DIR "/loomwright-kits"), {QStringLiteral("check"), QStringLiteral("-q"), huge});
    checkTool.waitForFinished(-1);
    const double checkMs = clock.nsecsElapsed() / 1e6;
    std::snprintf(note, sizeof note, " (floor: loomwright-kits check; longest stall %.0f ms, goal 16)", problemStall);
    report("problems of 50000 kits", problemsMs, checkMs, note);
    std::printf("find memory: %.1f MiB, floor %.1f MiB (the tree alone), ratio %.2f (goal 1.50)\n", findMiB, treeMiB, findMiB / treeMiB);
    return 0;
}
