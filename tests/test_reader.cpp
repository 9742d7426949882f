// Reading config.txt: the field reading, the key lookup with its candidate
// lengths, carry-over between kits and the folder selection outcomes.

#include <QtTest>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "kitconfig/fieldreader.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/platform.h"
#include "kitconfig/reader.h"
#include "tests/testutil.h"

using namespace kitconfig;

// Checks how the text of a config.txt becomes field values, from raw bytes up to the choice of a
// folder. loadConfigBytes cuts the bytes into fields and joins them into a buffer, applyConfigText
// looks the keys up in that buffer, and selectKitFolder gives the same result for a folder on
// disk. QtTest calls a slot named X_data first, then runs X once for each row it added. Tests that
// pass one MemoryKit and one KitReaderState to several selections see what is carried from kit to
// kit. The splitting of a Windows command line is tested here too.
class ReaderTest : public QObject {
    Q_OBJECT
private slots:
    void commandLineSplit_data();
    void commandLineSplit();
    void fieldReading_data();
    void fieldReading();
    void keyTableShape();
    void singleKey_data();
    void singleKey();
    void tightBeforeAndAfterTightness();
    void firstOccurrenceCounts();
    void colourShorterThanSix_data();
    void colourShorterThanSix();
    void bufferKeepsHeaderAndLines();
    void emptyFileKeepsOlderBuffer();
    void carryOverBetweenKits();
    void folderOutcomes_data();
    void folderOutcomes();
    void listingSkipsFoldersAndHiddenFiles();
    void unreadableConfigCountsAsMissing();
    void specialConfigFilesNeverBlock_data();
    void specialConfigFilesNeverBlock();
    void textFilesUpToTheBoundAreRead();
    void longInputReadsInOnePass();
};

void ReaderTest::fieldReading_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("fields");  // fields joined by '|'
    QTest::newRow("crlf lines") << QByteArray("a\r\nb\r\n") << QByteArray("a|b");
    QTest::newRow("lf lines read like crlf") << QByteArray("a\nb\n") << QByteArray("a|b");
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QByteArray("a|b");
    // The blank after the comma goes as well: it leads the second field, so the result is "5" and
    // not " 5".
    QTest::newRow("comma splits") << QByteArray("name.y = 4, 5\r\n") << QByteArray("name.y = 4|5");
    QTest::newRow("leading blanks skipped") << QByteArray("   x\r\n\t y\r\n") << QByteArray("x|y");
    QTest::newRow("trailing blanks kept") << QByteArray("x  \r\n") << QByteArray("x  ");
    QTest::newRow("empty line is a field") << QByteArray("a\r\n\r\nb\r\n") << QByteArray("a||b");
    QTest::newRow("quoted keeps commas") << QByteArray("\"a,b\"\r\nc\r\n") << QByteArray("a,b|c");
    // Once the quote has closed, the rest up to the next separator belongs to no field, so "xyz"
    // vanishes and the comma still starts "b".
    QTest::newRow("text after closing quote dropped") << QByteArray("\"a\"xyz,b\r\n") << QByteArray("a|b");
    // Inside quotes a line end is plain text. The first field therefore holds CR and LF itself,
    // and the CRLF after the closing quote is what ends it.
    QTest::newRow("quote spans lines") << QByteArray("\"a\r\nb\"\r\nc") << QByteArray("a\r\nb|c");
    QTest::newRow("unterminated quote runs to end") << QByteArray("\"abc") << QByteArray("abc");
    QTest::newRow("quote inside unquoted field kept") << QByteArray("a\"b\r\n") << QByteArray("a\"b");
    QTest::newRow("empty file has no field") << QByteArray("") << QByteArray();
    QTest::newRow("lone line end") << QByteArray("\r\n") << QByteArray("");
    QTest::newRow("8-bit bytes kept") << QByteArray("\xe9\xff\x01\r\n") << QByteArray("\xe9\xff\x01");
    // The length is given because a QByteArray made from a bare C string would stop at the NUL and
    // hold just "a".
    QTest::newRow("nul bytes kept") << QByteArray("a\0b\r\n", 5) << QByteArray("a\0b", 3);
    // Fields longer than the eight bytes scanned at a time.
    QTest::newRow("long field then crlf") << QByteArray("abcdefg\r\nh\r\n") << QByteArray("abcdefg|h");
    // The first CR is byte 7, the last of the first eight; the second is byte 16, just after the
    // next eight. Both edges of a block are met, and a CR with no LF still ends a field.
    QTest::newRow("long fields with cr alone") << QByteArray("abcdefg\rhijklmno\r") << QByteArray("abcdefg|hijklmno");
    QTest::newRow("long fields with lf alone") << QByteArray("abcdefghij\nklmnopqrstu\n") << QByteArray("abcdefghij|klmnopqrstu");
    // The comma is byte 9, so the first eight bytes hold no separator and the scan has to go on
    // into the bytes after them.
    QTest::newRow("comma after eight bytes") << QByteArray("abcdefghi,j") << QByteArray("abcdefghi|j");
}

