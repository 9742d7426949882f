#include "editor/colour.h"

namespace editor {

QString colourToHex(qint32 colour)
{
    // The hexadecimal text of the 32-bit value, padded to at least six
    // digits; its last six digits read blue, green, red.
    const QString hex = QString::number(static_cast<quint32>(colour), 16).toUpper();
    const QString s = (QStringLiteral("00000") + hex).right(6);
    return s.mid(4, 2) + s.mid(2, 2) + s.mid(0, 2);
}

}  // namespace editor
