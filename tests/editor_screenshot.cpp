// Starts the editor on a real display, lets it restore its GDB folder,
// selects a kit folder as a click would, and saves a picture of the screen.
// With REPORT.txt, also writes every named widget of the window with its
// place, size and value, one per line, for comparing two builds.
//   editor_screenshot PROGRAM_FOLDER KIT_FOLDER OUTPUT.png [REPORT.txt]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

#include "widgets/foldermodel.h"
#include "editor/problems.h"
#include "editor/keylayout.h"
#include "editor/picturecolours.h"
#include "shell/startup.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

// "name x y width height value" for every named, visible widget below the
// menu bar, sorted by name, places relative to the area below the menu bar
// (whose own height follows the platform's menu font): what two builds of
// the window must agree on.
QByteArray report(QWidget& window)
{
    const QWidget* area = window.findChild<QWidget*>(QStringLiteral("ClientArea"));
    const QPoint origin = area ? area->mapTo(&window, QPoint(0, 0)) : QPoint(0, 0);
    QStringList lines;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_") || !w->isVisibleTo(&window)) continue;
        if (w->objectName() == u"ClientArea" || w->objectName() == u"MenuBar" || w->objectName().startsWith(u"Menu"))
            continue;  // the menu bar's height is the platform's
        const QPoint at = w->mapTo(&window, QPoint(0, 0)) - origin;
        QString value;
        if (auto* c = qobject_cast<QComboBox*>(w)) value = c->currentText();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) value = e->text();
        else if (auto* b = qobject_cast<QCheckBox*>(w)) value = b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(w->objectName()).arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height()).arg(value);
    }
    std::sort(lines.begin(), lines.end());
    return lines.join(u'\n').toUtf8() + '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        qWarning("usage: editor_screenshot PROGRAM_FOLDER KIT_FOLDER[\\nKIT_FOLDER...] OUTPUT.png [REPORT.txt]\n"
                 "(several kit folders, one per line, are selected together; SCREENSHOT_PICK=ComboBoxN=VALUE then\n"
                 "picks a value in a list; KIT_FOLDER \"-\" selects none, for the start-up logo;\n"
                 "SCREENSHOT_MENU=File or Help opens that menu)");
        return 2;
    }
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    QApplication::setFont(font);
    auto editor = shell::startEditor(shell::programFolders(QString::fromLocal8Bit(argv[1])));
    editor->window.move(0, 0);
    editor->window.show();
    const QStringList kits = QString::fromLocal8Bit(argv[2]).split(u'\n', Qt::SkipEmptyParts);
    const QString kit = kits.value(0);
    const QString out = QString::fromLocal8Bit(argv[3]);
    int status = 1;

    QTimer::singleShot(400, [&] {
        widgets::FolderTree* tree = editor->window.tree();
        for (QModelIndex i = tree->folderModel()->indexOf(kit); i.isValid(); i = i.parent()) tree->expand(i);
        if (kit != u"-" && !tree->selectFolder(kit)) qWarning("cannot select %s", qPrintable(kit));
        // The others as Ctrl+click adds them.
        for (const QString& other : kits.mid(1)) {
            const QModelIndex i = tree->folderModel()->indexOf(other);
            tree->expand(i.parent());
            tree->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        if (const QString pick = qEnvironmentVariable("SCREENSHOT_PICK"); pick.contains(u'=')) {
            if (auto* list = editor->window.findChild<QComboBox*>(pick.section(u'=', 0, 0)))
                list->setCurrentIndex(list->findText(pick.section(u'=', 1)));
        }
        if (auto* menu = editor->window.findChild<QMenu*>(qEnvironmentVariable("SCREENSHOT_MENU"))) {
            if (!qEnvironmentVariable("SCREENSHOT_MENU").isEmpty())
                menu->popup(editor->window.menuBar()->mapToGlobal(editor->window.menuBar()->actionGeometry(menu->menuAction()).bottomLeft()));
        }
        // SCREENSHOT_FIND=TEXT types TEXT into the find field;
        // SCREENSHOT_PROBLEMS=1 opens the problems list beside the window.
        if (const QString find = qEnvironmentVariable("SCREENSHOT_FIND"); !find.isEmpty()) editor->window.findField()->setText(find);
        if (qEnvironmentVariableIsSet("SCREENSHOT_PROBLEMS")) {
            editor::ProblemsPanel* problems = editor->window.showProblems();
            problems->move(editor->window.frameGeometry().right() - 380, 300);
            QObject::connect(problems, &editor::ProblemsPanel::updated, problems, [problems] {
                if (problems->list()->topLevelItemCount() > 0) problems->list()->topLevelItem(0)->setExpanded(true);
            });
        }
        // SCREENSHOT_PALETTE=FIELD opens the picture's colours under that
        // colour row; SCREENSHOT_PICKING=FIELD starts picking for it (the
        // point moved by SCREENSHOT_PICK_STEPS right arrows).
        QTimer::singleShot(700, [&] {
            auto* colours = editor->window.findChild<editor::PictureColours*>();
            for (const char* what : {"SCREENSHOT_PALETTE", "SCREENSHOT_PICKING"}) {
                const QString field = qEnvironmentVariable(what);
                if (field.isEmpty() || !colours) continue;
                for (const kitconfig::KeyInfo& key : kitconfig::keyTable())
                    if (key.kind == kitconfig::ValueKind::Colour && editor->window.findChild<QLineEdit*>(field) == editor->window.findChild<QLineEdit*>(QString::fromStdString(editor::fieldName(key)))) {
                        if (std::string_view(what) == "SCREENSHOT_PALETTE") colours->openPalette(key);
                        else {
                            colours->startPicking(key);
                            for (int k = 0; k < qEnvironmentVariableIntValue("SCREENSHOT_PICK_STEPS"); ++k) {
                                QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                                QApplication::sendEvent(editor->window.focusWidget() ? editor->window.focusWidget() : &editor->window, &right);
                            }
                        }
                    }
            }
        });
        QTimer::singleShot(1100, [&] {
            // The screen where the window, an open menu and the problems
            // list lie, and nothing of the empty screen around them.
            QRect shown = editor->window.frameGeometry();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != &editor->window) shown |= w->frameGeometry();
            shown &= editor->window.screen()->geometry();
            const QPixmap shot = editor->window.screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
            status = shot.save(out, "PNG") ? 0 : 1;
            if (argc == 5) {
                QFile f(QString::fromLocal8Bit(argv[4]));
                if (!f.open(QIODevice::WriteOnly) || f.write(report(editor->window)) < 0) status = 1;
            }
            app.quit();
        });
    });
    app.exec();
    return status;
}
