// What the window asks and tells while the user works: unsaved edits are
// never dropped without a word, a colour typed wrong is marked and never
// saved, a picture that cannot be shown says so, the status strip stays
// readable, and a kit changed by another program is read again.

#include <QAction>
#include <QTextLayout>
#include <QTextBlock>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QDialogButtonBox>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTreeWidget>

#include "editor/kitfinder.h"
#include "kitconfig/find.h"
#include "editor/problems.h"
#include "editor/problemslink.h"

#include "tests/editorfixture.h"
#include "widgets/foldermodel.h"

namespace {
const QByteArray kKitConfig = "shirt.model = 12\r\ncollar = 7\r\nname.y = 3\r\nshirt.color1 = C01C28\r\n";

// A GDB with kits a and b, and "Next/GDB" beside it; a is shown.
struct TwoKits {
    explicit TwoKits(EditorFixture& f) : f(f)
    {
        f.data.write("GDB/a/config.txt", kKitConfig);
        f.data.write("GDB/b/config.txt", "collar = 1\r\n");
        f.data.write("Next/GDB/c/config.txt", "collar = 2\r\n");
        f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
        f.window().show();
        f.select(f.data.qpath("GDB/a"));
    }
    EditorFixture& f;
};

quint32 crc32(const QByteArray& bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG of noise (so that its picture data is most of the file).
QByteArray noisePng()
{
    QImage picture(96, 96, QImage::Format_ARGB32);
    quint32 x = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int i = 0; i < picture.width(); ++i) picture.setPixel(i, y, (x = x * 1103515245u + 12345u) | 0xFF000000u);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    picture.save(&buf, "PNG");
    return png;
}

// A good PNG broken in one way.
QByteArray brokenPng(const QString& how)
{
    QByteArray png = noisePng();
    const qsizetype idat = png.indexOf("IDAT");
    if (how == "cut short") return png.left(idat + 200);
    if (how == "wrong CRC") {
        png[idat + 100] = char(png[idat + 100] ^ 0x5A);
        return png;
    }
    if (how == "huge header") {
        // IHDR: its length, "IHDR", width and height, ..., its CRC.
        const qsizetype ihdr = png.indexOf("IHDR");
        for (int at : {4, 8}) {
            png[ihdr + at] = 0;
            png[ihdr + at + 1] = 0;
            png[ihdr + at + 2] = char(20000 >> 8);
            png[ihdr + at + 3] = char(20000 & 0xFF);
        }
        const quint32 crc = crc32(png.mid(ihdr, 4 + 13));
        for (int i = 0; i < 4; ++i) png[ihdr + 17 + i] = char(crc >> (24 - 8 * i));
        return png;
    }
    return png;
}
}  // namespace

class FeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void problemsFindAndCheckAgree();
    void unsavedEditsAreAskedAbout_data();
    void unsavedEditsAreAskedAbout();
    void invalidColourIsMarkedAndNeverSaved();
    void invalidColourRowOfSeveralKitsIsRefused();
    void pictureThatCannotBeShownSaysSo_data();
    void pictureThatCannotBeShownSaysSo();
    void brokenPictureIsNeverShown_data();
    void brokenPictureIsNeverShown();
    void pictureChangedOnDiskIsReadAgain();
    void foundKitRenamedSinceIsSearchedAgain();
    void findLineIsCutInItsMiddle();
    void problemsListKeepsItsPlace();
    void problemsListIsFoundWhereItWasLeft();
    void problemsPlaceIsReadSafely_data();
    void problemsPlaceIsReadSafely();
    void hostileNamesAreDrawnEscaped_data();
    void hostileNamesAreDrawnEscaped();
    void statusStripNeverCutsMidWord_data();
    void statusStripNeverCutsMidWord();
    void detailsBoxShowsTheWholeTextWrapped_data();
    void detailsBoxShowsTheWholeTextWrapped();
    void updateMessageKeepsWholeWords();
    void shownKitChangedOnDisk_data();
    void shownKitChangedOnDisk();
    void selectKitsBelowShowsWhatItSelected();
    void cancelledSelectKitsBelowLeavesTheTree();
    void folderSeenEmptyGetsItsMarkWhenItGetsAFolder();
    void keyboardReachesTheMenus();
    void findFieldNarrowsAndEscReturns_data();
    void findFieldNarrowsAndEscReturns();
    void problemsListShowsWhatCheckFinds();
    void problemsListFollowsTheShownKitMendedOnDisk();
    void unreadableFileWhereNoneWasIsSeen();
    void anOlderSearchNeverShowsOverANewerOne();
    void aSearchWaitingForTheKitsSurvivesTheTreeChanging();
};

