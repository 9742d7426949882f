// Work on many kits in the window: a team save of thousands of kits runs
// while the window keeps answering, shows its progress in the strip, and
// Cancel (the button, or Esc) rolls every kit back; what the user tries
// meanwhile is held with a word, never lost.

#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>

#include <atomic>

#include "editor/mainwindow.h"
#include "editor/statusstrip.h"
#include "editor/work.h"
#include "tests/editorfixture.h"

namespace {

// Enough kits that each part of the work lasts well past the strip's
// 50 ms look at its progress (fewer under Wine, where each is slower).
#ifdef _WIN32
constexpr int kKits = 800;
#else
constexpr int kKits = 3000;
#endif

QByteArray kitText(int n)
{
    return QByteArray("shirt.model = 12\r\ncollar = ") + QByteArray::number(n % 9) + "\r\nname.y = 4\r\nshirt.color1 = C01C28\r\n";
}

// A GDB with a team of thousands of kits (and a kit of its own beside
// them), shown in the window.
struct BigTeam {
    explicit BigTeam(EditorFixture& f) : f(f)
    {
        for (int i = 0; i < kKits; ++i) f.data.write(QStringLiteral("GDB/big/k%1/config.txt").arg(i), kitText(i));
        f.data.write("GDB/other/config.txt", kitText(1));
        f.window().show();
        f.window().tree()->setRootFolderPath(f.data.qpath("GDB"));
    }
    // Every kit as it was made.
    bool untouched() const
    {
        for (int i = 0; i < kKits; ++i)
            if (f.data.read(QStringLiteral("GDB/big/k%1/config.txt").arg(i)) != kitText(i)) return false;
        return true;
    }
    int changed() const
    {
        int n = 0;
        for (int i = 0; i < kKits; ++i) n += f.data.read(QStringLiteral("GDB/big/k%1/config.txt").arg(i)).contains("name.y = 9");
        return n;
    }
    // Selects every kit of the team and changes name.y in all of them.
    void selectAndEdit()
    {
        QVERIFY(f.window().selectKitsBelow(f.data.qpath("GDB/big")));
        QCOMPARE(f.window().groupKits().size(), std::size_t(kKits));
        EditorFixture::pick(f.list(19), "9");
        QVERIFY(f.window().isModified());
    }
    // Files in the history store: none after a write rolled back.
    int keptVersions() const
    {
        int n = 0;
        QDirIterator it(f.app.qpath("data"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) n += it.next().contains(QStringLiteral("/versions/"));
        return n;
    }
    EditorFixture& f;
};

// Calls `tick` every time the event loop turns (at most every millisecond).
struct LoopWatch {
    explicit LoopWatch(std::function<void()> tick)
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this, tick] {
            ++ticks;
            tick();
        });
        timer.start();
    }
    QTimer timer;
    int ticks = 0;
};

}  // namespace

class BackgroundTest : public QObject {
    Q_OBJECT
private slots:
    void teamSaveKeepsTheWindowAnswering();
    void cancelRollsEveryKitBack_data();
    void cancelRollsEveryKitBack();
    void whatIsTriedMeanwhileIsHeld();
    void readingManyKitsCanBeCancelled();
    void aQuestionFromTheWorkIsAnsweredOnTheWindowsThread();
};

