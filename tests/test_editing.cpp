// The editing behaviours on the real window: the enable switches and their
// groups, the colour pickers, the back-number glyph and the panel scrolling.

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "editor/colour.h"
#include "editor/switches.h"
#include <QProcess>
#include <QRegularExpression>

#include "tests/editorfixture.h"

using editor::colourToHex;

// Drives the editor window through an EditorFixture built afresh in each test, with real clicks,
// keys and wheel events or direct calls, and then reads back widget values, grabbed pixels, status
// texts and files on disk. Qt Test runs each private slot as a test; a slot named like another
// plus _data runs first and fills the table whose rows the other one fetches. No state passes
// between tests, since the window and its temporary folders live in the local fixture. Within a
// test the order matters: files are written before the tree gets its root, a kit is selected
// before its values are read, and the panel is enabled by hand where no kit is selected.
class EditingTest : public QObject {
    Q_OBJECT
private slots:
    void groupClickSetsMembersInOrder();
    void groupClicks_data();
    void groupClicks();
    void partialGroupOpensEveryList_data();
    void partialGroupOpensEveryList();
    void disabledBoxesStayDisabled();
    void groupsSurviveSelectionAndDisabledListsAreSaved();
    void switchesFollowTheFile_data();
    void switchesFollowTheFile();
    void colourFieldsShowTheirColour_data();
    void colourFieldsShowTheirColour();
    void colorToHex_data();
    void colorToHex();
    void pickedColourGoesToItsFieldOnly();
    void loadingAKitNeverMovesAPicker();
    void glyphPosition_data();
    void glyphPosition();
    void glyphSize_data();
    void glyphSize();
    void glyphSameSizeTwiceStays();
    void glyphStepsChain();
    void otherListsLeaveGlyphAlone();
    void scrolling_data();
    void scrolling();
    void wheelScrollsThePanel();
    void openListShowsHighlightedEntry_data();
    void openListShowsHighlightedEntry();
    void focusedFieldsAreMarked();
    void tabRunsDownTheRowsAndScrollsThemIntoView();
    void glyphFollowsLoadedKit_data();
    void glyphFollowsLoadedKit();
    void glyphOfAKitDoesNotDependOnTheOneBefore();
    void scrollBarArrowsStepByOne();
    void statusStripSaysWhatHappened();
    void ctrlSSaves();
    void longListsOpenAsAScrollingList();
    void statusStripKeepsWhatMatters_data();
    void statusStripKeepsWhatMatters();
};

// All four boxes append to one shared list, so the sequence across the boxes is compared and not
// only their final states. A box set twice, or set before its turn, would change the list.
void EditingTest::groupClickSetsMembersInOrder()
{
    EditorFixture f;
    QList<int> order;
    for (int n : {19, 23, 24, 25})
        connect(f.box(n), &QCheckBox::toggled, [&order, n] { order << n; });
    // Qt ignores click() on a disabled button, and a child counts as disabled while its parent is.
    // No kit is selected here, so the test enables the panel itself.
    f.window().panel()->setEnabled(true);
    f.box(24)->click();
    // The click itself, then the group's members in setting order (24
    // already holds the value and is not set again).
    QCOMPARE(order, (QList<int>{24, 19, 23, 25}));
}

// Every row relies on all twelve boxes starting checked. In the first row the click on 9 turns 9,
// 10 and 11 off, and the click on 10 then brings all three back, so any member can switch its
// whole group.
void EditingTest::groupClicks_data()
{
    QTest::addColumn<QList<int>>("uncheckFirst");  // boxes clicked off before the test click
    QTest::addColumn<int>("click");
    QTest::addColumn<QList<int>>("checked");       // boxes checked afterwards (of all 12 group boxes)
    const QList<int> all{9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25};
    QList<int> allButName = all;
    // The four groups are 9 to 11, 12 to 14, 15 and 16, and 19 with 23 to 25. Taking one group out
    // of the full list gives the boxes expected to remain checked once it is off.
    for (int n : {19, 23, 24, 25}) allButName.removeAll(n);
    QList<int> allButFront = all;
    for (int n : {15, 16}) allButFront.removeAll(n);
    QTest::newRow("check CheckBox10 in an unchecked group") << QList<int>{9} << 10 << all;
    QTest::newRow("uncheck CheckBox25") << QList<int>{} << 25 << allButName;
    QTest::newRow("CheckBox16 leaves other groups") << QList<int>{} << 16 << allButFront;
    QTest::newRow("check name group back") << QList<int>{23} << 19 << all;
}

void EditingTest::groupClicks()
{
    QFETCH(QList<int>, uncheckFirst);
    QFETCH(int, click);
    QFETCH(QList<int>, checked);
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    for (int n : uncheckFirst) f.box(n)->click();
    // A mouse click at a given point passes through the widget's own event handling, which click()
    // skips. The preparation above only needs the state, so it uses click().
    QTest::mouseClick(f.box(click), Qt::LeftButton, {}, QPoint(8, 12));
    for (int n : {9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25}) {
        // All twelve boxes are checked after each click, so a click that leaks into a neighbouring
        // group fails as surely as one that misses a member of its own.
        QCOMPARE(f.box(n)->value(), checked.contains(n) ? 1 : 0);
        // Every list of a group is enabled exactly when its group is checked.
        QCOMPARE(f.list(n)->isEnabled(), checked.contains(n));
    }
}

void EditingTest::partialGroupOpensEveryList_data()
{
    QTest::addColumn<QList<int>>("group");  // its first box first
    QTest::newRow("short number") << QList<int>{9, 10, 11};
    QTest::newRow("back number") << QList<int>{12, 13, 14};
    QTest::newRow("front number") << QList<int>{15, 16};
    QTest::newRow("name") << QList<int>{19, 23, 24, 25};
}

