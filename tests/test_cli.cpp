// loomwright-kits, run as a separate process on small kit folders.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <unistd.h>

#include "testutil.h"
#include "writer.h"

namespace {

struct Run {
    int status = -1;
    QByteArray out, err;
};

Run kits(const QStringList& args, bool asNobody = false)
{
    QProcess p;
    if (asNobody && ::geteuid() == 0)
        p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", KITS_TOOL} + args);
    else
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
    void checkFindings_data();
    void checkFindings();
    void checkQuietOnWrittenFile();
    void checkWalksAndSums();
    void checkReportsUnreadableAndGoesOn();
    void exportGivesEachKitItsOwnValues();
    void exportJsonKeepsBytes();
    void setRefusesOutOfDomain_data();
    void setRefusesOutOfDomain();
    void setRoundTripThroughShow();
    void setDryRunWritesNothing();
    void setReadOnlyFolderReportedOthersDone();
    void progressOnlyOnATerminal();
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
    QTest::newRow("show unknown option") << QStringList{"show", "--all", "."} << 2;
    QTest::newRow("set unknown option") << QStringList{"set", "--force", "collar=3", "--", "."} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("show help") << QStringList{"show", "--help"} << 0;
    QTest::newRow("check help") << QStringList{"check", "--help"} << 0;
    QTest::newRow("export help") << QStringList{"export", "--help"} << 0;
    QTest::newRow("set help") << QStringList{"set", "--help"} << 0;
    QTest::newRow("check without path") << QStringList{"check"} << 2;
    QTest::newRow("check unknown option") << QStringList{"check", "--fast", "."} << 2;
    QTest::newRow("export bad format") << QStringList{"export", ".", "--format", "xml"} << 2;
    QTest::newRow("set without folders") << QStringList{"set", "collar=3"} << 2;
    QTest::newRow("set unknown key") << QStringList{"set", "colour=3", "--", "."} << 2;
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const Run r = kits(args);
    QCOMPARE(r.status, status);
    if (status == 2) QVERIFY(r.err.count('\n') >= 1 && r.out.isEmpty());
    else QVERIFY(r.out.contains("example"));
}

void CliTest::checkFindings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("finding");  // one expected line, after "FILE:"
    QTest::newRow("missing key") << QByteArray("shirt.model = 3\r\n") << QByteArray("0: 'collar' is missing");
    QTest::newRow("16 read as 1") << QByteArray("x\r\nshort.number.x = 16\r\n") << QByteArray("2: value '16' of 'short.number.x' is read as '1'");
    QTest::newRow("256 read as 25") << QByteArray("shirt.model = 256\r\n") << QByteArray("1: value '256' of 'shirt.model' is read as '25'");
    QTest::newRow("05 read as 0") << QByteArray("collar = 05\r\n") << QByteArray("1: value '05' of 'collar' is read as '0'");
    QTest::newRow("minus sign") << QByteArray("collar = -5\r\n") << QByteArray("1: value '-5' of 'collar' cannot be held");
    QTest::newRow("letter") << QByteArray("collar = x\r\n") << QByteArray("1: value 'x' of 'collar' cannot be held");
    QTest::newRow("tightness first") << QByteArray("tightness = 3\r\ntight = 1\r\n") << QByteArray("1: 'tightness' stands before 'tight'");
    QTest::newRow("capital letters") << QByteArray("sleeve.Left.Short.x = 3\r\n") << QByteArray("1: 'sleeve.Left.Short.x' has capital letters");
    QTest::newRow("no blanks") << QByteArray("a\r\ncollar=5\r\n") << QByteArray("2: 'collar' needs one blank on each side of '='");
    QTest::newRow("two blanks") << QByteArray("collar  =  5\r\n") << QByteArray("1: 'collar' needs one blank");
    QTest::newRow("set twice") << QByteArray("collar = 5\r\ncollar = 6\r\n") << QByteArray("2: 'collar' is set again: only the first occurrence, line 1, counts");
    QTest::newRow("first inside comment") << QByteArray("# collar = 3\r\ncollar = 7\r\n") << QByteArray("1: 'collar' occurs first inside other text");
    QTest::newRow("colour short") << QByteArray("shirt.color1 = F0\r\n") << QByteArray("1: colour 'F0' of 'shirt.color1' is not six hexadecimal digits");
    QTest::newRow("colour not hex") << QByteArray("shirt.color1 = GGGGGG\r\n") << QByteArray("1: colour 'GGGGGG' of 'shirt.color1' is not six");
    QTest::newRow("switch 2") << QByteArray("name.enable = 2\r\n") << QByteArray("1: switch '2' of 'name.enable' is not 0 or 1");
    QTest::newRow("LF file line numbers") << QByteArray("a\nb\ncollar = 99\n") << QByteArray("3: value '99' of 'collar' is read as '9'");
}