// Reads fields until atEnd() and joins them with '|', so a row can state its whole result as one
// byte array. An empty field shows as nothing between two bars: "a||b" is three fields.
void ReaderTest::fieldReading()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, fields);
    // The view is built from pointer and size, which carries NUL bytes through. It borrows the
    // bytes of input, which must outlive the reader.
    FieldReader r(std::string_view(input.constData(), static_cast<size_t>(input.size())));
    QByteArray joined;
    bool first = true;
    int count = 0;
    while (!r.atEnd()) {
        std::string_view f = r.next();
        if (!first) joined.append('|');
        joined.append(f.data(), static_cast<qsizetype>(f.size()));
        first = false;
        // No row has anywhere near 100 fields. The bound turns a reader that stops advancing into
        // a failure instead of an endless loop.
        QVERIFY(++count < 100);
    }
    QCOMPARE(joined, fields);
    // The joined text is empty both for no field and for one empty field, so the count is what
    // shows that an empty input gives none.
    if (input.isEmpty()) QCOMPARE(count, 0);
}

void ReaderTest::keyTableShape()
{
    // The reader's lookup table: each key's value starts L + 3 after it, and
    // no key but "tight" lies inside another key or placeholder.
    QCOMPARE(keyTable().size(), size_t(37));
    QCOMPARE(kValueKeyCount, size_t(33));
    for (const KeyInfo& a : keyTable()) {
        for (const KeyInfo& b : keyTable()) {
            // Every text contains itself, so comparing an entry with itself would always report a
            // hit.
            if (&a == &b) continue;
            const bool inside = b.key.find(a.key) != std::string_view::npos;
            // The lookup takes the first place where the key's text occurs. A key lying inside
            // another could be found on the wrong line, so a new key that breaks this needs the
            // care "tight" gets in tightBeforeAndAfterTightness.
            QCOMPARE(inside, a.key == "tight" && b.key == "tightness");
            QVERIFY(b.placeholder.find(a.placeholder) == std::string_view::npos);
        }
    }
    // The longest candidate is how many characters are tried first as a value: three here, so that
    // "255" can match before "25" and "2".
    QCOMPARE(findKey("shirt.model")->longestCandidate, 3);
    QCOMPARE(findKey("tight")->longestCandidate, 2);
    QCOMPARE(findKey("collar")->entries().size(), size_t(76));
    QCOMPARE(findKey("short.model")->entries().back(), std::string("10"));
}

