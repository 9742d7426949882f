// The editing behaviours on the real window: the enable switches and their
// groups, the colour pickers, the back-number glyph and the panel scrolling.

#include <QScrollBar>

#include "colour.h"
#include "editorfixture.h"

using editor::ColorToHex;

class EditingTest : public QObject {
    Q_OBJECT
private slots:
    void groupClickSetsMembersInOrder();
    void groupClicks_data();
    void groupClicks();
    void disabledBoxesStayDisabled();
    void groupsSurviveSelectionAndDisabledListsAreSaved();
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
};

void EditingTest::groupClickSetsMembersInOrder()
{
    EditorFixture f;
    QList<int> order;
    for (int n : {19, 23, 24, 25})
        connect(f.box(n), &QCheckBox::toggled, [&order, n] { order << n; });
    f.window().panel()->setEnabled(true);
    f.box(24)->click();
    // The click itself, then the group's members in setting order (24
    // already holds the value and is not set again).
    QCOMPARE(order, (QList<int>{24, 19, 23, 25}));
}

void EditingTest::groupClicks_data()
{
    QTest::addColumn<QList<int>>("uncheckFirst");  // boxes clicked off before the test click
    QTest::addColumn<int>("click");
    QTest::addColumn<QList<int>>("checked");       // boxes checked afterwards (of all 12 group boxes)
    const QList<int> all{9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25};
    QList<int> allButName = all;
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
    QTest::mouseClick(f.box(click), Qt::LeftButton, {}, QPoint(8, 12));
    for (int n : {9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25}) {
        QCOMPARE(f.box(n)->value(), checked.contains(n) ? 1 : 0);
        // Every list of a group is enabled exactly when its group is checked.
        QCOMPARE(f.list(n)->isEnabled(), checked.contains(n));
    }
}

void EditingTest::disabledBoxesStayDisabled()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    for (int n : {1, 2, 8, 17, 18, 21, 26, 27, 28, 29, 30, 31, 32, 33}) {
        QVERIFY(!f.box(n)->isEnabled());
        QTest::mouseClick(f.box(n), Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(f.box(n)->value(), 1);
        QVERIFY(f.list(n)->isEnabled());
    }
}

void EditingTest::groupsSurviveSelectionAndDisabledListsAreSaved()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "name.y = 4\r\nback.number.y = 2\r\n");
    f.data.write("GDB/b/config.txt", "name.y = 9\r\n");
    f.data.write("GDB/c/none.txt", "");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    f.box(24)->click();   // name group off
    f.box(13)->click();   // back number group off
    f.box(14)->click();   // and on again through another member
    f.select(f.data.qpath("GDB/c"));
    f.select(f.data.qpath("GDB/b"));
    for (int n : {19, 23, 24, 25}) {
        QCOMPARE(f.box(n)->value(), 0);
        QVERIFY(!f.list(n)->isEnabled());
    }
    QCOMPARE(f.list(19)->value(), QString("9"));  // a disabled list is still filled
    QVERIFY(f.window().saveChanged());
    const QByteArray saved = f.data.read("GDB/b/config.txt");
    QVERIFY(saved.contains("\r\nname.enable = 0\r\n"));
    QVERIFY(saved.contains("\r\nname.y = 9\r\n"));
    QVERIFY(saved.contains("\r\nback.number.enable = 1\r\n"));
    QVERIFY(saved.contains("\r\nfront.number.enable = 1\r\n"));
    QVERIFY(saved.contains("\r\nshort.number.enable = 1\r\n"));
}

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
    QTest::newRow("system colour 8000000F") << qint64(0x8000000F) << "0F0000";
    QTest::newRow("high byte set") << qint64(0x01123456) << "563412";
}

void EditingTest::colorToHex()
{
    QFETCH(qint64, colour);
    QFETCH(QString, hex);
    QCOMPARE(ColorToHex(static_cast<qint32>(static_cast<quint32>(colour))), hex);
}