void CliTest::checkFindings()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, finding);
    TempTree tree;
    tree.write("GDB/k/config.txt", file);
    const Run r = kits({"check", tree.qpath("GDB")});
    QCOMPARE(r.status, 1);
    const QByteArray prefix = tree.qpath("GDB/k/config.txt").toLocal8Bit() + ":";
    bool found = false;
    for (const QByteArray& l : r.out.split('\n')) {
        if (!l.isEmpty() && !l.startsWith("check: ")) QVERIFY2(l.startsWith(prefix), l.constData());
        found = found || l.startsWith(prefix + finding);
    }
    QVERIFY2(found, r.out.constData());
}

void CliTest::checkQuietOnWrittenFile()
{
    TempTree tree;
    tree.mkdir("GDB/k");
    kit::MemoryKit fields;
    for (const kit::KeyInfo& k : kit::keyTable()) {
        if (k.kind == kit::ValueKind::List) fields.list(k).setText(std::to_string(k.listMax));
        if (k.kind == kit::ValueKind::Colour) fields.colour(k).setText("A0b1C2");
    }
    QVERIFY(kit::SaveKitConfig(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt", tree.path("GDB/k"), fields));
    const Run r = kits({"check", tree.qpath("GDB")});
    QCOMPARE(r.out, QByteArray("check: 1 kit, 1 file, 0 findings\n"));
    QCOMPARE(r.status, 0);
}

void CliTest::checkWalksAndSums()
{
    TempTree tree;
    tree.write("GDB/a/p1/config.txt", "collar = 5\r\n");
    tree.write("GDB/a/p2/kit.png", "x");               // a kit without config.txt
    tree.write("GDB/a/notes/readme.txt", "x");         // no kit
    tree.write("GDB/.hidden/config.txt", "collar = x");  // not walked
    tree.write("GDB/b/oldconfig.txt", "");             // a kit by name only, no file to check
    const Run r = kits({"check", tree.qpath("GDB/a"), tree.qpath("GDB/b")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.endsWith("check: 3 kits, 1 file, 32 findings\n"));
    QVERIFY(!r.out.contains(".hidden"));
    QVERIFY(r.err.isEmpty());
}

void CliTest::checkReportsUnreadableAndGoesOn()
{
    if (::geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty()) QSKIP("setpriv is not installed");
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 5\r\n");
    tree.write("GDB/locked/k/config.txt", "collar = 5\r\n");
    tree.write("GDB/z/config.txt", "collar = 05\r\n");
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(tree.qpath(), open);
    QVERIFY(QFile::setPermissions(tree.qpath("GDB/locked"), QFile::WriteOwner));
    const Run r = kits({"check", tree.qpath("GDB")}, true);
    QFile::setPermissions(tree.qpath("GDB/locked"), open);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("locked: cannot be read"), r.err.constData());
    QVERIFY(r.out.contains("z/config.txt:1: value '05'"));
    QVERIFY(r.out.contains("check: 2 kits, 2 files,"));
}

void CliTest::exportGivesEachKitItsOwnValues()
{
    TempTree tree;
    tree.write("GDB/a,1/config.txt", "collar = 12\r\nname.y = 2\r\nshirt.color1 = A\"B\r\nname.enable = 0\r\n");
    tree.write("GDB/b/config.txt", "name.y = 5\r\nteam.color1 = x\"yz12\r\n");
    tree.write("GDB/c/kit.png", "x");
    const Run r = kits({"export", tree.qpath("GDB")});
    QCOMPARE(r.status, 0);
    const QList<QByteArray> rows = r.out.split('\n');
    QCOMPARE(rows.size(), 5);  // header, three kits, the empty rest
    QVERIFY(rows[0].startsWith("path,shirt.model,short.model,collar,"));
    QVERIFY(rows[0].endsWith(",back.number.enable\r"));
    // a: its collar and colours; b: no carry-over from a; c: nothing at all.
    QCOMPARE(rows[1], QByteArray("\"a,1\",,,12,,,,,,,,,,,2,,,,,,,,,,,,,\"A\"\"B\",,,,,,,0,,,\r"));
    QCOMPARE(rows[2], QByteArray("b,,,,,,,,,,,,,,5,,,,,,,,,,,,,,,,,,\"x\"\"yz12\",,,,,\r"));
    QCOMPARE(rows[3], QByteArray("c" + QByteArray(37, ',') + "\r"));
}

void CliTest::exportJsonKeepsBytes()
{
    TempTree tree;
    tree.write("GDB/k/config.txt", "shirt.color1 = \xe9\x01\"\\ab\r\ncollar = 3\r\n");
    const Run r = kits({"export", "--format", "json", tree.qpath("GDB")});
    QCOMPARE(r.status, 0);
    const QJsonDocument doc = QJsonDocument::fromJson(r.out);
    QVERIFY(doc.isArray());
    const QJsonObject o = doc.array().at(0).toObject();
    QCOMPARE(o.value("path").toString(), QString("k"));
    QCOMPARE(o.value("shirt.color1").toString(), QString::fromLatin1("\xe9\x01\"\\ab"));
    QCOMPARE(o.value("collar").toString(), QString("3"));
    QCOMPARE(o.value("name.enable").toString(), QString(""));
    QCOMPARE(o.size(), 38);
    QVERIFY(r.out.contains("\\u00e9"));
    QCOMPARE(kits({"export", "--format=json", tree.qpath("nothing")}).status, 2);
}

void CliTest::setRefusesOutOfDomain_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QByteArray>("allowed");
    QTest::newRow("list too big") << "collar=76" << QByteArray("collar: '76' is not allowed; allowed: one of 0 to 75");
    QTest::newRow("leading zero") << "tight=01" << QByteArray("tight: '01' is not allowed; allowed: one of 0 to 1");
    QTest::newRow("colour short") << "team.color1=F0F0F" << QByteArray("six hexadecimal digits");
    QTest::newRow("colour not hex") << "team.color1=F0F0FG" << QByteArray("six hexadecimal digits");
    QTest::newRow("switch 2") << "name.enable=2" << QByteArray("name.enable: '2' is not allowed; allowed: 0 or 1");
    QTest::newRow("empty") << "collar=" << QByteArray("allowed: one of 0 to 75");
}

void CliTest::setRefusesOutOfDomain()
{
    QFETCH(QString, assignment);
    QFETCH(QByteArray, allowed);
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 12\r\n");
    tree.write("GDB/b/kit.png", "x");
    const Run r = kits({"set", "collar=3", assignment, "--", tree.qpath("GDB/a"), tree.qpath("GDB/b")});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(allowed), r.err.constData());
    QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 12\r\n"));
    QCOMPARE(tree.entries("GDB/a"), QStringList{"config.txt"});
    QCOMPARE(tree.entries("GDB/b"), QStringList{"kit.png"});
}

