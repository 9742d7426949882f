#pragma once
// Small helpers shared by the tests: a temporary folder tree and byte views.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <string_view>

inline std::string_view toView(const QByteArray& b)
{
    return std::string_view(b.constData(), static_cast<size_t>(b.size()));
}

class TempTree {
public:
    TempTree() { dir_.setAutoRemove(true); }
    bool isValid() const { return dir_.isValid(); }
    QString root() const { return dir_.path(); }
    std::string path(const QString& rel = QString()) const
    {
        return (rel.isEmpty() ? dir_.path() : dir_.filePath(rel)).toStdString();
    }
    QString qpath(const QString& rel = QString()) const { return rel.isEmpty() ? dir_.path() : dir_.filePath(rel); }
    void mkdir(const QString& rel) const { QDir().mkpath(dir_.filePath(rel)); }
    void write(const QString& rel, const QByteArray& bytes) const
    {
        const QString full = dir_.filePath(rel);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    QByteArray read(const QString& rel) const
    {
        QFile f(dir_.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& rel) const { return QFileInfo::exists(dir_.filePath(rel)); }
    // Every entry of a folder, hidden ones included.
    QStringList entries(const QString& rel) const
    {
        QStringList list = QDir(dir_.filePath(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        list.sort(Qt::CaseSensitive);
        return list;
    }

private:
    QTemporaryDir dir_;
};
