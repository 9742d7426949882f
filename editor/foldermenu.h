#pragma once
// The tree's context menu for a folder: its kept versions, the saves of
// several kits it took part in, "Select kits below", and copying and
// pasting settings. Built afresh each time; a choice that cannot be made
// says why.

#include <QMenu>
#include <QStringList>

#include <functional>
#include <string>

namespace editor {

class KitSession;

// What the menu's items do.
struct FolderActions {
    std::function<void(const QString& folder)> restoreVersion;
    std::function<void(const std::string& run)> restoreRun;
    std::function<void(const QString& folder)> selectBelow;
    std::function<void(const QString& folder)> copy;
    std::function<void(const QStringList& folders)> paste;
};

class FolderMenu : public QMenu {
    Q_OBJECT
public:
    // `selected`: the folders selected in the tree; settings are pasted
    // into them when `folder` is one of them, else into `folder` alone.
    FolderMenu(const KitSession& session, const QString& folder, const QStringList& selected, const FolderActions& actions,
               QWidget* parent);
};

}  // namespace editor
