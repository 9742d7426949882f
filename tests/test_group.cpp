// Several kits at once in the editor: what the panel shows for them, the
// save that writes the changed rows to every kit (all or nothing, one run
// in the history), copying settings between kits, and putting a run back.

#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>

#include "tests/editorfixture.h"
#include "widgets/foldermodel.h"
#include "kitconfig/kitgroup.h"
#include "editor/mainwindow.h"

namespace {

// Three kits of one team: different collars, the same name.y, front
// numbers on in two of them and off in the third.
const QByteArray kP1 = "shirt.model = 12\r\ncollar = 3\r\nname.y = 4\r\nshirt.color1 = C01C28\r\nfront.number.enable = 1\r\n";
const QByteArray kP2 = "shirt.model = 12\r\ncollar = 7\r\nname.y = 4\r\nshirt.color1 = 1A5FB4\r\nfront.number.enable = 1\r\n";
const QByteArray kG1 = "shirt.model = 12\r\ncollar = 7\r\nname.y = 4\r\nshirt.color1 = 26A269\r\nfront.number.enable = 0\r\n";

struct Team {
    explicit Team(EditorFixture& f) : f(f)
    {
        f.data.write("GDB/team/p1/config.txt", kP1);
        f.data.write("GDB/team/p2/config.txt", kP2);
        f.data.write("GDB/team/g1/config.txt", kG1);
        f.data.write("GDB/team/notes/readme.txt", "not a kit");
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    }
    QString kit(const char* name) const { return f.data.qpath(QStringLiteral("GDB/team/") + name); }

    // Shows a folder's row in the tree and clicks it with `modifiers`, as
    // the user does.
    void click(const QString& folder, Qt::KeyboardModifiers modifiers = {})
    {
        widgets::FolderTree* tree = f.window().tree();
        QModelIndex index;
        QTRY_VERIFY((index = tree->folderModel()->indexOf(folder)).isValid());
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(index).center());
    }
    // All three kits, by Ctrl+click.
    void selectAll()
    {
        click(kit("p1"));
        click(kit("p2"), Qt::ControlModifier);
        click(kit("g1"), Qt::ControlModifier);
        QCOMPARE(f.window().groupKits().size(), std::size_t(3));
    }
    QByteArray config(const char* name) const { return f.data.read(QStringLiteral("GDB/team/%1/config.txt").arg(name)); }

    // What loomwright-kits writes for the same kit and the same assignment.
    QByteArray toolWrites(const QByteArray& before, const QString& assignment)
    {
        f.data.write("tool/k/config.txt", before);
        QProcess p;
        p.start(QStringLiteral(LOOMWRIGHT_BUILD_DIR "/loomwright-kits"), {"set", assignment, "--", f.data.qpath("tool/k")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) return "tool failed: " + p.readAllStandardError();
        return f.data.read("tool/k/config.txt");
    }
    // Runs the tool with the editor's history store.
    QByteArray tool(const QStringList& args, int* status = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", f.app.qpath("data"));
        env.insert("LOCALAPPDATA", f.app.qpath("data"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LOOMWRIGHT_BUILD_DIR "/loomwright-kits"), args);
        p.waitForFinished(30000);
        if (status) *status = p.exitCode();
        return p.readAllStandardOutput() + p.readAllStandardError();
    }

    EditorFixture& f;
};

// The lines of `after` that are not in `before`.
QList<QByteArray> newLines(const QByteArray& before, const QByteArray& after)
{
    const QList<QByteArray> old = before.split('\n');
    QList<QByteArray> out;
    for (const QByteArray& l : after.split('\n'))
        if (!old.contains(l)) out << l.trimmed();
    return out;
}

}  // namespace

class GroupTest : public QObject {
    Q_OBJECT
private slots:
    void panelShowsWhatTheKitsShare();
    void differingStatesAreDrawn();
    void unreadableKitLeavesTheSharedRows();
    void plainClickGoesBackToOneKit();
    void keyboardSelectsSeveral();
    void saveWritesTheChangedRowToEveryKit();
    void oneKitThatCannotBeWrittenStopsAll_data();
    void oneKitThatCannotBeWrittenStopsAll();
    void kitChangedOnDiskIsAskedAbout();
    void selectKitsBelowLeavesOutOtherFolders();
    void pasteOfOneGroupChangesOnlyItsLines();
    void pasteLeavesOutWhatTheSourceDoesNotSet();
    void saveAsksBeforeNewFilesAndWholeRewrites_data();
    void saveAsksBeforeNewFilesAndWholeRewrites();
    void runIsRestoredFromTheTree();
};