// Each row sets a field to "before", reads the file and expects "after". Where the two are equal
// and not empty, the row shows that a value which matches no entry leaves the field alone.
void ReaderTest::singleKey_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");  // field text before the read
    QTest::addColumn<QString>("after");

    QTest::newRow("collar 7") << QByteArray("collar = 7\r\n") << "collar" << "" << "7";
    QTest::newRow("two digits") << QByteArray("short.number.x = 12\r\n") << "short.number.x" << "" << "12";
    // The two characters "16" are no entry of this key, so the shorter candidate "1" is tried and
    // taken. A number out of range is thus shortened, not refused.
    QTest::newRow("16 cut to 1") << QByteArray("short.number.x = 16\r\n") << "short.number.x" << "" << "1";
    // "05" is no entry but "0" is, so the old 3 is replaced by 0 and not by 5.
    QTest::newRow("05 cut to 0") << QByteArray("short.number.x = 05\r\n") << "short.number.x" << "3" << "0";
    QTest::newRow("255") << QByteArray("shirt.model = 255\r\n") << "shirt.model" << "" << "255";
    // "256" fails, then "25" matches; the 6 is ignored.
    QTest::newRow("256 cut to 25") << QByteArray("shirt.model = 256\r\n") << "shirt.model" << "" << "25";
    QTest::newRow("last line no line end") << QByteArray("collar = 3\r\nshirt.model = 9") << "shirt.model" << "" << "9";
    QTest::newRow("front 4") << QByteArray("front.number.y = 4\r\n") << "front.number.y" << "" << "4";
    QTest::newRow("front 11") << QByteArray("front.number.y = 11\r\n") << "front.number.y" << "" << "11";
    QTest::newRow("comma splits value") << QByteArray("name.y = 4, 5\r\n") << "name.y" << "" << "4";
    // Keys are compared with their case, so "sleeve.Left.Short.x" is not this key and the 7 stays.
    QTest::newRow("capital key not read") << QByteArray("sleeve.Left.Short.x = 3\r\n") << "sleeve.left.short.x" << "7" << "7";
    QTest::newRow("tight 2 not an entry") << QByteArray("tight = 2\r\n") << "tight" << "1" << "1";
    QTest::newRow("minus sign") << QByteArray("collar = -3\r\n") << "collar" << "5" << "5";
    QTest::newRow("letter") << QByteArray("collar = x\r\n") << "collar" << "5" << "5";
    // The value would start at the CR that ends the line. No entry begins with it, and the 2 on
    // the next line is not reached.
    QTest::newRow("empty value") << QByteArray("collar = \r\nname.y = 2\r\n") << "collar" << "5" << "5";
    // The value is looked for at key length plus 3, here 6 + 3 = 9, but "collar=5" has just 8
    // characters. The 5 at offset 7 is never looked at.
    QTest::newRow("no blanks around =") << QByteArray("collar=5\r\n") << "collar" << "9" << "9";
    // "collar =" is 8 characters long, so the value's place, offset 9, lies beyond the end of the
    // text. The reader must notice this before it takes any characters.
    QTest::newRow("value past end kept") << QByteArray("name.y = 1\r\ncollar =") << "collar" << "9" << "9";
    // With a line after it, offset 9 is the LF of the line end instead of the end of the text; it
    // matches no entry either.
    QTest::newRow("no blanks, more lines") << QByteArray("collar=5\r\nname.y = 1\r\n") << "collar" << "9" << "9";
    QTest::newRow("LF file") << QByteArray("collar = 12\nname.y = 3\n") << "collar" << "" << "12";
    QTest::newRow("LF file one digit") << QByteArray("collar = 1\nname.y = 3\n") << "collar" << "" << "1";
    QTest::newRow("key missing keeps value") << QByteArray("name.y = 3\r\n") << "collar" << "12" << "12";
    QTest::newRow("key at very end kept") << QByteArray("name.y = 3\r\ncollar") << "collar" << "12" << "12";
    QTest::newRow("no blanks, last line") << QByteArray("collar=5") << "collar" << "9" << "9";
    QTest::newRow("colour six") << QByteArray("shirt.color1 = A0B0C0\r\n") << "shirt.color1" << "" << "A0B0C0";
    QTest::newRow("colour case kept") << QByteArray("team.color1 = 00ff00\r\n") << "team.color1" << "" << "00ff00";
    QTest::newRow("colour longer cut") << QByteArray("team.color1 = 00FF0011\r\n") << "team.color1" << "" << "00FF00";
    // The field reader removes the quotes before the lookup, so the key and its value stand in the
    // buffer as on an ordinary line.
    QTest::newRow("quoted value") << QByteArray("\"collar = 7\"\r\n") << "collar" << "" << "7";
}

