// Writes of several kits (import, set over several folders, undo --run) as
// one run written ahead, through the real tool: killed at any step, stopped
// by SIGTERM, on a full disk, with a history store that is not the user's
// own, after pruning. Every kit ends old or new with the others, and an
// undo of the run is exact.

#include <QtTest>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "kitconfig/batch.h"
#include "kitconfig/history.h"
#include "kitconfig/transaction.h"
#include "tests/testutil.h"

namespace {

constexpr int kKits = 6;

QString kitName(int i) { return QStringLiteral("team/k%1").arg(i); }

// kKits kits (one of them with no config.txt yet) and a spreadsheet that
// changes every one of them.
void makeGdb(TempTree& t, int kits = kKits)
{
    QByteArray csv = "path,collar\r\n";
    for (int i = 0; i < kits; ++i) {
        t.write("GDB/" + kitName(i) + "/kit.png", "x");
        if (i != 2) t.write("GDB/" + kitName(i) + "/config.txt", "# kit " + QByteArray::number(i) + "\r\ncollar = 1\r\n");
        csv += kitName(i).toUtf8() + ",6\r\n";
    }
    t.write("kits.csv", csv);
}

QString store(const TempTree& t) { return t.qpath("data/Ardelle Loomwright/history"); }

}  // namespace

class RunsTest : public QObject {
    Q_OBJECT
private slots:
    void killedAtAnyStepRollsBack_data();
    void killedAtAnyStepRollsBack();
    void signalRollsBackBeforeTheEnd();
    void fullDiskKeepsEveryOldVersion_data();
    void fullDiskKeepsEveryOldVersion();
    void storeMustBeTheUsersOwn_data();
    void storeMustBeTheUsersOwn();
    void prunedRunIsRefusedUnlessPartial();
    void undoRunNeverFollowsANewLink();
    void setOverSeveralFoldersIsOneRun();
    void oneFolderReachedTwiceIsOneKit();
    void journalRefusesDamage();
    void runFolderWithoutJournalWaitsAMinute();
    void recoveryLeavesAnotherProgramsChange();
    void parkedKitChangedMeanwhileIsRefused();
    void pruningKeepsRunsWhole();
    void undoRunKeepsLaterChanges();
#ifndef _WIN32
    void manyKitsWithFewOpenFiles();
    void overlappingWritesWithFewOpenFilesWait();
#endif
    void committedWriteIsNeverRolledBack_data();
    void committedWriteIsNeverRolledBack();
    void commitThatFailsRollsBackAtOnce();
    void largeKitsKeepVersionsThatReadBack();
    void runRecordOfAnySizeIsRead();
    void busyKitKeepsTheJournal();
    void writeWaitsForAnotherWriteOfItsKits();
    void damagedJournalIsNamed_data();
    void damagedJournalIsNamed();
    void killedWriteWithoutHistoryRollsBack();
    void storeOddsAndEnds();
    void batchReportsProgressAndCancelRollsBack_data();
    void batchReportsProgressAndCancelRollsBack();
    void batchReadsAgainWhatWasSavedMeanwhile();
    void rollbackPutsALinkBack_data();
    void rollbackPutsALinkBack();

private:
    ProgramRun tool(const TempTree& t, const QStringList& args, const QMap<QString, QString>& env = {})
    {
        return runWithDataHome(KITS_TOOL, args, t.qpath("data"), {}, env);
    }
    ProgramRun import(const TempTree& t, const QMap<QString, QString>& env = {})
    {
        return tool(t, {"import", "--quiet", "--create", "--into", t.qpath("GDB"), t.qpath("kits.csv")}, env);
    }
    QMap<QString, QString> shim(const char* name, const QString& value)
    {
        return {{"LD_PRELOAD", QStringLiteral(ENOSPC_SHIM)}, {QString::fromLatin1(name), value}};
    }
    // A write's folder in the store, as a killed write leaves it, holding
    // `journal` (bytes, or made by `make`).
    QString plantRun(const TempTree& t, const QString& id)
    {
        const QString dir = store(t) + "/runs/" + id;
        QDir().mkpath(dir);
        return dir;
    }
};

void RunsTest::killedAtAnyStepRollsBack_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("putBack");  // kits the next command puts back
    QTest::addColumn<QString>("next");  // the command that comes next
    // Rename 1 names the journal; renames 2.. replace the kits, in the
    // order of their folders; once the versions are kept, the next rename
    // (the commit) names the journal "committed".
    QTest::newRow("before the journal is whole") << "SHIM_KILL_AT_RENAME" << "1" << -1 << "history";
    QTest::newRow("before the first kit") << "SHIM_KILL_AT_RENAME" << "2" << 0 << "history";
    QTest::newRow("after one kit") << "SHIM_KILL_AT_RENAME" << "3" << 1 << "history";
    QTest::newRow("after one kit, then set") << "SHIM_KILL_AT_RENAME" << "3" << 1 << "set";
    QTest::newRow("after one kit, then undo") << "SHIM_KILL_AT_RENAME" << "3" << 1 << "undo";
    QTest::newRow("after one kit, then import") << "SHIM_KILL_AT_RENAME" << "3" << 1 << "import";
    QTest::newRow("before the last kit") << "SHIM_KILL_AT_RENAME" << QString::number(kKits + 1) << kKits - 1 << "history";
    QTest::newRow("every kit written, before the commit") << "SHIM_KILL_AT_RENAME" << QString::number(kKits + 2) << kKits << "history";
}

void RunsTest::killedAtAnyStepRollsBack()
{
    POSIX_ONLY("kills at a step through an LD_PRELOAD shim");
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(int, putBack);
    QFETCH(QString, next);
    TempTree t;
    makeGdb(t);
    t.write("other/kit.png", "x");  // a kit outside the run, for set and undo
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));

    const ProgramRun killed = import(t, shim(qPrintable(variable), value));
    QVERIFY2(killed.status != 0 && !killed.err.contains("kits read,"), killed.err.constData());
    if (putBack > 0) QVERIFY(filesBelow(t.qpath("GDB")) != before);  // the kill came half way

    // The next command that uses the history finds the killed write and
    // rolls it back, once, before anything of its own.
    if (next != "history") {
        const ProgramRun first = next == "set"    ? tool(t, {"set", "collar=3", "--", t.qpath("other")})
                                 : next == "undo" ? tool(t, {"undo", t.qpath("other")})
                                                  : tool(t, {"import", "--quiet", "--create", "--into", t.qpath("GDB"), t.qpath("kits.csv")});
        QVERIFY2(first.err.contains("was rolled back: 1 kit put back"), first.err.constData());
        if (next == "import") {
            QVERIFY2(first.status == 0, first.err.constData());  // and then runs whole
            return;
        }
        QCOMPARE(filesBelow(t.qpath("GDB")), before);
        return;
    }
    const ProgramRun listed = tool(t, {"history", "--all"});
    QCOMPARE(listed.status, 0);
    if (putBack >= 0) {
        QVERIFY2(listed.err.contains("was rolled back: " + QByteArray::number(putBack) + (putBack == 1 ? " kit" : " kits") + " put back"),
                 listed.err.constData());
        QVERIFY2(listed.out.contains("(rolled back after an interruption)"), listed.out.constData());
    }
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    const ProgramRun again = tool(t, {"history", "--all"});
    QVERIFY2(!again.err.contains("rolled back"), again.err.constData());
    // No version of a write that did not happen: undo has nothing to skip.
    for (int i = 0; i < kKits; ++i) QVERIFY(kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(i))).empty());

    // The same import then runs whole, and its undo is exact.
    const ProgramRun ok = import(t);
    QVERIFY2(ok.status == 0, ok.err.constData());
    const auto runs = kitconfig::history::runs(store(t).toStdString());
    const auto done = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.ended == "committed"; });
    QVERIFY(done != runs.end());
    QCOMPARE(int(done->versions.size()), kKits);
    const ProgramRun undo = tool(t, {"undo", "--run", QString::fromStdString(done->id)});
    QVERIFY2(undo.status == 0, undo.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
}

