#pragma once
// Colour texts: six upper-case hexadecimal digits, red, green, blue.

#include <QString>
#include <QtGlobal>

namespace editor {

// The colour text of a colour in the Windows layout (bits 0-7 red, 8-15
// green, 16-23 blue); bits 24-31 are ignored.
QString colourToHex(qint32 colour);

}  // namespace editor
