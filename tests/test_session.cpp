// The editing session without a window: its fields are plain memory, its
// questions answered by the test. What it reads, writes and says.

#include <QtTest>

#include "editor/kitsession.h"
#include "kitconfig/history.h"
#include "kitconfig/keytable.h"
#include "testutil.h"

using namespace editor;
using kitconfig::findKey;

namespace {

// The two kits differ in more than their values: home has CRLF line ends, a comment line and a
// colour, while away has bare LF ends and neither of the others. Tests that compare a whole file
// with a replaced copy of these bytes thus also check that line ends and untouched lines survive.
// The replace calls look for the exact texts "collar = 2", "collar = 4" and "shirt.model = 1", so
// keep those spellings.
const QByteArray kHome = "# home kit\r\ncollar = 2\r\nshirt.model = 1\r\nshirt.color1 = C01C28\r\n";
const QByteArray kAway = "collar = 4\nshirt.model = 1\n";

// A GDB with two kits, the template, a history store and a session over
// plain fields, whose questions say what the test wants and count.
struct Fixture {
    // Members are destroyed in reverse order, so the session, declared last, goes first, while the
    // folder, the fields and the answers its callbacks reach are still there.
    TempTree tree;
    kitconfig::MemoryKit fields;
    bool overwrite = true;
    bool withoutHistory = false;
    // Empty means the user cancels the choice of a version. A real number exists only after a save
    // has kept one, so a test fills this in late.
    std::optional<quint64> version;
    // Empty means the paste is cancelled.
    std::optional<std::vector<kitconfig::SettingsGroup>> groups;
    GroupWriteAnswer groupWrite = GroupWriteAnswer::Write;
    // Each callback adds a line with its own prefix before it answers, so a test can check which
    // question was put, how often, and that none was put at all.
    QStringList asked;
    std::unique_ptr<KitSession> session;

