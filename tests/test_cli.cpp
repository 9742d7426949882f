// loomwright-kits, run as a separate process on small kit folders.

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <random>
#include <sstream>
#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "savekit.h"
#include "cli/commandtable.h"
#include "cli/common.h"
#include "cli/formats.h"
#include "tests/testutil.h"
#include "kitconfig/check.h"
#include "kitconfig/platform.h"
#include "kitconfig/text.h"
#include "kitconfig/writer.h"

namespace {

// The outcome of one process as the tests compare it. status stays -1 when the process hung,
// crashed or never started, so a comparison with an expected 0, 1 or 2 fails without a separate
// check for those cases.
struct Run {
    int status = -1;
    // Both streams stay empty on a timeout, because kits returns before it reads them. out also
    // stays empty when RunOptions::stdoutFile sends standard output to a file.
    QByteArray out, err;
};

// Every file below a folder with its bytes and modification time.
QMap<QString, QPair<QByteArray, qint64>> snapshot(const QString& root);

// The tool copied with its Temp folder into a folder every user can reach,
// for the runs as user nobody.
QString g_openTool;

// The settings of one run. The defaults start the built tool as the current user, in the current
// directory, with empty standard input; a test sets the fields that differ and hands the struct to
// kits.
struct RunOptions {
    bool asNobody = false;
    QString workingDirectory;
    // Compared with KITS_TOOL in kits: a run as the other user swaps in the open copy while this
    // still holds the default, and a program a test chose itself is left alone.
    QString program = KITS_TOOL;
    // Written whole and followed by end of file, so a command that reads "-" sees its input
    // finish. Left empty, the command meets end of file at once.
    QByteArray input;
    QString stdoutFile;
    int waitMs = 60000;  // a hang fails the test after this long
};

// Runs one process to its end and collects what it said. The order matters: the directory and the
// output file must be set before the start, and the input channel is closed before the wait, or a
// command reading standard input would wait for more until the timeout.
Run kits(const QStringList& args, const RunOptions& o)
{
    QProcess p;
    if (!o.workingDirectory.isEmpty()) p.setWorkingDirectory(o.workingDirectory);
    if (!o.stdoutFile.isEmpty()) p.setStandardOutputFile(o.stdoutFile);
    const QString program = o.asNobody && o.program == KITS_TOOL ? g_openTool : o.program;
    // As root the process drops to an unprivileged user and group through setpriv, since
    // permission bits do not stop root. When the tests already run without root rights, the
    // program starts directly and file modes apply to it as they are.
    if (o.asNobody && isRoot())
        p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args);
    else
        p.start(program, args);
    p.write(o.input);
    // Without this the tool would never see end of file on standard input, and a run reading "-"
    // would end in the timeout branch below.
    p.closeWriteChannel();
    Run r;
    // Also false when the program could not be started, so a wrong path gives status -1 like a
    // hang does. After kill, the short second wait lets the process be reaped before p is
    // destroyed.
    if (!p.waitForFinished(o.waitMs)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    // A process ended by a signal has an exitCode that means nothing, so a crash is mapped to -1
    // and cannot pass for an expected exit status.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The short form for runs that need no directory, input or time limit of their own. It fills a
// RunOptions with the defaults and passes it to the overload above.
Run kits(const QStringList& args, bool asNobody = false)
{
    RunOptions o;
    o.asNobody = asNobody;
    return kits(args, o);
}

// Tells whether a run as another user can meet files it may not read. Without root rights it is
// true with no helper installed, because kits then starts the tool directly; as root it depends on
// setpriv being found.
bool canRunAsNobody()
{
#ifdef _WIN32
    return false;
#else
    return !isRoot() || !QStandardPaths::findExecutable("setpriv").isEmpty();
#endif
}

// A test that runs the tool as another user, to meet files it may not read.
#define NEEDS_ANOTHER_USER()                                          \
    do {                                                              \
        POSIX_ONLY("runs the tool as another user (setpriv)");        \
        if (!canRunAsNobody()) QSKIP("setpriv is not installed");     \
    } while (false)

// Picks one key's value out of the text show prints. block counts from 0 over the lines that start
// with the key, which is one per kit: line(out, "collar", 1) is the collar of the second folder
// shown. The key must be followed by " = ", so asking for tight does not match a tightness line.
QByteArray line(const QByteArray& out, const QByteArray& key, int block = 0)
{
    const QList<QByteArray> lines = out.split('\n');
    int seen = 0;
    for (const QByteArray& l : lines) {
        if (l.startsWith(key + " = ")) {
            // The 3 skips " = ". For "collar = 12" the key has 6 characters, mid(9) gives "12",
            // and a line that ends after the blank gives an empty value.
            if (seen++ == block) return l.mid(key.size() + 3);
        }
    }
    // Differs from an empty value on purpose: a test that expects "" fails when the line is not
    // there at all.
    return "<missing>";
}

}  // namespace

// Qt Test calls the private slots by itself in the order they are declared, initTestCase before
// the others, and a slot named with _data just to fill the rows of the slot it is named after. A
// new test must be declared here to be run. open_ lives as long as the object, so the tool's copy
// and the data folder made in initTestCase serve the whole run.
class CliTest : public QObject {
    Q_OBJECT
    OpenFolder open_;
private slots:
    void initTestCase();
    void specialConfigNeverHangs_data();
    void specialConfigNeverHangs();
    void checkReportsEveryUnreadableConfig_data();
    void checkReportsEveryUnreadableConfig();
    void unreadableConfigIsNeverWiped();
    void unusableTemplateRefused_data();
    void unusableTemplateRefused();
    void oversizedConfigRefusedQuickly();
    void failedOutputIsAnError_data();
    void failedOutputIsAnError();
    void folderErrorsNameTheCause();
    void outputCannotBeForged();
    void jsonKeepsUtf8Paths();
    void dryRunAppliesWithPatch();
    void dryRunOfHostileNamesApplies_data();
    void dryRunOfHostileNamesApplies();
    void progressDrawnByTimeNotByKits();
    void boundedInput_data();
    void boundedInput();
    void diffOfRandomEditsApplies();
    void concurrentSetsKeepBothChanges();
    void strayTemporaryFilesListedAndRemoved();
    void setOnFoldersThatAreNoKits();
    void exportQuotesLineBreaksInNames();
    void checkTakesFilesAndStandardInput();
    void conventions_data();
    void conventions();
    void helpFitsEightyColumns();
    void keysListsTheTable();
    void everyDeclaredOptionIsTakenAndShown();
    void walksInNaturalOrder();
    void progressOffWhenAsked();
    void readmeAndHelpExamplesRun();
    void importOfAnExportTouchesNothing_data();
    void importOfAnExportTouchesNothing();
    void importChangesExactlyTheEditedKits();
    void importRefusals_data();
    void importRefusals();
    void spreadsheetColours_data();
    void spreadsheetColours();
    void calcRoundTripChangesNothing_data();
    void calcRoundTripChangesNothing();
    void spreadsheetReadings_data();
    void spreadsheetReadings();
    void spreadsheetNumbers_data();
    void spreadsheetNumbers();
    void csvGuardsFormulas();
    void jsonDecoding_data();
    void jsonDecoding();
    void jsonLinesAreRead();
    void importFromStandardInput();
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
    void writesFromTheTemplateOnlyWhereSaid();
    void setReadOnlyFolderChangesNone();
    void progressOnlyOnATerminal();
    void writersShowProgressOnATerminal_data();
    void writersShowProgressOnATerminal();
    void exportToATerminalIsEscaped();
};

// Prepares what the later tests share: the data folder in the environment and the reachable copy
// of the tool. The variables are set in this process before any tool starts, and child processes
// inherit them, those started through a plain QProcess too.
void CliTest::initTestCase()
{
    // Versions that set keeps go to a folder of this run, not the user's.
    qputenv("XDG_DATA_HOME", open_.path("data").toLocal8Bit());
    qputenv("LOCALAPPDATA", open_.path("data").toLocal8Bit());  // the same on Windows
    // The Temp folder goes along because the tool reads its template, Temp/config.txt, from beside
    // the program; a copy without it could not run set.
    g_openTool = open_.copyProgram(KITS_TOOL, LOOMWRIGHT_BUILD_DIR "/Temp");
    // A failure in initTestCase makes Qt Test skip the remaining tests, so a missing copy is
    // reported once here and not as a row of unclear failures later.
    QVERIFY(QFileInfo(g_openTool).isExecutable());
}

// The commands that open a kit's config.txt, each without its folders, which the test appends. The
// set rows end in "--" so that what is appended is taken as folders and not as assignments.
void CliTest::specialConfigNeverHangs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("check") << QStringList{"check"};
    QTest::newRow("show") << QStringList{"show"};
    QTest::newRow("export") << QStringList{"export"};
    QTest::newRow("export json") << QStringList{"export", "--format=json"};
    QTest::newRow("set") << QStringList{"set", "collar=3", "--"};
    QTest::newRow("set dry run") << QStringList{"set", "--dry-run", "collar=3", "--"};
}

void CliTest::specialConfigNeverHangs()
{
    // A FIFO named config.txt beside a file whose name holds "config.txt":
    // opening it blocking would wait for a writer for ever.
    QFETCH(QStringList, args);
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 12\r\n");
    tree.write("GDB/b/oldconfig.txt", "collar = 3\r\n");
    QVERIFY_FIFO(tree.path("GDB/b/config.txt").c_str());
    // check and export walk down from one folder and get GDB; show and set take the kit folders
    // themselves, so they get a and b.
    const bool walks = args.first() == "check" || args.first() == "export";
    RunOptions o;
    // Far more than the work needs and far less than the default minute: a blocking open shows up
    // as status -1 within ten seconds.
    o.waitMs = 10000;
    const Run r = kits(args + (walks ? QStringList{tree.qpath("GDB")} : QStringList{tree.qpath("GDB/a"), tree.qpath("GDB/b")}), o);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("b/config.txt: cannot be read: not a regular file"), r.err.constData());
    // set over several folders is all or nothing: it says so, and a stays.
    const bool writes = args.first() == "set" && args[1] != "--dry-run";
    // Counts the lines on standard error exactly. A real set prints the refusal and the notice
    // that nothing was changed; check prints the refusal and its summary; show, export and the dry
    // run print the refusal alone.
    QCOMPARE(r.err.count('\n'), writes || args.first() == "check" ? 2 : 1);  // check's summary is on standard error too
    // The folder holds the same two names as before, so no temporary file of a started save is
    // left in it.
    QCOMPARE(tree.entries("GDB/b"), (QStringList{"config.txt", "oldconfig.txt"}));
    // The FIFO must still be one. A save that replaced it by renaming a new file over it would
    // leave a regular file here.
    QVERIFY(QFileInfo(tree.qpath("GDB/b/config.txt")).isFile() == false);
    if (writes) QVERIFY2(r.err.contains("nothing was changed"), r.err.constData());
    if (writes) QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 12\r\n"));
    if (args.first() == "show") {
        // 34 line ends are the heading plus 33 keys. Kit b gives no block at all, although show
        // had already printed a when it met b.
        QCOMPARE(r.out.count('\n'), 34);  // a alone, headed by its folder
        QVERIFY2(r.out.startsWith(tree.qpath("GDB/a").toLocal8Bit() + ":\n"), r.out.constData());
    }
}

// Ways in which config.txt can exist as a name and still give no text, each with the reason
// expected on standard error. The kind "0200" stands for a file its owner may write and nobody may
// read.
void CliTest::checkReportsEveryUnreadableConfig_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("fifo") << "fifo" << QByteArray("not a regular file");
    QTest::newRow("dangling link") << "dangling" << QByteArray("broken symbolic link");
    QTest::newRow("link to a device") << "device" << QByteArray("not a regular file");
    QTest::newRow("no read permission") << "0200" << QByteArray("Permission denied");
}

// One kit whose config.txt is of the row's kind. kit.png keeps k a kit by itself, so the summary
// counts a kit even though its file could not be checked.
void CliTest::checkReportsEveryUnreadableConfig()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    TempTree tree;
    tree.write("GDB/k/kit.png", "x");
    const std::string config = tree.path("GDB/k/config.txt");
    if (kind == "fifo") QVERIFY_FIFO(config.c_str());
    if (kind == "dangling") QVERIFY_SYMLINK("gone.txt", config.c_str());
    if (kind == "device") QVERIFY_SYMLINK("/dev/zero", config.c_str());
    const bool nobody = kind == "0200";
    // The folder above is opened for others so that the other user gets as far as the file. The
    // refusal then comes from the file's own mode and not from a folder on the way.
    if (nobody) {
        NEEDS_ANOTHER_USER();
        tree.write("GDB/k/config.txt", "collar = 5\r\n");
        QFile::setPermissions(tree.qpath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(tree.qpath("GDB/k/config.txt"), QFile::WriteOwner);
    }
    RunOptions o;
    o.asNobody = nobody;
    // A read from the device link would never reach an end, nor would an open of the FIFO return,
    // so the run gets a short limit and fails by status if it tries either.
    o.waitMs = 10000;
    const Run r = kits({"check", tree.qpath("GDB")}, o);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("k/config.txt: cannot be read: " + reason), r.err.constData());
    // The kit counts, its file does not: "0 files" keeps a reader of the summary from taking the
    // kit as checked with nothing found.
    QVERIFY2(r.err.trimmed().endsWith("check: 1 kit, 0 files, 0 findings"), r.err.constData());
}

void CliTest::unreadableConfigIsNeverWiped()
{
    // A config.txt its reader may not read: no command passes blank values
    // off as the kit's, and set never writes over it.
    NEEDS_ANOTHER_USER();
    TempTree tree;
    const QByteArray before = "collar = 12\r\nshirt.color1 = ABCDEF\r\n";
    tree.write("GDB/k/config.txt", before);
    QFile::setPermissions(tree.qpath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
    // The folders are writable by everyone on purpose. The tool could then create a temporary file
    // and rename it over config.txt, so what keeps the old bytes is its own refusal and not a
    // missing right.
    for (const char* d : {"GDB", "GDB/k"})
        QFile::setPermissions(tree.qpath(d), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::WriteOther | QFile::ExeOther);
    // Writable and not readable: opening the file for writing would succeed, which is the case
    // where blank values could replace the kit's.
    QFile::setPermissions(tree.qpath("GDB/k/config.txt"), QFile::WriteOwner | QFile::WriteOther);
    for (const QStringList& args : {QStringList{"set", "collar=5", "--"}, QStringList{"set", "--dry-run", "collar=5", "--"},
                                    QStringList{"show"}, QStringList{"export"}}) {
        // export walks from GDB, the others name the kit. The folder argument is chosen by the
        // command's first word, so the dry run and the real set both get the kit.
        const Run r = kits(args + QStringList{tree.qpath(args.first() == "export" ? "GDB" : "GDB/k")}, true);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("k/config.txt: cannot be read: Permission denied"), r.err.constData());
        // A single "collar =" line, even with nothing after it, would tell the user that the kit
        // holds no value when the truth is that it could not be read.
        QVERIFY(!r.out.contains("collar ="));
    }
    // The test's own read needs the right back; without it the comparison below would fail for a
    // reason that has nothing to do with the tool.
    QFile::setPermissions(tree.qpath("GDB/k/config.txt"), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(tree.read("GDB/k/config.txt"), before);
    QCOMPARE(tree.entries("GDB/k"), QStringList{"config.txt"});
}

// Template contents that set must refuse, with a part of the message for each. The text file is
// readable and of normal size, so that row depends on the missing placeholder alone.
void CliTest::unusableTemplateRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("empty") << "empty" << QByteArray("holds no placeholder");
    QTest::newRow("no placeholder") << "text" << QByteArray("holds no placeholder");
    QTest::newRow("fifo") << "fifo" << QByteArray("cannot read the template");
    QTest::newRow("too large") << "large" << QByteArray("too large");
}

// Works on its own copy of the program, because the template lies beside it and is replaced here.
// Using the shared copy or the build folder would spoil the template for the other tests.
void CliTest::unusableTemplateRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    OpenFolder copy;
    RunOptions o;
    o.program = copy.copyProgram(KITS_TOOL, LOOMWRIGHT_BUILD_DIR "/Temp");
    o.waitMs = 10000;
    const QString tmpl = copy.path("Temp/config.txt");
    // The template that came with the copy has to go first: a FIFO cannot be made under a name
    // that is taken.
    QFile::remove(tmpl);
    QFile f(tmpl);
    if (kind == "fifo") {
        QVERIFY_FIFO(QFile::encodeName(tmpl).constData());
    } else {
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == "text") f.write("just some text\r\n");
        // One byte more than 1 MiB of filler, 1048577 in all, and then a valid placeholder line.
        // The file is therefore usable but for its size, so the row cannot pass through the
        // missing placeholder message.
        if (kind == "large") f.write(QByteArray((1 << 20) + 1, 'x') + "\r\n%collar%\r\n");
        f.close();
    }
    TempTree tree;
    const QByteArray before = "collar = 12\r\n";
    tree.write("GDB/k/config.txt", before);
    // The kit's single plain line could be edited without the template, and the run must still be
    // refused as a whole: a broken installation is reported at once and not when the first kit
    // happens to need the template.
    const Run r = kits({"set", "collar=5", "--", tree.qpath("GDB/k")}, o);
    QCOMPARE(r.status, 2);
    // The message must also name the file it is about. The path is turned to the platform's
    // separators and file name encoding first, as that is how it is expected on standard error.
    QVERIFY2(r.err.contains(message) && r.err.contains(QFile::encodeName(QDir::toNativeSeparators(tmpl))), r.err.constData());
    QCOMPARE(tree.read("GDB/k/config.txt"), before);
}

