// Earlier versions of config.txt: the store, its bounds, saves that keep
// them, and loomwright-kits history and undo.

#include <QtTest>

#include "savekit.h"
#include "kitconfig/history.h"
#include "tests/testutil.h"
#include "kitconfig/writer.h"

using namespace kitconfig;

namespace {

// Runs saves against a throwaway folder tree and checks what the history store keeps of the bytes
// each save replaces. Some tests call the library directly, through saveCollar, history::keep and
// history::versionsOf, with a store path they choose; others start the command-line tool through
// kits and find its store under the data home they passed. A version holds the file as it was
// before a save, so the newest one is a step behind config.txt. Version lists come newest first,
// which is why the tests index the front for the latest and the back for number 1.
QString shippedTemplate() { return QStringLiteral(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt"); }

using Run = ProgramRun;

// Runs the tool with its own data home, so the history it writes lands inside the test's tree and
// later calls given the same dataHome see the same versions.
Run kits(const QStringList& args, const QString& dataHome) { return runWithDataHome(KITS_TOOL, args, dataHome); }

// Saves one collar value through the library, with the shipped template as the base and a source
// text of "test save " plus the value. When historyProblem is given it receives the cause if the
// outcome is NoHistory and is cleared otherwise, so a stale text from an earlier call can't be
// mistaken for a new one.
Outcome saveCollar(const std::string& folder, const char* collar, const std::string& store, std::string* historyProblem = nullptr)
{
    MemoryKit fields;
    // The result of findKey is dereferenced unchecked, so this relies on "collar" staying a known
    // key.
    fields.list(*findKey("collar")).setText(collar);
    const Outcome o = saveKit(shippedTemplate().toStdString(), folder, fields, nullptr, {store, std::string("test save ") + collar, {}});
    if (historyProblem) *historyProblem = o.code == Outcome::NoHistory ? o.cause : std::string();
    return o;
}

}  // namespace

// Qt Test runs the private slots as test functions. A slot named like another with _data added
// fills a table first, and its partner then runs once per row, reading the columns by name with
// QFETCH.
class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void saveKeepsTheOldBytes();
    void sameBytesAddNothing();
    void boundsDropTheOldest_data();
    void boundsDropTheOldest();
    void unwritableStoreRefusesTheSave();
    void entriesReadBackAndRefuseDamage_data();
    void entriesReadBackAndRefuseDamage();
    void toolUndoRestoresAndIsUndoable();
    void toolHistoryListsChangedLines();
    void toolHistoryAllMarksMissingFolders();
    void backslashAndLineBreakNeverPrintAlike();
    void concurrentSetsKeepEveryVersion();
    void storeIsPrivateAndBounded();
    void sourcesAndNumbersAreBounded();
};

void HistoryTest::saveKeepsTheOldBytes()
{
    TempTree tree;
    // A lone 0xE9 byte before the line end is not valid UTF-8, so a store that passed the text
    // through a Unicode decoder would not give the same bytes back.
    const QByteArray old = "collar = 9\r\n# mine, byte for byte \xe9\r\n";
    tree.write("GDB/k/config.txt", old);
    const std::string store = tree.path("store");
    QVERIFY(saveCollar(tree.path("GDB/k"), "5", store));
    const auto versions = history::versionsOf(store, tree.path("GDB/k"));
    QCOMPARE(versions.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(versions[0].bytes), old);
    QCOMPARE(versions[0].source, std::string("test save 5"));
    QCOMPARE(versions[0].folder, history::absoluteFolder(tree.path("GDB/k")));
    // Times are whole seconds since the epoch; the minute of slack covers a slow run.
    QVERIFY(qAbs(versions[0].time - QDateTime::currentSecsSinceEpoch()) < 60);
    // Nothing of it in the kit folder: the loader sees only config.txt.
    QCOMPARE(tree.entries("GDB/k"), QStringList{"config.txt"});
    // The same folder reached another way finds the same versions.
    QCOMPARE(history::versionsOf(store, tree.path("GDB/../GDB/k")).size(), std::size_t(1));
}

// A version is added when the bytes change, not per save. Of the four saves here the first keeps
// the absence of a file, the third keeps the collar 5 file, and the two repeats keep nothing,
// which makes two versions.
void HistoryTest::sameBytesAddNothing()
{
    TempTree tree;
    // Writing a picture creates the kit folder without giving it a config.txt.
    tree.write("GDB/k/kit.png", "x");
    const std::string store = tree.path("store");
    QVERIFY(saveCollar(tree.path("GDB/k"), "5", store));  // no file before: kept as "no config.txt"
    const auto created = history::versionsOf(store, tree.path("GDB/k"));
    QCOMPARE(created.size(), std::size_t(1));
    QVERIFY(created[0].absent);
    QVERIFY(saveCollar(tree.path("GDB/k"), "5", store));  // the same bytes again
    QCOMPARE(history::versionsOf(store, tree.path("GDB/k")).size(), std::size_t(1));
    QVERIFY(saveCollar(tree.path("GDB/k"), "6", store));
    QVERIFY(saveCollar(tree.path("GDB/k"), "6", store));
    QCOMPARE(history::versionsOf(store, tree.path("GDB/k")).size(), std::size_t(2));
}

void HistoryTest::boundsDropTheOldest_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("kept");
    QTest::newRow("defaults keep 50") << QByteArray() << 53 << 50;
    QTest::newRow("versions = 3") << QByteArray("versions = 3\r\n") << 6 << 3;
    // How many versions fit depends on the template's length, so -1 tells the test to work the
    // number out from an entry's size on disk.
    QTest::newRow("bytes bound") << QByteArray("bytes = 4000\n") << 8 << -1;  // as many as fit
}