// Goes through both steps by hand: the bytes are loaded into a buffer, then the buffer is applied
// to fields that already hold a value. No folder is involved, so a failure here lies in the
// reading itself.
void ReaderTest::singleKey()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const KeyInfo* k = findKey(key.toStdString());
    // Stops at a key name the table does not know, before the pointer is used below.
    QVERIFY(k);
    MemoryKit fields;
    // List values and colours are kept by different accessors, so the old value has to be set
    // through the one that fits the key's kind.
    if (k->kind == ValueKind::List) fields.list(*k).setText(before.toStdString());
    else fields.colour(*k).setText(before.toStdString());
    std::string buffer;
    QVERIFY(loadConfigBytes(toView(file), buffer));
    applyConfigText(buffer, fields);
    QCOMPARE(QString::fromStdString(fields.valueText(*k)), after);
}

// "tight" is also the start of "tightness", so the order of the two lines decides what is read for
// it.
void ReaderTest::tightBeforeAndAfterTightness()
{
    MemoryKit fields;
    std::string buffer;
    loadConfigBytes("tight = 1\r\ntightness = 3\r\n", buffer);
    applyConfigText(buffer, fields);
    QCOMPARE(fields.valueText(*findKey("tight")), std::string("1"));
    QCOMPARE(fields.valueText(*findKey("tightness")), std::string("3"));

    MemoryKit other;
    other.list(*findKey("tight")).setText("0");
    // The buffer is used again on purpose: loading replaces its text. Were the text appended, the
    // earlier "tight = 1" would be found first and the 0 below would not survive.
    loadConfigBytes("tightness = 3\r\ntight = 1\r\n", buffer);
    applyConfigText(buffer, other);
    // The first "tight" is the one in "tightness = 3". Its value place is 5 + 3 = 8 characters on,
    // the final "s", which is no entry. The search does not go on to the real line, so the 0
    // stays.
    QCOMPARE(other.valueText(*findKey("tight")), std::string("0"));
    QCOMPARE(other.valueText(*findKey("tightness")), std::string("3"));
}

// The lookup knows no comments: "shirt.model = 3" behind a '#' is the first occurrence and wins
// over the 7 on its own line.
void ReaderTest::firstOccurrenceCounts()
{
    MemoryKit fields;
    std::string buffer;
    loadConfigBytes("# was: shirt.model = 3\r\nshirt.model = 7\r\ncollar = 1\r\ncollar = 2\r\n", buffer);
    applyConfigText(buffer, fields);
    QCOMPARE(fields.valueText(*findKey("shirt.model")), std::string("3"));
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("1"));
}

// Unlike a list value, a colour has no entries to match: whatever stands before the line end is
// taken, up to six characters. An empty value therefore empties the field, where an empty collar
// keeps its old number.
void ReaderTest::colourShorterThanSix_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("colour");
    QTest::newRow("short then next line") << QByteArray("shirt.color1 = F0\r\ncollar = 1\r\n") << QByteArray("F0");
    QTest::newRow("empty value") << QByteArray("shirt.color1 = \r\ncollar = 1\r\n") << QByteArray("");
    QTest::newRow("at end of file") << QByteArray("shirt.color1 = ABC") << QByteArray("ABC");
    QTest::newRow("LF file") << QByteArray("shirt.color1 = 12\ncollar = 1\n") << QByteArray("12");
}

void ReaderTest::colourShorterThanSix()
{
    // A short colour never takes the line end or the next line with it, so a
    // later save cannot write them into the colour's line.
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, colour);
    MemoryKit fields;
    // "OLD" is in none of the rows, so a colour that was not read at all cannot pass for a short
    // or empty one.
    fields.colour(*findKey("shirt.color1")).setText("OLD");
    std::string buffer;
    loadConfigBytes(toView(file), buffer);
    applyConfigText(buffer, fields);
    QCOMPARE(QByteArray::fromStdString(fields.valueText(*findKey("shirt.color1"))), colour);
}

void ReaderTest::bufferKeepsHeaderAndLines()
{
    std::string buffer;
    QVERIFY(loadConfigBytes("a,b\nc", buffer));
    // The buffer is not the file as it stood: the comma and the LF both come out as CRLF, the
    // header goes in front, and no line end is added after the last field.
    QCOMPARE(buffer, std::string(kReaderHeader) + "\r\na\r\nb\r\nc");
}