void RunsTest::signalRollsBackBeforeTheEnd()
{
    POSIX_ONLY("sends the signal through an LD_PRELOAD shim");
    TempTree t;
    makeGdb(t);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    // SIGTERM as the third kit is written: the write goes back and the tool
    // ends with 128 + 15, saying so.
    const ProgramRun r = import(t, shim("SHIM_TERM_AT_RENAME", "4"));
    QCOMPARE(r.status, 143);
    QVERIFY2(r.err.contains("interrupted (SIGTERM): rolled back") && !r.err.contains("it stands"), r.err.constData());
    // Said as what it was: no kit failed to be written.
    QVERIFY2(r.err.contains("nothing was changed: every kit was put back") && !r.err.contains("could not be written"), r.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QVERIFY(!QFileInfo::exists(store(t) + "/runs") || QDir(store(t) + "/runs").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    const ProgramRun next = tool(t, {"history", "--all"});
    QVERIFY2(!next.err.contains("rolled back"), next.err.constData());
    // set over several folders the same way.
    QStringList args = {"set", "--create", "collar=9", "--"};
    for (int i = 0; i < kKits; ++i) args << t.qpath("GDB/" + kitName(i));
    const ProgramRun set = tool(t, args, shim("SHIM_TERM_AT_RENAME", "3"));
    QCOMPARE(set.status, 143);
    QVERIFY2(set.err.contains("nothing was changed: every kit was put back") && !set.err.contains("could not be written"), set.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
}

void RunsTest::fullDiskKeepsEveryOldVersion_data()
{
    QTest::addColumn<int>("limit");  // bytes the tool may write before the disk is full
    QTest::addColumn<bool>("journalWhole");
    QTest::newRow("no room for the journal") << 0 << false;
    QTest::newRow("the journal, then two kits") << 0 << true;
    QTest::newRow("the kits' files not kept by the disk") << -1 << true;
}

void RunsTest::fullDiskKeepsEveryOldVersion()
{
    POSIX_ONLY("fills the disk through an LD_PRELOAD shim");
    QFETCH(int, limit);
    QFETCH(bool, journalWhole);
    TempTree t;
    makeGdb(t);
    // A large old file: the one a rollback that gave up its copy would lose.
    t.write("GDB/" + kitName(4) + "/config.txt", "# " + QByteArray(100000, 'x') + "\r\ncollar = 1\r\n");
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    if (limit < 0) {
        const ProgramRun r = import(t, shim("SYNCFS_SHIM", "eio"));
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("could not be forced to disk") && r.err.contains("nothing was changed"), r.err.constData());
        QCOMPARE(filesBelow(t.qpath("GDB")), before);
        QVERIFY(kitconfig::history::runs(store(t).toStdString()).empty());
        return;
    }
    if (journalWhole) {
        // Room for the journal (its kits' old and new texts, about twice
        // the GDB) and two kits more.
        qint64 gdbBytes = 0;
        for (const QByteArray& b : before) gdbBytes += b.size();
        limit = int(gdbBytes * 2 + 4096 + 2 * 200);
    }
    const ProgramRun r = import(t, shim("ENOSPC_SHIM_LIMIT", QString::number(limit)));
    QCOMPARE(r.status, 2);
    if (!journalWhole) {
        QVERIFY2(r.err.contains("not written: the old version could not be kept") && r.err.contains("--no-history"), r.err.constData());
        QCOMPARE(filesBelow(t.qpath("GDB")), before);
        // On purpose, without the history, it writes.
        const ProgramRun forced = tool(t, {"import", "--quiet", "--no-history", "--create", "--into", t.qpath("GDB"), t.qpath("kits.csv")},
                                       shim("ENOSPC_SHIM_LIMIT", "100000000"));
        QVERIFY2(forced.status == 0, forced.err.constData());
        QVERIFY(t.read("GDB/" + kitName(0) + "/config.txt").contains("collar = 6"));
        return;
    }
    // Whatever could not be put back on the full disk is put back by the
    // next command, from the journal: no old file is lost.
    const ProgramRun next = tool(t, {"history", "--all"});
    QCOMPARE(next.status, 0);
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
}

void RunsTest::storeMustBeTheUsersOwn_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QByteArray>("cause");
    QTest::newRow("a file in its place") << "file" << QByteArray("not a folder");
    QTest::newRow("a link") << "link" << QByteArray("symbolic link");
    QTest::newRow("writable by others") << "mode" << QByteArray("others may write to it");
    QTest::newRow("in a folder anyone may change") << "parent" << QByteArray("may be changed by anyone");
    QTest::newRow("another user's") << "owner" << QByteArray("belongs to another user");
}

void RunsTest::storeMustBeTheUsersOwn()
{
    QFETCH(QString, trouble);
    QFETCH(QByteArray, cause);
    TempTree t;
    makeGdb(t, 2);
    const QString s = store(t);
    QDir().mkpath(QFileInfo(s).path());
    if (trouble == "file") {
        t.write("data/Ardelle Loomwright/history", "a file");
    } else if (trouble == "link") {
        t.mkdir("elsewhere");
        QVERIFY_SYMLINK(qPrintable(t.qpath("elsewhere")), qPrintable(s));
    } else if (trouble == "mode" || trouble == "parent") {
        POSIX_ONLY("permission bits");
        QDir().mkpath(s);
#ifndef _WIN32
        QVERIFY(::chmod(qPrintable(trouble == "mode" ? s : QFileInfo(s).path()), 0777) == 0);
#endif
    } else {
        POSIX_ONLY("another user");
        if (!isRoot()) QSKIP("only root can give a folder to another user");
        QDir().mkpath(s);
#ifndef _WIN32
        QVERIFY(::chown(qPrintable(s), 65534, 65534) == 0);
#endif
    }
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    const ProgramRun set = tool(t, {"set", "collar=4", "--", t.qpath("GDB/" + kitName(0))});
    QCOMPARE(set.status, 2);
    QVERIFY2(set.err.contains(cause) && set.err.contains(s.toUtf8()), set.err.constData());
    const ProgramRun imported = import(t);
    QCOMPARE(imported.status, 2);
    QVERIFY2(imported.err.contains(cause), imported.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QVERIFY(filesBelow(t.qpath("elsewhere")).isEmpty());  // nothing planted through the link
}

void RunsTest::prunedRunIsRefusedUnlessPartial()
{
    TempTree t;
    makeGdb(t, 3);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    QVERIFY(import(t).status == 0);
    const auto runs = kitconfig::history::runs(store(t).toStdString());
    QCOMPARE(runs.size(), std::size_t(1));
    const QString id = QString::fromStdString(runs.front().id);
    // One kit's version pruned (as a tight per-kit bound would).
    const auto gone = kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(1)));
    QCOMPARE(gone.size(), std::size_t(1));
    QVERIFY(QFile::remove(QString::fromStdString(gone.front().file)));
    const QMap<QString, QByteArray> imported = filesBelow(t.qpath("GDB"));

    const ProgramRun refused = tool(t, {"undo", "--run", id});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains(QDir::toNativeSeparators(t.qpath("GDB/" + kitName(1))).toUtf8() + ": its version was pruned"),
             refused.err.constData());
    QVERIFY2(refused.err.contains("nothing was changed (--partial restores the others)"), refused.err.constData());
    QVERIFY2(!refused.err.contains("restored 0") && !refused.err.contains(" kits of run"), refused.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), imported);
    const ProgramRun listed = tool(t, {"history", "--all"});
    QVERIFY2(listed.out.contains("(1 kit pruned)"), listed.out.constData());

    const ProgramRun partial = tool(t, {"undo", "--run", id, "--partial"});
    QVERIFY2(partial.status == 0, partial.err.constData());
    QVERIFY2(partial.err.contains("restored 2 kits of run") && partial.err.contains("(1 left as they are)"), partial.err.constData());
    QCOMPARE(t.read("GDB/" + kitName(0) + "/config.txt"), before.value(kitName(0) + "/config.txt"));
    QVERIFY(!t.exists("GDB/" + kitName(2) + "/config.txt"));  // created by the import: removed again
    QCOMPARE(t.read("GDB/" + kitName(1) + "/config.txt"), imported.value(kitName(1) + "/config.txt"));
}