void CliTest::oversizedConfigRefusedQuickly()
{
    // A sparse 2 GB config.txt is refused by its size, never read.
    TempTree tree;
    tree.write("GDB/k/kit.png", "x");
    QFile big(tree.qpath("GDB/k/config.txt"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // The cast comes before the shift because 2 << 30 does not fit a 32-bit int. Growing the file
    // without writing leaves it without data on file systems with sparse files, so the test needs
    // no 2 GB of disk.
    QVERIFY(big.resize(qint64(2) << 30));
    big.close();
    RunOptions o;
    o.waitMs = 20000;
    // The three commands that read without writing. Two of them walk from GDB and show names the
    // kit, so both ways of reaching a file are covered by the size limit.
    for (const QStringList& args : {QStringList{"check", tree.qpath("GDB")}, QStringList{"show", tree.qpath("GDB/k")},
                                    QStringList{"export", tree.qpath("GDB")}}) {
        const Run r = kits(args, o);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("config.txt: cannot be read: too large"), r.err.constData());
    }
}

void CliTest::failedOutputIsAnError_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("export") << QStringList{"export"};
    QTest::newRow("show") << QStringList{"show"};
    QTest::newRow("check") << QStringList{"check"};
}

// /dev/full accepts an open and fails each write with "no space left". The kit lacks most keys, so
// check has findings to print and would end with 1; expecting 2 shows that a failed write outranks
// the findings.
void CliTest::failedOutputIsAnError()
{
    POSIX_ONLY("writes to /dev/full");
    if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full here");
    QFETCH(QStringList, args);
    TempTree tree;
    tree.write("GDB/k/config.txt", "collar = 12\r\n");
    RunOptions o;
    o.stdoutFile = "/dev/full";
    // Standard output goes to the device through QProcess, so r.out is empty and the evidence is
    // in the status and on standard error.
    const Run r = kits(args + QStringList{tree.qpath(args.first() == "show" ? "GDB/k" : "GDB")}, o);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("cannot write to standard output: No space left on device"), r.err.constData());
}

