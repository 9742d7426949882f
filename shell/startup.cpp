#include "shell/startup.h"
#include "kitconfig/text.h"

#include <string>

#include <optional>

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>
#include <string_view>

#include "kitconfig/history.h"
#include "widgets/widgets.h"
#include "kitconfig/places.h"
#include "kitconfig/platform.h"
#include "kitconfig/version.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace shell {

editor::ProgramFolders programFolders(const QString& executableFolder)
{
    QString app = QDir::cleanPath(executableFolder);
    if (!app.endsWith('/')) app += '/';
    editor::ProgramFolders f;
    f.appFolder = app;
    f.tempFolder = app + QStringLiteral("Temp/");
    f.settingsFile = app + QStringLiteral("setting.ini");
    // The data: Temp beside the program (the build folder, a portable
    // copy), else where an installation puts it.
    const std::string data = kitconfig::dataFolderOf(QFile::encodeName(QDir::cleanPath(app)).toStdString());
    if (data.empty()) f.dataFound = false;
    else f.tempFolder = QDir::cleanPath(QFile::decodeName(data.c_str())) + u'/';
    // Earlier versions of saved files: the same store loomwright-kits uses.
    f.historyFolder = QFile::decodeName(kitconfig::history::defaultStore().c_str());
    // The layout decides where setting.ini lies, never who runs the
    // program: beside it for a copy that carries Temp/ beside itself (the
    // build folder, a portable copy), in the user's own folder for an
    // installed program, so that root's choice is never every user's.
    if (!QFileInfo(app + QStringLiteral("Temp")).isDir()) {
#ifdef Q_OS_WIN
        // %APPDATA%: the user's settings roam with the user.
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
        if (!perUser.isEmpty()) f.settingsFile = perUser + QStringLiteral("/setting.ini");
    }
    return f;
}

bool applySkin(const QString& tempFolder)
{
    // Read like every other file: only a regular file, without blocking.
    std::string skin;
    if (!kitconfig::os::readFile(QFile::encodeName(tempFolder + QStringLiteral("Skin.skn")).toStdString(),
                           kitconfig::os::kTextFileLimit, skin))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(skin.data(), qsizetype(skin.size())));
    return true;
}

HeapReturn::~HeapReturn()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

Editor::Editor(const editor::ProgramFolders& folders, EditorServices services)
    : window(folders, services.window),
      gdb(&window, services.chooseFolder),
      help(&window, window.updateAction(), window.aboutAction(), services.addresses)
{
    QObject::connect(&help, &help::HelpMenu::statusMessage, &window, &editor::MainWindow::reportUpdateCheck);
}

std::unique_ptr<Editor> startEditor(const editor::ProgramFolders& folders, EditorServices services)
{
#ifdef __GLIBC__
    // Kit pictures are decoded into blocks of several megabytes. Kept on the
    // heap and reused, rather than mapped afresh from the system for every
    // kit, they cost no page faults the next time: selecting a kit then
    // costs about what decoding its picture costs.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // One heap for every thread: the few threads that decode pictures beside
    // the window reuse the same free memory instead of each holding a heap
    // of its own.
    mallopt(M_ARENA_MAX, 1);
#endif
    // The window's font and skin are in place before the widgets exist, so
    // each widget takes its look once as it is made instead of being
    // restyled afterwards.
    QApplication::setStyle(widgets::programStyle());
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    QApplication::setFont(font);
    applySkin(folders.tempFolder);
    auto editor = std::make_unique<Editor>(folders, std::move(services));
    editor->window.load();
    return editor;
}

namespace {

// Qt's own command-line options (with one dash or two, or NAME=VALUE):
// those that take the next argument as their value, and those that do not.
constexpr std::string_view kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                                    "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
                                                    "geometry", "title", "name", "icon", "font", "fn", "bg", "background", "fg",
                                                    "foreground", "btn", "button", "visual", "cmap", "im", "inputstyle", "qmljsdebugger"};
constexpr std::string_view kQtOptionsAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// What is wrong with the arguments, in words; nothing when every one is
// an option Qt takes (ours are answered before).
std::optional<std::string> notAnOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        const std::string shown = kitconfig::printable(a);
        if (a.size() < 2 || a[0] != '-') return "unexpected operand '" + shown + "': the GDB folder is chosen in the window";
        a.remove_prefix(a.size() > 2 && a[1] == '-' ? 2 : 1);
        const std::size_t eq = a.find('=');
        const std::string_view name = a.substr(0, eq);
        const auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
        if (in(kQtOptionsAlone) && eq == std::string_view::npos) continue;
        if (!in(kQtOptionsWithValue)) return "unknown option '" + shown + "'";
        if (eq != std::string_view::npos) continue;
        if (++i >= argc) return "option '" + shown + "' needs a value";
    }
    return std::nullopt;
}

}  // namespace