void RunsTest::undoRunNeverFollowsANewLink()
{
    POSIX_ONLY("symbolic links need a privilege");
    TempTree t;
    makeGdb(t, 3);
    QVERIFY(import(t).status == 0);
    const std::string id = kitconfig::history::runs(store(t).toStdString()).front().id;
    // The team folder is replaced by a link to a folder outside, shaped
    // the same.
    t.write("outside/k0/config.txt", "mine\r\n");
    t.write("outside/k1/config.txt", "mine\r\n");
    t.write("outside/k2/config.txt", "mine\r\n");
    QVERIFY(QDir().rename(t.qpath("GDB/team"), t.qpath("GDB/team.moved")));
    QVERIFY_SYMLINK(qPrintable(t.qpath("outside")), qPrintable(t.qpath("GDB/team")));
    const ProgramRun r = tool(t, {"undo", "--run", QString::fromStdString(id)});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("'team' is a symbolic link") && r.err.contains("nothing was changed"), r.err.constData());
    for (int i = 0; i < 3; ++i) QCOMPARE(t.read(QStringLiteral("outside/k%1/config.txt").arg(i)), QByteArray("mine\r\n"));
}

void RunsTest::setOverSeveralFoldersIsOneRun()
{
    TempTree t;
    makeGdb(t, 3);
    t.write("GDB/" + kitName(1) + "/config.txt", "collar = 1\r\n");
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    QStringList args = {"set", "--create", "collar=5", "--"};
    for (int i = 0; i < 3; ++i) args << t.qpath("GDB/" + kitName(i));
    // One folder that cannot be written: none is changed.
    QFile::setPermissions(t.qpath("GDB/" + kitName(1) + "/config.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const ProgramRun refused = tool(t, args);
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("nothing was changed"), refused.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QFile::setPermissions(t.qpath("GDB/" + kitName(1) + "/config.txt"), QFile::ReadOwner | QFile::WriteOwner);

    QVERIFY(tool(t, args).status == 0);
    const auto runs = kitconfig::history::runs(store(t).toStdString());
    QCOMPARE(runs.size(), std::size_t(1));
    QCOMPARE(runs.front().versions.size(), std::size_t(3));
    QVERIFY(runs.front().source.find("set collar=5") == 0);
    QVERIFY(tool(t, {"undo", "--run", QString::fromStdString(runs.front().id)}).status == 0);
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    // One folder alone is a save of its own, not a run.
    QVERIFY(tool(t, {"set", "collar=7", "--", t.qpath("GDB/" + kitName(0))}).status == 0);
    QCOMPARE(kitconfig::history::runs(store(t).toStdString()).size(), std::size_t(2));  // the set and its undo
    // history --all lists the newest run first (a second later: the
    // listing tells runs apart by their time).
    QTest::qWait(1100);
    QVERIFY(tool(t, {"set", "collar=8", "--", t.qpath("GDB/" + kitName(0)), t.qpath("GDB/" + kitName(1))}).status == 0);
    const ProgramRun listed = tool(t, {"history", "--all"});
    const int firstRun = listed.out.indexOf("\nrun ");
    QVERIFY2(firstRun >= 0 && listed.out.mid(firstRun + 1).split('\n').front().endsWith("set collar=8"), listed.out.constData());
}

void RunsTest::oneFolderReachedTwiceIsOneKit()
{
    POSIX_ONLY("symbolic links need a privilege");
    TempTree t;
    makeGdb(t, 1);
    QVERIFY_SYMLINK(qPrintable(t.qpath("GDB/" + kitName(0))), qPrintable(t.qpath("again")));
    const ProgramRun r = tool(t, {"set", "collar=5", "--", t.qpath("GDB/" + kitName(0)), t.qpath("again")});
    QVERIFY2(r.status == 0, r.err.constData());
    const auto versions = kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(0)));
    QCOMPARE(versions.size(), std::size_t(1));  // one version: the kit was written once
    QVERIFY(versions.front().bytes.find("# kit 0") == 0);
}

void RunsTest::journalRefusesDamage()
{
    kitconfig::history::Journal j;
    j.id = "20261214-050000-abcdef";
    j.source = "import kits.csv";
    j.listed = true;
    j.time = 1765000000;
    j.kits.push_back({"/g/a\nodd", std::string("old\r\n", 5), std::nullopt});
    j.kits.push_back({"/g/b", std::nullopt, std::string("new")});
    const std::string bytes = kitconfig::history::formatJournal(j);
    const auto back = kitconfig::history::parseJournal(bytes);
    QVERIFY(back);
    QCOMPARE(back->kits.size(), std::size_t(2));
    QCOMPARE(back->kits[0].folder, j.kits[0].folder);
    QVERIFY(back->kits[0].before == j.kits[0].before && !back->kits[0].after);
    QVERIFY(!back->kits[1].before && back->kits[1].after == std::optional<std::string>("new"));
    QVERIFY(back->listed);
    // Cut anywhere, or with an id that could name a path, it is no journal.
    QVERIFY(!kitconfig::history::parseJournal(bytes.substr(0, bytes.size() - 1)));
    QVERIFY(!kitconfig::history::parseJournal(std::string_view(bytes).substr(0, bytes.size() / 2)));
    j.id = "../../x";
    QVERIFY(!kitconfig::history::parseJournal(kitconfig::history::formatJournal(j)));
}


