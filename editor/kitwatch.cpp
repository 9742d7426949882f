#include "editor/kitwatch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace editor {

namespace {

[[maybe_unused]] QString stampOf(const QString& folder)
{
    QString stamp;
    for (const char* name : {"/config.txt", "/kit.png"}) {
        const QFileInfo file(folder + QLatin1String(name));
        if (file.exists()) stamp += QStringLiteral("%1 %2;").arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size());
        else stamp += u';';
    }
    return stamp;
}

}  // namespace

ShownKitWatch::ShownKitWatch(QObject* parent) : QObject(parent)
{
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(150);
    connect(settle_, &QTimer::timeout, this, &ShownKitWatch::changed);
}

void ShownKitWatch::watch(const QString& folder)
{
    folder_ = folder;
    settle_->stop();
#ifdef Q_OS_WIN
    // A watched folder cannot be removed on Windows: config.txt and kit.png
    // are looked at once a second instead (their times, sizes and presence).
    if (folder.isEmpty()) {
        if (poll_) poll_->stop();
        return;
    }
    if (!poll_) {
        poll_ = new QTimer(this);
        poll_->setInterval(1000);
        connect(poll_, &QTimer::timeout, this, [this] {
            const QString stamp = stampOf(folder_);
            if (stamp == polledStamp_) return;
            polledStamp_ = stamp;
            settle_->start();
        });
    }
    polledStamp_ = stampOf(folder);
    poll_->start();
#else
    if (!watcher_) {
        if (folder.isEmpty()) return;
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
        connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
    }
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty()) watcher_->removePaths(watched);
    if (folder.isEmpty()) return;
    // The folder tells of a config.txt or kit.png replaced, made or
    // removed; the files of one written over in place.
    watcher_->addPath(folder);
    for (const char* name : {"/config.txt", "/kit.png"})
        if (QFileInfo(folder + QLatin1String(name)).isFile()) watcher_->addPath(folder + QLatin1String(name));
#endif
}

}  // namespace editor
