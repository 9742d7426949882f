// Colours taken from the kit's picture in the window: the palette under each
// colour row, worked out on another core, chosen with the keyboard or the
// mouse; the pick mode with the mouse and with the arrow keys, under the
// back number, at any scale (CTest runs this at 1x and at 2x); a team's pick.

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "editor/kitpanel.h"
#include "editor/picturecolours.h"
#include "tests/editorfixture.h"

namespace {

// Columns of flat colours, C01C28, 1D3557 and FFFFFF, 50, 30 and 20 pixels
// wide, 80 high; the last ten pixels of the last ten rows are transparent
// (so of the opaque pixels, 51 %, 30 % and 19 %).
QImage kitPicture(QRgb first = 0xC01C28)
{
    QImage image(100, 80, QImage::Format_ARGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) image.setPixel(x, y, 0xFF000000u | (x < 50 ? first : x < 80 ? 0x1D3557 : 0xFFFFFF));
    for (int y = 70; y < 80; ++y)
        for (int x = 90; x < 100; ++x) image.setPixel(x, y, 0);
    return image;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray kConfig = "shirt.color1 = 000000\r\nshirt.color2 = 000000\r\nback.number.y = 30\r\nback.number.size = 20\r\n";

QStringList accessibleItems(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->data(Qt::AccessibleTextRole).toString();
    return out;
}

// The point of the picture widget over the picture's pixel (x, y).
QPoint over(widgets::AlphaImage* picture, const QImage& image, int x, int y)
{
    return QPoint(int((x + 0.5) * picture->width() / image.width()), int((y + 0.5) * picture->height() / image.height()));
}

}  // namespace

class ColoursTest : public QObject {
    Q_OBJECT
private slots:
    void paletteOfTheShownKit();
    void paletteWithoutAPicture();
    void pickWithTheMouse_data();
    void pickWithTheMouse();
    void pickWithTheKeyboard();
    void teamPick();
};

struct ColoursFixture : EditorFixture {
    ColoursFixture()
    {
        data.write("GDB/a/config.txt", kConfig);
        data.write("GDB/a/kit.png", png(kitPicture()));
        data.write("GDB/b/config.txt", kConfig);
        data.write("GDB/b/kit.png", png(kitPicture(0x2A9D8F)));
        data.write("GDB/plain/config.txt", kConfig);
        data.write("GDB/notes/readme.txt", "no kit here");
        data.write("GDB/broken/config.txt", kConfig);
        data.write("GDB/broken/kit.png", png(kitPicture()).left(200));
        window().tree()->setRootFolderPath(data.qpath("GDB"));
        window().show();
        active = QTest::qWaitForWindowActive(&window());
    }
    bool active = false;
    editor::PictureColours* colours() { return window().findChild<editor::PictureColours*>(); }
    // Shows the kit and waits for its picture's colours.
    bool showKit(const QString& name)
    {
        if (!active || !select(data.qpath("GDB/" + name))) return false;
        return QTest::qWaitFor([this] { return !colours()->working(); }, 10000);
    }
};

void ColoursTest::paletteOfTheShownKit()
{
    ColoursFixture f;
    QVERIFY(f.showKit("a"));
    QLineEdit* field = f.colourField(1);
    const QStringList palette{"C01C28, 51 % of the picture", "1D3557, 30 % of the picture", "FFFFFF, 19 % of the picture"};
    // The row's button shows, named for assistive technology.
    auto* button = field->findChild<QAction*>("FlatEdit1Palette");
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Colours of the picture for Shirt Color1"));
    // Alt+Down in the field opens the list, its items named as they read.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    QListWidget* list = f.colours()->paletteList();
    QVERIFY(list && list->isVisible() && list->hasFocus());
    QCOMPARE(accessibleItems(list), palette + QStringList{"Pick a colour from the picture"});
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(list);
    QVERIFY(shown && shown->childCount() >= 4);
    QCOMPARE(shown->child(0)->text(QAccessible::Name), palette[0]);
    // Esc: closed, the row as it was, the focus back in it.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!f.colours()->paletteList());
    QCOMPARE(field->text(), QStringLiteral("000000"));
    QVERIFY(field->hasFocus());
    QVERIFY(!f.window().isModified());
    // Down and Enter: the second colour, an edit as any other.
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    list = f.colours()->paletteList();
    QVERIFY(list);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!f.colours()->paletteList());
    QCOMPARE(field->text(), QStringLiteral("1D3557"));
    QVERIFY(f.window().isModified());
    QCoreApplication::processEvents();  // as between two things the user does
    // A click on the button, then on an item, for another row.
    QLineEdit* second = f.colourField(2);
    button = second->findChild<QAction*>("FlatEdit2Palette");
    button->trigger();
    list = f.colours()->paletteList();
    QVERIFY(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(second->text(), QStringLiteral("FFFFFF"));
    QCoreApplication::processEvents();
    // Undo takes the choice back, as any change.
    f.window().undoAction()->trigger();
    QCOMPARE(second->text(), QStringLiteral("000000"));
    // Saved as shown.
    QCOMPARE(field->text(), QStringLiteral("1D3557"));
    QVERIFY(f.window().saveChanged());
    QVERIFY2(f.data.read("GDB/a/config.txt").contains("shirt.color1 = 1D3557"), f.data.read("GDB/a/config.txt").constData());
    // Another kit: its own picture's colours.
    QVERIFY(f.showKit("b"));
    QCOMPARE(QString::fromStdString(kitconfig::describeColour(f.colours()->colours().front())), QStringLiteral("2A9D8F, 51 % of the picture"));
}

void ColoursTest::paletteWithoutAPicture()
{
    ColoursFixture f;
    // A folder that holds no kit has no colours either.
    QVERIFY(f.showKit("a"));
    QVERIFY(!f.colours()->colours().empty());
    QVERIFY(f.showKit("notes"));
    QVERIFY(f.colours()->colours().empty());
    // The rows of a folder without a kit are locked: no list, no picking.
    QVERIFY(!f.colourField(1)->isEnabled());
    f.colours()->openPalette(*kitconfig::findKey("shirt.color1"));
    QVERIFY(!f.colours()->paletteList());
    // A kit.png that cannot be shown has no colours: never another kit's.
    QVERIFY(f.showKit("a"));
    QVERIFY(f.showKit("broken"));
    QVERIFY(f.colours()->colours().empty());
    // The kit shown renamed on disk: its picture, and its colours, go.
    QVERIFY(f.showKit("b"));
    QVERIFY(!f.colours()->colours().empty());
    QVERIFY(QDir().rename(f.data.qpath("GDB/b"), f.data.qpath("GDB/b2")));
    QTRY_VERIFY_WITH_TIMEOUT(f.colours()->colours().empty(), 10000);
    QVERIFY(f.showKit("a"));
    QVERIFY(f.showKit("plain"));
    QVERIFY(f.colours()->colours().empty());
    QLineEdit* field = f.colourField(1);
    QVERIFY(!field->findChild<QAction*>("FlatEdit1Palette")->isVisible());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    QListWidget* list = f.colours()->paletteList();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("The kit shows no picture of its own"));
    // Nothing in it can be chosen, nor picked: Enter changes nothing.
    QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled) && !(list->item(1)->flags() & Qt::ItemIsEnabled));
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!f.colours()->paletteList());
    QCOMPARE(field->text(), QStringLiteral("000000"));
    QTest::keyClick(field, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(!f.colours()->picking());
    QVERIFY(!f.window().isModified());
}

