// Every writer (the editor's Save Changed and Restore, loomwright-kits set,
// import and undo) against what can go wrong around a kit folder: a folder
// that is a link, a link on the way, a folder swapped for a link while the
// writer runs, a read-only file, a full disk and a lock held by another
// program. After a failure the files and the history are as they were, and
// nothing is ever written outside the GDB folder that the writer was not
// pointed at.

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "tests/editorfixture.h"
#include "kitconfig/history.h"
#include "editor/mainwindow.h"

namespace {

enum class Writer { EditorSave, EditorRestore, Set, Import, Undo };
enum class Trouble { FolderLink, LinkOnTheWay, SwappedForLink, ReadOnlyFile, FullDisk, LockHeld };
// What the row expects of the writer.
enum class Expect { Refused, Written, WrittenWhereOpened, NotRestored };

const QByteArray kOutside = "collar = 2\r\nname.y = 4\r\n";
const QByteArray kInside = "collar = 1\r\nname.y = 3\r\n";

using Run = ProgramRun;


// A lock on a kit folder as another program holds it.
#ifdef _WIN32
class HeldLock {
public:
    explicit HeldLock(const QString& folder)
    {
        held_ = folder_.open(folder.toStdString()) && folder_.lock(0);
    }
    void release() { folder_.close(); held_ = false; }
    bool held() const { return held_; }

private:
    kitconfig::os::Folder folder_;
    bool held_ = false;
};
#else
class HeldLock {
public:
    explicit HeldLock(const QString& folder) : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~HeldLock() { release(); }
    void release()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};
#endif

}  // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(Trouble)
Q_DECLARE_METATYPE(Expect)

class TransactionTest : public QObject {
    Q_OBJECT
private slots:
    void writersAgainstTrouble_data();
    void writersAgainstTrouble();
    void importIsAllOrNothing();
    void undoRemovesACreatedFile();
    void questionNeverHoldsTheLock();
    void busyKitEndsWithinTheWait();
    void editorSavesWithoutHistoryOnlyWhenAsked_data();
    void editorSavesWithoutHistoryOnlyWhenAsked();
    void editorRollsBackAKilledWriteAtStart();
    void platformCallsSayWhatWentWrong_data();
    void platformCallsSayWhatWentWrong();

private:
    Run tool(const QStringList& args, const QString& dataHome, const QByteArray& stdinBytes = {},
             const QMap<QString, QString>& env = {});
};

Run TransactionTest::tool(const QStringList& args, const QString& dataHome, const QByteArray& stdinBytes,
                          const QMap<QString, QString>& extra)
{
    return runWithDataHome(KITS_TOOL, args, dataHome, stdinBytes, extra);
}

void TransactionTest::platformCallsSayWhatWentWrong_data()
{
    QTest::addColumn<QString>("below");  // opened below the root
    QTest::addColumn<int>("code");
    QTest::newRow("a folder") << "kit" << int(kitconfig::Outcome::Done);
    QTest::newRow("nothing there") << "gone" << int(kitconfig::Outcome::Missing);
    QTest::newRow("nothing on the way") << "gone/kit" << int(kitconfig::Outcome::Missing);
    QTest::newRow("a file, no folder") << "file" << int(kitconfig::Outcome::Failed);
#ifndef _WIN32
    QTest::newRow("a link") << "link" << int(kitconfig::Outcome::Refused);
#endif
}

void TransactionTest::platformCallsSayWhatWentWrong()
{
    // The code comes from the system's error, whatever the words: callers
    // tell "nothing there" from "refused" from "failed" by it alone.
    QFETCH(QString, below);
    QFETCH(int, code);
    TempTree tree;
    tree.mkdir("root/kit");
    tree.write("root/file", "x");
#ifndef _WIN32
    QVERIFY(QFile::link(tree.qpath("root/kit"), tree.qpath("root/link")));
#endif
    kitconfig::os::Folder root, child;
    QVERIFY(root.open(tree.path("root")));
    const kitconfig::Outcome o = child.openBelow(root, below.toStdString(), tree.path("root/" + below));
    QCOMPARE(int(o.code), code);
    QCOMPARE(o.cause.empty(), code == int(kitconfig::Outcome::Done));
    // A missing folder said Missing by the plain open as well.
    kitconfig::os::Folder plain;
    QCOMPARE(int(plain.open(tree.path("root/gone")).code), int(kitconfig::Outcome::Missing));
}