void HistoryTest::boundsDropTheOldest()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, saves);
    QFETCH(int, kept);
    TempTree tree;
    tree.write("GDB/k/config.txt", "collar = 0\r\n");
    // The limits are read from history.ini in the store folder. The defaults row leaves the file
    // out, so it tests what applies without one.
    if (!ini.isEmpty()) tree.write("store/history.ini", ini);
    const std::string store = tree.path("store");
    // Neighbouring saves must differ or they would add no version. The value i % 70 + 1 runs from
    // 2 upward, starts over after 70, and differs from the initial 0 at the first save.
    for (int i = 1; i <= saves; ++i) QVERIFY(saveCollar(tree.path("GDB/k"), std::to_string(i % 70 + 1).c_str(), store));
    const auto versions = history::versionsOf(store, tree.path("GDB/k"));
    // With eight saves the collar values have one digit, so the newer entries have the same length
    // and dividing the 4000 bytes by the newest one's size gives the count.
    if (kept < 0) kept = int(4000 / QFileInfo(QString::fromStdString(versions.front().file)).size());
    // Guards the computed row: with fewer than two versions kept, the test would say little about
    // which ones are dropped.
    QVERIFY(kept >= 2);
    // Numbers are not reused when old versions go. Save n keeps version n, so after 53 saves the
    // newest is number 53, and it holds the collar 53 that save 52 wrote, while save 53 wrote 54.
    QCOMPARE(int(versions.size()), kept);
    // The newest stay: the last one kept holds what the save before the
    // last wrote.
    QCOMPARE(versions.front().number, std::uint64_t(saves));
    QVERIFY(versions.front().bytes.find("\r\ncollar = " + std::to_string((saves - 1) % 70 + 1) + "\r\n") != std::string::npos);
}

// The old version has to be stored before config.txt is replaced. If that fails the save stops
// with NoHistory, the old file stays as it was, and no temporary file remains beside it.
void HistoryTest::unwritableStoreRefusesTheSave()
{
    TempTree tree;
    tree.write("GDB/k/config.txt", "collar = 1\r\n");
    // A regular file at the store's path means no folder can be made or opened there, whatever
    // rights the test runs with.
    tree.write("store", "a file where the store's folder should be");
    std::string note;
    const Outcome o = saveCollar(tree.path("GDB/k"), "4", tree.path("store"), &note);
    QCOMPARE(o.code, Outcome::NoHistory);
    // Comparing the position with 0 requires the message to begin with this text and to name the
    // store's path.
    QVERIFY2(note.find("the old version could not be kept: " + tree.path("store")) == 0, note.c_str());
    QCOMPARE(tree.read("GDB/k/config.txt"), QByteArray("collar = 1\r\n"));
    QCOMPARE(tree.entries("GDB/k"), QStringList{"config.txt"});
}

