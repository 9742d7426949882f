// The editor's real dialogs, answered as a user answers them: Esc (always
// the safe answer), Enter (the default button) and each button, with what
// each one gives back to the window.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTimer>
#include <QtTest>

#include "editor/dialogs.h"

namespace {

// Acts on the next modal dialog once it is shown: "Esc", "Enter",
// "click:TEXT" (a button by its caption), "row:N" (the list's row N), or
// "untick:TEXT" (a check box); several joined with '+'.
void answerNextDialog(const QString& actions, QString* seen)
{
    // The dialog's call blocks in its own event loop until it is answered, so the answer has to be
    // queued beforehand: a timer keeps firing inside that loop. The caller calls this first, opens
    // the dialog next, and keeps the string behind seen alive until the dialog closes.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, actions, seen] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the keys and clicks go out, so that no further tick answers the same
        // dialog twice. The timer is deleted later, not here, because this code is running inside
        // its own signal.
        poll->stop();
        poll->deleteLater();
        *seen = dialog->windowTitle();
        // Named for assistive technology, each button too.
        QVERIFY2(!dialog->accessibleName().isEmpty(), qPrintable(dialog->objectName()));
        // "row:1+click:Restore" becomes two actions, done from left to right on the same dialog,
        // so the action that closes it belongs last.
        for (const QString& action : actions.split(u'+')) {
            if (action == "Esc") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (action == "Enter") {
                // Return goes to the widget that has the focus, as a real key press would; a
                // QDialog presses its default button when the focused widget leaves the key
                // unhandled.
                QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
                QTest::keyClick(focus, Qt::Key_Return);
            } else if (action.startsWith("click:") || action.startsWith("untick:")) {
                const QString text = action.section(u':', 1);
                QAbstractButton* found = nullptr;
                // Check boxes are abstract buttons too, so one search serves both kinds of action.
                // Captions are compared without their '&' shortcut marks: "&Paste" would match
                // "Paste".
                for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                    if (QString(b->text()).remove(u'&') == text) found = b;
                QVERIFY2(found, qPrintable(action));
                // A check box by the keyboard (Space), a button by the mouse.
                if (action.startsWith("untick:")) QTest::keyClick(found, Qt::Key_Space);
                else QTest::mouseClick(found, Qt::LeftButton);
            } else if (action.startsWith("row:")) {
                auto* list = dialog->findChild<QListWidget*>();
                QVERIFY(list);
                // Rows count from 0: "row:1" selects the second entry, which is version 1003 in
                // someVersions().
                list->setCurrentRow(action.section(u':', 1).toInt());
            }
        }
    });
    poll->start();
}