void RunsTest::runFolderWithoutJournalWaitsAMinute()
{
    TempTree t;
    makeGdb(t, 1);
    QVERIFY(tool(t, {"set", "collar=3", "--", t.qpath("GDB/" + kitName(0))}).status == 0);
    // A write makes its run folder, then locks it: one just made, with no
    // journal yet, may be a write about to start, and stays. Its name is
    // its id, which begins with the time (UTC) it began.
    const QString now = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
    const QString fresh = store(t) + "/runs/" + now + "-abcdef";
    QVERIFY(QDir().mkpath(fresh));
    QVERIFY(tool(t, {"history", "--all"}).status == 0);
    QVERIFY(QFileInfo::exists(fresh));
    // A minute old, it is a write killed before its journal was whole: it goes.
    const QString old = QDateTime::currentDateTimeUtc().addSecs(-120).toString("yyyyMMdd-HHmmss");
    QVERIFY(QDir().rename(fresh, store(t) + "/runs/" + old + "-abcdef"));
    const ProgramRun r = tool(t, {"history", "--all"});
    QVERIFY(r.status == 0);
    QVERIFY(!QFileInfo::exists(store(t) + "/runs/" + old + "-abcdef"));
    QVERIFY2(!r.err.contains("rolled back"), r.err.constData());  // nothing was touched: nothing to say
}

void RunsTest::recoveryLeavesAnotherProgramsChange()
{
    POSIX_ONLY("kills at a step through an LD_PRELOAD shim");
    TempTree t;
    makeGdb(t);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    QVERIFY(import(t, shim("SHIM_KILL_AT_RENAME", "4")).status != 0);  // two kits written
    // Another program saves one of them before the next command comes.
    QString changed;
    for (int i = 0; i < kKits && changed.isEmpty(); ++i)
        if (t.read("GDB/" + kitName(i) + "/config.txt") != before.value(kitName(i) + "/config.txt")) changed = kitName(i);
    QVERIFY(!changed.isEmpty());
    t.write("GDB/" + changed + "/config.txt", "someone else\r\n");
    const ProgramRun next = tool(t, {"history", "--all"});
    QVERIFY2(next.err.contains("1 kit put back; 1 could not be put back") && next.err.contains("changed since by another program"),
             next.err.constData());
    QCOMPARE(t.read("GDB/" + changed + "/config.txt"), QByteArray("someone else\r\n"));
    // Its old version is kept, so nothing is lost.
    const auto versions = kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + changed));
    QCOMPARE(versions.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(versions.front().bytes), before.value(changed + "/config.txt"));
    for (int i = 0; i < kKits; ++i)
        if (kitName(i) != changed) QCOMPARE(t.read("GDB/" + kitName(i) + "/config.txt"), before.value(kitName(i) + "/config.txt"));
}

void RunsTest::parkedKitChangedMeanwhileIsRefused()
{
    TempTree t;
    makeGdb(t, 2);
    std::vector<kitconfig::KitTransaction> kits(2);
    std::vector<kitconfig::KitTransaction*> pointers;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(kits[i].open(t.path("GDB/" + kitName(i))));
        QVERIFY(kits[i].lock(1000));
        QVERIFY(kits[i].readConfig());
        kits[i].park();  // as a write of many kits holds none open
        pointers.push_back(&kits[i]);
    }
    t.write("GDB/" + kitName(1) + "/config.txt", "saved meanwhile\r\n");
    const QByteArray first = t.read("GDB/" + kitName(0) + "/config.txt");
    const kitconfig::HistoryNote note{store(t).toStdString(), "test", "20261214-060000-aaaaaa"};
    const kitconfig::GroupOutcome r = kitconfig::replaceTogether(pointers, {std::string("new 0"), std::string("new 1")}, note);
    QVERIFY(!r);
    QVERIFY2(r.outcome.cause.find("changed on disk by another program") != std::string::npos, r.outcome.cause.c_str());
    QCOMPARE(r.failed, std::size_t(1));
    QCOMPARE(t.read("GDB/" + kitName(0) + "/config.txt"), first);
    QCOMPARE(t.read("GDB/" + kitName(1) + "/config.txt"), QByteArray("saved meanwhile\r\n"));
    QVERIFY(kitconfig::history::runs(store(t).toStdString()).empty());
}

void RunsTest::pruningKeepsRunsWhole()
{
    TempTree t;
    makeGdb(t, 20);
    // A store bound smaller than one import's versions: the import keeps
    // its own run whole all the same.
    t.write("data/Ardelle Loomwright/history/history.ini", "bytes = 2000\r\n");
    QVERIFY(QFile::setPermissions(store(t), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(import(t).status == 0);
    auto runs = kitconfig::history::runs(store(t).toStdString());
    QCOMPARE(runs.size(), std::size_t(1));
    QCOMPARE(runs.front().versions.size(), std::size_t(20));  // k2 had no config.txt: kept as "no file"
    QVERIFY(runs.front().missing.empty());
    const std::string first = runs.front().id;
    // The next run goes over the bound again: the older run goes whole,
    // never half undoable.
    t.write("kits.csv", t.read("kits.csv").replace(",6", ",7"));
    QVERIFY(import(t).status == 0);
    runs = kitconfig::history::runs(store(t).toStdString());
    QCOMPARE(runs.size(), std::size_t(1));
    QVERIFY(runs.front().id != first);
    QVERIFY(runs.front().missing.empty());
    QCOMPARE(tool(t, {"undo", "--run", QString::fromStdString(first)}).status, 2);
}

void RunsTest::undoRunKeepsLaterChanges()
{
    // A run edits two kits in place; one is changed by hand since. Undoing
    // the run puts back what it changed: the untouched kit byte for byte,
    // the changed one only on the run's lines.
    TempTree t;
    t.write("GDB/a/config.txt", "# a\r\ncollar = 1\r\nname.y = 2\r\n");
    t.write("GDB/b/config.txt", "# b\ncollar = 3\n");
    QVERIFY(tool(t, {"set", "collar=7", "tightness=4", "--", t.qpath("GDB/a"), t.qpath("GDB/b")}).status == 0);
    QCOMPARE(t.read("GDB/b/config.txt"), QByteArray("# b\ncollar = 7\ntightness = 4\n"));
    t.write("GDB/a/config.txt", "# a, edited\r\ncollar = 7\r\ntightness = 4\r\nname.y = 9\r\n");
    const auto runs = kitconfig::history::runs(store(t).toStdString());
    QCOMPARE(runs.size(), std::size_t(1));
    const QString id = QString::fromStdString(runs.front().id);
    const ProgramRun dry = tool(t, {"undo", "--dry-run", "--run", id});
    QVERIFY2(dry.out.contains("\n-collar = 7\r\n-tightness = 4\r\n+collar = 1\r\n name.y = 9\r\n"), dry.out.constData());
    const ProgramRun undo = tool(t, {"undo", "--run", id});
    QVERIFY2(undo.status == 0, undo.err.constData());
    QVERIFY2(undo.err.contains(QDir::toNativeSeparators("GDB/a/config.txt").toUtf8() + ": changed since the run; only the lines of the keys it changed are put back"),
             undo.err.constData());
    QVERIFY2(!undo.err.contains(QDir::toNativeSeparators("GDB/b/").toUtf8()), undo.err.constData());
    QCOMPARE(t.read("GDB/a/config.txt"), QByteArray("# a, edited\r\ncollar = 1\r\nname.y = 9\r\n"));
    QCOMPARE(t.read("GDB/b/config.txt"), QByteArray("# b\ncollar = 3\n"));
}

#ifndef _WIN32
void RunsTest::manyKitsWithFewOpenFiles()
{
    // More kits than the process may hold open files: each kit is opened
    // again for its write, none is held for the whole run.
    TempTree t;
    const int kits = 1200;
    makeGdb(t, kits);
    struct rlimit old {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
    struct rlimit tight = {256, 256};
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);  // inherited by the tool
    const ProgramRun r = import(t);
    QByteArray paths;
    for (int i = 0; i < kits; ++i) paths += t.qpath("GDB/" + kitName(i)).toUtf8() + '\n';
    const ProgramRun set = runWithDataHome(KITS_TOOL, {"set", "--quiet", "collar=8", "--", "-"}, t.qpath("data"), paths);
    const auto runs = kitconfig::history::runs(store(t).toStdString());
    // The set's run (both may have come within one second).
    const auto setRun = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.source.rfind("set ", 0) == 0; });
    const ProgramRun undo = setRun == runs.end() ? ProgramRun() : tool(t, {"undo", "--run", QString::fromStdString(setRun->id)});
    ::setrlimit(RLIMIT_NOFILE, &old);
    QVERIFY2(r.status == 0, r.err.left(2000).constData());
    QVERIFY2(r.err.contains(QByteArray::number(kits) + " changed"), r.err.right(2000).constData());
    QVERIFY2(set.status == 0, set.err.left(2000).constData());
    QCOMPARE(runs.size(), std::size_t(2));
    for (const auto& run : runs) QCOMPARE(int(run.versions.size()), kits);
    // The set put back: every kit as the import left it.
    QVERIFY2(undo.status == 0, undo.err.left(2000).constData());
    for (int i = 0; i < kits; i += 97) QVERIFY(t.read("GDB/" + kitName(i) + "/config.txt").contains("collar = 6"));
}

