// Editing a kit's file in place: only the changed keys' lines differ, the
// new reading is the old one with the changed keys replaced, and a kit that
// cannot be edited so is written from the template with the reason. Also
// the undo of a run over a file changed since.

#include <QtTest>

#include <random>

#include "kitconfig/check.h"
#include "kitconfig/edit.h"
#include "kitconfig/history.h"
#include "kitconfig/platform.h"
#include "kitconfig/reader.h"
#include "kitconfig/transaction.h"
#include "kitconfig/writer.h"

using namespace kitconfig;

namespace {

// qFatal() ends the run here, since QVERIFY returns without a value and so fits only functions
// that return void. The path is joined at compile time from the macro's string literal.
std::string shippedTemplate()
{
    std::string bytes;
    if (!readTemplate(LOOMWRIGHT_SOURCE_DIR "/Temp/config.txt", bytes)) qFatal("no template");
    return bytes;
}

// "collar=5 tightness=3" as the values to give.
std::vector<KeyValue> valuesOf(const QString& text)
{
    // Pairs are split at blanks and then at '=', so a value may hold neither. "collar=5
    // tightness=3" gives two entries, each with the pointer from findKey() and the value as text;
    // an unknown key ends the run.
    std::vector<KeyValue> values;
    for (const QString& a : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList kv = a.split(u'=');
        const KeyInfo* key = findKey(kv[0].toStdString());
        if (!key) qFatal("no key %s", qPrintable(kv[0]));
        values.push_back({key, kv[1].toStdString()});
    }
    return values;
}

std::optional<std::string> fileOf(const QByteArray& bytes)
{
    if (bytes == "<none>") return std::nullopt;
    return bytes.toStdString();
}

// A random config.txt of the kinds modders keep: comments (some naming a
// key), unknown keys, blank lines, odd spacing, comments behind values,
// doubled and missing keys, LF, CR LF or both, the last line with or
// without its line end.
std::string randomFile(std::mt19937& rng)
{
    // Draws evenly from 0 to n - 1, so pick(8) == 0 is true one time in eight. n must be at least
    // 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const auto& table = keyTable();
    // Mostly plain values, with some odd ones mixed in: a list value is 99 one time in eight, a
    // colour has three digits one time in ten, and a switch is 2 one time in six.
    auto value = [&](const KeyInfo& key) -> std::string {
        switch (key.kind) {
        case ValueKind::List: return pick(8) == 0 ? "99" : std::to_string(pick(key.listMax + 1));
        case ValueKind::Colour: {
            static const char* hex = "0123456789abcdefABCDEF";
            std::string c;
            const int n = pick(10) == 0 ? 3 : 6;
            for (int i = 0; i < n; ++i) c.push_back(hex[pick(22)]);
            return c;
        }
        case ValueKind::Switch: return pick(6) == 0 ? "2" : std::to_string(pick(2));
        }
        return {};
    };
    // One style for the whole file: 0 gives LF, 1 gives CR LF, and 2 draws anew for each line and
    // so mixes them.
    const int style = pick(3);
    std::string text;
    const int lines = pick(30);
    for (int i = 0; i < lines; ++i) {
        const KeyInfo& key = table[std::size_t(pick(int(table.size())))];
        // Six kinds of line get one chance in ten each; the default, a plain "key = value", gets
        // the remaining four.
        switch (pick(10)) {
        case 0: text += "# kit notes"; break;
        case 1: text += "# " + std::string(key.key) + " as the club wants it"; break;
        case 2: text += "unknown.key = " + value(key); break;
        case 3: text += ""; break;
        case 4: text += std::string(key.key) + "=" + value(key); break;
        case 5: text += "  " + std::string(key.key) + "  =  " + value(key) + "   # home"; break;
        default: text += std::string(key.key) + " = " + value(key); break;
        }
        if (i + 1 < lines || pick(4) != 0) text += style == 0 ? "\n" : style == 1 ? "\r\n" : pick(2) ? "\n" : "\r\n";
    }
    return text;
}

// Draws one to four changes. A key drawn twice is skipped rather than given two values, so the
// list holds at least one key and none of them twice. Unlike in randomFile(), there are no odd
// values: lists stay within listMax, switches are 0 or 1, colours have six digits.
std::vector<KeyValue> randomChanges(std::mt19937& rng)
{
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    std::vector<KeyValue> values;
    const int n = 1 + pick(4);
    for (int i = 0; i < n; ++i) {
        const KeyInfo& key = keyTable()[std::size_t(pick(int(kKeyCount)))];
        if (std::any_of(values.begin(), values.end(), [&](const KeyValue& v) { return v.key == &key; })) continue;
        std::string v;
        if (key.kind == ValueKind::List) v = std::to_string(pick(key.listMax + 1));
        else if (key.kind == ValueKind::Switch) v = std::to_string(pick(2));
        else {
            static const char* hex = "0123456789ABCDEF";
            for (int k = 0; k < 6; ++k) v.push_back(hex[pick(16)]);
        }
        values.push_back({&key, v});
    }
    return values;
}

// The line's key: its first word before blanks and '='.
std::string keyOfLine(std::string_view line)
{
    // The changed lines carry a leading '-' or '+', skipped here along with blanks: "-collar = 3"
    // yields "collar". A changed "# kit notes" would yield "#" and so fail the check in
    // onlyChangedLinesDiffer().
    std::size_t a = line.find_first_not_of(" \t-+");
    if (a == std::string_view::npos) return {};
    std::size_t b = a;
    while (b < line.size() && line[b] != ' ' && line[b] != '\t' && line[b] != '=') ++b;
    return std::string(line.substr(a, b - a));
}

}  // namespace