    // The callbacks capture this and read the answers when they are called. A test may therefore
    // change an answer after construction, but the fixture must stay at its address.
    Fixture()
    {
        tree.write("GDB/Club/home/config.txt", kHome);
        tree.write("GDB/Club/home/kit.png", "png");
        tree.write("GDB/Club/away/config.txt", kAway);
        // A picture without a config.txt: still a kit for a group save, and the case where a new
        // file would have to be made.
        tree.write("GDB/Club/third/kit.png", "png");
        tree.mkdir("GDB/Club/empty");
        tree.mkdir("history");
        // The template is a copy in the temporary tree, so a test can replace it without touching
        // the one in the source folder.
        QFile::copy(QStringLiteral(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt"), tree.qpath("config.txt"));
        SessionQuestions ask;
        ask.overwrite = [this](const QString& m) { asked << "overwrite: " + m; return overwrite; };
        ask.withoutHistory = [this](const QString& m) { asked << "without history: " + m; return withoutHistory; };
        ask.restoreRun = [this](const QString& m) { asked << "run: " + m; return true; };
        ask.version = [this](const QString&, const QList<VersionChoice>& v) {
            asked << QStringLiteral("version: %1 kept").arg(v.size());
            return version;
        };
        ask.paste = [this](const PasteOffer& offer) {
            // On a cancelled paste the preview is still built, from an empty list of groups, so
            // the question is logged either way.
            asked << "paste: " + offer.preview(groups ? *groups : std::vector<kitconfig::SettingsGroup>());
            return groups;
        };
        ask.groupWrite = [this](const GroupWriteOffer& offer) {
            asked << "group write: " + offer.created.join(',') + " | " + offer.fromTemplate.join(',');
            return groupWrite;
        };
        session = std::make_unique<KitSession>(fields, tree.qpath("history"), tree.qpath("config.txt"),
                                               [this] { return tree.qpath("GDB"); }, std::move(ask));
    }
    QString kit(const QString& name) const { return tree.qpath("GDB/Club/" + name); }
    // The key must be one that findKey knows, since its result is dereferenced at once.
    std::string value(const char* key) { return fields.valueText(*findKey(key)); }
    // Stands for the user typing in a field: only memory changes, no file.
    void set(const char* key, const char* v) { fields.list(*findKey(key)).setText(v); }
};

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test, and each row, builds its own Fixture, so no files, answers or history
// pass from one to the next and their order does not matter.
class SessionTest : public QObject {
    Q_OBJECT
private slots:
    void selectReadsTheKitAndItsFindings();
    void saveWritesTheFieldsWholeAndKeepsTheOldVersion();
    void saveAsksBeforeOverwritingAChangedFile_data();
    void saveAsksBeforeOverwritingAChangedFile();
    void saveRefusesWhatItMustNotWrite_data();
    void saveRefusesWhatItMustNotWrite();
    void groupShowsWhatTheKitsShareAndSavesOnlyTheRowsChanged();
    void groupSaveWithoutHistoryOnlyWhenAsked_data();
    void groupSaveWithoutHistoryOnlyWhenAsked();
    void groupSaveAsksBeforeANewFile_data();
    void groupSaveAsksBeforeANewFile();
    void pasteCopiesTheGroupsChosen();
    void restorePutsBackTheVersionChosen();
    void restoreRunPutsBackEveryKit();
};

void SessionTest::selectReadsTheKitAndItsFindings()
{
    Fixture f;
    QCOMPARE(f.session->select(f.kit("home")), kitconfig::KitFolderKind::KitPicture);
    QCOMPARE(f.value("collar"), std::string("2"));
    QCOMPARE(f.value("shirt.color1"), std::string("C01C28"));
    // The reader keeps the raw bytes, comment line and CRLF included, not a text rebuilt from the
    // values.
    QCOMPARE(f.session->reader().configBytes, kHome.toStdString());
    QVERIFY(!f.session->missing().isEmpty());  // most keys are not set
    QVERIFY(f.session->findings().isEmpty());
    // Sets the state that valuesChanged compares with; the edit to 3 below counts as a change
    // against it.
    f.session->takeValuesAsRead();
    QVERIFY(!f.session->valuesChanged());
    f.set("collar", "3");
    QVERIFY(f.session->valuesChanged());

    QCOMPARE(f.session->select(f.kit("empty")), kitconfig::KitFolderKind::NoKit);
    // Selecting a folder that is no kit empties the fields, so the 3 typed above does not linger.
    QCOMPARE(f.value("collar"), std::string());
}

void SessionTest::saveWritesTheFieldsWholeAndKeepsTheOldVersion()
{
    Fixture f;
    f.session->select(f.kit("home"));
    f.session->takeValuesAsRead();
    f.set("collar", "7");
    const SessionResult r = f.session->save(f.kit("home"));
    QVERIFY2(r, qPrintable(r.text));
    QVERIFY(r.text.startsWith("Saved "));
    const QByteArray file = f.tree.read("GDB/Club/home/config.txt");
    // The line ends on both sides pin the whole line: "collar = 70" or a longer key ending in
    // collar would not match.
    QVERIFY(file.contains("\r\ncollar = 7\r\n"));
    QVERIFY(file.contains("\r\nshirt.color1 = C01C28\r\n"));
    QVERIFY(!file.contains("# home kit"));  // the Save writes the template, as the window shows it
    // After a save, the session's text and its reader both match the disk and the values count as
    // read, without another call of takeValuesAsRead.
    QCOMPARE(QByteArray::fromStdString(f.session->savedText()), file);
    QCOMPARE(QByteArray::fromStdString(f.session->reader().configBytes), file);
    QVERIFY(!f.session->valuesChanged());
    QCOMPARE(f.value("shirt.model"), std::string("1"));
    const auto versions = kitconfig::history::versionsOf(f.tree.path("history"), f.tree.path("GDB/Club/home"));
    QCOMPARE(versions.size(), std::size_t(1));
    // The kept version holds the bytes from before the save, including the comment line that the
    // new file has lost.
    QCOMPARE(QByteArray::fromStdString(versions.front().bytes), kHome);
    // The file did not change between select and save, so there was nothing to ask.
    QVERIFY(f.asked.isEmpty());
}

void SessionTest::saveAsksBeforeOverwritingAChangedFile_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("sameStamp");  // the other program kept the file's size and time
    QTest::newRow("overwritten when the user says so") << true << false;
    QTest::newRow("kept when the user says no") << false << false;
    QTest::newRow("same size and time, other bytes: kept") << false << true;
}

void SessionTest::saveAsksBeforeOverwritingAChangedFile()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, sameStamp);
    Fixture f;
    f.overwrite = overwrite;
    const QString config = f.tree.qpath("GDB/Club/home/config.txt");
    const QDateTime then = QDateTime::fromMSecsSinceEpoch(1700000000000);
    auto setTime = [&] {
        QFile file(config);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(then, QFileDevice::FileModificationTime));
    };
    // The stamp is set before select, so that the session reads the file with this known time.
    setTime();
    f.session->select(f.kit("home"));
    f.set("collar", "7");
    // Swapping one digit keeps the length, so size and time both match what was read and only the
    // bytes can give the change away. The other case appends a line and the size grows.
    const QByteArray byHand = sameStamp ? QByteArray(kHome).replace("collar = 2", "collar = 5") : kHome + "name.y = 5\r\n";
    f.tree.write("GDB/Club/home/config.txt", byHand);
    // Writing the file moved its time, so it has to be set back afterwards.
    if (sameStamp) setTime();
    const SessionResult r = f.session->save(f.kit("home"));
    QCOMPARE(f.asked.size(), 1);
    // The question shows the change made on disk as a diff, so the line written by hand appears
    // with a plus sign.
    QVERIFY2(f.asked.front().contains(sameStamp ? "+collar = 5" : "+name.y = 5"), qPrintable(f.asked.front()));
    QCOMPARE(bool(r), overwrite);
    // A no from the user is a failed save but not a refused one; saveRefused is for saves that the
    // session itself turns down, as in the next test.
    QVERIFY(!r.saveRefused);
    if (overwrite) {
        QVERIFY(f.tree.read("GDB/Club/home/config.txt").contains("\r\ncollar = 7\r\n"));
    } else {
        QCOMPARE(r.text, QString("Not saved: config.txt changed on disk"));
        QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), byHand);
    }
}