void CliTest::setRoundTripThroughShow()
{
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 12\r\nname.y = 2\r\nname.enable = 0\r\n");
    tree.write("GDB/b/kit.png", "x");
    const Run r = kits({"set", "collar=75", "team.color1=c01C28", "back.number.enable=0", "--", tree.qpath("GDB/a"),
                        tree.qpath("GDB/b")});
    QCOMPARE(r.status, 0);
    const QByteArray a = tree.read("GDB/a/config.txt");
    QVERIFY(a.startsWith("\r\n# Kit configuration"));
    QVERIFY(a.contains("\r\nname.enable = 0\r\n"));        // kept from the file
    QVERIFY(a.contains("\r\nback.number.enable = 0\r\n"));  // assigned
    QVERIFY(a.contains("\r\nfront.number.enable = 1\r\n")); // none in the file
    const QByteArray b = tree.read("GDB/b/config.txt");
    QVERIFY(b.contains("\r\nname.y = 0\r\n"));  // each folder on its own: nothing carried over from a
    for (const QString& kitFolder : {QString("GDB/a"), QString("GDB/b")}) {
        const Run shown = kits({"show", tree.qpath(kitFolder)});
        QVERIFY(shown.out.contains("\ncollar = 75\n"));
        QVERIFY(shown.out.contains("\nteam.color1 = c01C28\n"));
    }
    QVERIFY(kits({"show", tree.qpath("GDB/a")}).out.contains("\nname.y = 2\n"));
}

