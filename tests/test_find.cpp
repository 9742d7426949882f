// Finding kits: the query's words and terms, the walk, and `find` in the
// tool, piped into `set -0`.

#include <QProcess>
#include <QtTest>

#include <sstream>

#include "cli/commands.h"
#include "cli/commandtable.h"
#include "kitconfig/find.h"
#include "tests/testutil.h"

namespace {

// What one in-process run of the tool leaves behind: its exit status, and the two output streams
// kept apart so a test can tell data from messages.
struct ToolRun {
    int status;
    std::string out, err;
};

// Calls the command line's entry point directly with string streams in place of the real ones, so
// no process is started. `args` holds no program name: the first entry is already a command or an
// option.
ToolRun tool(const std::vector<std::string>& args, const std::string& input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = cli::run(args, in, out, err);
    return {status, out.str(), err.str()};
}

// A small GDB: two teams, one with an accent in its name, a kit without
// config.txt, and a folder that is no kit.
void writeGdb(TempTree& t)
{
    // The files use CRLF line ends, and the later byte comparisons rely on them being kept.
    t.write("GDB/uni/Harbour Athletic/p1/config.txt", "collar = 5\r\nshirt.color1 = c01c28\r\nname.enable = 0\r\n");
    t.write("GDB/uni/Harbour Athletic/g1/config.txt", "collar = 7\r\nsleeve.left.long.y = 3\r\n");
    t.write("GDB/uni/Atlético Río/p1/config.txt", "collar = 5\r\n");
    // This folder has an image but no config.txt. It still counts as a kit, one in which every key
    // is missing.
    t.write("GDB/uni/Atlético Río/p2/kit.png", "png");
    t.mkdir("GDB/uni/Notes");
}

// Gives the matching kits' relative paths in the order the walk reports them. A refused query
// gives a single entry starting with "error: ", so it can't be mistaken for an empty list, which
// means that nothing matched.
QStringList found(TempTree& t, const std::vector<std::string>& terms)
{
    kitconfig::FindQuery q;
    std::string why;
    if (!kitconfig::parseFindQuery(terms, q, &why)) return {QStringLiteral("error: ") + QString::fromStdString(why)};
    QStringList kits;
    kitconfig::findKits(t.path("GDB"), q, [&](const kitconfig::FoundKit& k) { kits << QString::fromStdString(k.relative); }, {});
    return kits;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in `_data` fills the table of rows for
// its namesake, which then runs once per row, so the two names must change together.
class FindTest : public QObject {
    Q_OBJECT
private slots:
    void fold_data();
    void fold();
    void query_data();
    void query();
    void findStopsWhenAsked();
    void toolFindsAndFeedsSet();
    void toolRefusesWhatItCannotDo_data();
    void toolRefusesWhatItCannotDo();
    void everyCommandTakesQuiet();
};

void FindTest::fold_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("folded");
    QTest::newRow("ASCII") << QByteArray("Harbour ATHLETIC") << QByteArray("harbour athletic");
    QTest::newRow("Latin-1 accents") << QByteArray("Atlético Río Ñandú") << QByteArray("atletico rio nandu");
    // One letter may fold to two: Œ becomes "oe", so the folded text can differ in length from its
    // source.
    QTest::newRow("Latin Extended-A") << QByteArray("Łódź Šibenik Œuvre") << QByteArray("lodz sibenik oeuvre");
    QTest::newRow("sharp s and ligature") << QByteArray("Straße Æro") << QByteArray("strasse aero");
    // The sign × lies among the accented letters in Latin-1, so folding by a plain range of codes
    // would wrongly touch it.
    QTest::newRow("not a letter kept") << QByteArray("2×3 €") << QByteArray("2×3 €");
    // Byte C3 opens a two-byte UTF-8 sequence, but nothing follows. It is then taken as the
    // Latin-1 letter Ã, which folds to "a".
    QTest::newRow("UTF-8 cut short: a Latin-1 letter") << QByteArray("a\xC3") << QByteArray("aa");
    QTest::newRow("Latin-1 letters") << QByteArray("Caf\xE9 \xD1") << QByteArray("cafe n");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the 3
    // would become part of the escape.
    QTest::newRow("Latin-1 sign kept") << QByteArray("2\xD7" "3") << QByteArray("2\xD7" "3");
}

void FindTest::fold()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, folded);
    // Compared as bytes, since some rows are not valid UTF-8 and a trip through QString would
    // alter them.
    QCOMPARE(QByteArray::fromStdString(kitconfig::foldForFind(text.toStdString())), folded);
}