int runEditor(int argc, char** argv)
{
    // The two options every program answers, before any window system is
    // needed. On Windows the editor is a window program, given no console:
    // what it prints for an option goes to the console it was started from.
    const bool hasOutput = argc > 1 && kitconfig::os::useCallersConsole();
    // What an option prints: to the console it was started from (as its
    // own characters), to a file or a pipe as bytes, or, with neither, in
    // a message box.
    auto tell = [&](const QByteArray& text, kitconfig::os::Stream stream, int status) {
        if (hasOutput) {
            (void)kitconfig::os::writeAll(stream, std::string_view(text.constData(), std::size_t(text.size())));
            return status;
        }
        QApplication app(argc, argv);
        QMessageBox box(stream == kitconfig::os::Stream::Out ? QMessageBox::Information : QMessageBox::Warning,
                        QStringLiteral("Ardelle Loomwright"), QString::fromUtf8(text));
        box.setObjectName("OptionBox");
        box.setAccessibleName(QStringLiteral("Ardelle Loomwright"));
        box.setAccessibleDescription(QString::fromUtf8(text).left(200));
        box.exec();
        return status;
    };
    // A path as the system writes it: backslashes and UTF-8 on Windows, the
    // name's own bytes elsewhere.
    auto shown = [](const QString& path) {
#ifdef _WIN32
        return QDir::toNativeSeparators(path).toUtf8();
#else
        return QFile::encodeName(path);
#endif
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--version") return tell("ardelle-loomwright " LOOMWRIGHT_VERSION "\n", kitconfig::os::Stream::Out, 0);
        if (a == "--paths") {
            // Where the program finds its data and keeps setting.ini; a
            // failure when the data folder is missing.
            editor::ProgramFolders f;
            {
                QCoreApplication core(argc, argv);
                QCoreApplication::setApplicationName(QStringLiteral("Ardelle Loomwright"));
                f = programFolders(QCoreApplication::applicationDirPath());
            }
            const int status = tell("data: " + shown(f.tempFolder) + "\nsettings: " + shown(f.settingsFile) + "\n", kitconfig::os::Stream::Out,
                                    f.dataFound ? 0 : 1);
            if (!f.dataFound) (void)tell("ardelle-loomwright: the data folder was not found\n", kitconfig::os::Stream::Err, 1);
            return status;
        }
        if (a == "--help" || a == "-h") {
            return tell(QByteArray("Usage: ardelle-loomwright [OPTION]\n"
                       "Ardelle Loomwright: a desktop editor for the config.txt files of the kit\n"
                       "folders below a GDB folder. Choose the GDB folder with 文件 → 打开 GDB\n"
                       "(Ctrl+O); the choice is kept in setting.ini.\n"
                       "\n"
                       "  -h, --help     show this help and exit\n"
                       "      --version  show the version and exit\n"
                       "      --paths    show where the program finds its data (Temp beside the\n"
                       "                 program, else ../share/ardelle-loomwright) and keeps\n"
                       "                 setting.ini, and exit; exit status 1 when no data folder\n"
                       "                 is found\n"), kitconfig::os::Stream::Out, 0);
        }
    }
    // Anything that is neither ours nor one of Qt's own options (-platform,
    // -style, ...) is said, before Qt needs a window system to start.
    if (const std::optional<std::string> wrong = notAnOption(argc, argv)) {
        std::fprintf(stderr, "ardelle-loomwright: %s (see 'ardelle-loomwright --help')\n", wrong->c_str());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ardelle Loomwright"));
    // Desktops (Wayland's above all) match the window to its desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.lw.ArdelleLoomwright"));
    QApplication::setApplicationVersion(QStringLiteral(LOOMWRIGHT_VERSION));
    const editor::ProgramFolders folders = programFolders(QCoreApplication::applicationDirPath());
    std::unique_ptr<Editor> editor = startEditor(folders);
    editor->window.show();
    if (!folders.dataFound) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ardelle Loomwright"),
                                    QStringLiteral("The program's data folder was not found: neither %1 nor %2 exists.\n"
                                                   "The editor runs without its skin, and Save Changed cannot work "
                                                   "without the template config.txt.")
                                        .arg(QDir::toNativeSeparators(folders.appFolder + QStringLiteral("Temp")),
                                             QDir::toNativeSeparators(QDir::cleanPath(folders.appFolder +
                                                                                      QStringLiteral("../share/ardelle-loomwright")))),
                                    QMessageBox::Ok, &editor->window);
        box->setObjectName("DataMissingBox");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    return app.exec();
}

}  // namespace shell
