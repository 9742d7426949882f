// Draws the program's own pictures: the start-up logo, the back-number
// digit, the icon, the preview placeholders, the about box logos and the
// kit pictures of the sample GDB. Run once; the PNGs are committed.
//   makeart SOURCE_DIR

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <utility>
#include <vector>

namespace {

// The points are fractions of the rectangle, so one outline serves all sizes. It runs clockwise
// from the collar's left end and touches all four sides: in a rectangle 100 wide at x 0, the
// collar goes from 33 through 42 and 58 to 67, and the sleeves reach 0 and 100.
QPainterPath shirtPath(const QRectF& r)
{
    // A simple shirt outline: body, two sleeves and a V collar.
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath p;
    p.moveTo(x + 0.33 * w, y);
    p.lineTo(x + 0.42 * w, y + 0.10 * h);
    p.lineTo(x + 0.58 * w, y + 0.10 * h);
    p.lineTo(x + 0.67 * w, y);
    p.lineTo(x + w, y + 0.18 * h);
    p.lineTo(x + 0.88 * w, y + 0.40 * h);
    p.lineTo(x + 0.78 * w, y + 0.34 * h);
    p.lineTo(x + 0.78 * w, y + h);
    p.lineTo(x + 0.22 * w, y + h);
    p.lineTo(x + 0.22 * w, y + 0.34 * h);
    p.lineTo(x + 0.12 * w, y + 0.40 * h);
    p.lineTo(x, y + 0.18 * h);
    p.closeSubpath();
    return p;
}

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so whatever is not painted later must be cleared here.
    img.fill(Qt::transparent);
    return img;
}

void save(const QImage& img, const QString& path)
{
    // QImage::save does not create folders, so the missing ones are made first.
    QDir().mkpath(QFileInfo(path).path());
    // The format is named because some targets end in .dle, from which Qt could not tell that a
    // PNG is wanted. A failed write ends the program, leaving the later pictures unmade.
    if (!img.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
}

QImage logo(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, size, size);
    bg.setColorAt(0, QColor(0x1d, 0x35, 0x57));
    bg.setColorAt(1, QColor(0x45, 0x7b, 0x9d));
    p.setBrush(bg);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92), size * 0.08, size * 0.08);
    // Woven threads behind the shirt.
    p.setPen(QPen(QColor(255, 255, 255, 40), size / 128.0));
    for (int i = 1; i < 16; ++i) {
        const double t = size * (0.04 + 0.92 * i / 16.0);
        p.drawLine(QPointF(t, size * 0.04), QPointF(t, size * 0.96));
        p.drawLine(QPointF(size * 0.04, t), QPointF(size * 0.96, t));
    }
    p.setPen(QPen(QColor(0xf1, 0xfa, 0xee), size / 96.0));
    p.setBrush(QColor(0xe6, 0x39, 0x46));
    p.drawPath(shirtPath(QRectF(size * 0.22, size * 0.16, size * 0.56, size * 0.5)));
    p.setPen(QColor(0xf1, 0xfa, 0xee));
    QFont f("DejaVu Sans", 10, QFont::Bold);
    // Set in pixels, not points, so that the text keeps its proportion to the picture whatever the
    // screen's resolution.
    f.setPixelSize(int(size * 0.085));
    p.setFont(f);
    p.drawText(QRectF(0, size * 0.70, size, size * 0.1), Qt::AlignCenter, "Ardelle");
    p.drawText(QRectF(0, size * 0.80, size, size * 0.1), Qt::AlignCenter, "Loomwright");
    return img;
}

// Gives every pixel that is less than half opaque the colour of its nearest
// pixel that is more, keeping its opacity. The editor decodes the start-up
// logo straight at the size it shows it at, averaging colour and opacity
// apart (Qt's scaled PNG read): unbled, the see-through corners' black would
// darken the rounded edges.
QImage bleedEdges(const QImage& picture)
{
    // Colour and opacity must be stored apart here: in a premultiplied format a fully transparent
    // pixel cannot hold a colour.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    std::vector<int> queue;
    std::vector<char> done(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qAlpha(img.pixel(x, y)) >= 128) {
                done[size_t(y) * w + x] = 1;
                queue.push_back(y * w + x);
            }
    // A breadth-first spread from all the pixels that are at least half opaque at once, so the
    // first to reach a pixel is the nearest, counted in steps to side neighbours. The queue grows
    // while it is read, hence the index instead of an iterator. With no such pixel it is empty and
    // the picture stays as it is.
    for (size_t i = 0; i < queue.size(); ++i) {
        const int x = queue[i] % w, y = queue[i] / w;
        const QRgb from = img.pixel(x, y);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || done[size_t(ny) * w + nx]) continue;
            // Marked when queued, not when taken out, so no pixel enters the queue twice or is
            // recoloured by a later, farther source.
            done[size_t(ny) * w + nx] = 1;
            // A clear pixel beside an opaque (29, 53, 87) takes that colour at opacity 0, and then
            // passes it on to its own neighbours in turn.
            img.setPixel(nx, ny, qRgba(qRed(from), qGreen(from), qBlue(from), qAlpha(img.pixel(nx, ny))));
            queue.push_back(ny * w + nx);
        }
    }
    return img;
}

QImage digit(int w, int h, QChar c, QColor colour)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("DejaVu Sans", 10, QFont::Bold);
    f.setPixelSize(int(h * 0.95));
    QPainterPath path;
    path.addText(0, 0, f, QString(c));
    const QRectF b = path.boundingRect();
    // Qt applies the last call first: the glyph moves to the origin, is stretched to 92% by 94% of
    // the picture, then shifted in by the margins. At 128 by 208 it fills about 118 by 196 pixels,
    // whatever the font's own proportions. The character must have a visible outline, since its
    // width and height are divisors.
    QTransform t;
    t.translate(w * 0.04, h * 0.03);
    t.scale(w * 0.92 / b.width(), h * 0.94 / b.height());
    t.translate(-b.x(), -b.y());
    p.fillPath(t.map(path), colour);
    return img;
}