// The message has to carry the system's reason and not one text for everything. The missing folder
// comes first because it works on every platform; the second half is skipped where no other user
// is to be had.
void CliTest::folderErrorsNameTheCause()
{
    TempTree tree;
    Run r = kits({"show", tree.qpath("nope")});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("nope: No such file or directory"), r.err.constData());
    NEEDS_ANOTHER_USER();
    tree.write("GDB/shut/k/config.txt", "collar = 1\r\n");
    QFile::setPermissions(tree.qpath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(tree.qpath("GDB"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(tree.qpath("GDB/shut"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QStringList& args : {QStringList{"show", tree.qpath("GDB/shut")}, QStringList{"check", tree.qpath("GDB/shut")},
                                    QStringList{"set", "collar=2", "--", tree.qpath("GDB/shut")}}) {
        r = kits(args, true);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("shut: Permission denied"), r.err.constData());
        // The folder exists, so a message saying otherwise would send the user looking for a
        // typing error when the rights are the cause.
        QVERIFY(!r.err.contains("no such folder"));
    }
    QFile::setPermissions(tree.qpath("GDB/shut"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
}

// Names and values come from the files, so they may hold line breaks, terminal control sequences
// or characters that hide text. The test puts such bytes into folder names, values and paths on
// standard input and expects them in escaped form in what the tool prints.
void CliTest::outputCannotBeForged()
{
    TempTree tree;
    // Windows allows no line break in a file name.
#ifndef _WIN32
    const QString forged = QString::fromLatin1("k\nforged.txt:7: injected");
    tree.write("GDB/" + forged + "/config.txt", "collar = 99\r\n");
#endif
    // The value starts a control sequence that clears a screen and ends with a bell. check quotes
    // the value in its finding and show prints it as a value, so both ways out are tried with it.
    tree.write("GDB/e/config.txt", "shirt.color1 = \x1b[2J\x07\r\ncollar = 5\r\n");
    tree.write("GDB/f/config.txt", "shirt.color1 = ABCD\xc2\x9b\r\ncollar = 5\r\n");  // ends in U+009B, CSI
    // With a raw line break the name from above would print a second line, "forged.txt:7:
    // injected", that looks like a finding for another file. The loop below accepts only lines
    // that begin with the GDB folder.
    const Run r = kits({"check", tree.qpath("GDB")});
    QCOMPARE(r.status, 1);
    const QByteArray prefix = tree.qpath("GDB/").toLocal8Bit();
    for (const QByteArray& l : r.out.split('\n'))
        if (!l.isEmpty() && !l.startsWith("check: ")) QVERIFY2(l.startsWith(prefix), l.constData());
#ifndef _WIN32
    QVERIFY(r.out.contains("k\\nforged.txt:7: injected/config.txt:1: value '99'"));
#endif
    QVERIFY(!r.out.contains('\x1b'));
    QVERIFY(r.out.contains("\\x1b[2J\\x07"));

    // One folder that can be shown and one that does not exist, whose name tries to set the window
    // title. The good kit lands on standard output and the name on standard error, each escaped,
    // and the error takes exactly one line.
    const Run shown = kits({"show", tree.qpath("GDB/e"), tree.qpath("GDB/nope\x1b]0;title\x07")});
    QVERIFY(!shown.out.contains('\x1b') && !shown.err.contains('\x1b') && !shown.err.contains('\x07'));
    QVERIFY(shown.out.contains("shirt.color1 = \\x1b[2J\\x07"));
    QCOMPARE(shown.err.count('\n'), 1);
    // Raw C1 bytes and the characters that reorder or hide text.
    RunOptions names;
    // Also the soft hyphen (UTF-8 and 8-bit) and a tag character (U+E0041).
    names.input = "k\x9b[2J\nk\xe2\x80\xae-evil\nk\xe2\x80\x8b\nk\xef\xbb\xbf\nCaf\xc3\xa9\nsoft\xc2\xadhyphen\nlatin\xadhyphen\ntag\xf3\xa0\x81\x81\nline\xe2\x80\xa8para\xe2\x80\xa9" "end\n";
    // check "-" takes one path to a line. None of these names exists, so each one comes back in an
    // error message, which is where the raw bytes must not appear.
    const Run hidden = kits({"check", "-"}, names);
    // The raw forms that may not appear. "n\xadh" holds the neighbours of the 8-bit soft hyphen,
    // which ties it to the "latin" line; the UTF-8 form of that character stands before it in the
    // list.
    for (const char* raw : {"\x9b", "\xe2\x80\xae", "\xe2\x80\x8b", "\xef\xbb\xbf", "\xc2\xad", "n\xadh", "\xf3\xa0\x81\x81", "\xe2\x80\xa8", "\xe2\x80\xa9"})
        QVERIFY2(!hidden.err.contains(raw), hidden.err.constData());
    // How the same characters must look instead: a code point in braces when the name is valid
    // UTF-8. The accented name stays as typed, since escaping ordinary letters would make honest
    // names unreadable.
    for (const char* shown : {"k\\u{202e}-evil", "k\\u{200b}", "k\\u{feff}", "Caf\xc3\xa9:", "soft\\u{ad}hyphen", "tag\\u{e0041}",
                              "line\\u{2028}para\\u{2029}end"})
        QVERIFY2(hidden.err.contains(shown), hidden.err.constData());
#ifndef _WIN32
    // (Windows takes a line that is no UTF-8 in its 8-bit code pages: no
    // byte of it stays a raw byte there.)
    for (const char* shown : {"k\\x9b[2J", "latin\\xadhyphen"}) QVERIFY2(hidden.err.contains(shown), hidden.err.constData());
#endif
    // Kit f holds U+009B as valid UTF-8, which some terminals take as the start of a control
    // sequence. In a value it is escaped by bytes, C2 9B becoming \xc2\x9b, while the names above
    // are escaped by code point.
    const Run c1 = kits({"show", tree.qpath("GDB/f")});
    QVERIFY2(!c1.out.contains("\xc2\x9b"), c1.out.constData());
    QVERIFY2(c1.out.contains("shirt.color1 = ABCD\\xc2\\x9b"), c1.out.constData());
}

// Applies a unified diff with patch -p1 in `dir`; the exit status.
int applyPatch(const QString& dir, const QByteArray& diff)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // -p1 strips the leading a/ or b/ of the names in the diff, so they are found below dir.
    // --batch keeps patch from asking a question, which with no one to answer would last until the
    // timeout.
    p.start("patch", {"-p1", "--quiet", "--batch"});
    p.write(diff);
    p.closeWriteChannel();
    // -1 covers a patch that hung and one that is not installed. The callers compare with 0, so
    // either one fails the test.
    if (!p.waitForFinished(30000)) return -1;
    return p.exitCode();
}

// TOOL in a pipeline stands for the built program and GDB for a folder with one kit, k. The rows
// feed input that is endless or far out of proportion and name the message and exit status that
// must end it.
void CliTest::boundedInput_data()
{
    // A shell pipeline feeding the tool under a memory limit: it must end,
    // with exit 2 and the cause, within seconds, never crash.
    QTest::addColumn<QString>("pipeline");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("status");
    QTest::newRow("endless standard input to import") << "cat /dev/zero | TOOL import --into GDB -" << QByteArray("too large") << 2;
    QTest::newRow("endless paths to check") << "yes GDB/k | TOOL check --quiet -" << QByteArray("too large") << 2;
    // Ten million zero bytes turned into commas make one record of 10,000,001 empty fields with no
    // line end. The limit on fields has to act while the record is still being read.
    QTest::newRow("ten million fields") << "head -c 10000000 /dev/zero | tr '\\0' , > many.csv; TOOL import --into GDB many.csv"
                                        << QByteArray("more than 1000 fields in one record") << 2;
    // printf writes a real zero byte between two paths. As a C string the text would end there and
    // the second path would be dropped without a word, so the whole input is refused.
    QTest::newRow("NUL in the paths to check") << "printf 'GDB/k\\0GDB/x' | TOOL check -" << QByteArray("a NUL byte in the paths") << 2;
    // 200,000 records as export writes them (8 MB, every cell empty, each
    // naming a folder that is not there, so every one is read and refused)
    // are read one at a time: far less memory than the records would take
    // at once, from a file and from a pipe.
    const QString longCsv = "h=$(TOOL export GDB | head -1); n=$(printf %s \"$h\" | tr -cd , | wc -c); "
                            "{ echo \"$h\"; awk -v n=\"$n\" 'BEGIN { c = sprintf(\"%*s\", n, \"\"); gsub(/ /, \",\", c); "
                            "for (i = 1; i <= 200000; i++) print \"gone\" i c }'; } > long.csv; ulimit -v 80000; ";
    // Each record is a made-up folder name and as many commas as the header has, 37 for its 38
    // columns. The limit of 80000 KiB is set after the file is written, so what is squeezed is the
    // import and not the awk that builds its input.
    QTest::newRow("long CSV from a file") << longCsv + "TOOL import --into GDB long.csv" << QByteArray("more records are refused") << 2;
    QTest::newRow("long CSV from a pipe") << longCsv + "cat long.csv | TOOL import --into GDB -"
                                          << QByteArray("more records are refused") << 2;
    // Nothing but line breaks or brackets: no memory is set aside for them.
    QTest::newRow("a header and five million blank lines")
        << "{ TOOL export GDB | head -1; yes '' | head -5000000; } > blank.csv; ulimit -v 80000; TOOL import --into GDB blank.csv"
        << QByteArray("0 kits read") << 0;
    // Line after line opens another record that is never filled or closed. A reader that kept
    // something for each bracket before it looked at what follows would run into the memory limit.
    QTest::newRow("five million brackets")
        << "{ echo '['; yes '{' | head -5000000; } > brackets.json; ulimit -v 80000; TOOL import --into GDB brackets.json"
        << QByteArray("not JSON as export writes it") << 2;
}

void CliTest::boundedInput()
{
    POSIX_ONLY("runs shell pipelines with bash");
#ifndef _WIN32
    QFETCH(QString, pipeline);
    QFETCH(QByteArray, message);
    QFETCH(int, status);
    TempTree tree;
    tree.write("GDB/k/config.txt", "collar = 1\r\n");
    QProcess p;
    p.setWorkingDirectory(tree.root());
    // The path is put in single quotes so that a build folder with blanks in its name stays one
    // word in the shell.
    pipeline.replace("TOOL", QStringLiteral("'" KITS_TOOL "'"));
    // With pipefail a pipeline reports its rightmost failing command. The tool stands last, so its
    // 2 is reported and not the broken pipe of the cat or yes before it. The outer limit holds for
    // the rows that set no lower one.
    p.start("bash", {"-c", "set -o pipefail; ulimit -v 1000000; " + pipeline});
    QVERIFY(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(err.contains(message), err.constData());
    // Whatever the input, the one kit keeps its bytes: the refused rows must write nothing, and
    // the row of blank lines has no record to write.
    QCOMPARE(tree.read("GDB/k/config.txt"), QByteArray("collar = 1\r\n"));
#endif
}

void CliTest::progressDrawnByTimeNotByKits()
{
    // check on a terminal, every kit with a finding (each clears the
    // progress line to print): the line is drawn at most every 100 ms,
    // however many kits go by.
    POSIX_ONLY("needs a pseudo-terminal (forkpty)");
#ifndef _WIN32
    TempTree tree;
    const int kits = 1500;
    // 99 is no collar value, so each of the 1500 kits prints at least one finding and gives the
    // tool that many reasons to clear and redraw the line.
    for (int i = 0; i < kits; ++i) tree.write(QStringLiteral("GDB/k%1/config.txt").arg(i), "collar = 99\r\n");
    int master = -1;
    QElapsedTimer clock;
    // Started before the fork, so the time measured covers the child's whole life and the bound
    // computed from it cannot come out too small.
    clock.start();
    // forkpty gives the child a new terminal as its standard streams and the parent the other end
    // in master. It returns twice: 0 in the child, which becomes the tool below, and the child's
    // process id here.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::setenv("TERM", "xterm", 1);
        ::setenv("LOOMWRIGHT_PROGRESS_DELAY", "0", 1);
        const QByteArray gdb = tree.qpath("GDB").toLocal8Bit();
        // Findings to a file: only the progress line reaches the terminal.
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::execl(KITS_TOOL, KITS_TOOL, "check", gdb.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QByteArray seen;
    char buf[4096];
    // Reads until the other end is closed, when read returns 0 or an error. The loop must come
    // before waitpid: a child that fills the terminal's buffer with no reader would block and
    // never exit.
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, n);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    const qint64 elapsed = clock.elapsed();
    // The text "kits/s" stands in the progress line, so counting it counts the drawings.
    const int draws = int(seen.count("kits/s"));
    QVERIFY2(draws >= 1, seen.left(200).constData());
    // One drawing per 100 ms and two to spare for the first one and for rounding. A run of 950 ms
    // may draw 9 + 2 = 11 times, where drawing after each kit would come to about 1500.
    QVERIFY2(draws <= elapsed / 100 + 2, qPrintable(QStringLiteral("%1 drawings in %2 ms").arg(draws).arg(elapsed)));
#endif
}

void CliTest::dryRunAppliesWithPatch()
{
    POSIX_ONLY("applies the diff with GNU patch");
#ifndef _WIN32
    // Folder names with spaces, and a kit that has no config.txt yet: the
    // dry run's diff, applied by patch, gives byte for byte what the real
    // run writes.
    TempTree dry, real;
    // Two equal trees: one gets the dry run's diff through patch, the other the real set. The
    // second kit has a picture and no config.txt, so its part of the diff has to create a file.
    for (TempTree* t : {&dry, &real}) {
        t->write("GDB/Team A/p1/config.txt", "collar = 1\r\nname.y = 2\r\n");
        t->write("GDB/Team A/p 2/kit.png", "x");
    }
    RunOptions o;
    // The kits are named relative to the tree, which gives names like b/GDB/Team A/p1 in the diff.
    // patch, started in the same place with -p1, finds the files by them.
    o.workingDirectory = dry.root();
    const Run diff = kits({"set", "--dry-run", "--create", "collar=5", "--", "GDB/Team A/p1", "GDB/Team A/p 2"}, o);
    QCOMPARE(diff.status, 0);
    // The tab after the name marks where a name with blanks ends; without it patch could not tell
    // the name from what may follow it on that line.
    QVERIFY2(diff.out.contains("+++ b/GDB/Team A/p1/config.txt\t\n"), diff.out.constData());
    QCOMPARE(applyPatch(dry.root(), diff.out), 0);
    o.workingDirectory = real.root();
    QCOMPARE(kits({"set", "--create", "collar=5", "--", "GDB/Team A/p1", "GDB/Team A/p 2"}, o).status, 0);
    QCOMPARE(dry.read("GDB/Team A/p1/config.txt"), real.read("GDB/Team A/p1/config.txt"));
    QCOMPARE(dry.read("GDB/Team A/p 2/config.txt"), real.read("GDB/Team A/p 2/config.txt"));
    // A kit that gets its first config.txt through --create holds the assigned line alone, not the
    // template's full list of keys.
    QCOMPARE(real.read("GDB/Team A/p 2/config.txt"), QByteArray("collar = 5\r\n"));
    QCOMPARE(dry.read("GDB/Team A/p 2/config.txt"), real.read("GDB/Team A/p 2/config.txt"));
    // Comparing the folder listings catches what the file contents cannot: a reject or backup file
    // left by patch, or a temporary file left by set.
    QCOMPARE(dry.entries("GDB/Team A"), real.entries("GDB/Team A"));
    QCOMPARE(dry.entries("GDB"), QStringList{"Team A"});  // nothing stray made by patch
#endif
}

// Two kinds of trouble for a diff: folder names that need quoting in its header, and files whose
// lines do not end in the usual way. A quoted name is written like a C string, "\033" for the
// escape byte, while a name with just a blank stays unquoted and gets a closing tab.
void CliTest::dryRunOfHostileNamesApplies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("header");  // how the new file is named
    QTest::newRow("line break") << QStringLiteral("nl\nx") << QByteArray("collar = 1\r\n") << QByteArray("+++ \"b/GDB/nl\\nx/config.txt\"\n");
    QTest::newRow("quote") << QStringLiteral("q\"x") << QByteArray("collar = 1\r\n") << QByteArray("+++ \"b/GDB/q\\\"x/config.txt\"\n");
    QTest::newRow("backslash") << QStringLiteral("b\\x") << QByteArray("collar = 1\r\n") << QByteArray("+++ \"b/GDB/b\\\\x/config.txt\"\n");
    QTest::newRow("tab and space") << QStringLiteral("t\t x") << QByteArray("collar = 1\r\n") << QByteArray("+++ \"b/GDB/t\\t x/config.txt\"\n");
    QTest::newRow("escape byte") << QStringLiteral("e\x1bx") << QByteArray("collar = 1\r\n") << QByteArray("+++ \"b/GDB/e\\033x/config.txt\"\n");
    QTest::newRow("accent, unquoted") << QStringLiteral("Caf\u00e9") << QByteArray("collar = 1\r\n") << QByteArray("+++ b/GDB/Caf\xc3\xa9/config.txt\n");
    QTest::newRow("space, unquoted") << QStringLiteral("p 2") << QByteArray("collar = 1\r\n") << QByteArray("+++ b/GDB/p 2/config.txt\t\n");
    // A file with no line feed at all is one single line to patch, however many settings it holds.
    // The diff must be cut the same way or patch would not find the text it is to replace.
    QTest::newRow("CR-only lines") << QStringLiteral("k") << QByteArray("name.y = 2\rcollar = 1\rname.x = 3\r") << QByteArray("+++ b/GDB/k/config.txt\n");
    // Three line ends in one file and none after the last line. The edit touches one line in the
    // middle and must leave the ends of the others as they are.
    QTest::newRow("mixed lines") << QStringLiteral("k") << QByteArray("name.y = 2\ncollar = 1\r\nx\ry\r\nname.x = 3") << QByteArray("+++ b/GDB/k/config.txt\n");
    QTest::newRow("CR alone at the end") << QStringLiteral("k") << QByteArray("collar = 1\r\nname.x = 3\r") << QByteArray("+++ b/GDB/k/config.txt\n");
}

// The same comparison as in dryRunAppliesWithPatch, on a kit whose folder name and content come
// from the row. The diff is applied to dry, the real run goes to real, and the two files must be
// equal byte for byte.
void CliTest::dryRunOfHostileNamesApplies()
{
    POSIX_ONLY("applies the diff with GNU patch");
#ifndef _WIN32
    // The dry run's diff, written to a file or a pipe, names the kit as GNU
    // diff would and applies with patch, byte for byte what the real run
    // writes.
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, header);
    TempTree dry, real;
    for (TempTree* t : {&dry, &real}) t->write("GDB/" + name + "/config.txt", before);
    RunOptions o;
    o.workingDirectory = dry.root();
    const Run diff = kits({"set", "--dry-run", "collar=5", "--", "GDB/" + name}, o);
    QCOMPARE(diff.status, 0);
    // The line break in front and the one inside header pin the whole line, so an extra quote or a
    // missing tab at its end is noticed.
    QVERIFY2(diff.out.contains("\n" + header), diff.out.constData());
    QCOMPARE(applyPatch(dry.root(), diff.out), 0);
    o.workingDirectory = real.root();
    QCOMPARE(kits({"set", "collar=5", "--", "GDB/" + name}, o).status, 0);
    // If set had changed nothing, two untouched files would be equal too. This line makes sure the
    // comparison below has something to prove.
    QVERIFY(real.read("GDB/" + name + "/config.txt") != before);
    QCOMPARE(dry.read("GDB/" + name + "/config.txt"), real.read("GDB/" + name + "/config.txt"));
    QCOMPARE(dry.entries("GDB/" + name), QStringList{"config.txt"});
#endif
}

void CliTest::diffOfRandomEditsApplies()
{
    POSIX_ONLY("applies the diff with GNU patch");
#ifndef _WIN32
    // The diff of two texts turns the first into the second, whatever the
    // edits: many random pairs, each applied by patch.
    std::mt19937 rng(20261213);
    // CR-only and mixed line ends among them: patch ends a line at a line
    // feed only.
    const char* pool[] = {"collar = 1\r\n", "collar = 2\r\n", "name.y = 3\n", "# note\r\n", "\r\n", "shirt.color1 = C01C28\r\n",
                          "collar = 4\r", "\r", "a\rb\n"};
    // The generator starts from a fixed seed, so the 200 pairs are the same in each run and a
    // failing pair can be met again.
    for (int round = 0; round < 200; ++round) {
        // Builds a text of the given number of pool lines and, one time in five, a last line
        // without an end. Entries that end in CR alone or hold a CR inside run together with their
        // neighbours up to the next line feed, as they do for patch.
        auto text = [&](int lines) {
            std::string t;
            for (int i = 0; i < lines; ++i) t += pool[rng() % std::size(pool)];
            if (rng() % 5 == 0) t += "tail without end";
            return t;
        };
        // One pair in three only appends, the others are independent texts of up to 24 lines. When
        // before ends in the open tail, the first appended line continues it, so the old last line
        // has to appear as changed.
        const std::string before = text(int(rng() % 25)), after = rng() % 3 == 0 ? before + text(3) : text(int(rng() % 25));
        TempTree t;
        t.write("k/config.txt", QByteArray::fromStdString(before));
        const std::string diff = kitconfig::unifiedDiff("k/config.txt", before, after, false);
        // Equal texts give an empty diff, and there is nothing to hand to patch. The draw can well
        // produce such a pair, for instance two texts of no lines.
        if (before == after) {
            QVERIFY(diff.empty());
            continue;
        }
        QVERIFY(!before.empty() || !diff.empty());
        // An empty first text stands for a file that does not exist yet. The file is removed so
        // that patch has to create it.
        if (before.empty()) QFile::remove(t.qpath("k/config.txt"));
        QCOMPARE(applyPatch(t.root(), QByteArray::fromStdString(diff)), 0);
        QCOMPARE(t.read("k/config.txt"), QByteArray::fromStdString(after));
    }
    // Beyond the bound: said, not printed line by line.
    std::string many, other;
    // The comma operator lets both texts grow in one pass: numbered lines in one, the same line
    // over and over in the other. They share no line, so the difference is sure to pass the bound,
    // by ten lines on each side.
    for (std::size_t i = 0; i < kitconfig::kDiffLineBound + 10; ++i) many += "a" + std::to_string(i) + "\n", other += "b\n";
    const std::string big = kitconfig::unifiedDiff("k/config.txt", many, other, false);
    QVERIFY2(big.find("differ in more than") != std::string::npos, big.substr(0, 200).c_str());
#endif
}

void CliTest::jsonKeepsUtf8Paths()
{
    POSIX_ONLY("a file name that is not UTF-8");
#ifndef _WIN32
    TempTree tree;
    tree.write(QString::fromUtf8("GDB/Atlético/config.txt"), "collar = 3\r\n");
    // A single E9 byte is an accented letter in Latin-1 and no UTF-8. The folder is made with
    // mkdir and open because the name has to reach the disk as exactly these bytes.
    const std::string latin1 = tree.path("GDB") + "/Caf\xe9";
    QVERIFY(::mkdir(latin1.c_str(), 0755) == 0);
    const int fd = ::open((latin1 + "/kit.png").c_str(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const Run r = kits({"export", "--format", "json", tree.qpath("GDB")});
    QCOMPARE(r.status, 0);
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &e);
    QVERIFY2(e.error == QJsonParseError::NoError, r.out.constData());
    // The two kits come in name order, Atl before Caf, so index 0 is the UTF-8 name and index 1
    // the other one.
    QCOMPARE(doc.array().at(0).toObject().value("path").toString(), QString::fromUtf8("Atlético"));
    // Not UTF-8: each byte as the Latin-1 character of the same value.
    QCOMPARE(doc.array().at(1).toObject().value("path").toString(), QString::fromLatin1("Caf\xe9"));
    {
        // An encoded surrogate (ED A0 80) is no UTF-8 either: the file
        // stays valid UTF-8, the name written byte by byte.
        TempTree odd;
        // ED A0 80 has the shape of a three-byte UTF-8 character and encodes half of a surrogate
        // pair, which UTF-8 does not allow. A test of the bytes' shape alone would let it through.
        const std::string surrogate = odd.path() + "/k\xed\xa0\x80";
        QVERIFY(::mkdir(surrogate.c_str(), 0755) == 0);
        const int kit = ::open((surrogate + "/kit.png").c_str(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(kit >= 0);
        ::close(kit);
        const Run s = kits({"export", "--format", "json", odd.qpath()});
        QCOMPARE(s.status, 0);
        QVERIFY2(!s.out.contains("\xed\xa0\x80"), s.out.constData());
        // Decoding replaces what is no UTF-8 by U+FFFD, so the text turns back into the same bytes
        // only if it was valid from end to end.
        QVERIFY2(QString::fromUtf8(s.out).toUtf8() == s.out, s.out.constData());  // valid UTF-8 throughout
        QCOMPARE(QJsonDocument::fromJson(s.out).array().at(0).toObject().value("path").toString(), QString::fromLatin1("k\xed\xa0\x80"));
    }
    // CSV keeps the exact bytes.
    const Run csv = kits({"export", tree.qpath("GDB")});
    // The line break in front and the comma behind show that the name is the whole path cell, with
    // neither quotes nor escapes around it.
    QVERIFY(csv.out.contains("\nAtl\xc3\xa9tico,"));
    QVERIFY(csv.out.contains("\nCaf\xe9,"));
    // What export wrote comes back: both names find their folders, nothing
    // changes.
    tree.write("kits.json", r.out);
    const auto before = snapshot(tree.qpath("GDB"));
    const Run back = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits.json")});
    QVERIFY2(back.status == 0, back.err.constData());
    QVERIFY2(back.err.contains("2 kits read, 0 changed, 2 unchanged"), back.err.constData());
    // Bytes and modification times are both the same, so neither kit was even rewritten with equal
    // content.
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
#endif
}

void CliTest::concurrentSetsKeepBothChanges()
{
    // Two set runs on one folder at the same moment: the folder lock keeps
    // both changes, every time.
    TempTree tree;
    int lost = 0;
    // A race need not show in one attempt, so the pair of runs is repeated a hundred times, each
    // time from the same two lines.
    for (int trial = 0; trial < 100; ++trial) {
        tree.write("GDB/k/config.txt", "collar = 1\r\nname.y = 1\r\n");
        QProcess a, b;
        // start returns without waiting for the process, so both tools run at the same time. Each
        // changes a different key, which is what makes a lost update visible.
        a.start(KITS_TOOL, {"set", "collar=5", "--", tree.qpath("GDB/k")});
        b.start(KITS_TOOL, {"set", "name.y=9", "--", tree.qpath("GDB/k")});
        QVERIFY(a.waitForFinished(10000) && b.waitForFinished(10000));
        // Exit codes are not negative, so a sum of 0 means that both runs ended with 0.
        QCOMPARE(a.exitCode() + b.exitCode(), 0);
        const QByteArray now = tree.read("GDB/k/config.txt");
        // Without the lock both could read the first version, and the later writer would put back
        // the other's old value: "collar = 5, name.y = 1" after one order, "collar = 1, name.y =
        // 9" after the other.
        if (now != "collar = 5\r\nname.y = 9\r\n") ++lost;
    }
    QCOMPARE(lost, 0);
    QCOMPARE(tree.entries("GDB/k"), QStringList{"config.txt"});
}

// Tells the tool's own leftovers, which carry ".lwtmp-" in their names, from a user's files that
// begin the same way. check lists the old leftover, and the next set in that folder removes both.
void CliTest::strayTemporaryFilesListedAndRemoved()
{
    TempTree tree;
    tree.write("GDB/k/config.txt", "collar = 1\r\n");
    tree.write("GDB/k/.config.txt.lwtmp-Ab12Cd", "collar = 4\r\n");  // left by a save that was killed
    QFile old(tree.qpath("GDB/k/.config.txt.lwtmp-Ab12Cd"));
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Moves the file's time two minutes back, so to check it is a leftover and not the working
    // file of a save that is under way.
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    old.close();
    tree.write("GDB/k/.config.txt.lwtmp-Zz99Yy", "x");  // a fresh one: a save killed a moment ago
    // The user's own files, however much they look like temporaries.
    tree.write("GDB/k/.config.txt.keep", "x");
    tree.write("GDB/k/.config.txt.backup", "x");
    tree.write("GDB/k/.config.txt.NOTES1", "x");
    tree.write("GDB/k/.config.txt.Ab12Cd", "x");
    Run r = kits({"check", tree.qpath("GDB")});
    QVERIFY2(r.out.contains(tree.qpath("GDB/k/.config.txt.lwtmp-Ab12Cd").toLocal8Bit() + ":0: temporary file left by a save"),
             r.out.constData());
    // The name looks like a random ending and lacks the tool's marker. Listing it would invite the
    // user to delete a file of their own.
    QVERIFY2(!r.out.contains(".config.txt.NOTES1"), r.out.constData());
    // A save holds the kit's lock while its temporary file stands: under
    // that lock any temporary of any age is a killed save's, and goes.
    QCOMPARE(kits({"set", "collar=2", "--", tree.qpath("GDB/k")}).status, 0);
    // Both marked files are gone, the two minutes old one and the fresh one, and the four names
    // without the marker are still there.
    QCOMPARE(tree.entries("GDB/k"), (QStringList{".config.txt.Ab12Cd", ".config.txt.NOTES1", ".config.txt.backup",
                                                 ".config.txt.keep", "config.txt"}));
}

// set takes several folders and changes all of them or none. A wrong folder stands first here and
// a good one second, so a tool that worked through the list one by one could be caught changing
// the good one.
void CliTest::setOnFoldersThatAreNoKits()
{
    TempTree tree;
    tree.write("GDB/notes/readme.txt", "x");
    tree.write("GDB/a/config.txt", "collar = 1\r\n");
    Run r = kits({"set", "collar=3", "--", tree.qpath("GDB/notes"), tree.qpath("GDB/a")});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("notes: not a kit folder") && r.err.contains("nothing was changed"), r.err.constData());
    QCOMPARE(tree.entries("GDB/notes"), QStringList{"readme.txt"});
    QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 1\r\n"));  // all or nothing
    r = kits({"set", "collar=4", "--", tree.qpath("GDB/missing"), tree.qpath("GDB/a")});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("missing: No such file or directory"), r.err.constData());
    // A folder that was mistyped must not come into being through the attempt to write into it.
    QVERIFY(!tree.exists("GDB/missing"));
    QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 1\r\n"));
    // The same good folder by itself is changed, which shows that the refusals before were due to
    // its companion.
    QCOMPARE(kits({"set", "collar=4", "--", tree.qpath("GDB/a")}).status, 0);
    QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 4\r\n"));
    // A kit folder with only its picture gets a config.txt only with
    // --create; without it, nothing is written anywhere.
    tree.write("GDB/pic/kit.png", "x");
    // The option changes with each pass: once a dry run, once a real run that is merely quiet. The
    // two must refuse alike, or a dry run would promise what the real run does not do.
    for (const char* dry : {"--dry-run", "--quiet"}) {
        r = kits({"set", dry, "collar=6", "--", tree.qpath("GDB/a"), tree.qpath("GDB/pic")});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(tree.qpath("GDB/pic").toLocal8Bit() + ": no config.txt to edit (--create writes a new one)"), r.err.constData());
        QCOMPARE(tree.entries("GDB/pic"), QStringList{"kit.png"});
        QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 4\r\n"));
    }
    QCOMPARE(kits({"set", "--create", "collar=6", "--", tree.qpath("GDB/a"), tree.qpath("GDB/pic")}).status, 0);
    QCOMPARE(tree.read("GDB/pic/config.txt"), QByteArray("collar = 6\r\n"));
}

void CliTest::exportQuotesLineBreaksInNames()
{
    POSIX_ONLY("folder names with line breaks");
#ifndef _WIN32
    TempTree tree;
    tree.write("GDB/a\nb/config.txt", "collar = 1\r\n");
    tree.write("GDB/c\rd/config.txt", "collar = 2\r\n");
    const Run r = kits({"export", tree.qpath("GDB")});
    QCOMPARE(r.status, 0);
    // Skips the header: the first CR LF ends it, and + 2 steps over those two bytes.
    const QByteArray body = r.out.mid(r.out.indexOf("\r\n") + 2);
    // After the path come two empty cells for the shirt and short models, then the collar. The
    // line feed stands inside quotes and so belongs to the name.
    QVERIFY2(body.startsWith("\"a\nb\",,,1,"), body.constData());
    QVERIFY2(body.contains("\r\n\"c\rd\",,,2,"), body.constData());
    // Only CR LF ends a record. The lone LF in one name and the lone CR in the other are not
    // counted, which leaves two for two kits.
    QCOMPARE(body.count("\r\n"), 2);  // one record per kit
#endif
}

void CliTest::checkTakesFilesAndStandardInput()
{
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 05\r\n");
    tree.write("GDB/b/config.txt", "collar = x\r\n");
    tree.write("loose.txt", "collar = 99\r\n");
    // A file given by itself is checked whatever its name; only a walk through folders looks for
    // config.txt.
    Run r = kits({"check", tree.qpath("loose.txt")});
    QCOMPARE(r.status, 1);
    // 75 is the highest collar, so "99" cannot be held as typed and the reading stops after its
    // first digit. The finding gives both the text in the file and the value that comes of it.
    QVERIFY(r.out.contains("loose.txt:1: value '99' of 'collar' is read as '9'"));
    RunOptions o;
    // Standard input may mix folders and files, one to a line. b is named before a so that the
    // order of the output can be told from alphabetical order.
    o.input = (tree.qpath("GDB/b") + "\n" + tree.qpath("GDB/a/config.txt") + "\n").toLocal8Bit();
    r = kits({"check", "-"}, o);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.indexOf("b/config.txt:1:") < r.out.indexOf("a/config.txt:1:"));
    QVERIFY(r.out.contains("a/config.txt:1: value '05'"));
}

void CliTest::helpFitsEightyColumns()
{
    // Every help text within 80 columns, but for an example's command line,
    // which is typed as it stands; the usage line broken between options.
    QStringList commands{""};
    // The list comes from the table the tool itself uses, so a command added there is tested
    // without a change here. The empty entry that stands first is the help of the tool as a whole.
    for (const cli::CommandSpec& c : cli::commandTable()) commands << QString::fromLatin1(c.name.data(), qsizetype(c.name.size()));
    for (const QString& c : commands) {
        const Run r = kits(c.isEmpty() ? QStringList{"--help"} : QStringList{c, "--help"});
        QCOMPARE(r.status, 0);
        for (const QByteArray& line : r.out.split('\n')) {
            if (line.startsWith("example: ")) continue;
            QVERIFY2(line.size() <= 80, qPrintable(c + ": " + QString::fromUtf8(line)));
            // An option such as "[--format FORMAT]" must not be broken across two lines. Equal
            // numbers of opening and closing brackets on a line show that it was not.
            if (line.startsWith("Usage: ") || line.startsWith("   ")) QVERIFY2(line.count('[') == line.count(']'), qPrintable(line));
        }
    }
    // Every exit status is named, the interrupted ones too.
    const Run top = kits({"--help"});
    QVERIFY(top.out.contains("no kit found (find)") && top.out.contains("130, 143"));
}

// Habits a command line user expects: version, both ways to ask for help, and "--" to end the
// options. An empty out matches any output, so those rows rest on the exit status.
void CliTest::conventions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");  // what standard output starts with
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("loomwright-kits 0.4\n");
    QTest::newRow("help COMMAND") << QStringList{"help", "set"} << 0 << QByteArray("Usage: loomwright-kits set");
    QTest::newRow("-h") << QStringList{"export", "-h"} << 0 << QByteArray("Usage: loomwright-kits export");
    QTest::newRow("help of an unknown command") << QStringList{"help", "frob"} << 2 << QByteArray();
    // The name after "--" begins like an option and must be taken as a folder. It does not exist,
    // so the status is 2 either way, and the test looks at the message to tell a missing folder
    // from an unknown option.
    QTest::newRow("-- ends the options") << QStringList{"show", "--", "--no-such-folder"} << 2 << QByteArray();
}