// QtTest runs the private slots as tests; a slot ending in _data only fills the rows for the slot
// of the same name without that ending. The random test checks general rules over many files, the
// rows pin down exact bytes for single cases.
class EditTest : public QObject {
    Q_OBJECT
private slots:
    void onlyChangedLinesDiffer();
    void editInPlace_data();
    void editInPlace();
    void rewriteIsTheTemplatesWholeForm();
    void restoreKeepsLaterChanges_data();
    void restoreKeepsLaterChanges();
};

void EditTest::onlyChangedLinesDiffer()
{
    // Generated files and random changes: the new reading is the old one
    // with the changed keys replaced, and every line that differs is a line
    // of a changed key. A kit written from the template says why.
    const std::string tmpl = shippedTemplate();
    // A fixed seed repeats the same files and changes on each run, so that a failing trial can be
    // found again.
    std::mt19937 rng(20261214);
    int inPlace = 0, fromTemplate = 0, unchanged = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string old = randomFile(rng);
        const std::vector<KeyValue> values = randomChanges(rng);
        const EditedConfig e = editConfig(tmpl, old, values);
        // The expected reading is built without editConfig(): the old file is read and the values
        // asked for are laid over it.
        Reading expected = readingOf(old);
        for (const KeyValue& kv : values) expected[keyIndex(*kv.key)] = kv.value;
        // Percent-encoding turns CR and LF into %0D and %0A, so a failure message shows the file's
        // line ends on one line, while blanks, '#', '=' and '.' stay readable.
        const QByteArray shown = QByteArray::fromStdString(old).toPercentEncoding(" #=.");
        if (e.form == EditForm::FromTemplate) {
            ++fromTemplate;
            QVERIFY2(!e.why.empty(), shown.constData());
            // What the template form reads: every value asked for.
            const Reading r = readingOf(e.text);
            for (const KeyValue& kv : values) QCOMPARE(r[keyIndex(*kv.key)], kv.value);
            continue;
        }
        // Holds for both remaining forms. For Unchanged, together with the equal text below, it
        // shows that the file already held the requested values.
        QVERIFY2(readingOf(e.text) == expected, shown.constData());
        if (e.form == EditForm::Unchanged) {
            ++unchanged;
            QCOMPARE(e.text, old);
            continue;
        }
        ++inPlace;
        QVERIFY2(e.why.empty(), shown.constData());
        std::vector<std::string> changedKeys;
        for (const KeyValue& kv : values) changedKeys.emplace_back(kv.key->key);
        std::size_t removed = 0, added = 0;
        // Each line reported as changed must belong to a requested key, which catches a touched
        // comment, blank line or foreign key as well.
        for (const std::string& line : history::changedLines(old, e.text)) {
            const std::string key = keyOfLine(line);
            QVERIFY2(std::find(changedKeys.begin(), changedKeys.end(), key) != changedKeys.end(),
                     qPrintable(QString::fromStdString(line) + " in " + QString::fromLatin1(shown)));
            (line[0] == '-' ? removed : added) += 1;
        }
        // A replaced value costs one line removed and one added, a new key one line added. Two
        // changed keys therefore allow at most two of each.
        QVERIFY(removed <= values.size() && added <= values.size());
        // Line ends of the old lines stay: as many CR and LF bytes as
        // before, plus those of the lines added.
        QVERIFY(std::count(e.text.begin(), e.text.end(), '\n') >= std::count(old.begin(), old.end(), '\n'));
    }
    qInfo("%d in place, %d unchanged, %d from the template", inPlace, unchanged, fromTemplate);
    // The generator makes files mostly fit for an edit in place; a test
    // that fell back nearly always would test little.
    QVERIFY(inPlace > fromTemplate * 2);
    QVERIFY(fromTemplate > 0);
}