void ColoursTest::pickWithTheMouse_data()
{
    // A click at the picture's pixel (x, y): the colour the row then holds,
    // or "" when the mode stays (a transparent pixel) or "left" for a click
    // beside the picture (the mode ends, nothing changed).
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("colour");
    QTest::newRow("first column") << QPoint(10, 40) << "C01C28";
    QTest::newRow("the last pixel of the first colour") << QPoint(49, 79) << "C01C28";
    QTest::newRow("the first of the second") << QPoint(50, 0) << "1D3557";
    QTest::newRow("the last column") << QPoint(99, 5) << "FFFFFF";
    QTest::newRow("beside the picture") << QPoint(-30, 10) << "left";
    QTest::newRow("a transparent pixel") << QPoint(95, 75) << "";
}

void ColoursTest::pickWithTheMouse()
{
    QFETCH(QPoint, pixel);
    QFETCH(QString, colour);
    ColoursFixture f;
    QVERIFY(f.showKit("a"));
    QLineEdit* field = f.colourField(1);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(f.colours()->picking());
    QVERIFY(f.colours()->magnifier() && f.colours()->magnifier()->isVisible());
    widgets::AlphaImage* picture = f.window().preview();
    const QImage image = kitPicture();
    // Beside the picture: on the tree.
    QWidget* target = pixel.x() < 0 ? static_cast<QWidget*>(f.window().tree()->viewport()) : picture;
    const QPoint at = pixel.x() < 0 ? QPoint(10, 10) : over(picture, image, pixel.x(), pixel.y());
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    if (colour.isEmpty()) {
        // Nothing to take there: the mode stays until Esc.
        QVERIFY(f.colours()->picking());
        QCOMPARE(f.colours()->magnifier()->accessibleName(), QStringLiteral("Colour under the picker: no colour here"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        colour = "left";
    }
    QVERIFY(!f.colours()->picking());
    QVERIFY(!f.colours()->magnifier());
    QCOMPARE(field->text(), colour == "left" ? QStringLiteral("000000") : colour);
    QCOMPARE(f.window().isModified(), colour != "left");
    QVERIFY(field->hasFocus());
}

void ColoursTest::pickWithTheKeyboard()
{
    ColoursFixture f;
    QVERIFY(f.showKit("a"));
    QLineEdit* field = f.colourField(1);
    const QImage image = kitPicture();
    // From the chooser button too; the point starts at the picture's middle.
    QWidget* picker = f.child<QWidget>("ColorPicker1");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(f.colours()->picking());
    QCOMPARE(f.colours()->pickPoint(), QPoint(50, 40));
    // The magnified view holds the focus, so a screen reader says each
    // colour it comes to.
    QWidget* magnifier = f.colours()->magnifier();
    QCOMPARE(magnifier->accessibleName(), QStringLiteral("Colour under the picker: 1D3557"));
    QCOMPARE(QApplication::focusWidget(), magnifier);
    QCOMPARE(QAccessible::queryAccessibleInterface(magnifier)->role(), QAccessible::StaticText);
    // Esc leaves, the row as it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!f.colours()->picking());
    QCOMPARE(field->text(), QStringLiteral("000000"));
    // Left one pixel: the first colour; Shift moves ten; the edge holds.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(f.colours()->pickPoint(), QPoint(49, 40));
    QCOMPARE(f.colours()->magnifier()->accessibleName(), QStringLiteral("Colour under the picker: C01C28"));
    for (int k = 0; k < 8; ++k) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(f.colours()->pickPoint(), QPoint(99, 40));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(f.colours()->pickPoint(), QPoint(99, 50));
    // Other keys do nothing while picking: the field keeps its text, and
    // the window's shortcuts (Save, Undo, Quit) wait.
    QTest::keyClicks(QApplication::focusWidget(), "ab");
    QCOMPARE(field->text(), QStringLiteral("000000"));
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Z)})
        QTest::keySequence(QApplication::focusWidget(), keys);
    QVERIFY(f.colours()->picking() && f.window().isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!f.colours()->picking());
    QCOMPARE(field->text(), QStringLiteral("FFFFFF"));
    // Under the back number: the picture's own pixel, not the digit's.
    widgets::AlphaImage* glyph = f.window().glyph();
    QVERIFY(glyph->isVisible() && glyph->opacity() > 0);
    QLineEdit* second = f.colourField(2);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_I, Qt::ControlModifier);
    widgets::AlphaImage* picture = f.window().preview();
    // The digit's widget lies over the picture: a click on it.
    QTest::mouseClick(glyph, Qt::LeftButton, {}, glyph->rect().center());
    const QPoint local = picture->mapFrom(&f.window(), glyph->mapTo(&f.window(), glyph->rect().center()));
    QVERIFY(picture->rect().contains(local));
    const QRgb want = image.pixel(local.x() * image.width() / picture->width(), local.y() * image.height() / picture->height());
    QCOMPARE(second->text(), QString::fromStdString(kitconfig::hexColour(want & 0xFFFFFF)));
    // Another kit shown while picking ends the mode: its picture is not the
    // one the picker was over.
    QTest::keyClick(second, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(f.colours()->picking());
    QVERIFY(f.window().saveChanged());
    QVERIFY(f.showKit("b"));
    QVERIFY(!f.colours()->picking() && !f.colours()->magnifier());
}