void CliTest::conventions()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    const Run r = kits(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.startsWith(out), r.out.constData());
    if (args.contains("--no-such-folder")) QVERIFY2(r.err.contains("--no-such-folder: No such file"), r.err.constData());
    if (status == 0 && args.first() != "--version") QVERIFY(r.out.contains("Exit status:") || args.first() == "help");
}

// Holds the printed list against the table in the library, in number and in order, for the text
// and for the JSON form.
void CliTest::keysListsTheTable()
{
    Run r = kits({"keys"});
    QCOMPARE(r.status, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), int(kitconfig::kKeyCount));
    for (std::size_t i = 0; i < kitconfig::kKeyCount; ++i)
        QVERIFY(lines[int(i)].startsWith(QByteArray::fromStdString(std::string(kitconfig::keyTable()[i].key)) + " "));
    QVERIFY(r.out.contains("collar") && r.out.contains("one of 0 to 75"));
    r = kits({"keys", "--format", "json"});
    const QJsonArray a = QJsonDocument::fromJson(r.out).array();
    // The list has all keys, the switches included. show prints four lines fewer, as it leaves the
    // switches out.
    QCOMPARE(a.size(), int(kitconfig::kKeyCount));
    QCOMPARE(a.at(0).toObject().value("key").toString(), QString("shirt.model"));
    QCOMPARE(a.at(0).toObject().value("kind").toString(), QString("list"));
}

void CliTest::everyDeclaredOptionIsTakenAndShown()
{
    // The table of commands makes the parser, the help, the man page and the
    // completion: each option a command declares is taken with every value
    // its help offers, and named in its help, the man page and completion.
    const std::string man = cli::manSection(), completion = cli::bashCompletion();
    // For each command three texts are searched for its name and options, and the parser is tried
    // in this process. parseArgs only reads the arguments, so no command is carried out and no
    // folder is needed.
    for (const cli::CommandSpec& c : cli::commandTable()) {
        const QString name = QString::fromLatin1(c.name.data(), qsizetype(c.name.size()));
        const Run help = kits({"help", name});
        QCOMPARE(help.status, 0);
        QVERIFY(man.find(".SS " + std::string(c.name) + "\n") != std::string::npos);
        QVERIFY(completion.find("        " + std::string(c.name) + ") options=") != std::string::npos);
        for (const cli::OptionSpec& o : c.options) {
            const QByteArray option = QByteArray::fromStdString(std::string(o.name));
            // An option begins its help line after two blanks or follows another spelling after a
            // comma. Asking for one of the two keeps a mention in running text from counting.
            QVERIFY2(help.out.contains("  " + option) || help.out.contains(", " + option), qPrintable(name + " " + option));
            // The values to try. A choice offers its words split at "|", another option that takes
            // a value gets "1", and a plain switch gets one empty entry so that the loop below
            // runs once for it.
            std::vector<std::string> values;
            if (o.kind == cli::OptionValue::Choice) {
                const QByteArray words = QByteArray::fromStdString(std::string(o.value));
                for (const QByteArray& w : words.split('|')) values.push_back(w.toStdString());
            } else if (!o.value.empty()) {
                values.push_back("1");
            } else {
                values.push_back({});
            }
            for (const std::string& v : values) {
                // The long name and the short one are tried in turn. An option without a short one
                // has an empty alias, which is passed over.
                for (const std::string_view spelling : {o.name, o.alias}) {
                    if (spelling.empty()) continue;
                    std::vector<std::string> args{std::string(spelling)};
                    // The value goes in as an argument of its own, not joined with "=". A switch
                    // gets none, or the entry made for the loop would be parsed as an empty path.
                    if (!o.value.empty()) args.push_back(v);
                    cli::Args parsed;
                    std::ostringstream err;
                    QVERIFY2(cli::parseArgs(c, args, parsed, err), (name.toStdString() + " " + args.front() + ": " + err.str()).c_str());
                }
            }
        }
        // An option the row does not declare is a usage error.
        const Run unknown = kits({name, "--no-such-option"});
        QCOMPARE(unknown.status, 2);
        QVERIFY(unknown.err.contains("unknown option '--no-such-option'"));
    }
}

void CliTest::walksInNaturalOrder()
{
    TempTree tree;
    // The order of writing is mixed on purpose. Sorted by bytes, T10 would come before T2, and t1,
    // with its small letter, after both.
    for (const char* k : {"GDB/T10", "GDB/T2", "GDB/t1", "GDB/T2/p10", "GDB/T2/p9"}) tree.write(QString(k) + "/config.txt", "collar = 1\r\n");
    const Run r = kits({"export", tree.qpath("GDB")});
    QList<QByteArray> order;
    // mid(1) drops the header, and what stands before the first comma is the path. The names here
    // hold no comma, so no quotes have to be considered.
    for (const QByteArray& l : r.out.split('\n').mid(1))
        if (!l.isEmpty()) order << l.left(l.indexOf(','));
    // Numbers count as numbers and case does not matter: t1, T2, T10 and p9 before p10. A folder
    // comes before those inside it.
    QCOMPARE(order, (QList<QByteArray>{"t1", "T2", "T2/p9", "T2/p10", "T10"}));
}

void CliTest::progressOffWhenAsked()
{
    POSIX_ONLY("gives the tool a terminal with script(1)");
    if (QStandardPaths::findExecutable("script").isEmpty()) QSKIP("script is not installed");
    TempTree tree;
    for (const char* k : {"GDB/a", "GDB/b"}) tree.write(QString(k) + "/config.txt", "collar = 99\r\n");
    // Three ways to have no progress line: --quiet after the command, -q before it, and a terminal
    // that says it cannot move its cursor.
    for (const QString& how : {QStringLiteral("'%1' check --quiet '%2'"), QStringLiteral("'%1' -q check '%2'"),
                               QStringLiteral("TERM=dumb '%1' check '%2'")}) {
        QProcess p;
        // script runs the command on a terminal of its own: -q without its own banner, -e with the
        // command's exit status, -f with the output flushed as it comes. The record it would keep
        // goes to /dev/null.
        p.start("script", {"-qefc", how.arg(KITS_TOOL, tree.qpath("GDB")), "/dev/null"});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray terminal = p.readAllStandardOutput();
        QVERIFY2(!terminal.contains("kits/s") && !terminal.contains('\x1b'), terminal.constData());
        // Being quiet takes away the progress line and not the result; the summary is still
        // printed.
        QVERIFY(terminal.contains("check: 2 kits"));
    }
    // On a terminal with findings: the progress line never shares a line
    // with a finding.
    QProcess p;
    p.start("script", {"-qefc", QStringLiteral("'%1' check '%2'").arg(KITS_TOOL, tree.qpath("GDB")), "/dev/null"});
    QVERIFY(p.waitForFinished(30000));
    for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
        // What a reader sees of a line is what follows its last erase sequence, which is 3 bytes
        // long. Without one, lastIndexOf gives -1 and mid(-1) returns the line whole.
        const QByteArray shown = l.mid(l.lastIndexOf("\x1b[K") + (l.contains("\x1b[K") ? 3 : 0));
        if (shown.contains("config.txt:")) QVERIFY2(!shown.contains("kits/s"), l.constData());
    }
}

void CliTest::readmeAndHelpExamplesRun()
{
    POSIX_ONLY("runs the README's shell examples with bash");
#ifndef _WIN32
    // Every example of the README and of each --help runs as written from
    // the repository root (here: a copy of the sample beside the build).
    OpenFolder root;
    // Some examples write into the kits, so they work on a copy and the sample in the source tree
    // keeps its content.
    QVERIFY(QProcess::execute("cp", {"-r", LOOMWRIGHT_SOURCE_DIR "/sample", root.path()}) == 0);
    QVERIFY(QFile::link(LOOMWRIGHT_BUILD_DIR, root.path("build")));
    QFile readme(LOOMWRIGHT_SOURCE_DIR "/README.md");
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QStringList examples;
    // Takes the lines of the README that call the tool and leaves out those where the call is
    // inline code in a sentence, which shows in a backtick at the start or before "build/".
    for (const QByteArray& l : readme.readAll().split('\n'))
        if (l.contains("build/loomwright-kits ") && !l.startsWith('`') && !l.contains("`build/")) examples << QString::fromUtf8(l);
    // The help prints each example after "example: ", which is 9 characters long. They name the
    // tool without a folder, so "build/" goes in front to run it through the link made above.
    for (const cli::CommandSpec& c : cli::commandTable()) {
        const Run help = kits({QString::fromLatin1(c.name.data(), qsizetype(c.name.size())), "--help"});
        for (const QByteArray& l : help.out.split('\n'))
            if (l.startsWith("example: ")) examples << "build/" + QString::fromUtf8(l.mid(9));
    }
    // If the README or the help changed its form, the filters could find nothing and the loop
    // below would pass without running anything. The lower bound prevents that.
    QVERIFY(examples.size() >= 14);
    // The examples share one copy of the sample and run in order, so each one meets the kits as
    // the earlier ones left them.
    for (const QString& e : examples) {
        QProcess p;
        p.setWorkingDirectory(root.path());
        p.start("bash", {"-c", e});
        QVERIFY(p.waitForFinished(30000));
        const int expected = e.contains(" check ") ? 1 : 0;  // the sample holds incomplete kits on purpose
        QVERIFY2(p.exitCode() == expected, qPrintable(e + ": " + p.readAllStandardError()));
    }
#endif
}

namespace {

// A small GDB of three kits for the import tests.
void writeImportGdb(TempTree& tree)
{
    // Values out of the ordinary: a colour in small letters and a switch that is off. Both must
    // come through an export and import as they are.
    tree.write("GDB/uni/a/config.txt", "collar = 12\r\nname.y = 2\r\nshirt.color1 = a0b1c2\r\nname.enable = 0\r\n");
    // A comma in the folder name forces quotes in the CSV, and the file ends its lines with LF,
    // which a rewrite in the tool's usual form would show.
    tree.write("GDB/uni/b,2/config.txt", "collar = 3\nteam.color2 = 00FF00\n");
    // A kit by its picture alone: exported with empty cells, and not to be given a config.txt by
    // importing them again.
    tree.write("GDB/uni/c/kit.png", "x");
    // No kit at all. The folder is not exported, so the tests count three kits in this tree.
    tree.write("GDB/notes/readme.txt", "x");
}

// Every file below a folder with its bytes and modification time.
QMap<QString, QPair<QByteArray, qint64>> snapshot(const QString& root)
{
    // Keyed by the full path, so comparing two snapshots also finds files that were added or
    // removed.
    QMap<QString, QPair<QByteArray, qint64>> files;
    // Hidden files are included because the tool's temporary files begin with a dot and would go
    // unnoticed without it.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        // The time is kept to the millisecond. A file written again with the same bytes differs in
        // its time, which is how "unchanged" is told from "rewritten".
        files[f] = {file.readAll(), QFileInfo(f).lastModified().toMSecsSinceEpoch()};
    }
    return files;
}

}  // namespace

void CliTest::importOfAnExportTouchesNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "csv";
    QTest::newRow("json") << "json";
}

// Exports the small tree and imports the result in three ways: from a named file, from a pipe and
// from a file whose name says nothing about its format. None of them may touch a file.
void CliTest::importOfAnExportTouchesNothing()
{
    QFETCH(QString, format);
    TempTree tree;
    writeImportGdb(tree);
    const Run exported = kits({"export", "--format", format, tree.qpath("GDB")});
    QCOMPARE(exported.status, 0);
    tree.write("kits." + format, exported.out);
    const auto before = snapshot(tree.qpath("GDB"));
    QTest::qWait(20);  // a rewrite would show in the modification times
    const Run r = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits." + format)});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QByteArray());  // the summary is on standard error
    QVERIFY2(r.err.contains("import: 3 kits read, 0 changed, 3 unchanged"), r.err.constData());
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
    // Piped in, or under a name of no format, without --format: known by
    // its first byte.
    RunOptions piped;
    // Without a file name there is no ending to go by, and no --format is given, so the tool has
    // to look at the content: JSON starts with a bracket, CSV with the header.
    piped.input = exported.out;
    const Run fromPipe = kits({"import", "--into", tree.qpath("GDB"), "-"}, piped);
    QVERIFY2(fromPipe.status == 0 && fromPipe.err.contains("import: 3 kits read, 0 changed, 3 unchanged"), fromPipe.err.constData());
    // For JSON a byte order mark, a blank and a line end are put in front. The format must be
    // known by the first byte that counts and not by the very first one.
    tree.write("kits.txt", (format == "json" ? QByteArray("\xEF\xBB\xBF \r\n") : QByteArray()) + exported.out);
    const Run unnamed = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits.txt")});
    QVERIFY2(unnamed.status == 0 && unnamed.err.contains("import: 3 kits read, 0 changed, 3 unchanged"), unnamed.err.constData());
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
}

void CliTest::importChangesExactlyTheEditedKits()
{
    TempTree tree;
    writeImportGdb(tree);
    // Kept for the comparison after the real import: the row for this kit repeats its collar and
    // leaves the other cells empty, which must come to no change.
    const QByteArray untouched = tree.read("GDB/uni/b,2/config.txt");
    // As a spreadsheet saves it: a byte order mark, LF line ends, columns in
    // another order, only some of them, quoted cells, a colour in lower case.
    tree.write("edited.csv", "\xEF\xBB\xBF" "collar,\"path\",team.color1,name.y\n"
                             "44,uni/a,,\"2\"\n"
                             "3,\"uni/b,2\",,\n"
                             ",uni/c,c0ffee,\n");
    // Kit a gets a new collar and the name.y it already has; an empty cell means that the kit
    // keeps its value. Kit c gets a colour and has no file yet, and that decides this first run.
    Run r = kits({"import", "--dry-run", "--into", tree.qpath("GDB"), tree.qpath("edited.csv")});
    QCOMPARE(r.status, 2);  // uni/c has no config.txt: written only with --create
    QVERIFY2(r.err.contains("edited.csv:4: " + tree.qpath("GDB/uni/c").toLocal8Bit() + ": no config.txt to edit (--create writes a new one)"), r.err.constData());
    r = kits({"import", "--dry-run", "--create", "--into", tree.qpath("GDB"), tree.qpath("edited.csv")});
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY2(r.out.contains("\n-collar = 12\r\n") && r.out.contains("\n+collar = 44\r\n"), r.out.constData());
    // Kits a and c would change and b would not. The new file is one of the two changes and is
    // named once more at the end.
    QVERIFY2(r.err.trimmed().endsWith("import: 3 kits read, 2 would change, 1 unchanged, 1 new config.txt"), r.err.constData());
    QCOMPARE(tree.read("GDB/uni/a/config.txt"), QByteArray("collar = 12\r\nname.y = 2\r\nshirt.color1 = a0b1c2\r\nname.enable = 0\r\n"));
    r = kits({"import", "--create", "--into", tree.qpath("GDB"), tree.qpath("edited.csv")});
    QCOMPARE(r.status, 0);
    // Only the collar line changes; the absent column's colour stays as the
    // kit holds it (lower case).
    QCOMPARE(tree.read("GDB/uni/a/config.txt"), QByteArray("collar = 44\r\nname.y = 2\r\nshirt.color1 = a0b1c2\r\nname.enable = 0\r\n"));
    QCOMPARE(tree.read("GDB/uni/b,2/config.txt"), untouched);
    // The new file has the one colour, written in capitals though the cell had small letters. The
    // empty collar and name.y cells of that record leave no line.
    QCOMPARE(tree.read("GDB/uni/c/config.txt"), QByteArray("team.color1 = C0FFEE\r\n"));
    QVERIFY(r.err.trimmed().endsWith("import: 3 kits read, 2 changed, 1 unchanged, 1 new config.txt"));
}