void GroupTest::panelShowsWhatTheKitsShare()
{
    EditorFixture f;
    Team team(f);
    team.selectAll();
    // Shared rows show their value; differing ones "—" with the values
    // and how many kits hold each.
    QCOMPARE(f.list(1)->value(), QString("12"));
    QCOMPARE(f.list(19)->value(), QString("4"));
    QVERIFY(!f.panel().isDiffering(*kitconfig::findKey("name.y")));
    QCOMPARE(f.list(8)->value(), QString());
    QCOMPARE(f.list(8)->placeholderText(), QString("—"));
    QVERIFY(f.list(8)->toolTip().contains("7 — 2 kits"));
    QVERIFY(f.list(8)->toolTip().contains("3 — 1 kit"));
    QCOMPARE(f.colourField(1)->text(), QString());
    QCOMPARE(f.colourField(1)->placeholderText(), QString("—"));
    // The front number switches differ: both boxes of the group partial,
    // their lists open for a value.
    QVERIFY(f.box(15)->isPartial());
    QVERIFY(f.box(16)->isPartial());
    QVERIFY(f.list(15)->isEnabled());
    QVERIFY(f.list(16)->isEnabled());
    QVERIFY(!f.box(19)->isPartial());
    QVERIFY(!f.window().isModified());
    QVERIFY(f.window().statusText().contains("3 kits selected"));
    // Another set of kits: nothing counts as changed.
    team.click(team.kit("p1"), Qt::ControlModifier);
    QCOMPARE(f.window().groupKits().size(), std::size_t(2));
    QCOMPARE(f.list(8)->value(), QString("7"));
    QVERIFY(!f.window().isModified());
    for (const kitconfig::KeyInfo& key : kitconfig::keyTable()) QVERIFY2(!f.panel().isRowChanged(key), key.key.data());
    // From a kit with its front numbers off, joined by one with them on:
    // every list of the group opens.
    team.click(team.kit("g1"));
    QVERIFY(!f.list(15)->isEnabled() && !f.list(16)->isEnabled());
    team.click(team.kit("p1"), Qt::ControlModifier);
    QVERIFY(f.box(16)->isPartial());
    QVERIFY(f.list(15)->isEnabled());
    QVERIFY(f.list(16)->isEnabled());
}

void GroupTest::differingStatesAreDrawn()
{
    // A differing list and colour field draw their "—"; a partial switch
    // draws neither ticked nor empty.
    EditorFixture f;
    Team team(f);
    team.selectAll();
    const QImage differingList = f.list(8)->grab().toImage();
    const QImage differingColour = f.colourField(1)->grab().toImage();
    const QImage partial = f.box(15)->grab().toImage();
    team.click(team.kit("p1"));
    f.list(8)->setValue(QString());
    f.colourField(1)->setText(QString());
    QVERIFY(f.list(8)->placeholderText().isEmpty());
    QVERIFY(differingList != f.list(8)->grab().toImage());
    QVERIFY(differingColour != f.colourField(1)->grab().toImage());
    f.box(15)->setValue(1);
    const QImage ticked = f.box(15)->grab().toImage();
    f.box(15)->setValue(0);
    const QImage empty = f.box(15)->grab().toImage();
    QVERIFY(partial != ticked);
    QVERIFY(partial != empty);
}

void GroupTest::unreadableKitLeavesTheSharedRows()
{
    // A fourth kit whose config.txt cannot be read (a folder in its place):
    // the rows show what the three readable kits share, and Save is off.
    EditorFixture f;
    f.data.write("GDB/team/x1/kit.png", "x");
    QVERIFY(QDir().mkpath(f.data.qpath("GDB/team/x1/config.txt")));
    Team team(f);
    team.selectAll();
    team.click(team.kit("x1"), Qt::ControlModifier);
    QCOMPARE(f.window().groupKits().size(), std::size_t(4));
    QCOMPARE(f.list(1)->value(), QString("12"));
    QCOMPARE(f.list(19)->value(), QString("4"));
    QVERIFY(!f.panel().isDiffering(*kitconfig::findKey("name.y")));
    QVERIFY(f.panel().isDiffering(*kitconfig::findKey("collar")));
    QVERIFY2(!f.list(8)->toolTip().contains("(empty)"), qPrintable(f.list(8)->toolTip()));
    QVERIFY2(f.window().statusText().contains("config.txt of 1 kit cannot be read: Save is off"), qPrintable(f.window().statusText()));
    QVERIFY(!f.window().saveButton()->isEnabled());
}

