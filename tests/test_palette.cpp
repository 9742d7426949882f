// A kit picture's main colours: the PNG decoder the tool uses against Qt's,
// the palette of pictures made here, and `loomwright-kits colours`.

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QtTest>

#include "kitconfig/palette.h"
#include "kitconfig/png.h"
#include "tests/testutil.h"

namespace {

// Makes PNG pictures in memory, some through Qt's writer and some chunk by chunk, and feeds them
// to the kitconfig decoder and palette code. Decoded pixels are compared with Qt's own reading of
// the same bytes, and damaged files must be refused with a fitting message. The palette is checked
// on striped pictures whose shares are known beforehand, first from Qt's pixels and again from the
// decoder's. The last test runs the colours command on folders and checks its text, its JSON and
// its exit status.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

// Computes the CRC-32 that PNG puts after each chunk, one bit at a time from the low end, with the
// register inverted before and after. The text "123456789" gives CBF43926, a handy check after a
// change.
std::uint32_t crcOf(const QByteArray& data)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(std::uint32_t v)
{
    // The first byte is made a QByteArray so that each + appends; adding plain chars would sum
    // them as integers. A width of 37 becomes 00 00 00 25 in hex.
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray chunk(const char* type, const QByteArray& body)
{
    // The CRC covers the type and the body, while the length counts the body alone. An IEND chunk
    // therefore has length 0 but still a CRC over its four letters.
    const QByteArray typed = QByteArray(type) + body;
    return bigEndian(std::uint32_t(body.size())) + typed + bigEndian(crcOf(typed));
}

// An RGBA picture written by hand, interlaced (Adam7) and with every row's
// filter taken in turn, which Qt's writer never does.
QByteArray interlacedPng(const QImage& image)
{
    // This format stores the bytes as R, G, B, A on any machine, the order PNG uses, so pixels can
    // be copied straight from the scan line.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    // The first column and row of an interlace pass, and the steps to the next ones.
    struct Pass {
        int x0, y0, dx, dy;
    };
    const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    int filter = 0;
    for (const Pass& p : passes) {
        // Starts empty for each pass, because the first row of a pass has no row above it and the
        // filters then count those bytes as 0.
        QByteArray previous;
        for (int y = p.y0; y < h; y += p.dy) {
            QByteArray line;
            for (int x = p.x0; x < w; x += p.dx) line.append(reinterpret_cast<const char*>(rgba.constScanLine(y)) + 4 * x, 4);
            // A pass that has no columns in a narrow picture contributes nothing, not even a
            // filter byte. Skipping before the counter moves also keeps the filters in turn.
            if (line.isEmpty()) continue;
            const int f = filter++ % 5;
            QByteArray out(line.size(), 0);
            for (int i = 0; i < line.size(); ++i) {
                // The neighbours are the unfiltered bytes of the pixel to the left, above, and
                // above left. The distance is 4 since a pixel has four bytes, so red is predicted
                // from red.
                const int a = i >= 4 ? static_cast<unsigned char>(line[i - 4]) : 0, b = previous.isEmpty() ? 0 : static_cast<unsigned char>(previous[i]),
                          c = previous.isEmpty() || i < 4 ? 0 : static_cast<unsigned char>(previous[i - 4]);
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                // Filter 4 picks the neighbour closest to a + b - c, with ties going to a and then
                // b. For a = 10, b = 20, c = 10 the distances are 10, 0 and 10, so b is taken.
                const int predicted = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
                // The difference is stored modulo 256: a byte of 5 with a prediction of 10 is
                // written as 251, and the decoder's addition wraps back to 5.
                out[i] = char(static_cast<unsigned char>(line[i]) - predicted);
            }
            raw.append(char(f)).append(out);
            previous = line;
        }
    }
    QByteArray header = bigEndian(std::uint32_t(w)) + bigEndian(std::uint32_t(h));
    // In order: 8 bits per channel, colour type 6 for RGBA, compression 0, filter method 0, and 1
    // for Adam7 interlacing.
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(1));
    // qCompress puts a four-byte length of its own before the zlib stream; PNG wants the bare
    // stream, so those bytes are dropped.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(raw, 9).mid(4)) + chunk("IEND", {});
}

// A picture of flat colours in known shares: `shares` of the rows, top to
// bottom, over a 100-row picture, then `edge` rows half transparent and
// `clear` rows fully transparent.
QImage stripes(const QList<QPair<QRgb, int>>& shares, int edge = 0, int clear = 0)
{
    int rows = edge + clear;
    for (const auto& s : shares) rows += s.second;
    // The colours are stored without premultiplied alpha, so a half-transparent pixel keeps the
    // exact value it was given.
    QImage image(40, rows, QImage::Format_ARGB32);
    int y = 0;
    for (const auto& [colour, count] : shares)
        for (int k = 0; k < count; ++k, ++y)
            for (int x = 0; x < 40; ++x) image.setPixel(x, y, colour | 0xFF000000u);
    for (int k = 0; k < edge; ++k, ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgba(0x11, 0x22, 0x33, 0x80));
    for (int k = 0; k < clear; ++k, ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, 0);
    return image;
}

std::vector<kitconfig::PaletteColour> paletteOf(const QImage& image)
{
    // The view handed on only points at this image's pixels, so argb has to live until the call
    // returns. Its last member is the row stride counted in pixels, hence the division by the four
    // bytes of one.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return kitconfig::mainColours({reinterpret_cast<const std::uint32_t*>(argb.constBits()), argb.width(), argb.height(),
                                   std::size_t(argb.bytesPerLine() / 4)});
}