void FindTest::query_data()
{
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("kits");  // relative, in the tree's order; "error: …" for a refused query
    const QString ha = "uni/Harbour Athletic/", ar = "uni/Atlético Río/";
    QTest::newRow("nothing: every kit") << QStringList{} << QStringList{ar + "p1", ar + "p2", ha + "g1", ha + "p1"};
    QTest::newRow("words in any order") << QStringList{"ath harb"} << QStringList{ha + "g1", ha + "p1"};
    // "HARB" is found in the team's folder and "p1" in the kit's, so words are matched across the
    // relative path, not just its last part.
    QTest::newRow("words as separate terms") << QStringList{"HARB", "p1"} << QStringList{ha + "p1"};
    QTest::newRow("accents ignored both ways") << QStringList{"atletico rio"} << QStringList{ar + "p1", ar + "p2"};
    QTest::newRow("accented term") << QStringList{"Atlético"} << QStringList{ar + "p1", ar + "p2"};
    QTest::newRow("a word that is nowhere") << QStringList{"harb", "rovers"} << QStringList{};
    // Of the four kits, g1 has collar 7 and p2 has no file, which leaves the two p1 kits.
    QTest::newRow("value") << QStringList{"collar=5"} << QStringList{ar + "p1", ha + "p1"};
    QTest::newRow("value and word") << QStringList{"collar=5 harb"} << QStringList{ha + "p1"};
    QTest::newRow("colour in any case") << QStringList{"shirt.color1=C01C28"} << QStringList{ha + "p1"};
    QTest::newRow("switch set to 0") << QStringList{"name.enable=0"} << QStringList{ha + "p1"};
    // Only one kit sets this key, and to 0. The other three don't match either: a key that is
    // absent does not count as 1.
    QTest::newRow("switch the file does not set") << QStringList{"name.enable=1"} << QStringList{};
    QTest::newRow("missing key") << QStringList{"missing:collar"} << QStringList{ar + "p2"};
    // Any key that starts so and is not set: g1 sets one sleeve key of four.
    QTest::newRow("missing by prefix") << QStringList{"missing:sleeve"} << QStringList{ar + "p1", ar + "p2", ha + "g1", ha + "p1"};
    // A full key name leaves one key to look for. g1 sets it and drops out, unlike in the prefix
    // row above.
    QTest::newRow("missing, every key set") << QStringList{"missing:sleeve.left.long.y"} << QStringList{ar + "p1", ar + "p2", ha + "p1"};
    QTest::newRow("missing and value") << QStringList{"missing:sleeve", "collar=7"} << QStringList{ha + "g1"};
    QTest::newRow("key in capitals") << QStringList{"COLLAR=7"} << QStringList{ha + "g1"};
    QTest::newRow("unknown key") << QStringList{"colar=5"} << QStringList{"error: 'colar=5': no key is named 'colar'"};
    QTest::newRow("value not allowed") << QStringList{"collar=x"} << QStringList{"error: collar: 'x' is not allowed; allowed: one of 0 to 59"};
    QTest::newRow("missing names no key") << QStringList{"missing:zzz"} << QStringList{"error: 'missing:zzz': no key is named or starts with 'zzz'"};
}