void GroupTest::plainClickGoesBackToOneKit()
{
    EditorFixture f;
    Team team(f);
    team.selectAll();
    f.list(19)->setValue("9");
    QVERIFY(f.panel().isRowChanged(*kitconfig::findKey("name.y")));
    team.click(team.kit("p2"));
    QVERIFY(!f.window().isGroup());
    QCOMPARE(f.list(8)->value(), QString("7"));
    QCOMPARE(f.list(8)->placeholderText(), QString());
    QCOMPARE(f.colourField(1)->text(), QString("1A5FB4"));
    QVERIFY(!f.box(15)->isPartial());
    QVERIFY(!f.panel().isRowChanged(*kitconfig::findKey("name.y")));
    QVERIFY(!f.panel().labelOf(*kitconfig::findKey("name.y"))->text().startsWith(QStringLiteral("•")));
    QCOMPARE(team.config("p2"), kP2);  // nothing was written
}

void GroupTest::keyboardSelectsSeveral()
{
    // In the tree's order the team's folders are g1, notes, p1, p2.
    EditorFixture f;
    Team team(f);
    team.click(team.kit("p1"));
    widgets::FolderTree* tree = f.window().tree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(f.window().isGroup());
    QCOMPARE(tree->selectedFolderPaths(), (QStringList{team.kit("p1"), team.kit("p2")}));
    QCOMPARE(f.window().groupKits().size(), std::size_t(2));
    // Ctrl+Up moves without selecting; Ctrl+Space adds the row.
    QTest::keyClick(tree, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(f.window().groupKits().size(), std::size_t(3));
    QTest::keyClick(tree, Qt::Key_Down);
    QVERIFY(!f.window().isGroup());
    QCOMPARE(tree->selectedFolderPaths(), QStringList{f.data.qpath("GDB/team/notes")});
}

void GroupTest::saveWritesTheChangedRowToEveryKit()
{
    EditorFixture f;
    Team team(f);
    team.selectAll();
    EditorFixture::pick(f.list(19), "9");
    QVERIFY(f.window().isModified());
    QVERIFY(f.panel().isRowChanged(*kitconfig::findKey("name.y")));
    QVERIFY(!f.panel().isRowChanged(*kitconfig::findKey("collar")));
    QVERIFY(f.panel().labelOf(*kitconfig::findKey("name.y"))->text().startsWith(QStringLiteral("•")));
    QVERIFY(f.window().saveChanged());
    QVERIFY(f.groupWriteOffers.isEmpty());  // every kit edited in place: nothing to ask
    QCOMPARE(f.window().statusText().section(QStringLiteral(" · "), 0, 0), QString("Saved 3 kits"));
    QCOMPARE(team.config("p1"), QByteArray(kP1).replace("name.y = 4", "name.y = 9"));
    // Each kit byte for byte as the tool's set writes it: its own collar,
    // colour and switches kept, the differing rows never written.
    QCOMPARE(team.config("p1"), team.toolWrites(kP1, "name.y=9"));
    QCOMPARE(team.config("p2"), team.toolWrites(kP2, "name.y=9"));
    QCOMPARE(team.config("g1"), team.toolWrites(kG1, "name.y=9"));
    QVERIFY(team.config("g1").contains("\r\nfront.number.enable = 0\r\n"));
    QVERIFY(team.config("p1").contains("\r\ncollar = 3\r\n"));
    // After the save the kits are read again: name.y is shared now.
    QVERIFY(!f.window().isModified());
    QCOMPARE(f.list(19)->value(), QString("9"));
    // One run in the history, put back by the tool.
    const QByteArray listing = team.tool({"history", "--all"});
    const int at = listing.indexOf("run ");
    QVERIFY2(at >= 0, listing.constData());
    const QByteArray id = listing.mid(at + 4).split(' ').front();
    QVERIFY2(listing.contains("3 kits  editor save of 3 kits"), listing.constData());
    int status = -1;
    const QByteArray undone = team.tool({"undo", "--run", QString::fromLatin1(id)}, &status);
    QVERIFY2(status == 0, undone.constData());
    QCOMPARE(team.config("p1"), kP1);
    QCOMPARE(team.config("p2"), kP2);
    QCOMPARE(team.config("g1"), kG1);
}

void GroupTest::oneKitThatCannotBeWrittenStopsAll_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("cause");
    QTest::newRow("busy") << "busy" << "g1: busy: another program is saving it";
    QTest::newRow("config.txt a FIFO") << "fifo" << "g1: config.txt cannot be read: not a regular file";
    QTest::newRow("folder now a link") << "link" << "g1:";
}