void CliTest::importRefusals_data()
{
    // `csv`: the records after a header and one good record (line 2), so a
    // partial import would show; a text starting with "path" is the whole
    // file. `message`: what stderr holds after "FILE:".
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("value not allowed") << QByteArray("uni/a,76,\r\n") << QByteArray("3: collar: '76' is not allowed; allowed: one of 0 to 75");
    QTest::newRow("colour made a number") << QByteArray("uni/a,,1E+05\r\n") << QByteArray("3: team.color1: '1E+05' is not allowed");
    QTest::newRow("colour with a decimal point") << QByteArray("uni/a,,123456.0\r\n") << QByteArray("3: team.color1: '123456.0' is not allowed");
    QTest::newRow("no such folder") << QByteArray("uni/zz,1,\r\n") << QByteArray("3: <GDB>/uni/zz: No such file or directory");
    QTest::newRow("no kit folder") << QByteArray("notes,1,\r\n") << QByteArray("3: <GDB>/notes: not a kit folder");
    // "uni/./a" and "uni/a" are the same folder. Comparing the cells as text would miss it, and
    // the second record would overwrite what the first one set.
    QTest::newRow("path twice") << QByteArray("uni/a,1,\r\nuni/./a,2,\r\n") << QByteArray("4: 'uni/./a' comes twice (first on line 3)");
    QTest::newRow("path a third time") << QByteArray("uni/a,1,\r\nuni/b,1,\r\nuni/a/,2,\r\nuni//a,3,\r\n")
                                       << QByteArray("6: 'uni//a' comes twice (first on line 3)");
    // This path would lead back into GDB, and it is refused all the same: a path may not climb,
    // wherever it ends up.
    QTest::newRow("climbing out of GDB") << QByteArray("../GDB/uni/a,1,\r\n") << QByteArray("3: '../GDB/uni/a' is no path below");
    QTest::newRow("absolute path") << QByteArray("/etc,1,\r\n") << QByteArray("3: '/etc' is no path below");
    QTest::newRow("short row") << QByteArray("uni/a,1\r\n") << QByteArray("3: 2 fields where the header has 3");
    QTest::newRow("line break inside a cell") << QByteArray("\"uni\n/x\",1,\r\nuni/a,99,\r\n") << QByteArray("5: collar: '99'");
    QTest::newRow("unknown column") << QByteArray("path,colar\r\nuni/a,1\r\n") << QByteArray("1: 'colar' is no key");
    QTest::newRow("separated by semicolons") << QByteArray("path;collar\r\nuni/a;1\r\n") << QByteArray("1: this file separates its cells with ';': save it comma-separated");
    QTest::newRow("separated by quoted semicolons") << QByteArray("\"path\";\"collar\"\r\n\"uni/a\";1\r\n") << QByteArray("1: this file separates its cells with ';'");
    // The comma is inside a quoted header cell and separates nothing. Looking for any comma in the
    // first line would take this file as comma-separated.
    QTest::newRow("separated by semicolons, a comma quoted") << QByteArray("\"path\";\"collar, as set\"\r\n\"uni/a\";1\r\n")
                                                           << QByteArray("1: this file separates its cells with ';'");
    QTest::newRow("separated by TABs") << QByteArray("path\tcollar\r\nuni/a\t1\r\n") << QByteArray("1: this file separates its cells with 'TAB'");
    QTest::newRow("config.txt a FIFO") << QByteArray("uni/fifo,1,\r\n") << QByteArray("3: <GDB>/uni/fifo/config.txt: cannot be read: not a regular file");
    QTest::newRow("config.txt a folder") << QByteArray("uni/folder,1,\r\n") << QByteArray("3: <GDB>/uni/folder/config.txt: cannot be read: it is a folder");
    // The fault lies in the form of the file and not in a record, so the message follows the file
    // name directly. It starts with a colon here, which the test takes into account.
    QTest::newRow("quote left open") << QByteArray("uni/a,\"1,\r\n") << QByteArray(": not CSV as export writes it: line 3");
    QTest::newRow("a name that came back with U+FFFD") << QByteArray("uni/Atl\xEF\xBF\xBDtico,1,\r\n")
                                                      << QByteArray("3: <GDB>/uni/Atl\xEF\xBF\xBDtico: No such file or directory (the file may not be UTF-8");
}

void CliTest::importRefusals()
{
    // One bad record stops the whole import: no kit is written, not even
    // the good one before it.
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, message);
    TempTree tree;
    writeImportGdb(tree);
    tree.write("GDB/uni/fifo/kit.png", "x");
    // Made for its own row alone, since on a platform without FIFOs the step skips the test and
    // would take the other rows with it.
    if (csv.contains("uni/fifo")) QVERIFY_FIFO(tree.path("GDB/uni/fifo/config.txt").c_str());  // Windows has none: that row alone skips
    tree.write("GDB/uni/folder/kit.png", "x");
    tree.mkdir("GDB/uni/folder/config.txt");
    const auto before = snapshot(tree.qpath("GDB"));
    // The good record in front gives uni/b,2 the collar 7 where the kit has 3. An import that
    // wrote as it went would have changed that kit before it reached the bad record.
    tree.write("bad.csv", csv.startsWith("path") || csv.startsWith("\"path") ? csv : "path,collar,team.color1\r\n\"uni/b,2\",7,\r\n" + csv);
    const Run r = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("bad.csv")});
    QCOMPARE(r.status, 2);
    message.replace("<GDB>", tree.qpath("GDB").toLocal8Bit());
    // The row's message begins either with a line number, which needs the colon after the file
    // name, or with the colon itself.
    QVERIFY2(r.err.contains(tree.qpath("bad.csv").toLocal8Bit() + (message.startsWith(':') ? "" : ":") + message), r.err.constData());
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
}

void CliTest::csvGuardsFormulas()
{
    // Folder names a spreadsheet would run as formulas go out behind one
    // apostrophe and come back exactly; an emptied row is no record.
    TempTree tree;
    // A spreadsheet takes a cell that begins with one of these signs as a formula. The last name
    // begins with an apostrophe itself, which is what the guard is made of.
    QStringList names{"=SUM(A1)", "+1", "-x", "@me", "'quoted"};
#ifndef _WIN32
    names << "\t=1+1" << "\r=1+1";  // a TAB or CR before a formula (no such names on Windows)
#endif
    for (const QString& name : names) tree.write("GDB/" + name + "/config.txt", "collar = 2\r\n");
    const Run out = kits({"export", tree.qpath("GDB")});
    QCOMPARE(out.status, 0);
    // A name that already begins with an apostrophe gets a second one. Taking one off on import
    // then gives back "=SUM(A1)" and "'quoted" alike.
    QVERIFY2(out.out.contains("\n'=SUM(A1),") && out.out.contains("\n'-x,") && out.out.contains("\n''quoted,"), out.out.constData());
#ifndef _WIN32
    // The guard comes before the TAB or CR. The name with a CR is in quotes as well, as that
    // character could otherwise be read as a line end.
    QVERIFY2(out.out.contains("\n'\t=1+1,") && out.out.contains("\n\"'\r=1+1\","), out.out.constData());
#endif
    for (const QByteArray& line : out.out.split('\n'))
        QVERIFY2(line.isEmpty() || std::string_view("=+-@").find(line[0]) == std::string_view::npos, line.constData());
    // A row whose cells were all emptied in a spreadsheet comes back as commas alone. It has no
    // path and must not be counted or refused.
    tree.write("kits.csv", out.out + ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n");
    const auto before = snapshot(tree.qpath("GDB"));
    const Run back = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits.csv")});
    QVERIFY2(back.status == 0, back.err.constData());
    // The count follows the list of names, which is two shorter where TAB and CR cannot be in a
    // name.
    QVERIFY2(back.err.contains(QByteArray::number(names.size()) + " kits read, 0 changed"), back.err.constData());
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
}

void CliTest::jsonDecoding_data()
{
    // One record, as raw JSON text; "ok" or the message on stderr.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("expect");
    QTest::newRow("raw UTF-8 name") << QByteArray("{\"path\": \"Atl\xc3\xa9tico\", \"collar\": \"3\"}") << QByteArray("ok");
    QTest::newRow("escaped name, as jq -a writes it") << QByteArray("{\"path\": \"Atl\\u00e9tico\", \"collar\": \"3\"}") << QByteArray("ok");
    QTest::newRow("surrogate pair in a name") << QByteArray("{\"path\": \"\\ud83d\\ude00\", \"collar\": \"3\"}") << QByteArray("ok");
    QTest::newRow("escape above U+07FF in a name") << QByteArray("{\"path\": \"\\u20acuro\", \"collar\": \"3\"}") << QByteArray("ok");
    // Half of a surrogate pair names no character, so there are no bytes a folder name could have
    // for it.
    QTest::newRow("lone surrogate") << QByteArray("{\"path\": \"k\\ud800\", \"collar\": \"3\"}") << QByteArray("a lone surrogate");
    QTest::newRow("NUL in a path") << QByteArray("{\"path\": \"k\\u0000\", \"collar\": \"3\"}") << QByteArray("kits.json:2: 'path' holds a NUL byte");
    // Values are bytes, written in JSON as the characters U+0000 to U+00FF. A character above that
    // range has no byte it could stand for.
    QTest::newRow("value above U+00FF") << QByteArray("{\"path\": \"k\", \"shirt.color1\": \"\\u0100BCDEF\"}")
                                        << QByteArray("kits.json:2 (k): 'shirt.color1': a character above U+00FF");
    // Numbers, as jq writes values it computed: whole ones for lists and
    // switches; a colour or a fraction is refused, naming the key.
    QTest::newRow("a whole number for a list") << QByteArray("{\"path\": \"k\", \"collar\": 3}") << QByteArray("ok");
    // 100000 could have been typed as a colour or computed from one like 001E05, and the number
    // does not tell which. For a colour a string is required.
    QTest::newRow("a number for a colour") << QByteArray("{\"path\": \"k\", \"shirt.color1\": 100000}")
                                           << QByteArray("'shirt.color1': the number 100000 is no value here (a colour is six hexadecimal digits in a string)");
    QTest::newRow("a whole number written with a fraction") << QByteArray("{\"path\": \"k\", \"collar\": 3.0}") << QByteArray("ok");
    // 0.3e1 is 3, a whole number in another spelling; the value counts and not the form.
    QTest::newRow("a whole number with an exponent") << QByteArray("{\"path\": \"k\", \"collar\": 0.3e1}") << QByteArray("ok");
    QTest::newRow("a fraction") << QByteArray("{\"path\": \"k\", \"collar\": 3.5}") << QByteArray("line 2 (record 1, k): 'collar': 3.5 is no whole number");
    // JSON does not allow a leading zero, so 03.0 is refused although its value would be whole.
    QTest::newRow("a leading zero with a fraction") << QByteArray("{\"path\": \"k\", \"collar\": 03.0}") << QByteArray("'collar': 03.0 is no whole number");
    QTest::newRow("null") << QByteArray("{\"path\": \"k\", \"collar\": null}")
                          << QByteArray("'collar': null is no value here (leave the key out, or write \"\", to keep the kit's value)");
    QTest::newRow("false") << QByteArray("{\"path\": \"k\", \"name.enable\": false}")
                           << QByteArray("'name.enable': false is no value here (a switch is \"0\" or \"1\"");
    // Many JSON readers keep the last of two equal keys without a word. Here the record is
    // refused, as it does not say which of the two values is meant.
    QTest::newRow("a key twice") << QByteArray("{\"path\": \"k\", \"collar\": \"3\", \"collar\": \"4\"}")
                                 << QByteArray("key 'collar' comes twice in the record");
    QTest::newRow("a negative number") << QByteArray("{\"path\": \"k\", \"collar\": -3}") << QByteArray("'collar': -3 is no whole number");
    QTest::newRow("a leading zero") << QByteArray("{\"path\": \"k\", \"collar\": 01}") << QByteArray("'collar': 01 is no whole number");
    QTest::newRow("a number for the path") << QByteArray("{\"path\": 7, \"collar\": \"3\"}") << QByteArray("'path': the number 7 is no value here");
    // Records on one line, as json.dump writes them, are still told apart.
    QTest::newRow("a path twice on one line") << QByteArray("{\"path\": \"k\", \"collar\": \"4\"}, {\"path\": \"./k\", \"collar\": \"5\"}")
                                              << QByteArray("kits.json:2 (record 2, ./k): './k' comes twice (first on line 2, record 1)");
    QTest::newRow("a value refused on a shared line") << QByteArray("{\"path\": \"k\", \"collar\": \"3\"}, {\"path\": \"Atl\xc3\xa9tico\", \"collar\": \"99\"}")
                                                      << QByteArray("kits.json:2 (record 2, Atl\xc3\xa9tico): collar: '99' is not allowed");
}

void CliTest::jsonLinesAreRead()
{
    // Records one to a line, as jq -c '.[]' writes an export's, read from a
    // pipe with no --format: told from CSV by their first byte.
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 3\r\n");
    tree.write("GDB/b/config.txt", "collar = 3\r\n");
    RunOptions o;
    // One collar is a string and the other a bare number, as a value computed by jq would be; both
    // are taken.
    o.input = "{\"path\":\"a\",\"collar\":\"5\"}\n{\"path\":\"b\",\"collar\":6}\n";
    const Run r = kits({"import", "--into", tree.qpath("GDB"), "-"}, o);
    QVERIFY2(r.status == 0, r.err.constData());
    QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 5\r\n"));
    QCOMPARE(tree.read("GDB/b/config.txt"), QByteArray("collar = 6\r\n"));
    // Two records on one line are no JSON Lines: refused, nothing written.
    o.input = "{\"path\":\"a\",\"collar\":\"7\"} {\"path\":\"b\",\"collar\":\"7\"}\n";
    // A second record on the same line could be a sign of damage to the file, so the form is held
    // to strictly. The first record, good by itself, is not written either.
    const Run shared = kits({"import", "--into", tree.qpath("GDB"), "-"}, o);
    QCOMPARE(shared.status, 2);
    QVERIFY2(shared.err.contains("<stdin>: not JSON as export writes it: line 1: record 2 must start on a line of its own"), shared.err.constData());
    QCOMPARE(tree.read("GDB/a/config.txt"), QByteArray("collar = 5\r\n"));
#ifndef _WIN32
    // The export itself, through jq.
    QProcess jq;
    jq.setWorkingDirectory(tree.root());
    // The shell reports the exit status of the last command, which is the import. jq rewrites the
    // whole text, so this shows that the import depends on the data and not on the exact layout
    // export gives it.
    jq.start("sh", {"-c", QStringLiteral("'%1' export --format json GDB | jq -c '.[]' | '%1' import --dry-run --into GDB -").arg(KITS_TOOL)});
    QVERIFY(jq.waitForFinished(60000));
    const QByteArray said = jq.readAllStandardError();
    QVERIFY2(jq.exitCode() == 0 && said.contains("2 kits read, 0 would change"), said.constData());
#endif
}

// Puts the row's record between two brackets and imports it. The kits in the tree all have the
// collar 3, which the accepted records repeat, so a good record is seen by its being found and
// unchanged.
void CliTest::jsonDecoding()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, expect);
    TempTree tree;
    // The folders are named with the decoded characters. A record finds its kit only if escapes
    // and raw UTF-8 turn into the same bytes as these.
    tree.write(QString::fromUtf8("GDB/Atlético/config.txt"), "collar = 3\r\n");
    tree.write(QString::fromUtf8("GDB/\U0001F600/config.txt"), "collar = 3\r\n");
    tree.write("GDB/k/config.txt", "collar = 3\r\n");
    tree.write(QString::fromUtf8("GDB/\u20acuro/config.txt"), "collar = 3\r\n");
    tree.write("kits.json", "[\n" + record + "\n]\n");
    const auto before = snapshot(tree.qpath("GDB"));
    const Run r = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits.json")});
    if (expect == "ok") {
        QVERIFY2(r.status == 0, r.err.constData());
        QVERIFY2(r.err.contains("1 kit read, 0 changed, 1 unchanged"), r.err.constData());
    } else {
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(expect), r.err.constData());
        // The same in a dry run.
        const Run dry = kits({"import", "--dry-run", "--into", tree.qpath("GDB"), tree.qpath("kits.json")});
        // A dry run that accepted what the real run refuses would be of no use as a rehearsal.
        QCOMPARE(dry.status, 2);
        QVERIFY2(dry.err.contains(expect), dry.err.constData());
    }
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
}

void CliTest::spreadsheetColours_data()
{
    // A kit holding `held` as its shirt.color1, imported with `cell`:
    // "unchanged", "written:VALUE", or "refused:MESSAGE".
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QByteArray>("expect");
    QTest::newRow("digits and E, as held") << QByteArray("E0E0E0") << QByteArray("E0E0E0") << QByteArray("unchanged");
    QTest::newRow("1E5000 as held") << QByteArray("1E5000") << QByteArray("1E5000") << QByteArray("unchanged");
    // The same colour in other letters is no change, so the kit keeps its small letters and its
    // file is not written.
    QTest::newRow("held in lower case") << QByteArray("c01c28") << QByteArray("C01C28") << QByteArray("unchanged");
    // Not a colour that could be set anew. It is accepted because it is what the kit holds:
    // importing an export may not fail over a value that was there before.
    QTest::newRow("odd colour held") << QByteArray("#FF000") << QByteArray("#FF000") << QByteArray("unchanged");
    QTest::newRow("a name held") << QByteArray("red") << QByteArray("red") << QByteArray("unchanged");
    QTest::newRow("new colour in lower case") << QByteArray("C01C28") << QByteArray("e0e0e0") << QByteArray("written:E0E0E0");
    QTest::newRow("new colour of digits and E") << QByteArray("C01C28") << QByteArray("1E5000") << QByteArray("written:1E5000");
    // The same cell, 100000, is refused in the next row. What decides is the value held: C01C28
    // cannot be read as a number, so the cell must be a new colour.
    QTest::newRow("new colour of digits") << QByteArray("C01C28") << QByteArray("100000") << QByteArray("written:100000");
    // 001E05 reads as 1 times 10 to the 5th, which is 100000. The cell equals the number that the
    // held colour reads as, so it was most likely converted and not edited.
    QTest::newRow("001E05 made 100000") << QByteArray("001E05") << QByteArray("100000")
                                        << QByteArray("refused:shirt.color1: the spreadsheet turned 001E05 into 100000; format the colour columns as text");
    // 12 times 10 to the 4th is 120000, six digits that would pass as a colour. Without the
    // comparison the kit would get a wrong one with no message.
    QTest::newRow("12E004 made 120000") << QByteArray("12E004") << QByteArray("120000") << QByteArray("refused:the spreadsheet turned 12E004 into 120000");
    QTest::newRow("000000 made 0") << QByteArray("000000") << QByteArray("0") << QByteArray("refused:the spreadsheet turned 000000 into 0");
    QTest::newRow("10E000 made 10") << QByteArray("10E000") << QByteArray("10") << QByteArray("refused:the spreadsheet turned 10E000 into 10");
    // The cell as displayed in scientific form, 1.00E+01, is still 10, the value of 10E000. The
    // comparison is of numbers and not of texts.
    QTest::newRow("10E000 made 1.00E+01") << QByteArray("10E000") << QByteArray("1.00E+01") << QByteArray("refused:the spreadsheet turned 10E000 into 1.00E+01");
    QTest::newRow("001E05 made 1E+05") << QByteArray("001E05") << QByteArray("1E+05") << QByteArray("refused:the spreadsheet turned 001E05 into 1E+05");
    // Any value a spreadsheet read as a number, not only six digits.
    QTest::newRow("1e5 held, made 100000") << QByteArray("1e5") << QByteArray("100000") << QByteArray("refused:the spreadsheet turned 1e5 into 100000");
    // Both read as 12, so the cell counts as a conversion of the held value even though no
    // exponent is involved.
    QTest::newRow("12 held, made 12.0") << QByteArray("12") << QByteArray("12.0") << QByteArray("refused:the spreadsheet turned 12 into 12.0");
    // As export guards a colour a spreadsheet would read as a number, and
    // a spreadsheet saves it back: the guard comes off.
    QTest::newRow("000000 guarded") << QByteArray("000000") << QByteArray("'000000") << QByteArray("unchanged");
    QTest::newRow("001E05 guarded") << QByteArray("001E05") << QByteArray("'001E05") << QByteArray("unchanged");
    QTest::newRow("00E100 guarded") << QByteArray("00E100") << QByteArray("'00E100") << QByteArray("unchanged");
    QTest::newRow("a new colour of digits, guarded") << QByteArray("C01C28") << QByteArray("'123456") << QByteArray("written:123456");
    // Export puts the guard before a colour that reads as a number, and this one does not. The
    // apostrophe is therefore part of the value, which makes it no colour.
    QTest::newRow("an apostrophe before letters is no guard") << QByteArray("C01C28") << QByteArray("'C0FFEE")
                                                             << QByteArray("refused:'C0FFEE");
}

