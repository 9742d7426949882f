// loomwright-kits, run as a separate process on small kit folders.

#include <QtTest>

#include "testutil.h"

namespace {

struct Run {
    int status = -1;
    QByteArray out, err;
};

Run kits(const QStringList& args, const QString& cwd = QString())
{
    QProcess p;
    if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
    p.start(KITS_TOOL, args);
    Run r;
    if (!p.waitForFinished(60000)) return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray line(const QByteArray& out, const QByteArray& key, int block = 0)
{
    const QList<QByteArray> lines = out.split('\n');
    int seen = 0;
    for (const QByteArray& l : lines) {
        if (l.startsWith(key + " = ")) {
            if (seen++ == block) return l.mid(key.size() + 3);
        }
    }
    return "<missing>";
}

}  // namespace

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void showPrintsAllKeysInTableOrder();
    void showCarriesOverLikeTheWindow();
    void showMissingFolder();
    void usageErrors_data();
    void usageErrors();
};

void CliTest::showPrintsAllKeysInTableOrder()
{
    TempTree tree;
    tree.write("k/config.txt", "shirt.model = 256\r\ntightness = 3\r\ntight = 1\r\nshirt.color1 = \xe9\xe8" "ABCD\r\n");
    const Run r = kits({"show", tree.qpath("k")});
    QCOMPARE(r.status, 0);
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.size(), 34);  // 33 lines and the empty rest after the last LF
    QCOMPARE(lines.first(), QByteArray("shirt.model = 25"));
    QCOMPARE(lines[11], QByteArray("tight = "));
    QCOMPARE(lines[12], QByteArray("tightness = 3"));
    QCOMPARE(lines[26], QByteArray("shirt.color1 = \xe9\xe8" "ABCD"));
    QCOMPARE(lines[32], QByteArray("team.color2 = "));
    QVERIFY(!r.out.contains('\r'));
}

void CliTest::showCarriesOverLikeTheWindow()
{
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\nname.y = 2\r\n");
    tree.write("b/config.txt", "name.y = 5\r\n");
    tree.write("c/notes.txt", "");
    tree.write("d/config.txt", "");
    const Run r = kits({"show", tree.qpath("a"), tree.qpath("b"), tree.qpath("c"), tree.qpath("d")});
    QCOMPARE(r.status, 0);
    QCOMPARE(line(r.out, "collar", 1), QByteArray("12"));
    QCOMPARE(line(r.out, "name.y", 1), QByteArray("5"));
    QCOMPARE(line(r.out, "collar", 2), QByteArray(""));
    // An empty config.txt after a folder with no kit: the last file read
    // fills the fields again.
    QCOMPARE(line(r.out, "name.y", 3), QByteArray("5"));
}

void CliTest::showMissingFolder()
{
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\n");
    const Run r = kits({"show", tree.qpath("nope"), tree.qpath("a")});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(r.err.contains("nope"));
    QCOMPARE(line(r.out, "collar"), QByteArray("12"));
}

void CliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("no command") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
    QTest::newRow("show without folder") << QStringList{"show"} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("show help") << QStringList{"show", "--help"} << 0;
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const Run r = kits(args);
    QCOMPARE(r.status, status);
    if (status == 2) QCOMPARE(r.err.count('\n') >= 1, true);
    else QVERIFY(r.out.contains("example"));
}

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
