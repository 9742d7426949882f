#pragma once
// Menu items as assistive technology reads them: Qt names a menu item by
// its caption alone. An item given a description here is read with it too,
// so the Chinese captions come with words in English.

#include <QString>

class QAction;

namespace editor {

// Gives `item` (an action in a menu or the menu bar) `description`, read
// by assistive technology beside its caption.
void describeMenuItem(QAction* item, const QString& description);

}  // namespace editor
