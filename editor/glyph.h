#pragma once
// The back-number glyph over the preview follows "Back Number Y" (its top
// edge) and "Back Number Size" (its height, about its centre, keeping its
// proportions).

#include <QObject>

namespace editor {

class AlphaImage;
class DropDownList;

class BackNumberGlyph : public QObject {
    Q_OBJECT
public:
    BackNumberGlyph(AlphaImage* glyph, DropDownList* numberY, DropDownList* numberSize, QObject* parent = nullptr);

    void positionStep();  // on the user's pick in ComboBox12
    void sizeStep();      // on the user's pick in ComboBox13

private:
    AlphaImage* glyph_;
    DropDownList* y_;
    DropDownList* size_;
};

}  // namespace editor