void SessionTest::saveRefusesWhatItMustNotWrite_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("templateBytes");
    QTest::addColumn<QString>("said");
    // A null template text leaves the fixture's template in place; only the last row replaces it.
    QTest::newRow("outside the GDB") << "elsewhere" << QString() << "the folder is not below the GDB folder shown";
    QTest::newRow("no folder") << "" << QString() << "no folder is selected";
    QTest::newRow("template without placeholders") << "GDB/Club/home" << "just text\r\n" << "holds no placeholder";
}

void SessionTest::saveRefusesWhatItMustNotWrite()
{
    QFETCH(QString, folder);
    QFETCH(QString, templateBytes);
    QFETCH(QString, said);
    Fixture f;
    // A real file stands in the outside folder, so a write that slipped through would show in its
    // bytes.
    f.tree.write("elsewhere/config.txt", kHome);
    if (!templateBytes.isNull()) f.tree.write("config.txt", templateBytes.toLatin1());
    f.session->select(f.kit("home"));
    f.set("collar", "7");
    // An empty name is passed on as an empty path and not through qpath, as that row is about
    // having no folder at all.
    const SessionResult r = f.session->save(folder.isEmpty() ? QString() : f.tree.qpath(folder));
    QVERIFY(!r);
    QVERIFY(r.saveRefused);
    QVERIFY2(r.text.contains(said), qPrintable(r.text));
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), kHome);
    QCOMPARE(f.tree.read("elsewhere/config.txt"), kHome);
}

void SessionTest::groupShowsWhatTheKitsShareAndSavesOnlyTheRowsChanged()
{
    Fixture f;
    // The empty folder is dropped from the group and counted in notKits, which leaves two kits.
    const GroupRead read = f.session->selectKits({f.kit("home"), f.kit("away"), f.kit("empty")});
    QVERIFY(f.session->isGroup());
    QCOMPARE(f.session->groupKits().size(), std::size_t(2));
    QCOMPARE(read.notKits, std::size_t(1));
    QCOMPARE(f.value("shirt.model"), std::string("1"));  // shared
    // The list is indexed by key and holds one text per distinct value with the number of kits
    // that have it; it stays empty where the kits agree.
    const QStringList collar = read.differing[kitconfig::keyIndex(*findKey("collar"))];
    QCOMPARE(collar, QStringList({"2 — 1 kit", "4 — 1 kit"}));
    QVERIFY(read.differing[kitconfig::keyIndex(*findKey("shirt.model"))].isEmpty());
    f.session->takeValuesAsRead();

    QVERIFY(!f.session->rowChanged(*findKey("shirt.model"), false));
    // The kits share the value 1, so 3 differs from what was taken as read and the row counts as
    // changed.
    f.set("shirt.model", "3");
    QVERIFY(f.session->rowChanged(*findKey("shirt.model"), false));
    QVERIFY(!f.session->rowChanged(*findKey("collar"), false));  // differing, left empty
    QVERIFY(!f.session->rowChanged(*findKey("name.enable"), true));  // a switch the kits differ at, not set
    // saveGroup writes the rows it is handed; later tests pass rows without touching the fields.
    const SessionResult r = f.session->saveGroup({{findKey("shirt.model"), "3"}});
    QVERIFY2(r, qPrintable(r.text));
    QCOMPARE(r.text, QString("Saved 2 kits"));
    // Unlike the save of a single kit, a group save changes the line in place: home keeps its
    // comment and CRLF, away its LF.
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), QByteArray(kHome).replace("shirt.model = 1", "shirt.model = 3"));
    QCOMPARE(f.tree.read("GDB/Club/away/config.txt"), QByteArray(kAway).replace("shirt.model = 1", "shirt.model = 3"));
    QVERIFY(f.asked.isEmpty());

    const SessionResult none = f.session->saveGroup({});
    QVERIFY(!none);
    QCOMPARE(none.text, QString("No row changed: nothing to save"));
}

void SessionTest::groupSaveWithoutHistoryOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("declined") << false;
    QTest::newRow("saved without the old versions") << true;
}

void SessionTest::groupSaveWithoutHistoryOnlyWhenAsked()
{
    // The history store cannot be made (a file stands in its place): the
    // kits are written only when the user says so, and the strip says the
    // old versions were not kept.
    QFETCH(bool, answer);
    Fixture f;
    // The folder has to go first, since a file cannot take its name while it exists.
    QDir(f.tree.qpath("history")).removeRecursively();
    f.tree.write("history", "a file");
    f.withoutHistory = answer;
    (void)f.session->selectKits({f.kit("home"), f.kit("away")});
    f.session->takeValuesAsRead();
    f.set("shirt.model", "3");
    const SessionResult r = f.session->saveGroup({{findKey("shirt.model"), "3"}});
    // One question covers the whole group, not one for each kit.
    QCOMPARE(f.asked.size(), 1);
    QVERIFY2(f.asked.front().startsWith("without history: "), qPrintable(f.asked.front()));
    QCOMPARE(bool(r), answer);
    if (answer) QCOMPARE(r.text, QString("Saved 2 kits · the old versions were not kept"));
    else QVERIFY2(r.text.contains("the old version could not be kept"), qPrintable(r.text));
    // When declined, neither kit may be touched, so a half-written group would fail here.
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), answer ? QByteArray(kHome).replace("shirt.model = 1", "shirt.model = 3") : kHome);
    QCOMPARE(f.tree.read("GDB/Club/away/config.txt"), answer ? QByteArray(kAway).replace("shirt.model = 1", "shirt.model = 3") : kAway);
}

void SessionTest::groupSaveAsksBeforeANewFile_data()
{
    // The enum travels as an int and is cast back where the row is used.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("onlyNew");  // every kit selected has no config.txt
    QTest::newRow("created") << int(GroupWriteAnswer::Write) << "Saved 2 kits" << true << false;
    QTest::newRow("left out") << int(GroupWriteAnswer::LeaveOutCreated) << "Saved 1 kit · 1 folder without config.txt left out" << false << false;
    QTest::newRow("cancelled") << int(GroupWriteAnswer::Cancel) << "Not saved: cancelled" << false << false;
    QTest::newRow("every one left out") << int(GroupWriteAnswer::LeaveOutCreated) << "Not saved: every kit left out has no config.txt" << false
                                        << true;
    QTest::newRow("every one created") << int(GroupWriteAnswer::Write) << "Saved 2 kits" << true << true;
}

void SessionTest::groupSaveAsksBeforeANewFile()
{
    QFETCH(int, answer);
    QFETCH(QString, said);
    QFETCH(bool, created);
    QFETCH(bool, onlyNew);
    Fixture f;
    f.groupWrite = GroupWriteAnswer(answer);
    // A second kit without config.txt, so that with third the whole selection can consist of new
    // files.
    f.tree.write("GDB/Club/fourth/kit.png", "x");
    f.session->selectKits({f.kit(onlyNew ? "fourth" : "home"), f.kit("third")});
    const SessionResult r = f.session->saveGroup({{findKey("collar"), "5"}});
    QCOMPARE(r.text, said);
    // Success needs no cancel and at least one kit written. With home and third, leaving out still
    // saves home, so it succeeds; with fourth and third, leaving out saves nothing, so it fails.
    QCOMPARE(bool(r), answer != int(GroupWriteAnswer::Cancel) && (created || !onlyNew));
    if (onlyNew) {
        QCOMPARE(f.tree.exists("GDB/Club/fourth/config.txt"), created);
        QCOMPARE(f.tree.exists("GDB/Club/third/config.txt"), created);
        return;
    }
    QCOMPARE(f.asked.size(), 1);
    QVERIFY2(f.asked.front().contains("Club"), qPrintable(f.asked.front()));
    QCOMPARE(f.tree.exists("GDB/Club/third/config.txt"), created);
    // A file made by a group save holds just the rows given, with CRLF, and not the template's
    // text.
    if (created) QCOMPARE(f.tree.read("GDB/Club/third/config.txt"), QByteArray("collar = 5\r\n"));
    // Leaving third out does not hold back home; only a cancel does.
    const bool homeWritten = answer != int(GroupWriteAnswer::Cancel);
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt").contains("collar = 5"), homeWritten);
}

