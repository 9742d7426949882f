#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QtConcurrent/QtConcurrentRun>

#include "platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace loomwright {

editor::ProgramFolders programFolders(const QString& executableFolder)
{
    QString app = QDir::cleanPath(executableFolder);
    if (!app.endsWith('/')) app += '/';
    return {app, app + QStringLiteral("Temp/")};
}

bool applySkin(const QString& tempFolder)
{
    // Read like every other file: only a regular file, without blocking.
    std::string skin;
    if (!kit::os::readFile(QFile::encodeName(tempFolder + QStringLiteral("Skin.skn")).toStdString(),
                           kit::os::kTextFileLimit, skin))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(skin.data(), qsizetype(skin.size())));
    return true;
}

Editor::Editor(const editor::ProgramFolders& folders, EditorServices services)
    : window(folders, services.window),
      gdb(&window, services.chooseFolder),
      help(&window, window.updateAction(), window.aboutAction(), services.addresses)
{
    QObject::connect(&help, &help::HelpMenu::statusMessage, &window, &editor::MainWindow::reportEvent);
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
#endif
    // The window's font and skin are in place before the widgets exist, so
    // each widget takes its look once as it is made instead of being
    // restyled afterwards.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    QApplication::setFont(font);
    // Finding a font with Chinese glyphs for the menu captions takes several
    // milliseconds; another core looks it up while the widgets are made.
    (void)QtConcurrent::run([font] {
        QFontMetrics(font).horizontalAdvance(QStringLiteral("文件 帮助 打开 关闭 检查更新 关于"));
    });
    applySkin(folders.tempFolder);
    auto editor = std::make_unique<Editor>(folders, std::move(services));
    editor->window.load();
    return editor;
}

int runEditor(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ardelle Loomwright"));
    std::unique_ptr<Editor> editor = startEditor(programFolders(QCoreApplication::applicationDirPath()));
    editor->window.show();
    return app.exec();
}

}  // namespace loomwright
