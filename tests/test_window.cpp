// The main window on the offscreen platform: its start state, kit folder
// selection with the preview, "Save Changed", and the GDB folder with
// setting.ini.

#include <QAction>
#include <QAccessible>
#include <QSignalSpy>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QRawFont>
#include <QTextLayout>

#include "tests/editorfixture.h"
#include "widgets/foldermodel.h"
#include "kitconfig/platform.h"
#include "editor/keylayout.h"
#include "kitconfig/history.h"
#include "kitconfig/writer.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using widgets::AlphaImage;

namespace {
const QByteArray kKitConfig = "shirt.model = 12\r\ncollar = 7\r\nname.y = 3\r\nshirt.color1 = C01C28\r\n";

// Whether the tree draws an expand mark beside a row: dark pixels in the
// branch area to the left of the row.
bool expandMarkShown(widgets::FolderTree* tree, const QModelIndex& index)
{
    const QRect r = tree->visualRect(index);
    const QImage image = tree->viewport()->grab().toImage();
    int dark = 0;
    for (int y = std::max(0, r.top()); y <= r.bottom() && y < image.height(); ++y)
        for (int x = std::max(0, r.left() - tree->indentation()); x < r.left() && x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 170) ++dark;
    return dark > 3;
}

QString previewName(EditorFixture& f)
{
    return QFileInfo(f.window().preview()->picturePath()).fileName();
}
}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void editsOfAFolderThatWentAreKept_data();
    void editsOfAFolderThatWentAreKept();
    void optionsAreCheckedBeforeAnyDisplay_data();
    void optionsAreCheckedBeforeAnyDisplay();
    void startState();
    void menuCaptionsDrawnWithTheirOwnFont_data();
    void menuCaptionsDrawnWithTheirOwnFont();
    void logoDecodedAtItsSizeLooksLikeTheWhole();
    void rowsComeAfterTheFirstPaint();
    void everyControlIsNamedForAssistiveTechnology();
    void menuItemsAreDescribedInEnglish();
    void listsHoldTheirEntries_data();
    void listsHoldTheirEntries();
    void layoutInTwips();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void selectionOutcomes_data();
    void selectionOutcomes();
    void lateLogoNeverHidesAKit();
    void emptyConfigAfterKitRefills();
    void editSaveSelectBack();
    void saveWritesTheSelectedFolder();
    void failedSaveLeavesFileAndWindow_data();
    void failedSaveLeavesFileAndWindow();
    void restore_data();
    void restore();
    void openGdb_data();
    void openGdb();
    void openGdbGrowsEmptyLinesAcrossStarts();
    void failedSettingsWriteKeepsOldFile();
    void exitAndCloseEndTheProgram();
    void timerRestoresOnceAfterStart();
    void treeListsFoldersOnDemand();
    void clickInTreeSelectsKit();
    void rootRowIsSelectable();
    void selectedFolderGoneSelectsNothing();
    void openGdbSelectsNothing();
    void changedOnDiskAsksBeforeOverwriting();
    void busyKitIsNotSaved();
    void killedWriteIsRolledBackAtStart_data();
    void killedWriteIsRolledBackAtStart();
    void hiddenConfigIsNeverSaved();
    void restorePreviousVersionFromTheTree();
    void expandMarksFollowTheDisk_data();
    void expandMarksFollowTheDisk();
    void programFindsItsData_data();
    void programFindsItsData();
    void settingsBesideAReadOnlyProgramAreUsed();
    void specialFilesNeverFreezeTheWindow_data();
    void specialFilesNeverFreezeTheWindow();
};

void WindowTest::startState()
{
    EditorFixture f;
    editor::MainWindow& w = f.window();
    QCOMPARE(w.windowTitle(), QString("Ardelle Loomwright by Quellor"));
    QVERIFY(w.tree()->isHidden());
    QVERIFY(!w.panel()->isEnabled());
    QVERIFY(!w.saveButton()->isEnabled());
    QCOMPARE(w.saveButton()->text(), QString("Save Changed"));
    QCOMPARE(w.glyph()->opacity(), 0);
    QVERIFY(w.settingsTimer()->isActive());
    QCOMPARE(f.child<QTimer>("Timer1"), w.settingsTimer());
    QCOMPARE(w.settingsTimer()->interval(), 10);
    QVERIFY(w.preview()->picture().isNull());  // the logo comes once the window shows
    w.show();
    QTRY_COMPARE(w.preview()->picture().size(), QSize(1024, 1024));
    QTRY_VERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.glyph()->picture().size(), QSize(128, 208));
    QCOMPARE(f.child<QLabel>("Label1")->text(), QString("v0.4"));
    for (int n = 1; n <= 7; ++n) QVERIFY(f.colourField(n)->text().isEmpty());
    QCOMPARE(w.font().family(), QString("Arial"));
    QCOMPARE(w.font().pointSizeF(), 11.25);

    // Boxes: every one checked; group members enabled, the rest disabled
    // for good; every list enabled.
    const QList<int> enabled{9, 10, 11, 12, 13, 14, 15, 16, 19, 23, 24, 25};
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) {
        if (k.kind != kitconfig::ValueKind::List) continue;
        QVERIFY(f.list(editor::layoutOf(k).fieldNumber)->isEnabledTo(w.panel()));
        QCOMPARE(f.box(editor::layoutOf(k).fieldNumber)->value(), 1);
        QCOMPARE(f.box(editor::layoutOf(k).fieldNumber)->isEnabledTo(w.panel()), enabled.contains(editor::layoutOf(k).fieldNumber));
    }

    // Menus with their captions and shortcuts.
    struct Item { const char* name; QString caption; QKeySequence shortcut; };
    const Item items[] = {{"Open", "打开 GDB", QKeySequence("Ctrl+O")}, {"Exit", "关闭", QKeySequence("F4")},
                          {"Update", "检查更新", QKeySequence("Ctrl+U")}, {"About", "关于", QKeySequence()}};
    for (const Item& i : items) {
        QAction* a = f.child<QAction>(i.name);
        QVERIFY2(a, i.name);
        QCOMPARE(a->text(), i.caption);
        QCOMPARE(a->shortcut(), i.shortcut);
    }
    QCOMPARE(f.child<QMenu>("File")->title(), QString("文件"));
    QCOMPARE(f.child<QMenu>("Help")->title(), QString("帮助"));
}

void WindowTest::menuItemsAreDescribedInEnglish()
{
    // Assistive technology reads each menu item by its caption and, beside
    // it, in English; the shortcut and the press go on working through it.
    EditorFixture f;
    f.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(f.window().menuBar());
    QVERIFY(bar);
    QCOMPARE(bar->childCount(), 3);
    struct Expected { QString caption; QString words; QString shortcut; };
    const QString redoKey = QKeySequence::keyBindings(QKeySequence::Redo).value(0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)).toString();
    const QList<QList<Expected>> menus = {
        {{"打开 GDB", "Open GDB", "Ctrl+O"}, {"Problems…", "Problems", "Ctrl+Shift+M"}, {"关闭", "Close", "F4"}},
        {{"撤销", "Undo", "Ctrl+Z"}, {"重做", "Redo", redoKey}, {"", "", ""}, {"Revert to Saved", "Revert to saved", ""}},
        {{"检查更新", "Check for updates", "Ctrl+U"}, {"关于", "About", ""}}};
    const QStringList menuWords = {"File", "Edit", "Help"};
    for (int m = 0; m < 3; ++m) {
        QAccessibleInterface* top = bar->child(m);
        QVERIFY(top);
        QCOMPARE(top->role(), QAccessible::MenuItem);
        QVERIFY2(top->text(QAccessible::Description).startsWith(menuWords[m]), qPrintable(top->text(QAccessible::Description)));
        QCOMPARE(bar->indexOfChild(top), m);
        QCOMPARE(top->parent()->object(), f.window().menuBar());
        QCOMPARE(top->childCount(), 1);
        QAccessibleInterface* popup = top->child(0);
        QVERIFY(popup);
        QCOMPARE(top->indexOfChild(popup), 0);
        QCOMPARE(popup->childCount(), menus[m].size());
        for (int i = 0; i < menus[m].size(); ++i) {
            QAccessibleInterface* item = popup->child(i);
            QVERIFY(item);
            if (menus[m][i].caption.isEmpty()) {
                QCOMPARE(item->role(), QAccessible::Separator);
                continue;
            }
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QCOMPARE(item->text(QAccessible::Name), menus[m][i].caption);
            QVERIFY2(item->text(QAccessible::Description).startsWith(menus[m][i].words), qPrintable(item->text(QAccessible::Description)));
            QCOMPARE(item->text(QAccessible::Accelerator), menus[m][i].shortcut);
            QCOMPARE(item->parent()->object(), popup->object());
            QCOMPARE(item->childCount(), 0);
            QVERIFY(item->actionInterface());
            QCOMPARE(item->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        }
    }
    // Opening a menu through it shows the menu; its item is the focus.
    auto* file = f.child<QMenu>("File");
    bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(file->isVisible());
    QVERIFY(bar->child(0)->state().focused);
    QVERIFY(!bar->child(0)->rect().isEmpty());
    QVERIFY(bar->rect().contains(bar->child(0)->rect()));
    QAccessibleInterface* problems = bar->child(0)->child(0)->child(1);
    QVERIFY(!problems->state().disabled && !problems->state().invisible);
    file->hide();
    // Pressing an item through it does what a click does.
    QSignalSpy pressed(f.child<QAction>("Problems"), &QAction::triggered);
    QVERIFY(!problems->state().disabled);
    problems->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed.size(), 1);
    // A disabled item says so and is not pressed.
    f.child<QAction>("Problems")->setEnabled(false);
    QVERIFY(problems->state().disabled);
    problems->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed.size(), 1);
    // Actions of other menus (a folder's) are left to Qt.
    QMenu other;
    QAction* plain = other.addAction(QStringLiteral("Select kits below"));
    QAccessibleInterface* plainItem = QAccessible::queryAccessibleInterface(&other)->child(0);
    QCOMPARE(plainItem->object(), plain);
    QVERIFY(plainItem->text(QAccessible::Description).isEmpty());
}