void GroupTest::oneKitThatCannotBeWrittenStopsAll()
{
    QFETCH(QString, trouble);
    QFETCH(QString, cause);
    EditorFixture f;
    Team team(f);
    team.selectAll();
    EditorFixture::pick(f.list(19), "9");
    std::unique_ptr<kitconfig::KitTransaction> held;
    if (trouble == "busy") {
        held = std::make_unique<kitconfig::KitTransaction>();
        QVERIFY(held->open(team.kit("g1").toStdString()));
        QVERIFY(held->lock(0));
    } else if (trouble == "fifo") {
        QFile::remove(team.kit("g1") + "/config.txt");
        QVERIFY_FIFO(QFile::encodeName(team.kit("g1") + "/config.txt").constData());
    } else {
        f.data.write("elsewhere/g1/config.txt", kG1);
        QVERIFY(QDir(team.kit("g1")).removeRecursively());
        QVERIFY_SYMLINK(QFile::encodeName(f.data.qpath("elsewhere/g1")).constData(), QFile::encodeName(team.kit("g1")).constData());
    }
    QVERIFY(!f.window().saveChanged());
    QVERIFY2(f.window().statusText().startsWith(QStringLiteral("Not saved: ")), qPrintable(f.window().statusText()));
    QVERIFY2(f.window().statusText().contains(cause), qPrintable(f.window().statusText()));
    QCOMPARE(team.config("p1"), kP1);
    QCOMPARE(team.config("p2"), kP2);
    if (trouble != "fifo") QCOMPARE(f.data.read(trouble == "link" ? "elsewhere/g1/config.txt" : "GDB/team/g1/config.txt"), kG1);
    QVERIFY(team.tool({"history", "--all"}).isEmpty());
}

void GroupTest::kitChangedOnDiskIsAskedAbout()
{
    EditorFixture f;
    Team team(f);
    team.selectAll();
    EditorFixture::pick(f.list(19), "9");
    const QByteArray changed = kP2 + "collar = 9\r\n";
    f.data.write("GDB/team/p2/config.txt", changed);
    f.overwriteAnswer = false;
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.overwriteQuestions.size(), 1);
    QVERIFY(f.overwriteQuestions.front().contains("team/p2") || f.overwriteQuestions.front().contains("team\\p2"));
    QCOMPARE(team.config("p1"), kP1);
    QCOMPARE(team.config("p2"), changed);
    // Said yes: the change on disk stays, but for the row written.
    f.overwriteAnswer = true;
    QVERIFY(f.window().saveChanged());
    QCOMPARE(team.config("p2"), team.toolWrites(changed, "name.y=9"));
}

void GroupTest::selectKitsBelowLeavesOutOtherFolders()
{
    EditorFixture f;
    Team team(f);
    team.click(f.data.qpath("GDB/team"));
    QMenu* menu = f.window().folderMenu(f.data.qpath("GDB/team"));
    QAction* below = menu->findChild<QAction*>("SelectKitsBelow");
    QVERIFY(below);
    below->trigger();
    delete menu;
    QCOMPARE(f.window().groupKits().size(), std::size_t(3));
    QVERIFY(f.window().statusText().contains("3 kits selected"));
    f.list(8)->setValue("20");
    QVERIFY(f.window().saveChanged());
    for (const char* k : {"p1", "p2", "g1"}) QVERIFY(team.config(k).contains("\r\ncollar = 20\r\n"));
    QCOMPARE(f.data.entries("GDB/team/notes"), QStringList{"readme.txt"});
}