void FeedbackTest::problemsFindAndCheckAgree()
{
    // One table of kits, each as odd as a GDB gets; the window's Problems
    // list and find field, and the tool's check and find, say the same of
    // every one.
    TempTree t;
    QFile tmpl(QStringLiteral(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt"));
    QVERIFY(tmpl.open(QIODevice::ReadOnly));
    const QByteArray whole = tmpl.readAll();
    t.write("GDB/a/config.txt", "collar = 5\r\nshirt.color1 = 12\r\n");              // findings
    t.write("GDB/b/config.txt", whole);                                              // none
    t.mkdir("GDB/c/config.txt");                                                     // a folder in its place
    t.write("GDB/c/kit.png", "png");
    t.write("GDB/d/config.txt", whole);                                              // a save's leftover
    t.write("GDB/d/.config.txt.lwtmp-Ab12Cd", "x");
    {
        QFile left(t.qpath("GDB/d/.config.txt.lwtmp-Ab12Cd"));
        QVERIFY(left.open(QIODevice::ReadWrite));
        QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    }
    t.write("GDB/f/kit.png", "png");                                                 // no config.txt
    t.write("GDB/g/config.txt", "name.y = 3\r\n");                                   // no collar
#ifndef _WIN32
    t.mkdir("GDB/e");
    QVERIFY_FIFO(qPrintable(t.qpath("GDB/e/config.txt")));                          // cannot be read
#else
    t.write("GDB/h/config.txt", "collar = 5\r\n");                                 // marked hidden: not the kit's
    t.write("GDB/h/kit.png", "png");
    QCOMPARE(QProcess::execute("attrib", {"+h", QDir::toNativeSeparators(t.qpath("GDB/h/config.txt"))}), 0);
#endif
    const QStringList kits = QDir(t.qpath("GDB")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    // check: per kit, what the tool says on either stream; the window's
    // list of that kit; and the kits the whole-GDB check counts.
    const ProgramRun check = runWithDataHome(KITS_TOOL, {"check", t.qpath("GDB")}, t.qpath("data"));
    QMap<QString, int> said;
    for (QByteArray line : (check.out + check.err).split('\n')) {
        line.replace('\\', '/');  // either separator, as the system prints it
        for (const QString& k : kits)
            if (line.contains("/GDB/" + k.toUtf8() + "/")) ++said[k];
    }
    editor::KitFinder finder;
    finder.setRoot(t.qpath("GDB"));
    QList<editor::KitProblems> listed;
    bool checked = false;
    connect(&finder, &editor::KitFinder::problemsFound, [&](const QList<editor::KitProblems>& found, int) {
        listed = found;
        checked = true;
    });
    finder.checkAll();
    QTRY_VERIFY_WITH_TIMEOUT(checked, 10000);
    QMap<QString, int> counted;
    for (const editor::KitProblems& k : listed) counted[QFileInfo(k.folder).fileName()] = k.count;
    for (const QString& k : kits) {
        const QList<editor::KitProblem> problems = editor::problemsOf(t.qpath("GDB/" + k), k);
        QCOMPARE(problems.size(), said.value(k));
        QCOMPARE(counted.value(k), said.value(k));
    }
    // The leftover is one more; a folder in config.txt's place and a kit
    // without one are nothing to say.
    QVERIFY(said.value("a") > 0 && said.value("d") == said.value("b") + 1 && said.value("c") == 0 && said.value("f") == 0);
#ifndef _WIN32
    QCOMPARE(said.value("e"), 1);
#else
    QCOMPARE(said.value("h"), 1);
#endif
    // Each finding names the key it is about.
    for (const editor::KitProblem& p : editor::problemsOf(t.qpath("GDB/a"), "a"))
        if (p.message.contains("'shirt.color1'")) QCOMPARE(p.key, QString("shirt.color1"));

    // find: the same kits for a missing key and for a value, in the core,
    // the tool and the window's find field.
    for (const QString& terms : {QStringLiteral("missing:collar"), QStringLiteral("collar=5")}) {
        QStringList byTool, byCore, byWindow;
        const ProgramRun r = runWithDataHome(KITS_TOOL, {"find", t.qpath("GDB"), terms}, t.qpath("data"));
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.isEmpty()) byTool << QFileInfo(QString::fromUtf8(line)).fileName();
        kitconfig::FindQuery q;
        QVERIFY(kitconfig::parseFindQuery({terms.toStdString()}, q, nullptr));
        kitconfig::findKits(t.path("GDB"), q, [&](const kitconfig::FoundKit& k) { byCore << QFileInfo(QString::fromStdString(k.path)).fileName(); },
                            {});
        bool answered = false;
        const auto connection = connect(&finder, &editor::KitFinder::found, [&](const QStringList& folders, const QStringList&, const QString&) {
            for (const QString& folder : folders) byWindow << QFileInfo(folder).fileName();
            answered = true;
        });
        finder.search(terms);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        disconnect(connection);
        byTool.sort();
        byCore.sort();
        byWindow.sort();
        // The template's kits (b, d) hold no collar value; a folder in config.txt's
        // place and a file that cannot be read are never taken for a kit
        // without the key.
        const QStringList expected = terms == "collar=5" ? QStringList{"a"} : QStringList{"b", "d", "f", "g"};
        QCOMPARE(byCore, expected);
        QCOMPARE(byTool, byCore);
        QCOMPARE(byWindow, byCore);
    }
}

constexpr int kSaveFails = 100;

void FeedbackTest::unsavedEditsAreAskedAbout_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");  // UnsavedAnswer; -1: no edit made; kSaveFails: Save, and the save fails
    using A = editor::UnsavedAnswer;
    for (const char* way : {"another kit", "several kits", "ctrl-click", "open GDB", "close"}) {
        QTest::addRow("%s, save", way) << way << int(A::Save);
        QTest::addRow("%s, save fails", way) << way << kSaveFails;
        QTest::addRow("%s, discard", way) << way << int(A::Discard);
        QTest::addRow("%s, cancel", way) << way << int(A::Cancel);
    }
    QTest::addRow("another kit, no edit") << "another kit" << -1;
    QTest::addRow("the kit shown, shift-clicked") << "same kit" << int(A::Cancel);
    QTest::addRow("close, no edit") << "close" << -1;
}

void FeedbackTest::unsavedEditsAreAskedAbout()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    EditorFixture f;
    TwoKits kits(f);
    const QString a = f.data.qpath("GDB/a");
    const QByteArray before = f.data.read("GDB/a/config.txt");
    const bool failing = answer == kSaveFails;
    if (failing) {
        // Save is chosen, and cannot be done (the template is gone): the
        // window stays where it is, the edits with it.
        answer = int(editor::UnsavedAnswer::Save);
        QFile::remove(f.app.qpath("prog/Temp/config.txt"));
    }
    if (answer >= 0) {
        EditorFixture::pick(f.list(8), "44");
        QVERIFY(f.window().isModified());
        f.leaveAnswer = editor::UnsavedAnswer(answer);
    }
    bool went = true;
    if (way == "another kit") {
        f.select(f.data.qpath("GDB/b"));
    } else if (way == "several kits") {
        const bool selected = f.window().tree()->selectFolders({a, f.data.qpath("GDB/b")}, f.data.qpath("GDB/b"));
        QCOMPARE(selected, answer != int(editor::UnsavedAnswer::Cancel) && !failing);
    } else if (way == "ctrl-click") {
        widgets::FolderTree* tree = f.window().tree();
        tree->show();
        const QModelIndex b = tree->folderModel()->indexOf(f.data.qpath("GDB/b"));
        QTRY_VERIFY(tree->visualRect(b).isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, tree->visualRect(b).center());
    } else if (way == "same kit") {
        // Nothing to leave: no question, the edits stay.
        widgets::FolderTree* tree = f.window().tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, tree->visualRect(tree->currentIndex()).center());
        QCOMPARE(f.leaveQuestions.size(), 0);
        QVERIFY(f.window().isModified());
        QCOMPARE(f.list(8)->value(), QString("44"));
        return;
    } else if (way == "open GDB") {
        f.chosenFolder = f.data.qpath("Next/GDB");
        f.window().openAction()->trigger();
    } else {
        went = f.window().close();
    }
    // The question comes once the tree has settled.
    QTest::qWait(20);
    QCOMPARE(f.leaveQuestions.size(), answer >= 0 ? 1 : 0);
    if (answer < 0) {
        QVERIFY(went);
        return;
    }
    QVERIFY2(f.leaveQuestions.front().contains(QStringLiteral("The changes to a are not saved")), qPrintable(f.leaveQuestions.front()));
    // The question says what the move will do.
    if (way == "several kits" || way == "ctrl-click")
        QVERIFY2(f.leaveQuestions.front().contains(QStringLiteral("before reading the 2 folders selected?")), qPrintable(f.leaveQuestions.front()));
    const bool saved = answer == int(editor::UnsavedAnswer::Save) && !failing,
               cancelled = answer == int(editor::UnsavedAnswer::Cancel) || failing;
    // The file is written only when the user says Save.
    if (saved) QVERIFY(f.data.read("GDB/a/config.txt").contains("\r\ncollar = 44\r\n"));
    else QCOMPARE(f.data.read("GDB/a/config.txt"), before);
    if (cancelled) {
        // Nothing moved: the edits are still there, and the tree shows the
        // kit they belong to.
        QVERIFY(f.window().isModified());
        QCOMPARE(f.list(8)->value(), QString("44"));
        QCOMPARE(f.window().shownFolder(), a);
        QCOMPARE(f.window().tree()->selectedFolderPaths(), QStringList{a});
        QCOMPARE(f.window().tree()->selectedFolderPath(), a);
        QCOMPARE(f.window().tree()->rootFolderPath(), f.data.qpath("GDB"));
        if (way == "close") QVERIFY(!went);
        return;
    }
    QVERIFY(!f.window().isModified() || way == "close");
    if (way == "another kit") {
        QCOMPARE(f.window().shownFolder(), f.data.qpath("GDB/b"));
        QCOMPARE(f.list(8)->value(), QString("1"));
    } else if (way == "several kits" || way == "ctrl-click") {
        QVERIFY(f.window().isGroup());
        QCOMPARE(f.window().groupKits().size(), std::size_t(2));
    } else if (way == "open GDB") {
        QCOMPARE(f.window().tree()->rootFolderPath(), f.data.qpath("Next/GDB"));
    } else {
        QVERIFY(went);
    }
}

