/*
 * The menu is filled once, in the constructor, from what the session reports at that moment. Each
 * item's handler holds its own copy of a callback and of the folder, run or list it applies to, so
 * neither `actions` nor the local lists have to outlive the constructor. The menu itself changes
 * no kit: a click goes out through one of the callbacks.
 */
#include "editor/foldermenu.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

#include "editor/kitsession.h"
#include "kitconfig/text.h"

namespace editor {

FolderMenu::FolderMenu(const KitSession& session, const QString& folder, const QStringList& selected, const FolderActions& actions,
                       QWidget* parent)
    : QMenu(parent)
{
    setObjectName("FolderMenu");
    QAction* restore = addAction(QStringLiteral("Restore previous version…"));
    restore->setObjectName("RestorePreviousVersion");
    const auto versions = session.versionsOf(folder);
    const bool kept = !versions.empty();
    restore->setEnabled(kept);
    if (!kept)
        restore->setText(!session.keepsHistory() ? QStringLiteral("Restore previous version… (no history: no home folder)")
                                                 : QStringLiteral("Restore previous version… (none kept for this folder)"));
    // An empty std::function throws when called, so the caller has to fill in each member of
    // `actions` before the menu is used.
    connect(restore, &QAction::triggered, this, [f = actions.restoreVersion, folder] { f(folder); });
    // A save of several kits this one took part in puts them all back (the
    // three newest).
    std::vector<std::string> runs;
    for (const auto& v : versions) {
        // A run is offered once, at the first of its versions, and versions without a run are
        // passed over. The first three runs in the list's order are taken, so "newest" rests on
        // the order versionsOf gives.
        if (v.run.empty() || std::find(runs.begin(), runs.end(), v.run) != runs.end()) continue;
        runs.push_back(v.run);
        const std::size_t count = session.kitsOfRun(v.run);
        // The date and the source go in through one arg call, which fills both places in a single
        // pass: a "%3" inside a text is then left as it is.
        QAction* run = addAction(QStringLiteral("Restore all %1 kits of the save of %2 (%3)…")
                                     .arg(count)
                                     .arg(QDateTime::fromSecsSinceEpoch(v.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                          QString::fromLatin1(kitconfig::printable(v.source).c_str())));
        run->setObjectName(QStringLiteral("RestoreRun%1").arg(runs.size()));
        connect(run, &QAction::triggered, this, [f = actions.restoreRun, id = v.run] { f(id); });
        if (runs.size() == 3) break;
    }
    addSeparator();
    QAction* below = addAction(QStringLiteral("Select kits below"));
    below->setObjectName("SelectKitsBelow");
    connect(below, &QAction::triggered, this, [f = actions.selectBelow, folder] { f(folder); });
    QAction* copy = addAction(QStringLiteral("Copy settings"));
    copy->setObjectName("CopySettings");
    connect(copy, &QAction::triggered, this, [f = actions.copy, folder] { f(folder); });
    const QStringList targets = selected.contains(folder) ? selected : QStringList{folder};
    QAction* paste = addAction(targets.size() > 1 ? QStringLiteral("Paste settings into %1 kits…").arg(targets.size())
                                                  : QStringLiteral("Paste settings…"));
    paste->setObjectName("PasteSettings");
    paste->setEnabled(session.hasCopied());
    if (!session.hasCopied()) paste->setText(QStringLiteral("Paste settings… (copy a kit's settings first)"));
    connect(paste, &QAction::triggered, this, [f = actions.paste, targets] { f(targets); });
}

}  // namespace editor