void EditTest::editInPlace_data()
{
    QTest::addColumn<QByteArray>("old");  // "<none>": no config.txt
    QTest::addColumn<QString>("values");
    QTest::addColumn<QByteArray>("expected");  // empty: written from the template
    QTest::addColumn<int>("form");

    const int same = int(EditForm::Unchanged), inPlace = int(EditForm::InPlace), whole = int(EditForm::FromTemplate);
    QTest::newRow("value replaced, comment behind it kept")
        << QByteArray("# home\r\ncollar = 12 # red\r\nname.y = 2\r\n") << "collar=5"
        << QByteArray("# home\r\ncollar = 5 # red\r\nname.y = 2\r\n") << inPlace;
    // Both collar and shirt.color1 stand before the new line's place, but it must follow
    // shirt.color1, the nearer one.
    QTest::newRow("missing key after the nearest key before it in the template")
        << QByteArray("shirt.model = 41\ncollar = 3\nshirt.color1 = 1D1D1D\nteam.color1 = 1D1D1D\n") << "tightness=3"
        << QByteArray("shirt.model = 41\ncollar = 3\nshirt.color1 = 1D1D1D\ntightness = 3\nteam.color1 = 1D1D1D\n") << inPlace;
    QTest::newRow("missing key before the nearest key after it")
        << QByteArray("# club\r\nteam.color2 = 111111\r\n") << "shirt.model=3"
        << QByteArray("# club\r\nshirt.model = 3\r\nteam.color2 = 111111\r\n") << inPlace;
    // The file offers no line end to copy, so CR LF is expected, both to close the comment line
    // and after the new one.
    QTest::newRow("no key at all: added at the end after a line end")
        << QByteArray("# only words") << "collar=2" << QByteArray("# only words\r\ncollar = 2\r\n") << inPlace;
    // The missing line end moves on with the end of the file: name.y gains an LF, and the new last
    // line has none.
    QTest::newRow("after the last line, which has no line end")
        << QByteArray("collar = 1\nname.y = 2") << "icon.type=4" << QByteArray("collar = 1\nname.y = 2\nicon.type = 4") << inPlace;
    QTest::newRow("lone CR line ends")
        << QByteArray("collar = 1\rname.y = 2\r") << "tightness=3" << QByteArray("collar = 1\rtightness = 3\rname.y = 2\r") << inPlace;
    QTest::newRow("mixed line ends: the new line takes its neighbour's")
        << QByteArray("# top\nshirt.model = 1\r\n# end\n") << "collar=2" << QByteArray("# top\nshirt.model = 1\r\ncollar = 2\r\n# end\n") << inPlace;
    QTest::newRow("odd spacing mended on the changed line only")
        << QByteArray("collar=5\nname.y=2\n") << "collar=7" << QByteArray("collar = 7\nname.y=2\n") << inPlace;
    QTest::newRow("doubled key: the first line, which is read")
        << QByteArray("collar = 1\r\ncollar = 2\r\n") << "collar=9" << QByteArray("collar = 9\r\ncollar = 2\r\n") << inPlace;
    QTest::newRow("unknown keys and blank lines stay")
        << QByteArray("foo = 1\r\n\r\ncollar = 2\r\n\r\n") << "collar=3" << QByteArray("foo = 1\r\n\r\ncollar = 3\r\n\r\n") << inPlace;
    QTest::newRow("several keys added in the template's order")
        << QByteArray("# new\r\n") << "name.y=4 collar=5 shirt.model=1"
        << QByteArray("# new\r\nshirt.model = 1\r\ncollar = 5\r\nname.y = 4\r\n") << inPlace;
    QTest::newRow("tight goes before tightness")
        << QByteArray("tightness = 5\r\n") << "tight=1" << QByteArray("tight = 1\r\ntightness = 5\r\n") << inPlace;
    QTest::newRow("switch line changed")
        << QByteArray("collar = 1\r\nname.enable = 1\r\n") << "name.enable=0" << QByteArray("collar = 1\r\nname.enable = 0\r\n") << inPlace;
    // Asking for 1 changes nothing here, because a missing name.enable reads as 1. With no file at
    // all, below, the same request does write the line.
    QTest::newRow("a switch the file lacks already reads 1")
        << QByteArray("collar = 1\r\n") << "name.enable=1" << QByteArray("collar = 1\r\n") << same;
    QTest::newRow("the value the file holds")
        << QByteArray("collar = 5\r\n") << "collar=5" << QByteArray("collar = 5\r\n") << same;
    QTest::newRow("no file: only the keys asked for")
        << QByteArray("<none>") << "tightness=3 collar=5 name.enable=1"
        << QByteArray("collar = 5\r\ntightness = 3\r\nname.enable = 1\r\n") << inPlace;
    QTest::newRow("key first inside a comment: from the template")
        << QByteArray("# collar: red\r\ncollar = 5\r\n") << "collar=7" << QByteArray() << whole;
    QTest::newRow("tightness standing before tight: from the template")
        << QByteArray("tightness = 5\r\ntight = 0\r\n") << "tight=1" << QByteArray() << whole;
}