QStringList described(const std::vector<kitconfig::PaletteColour>& colours)
{
    QStringList out;
    for (const kitconfig::PaletteColour& c : colours) out << QString::fromStdString(kitconfig::describeColour(c));
    return out;
}

}  // namespace

// As in other Qt Test classes, a _data slot fills the table of rows for the slot whose name it
// extends.
class PaletteTest : public QObject {
    Q_OBJECT
private slots:
    void decodesAsQtDoes_data();
    void decodesAsQtDoes();
    void refusesDamagedPictures_data();
    void refusesDamagedPictures();
    void mainColours_data();
    void mainColours();
    void toolPrintsThePalette();
};

void PaletteTest::decodesAsQtDoes_data()
{
    // Every colour type and depth the standard has, as Qt writes them, and a
    // picture written interlaced by hand: the pixels the tool decodes are the
    // pixels the editor shows.
    QTest::addColumn<QByteArray>("png");
    // Neither side is a multiple of 8, so the interlace passes end in partial blocks. The red,
    // green and alpha values stay within a byte (at most 252, 242 and 255), and each fifth column
    // is fully transparent.
    QImage base(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) base.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) & 0xFF, x % 5 == 0 ? 0 : 255 - y * 3));
    // Converting may lose colour, which doesn't matter here: both decoders are given the same
    // encoded bytes, and base itself is not compared.
    const auto as = [&](QImage::Format f) { return pngOf(base.convertToFormat(f)); };
    QTest::newRow("RGBA, 8 bits") << as(QImage::Format_ARGB32);
    QTest::newRow("RGB, 8 bits") << as(QImage::Format_RGB32);
    QTest::newRow("RGBA, 16 bits") << as(QImage::Format_RGBA64);
    QTest::newRow("grey, 8 bits") << as(QImage::Format_Grayscale8);
    QTest::newRow("grey, 16 bits") << as(QImage::Format_Grayscale16);
    QTest::newRow("one bit") << as(QImage::Format_Mono);
    QImage indexed = base.convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("palette with transparency") << pngOf(indexed);
    QImage four(9, 5, QImage::Format_Indexed8);
    // The middle entry has alpha 100, so transparency must be looked up per palette entry. The
    // pattern (x + y) % 3 uses the three entries in turn.
    four.setColorTable({qRgb(255, 0, 0), qRgba(0, 255, 0, 100), qRgb(0, 0, 255)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) four.setPixel(x, y, uint((x + y) % 3));
    QTest::newRow("palette of three (two bits)") << pngOf(four);
    QTest::newRow("interlaced, every filter") << interlacedPng(base);
    // At 3 by 2 pixels three of the seven passes have no rows or columns in some way that matters:
    // the second starts at column 4, the third at row 4 and the fifth at row 2. The others hold 1,
    // 1, 1 and 3 pixels, six in total.
    QTest::newRow("interlaced, smaller than a pass") << interlacedPng(base.copy(0, 0, 3, 2));
    QTest::newRow("one pixel") << pngOf(base.copy(0, 0, 1, 1));
}

void PaletteTest::decodesAsQtDoes()
{
    QFETCH(QByteArray, png);
    QImage qt;
    QVERIFY(qt.loadFromData(png, "png"));
    // Brings Qt's result to 8 bits per channel, so for the 16-bit rows the decoder must narrow its
    // samples to the same values as Qt does.
    qt = qt.convertToFormat(QImage::Format_ARGB32);
    kitconfig::Picture ours;
    std::string why;
    QVERIFY2(kitconfig::decodePng(png.toStdString(), ours, &why), why.c_str());
    QCOMPARE(ours.width, qt.width());
    QCOMPARE(ours.height, qt.height());
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            // The decoder's pixels lie row after row with no padding, so the index uses its width
            // alone.
            const QRgb want = qt.pixel(x, y), got = ours.pixels[std::size_t(y * ours.width + x)];
            // A fully transparent pixel's colour is no colour.
            if (qAlpha(want) == 0 && qAlpha(got) == 0) continue;
            if (want != got) QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, Qt %4").arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
        }
}