void FindTest::query()
{
    QFETCH(QStringList, terms);
    QFETCH(QStringList, kits);
    TempTree t;
    writeGdb(t);
    std::vector<std::string> args;
    for (const QString& term : terms) args.push_back(term.toStdString());
    const QStringList got = found(t, args);
    // For this refusal only the opening of the message is compared, so the list of allowed values
    // may change freely. The emptiness check must come first, because `front()` may not be called
    // on an empty list.
    if (!kits.isEmpty() && kits.front().startsWith("error: collar"))
        QVERIFY2(got.size() == 1 && got.front().startsWith("error: collar: 'x' is not allowed"), qPrintable(got.join('|')));
    else
        QCOMPARE(got, kits);
}

// The stop callback answers false twice and true the third time. Two kits seen out of four fits a
// walk that asks once before each kit.
void FindTest::findStopsWhenAsked()
{
    TempTree t;
    writeGdb(t);
    kitconfig::FindQuery q;
    int asked = 0, seen = 0;
    kitconfig::findKits(t.path("GDB"), q, [&](const kitconfig::FoundKit&) { ++seen; }, {}, [&] { return ++asked > 2; });
    QCOMPARE(seen, 2);
}

void FindTest::toolFindsAndFeedsSet()
{
    TempTree t;
    writeGdb(t);
#ifdef _WIN32
    const std::string odd = "Odd";  // no line break in a Windows name
    const std::string shownOdd = "Odd";
#else
    const std::string odd = "Line\nBreak";
    const std::string shownOdd = "Line\\nBreak";
#endif
    t.write(QString::fromStdString("GDB/uni/" + odd + "/p1/config.txt"), "collar = 5\r\n");
    const std::string gdb = t.path("GDB");
    // Replaces only on Windows. Elsewhere a backslash is part of the output, as in the escaped
    // `\n` of the odd name, and must stay.
    const auto slashes = [](std::string s) {
#ifdef _WIN32
        std::replace(s.begin(), s.end(), '\\', '/');  // the system's separators
#endif
        return s;
    };
    // On lines: each path escaped, so a name with a new line stays one line.
    ToolRun r = tool({"find", gdb, "collar=5"});
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromStdString(slashes(r.out)),
             QString::fromStdString(slashes(gdb) + "/uni/Atlético Río/p1\n" + slashes(gdb) + "/uni/Harbour Athletic/p1\n" + slashes(gdb) +
                                    "/uni/" + shownOdd + "/p1\n"));
    // With -0: the bytes as they are, for set -0.
    r = tool({"find", "-0", gdb, "collar=5"});
    QCOMPARE(r.status, 0);
    // Three kits give three NUL bytes, so each path is ended by one, the last included.
    QCOMPARE(std::count(r.out.begin(), r.out.end(), '\0'), 3);
    QVERIFY(slashes(r.out).find(slashes(gdb) + "/uni/" + odd + "/p1") != std::string::npos);
    QProcess set;
    set.start(KITS_TOOL, {"set", "-0", "-q", "collar=6", "--", "-"});
    set.write(QByteArray::fromStdString(r.out));
    // Closing the channel gives the child its end of input. Without it, a command that reads the
    // list to the end would wait until the timeout.
    set.closeWriteChannel();
    QVERIFY(set.waitForFinished(60000));
    QVERIFY2(set.exitCode() == 0, set.readAllStandardError().constData());
    QCOMPARE(t.read(QString::fromStdString("GDB/uni/" + odd + "/p1/config.txt")), QByteArray("collar = 6\r\n"));
    QVERIFY(t.read("GDB/uni/Harbour Athletic/p1/config.txt").startsWith("collar = 6\r\n"));
    // show and export read the same list with -0: every kit, the odd name whole.
    for (const char* command : {"show", "export"}) {
        QProcess reader;
        reader.start(KITS_TOOL, {command, "-0", "-q", "-"});
        // `r.out` still holds the list from `find -0`; the paths remain valid although the files
        // now say collar 6. Keep this loop ahead of the next `find`, which overwrites `r`.
        reader.write(QByteArray::fromStdString(r.out));
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(60000));
        const QByteArray out = reader.readAllStandardOutput();
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        // A line (show) or a record's cell (export) of collar 6 for each kit.
        QCOMPARE(out.count(command == std::string("show") ? "\ncollar = 6\n" : ",6,"), 3);
    }
    // This kit had collar 7 and was not in the list, so its file must be unchanged to the byte.
    QCOMPARE(t.read("GDB/uni/Harbour Athletic/g1/config.txt"), QByteArray("collar = 7\r\nsleeve.left.long.y = 3\r\n"));
    // Nothing left to find: status 1, nothing printed.
    r = tool({"find", gdb, "collar=5"});
    // Status 1 means a sound query without a match; the refusals tested below give 2.
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.empty());
}

