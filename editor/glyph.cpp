/*
 * Places and scales a glyph from the numbers picked in two lists. One pick moves its top, the
 * other resizes it about its centre. scaleTo works from the glyph's present rectangle, so
 * followKit first restores the basic one, then positions, then scales.
 */
#include "editor/glyph.h"

#include <cmath>

#include "widgets/widgets.h"

namespace editor {

namespace {
// A whole number from a list text; lists hold decimal entries only.
int numberOf(const QString& text) { return text.toInt(); }
// Rounding to a whole number, halves to even.
long roundHalfEven(double v) { return std::lrint(v); }
}  // namespace

BackNumberGlyph::BackNumberGlyph(widgets::AlphaImage* glyph, widgets::DropDownList* numberY, widgets::DropDownList* numberSize, QObject* parent)
    : QObject(parent), glyph_(glyph), y_(numberY), size_(numberSize)
{
    connect(y_, &widgets::DropDownList::picked, this, &BackNumberGlyph::positionStep);
    connect(size_, &widgets::DropDownList::picked, this, &BackNumberGlyph::sizeStep);
}

void BackNumberGlyph::positionStep()
{
    const QString text = y_->value();
    // "3" gives 330 and a top of 750; an empty value gives a top of 0.
    const float v = text.isEmpty() ? 1080.0f : float(numberOf(text) * 110);
    glyph_->hide();
    glyph_->setTopTw(1080.0f - v);
    glyph_->show();
}

void BackNumberGlyph::sizeStep()
{
    if (size_->value().isEmpty()) size_->setValue(QStringLiteral("0"));
    scaleTo(size_->value());
}

void BackNumberGlyph::followKit()
{
    glyph_->moveTw(7085, 1080, 720, 1320);
    positionStep();
    scaleTo(size_->value());
}

void BackNumberGlyph::scaleTo(const QString& sizeText)
{
    glyph_->hide();
    const float L = glyph_->leftTw(), T = glyph_->topTw(), W = glyph_->widthTw(), H = glyph_->heightTw();
    // The halves are whole-number divisions. From the basic rectangle, size "5" gives height 500
    // and width about 272.7; the centre 7445 less 136 puts the left edge at 7309.
    const float cx = L + float(roundHalfEven(W) / 2);
    const float cy = T + float(roundHalfEven(H) / 2);
    const float r = H != 0.0f ? W / H : 1.0f;
    long s = numberOf(sizeText) * 100L;
    if (s == 0) s = 60;
    const float width = r * float(s);
    glyph_->moveTw(cx - float(roundHalfEven(width) / 2), cy - float(s / 2), width, float(s));
    glyph_->show();
}

}  // namespace editor
