#include "editor/clientarea.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editor/findpane.h"
#include "editor/kitpanel.h"
#include "editor/kitpreview.h"
#include "editor/picturecolours.h"
#include "editor/statusstrip.h"
#include "editor/switches.h"
#include "kitconfig/version.h"

namespace editor {

ClientArea buildClientArea(QMainWindow* window, const QString& tempFolder, const widgets::ColourChooser& chooseColour)
{
    ClientArea a;
    // The controls above the status strip, and the strip below them.
    auto* frame = new QWidget(window);
    frame->setObjectName("ClientFrame");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    a.client = new QWidget(frame);
    a.client->setObjectName("ClientArea");
    a.client->setFixedSize(widgets::twipsToPixels(10695), widgets::twipsToPixels(kStripTopTw));
    // The controls keep their places; a window made smaller than they need
    // (a small screen, a large scale) scrolls them instead of cutting them
    // off, while the status strip (where a save says how it went) stays in
    // sight below them. It never grows past them.
    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName("ClientScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(QStringLiteral("Window contents"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll the window up and down"));
    scroll->horizontalScrollBar()->setAccessibleName(QStringLiteral("Scroll the window sideways"));
    scroll->setWidget(a.client);
    column->addWidget(scroll, 1);
    auto* bar = new QWidget(frame);
    bar->setObjectName("StripArea");
    bar->setFixedSize(widgets::twipsToPixels(10695), widgets::twipsToPixels(kStripHeightTw));
    column->addWidget(bar, 0, Qt::AlignLeft);
    window->setCentralWidget(frame);

    a.tree = new widgets::FolderTree(a.client);
    a.tree->setObjectName("FolderTreeview1");
    a.tree->setAccessibleName(QStringLiteral("Kit folders"));
    widgets::placeTwips(a.tree, 0, 405, 3975, 8965);
    a.tree->hide();
    a.find = new FindPane(a.client);

    a.preview = new KitPreview(a.client, tempFolder);

    a.save = new QPushButton(QStringLiteral("Save Changed"), a.client);
    a.save->setObjectName("PushButton1");
    a.save->setAccessibleName(QStringLiteral("Save Changed"));
    widgets::placeTwips(a.save, 6480, 6080, 1935, 375);

    // Its rows are made last of all, so the keyboard reaches them after
    // Save Changed, top to bottom.
    a.panel = new KitPanel(chooseColour, a.client);
    widgets::placeTwips(a.panel, 4200, 6500, 6255, 2715);
    a.switches = new EnableSwitches(a.panel);
    a.colours = new PictureColours(a.preview, a.panel, window);

    auto* version = new QLabel(QString::fromLatin1(kitconfig::kVersionLabel), bar);
    version->setObjectName("Label1");
    version->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(version, -120, 0, 975, 375);
    a.strip = new StatusStrip(bar);

    widgets::addLine(a.client, "Line1", 0, 0, 11880, 0, "#000000");
    widgets::addLine(a.client, "Line2", 3960, 0, 3960, kStripTopTw, "#000000");
    widgets::addLine(bar, "Line3", 0, 0, 10680, 0, "#000000");
    widgets::addLine(a.client, "Line4", 0, 0, 0, kStripTopTw, "#000000");
    widgets::addLine(a.client, "Line5", 10680, -360, 10680, kStripTopTw, "#808080");
    widgets::addLine(bar, "Line6", 840, 0, 840, 360, "#E0E0E0");
    widgets::addLine(bar, "Line7", 6960, 0, 6960, 360, "#E0E0E0");
    a.preview->raiseNumber();
    return a;
}

}  // namespace editor