void PaletteTest::refusesDamagedPictures_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QString>("why");
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(0xC0, 0x1C, 0x28));
    const QByteArray good = pngOf(image);
    QTest::newRow("no PNG") << QByteArray("GIF89a") << "not a PNG picture";
    QTest::newRow("empty") << QByteArray() << "not a PNG picture";
    // The first 20 bytes are the signature, the length and type of IHDR, and the width; the cut
    // falls just before the height.
    QTest::newRow("cut in the header") << good.left(20) << "cut short";
    // IEND takes 12 bytes, so removing 20 also cuts into the chunk before it.
    QTest::newRow("cut in the data") << good.left(good.size() - 20) << "cut short";
    QByteArray crc = good;
    crc[30] = char(crc[30] ^ 1);  // inside IHDR's height
    QTest::newRow("a chunk's CRC") << crc << "CRC";
    // Claims 2^20 by 2^20 pixels, 4 TiB at four bytes each, so the size has to be refused from the
    // header before memory is reserved. The explicit length 5 keeps the zero bytes in the literal.
    const QByteArray header = bigEndian(1u << 20) + bigEndian(1u << 20) + QByteArray("\x08\x06\x00\x00\x00", 5);
    QTest::newRow("too large") << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IEND", {}) << "too large";
    const QByteArray small = bigEndian(2) + bigEndian(2) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // A capital first letter marks a PNG chunk as critical, meaning that a decoder which doesn't
    // know it may not skip it.
    QTest::newRow("an unknown critical chunk") << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", small) + chunk("ZZZZ", "x") + chunk("IEND", {})
                                               << "cannot read";
    // Two rows, each a filter byte followed by two pixels of four bytes: 18 bytes in all.
    const QByteArray raw = QByteArray(2 * (1 + 8), 0);
    QByteArray zlib = qCompress(raw).mid(4);
    // The last four bytes of a zlib stream are its Adler-32. Changing one leaves the compressed
    // data intact, and the chunk's CRC is computed afterwards, so the checksum alone is wrong.
    zlib[zlib.size() - 1] = char(zlib[zlib.size() - 1] ^ 0x55);
    QTest::newRow("the data's checksum") << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", small) + chunk("IDAT", zlib) + chunk("IEND", {})
                                         << "Adler-32";
    QByteArray filtered = raw;
    // PNG defines filters 0 to 4. The byte is changed before compressing, so both checksums match
    // and the filter is the thing to refuse.
    filtered[0] = 9;
    QTest::newRow("an unknown filter") << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", small) + chunk("IDAT", qCompress(filtered).mid(4)) +
                                              chunk("IEND", {})
                                       << "unknown filter";
    // A complete and valid stream that holds 5 of the 18 bytes needed, so the end must be noticed
    // by counting and not by an inflate error.
    QTest::newRow("too little data") << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", small) + chunk("IDAT", qCompress(raw.left(5)).mid(4)) +
                                            chunk("IEND", {})
                                     << "cut short";
    // Far more data than the picture holds: refused without inflating it all.
    QTest::newRow("a stream that inflates on and on")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", small) + chunk("IDAT", qCompress(QByteArray(50 << 20, 0), 9).mid(4)) + chunk("IEND", {})
        << "more data than its size";
    // Colour type 3 stores palette indices, here 3 bytes per row with the filter byte, but no PLTE
    // chunk comes before the data.
    QTest::newRow("no palette") << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", bigEndian(2) + bigEndian(2) + QByteArray("\x08\x03\x00\x00\x00", 5)) +
                                       chunk("IDAT", qCompress(QByteArray(2 * 3, 0)).mid(4)) + chunk("IEND", {})
                                << "palette is missing";
}

void PaletteTest::refusesDamagedPictures()
{
    QFETCH(QByteArray, png);
    QFETCH(QString, why);
    kitconfig::Picture picture;
    std::string said;
    QVERIFY(!kitconfig::decodePng(png.toStdString(), picture, &said));
    QVERIFY2(QString::fromStdString(said).contains(why), said.c_str());
    // A refusal must leave no half-decoded pixels for a caller to use.
    QVERIFY(picture.pixels.empty());
}