void EditTest::editInPlace()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, values);
    QFETCH(QByteArray, expected);
    QFETCH(int, form);
    const std::string tmpl = shippedTemplate();
    const EditedConfig e = editConfig(tmpl, fileOf(old), valuesOf(values));
    QCOMPARE(int(e.form), form);
    if (form == int(EditForm::FromTemplate)) {
        // The reason names the line check finds, and the kit gets what the
        // template form writes.
        QVERIFY2(e.why.rfind("line 1: ", 0) == 0, e.why.c_str());
        // Builds the reference by another route: the old bytes are read into a kit in memory, and
        // composeWithValues() writes that kit with the new values. If the bytes cannot be loaded,
        // the kit keeps its initial state.
        MemoryKit window;
        std::string buffer;
        if (loadConfigBytes(old.toStdString(), buffer)) applyConfigText(buffer, window);
        QCOMPARE(e.text, composeWithValues(tmpl, old.toStdString(), window, valuesOf(values)));
        return;
    }
    QCOMPARE(QByteArray::fromStdString(e.text), expected);
    QVERIFY(e.why.empty());
}

void EditTest::rewriteIsTheTemplatesWholeForm()
{
    // --rewrite: today's whole form, every key from the template, even where
    // an edit in place would do.
    const std::string tmpl = shippedTemplate();
    const std::string old = "# mine\r\ncollar = 1\r\nname.enable = 0\r\n";
    const EditedConfig e = editConfig(tmpl, old, valuesOf("collar=5"), true);
    QCOMPARE(int(e.form), int(EditForm::FromTemplate));
    // A rewrite that was asked for has no reason to give; only one that editConfig() falls back to
    // does.
    QVERIFY(e.why.empty());
    MemoryKit window;
    std::string buffer;
    QVERIFY(loadConfigBytes(old, buffer));
    applyConfigText(buffer, window);
    QCOMPARE(e.text, composeWithValues(tmpl, old, window, valuesOf("collar=5")));
    // The old value 0 is carried into the template's form, while the file's own comment goes. That
    // comment is what a rewrite loses and an edit in place keeps.
    QVERIFY(e.text.find("\r\nname.enable = 0\r\n") != std::string::npos);
    QVERIFY(e.text.find("# mine") == std::string::npos);
}