void GroupTest::pasteOfOneGroupChangesOnlyItsLines()
{
    EditorFixture f;
    Team team(f);
    QVERIFY(f.window().copySettings(team.kit("p1")));
    team.click(team.kit("p2"));
    team.click(team.kit("g1"), Qt::ControlModifier);
    f.pasteGroups = std::vector<kitconfig::SettingsGroup>{kitconfig::SettingsGroup::Colours};
    QMenu* menu = f.window().folderMenu(team.kit("g1"));
    QAction* paste = menu->findChild<QAction*>("PasteSettings");
    QVERIFY(paste && paste->isEnabled());
    paste->trigger();
    delete menu;
    QVERIFY(f.pasteOffer);
    QCOMPARE(f.pasteOffer->targets, 2);
    // The difference shown first is the one written.
    QVERIFY2(f.pastePreview.contains("+shirt.color1 = C01C28"), qPrintable(f.pastePreview));
    QVERIFY(!f.pastePreview.contains("\n+collar") && !f.pastePreview.contains("\n-collar"));
    // Each kit named relative to the GDB shown, as the status strip names it.
    const QString g1 = QDir::toNativeSeparators(QDir(f.window().tree()->rootFolderPath()).relativeFilePath(team.kit("g1")));
    QVERIFY2(f.pastePreview.contains("--- a/" + g1 + "/config.txt\n"), qPrintable(f.pastePreview));
    QVERIFY(!f.pastePreview.contains(f.window().tree()->rootFolderPath()));
    QCOMPARE(team.config("p1"), kP1);
    for (const auto& [name, before] : {std::pair{"p2", kP2}, std::pair{"g1", kG1}}) {
        const QList<QByteArray> added = newLines(team.toolWrites(before, "name.y=4"), team.config(name));
        QCOMPARE(added, QList<QByteArray>{"shirt.color1 = C01C28"});
    }
}

void GroupTest::pasteLeavesOutWhatTheSourceDoesNotSet()
{
    // p1 sets no sleeve: pasting its sleeves and models into a kit with
    // sleeves of its own keeps them, and the dialog says why.
    EditorFixture f;
    Team team(f);
    const QByteArray sleeves = "# riverside\r\nshirt.model = 40\r\nsleeve.right.short.x = 5\r\nsleeve.left.long.y = 7\r\n";
    f.data.write("GDB/team/r1/config.txt", sleeves);
    QVERIFY(f.window().copySettings(team.kit("p1")));
    f.pasteGroups = std::vector<kitconfig::SettingsGroup>{kitconfig::SettingsGroup::Sleeves, kitconfig::SettingsGroup::Models};
    QVERIFY(f.window().pasteSettings({team.kit("r1")}));
    QVERIFY2(f.pastePreview.contains("sleeve.right.short.x: not set in ") && f.pastePreview.contains("short.model: not set in "),
             qPrintable(f.pastePreview));
    QVERIFY(!f.pastePreview.contains("collar: not set"));
    // Only the models p1 sets, each on its own line; the sleeves as they were.
    QCOMPARE(team.config("r1"), QByteArray("# riverside\r\nshirt.model = 12\r\ncollar = 3\r\nsleeve.right.short.x = 5\r\nsleeve.left.long.y = 7\r\n"));
    // Sleeves alone: nothing to paste, nothing written.
    f.pasteGroups = std::vector<kitconfig::SettingsGroup>{kitconfig::SettingsGroup::Sleeves};
    f.data.write("GDB/team/r1/config.txt", sleeves);
    QVERIFY(!f.window().pasteSettings({team.kit("r1")}));
    QVERIFY2(f.window().statusText().contains("sets none of the keys of those groups"), qPrintable(f.window().statusText()));
    QCOMPARE(team.config("r1"), sleeves);
}

void GroupTest::saveAsksBeforeNewFilesAndWholeRewrites_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("picture");  // p3, a folder with only its picture, is among the kits
    QTest::newRow("cancel") << int(editor::GroupWriteAnswer::Cancel) << true;
    QTest::newRow("leave them out") << int(editor::GroupWriteAnswer::LeaveOutCreated) << true;
    QTest::newRow("create") << int(editor::GroupWriteAnswer::Write) << true;
    QTest::newRow("a whole rewrite alone is asked about too") << int(editor::GroupWriteAnswer::Cancel) << false;
}

