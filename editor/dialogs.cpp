// The editor's own dialogs, made on demand: each factory gives the
// function the window is handed (tests hand it their own, which never block).

#include "editor/dialogs.h"

#include "editor/work.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kitconfig/version.h"

namespace editor {

namespace {

const char* const kCaption = kitconfig::kWindowTitle;

}  // namespace

// The returned function blocks until the dialog closes. It gives the number of the chosen version,
// which is not its row, or nothing when the user cancels.
VersionChooser qtVersionDialog()
{
    return [](QWidget* parent, const QString& folder, const QList<VersionChoice>& versions) -> std::optional<quint64> {
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Restore previous version"));
        dialog.setAccessibleName(dialog.windowTitle());
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Versions of config.txt in %1 that saves replaced, newest first:")
                                         .arg(widgets::shownPath(folder))));
        auto* list = new QListWidget(&dialog);
        list->setAccessibleName(QStringLiteral("Kept versions, newest first"));
        // Each version gets exactly one row, in the order given, because the row picked is used
        // below as the index into this list. Changed lines therefore go into the same item as
        // further text lines, not into items of their own.
        for (const VersionChoice& v : versions) {
            // Time and source are filled in by a single call, so a "%" followed by a digit inside
            // the time is not mistaken for a place to fill.
            QString text = QStringLiteral("%1   %2   %3").arg(v.number).arg(v.time, v.source);
            text += v.changedLines.isEmpty() ? QStringLiteral("   (same as now)")
                                             : QStringLiteral("\n      ") + v.changedLines.join(QStringLiteral("\n      "));
            list->addItem(text);
        }
        // Lets Enter act on the newest version straight away. In an empty list there is no row to
        // select and the current row stays -1, which the check after the dialog turns into no
        // answer.
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto* legend = new QLabel(QStringLiteral("Under each version: − a line of the file as it is now, "
                                                 "+ the line restoring that version puts in its place."),
                                  &dialog);
        legend->setObjectName("RestoreLegend");
        legend->setWordWrap(true);
        layout->addWidget(legend);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Restore"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // A double click on a version does the same as selecting it and pressing Restore.
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
        dialog.resize(520, 360);
        if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
        return versions[list->currentRow()].number;
    };
}

// True means write over the file. Every other way out gives false: Escape and closing the box
// count as Cancel, and so does Enter while the default button has the focus.
OverwriteQuestion qtOverwriteQuestion()
{
    return [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kCaption), message, QMessageBox::Save | QMessageBox::Cancel, parent);
        box.setObjectName("OverwriteBox");
        box.setAccessibleName(QStringLiteral("config.txt changed on disk"));
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Save;
    };
}

// Unlike the overwrite question, this one has Save as the default, since that choice keeps the
// user's work.
UnsavedQuestion qtUnsavedQuestion()
{
    return [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kCaption), message,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setObjectName("UnsavedBox");
        box.setAccessibleName(QStringLiteral("Unsaved changes"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        // Only an explicit Save or Discard goes through; Escape and closing the box arrive as
        // Cancel, so changes are never dropped by dismissing the question.
        switch (box.exec()) {
        case QMessageBox::Save: return UnsavedAnswer::Save;
        case QMessageBox::Discard: return UnsavedAnswer::Discard;
        default: return UnsavedAnswer::Cancel;
        }
    };
}

// Asks what to do with changes whose folder went. The choices are the box's own buttons, not
// standard ones, so the answer is found by comparing the clicked button with the pointers kept
// here, not from the result of exec.
GoneQuestion qtGoneQuestion()
{
    return [](QWidget* parent, const QString& message, const QString& newPlace) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kCaption), message, QMessageBox::NoButton, parent);
        box.setObjectName("FolderGoneBox");
        box.setAccessibleName(QStringLiteral("The kit's folder went"));
        // Offered only when a new place is known. The pointer is null otherwise, and each later
        // use has to test it.
        QPushButton* there = newPlace.isEmpty() ? nullptr : box.addButton(QStringLiteral("Save into %1").arg(newPlace), QMessageBox::AcceptRole);
        QPushButton* elsewhere = box.addButton(QStringLiteral("Save into Another Folder…"), QMessageBox::ActionRole);
        QPushButton* discard = box.addButton(QStringLiteral("Discard the Changes"), QMessageBox::DestructiveRole);
        QPushButton* keep = box.addButton(QStringLiteral("Keep Them Here for Now"), QMessageBox::RejectRole);
        if (there) there->setAccessibleName(QStringLiteral("Save the changes into %1").arg(newPlace));
        elsewhere->setAccessibleName(QStringLiteral("Save the changes into another folder"));
        discard->setAccessibleName(QStringLiteral("Discard the changes"));
        keep->setAccessibleName(QStringLiteral("Keep the changes here, unsaved, for now"));
        // Enter takes the known new place if there is one, else the choice of another folder;
        // neither default discards anything.
        box.setDefaultButton(there ? there : elsewhere);
        box.setEscapeButton(keep);
        box.exec();
        // The null test comes first because clickedButton can itself be null, and two nulls would
        // compare equal and name a new place that was not offered.
        if (there && box.clickedButton() == there) return GoneAnswer::SaveToNewPlace;
        if (box.clickedButton() == elsewhere) return GoneAnswer::SaveElsewhere;
        if (box.clickedButton() == discard) return GoneAnswer::Discard;
        // Whatever is not one of the three buttons above, Escape included, keeps the changes
        // unsaved.
        return GoneAnswer::Keep;
    };
}