void EditingTest::pickedColourGoesToItsFieldOnly()
{
    EditorFixture f;
    f.window().panel()->setEnabled(true);
    for (int n = 1; n <= 7; ++n) f.colourField(n)->setText(QStringLiteral("typed%1").arg(n));
    f.pickedColour = QColor(255, 0, 0);
    QTest::mouseClick(f.child<QWidget>("ColorPicker3"), Qt::LeftButton);
    QCOMPARE(f.colourField(3)->text(), QString("FF0000"));
    for (int n : {1, 2, 4, 5, 6, 7}) QCOMPARE(f.colourField(n)->text(), QStringLiteral("typed%1").arg(n));
    // Picking the same colour again writes the same text again.
    f.colourField(3)->setText("#ff0000");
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
    auto* picker = f.child<editor::ColourPicker>("ColorPicker6");
    const qint32 before = picker->colour();
    f.select(f.data.qpath("GDB/a"));
    QCOMPARE(f.colourField(6)->text(), QString("00FF00"));
    QCOMPARE(picker->colour(), before);
    QTest::keyClicks(f.colourField(6), "12");
    QCOMPARE(picker->colour(), before);
}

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
    editor::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(12), pick);
    QCOMPARE(g->topTw(), float(top));
    QCOMPARE(g->leftTw(), 7085.0f);
    QCOMPARE(g->widthTw(), 720.0f);
    QCOMPARE(g->heightTw(), 1320.0f);
    QCOMPARE(g->y(), qRound(top / 15));
    QCOMPARE(g->opacity(), 0);  // moved while invisible
    QVERIFY(g->isVisibleTo(&f.window()));
}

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
    editor::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(13), pick);
    QCOMPARE(g->leftTw(), float(left));
    QCOMPARE(g->topTw(), float(top));
    QVERIFY(qAbs(g->widthTw() - width) < 0.01);
    QCOMPARE(g->heightTw(), float(height));
    QCOMPARE(g->geometry(), QRect(qRound(left / 15), qRound(top / 15), qRound(width / 15), qRound(height / 15)));
}

void EditingTest::glyphSameSizeTwiceStays()
{
    EditorFixture f;
    editor::AlphaImage* g = f.window().glyph();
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
    editor::AlphaImage* g = f.window().glyph();
    f.window().panel()->setEnabled(true);
    EditorFixture::pick(f.list(12), "10");   // top 1080 - 1100 = -20
    QCOMPARE(g->topTw(), -20.0f);
    EditorFixture::pick(f.list(13), "5");    // centre y = -20 + 660 = 640
    QCOMPARE(g->heightTw(), 500.0f);
    QCOMPARE(g->topTw(), 390.0f);
    EditorFixture::pick(f.list(12), "0");
    QCOMPARE(g->topTw(), 1080.0f);
    QCOMPARE(g->heightTw(), 500.0f);
    // An empty Back Number Y puts the top at 0.
    f.list(12)->setValue("");
    emit f.list(12)->picked();
    QCOMPARE(g->topTw(), 0.0f);
    // An empty Back Number Size is set to "0" first.
    f.list(13)->setValue("");
    emit f.list(13)->picked();
    QCOMPARE(f.list(13)->value(), QString("0"));
    QCOMPARE(g->heightTw(), 60.0f);
}

void EditingTest::otherListsLeaveGlyphAlone()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "back.number.y = 15\r\nback.number.size = 3\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    editor::AlphaImage* g = f.window().glyph();
    const QRect before = g->geometry();
    f.select(f.data.qpath("GDB/a"));  // values set by the program raise nothing
    EditorFixture::pick(f.list(27), "4");
    EditorFixture::pick(f.list(14), "4");
    QCOMPARE(g->geometry(), before);
}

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
    editor::DropDownList* list = f.list(2);
    list->setValue("5");
    const QPoint at = list->rect().center();
    QWheelEvent down(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    QVERIFY(bar->value() > 0);
    QCOMPARE(list->value(), QString("5"));  // the wheel never turns a list
    QWheelEvent up(at, list->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.child<QWidget>("Label4"), &up);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(EditingTest)
#include "test_editing.moc"
