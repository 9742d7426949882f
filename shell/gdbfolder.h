#pragma once
// The GDB folder: restored into the tree from setting.ini shortly after the
// start, and chosen with "打开 GDB".

#include <QObject>

#include <string>

#include "widgets/widgets.h"

namespace editor {
class MainWindow;
}

namespace shell {

class GdbFolder : public QObject {
    Q_OBJECT
public:
    GdbFolder(editor::MainWindow* window, widgets::FolderChooser chooser, QObject* parent = nullptr);

    // The settings timer's single run.
    void restore();
    // The "打开 GDB" command.
    void openGdb();

    const std::string& settingsText() const { return settingsText_; }
    QString settingsPath() const;

private:
    editor::MainWindow* window_;
    widgets::FolderChooser chooser_;
    std::string settingsText_;
};

}  // namespace shell