void EditingTest::partialGroupOpensEveryList()
{
    // Kits that differ on a group's switch: every box of the group partial,
    // and every list of it open, though the group was off before; the other
    // groups stay as they were.
    QFETCH(QList<int>, group);
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    // One click on the first box of each group takes the whole group off. The loop after it proves
    // that all twelve lists are closed, so an open list further down can only come from the
    // partial state.
    for (int n : {9, 12, 15, 19}) f.box(n)->click();  // every group off
    for (int n : {9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25}) QVERIFY(!f.list(n)->isEnabled());
    auto* switches = f.window().panel()->findChild<editor::EnableSwitches*>();
    QVERIFY(switches);
    // The group is named by the number of its first box, which is why the data rows must keep that
    // box in front.
    switches->setGroupPartial(group.front());
    for (int n : {9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25}) {
        // The two checks belong together: a partial box opens its list although it is not plainly
        // on, while the other groups must be neither partial nor open.
        QCOMPARE(f.box(n)->isPartial(), group.contains(n));
        QCOMPARE(f.list(n)->isEnabled(), group.contains(n));
    }
}

// These switches are disabled on their own account, so enabling the panel around them does not
// wake them. They stay at 1 and their lists stay open, which means these settings cannot be
// switched off from the window.
void EditingTest::disabledBoxesStayDisabled()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    for (int n : {1, 2, 8, 17, 18, 21, 26, 27, 28, 29, 30, 31, 32, 33}) {
        QVERIFY(!f.box(n)->isEnabled());
        // Qt does not deliver mouse input to a disabled widget, so the click must leave the value
        // at 1.
        QTest::mouseClick(f.box(n), Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(f.box(n)->value(), 1);
        QVERIFY(f.list(n)->isEnabled());
    }
}

void EditingTest::colourFieldsShowTheirColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // the colour the swatch shows, "" for none
    QTest::newRow("six digits") << "C01C28" << "#c01c28";
    QTest::newRow("lower case") << "1e5000" << "#1e5000";
    QTest::newRow("short") << "C01C2" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not hexadecimal") << "GG1C28" << "";
    // The sign rows have six characters, so a check of the length alone would accept them, and so
    // would a number parser that allows a leading sign. Each character has to be a hexadecimal
    // digit.
    QTest::newRow("a sign before five digits") << "+12345" << "";
    QTest::newRow("a minus before five digits") << "-00001" << "";
}

void EditingTest::colourFieldsShowTheirColour()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    EditorFixture f;
    f.data.write("GDB/k/config.txt", "collar = 1\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    f.window().show();
    // The text is set after the kit has loaded, because loading fills the colour fields and would
    // overwrite it.
    QLineEdit* field = f.colourField(1);
    field->setText(text);
    const QImage image = field->grab().toImage();
    // Only the right half is scanned, where the swatch sits. At least 20 pixels must match the
    // colour exactly, so a few stray pixels from text or the frame cannot pass for a swatch.
    int matching = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            if (!shown.isEmpty() && image.pixelColor(x, y) == QColor(shown)) ++matching;
    if (shown.isEmpty()) {
        // No swatch: nothing but the field's own look on its right half.
        const QList<QAction*> actions = field->actions();
        // The swatch is an action inside the line edit. An action may exist while hidden, so
        // visibility is tested and not an empty list.
        QVERIFY(std::none_of(actions.begin(), actions.end(), [](QAction* a) { return a->isVisible(); }));
    } else {
        QVERIFY2(matching >= 20, qPrintable(QString::number(matching)));
    }
    // The chooser opens at the field's colour (at the picker's own when the
    // field names none).
    f.pickedColour.reset();
    // With no picked colour the fixture's chooser acts as cancelled, so this click only records
    // the colour the chooser was opened with.
    f.child<widgets::ColourPicker>("ColorPicker1")->click();
    QCOMPARE(f.chooserStart, shown.isEmpty() ? QColor(Qt::white) : QColor(shown));
}

void EditingTest::switchesFollowTheFile_data()
{
    // What the kit's file says of front.number.enable, and the box before
    // the kit is selected -> the box after, and what a save with no edit
    // writes.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("configFile");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("file says 0, box ticked") << QByteArray("front.number.enable = 0\r\n") << true << 1 << 0;
    QTest::newRow("file says 0, box not ticked") << QByteArray("front.number.enable = 0\r\n") << true << 0 << 0;
    // The blank before the line end must not turn the value into something other than 0.
    QTest::newRow("file says 0 with a blank after it") << QByteArray("front.number.enable = 0 \r\n") << true << 1 << 0;
    QTest::newRow("file says 1, box not ticked") << QByteArray("front.number.enable = 1\r\n") << true << 0 << 1;
    // A config.txt without the key counts as 1 and overrides the box, whereas in the next two rows
    // there is no config.txt and the box keeps whatever it had.
    QTest::newRow("file says nothing, box not ticked") << QByteArray() << true << 0 << 1;
    QTest::newRow("no config.txt, box not ticked") << QByteArray() << false << 0 << 0;
    QTest::newRow("no config.txt, box ticked") << QByteArray() << false << 1 << 1;
}