void TransactionTest::writersAgainstTrouble_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<Expect>("expect");
    QTest::addColumn<QByteArray>("cause");  // in the message, when refused

    struct W {
        const char* name;
        Writer w;
    };
    const W writers[] = {{"editor save", Writer::EditorSave}, {"editor restore", Writer::EditorRestore},
                         {"set", Writer::Set},                {"import", Writer::Import},
                         {"undo", Writer::Undo}};
    for (const W& w : writers) {
        // set and undo follow the path the user typed; import and the editor
        // never write through a link inside the GDB.
        const bool followsTypedPath = w.w == Writer::Set || w.w == Writer::Undo;
        const Expect linked = followsTypedPath ? Expect::Written : Expect::Refused;
        QTest::addRow("%s, folder is a link", w.name) << w.w << Trouble::FolderLink << linked << QByteArray("symbolic link");
        QTest::addRow("%s, link on the way", w.name) << w.w << Trouble::LinkOnTheWay << linked << QByteArray("symbolic link");
        // The editor meets the swap before it saves; the tool meets it while
        // it waits for the lock, with the folder already open.
        // A restore looks its versions up by where the path leads now, and
        // an undo by where the folder it opened lies now: neither finds any.
        const Expect swapped = w.w == Writer::EditorSave ? Expect::Refused
                             : w.w == Writer::EditorRestore || w.w == Writer::Undo ? Expect::NotRestored
                                                                                     : Expect::WrittenWhereOpened;
        QTest::addRow("%s, swapped for a link", w.name) << w.w << Trouble::SwappedForLink << swapped << QByteArray("symbolic link");
        QTest::addRow("%s, read-only file", w.name) << w.w << Trouble::ReadOnlyFile << Expect::Refused << QByteArray("Permission denied");
        QTest::addRow("%s, full disk", w.name) << w.w << Trouble::FullDisk << Expect::Refused << QByteArray("No space left on device");
        QTest::addRow("%s, lock held", w.name) << w.w << Trouble::LockHeld << Expect::Refused << QByteArray("busy");
    }
}