void FeedbackTest::invalidColourIsMarkedAndNeverSaved()
{
    EditorFixture f;
    TwoKits kits(f);
    QLineEdit* field = f.colourField(1);
    QVERIFY(!field->property("invalid").toBool());
    field->selectAll();
    QTest::keyClicks(field, "12G4ZZ");
    // Marked at once, with the form it wants.
    QVERIFY(field->property("invalid").toBool());
    QVERIFY2(field->toolTip().contains("six hexadecimal digits"), qPrintable(field->toolTip()));
    // The chooser opens at the last colour the field named.
    f.pickedColour = std::nullopt;
    QTest::mouseClick(f.child<widgets::ColourPicker>("ColorPicker1"), Qt::LeftButton);
    QCOMPARE(f.chooserStart, QColor(0xC0, 0x1C, 0x28));
    // Save refuses it, naming the field; the file stays.
    const QByteArray before = f.data.read("GDB/a/config.txt");
    QSignalSpy failed(&f.window(), &editor::MainWindow::saveFailed);
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.front().front().toString().contains("Shirt Color1 is '12G4ZZ', not a colour"), qPrintable(failed.front().front().toString()));
    QCOMPARE(f.data.read("GDB/a/config.txt"), before);
    // Mended, the mark goes and Save writes.
    field->selectAll();
    QTest::keyClicks(field, "00ff00");
    QVERIFY(!field->property("invalid").toBool());
    QVERIFY(field->toolTip().isEmpty());
    QVERIFY(f.window().saveChanged());
    QVERIFY(f.data.read("GDB/a/config.txt").contains("\r\nshirt.color1 = 00ff00\r\n"));
}

void FeedbackTest::invalidColourRowOfSeveralKitsIsRefused()
{
    EditorFixture f;
    const QByteArray shared = "collar = 1\r\nshirt.color2 = 112233\r\n";
    f.data.write("GDB/a/config.txt", shared);
    f.data.write("GDB/b/config.txt", shared);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().kitsSelected({f.data.qpath("GDB/a"), f.data.qpath("GDB/b")});
    QVERIFY(f.window().isGroup());
    QCOMPARE(f.colourField(2)->text(), QString("112233"));
    // Typed wrong, or emptied (which would blank the colour in every kit).
    for (const char* typed : {"C01C2", ""}) {
        f.colourField(2)->setText(QString::fromLatin1(typed));
        QSignalSpy failed(&f.window(), &editor::MainWindow::saveFailed);
        QVERIFY(!f.window().saveChanged());
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.front().front().toString().contains(QStringLiteral("Shirt Color2 is '%1'").arg(typed)),
                 qPrintable(failed.front().front().toString()));
        QCOMPARE(f.data.read("GDB/a/config.txt"), shared);
        QCOMPARE(f.data.read("GDB/b/config.txt"), shared);
    }
    f.colourField(2)->setText("abcdef");
    QVERIFY(f.window().saveChanged());
    QVERIFY(f.data.read("GDB/b/config.txt").contains("shirt.color2 = abcdef"));
}

void FeedbackTest::pictureThatCannotBeShownSaysSo_data()
{
    QTest::addColumn<QString>("before");  // the folder shown before: "" the start-up logo
    QTest::newRow("after the logo") << "";
    QTest::newRow("after a folder with no kit") << "GDB";
    QTest::newRow("after a kit with a picture") << "GDB/good";
}

void FeedbackTest::pictureThatCannotBeShownSaysSo()
{
    QFETCH(QString, before);
    EditorFixture f;
    f.data.write("GDB/bad/kit.png", "this is not a picture");
    f.data.write("GDB/bad/config.txt", kKitConfig);
    f.data.write("GDB/good/kit.png", pngOfColour(8, 8, Qt::red));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    if (before.isEmpty()) QTRY_VERIFY(!f.window().preview()->picture().isNull());
    else QVERIFY(f.select(f.data.qpath(before)));
    QVERIFY(f.select(f.data.qpath("GDB/bad")));
    // Never another folder's picture, never the back number over it.
    QVERIFY(f.window().preview()->picturePath().isEmpty());
    QVERIFY(!f.window().preview()->picture().isNull());
    QCOMPARE(f.window().glyph()->opacity(), 0);
    QVERIFY2(f.window().statusText().contains("kit.png cannot be shown (not a picture this program can read)"),
             qPrintable(f.window().statusText()));
    QVERIFY(f.window().preview()->accessibleDescription().contains("kit.png cannot be shown"));
    // The values are this kit's and can be saved.
    QCOMPARE(f.list(8)->value(), QString("7"));
    QVERIFY(f.window().saveButton()->isEnabled());
    // The next kit with a picture shows it, with its number.
    QVERIFY(f.select(f.data.qpath("GDB/good")));
    QCOMPARE(QFileInfo(f.window().preview()->picturePath()).fileName(), QString("kit.png"));
    QCOMPARE(f.window().glyph()->opacity(), 100);
    QVERIFY(!f.window().statusText().contains("cannot be shown"));
}

void FeedbackTest::brokenPictureIsNeverShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("why");
    QTest::newRow("cut short") << "cut short" << "cut short or damaged";
    QTest::newRow("wrong CRC in the picture data") << "wrong CRC" << "cut short or damaged";
    QTest::newRow("header of 20000 x 20000") << "huge header" << "too large: 20000 × 20000 pixels";
}