void WindowTest::everyControlIsNamedForAssistiveTechnology()
{
    // Every control the keyboard reaches has a name of its own, never its
    // value alone, so a screen reader can tell one row from the next.
    EditorFixture f;
    f.window().panel()->makeRows();
    f.list(1)->setValue("12");
    QStringList names, unnamed;
    for (QWidget* w : f.window().findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || w->inherits("QMenu")) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        // What a screen reader says for it: its name, or (for lists, whose
        // name is their value on Linux) the label it is labelled by.
        QString name = a->text(QAccessible::Name).trimmed();
        for (const auto& [other, relation] : a->relations(QAccessible::Label))
            if (other && !other->text(QAccessible::Name).trimmed().isEmpty()) name = other->text(QAccessible::Name).trimmed();
        // What the control holds: a name that only repeats it names nothing.
        QString value;
        if (auto* combo = qobject_cast<QComboBox*>(w)) value = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(w)) value = edit->text();
        if (name.isEmpty() || (!value.isEmpty() && name == value)) unnamed << w->objectName() + " (" + w->metaObject()->className() + ": " + name + ")";
        else names << name;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    // Buttons the mouse reaches inside other controls too (the find field's
    // clear button): made just after the window is first drawn, named.
    QVERIFY(f.window().findField()->findChildren<QToolButton*>().isEmpty());
    f.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    QTRY_VERIFY(!f.window().findField()->findChildren<QToolButton*>().isEmpty());
    for (QToolButton* b : f.window().findField()->findChildren<QToolButton*>())
        QVERIFY2(!b->accessibleName().isEmpty(), "the find field's clear button is unnamed");
    {
        // Text typed before the field was ever drawn has its clear button too.
        EditorFixture unshown;
        QTest::keyClicks(unshown.window().findField(), "p1");
        const auto clear = unshown.window().findField()->findChildren<QToolButton*>();
        QCOMPARE(clear.size(), 1);
        QCOMPARE(clear.front()->accessibleName(), QString("Clear the find field"));
    }
    for (const char* expected : {"Kit folders", "Save Changed", "Shirt Model", "Shirt Model on", "Shirt Color1", "Choose Shirt Color1"})
        QVERIFY2(names.contains(expected), qPrintable(QStringLiteral("%1 not among: %2").arg(expected, names.join(", "))));
    // The labels lead to their fields.
    auto* label = f.window().findChild<QLabel*>(QString::fromStdString(editor::labelName(*kitconfig::findKey("collar"))));
    QVERIFY(label);
    QCOMPARE(label->buddy(), static_cast<QWidget*>(f.list(editor::layoutOf(*kitconfig::findKey("collar")).fieldNumber)));
}

void WindowTest::listsHoldTheirEntries_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::newRow("ComboBox1") << 1 << 256;
    QTest::newRow("ComboBox2") << 2 << 11;
    QTest::newRow("ComboBox8") << 8 << 76;
    QTest::newRow("ComboBox17") << 17 << 2;
    for (int n : {9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33})
        QTest::addRow("ComboBox%d", n) << n << 16;
}

void WindowTest::listsHoldTheirEntries()
{
    QFETCH(int, number);
    QFETCH(int, count);
    EditorFixture f;
    widgets::DropDownList* l = f.list(number);
    QVERIFY(l);
    QCOMPARE(l->count(), count);
    for (int i = 0; i < count; ++i) QCOMPARE(l->itemText(i), QString::number(i));
    QCOMPARE(l->currentIndex(), -1);
    QCOMPARE(l->value(), QString());
    // The list rule: an entry chooses, the empty text clears, anything else
    // leaves the list alone.
    l->setValue("1");
    QCOMPARE(l->value(), QString("1"));
    for (const char* other : {"01", "1\r", " 1", "x", "-1", "256", "1.0"}) {
        l->setValue(other);
        QCOMPARE(l->value(), QString("1"));
    }
    l->setValue(QString::number(count));
    QCOMPARE(l->value(), QString("1"));
    l->setValue("");
    QCOMPARE(l->currentIndex(), -1);
}

void WindowTest::windowFitsTheScreen_data()
{
    // A 1920x1080 screen with a 40-pixel taskbar at its bottom, at a scale;
    // the frame a window system draws (a 31-pixel title bar, 8-pixel border).
    // `start`: where the window stood before; `topBar`: a taskbar at the
    // top instead.
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<bool>("topBar");
    QTest::newRow("100 %") << 1.0 << QPoint(300, 300) << false;
    QTest::newRow("125 %") << 1.25 << QPoint(300, 300) << false;
    QTest::newRow("150 %") << 1.5 << QPoint(300, 300) << false;
    QTest::newRow("175 %") << 1.75 << QPoint(300, 300) << false;
    QTest::newRow("200 %") << 2.0 << QPoint(300, 300) << false;
    QTest::newRow("150 %, above and left of the screen") << 1.5 << QPoint(-400, -300) << false;
    QTest::newRow("150 %, taskbar at the top") << 1.5 << QPoint(0, 0) << true;
}

void WindowTest::windowFitsTheScreen()
{
    QFETCH(double, scale);
    QFETCH(QPoint, start);
    QFETCH(bool, topBar);
    EditorFixture f;
    editor::MainWindow& w = f.window();
    const QRect available(0, topBar ? int(40 / scale) : 0, int(1920 / scale), int((1080 - 40) / scale));
    const QMargins frame(int(8 / scale), int(39 / scale), int(8 / scale), int(8 / scale));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.move(start);
    w.fitInto(available, frame);
    const QRect outer = w.geometry().marginsAdded(frame);
    QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
    const bool roomForAll = available.height() >= w.maximumHeight() + frame.top() + frame.bottom();
    const QSize whole(713, w.maximumHeight());
    QCOMPARE(w.size() == whole, roomForAll);
    // Less high than the controls: wider by the scroll bar, where the
    // screen is wide enough, so that only the height scrolls.
    if (!roomForAll && available.width() >= w.maximumWidth() + frame.left() + frame.right()) QCOMPARE(w.width(), w.maximumWidth());
    // What does not fit scrolls into sight.
    auto* scroll = f.child<QScrollArea>("ClientScroll");
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum() > 0, !roomForAll);
    // Only up and down, where the screen is wide enough.
    if (available.width() >= w.maximumWidth() + frame.left() + frame.right()) QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    // The status strip, where a save says how it went, is in sight without
    // scrolling, below the controls that scroll, at every scale.
    QTRY_VERIFY(w.statusLabel()->isVisible());
    const QRect strip(w.statusLabel()->mapTo(&w, QPoint(0, 0)), w.statusLabel()->size());
    QVERIFY2(w.rect().contains(strip), qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(strip.x()).arg(strip.y()).arg(w.width()).arg(w.height())));
    const QRect seen(scroll->viewport()->mapTo(&w, QPoint(0, 0)), scroll->viewport()->size());
    QVERIFY(!seen.intersects(strip));
    QCOMPARE(strip.top(), seen.bottom() + 1 + (scroll->horizontalScrollBar()->isVisible() ? scroll->horizontalScrollBar()->height() : 0));
}