void EditTest::restoreKeepsLaterChanges_data()
{
    QTest::addColumn<QByteArray>("before");  // "<none>": the run made the file
    QTest::addColumn<QByteArray>("after");   // what the run wrote
    QTest::addColumn<QByteArray>("now");     // the file since changed
    QTest::addColumn<QByteArray>("expected");  // "<none>": the file goes; "<fail>": not in place

    // The run changed only collar, from 1 to 5, and it still reads 5, so it goes back to 1. name.y
    // went from 2 to 3 after the run and stays 3.
    QTest::newRow("the run's key back, a later change kept")
        << QByteArray("collar = 1\r\nname.y = 2\r\n") << QByteArray("collar = 5\r\nname.y = 2\r\n")
        << QByteArray("# mine\r\ncollar = 5\r\nname.y = 3\r\n") << QByteArray("# mine\r\ncollar = 1\r\nname.y = 3\r\n");
    QTest::newRow("a line the run added goes")
        << QByteArray("collar = 1\r\n") << QByteArray("collar = 1\r\ntightness = 3\r\n")
        << QByteArray("collar = 2\r\ntightness = 3\r\n") << QByteArray("collar = 2\r\n");
    QTest::newRow("the old line back where it stood, comment and all")
        << QByteArray("collar = 1 # red\r\nname.y = 2\r\n") << QByteArray("collar = 5 # red\r\nname.y = 2\r\n")
        << QByteArray("name.y = 2\r\n") << QByteArray("collar = 1 # red\r\nname.y = 2\r\n");
    QTest::newRow("a file the run made keeps what was added since")
        << QByteArray("<none>") << QByteArray("collar = 5\r\n") << QByteArray("collar = 5\r\n# note\r\n") << QByteArray("# note\r\n");
    // Once the run's line is out, only a blank line is left, which does not count as content worth
    // keeping; a comment, as in the row above, keeps the file.
    QTest::newRow("a file the run made, left blank, goes")
        << QByteArray("<none>") << QByteArray("collar = 5\r\n") << QByteArray("collar = 5\r\n\r\n") << QByteArray("<none>");
    QTest::newRow("a key since found first in a comment")
        << QByteArray("collar = 1\r\n") << QByteArray("collar = 5\r\n") << QByteArray("# collar x\r\ncollar = 5\r\n")
        << QByteArray("<fail>");
}

void EditTest::restoreKeepsLaterChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, expected);
    // Two levels of "nothing" can come back: no Restored means that the run cannot be undone in
    // place, while a Restored without text means that the file is to go.
    const std::optional<Restored> r = restoreInPlace(now.toStdString(), fileOf(before), after.toStdString());
    if (expected == "<fail>") {
        QVERIFY(!r);
        return;
    }
    QVERIFY(r);
    if (expected == "<none>") QVERIFY(!r->text);
    else QCOMPARE(QByteArray::fromStdString(r->text.value_or("<no file>")), expected);
}

QTEST_GUILESS_MAIN(EditTest)
#include "test_edit.moc"