// An empty file puts nothing in place of the buffer, yet the buffer is still applied. The edit to
// 3 is therefore overwritten by the 12 read from kitA.
void ReaderTest::emptyFileKeepsOlderBuffer()
{
    TempTree tree;
    tree.write("kitA/config.txt", "collar = 12\r\n");
    tree.write("kitB/config.txt", "");
    MemoryKit fields;
    KitReaderState state;
    selectKitFolder(tree.path("kitA"), state, fields);
    fields.list(*findKey("collar")).setText("3");  // an edit, then another kit
    QCOMPARE(selectKitFolder(tree.path("kitB"), state, fields), KitFolderKind::OtherKitFile);
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("12"));
    QVERIFY(state.configBuffer.find("collar = 12") != std::string::npos);
}

// Selecting a kit writes just the keys its file has. Kit b names name.y alone, so collar and the
// colour still show what kit a left.
void ReaderTest::carryOverBetweenKits()
{
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\nname.y = 4\r\nshirt.color1 = 112233\r\n");
    tree.write("a/kit.png", "x");
    tree.write("b/config.txt", "name.y = 7\r\n");
    tree.write("b/kit.png", "x");
    tree.write("c/readme.txt", "x");
    MemoryKit fields;
    KitReaderState state;
    selectKitFolder(tree.path("a"), state, fields);
    selectKitFolder(tree.path("b"), state, fields);
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("12"));
    QCOMPARE(fields.valueText(*findKey("name.y")), std::string("7"));
    QCOMPARE(fields.valueText(*findKey("shirt.color1")), std::string("112233"));

    // A folder with no kit empties the fields; selecting a kit after it reads
    // its own file again.
    QCOMPARE(selectKitFolder(tree.path("c"), state, fields), KitFolderKind::NoKit);
    for (const KeyInfo& k : keyTable())
        if (k.kind != ValueKind::Switch) QVERIFY(fields.valueText(k).empty());
    selectKitFolder(tree.path("b"), state, fields);
    QCOMPARE(fields.valueText(*findKey("name.y")), std::string("7"));
    // Kit b has no collar line, and the 12 from kit a went when the fields were emptied, so
    // nothing is left to carry over.
    QCOMPARE(fields.valueText(*findKey("collar")), std::string(""));
}

// A row lists the names to create in one folder. A trailing '/' makes a folder; a plain name makes
// a file.
void ReaderTest::folderOutcomes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("kind");
    const int pic = int(KitFolderKind::KitPicture), other = int(KitFolderKind::OtherKitFile),
              none = int(KitFolderKind::NoKit);
    QTest::newRow("config and kit.png") << QStringList{"config.txt", "kit.png"} << pic;
    // A config.txt alone makes the folder a kit, but KitPicture needs the text "kit.png" in the
    // listing.
    QTest::newRow("config only") << QStringList{"config.txt"} << other;
    QTest::newRow("kit.png only") << QStringList{"kit.png"} << pic;
    QTest::newRow("kit.dds") << QStringList{"kit.dds"} << other;
    QTest::newRow("back.png") << QStringList{"back.png"} << other;
    QTest::newRow("nothing") << QStringList{"notes.txt"} << none;
    QTest::newRow("empty folder") << QStringList{} << none;
    QTest::newRow("Kit.png capital") << QStringList{"Kit.png"} << none;
    // The names are searched as text, so "old_kit.png" counts because it contains "kit.png", while
    // "Kit.png" above differs in case and does not.
    QTest::newRow("old_kit.png") << QStringList{"old_kit.png"} << pic;
    QTest::newRow("sub-folder kit.png") << QStringList{"kit.png/"} << none;
    QTest::newRow("hidden .kit.png") << QStringList{".kit.png"} << none;
    // "name@target": a symbolic link; "name|": a FIFO.
    QTest::newRow("kit.png links to a shared picture") << QStringList{"kit.png@../shared.png"} << pic;
    QTest::newRow("kit.png a dangling link") << QStringList{"kit.png@../gone.png"} << none;
    QTest::newRow("kit.png a FIFO") << QStringList{"kit.png|"} << none;
    // The FIFO is not what makes this a kit; kit.dds does. The row shows that the selection gets
    // past a config.txt that would block on opening.
    QTest::newRow("config.txt a FIFO") << QStringList{"config.txt|", "kit.dds"} << other;
}