void EditingTest::switchesFollowTheFile()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, configFile);
    QFETCH(int, before);
    QFETCH(int, after);
    EditorFixture f;
    // A first kit is needed to bring the box into its starting state. Its file does not name the
    // switch, so the box is changed by a click only where the row asks for another value.
    f.data.write("GDB/first/config.txt", "collar = 3\r\n");
    if (configFile) f.data.write("GDB/k/config.txt", "collar = 5\r\n" + line);
    else f.data.write("GDB/k/kit.png", "x");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/first")));
    if (f.box(15)->value() != before) f.box(15)->click();
    QCOMPARE(f.box(15)->value(), before);
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    QCOMPARE(f.box(15)->value(), after);
    QCOMPARE(f.box(16)->value(), after);  // the whole group
    QCOMPARE(f.list(15)->isEnabled(), after == 1);
    // Taking the switch from the file, or keeping it from the kit before, is not an edit. The
    // click made while the first kit was selected must not count against this one either.
    QVERIFY(!f.window().isModified());
    QVERIFY(f.window().saveChanged());
    // The line breaks on both sides make this match one whole line, so neither a longer key ending
    // in the same words nor a value such as 10 can satisfy it.
    QVERIFY(f.data.read("GDB/k/config.txt").contains("\r\nfront.number.enable = " + QByteArray::number(after) + "\r\n"));
    if (configFile) {
        // The tool reads the file the same way.
        f.data.write("GDB/t/config.txt", "collar = 5\r\n" + line);
        QProcess p;
        // Collar is already 5, so the command changes no setting. The rewritten file therefore
        // shows how the tool itself read the switch line, and the window and the tool must agree
        // on it.
        p.start(QStringLiteral(LOOMWRIGHT_BUILD_DIR "/loomwright-kits"), {"set", "--rewrite", "collar=5", "--", f.data.qpath("GDB/t")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(f.data.read("GDB/t/config.txt").contains("\r\nfront.number.enable = " + QByteArray::number(after) + "\r\n"));
        // And check finds nothing wrong with the switch.
        f.data.write("GDB/c/config.txt", "collar = 5\r\n" + line);
        QProcess check;
        check.start(QStringLiteral(LOOMWRIGHT_BUILD_DIR "/loomwright-kits"), {"check", "-q", f.data.qpath("GDB/c")});
        QVERIFY(check.waitForFinished(30000));
        const QByteArray found = check.readAllStandardOutput();
        // Only a finding that names this switch fails the test. The file lacks most keys, so other
        // findings are expected and ignored.
        QVERIFY2(!found.contains("front.number.enable"), found.constData());
    }
}

// Follows two groups from kit a, through a folder that is no kit, to a kit without a config.txt.
// What kit d saves is therefore what the window carried over from a: name.enable 0 and name.y 4.
void EditingTest::groupsSurviveSelectionAndDisabledListsAreSaved()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "name.y = 4\r\nback.number.y = 2\r\n");
    f.data.write("GDB/b/config.txt", "name.y = 9\r\n");
    // This folder has neither config.txt nor kit.png, so selecting it tests that passing through
    // such a folder resets nothing.
    f.data.write("GDB/c/none.txt", "");
    f.data.write("GDB/d/kit.png", "x");  // a kit without config.txt
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    f.box(24)->click();   // name group off
    f.box(13)->click();   // back number group off
    f.box(14)->click();   // and on again through another member
    f.select(f.data.qpath("GDB/c"));
    f.select(f.data.qpath("GDB/d"));  // no file to say otherwise: the boxes stay
    for (int n : {19, 23, 24, 25}) {
        QCOMPARE(f.box(n)->value(), 0);
        QVERIFY(!f.list(n)->isEnabled());
    }
    QCOMPARE(f.list(19)->value(), QString("4"));  // a disabled list is still filled
    QVERIFY(f.window().saveChanged());
    const QByteArray saved = f.data.read("GDB/d/config.txt");
    // The disabled group is written with its switch at 0 and its values intact, so switching it on
    // again later brings the old values back.
    QVERIFY(saved.contains("\r\nname.enable = 0\r\n"));
    QVERIFY(saved.contains("\r\nname.y = 4\r\n"));
    QVERIFY(saved.contains("\r\nback.number.enable = 1\r\n"));
    QVERIFY(saved.contains("\r\nfront.number.enable = 1\r\n"));
    QVERIFY(saved.contains("\r\nshort.number.enable = 1\r\n"));
}

// Red sits in the lowest byte of the number and blue in the third, while the text puts red first.
// 0xA0B0C splits into 0C, 0B and 0A from the low end and gives 0C0B0A, each byte padded to two
// digits.
void EditingTest::colorToHex_data()
{
    QTest::addColumn<qint64>("colour");
    QTest::addColumn<QString>("hex");
    QTest::newRow("black") << qint64(0) << "000000";
    QTest::newRow("red") << qint64(0xFF) << "FF0000";
    QTest::newRow("green") << qint64(0xFF00) << "00FF00";
    QTest::newRow("blue") << qint64(0xFF0000) << "0000FF";
    QTest::newRow("A0B0C") << qint64(0xA0B0C) << "0C0B0A";
    QTest::newRow("white") << qint64(0xFFFFFF) << "FFFFFF";
    // The top byte is dropped and not looked up as a system colour: the low three bytes 0F, 00 and
    // 00 give 0F0000.
    QTest::newRow("system colour 8000000F") << qint64(0x8000000F) << "0F0000";
    QTest::newRow("high byte set") << qint64(0x01123456) << "563412";
}

void EditingTest::colorToHex()
{
    QFETCH(qint64, colour);
    QFETCH(QString, hex);
    // The column is 64 bits wide because 0x8000000F does not fit a signed 32-bit number. Going
    // through the unsigned type keeps the bits, so the function receives -2147483633.
    QCOMPARE(colourToHex(static_cast<qint32>(static_cast<quint32>(colour))), hex);
}

void EditingTest::pickedColourGoesToItsFieldOnly()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    // Each field gets its own text first, so a write to the wrong field shows up and can be told
    // from an empty field.
    for (int n = 1; n <= 7; ++n) f.colourField(n)->setText(QStringLiteral("typed%1").arg(n));
    f.pickedColour = QColor(255, 0, 0);
    QTest::mouseClick(f.child<QWidget>("ColorPicker3"), Qt::LeftButton);
    QCOMPARE(f.colourField(3)->text(), QString("FF0000"));
    for (int n : {1, 2, 4, 5, 6, 7}) QCOMPARE(f.colourField(n)->text(), QStringLiteral("typed%1").arg(n));
    // Picking the same colour again writes the same text again.
    f.colourField(3)->setText("#ff0000");
    // The picker already holds this colour. Were the field written only when the picker's colour
    // changes, it would keep the typed #ff0000.
    QTest::mouseClick(f.child<QWidget>("ColorPicker3"), Qt::LeftButton);
    QCOMPARE(f.colourField(3)->text(), QString("FF0000"));
    // A cancelled dialog changes nothing.
    f.pickedColour.reset();
    f.colourField(3)->setText("keep");
    QTest::mouseClick(f.child<QWidget>("ColorPicker3"), Qt::LeftButton);
    QCOMPARE(f.colourField(3)->text(), QString("keep"));
}