QList<editor::VersionChoice> someVersions()
{
    // The order matters to answers_data(): Enter alone is expected to give 1007, the first entry,
    // and "row:1" 1003. The second entry has no difference lines at all.
    return {{1007, "2026-12-13 11:40:02", "editor save", {"-collar = 3", "+collar = 2"}},
            {1003, "2026-12-12 09:00:00", "set collar=2", {}}};
}

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void DialogTest::answers_data()
{
    // dialog picks the branch in answers(), actions goes to answerNextDialog() unchanged, and
    // answer is the text that branch must produce. A new dialog name needs a branch there too, or
    // got stays empty.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("answer");
    // Overwrite a config.txt changed on disk?
    QTest::newRow("overwrite: Esc") << "overwrite" << "Esc" << "no";
    // Here Enter must refuse just as Esc does: the default button may not be the one that
    // overwrites.
    QTest::newRow("overwrite: Enter") << "overwrite" << "Enter" << "no";
    QTest::newRow("overwrite: Save") << "overwrite" << "click:Save" << "yes";
    QTest::newRow("overwrite: Cancel") << "overwrite" << "click:Cancel" << "no";
    // Save without keeping the old version?
    QTest::newRow("without history: Esc") << "withoutHistory" << "Esc" << "no";
    QTest::newRow("without history: Enter") << "withoutHistory" << "Enter" << "no";
    QTest::newRow("without history: Save") << "withoutHistory" << "click:Save Without Old Version" << "yes";
    QTest::newRow("without history: Cancel") << "withoutHistory" << "click:Cancel" << "no";
    // Put back every kit of a save?
    QTest::newRow("run: Esc") << "run" << "Esc" << "no";
    QTest::newRow("run: Enter") << "run" << "Enter" << "no";
    QTest::newRow("run: Restore") << "run" << "click:Restore" << "yes";
    QTest::newRow("run: Cancel") << "run" << "click:Cancel" << "no";
    // Unsaved edits before the window moves on.
    QTest::newRow("unsaved: Esc") << "unsaved" << "Esc" << "Cancel";
    // Unlike in the questions above, Enter and Esc part ways here: Enter saves the edits, Esc
    // cancels.
    QTest::newRow("unsaved: Enter") << "unsaved" << "Enter" << "Save";
    QTest::newRow("unsaved: Save") << "unsaved" << "click:Save" << "Save";
    QTest::newRow("unsaved: Discard") << "unsaved" << "click:Discard" << "Discard";
    QTest::newRow("unsaved: Cancel") << "unsaved" << "click:Cancel" << "Cancel";
    // New files and whole rewrites in a save of several kits.
    QTest::newRow("group write: Esc") << "groupWrite" << "Esc" << "Cancel";
    QTest::newRow("group write: Enter") << "groupWrite" << "Enter" << "Cancel";
    QTest::newRow("group write: Create and save") << "groupWrite" << "click:Create and save" << "Write";
    QTest::newRow("group write: Leave them out") << "groupWrite" << "click:Leave them out" << "LeaveOutCreated";
    QTest::newRow("group write: Cancel") << "groupWrite" << "click:Cancel" << "Cancel";
    // With no file to create, the accepting button is captioned "Save" rather than "Create and
    // save", and this row checks that caption as well.
    QTest::newRow("group write, none created: Save") << "groupWriteInPlace" << "click:Save" << "Write";
    QTest::newRow("group write, none created: Esc") << "groupWriteInPlace" << "Esc" << "Cancel";
    // Unsaved edits of a kit whose folder went.
    QTest::newRow("gone: Esc") << "gone" << "Esc" << "Keep";
    QTest::newRow("gone: Enter") << "gone" << "Enter" << "SaveToNewPlace";
    QTest::newRow("gone: Save into its new place") << "gone" << "click:Save into team/p1b" << "SaveToNewPlace";
    QTest::newRow("gone: Save into another folder") << "gone" << "click:Save into Another Folder…" << "SaveElsewhere";
    QTest::newRow("gone: Discard") << "gone" << "click:Discard the Changes" << "Discard";
    QTest::newRow("gone: Keep") << "gone" << "click:Keep Them Here for Now" << "Keep";
    // Without a known new place, Enter falls to choosing another folder; with one, as in the rows
    // above, it saves there.
    QTest::newRow("gone, not found: Enter") << "goneNowhere" << "Enter" << "SaveElsewhere";
    QTest::newRow("gone, not found: Esc") << "goneNowhere" << "Esc" << "Keep";
    // Which kept version to restore.
    QTest::newRow("version: Esc") << "version" << "Esc" << "none";
    QTest::newRow("version: Enter") << "version" << "Enter" << "1007";
    QTest::newRow("version: the second, Restore") << "version" << "row:1+click:Restore" << "1003";
    QTest::newRow("version: Cancel") << "version" << "row:1+click:Cancel" << "none";
    // Which groups of settings to paste.
    QTest::newRow("paste: Esc") << "paste" << "Esc" << "none";
    QTest::newRow("paste: Paste") << "paste" << "click:Paste" << "all";
    // The check box's caption must equal the group's name from settingsGroupName(), as the same
    // word is looked up in the dialog here and compared in answers().
    QTest::newRow("paste: one group left out") << "paste" << "untick:sleeves+click:Paste" << "all but sleeves";
    QTest::newRow("paste: Cancel") << "paste" << "click:Cancel" << "none";
}