void ReaderTest::folderOutcomes()
{
    QFETCH(QStringList, files);
    QFETCH(int, kind);
    TempTree tree;
    tree.mkdir("k");
    // Stands beside the folder "k", where the target "../shared.png" leads. "../gone.png" is never
    // made, which leaves that link dangling.
    tree.write("shared.png", "x");
    for (const QString& f : files) {
        if (f.endsWith('/')) tree.mkdir("k/" + f.chopped(1));
        else if (f.endsWith('|')) QVERIFY_FIFO(tree.path("k/" + f.chopped(1)).c_str());
        else if (f.contains('@')) QVERIFY_SYMLINK(f.section('@', 1).toLocal8Bit().constData(), tree.path("k/" + f.section('@', 0, 0)).c_str());
        else tree.write("k/" + f, "collar = 4\r\n");
    }
    MemoryKit fields;
    KitReaderState state;
    // Opening a FIFO to read can wait for ever for a writer, so the call runs under a time limit.
    // A failing QCOMPARE returns from the lambda, not from the test, but is still recorded as a
    // failure.
    QVERIFY(finishesWithin(10, [&] { QCOMPARE(int(selectKitFolder(tree.path("k"), state, fields)), kind); }));
}

void ReaderTest::listingSkipsFoldersAndHiddenFiles()
{
    TempTree tree;
    tree.write("k/a.txt", "");
    tree.write("k/.hidden", "");
    tree.mkdir("k/sub");
    QCOMPARE(listKitFolder(tree.path("k")), std::string("a.txt"));
    QCOMPARE(listKitFolder(tree.path("missing")), std::string());

    // Names are joined with no separator, so two names can form a kit name.
    tree.write("j/myconfig", "");
    tree.write("j/.txtfile", "");
    tree.write("j/config", "");
    tree.write("j/.txt", "");
    tree.write("j/zz.txt.png", "");
    const std::string listing = listKitFolder(tree.path("j"));
    // The length is compared because a folder's order is not fixed. The three visible names give 8
    // + 6 + 10 = 24 characters; the two hidden ones would add 12.
    QCOMPARE(listing.size(), std::string("myconfigconfigzz.txt.png").size());
}

// Shows that being a kit and having a readable config.txt are separate questions. "oldconfig.txt"
// contains the name and makes folder b a kit, but its 5 is not read, so the 12 from folder a
// stays.
void ReaderTest::unreadableConfigCountsAsMissing()
{
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\n");
    tree.write("b/oldconfig.txt", "collar = 5\r\n");
    tree.mkdir("c/config.txt");
    tree.write("c/kit.dds", "");
    MemoryKit fields;
    KitReaderState state;
    selectKitFolder(tree.path("a"), state, fields);
    QCOMPARE(selectKitFolder(tree.path("b"), state, fields), KitFolderKind::OtherKitFile);
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("12"));
    QCOMPARE(selectKitFolder(tree.path("c"), state, fields), KitFolderKind::OtherKitFile);
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("12"));
}

// Each row names what to put at config.txt and the cause the reading must report. A folder there
// reports no cause.
void ReaderTest::specialConfigFilesNeverBlock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fifo") << "fifo" << "not a regular file";
    QTest::newRow("link to a fifo") << "fifolink" << "not a regular file";
    QTest::newRow("link to a device") << "device" << "not a regular file";
    QTest::newRow("dangling link") << "dangling" << "broken symbolic link";
    QTest::newRow("a folder") << "folder" << "";
    QTest::newRow("one byte over 1 MiB") << "over" << "too large (more than 1024 KiB)";
    QTest::newRow("sparse 2 GB") << "sparse" << "too large (more than 1024 KiB)";
}