void EditingTest::loadingAKitNeverMovesAPicker()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "team.color1 = 00FF00\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    auto* picker = f.child<widgets::ColourPicker>("ColorPicker6");
    // The colour is read before the kit is selected. Field 6 belongs to the same number and does
    // change, so an unchanged picker shows that the link runs from picker to field only.
    const qint32 before = picker->colour();
    f.select(f.data.qpath("GDB/a"));
    QCOMPARE(f.colourField(6)->text(), QString("00FF00"));
    QCOMPARE(picker->colour(), before);
    // Typing by hand is the other way a field changes, and it must not move the picker either.
    QTest::keyClicks(f.colourField(6), "12");
    QCOMPARE(picker->colour(), before);
}

// The top edge in twips is 1080 - 110 * pick. For 15 that is 1080 - 1650 = -570, so the glyph may
// start above its parent's upper edge.
void EditingTest::glyphPosition_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<double>("top");
    QTest::newRow("0") << "0" << 1080.0;
    QTest::newRow("1") << "1" << 970.0;
    QTest::newRow("15") << "15" << -570.0;
}

void EditingTest::glyphPosition()
{
    QFETCH(QString, pick);
    QFETCH(double, top);
    EditorFixture f;
    widgets::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    // The pick goes through the fixture as a user's choice would. Setting the list's value alone
    // does not move the glyph.
    EditorFixture::pick(f.list(12), pick);
    QCOMPARE(g->topTw(), float(top));
    // A position step changes the top edge only; left, width and height must keep their starting
    // values.
    QCOMPARE(g->leftTw(), 7085.0f);
    QCOMPARE(g->widthTw(), 720.0f);
    QCOMPARE(g->heightTw(), 1320.0f);
    // A pixel is 15 twips and the result is rounded: 970 / 15 = 64.67 becomes 65.
    QCOMPARE(g->y(), qRound(top / 15));
    QCOMPARE(g->opacity(), 0);  // moved while invisible
    // The window is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the glyph would appear together with its window.
    QVERIFY(g->isVisibleTo(&f.window()));
}

// The height is 100 times the pick, or 60 for a pick of 0, and the width keeps the ratio 720 to
// 1320. The centre stays at 7445, 1740: for 13 the height is 1300, the top 1740 - 650 = 1090, and
// the left 7445 - 354 = 7091, since 709 halves to 354 as an integer.
void EditingTest::glyphSize_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("13 after start") << "13" << 7091.0 << 1090.0 << 709.0909 << 1300.0;
    QTest::newRow("0 gives 60") << "0" << 7429.0 << 1710.0 << 32.7273 << 60.0;
    QTest::newRow("15") << "15" << 7036.0 << 990.0 << 818.1818 << 1500.0;
}

void EditingTest::glyphSize()
{
    QFETCH(QString, pick);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);
    EditorFixture f;
    widgets::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(13), pick);
    QCOMPARE(g->leftTw(), float(left));
    QCOMPARE(g->topTw(), float(top));
    // The width is not a whole number of twips, so it gets a tolerance, while the other three
    // values are whole and compared as they are.
    QVERIFY(qAbs(g->widthTw() - width) < 0.01);
    QCOMPARE(g->heightTw(), float(height));
    // Each of the four numbers is rounded to pixels by itself. For 13 the widget is 47 by 87
    // pixels at 473, 73.
    QCOMPARE(g->geometry(), QRect(qRound(left / 15), qRound(top / 15), qRound(width / 15), qRound(height / 15)));
}

// Each size step works out the centre from the glyph's current place, so a rounding error could
// creep in with every pick. Here 7091 plus half of 709, cut to 354, gives 7445 again and the
// second pick lands on the same spot.
void EditingTest::glyphSameSizeTwiceStays()
{
    EditorFixture f;
    widgets::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(13), "13");
    const QRectF first(g->leftTw(), g->topTw(), g->widthTw(), g->heightTw());
    EditorFixture::pick(f.list(13), "13");
    QCOMPARE(g->leftTw(), 7091.0f);  // whole-number centre, halved as integers
    QVERIFY(qAbs(g->leftTw() - first.left()) <= 1.0f);
    QVERIFY(qAbs(g->topTw() - first.top()) <= 1.0f);
    QVERIFY(qAbs(g->widthTw() - first.width()) < 0.01);
    QCOMPARE(g->heightTw(), float(first.height()));
}

void EditingTest::glyphStepsChain()
{
    // A size step scales about the centre a position step left; a position
    // step then sets the top edge again by its own rule.
    EditorFixture f;
    widgets::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(12), "10");   // top 1080 - 1100 = -20
    QCOMPARE(g->topTw(), -20.0f);
    EditorFixture::pick(f.list(13), "5");    // centre y = -20 + 660 = 640
    // The height is 5 * 100 and the top follows from the centre: 640 - 250 = 390.
    QCOMPARE(g->heightTw(), 500.0f);
    QCOMPARE(g->topTw(), 390.0f);
    EditorFixture::pick(f.list(12), "0");
    QCOMPARE(g->topTw(), 1080.0f);
    // The position rule ignores the height, so the smaller glyph keeps its 500 twips and its top
    // still goes to 1080.
    QCOMPARE(g->heightTw(), 500.0f);
    // An empty Back Number Y puts the top at 0.
    f.list(12)->setValue("");
    // Setting a value from code raises no signal, so the signal is sent by hand to run the step
    // with the list empty.
    emit f.list(12)->picked();
    QCOMPARE(g->topTw(), 0.0f);
    // An empty Back Number Size is set to "0" first.
    f.list(13)->setValue("");
    emit f.list(13)->picked();
    // The step writes the 0 back into the list, so the list and the glyph agree, and 0 then gives
    // the smallest height of 60.
    QCOMPARE(f.list(13)->value(), QString("0"));
    QCOMPARE(g->heightTw(), 60.0f);
}

