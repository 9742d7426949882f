#pragma once
// The questions the window asks, as functions it is handed: the factories
// here make the real dialogs; tests hand in their own answers.

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "editor/kitsession.h"
#include "widgets/widgets.h"

namespace editor {

// Picks the version to restore; nothing when the user cancels.
using VersionChooser = std::function<std::optional<quint64>(QWidget* parent, const QString& folder,
                                                            const QList<VersionChoice>& versions)>;
VersionChooser qtVersionDialog();

// Asks whether to overwrite a config.txt that changed on disk since it was
// read; true to overwrite.
using OverwriteQuestion = std::function<bool(QWidget* parent, const QString& message)>;
OverwriteQuestion qtOverwriteQuestion();

// Asks whether to put back every kit of a save of several kits; true to
// put them back.
using RunQuestion = std::function<bool(QWidget* parent, const QString& message)>;
RunQuestion qtRunQuestion();

// Picks the groups of keys to paste; nothing when the user cancels.
using PasteChooser = std::function<std::optional<std::vector<kitconfig::SettingsGroup>>(QWidget* parent, const PasteOffer& offer)>;
PasteChooser qtPasteDialog();

// Asks whether to save although the old version cannot be kept in the
// history (the message says why); true to save without it.
using WithoutHistoryQuestion = std::function<bool(QWidget* parent, const QString& message)>;
WithoutHistoryQuestion qtWithoutHistoryQuestion();

// Asks about new files and whole rewrites in a save of several kits.
using GroupWriteQuestion = std::function<GroupWriteAnswer(QWidget* parent, const GroupWriteOffer& offer)>;
GroupWriteQuestion qtGroupWriteQuestion();

// Asks what becomes of unsaved edits before the window shows something
// else (another kit, another GDB) or closes.
enum class UnsavedAnswer { Save, Discard, Cancel };
using UnsavedQuestion = std::function<UnsavedAnswer(QWidget* parent, const QString& message)>;
UnsavedQuestion qtUnsavedQuestion();

// Asks what becomes of unsaved edits of a kit whose folder was renamed or
// removed by another program: saved into its new place (`newPlace`, when
// it was found), into another folder the user picks, discarded, or kept in
// the window for now (Esc).
enum class GoneAnswer { SaveToNewPlace, SaveElsewhere, Discard, Keep };
using GoneQuestion = std::function<GoneAnswer(QWidget* parent, const QString& message, const QString& newPlace)>;
GoneQuestion qtGoneQuestion();

// The window's dialogs, real ones unless tests hand in their own.
struct WindowServices {
    widgets::ColourChooser chooseColour = widgets::qtColourDialog();
    OverwriteQuestion confirmOverwrite = qtOverwriteQuestion();
    WithoutHistoryQuestion confirmWithoutHistory = qtWithoutHistoryQuestion();
    VersionChooser chooseVersion = qtVersionDialog();
    RunQuestion confirmRun = qtRunQuestion();
    PasteChooser choosePaste = qtPasteDialog();
    GroupWriteQuestion confirmGroupWrite = qtGroupWriteQuestion();
    UnsavedQuestion confirmLeave = qtUnsavedQuestion();
    GoneQuestion confirmGone = qtGoneQuestion();
    // The folder unsaved edits are saved into when theirs went.
    widgets::FolderChooser chooseSaveFolder = widgets::qtFolderDialog();
};

class WorkRunner;
// The session's questions, asked through `services`' dialogs over
// `parent`, always on the window's thread (`work` carries a question from
// work in the background there, and waits for the answer).
SessionQuestions sessionQuestions(const WindowServices& services, QWidget* parent, WorkRunner& work);

}  // namespace editor
