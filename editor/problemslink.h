#pragma once
// The problems list of the GDB shown, as the main window has it: made when
// first asked for, checked again a moment after kit folders change or a
// write, and gone through with F8 and Shift+F8 from either window. Where
// the user placed it is kept in a small file of its own and found again at
// the next start.

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace editor {

class KitFinder;
class ProblemsPanel;
struct KitProblem;

class ProblemsLink : public QObject {
    Q_OBJECT
public:
    // `open` shows a finding's kit in `window`. `placeFile`: where the
    // list's place is kept ("problems = X Y WIDTH HEIGHT"); empty: nowhere.
    ProblemsLink(QWidget* window, KitFinder& finder, std::function<void(const KitProblem&)> open, QString placeFile = {});
    // Shows the list (made the first time), checking every kit again.
    ProblemsPanel* show();
    // Checks again in a moment, when the list is shown: several changes
    // close together are checked once.
    void checkSoon();
    // Checks again now, when the list is shown.
    void checkNow();
    // Keeps where the list is now, when it is shown (the window closes).
    void keepPlace();

    // The place kept in `bytes`; an empty rectangle when they hold none.
    static QRect placeIn(const std::string& bytes);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void writePlace(const QRect& place);

    QWidget* window_;
    KitFinder& finder_;
    std::function<void(const KitProblem&)> open_;
    ProblemsPanel* panel_ = nullptr;
    QTimer* again_;
    QString placeFile_;
};

}  // namespace editor