void CliTest::calcRoundTripChangesNothing_data()
{
    // LibreOffice Calc's CSV import options: separator, quote, UTF-8, first
    // line; then "detect special numbers" as the eighth.
    QTest::addColumn<QString>("filter");
    QTest::newRow("default settings") << QString();
    QTest::newRow("special numbers detected") << QStringLiteral("CSV:44,34,76,1,,1033,false,true");
}

// Takes the whole way a user would: export, open, save as a workbook, save as CSV, import. The
// names and colours are chosen so that a spreadsheet would change them if they were not guarded.
void CliTest::calcRoundTripChangesNothing()
{
    POSIX_ONLY("runs LibreOffice Calc");
#ifndef _WIN32
    // An export opened in Calc, saved as a workbook, and saved back as CSV
    // with no cell edited imports as no change at all.
    QFETCH(QString, filter);
    TempTree tree;
    // Texts that read as numbers, dates, amounts, percentages, truth values or formulas, with a
    // few plain ones between them.
    const char* names[] = {"p1", "007", "1E5", "08", "Mar 5", "Jan-05", "true", "(5)", "$5", "1,000", "12 %", "1 1", "Team A", "=1+1"};
    int n = 0;
    for (const char* name : names) {
        // The colours go round in fives, the second two places ahead of the first: kit 0 gets
        // 000000 and 00E100, kit 1 gets 001E05 and C01C28. Both columns so hold values that read
        // as numbers next to values that do not.
        const char* colours[] = {"000000", "001E05", "00E100", "C01C28", "123456"};
        tree.write(QStringLiteral("GDB/%1/config.txt").arg(QString::fromUtf8(name)),
                   QByteArray("collar = 7\r\nshirt.color1 = ") + colours[n % 5] + "\r\nteam.color2 = " + colours[(n + 2) % 5] +
                       "\r\nname.enable = 0\r\n");
        ++n;
    }
    tree.write("GDB/1 1/2/config.txt", "collar = 3\r\nshort.color = 000000\r\n");  // the path 1 1/2 reads as 1.5
    const auto before = snapshot(tree.qpath("GDB"));
    QProcess exporter;
    // The export goes straight to the file, so the bytes are those a user would get by redirecting
    // the output.
    exporter.setStandardOutputFile(tree.qpath("kits.csv"));
    exporter.start(KITS_TOOL, {"export", tree.qpath("GDB")});
    QVERIFY(exporter.waitForFinished(60000) && exporter.exitCode() == 0);
    // Runs the spreadsheet once without a window and returns an empty text on success. It works
    // with a profile inside the tree, so settings or an open window of the user play no part.
    const auto calc = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(tree.root());
        p.start("soffice", QStringList{"-env:UserInstallation=file://" + tree.qpath("profile"), "--headless"} + args);
        if (!p.waitForFinished(180000)) return QByteArray("timed out");
        return p.exitCode() == 0 ? QByteArray() : p.readAllStandardError();
    };
    QStringList toWorkbook;
    if (!filter.isEmpty()) toWorkbook << "--infilter=" + filter;
    toWorkbook << "--convert-to" << "xlsx" << "--outdir" << tree.qpath("book") << tree.qpath("kits.csv");
    QCOMPARE(calc(toWorkbook), QByteArray());
    QCOMPARE(calc({"--convert-to", "csv", "--outdir", tree.qpath("back"), tree.qpath("book/kits.xlsx")}), QByteArray());
    const QByteArray back = tree.read("back/kits.csv");
    // A conversion can end with status 0 and still lose rows. Fourteen names and the nested folder
    // make 15 kits, so at least that many lines must be there before the import is judged.
    QVERIFY2(back.count('\n') >= 15, back.constData());
    const Run r = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("back/kits.csv")});
    QVERIFY2(r.status == 0 && r.err.contains("15 kits read, 0 changed"), (r.err + back).constData());
    QCOMPARE(snapshot(tree.qpath("GDB")), before);
#endif
}

void CliTest::spreadsheetReadings_data()
{
    // How Calc, Excel and Google Sheets take a cell, with special numbers
    // detected: export guards every cell that is not text, and only those.
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<int>("reading");
    QTest::addColumn<double>("value");
    // The test table carries the readings as plain numbers, so the enumeration's values are
    // converted once here.
    const int text = int(cli::CellReading::Text), number = int(cli::CellReading::Number), date = int(cli::CellReading::Date),
              truth = int(cli::CellReading::Truth);
    // Near misses stand beside the real ones: "1,000" is 1000 and "1,0000" is text, "1 1/2" is 1.5
    // and "1 1/0" is text. value means something in the number rows alone and is 0 in the others.
    const struct {
        const char* cell;
        int reading;
        double value;
    } rows[] = {
        {"p1", text, 0},          {"Team A", text, 0},      {"1 1", text, 0},         {"May", text, 0},        {"1-2-3-4", text, 0},
        {"1,2", text, 0},         {"1,0000", text, 0},      {"$", text, 0},           {"(x)", text, 0},        {"truest", text, 0},
        {"Team March 5", text, 0}, {"1 1/0", text, 0},      {"2 - 3", text, 0},       {"007", number, 7},      {" 7 ", number, 7},
        {"1E5", number, 1e5},     {"-1.5", number, -1.5},   {"1,000", number, 1000},  {"12,345.5", number, 12345.5},
        {"$5", number, 5},        {"5 \xE2\x82\xAC", number, 5}, {"-\xC2\xA3" "3", number, -3}, {"(5)", number, -5},
        {"12 %", number, 0.12},   {"3%", number, 0.03},     {"1 1/2", number, 1.5},   {"true", truth, 0},      {"FALSE", truth, 0},
        {"1-2", date, 0},         {"1/2", date, 0},         {"5/3/2027", date, 0},    {"10:30", date, 0},      {"10:30 PM", date, 0},
        {"1.2.3", date, 0},       {"Mar 5", date, 0},       {"5 mar", date, 0},       {"Jan-05", date, 0},     {"March 5, 2027", date, 0},
        {"Sept 9", date, 0},
    };
    for (const auto& r : rows) QTest::newRow(r.cell) << QByteArray(r.cell) << r.reading << r.value;
}

// First asks for the reading itself, then takes the cell through writing and parsing to see that
// the guard follows from the reading.
void CliTest::spreadsheetReadings()
{
    QFETCH(QByteArray, cell);
    QFETCH(int, reading);
    QFETCH(double, value);
    long double read = 0;
    QCOMPARE(int(cli::spreadsheetReading(cell.toStdString(), &read)), reading);
    // The number is compared for number cells only; for the other readings the value in the row is
    // a filler.
    if (reading == int(cli::CellReading::Number)) QCOMPARE(double(read), value);
    // Export guards it exactly when a spreadsheet would change it, and
    // import takes the guard off again.
    std::string field;
    cli::csvPathField(field, cell.toStdString());
    std::vector<cli::CsvRecord> records;
    // The field is parsed as a file of its own, without a line end, and must still make one
    // record.
    QVERIFY(cli::parseCsv(field, records, nullptr));
    QCOMPARE(records.size(), std::size_t(1));
    const std::string read_back = records[0].fields.at(0);
    // The apostrophe is there exactly when the reading is not text. Guarding plain names too would
    // alter cells that need no help.
    QCOMPARE(read_back.front() == '\'', reading != int(cli::CellReading::Text));
    bool guarded = false;
    // Undoing the guard must give back the cell, and guarded must say whether there was one. The
    // import needs that to know that a name is meant literally.
    QCOMPARE(cli::unguardedCsvPath(read_back, &guarded), cell.toStdString());
    QCOMPARE(guarded, reading != int(cli::CellReading::Text));
}

// The cells are what a spreadsheet makes of folder names and list values. The question in each row
// is whether the import can be sure which folder is meant; if not, it has to name the candidates
// and refuse.
void CliTest::spreadsheetNumbers_data()
{
    // Kits in folders 007, 1E5, 08, 8, 1.50, 1 1/2, (5), true, Mar 5,
    // Atlético and k (collar 7); `csv` the records after the header
    // "path,collar,front.number.enable". `expect`: "unchanged",
    // "written:FOLDER" (its collar now 34) or "refused:MESSAGE".
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("expect");
    QTest::newRow("export's own file") << QByteArray() << QByteArray("unchanged");
    QTest::newRow("a guarded name comes back") << QByteArray("'007,34,\r\n") << QByteArray("written:007");
    // The cell without its guard is still the exact name of a folder, so nothing has to be
    // guessed.
    QTest::newRow("a name kept as text") << QByteArray("007,34,\r\n") << QByteArray("written:007");
    // No spreadsheet writes 08 for 8: the cell means the folder 08.
    QTest::newRow("08 beside 8") << QByteArray("08,34,\r\n") << QByteArray("written:08");
    QTest::newRow("007 made 7")
        << QByteArray("7,34,\r\n")
        << QByteArray("refused:<GDB>/7: No such file or directory; a spreadsheet probably made 7 of the folder 007; format the path column as text");
    // 1E5 is 100000, and no folder has the cell's text as its name. The folder that reads as the
    // same number is named in the message and not written.
    QTest::newRow("1E5 made 100000") << QByteArray("100000,34,\r\n") << QByteArray("refused:a spreadsheet probably made 100000 of the folder 1E5;");
    QTest::newRow("1E5 made 1.00E+05") << QByteArray("1.00E+05,34,\r\n") << QByteArray("refused:a spreadsheet probably made 1.00E+05 of the folder 1E5;");
    // Either folder may have been it: both are named, never one alone.
    QTest::newRow("1 1/2 or 1.50 made 1.5") << QByteArray("1.5,34,\r\n")
                                           << QByteArray("refused:a spreadsheet probably made 1.5 of one of the folders 1 1/2, 1.50;");
    QTest::newRow("(5) made -5") << QByteArray("-5,34,\r\n") << QByteArray("refused:a spreadsheet probably made -5 of the folder (5);");
#ifdef _WIN32
    QTest::newRow("TRUE is true") << QByteArray("TRUE,34,\r\n") << QByteArray("written:true");  // names ignore case
#else
    QTest::newRow("true made TRUE") << QByteArray("TRUE,34,\r\n") << QByteArray("refused:a spreadsheet probably made TRUE of the folder true;");
#endif
    QTest::newRow("Mar 5 made a date") << QByteArray("03/05/2027,34,\r\n")
                                      << QByteArray("refused:<GDB>/03/05/2027: No such file or directory; the cell reads as a date, which a "
                                                    "spreadsheet may have made of a folder name; format the path column as text");
    QTest::newRow("a number no folder reads as") << QByteArray("12,34,\r\n")
                                                << QByteArray("refused:<GDB>/12: No such file or directory; the cell reads as a number");
    // A folder 8 exists, yet 08 would also have become 8 in a spreadsheet. Taking the exact match
    // could change the wrong kit, so the cell is refused.
    QTest::newRow("8 beside 08") << QByteArray("8,34,\r\n") << QByteArray("refused:<GDB>/8: folders 8 and 08 read as the same value");
    // The guard shows that the cell was kept as text. The same name is then clear, even with 08
    // beside it.
    QTest::newRow("8 guarded beside 08") << QByteArray("'8,34,\r\n") << QByteArray("written:8");
    QTest::newRow("1 1/2 guarded") << QByteArray("'1 1/2,34,\r\n") << QByteArray("written:1 1/2");
    QTest::newRow("Mar 5 guarded") << QByteArray("'Mar 5,34,\r\n") << QByteArray("written:Mar 5");
    // A spreadsheet may write the list value 7 as 7.0. Kit k has the collar 7, so this is no
    // change.
    QTest::newRow("a list value as a number") << QByteArray("k,7.0,\r\n") << QByteArray("unchanged");
    QTest::newRow("a list value in E form") << QByteArray("k,7E0,\r\n") << QByteArray("unchanged");
    QTest::newRow("a switch as a number") << QByteArray("007,,1.0\r\n") << QByteArray("unchanged");
    // The kit has no line for the switch. An explicit 0 differs from having no value, so it is
    // written along with the new collar.
    QTest::newRow("0 where the kit holds no value") << QByteArray("k,34,0\r\n") << QByteArray("written:k");
    // The two bytes of the accented letter, C3 A9, read as two Latin-1 characters and saved as
    // UTF-8 become C3 83 C2 A9. Reversing that leads to an existing folder, which the message can
    // propose.
    QTest::newRow("UTF-8 read as Latin-1") << QByteArray("Atl\xc3\x83\xc2\xa9tico,34,\r\n")
                                           << QByteArray("refused:(the spreadsheet read the file as Latin-1 and saved it as UTF-8: it probably means Atl\xc3\xa9tico");
}

void CliTest::spreadsheetNumbers()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, expect);
    TempTree tree;
    // These kits start with the collar 33 and the switch on. The records set 34, so a change is
    // seen in whichever kit it lands.
    for (const char* k : {"007", "1E5", "08", "8", "1.50", "1 1/2", "(5)", "true", "Mar 5", "Atl\xc3\xa9tico"})
        tree.write(QStringLiteral("GDB/%1/config.txt").arg(QString::fromUtf8(k)), "collar = 33\r\nfront.number.enable = 1\r\n");
    tree.write("GDB/k/config.txt", "collar = 7\r\n");
    const auto before = snapshot(tree.qpath("GDB"));
    if (csv.isEmpty()) {
        // Names a spreadsheet would read as numbers go out behind one
        // apostrophe, and the file comes back as no change.
        const Run out = kits({"export", tree.qpath("GDB")});
        QCOMPARE(out.status, 0);
        for (const char* guarded : {"\n'007,", "\n'1E5,", "\n'08,", "\n'8,", "\n'1.50,", "\n'1 1/2,", "\n'(5),", "\n'true,", "\n'Mar 5,"})
            QVERIFY2(out.out.contains(guarded), out.out.constData());
        QVERIFY2(out.out.contains("\nk,"), out.out.constData());
        tree.write("kits.csv", out.out);
    } else {
        tree.write("kits.csv", "path,collar,front.number.enable\r\n" + csv);
    }
    const Run r = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits.csv")});
    if (expect.startsWith("refused:")) {
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(tree.qpath("kits.csv").toLocal8Bit() + ":2: ") &&
                     r.err.contains(expect.mid(8).replace("<GDB>", tree.qpath("GDB").toLocal8Bit())),
                 r.err.constData());
        QCOMPARE(snapshot(tree.qpath("GDB")), before);
        return;
    }
    QVERIFY2(r.status == 0, r.err.constData());
    auto expected = before;
    auto after = snapshot(tree.qpath("GDB"));
    if (expect.startsWith("written:")) {
        const QString kit = QString::fromUtf8(expect.mid(8));
        // The kits had the switch on and keep it, while k had none and gets the 0 from its row.
        QCOMPARE(tree.read("GDB/" + kit + "/config.txt"), QByteArray("collar = 34\r\nfront.number.enable = ") + (kit == "k" ? "0" : "1") + "\r\n");
        // Takes the kit that was meant to change out of both snapshots. What remains must be
        // equal, which shows that the record changed no other kit. erase returns the next
        // position, so the loop steps forward itself only when it keeps an entry.
        for (auto* files : {&expected, &after})
            for (auto it = files->begin(); it != files->end();) it = it.key().contains(kit + "/config.txt") ? files->erase(it) : std::next(it);
    }
    QCOMPARE(after, expected);
}

void CliTest::spreadsheetColours()
{
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, expect);
    TempTree tree;
    tree.write("GDB/k/config.txt", "shirt.color1 = " + held + "\r\ncollar = 3\r\n");
    tree.write("GDB/other/config.txt", "collar = 4\r\n");
    // The second record gives another kit a new collar and is good in itself. In the refused rows
    // it must not be written either.
    tree.write("kits.csv", "path,shirt.color1,collar\r\nk," + cell + ",\r\nother,,5\r\n");
    const auto before = snapshot(tree.qpath("GDB"));
    const Run r = kits({"import", "--into", tree.qpath("GDB"), tree.qpath("kits.csv")});
    if (expect == "unchanged") {
        QVERIFY2(r.status == 0, r.err.constData());
        // The file keeps its old spelling of the colour, small letters and odd values included.
        QCOMPARE(tree.read("GDB/k/config.txt"), "shirt.color1 = " + held + "\r\ncollar = 3\r\n");
    } else if (expect.startsWith("written:")) {
        QVERIFY2(r.status == 0, r.err.constData());
        QVERIFY(tree.read("GDB/k/config.txt").contains("shirt.color1 = " + expect.mid(8) + "\r\n"));
    } else {
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(tree.qpath("kits.csv").toLocal8Bit() + ":2: shirt.color1: ") && r.err.contains(expect.mid(8)),
                 r.err.constData());
        // Both kits are covered, so this also shows that the good second record was held back.
        QCOMPARE(snapshot(tree.qpath("GDB")), before);
    }
}