void RunsTest::overlappingWritesWithFewOpenFilesWait()
{
    // Four sets over the same 100 kits at once, each of another key, with
    // too few open files to hold the kits from read to write: a kit saved
    // by one while another waited is read again by the other, and every
    // change is kept.
    TempTree t;
    const int kits = 100;
    makeGdb(t, kits);
    QByteArray paths;
    for (int i = 0; i < kits; ++i) paths += t.qpath("GDB/" + kitName(i)).toUtf8() + '\n';
    struct rlimit old {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
    struct rlimit tight = {64, 64};
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);  // inherited by the tool
    const QStringList values = {"collar=5", "name.y=9", "short.number.x=3", "back.number.y=4"};
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QString& value : values) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", t.qpath("data"));
        p->setProcessEnvironment(env);
        p->start(KITS_TOOL, {"set", "--quiet", "--create", value, "--", "-"});
        p->write(paths);
        p->closeWriteChannel();
        running.push_back(std::move(p));
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    for (auto& p : running) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().left(2000).constData());
    }
    for (int i = 0; i < kits; ++i) {
        const QByteArray text = t.read("GDB/" + kitName(i) + "/config.txt");
        for (const char* line : {"collar = 5", "name.y = 9", "short.number.x = 3", "back.number.y = 4"})
            QVERIFY2(text.contains(line), text.constData());
    }
}
#endif


void RunsTest::committedWriteIsNeverRolledBack_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("status");  // -1: killed
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("import, its journal cannot be removed") << "import" << "SHIM_FAIL_UNLINK" << 0 << QByteArray("could not be removed");
    QTest::newRow("import, killed as its journal goes") << "import" << "SHIM_KILL_AT_UNLINK" << -1 << QByteArray();
    QTest::newRow("import, SIGTERM once it is done") << "import" << "SHIM_TERM_AT_UNLINK" << 0 << QByteArray("it stands");
    QTest::newRow("set, its journal cannot be removed") << "set" << "SHIM_FAIL_UNLINK" << 0 << QByteArray();
    QTest::newRow("set, killed as its journal goes") << "set" << "SHIM_KILL_AT_UNLINK" << -1 << QByteArray();
}

