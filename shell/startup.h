#pragma once
// Start-up and shutdown: the program's folders, the skin, the main window
// with its GDB folder and Help menu, and the settings timer.

#include <memory>

#include "shell/gdbfolder.h"
#include "help/helpmenu.h"
#include "editor/mainwindow.h"

namespace shell {

// The program's folders for an executable in `executableFolder`.
editor::ProgramFolders programFolders(const QString& executableFolder);

// Applies the skin TempFolder/Skin.skn (a Qt style sheet) to the program;
// a missing or unreadable skin leaves the default look.
bool applySkin(const QString& tempFolder);

struct EditorServices {
    editor::WindowServices window;
    widgets::FolderChooser chooseFolder = widgets::qtFolderDialog();
    help::HelpAddresses addresses = help::HelpAddresses::fromBuild();
};

// Gives the heap's free memory back to the system when destroyed. The
// editor keeps freed memory for reuse while it runs (see startEditor);
// given back once the window is gone, the code the libraries run as the
// process ends no longer adds to its peak memory.
struct HeapReturn {
    HeapReturn() = default;
    HeapReturn(const HeapReturn&) = delete;
    HeapReturn& operator=(const HeapReturn&) = delete;
    ~HeapReturn();
};

// The whole editor: the window and what its menus drive.
struct Editor {
    Editor(const editor::ProgramFolders& folders, EditorServices services);
    HeapReturn heapReturn;  // first: destroyed after everything else
    editor::MainWindow window;
    shell::GdbFolder gdb;
    help::HelpMenu help;
};

// Builds the editor up to the point where the window is shown: skin,
// window, load step (which starts the settings timer).
std::unique_ptr<Editor> startEditor(const editor::ProgramFolders& folders, EditorServices services = {});

int runEditor(int argc, char** argv);

}  // namespace shell
