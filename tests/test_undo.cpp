// Undo and redo of the panel's edits in the window: one change at a time
// across lists, switches and colours, for one kit and for a team; the
// changed-row marks and "Modified" follow; Revert to Saved; a new list
// after a save or another kit.

#include <QAction>
#include <QLineEdit>
#include <QtTest>

#include "editor/edithistory.h"
#include "editor/kitpanel.h"
#include "tests/editorfixture.h"

namespace {

const QByteArray kKit = "shirt.model = 12\r\ncollar = 7\r\nname.y = 3\r\nshirt.color1 = C01C28\r\nback.number.enable = 1\r\n";

// The event loop turns between two things the user does, as it does
// between two clicks: each is a change of its own.
void turn() { QCoreApplication::processEvents(); }

void undoKeys(QWidget* focus) { QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier); }
void redoKeys(QWidget* focus) { QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void historySteps_data();
    void historySteps();
    void undoAndRedoAcrossRows();
    void teamEditMarksFollow();
    void revertAndNewLists();
};

void UndoTest::historySteps_data()
{
    // A list of panel states recorded in turn ("collar=5" sets a value,
    // "box9=0" a box, "undo"/"redo"); `undos`: how many undos are left.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("undos");
    QTest::addColumn<int>("redos");
    QTest::newRow("two changes") << QStringList{"collar=5", "name.y=4"} << 2 << 0;
    QTest::newRow("typing one colour is one change") << QStringList{"shirt.color1=0", "shirt.color1=00", "shirt.color1=00F"} << 1 << 0;
    QTest::newRow("another colour is another change") << QStringList{"shirt.color1=0", "shirt.color2=1"} << 2 << 0;
    QTest::newRow("a colour after a list") << QStringList{"collar=5", "shirt.color1=0", "shirt.color1=00"} << 2 << 0;
    QTest::newRow("the same colour after an undo is a new change")
        << QStringList{"shirt.color1=0", "shirt.color1=00", "undo", "shirt.color1=1"} << 1 << 0;
    QTest::newRow("undo then redo") << QStringList{"collar=5", "name.y=4", "undo", "undo", "redo"} << 1 << 1;
    QTest::newRow("a change after undo drops the redo") << QStringList{"collar=5", "name.y=4", "undo", "collar=6"} << 2 << 0;
    QTest::newRow("no change is no step") << QStringList{"collar=5", "collar=5"} << 1 << 0;
    QTest::newRow("a box") << QStringList{"box9=1", "box9=0"} << 2 << 0;
    QTest::newRow("a box, then a colour typed") << QStringList{"box9=1", "shirt.color1=0", "shirt.color1=00"} << 2 << 0;
    QTest::newRow("undo past the start stays there") << QStringList{"collar=5", "undo", "undo"} << 0 << 1;
    // "name=value+": merged into the change before, as a switch's group
    // follows its click.
    QTest::newRow("a merged change joins the one before") << QStringList{"collar=5", "name.y=4+"} << 1 << 0;
    QTest::newRow("a merge back to the start is no change") << QStringList{"collar=5", "collar=+"} << 0 << 0;
}

void UndoTest::historySteps()
{
    QFETCH(QStringList, steps);
    QFETCH(int, undos);
    QFETCH(int, redos);
    editor::EditHistory h;
    editor::PanelState now;
    h.reset(now);
    for (const QString& step : steps) {
        if (step == "undo") now = h.undo();
        else if (step == "redo") now = h.redo();
        else {
            const bool merge = step.endsWith(u'+');
            const QString name = step.section(u'=', 0, 0), value = step.section(u'=', 1).remove(u'+');
            if (name.startsWith("box")) now.boxes[std::size_t(name.mid(3).toInt())] = value.toInt();
            else now.values[kitconfig::keyIndex(*kitconfig::findKey(name.toStdString()))] = value.toStdString();
            h.record(now, merge);
        }
    }
    int u = 0, r = 0;
    editor::EditHistory back = h;
    while (back.canUndo()) back.undo(), ++u;
    QCOMPARE(back.undo(), h.base());  // the very start is the base
    while (h.canRedo()) h.redo(), ++r;
    QCOMPARE(u, undos);
    QCOMPARE(r, redos);
}

void UndoTest::undoAndRedoAcrossRows()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKit);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    editor::MainWindow& w = f.window();
    QVERIFY(!w.undoAction()->isEnabled() && !w.redoAction()->isEnabled() && !w.revertAction()->isEnabled());
    // A list, a colour typed, a group of switches.
    EditorFixture::pick(f.list(8), "44");
    turn();
    QLineEdit* colour = f.colourField(1);
    colour->setFocus();
    colour->selectAll();
    for (const char* c : {"0", "0", "F", "F", "0", "0"}) {
        QTest::keyClicks(colour, c);
        turn();
    }
    QTest::mouseClick(f.box(12), Qt::LeftButton);
    turn();
    QCOMPARE(f.box(12)->value(), 0);
    QCOMPARE(f.box(13)->value(), 0);  // the group moved together
    QVERIFY(w.isModified() && w.undoAction()->isEnabled() && !w.redoAction()->isEnabled());
    // Ctrl+Z in the colour field: the window's undo, one change at a time.
    undoKeys(colour);
    QCOMPARE(f.box(12)->value(), 1);
    QCOMPARE(f.box(13)->value(), 1);
    QVERIFY(f.list(12)->isEnabled());
    QCOMPARE(colour->text(), QString("00FF00"));
    undoKeys(colour);
    QCOMPARE(colour->text(), QString("C01C28"));  // the whole typing at once
    QCOMPARE(f.list(8)->value(), QString("44"));
    QVERIFY(w.isModified());
    undoKeys(colour);
    QCOMPARE(f.list(8)->value(), QString("7"));
    QVERIFY(!w.isModified());  // back as read
    QVERIFY(!w.undoAction()->isEnabled() && w.redoAction()->isEnabled());
    undoKeys(colour);  // nothing more: the field keeps its text
    QCOMPARE(colour->text(), QString("C01C28"));
    // Redo, from the menu's key and its action.
    redoKeys(colour);
    QCOMPARE(f.list(8)->value(), QString("44"));
    QVERIFY(w.isModified());
    w.redoAction()->trigger();
    QCOMPARE(colour->text(), QString("00FF00"));
    // A new change drops what could be redone.
    EditorFixture::pick(f.list(1), "20");
    turn();
    QVERIFY(!w.redoAction()->isEnabled());
    // Saving writes what is shown and starts a new list.
    QVERIFY(w.saveChanged());
    QVERIFY(!w.undoAction()->isEnabled() && !w.revertAction()->isEnabled());
    QVERIFY(f.data.read("GDB/a/config.txt").contains("\r\ncollar = 44\r\n"));
    QVERIFY(f.data.read("GDB/a/config.txt").contains("shirt.color1 = 00FF00"));
    // Ctrl+Z in the find field is the field's own.
    QLineEdit* find = w.findField();
    find->setFocus();
    QTest::keyClicks(find, "ab");
    QTest::keyClick(find, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(find->text() != "ab");
    QCOMPARE(f.list(1)->value(), QString("20"));
}

