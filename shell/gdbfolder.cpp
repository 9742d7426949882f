#include "shell/gdbfolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "editor/mainwindow.h"
#include "shell/settings.h"

namespace shell {

GdbFolder::GdbFolder(editor::MainWindow* window, widgets::FolderChooser chooser, QObject* parent)
    : QObject(parent), window_(window), chooser_(std::move(chooser))
{
    connect(window_->settingsTimer(), &QTimer::timeout, this, &GdbFolder::restore);
    connect(window_->openAction(), &QAction::triggered, this, &GdbFolder::openGdb);
}

QString GdbFolder::settingsPath() const
{
    return window_->folders().settingsFile;
}

void GdbFolder::restore()
{
    settingsText_ = readSettingsText(QFile::encodeName(settingsPath()).toStdString());
    if (const auto root = savedRootFolder(settingsText_)) {
        widgets::FolderTree* tree = window_->tree();
        tree->setRootFolderPath(QDir::fromNativeSeparators(QFile::decodeName(QByteArray::fromStdString(*root))));
        const QString shown = tree->rootFolderPath();
        if (shown != QStringLiteral(" ") && shown != QStringLiteral("Desktop")) tree->show();
    }
    window_->settingsTimer()->stop();
}

void GdbFolder::openGdb()
{
    // The dialog starts at the GDB folder shown (the folder holding it, so
    // another GDB beside it is one click away), else in the home folder.
    const QString shown = window_->tree()->rootFolderPath().trimmed();
    const QString start = shown.isEmpty() || shown == QStringLiteral("Desktop") ? QDir::homePath() : QDir::cleanPath(shown);
    const QString path = chooser_ ? chooser_(window_, QStringLiteral("Open GDB"), start) : QString();
    const std::string local = QFile::encodeName(path).toStdString();
    if (path.isEmpty()) return;  // cancelled
    if (!isGdbFolderName(local)) {
        // A choice that is not taken says why; the GDB shown stays.
        window_->reportEvent(QStringLiteral("Not opened: %1 is no GDB folder (its name must end in GDB or gdb)").arg(QDir(path).dirName()),
                             editor::MainWindow::EventKind::Failure);
        return;
    }
    if (!window_->mayLeaveEdits(QStringLiteral("opening %1").arg(QDir::toNativeSeparators(path)))) return;

    window_->tree()->setRootFolderPath(path + QStringLiteral("/"));
    window_->tree()->show();

    // Kept as the system writes paths (backslashes on Windows).
    const std::string text =
        settingsTextWithFolder(settingsText_, QFile::encodeName(QDir::toNativeSeparators(path)).toStdString(), QDir::separator().toLatin1());
    // A file that cannot be written stays as it was, and so does the
    // settings text that matches it.
    QDir().mkpath(QFileInfo(settingsPath()).path());  // the per-user folder may not exist yet
    if (const kitconfig::Outcome o = writeSettingsText(QFile::encodeName(settingsPath()).toStdString(), text))
        settingsText_ = text;
    else
        window_->reportEvent(QStringLiteral("Showing %1; the choice was not kept: %2 cannot be written (%3)")
                                 .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(settingsPath()),
                                      QString::fromLocal8Bit(o.cause.c_str())));
}

}  // namespace shell