void WindowTest::layoutInTwips()
{
    // The window's layout names the core's keys in the core's order, and
    // lays out its 33 value rows.
    QVERIFY(editor::layoutMatchesKeys());
    QCOMPARE(editor::rowsInWindowOrder().size(), std::size_t(33));
    EditorFixture f;
    editor::MainWindow& w = f.window();
    QCOMPARE(f.child<QWidget>("ClientArea")->size(), QSize(713, 624));
    QCOMPARE(f.child<QWidget>("StripArea")->size(), QSize(713, 25));  // below the controls
    w.layout()->activate();
    // As large as the controls (and a scroll bar beside them) at most, and
    // smaller on purpose.
    QCOMPARE(w.size(), QSize(713, 649 + w.menuBar()->sizeHint().height()));
    QCOMPARE(w.maximumSize(), QSize(713 + f.child<QScrollArea>("ClientScroll")->verticalScrollBar()->sizeHint().width(),
                                    649 + w.menuBar()->sizeHint().height()));
    QVERIFY(w.minimumSize().width() < 713 && w.minimumSize().height() < 649);
    QCOMPARE(w.tree()->geometry(), QRect(0, 27, 265, 598));
    QCOMPARE(w.findField()->geometry(), QRect(1, 1, 263, 24));
    QCOMPARE(w.preview()->geometry(), QRect(296, 0, 400, 400));
    QCOMPARE(w.glyph()->geometry(), QRect(472, 72, 48, 88));
    QCOMPARE(w.saveButton()->geometry(), QRect(432, 405, 129, 25));
    QCOMPARE(w.panel()->geometry(), QRect(280, 433, 417, 181));
    QCOMPARE(f.child<QGroupBox>("GroupBox2")->geometry(), QRect(8, 0, 385, 1100));
    QCOMPARE(f.child<QScrollBar>("ScrollBar1")->geometry(), QRect(392, 0, 17, 169));
    // Row 33 (Sleeve Left Long Y): top 360 + 480 * 32 twips.
    QCOMPARE(f.child<QLabel>("Label35")->geometry(), QRect(16, 1048, 153, 25));
    QCOMPARE(f.child<QLabel>("Label35")->text(), QString("Sleeve Left Long Y"));
    QCOMPARE(f.list(33)->geometry(), QRect(184, 1048, 153, 25));
    QCOMPARE(f.box(33)->geometry(), QRect(352, 1048, 17, 25));
    // Row 23 (Team Color1) has a colour field and a picker.
    QCOMPARE(f.colourField(6)->geometry(), QRect(184, 728, 121, 25));
    QCOMPARE(f.child<QWidget>("ColorPicker6")->geometry(), QRect(316, 728, 65, 25));
    QCOMPARE(f.child<QLabel>("Label22")->text(), QString("Team Color1"));
    QCOMPARE(f.child<QLabel>("Label23")->text(), QString("Icon Type"));
}

void WindowTest::selectionOutcomes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("collar");  // after a first kit whose collar is 12
    QTest::newRow("config and kit.png") << QStringList{"config.txt", "kit.png"} << true << 100 << "kit.png" << "7";
    QTest::newRow("config only") << QStringList{"config.txt"} << true << 0 << "No Kit.dle" << "7";
    QTest::newRow("kit.png only") << QStringList{"kit.png"} << true << 100 << "kit.png" << "12";
    QTest::newRow("kit.dds") << QStringList{"kit.dds"} << true << 0 << "No Kit.dle" << "12";
    QTest::newRow("back.png") << QStringList{"back.png"} << true << 0 << "No Kit.dle" << "12";
    QTest::newRow("no kit file") << QStringList{"readme.txt"} << false << 0 << "Login.dle" << "";
    QTest::newRow("Kit.png") << QStringList{"Kit.png"} << false << 0 << "Login.dle" << "";
    QTest::newRow("sub-folder kit.png") << QStringList{"kit.png/"} << false << 0 << "Login.dle" << "";
    // No kit.png to show: a panel says so, never the kit before's picture.
    QTest::newRow("old_kit.png") << QStringList{"old_kit.png"} << true << 0 << "" << "12";
}

void WindowTest::selectionOutcomes()
{
    QFETCH(QStringList, files);
    QFETCH(bool, editing);
    QFETCH(int, opacity);
    QFETCH(QString, preview);
    QFETCH(QString, collar);
    EditorFixture f;
    const QByteArray png = pngOfColour(64, 64, Qt::red);
    f.data.write("GDB/first/config.txt", "collar = 12\r\nshirt.color1 = 00FF00\r\n");
    f.data.write("GDB/first/kit.png", png);
    f.data.mkdir("GDB/k");
    for (const QString& name : files) {
        if (name.endsWith('/')) f.data.mkdir("GDB/k/" + name.chopped(1));
        else f.data.write("GDB/k/" + name, name == "config.txt" ? QByteArray("collar = 7\r\n") : png);
    }
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/first")));
    QCOMPARE(f.list(8)->value(), QString("12"));
    f.box(12)->click();  // the switches change only where a config.txt says

    QVERIFY(f.select(f.data.qpath("GDB/k")));
    QCOMPARE(f.window().panel()->isEnabled(), editing);
    QCOMPARE(f.window().saveButton()->isEnabled(), editing);
    QCOMPARE(f.window().glyph()->opacity(), opacity);
    QCOMPARE(previewName(f), preview);
    QCOMPARE(f.list(8)->value(), collar);
    QCOMPARE(f.colourField(1)->text(), editing ? QString("00FF00") : QString());
    // A config.txt read sets them as it says (no line: on); otherwise they stay.
    const int expected = files.contains("config.txt") ? 1 : 0;
    QCOMPARE(f.box(12)->value(), expected);
    QCOMPARE(f.box(13)->value(), expected);
}

void WindowTest::lateLogoNeverHidesAKit()
{
    // A kit selected before the start-up logo is ready keeps its picture.
    EditorFixture f;
    f.data.write("GDB/a/kit.png", pngOfColour(32, 32, Qt::red));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QSignalSpy logo(&f.window(), &editor::MainWindow::logoShown);
    f.window().show();
    f.select(f.data.qpath("GDB/a"));
    QTest::qWait(300);
    QCOMPARE(f.window().preview()->picture().size(), QSize(32, 32));
    QCOMPARE(logo.count(), 0);
}

void WindowTest::emptyConfigAfterKitRefills()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "collar = 12\r\n");
    f.data.write("GDB/b/config.txt", "");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    EditorFixture::pick(f.list(8), "30");
    f.select(f.data.qpath("GDB/b"));
    QCOMPARE(f.list(8)->value(), QString("12"));
    QVERIFY(QByteArray::fromStdString(f.window().configText()).contains("collar = 12"));
    QCOMPARE(QByteArray::fromStdString(f.window().folderListing()), QByteArray("config.txt"));
}

void WindowTest::menuCaptionsDrawnWithTheirOwnFont_data()
{
    QTest::addColumn<QString>("menu");    // a menu's object name
    QTest::addColumn<QString>("action");  // one of its items; empty: its title in the bar
    QTest::newRow("File in the bar") << "File" << "";
    QTest::newRow("Help in the bar") << "Help" << "";
    QTest::newRow("Open") << "File" << "Open";
    QTest::newRow("Exit") << "File" << "Exit";
    QTest::newRow("Update") << "Help" << "Update";
    QTest::newRow("About") << "Help" << "About";
}

