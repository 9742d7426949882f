// Starts the editor on a real display, lets it restore its GDB folder,
// selects a kit folder as a click would, and saves a picture of the screen.
//   editor_screenshot PROGRAM_FOLDER KIT_FOLDER OUTPUT.png

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "foldermodel.h"
#include "startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        qWarning("usage: editor_screenshot PROGRAM_FOLDER KIT_FOLDER OUTPUT.png");
        return 2;
    }
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    QApplication::setFont(font);
    auto editor = loomwright::startEditor(loomwright::programFolders(QString::fromLocal8Bit(argv[1])));
    editor->window.move(0, 0);
    editor->window.show();
    const QString kit = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    int status = 1;

    QTimer::singleShot(400, [&] {
        editor::FolderTree* tree = editor->window.tree();
        for (QModelIndex i = tree->folderModel()->indexOf(kit); i.isValid(); i = i.parent()) tree->expand(i);
        if (!tree->selectFolder(kit)) qWarning("cannot select %s", qPrintable(kit));
        QTimer::singleShot(800, [&] {
            const QPixmap shot = editor->window.screen()->grabWindow(0);
            status = shot.save(out, "PNG") ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    return status;
}