void CliTest::importFromStandardInput()
{
    TempTree tree;
    writeImportGdb(tree);
    RunOptions o;
    // The literal holds the accented letter as UTF-8. It decodes to a single character, and a
    // value with it is no colour, so the record is refused with its collar.
    o.input = "[\n  {\"path\": \"uni/a\", \"collar\": \"9\", \"shirt.color1\": \"\u00e9x\"}\n]\n";
    Run r = kits({"import", "--format", "json", "--into", tree.qpath("GDB"), "-"}, o);
    QCOMPARE(r.status, 2);  // é is no hexadecimal digit
    // Input from a pipe has no file name; "<stdin>" takes its place, with the line and the
    // record's path after it.
    QVERIFY2(r.err.contains("<stdin>:2 (uni/a): shirt.color1:"), r.err.constData());
    o.input = "[\n  {\"path\": \"uni/a\", \"collar\": \"9\"}\n]\n";
    r = kits({"import", "--format", "json", "--into", tree.qpath("GDB"), "-"}, o);
    QCOMPARE(r.status, 0);
    // The collar alone is new. The other three lines keep their order and letters, since the
    // record does not mention them.
    QCOMPARE(tree.read("GDB/uni/a/config.txt"), QByteArray("collar = 9\r\nname.y = 2\r\nshirt.color1 = a0b1c2\r\nname.enable = 0\r\n"));
}

void CliTest::showPrintsAllKeysInTableOrder()
{
    TempTree tree;
    // The string is split after \xe8 because a hex escape takes in as many hexadecimal digits as
    // follow, and A, B, C and D are such digits.
    tree.write("k/config.txt", "shirt.model = 256\r\ntightness = 3\r\ntight = 1\r\nshirt.color1 = \xe9\xe8" "ABCD\r\n");
    const Run r = kits({"show", tree.qpath("k")});
    QCOMPARE(r.status, 0);
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.size(), 34);  // 33 lines and the empty rest after the last LF
    // 256 is above the highest shirt model, so the value is cut to 25, as check reports it for the
    // same line.
    QCOMPARE(lines.first(), QByteArray("shirt.model = 25"));
    // The file does set tight, but after tightness. The shorter key is found first inside the
    // longer one, and no value is read for it.
    QCOMPARE(lines[11], QByteArray("tight = "));
    QCOMPARE(lines[12], QByteArray("tightness = 3"));
    // Bytes that are no UTF-8 go out as they are in the file, so the output can be compared with
    // it.
    QCOMPARE(lines[26], QByteArray("shirt.color1 = \xe9\xe8" "ABCD"));
    QCOMPARE(lines[32], QByteArray("team.color2 = "));
    QVERIFY(!r.out.contains('\r'));
}

// Several folders in one call share one set of fields, like kits opened one after the other in the
// window. A key that a file does not set keeps the value of the kit before. export, in contrast,
// starts afresh for each kit.
void CliTest::showCarriesOverLikeTheWindow()
{
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\nname.y = 2\r\n");
    tree.write("b/config.txt", "name.y = 5\r\n");
    tree.write("c/notes.txt", "");
    tree.write("d/config.txt", "");
    const Run r = kits({"show", tree.qpath("a"), tree.qpath("b"), tree.qpath("c"), tree.qpath("d")});
    QCOMPARE(r.status, 0);
    // Kit b sets no collar, so it shows the 12 of kit a; its own name.y replaces the 2.
    QCOMPARE(line(r.out, "collar", 1), QByteArray("12"));
    QCOMPARE(line(r.out, "name.y", 1), QByteArray("5"));
    // c is a folder without a kit and empties the fields, so the 12 is not carried any further.
    QCOMPARE(line(r.out, "collar", 2), QByteArray(""));
    // An empty config.txt after a folder with no kit: the last file read
    // fills the fields again.
    QCOMPARE(line(r.out, "name.y", 3), QByteArray("5"));
}

void CliTest::showMissingFolder()
{
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\n");
    // The missing folder comes first. The good one after it must still be shown, while the exit
    // status remembers the error.
    const Run r = kits({"show", tree.qpath("nope"), tree.qpath("a")});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(r.err.contains("nope"));
    QCOMPARE(line(r.out, "collar"), QByteArray("12"));
}

// Calls that must fail before any work is done, and a few help calls for contrast. The folder
// given is ".", the directory of the test run, so a call that went through by mistake would show
// as a different status or output.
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
    QTest::newRow("set a key twice") << QStringList{"set", "collar=5", "collar=6", "--", "."} << 2;
    QTest::newRow("show an empty path") << QStringList{"show", ""} << 2;
    QTest::newRow("--version with more") << QStringList{"--version", "extra"} << 2;
    QTest::newRow("help help") << QStringList{"help", "help"} << 0;
    QTest::newRow("help of two commands") << QStringList{"help", "set", "show"} << 2;
    QTest::newRow("undo --to empty") << QStringList{"undo", "--to", "", "."} << 2;
    QTest::newRow("undo --to with a blank") << QStringList{"undo", "--to", " 1", "."} << 2;
    QTest::newRow("undo --to=+1") << QStringList{"undo", "--to=+1", "."} << 2;
    // 18446744073709551616 is 2 to the 64th, one more than the largest 64-bit number. Reading it
    // without a check for overflow could wrap to 0.
    QTest::newRow("undo --to past 64 bits") << QStringList{"undo", "--to", "18446744073709551616", "."} << 2;
    QTest::newRow("set --wait not a number") << QStringList{"set", "--wait", "soon", "collar=3", "--", "."} << 2;
    QTest::newRow("undo --wait not a number") << QStringList{"undo", "--wait", "abc", "."} << 2;
    QTest::newRow("-0 is no option of keys") << QStringList{"keys", "-0"} << 2;
    QTest::newRow("undo --partial without --run") << QStringList{"undo", "--partial", "."} << 2;
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const Run r = kits(args);
    QCOMPARE(r.status, status);
    // A usage error speaks on standard error alone; a program that reads the output must not find
    // an explanation among the data.
    if (status == 2) QVERIFY(r.err.count('\n') >= 1 && r.out.isEmpty());
    else QVERIFY(r.out.contains("example"));
    // A --wait that is no number is refused as such, before anything else.
    if (args.contains("--wait")) QVERIFY2(r.err.contains("--wait needs a number of seconds"), r.err.constData());
    // --partial with a folder would change nothing: said, not passed over.
    if (args.contains("--partial")) QVERIFY2(r.err.contains("--partial goes with --run"), r.err.constData());
    // A key given twice is refused as such, not for the folder.
    if (args.contains("collar=6")) QVERIFY2(r.err.contains("collar is assigned twice"), r.err.constData());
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
    QTest::newRow("no blanks") << QByteArray("a\r\ncollar=5\r\n") << QByteArray("2: 'collar' needs exactly ' = ' between key and value: the editor reads no value");
    QTest::newRow("two blanks before") << QByteArray("collar  =  5\r\n") << QByteArray("1: 'collar' needs exactly ' = '");
    QTest::newRow("two blanks after") << QByteArray("collar =  7\r\n") << QByteArray("1: 'collar' needs exactly ' = ' between key and value");
    // The "!" marks text that must not appear. A TAB after the equals sign causes no finding for
    // collar.
    QTest::newRow("tab after =") << QByteArray("collar =\t7\r\n") << QByteArray("!collar'");
    QTest::newRow("bare key at the end") << QByteArray("collar = 5\r\nshirt.model") << QByteArray("2: 'shirt.model' has no value here: the editor reads no value");
    QTest::newRow("key and = at the end") << QByteArray("collar = 5\r\nshirt.model =") << QByteArray("2: 'shirt.model' has no value here");
    QTest::newRow("quoted setting line") << QByteArray("\"collar = 5\"\r\n") << QByteArray("!collar'");
    QTest::newRow("comma cuts a value") << QByteArray("name.y = 4, 5\r\n") << QByteArray("1: value '4, 5' of 'name.y' is read as '4'");
    // The editor takes the first place where the key occurs, which is in the comment, so it reads
    // 3 and not the 7 from the real line. The finding gives both places.
    QTest::newRow("key in a comment first") << QByteArray("# the collar = 3 here\r\ncollar = 7\r\n") << QByteArray("1: 'collar' occurs first inside other text here: the editor reads '3' from there, not line 2");
    QTest::newRow("key only inside text") << QByteArray("# no collar here\r\n") << QByteArray("1: 'collar' stands only inside other text here");
    QTest::newRow("set twice") << QByteArray("collar = 5\r\ncollar = 6\r\n") << QByteArray("2: 'collar' is set again: only the first occurrence, line 1, counts");
    QTest::newRow("first inside comment") << QByteArray("# collar = 3\r\ncollar = 7\r\n") << QByteArray("1: 'collar' occurs first inside other text");
    QTest::newRow("colour short") << QByteArray("shirt.color1 = F0\r\n") << QByteArray("1: colour 'F0' of 'shirt.color1' is not six hexadecimal digits");
    QTest::newRow("colour not hex") << QByteArray("shirt.color1 = GGGGGG\r\n") << QByteArray("1: colour 'GGGGGG' of 'shirt.color1' is not six");
    QTest::newRow("switch 2") << QByteArray("name.enable = 2\r\n") << QByteArray("1: switch '2' of 'name.enable' is not 0 or 1");
    QTest::newRow("switch set twice: the first counts") << QByteArray("name.enable = 7\r\nname.enable = 1\r\n")
                                                        << QByteArray("1: switch '7' of 'name.enable' is not 0 or 1");
    // Only the first setting counts, so the odd value in the second one is never read and gets no
    // finding of its own.
    QTest::newRow("switch set twice: a later bad one is not read") << QByteArray("name.enable = 1\r\nname.enable = 7\r\n")
                                                                   << QByteArray("!switch '7'");
    QTest::newRow("LF file line numbers") << QByteArray("a\nb\ncollar = 99\n") << QByteArray("3: value '99' of 'collar' is read as '9'");
}

void CliTest::checkFindings()
{
    // `finding` is one expected line after "FILE:", or, after "!", a text no
    // finding may hold (the editor reads what the line seems to say).
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, finding);
    TempTree tree;
    tree.write("GDB/k/config.txt", file);
    const Run r = kits({"check", tree.qpath("GDB")});
    // Even the rows marked "!" end with 1, because each file leaves out most of the keys and those
    // are reported as missing.
    QCOMPARE(r.status, 1);
    const QByteArray prefix = tree.qpath("GDB/k/config.txt").toLocal8Bit() + ":";
    const bool absent = finding.startsWith('!');
    bool found = false;
    for (const QByteArray& l : r.out.split('\n')) {
        if (!l.isEmpty() && !l.startsWith("check: ")) QVERIFY2(l.startsWith(prefix), l.constData());
        found = found || (absent ? l.contains(finding.mid(1)) : l.startsWith(prefix + finding));
    }
    // For an ordinary row found has to be true and absent is false; for a "!" row it is the other
    // way round. One comparison serves both.
    QVERIFY2(found != absent, r.out.constData());
    // The finding names the key it is about, which its words quote.
    if (absent) return;
    bool keyed = false;
    // Asks the library for the same findings to see what the printed line does not show: the
    // pointer to the key that a finding is about.
    for (const kitconfig::Finding& f : kitconfig::checkConfig(file.toStdString())) {
        // Puts line and message together the way check prints them, and passes over the findings
        // that are not the one in this row.
        if (!(QByteArray::number(qulonglong(f.line)) + ": " + QByteArray::fromStdString(f.message)).startsWith(finding)) continue;
        QVERIFY(f.key);
        // Compared in small letters because the finding about capitals quotes the key as the file
        // spells it, while the table has it in small letters.
        QVERIFY2(QByteArray::fromStdString(f.message).toLower().contains("'" + QByteArray::fromStdString(std::string(f.key->key)) + "'"),
                 f.message.c_str());
        keyed = true;
    }
    QVERIFY(keyed);
}

void CliTest::checkQuietOnWrittenFile()
{
    TempTree tree;
    tree.mkdir("GDB/k");
    // Fills the lists with their highest value and the colours with six digits in mixed case,
    // which are the values at the edge of what is allowed. The switches keep what a new MemoryKit
    // gives them.
    kitconfig::MemoryKit fields;
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) {
        if (k.kind == kitconfig::ValueKind::List) fields.list(k).setText(std::to_string(k.listMax));
        if (k.kind == kitconfig::ValueKind::Colour) fields.colour(k).setText("A0b1C2");
    }
    // Writes through the same function and template as the program does, so a template line that
    // check would object to is found here.
    QVERIFY(saveKit(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt", tree.path("GDB/k"), fields));
    const Run r = kits({"check", tree.qpath("GDB")});
    QCOMPARE(r.out, QByteArray());  // the summary is on standard error
    QVERIFY(r.err.trimmed().endsWith("check: 1 kit, 1 file, 0 findings"));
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
    // Three kits, p1, p2 and b, and one file to check. That file has a collar and lacks the other
    // 32 of the 33 keys that are lists or colours, which gives 32 findings.
    QVERIFY(r.err.trimmed().endsWith("check: 3 kits, 1 file, 32 findings"));
    QVERIFY(!r.out.contains(".hidden"));
    QCOMPARE(r.err.count('\n'), 1);  // the summary alone
    // Files named alone are files, not "0 kits"; named beside kits, counted apart.
    const Run files = kits({"check", tree.qpath("GDB/a/p1/config.txt"), tree.qpath("GDB/.hidden/config.txt")});
    // The first file gives 32 findings as before. The second gives 33: the same 32 missing keys
    // and a collar that cannot be held. The hidden folder is no obstacle when a file in it is
    // named directly.
    QVERIFY2(files.err.trimmed().endsWith("check: 2 files, 65 findings"), files.err.constData());
    const Run both = kits({"check", tree.qpath("GDB/a"), tree.qpath("GDB/.hidden/config.txt")});
    QVERIFY2(both.err.trimmed().endsWith("check: 2 kits, 2 files (1 named), 65 findings"), both.err.constData());
}

void CliTest::checkReportsUnreadableAndGoesOn()
{
    NEEDS_ANOTHER_USER();
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 5\r\n");
    tree.write("GDB/locked/k/config.txt", "collar = 5\r\n");
    tree.write("GDB/z/config.txt", "collar = 05\r\n");
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(tree.qpath(), open);
    // Without the right to read or enter it, the folder cannot be listed, so the kit inside is
    // neither seen nor counted.
    QVERIFY(QFile::setPermissions(tree.qpath("GDB/locked"), QFile::WriteOwner));
    const Run r = kits({"check", tree.qpath("GDB")}, true);
    // Given back before the checks, since a failing check leaves the function at once and the
    // folder would then stay locked when the tree is to be deleted.
    QFile::setPermissions(tree.qpath("GDB/locked"), open);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("locked: cannot be read"), r.err.constData());
    // z comes after the locked folder, so its finding shows that the walk went on. The status is 2
    // all the same, because part of the tree was not seen.
    QVERIFY(r.out.contains("z/config.txt:1: value '05'"));
    QVERIFY(r.err.contains("check: 2 kits, 2 files,"));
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
    // The output ends in CR LF, so splitting at LF leaves an empty piece after the last record,
    // and each row keeps its CR.
    QCOMPARE(rows.size(), 5);  // header, three kits, the empty rest
    QVERIFY(rows[0].startsWith("path,shirt.model,short.model,collar,"));
    QVERIFY(rows[0].endsWith(",back.number.enable\r"));
    // a: its collar and colours; b: no carry-over from a; c: nothing at all.
    QCOMPARE(rows[1], QByteArray("\"a,1\",,,12,,,,,,,,,,,2,,,,,,,,,,,,,\"A\"\"B\",,,,,,,0,,,\r"));
    QCOMPARE(rows[2], QByteArray("b,,,,,,,,,,,,,,5,,,,,,,,,,,,,,,,,,\"x\"\"yz12\",,,,,\r"));
    // 37 commas separate 38 cells, the path and one for each of the 37 keys.
    QCOMPARE(rows[3], QByteArray("c" + QByteArray(37, ',') + "\r"));
    // Two teams, each with a kit of the same name: each record starts with
    // its PATH as given, as find prints it, and imports back from there.
    tree.write("Other/p1/config.txt", "collar = 3\r\n");
    tree.write("Club/p1/config.txt", "collar = 4\r\n");
    RunOptions here;
    here.workingDirectory = tree.qpath();
    // Paths are given relative to the tree, and the records carry them in that form. Two kits
    // named p1 would otherwise have the same path cell.
    const Run two = kits({"export", "Other", "Club"}, here);
    QCOMPARE(two.status, 0);
    const QList<QByteArray> records = two.out.split('\n');
    QVERIFY2(records.size() == 4 && records[1].startsWith("Other/p1,,,3,") && records[2].startsWith("Club/p1,,,4,"), two.out.constData());
    tree.write("two.csv", two.out);
    const Run back = kits({"import", "--dry-run", "--into", tree.qpath(), tree.qpath("two.csv")});
    QVERIFY2(back.status == 0 && back.err.contains("2 kits read, 0 would change"), back.err.constData());
    // show heads each kit with its folder when it shows several.
    const Run shown = kits({"show", "Other/p1", "Club/p1"}, here);
    QVERIFY2(shown.out.startsWith("Other/p1:\nshirt.model = \n") && shown.out.contains("\n\nClub/p1:\nshirt.model = \n"), shown.out.constData());
    // With one kit there is nothing to tell apart, and the output stays free of a heading that a
    // script would have to skip.
    QVERIFY(!kits({"show", "Other/p1"}, here).out.contains("Other/p1:"));
    // A colour a spreadsheet would read as a number goes behind a ', as a
    // path does; the others as they are.
    tree.write("Colours/k/config.txt", "shirt.color1 = 000000\r\nshirt.color2 = 001E05\r\nshirt.color3 = C01C28\r\nteam.color1 = 00e100\r\n");
    const Run colours = kits({"export", tree.qpath("Colours")});
    // The first two and the last read as numbers, for instance 00e100 as 0, and are guarded.
    // C01C28 is not a number and stays bare. The small e is kept.
    QVERIFY2(colours.out.contains(",'000000,'001E05,C01C28,") && colours.out.contains(",'00e100,"), colours.out.constData());
}