void UndoTest::teamEditMarksFollow()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKit);
    f.data.write("GDB/b/config.txt", QByteArray(kKit).replace("collar = 7", "collar = 9").replace("back.number.enable = 1", "back.number.enable = 0"));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
    editor::MainWindow& w = f.window();
    QVERIFY(w.tree()->selectFolders({f.data.qpath("GDB/a"), f.data.qpath("GDB/b")}, f.data.qpath("GDB/b")));
    QTRY_VERIFY(w.isGroup());
    const kitconfig::KeyInfo& collar = *kitconfig::findKey("collar");
    const kitconfig::KeyInfo& name = *kitconfig::findKey("name.y");
    QVERIFY(w.panel()->isDiffering(collar));
    EditorFixture::pick(w.panel()->listOf(collar), "5");
    turn();
    EditorFixture::pick(w.panel()->listOf(name), "6");
    turn();
    QVERIFY(w.panel()->isRowChanged(collar) && w.panel()->isRowChanged(name));
    w.undoAction()->trigger();
    QVERIFY(w.panel()->isRowChanged(collar) && !w.panel()->isRowChanged(name));
    w.undoAction()->trigger();
    QVERIFY(!w.panel()->isRowChanged(collar));
    QCOMPARE(f.list(8)->value(), QString());  // the kits differ again
    QVERIFY(!w.isModified());
    w.redoAction()->trigger();
    QVERIFY(w.panel()->isRowChanged(collar) && w.isModified());
    // Kits that differ on a switch: its group's boxes show a partial state
    // with their lists open; a click sets them, and undo brings the partial
    // state back, the lists open again.
    QVERIFY(f.box(12)->isPartial());
    QTest::mouseClick(f.box(12), Qt::LeftButton);
    turn();
    QVERIFY(!f.box(12)->isPartial());
    if (f.box(12)->value() == 1) {  // checked: unchecked once more, the lists locked
        QTest::mouseClick(f.box(12), Qt::LeftButton);
        turn();
    }
    QVERIFY(!f.list(12)->isEnabled());
    w.undoAction()->trigger();
    if (!f.box(12)->isPartial()) w.undoAction()->trigger();
    QVERIFY(f.box(12)->isPartial() && f.box(13)->isPartial());
    QVERIFY(f.list(12)->isEnabled() && f.list(13)->isEnabled());
    // Only the rows changed are written, each kit in place.
    QVERIFY(w.saveChanged());
    QTRY_VERIFY(f.data.read("GDB/b/config.txt").contains("collar = 5\r\n"));
    QCOMPARE(f.data.read("GDB/a/config.txt"), QByteArray(kKit).replace("collar = 7", "collar = 5"));
    QVERIFY(f.data.read("GDB/b/config.txt").contains("back.number.enable = 0"));  // the switch left as each kit had it
}

void UndoTest::revertAndNewLists()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKit);
    f.data.write("GDB/b/config.txt", kKit);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    editor::MainWindow& w = f.window();
    EditorFixture::pick(f.list(8), "44");
    turn();
    EditorFixture::pick(f.list(1), "20");
    turn();
    QVERIFY(w.revertAction()->isEnabled());
    w.revertAction()->trigger();
    QCOMPARE(f.list(8)->value(), QString("7"));
    QCOMPARE(f.list(1)->value(), QString("12"));
    QVERIFY(!w.isModified() && !w.revertAction()->isEnabled());
    // The revert is a change of its own: undone, the edits come back.
    w.undoAction()->trigger();
    QCOMPARE(f.list(8)->value(), QString("44"));
    QCOMPARE(f.list(1)->value(), QString("20"));
    QVERIFY(w.isModified());
    QCOMPARE(f.data.read("GDB/a/config.txt"), kKit);  // nothing written
    // Another kit: a new list (the edits asked about and discarded).
    f.leaveAnswer = editor::UnsavedAnswer::Discard;
    QVERIFY(f.select(f.data.qpath("GDB/b")));
    QVERIFY(!w.undoAction()->isEnabled() && !w.redoAction()->isEnabled() && !w.revertAction()->isEnabled());
    // Named for assistive technology, as every menu item.
    for (QAction* a : {w.undoAction(), w.redoAction(), w.revertAction()}) QVERIFY(!a->text().isEmpty());
}

QTEST_MAIN(UndoTest)
#include "test_undo.moc"