void SessionTest::pasteCopiesTheGroupsChosen()
{
    Fixture f;
    QVERIFY(!f.session->paste({f.kit("away")}));  // nothing copied yet
    QVERIFY(f.session->copy(f.kit("home")));
    QVERIFY(f.session->hasCopied());
    // The failed copy leaves the earlier one in place: the paste below still brings home's collar.
    QVERIFY(!f.session->copy(f.kit("empty")));

    f.groups.reset();  // cancelled
    QVERIFY(!f.session->paste({f.kit("away")}));
    QCOMPARE(f.tree.read("GDB/Club/away/config.txt"), kAway);

    // Only the group that collar belongs to is chosen, so away's collar goes from 4 to 2 while its
    // other line stays and home's colour is not brought along.
    f.groups = std::vector<kitconfig::SettingsGroup>{findKey("collar")->group};
    const SessionResult r = f.session->paste({f.kit("away")});
    QVERIFY2(r, qPrintable(r.text));
    QCOMPARE(f.tree.read("GDB/Club/away/config.txt"), QByteArray(kAway).replace("collar = 4", "collar = 2"));
    // The cancelled paste was logged too, so the question for this one is the last.
    QVERIFY2(f.asked.back().contains("+collar = 2"), qPrintable(f.asked.back()));
}

void SessionTest::restorePutsBackTheVersionChosen()
{
    Fixture f;
    f.session->select(f.kit("home"));
    f.set("collar", "7");
    // This save is what puts the original bytes into the history; without it there would be no
    // version to restore.
    QVERIFY(f.session->save(f.kit("home")));
    const QByteArray saved = f.tree.read("GDB/Club/home/config.txt");

    f.version.reset();  // the user cancels
    SessionResult r = f.session->restore(f.kit("home"));
    QVERIFY(!r);
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), saved);

    // The choice is made by the version's own number, not by its place in the list. The single
    // save left one version, so the front one holds the original bytes.
    f.version = kitconfig::history::versionsOf(f.tree.path("history"), f.tree.path("GDB/Club/home")).front().number;
    r = f.session->restore(f.kit("home"));
    QVERIFY2(r, qPrintable(r.text));
    QVERIFY(r.text.startsWith("Restored version "));
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), kHome);

    // Away was never written in this test, so it has no versions and restore fails before any
    // choice matters.
    const SessionResult none = f.session->restore(f.kit("away"));
    QVERIFY(!none);
    QVERIFY(none.text.startsWith("No earlier versions kept for "));
}

void SessionTest::restoreRunPutsBackEveryKit()
{
    Fixture f;
    f.session->selectKits({f.kit("home"), f.kit("away")});
    QVERIFY(f.session->saveGroup({{findKey("collar"), "9"}}));
    // The run is read from away's version alone, yet restoring it must bring back home as well:
    // both kits saved by one saveGroup share a run.
    const auto versions = kitconfig::history::versionsOf(f.tree.path("history"), f.tree.path("GDB/Club/away"));
    QCOMPARE(versions.size(), std::size_t(1));
    QStringList folders;
    // The folders put back are returned through the second argument, one for each kit.
    const SessionResult r = f.session->restoreRun(versions.front().run, &folders);
    QVERIFY2(r, qPrintable(r.text));
    QCOMPARE(r.text, QString("Restored 2 kits"));
    QCOMPARE(folders.size(), 2);
    QCOMPARE(f.tree.read("GDB/Club/home/config.txt"), kHome);
    QCOMPARE(f.tree.read("GDB/Club/away/config.txt"), kAway);
    QVERIFY(f.asked.back().startsWith("run: Put back the 2 kits"));
}

QTEST_GUILESS_MAIN(SessionTest)
#include "test_session.moc"
