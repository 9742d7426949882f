/*
 * Builds the fixed-size sheet of controls inside a scroll area that becomes the window's central
 * widget, and returns pointers to the parts the window works with. Every control has the sheet or
 * the panel as its parent, so Qt's parent chain owns them and the returned struct owns nothing.
 * The order of creation matters twice: it sets the keyboard's order and which of two overlapping
 * controls lies on top.
 */
#include "editor/clientarea.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "editor/findpane.h"
#include "editor/kitpanel.h"
#include "editor/kitpreview.h"
#include "editor/statusstrip.h"
#include "editor/switches.h"
#include "kitconfig/version.h"

namespace editor {

ClientArea buildClientArea(QMainWindow* window, const QString& tempFolder, const widgets::ColourChooser& chooseColour)
{
    ClientArea a;
    a.client = new QWidget(window);
    a.client->setObjectName("ClientArea");
    a.client->setFixedSize(widgets::twipsToPixels(10695), widgets::twipsToPixels(9735));
    // The controls keep their places; a window made smaller than they need
    // (a small screen, a large scale) scrolls them instead of cutting them
    // off. It never grows past them.
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName("ClientScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(QStringLiteral("Window contents"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll the window up and down"));
    scroll->horizontalScrollBar()->setAccessibleName(QStringLiteral("Scroll the window sideways"));
    // The scroll area takes the sheet over from the window as its parent. It is not told to resize
    // its widget, so the fixed size above holds.
    scroll->setWidget(a.client);
    window->setCentralWidget(scroll);

    a.tree = new widgets::FolderTree(a.client);
    a.tree->setObjectName("FolderTreeview1");
    a.tree->setAccessibleName(QStringLiteral("Kit folders"));
    widgets::placeTwips(a.tree, 0, 405, 3975, 8965);
    // Starts hidden, and nothing in this function shows it again.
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
    // Takes the panel as its argument, so the panel must exist first.
    a.switches = new EnableSwitches(a.panel);

    auto* version = new QLabel(QString::fromLatin1(kitconfig::kVersionLabel), a.client);
    version->setObjectName("Label1");
    version->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(version, -120, 9360, 975, 375);
    a.strip = new StatusStrip(a.client);

    widgets::addLine(a.client, "Line1", 0, 0, 11880, 0, "#000000");
    widgets::addLine(a.client, "Line2", 3960, 0, 3960, 9360, "#000000");
    widgets::addLine(a.client, "Line3", 0, 9360, 10680, 9360, "#000000");
    widgets::addLine(a.client, "Line4", 0, 0, 0, 9360, "#000000");
    widgets::addLine(a.client, "Line5", 10680, -360, 10680, 9370, "#808080");
    widgets::addLine(a.client, "Line6", 840, 9360, 840, 9720, "#E0E0E0");
    widgets::addLine(a.client, "Line7", 6960, 9360, 6960, 9720, "#E0E0E0");
    // Kept last because newer siblings stack above older ones, and the strip, the label and the
    // lines were all made after the preview.
    a.preview->raiseNumber();
    return a;
}

}  // namespace editor