void BackgroundTest::teamSaveKeepsTheWindowAnswering()
{
    EditorFixture f;
    BigTeam team(f);
    team.selectAndEdit();
    editor::MainWindow& w = f.window();
    QStringList seen;  // what the strip said while the save ran
    QStringList cut;   // what it showed cut
    int ticksWhileBusy = 0;
    bool barShown = false;
    LoopWatch loop([&] {
        if (!w.work().busy()) return;
        ++ticksWhileBusy;
        barShown = barShown || (w.strip().progressBar()->isVisible() && w.strip().cancelButton()->isVisible());
        if (seen.isEmpty() || seen.back() != w.statusText()) seen << w.statusText();
        // Shown whole beside the bar and Cancel, its count in sight.
        if (w.statusLabel()->text() != w.statusText()) cut << w.statusLabel()->text();
    });
    QVERIFY(w.saveChanged());
    QVERIFY2(ticksWhileBusy > 0, "the event loop did not turn during the save");
    QVERIFY(barShown);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    QVERIFY(w.strip().cancelButton()->width() >= w.strip().cancelButton()->sizeHint().width());
    QCOMPARE(seen.value(0), QStringLiteral("Saving %1 kits…").arg(kKits));
    // Progress kit by kit, counted.
    QVERIFY2(!seen.filter(QRegularExpression(QStringLiteral("^Saving %1 kits… \\d+ written$").arg(kKits))).isEmpty(),
             qPrintable(seen.join(u'\n')));
    qInfo("the loop turned %d times during the save; the strip said %lld things", ticksWhileBusy, qlonglong(seen.size()));
    // Done: the bar is gone, every kit written, the kits read again.
    QVERIFY(!w.strip().progressBar()->isVisible());
    QVERIFY(!w.strip().cancelButton()->isVisible());
    QCOMPARE(w.statusText().section(QStringLiteral(" · "), 0, 0), QStringLiteral("Saved %1 kits").arg(kKits));
    QCOMPARE(team.changed(), kKits);
    QVERIFY(!w.isModified());
    QVERIFY(w.panel()->isEnabled());
}

void BackgroundTest::cancelRollsEveryKitBack_data()
{
    QTest::addColumn<QString>("phase");  // the strip's word for the part of the work cancelled
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<int>("questions");  // asked about the kit changed on disk, which comes after the first look
    QTest::newRow("writing, Cancel button") << "written" << false << 1;
    QTest::newRow("writing, Esc") << "written" << true << 1;
    QTest::newRow("looking at the kits, Cancel button") << "checked" << false << 0;
}

void BackgroundTest::cancelRollsEveryKitBack()
{
    QFETCH(QString, phase);
    QFETCH(bool, byEsc);
    QFETCH(int, questions);
    EditorFixture f;
    BigTeam team(f);
    team.selectAndEdit();
    editor::MainWindow& w = f.window();
    // The last kit changed by another program since it was read: the save
    // asks about it once it has looked at every kit, unless cancelled first.
    const QString last = QStringLiteral("GDB/big/k%1/config.txt").arg(kKits - 1);
    const QByteArray changed = kitText(kKits - 1) + "tight = 1\r\n";
    f.data.write(last, changed);
    // The work waits a third of the way into that part until the strip
    // shows it and Cancel is pressed, so the press always lands within it.
    const editor::WorkControl::Phase part = phase == "written" ? editor::WorkControl::Phase::Writing : editor::WorkControl::Phase::Checking;
    QSemaphore pressedSignal;
    std::atomic<bool> parked{false};
    w.work().observeSteps([&](editor::WorkControl::Phase p, std::size_t done) {
        if (p != part || done != std::size_t(kKits / 3) || parked.exchange(true)) return;
        pressedSignal.tryAcquire(1, 30000);
    });
    bool pressed = false;
    LoopWatch loop([&] {
        if (pressed || !parked || !w.statusText().endsWith(QStringLiteral(" %1").arg(phase))) return;
        pressed = true;
        if (byEsc) QTest::keyClick(&w, Qt::Key_Escape);
        else QTest::mouseClick(w.strip().cancelButton(), Qt::LeftButton);
        pressedSignal.release();
    });
    QVERIFY(!w.saveChanged());
    QVERIFY(pressed);
    QVERIFY2(w.statusText().startsWith(QStringLiteral("Not saved: cancelled")), qPrintable(w.statusText()));
    QCOMPARE(f.overwriteQuestions.size(), questions);
    QCOMPARE(f.data.read(last), changed);
    f.data.write(last, kitText(kKits - 1));  // as made, for the look below
    QVERIFY(team.untouched());
    QCOMPARE(team.keptVersions(), 0);
    // The edit is still there, ready to be saved again.
    QVERIFY(w.isModified());
    QCOMPARE(f.list(19)->value(), QString("9"));
    QVERIFY(w.panel()->isEnabled());
    QVERIFY(w.saveButton()->isEnabled());
    QVERIFY(!w.strip().progressBar()->isVisible());
}

