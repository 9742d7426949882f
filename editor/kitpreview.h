#pragma once
// The kit's picture at the window's top right, with the back-number glyph
// over it where the kit's number goes; before any kit is chosen, the
// program's logo, decoded on another core.

#include <QImage>
#include <QObject>
#include <QString>

#include "kitconfig/kitfolder.h"

class QWidget;

namespace widgets {
class AlphaImage;
class DropDownList;
}  // namespace widgets

namespace editor {

class BackNumberGlyph;

class KitPreview : public QObject {
    Q_OBJECT
public:
    // Places the picture and the glyph on `client`; `tempFolder` holds the
    // pictures shown for folders without a kit picture.
    KitPreview(QWidget* client, QString tempFolder);

    widgets::AlphaImage* picture() const { return picture_; }
    widgets::AlphaImage* glyph() const { return glyph_; }
    // The glyph follows the back number's rows once they are made.
    void followNumbers(widgets::DropDownList* numberY, widgets::DropDownList* numberSize);
    // Decodes the start-up logo on another core; logoShown() follows,
    // unless a kit is shown first.
    void startLogo();
    // Shows a folder's picture (its number rows filled already). The
    // answer: why kit.png cannot be shown, or nothing.
    QString show(kitconfig::KitFolderKind kind, const QString& folder);
    // No kit in view: its picture goes too (the logo stays until a kit has
    // been shown).
    void showNone();
    // No one place for the number (kits whose numbers differ).
    void hideNumber();
    // The glyph stays over the picture.
    void raiseNumber();

signals:
    void logoShown();
    // The kit's own picture, as decoded, now shown; a null picture when a
    // placeholder or nothing is shown instead.
    void kitPictureShown(const QImage& picture);

private:
    QString tempFolder_;
    widgets::AlphaImage* picture_;
    widgets::AlphaImage* glyph_;
    BackNumberGlyph* steps_ = nullptr;
    bool taken_ = false;  // a folder has replaced the start-up logo
};

}  // namespace editor