void WindowTest::menuCaptionsDrawnWithTheirOwnFont()
{
    // Every Chinese character of the captions is drawn from the program's
    // own font, whatever fonts the system has; Latin letters keep the
    // window's font.
    QFETCH(QString, menu);
    QFETCH(QString, action);
    EditorFixture f;
    QVERIFY(editor::registerCaptionFont());
    auto* m = f.child<QMenu>(menu.toLatin1());
    QVERIFY(m);
    const QString text = action.isEmpty() ? m->title() : f.child<QAction>(action.toLatin1())->text();
    const QFont font = action.isEmpty() ? f.window().menuBar()->font() : m->font();
    for (const QChar c : text) {
        if (c.isSpace()) continue;
        QTextLayout layout(QString(c), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QCOMPARE(runs.size(), 1);
        const bool chinese = c.script() == QChar::Script_Han;
        QCOMPARE(runs[0].rawFont().familyName() == QString(editor::kCaptionFamily), chinese);
        QVERIFY2(runs[0].glyphIndexes().value(0) != 0, qPrintable(QString(c)));  // a glyph, not a box
    }
}

void WindowTest::logoDecodedAtItsSizeLooksLikeTheWhole()
{
    // The start-up logo is decoded straight at the size it is shown at; it
    // must look as the whole picture scaled does, without a dark rim where
    // its rounded corners let the background through.
    EditorFixture f;
    QSignalSpy logo(&f.window(), &editor::MainWindow::logoShown);
    f.window().show();
    QVERIFY(logo.wait());
    const QImage shown = f.window().preview()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(f.window().preview()->picture().size(), QSize(1024, 1024));  // the whole picture, once asked for
    QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(shown.devicePixelRatio());
    expected.fill(Qt::transparent);
    f.window().preview()->render(&expected);  // now drawn from the whole picture
    int worst = 0;
    QPoint at;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > worst) worst = d, at = QPoint(x, y);
        }
    QVERIFY2(worst <= 8, qPrintable(QStringLiteral("differs by %1 at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
}

void WindowTest::rowsComeAfterTheFirstPaint()
{
    // The window shows before the panel's rows are made; they follow at
    // once with their scroll bar, filled, in their start state and taking
    // edits.
    EditorFixture f;
    editor::MainWindow& w = f.window();
    QVERIFY(!w.panel()->rowsMade());
    QVERIFY(!w.findChild<QComboBox*>("ComboBox12"));
    auto* scrollBar = w.findChild<QScrollBar*>("ScrollBar1");
    QVERIFY(scrollBar);
    w.show();
    QTRY_VERIFY(w.panel()->rowsMade());
    QTRY_VERIFY(scrollBar->isVisible());  // with the rows
    QTRY_VERIFY(!w.windowIcon().isNull());
    auto* list = w.findChild<widgets::DropDownList*>("ComboBox12");
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->count(), int(kitconfig::findKey("back.number.y")->entries().size()));
    QCOMPARE(list->currentIndex(), -1);
    QVERIFY(w.findChild<widgets::SwitchBox*>("CheckBox9")->isEnabledTo(w.panel()));
    QVERIFY(!w.findChild<widgets::SwitchBox*>("CheckBox1")->isEnabledTo(w.panel()));

    f.data.write("GDB/a/config.txt", kKitConfig);
    w.tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    QVERIFY(!w.isModified());
    list->setValue(QStringLiteral("3"));
    QVERIFY(w.isModified());
}

void WindowTest::editSaveSelectBack()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.data.write("GDB/b/config.txt", "shirt.model = 200\r\ncollar = 1\r\nname.y = 9\r\nshirt.color1 = 000000\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    EditorFixture::pick(f.list(8), "44");
    EditorFixture::pick(f.list(33), "15");
    f.colourField(1)->clear();
    QTest::keyClicks(f.colourField(1), "abcdef");
    QTest::mouseClick(f.window().saveButton(), Qt::LeftButton);
    const QByteArray saved = f.data.read("GDB/a/config.txt");
    QVERIFY(saved.startsWith("\r\n"));
    QVERIFY(saved.contains("\r\ncollar = 44\r\n"));
    QVERIFY(saved.contains("\r\nsleeve.left.long.y = 15\r\n"));
    QVERIFY(saved.contains("\r\nshirt.color1 = abcdef\r\n"));
    QVERIFY(saved.contains("\r\nshort.model = 0\r\n"));
    QCOMPARE(f.list(2)->value(), QString("0"));  // an empty list shows "0" after the save
    QCOMPARE(QByteArray::fromStdString(f.window().saveText()), saved);

    f.select(f.data.qpath("GDB/b"));
    QCOMPARE(f.list(8)->value(), QString("1"));
    f.select(f.data.qpath("GDB/a"));
    QCOMPARE(f.list(1)->value(), QString("12"));
    QCOMPARE(f.list(8)->value(), QString("44"));
    QCOMPARE(f.list(19)->value(), QString("3"));
    QCOMPARE(f.list(33)->value(), QString("15"));
    QCOMPARE(f.colourField(1)->text(), QString("abcdef"));
}

void WindowTest::saveWritesTheSelectedFolder()
{
    // A folder with only kit.png gets its config.txt from the values shown,
    // carried over from the kit read before.
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.data.write("GDB/b/kit.png", "x");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    f.select(f.data.qpath("GDB/b"));
    QVERIFY(f.window().saveChanged());
    QVERIFY(f.data.read("GDB/b/config.txt").contains("\r\ncollar = 7\r\n"));
    QCOMPARE(f.data.read("GDB/a/config.txt"), kKitConfig);
}

void WindowTest::failedSaveLeavesFileAndWindow_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("template missing") << "template";
    QTest::newRow("folder removed") << "removed";
}

void WindowTest::failedSaveLeavesFileAndWindow()
{
    QFETCH(QString, failure);
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.select(f.data.qpath("GDB/a"));
    if (failure == "template") QFile::remove(f.app.qpath("prog/Temp/config.txt"));
    if (failure == "removed") QDir(f.data.qpath("GDB/a")).removeRecursively();
    QSignalSpy failed(&f.window(), &editor::MainWindow::saveFailed);
    QTest::mouseClick(f.window().saveButton(), Qt::LeftButton);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(f.list(2)->value(), QString());  // not turned into "0"
    QCOMPARE(f.list(8)->value(), QString("7"));
    if (failure == "template") QCOMPARE(f.data.read("GDB/a/config.txt"), kKitConfig);
    else QVERIFY(!f.data.exists("GDB/a"));
    auto* box = f.window().findChild<QMessageBox*>("SaveFailedBox");
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal() || box->windowModality() != Qt::ApplicationModal);
    box->close();
}

void WindowTest::restore_data()
{
    QTest::addColumn<QByteArray>("settings");  // "<GDB>" stands for the test's GDB folder
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("root");
    QTest::newRow("saved folder") << QByteArray("'<GDB>/'\r\n") << true << "<GDB>";
    QTest::newRow("LF file") << QByteArray("'<GDB>/'\n") << true << "<GDB>";
    QTest::newRow("after empty lines") << QByteArray("\r\n\r\n'<GDB>/'\r\n") << true << "<GDB>";
    QTest::newRow("blank") << QByteArray("' \\'\r\n") << false << " ";
    QTest::newRow("Desktop") << QByteArray("'Desktop\\'\r\n") << false << " ";
    QTest::newRow("missing folder") << QByteArray("'/no/such/GDB/'\r\n") << false << " ";
    QTest::newRow("one apostrophe") << QByteArray("'<GDB>/\r\n") << false << " ";
    QTest::newRow("no apostrophe") << QByteArray("<GDB>/\r\n") << false << " ";
    QTest::newRow("two apostrophes together") << QByteArray("''\r\n") << false << " ";
    QTest::newRow("empty file") << QByteArray("") << false << " ";
    // The folder ends at the next apostrophe, not the last one.
    QTest::newRow("apostrophe on a later line") << QByteArray("'<GDB>/'\r\nit's mine\r\n") << true << "<GDB>";
}

void WindowTest::restore()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, shown);
    QFETCH(QString, root);
    TempTree gdb;
    gdb.mkdir("GDB/uni");
    settings.replace("<GDB>", gdb.qpath("GDB").toLocal8Bit());
    root.replace("<GDB>", gdb.qpath("GDB"));
    EditorFixture f(settings);
    QSignalSpy selected(f.window().tree(), &widgets::FolderTree::folderSelected);
    f.restore();
    QCOMPARE(f.window().tree()->isVisibleTo(&f.window()), shown);
    QCOMPARE(f.window().tree()->rootFolderPath(), root);
    QVERIFY(!f.window().settingsTimer()->isActive());
    QCOMPARE(selected.count(), 0);  // setting the root selects nothing
    QVERIFY(!f.window().panel()->isEnabled());
}