void EditingTest::otherListsLeaveGlyphAlone()
{
    EditorFixture f;
    // The folder has no kit.png. With a picture beside the same kind of file the glyph does follow
    // the kit, as glyphFollowsLoadedKit checks.
    f.data.write("GDB/a/config.txt", "back.number.y = 15\r\nback.number.size = 3\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    widgets::AlphaImage* g = f.window().glyph();
    const QRect before = g->geometry();
    f.select(f.data.qpath("GDB/a"));  // values set by the program raise nothing
    EditorFixture::pick(f.list(27), "4");
    // List 14 shares a group with the position and size lists 12 and 13, yet it has no part in
    // placing the glyph.
    EditorFixture::pick(f.list(14), "4");
    QCOMPARE(g->geometry(), before);
}

// One step moves the panel up by 138 twips. At 4 that is 552 / 15 = 36.8 pixels, where rounding
// gives 37 and truncating would give 36; the step of 1 gives 9 either way.
void EditingTest::scrolling_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("topPixels");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << -9;
    QTest::newRow("4 rounds, not truncates") << 4 << -37;  // -552 twips = -36.8 px
    QTest::newRow("40") << 40 << -368;
    QTest::newRow("100") << 100 << -920;  // -13800 twips
}

void EditingTest::scrolling()
{
    QFETCH(int, value);
    QFETCH(int, topPixels);
    EditorFixture f;
    QScrollBar* bar = f.child<QScrollBar>("ScrollBar1");
    // The bar's range is pinned because the rows depend on it: a smaller maximum would clamp the
    // value 100 and move the panel less than 920 pixels.
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->pageStep(), 40);
    bar->setValue(value);
    QCOMPARE(f.child<QGroupBox>("GroupBox2")->y(), topPixels);
}