void HistoryTest::entriesReadBackAndRefuseDamage_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("valid");
    history::Version v;
    // The line break in the folder shows that fields are delimited by their stated length and not
    // by the end of a line.
    v.folder = "/g/k\nodd";
    v.time = 1765000000;
    v.source = "set collar=5";
    // The explicit length of 6 is needed because the bytes contain a zero, at which a plain C
    // string would end after four.
    v.bytes = std::string("a\r\nb\0c", 6);
    const QByteArray good = QByteArray::fromStdString(history::formatEntry(v));
    QTest::newRow("as written") << good << true;
    QTest::newRow("cut short") << good.left(good.size() - 3) << false;
    // The entry states a length before each value. Claiming 9 bytes where 6 were written makes the
    // length disagree with what follows, and the parser must refuse it instead of reading on.
    QTest::newRow("length too long") << QByteArray(good).replace("bytes 6", "bytes 9") << false;
    QTest::newRow("no magic") << good.mid(3) << false;
    // The 10 is the length of the time field, the number of digits in 1765000000, not the time
    // itself.
    QTest::newRow("length not a number") << QByteArray(good).replace("time 10", "time x0") << false;
    // A field the parser doesn't know still carries a length, here 2 for "xy", so it can be
    // stepped over and the rest of the entry stays readable.
    QTest::newRow("unknown field skipped") << QByteArray(good).append("later 2\nxy\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void HistoryTest::entriesReadBackAndRefuseDamage()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, valid);
    const auto v = history::parseEntry(toView(entry));
    QCOMPARE(v.has_value(), valid);
    // A refused entry gives an empty optional, which must not be dereferenced.
    if (valid) {
        QCOMPARE(v->folder, std::string("/g/k\nodd"));
        QCOMPARE(v->bytes, std::string("a\r\nb\0c", 6));
        QCOMPARE(v->time, std::int64_t(1765000000));
    }
}

// Each undo is itself a save and keeps what it replaces. The two sets keep first as 1 and second
// as 2. The plain undo restores 2 and keeps third as 3, undo --to 1 restores first and keeps
// second as 4, and the last undo takes 4, so second is back.
void HistoryTest::toolUndoRestoresAndIsUndoable()
{
    TempTree tree;
    const QString data = tree.qpath("data");
    const QByteArray first = "collar = 9\r\n# hand-written\r\n";
    tree.write("GDB/k/config.txt", first);
    QCOMPARE(kits({"set", "collar=5", "--", tree.qpath("GDB/k")}, data).status, 0);
    const QByteArray second = tree.read("GDB/k/config.txt");
    QCOMPARE(kits({"set", "collar=6", "--", tree.qpath("GDB/k")}, data).status, 0);
    const QByteArray third = tree.read("GDB/k/config.txt");

    // The dry run shows the diff and writes nothing.
    Run r = kits({"undo", "--dry-run", tree.qpath("GDB/k")}, data);
    QCOMPARE(r.status, 0);
    // The diff runs from the present file to the one undo would write, so the present value
    // carries the minus.
    QVERIFY(r.out.contains("-collar = 6\r\n") && r.out.contains("+collar = 5\r\n"));
    QCOMPARE(tree.read("GDB/k/config.txt"), third);
    // Undo: the latest version, byte for byte.
    QCOMPARE(kits({"undo", tree.qpath("GDB/k")}, data).status, 0);
    QCOMPARE(tree.read("GDB/k/config.txt"), second);
    // Any version by number.
    r = kits({"undo", "--to", "1", tree.qpath("GDB/k")}, data);
    QCOMPARE(r.status, 0);
    QCOMPARE(tree.read("GDB/k/config.txt"), first);
    // The undo itself was kept, so it can be undone.
    QCOMPARE(kits({"undo", tree.qpath("GDB/k")}, data).status, 0);
    QCOMPARE(tree.read("GDB/k/config.txt"), second);
    // An unknown number ends with status 2 and must leave config.txt alone.
    r = kits({"undo", "--to", "99", tree.qpath("GDB/k")}, data);
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains("no version 99"));
    QCOMPARE(tree.read("GDB/k/config.txt"), second);
    QCOMPARE(tree.entries("GDB/k"), QStringList{"config.txt"});
}