// True only when the user presses the button that gives up the old version. Cancel is the default
// and the box's only standard button, so Enter and Escape both lead to false.
WithoutHistoryQuestion qtWithoutHistoryQuestion()
{
    return [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kCaption), message, QMessageBox::Cancel, parent);
        box.setObjectName("WithoutHistoryBox");
        box.setAccessibleName(QStringLiteral("The old version cannot be kept"));
        QPushButton* save = box.addButton(QStringLiteral("Save Without Old Version"), QMessageBox::DestructiveRole);
        save->setAccessibleName(QStringLiteral("Save without keeping the old version"));
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == save;
    };
}


// Works like the question above, with Restore as the only button that gives true. The kits
// concerned are described by the caller's message; the box adds nothing to it.
RunQuestion qtRunQuestion()
{
    return [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kCaption), message, QMessageBox::Cancel, parent);
        box.setAccessibleName(QStringLiteral("Restore a save of several kits"));
        QPushButton* restore = box.addButton(QStringLiteral("Restore"), QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == restore;
    };
}

// Shows one tick box for each settings group and a preview that follows the ticks. Cancel gives no
// value, while Paste with every box cleared gives an empty list, so a caller can tell the two
// apart.
PasteChooser qtPasteDialog()
{
    return [](QWidget* parent, const PasteOffer& offer) -> std::optional<std::vector<kitconfig::SettingsGroup>> {
        QDialog dialog(parent);
        dialog.setObjectName("PasteSettingsDialog");
        dialog.setWindowTitle(QStringLiteral("Paste settings"));
        dialog.setAccessibleName(dialog.windowTitle());
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Settings of %1, into %2. Paste these groups:").arg(offer.source, counted(std::size_t(offer.targets), "kit", "kits"))));
        std::vector<QCheckBox*> boxes;
        // The index of a box is also the value of its group, which is how the ticks are turned
        // back into groups below. This needs the enum to number its groups from 0 without gaps.
        for (std::size_t g = 0; g < kitconfig::kSettingsGroupCount; ++g) {
            const std::string_view name = kitconfig::settingsGroupName(kitconfig::SettingsGroup(g));
            // A string_view need not end in a zero byte, so its length is passed along.
            auto* box = new QCheckBox(QString::fromLatin1(name.data(), qsizetype(name.size())), &dialog);
            box->setChecked(true);
            layout->addWidget(box);
            boxes.push_back(box);
        }
        auto* preview = new QPlainTextEdit(&dialog);
        preview->setObjectName("PastePreview");
        preview->setAccessibleName(QStringLiteral("What changes in each kit"));
        preview->setReadOnly(true);
        preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(new QLabel(QStringLiteral("What changes in each kit (- now, + after pasting):"), &dialog));
        layout->addWidget(preview, 1);
        // Reads the ticks afresh on each call, so the preview and the final answer come from the
        // same rule. With only the first and third boxes ticked it gives groups 0 and 2.
        auto chosen = [&] {
            std::vector<kitconfig::SettingsGroup> groups;
            for (std::size_t g = 0; g < boxes.size(); ++g)
                if (boxes[g]->isChecked()) groups.push_back(kitconfig::SettingsGroup(g));
            return groups;
        };
        auto refresh = [&] { preview->setPlainText(offer.preview(chosen())); };
        // The connected function refers to locals of this call. That holds because the dialog runs
        // and closes before they go out of scope.
        for (QCheckBox* box : boxes) QObject::connect(box, &QCheckBox::toggled, &dialog, refresh);
        // The boxes were ticked before they were connected, so no signal has filled the preview
        // yet.
        refresh();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Paste"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.resize(560, 560);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return chosen();
    };
}