void EditingTest::wheelScrollsThePanel()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    f.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    QScrollBar* bar = f.child<QScrollBar>("ScrollBar1");
    widgets::DropDownList* list = f.list(2);
    list->setValue("5");
    const QPoint at = list->rect().center();
    // A delta of -120 is one notch of a common wheel, turned down. The event goes straight to the
    // list, so the bar moves only if the list hands it on.
    QWheelEvent down(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    // How far one notch scrolls is left open, because Qt takes the number of lines from a setting
    // of the application.
    QVERIFY(bar->value() > 0);
    QCOMPARE(list->value(), QString("5"));  // the wheel never turns a list
    QWheelEvent up(at, list->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // The notch back is sent to a label, so scrolling has to work over plain text as well as over
    // a list.
    QApplication::sendEvent(f.child<QWidget>("Label4"), &up);
    QCOMPARE(bar->value(), 0);
}


namespace {

// How far apart two colours are, channel by channel.
int distance(QRgb a, QRgb b)
{
    // The largest of the three differences counts, not their sum. Colours 200, 50, 50 and 180, 60,
    // 50 are 20 apart.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The colour most pixels of a rectangle of an image have.
QRgb dominant(const QImage& img, const QRect& r)
{
    // The alpha byte is masked off before counting, so pixels differing only in alpha fall
    // together. The colour returned has alpha 0, which does not matter to distance() because it
    // reads only red, green and blue.
    QHash<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++count[img.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    // Starting below zero lets the first colour win at once. An empty rectangle leaves the result
    // at 0, and on a tie the winner depends on the order of the hash.
    int most = -1;
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return best;
}

// Pixels of a rectangle that stand out clearly from its background.
int markPixels(const QImage& img, const QRect& r)
{
    // The background is taken to be the commonest colour, which holds as long as text covers less
    // of the row than the space around it. The helper thus needs no knowledge of the highlight
    // colour in use.
    const QRgb bg = dominant(img, r);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (distance(img.pixel(x, y), bg) > 100) ++n;
    return n;
}

// Keyboard focus exists only in the active window, so tests that read hasFocus(), the focus widget
// or the result of a key call this first.
void showActive(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The rows show just after the window's first paint.
    QGroupBox* rows = w.findChild<QGroupBox*>("GroupBox2");
    // Waiting here keeps the callers from measuring or grabbing rows that are not yet on screen.
    QTRY_VERIFY(rows->isVisible());
}

}  // namespace

// Mouse and keyboard are separate rows because a style can paint a hovered entry and a current
// entry differently.
void EditingTest::openListShowsHighlightedEntry_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("shirt model, mouse") << 1 << false;
    QTest::newRow("collar, keyboard") << 8 << true;
    QTest::newRow("sleeve, keyboard") << 33 << true;
}

void EditingTest::openListShowsHighlightedEntry()
{
    // The entry under the cursor in an open list is readable: its row holds
    // text in a colour clearly apart from the row's background.
    QFETCH(int, list);
    QFETCH(bool, keyboard);
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    showActive(f.window());
    widgets::DropDownList* l = f.list(list);
    l->setFocus();
    l->showPopup();
    QAbstractItemView* view = l->view();
    // The popup may need some turns of the event loop to appear, and its rows have no reliable
    // place before that.
    QTRY_VERIFY(view->isVisible());
    const QModelIndex entry = view->model()->index(3, 0);
    if (keyboard) {
        // Starting one row above the target makes the Down key itself do the highlighting of row
        // 3.
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Down);
    } else {
        QTest::mouseMove(view->viewport(), view->visualRect(entry).center());
        // The pointer lies over the entry and the entry is also made current, so the row check
        // below does not depend on hovering alone to move the current entry.
        view->setCurrentIndex(entry);
    }
    QCOMPARE(view->currentIndex().row(), 3);
    QApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage();
    // The row is cut to the grabbed image, since a row at the edge of the view may reach past it.
    // The height check that follows keeps an empty cut from being measured.
    const QRect row = view->visualRect(entry).intersected(shot.rect());
    QVERIFY(row.height() > 4);
    // Text in nearly the same colour as the highlight would leave few or no pixels more than 100
    // apart from the background.
    QVERIFY2(markPixels(shot, row) >= 6, "the highlighted entry shows no text");
    // The other entries stay readable too.
    QVERIFY(markPixels(shot, view->visualRect(view->model()->index(1, 0)).intersected(shot.rect())) >= 6);
    l->hidePopup();
}

void EditingTest::focusedFieldsAreMarked()
{
    // A focused list, colour field, switch or button looks clearly unlike
    // the same one without focus.
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    // No kit has been edited, and a disabled button cannot take focus, so the button is enabled by
    // hand.
    f.window().saveButton()->setEnabled(true);
    showActive(f.window());
    widgets::SwitchBox* box = nullptr;
    for (widgets::SwitchBox* b : f.window().panel()->findChildren<widgets::SwitchBox*>())
        if (b->isEnabled() && !box) box = b;
    QList<QWidget*> widgets{f.list(8), f.colourField(1), box, f.child<QWidget>("ColorPicker1"), f.window().saveButton()};
    for (QWidget* w : widgets) {
        QVERIFY(w);
        // Focus is parked in the tree before each first picture. Otherwise the window's initial
        // focus could already mark the widget, and the two pictures would be alike.
        f.window().tree()->setFocus();
        QApplication::processEvents();
        const QImage before = w->grab().toImage();
        // Many styles draw a focus frame only when focus came from the keyboard, so the reason is
        // given as Tab.
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY2(w->hasFocus(), qPrintable(w->objectName()));
        const QImage after = w->grab().toImage();
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (distance(before.pixel(x, y), after.pixel(x, y)) > 60) ++changed;
        // At least 10 pixels must differ by more than 60, so a slight change of shade does not
        // count as a mark.
        QVERIFY2(changed >= 10, qPrintable(w->objectName()));
    }
}

// Walks the panel with Tab from the first row to row 33 and checks at each stop that the row
// number never falls and that the focused widget is fully in view. It then walks back with
// Shift+Tab.
void EditingTest::tabRunsDownTheRowsAndScrollsThemIntoView()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    showActive(f.window());
    QScrollBar* bar = f.child<QScrollBar>("ScrollBar1");
    QGroupBox* viewport = f.child<QGroupBox>("GroupBox1");
    QGroupBox* rows = f.child<QGroupBox>("GroupBox2");
    f.list(1)->setFocus(Qt::TabFocusReason);
    int lastRow = 0, steps = 0, reachedBottom = 0;
    // The limit of 80 ends the walk if focus gets stuck on one widget. The loop otherwise ends
    // when focus leaves the rows or wraps round to an earlier row after 33.
    while (steps++ < 80) {
        QWidget* w = QApplication::focusWidget();
        if (!w || !rows->isAncestorOf(w)) break;
        // Several widgets share a row number, such as a switch and its list, so the test below
        // allows equal numbers and rejects only a smaller one.
        const int row = w->property("windowRow").toInt();
        if (row < lastRow && lastRow == 33) break;  // round again
        QVERIFY2(row >= lastRow, qPrintable(w->objectName() + QString(" after row %1").arg(lastRow)));  // top to bottom
        lastRow = row;
        // Fully inside the viewport, the panel's top on the 138-twip rule.
        const QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(w->objectName() + QString(" at value %1").arg(bar->value())));
        // Scrolling for the focus has to go through the bar and not move the panel directly, or
        // bar and panel would disagree. At value 80 the panel stands at -11040 twips, which is
        // -736 pixels.
        QCOMPARE(rows->y(), widgets::twipsToPixels(-138.0 * bar->value()));
        reachedBottom = std::max(reachedBottom, bar->value());
        QTest::keyClick(w, Qt::Key_Tab);
    }
    QCOMPARE(lastRow, 33);
    // Reaching row 33 must have pushed the bar almost to its end; otherwise the last rows were
    // never scrolled to.
    QVERIFY(reachedBottom > 80);
    // Back to the top with Shift+Tab.
    QWidget* w = f.list(33);
    w->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 80 && w && w != f.list(1); ++i) {
        QTest::keyClick(w, Qt::Key_Tab, Qt::ShiftModifier);
        // The focus widget is fetched after each key, so the next key goes to the new holder. If
        // nothing has focus the loop stops, and the comparison below fails.
        w = QApplication::focusWidget();
    }
    QCOMPARE(w, static_cast<QWidget*>(f.list(1)));
    QVERIFY(viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size())));
    QVERIFY(bar->value() <= 2);  // scrolled only as far as the row needs
}

// Loading places the glyph as a position step followed by a size step, starting from the original
// height of 1320. For y 4 and size 9 the top is first 640, the centre 640 + 660 = 1300, and the
// final top 1300 - 450 = 850.
void EditingTest::glyphFollowsLoadedKit_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QRectF>("glyph");  // left, top, width, height in twips
    QTest::newRow("y 4, size 9") << QByteArray("back.number.y = 4\r\nback.number.size = 9\r\n") << QRectF(7200, 850, 490.909, 900);
    QTest::newRow("y 15, size 0") << QByteArray("back.number.y = 15\r\nback.number.size = 0\r\n") << QRectF(7429, 60, 32.727, 60);
    // An empty position counts as top 0, so the centre is 660 and the top 660 - 450 = 210.
    QTest::newRow("empty y, size 9") << QByteArray("back.number.size = 9\r\n") << QRectF(7200, 210, 490.909, 900);
    // A missing size is drawn as if it were 0, with a height of 60 around the centre 1740.
    QTest::newRow("y 0, no size") << QByteArray("back.number.y = 0\r\n") << QRectF(7429, 1710, 32.727, 60);
}