QImage placeholder(int size, const QString& line1, const QString& line2, QColor shirt)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9a, 0xa5, 0xb1), size / 100.0, Qt::DashLine));
    p.setBrush(QColor(0xf4, 0xf6, 0xf8, 230));
    p.drawRoundedRect(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9), size * 0.05, size * 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    p.drawPath(shirtPath(QRectF(size * 0.3, size * 0.18, size * 0.4, size * 0.38)));
    p.setPen(QColor(0x3d, 0x4a, 0x57));
    QFont f("DejaVu Sans", 10, QFont::Bold);
    f.setPixelSize(int(size * 0.065));
    p.setFont(f);
    p.drawText(QRectF(0, size * 0.62, size, size * 0.1), Qt::AlignCenter, line1);
    f.setBold(false);
    f.setPixelSize(int(size * 0.045));
    p.setFont(f);
    p.drawText(QRectF(0, size * 0.73, size, size * 0.1), Qt::AlignCenter, line2);
    return img;
}

QImage kitTexture(int size, QColor body, QColor trim, QColor stripe)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x20, 0x24, 0x28));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shirt(size * 0.12, size * 0.1, size * 0.76, size * 0.7);
    const QPainterPath path = shirtPath(shirt);
    p.fillPath(path, body);
    // The clip keeps the stripes inside the shirt. It has to be undone before the outline is
    // drawn, or the outer half of the pen's width would be cut away.
    p.save();
    p.setClipPath(path);
    for (int i = 0; i < 5; ++i) {
        // Stripes start at 10, 30, 50, 70 and 90% of the shirt's width. At size 1024 the shirt is
        // about 778 wide and a stripe about 54.
        const double x = shirt.x() + shirt.width() * (0.1 + 0.2 * i);
        p.fillRect(QRectF(x, shirt.y(), shirt.width() * 0.07, shirt.height()), stripe);
    }
    p.restore();
    p.setPen(QPen(trim, size / 60.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // Shorts below the shirt.
    QPainterPath shorts;
    shorts.addRoundedRect(QRectF(size * 0.3, size * 0.83, size * 0.4, size * 0.14), size * 0.02, size * 0.02);
    p.fillPath(shorts, trim);
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin as it is
    // constructed; with this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) qFatal("usage: makeart SOURCE_DIR");
    const QString src = QString::fromLocal8Bit(argv[1]);

    save(bleedEdges(logo(1024)), src + "/editor/art/logo.png");
    save(digit(128, 208, '5', Qt::black), src + "/editor/art/digit5.png");
    save(logo(256), src + "/editor/art/icon.png");
    {
        // The drop-down lists' arrow, for the skin.
        QImage arrow = canvas(12, 8);
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tri;
        tri.moveTo(1, 1);
        tri.lineTo(11, 1);
        tri.lineTo(6, 7);
        tri.closeSubpath();
        p.fillPath(tri, QColor(0x1d, 0x35, 0x57));
        // This painter lives to the end of the block, so it is ended by hand before the picture is
        // read.
        p.end();
        save(arrow, src + "/editor/art/arrow.png");
        // The scroll bar's up arrow: the same, upside down.
        save(arrow.mirrored(false, true), src + "/editor/art/arrow_up.png");
    }
    // The desktop's icons for the installed program.
    for (int size : {48, 128, 256}) save(logo(size), src + QStringLiteral("/packaging/icons/%1.png").arg(size));
    save(placeholder(512, "No kit picture", "this kit folder has no kit.png", QColor(0xb0, 0xbe, 0xc5)),
         src + "/Temp/No Kit.dle");
    save(placeholder(512, "Choose a kit", "select a kit folder in the tree", QColor(0x45, 0x7b, 0x9d)),
         src + "/Temp/Login.dle");
    // The square logo is squeezed to 107 / 150, about 71%, of its height.
    save(logo(150).scaled(150, 107, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), src + "/help/art/logo_small.png");
    {
        QImage wide = canvas(236, 122);
        QPainter p(&wide);
        // The logo box ends at 4 + 114 = 118, which leaves 4 pixels before the text at 122.
        p.drawImage(QRectF(4, 4, 114, 114), logo(228));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x1d, 0x35, 0x57));
        QFont f("DejaVu Sans", 10, QFont::Bold);
        f.setPixelSize(20);
        p.setFont(f);
        p.drawText(QRectF(122, 30, 112, 30), Qt::AlignLeft | Qt::AlignVCenter, "Loom");
        p.drawText(QRectF(122, 60, 112, 30), Qt::AlignLeft | Qt::AlignVCenter, "wright");
        p.end();
        save(wide, src + "/help/art/logo_wide.png");
    }
    save(kitTexture(1024, QColor(0xc0, 0x1c, 0x28), Qt::white, QColor(0xa0, 0x10, 0x1c)),
         src + "/sample/GDB/uni/Riverside FC/p1/kit.png");
    save(kitTexture(1024, QColor(0xf5, 0xf5, 0xf5), QColor(0x1d, 0x35, 0x57), QColor(0xe0, 0xe6, 0xee)),
         src + "/sample/GDB/uni/Riverside FC/p2/kit.png");
    save(kitTexture(1024, QColor(0x2a, 0x9d, 0x8f), QColor(0x26, 0x46, 0x53), QColor(0x21, 0x86, 0x7a)),
         src + "/sample/GDB/uni/Harbour Athletic/p1/kit.png");
    return 0;
}