// Asks once about two kinds of write: folders that get their first config.txt and files that would
// be rewritten whole. Either list may be empty, and its paragraph is then left out.
GroupWriteQuestion qtGroupWriteQuestion()
{
    return [](QWidget* parent, const GroupWriteOffer& offer) {
        QDialog dialog(parent);
        dialog.setObjectName("GroupWriteDialog");
        dialog.setAccessibleName(QStringLiteral("New files and whole rewrites"));
        dialog.setWindowTitle(QString::fromLatin1(kCaption));
        auto* layout = new QVBoxLayout(&dialog);
        QString text;
        // One folder reads "1 kit folder has no config.txt yet", three read "3 kit folders have no
        // config.txt yet". Both paragraphs end in a blank line, which trimming removes after the
        // last.
        if (!offer.created.isEmpty())
            text += QStringLiteral("%1 no config.txt yet; saving writes a new one into each:\n").arg(offer.created.size() == 1 ? QStringLiteral("1 kit folder has") : QStringLiteral("%1 kit folders have").arg(offer.created.size())) +
                    firstNames(offer.created) + QStringLiteral("\n\n");
        if (!offer.fromTemplate.isEmpty())
            text += QStringLiteral("%1 cannot be edited in place and would be written whole from the template:\n").arg(counted(std::size_t(offer.fromTemplate.size()), "kit", "kits")) +
                    firstNames(offer.fromTemplate) + QStringLiteral("\n\n");
        auto* label = new QLabel(text.trimmed(), &dialog);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        auto* preview = new QPlainTextEdit(offer.preview, &dialog);
        preview->setObjectName("GroupWritePreview");
        preview->setAccessibleName(QStringLiteral("What changes in these kits"));
        preview->setReadOnly(true);
        preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(new QLabel(QStringLiteral("What changes in these kits (- now, + after saving):"), &dialog));
        layout->addWidget(preview, 1);
        auto* buttons = new QDialogButtonBox(&dialog);
        // The caption says "Create" only when files will be created. Leaving folders out is
        // likewise offered only then, as it concerns the created ones and not the rewrites.
        QPushButton* write = buttons->addButton(offer.created.isEmpty() ? QStringLiteral("Save") : QStringLiteral("Create and save"), QDialogButtonBox::AcceptRole);
        QPushButton* leaveOut = offer.created.isEmpty() ? nullptr : buttons->addButton(QStringLiteral("Leave them out"), QDialogButtonBox::ActionRole);
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        // Enter pressed without a deliberate choice writes nothing.
        cancel->setDefault(true);
        // Starts as Cancel and is changed by the two accepting buttons alone. Escape, Cancel and
        // closing the dialog leave it as it is, which is why the result of exec is not looked at.
        GroupWriteAnswer answer = GroupWriteAnswer::Cancel;
        QObject::connect(write, &QPushButton::clicked, &dialog, [&] { answer = GroupWriteAnswer::Write; dialog.accept(); });
        if (leaveOut) QObject::connect(leaveOut, &QPushButton::clicked, &dialog, [&] { answer = GroupWriteAnswer::LeaveOutCreated; dialog.accept(); });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.resize(620, 520);
        dialog.exec();
        return answer;
    };
}

// Binds the window's questions to a parent widget and a thread, giving functions that take just
// the question's own data. The services are copied and may go afterwards, but the parent and the
// runner are held by pointer and reference and must outlive the result. A service that is not set
// leaves its question empty, so that it can be tested for.
SessionQuestions sessionQuestions(const WindowServices& services, QWidget* parent, WorkRunner& work)
{
    SessionQuestions ask;
    // Each question is asked on the window's thread, wherever it comes from.
    auto here = [&work]<typename R>(const std::function<R()>& f) { return work.onWindowThread<R>(f); };
    // The call is wrapped in a std::function so that the answer's type can be deduced, which a
    // bare lambda would not allow. The inner lambda refers to the caller's arguments, so the
    // runner must not return before it has run.
    if (auto f = services.confirmOverwrite)
        ask.overwrite = [=](const QString& m) { return here(std::function<bool()>([&] { return f(parent, m); })); };
    if (auto f = services.confirmWithoutHistory)
        ask.withoutHistory = [=](const QString& m) { return here(std::function<bool()>([&] { return f(parent, m); })); };
    if (auto f = services.confirmRun) ask.restoreRun = [=](const QString& m) { return here(std::function<bool()>([&] { return f(parent, m); })); };
    // An empty optional passes through unchanged, so a cancelled dialog looks the same to a caller
    // on another thread.
    if (auto f = services.chooseVersion)
        ask.version = [=](const QString& folder, const QList<VersionChoice>& v) {
            return here(std::function<std::optional<quint64>()>([&] { return f(parent, folder, v); }));
        };
    if (auto f = services.choosePaste)
        ask.paste = [=](const PasteOffer& offer) {
            return here(std::function<std::optional<std::vector<kitconfig::SettingsGroup>>()>([&] { return f(parent, offer); }));
        };
    if (auto f = services.confirmGroupWrite)
        ask.groupWrite = [=](const GroupWriteOffer& offer) { return here(std::function<GroupWriteAnswer()>([&] { return f(parent, offer); })); };
    return ask;
}

}  // namespace editor