// Shares are of the opaque pixels. In the alpha edge row 100 of the 190 rows count, so 50 rows
// read as 50 % and not 26 %. Larger shares come first, and in these rows equal shares are ordered
// by the lower colour value.
void PaletteTest::mainColours_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("palette");
    QTest::newRow("flat colours in known shares")
        << stripes({{0xC01C28, 34}, {0xFFFFFF, 40}, {0x1D3557, 26}})
        << QStringList{"FFFFFF, 40 % of the picture", "C01C28, 34 % of the picture", "1D3557, 26 % of the picture"};
    // Half-transparent and clear rows are no part of the kit's colours.
    QTest::newRow("an alpha edge") << stripes({{0xC01C28, 50}, {0xFFFFFF, 50}}, 30, 60)
                                   << QStringList{"C01C28, 50 % of the picture", "FFFFFF, 50 % of the picture"};
    // Shades a few levels apart are one colour, shown as the most common.
    QTest::newRow("close shades") << stripes({{0xC01C28, 60}, {0xC41E2A, 20}, {0x101010, 20}})
                                  << QStringList{"C01C28, 80 % of the picture", "101010, 20 % of the picture"};
    QTest::newRow("two reds a kit tells apart") << stripes({{0xC01C28, 50}, {0xA0101C, 50}})
                                                << QStringList{"A0101C, 50 % of the picture", "C01C28, 50 % of the picture"};
    // Five rows of 1000 are 0.5 %, so the colour is left out of the list.
    QTest::newRow("a speck under 1 %") << stripes({{0x2A9D8F, 995}, {0xFF00FF, 5}}) << QStringList{"2A9D8F, 100 % of the picture"};
    // The picture has 75 rows, and 10 of them make 13 %. The shares still refer to the whole
    // picture after the cut to six; counted over the six listed colours they would read 17 %.
    QTest::newRow("at most six") << stripes({{0x000000, 10}, {0x202020, 10}, {0x404040, 10}, {0x606060, 10}, {0x808080, 10}, {0xA0A0A0, 10},
                                             {0xC0C0C0, 10}, {0xE0E0E0, 5}})
                                 << QStringList{"000000, 13 % of the picture", "202020, 13 % of the picture", "404040, 13 % of the picture",
                                                "606060, 13 % of the picture", "808080, 13 % of the picture", "A0A0A0, 13 % of the picture"};
    // With no opaque pixel there is nothing to take a share of, and the result is an empty list.
    QTest::newRow("all clear") << stripes({}, 0, 20) << QStringList{};
}

void PaletteTest::mainColours()
{
    QFETCH(QImage, picture);
    QFETCH(QStringList, palette);
    QCOMPARE(described(paletteOf(picture)), palette);
    // The same from the tool's own decoding of the saved picture.
    kitconfig::Picture decoded;
    QVERIFY(kitconfig::decodePng(pngOf(picture).toStdString(), decoded, nullptr));
    // Goes through the decoder's own pixel buffer and view, so a difference in layout or alpha
    // from Qt's image would show as a different palette.
    QCOMPARE(described(kitconfig::mainColours(decoded.view())), palette);
}

void PaletteTest::toolPrintsThePalette()
{
    TempTree tree;
    QDir().mkpath(tree.qpath("GDB/a"));
    QDir().mkpath(tree.qpath("GDB/b"));
    // The 20 rows that are not opaque would lower the shares to 62.5 and 20.8 if they were
    // counted.
    QVERIFY(stripes({{0xC01C28, 75}, {0xFFFFFF, 25}}, 10, 10).save(tree.qpath("GDB/a/kit.png")));
    // A glyph over the kit in the window is not in its file: the palette is
    // the file's.
    tree.write("GDB/b/kit.png", "not a picture");
    QProcess p;
    p.start(KITS_TOOL, {"colours", tree.qpath("GDB/a"), tree.qpath("GDB/b"), tree.qpath("GDB/none")});
    QVERIFY(p.waitForFinished(60000));
    // One good folder, one with an unreadable picture and one that doesn't exist: the good one is
    // still printed, the others are named on the error stream, and the status is 2.
    QCOMPARE(p.exitCode(), 2);
    QCOMPARE(p.readAllStandardOutput(), tree.qpath("GDB/a").toLocal8Bit() + ":\nC01C28 75.0\nFFFFFF 25.0\n");
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.contains("GDB/b/kit.png: not a PNG picture") && err.contains("none"), err.constData());
    // A picture that cannot be decoded alone fails the command too.
    p.start(KITS_TOOL, {"colours", tree.qpath("GDB/b")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    p.start(KITS_TOOL, {"colours", "--format", "json", tree.qpath("GDB/a")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray kits = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(kits.size(), 1);
    const QJsonArray colours = kits[0].toObject()["colours"].toArray();
    QCOMPARE(colours.size(), 2);
    QCOMPARE(colours[0].toObject()["colour"].toString(), QStringLiteral("C01C28"));
    // JSON gives the share as a fraction, where the text output prints the same value as 75.0.
    QCOMPARE(colours[0].toObject()["share"].toDouble(), 0.75);
}

// QImage and its PNG support work without a GUI application, so this test needs no display either.
QTEST_GUILESS_MAIN(PaletteTest)
#include "test_palette.moc"