void WindowTest::openGdb_data()
{
    QTest::addColumn<QByteArray>("before");  // setting.ini; "-" for none
    QTest::addColumn<QString>("choice");     // relative to the test folder; "" cancels
    QTest::addColumn<QByteArray>("after");   // "<C>" stands for the chosen path
    QTest::newRow("replaces saved folder") << QByteArray("'D:\\A\\GDB\\'\r\n") << "E/B/GDB" << QByteArray("\r\n'<C>/'\r\n");
    QTest::newRow("comma splits lines") << QByteArray("x,'D:\\A\\GDB\\'\r\n") << "E/B/GDB" << QByteArray("\r\nx\r\n'<C>/'\r\n");
    QTest::newRow("lower-case gdb") << QByteArray("'old/'\r\n") << "E/gdb" << QByteArray("\r\n'<C>/'\r\n");
    QTest::newRow("myGDB") << QByteArray("'old/'\r\n") << "E/Tools/myGDB" << QByteArray("\r\n'<C>/'\r\n");
    QTest::newRow("Gdb refused") << QByteArray("'old/'\r\n") << "E/Tools/Gdb" << QByteArray("'old/'\r\n");
    QTest::newRow("cancel") << QByteArray("'old/'\r\n") << "" << QByteArray("'old/'\r\n");
    QTest::newRow("no setting.ini") << QByteArray("-") << "E/GDB" << QByteArray("\r\n'<C>/'\r\n");
    QTest::newRow("no quoted part") << QByteArray("hello\r\n") << "E/GDB" << QByteArray("\r\nhello\r\n'<C>/'\r\n");
    QTest::newRow("one apostrophe") << QByteArray("it's\r\n") << "E/GDB" << QByteArray("\r\n'<C>/'\r\n");
}

void WindowTest::openGdb()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, choice);
    QFETCH(QByteArray, after);
    TempTree dirs;
    if (!choice.isEmpty()) dirs.mkdir(choice + "/kits");
    EditorFixture f(before == "-" ? std::nullopt : std::optional<QByteArray>(before));
    f.restore();
    f.chosenFolder = choice.isEmpty() ? QString() : dirs.qpath(choice);
    f.window().openAction()->trigger();
    QCOMPARE(f.lastChooserTitle, QString("Open GDB"));
    // Kept as the system writes paths: backslashes on Windows.
    const QByteArray native = QDir::toNativeSeparators(f.chosenFolder).toLocal8Bit();
    after.replace("<C>/", native + QDir::separator().toLatin1());
    const bool accepted = after.contains(native) && !choice.isEmpty();
    if (before == "-" && !accepted) QVERIFY(!f.app.exists("prog/setting.ini"));
    else QCOMPARE(f.app.read("prog/setting.ini"), after);
    QCOMPARE(f.window().tree()->isVisibleTo(&f.window()), accepted);
    if (accepted) QCOMPARE(f.window().tree()->rootFolderPath(), f.chosenFolder);
    // A folder refused says why; a cancelled choice says nothing.
    const QString refusal = QStringLiteral("Not opened: %1 is no GDB folder (its name must end in GDB or gdb)").arg(QFileInfo(choice).fileName());
    QCOMPARE(f.window().statusText() == refusal, !accepted && !choice.isEmpty());
    QCOMPARE(f.app.entries("prog"), before == "-" && !accepted ? QStringList{"Temp"} : QStringList({"Temp", "setting.ini"}));
}

void WindowTest::openGdbGrowsEmptyLinesAcrossStarts()
{
    TempTree dirs;
    dirs.mkdir("GDB/uni");
    QByteArray file = "'D:\\A\\GDB\\'\r\n";
    for (int start = 1; start <= 3; ++start) {
        EditorFixture f(file);
        f.restore();
        f.chosenFolder = dirs.qpath("GDB");
        f.window().openAction()->trigger();
        file = f.app.read("prog/setting.ini");
        QCOMPARE(file, QByteArray(start, '\r').replace("\r", "\r\n") + "'" + QDir::toNativeSeparators(dirs.qpath("GDB")).toLocal8Bit() +
                           QDir::separator().toLatin1() + "'\r\n");
    }
    EditorFixture last(file);
    last.restore();
    QVERIFY(last.window().tree()->isVisibleTo(&last.window()));
    QCOMPARE(last.window().tree()->rootFolderPath(), dirs.qpath("GDB"));
}

void WindowTest::failedSettingsWriteKeepsOldFile()
{
    // setting.ini cannot be replaced when a folder stands in its place.
    TempTree dirs;
    dirs.mkdir("GDB");
    EditorFixture f;
    f.app.write("prog/setting.ini/keep", "x");
    f.restore();
    f.chosenFolder = dirs.qpath("GDB");
    f.window().openAction()->trigger();
    QCOMPARE(f.app.read("prog/setting.ini/keep"), QByteArray("x"));
    QCOMPARE(f.app.entries("prog"), QStringList({"Temp", "setting.ini"}));
    QVERIFY(f.window().tree()->isVisibleTo(&f.window()));
}

void WindowTest::exitAndCloseEndTheProgram()
{
    for (int way = 0; way < 2; ++way) {
        EditorFixture f;
        f.window().show();
        QTimer::singleShot(20, &f.window(), [&] {
            if (way == 0) f.window().exitAction()->trigger();
            else f.window().close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // A save is never made on the way out.
        QVERIFY(f.window().saveText().empty());
    }
}

void WindowTest::timerRestoresOnceAfterStart()
{
    TempTree gdb;
    gdb.mkdir("GDB/uni");
    EditorFixture f("'" + gdb.qpath("GDB").toLocal8Bit() + "/'\r\n");
    QVERIFY(f.window().tree()->isHidden());  // not before the event loop runs
    f.window().show();
    QTRY_VERIFY(f.window().tree()->isVisible());
    QCOMPARE(f.window().tree()->rootFolderPath(), gdb.qpath("GDB"));
    QVERIFY(!f.window().settingsTimer()->isActive());
    QCOMPARE(QByteArray::fromStdString(f.editor->gdb.settingsText()), "\r\n'" + gdb.qpath("GDB").toLocal8Bit() + "/'");
}

void WindowTest::treeListsFoldersOnDemand()
{
    EditorFixture f;
    for (const char* d : {"GDB/kit10", "GDB/kit2", "GDB/Kit1", "GDB/.hidden", "GDB/kit2/p1", "GDB/kit2/p1/deeper"}) f.data.mkdir(d);
    f.data.write("GDB/file.txt", "x");
    f.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    widgets::FolderTree* tree = f.window().tree();
    widgets::FolderModel* model = tree->folderModel();
    tree->setRootFolderPath(f.data.qpath("GDB"));
    tree->show();
    // The GDB folder itself is the one top row, opened.
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(root.data().toString(), QString("GDB"));
    QCOMPARE(model->filePath(root), f.data.qpath("GDB"));
    QVERIFY(tree->isExpanded(root));
    QTRY_COMPARE(model->rowCount(root), 3);
    auto names = [&](const QModelIndex& parent) {
        QStringList n;
        for (int r = 0; r < model->rowCount(parent); ++r) n << model->index(r, 0, parent).data().toString();
        return n;
    };
    QCOMPARE(names(root), (QStringList{"Kit1", "kit2", "kit10"}));
    // Only folders that hold folders show an expand mark before they open.
    QTRY_VERIFY(!model->hasChildren(model->index(0, 0, root)));
    QVERIFY(model->hasChildren(model->index(1, 0, root)));
    QTRY_VERIFY(!model->hasChildren(model->index(2, 0, root)));

    // Folders made or removed on disk show up in the tree.
    f.data.mkdir("GDB/kit3");
    QTRY_COMPARE_WITH_TIMEOUT(names(root), (QStringList{"Kit1", "kit2", "kit3", "kit10"}), 5000);
    QDir(f.data.qpath("GDB/kit10")).removeRecursively();
    QTRY_COMPARE_WITH_TIMEOUT(names(root), (QStringList{"Kit1", "kit2", "kit3"}), 5000);

    // A folder's own folders are listed when it is opened.
    const QModelIndex kit2 = model->index(1, 0, root);
    tree->expand(kit2);
    QTRY_COMPARE(names(kit2), QStringList{"p1"});
    QCOMPARE(model->filePath(model->index(0, 0, kit2)), f.data.qpath("GDB/kit2/p1"));
    QVERIFY(model->hasChildren(model->index(0, 0, kit2)));

    tree->setRootFolderPath(QString());
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(tree->rootFolderPath(), QString(" "));
}

void WindowTest::rootRowIsSelectable()
{
    // The GDB folder is a row like any other: selecting it runs the
    // selection handler on it, and a kit lying directly in it opens.
    EditorFixture f;
    f.data.mkdir("GDB/uni");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB")));
    QCOMPARE(f.window().tree()->selectedFolderPath(), f.data.qpath("GDB"));
    QVERIFY(!f.window().saveButton()->isEnabled());  // no kit file: nothing to edit
    QCOMPARE(f.window().preview()->picturePath(), f.app.qpath("prog/Temp/Login.dle"));
    f.data.write("GDB/config.txt", "collar = 4\r\n");
    QVERIFY(f.select(f.data.qpath("GDB")));
    QCOMPARE(f.list(8)->value(), QString("4"));
    QVERIFY(f.window().saveButton()->isEnabled());
}

void WindowTest::clickInTreeSelectsKit()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", "collar = 9\r\n");
    f.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    widgets::FolderTree* tree = f.window().tree();
    tree->setRootFolderPath(f.data.qpath("GDB"));
    tree->show();
    const QModelIndex root = tree->model()->index(0, 0);
    QTRY_COMPARE(tree->model()->rowCount(root), 1);
    const QRect row = tree->visualRect(tree->model()->index(0, 0, root));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(tree->selectedFolderPath(), f.data.qpath("GDB/a"));
    QCOMPARE(f.list(8)->value(), QString("9"));
    QVERIFY(f.window().saveButton()->isEnabled());
}

void WindowTest::selectedFolderGoneSelectsNothing()
{
    // The selected kit's folder goes from disk: no neighbour is selected and
    // read in its place, so no other kit can be saved with its values.
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.data.write("GDB/b/config.txt", "collar = 5\r\n");
    f.data.write("GDB/b/kit.png", pngOfColour(4, 4, Qt::red));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/b")));
    QSignalSpy selected(f.window().tree(), &widgets::FolderTree::folderSelected);
    QVERIFY(QDir(f.data.qpath("GDB/b")).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window().tree()->folderModel()->indexOf(f.data.qpath("GDB/b")).isValid(), 10000);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(f.window().tree()->selectedFolderPath(), QString());
    QVERIFY(!f.window().saveButton()->isEnabled());
    QVERIFY(!f.window().panel()->isEnabled());
    QVERIFY2(f.window().statusText().contains("removed or renamed"), qPrintable(f.window().statusText()));
    QCOMPARE(previewName(f), QString("Login.dle"));
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.data.read("GDB/a/config.txt"), kKitConfig);
}