void FeedbackTest::brokenPictureIsNeverShown()
{
    QFETCH(QString, how);
    QFETCH(QString, why);
    EditorFixture f;
    f.data.write("GDB/good/kit.png", noisePng());
    f.data.write("GDB/bad/kit.png", brokenPng(how));
    f.data.write("GDB/bad/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath("GDB/good")));
    QCOMPARE(QFileInfo(f.window().preview()->picturePath()).fileName(), QString("kit.png"));
    // The kit shown before leaves nothing of its picture behind.
    QVERIFY(f.select(f.data.qpath("GDB/bad")));
    QVERIFY(f.window().preview()->picturePath().isEmpty());
    QCOMPARE(f.window().glyph()->opacity(), 0);
    QVERIFY2(f.window().statusText().contains(QStringLiteral("kit.png cannot be shown (%1)").arg(why)), qPrintable(f.window().statusText()));
    QVERIFY2(f.window().preview()->accessibleDescription().contains(why), qPrintable(f.window().preview()->accessibleDescription()));
}

void FeedbackTest::pictureChangedOnDiskIsReadAgain()
{
    EditorFixture f;
    f.data.write("GDB/a/kit.png", pngOfColour(8, 8, Qt::red));
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    auto centre = [&] {
        const QImage p = f.window().preview()->picture();
        return p.isNull() ? QColor() : p.pixelColor(p.width() / 2, p.height() / 2);
    };
    QCOMPARE(centre(), QColor(Qt::red));
    // Written over in place, with an edit under way: the picture follows,
    // the edit stays.
    EditorFixture::pick(f.list(8), "5");
    f.data.write("GDB/a/kit.png", pngOfColour(8, 8, Qt::green));
    QTRY_COMPARE(centre(), QColor(Qt::green));
    QVERIFY(f.window().isModified());
    QCOMPARE(f.list(8)->value(), QString("5"));
    // Broken on disk: said, never the old picture.
    f.data.write("GDB/a/kit.png", brokenPng("cut short"));
    QTRY_VERIFY2(f.window().statusText().contains("kit.png cannot be shown (cut short or damaged)"), qPrintable(f.window().statusText()));
    QVERIFY(f.window().preview()->picturePath().isEmpty());
}

void FeedbackTest::problemsListKeepsItsPlace()
{
    EditorFixture f;
    f.data.write("GDB/a/p1/config.txt", "collar = 99\r\nCollar = 3\r\n");
    f.data.write("GDB/b/p1/config.txt", "collar = 98\r\n");
    f.data.write("GDB/c/p1/config.txt", "collar = 97\r\nName.y = 3\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().tree()->show();
    f.window().show();
    editor::ProblemsPanel* problems = f.window().showProblems();
    QSignalSpy updated(problems, &editor::ProblemsPanel::updated);
    QVERIFY(updated.wait(10000));
    // A window of its own, not kept above the main window.
    QVERIFY(problems->windowHandle());
    QCOMPARE(problems->windowHandle()->transientParent(), nullptr);
    QTreeWidget* list = problems->list();
    QCOMPARE(list->topLevelItemCount(), 3);
    QTreeWidgetItem* c = list->topLevelItem(2);
    list->expandItem(list->topLevelItem(0));
    list->expandItem(c);
    QVERIFY(c->childCount() >= 2);
    const QString chosen = c->child(1)->text(1);
    list->setCurrentItem(c->child(1));
    emit list->itemActivated(c->child(1), 0);
    QCOMPARE(f.window().shownFolder(), f.data.qpath("GDB/c/p1"));
    // Checked again (as files change): the list is as the user left it.
    problems->refresh();
    QVERIFY(updated.wait(10000));
    QTRY_VERIFY(list->topLevelItemCount() == 3 && list->currentItem() && list->currentItem()->parent());
    QVERIFY(list->topLevelItem(0)->isExpanded());
    QVERIFY(!list->topLevelItem(1)->isExpanded());
    QVERIFY(list->topLevelItem(2)->isExpanded());
    QCOMPARE(list->currentItem()->text(1), chosen);
    // F8 and Shift+F8: the next finding (into the next kit) and back.
    list->setCurrentItem(list->topLevelItem(0)->child(list->topLevelItem(0)->childCount() - 1));
    QTest::keyClick(problems, Qt::Key_F8);
    QCOMPARE(list->currentItem()->parent(), list->topLevelItem(1));
    QCOMPARE(f.window().shownFolder(), f.data.qpath("GDB/b/p1"));
    QTest::keyClick(problems, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(list->currentItem()->parent(), list->topLevelItem(0));
    QVERIFY2(f.window().shownFolder() == f.data.qpath("GDB/a/p1"), qPrintable(f.window().statusText() + " | " + f.window().tree()->selectedFolderPaths().join(",")));
    // From the main window too.
    QTest::keyClick(&f.window(), Qt::Key_F8);
    QCOMPARE(list->currentItem()->parent(), list->topLevelItem(1));
}

void FeedbackTest::problemsListIsFoundWhereItWasLeft()
{
    const QRect placed(120, 90, 420, 330);
    QByteArray kept;
    {
        EditorFixture f;
        f.data.write("GDB/a/p1/config.txt", "collar = 99\r\n");
        f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
        f.window().show();
        editor::ProblemsPanel* problems = f.window().showProblems();
        QVERIFY(QTest::qWaitForWindowExposed(problems));
        problems->setGeometry(placed);
        QTRY_COMPARE(problems->geometry(), placed);
        // Closed with Esc: where it stood is kept beside setting.ini.
        QTest::keyClick(problems, Qt::Key_Escape);
        QVERIFY(!problems->isVisible());
        kept = f.app.read("prog/window.ini");
        QCOMPARE(kept, QByteArray("problems = 120 90 420 330\r\n"));
        // Moved again and left open as the window closes: kept too.
        f.window().showProblems()->setGeometry(placed.translated(30, 20));
        QTRY_COMPARE(problems->geometry(), placed.translated(30, 20));
        QVERIFY(f.window().close());
        QCOMPARE(f.app.read("prog/window.ini"), QByteArray("problems = 150 110 420 330\r\n"));
    }
    // The next start opens it there.
    {
        EditorFixture f(std::nullopt, QStringLiteral("http://127.0.0.1:9"), [&](TempTree& app) { app.write("prog/window.ini", kept); });
        f.window().show();
        editor::ProblemsPanel* problems = f.window().showProblems();
        QVERIFY(QTest::qWaitForWindowExposed(problems));
        QCOMPARE(problems->geometry(), placed);
    }
    // A place no screen shows any more is not taken: the list opens where
    // it can be seen.
    {
        EditorFixture f(std::nullopt, QStringLiteral("http://127.0.0.1:9"),
                        [](TempTree& app) { app.write("prog/window.ini", "problems = 30000 30000 420 330\r\n"); });
        f.window().show();
        editor::ProblemsPanel* problems = f.window().showProblems();
        QVERIFY(QTest::qWaitForWindowExposed(problems));
        QVERIFY(problems->screen());
        QVERIFY(problems->geometry().intersects(problems->screen()->availableGeometry()));
    }
}

void FeedbackTest::problemsPlaceIsReadSafely_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("place");
    QTest::newRow("kept") << QByteArray("problems = 10 20 300 200\r\n") << QRect(10, 20, 300, 200);
    QTest::newRow("left of the screen") << QByteArray("problems = -50 -10 300 200\n") << QRect(-50, -10, 300, 200);
    QTest::newRow("among other lines") << QByteArray("other = 1\r\nproblems = 1 2 3 4\r\n") << QRect(1, 2, 3, 4);
    QTest::newRow("no line end") << QByteArray("problems = 1 2 3 4") << QRect(1, 2, 3, 4);
    QTest::newRow("empty") << QByteArray() << QRect();
    QTest::newRow("three numbers") << QByteArray("problems = 1 2 3\r\n") << QRect();
    QTest::newRow("five numbers") << QByteArray("problems = 1 2 3 4 5\r\n") << QRect();
    QTest::newRow("no size") << QByteArray("problems = 1 2 0 4\r\n") << QRect();
    QTest::newRow("negative size") << QByteArray("problems = 1 2 -300 4\r\n") << QRect();
    QTest::newRow("too large") << QByteArray("problems = 1 2 300000 200\r\n") << QRect();
    QTest::newRow("past int") << QByteArray("problems = 1 2 99999999999999999999 200\r\n") << QRect();
    QTest::newRow("letters") << QByteArray("problems = a b c d\r\n") << QRect();
    QTest::newRow("two blanks") << QByteArray("problems = 1  2 3 4\r\n") << QRect();
    QTest::newRow("other key") << QByteArray("problemsx = 1 2 3 4\r\n") << QRect();
    QTest::newRow("binary") << QByteArray("\0\xff\xfeproblems = \0 1 2 3\r\n", 28) << QRect();
}

void FeedbackTest::problemsPlaceIsReadSafely()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, place);
    QCOMPARE(editor::ProblemsLink::placeIn(bytes.toStdString()), place);
}

void FeedbackTest::findLineIsCutInItsMiddle()
{
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().tree()->show();
    f.window().show();
    f.window().findField()->setText(QStringLiteral("collar=") + QString(120, u'9'));
    QTRY_VERIFY(f.window().findPane().statusText().startsWith("Not a term: "));
    QLabel* line = f.window().findStatus();
    const QString whole = f.window().findPane().statusText();
    // Both ends in sight, the whole in its tip and for assistive technology.
    QVERIFY2(line->text().contains(u'…'), qPrintable(line->text()));
    QVERIFY(line->text().startsWith("Not a term: "));
    QCOMPARE(line->text().back(), whole.back());
    QCOMPARE(line->toolTip(), whole);
    QCOMPARE(line->accessibleDescription(), whole);
    // Below the list, hiding the tree behind it: drawn in the window's
    // colour (the skin's), not the tree's white.
    QVERIFY(line->geometry().top() >= f.window().findResults()->geometry().bottom());
    QWidget* client = f.window().findChild<QWidget*>("ClientArea");
    const QImage drawn = client->grab().toImage();
    const QPoint inside = line->geometry().topRight() + QPoint(-3, line->height() / 2);
    QCOMPARE(drawn.pixelColor(inside * drawn.devicePixelRatio()), QColor("#eef1f4"));
}