void EditingTest::glyphFollowsLoadedKit()
{
    QFETCH(QByteArray, config);
    QFETCH(QRectF, glyph);
    EditorFixture f;
    f.data.write("GDB/k/config.txt", config);
    f.data.write("GDB/k/kit.png", pngOfColour(8, 8, Qt::red));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    widgets::AlphaImage* g = f.window().glyph();
    QCOMPARE(g->leftTw(), float(glyph.left()));
    QCOMPARE(g->topTw(), float(glyph.top()));
    QVERIFY(qAbs(g->widthTw() - glyph.width()) < 0.01);
    QCOMPARE(g->heightTw(), float(glyph.height()));
    // The glyph becomes opaque once a kit with a picture is loaded; without a kit it stays at 0,
    // as glyphPosition checks.
    QCOMPARE(g->opacity(), 100);
    // The expected size is the single digit after the equals sign. Without the key the list stays
    // empty: unlike a pick, loading does not write a 0 into it.
    QCOMPARE(f.list(13)->value(), config.contains("size") ? QString(config.mid(config.indexOf("size = ") + 7, 1)) : QString());
}

// Places kit b's glyph once from a fresh window, and once after kit a and a pick have moved and
// shrunk it. The two agree only if loading starts from the fixed starting size and not from the
// glyph's current one.
void EditingTest::glyphOfAKitDoesNotDependOnTheOneBefore()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "back.number.y = 15\r\nback.number.size = 0\r\n");
    f.data.write("GDB/a/kit.png", pngOfColour(8, 8, Qt::red));
    f.data.write("GDB/b/config.txt", "back.number.y = 4\r\nback.number.size = 9\r\n");
    f.data.write("GDB/b/kit.png", pngOfColour(8, 8, Qt::blue));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    widgets::AlphaImage* g = f.window().glyph();
    auto place = [g] { return QRectF(g->leftTw(), g->topTw(), g->widthTw(), g->heightTw()); };
    QVERIFY(f.select(f.data.qpath("GDB/b")));
    const QRectF alone = place();
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    EditorFixture::pick(f.list(13), "2");  // a user's pick runs its step as before
    QVERIFY(f.select(f.data.qpath("GDB/b")));
    QCOMPARE(place(), alone);
}

void EditingTest::scrollBarArrowsStepByOne()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    showActive(f.window());
    QScrollBar* bar = f.child<QScrollBar>("ScrollBar1");
    // The scroll bar's own method for filling this option is protected, so the test copies the
    // range, value and steps itself. The style needs them to work out where the arrows are.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    const QRect down = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar);
    const QRect up = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar);
    // A style that draws no arrows, or very thin ones, fails here and not later with a click that
    // hits the groove.
    QVERIFY(down.height() >= 10 && up.height() >= 10);
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    QCOMPARE(bar->value(), 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    // The second click down brings the bar to 2 and the click up takes it back to 1, so both
    // arrows are tested away from the ends of the range.
    QTest::mouseClick(bar, Qt::LeftButton, {}, up.center());
    QCOMPARE(bar->value(), 1);
}

