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

namespace {

// A menu of the bar, named for assistive technology in Chinese and English
// and described in English.
QMenu* addMenu(QMenuBar* bar, const QFont& font, const QString& caption, const char* name, const QString& english, const QString& description)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setFont(font);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setAccessibleName(QStringLiteral("%1 (%2)").arg(caption, english));
    menu->setAccessibleDescription(description);
    describeMenuItem(menu->menuAction(), description);
    return menu;
}

// An item of a menu, with its key, described in English.
QAction* addItem(QMenu* menu, const QString& caption, const char* name, const QKeySequence& key, const QString& description)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) item->setShortcut(key);
    describeMenuItem(item, description);
    return item;
}

}  // namespace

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
    // The menus, as assistive technology names them, also in English.
    QMenu* file = addMenu(bar, items, QStringLiteral("文件"), "File", QStringLiteral("File"),
                          QStringLiteral("File: open a GDB folder, list its problems, close the window"));
    m.open = addItem(file, QStringLiteral("打开 GDB"), "Open", QKeySequence(Qt::CTRL | Qt::Key_O),
                     QStringLiteral("Open GDB: choose the GDB folder to show"));
    m.problems = addItem(file, QStringLiteral("Problems…"), "Problems", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
                         QStringLiteral("Problems: every problem of every kit in the GDB"));
    m.exit = addItem(file, QStringLiteral("关闭"), "Exit", QKeySequence(Qt::Key_F4), QStringLiteral("Close: close the window and end the program"));
    // Closes the window as its close button does: unsaved edits are asked about.
    QObject::connect(m.exit, &QAction::triggered, window, &QWidget::close);

    // Undo and redo of the panel's edits, one change at a time (Ctrl+Z;
    // Ctrl+Shift+Z, or Ctrl+Y on Windows), and back to the kit as saved.
    QMenu* edit = addMenu(bar, items, QStringLiteral("编辑"), "Edit", QStringLiteral("Edit"),
                          QStringLiteral("Edit: undo and redo the changes to the values, or put them back as saved"));
    m.undo = addItem(edit, QStringLiteral("撤销"), "Undo", {}, QStringLiteral("Undo: take back the last change to the values"));
    m.undo->setShortcuts(QKeySequence::Undo);
    m.redo = addItem(edit, QStringLiteral("重做"), "Redo", {}, QStringLiteral("Redo: make the change taken back again"));
    // The system's keys (Ctrl+Y on Windows), and Ctrl+Shift+Z everywhere.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))) redoKeys << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    m.redo->setShortcuts(redoKeys);
    edit->addSeparator();
    m.revert = addItem(edit, QStringLiteral("Revert to Saved"), "Revert", {},
                       QStringLiteral("Revert to saved: the values as the kit was read or last saved"));
    for (QAction* a : {m.undo, m.redo, m.revert}) a->setEnabled(false);

    QMenu* help = addMenu(bar, items, QStringLiteral("帮助"), "Help", QStringLiteral("Help"), QStringLiteral("Help: check for updates, about the program"));
    m.update = addItem(help, QStringLiteral("检查更新"), "Update", QKeySequence(Qt::CTRL | Qt::Key_U), QStringLiteral("Check for updates"));
    m.about = addItem(help, QStringLiteral("关于"), "About", {}, QStringLiteral("About: the program's version and where to reach us"));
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