void HistoryTest::toolHistoryListsChangedLines()
{
    TempTree tree;
    const QString data = tree.qpath("data");
    tree.write("GDB/k/config.txt", "collar = 9\r\n");
    QCOMPARE(kits({"set", "collar=5", "--", tree.qpath("GDB/k")}, data).status, 0);
    // Each version is listed with its number, its source and the lines that differ. The diff reads
    // from the present file to the version, so the present collar 5 has the minus and the kept 9
    // the plus.
    const Run r = kits({"history", tree.qpath("GDB/k")}, data);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith("version 1  "), r.out.constData());
    QVERIFY(r.out.contains("  set collar=5  ("));
    QVERIFY(r.out.contains("\n    -collar = 5\n"));
    QVERIFY(r.out.contains("\n    +collar = 9\n"));
    // Versions belong to the exact folder, so asking for the parent finds none even though a kit
    // inside it has one.
    QVERIFY(kits({"history", tree.qpath("GDB")}, data).out.startsWith("no versions kept"));
}

void HistoryTest::backslashAndLineBreakNeverPrintAlike()
{
#ifdef _WIN32
    QSKIP("Windows allows neither a backslash nor a line break in a name");
#else
    // Two folders whose names differ only in a backslash and an n against a
    // line break: every command that names them tells them apart.
    TempTree tree;
    const QString data = tree.qpath("data");
    for (const QString& name : {QStringLiteral("a\\nb"), QStringLiteral("a\nb")}) {
        tree.write("GDB/" + name + "/config.txt", "collar = 99\r\n");
        // The set gives the folder a history entry for the --all listing; the file is then put
        // back to 99 for the commands that read it.
        QCOMPARE(kits({"set", "--create", "collar=5", "--", tree.qpath("GDB/" + name)}, data).status, 0);
        tree.write("GDB/" + name + "/config.txt", "collar = 99\r\n");
    }
    // These are the printed forms. A backslash in the name is doubled, and a line break becomes
    // one backslash and an n. Neither text contains the other, so finding both proves that both
    // folders were named apart.
    const QByteArray slash = "GDB/a\\\\nb", line = "GDB/a\\nb";
    const auto both = [&](const QByteArray& text) {
        QVERIFY2(text.contains(slash) && text.contains(line), text.constData());
    };
    both(kits({"find", tree.qpath("GDB")}, data).out);
    both(kits({"check", tree.qpath("GDB")}, data).out);
    both(kits({"show", tree.qpath("GDB/a\\nb"), tree.qpath("GDB/a\nb")}, data).out);
    both(kits({"history", "--all"}, data).out);
    // The subfolders named here don't exist, which sends the names through the error output
    // instead.
    both(kits({"show", tree.qpath("GDB/a\\nb/x"), tree.qpath("GDB/a\nb/x")}, data).err);
    // A message that is built around a name escapes it once, not twice.
    const Run term = kits({"find", tree.qpath("GDB"), "co\\llar=5"}, data);
    QCOMPARE(term.status, 2);
    QVERIFY2(term.err.contains("'co\\\\llar=5': no key is named 'co\\\\llar'"), term.err.constData());
#endif
}