void TransactionTest::writersAgainstTrouble()
{
    QFETCH(Writer, writer);
    QFETCH(Trouble, trouble);
    QFETCH(Expect, expect);
    QFETCH(QByteArray, cause);
#ifdef _WIN32
    if (trouble == Trouble::FolderLink || trouble == Trouble::LinkOnTheWay || trouble == Trouble::SwappedForLink)
        POSIX_ONLY("symbolic links need a privilege");
    if (trouble == Trouble::FullDisk) POSIX_ONLY("fills the disk through an LD_PRELOAD shim");
#endif

    EditorFixture f;
    TempTree& t = f.data;
    t.write("GDB/uni/team/p1/config.txt", kInside);
    t.write("GDB/uni/team/p1/kit.png", "x");
    t.write("outside/victim/config.txt", kOutside);
    t.write("outside/victim/kit.png", "x");
    QString target = "GDB/uni/team/p1", relative = "uni/team/p1";
    if (trouble == Trouble::FolderLink) {
        QVERIFY(QFile::link(t.qpath("outside/victim"), t.qpath("GDB/uni/evil")));
        target = "GDB/uni/evil", relative = "uni/evil";
    } else if (trouble == Trouble::LinkOnTheWay) {
        QVERIFY(QFile::link(t.qpath("outside"), t.qpath("GDB/far")));
        target = "GDB/far/victim", relative = "far/victim";
    }
    const QString dataHome = t.qpath("data");
    const bool editor = writer == Writer::EditorSave || writer == Writer::EditorRestore;
    const QString store = editor ? f.window().folders().historyFolder : dataHome + "/Ardelle Loomwright/history";

    // A version to go back to, for the writers that restore one.
    const QByteArray earlier = "collar = 9\r\n";
    if (writer == Writer::Undo) {
        t.write(target + "/config.txt", earlier);
        QCOMPARE(tool({"set", "collar=5", "--", t.qpath(target)}, dataHome).status, 0);
        t.write(target + "/config.txt", trouble == Trouble::LinkOnTheWay || trouble == Trouble::FolderLink ? kOutside : kInside);
    }
    if (writer == Writer::EditorRestore) {
        QVERIFY(kitconfig::history::keep(store.toStdString(), t.path(target), toView(earlier), "earlier"));
        f.chosenVersion = kitconfig::history::versionsOf(store.toStdString(), t.path(target)).front().number;
    }

    const QByteArray insideBefore = t.read(target + "/config.txt");
    if (editor) {
        f.window().tree()->setRootFolderPath(t.qpath("GDB"));
        QVERIFY(f.select(t.qpath(target)));
        f.list(8)->setCurrentText("7");  // collar
    }
    if (trouble == Trouble::ReadOnlyFile) QFile::setPermissions(t.qpath(target + "/config.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (trouble == Trouble::SwappedForLink && editor) {
        QVERIFY(QDir().rename(t.qpath(target), t.qpath(target + ".moved")));
        QVERIFY(QFile::link(t.qpath("outside/victim"), t.qpath(target)));
    }
    std::unique_ptr<HeldLock> lock;
    if (trouble == Trouble::LockHeld || (trouble == Trouble::SwappedForLink && !editor)) {
        lock = std::make_unique<HeldLock>(t.qpath(target));
        QVERIFY(lock->held());
    }

    const QMap<QString, QByteArray> storeBefore = filesBelow(store);
    QMap<QString, QString> env;
    if (trouble == Trouble::FullDisk) env.insert("ENOSPC_SHIM_LIMIT", "0");

    Run r;
    QString statusText;
    if (editor) {
        if (trouble == Trouble::FullDisk) qputenv("ENOSPC_SHIM_LIMIT", "0");
        const bool done = writer == Writer::EditorSave ? f.window().saveChanged() : f.window().restorePreviousVersion(t.qpath(target));
        qunsetenv("ENOSPC_SHIM_LIMIT");
        r.status = done ? 0 : 2;
        statusText = f.window().statusText();
    } else {
        QStringList args;
        const QString wait = trouble == Trouble::LockHeld ? "1" : "20";
        if (writer == Writer::Set) args = {"set", "--wait", wait, "collar=7", "--", t.qpath(target)};
        if (writer == Writer::Undo) args = {"undo", "--wait", wait, "--", t.qpath(target)};
        if (writer == Writer::Import) {
            t.write("edit.csv", "path,collar\r\n" + relative.toUtf8() + ",7\r\n");
            args = {"import", "--wait", wait, "--into", t.qpath("GDB"), t.qpath("edit.csv")};
        }
        if (trouble == Trouble::SwappedForLink) {
            // The tool has opened the folder and waits for the lock: swap the
            // folder for a link to the outside, then let it go on.
            QProcess p;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("XDG_DATA_HOME", dataHome);
            e.insert("LOCALAPPDATA", dataHome);
            p.setProcessEnvironment(e);
            p.start(KITS_TOOL, args);
            QByteArray err;
            for (int i = 0; i < 200 && !err.contains("waiting"); ++i) {
                p.waitForReadyRead(100);
                err += p.readAllStandardError();
            }
            QVERIFY2(err.contains("waiting"), err.constData());
            QVERIFY(QDir().rename(t.qpath(target), t.qpath(target + ".moved")));
            QVERIFY(QFile::link(t.qpath("outside/victim"), t.qpath(target)));
            lock->release();
            QVERIFY(p.waitForFinished(60000));
            r.status = p.exitCode();
            r.err = err + p.readAllStandardError();
            r.out = p.readAllStandardOutput();
        } else {
            QElapsedTimer clock;
            clock.start();
            r = tool(args, dataHome, {}, env);
            if (trouble == Trouble::LockHeld) QVERIFY2(clock.elapsed() < 20000, "the wait for the lock was not bounded");
        }
        statusText = QString::fromLocal8Bit(r.err + r.out);
    }

    // Nothing outside the GDB is written unless the writer was pointed there.
    const bool outsideTarget = trouble == Trouble::FolderLink || trouble == Trouble::LinkOnTheWay;
    switch (expect) {
    case Expect::Refused:
    case Expect::NotRestored:
        QVERIFY2(r.status != 0, qPrintable(statusText));
        if (expect == Expect::Refused) QVERIFY2(statusText.contains(QString::fromLatin1(cause)), qPrintable(statusText));
        QCOMPARE(t.read("outside/victim/config.txt"), kOutside);
        if (trouble == Trouble::SwappedForLink) QCOMPARE(t.read(target + ".moved/config.txt"), insideBefore);
        else QCOMPARE(t.read(target + "/config.txt"), insideBefore);
        QCOMPARE(filesBelow(store), storeBefore);  // a failed save keeps no version
        break;
    case Expect::Written:
        QVERIFY2(r.status == 0, qPrintable(statusText));
        QVERIFY(outsideTarget);
        QVERIFY(t.read("outside/victim/config.txt") != kOutside);
        QVERIFY(filesBelow(store).size() > storeBefore.size());
        break;
    case Expect::WrittenWhereOpened:
        QVERIFY2(r.status == 0, qPrintable(statusText));
        QCOMPARE(t.read("outside/victim/config.txt"), kOutside);
        QVERIFY(t.read(target + ".moved/config.txt").contains("collar = 7\r\n"));
        break;
    }
    if (trouble == Trouble::ReadOnlyFile)
        QFile::setPermissions(t.qpath(target + "/config.txt"), QFile::ReadOwner | QFile::WriteOwner);
}

void TransactionTest::importIsAllOrNothing()
{
    TempTree t;
    QByteArray csv = "path,collar\r\n";
    for (int i = 0; i < 100; ++i) {
        const QString k = QStringLiteral("k%1").arg(i, 3, 10, QChar('0'));
        t.write("GDB/" + k + "/config.txt", "collar = 1\r\nname.y = " + QByteArray::number(i % 10) + "\r\n");
        csv += k.toUtf8() + ",6\r\n";
    }
    t.write("kits.csv", csv);
    QFile::setPermissions(t.qpath("GDB/k050/config.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    const Run r = tool({"import", "--quiet", "--into", t.qpath("GDB"), t.qpath("kits.csv")}, t.qpath("data"));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("k050/config.txt: not written: Permission denied"), r.err.constData());
    QVERIFY2(r.err.contains("nothing was changed"), r.err.constData());
    QVERIFY2(!r.out.contains("changed,"), r.out.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QCOMPARE(filesBelow(t.qpath("data")).size(), 0);

    // With every kit writable, all of them change, and each keeps a version.
    QFile::setPermissions(t.qpath("GDB/k050/config.txt"), QFile::ReadOwner | QFile::WriteOwner);
    const Run ok = tool({"import", "--quiet", "--into", t.qpath("GDB"), t.qpath("kits.csv")}, t.qpath("data"));
    QCOMPARE(ok.status, 0);
    QVERIFY2(ok.err.contains("100 changed"), ok.err.constData());
    QCOMPARE(filesBelow(t.qpath("data/Ardelle Loomwright/history")).size() - 2, 100);  // and the running total and the run's record
}

void TransactionTest::undoRemovesACreatedFile()
{
    TempTree t;
    t.write("GDB/k/kit.png", "x");
    const QString data = t.qpath("data");
    QCOMPARE(tool({"set", "--create", "collar=5", "--", t.qpath("GDB/k")}, data).status, 0);
    QVERIFY(t.exists("GDB/k/config.txt"));
    const Run listed = tool({"history", t.qpath("GDB/k")}, data);
    QVERIFY2(listed.out.contains("version 1"), listed.out.constData());
    const Run undo = tool({"undo", t.qpath("GDB/k")}, data);
    QCOMPARE(undo.status, 0);
    QVERIFY2(undo.err.contains("removed"), undo.err.constData());
    QVERIFY(!t.exists("GDB/k/config.txt"));
    QCOMPARE(t.entries("GDB/k"), QStringList{"kit.png"});
    // The undo is itself kept: undoing it brings the file back.
    QCOMPARE(tool({"undo", t.qpath("GDB/k")}, data).status, 0);
    QVERIFY(t.read("GDB/k/config.txt").contains("collar = 5\r\n"));
}

void TransactionTest::questionNeverHoldsTheLock()
{
    EditorFixture f;
    f.data.write("GDB/k/config.txt", "collar = 1\r\n");
    f.data.write("GDB/k/kit.png", "x");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    f.list(8)->setCurrentText("4");  // collar
    f.data.write("GDB/k/config.txt", "collar = 2\r\n");  // another program, before the save

    // While the question is open, another program saves the kit: it must not
    // wait for the editor. The editor then sees a second change and asks again.
    int asked = 0;
    Run meanwhile;
    f.onOverwrite = [&](const QString& message) {
        ++asked;
        if (asked == 1) {
            meanwhile = tool({"set", "--wait", "2", "name.y=6", "--", f.data.qpath("GDB/k")}, f.data.qpath("data"));
            return true;
        }
        return message.contains("changed on disk");
    };
    QVERIFY2(f.window().saveChanged(), qPrintable(f.window().statusText()));
    QVERIFY2(meanwhile.status == 0, meanwhile.err.constData());
    QCOMPARE(asked, 2);
    QVERIFY(f.data.read("GDB/k/config.txt").contains("collar = 4\r\n"));
}

void TransactionTest::busyKitEndsWithinTheWait()
{
    TempTree t;
    t.write("GDB/k/config.txt", "collar = 1\r\n");
    HeldLock lock(t.qpath("GDB/k"));
    QElapsedTimer clock;
    clock.start();
    const Run r = tool({"set", "--wait", "2", "collar=3", "--", t.qpath("GDB/k")}, t.qpath("data"));
    const qint64 took = clock.elapsed();
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("waiting: another program is saving this kit"), r.err.constData());  // said after a second
    QVERIFY2(r.err.contains("busy: another program is saving this kit"), r.err.constData());
    QVERIFY2(took >= 1900, QByteArray::number(took).constData());
    QCOMPARE(t.read("GDB/k/config.txt"), QByteArray("collar = 1\r\n"));
    QCOMPARE(tool({"set", "--wait", "x", "collar=3", "--", t.qpath("GDB/k")}, t.qpath("data")).status, 2);
}

void TransactionTest::editorSavesWithoutHistoryOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("group");  // a save of several kits, or of one
    QTest::newRow("one kit") << false;
    QTest::newRow("several kits") << true;
}

void TransactionTest::editorSavesWithoutHistoryOnlyWhenAsked()
{
    QFETCH(bool, group);
    EditorFixture f;
    for (const char* k : {"GDB/a", "GDB/b"}) {
        f.data.write(QString(k) + "/config.txt", "collar = 1\r\n");
        f.data.write(QString(k) + "/kit.png", "x");
    }
    // Where the history's folder should be stands a file: no old version
    // can be kept.
    f.app.write("data/Ardelle Loomwright/history", "a file");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    if (group) QVERIFY(f.window().selectKitsBelow(f.data.qpath("GDB")));
    else QVERIFY(f.select(f.data.qpath("GDB/a")));
    f.list(8)->setCurrentText("4");  // collar
    const QMap<QString, QByteArray> before = filesBelow(f.data.qpath("GDB"));

    f.withoutHistoryAnswer = false;
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.withoutHistoryQuestions.size(), 1);
    QVERIFY2(f.withoutHistoryQuestions.front().contains("cannot be kept in the history"), qPrintable(f.withoutHistoryQuestions.front()));
    QVERIFY2(f.window().statusText().contains("Not saved: the old version could not be kept"), qPrintable(f.window().statusText()));
    QCOMPARE(filesBelow(f.data.qpath("GDB")), before);

    f.withoutHistoryAnswer = true;  // saving without it, as chosen
    QVERIFY(f.window().saveChanged());
    QVERIFY2(f.window().statusText().contains(group ? "the old versions were not kept" : "the old version was not kept"),
             qPrintable(f.window().statusText()));
    if (group) {
        // Several kits are edited in place.
        QCOMPARE(f.data.read("GDB/a/config.txt"), QByteArray("collar = 4\r\n"));
        QCOMPARE(f.data.read("GDB/b/config.txt"), QByteArray("collar = 4\r\n"));
    } else {
        QVERIFY(f.data.read("GDB/a/config.txt").contains("\r\ncollar = 4\r\n"));
    }
}

void TransactionTest::editorRollsBackAKilledWriteAtStart()
{
    POSIX_ONLY("kills at a step through an LD_PRELOAD shim");
    TempTree gdb;
    for (const char* k : {"GDB/a", "GDB/b"}) gdb.write(QString(k) + "/config.txt", "collar = 1\r\n");
    gdb.write("edit.csv", "path,collar\r\na,5\r\nb,5\r\n");
    const QMap<QString, QByteArray> before = filesBelow(gdb.qpath("GDB"));
    EditorFixture f(std::nullopt, QStringLiteral("http://127.0.0.1:9"), [&](TempTree& app) {
        // The tool, with the editor's store, killed after writing one kit.
        const Run killed = runWithDataHome(KITS_TOOL, {"import", "--into", gdb.qpath("GDB"), gdb.qpath("edit.csv")}, app.qpath("data"), {},
                                           {{"LD_PRELOAD", ENOSPC_SHIM}, {"SHIM_KILL_AT_RENAME", "3"}});
        QVERIFY(killed.status != 0);
        QVERIFY(filesBelow(gdb.qpath("GDB")) != before);
    });
    QVERIFY2(f.window().statusText().contains("was rolled back: 1 kit put back"), qPrintable(f.window().statusText()));
    QCOMPARE(filesBelow(gdb.qpath("GDB")), before);
}

// The full-disk rows make this process's own writes fail too: it runs with
// the disk shim preloaded, which does nothing until asked.
int main(int argc, char** argv)
{
#ifndef _WIN32
    const QByteArray preload = qgetenv("LD_PRELOAD");
    if (!preload.contains(ENOSPC_SHIM)) {
        qputenv("LD_PRELOAD", preload.isEmpty() ? QByteArray(ENOSPC_SHIM) : preload + ':' + ENOSPC_SHIM);
        ::execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
#endif
    QApplication app(argc, argv);
    TransactionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_transaction.moc"