void ReaderTest::specialConfigFilesNeverBlock()
{
    // Whatever stands at config.txt, selecting the folder returns at once;
    // what is no readable regular file of at most 1 MiB is as if the folder
    // had no config.txt: the buffer and the fields keep what they held.
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    TempTree tree;
    tree.write("a/config.txt", "collar = 12\r\n");
    // The name contains "config.txt", so the listing holds that text even where the real
    // config.txt is skipped, as a folder is. Its 3 must never reach the fields.
    tree.write("b/oldconfig.txt", "collar = 3\r\n");
    tree.write("b/kit.png", "x");
    const std::string config = tree.path("b/config.txt");
    if (kind == "fifo") QVERIFY_FIFO(config.c_str());
    if (kind == "fifolink") {
        QVERIFY_FIFO(tree.path("pipe").c_str());
        QVERIFY_SYMLINK(tree.path("pipe").c_str(), config.c_str());
    }
    // This device gives zero bytes without end, so a reader that went on to the end of the file
    // would never return.
    if (kind == "device") QVERIFY_SYMLINK("/dev/zero", config.c_str());
    if (kind == "dangling") QVERIFY_SYMLINK("nothing", config.c_str());
    if (kind == "folder") tree.mkdir("b/config.txt");
    // The setting takes 12 bytes with its CRLF, and 12 + 1048576 - 11 = 1048577, one more than 1
    // MiB. The setting comes first, so a reader that took just the start of the file would show 5.
    if (kind == "over") tree.write("b/config.txt", "collar = 5\r\n" + QByteArray((1 << 20) - 11, 'x'));
    if (kind == "sparse") {
        QFile f(tree.qpath("b/config.txt"));
        // Resizing gives the file its length without writing the bytes. The qint64 is needed: 2 <<
        // 30 does not fit in a 32-bit int.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30));
    }
    MemoryKit fields;
    KitReaderState state;
    selectKitFolder(tree.path("a"), state, fields);
    // Taken after folder a and before folder b, so the comparison below shows that the failed
    // reading left the buffer as it was.
    const std::string before = state.configBuffer;
    QVERIFY(finishesWithin(10, [&] { selectKitFolder(tree.path("b"), state, fields); }));
    QCOMPARE(state.configReading.cause, problem.toStdString());
    QCOMPARE(state.configBuffer, before);
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("12"));
}

void ReaderTest::textFilesUpToTheBoundAreRead()
{
    // Exactly 1 MiB is read; the setting at its very end is found.
    TempTree tree;
    QByteArray bytes(1 << 20, 'q');
    // The CRLF and "collar = 7" are 2 + 10 = 12 bytes and replace the last 12, so the size stays
    // exactly 1 MiB.
    bytes.replace(bytes.size() - 12, 12, "\r\ncollar = 7");
    tree.write("k/config.txt", bytes);
    MemoryKit fields;
    KitReaderState state;
    selectKitFolder(tree.path("k"), state, fields);
    QVERIFY(state.configReading);
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("7"));
}

void ReaderTest::longInputReadsInOnePass()
{
    // The in-memory reader on 50 MB of one long line with NUL bytes and
    // 8-bit bytes, a setting at its very end: read whole, the setting found.
    std::string big(50u << 20, '\0');
    // A fixed seed gives the same bytes on every run. The product wraps at 32 bits, which is well
    // defined for an unsigned type.
    uint32_t x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the lowest bits of such a generator repeat after a few
        // steps.
        c = static_cast<char>((x >> 16) & 0xff);
        // Separators and quotes are replaced so that the 50 MB stay one field. A quote at the
        // start would also swallow the setting at the end.
        if (c == '\r' || c == '\n' || c == ',' || c == '"') c = 'q';
    }
    big += "\r\ncollar = 42";
    MemoryKit fields;
    std::string buffer;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(loadConfigBytes(big, buffer));
    applyConfigText(buffer, fields);
    // The time is printed for whoever reads the log; no limit is checked, so a slow machine does
    // not fail the test.
    qInfo("50 MB read in memory in %lld ms", timer.elapsed());
    QCOMPARE(fields.valueText(*findKey("collar")), std::string("42"));
}