void FeedbackTest::foundKitRenamedSinceIsSearchedAgain()
{
    EditorFixture f;
    f.data.write("GDB/teamA/p1/config.txt", kKitConfig);
    f.data.write("GDB/teamB/p1/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    f.window().findField()->setText(QStringLiteral("team"));
    QTRY_COMPARE(f.window().foundFolders().size(), 2);
    QCOMPARE(f.window().foundFolders().front(), f.data.qpath("GDB/teamA/p1"));
    QVERIFY(QDir(f.data.qpath("GDB")).rename("teamA", "teamC"));
    f.window().openFound(0);
    // Nothing is opened; the list follows the folder to its new name.
    QVERIFY(f.window().shownFolder().isEmpty());
    QVERIFY2(f.window().findPane().statusText().contains("is no longer there"), qPrintable(f.window().findPane().statusText()));
    QTRY_COMPARE(f.window().foundFolders(), (QStringList{f.data.qpath("GDB/teamB/p1"), f.data.qpath("GDB/teamC/p1")}));
}

void FeedbackTest::hostileNamesAreDrawnEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("right-to-left override") << QStringLiteral("Team \u202Eevil\u202C X") << QStringLiteral("Team \\u{202e}evil\\u{202c} X");
    QTest::newRow("zero-width space") << QStringLiteral("Team\u200BX") << QStringLiteral("Team\\u{200b}X");
#ifndef _WIN32
    QTest::newRow("line break") << QStringLiteral("Team\nX") << QStringLiteral("Team\\nX");
    QTest::newRow("terminal escape") << QStringLiteral("Team\x1b[31mX") << QStringLiteral("Team\\x1b[31mX");
    QTest::newRow("backslash") << QStringLiteral("Team\\nX") << QStringLiteral("Team\\\\nX");
#endif
}

void FeedbackTest::hostileNamesAreDrawnEscaped()
{
    QFETCH(QString, name);
    QFETCH(QString, drawn);
    EditorFixture f;
    const QString folder = f.data.qpath("GDB/" + name);
    QVERIFY(QDir().mkpath(folder));
    f.data.write("GDB/" + name + "/config.txt", "collar = 99\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().tree()->show();
    f.window().show();
    // The tree's row and its tip.
    widgets::FolderTree* tree = f.window().tree();
    QModelIndex row;
    QTRY_VERIFY((row = tree->folderModel()->indexOf(folder)).isValid());
    QCOMPARE(row.data(Qt::DisplayRole).toString(), drawn);
    QVERIFY(row.data(Qt::ToolTipRole).toString().endsWith(drawn));
    // The status strip, on one line.
    QVERIFY(f.select(folder));
    QVERIFY2(f.window().statusText().contains(drawn), qPrintable(f.window().statusText()));
    QVERIFY(!f.window().statusLabel()->text().contains(u'\n'));
    // The find list.
    f.window().findField()->setText(QStringLiteral("team"));
    QTRY_COMPARE(f.window().foundFolders(), QStringList{folder});
    QCOMPARE(static_cast<QStringListModel*>(f.window().findResults()->model())->stringList(), QStringList{drawn});
    f.window().findField()->clear();
    // The problems list.
    editor::ProblemsPanel* problems = f.window().showProblems();
    QTRY_COMPARE(problems->list()->topLevelItemCount(), 1);
    QCOMPARE(problems->list()->topLevelItem(0)->text(0), drawn);
    problems->close();
    // A question about the kit.
    QVERIFY(f.select(folder));
    EditorFixture::pick(f.list(8), "5");
    f.data.write("GDB/" + name + "/config.txt", "collar = 98\r\n");
    f.overwriteAnswer = false;
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.overwriteQuestions.size(), 1);
    QVERIFY2(f.overwriteQuestions.front().contains(drawn), qPrintable(f.overwriteQuestions.front()));
    QVERIFY(!f.overwriteQuestions.front().contains(name));
}

void FeedbackTest::detailsBoxShowsTheWholeTextWrapped_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Close") << "Close";
}