void RunsTest::committedWriteIsNeverRolledBack()
{
    POSIX_ONLY("fails and kills at a step through an LD_PRELOAD shim");
    QFETCH(QString, command);
    QFETCH(QString, variable);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    TempTree t;
    makeGdb(t);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    const QString kit = t.qpath("GDB/" + kitName(0));
    const ProgramRun done = command == "import" ? import(t, shim(qPrintable(variable), "committed"))
                                                : tool(t, {"set", "collar=7", "--", kit}, shim(qPrintable(variable), "committed"));
    if (status >= 0) QVERIFY2(done.status == status, done.err.constData());
    else QVERIFY(done.status != 0);
    QVERIFY2(done.err.contains(said), done.err.constData());
    const QMap<QString, QByteArray> written = filesBelow(t.qpath("GDB"));
    QVERIFY(written != before);

    // Every later command finds the write committed: it stands, with its
    // versions, and its folder in the store goes without a word.
    for (int i = 0; i < 2; ++i) {
        const ProgramRun next = tool(t, {"history", "--all"});
        QCOMPARE(next.status, 0);
        QVERIFY2(next.err.isEmpty(), next.err.constData());
        QCOMPARE(filesBelow(t.qpath("GDB")), written);
    }
    QVERIFY(QDir(store(t) + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    if (command == "set") {
        QCOMPARE(kitconfig::history::versionsOf(store(t).toStdString(), kit.toStdString()).size(), std::size_t(1));
        QVERIFY(tool(t, {"undo", kit}).status == 0);
    } else {
        const auto runs = kitconfig::history::runs(store(t).toStdString());
        QCOMPARE(runs.size(), std::size_t(1));
        QCOMPARE(runs.front().ended, std::string("committed"));
        QCOMPARE(int(runs.front().versions.size()), kKits);
        QVERIFY(tool(t, {"undo", "--run", QString::fromStdString(runs.front().id)}).status == 0);
    }
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
}

void RunsTest::commitThatFailsRollsBackAtOnce()
{
    POSIX_ONLY("fails a step through an LD_PRELOAD shim");
    TempTree t;
    makeGdb(t);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    const ProgramRun r = import(t, shim("SHIM_FAIL_RENAME_TO", "committed"));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("could not be committed") && r.err.contains("nothing was changed"), r.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QVERIFY(QDir(store(t) + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    for (int i = 0; i < kKits; ++i) QVERIFY(kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(i))).empty());
    const ProgramRun next = tool(t, {"history", "--all"});
    QVERIFY2(next.err.isEmpty(), next.err.constData());
}

void RunsTest::largeKitsKeepVersionsThatReadBack()
{
    TempTree t;
    // Over half the bound: its version holds the old and the new file.
    const QByteArray large = "collar = 1\r\n# " + QByteArray(600000, 'x') + "\r\n";
    t.write("GDB/big/config.txt", large);
    const ProgramRun set = tool(t, {"set", "collar=3", "--", t.qpath("GDB/big")});
    QVERIFY2(set.status == 0, set.err.constData());
    const auto versions = kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/big"));
    QCOMPARE(versions.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(versions.front().bytes), large);
    const ProgramRun undo = tool(t, {"undo", t.qpath("GDB/big")});
    QVERIFY2(undo.status == 0, undo.err.constData());
    QCOMPARE(t.read("GDB/big/config.txt"), large);

    // Just within the bound: an edit that would take it over is refused,
    // and the file stays one every command reads.
    QByteArray edge = "# " + QByteArray(1048570 - 4, 'y') + "\r\n";
    QCOMPARE(edge.size(), 1048570);
    t.write("GDB/edge/config.txt", edge);
    const ProgramRun over = tool(t, {"set", "collar=3", "--", t.qpath("GDB/edge")});
    QCOMPARE(over.status, 2);
    QVERIFY2(over.err.contains("more than a config.txt may hold"), over.err.constData());
    QCOMPARE(t.read("GDB/edge/config.txt"), edge);
    QCOMPARE(tool(t, {"show", t.qpath("GDB/edge")}).status, 0);
}

void RunsTest::runRecordOfAnySizeIsRead()
{
    TempTree t;
    makeGdb(t, 3);
    QVERIFY(import(t).status == 0);
    const auto runs = kitconfig::history::runs(store(t).toStdString());
    QCOMPARE(runs.size(), std::size_t(1));
    const QString id = QString::fromStdString(runs.front().id);
    const QString record = store(t) + "/runs/" + id + ".run";
    // A record as large as one of tens of thousands of kits.
    QFile f(record);
    QVERIFY(f.open(QIODevice::Append));
    f.write("padding 6000000\n" + QByteArray(6000000, 'p') + "\n");
    f.close();
    const auto gone = kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(1)));
    QVERIFY(QFile::remove(QString::fromStdString(gone.front().file)));
    const ProgramRun listed = tool(t, {"history", "--all"});
    QVERIFY2(listed.out.contains("(1 kit pruned)"), listed.out.constData());
    const ProgramRun refused = tool(t, {"undo", "--run", id});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("its version was pruned"), refused.err.constData());

    // A record that cannot be read: the run is never taken for whole.
    t.write("data/Ardelle Loomwright/history/runs/" + id + ".run", "loomwright-run 1\nid 9\nshort");
    const ProgramRun unknown = tool(t, {"history", "--all"});
    QVERIFY2(unknown.out.contains("its record cannot be read"), unknown.out.constData());
    const QMap<QString, QByteArray> imported = filesBelow(t.qpath("GDB"));
    const ProgramRun whole = tool(t, {"undo", "--run", id});
    QCOMPARE(whole.status, 2);
    QVERIFY2(whole.err.contains("its record cannot be read") && whole.err.contains("--partial"), whole.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), imported);
    QVERIFY(tool(t, {"undo", "--run", id, "--partial"}).status == 0);
}