// Takes one kit through loading, an edit, undoing it by hand, a save and a failed save, and checks
// the strip after each. The file names only collar out of 33 keys, hence 32 missing, and its 99 is
// the one line read differently.
void EditingTest::statusStripSaysWhatHappened()
{
    EditorFixture f;
    f.data.write("GDB/k/config.txt", "collar = 99\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QLabel* label = f.child<QLabel>("StatusLabel");
    QVERIFY(label);
    // In the middle segment, between the dividers at 840 and 6960 twips.
    QVERIFY(label->x() >= widgets::twipsToPixels(840) && label->x() + label->width() <= widgets::twipsToPixels(6960));
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    // The reference is kept on purpose: the checks further down read the window's current text
    // through it, so it has to refer to the window's own string and not to a copy.
    const QString& status = f.window().statusText();
    // The folder relative to the GDB folder; what the tool's check finds,
    // counted by kind, each in the tooltip with its line.
    QVERIFY2(status.startsWith("k · "), qPrintable(status));
    QVERIFY2(status.contains("32 keys missing, kept from the kit before · 1 line read differently"), qPrintable(status));
    QVERIFY2(label->toolTip().contains("line 1: value '99' of 'collar' is read as '9'"), qPrintable(label->toolTip()));
    QVERIFY2(label->toolTip().contains("'shirt.model' is missing"), qPrintable(label->toolTip()));
    // A missing key has no place in the file, so its finding must not be shown with a made-up line
    // number of 0.
    QVERIFY2(!label->toolTip().contains("line 0"), qPrintable(label->toolTip()));
    QVERIFY(!f.window().isModified());
    EditorFixture::pick(f.list(8), "12");
    QVERIFY(f.window().isModified());
    QVERIFY2(status.startsWith("Modified · k"), qPrintable(status));
    EditorFixture::pick(f.list(8), "9");  // back to what was read
    // Modified is judged against the value the window read, which is 9, and not against the 99
    // written in the file or the mere fact that a list was touched.
    QVERIFY(!f.window().isModified());
    EditorFixture::pick(f.list(8), "12");
    QVERIFY(f.window().saveChanged());
    // The pattern is anchored at both ends, so after a save nothing may follow the kit's name,
    // neither missing keys nor lines read differently. The digits stand for the clock and cannot
    // be fixed.
    QVERIFY2(QRegularExpression("^Saved \\d\\d:\\d\\d · k$").match(status).hasMatch(), qPrintable(status));
    QVERIFY(!f.window().isModified());
    // The file the window wrote has every key: nothing read differently.
    QVERIFY2(!status.contains("read differently"), qPrintable(status));
    // A failed save says why.
    QFile::remove(f.app.qpath("prog/Temp/config.txt"));
    QVERIFY(!f.window().saveChanged());
    QVERIFY2(status.startsWith("Not saved: cannot read the template"), qPrintable(status));
}

void EditingTest::statusStripKeepsWhatMatters_data()
{
    // A kit deep below the GDB folder, then `action`: what the strip shows
    // must start with `state` and end with `tail`, whatever is cut.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("tail");
    // A long folder is cut in its middle: its first folder, then "…".
    const QString league = QStringLiteral("a very long league name%1…").arg(QDir::separator());
    QTest::newRow("selected") << "select" << league << "p1";
    QTest::newRow("edited") << "edit" << "Modified · " + league << "p1";
    // Only the word is compared, since the time behind it changes from run to run.
    QTest::newRow("saved") << "save" << "Saved " << "p1";
    QTest::newRow("save failed") << "fail" << "Not saved: cannot read" << "p1";
    QTest::newRow("edited, then a copy refused") << "copy" << "Not copied: " << "p1";
    QTest::newRow("update check running") << "update" << league << "p1";
}

void EditingTest::statusStripKeepsWhatMatters()
{
    QFETCH(QString, action);
    QFETCH(QString, state);
    QFETCH(QString, tail);
    EditorFixture f;
    const QString deep = "GDB/a very long league name/an even longer team name for a club/home kit of the season/p1";
    QByteArray all;
    // Every key is written with a value that fits its kind, so no key is missing and the altered
    // collar is the only finding. The key is copied by its length, which needs no terminating
    // zero.
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable())
        all += QByteArray(k.key.data(), qsizetype(k.key.size())) + (k.kind == kitconfig::ValueKind::Colour ? " = C01C28\r\n" : " = 1\r\n");
    f.data.write(deep + "/config.txt", all.replace("collar = 1", "collar = 99"));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath(deep)));
    if (action == "edit" || action == "save" || action == "fail" || action == "copy") EditorFixture::pick(f.list(8), "12");
    // A failure stays ahead of "Modified".
    if (action == "copy") QVERIFY(!f.window().copySettings(f.data.qpath("GDB")));
    if (action == "fail") QFile::remove(f.app.qpath("prog/Temp/config.txt"));
    // The result is not checked here because the call succeeds for one action and fails for the
    // other. The start of the strip tells them apart.
    if (action == "save" || action == "fail") f.window().saveChanged();
    if (action == "update") f.window().reportUpdateCheck("Checking for updates…", true);
    QLabel* label = f.child<QLabel>("StatusLabel");
    const QString shown = label->text();
    // The text is measured in the label's own font, so it must already be shortened when set and
    // not simply clipped at the edge.
    QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->width(), qPrintable(shown));
    QVERIFY2(shown.startsWith(state), qPrintable(shown));
    if (!tail.isEmpty()) QVERIFY2(shown.endsWith(tail), qPrintable(shown));
    QVERIFY2(shown.contains("p1"), qPrintable(shown));  // the folder's own name survives the cut
    // The whole text is in the tooltip, and behind Details with the line
    // read differently.
    QVERIFY2(label->toolTip().startsWith(f.window().statusText()), qPrintable(label->toolTip()));
    QVERIFY(f.window().detailsButton()->isVisible());
    // A save replaces the 99 with a proper value, so after it there is no such finding left to
    // list.
    if (action != "save") QVERIFY2(f.window().statusDetails().contains("line 3: value '99' of 'collar'"), qPrintable(f.window().statusDetails()));
    if (action == "update") {
        // Apart from the kit's, and kept while it runs.
        QCOMPARE(f.window().updateLabel()->text(), QString("Checking for updates…"));
        QVERIFY(f.window().updateLabel()->isVisible());
        // Selecting another folder rewrites the kit's part of the strip, and the message of the
        // running check must survive that.
        QVERIFY(f.select(f.data.qpath("GDB")));
        QCOMPARE(f.window().updateLabel()->text(), QString("Checking for updates…"));
        f.window().reportUpdateCheck("Update check done");
        // The earlier call passed true for a check still running; this one does not, so its
        // message may go away by itself. The wait allows up to 15 seconds for that.
        QTRY_VERIFY_WITH_TIMEOUT(!f.window().updateLabel()->isVisible(), 15000);
    }
}

void EditingTest::longListsOpenAsAScrollingList()
{
    // Shirt Model holds 256 entries: its list opens 16 rows high, with a
    // scroll bar, not as a column the height of the screen.
    EditorFixture f;
    // Entry 200 lies far below the first 16 rows, so it is in sight only if the list scrolls to it
    // on opening.
    f.data.write("GDB/k/config.txt", "shirt.model = 200\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    widgets::DropDownList* list = f.list(1);
    QCOMPARE(list->count(), 256);
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    const int row = view->sizeHintForRow(0);
    QVERIFY(row > 0);
    // One row and 12 pixels are allowed on top of the 16 rows for frames and margins. With rows of
    // 20 pixels the limit is 352, while all 256 entries would need 5120.
    QVERIFY2(view->window()->height() <= 17 * row + 12, qPrintable(QString::number(view->window()->height())));
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    // The entry the list holds is in sight, and it alone is highlighted.
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    list->hidePopup();
}

void EditingTest::ctrlSSaves()
{
    EditorFixture f;
    f.data.write("GDB/k/config.txt", "collar = 9\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    showActive(f.window());
    // The key goes to the window and not to a field, so the shortcut must work wherever the focus
    // is. The window has to be active for it, hence showActive() above.
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);  // nothing selected: nothing saved
    QCOMPARE(f.data.read("GDB/k/config.txt"), QByteArray("collar = 9\r\n"));
    QVERIFY(f.select(f.data.qpath("GDB/k")));
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
    // The kit was not edited, yet the shortcut writes it. The heading at the start shows that the
    // whole file was written anew, because the old one began with collar.
    QVERIFY(f.data.read("GDB/k/config.txt").startsWith("\r\n# Kit configuration"));
}

// Supplies main() with the application object that widgets need, and runs every test slot. The
// include below brings in the meta-object code for the class, which is required because Q_OBJECT
// is used in a source file and not in a header.
QTEST_MAIN(EditingTest)
#include "test_editing.moc"
