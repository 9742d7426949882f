#pragma once
// Names as the window draws them.

#include <QString>

namespace widgets {

// A name escaped as loomwright-kits prints it: control, direction and
// invisible characters written out (\n, \x1b, \u{202e}), so that a name can
// neither break a line nor read as another.
QString shownName(const QString& name);
// A path so drawn, with the system's separators.
QString shownPath(const QString& path);

}  // namespace widgets