void FeedbackTest::detailsBoxShowsTheWholeTextWrapped()
{
    QFETCH(QString, answer);
    EditorFixture f;
    // A kit deep below folders with long names: its path alone is wider
    // than any screen, and has no blank to wrap at; one of its names alone
    // is wider than the box.
    QString folder = QStringLiteral("GDB/") + QString(200, u'z');
    for (int i = 0; i < 4; ++i) folder += u'/' + QString(50, QChar(u'a' + i));
    folder += QStringLiteral("/p1");
    f.data.write(folder + "/config.txt", "collar = 99\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath(folder)));
    QVERIFY(f.window().detailsButton()->isVisible());
    QTest::mouseClick(f.window().detailsButton(), Qt::LeftButton);
    auto* box = f.window().findChild<QDialog*>("StatusDetailsBox");
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY(!box->accessibleName().isEmpty());
    auto* text = box->findChild<QPlainTextEdit*>("StatusDetailsText");
    QVERIFY(text);
    // The whole text, read-only, wrapped within the field's width: the long
    // path goes on over several lines, nothing is cut at the right edge.
    QCOMPARE(text->toPlainText(), f.window().statusDetails());
    QVERIFY(text->toPlainText().contains(QDir::toNativeSeparators(folder.mid(4))));
    QVERIFY(text->isReadOnly());
    QVERIFY(!text->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(text->document()->size().width() <= text->viewport()->width());
    QTextBlock withPath = text->document()->firstBlock();
    while (withPath.isValid() && !withPath.text().contains(QDir::toNativeSeparators(folder.mid(4)))) withPath = withPath.next();
    QVERIFY2(withPath.isValid(), qPrintable(text->toPlainText()));
    QTRY_VERIFY2(withPath.layout()->lineCount() > 1, qPrintable(QStringLiteral("%1 lines, %2 px wide, text %3 px").arg(withPath.layout()->lineCount()).arg(text->viewport()->width()).arg(text->fontMetrics().horizontalAdvance(withPath.text()))));
    for (int i = 0; i < withPath.layout()->lineCount(); ++i)
        QVERIFY(withPath.layout()->lineAt(i).naturalTextWidth() <= text->viewport()->width());
    // Each way out closes it, and only it.
    if (answer == "Esc") QTest::keyClick(box, Qt::Key_Escape);
    if (answer == "Enter") QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    if (answer == "Close") {
        auto* buttons = box->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QAbstractButton* close = buttons->button(QDialogButtonBox::Close);
        QVERIFY(close && !close->accessibleName().isEmpty());
        QTest::mouseClick(close, Qt::LeftButton);
    }
    QTRY_VERIFY(!f.window().findChild<QDialog*>("StatusDetailsBox"));
    QVERIFY(f.window().isVisible());
}

void FeedbackTest::statusStripNeverCutsMidWord_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("failure");
    QTest::newRow("short") << "GDB/uni/Club/p1" << "Saved 10:12" << false;
    QTest::newRow("long cause") << "GDB/uni/Riverside FC/p1"
                                << "Not saved: 'Aaa Linked' is a symbolic link: a link inside the GDB folder is never written through" << true;
    QTest::newRow("deep folder") << "GDB/uni/Riverside Football Club Reserves And Youth/season 2026 twenty-six/kits/p1"
                                 << "Not saved: config.txt changed on disk" << true;
}

void FeedbackTest::statusStripNeverCutsMidWord()
{
    QFETCH(QString, folder);
    QFETCH(QString, event);
    QFETCH(bool, failure);
    EditorFixture f;
    // Keys missing and a line read differently, to crowd the strip.
    f.data.write(folder + "/config.txt", "collar = 99\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath(folder)));
    f.window().reportEvent(event, failure ? editor::MainWindow::EventKind::Failure : editor::MainWindow::EventKind::Note);
    QLabel* label = f.window().statusLabel();
    const QString shown = label->text(), whole = f.window().statusText();
    QVERIFY(whole.contains(event));
    // What shows fits, and each word shown is a word of the whole text.
    QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->width(), qPrintable(shown));
    const QStringList words = whole.split(u' ');
    // (The folder's part is checked below: it is cut at folder names.)
    for (QString w : shown.section(QStringLiteral(" · "), 0, 0).split(u' ', Qt::SkipEmptyParts)) {
        if (w.endsWith(QStringLiteral("…"))) w.chop(1);
        if (w.startsWith(QStringLiteral("…"))) w.remove(0, 1);
        if (w.isEmpty()) continue;
        const bool whole_word = words.contains(w) || words.contains(w + u':') || words.contains(w + u',');
        QVERIFY2(whole_word, qPrintable(QStringLiteral("'%1' in '%2'").arg(w, shown)));
    }
    // The folder is named whole when it fits the strip alone, else cut in
    // its middle at folder names: its first folder, then its last ones, the
    // kit's own folder always whole.
    const QString place = QDir::toNativeSeparators(folder.mid(4));
    const QString sep = QDir::separator();
    if (label->fontMetrics().horizontalAdvance(place) < label->width() / 3) QVERIFY2(shown.contains(place), qPrintable(shown));
    else {
        const QString cut = shown.section(QStringLiteral(" · "), 1, 1);
        const qsizetype gap = cut.indexOf(QStringLiteral("…") + sep);
        QVERIFY2(gap >= 0, qPrintable(shown));
        QVERIFY2(place.startsWith(cut.left(gap)) && place.endsWith(cut.mid(gap + 1)), qPrintable(shown));
        QVERIFY2(cut.endsWith(sep + place.section(sep, -1)), qPrintable(shown));
        QVERIFY2(cut.startsWith(place.section(sep, 0, 0) + sep), qPrintable(shown));
    }
    // The state starts the strip: whole when it fits beside the folder, else
    // at least its first words.
    if (label->fontMetrics().horizontalAdvance(event + " · " + place) < label->width() - 80) QVERIFY2(shown.startsWith(event + " · "), qPrintable(shown));
    else QVERIFY2(shown.startsWith(event.section(u' ', 0, 1)), qPrintable(shown));
    // A failure takes the larger part of the strip: more of its words show.
    if (failure) {
        const int stateShown = label->fontMetrics().horizontalAdvance(shown.section(QStringLiteral(" · "), 0, 0));
        QVERIFY2(stateShown >= std::min(label->fontMetrics().horizontalAdvance(event), label->width() / 2), qPrintable(shown));
    }
    // Whatever is left out is behind Details, whole.
    QVERIFY(f.window().detailsButton()->isVisible());  // the keys missing are always there
    QVERIFY(f.window().statusDetails().startsWith(whole));
    QVERIFY(f.window().statusDetails().contains("line 1:"));
    QVERIFY(!label->geometry().intersects(f.window().detailsButton()->geometry()) || shown == whole);
}

void FeedbackTest::updateMessageKeepsWholeWords()
{
    EditorFixture f;
    f.window().show();
    const QString message = QStringLiteral("Not checked: the update server answered with something that is no version file at all");
    f.window().reportUpdateCheck(message);
    QLabel* label = f.window().updateLabel();
    QVERIFY(label->isVisible());
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QVERIFY2(label->text().endsWith(QStringLiteral("…")), qPrintable(label->text()));
    QVERIFY2(message.startsWith(label->text().chopped(1) + u' '), qPrintable(label->text()));
    QCOMPARE(label->toolTip(), message);
}

void FeedbackTest::shownKitChangedOnDisk_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("change");  // replaced, written over in place, or deleted
    QTest::newRow("no edits, replaced") << false << "replaced";
    QTest::newRow("no edits, in place") << false << "in place";
    QTest::newRow("edits, replaced") << true << "replaced";
    QTest::newRow("no edits, deleted") << false << "deleted";
    QTest::newRow("edits, deleted") << true << "deleted";
    QTest::newRow("no edits, too large to read") << false << "too large";
}