void HistoryTest::toolHistoryAllMarksMissingFolders()
{
    TempTree tree;
    const QString data = tree.qpath("data");
    for (const char* k : {"GDB/a", "GDB/b"}) {
        tree.write(QString(k) + "/config.txt", "collar = 9\r\n");
        QCOMPARE(kits({"set", "collar=5", "--", tree.qpath(k)}, data).status, 0);
    }
    // The rename goes behind the tool's back, so the store still knows the kit by its old path.
    QVERIFY(QDir().rename(tree.qpath("GDB/b"), tree.qpath("GDB/moved")));
    const Run r = kits({"history", "--all"}, data);
    QCOMPARE(r.status, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    // The loop variable is a copy because the separators are changed in place before the
    // comparison.
    for (QByteArray l : lines) {
        l.replace('\\', '/');  // Windows prints its own separators
        if (l.endsWith("/GDB/b  (missing)")) continue;
        QVERIFY2(l.endsWith("/GDB/a") && l.contains("1 version "), l.constData());
    }
    // The moved folder has no versions under its new path: nothing is ever
    // restored into another folder.
    QCOMPARE(kits({"undo", tree.qpath("GDB/moved")}, data).status, 2);
}

void HistoryTest::storeIsPrivateAndBounded()
{
    POSIX_ONLY("POSIX file modes and symbolic links");
#ifndef _WIN32
    TempTree tree;
    // config.txt is a link to a file only its owner may read.
    tree.write("private/secret.txt", "collar = 3\r\nname.y = 2\r\n");
    // Leaves the target readable and writable by its owner alone, a mode that the store's copies
    // and the new config.txt must not widen.
    QFile::setPermissions(tree.qpath("private/secret.txt"), QFile::ReadOwner | QFile::WriteOwner);
    tree.mkdir("GDB/k");
    QVERIFY(QFile::link(tree.qpath("private/secret.txt"), tree.qpath("GDB/k/config.txt")));
    const QString data = tree.qpath("data");
    QCOMPARE(kits({"set", "collar=5", "--", tree.qpath("GDB/k")}, data).status, 0);
    const QString store = data + "/Ardelle Loomwright/history";
    // Walks files and folders at every depth, hidden ones included, so a lock or temporary file
    // left in the store would have its mode checked too.
    QDirIterator it(store, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    int entries = 0;
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        const auto others = QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY2((f.permissions() & others) == 0, qPrintable(f.filePath()));
        if (f.fileName().endsWith(".version")) ++entries;
    }
    QCOMPARE(entries, 1);
    // The iterator yields what lies below the store but not the store folder itself, so that needs
    // a check of its own.
    QVERIFY2((QFileInfo(store).permissions() & (QFile::ReadOther | QFile::ExeOther)) == 0, "store folder readable by others");
    // The new file took the mode of the file it replaced, and undo keeps it.
    const auto noOthers = QFile::ReadGroup | QFile::ReadOther;
    // The save puts a regular file in the link's place. The version keeps the bytes that were read
    // through the link, and undo writes those to the new file.
    QVERIFY(!QFileInfo(tree.qpath("GDB/k/config.txt")).isSymLink());
    QCOMPARE(QFileInfo(tree.qpath("GDB/k/config.txt")).permissions() & noOthers, QFileDevice::Permissions());
    QCOMPARE(kits({"undo", tree.qpath("GDB/k")}, data).status, 0);
    QCOMPARE(QFileInfo(tree.qpath("GDB/k/config.txt")).permissions() & noOthers, QFileDevice::Permissions());
    QCOMPARE(tree.read("GDB/k/config.txt"), QByteArray("collar = 3\r\nname.y = 2\r\n"));
    QCOMPARE(tree.read("private/secret.txt"), QByteArray("collar = 3\r\nname.y = 2\r\n"));  // never written through
#endif
}

void HistoryTest::sourcesAndNumbersAreBounded()
{
    TempTree tree;
    tree.write("GDB/k/config.txt", "collar = 1\r\n");
    const std::string store = tree.path("store");
    // A source as long as a command line of thousands of assignments.
    const std::string source(60000, 'x');
    QVERIFY(history::keep(store, tree.path("GDB/k"), "collar = 1\r\n", source));
    QVERIFY(history::keep(store, tree.path("GDB/k"), "collar = 2\r\n", "second"));
    auto versions = history::versionsOf(store, tree.path("GDB/k"));
    QCOMPARE(versions.size(), std::size_t(2));
    // The list is newest first, so index 1 is the entry with the 60000-character source, which
    // must have been cut to the limit.
    QVERIFY(versions[1].source.size() <= history::kSourceLimit);
    // A file with an absurd number in the kit's store is no entry of ours:
    // it neither stops the numbering nor shows as a version.
    const QString kitStore = QFileInfo(QString::fromStdString(versions[0].file)).path();
    // Copies a valid entry, so the file's name is the one thing that can make it be refused. The
    // number has 19 digits and is above the largest signed 64-bit value.
    QFile::copy(QString::fromStdString(versions[0].file), kitStore + "/9999999999999999999.version");
    QVERIFY(history::keep(store, tree.path("GDB/k"), "collar = 3\r\n", "third"));
    versions = history::versionsOf(store, tree.path("GDB/k"));
    QCOMPARE(versions.size(), std::size_t(3));
    QCOMPARE(versions[0].number, std::uint64_t(3));
    QCOMPARE(versions[2].number, std::uint64_t(1));
    // One with the highest number a version can have, put there by hand:
    // the saves after it go on numbering from their own.
    QFile::copy(QString::fromStdString(versions[2].file), kitStore + "/999999999999.version");
    QVERIFY(history::keep(store, tree.path("GDB/k"), "collar = 4\r\n", "fourth"));
    QVERIFY(history::keep(store, tree.path("GDB/k"), "collar = 5\r\n", "fifth"));
    // File names pad the number to eight digits, and the fifth save gets 5 although a file
    // numbered 999999999999 lies beside it.
    QVERIFY(QFileInfo::exists(kitStore + "/00000005.version"));
    // It is no version either: the newest is the last save's, and the
    // stray one is named apart.
    std::vector<std::string> stray;
    versions = history::versionsOf(store, tree.path("GDB/k"), &stray);
    QCOMPARE(versions.size(), std::size_t(5));
    QCOMPARE(versions[0].number, std::uint64_t(5));
    QCOMPARE(versions[0].bytes, std::string("collar = 5\r\n"));
    QCOMPARE(stray.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(stray[0]).endsWith("/999999999999.version"));

    // The tool says so once when it lists the kit's history, and undo
    // restores the last save's version, not the stray one.
    const QString data = tree.qpath("data");
    tree.write("GDB/t/config.txt", "collar = 1\r\n");
    QCOMPARE(kits({"set", "collar=2", "--", tree.qpath("GDB/t")}, data).status, 0);
    QCOMPARE(kits({"set", "collar=3", "--", tree.qpath("GDB/t")}, data).status, 0);
    const std::string toolStore = tree.path("data/Ardelle Loomwright/history");
    const auto kept = history::versionsOf(toolStore, tree.path("GDB/t"));
    QCOMPARE(kept.size(), std::size_t(2));
    // The copy is of the oldest version, which holds collar 1. If undo took the stray file for the
    // newest, the last check would read 1 and not 2.
    QVERIFY(QFile::copy(QString::fromStdString(kept[1].file),
                        QFileInfo(QString::fromStdString(kept[1].file)).path() + "/999999999999.version"));
    const Run listed = kits({"history", tree.qpath("GDB/t")}, data);
    QCOMPARE(listed.status, 0);
    // The listing reports the stray file on the error stream, once, and keeps it out of the
    // versions on standard output.
    QCOMPARE(listed.err.count("999999999999.version is numbered beyond the versions kept here"), 1);
    QVERIFY2(!listed.out.contains("version 999999999999"), listed.out.constData());
    QVERIFY2(listed.out.startsWith("version 2 "), listed.out.constData());
    QCOMPARE(kits({"undo", tree.qpath("GDB/t")}, data).status, 0);
    QCOMPARE(tree.read("GDB/t/config.txt"), QByteArray("collar = 2\r\n"));
}

// Starts six sets on one kit before waiting for any, so reading the old file, keeping it and
// writing the new one must happen as one step per process. Otherwise two runs could keep the same
// old bytes and a value in between would be lost.
void HistoryTest::concurrentSetsKeepEveryVersion()
{
    TempTree tree;
    const QString data = tree.qpath("data");
    tree.write("GDB/k/config.txt", "collar = 1\r\n");
    QList<QProcess*> runs;
    for (int i = 0; i < 6; ++i) {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The data home comes from a different variable on each platform; setting both lets the
        // same code serve Unix and Windows.
        env.insert("XDG_DATA_HOME", data);
        env.insert("LOCALAPPDATA", data);
        p->setProcessEnvironment(env);
        p->start(KITS_TOOL, {"set", QStringLiteral("collar=%1").arg(10 + i), "--", tree.qpath("GDB/k")});
        runs << p;
    }
    // waitForFinished must come first, as the exit code means nothing until the process has ended.
    for (QProcess* p : runs) QVERIFY(p->waitForFinished(20000) && p->exitCode() == 0);
    // Six saves of six different values: six versions, each a different file.
    const auto versions = history::versionsOf((data + "/Ardelle Loomwright/history").toStdString(), tree.path("GDB/k"));
    QCOMPARE(versions.size(), std::size_t(6));
    // The versions hold the initial collar 1 and five of the values 10 to 15; the sixth value is
    // the one still in config.txt. A set drops duplicates, so a size of 6 shows that no content
    // was kept twice.
    QSet<QByteArray> distinct;
    for (const auto& v : versions) distinct.insert(QByteArray::fromStdString(v.bytes));
    QCOMPARE(distinct.size(), 6);
}

// Builds a main function with a core application and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(HistoryTest)
#include "test_history.moc"
