#pragma once
// Small helpers shared by the tests: a temporary folder tree and byte views.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

// What only POSIX systems have: FIFOs, symbolic links made by any user, a
// root user, processes run as another user. On Windows a test or a row that
// needs one is skipped with the reason (the README lists them).
#ifdef _WIN32
#define POSIX_ONLY(why) QSKIP("not on Windows: " why)
#define QVERIFY_FIFO(path) POSIX_ONLY("no FIFOs")
#define QVERIFY_SYMLINK(target, at) POSIX_ONLY("symbolic links need a privilege")
inline bool isRoot() { return false; }
#else
#include <sys/stat.h>
#include <unistd.h>
#define POSIX_ONLY(why) \
    do {                \
    } while (false)
#define QVERIFY_FIFO(path) QVERIFY(::mkfifo((path), 0644) == 0)
#define QVERIFY_SYMLINK(target, at) QVERIFY(::symlink((target), (at)) == 0)
inline bool isRoot() { return ::geteuid() == 0; }
#endif

// A program run to its end: its exit status (-1 when it did not finish
// within a minute) and what it printed.
struct ProgramRun {
    int status = -1;
    QByteArray out, err;
};

// Runs `program` with the history store of `dataHome` (XDG_DATA_HOME), the
// bytes `input` on its standard input and the variables `extra` set.
inline ProgramRun runWithDataHome(const QString& program, const QStringList& args, const QString& dataHome,
                                  const QByteArray& input = {}, const QMap<QString, QString>& extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("LOCALAPPDATA", dataHome);  // the same on Windows
    for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    ProgramRun r;
    if (!p.waitForFinished(60000)) return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Every file below `root` (hidden ones too) with its bytes, by its path
// relative to `root`: what "unchanged" means for a GDB or a history store.
inline QMap<QString, QByteArray> filesBelow(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile in(f);
        files.insert(QDir(root).relativeFilePath(f), in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

inline std::string_view toView(const QByteArray& b)
{
    return std::string_view(b.constData(), static_cast<size_t>(b.size()));
}

class TempTree {
public:
    TempTree() { dir_.setAutoRemove(true); }
    bool isValid() const { return dir_.isValid(); }
    QString root() const { return dir_.path(); }
    std::string path(const QString& rel = QString()) const
    {
        return (rel.isEmpty() ? dir_.path() : dir_.filePath(rel)).toStdString();
    }
    QString qpath(const QString& rel = QString()) const { return rel.isEmpty() ? dir_.path() : dir_.filePath(rel); }
    void mkdir(const QString& rel) const { QDir().mkpath(dir_.filePath(rel)); }
    void write(const QString& rel, const QByteArray& bytes) const
    {
        const QString full = dir_.filePath(rel);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    QByteArray read(const QString& rel) const
    {
        QFile f(dir_.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& rel) const { return QFileInfo::exists(dir_.filePath(rel)); }
    // Every entry of a folder, hidden ones included.
    QStringList entries(const QString& rel) const
    {
        QStringList list = QDir(dir_.filePath(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        list.sort(Qt::CaseSensitive);
        return list;
    }

private:
    QTemporaryDir dir_;
};

// Runs `work` on a thread of its own and waits at most `seconds` for it, so
// that a read that blocks fails the test instead of stalling the run. A
// thread that never returns is left behind; the test process ends anyway.
inline bool finishesWithin(double seconds, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> f = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    return f.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
}

// Ends the test process with a message when it is still running after
// `seconds`, for code that must run on the GUI thread and could block it.
class Watchdog {
public:
    explicit Watchdog(double seconds, const char* what)
    {
        auto state = state_;
        std::thread([state, seconds, what] {
            std::unique_lock<std::mutex> lock(state->m);
            if (!state->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return state->done; })) {
                std::fprintf(stderr, "FAIL: still blocked after %.0f s: %s\n", seconds, what);
                std::_Exit(3);
            }
        }).detach();
    }
    ~Watchdog()
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->done = true;
        state_->cv.notify_all();
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A folder every user can enter and read, for what a process run as another
// user needs (the program, its Temp folder, the fixtures): the checkout and
// the build may lie where only their owner can go.
class OpenFolder {
public:
    OpenFolder()
    {
        dir_.setAutoRemove(true);
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    QString path(const QString& rel = QString()) const { return rel.isEmpty() ? dir_.path() : dir_.filePath(rel); }
    // Copies a program and the build's Temp folder beside it; returns the
    // program's new path.
    QString copyProgram(const QString& program, const QString& tempFolder) const
    {
        const QString to = path(QFileInfo(program).fileName());
        QFile::copy(program, to);
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                      QFile::ReadGroup | QFile::ExeGroup);
        QDir().mkpath(path("Temp"));
        QFile::setPermissions(path("Temp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const QString& f : QDir(tempFolder).entryList(QDir::Files)) {
            QFile::copy(tempFolder + "/" + f, path("Temp/" + f));
            QFile::setPermissions(path("Temp/" + f), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        }
        return to;
    }

private:
    QTemporaryDir dir_;
};
