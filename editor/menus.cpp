#include "editor/menus.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

#include "editor/menuaccess.h"

namespace editor {

bool registerCaptionFont()
{
    static const bool registered =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/captions.ttf")))
            .contains(QString::fromLatin1(kCaptionFamily));
    return registered;
}

WindowMenus buildMenus(QMainWindow* window)
{
    // The menu bar's captions are drawn with the program's own font of their
    // glyphs alone, so no system font is searched or loaded for them. The
    // menus' items draw their Latin letters in the window's font and their
    // Chinese ones in that font.
    QMenuBar* bar = window->menuBar();
    QFont barFont = QApplication::font(bar);
    QFont items = QApplication::font("QMenu");
    barFont.setFamilies({QString::fromLatin1(kCaptionFamily)});
    items.setFamilies(items.families() << QString::fromLatin1(kCaptionFamily));
    bar->setFont(barFont);
    bar->setAccessibleName(QStringLiteral("Menu bar"));
    WindowMenus m;
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->setFont(items);
    file->setObjectName("File");
    // The menus, as assistive technology names them, also in English.
    file->setAccessibleName(QStringLiteral("文件 (File)"));
    file->setAccessibleDescription(QStringLiteral("File: open a GDB folder, list its problems, close the window"));
    describeMenuItem(file->menuAction(), file->accessibleDescription());
    m.open = file->addAction(QStringLiteral("打开 GDB"));
    m.open->setObjectName("Open");
    m.open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    describeMenuItem(m.open, QStringLiteral("Open GDB: choose the GDB folder to show"));
    m.problems = file->addAction(QStringLiteral("Problems…"));
    m.problems->setObjectName("Problems");
    m.problems->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    describeMenuItem(m.problems, QStringLiteral("Problems: every problem of every kit in the GDB"));
    m.exit = file->addAction(QStringLiteral("关闭"));
    m.exit->setObjectName("Exit");
    m.exit->setShortcut(QKeySequence(Qt::Key_F4));
    describeMenuItem(m.exit, QStringLiteral("Close: close the window and end the program"));
    // Closes the window as its close button does: unsaved edits are asked about.
    QObject::connect(m.exit, &QAction::triggered, window, &QWidget::close);

    // Undo and redo of the panel's edits, one change at a time (Ctrl+Z;
    // Ctrl+Shift+Z, or Ctrl+Y on Windows), and back to the kit as saved.
    QMenu* edit = bar->addMenu(QStringLiteral("编辑"));
    edit->setFont(items);
    edit->setObjectName("Edit");
    edit->setAccessibleName(QStringLiteral("编辑 (Edit)"));
    edit->setAccessibleDescription(QStringLiteral("Edit: undo and redo the changes to the values, or put them back as saved"));
    describeMenuItem(edit->menuAction(), edit->accessibleDescription());
    m.undo = edit->addAction(QStringLiteral("撤销"));
    m.undo->setObjectName("Undo");
    m.undo->setShortcuts(QKeySequence::Undo);
    describeMenuItem(m.undo, QStringLiteral("Undo: take back the last change to the values"));
    m.redo = edit->addAction(QStringLiteral("重做"));
    m.redo->setObjectName("Redo");
    // The system's keys (Ctrl+Y on Windows), and Ctrl+Shift+Z everywhere.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))) redoKeys << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    m.redo->setShortcuts(redoKeys);
    describeMenuItem(m.redo, QStringLiteral("Redo: make the change taken back again"));
    edit->addSeparator();
    m.revert = edit->addAction(QStringLiteral("Revert to Saved"));
    m.revert->setObjectName("Revert");
    describeMenuItem(m.revert, QStringLiteral("Revert to saved: the values as the kit was read or last saved"));
    for (QAction* a : {m.undo, m.redo, m.revert}) a->setEnabled(false);

    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    help->setFont(items);
    help->setObjectName("Help");
    help->setAccessibleName(QStringLiteral("帮助 (Help)"));
    help->setAccessibleDescription(QStringLiteral("Help: check for updates, about the program"));
    describeMenuItem(help->menuAction(), help->accessibleDescription());
    m.update = help->addAction(QStringLiteral("检查更新"));
    m.update->setObjectName("Update");
    m.update->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    describeMenuItem(m.update, QStringLiteral("Check for updates"));
    m.about = help->addAction(QStringLiteral("关于"));
    m.about->setObjectName("About");
    describeMenuItem(m.about, QStringLiteral("About: the program's version and where to reach us"));
    // F10 opens the first menu, as Alt does; the arrows go on from there
    // (to Help and About).
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), window);
    menuKey->setObjectName("MenuShortcut");
    QObject::connect(menuKey, &QShortcut::activated, window, [bar, file] {
        bar->setFocus(Qt::ShortcutFocusReason);
        bar->setActiveAction(file->menuAction());
    });
    return m;
}

}  // namespace editor