void CliTest::setDryRunWritesNothing()
{
    TempTree tree;
    const QByteArray before = "collar = 12\r\nname.y = 2\r\n";
    tree.write("GDB/a/config.txt", before);
    const Run r = kits({"set", "--dry-run", "collar=3", "--", tree.qpath("GDB/a")});
    QCOMPARE(r.status, 0);
    QCOMPARE(tree.read("GDB/a/config.txt"), before);
    QVERIFY(r.out.startsWith(tree.qpath("GDB/a/config.txt").toLocal8Bit() + "\n"));
    QVERIFY(r.out.contains("\n-collar = 12\n"));
    QVERIFY(r.out.contains("\n+collar = 3\n"));
    QVERIFY(!r.out.contains("name.y = 2\n"));  // unchanged lines are not listed
}

void CliTest::setReadOnlyFolderReportedOthersDone()
{
    if (::geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty()) QSKIP("setpriv is not installed");
    TempTree tree;
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther | QFile::WriteOther | QFile::WriteGroup;
    tree.write("GDB/a/config.txt", "collar = 12\r\n");
    tree.write("GDB/ro/config.txt", "collar = 12\r\n");
    tree.write("GDB/z/config.txt", "collar = 12\r\n");
    QFile::setPermissions(tree.qpath(), open);
    for (const char* d : {"GDB", "GDB/a", "GDB/z"}) QFile::setPermissions(tree.qpath(d), open);
    for (const char* f : {"GDB/a/config.txt", "GDB/z/config.txt"}) QFile::setPermissions(tree.qpath(f), open);
    QVERIFY(QFile::setPermissions(tree.qpath("GDB/ro"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const Run r = kits({"set", "collar=3", "--", tree.qpath("GDB/a"), tree.qpath("GDB/ro"), tree.qpath("GDB/z")}, true);
    QFile::setPermissions(tree.qpath("GDB/ro"), open);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("ro/config.txt: not written"), r.err.constData());
    QCOMPARE(tree.read("GDB/ro/config.txt"), QByteArray("collar = 12\r\n"));
    QCOMPARE(tree.entries("GDB/ro"), QStringList{"config.txt"});
    QVERIFY(tree.read("GDB/a/config.txt").contains("\r\ncollar = 3\r\n"));
    QVERIFY(tree.read("GDB/z/config.txt").contains("\r\ncollar = 3\r\n"));
}

void CliTest::progressOnlyOnATerminal()
{
    if (QStandardPaths::findExecutable("script").isEmpty()) QSKIP("script is not installed");
    TempTree tree;
    for (const char* k : {"GDB/a", "GDB/b", "GDB/c"}) tree.write(QString(k) + "/config.txt", "collar = 5\r\n");
    // On a terminal (script gives the tool one): a progress line, erased at the end.
    QProcess p;
    p.start("script", {"-qefc", QStringLiteral("'%1' check '%2' >/dev/null").arg(KITS_TOOL, tree.qpath("GDB")), "/dev/null"});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray terminal = p.readAllStandardOutput();
    QVERIFY2(terminal.contains("check: 1 / 3 kits"), terminal.constData());
    QVERIFY(terminal.contains("kits/s"));
    QVERIFY(terminal.endsWith("\r\x1b[K"));
    // Elsewhere: nothing of it.
    const Run r = kits({"check", tree.qpath("GDB")});
    QVERIFY(r.err.isEmpty());
    QVERIFY(!r.out.contains("kits/s"));
}

QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
