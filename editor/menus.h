#pragma once
// The window's menu bar: File (open a GDB, the problems list, close), Edit
// (undo, redo, revert to saved) and Help (check for updates, about), its
// Chinese captions drawn with the program's own font of their glyphs.

#include <QString>

class QAction;
class QMainWindow;

namespace editor {

// The program's own font of the Chinese menu captions' glyphs.
inline constexpr char kCaptionFamily[] = "Loomwright Captions";
// Registers that font from the program's resources, once; false if it
// could not be (the captions then come from whatever system font has their
// glyphs).
bool registerCaptionFont();

struct WindowMenus {
    QAction* open = nullptr;
    QAction* problems = nullptr;
    QAction* exit = nullptr;  // closes the window as its close button does
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* revert = nullptr;  // the panel back to what was read or saved
    QAction* update = nullptr;
    QAction* about = nullptr;
};

// Builds the menu bar of `window`; F10 opens its first menu.
WindowMenus buildMenus(QMainWindow* window);

}  // namespace editor