void ColoursTest::teamPick()
{
    // Several kits: the palette is the chosen kit's, and a choice sets the
    // row for all of them, as any team edit does.
    ColoursFixture f;
    QVERIFY(f.window().tree()->selectFolders({f.data.qpath("GDB/a"), f.data.qpath("GDB/b")}, f.data.qpath("GDB/b")));
    QTRY_VERIFY(f.window().isGroup());
    QTRY_VERIFY(!f.colours()->working() && !f.colours()->colours().empty());
    const QRgb shown = f.window().preview()->picture().pixel(0, 0) & 0xFFFFFF;
    QCOMPARE(f.colours()->colours().front().rgb, shown);
    const QString hex = QString::fromStdString(kitconfig::hexColour(shown));
    QLineEdit* field = f.colourField(1);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(f.colours()->paletteList(), Qt::Key_Return);
    QCOMPARE(field->text(), hex);
    QVERIFY(f.window().panel()->isRowChanged(*kitconfig::findKey("shirt.color1")));
    QVERIFY(f.window().saveChanged());
    for (const char* kit : {"GDB/a/config.txt", "GDB/b/config.txt"}) {
        const QByteArray bytes = f.data.read(kit);
        QVERIFY2(bytes.contains("shirt.color1 = " + hex.toLatin1() + "\r\n") && bytes.contains("shirt.color2 = 000000\r\n"), bytes.constData());
    }
}

QTEST_MAIN(ColoursTest)
#include "test_colours.moc"