void BackgroundTest::whatIsTriedMeanwhileIsHeld()
{
    EditorFixture f;
    BigTeam team(f);
    team.selectAndEdit();
    editor::MainWindow& w = f.window();
    const QStringList selected = w.tree()->selectedFolderPaths();
    bool tried = false;
    bool saveAgain = true, below = true, closed = true, other = true;
    QStringList said;  // what the strip said after each
    LoopWatch loop([&] {
        if (tried || !w.work().busy()) return;
        tried = true;
        // A second save, another selection, closing the window: all held.
        QVERIFY(!w.panel()->isEnabled());
        saveAgain = w.saveChanged();
        said << w.statusText();
        below = w.selectKitsBelow(f.data.qpath("GDB/other"));
        said << w.statusText();
        other = f.select(f.data.qpath("GDB/other"));
        said << w.statusText();
        closed = w.close();
        said << w.statusText();
        // Undo too: the values the work writes stay as they are.
        w.undoEdit();
        said << w.statusText();
    });
    QVERIFY(w.saveChanged());
    QVERIFY(tried);
    QVERIFY(!saveAgain);
    QVERIFY(!below);
    QVERIFY(!other);
    QVERIFY(!closed);
    const QStringList held{"not saved", "not selected", "not reading other", "not closing", "not undone"};
    QCOMPARE(said.size(), held.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        QVERIFY2(said[i].endsWith(QStringLiteral(" · %1: wait for it to end, or Cancel it").arg(held[i])), qPrintable(said[i]));
    // The save itself went through whole, and the window is as it was.
    QCOMPARE(team.changed(), kKits);
    QVERIFY(w.isVisible());
    QCOMPARE(w.groupKits().size(), std::size_t(kKits));
    QCOMPARE(w.tree()->selectedFolderPaths(), selected);
}

void BackgroundTest::readingManyKitsCanBeCancelled()
{
    EditorFixture f;
    BigTeam team(f);
    editor::MainWindow& w = f.window();
    QVERIFY(f.select(f.data.qpath("GDB/other")));
    // The reading waits a third of the way in until Cancel is pressed.
    QSemaphore pressedSignal;
    std::atomic<bool> parked{false};
    w.work().observeSteps([&](editor::WorkControl::Phase p, std::size_t done) {
        if (p != editor::WorkControl::Phase::Reading || done != std::size_t(kKits / 3) || parked.exchange(true)) return;
        pressedSignal.tryAcquire(1, 30000);
    });
    bool pressed = false;
    LoopWatch loop([&] {
        if (pressed || !parked || !w.statusText().endsWith(QStringLiteral(" read"))) return;
        pressed = true;
        QTest::mouseClick(w.strip().cancelButton(), Qt::LeftButton);
        pressedSignal.release();
    });
    w.selectKitsBelow(f.data.qpath("GDB/big"));
    QVERIFY(pressed);
    QVERIFY2(w.statusText().contains(QStringLiteral("was cancelled: no kit is shown")), qPrintable(w.statusText()));
    QVERIFY(!w.isGroup());
    QVERIFY(!w.panel()->isEnabled());
    QVERIFY(!w.saveButton()->isEnabled());
    QVERIFY(team.untouched());
}

void BackgroundTest::aQuestionFromTheWorkIsAnsweredOnTheWindowsThread()
{
    EditorFixture f;
    BigTeam team(f);
    team.selectAndEdit();
    // Another program changes a kit after it was read: the save asks,
    // from its own thread, through the window's dialog.
    f.data.write("GDB/big/k7/config.txt", kitText(7) + "back.number.y = 3\r\n");
    QThread* askedOn = nullptr;
    bool busyWhileAsked = false;
    f.onOverwrite = [&](const QString&) {
        askedOn = QThread::currentThread();
        busyWhileAsked = f.window().work().busy();
        return false;
    };
    QVERIFY(!f.window().saveChanged());
    QCOMPARE(askedOn, f.window().thread());
    QVERIFY(busyWhileAsked);
    QVERIFY2(f.window().statusText().startsWith(QStringLiteral("Not saved: 1 kit changed on disk")), qPrintable(f.window().statusText()));
    QCOMPARE(team.changed(), 0);
    QVERIFY(f.window().isModified());
}

QTEST_MAIN(BackgroundTest)
#include "test_background.moc"