void WindowTest::editsOfAFolderThatWentAreKept_data()
{
    QTest::addColumn<bool>("renamed");  // else removed
    QTest::addColumn<int>("answer");    // editor::GoneAnswer
    QTest::addColumn<QString>("savedIn");  // the folder the edit ends in ("": nowhere)
    QTest::addColumn<QString>("said");
    using A = editor::GoneAnswer;
    QTest::newRow("renamed: saved into its new place") << true << int(A::SaveToNewPlace) << "GDB/b2" << "Saved";
    QTest::newRow("renamed: saved into another folder") << true << int(A::SaveElsewhere) << "GDB/c" << "Saved";
    QTest::newRow("renamed: discarded") << true << int(A::Discard) << "" << "its changes were discarded";
    QTest::newRow("renamed: kept for now") << true << int(A::Keep) << "" << "its changes are kept here, not saved";
    QTest::newRow("removed: kept for now") << false << int(A::Keep) << "" << "its changes are kept here, not saved";
    QTest::newRow("removed: saved into another folder") << false << int(A::SaveElsewhere) << "GDB/c" << "Saved";
}

void WindowTest::editsOfAFolderThatWentAreKept()
{
    QFETCH(bool, renamed);
    QFETCH(int, answer);
    QFETCH(QString, savedIn);
    QFETCH(QString, said);
    EditorFixture f;
    f.data.write("GDB/b/config.txt", kKitConfig);
    f.data.write("GDB/c/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/b")));
    EditorFixture::pick(f.list(8), "3");
    QVERIFY(f.window().isModified());
    f.goneAnswer = editor::GoneAnswer(answer);
    f.saveFolderChosen = f.data.qpath("GDB/c");
    f.overwriteAnswer = true;
    if (renamed) QVERIFY(QDir(f.data.qpath("GDB")).rename("b", "b2"));
    else QVERIFY(QDir(f.data.qpath("GDB/b")).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(f.goneQuestions.size(), 1, 10000);
    // The question names where the folder went, when it is found.
    QCOMPARE(f.goneNewPlaces.front(), renamed ? QStringLiteral("b2") : QString());
    QVERIFY2(f.goneQuestions.front().contains(renamed ? "renamed to b2" : "removed or renamed"), qPrintable(f.goneQuestions.front()));
    QTRY_VERIFY2(f.window().statusText().contains(said), qPrintable(f.window().statusText()));
    for (const QString& kit : {QStringLiteral("GDB/b2"), QStringLiteral("GDB/c")}) {
        if (!QFileInfo::exists(f.data.qpath(kit))) continue;
        const bool edited = f.data.read(kit + "/config.txt").contains("collar = 3");
        QCOMPARE(edited, kit == savedIn);
    }
    if (!savedIn.isEmpty()) {
        QVERIFY(!f.window().isModified());
        QCOMPARE(f.window().shownFolder(), f.data.qpath(savedIn));
        QCOMPARE(f.list(8)->value(), QString("3"));
    } else if (editor::GoneAnswer(answer) == editor::GoneAnswer::Keep) {
        // Still there, unsaved; leaving them asks.
        QVERIFY(f.window().isModified());
        QCOMPARE(f.list(8)->value(), QString("3"));
        f.leaveAnswer = editor::UnsavedAnswer::Cancel;
        QVERIFY(!f.select(f.data.qpath("GDB/c")));
        QCOMPARE(f.leaveQuestions.size(), 1);
        QVERIFY(f.window().isModified());
    } else {
        QVERIFY(!f.window().isModified());
        QVERIFY(!f.window().panel()->isEnabled());
    }
}

void WindowTest::openGdbSelectsNothing()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.data.write("GDB/a/kit.png", pngOfColour(4, 4, Qt::red));
    f.data.mkdir("other/GDB/x");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    QVERIFY(f.window().saveButton()->isEnabled());
    QCOMPARE(previewName(f), QString("kit.png"));
    f.chosenFolder = f.data.qpath("other/GDB");
    f.window().openAction()->trigger();
    QCOMPARE(f.lastChooserStart, f.data.qpath("GDB"));  // the dialog starts at the GDB shown
    QCOMPARE(f.window().tree()->rootFolderPath(), f.data.qpath("other/GDB"));
    QCOMPARE(f.window().tree()->selectedFolderPath(), QString());
    QVERIFY(!f.window().saveButton()->isEnabled());
    QVERIFY(!f.window().panel()->isEnabled());
    QCOMPARE(previewName(f), QString("Login.dle"));  // the old kit's picture is gone
}

void WindowTest::changedOnDiskAsksBeforeOverwriting()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    // Unchanged: saved without a question, and saved again likewise.
    QVERIFY(f.window().saveChanged());
    QVERIFY(f.window().saveChanged());
    QCOMPARE(f.overwriteQuestions.size(), 0);
    // Changed by another program (same size, so the content tells).
    QByteArray other = f.data.read("GDB/a/config.txt");
    other.replace("collar = 7", "collar = 8");
    f.data.write("GDB/a/config.txt", other);
    f.overwriteAnswer = false;
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.overwriteQuestions.size(), 1);
    QCOMPARE(f.data.read("GDB/a/config.txt"), other);
    QVERIFY(f.window().statusText().contains("changed on disk"));
    f.overwriteAnswer = true;
    QVERIFY(f.window().saveChanged());
    QCOMPARE(f.overwriteQuestions.size(), 2);
    QVERIFY(f.data.read("GDB/a/config.txt").contains("\r\ncollar = 7\r\n"));
    // A config.txt that appeared since the folder was read counts as changed.
    f.data.write("GDB/b/kit.png", "x");
    QTRY_VERIFY_WITH_TIMEOUT(f.select(f.data.qpath("GDB/b")), 10000);
    f.data.write("GDB/b/config.txt", "collar = 1\r\n");
    f.overwriteAnswer = false;
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.data.read("GDB/b/config.txt"), QByteArray("collar = 1\r\n"));
}

void WindowTest::busyKitIsNotSaved()
{
    // Another program holds the kit folder's lock: the window waits only a
    // moment, then says the kit is busy and leaves the file alone.
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    kitconfig::os::Folder other;
    QVERIFY(other.open(f.data.path("GDB/a")));
    QVERIFY(other.lock(0));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!f.window().saveChanged());
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY2(f.window().statusText().contains("busy"), qPrintable(f.window().statusText()));
    QCOMPARE(f.data.read("GDB/a/config.txt"), kKitConfig);
    other.unlock();
    QVERIFY(f.window().saveChanged());
}