void RunsTest::busyKitKeepsTheJournal()
{
    POSIX_ONLY("kills at a step through an LD_PRELOAD shim");
    TempTree t;
    makeGdb(t);
    t.write("other/kit.png", "x");
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    QVERIFY(import(t, shim("SHIM_KILL_AT_RENAME", "4")).status != 0);  // two kits written
    QString written;
    for (int i = 0; i < kKits && written.isEmpty(); ++i)
        if (t.read("GDB/" + kitName(i) + "/config.txt") != before.value(kitName(i) + "/config.txt")) written = kitName(i);
    QVERIFY(!written.isEmpty());
    // Another program is saving that kit while the next command comes.
    kitconfig::os::Folder held;
    QVERIFY(held.open(t.path("GDB/" + written)));
    QVERIFY(held.lock(0));
    const ProgramRun next = tool(t, {"set", "--wait", "2", "collar=3", "--", t.qpath("other")});
    QVERIFY2(next.err.contains("waiting to put back") && next.err.contains("could not be rolled back whole: 1 kit put back, 1 left"),
             next.err.constData());
    QVERIFY2(!next.err.contains("was rolled back"), next.err.constData());
    QVERIFY2(next.err.contains(QDir::toNativeSeparators(t.qpath("GDB/" + written)).toUtf8() + ": busy"), next.err.constData());
    QCOMPARE(QDir(store(t) + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);  // the journal stays
    // Given up, the kit is put back by the next command.
    held.unlock();
    const ProgramRun later = tool(t, {"history", "--all"});
    QVERIFY2(later.err.contains("was rolled back: 1 kit put back"), later.err.constData());
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QVERIFY(QDir(store(t) + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void RunsTest::writeWaitsForAnotherWriteOfItsKits()
{
    POSIX_ONLY("the journal names the kit by its real path as POSIX spells it");
    TempTree t;
    makeGdb(t, 2);
    const QByteArray old = t.read("GDB/" + kitName(0) + "/config.txt");
    QVERIFY(tool(t, {"history", "--all"}).status == 0);
    // Another command's write of kit 0 is under way (or its rollback): its
    // journal stands and its folder is locked.
    kitconfig::history::Journal j;
    j.id = QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss").toStdString() + "-0a0b0c";
    j.source = "import elsewhere";
    j.time = 1765000000;
    j.kits.push_back({QFileInfo(t.qpath("GDB/" + kitName(0))).canonicalFilePath().toStdString(), old.toStdString(),
                      std::string("collar = 9\r\n")});
    const QString dir = plantRun(t, QString::fromStdString(j.id));
    {
        QFile f(dir + "/journal");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(kitconfig::history::formatJournal(j)));
    }
    kitconfig::os::Folder running;
    QVERIFY(running.open(dir.toStdString()));
    QVERIFY(running.lock(0));
    const ProgramRun blocked = tool(t, {"set", "--wait", "1", "collar=3", "--", t.qpath("GDB/" + kitName(0))});
    QCOMPARE(blocked.status, 2);
    QVERIFY2(blocked.err.contains("another write (" + QByteArray::fromStdString(j.id) + ") of this kit has not ended"),
             blocked.err.constData());
    QCOMPARE(t.read("GDB/" + kitName(0) + "/config.txt"), old);
    // Cancelled while it waits, the write stops at once, nothing written.
    {
        kitconfig::KitTransaction k;
        QVERIFY(k.open(t.path("GDB/" + kitName(0))));
        kitconfig::KitBatch batch({&k}, {store(t).toStdString(), "test", {}, false, 60000});
        batch.note().waiting = [&](const std::string&) { batch.cancel(); };
        const kitconfig::GroupOutcome r = batch.run([](std::size_t, const kitconfig::KitReaderState&, kitconfig::MemoryKit&,
                                                       kitconfig::KitFolderKind, std::optional<std::string>& text) {
            text = "collar = 4\r\n";
            return kitconfig::Outcome::done();
        });
        QCOMPARE(r.outcome.cause, std::string("cancelled"));
        QCOMPARE(t.read("GDB/" + kitName(0) + "/config.txt"), old);
    }
    // A kit the other write does not name is written meanwhile.
    QVERIFY(tool(t, {"set", "--wait", "1", "collar=3", "--", t.qpath("GDB/" + kitName(1))}).status == 0);
    // Once it has ended, the kit is written.
    running.close();
    QVERIFY(QFile::remove(dir + "/journal") && QDir().rmdir(dir));
    const ProgramRun after = tool(t, {"set", "--wait", "1", "collar=3", "--", t.qpath("GDB/" + kitName(0))});
    QVERIFY2(after.status == 0, after.err.constData());
}

void RunsTest::damagedJournalIsNamed_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<bool>("namesKit");
    QTest::newRow("cut short") << "cut" << QByteArray("damaged (cut short or changed)") << true;
    QTest::newRow("one byte changed") << "changed" << QByteArray("damaged (cut short or changed)") << true;
    QTest::newRow("another write's") << "foreign" << QByteArray("belongs to another write") << true;
    QTest::newRow("a FIFO") << "fifo" << QByteArray("cannot be read") << false;
    QTest::newRow("a folder") << "folder" << QByteArray("cannot be read") << false;
    QTest::newRow("the run's folder a link") << "link" << QByteArray("a link where a write's folder belongs") << false;
    QTest::newRow("larger than any write's") << "sparse" << QByteArray("more than any write of this program's makes") << false;
}

void RunsTest::damagedJournalIsNamed()
{
    QFETCH(QString, damage);
    QFETCH(QByteArray, said);
    QFETCH(bool, namesKit);
    TempTree t;
    makeGdb(t, 2);
    QVERIFY(tool(t, {"history", "--all"}).status == 0);
    kitconfig::history::Journal j;
    j.id = "20261201-120000-d4d4d4";
    j.source = "import kits.csv";
    j.time = 1765000000;
    const std::string kit = QFileInfo(t.qpath("GDB/" + kitName(0))).canonicalFilePath().toStdString();
    j.kits.push_back({kit, std::string("collar = 1\r\n"), std::string("collar = 6\r\n")});
    j.kits.push_back({kit + "-second", std::nullopt, std::string("collar = 6\r\n")});
    QByteArray bytes = QByteArray::fromStdString(kitconfig::history::formatJournal(j));
    const QString dir = store(t) + "/runs/" + QString::fromStdString(j.id);
    QDir().mkpath(damage == "link" ? t.qpath("elsewhere") : dir);
    QDir().mkpath(store(t) + "/runs");
    const QString journal = dir + "/journal";
    if (damage == "cut") t.write(journal.mid(t.root().size() + 1), bytes.left(bytes.indexOf("after")));
    else if (damage == "changed") t.write(journal.mid(t.root().size() + 1), bytes.replace("collar = 6", "collar = 7"));
    else if (damage == "foreign") {
        j.id = "20261201-120000-e5e5e5";
        t.write(journal.mid(t.root().size() + 1), QByteArray::fromStdString(kitconfig::history::formatJournal(j)));
    } else if (damage == "fifo") {
        QVERIFY_FIFO(qPrintable(journal));
    } else if (damage == "folder") {
        QVERIFY(QDir().mkpath(journal));
    } else if (damage == "link") {
        t.write("elsewhere/journal", bytes);
        QVERIFY_SYMLINK(qPrintable(t.qpath("elsewhere")), qPrintable(dir));
    } else {
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(3) << 30));
    }
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    // Named by every command, with what to do, until the user removes it.
    for (int i = 0; i < 2; ++i) {
        const ProgramRun r = tool(t, {"history", "--all"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("a write's journal that cannot be used") && r.err.contains(said) &&
                     r.err.contains("20261201-120000-d4d4d4") && r.err.contains("remove that folder"),
                 r.err.constData());
        QCOMPARE(r.err.contains(QByteArray::fromStdString(kit)), namesKit);
    }
    QVERIFY(QFileInfo::exists(dir));
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    if (damage == "link") QCOMPARE(t.read("elsewhere/journal"), bytes);  // never followed
}

void RunsTest::killedWriteWithoutHistoryRollsBack()
{
    POSIX_ONLY("kills at a step through an LD_PRELOAD shim");
    TempTree t;
    makeGdb(t);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    const ProgramRun killed = tool(t, {"import", "--quiet", "--create", "--no-history", "--into", t.qpath("GDB"), t.qpath("kits.csv")},
                                   shim("SHIM_KILL_AT_RENAME", "4"));
    QVERIFY(killed.status != 0);
    QVERIFY(filesBelow(t.qpath("GDB")) != before);
    const ProgramRun next = tool(t, {"history", "--all"});
    QVERIFY2(next.err.contains("was rolled back: 2 kits put back"), next.err.constData());
    // Every kit as it was, and no temporary file left anywhere.
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    for (int i = 0; i < kKits; ++i) QVERIFY(kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(i))).empty());
}

void RunsTest::storeOddsAndEnds()
{
    POSIX_ONLY("a FIFO in the store");
    TempTree t;
    makeGdb(t, 1);
    const QString kit = t.qpath("GDB/" + kitName(0));
    // versions = 0 would drop each version as it is kept: said, not done.
    t.write("data/Ardelle Loomwright/history/history.ini", "versions = 0\n");
    const ProgramRun first = tool(t, {"set", "collar=2", "--", kit});
    QVERIFY2(first.status == 0 && first.err.contains("'versions = 0'"), first.err.constData());
    auto versions = kitconfig::history::versionsOf(store(t).toStdString(), kit.toStdString());
    QCOMPARE(versions.size(), std::size_t(1));
    // A version numbered by hand just below the numbers left out.
    const QString kitStore = QFileInfo(QString::fromStdString(versions.front().file)).path();
    QVERIFY(QFile::copy(QString::fromStdString(versions.front().file), kitStore + "/999998999990.version"));
    // A FIFO where the store keeps its running total.
    QFile::remove(store(t) + "/usage");
    QVERIFY_FIFO(qPrintable(store(t) + "/usage"));
    const ProgramRun second = tool(t, {"set", "collar=3", "--", kit});
    QVERIFY2(second.status == 0, second.err.constData());
    versions = kitconfig::history::versionsOf(store(t).toStdString(), kit.toStdString());
    QCOMPARE(versions.size(), std::size_t(3));
    QCOMPARE(versions.front().source, std::string("set collar=3"));
    QVERIFY(tool(t, {"undo", kit}).status == 0);
    QVERIFY(t.read("GDB/" + kitName(0) + "/config.txt").contains("collar = 2"));
}

void RunsTest::batchReportsProgressAndCancelRollsBack_data()
{
    QTest::addColumn<int>("cancelPhase");  // -1: never
    QTest::addColumn<int>("cancelAt");     // the kit of that phase whose report cancels
    QTest::newRow("whole") << -1 << 0;
    QTest::newRow("cancelled while reading") << int(kitconfig::BatchProgress::Reading) << 2;
    QTest::newRow("cancelled before the first write") << int(kitconfig::BatchProgress::Writing) << 0;
    QTest::newRow("cancelled half way through the writes") << int(kitconfig::BatchProgress::Writing) << 3;
    QTest::newRow("cancelled as the last kit is written") << int(kitconfig::BatchProgress::Writing) << kKits - 1;
}