void CliTest::exportJsonKeepsBytes()
{
    TempTree tree;
    // The colour is six bytes: E9, 01, a quote, a backslash, a and b. They are the kinds that JSON
    // has to escape.
    tree.write("GDB/k/config.txt", "shirt.color1 = \xe9\x01\"\\ab\r\ncollar = 3\r\n");
    const Run r = kits({"export", "--format", "json", tree.qpath("GDB")});
    QCOMPARE(r.status, 0);
    const QJsonDocument doc = QJsonDocument::fromJson(r.out);
    QVERIFY(doc.isArray());
    const QJsonObject o = doc.array().at(0).toObject();
    QCOMPARE(o.value("path").toString(), QString("k"));
    // The bytes come back as the characters with the same numbers, so nothing is lost although the
    // value is not valid UTF-8.
    QCOMPARE(o.value("shirt.color1").toString(), QString::fromLatin1("\xe9\x01\"\\ab"));
    QCOMPARE(o.value("collar").toString(), QString("3"));
    QCOMPARE(o.value("name.enable").toString(), QString(""));
    QCOMPARE(o.size(), 38);
    // Written as an escape, so the file itself is plain ASCII at this place and no reader can
    // mistake its encoding.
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
    // An empty value does not mean "remove the line" or "keep the old one"; it is refused like any
    // other value outside the range.
    QTest::newRow("empty") << "collar=" << QByteArray("allowed: one of 0 to 75");
}

void CliTest::setRefusesOutOfDomain()
{
    QFETCH(QString, assignment);
    QFETCH(QByteArray, allowed);
    TempTree tree;
    tree.write("GDB/a/config.txt", "collar = 12\r\n");
    tree.write("GDB/b/kit.png", "x");
    // The assignment before the bad one is valid. The values must be judged together before a
    // folder is touched, or collar=3 would already be in kit a.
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
    // --rewrite: every key written from the template, as the editor's Save
    // of one kit writes it.
    const Run r = kits({"set", "--rewrite", "--create", "collar=75", "team.color1=c01C28", "back.number.enable=0", "--",
                        tree.qpath("GDB/a"), tree.qpath("GDB/b")});
    // Two kits, one with a file and one without, and three assignments: a list, a colour in mixed
    // letters and a switch.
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
        QVERIFY(shown.out.contains("\nteam.color1 = C01C28\n"));  // written in upper case, as the picker does
    }
    QVERIFY(kits({"show", tree.qpath("GDB/a")}).out.contains("\nname.y = 2\n"));
}

void CliTest::writesFromTheTemplateOnlyWhereSaid()
{
    // Kit a names its collar in a comment first, so an edit of its line
    // would not be read: a is written from the template, and every writer
    // says so for that kit; b is edited in place.
    TempTree tree;
    const QByteArray a = "# collar: red\r\ncollar = 5\r\n", b = "# b\r\ncollar = 5\r\n";
    tree.write("GDB/a/config.txt", a);
    tree.write("GDB/b/config.txt", b);
    Run r = kits({"set", "--dry-run", "collar=7", "--", tree.qpath("GDB/a"), tree.qpath("GDB/b")});
    QCOMPARE(r.status, 0);
    // The notice names the file, what is done and why, with the line that made the edit
    // impossible.
    QVERIFY2(r.err.contains(tree.qpath("GDB/a/config.txt").toLocal8Bit() + ": written whole from the template") &&
                 r.err.contains("(line 1: 'collar' occurs first inside other text"),
             r.err.constData());
    QVERIFY2(!r.err.contains("GDB/b/"), r.err.constData());
    // In the diff a line that stays begins with a blank. The comment of b is such a line, which
    // shows that its file is edited and not replaced.
    QVERIFY2(r.out.contains("\n # b\r\n-collar = 5\r\n+collar = 7\r\n"), r.out.constData());
    tree.write("kits.csv", "path,collar\r\na,9\r\nb,9\r\n");
    r = kits({"import", "--dry-run", "--into", tree.qpath("GDB"), tree.qpath("kits.csv")});
    QVERIFY2(r.err.trimmed().endsWith("import: 2 kits read, 2 would change, 0 unchanged, 1 written whole from the template"), r.err.constData());
    QCOMPARE(tree.read("GDB/a/config.txt"), a);
    // --quiet takes this import through to the end; the files afterwards show that a was written
    // from the template and b edited in its place.
    r = kits({"import", "--quiet", "--into", tree.qpath("GDB"), tree.qpath("kits.csv")});
    QCOMPARE(r.status, 0);
    QVERIFY(tree.read("GDB/a/config.txt").startsWith("\r\n# Kit configuration"));
    QCOMPARE(tree.read("GDB/b/config.txt"), QByteArray("# b\r\ncollar = 9\r\n"));
    // --rewrite: the whole form on purpose, said nowhere as a fallback.
    r = kits({"set", "--rewrite", "collar=3", "--", tree.qpath("GDB/b")});
    QCOMPARE(r.status, 0);
    QVERIFY2(!r.err.contains("written whole"), r.err.constData());
    const QByteArray whole = tree.read("GDB/b/config.txt");
    // The comment "# b" is gone: --rewrite puts the template's text in place of the user's own
    // lines.
    QVERIFY(whole.startsWith("\r\n# Kit configuration") && whole.contains("\r\ncollar = 3\r\n") && !whole.contains("# b"));
}

void CliTest::setDryRunWritesNothing()
{
    TempTree tree;
    const QByteArray before = "collar = 12\r\nname.y = 2\r\n";
    tree.write("GDB/a/config.txt", before);
    const Run r = kits({"set", "--dry-run", "collar=3", "--", tree.qpath("GDB/a")});
    QCOMPARE(r.status, 0);
    QCOMPARE(tree.read("GDB/a/config.txt"), before);
    const QByteArray file = tree.qpath("GDB/a/config.txt").toLocal8Bit();
    QVERIFY2(r.out.startsWith("--- a/" + file + "\n+++ b/" + file + "\n@@ -1,"), r.out.constData());
    QVERIFY(r.out.contains("\n-collar = 12\r\n"));
    QVERIFY(r.out.contains("\n+collar = 3\r\n"));
    // The diff applies with patch and gives what set writes.
    if (QStandardPaths::findExecutable("patch").isEmpty()) return;
    tree.write("copy/config.txt", before);
    QProcess patch;
    // The file to change is named on the command line, so patch uses it whatever the names in the
    // diff say. That lets the diff for one kit be applied to a copy elsewhere.
    patch.start("patch", {"-s", tree.qpath("copy/config.txt")});
    patch.write(r.out);
    patch.closeWriteChannel();
    QVERIFY(patch.waitForFinished(10000));
    QCOMPARE(patch.exitCode(), 0);
    // The real run comes after patch has worked on its copy, and both files must then have the
    // same bytes.
    QCOMPARE(kits({"set", "collar=3", "--", tree.qpath("GDB/a")}).status, 0);
    QCOMPARE(tree.read("copy/config.txt"), tree.read("GDB/a/config.txt"));
}

void CliTest::setReadOnlyFolderChangesNone()
{
    NEEDS_ANOTHER_USER();
    TempTree tree;
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther | QFile::WriteOther | QFile::WriteGroup;
    tree.write("GDB/a/config.txt", "collar = 12\r\n");
    tree.write("GDB/ro/config.txt", "collar = 12\r\n");
    tree.write("GDB/z/config.txt", "collar = 12\r\n");
    QFile::setPermissions(tree.qpath(), open);
    // The rights are given to folders and files alike, so that the other user can write a and z,
    // and ro is the one place that stands in the way.
    for (const char* d : {"GDB", "GDB/a", "GDB/z"}) QFile::setPermissions(tree.qpath(d), open);
    for (const char* f : {"GDB/a/config.txt", "GDB/z/config.txt"}) QFile::setPermissions(tree.qpath(f), open);
    // No one may create a file in ro. Its config.txt lies between two kits that can be written,
    // which puts the failure in the middle of the run.
    QVERIFY(QFile::setPermissions(tree.qpath("GDB/ro"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The other user has no history store it may write: it refuses, and
    // writes only on purpose, without one.
    const QStringList folders = {tree.qpath("GDB/a"), tree.qpath("GDB/ro"), tree.qpath("GDB/z")};
    // The first try leaves history on. Writing without a kept version would leave the user no way
    // back, so the tool stops and names the option that allows it.
    Run r = kits(QStringList{"set", "collar=3", "--"} + folders, true);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("the old version could not be kept") && r.err.contains("--no-history"), r.err.constData());
    r = kits(QStringList{"set", "--no-history", "collar=3", "--"} + folders, true);
    // The folder gets its rights back before the checks, so that one that fails does not leave it
    // closed.
    QFile::setPermissions(tree.qpath("GDB/ro"), open);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("ro/config.txt: not written") && r.err.contains("nothing was changed"), r.err.constData());
    QCOMPARE(tree.entries("GDB/ro"), QStringList{"config.txt"});
    // One run, all or nothing: what was written before ro went back.
    for (const char* f : {"GDB/a/config.txt", "GDB/ro/config.txt", "GDB/z/config.txt"}) QCOMPARE(tree.read(f), QByteArray("collar = 12\r\n"));
}

void CliTest::progressOnlyOnATerminal()
{
    POSIX_ONLY("gives the tool a terminal with script(1)");
    if (QStandardPaths::findExecutable("script").isEmpty()) QSKIP("script is not installed");
    TempTree tree;
    for (const char* k : {"GDB/a", "GDB/b", "GDB/c"}) tree.write(QString(k) + "/config.txt", "collar = 5\r\n");
    // On a terminal (script gives the tool one): a progress line, erased at
    // the end (drawn at once, with no delay).
    QProcess p;
    // Standard output goes to /dev/null inside the command, and standard error stays on the
    // terminal. What is captured is therefore the progress line and the summary, without the
    // findings.
    p.start("script", {"-qefc", QStringLiteral("LOOMWRIGHT_PROGRESS_DELAY=0 '%1' check '%2' >/dev/null").arg(KITS_TOOL, tree.qpath("GDB")),
                       "/dev/null"});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray terminal = p.readAllStandardOutput();
    // The line counts the kit being worked on against the whole, so the total of 3 has to be known
    // before the first kit is done.
    QVERIFY2(terminal.contains("check: 1 / 3 kits"), terminal.constData());
    QVERIFY(terminal.contains("kits/s"));
    // Erased before the summary, which stands on a line of its own.
    QVERIFY2(terminal.contains("\r\x1b[Kcheck: 3 kits"), terminal.constData());
    // Elsewhere: nothing of it, only the summary.
    const Run r = kits({"check", tree.qpath("GDB")});
    QVERIFY2(r.err.startsWith("check: 3 kits") && r.err.count('\n') == 1, r.err.constData());
    QVERIFY(!r.out.contains("kits/s"));
}

// Pairs a command with a delay, and with a kit that is locked or not, to cover the line drawn at
// once, drawn late and not drawn.
void CliTest::writersShowProgressOnATerminal_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("delay");    // LOOMWRIGHT_PROGRESS_DELAY
    QTest::addColumn<bool>("held");        // the first kit is held by another program for a second
    QTest::addColumn<QByteArray>("line");  // each kit is counted as it is read and as it is written; empty: none drawn
    // %1 becomes the GDB folder. The table for the import lies beside that folder, which is why
    // its path goes one step up.
    const QString set = "set --create collar=6 -- '%1/a' '%1/b' '%1/c'", import = "import --into '%1' '%1/../kits.csv'";
    // Three kits, each read and then written, make six steps, so the first drawing says 1 of 6.
    QTest::newRow("set, at once") << set << "0" << false << QByteArray("set: 1 / 6 kits");
    QTest::newRow("import, at once") << import << "0" << false << QByteArray("import: 1 / 6 kits");
    // Work that lasts past the default half second (a kit waited for)
    // draws the line; quick work, within its delay, draws none.
    QTest::newRow("set, lasting") << set << "" << true << QByteArray("/ 6 kits, ");
    QTest::newRow("import, lasting") << import << "" << true << QByteArray("/ 6 kits, ");
    // The wait for the lock lasts a second or a little more and the delay is 30, so the work is
    // over before a line would be due.
    QTest::newRow("set, lasting less than its delay") << set << "30" << true << QByteArray();
    QTest::newRow("set, quick") << set << "60" << false << QByteArray();
    QTest::newRow("import, quick") << import << "60" << false << QByteArray();
}

void CliTest::writersShowProgressOnATerminal()
{
    POSIX_ONLY("gives the tool a terminal with script(1)");
    QFETCH(QString, command);
    QFETCH(QString, delay);
    QFETCH(bool, held);
    QFETCH(QByteArray, line);
    TempTree tree;
    for (const char* k : {"GDB/a", "GDB/b", "GDB/c"}) tree.write(QString(k) + "/config.txt", "collar = 5\r\n");
    tree.write("kits.csv", "path,collar\r\na,6\r\nb,6\r\nc,6\r\n");
    // Declared outside the if, as the lock is to be held until the tool has been seen to wait for
    // it.
    kitconfig::os::Folder other;
    if (held) QVERIFY(other.open(tree.path("GDB/a")) && other.lock(0));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each row gets a data folder in its own tree, so the versions kept by one row are not met by
    // the next.
    env.insert("XDG_DATA_HOME", tree.qpath("data"));
    // An empty entry means that the variable is taken out altogether. The tool then uses its own
    // default, even if the user's environment sets one.
    if (!delay.isEmpty()) env.insert("LOOMWRIGHT_PROGRESS_DELAY", delay);
    else env.remove("LOOMWRIGHT_PROGRESS_DELAY");
    p.setProcessEnvironment(env);
    // The tool's path and the folder are filled in separately, because each part has its own %1.
    p.start("script", {"-qefc", QStringLiteral("'%1' ").arg(KITS_TOOL) + command.arg(tree.qpath("GDB")), "/dev/null"});
    QByteArray terminal;
    if (held) {
        // Let go once the tool has waited for the kit (it says so after a second).
        QTRY_VERIFY2_WITH_TIMEOUT((terminal += p.readAllStandardOutput()).contains("waiting"), terminal.constData(), 30000);
        // Giving up the lock lets the tool go on. Were it released before the tool had waited, the
        // row would not test lasting work.
        other.close();
    }
    QVERIFY(p.waitForFinished(30000));
    terminal += p.readAllStandardOutput();
    // Where no line is due, there may be no escape sequence either: a line drawn and erased again
    // would flicker on the screen.
    if (line.isEmpty()) QVERIFY2(!terminal.contains("kits/s") && !terminal.contains("\x1b"), terminal.constData());
    else QVERIFY2(terminal.contains(line) && terminal.contains("kits/s") && terminal.contains("\r\x1b[K"), terminal.constData());
    // c is the last kit, so the new collar there shows that the run finished its work, with the
    // line or without it.
    QVERIFY(tree.read("GDB/c/config.txt").contains("collar = 6"));
}

void CliTest::exportToATerminalIsEscaped()
{
    POSIX_ONLY("a pseudo-terminal (script)");
#ifndef _WIN32
    TempTree tree;
    // A name that tries to set the window title and a value that clears the screen, each with raw
    // control bytes.
    tree.write("GDB/k\x1b]0;title\x07/config.txt", "shirt.color1 = \x1b[2J\r\n");
    tree.write("GDB/tag\xf3\xa0\x81\x81/config.txt", "collar = 1\r\n");
    // On a terminal: nothing a name or a value holds reaches it raw.
    QProcess p;
    // --quiet keeps the progress line away. An escape byte in what comes back can then only stem
    // from a name or a value.
    p.start("script", {"-qefc", QStringLiteral("'%1' export --quiet '%2'").arg(KITS_TOOL, tree.qpath("GDB")), "/dev/null"});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray terminal = p.readAllStandardOutput();
    QVERIFY2(!terminal.contains('\x1b') && !terminal.contains('\x07') && !terminal.contains("\xf3\xa0\x81\x81"), terminal.constData());
    // The same text in readable form: single bytes as \x1b, the invisible tag character as its
    // code point.
    QVERIFY2(terminal.contains("k\\x1b]0;title\\x07,") && terminal.contains("\\x1b[2J") && terminal.contains("tag\\u{e0041},"),
             terminal.constData());
    // To a file or a pipe: the exact bytes, for import.
    const Run piped = kits({"export", tree.qpath("GDB")});
    // The counterpart: into a pipe the bytes go out untouched, as an escaped name would not find
    // its folder when it is imported.
    QVERIFY(piped.out.contains("k\x1b]0;title\x07,") && piped.out.contains("\x1b[2J"));
    // A dry run's diff on a terminal: a line's own CR LF is its end, not a
    // character shown escaped; a CR inside a line is.
    tree.write("GDB/crlf/config.txt", "collar = 1\r\nname.y = 2\rname.x = 3\r\n");
    QProcess diff;
    // Runs the dry run on a terminal as well; the kit has a CR LF after one line and a single CR
    // inside the next.
    diff.start("script", {"-qefc", QStringLiteral("'%1' set --dry-run collar=5 -- '%2/crlf'").arg(KITS_TOOL, tree.qpath("GDB")), "/dev/null"});
    QVERIFY(diff.waitForFinished(30000));
    const QByteArray shown = diff.readAllStandardOutput();
    // The first line must have a real CR and no escaped one, while the CR within the second line
    // is written out, since raw it would let the rest of the line overwrite its start.
    QVERIFY2(shown.contains("-collar = 1\r") && !shown.contains("-collar = 1\\r") && shown.contains("name.y = 2\\rname.x = 3"), shown.constData());
#endif
}

// Supplies a main without a graphical application, so the tests run where there is no display. The
// include after it brings in the code moc generates for a class with Q_OBJECT that is declared in
// a source file.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