// In these rows "@" stands for the tree's path, which isn't known yet: each run makes its own tree
// and puts the path in.
void FindTest::toolRefusesWhatItCannotDo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("no path") << QStringList{"find"} << 2 << "no PATH given (see 'loomwright-kits find --help')";
    QTest::newRow("path missing") << QStringList{"find", "@/nowhere"} << 2 << "nowhere";
    QTest::newRow("bad term") << QStringList{"find", "@", "collar=99"} << 2 << "collar: '99' is not allowed";
    // The test looks for this row by its name to add the oversized file, so rename both together.
    // The kit p2 matches the term, yet the status is still 2 because of the file that can't be
    // read.
    QTest::newRow("unreadable config.txt") << QStringList{"find", "@", "missing:collar"} << 2 << "config.txt";
}

void FindTest::toolRefusesWhatItCannotDo()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    TempTree t;
    writeGdb(t);
    if (QString(QTest::currentDataTag()) == "unreadable config.txt") {
        // A config.txt over the size any kit's file has: never read.
        t.write("GDB/uni/Odd/p1/config.txt", QByteArray(2 << 20, 'x'));
    }
    std::vector<std::string> a;
    for (QString s : args) a.push_back(s.replace("@", t.qpath("GDB")).toStdString());
    const ToolRun r = tool(a);
    QCOMPARE(r.status, status);
    QVERIFY2(QString::fromStdString(r.err).contains(said), r.err.c_str());
    // A kit whose file cannot be read matches no term that reads it.
    QVERIFY2(r.out.find("Odd") == std::string::npos, r.out.c_str());
}

// Goes through the command table, so a newly added command is covered without an edit here. With
// `--help` no command needs a path, and quiet must not silence the help itself.
void FindTest::everyCommandTakesQuiet()
{
    // After the command's name or before it: the same, for every command.
    for (const cli::CommandSpec& c : cli::commandTable()) {
        const std::string name(c.name);
        for (const std::vector<std::string>& args : {std::vector<std::string>{name, "-q", "--help"}, {"-q", name, "--help"},
                                                     {"--quiet", name, "--quiet", "--help"}}) {
            const ToolRun r = tool(args);
            QVERIFY2(r.status == 0 && r.err.empty(), (name + ": " + r.err).c_str());
            QVERIFY2(r.out.find("Usage: loomwright-kits " + name) == 0, r.out.c_str());
        }
    }
    // The summary of check is on standard error: standard output is data.
    TempTree t;
    writeGdb(t);
    const ToolRun r = tool({"-q", "check", t.path("GDB")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.find("check: ") == std::string::npos);
    // Four kits but three files, because p2 has no config.txt; the empty Notes folder counts as
    // neither. The summary is expected even with `-q`.
    QVERIFY2(r.err.find("check: 4 kits, 3 files,") != std::string::npos, r.err.c_str());
}

// Defines `main` for this test program. The moc output is included after it because a class with
// Q_OBJECT declared in a .cpp file needs its generated code compiled here, once the class is
// known.
QTEST_MAIN(FindTest)
#include "test_find.moc"