void RunsTest::batchReportsProgressAndCancelRollsBack()
{
    QFETCH(int, cancelPhase);
    QFETCH(int, cancelAt);
    TempTree t;
    makeGdb(t);
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    std::vector<kitconfig::KitTransaction> kits(kKits);
    std::vector<kitconfig::KitTransaction*> pointers;
    for (int i = 0; i < kKits; ++i) {
        QVERIFY(kits[i].open(t.path("GDB/" + kitName(i))));
        pointers.push_back(&kits[i]);
    }
    kitconfig::KitBatch batch(pointers, {store(t).toStdString(), "test", kitconfig::history::newRunId()});
    QList<QPair<int, int>> seen;
    batch.onProgress([&](const kitconfig::BatchProgress& p) {
        QCOMPARE(p.total, std::size_t(kKits));
        seen << qMakePair(int(p.phase), int(p.done));
        if (int(p.phase) == cancelPhase && int(p.done) == cancelAt) batch.cancel();
    });
    const kitconfig::GroupOutcome r = batch.run([](std::size_t kit, const kitconfig::KitReaderState&, kitconfig::MemoryKit&,
                                                   kitconfig::KitFolderKind, std::optional<std::string>& text) {
        text = "collar = 9\r\n# kit " + std::to_string(kit) + "\r\n";
        return kitconfig::Outcome::done();
    });
    // Every kit reported once in each phase it reached, in order.
    for (int i = 0; i < seen.size(); ++i) {
        const int phase = i < kKits ? kitconfig::BatchProgress::Reading : kitconfig::BatchProgress::Writing;
        QCOMPARE(seen[i], qMakePair(phase, i % kKits));
    }
    if (cancelPhase < 0) {
        QVERIFY2(r, r.outcome.cause.c_str());
        QCOMPARE(seen.size(), 2 * kKits);
        for (int i = 0; i < kKits; ++i) QVERIFY(t.read("GDB/" + kitName(i) + "/config.txt").startsWith("collar = 9"));
        QCOMPARE(kitconfig::history::runs(store(t).toStdString()).size(), std::size_t(1));
        return;
    }
    // Cancelled: nothing of the write is left, and no version of it.
    QVERIFY(!r);
    QCOMPARE(r.outcome.code, kitconfig::Outcome::Interrupted);
    QCOMPARE(r.outcome.cause, std::string("cancelled"));
    QVERIFY(r.stuck.empty());
    QCOMPARE(seen.size(), (cancelPhase == kitconfig::BatchProgress::Writing ? kKits : 0) + cancelAt + 1);
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    for (int i = 0; i < kKits; ++i) QVERIFY(kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(i))).empty());
    QVERIFY(!QFileInfo::exists(store(t) + "/runs") || QDir(store(t) + "/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void RunsTest::batchReadsAgainWhatWasSavedMeanwhile()
{
    // Two batches over the same parked kits (as with many kits): the second
    // writes between the first one's read and write. The first is rolled
    // back, reads the kits again and writes them: both changes are kept.
    TempTree t;
    makeGdb(t, 3);
    auto batchOver = [&](std::vector<kitconfig::KitTransaction>& kits, const std::string& line) {
        std::vector<kitconfig::KitTransaction*> pointers;
        for (int i = 0; i < 3; ++i) {
            if (!kits[i].open(t.path("GDB/" + kitName(i)))) return std::unique_ptr<kitconfig::KitBatch>();
            pointers.push_back(&kits[i]);
        }
        auto batch = std::make_unique<kitconfig::KitBatch>(pointers, kitconfig::HistoryNote{store(t).toStdString(), "test " + line, {}});
        batch->reading().park = true;
        auto textOf = [line](std::size_t, const kitconfig::KitReaderState& state, kitconfig::MemoryKit&, kitconfig::KitFolderKind,
                             std::optional<std::string>& text) {
            text = state.configBytes + line + "\r\n";
            return kitconfig::Outcome::done();
        };
        return batch->read(textOf) ? std::move(batch) : std::unique_ptr<kitconfig::KitBatch>();
    };
    std::vector<kitconfig::KitTransaction> first(3), second(3);
    const auto slow = batchOver(first, "# first");
    const auto fast = batchOver(second, "# second");
    QVERIFY(slow && fast);
    const kitconfig::GroupOutcome a = fast->write();
    QVERIFY2(a, a.outcome.cause.c_str());
    const kitconfig::GroupOutcome b = slow->write();
    QVERIFY2(b, b.outcome.cause.c_str());
    for (int i = 0; i < 3; ++i) {
        const QByteArray text = t.read("GDB/" + kitName(i) + "/config.txt");
        QVERIFY2(text.endsWith("# second\r\n# first\r\n"), text.constData());
    }
    // Each write is one version of each kit, and each reads back.
    QCOMPARE(kitconfig::history::runs(store(t).toStdString()).size(), std::size_t(0));
    QCOMPARE(kitconfig::history::versionsOf(store(t).toStdString(), t.path("GDB/" + kitName(0))).size(), std::size_t(2));
}

void RunsTest::rollbackPutsALinkBack_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("status");  // -1: killed
    // Every kit written, then killed before the commit: the next command
    // rolls back. SIGTERM as the last kit is written: the tool itself does.
    QTest::newRow("killed, rolled back by the next command") << "SHIM_KILL_AT_RENAME" << -1;
    QTest::newRow("SIGTERM, rolled back at once") << "SHIM_TERM_AT_RENAME" << 143;
}

void RunsTest::rollbackPutsALinkBack()
{
    POSIX_ONLY("symbolic links and a shim");
    QFETCH(QString, variable);
    QFETCH(int, status);
    TempTree t;
    makeGdb(t);
    // One kit's config.txt is a link to a file the modder keeps elsewhere.
    t.write("shared/kit0.txt", "# shared\r\ncollar = 1\r\n");
    QVERIFY(QFile::remove(t.qpath("GDB/" + kitName(0) + "/config.txt")));
    QVERIFY_SYMLINK("../../../shared/kit0.txt", qPrintable(t.qpath("GDB/" + kitName(0) + "/config.txt")));
    const QMap<QString, QByteArray> before = filesBelow(t.qpath("GDB"));
    const ProgramRun r = import(t, shim(qPrintable(variable), QString::number(variable.contains("KILL") ? kKits + 2 : kKits + 1)));
    if (status < 0) {
        QVERIFY(r.status != 0);
        QVERIFY(!QFileInfo(t.qpath("GDB/" + kitName(0) + "/config.txt")).isSymLink());  // the write had replaced it
        const ProgramRun next = tool(t, {"history", "--all"});
        QVERIFY2(next.err.contains("was rolled back: " + QByteArray::number(kKits) + " kits put back"), next.err.constData());
    } else {
        QVERIFY2(r.status == status, r.err.constData());
    }
    const QFileInfo link(t.qpath("GDB/" + kitName(0) + "/config.txt"));
    QVERIFY(link.isSymLink());
    QCOMPARE(QFile::symLinkTarget(link.filePath()), t.qpath("shared/kit0.txt"));
    QCOMPARE(filesBelow(t.qpath("GDB")), before);
    QCOMPARE(t.read("shared/kit0.txt"), QByteArray("# shared\r\ncollar = 1\r\n"));
}

QTEST_GUILESS_MAIN(RunsTest)
#include "test_runs.moc"
