/*
 * Escapes file names and paths by way of their encoded bytes, for display only.
 */
#include "widgets/shownname.h"

#include <QDir>
#include <QFile>

#include "kitconfig/text.h"

namespace widgets {

QString shownName(const QString& name)
{
    return QString::fromUtf8(kitconfig::printable(QFile::encodeName(name).toStdString()).c_str());
}

// Separators change first, so the escaping sees the native form.
QString shownPath(const QString& path) { return shownName(QDir::toNativeSeparators(path)); }

}  // namespace widgets