void DialogTest::answers()
{
    QFETCH(QString, dialog);
    QFETCH(QString, actions);
    QFETCH(QString, answer);
    QWidget window;
    window.show();
    QString title;
    // Has to come before the dialog's call below, which returns only once the dialog is answered.
    // The title is filled in while that call runs.
    answerNextDialog(actions, &title);
    QString got;
    const QString message = QStringLiteral("A question about GDB/team/p1");
    if (dialog == "overwrite") got = editor::qtOverwriteQuestion()(&window, message) ? "yes" : "no";
    if (dialog == "withoutHistory") got = editor::qtWithoutHistoryQuestion()(&window, message) ? "yes" : "no";
    if (dialog == "run") got = editor::qtRunQuestion()(&window, message) ? "yes" : "no";
    if (dialog == "unsaved") {
        const editor::UnsavedAnswer a = editor::qtUnsavedQuestion()(&window, message);
        got = a == editor::UnsavedAnswer::Save ? "Save" : a == editor::UnsavedAnswer::Discard ? "Discard" : "Cancel";
    }
    if (dialog.startsWith("gone")) {
        using A = editor::GoneAnswer;
        const A a = editor::qtGoneQuestion()(&window, message, dialog == "gone" ? QStringLiteral("team/p1b") : QString());
        got = a == A::SaveToNewPlace ? "SaveToNewPlace" : a == A::SaveElsewhere ? "SaveElsewhere" : a == A::Discard ? "Discard" : "Keep";
    }
    if (dialog.startsWith("groupWrite")) {
        editor::GroupWriteOffer offer;
        // Only "groupWrite" offers a file to create; "groupWriteInPlace" leaves created empty but
        // keeps the template reason and the preview, so the two differ in that list alone.
        if (dialog == "groupWrite") offer.created << "team/p3";
        offer.fromTemplate << "team/p2: a line the editor cannot edit in place";
        offer.preview = "+collar = 5\n";
        const editor::GroupWriteAnswer a = editor::qtGroupWriteQuestion()(&window, offer);
        got = a == editor::GroupWriteAnswer::Write ? "Write" : a == editor::GroupWriteAnswer::LeaveOutCreated ? "LeaveOutCreated" : "Cancel";
    }
    if (dialog == "version") {
        const std::optional<quint64> v = editor::qtVersionDialog()(&window, QStringLiteral("/gdb/team/p1"), someVersions());
        got = v ? QString::number(*v) : QStringLiteral("none");
    }
    if (dialog == "paste") {
        editor::PasteOffer offer;
        offer.source = "team/p1";
        offer.targets = 3;
        int previews = 0;
        // The counter is captured by reference, which holds because the dialog call ends before
        // previews goes out of scope. The count is checked for cancelled rows too.
        offer.preview = [&previews](const std::vector<kitconfig::SettingsGroup>&) {
            ++previews;
            return QStringLiteral("+collar = 5\n");
        };
        const auto groups = editor::qtPasteDialog()(&window, offer);
        QVERIFY(previews > 0);  // the difference is shown before anything is pasted
        if (!groups) {
            got = "none";
        } else {
            QStringList names;
            for (const kitconfig::SettingsGroup g : *groups) {
                const std::string_view n = kitconfig::settingsGroupName(g);
                names << QString::fromLatin1(n.data(), qsizetype(n.size()));
            }
            QStringList all;
            // Walks the enum's values from 0 to name each group there is, so that those the dialog
            // left out can be found by comparing.
            for (std::size_t g = 0; g < kitconfig::kSettingsGroupCount; ++g) {
                const std::string_view n = kitconfig::settingsGroupName(kitconfig::SettingsGroup(g));
                all << QString::fromLatin1(n.data(), qsizetype(n.size()));
            }
            QStringList left;
            for (const QString& n : all)
                if (!names.contains(n)) left << n;
            // With only sleeves unticked, left holds "sleeves" and got becomes "all but sleeves";
            // several would be joined with commas.
            got = left.isEmpty() ? QStringLiteral("all") : QStringLiteral("all but %1").arg(left.join(u','));
        }
    }
    // The title stays empty if the timer found no dialog, so this is checked before the answer,
    // whose mismatch would say less.
    QVERIFY2(!title.isEmpty(), "no dialog was shown");
    QCOMPARE(got, answer);
}

QTEST_MAIN(DialogTest)
#include "test_dialogs.moc"