void ReaderTest::commandLineSplit_data()
{
    // A Windows command line and its arguments after the program's name,
    // each "|"-separated, a quoted one marked with a leading '~'.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("args");
    QTest::newRow("plain") << QByteArray("kits.exe check  a\tb") << QByteArray("check|a|b");
    QTest::newRow("quoted blanks") << QByteArray("kits.exe \"Riverside FC\" x") << QByteArray("~Riverside FC|x");
    // Backslashes are special just before a quote. Those in "a\\b" stay two, and those in the
    // program's path are kept too.
    QTest::newRow("program name keeps its backslashes") << QByteArray("\"C:\\Program Files\\k.exe\" a\\\\b") << QByteArray("a\\\\b");
    QTest::newRow("quoted path ending in a backslash") << QByteArray("k.exe check \"C:\\GDB\\\"") << QByteArray("check|~C:\\GDB\\");
    QTest::newRow("two quoted folders ending in a backslash")
        << QByteArray("k.exe set --dry-run collar=4 -- \"GDB\\uni\\Riverside FC\\\" \"GDB\\uni\\Old Town\\\"")
        << QByteArray("set|--dry-run|collar=4|--|~GDB\\uni\\Riverside FC\\|~GDB\\uni\\Old Town\\");
    // A backslash and quote followed by a blank end the argument and the backslash is kept, so a
    // folder typed with its final backslash does not swallow the next term.
    QTest::newRow("quoted folder before a term") << QByteArray("k.exe find \"GDB\\uni\\\" harbour") << QByteArray("find|~GDB\\uni\\|harbour");
    QTest::newRow("quoted folder before a tab") << QByteArray("k.exe \"a b\\\"\tc") << QByteArray("~a b\\|c");
    // Of the three backslashes before the quote, the first two make one and the third stays as the
    // folder's ending, which gives two. The pair at the front is not before a quote and is
    // unchanged.
    QTest::newRow("three backslashes end a folder") << QByteArray("k.exe \"\\\\srv\\\\\\\" x") << QByteArray("~\\\\srv\\\\|x");
    QTest::newRow("doubled backslash before the quote") << QByteArray("k.exe \"C:\\GDB\\\\\" x") << QByteArray("~C:\\GDB\\|x");
    // The same backslash and quote, but a letter follows instead of a blank or the end, so here it
    // is a quote within the argument.
    QTest::newRow("escaped quote inside quotes goes on") << QByteArray("k.exe \"a\\\"b\" c") << QByteArray("~a\"b|c");
    QTest::newRow("unquoted backslash and quote stays a quote") << QByteArray("k.exe a\\\" b") << QByteArray("a\"|b");
    // Two backslashes become one and the quote is a real one. It opens in the middle of the
    // argument, which still marks the whole of it as quoted.
    QTest::newRow("even backslashes before a quote") << QByteArray("k.exe a\\\\\"b c\"") << QByteArray("~a\\b c");
    // Three backslashes give one backslash and a literal quote, so nothing is opened and the
    // argument has no mark.
    QTest::newRow("odd backslashes before a quote") << QByteArray("k.exe a\\\\\\\"b") << QByteArray("a\\\"b");
    QTest::newRow("doubled quote inside quotes") << QByteArray("k.exe \"a\"\"b\" c") << QByteArray("~a\"b|c");
    QTest::newRow("empty quoted argument") << QByteArray("k.exe \"\" x") << QByteArray("~|x");
    // The split does not expand '*'. The quoted mark is what lets the caller tell Atl*, a pattern,
    // from "B*", which was typed in quotes.
    QTest::newRow("wildcard left to the caller") << QByteArray("k.exe Atl* \"B*\"") << QByteArray("Atl*|~B*");
}

void ReaderTest::commandLineSplit()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, args);
    const auto split = kitconfig::os::splitCommandLine(line.toStdString());
    QByteArrayList got;
    // Starts at 1 because entry 0 is the program's name. The '~' goes in front of the text, so an
    // empty quoted argument still shows as "~".
    for (std::size_t i = 1; i < split.size(); ++i) got << (split[i].quoted ? "~" : "") + QByteArray::fromStdString(split[i].text);
    QCOMPARE(got.join('|'), args);
}

// This main creates no application object, so tests added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(ReaderTest)
#include "test_reader.moc"