void GroupTest::saveAsksBeforeNewFilesAndWholeRewrites()
{
    // Besides the three kits: p3 has only its picture, and h1 names its
    // collar in a comment first, so it can only be written whole.
    QFETCH(int, answer);
    QFETCH(bool, picture);
    EditorFixture f;
    Team team(f);
    const QByteArray h1 = "# collar: red\r\ncollar = 7\r\n";
    if (picture) f.data.write("GDB/team/p3/kit.png", "x");
    f.data.write("GDB/team/h1/config.txt", h1);
    QVERIFY(f.window().selectKitsBelow(f.data.qpath("GDB/team")));
    QCOMPARE(f.window().groupKits().size(), std::size_t(picture ? 5 : 4));
    f.list(8)->setValue("20");
    f.groupWriteAnswer = editor::GroupWriteAnswer(answer);
    // While the question is open another program removes g1's file: the
    // save, not asked to create it, makes none.
    if (answer == int(editor::GroupWriteAnswer::Write)) f.onGroupWrite = [&] { QVERIFY(QFile::remove(team.kit("g1") + "/config.txt")); };
    const bool saved = f.window().saveChanged();
    QCOMPARE(saved, answer != int(editor::GroupWriteAnswer::Cancel));
    QCOMPARE(f.groupWriteOffers.size(), 1);
    const editor::GroupWriteOffer& offer = f.groupWriteOffers.front();
    QCOMPARE(offer.created.size(), picture ? 1 : 0);
    QCOMPARE(offer.fromTemplate.size(), 1);
    QVERIFY2(offer.fromTemplate.front().contains("h1: line 1: 'collar' occurs first inside other text"), qPrintable(offer.fromTemplate.front()));
    // The preview shows both kits' whole change, and no other kit's.
    if (picture) {
        QVERIFY(offer.created.front().endsWith("p3"));
        QVERIFY2(offer.preview.contains("p3/config.txt\n@@ -0,0 +1,1 @@\n+collar = 20\r\n"), qPrintable(offer.preview.right(300)));
    }
    QVERIFY(offer.preview.contains("h1/config.txt") && offer.preview.contains("-# collar: red"));
    QVERIFY(!offer.preview.contains("p1/config.txt"));
    if (answer == int(editor::GroupWriteAnswer::Cancel)) {
        QCOMPARE(f.window().statusText().section(QStringLiteral(" · "), 0, 0), QString("Not saved: cancelled"));
        QCOMPARE(team.config("p1"), kP1);
        QCOMPARE(team.config("h1"), h1);
        if (picture) QCOMPARE(f.data.entries("GDB/team/p3"), QStringList{"kit.png"});
        return;
    }
    QCOMPARE(team.config("p1"), QByteArray(kP1).replace("collar = 3", "collar = 20"));
    QVERIFY(team.config("h1").startsWith("\r\n# Kit configuration") && team.config("h1").contains("\r\ncollar = 20\r\n"));
    if (answer == int(editor::GroupWriteAnswer::LeaveOutCreated)) {
        QCOMPARE(f.data.entries("GDB/team/p3"), QStringList{"kit.png"});
        QVERIFY2(f.window().statusText().startsWith("Saved 4 kits · 1 folder without config.txt left out"), qPrintable(f.window().statusText()));
    } else {
        QCOMPARE(team.config("p3"), QByteArray("collar = 20\r\n"));
        QVERIFY2(f.window().statusText().startsWith("Saved 5 kits"), qPrintable(f.window().statusText()));
        QCOMPARE(f.data.entries("GDB/team/g1"), QStringList());
    }
}

void GroupTest::runIsRestoredFromTheTree()
{
    EditorFixture f;
    Team team(f);
    team.selectAll();
    EditorFixture::pick(f.list(19), "9");
    QVERIFY(f.window().saveChanged());
    team.click(team.kit("p2"));
    QMenu* menu = f.window().folderMenu(team.kit("p2"));
    QAction* run = menu->findChild<QAction*>("RestoreRun1");
    QVERIFY(run);
    QVERIFY2(run->text().contains("all 3 kits"), qPrintable(run->text()));
    f.runAnswer = false;
    run->trigger();
    QCOMPARE(f.runQuestions.size(), 1);
    QVERIFY(team.config("p1").contains("\r\nname.y = 9\r\n"));
    f.runAnswer = true;
    run->trigger();
    delete menu;
    QCOMPARE(team.config("p1"), kP1);
    QCOMPARE(team.config("p2"), kP2);
    QCOMPARE(team.config("g1"), kG1);
    QCOMPARE(f.list(8)->value(), QString("7"));  // p2 read again
}

QTEST_MAIN(GroupTest)
#include "test_group.moc"
