#pragma once
// A real editor on a temporary program folder, with the folder chooser and
// the colour chooser standing in for their modal dialogs.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QComboBox>
#include <QDirIterator>
#include <QtTest>

#include <memory>
#include <optional>

#include "editor/kitpanel.h"
#include "shell/startup.h"
#include "tests/testutil.h"

// A PNG file's bytes: a picture of one colour.
inline QByteArray pngOfColour(int width, int height, Qt::GlobalColor colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    picture.save(&buf, "PNG");
    return png;
}

class EditorFixture {
public:
    // `settings`: the bytes of setting.ini, or nothing for no file at all.
    explicit EditorFixture(std::optional<QByteArray> settings = std::nullopt,
                           const QString& updateBase = QStringLiteral("http://127.0.0.1:9"),
                           const std::function<void(TempTree& app)>& beforeStart = {})
    {
        QDirIterator it(QStringLiteral(LOOMWRIGHT_BUILD_DIR "/Temp"));
        while (it.hasNext()) {
            const QString f = it.next();
            if (QFileInfo(f).isFile()) {
                QFile in(f);
                in.open(QIODevice::ReadOnly);
                app.write("prog/Temp/" + QFileInfo(f).fileName(), in.readAll());
            }
        }
        if (settings) app.write("prog/setting.ini", *settings);
        if (beforeStart) beforeStart(app);
        shell::EditorServices services;
        services.chooseFolder = [this](QWidget*, const QString& title, const QString& start) {
            lastChooserTitle = title;
            lastChooserStart = start;
            return chosenFolder;
        };
        services.window.chooseColour = [this](const QColor& start, QWidget*) {
            chooserStart = start;
            return pickedColour;
        };
        services.window.confirmWithoutHistory = [this](QWidget*, const QString& message) {
            withoutHistoryQuestions << message;
            return withoutHistoryAnswer;
        };
        services.window.confirmOverwrite = [this](QWidget*, const QString& message) {
            overwriteQuestions << message;
            return onOverwrite ? onOverwrite(message) : overwriteAnswer;
        };
        services.addresses = {updateBase, QStringLiteral("kits@example.org"),
                              QStringLiteral("http://www.example.org")};
        services.window.chooseVersion = [this](QWidget*, const QString&, const QList<editor::VersionChoice>& versions) {
            offeredVersions = versions;
            return chosenVersion;
        };
        services.window.confirmRun = [this](QWidget*, const QString& message) {
            runQuestions << message;
            return runAnswer;
        };
        services.window.choosePaste = [this](QWidget*, const editor::PasteOffer& offer) {
            pasteOffer = offer;
            if (pasteGroups) pastePreview = offer.preview(*pasteGroups);
            return pasteGroups;
        };
        services.window.confirmGroupWrite = [this](QWidget*, const editor::GroupWriteOffer& offer) {
            groupWriteOffers << offer;
            if (onGroupWrite) onGroupWrite();
            return groupWriteAnswer;
        };
        services.window.confirmLeave = [this](QWidget*, const QString& message) {
            leaveQuestions << message;
            return leaveAnswer;
        };
        services.window.confirmGone = [this](QWidget*, const QString& message, const QString& newPlace) {
            goneQuestions << message;
            goneNewPlaces << newPlace;
            return goneAnswer;
        };
        services.window.chooseSaveFolder = [this](QWidget*, const QString&, const QString&) { return saveFolderChosen; };
        editor::ProgramFolders folders = shell::programFolders(app.qpath("prog"));
        // Never the user's own; where the tool finds it with XDG_DATA_HOME
        // set to app's "data".
        folders.historyFolder = app.qpath("data/Ardelle Loomwright/history");
        editor = shell::startEditor(folders, services);
    }

    editor::MainWindow& window() { return editor->window; }
    editor::KitPanel& panel() { return *editor->window.panel(); }
    // A widget by its name; the panel's rows are made first, as anything
    // asking the panel for a row makes them.
    template <typename T> T* child(const QString& name)
    {
        editor->window.panel()->makeRows();
        return editor->window.findChild<T*>(name);
    }
    widgets::DropDownList* list(int n) { return child<widgets::DropDownList>(QStringLiteral("ComboBox%1").arg(n)); }
    widgets::SwitchBox* box(int n) { return child<widgets::SwitchBox>(QStringLiteral("CheckBox%1").arg(n)); }
    QLineEdit* colourField(int n) { return child<QLineEdit>(QStringLiteral("FlatEdit%1").arg(n)); }

    // The settings timer's run, as it happens 10 ms after the start.
    void restore() { editor->gdb.restore(); }

    // Selects a folder in the tree the way a click does.
    bool select(const QString& folder) { return editor->window.tree()->selectFolder(folder); }

    // Picks an entry of a list with the keyboard, as the user does.
    static void pick(QComboBox* list, const QString& text)
    {
        const int i = list->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        list->setCurrentIndex(i - 1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), text);
    }

    TempTree app;   // prog/ is the program's folder
    TempTree data;  // GDB trees and kit folders of the test
    std::unique_ptr<shell::Editor> editor;
    QString chosenFolder;
    QString lastChooserTitle;
    QString lastChooserStart;
    std::optional<QColor> pickedColour;
    QColor chooserStart;  // where the colour chooser was last opened
    QStringList overwriteQuestions;  // asked before overwriting a changed config.txt
    bool overwriteAnswer = true;
    QStringList withoutHistoryQuestions;  // asked before saving without the old version
    bool withoutHistoryAnswer = false;
    std::function<bool(const QString& message)> onOverwrite;  // instead of overwriteAnswer, when set
    QList<editor::VersionChoice> offeredVersions;  // what the restore dialog was shown
    std::optional<quint64> chosenVersion;          // what it answers
    QStringList runQuestions;                      // asked before putting back a save of several kits
    bool runAnswer = true;
    std::optional<editor::PasteOffer> pasteOffer;  // what "Paste settings…" offered
    std::optional<std::vector<kitconfig::SettingsGroup>> pasteGroups;  // what it answers
    QString pastePreview;                          // the difference shown for those groups
    QList<editor::GroupWriteOffer> groupWriteOffers;  // asked before a save of several kits creates or rewrites files
    editor::GroupWriteAnswer groupWriteAnswer = editor::GroupWriteAnswer::Cancel;
    std::function<void()> onGroupWrite;  // runs while that question is open
    QStringList leaveQuestions;  // asked before unsaved edits would be left
    editor::UnsavedAnswer leaveAnswer = editor::UnsavedAnswer::Discard;
    QStringList goneQuestions;  // asked when the kit shown went from disk with unsaved edits
    QStringList goneNewPlaces;  // where it was found again ("" none)
    editor::GoneAnswer goneAnswer = editor::GoneAnswer::Keep;
    QString saveFolderChosen;   // the folder picked to save such edits into
};