void WindowTest::killedWriteIsRolledBackAtStart_data()
{
    QTest::addColumn<QByteArray>("onDisk");  // what the kit holds when the window starts
    QTest::addColumn<bool>("busy");          // another program is saving it
    QTest::addColumn<QByteArray>("endsAs");
    QTest::addColumn<QString>("said");
    QTest::newRow("written by the killed write") << QByteArray("collar = 6\r\n") << false << QByteArray("collar = 1\r\n")
                                                 << "was rolled back: 1 kit put back";
    QTest::newRow("changed since by another program") << QByteArray("someone's\r\n") << false << QByteArray("someone's\r\n")
                                                      << "changed since by another program";
    QTest::newRow("busy") << QByteArray("collar = 6\r\n") << true << QByteArray("collar = 6\r\n") << "could not be rolled back whole";
}

void WindowTest::killedWriteIsRolledBackAtStart()
{
    // A write killed before its commit left its journal; the window rolls
    // it back before it shows any kit, and says how it went, kit by kit.
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, busy);
    QFETCH(QByteArray, endsAs);
    QFETCH(QString, said);
    kitconfig::os::Folder other;
    QString kit, runFolder;
    EditorFixture f(std::nullopt, QStringLiteral("http://127.0.0.1:9"), [&](TempTree& app) {
        app.write("GDB/a/config.txt", onDisk);
        kit = app.qpath("GDB/a");
        // The GDB of last time, shown once the window has started.
        app.write("prog/setting.ini", "'" + QFile::encodeName(app.qpath("GDB")) + "/'\r\n");
        kitconfig::history::Journal j;
        j.id = "20261201-120000-c3c3c3";
        j.source = "import kits.csv";
        j.time = 1765000000;
        j.kits.push_back({QDir::toNativeSeparators(QFileInfo(kit).canonicalFilePath()).toStdString(), std::string("collar = 1\r\n"),
                          std::string("collar = 6\r\n")});
        runFolder = app.qpath("data/Ardelle Loomwright/history/runs/" + QString::fromStdString(j.id));
        app.write("data/Ardelle Loomwright/history/runs/" + QString::fromStdString(j.id) + "/journal",
                  QByteArray::fromStdString(kitconfig::history::formatJournal(j)));
        if (busy) {
            QVERIFY(other.open(kit.toStdString()));
            QVERIFY(other.lock(0));
        }
    });
    const QString shown = f.window().statusDetails();
    // A kit left as it is is named.
    QVERIFY2(shown.contains(said), qPrintable(shown));
    QCOMPARE(shown.contains(QDir::toNativeSeparators(QFileInfo(kit).canonicalFilePath())), endsAs == onDisk);
    QCOMPARE(f.app.read("GDB/a/config.txt"), endsAs);
    QCOMPARE(QFileInfo::exists(runFolder), busy);  // kept for the next start only when a kit is left
    // Still said once the GDB of last time is shown; gone with the next event.
    QTRY_VERIFY(!f.window().tree()->rootFolderPath().trimmed().isEmpty());
    QVERIFY2(f.window().statusDetails().contains(said), qPrintable(f.window().statusDetails()));
    QVERIFY(f.select(f.app.qpath("GDB/a")));
    QVERIFY2(!f.window().statusDetails().contains(said) || said.contains("config.txt"), qPrintable(f.window().statusDetails()));
}

void WindowTest::optionsAreCheckedBeforeAnyDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option '--bogus'";
    QTest::newRow("unknown after one of Qt's") << QStringList{"-style=fusion", "--bogus"} << "unknown option '--bogus'";
    QTest::newRow("a file") << QStringList{"somefile"} << "unexpected operand 'somefile': the GDB folder is chosen in the window";
    QTest::newRow("Qt's option without its value") << QStringList{"-style"} << "option '-style' needs a value";
    QTest::newRow("an escape sequence") << QStringList{"\x1b]0;title\x07"} << "unexpected operand '\\x1b]0;title\\x07': the GDB folder is chosen in the window";
}

void WindowTest::optionsAreCheckedBeforeAnyDisplay()
{
#ifdef _WIN32
    QSKIP("POSIX only: runs the editor with no display to reach");
#else
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    // No display to be had: the window system is never asked for one.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(EDITOR_PROGRAM, args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(err, QStringLiteral("ardelle-loomwright: %1 (see 'ardelle-loomwright --help')\n").arg(said));
    QVERIFY(p.readAllStandardOutput().isEmpty());
#endif
}

void WindowTest::hiddenConfigIsNeverSaved()
{
#ifndef _WIN32
    QSKIP("Windows only: files marked hidden or system");
#else
    // A kit whose config.txt is marked hidden, after a kit with values:
    // the window says why its values are not the kit's, Save is off, and
    // the file and its mark stay.
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.data.write("GDB/h/config.txt", "collar = 33\r\n");
    f.data.write("GDB/h/kit.png", pngOfColour(8, 8, Qt::red));
    QCOMPARE(QProcess::execute("attrib", {"+h", QDir::toNativeSeparators(f.data.qpath("GDB/h/config.txt"))}), 0);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    QVERIFY(f.select(f.data.qpath("GDB/h")));
    QVERIFY2(f.window().statusText().contains("it is marked hidden or system"), qPrintable(f.window().statusText()));
    QVERIFY2(!f.window().statusText().contains("))"), qPrintable(f.window().statusText()));  // one level of brackets
    QVERIFY(!f.window().saveButton()->isEnabled());
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.data.read("GDB/h/config.txt"), QByteArray("collar = 33\r\n"));
    QProcess attrib;
    attrib.start("attrib", {QDir::toNativeSeparators(f.data.qpath("GDB/h/config.txt"))});
    QVERIFY(attrib.waitForFinished(30000));
    QVERIFY2(attrib.readAllStandardOutput().left(12).contains('H'), "the hidden mark went");
#endif
}

void WindowTest::restorePreviousVersionFromTheTree()
{
    EditorFixture f;
    const QByteArray first = "collar = 9\r\nname.y = 2\r\n";
    f.data.write("GDB/a/config.txt", first);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    // Nothing kept yet: the menu offers no restore.
    std::unique_ptr<QMenu> menu(f.window().folderMenu(f.data.qpath("GDB/a")));
    QAction* restore = menu->findChild<QAction*>("RestorePreviousVersion");
    QVERIFY(restore && !restore->isEnabled());
    QCOMPARE(restore->text(), QString("Restore previous version… (none kept for this folder)"));

    EditorFixture::pick(f.list(8), "12");
    QVERIFY(f.window().saveChanged());
    const QByteArray second = f.data.read("GDB/a/config.txt");
    QVERIFY(f.window().saveChanged());  // the same bytes: no new version
    EditorFixture::pick(f.list(8), "13");
    QVERIFY(f.window().saveChanged());

    menu.reset(f.window().folderMenu(f.data.qpath("GDB/a")));
    restore = menu->findChild<QAction*>("RestorePreviousVersion");
    QVERIFY(restore->isEnabled());
    // Cancelled: nothing changes.
    f.chosenVersion.reset();
    restore->trigger();
    QCOMPARE(f.offeredVersions.size(), 2);
    QCOMPARE(f.offeredVersions[0].source, QString("editor save"));
    QVERIFY(f.offeredVersions[1].changedLines.contains("+collar = 9"));
    QVERIFY(f.data.read("GDB/a/config.txt").contains("\r\ncollar = 13\r\n"));
    // The oldest version back, byte for byte; the window reads it again.
    f.chosenVersion = f.offeredVersions[1].number;
    restore->trigger();
    QCOMPARE(f.data.read("GDB/a/config.txt"), first);
    QCOMPARE(f.list(8)->value(), QString("9"));
    QVERIFY2(f.window().statusText().startsWith("Restored version 1"), qPrintable(f.window().statusText()));
    // The restore kept what it replaced, so it can be undone in turn.
    f.chosenVersion.reset();
    QVERIFY(!f.window().restorePreviousVersion(f.data.qpath("GDB/a")));
    QCOMPARE(f.offeredVersions.size(), 3);
    QCOMPARE(f.offeredVersions[0].source, QString("restore of version 1"));
    f.chosenVersion = f.offeredVersions[1].number;  // what the first save wrote
    QVERIFY(f.window().restorePreviousVersion(f.data.qpath("GDB/a")));
    QCOMPARE(f.data.read("GDB/a/config.txt"), second);
    QCOMPARE(f.data.entries("GDB/a"), QStringList{"config.txt"});
}

void WindowTest::expandMarksFollowTheDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("after the second pass") << "";
    QTest::newRow("a sibling removed") << "remove";
    QTest::newRow("a sibling added") << "add";
    QTest::newRow("a sub-folder appears in a listed folder") << "deeper";
    QTest::newRow("the only sub-folder goes before the folder is opened") << "emptied";
}

