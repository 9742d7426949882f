#pragma once
// The back-number glyph over the preview follows "Back Number Y" (its top
// edge) and "Back Number Size" (its height, about its centre, keeping its
// proportions).

#include <QObject>

namespace widgets {
class AlphaImage;
class DropDownList;
}  // namespace widgets

namespace editor {

class BackNumberGlyph : public QObject {
    Q_OBJECT
public:
    BackNumberGlyph(widgets::AlphaImage* glyph, widgets::DropDownList* numberY, widgets::DropDownList* numberSize, QObject* parent = nullptr);

    void positionStep();  // on the user's pick in ComboBox12
    void sizeStep();      // on the user's pick in ComboBox13
    // After a kit with a picture is selected: back to the start place and
    // size, then the position step and the size step with the kit's own
    // values, so the glyph shows where this kit's number goes. An empty size
    // counts as 0 here without being written into the list.
    void followKit();

private:
    void scaleTo(const QString& sizeText);
    widgets::AlphaImage* glyph_;
    widgets::DropDownList* y_;
    widgets::DropDownList* size_;
};

}  // namespace editor
