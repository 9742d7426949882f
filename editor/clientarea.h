#pragma once
// The window's controls in their places, as twips give them: the folder
// tree with the find pane over it, the kit's picture, Save Changed, the
// editing panel and the status strip, with the separator lines. The
// keyboard goes through them in the order they are made in.

#include "widgets/widgets.h"

class QMainWindow;
class QPushButton;

namespace editor {

class EnableSwitches;
class FindPane;
class KitPanel;
class KitPreview;
class PictureColours;
class StatusStrip;

// Where the status strip begins, in twips from the top of the controls,
// and how high it is: it stands below the scrolled controls, in sight.
inline constexpr int kStripTopTw = 9360;
inline constexpr int kStripHeightTw = 375;

struct ClientArea {
    QWidget* client = nullptr;
    widgets::FolderTree* tree = nullptr;
    FindPane* find = nullptr;
    KitPreview* preview = nullptr;
    QPushButton* save = nullptr;
    KitPanel* panel = nullptr;
    EnableSwitches* switches = nullptr;
    StatusStrip* strip = nullptr;
    PictureColours* colours = nullptr;
};

// Makes the controls in `window`'s scrolled centre; `tempFolder` holds the
// pictures of folders without a kit picture.
ClientArea buildClientArea(QMainWindow* window, const QString& tempFolder, const widgets::ColourChooser& chooseColour);

}  // namespace editor