void WindowTest::expandMarksFollowTheDisk()
{
    QFETCH(QString, change);
    EditorFixture f;
    for (int i = 1; i <= 6; ++i) f.data.write(QStringLiteral("GDB/uni/team/p%1/config.txt").arg(i), kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    widgets::FolderTree* tree = f.window().tree();
    widgets::FolderModel* model = tree->folderModel();
    tree->expand(model->indexOf(f.data.qpath("GDB/uni")));
    tree->expand(model->indexOf(f.data.qpath("GDB/uni/team")));
    tree->setCurrentIndex(model->indexOf(f.data.qpath("GDB/uni")));
    auto kit = [&](int i) { return model->indexOf(f.data.qpath(QStringLiteral("GDB/uni/team/p%1").arg(i))); };
    auto anyMark = [&] {
        for (int i = 1; i <= 7; ++i)
            if (kit(i).isValid() && expandMarkShown(tree, kit(i))) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(kit(6).isValid(), 10000);
    // Kit folders hold no folders: once the second pass has looked, no mark.
    QTRY_VERIFY_WITH_TIMEOUT(!anyMark(), 10000);
    QVERIFY(expandMarkShown(tree, model->indexOf(f.data.qpath("GDB/uni/team"))) || tree->isExpanded(model->indexOf(f.data.qpath("GDB/uni/team"))));
    if (change == "remove") {
        QVERIFY(QDir(f.data.qpath("GDB/uni/team/p6")).removeRecursively());
        // The marks of the others never come back, not even for a moment.
        bool seen = false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && kit(6).isValid()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            seen = seen || anyMark();
        }
        QVERIFY(!kit(6).isValid());
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(10);
            seen = seen || anyMark();
        }
        QVERIFY(!seen);
    } else if (change == "add") {
        f.data.write("GDB/uni/team/p7/config.txt", kKitConfig);
        QTRY_VERIFY_WITH_TIMEOUT(kit(7).isValid(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!anyMark(), 10000);
    } else if (change == "emptied") {
        // A team with one kit folder, which goes before the team is opened:
        // opened, it shows no expand mark any more.
        f.data.write("GDB/uni/Lone/p1/config.txt", kKitConfig);
        const auto lone = [&] { return model->indexOf(f.data.qpath("GDB/uni/Lone")); };
        QTRY_VERIFY_WITH_TIMEOUT(lone().isValid() && expandMarkShown(tree, lone()), 10000);
        QVERIFY(QDir(f.data.qpath("GDB/uni/Lone/p1")).removeRecursively());
        tree->expand(lone());
        QTRY_VERIFY_WITH_TIMEOUT(!expandMarkShown(tree, lone()), 10000);
    } else if (change == "deeper") {
        // A team folder made empty, then a kit folder in it: the team can
        // be opened once the user reaches it.
        f.data.mkdir("GDB/uni/NewTeam");
        const auto team = [&] { return model->indexOf(f.data.qpath("GDB/uni/NewTeam")); };
        QTRY_VERIFY_WITH_TIMEOUT(team().isValid(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!expandMarkShown(tree, team()), 10000);
        f.data.write("GDB/uni/NewTeam/p1/config.txt", kKitConfig);
        tree->setFocus();
        tree->setCurrentIndex(team());
        QVERIFY(expandMarkShown(tree, team()));
        QTest::keyClick(tree, Qt::Key_Right);
        QVERIFY(tree->isExpanded(team()));
        QTRY_VERIFY_WITH_TIMEOUT(model->indexOf(f.data.qpath("GDB/uni/NewTeam/p1")).isValid(), 10000);
    }
}

void WindowTest::programFindsItsData_data()
{
    QTest::addColumn<QString>("layout");  // what the program's folder has
    QTest::addColumn<QString>("temp");    // where the data is found, "" for nowhere
    QTest::newRow("portable: Temp beside the program") << "Temp" << "bin/Temp/";
    QTest::newRow("installed: share beside bin") << "share" << "share/ardelle-loomwright/";
    QTest::newRow("both: Temp wins") << "both" << "bin/Temp/";
    QTest::newRow("neither") << "none" << "";
}

void WindowTest::programFindsItsData()
{
    QFETCH(QString, layout);
    QFETCH(QString, temp);
    TempTree t;
    t.mkdir("bin");
    if (layout == "Temp" || layout == "both") t.write("bin/Temp/config.txt", "collar\r\n");
    if (layout == "share" || layout == "both") t.write("share/ardelle-loomwright/config.txt", "collar\r\n");
    const editor::ProgramFolders f = shell::programFolders(t.qpath("bin"));
    QCOMPARE(f.appFolder, t.qpath("bin") + "/");
    QCOMPARE(f.dataFound, !temp.isEmpty());
    if (!temp.isEmpty()) QCOMPARE(f.tempFolder, t.qpath(temp.chopped(1)) + "/");
    // setting.ini beside the program only where Temp/ lies beside it (a
    // build or a portable copy); an installed program keeps it per user.
    if (temp.startsWith("bin/")) QCOMPARE(f.settingsFile, t.qpath("bin/setting.ini"));
    else QVERIFY2(f.settingsFile.endsWith("/setting.ini") && !f.settingsFile.startsWith(t.root()),
                  qPrintable(f.settingsFile));
}

void WindowTest::settingsBesideAReadOnlyProgramAreUsed()
{
    POSIX_ONLY("runs the editor as another user (setpriv)");
#ifndef _WIN32
    // A portable copy on a folder its user may not write, with its own
    // setting.ini: that file is the one used, not one per user. Run as a
    // user other than root, for whom the folder really is read-only.
    OpenFolder program;
    const QString editor = program.copyProgram(EDITOR_PROGRAM, QStringLiteral(LOOMWRIGHT_BUILD_DIR "/Temp"));
    QFile ini(program.path("setting.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("'/somewhere/GDB/'\r\n");
    ini.close();
    QFile::setPermissions(program.path("setting.ini"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther);
    OpenFolder home;
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_CONFIG_HOME");
    p.setProcessEnvironment(env);
    if (isRoot()) p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", editor, "--paths"});
    else p.start(editor, {"--paths"});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput();
    QVERIFY2(p.exitCode() == 0, (out + p.readAllStandardError()).constData());
    QVERIFY2(out.contains("settings: " + QFile::encodeName(program.path("setting.ini")) + "\n"), out.constData());
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

void WindowTest::specialFilesNeverFreezeTheWindow_data()
{
    QTest::addColumn<QString>("fifo");
    QTest::newRow("kit.png beside mykit.png") << "GDB/b/kit.png";
    QTest::newRow("config.txt beside oldconfig.txt") << "GDB/b/config.txt";
    QTest::newRow("setting.ini") << "prog/setting.ini";
    QTest::newRow("skin") << "prog/Temp/Skin.skn";
    QTest::newRow("template when saving") << "prog/Temp/config.txt";
    QTest::newRow("placeholder picture") << "prog/Temp/No Kit.dle";
}

void WindowTest::specialFilesNeverFreezeTheWindow()
{
    // A FIFO wherever the window reads a file: opened without blocking and
    // refused, as a file that cannot be read.
    POSIX_ONLY("no FIFOs");
    QFETCH(QString, fifo);
    Watchdog watchdog(60, "a FIFO froze the window");
    auto makeFifo = [&](TempTree& tree, const QString& rel) {
        QFile::remove(tree.qpath(rel));
        QVERIFY_FIFO(tree.path(rel).c_str());
    };
    EditorFixture f(std::nullopt, QStringLiteral("http://127.0.0.1:9"), [&](TempTree& app) {
        if (fifo.startsWith("prog/")) makeFifo(app, fifo);
    });
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.data.write("GDB/b/mykit.png", "x");
    f.data.write("GDB/b/oldconfig.txt", "collar = 3\r\n");
    if (fifo.startsWith("GDB/")) makeFifo(f.data, fifo);
    f.restore();
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    QVERIFY(f.select(f.data.qpath("GDB/b")));
    QCOMPARE(f.list(8)->value(), QString("7"));  // kept from a: b's config.txt is no file
    if (fifo == "GDB/b/config.txt") {
        // Save is off and the strip says why, before anyone presses it.
        QVERIFY(!f.window().saveButton()->isEnabled());
        QVERIFY2(f.window().statusText().startsWith("config.txt cannot be read (not a regular file): Save is off"),
                 qPrintable(f.window().statusText()));
    }
    const bool saved = f.window().saveChanged();
    QCOMPARE(saved, fifo != "prog/Temp/config.txt" && fifo != "GDB/b/config.txt");
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
