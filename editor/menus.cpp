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
