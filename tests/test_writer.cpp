// Writing config.txt: the template filling, the shipped template, the round
// trip through the reader, and saves that fail without harming the old file.

#include <QtTest>

#ifndef _WIN32
#include <csignal>
#endif
#include <future>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "kitconfig/kitfolder.h"
#include "kitconfig/platform.h"
#include "kitconfig/reader.h"
#include "tests/testutil.h"
#include "kitconfig/writer.h"
#include "savekit.h"

using namespace kitconfig;

namespace {

// The path is joined at compile time, so LOOMWRIGHT_SOURCE_DIR has to be a string literal; the
// tests then find the template whatever folder they are started from. runProbe() compares its
// first argument with this exact text.
QString shippedTemplate()
{
    return QStringLiteral(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt");
}

// The value 9 and the comment tell this text apart from a fresh save: an empty kit writes collar
// as 0 and the probe writes 1. Tests compare the whole text, so a partly rewritten file shows up
// too.
const QByteArray kOldFile = "\r\ncollar = 9\r\n# keep me byte for byte\r\n";

// The probe and the template copied where user nobody can reach them.
QString g_openProbe, g_openTemplate;

// Runs the save probe, optionally as the unprivileged user or with the shim.
int runProbe(const QStringList& args, const QProcessEnvironment& env, bool asNobody, QByteArray* err = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (asNobody) {
        QStringList a = args;
        // Swaps in the reachable copy of the template. This works only when the template is the
        // first argument and is spelled exactly as shippedTemplate() returns it.
        if (!a.isEmpty() && a[0] == shippedTemplate()) a[0] = g_openTemplate;
        // Both ids change and the supplementary groups are dropped, since a group left over from
        // root could still grant access. setpriv then runs the probe in its own place, so the exit
        // code read below is the probe's.
        p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", g_openProbe} + a);
    } else {
        p.start(SAVE_PROBE, args);
    }
    // A probe that did not start, hung for 30 seconds or crashed gives -1, which matches neither
    // the 0 nor the 1 the tests expect. A probe that is still running is killed when p goes out of
    // scope.
    if (!p.waitForFinished(30000)) return -1;
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

// Qt Test runs initTestCase() first and calls each slot ending in _data to supply the rows of its
// namesake. The tests build their own TempTree, so they share no kit folder. What they do share is
// open_, a member because the two global paths come from it and later tests still use them.
class WriterTest : public QObject {
    Q_OBJECT
    OpenFolder open_;
private slots:
    void initTestCase();
    void fsyncFailureKeepsOldFile();
    void killedSaveLeavesNothing();
    void symbolicLinkReplacedNotFollowed();
    void readOnlyFileRefusedForEveryone();
    void ownerKeptForRoot();
    void compose_data();
    void compose();
    void shippedTemplateMeetsItsRules();
    void saveThenRead();
    void saveWritesEmptyListsAsZeroAndShowsZero();
    void switchesComeFromFirstBoxOfGroups();
    void saveTwiceSameBytes();
    void saveCreatesConfigInPictureOnlyFolder();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void diskFullKeepsOldFile_data();
    void diskFullKeepsOldFile();
    void readOnlyFolderAsUser();
    void keepsFileMode_data();
    void keepsFileMode();
    void flushesTheFileThenItsFolder();
    void lockWaitsAsLongAsAsked_data();
    void lockWaitsAsLongAsAsked();
};

void WriterTest::initTestCase()
{
    // The probe and the Temp folder are copied together, so the template's copy is then looked up
    // under the same root as the probe.
    g_openProbe = open_.copyProgram(SAVE_PROBE, QStringLiteral(LOOMWRIGHT_SOURCE_DIR "/Temp"));
    g_openTemplate = open_.path("Temp/config.txt");
}

void WriterTest::fsyncFailureKeepsOldFile()
{
    POSIX_ONLY("fails fsync through an LD_PRELOAD shim");
#ifndef _WIN32
    // The data never reached the disk: the save says so and the old file
    // stays, with no temporary file beside it.
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The shim is set in the child's environment alone; the test process keeps its normal fsync.
    env.insert("LD_PRELOAD", ENOSPC_SHIM);
    env.insert("FSYNC_SHIM", "eio");
    QByteArray err;
    // An exit code of 1 means the probe noticed the failure and ended by itself; a crash would
    // have come back as -1.
    QCOMPARE(runProbe({shippedTemplate(), tree.qpath("kit")}, env, false, &err), 1);
    QVERIFY2(err.contains("Input/output error"), err.constData());
    QCOMPARE(tree.read("kit/config.txt"), kOldFile);
    // Comparing the full list of entries catches a leftover file whatever its name.
    QCOMPARE(tree.entries("kit"), QStringList{"config.txt"});
#endif
}

void WriterTest::killedSaveLeavesNothing()
{
    POSIX_ONLY("stops a save through an LD_PRELOAD shim");
#ifndef _WIN32
    // Killed while its data is being flushed: the file being written has no
    // name yet, so nothing is left behind, and the old file is whole.
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", ENOSPC_SHIM);
    env.insert("FSYNC_SHIM", "hang");
    p.setProcessEnvironment(env);
    p.start(SAVE_PROBE, {shippedTemplate(), tree.qpath("kit")});
    QVERIFY(p.waitForStarted(10000));
    QByteArray err;
    // Up to 100 rounds of at most 100 ms give the probe about 10 seconds to reach the flush. The
    // output is added up because the message may arrive in pieces.
    for (int i = 0; i < 100 && !err.contains("in fsync"); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    // Without this check the test could pass for the wrong reason: a save killed before it wrote
    // anything leaves the old file whole too. SIGKILL cannot be caught, so the probe gets no
    // chance to tidy up after itself.
    QVERIFY2(err.contains("in fsync"), err.constData());
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    // The folder is inspected only once the process is gone, so nothing can still change in it.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(tree.read("kit/config.txt"), kOldFile);
    QCOMPARE(tree.entries("kit"), QStringList{"config.txt"});
#endif
}

void WriterTest::symbolicLinkReplacedNotFollowed()
{
    // A config.txt that links elsewhere is replaced by a regular file; the
    // file it pointed to stays as it was.
    TempTree tree;
    tree.write("elsewhere.txt", kOldFile);
    tree.mkdir("kit");
    QVERIFY_SYMLINK(tree.path("elsewhere.txt").c_str(), tree.path("kit/config.txt").c_str());
    MemoryKit fields;
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    QVERIFY(!QFileInfo(tree.qpath("kit/config.txt")).isSymLink());
    // The linked file held 9, so a 0 read here shows that new text was written under the kit's own
    // name.
    QVERIFY(tree.read("kit/config.txt").contains("\r\ncollar = 0\r\n"));
    QCOMPARE(tree.read("elsewhere.txt"), kOldFile);
}

void WriterTest::readOnlyFileRefusedForEveryone()
{
    // A config.txt marked read-only for everyone stays as it is, even when
    // the program runs as root (as on Windows).
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    // Only the file is made read-only; its folder stays writable. Replacing a file by renaming
    // another over it needs rights on the folder alone, so the refusal has to come from looking at
    // the file itself.
    QVERIFY(QFile::setPermissions(tree.qpath("kit/config.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    MemoryKit fields;
    const Outcome r = saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields);
    QVERIFY(!r);
    QVERIFY2(r.cause.find("Permission denied") != std::string::npos, r.cause.c_str());
    QCOMPARE(tree.read("kit/config.txt"), kOldFile);
    // Made writable again so that the tree can be removed; Windows does not delete read-only
    // files.
    QFile::setPermissions(tree.qpath("kit/config.txt"), QFile::ReadOwner | QFile::WriteOwner);
}

void WriterTest::ownerKeptForRoot()
{
    POSIX_ONLY("file owners and root");
#ifndef _WIN32
    if (!isRoot()) QSKIP("only root can give a file to another owner");
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    // A file newly created by root would belong to root, so finding 65534 after the save means the
    // old owner and group were carried over.
    QVERIFY(::chown(tree.path("kit/config.txt").c_str(), 65534, 65534) == 0);
    MemoryKit fields;
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    struct stat st {};
    QVERIFY(::stat(tree.path("kit/config.txt").c_str(), &st) == 0);
    QCOMPARE(int(st.st_uid), 65534);
    QCOMPARE(int(st.st_gid), 65534);
#endif
}

void WriterTest::compose_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("expected");
    // The three kinds of value at once: 12 is the text set in compose(), the list without text
    // becomes 0, and the switch nobody touched counts as on.
    QTest::newRow("worked example") << QByteArray("shirt.model\r\ncollar\r\nname.enable\r\n")
                                    << QByteArray("\r\nshirt.model = 12\r\ncollar = 0\r\nname.enable = 1\r\n");
    // The placeholder for the key tight is tight1, and it is replaced whole, digit included. The 1
    // in the result is the value set in compose(), not the digit of the placeholder.
    QTest::newRow("tight1 before tightness") << QByteArray("tight1\r\ntightness\r\n")
                                             << QByteArray("\r\ntight = 1\r\ntightness = 7\r\n");
    // Placeholders are replaced wherever they stand, even behind a # sign.
    QTest::newRow("comment holding a key") << QByteArray("# the collar\r\n")
                                           << QByteArray("\r\n# the collar = 0\r\n");
    QTest::newRow("placeholder twice") << QByteArray("collar\r\ncollar\r\n")
                                       << QByteArray("\r\ncollar = 0\r\ncollar = 0\r\n");
    QTest::newRow("missing placeholder gives no line") << QByteArray("# nothing\r\n")
                                                       << QByteArray("\r\n# nothing\r\n");
    // Unlike a list, a colour without text is not turned into 0; the space after the equals sign
    // stays.
    QTest::newRow("empty colour ends after =") << QByteArray("shirt.color2\r\n")
                                               << QByteArray("\r\nshirt.color2 = \r\n");
    // The colour's value is itself a placeholder. If filled-in text were searched again, the line
    // would end up as "shirt.color1 = collar = 0".
    QTest::newRow("value holding a placeholder stays") << QByteArray("shirt.color1\r\nname.enable\r\n")
                                                       << QByteArray("\r\nshirt.color1 = collar\r\nname.enable = 1\r\n");
    // Line ends come out as CRLF even when the template has bare LF.
    QTest::newRow("LF template") << QByteArray("collar\nshirt.model\n")
                                 << QByteArray("\r\ncollar = 0\r\nshirt.model = 12\r\n");
    // The empty first line is added by the filling, not taken from the template.
    QTest::newRow("empty template") << QByteArray("") << QByteArray("\r\n");
}

void WriterTest::compose()
{
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, expected);
    MemoryKit fields;
    fields.list(*findKey("shirt.model")).setText("12");
    fields.list(*findKey("tight")).setText("1");
    fields.list(*findKey("tightness")).setText("7");
    fields.colour(*findKey("shirt.color1")).setText("collar");
    // The filling asks for each value through this callback and touches no file, so the rows test
    // it apart from saving.
    const std::string text = composeConfig(toView(templ), [&](const KeyInfo& k) { return savedValueText(fields, k); });
    QCOMPARE(QByteArray::fromStdString(text), expected);
}

void WriterTest::shippedTemplateMeetsItsRules()
{
    QFile f(shippedTemplate());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray t = f.readAll();
    QVERIFY(!t.contains(',') && !t.contains('"'));
    // Splitting at LF leaves a CR at the end of a line, which does not matter as only the start is
    // checked.
    for (const QByteArray& line : t.split('\n')) QVERIFY(!line.startsWith(' ') && !line.startsWith('\t'));
    for (const KeyInfo& k : keyTable()) {
        // Copied by length, so the placeholder's text need not end in a zero byte.
        const QByteArray ph(k.placeholder.data(), qsizetype(k.placeholder.size()));
        // The count includes matches inside longer words. A placeholder spelled "tight" would be
        // found in tight1 and again in tightness, giving 2, so this also keeps one placeholder
        // from hiding in another or in a comment.
        QCOMPARE(t.count(ph), 1);
        // The placeholder must fill its line, with CRLF around it. The second test is for the very
        // first line, which has no line end before it.
        QVERIFY2(t.contains("\r\n" + ph + "\r\n") || t.startsWith(ph + "\r\n"), ph.constData());
    }
    QVERIFY(t.indexOf("tight1") < t.indexOf("tightness"));
}

void WriterTest::saveThenRead()
{
    TempTree tree;
    tree.mkdir("kit");
    MemoryKit fields;
    int i = 0;
    for (const KeyInfo& k : keyTable()) {
        // The counter runs on across keys so that neighbours tend to differ and mixed-up keys are
        // noticed. The remainder keeps the value within 0 to listMax: with a listMax of 3, a count
        // of 5 gives 1.
        if (k.kind == ValueKind::List) fields.list(k).setText(std::to_string(++i % (k.listMax + 1)));
        // Five fixed hex digits and one from the counter make a six-digit colour; a count of 13
        // gives A1B2C3.
        if (k.kind == ValueKind::Colour) fields.colour(k).setText("A1B2C" + std::to_string(++i % 10));
    }
    std::string written;
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields, &written));
    const QByteArray file = tree.read("kit/config.txt");
    // The text handed back through the last argument must be the file's bytes exactly, line ends
    // included.
    QCOMPARE(file, QByteArray::fromStdString(written));
    QVERIFY(file.startsWith("\r\n"));
    QVERIFY(file.endsWith("\r\n"));
    QVERIFY(!file.endsWith("\r\n\r\n"));
    QVERIFY(!file.contains("Config > Ardelle"));

    // Reading into a fresh kit means that a match can only come from the file, not from values
    // left over from the save.
    MemoryKit back;
    std::string buffer;
    QVERIFY(loadConfigBytes(toView(file), buffer));
    applyConfigText(buffer, back);
    for (const KeyInfo& k : keyTable()) {
        // Switches were not set above and are left out here; switchesComeFromFirstBoxOfGroups()
        // checks how they are written.
        if (k.kind != ValueKind::Switch) QCOMPARE(back.valueText(k), fields.valueText(k));
    }
}

void WriterTest::saveWritesEmptyListsAsZeroAndShowsZero()
{
    TempTree tree;
    tree.mkdir("kit");
    MemoryKit fields;
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    const QByteArray file = tree.read("kit/config.txt");
    QVERIFY(file.contains("\r\ncollar = 0\r\n"));
    QVERIFY(file.contains("\r\nshirt.color1 = \r\n"));
    // A successful save also changes the kit it was given: the list that was empty now shows the 0
    // that went into the file, while the empty colour stays empty.
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("0"));
    QCOMPARE(fields.valueText(*findKey("shirt.color1")), std::string(""));
}

void WriterTest::switchesComeFromFirstBoxOfGroups()
{
    TempTree tree;
    tree.mkdir("kit");
    MemoryKit fields;
    fields.enableSwitch(*findKey("name.enable")).setValue(0);
    fields.enableSwitch(*findKey("back.number.enable")).setValue(2);  // anything but 1 is off
    // Values of a group are written even when its switch is off, so turning a name off does not
    // lose its position.
    fields.list(*findKey("name.y")).setText("5");
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    const QByteArray file = tree.read("kit/config.txt");
    QVERIFY(file.contains("\r\nname.enable = 0\r\n"));
    QVERIFY(file.contains("\r\nname.y = 5\r\n"));
    QVERIFY(file.contains("\r\nback.number.enable = 0\r\n"));
    // These two switches were not touched and come out as on.
    QVERIFY(file.contains("\r\nfront.number.enable = 1\r\n"));
    QVERIFY(file.contains("\r\nshort.number.enable = 1\r\n"));
}

void WriterTest::saveTwiceSameBytes()
{
    TempTree tree;
    tree.mkdir("kit");
    MemoryKit fields;
    fields.list(*findKey("collar")).setText("33");
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    const QByteArray first = tree.read("kit/config.txt");
    // The second save starts from a different state: config.txt now exists, and the empty lists
    // have become 0 in the kit. Neither may change the bytes.
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    QCOMPARE(tree.read("kit/config.txt"), first);
    QCOMPARE(tree.entries("kit"), QStringList{"config.txt"});
}

void WriterTest::saveCreatesConfigInPictureOnlyFolder()
{
    TempTree tree;
    // There is no config.txt here, so the save has no old file to take a mode or an owner from.
    tree.write("kit/kit.png", "png");
    MemoryKit fields;
    QVERIFY(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    QVERIFY(tree.exists("kit/config.txt"));
}

void WriterTest::failedSaveKeepsOldFile_data()
{
    // The names matter: failedSaveKeepsOldFile() picks its set-up and its expected message by how
    // they end.
    QTest::addColumn<QString>("failure");
    QTest::newRow("template missing") << "template";
    QTest::newRow("folder removed") << "removed";
    QTest::newRow("config.txt is a folder") << "dir";
    QTest::newRow("template empty") << "empty template";
    QTest::newRow("template without placeholder") << "text template";
}

void WriterTest::failedSaveKeepsOldFile()
{
    QFETCH(QString, failure);
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    QString templ = shippedTemplate();
    std::string folder = tree.path("kit");
    if (failure == "template") templ = tree.qpath("no-such-template.txt");
    // The plain "template" row also ends in this word but needs a path where no file exists, so it
    // is left out here.
    if (failure.endsWith("template") && failure != "template") {
        templ = tree.qpath("template.txt");
        tree.write("template.txt", failure == "empty template" ? QByteArray() : QByteArray("# only a comment\r\n"));
    }
    if (failure == "removed") folder = tree.path("gone");
    if (failure == "dir") {
        // With a folder already holding the name config.txt, the new file cannot take its place.
        tree.mkdir("dirkit/config.txt");
        folder = tree.path("dirkit");
    }
    MemoryKit fields;
    // A marker value, to show that a failed save leaves the caller's text alone.
    std::string fil1 = "previous";
    const Outcome r = saveKit(templ.toStdString(), folder, fields, &fil1);
    QVERIFY(!r);
    QVERIFY(!r.cause.empty());
    if (failure == "removed") QVERIFY2(r.cause.find("No such file or directory") != std::string::npos, r.cause.c_str());
    // The leading space selects the "empty template" and "text template" rows and passes over
    // "template", which fails earlier for want of a file.
    if (failure.endsWith(" template")) QVERIFY2(r.cause.find("holds no placeholder") != std::string::npos, r.cause.c_str());
    QCOMPARE(tree.read("kit/config.txt"), kOldFile);
    QCOMPARE(tree.entries("kit"), QStringList{"config.txt"});
    // After a successful save this would read 0. An empty value shows that the kit is not updated
    // when the save fails.
    QCOMPARE(fields.valueText(*findKey("collar")), std::string(""));  // the window stays as it was
    QCOMPARE(fil1, std::string("previous"));
    // A missing kit folder is reported, not created.
    QVERIFY(!tree.exists("gone"));
}

void WriterTest::diskFullKeepsOldFile_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("nothing fits") << 0;
    QTest::newRow("short write") << 100;
}

void WriterTest::diskFullKeepsOldFile()
{
    POSIX_ONLY("fills the disk through an LD_PRELOAD shim");
#ifndef _WIN32
    QFETCH(int, limit);
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", ENOSPC_SHIM);
    env.insert("ENOSPC_SHIM_LIMIT", QString::number(limit));
    QByteArray err;
    QCOMPARE(runProbe({shippedTemplate(), tree.qpath("kit")}, env, false, &err), 1);
    QVERIFY2(err.contains("No space left"), err.constData());
    QCOMPARE(tree.read("kit/config.txt"), kOldFile);
    QCOMPARE(tree.entries("kit"), QStringList{"config.txt"});

    // The same probe without the shim saves: the test above failed for the
    // full disk alone.
    env.remove("LD_PRELOAD");
    // Same folder, same arguments and same old file as the failed run, with only the shim taken
    // away.
    QCOMPARE(runProbe({shippedTemplate(), tree.qpath("kit")}, env, false), 0);
    QVERIFY(tree.read("kit/config.txt").contains("collar = 1\r\n"));
#endif
}

void WriterTest::readOnlyFolderAsUser()
{
    POSIX_ONLY("runs the save as another user (setpriv)");
#ifndef _WIN32
    // Root ignores permissions, so as root the save runs as user nobody.
    const bool root = isRoot();
    if (root && QStandardPaths::findExecutable("setpriv").isEmpty()) QSKIP("setpriv is not installed");
    TempTree tree;
    // Two cases: in "ro" the folder refuses new entries, in "rofile" the folder is open to
    // everyone and only the file is read-only.
    tree.write("ro/config.txt", kOldFile);
    tree.write("rofile/config.txt", kOldFile);
    // User nobody must be able to pass through the top of the tree, or the probe would fail before
    // it reached either kit.
    QFile::setPermissions(tree.qpath(), QFile::permissions(tree.qpath()) | QFile::ExeOther | QFile::ReadOther);
    // Read and enter, but no write, for owner, group and others alike (0555). An ordinary user is
    // judged by the owner bits and user nobody by those for others, so both meet the same limits.
    const auto rx = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(tree.qpath("ro"), rx));
    // This adds write for all three (0777), so a refusal here can only be due to the file's own
    // mode, set next.
    QVERIFY(QFile::setPermissions(tree.qpath("rofile"), rx | QFile::WriteOwner | QFile::WriteOther | QFile::WriteGroup));
    QVERIFY(QFile::setPermissions(tree.qpath("rofile/config.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    // The last argument switches to user nobody only when the tests run as root; otherwise the
    // probe runs directly as the current user.
    QCOMPARE(runProbe({shippedTemplate(), tree.qpath("ro")}, env, root), 1);
    QCOMPARE(tree.read("ro/config.txt"), kOldFile);
    QCOMPARE(tree.entries("ro"), QStringList{"config.txt"});

    QCOMPARE(runProbe({shippedTemplate(), tree.qpath("rofile")}, env, root), 1);
    QCOMPARE(tree.read("rofile/config.txt"), kOldFile);
    QCOMPARE(tree.entries("rofile"), QStringList{"config.txt"});

    // Write permission is given back so that the tree can be removed.
    QFile::setPermissions(tree.qpath("ro"), rx | QFile::WriteOwner);
    QFile::setPermissions(tree.qpath("rofile/config.txt"), QFile::ReadOwner | QFile::WriteOwner);
#endif
}

void WriterTest::keepsFileMode_data()
{
    // Under the umask 022 used in the test, a file created with 0666 gets 0644, which is none of
    // these modes. Asking for the old mode at creation is not enough either: 0664 would shrink to
    // 0644.
    QTest::addColumn<int>("mode");
    QTest::newRow("0604") << 0604;
    QTest::newRow("0664, group-writable") << 0664;
    QTest::newRow("0666, writable by all") << 0666;
    QTest::newRow("0600, private") << 0600;
}

void WriterTest::keepsFileMode()
{
    POSIX_ONLY("POSIX file modes");
#ifndef _WIN32
    // The mode a file had is the mode it keeps, whatever the umask would
    // give a new file.
    QFETCH(int, mode);
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    QVERIFY(::chmod(tree.path("kit/config.txt").c_str(), mode_t(mode)) == 0);
    // The umask belongs to the whole process. The result is therefore kept in a variable and the
    // umask restored before a failing check can leave the function.
    const mode_t old = ::umask(022);
    MemoryKit fields;
    const bool saved = static_cast<bool>(saveKit(shippedTemplate().toStdString(), tree.path("kit"), fields));
    ::umask(old);
    QVERIFY(saved);
    struct stat st {};
    QVERIFY(::stat(tree.path("kit/config.txt").c_str(), &st) == 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky.
    QCOMPARE(int(st.st_mode & 07777), mode);
    // Without this, a save that did nothing would pass, since an untouched file keeps its mode as
    // well.
    QVERIFY(tree.read("kit/config.txt") != kOldFile);
#endif
}

void WriterTest::flushesTheFileThenItsFolder()
{
    POSIX_ONLY("watches fsync through an LD_PRELOAD shim");
#ifndef _WIN32
    // After a power cut the new file must be there whole: its bytes reach
    // the disk first, then the folder that names it, last of all.
    TempTree tree;
    tree.write("kit/config.txt", kOldFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", ENOSPC_SHIM);
    env.insert("FSYNC_SHIM", "log");
    QByteArray err;
    QCOMPARE(runProbe({shippedTemplate(), tree.qpath("kit")}, env, false, &err), 0);
    QList<QByteArray> calls;
    for (const QByteArray& l : err.split('\n'))
        if (l.startsWith("fsync")) calls << l;
    // Two entries are needed before the last and the one before it can be read from the list.
    QVERIFY2(calls.size() >= 2, err.constData());
    QCOMPARE(calls.last(), QByteArray("fsync dir"));
    // Only the final two calls are fixed, so flushes made earlier in the save are allowed.
    QCOMPARE(calls[calls.size() - 2], QByteArray("fsync file"));
    QVERIFY(tree.read("kit/config.txt") != kOldFile);
#endif
}

void WriterTest::lockWaitsAsLongAsAsked_data()
{
    // Another holder gives the lock up after `heldMs` (-1: not before the
    // waiter has given up).
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<int>("result");
    // The wait of 10 seconds is a ceiling: the lock comes free after about 100 ms and the waiter
    // should then get it.
    QTest::newRow("given up within the wait") << 100 << 10000 << int(kitconfig::Outcome::Done);
    QTest::newRow("held throughout") << -1 << 250 << int(kitconfig::Outcome::Busy);
}

void WriterTest::lockWaitsAsLongAsAsked()
{
    QFETCH(int, heldMs);
    QFETCH(int, waitMs);
    QFETCH(int, result);
    TempTree tree;
    tree.mkdir("kit");
    // Two separate openings of the same folder, so the lock has to hold between them even inside
    // one process.
    kitconfig::os::Folder holder, waiter;
    QVERIFY(holder.open(tree.path("kit")) && waiter.open(tree.path("kit")));
    QVERIFY(holder.lock(0));
    std::promise<void> waiterDone;
    std::thread releaser([&, done = waiterDone.get_future()]() mutable {
        // With -1 the thread waits for the promise, not for a fixed time, so the lock stays held
        // until the waiter has returned, however slow the machine is.
        if (heldMs >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
        else done.wait();
        holder.unlock();
    });
    // The clock starts after the thread does, so part of the holding time may already be gone. The
    // 10 ms of slack in the last check covers this: 100 is checked as at least 90, and 250 as at
    // least 240.
    QElapsedTimer clock;
    clock.start();
    const kitconfig::Outcome r = waiter.lock(waitMs);
    const qint64 took = clock.elapsed();
    // This must come before the join, or the -1 row would wait forever for a thread that is itself
    // waiting. In the other row nobody listens and it has no effect.
    waiterDone.set_value();
    // Joined before the checks, because they return on failure and destroying a thread that is
    // still joinable ends the program.
    releaser.join();
    QCOMPARE(int(r.code), result);
    // Never sooner than the holder let go, or than the wait asked for.
    QVERIFY2(took >= (heldMs >= 0 ? heldMs - 10 : waitMs - 10), QByteArray::number(took).constData());
}

// Runs the tests with a core application only, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(WriterTest)
#include "test_writer.moc"