void FeedbackTest::shownKitChangedOnDisk()
{
    QFETCH(bool, edited);
    QFETCH(QString, change);
    EditorFixture f;
    f.data.write("GDB/a/kit.png", pngOfColour(8, 8, Qt::red));  // a kit still when its file goes
    TwoKits kits(f);
    // The window's own save is no change from outside.
    QVERIFY(f.window().saveChanged());
    QTest::qWait(400);
    QVERIFY(f.window().statusText().startsWith("Saved"));
    if (edited) EditorFixture::pick(f.list(1), "20");
    QByteArray other = f.data.read("GDB/a/config.txt");
    other.replace("collar = 7", "collar = 9");
    if (change == "deleted") {
        QVERIFY(QFile::remove(f.data.qpath("GDB/a/config.txt")));
        if (!edited) {
            // Read again: the kit has no file now, and the strip says so.
            QTRY_VERIFY_WITH_TIMEOUT(f.window().statusText().contains("config.txt changed on disk: read again"), 10000);
            QVERIFY(!f.window().isModified());
            QVERIFY2(f.window().statusText().contains("it was removed, and Save writes a new one"), qPrintable(f.window().statusText()));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.window().statusText().contains("config.txt changed on disk since it was read"), 10000);
        QCOMPARE(f.list(1)->value(), QString("20"));
        f.overwriteAnswer = false;
        QVERIFY(!f.window().saveChanged());
        QCOMPARE(f.overwriteQuestions.size(), 1);
        QVERIFY(!f.data.exists("GDB/a/config.txt"));
        return;
    }
    if (change == "too large") {
        // Past what the editor reads: said so, and Save goes off; never
        // passed over as "read again".
        f.data.write("GDB/a/config.txt", QByteArray(2 * 1024 * 1024, 'x'));
        QTRY_VERIFY_WITH_TIMEOUT(f.window().statusText().contains("cannot be read"), 10000);
        QVERIFY2(!f.window().statusText().contains("read again"), qPrintable(f.window().statusText()));
        QVERIFY(!f.window().saveButton()->isEnabled());
        return;
    }
    if (change == "in place") {
        QFile file(f.data.qpath("GDB/a/config.txt"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(other);
    } else {
        f.data.write("GDB/a/config.txt.new", other);
        QVERIFY(QFile::remove(f.data.qpath("GDB/a/config.txt")));
        QVERIFY(QFile::rename(f.data.qpath("GDB/a/config.txt.new"), f.data.qpath("GDB/a/config.txt")));
    }
    if (!edited) {
        QTRY_COMPARE_WITH_TIMEOUT(f.list(8)->value(), QString("9"), 10000);
        QVERIFY(f.window().statusText().contains("config.txt changed on disk: read again"));
        QVERIFY(!f.window().isModified());
        return;
    }
    // Edits stay; the strip says the file moved under them, and Save asks.
    QTRY_VERIFY_WITH_TIMEOUT(f.window().statusText().contains("config.txt changed on disk since it was read"), 10000);
    // It leads the strip, ahead of "Modified".
    QVERIFY2(f.window().statusLabel()->text().startsWith("config.txt changed on disk"), qPrintable(f.window().statusLabel()->text()));
    QCOMPARE(f.list(1)->value(), QString("20"));
    QCOMPARE(f.list(8)->value(), QString("7"));
    f.overwriteAnswer = false;
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(f.overwriteQuestions.size(), 1);
    QCOMPARE(f.data.read("GDB/a/config.txt"), other);
}

void FeedbackTest::selectKitsBelowShowsWhatItSelected()
{
    EditorFixture f;
    for (const char* k : {"p1", "p2", "g1"}) f.data.write(QStringLiteral("GDB/team/%1/config.txt").arg(k), kKitConfig);
    f.data.mkdir("GDB/team/notes");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    widgets::FolderTree* tree = f.window().tree();
    const QString team = f.data.qpath("GDB/team");
    QVERIFY(f.select(team));
    QVERIFY(!tree->isExpanded(tree->folderModel()->indexOf(team)));
    QVERIFY(f.window().selectKitsBelow(team));
    const QStringList kits{team + "/g1", team + "/p1", team + "/p2"};
    // The tree shows the kits selected, their team opened.
    QCOMPARE(tree->selectedFolderPaths(), kits);
    QVERIFY(tree->isExpanded(tree->folderModel()->indexOf(team)));
    QCOMPARE(f.window().groupKits().size(), std::size_t(3));
    QVERIFY(f.window().statusText().contains("3 kits selected"));
    // Kits in two teams: both teams opened, every kit highlighted.
    f.data.write("GDB/other/p1/config.txt", kKitConfig);
    QTRY_VERIFY_WITH_TIMEOUT(tree->folderModel()->indexOf(f.data.qpath("GDB/other")).isValid(), 10000);
    tree->collapse(tree->folderModel()->indexOf(team));
    QVERIFY(f.window().selectKitsBelow(f.data.qpath("GDB")));
    QCOMPARE(tree->selectedFolderPaths(), QStringList{f.data.qpath("GDB/other/p1")} + kits);
    for (const QString& folder : {team, f.data.qpath("GDB/other")}) QVERIFY(tree->isExpanded(tree->folderModel()->indexOf(folder)));
}

void FeedbackTest::cancelledSelectKitsBelowLeavesTheTree()
{
    EditorFixture f;
    for (const char* k : {"a/p1", "b/p1", "b/p2"}) f.data.write(QStringLiteral("GDB/%1/config.txt").arg(k), kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    widgets::FolderTree* tree = f.window().tree();
    QVERIFY(f.select(f.data.qpath("GDB/a/p1")));
    EditorFixture::pick(f.list(8), "3");
    const QModelIndex b = tree->folderModel()->indexOf(f.data.qpath("GDB/b"));
    QVERIFY(!tree->isExpanded(b));
    // Cancel at the question about the unsaved edits: nothing opens or moves.
    f.leaveAnswer = editor::UnsavedAnswer::Cancel;
    QVERIFY(!f.window().selectKitsBelow(f.data.qpath("GDB/b")));
    QCOMPARE(f.leaveQuestions.size(), 1);
    QVERIFY2(f.leaveQuestions.front().contains("reading the 2 folders selected"), qPrintable(f.leaveQuestions.front()));
    QVERIFY(!tree->isExpanded(b));
    QCOMPARE(tree->selectedFolderPaths(), QStringList{f.data.qpath("GDB/a/p1")});
    QVERIFY(f.window().isModified());
    QCOMPARE(f.list(8)->value(), QString("3"));
    // Said yes to (discarding the edits), the kits are selected, asked once.
    f.leaveAnswer = editor::UnsavedAnswer::Discard;
    QVERIFY(f.window().selectKitsBelow(f.data.qpath("GDB/b")));
    QCOMPARE(f.leaveQuestions.size(), 2);
    QVERIFY(tree->isExpanded(b));
    QCOMPARE(f.window().groupKits().size(), std::size_t(2));
}

void FeedbackTest::folderSeenEmptyGetsItsMarkWhenItGetsAFolder()
{
    EditorFixture f;
    f.data.write("GDB/uni/old/p1/config.txt", kKitConfig);
    f.data.mkdir("GDB/uni/NewTeam");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().tree()->show();
    f.window().show();
    widgets::FolderTree* tree = f.window().tree();
    widgets::FolderModel* model = tree->folderModel();
    tree->expand(model->indexOf(f.data.qpath("GDB/uni")));
    const auto newTeam = [&] { return model->indexOf(f.data.qpath("GDB/uni/NewTeam")); };
    QTRY_VERIFY_WITH_TIMEOUT(newTeam().isValid() && !model->hasChildren(newTeam()), 10000);
    QTest::qWait(200);
    // A first kit folder in it: the mark comes without a click.
    f.data.write("GDB/uni/NewTeam/p1/config.txt", kKitConfig);
    QTRY_VERIFY_WITH_TIMEOUT(model->hasChildren(newTeam()), 10000);
}

void FeedbackTest::keyboardReachesTheMenus()
{
    EditorFixture f;
    f.window().show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
    QMenuBar* bar = f.window().menuBar();
    // Alt alone, pressed and let go, reaches the menu bar.
    f.window().tree()->setFocus();
    QTest::keyPress(f.window().tree(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(f.window().tree(), Qt::Key_Alt);
    QTRY_VERIFY(bar->activeAction() != nullptr);
    QCOMPARE(bar->activeAction()->menu()->objectName(), QString("File"));
    QTest::keyClick(bar, Qt::Key_Escape);
    QTRY_VERIFY(bar->activeAction() == nullptr);
    // F10 opens the first menu; the arrows go on to Help and its About.
    QTest::keyClick(f.window().tree(), Qt::Key_F10);
    QTRY_VERIFY(bar->activeAction() != nullptr);
    QCOMPARE(bar->activeAction()->menu()->objectName(), QString("File"));
}

void FeedbackTest::findFieldNarrowsAndEscReturns_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");  // relative to the GDB
    QTest::newRow("words in any order") << "ath harb" << QStringList{"uni/Harbour Athletic/g1", "uni/Harbour Athletic/p1"};
    QTest::newRow("accents ignored") << "atletico" << QStringList{"uni/Atlético Río/p1"};
    QTest::newRow("a value, read in the background") << "collar=5" << QStringList{"uni/Atlético Río/p1", "uni/Harbour Athletic/p1"};
    QTest::newRow("a missing key and a word") << "missing:sleeve harb" << QStringList{"uni/Harbour Athletic/p1"};
    QTest::newRow("nothing matches") << "rovers" << QStringList{};
}

void FeedbackTest::findFieldNarrowsAndEscReturns()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    EditorFixture f;
    f.data.write("GDB/uni/Harbour Athletic/p1/config.txt", "collar = 5\r\n");
    QByteArray sleeves = kKitConfig;  // every key of the sleeves set
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable())
        if (k.key.substr(0, 6) == "sleeve") sleeves += QByteArray(k.key.data(), qsizetype(k.key.size())) + " = 1\r\n";
    f.data.write("GDB/uni/Harbour Athletic/g1/config.txt", sleeves);
    f.data.write("GDB/uni/Atlético Río/p1/config.txt", "collar = 5\r\n");
    f.data.mkdir("GDB/uni/Notes");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().tree()->show();
    f.window().show();
    const QString kept = f.data.qpath("GDB/uni/Harbour Athletic/g1");
    QVERIFY(f.select(kept));
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
    // Ctrl+F reaches the field from anywhere.
    QTest::keySequence(&f.window(), QKeySequence::Find);
    QCOMPARE(QApplication::focusWidget(), f.window().findField());
    QTest::keyClicks(f.window().findField(), typed);
    QListView* results = f.window().findResults();
    QVERIFY(results->isVisible());
    QStringList expected;
    for (const QString& k : found) expected << QDir::toNativeSeparators(k);
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<QStringListModel*>(results->model())->stringList(), expected, 10000);
    QTRY_VERIFY(!f.window().finder().searching());
    QVERIFY2(f.window().findStatus()->text() == (found.isEmpty() ? QString("No kit matches")
                                                                 : QStringLiteral("%1 %2").arg(found.size()).arg(found.size() == 1 ? "kit found" : "kits found")),
             qPrintable(f.window().findStatus()->text()));
    if (!found.isEmpty()) {
        // Enter shows the first kit found, as a click in the tree does.
        QTest::keyClick(f.window().findField(), Qt::Key_Return);
        QCOMPARE(f.window().shownFolder(), f.data.qpath("GDB/" + found.front()));
    }
    // Esc: the tree again, with the kit chosen (or the one before) selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(f.window().findField()->text().isEmpty());
    QVERIFY(!results->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.window().tree());
    QCOMPARE(f.window().tree()->selectedFolderPath(), found.isEmpty() ? kept : f.data.qpath("GDB/" + found.front()));
}

void FeedbackTest::problemsListFollowsTheShownKitMendedOnDisk()
{
    // The kit shown, with no edits, is mended by another program: the
    // window reads it again, and the open problems list checks again.
    EditorFixture f;
    f.data.write("GDB/a/config.txt", kKitConfig + QByteArray("Collar = 3\r\n"));
    f.data.write("GDB/b/config.txt", kKitConfig);
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    editor::ProblemsPanel* problems = f.window().showProblems();
    QSignalSpy updated(problems, &editor::ProblemsPanel::updated);
    QVERIFY(updated.wait(10000));
    while (updated.wait(1000)) {}  // until the checks the start set off are all in
    // How many findings the list shows for a (what its last check found).
    auto listedForA = [&] {
        for (const editor::KitProblems& k : problems->kits())
            if (QDir::fromNativeSeparators(k.folder).endsWith("/GDB/a")) return k.count;
        return -1;
    };
    const int before = listedForA();
    QVERIFY(before > 0);
    f.data.write("GDB/a/config.txt", kKitConfig);
    QTRY_VERIFY_WITH_TIMEOUT(f.window().statusText().contains("config.txt changed on disk: read again"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(listedForA(), before - 1, 10000);  // the capital-letters finding gone
}

void FeedbackTest::unreadableFileWhereNoneWasIsSeen()
{
    // A kit of a picture alone is shown; a config.txt too large to read
    // comes: the strip says it cannot be read and Save goes off.
    EditorFixture f;
    f.data.write("GDB/a/kit.png", pngOfColour(8, 8, Qt::red));
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().show();
    QVERIFY(f.select(f.data.qpath("GDB/a")));
    QVERIFY(f.window().saveButton()->isEnabled());
    f.data.write("GDB/a/config.txt", QByteArray(2 * 1024 * 1024, 'x'));
    QTRY_VERIFY_WITH_TIMEOUT(f.window().statusText().contains("cannot be read"), 10000);
    QVERIFY(!f.window().saveButton()->isEnabled());
}

void FeedbackTest::problemsListShowsWhatCheckFinds()
{
    EditorFixture f;
    f.data.write("GDB/uni/a/p1/config.txt", "collar = 99\r\nCollar = 3\r\n");
    f.data.write("GDB/uni/b/p1/config.txt", "collar = 1\r\n");
    f.data.write("GDB/uni/b/p2/kit.png", "png");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    f.window().tree()->show();
    f.window().show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window()));
    QTest::keySequence(&f.window(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    auto* problems = f.window().findChild<editor::ProblemsPanel*>("ProblemsWindow");
    QVERIFY(problems && problems->isVisible());
    QSignalSpy updated(problems, &editor::ProblemsPanel::updated);
    QVERIFY(updated.wait(10000));
    while (updated.wait(1500)) {}  // until the checks the start set off are all in
    // The same findings as the tool's check, FILE:LINE: message.
    QProcess check;
    check.start(KITS_TOOL, {"check", "-q", f.data.qpath("GDB")});
    QVERIFY(check.waitForFinished(30000));
    const QStringList fromTool = QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList listed;
    for (const editor::KitProblem& p : problems->allProblems())
        listed << QStringLiteral("%1/config.txt:%2: %3").arg(p.folder).arg(p.line).arg(p.message);
    QCOMPARE(listed, fromTool);
    QCOMPARE(problems->list()->topLevelItemCount(), 2);
    // A kit's findings are listed when it is opened.
    problems->list()->expandItem(problems->list()->topLevelItem(0));
    QTRY_COMPARE(problems->list()->topLevelItem(0)->childCount(), problems->kits().front().count);
    // Choosing a finding shows its kit and its row.
    QTreeWidgetItem* kit = problems->list()->topLevelItem(0);
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < kit->childCount() && !first; ++i)
        if (kit->child(i)->text(1).contains("'collar'") && kit->child(i)->text(0) != "config.txt:0") first = kit->child(i);
    QVERIFY(first);
    problems->list()->setCurrentItem(first);
    emit problems->list()->itemActivated(first, 0);
    QCOMPARE(f.window().shownFolder(), f.data.qpath("GDB/uni/a/p1"));
    QCOMPARE(f.window().focusWidget(), f.list(8));
    // A save that mends the kit: the list checks again by itself (once
    // what opening the kit set off has settled).
    while (updated.wait(1500)) updated.clear();
    updated.clear();
    QVERIFY(f.window().saveChanged());
    QVERIFY(updated.wait(10000));
    for (const editor::KitProblems& k : problems->kits()) QVERIFY2(!k.folder.endsWith("a/p1"), qPrintable(k.first));
}

void FeedbackTest::anOlderSearchNeverShowsOverANewerOne()
{
    EditorFixture f;
    for (int i = 0; i < 200; ++i) f.data.write(QStringLiteral("GDB/uni/Team %1/p1/config.txt").arg(i), "collar = 5\r\n");
    f.data.write("GDB/uni/Harbour/p1/config.txt", "collar = 5\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    editor::KitFinder& finder = f.window().finder();
    QStringList answered;
    connect(&finder, &editor::KitFinder::found, [&](const QStringList&, const QStringList&, const QString& text) { answered << text; });
    // A search that reads every file, overtaken at once by one of words.
    f.window().findField()->setText("collar=5");
    f.window().findField()->setText("harbour");
    QTRY_VERIFY(!finder.searching());
    QTest::qWait(300);
    QCOMPARE(answered, QStringList{"harbour"});
    const QStringList shown = static_cast<QStringListModel*>(f.window().findResults()->model())->stringList();
    QCOMPARE(shown, QStringList{QDir::toNativeSeparators("uni/Harbour/p1")});
    // An answer for a text no longer in the field is never shown.
    emit finder.found({f.data.qpath("GDB/uni/Team 1/p1")}, {"uni/Team 1/p1"}, "collar=5");
    QCOMPARE(static_cast<QStringListModel*>(f.window().findResults()->model())->stringList(), shown);
    QCOMPARE(f.window().foundFolders(), QStringList{f.data.qpath("GDB/uni/Harbour/p1")});
}

void FeedbackTest::aSearchWaitingForTheKitsSurvivesTheTreeChanging()
{
    EditorFixture f;
    for (int i = 0; i < 50; ++i) f.data.write(QStringLiteral("GDB/uni/Team %1/p1/config.txt").arg(i), "collar = 5\r\n");
    f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    // Typed while the kits are being listed; the tree then lists folders
    // of its own (a folder opened), which makes the finder list them anew.
    f.window().findField()->setText("team 4");
    f.window().finder().forgetKits();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window().finder().searching(), 10000);
    QCOMPARE(f.window().foundFolders().size(), 14);  // every team with a 4: 4, 14, 24, 34, 40 to 49
}

QTEST_MAIN(FeedbackTest)
#include "test_feedback.moc"
