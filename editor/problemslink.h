#pragma once
// The problems list of the GDB shown, as the main window has it: made when
// first asked for, checked again a moment after kit folders change or a
// write, and gone through with F8 and Shift+F8 from either window.

#include <QObject>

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
    // `open` shows a finding's kit in `window`.
    ProblemsLink(QWidget* window, KitFinder& finder, std::function<void(const KitProblem&)> open);
    // Shows the list (made the first time), checking every kit again.
    ProblemsPanel* show();
    // Checks again in a moment, when the list is shown: several changes
    // close together are checked once.
    void checkSoon();
    // Checks again now, when the list is shown.
    void checkNow();

private:
    QWidget* window_;
    KitFinder& finder_;
    std::function<void(const KitProblem&)> open_;
    ProblemsPanel* panel_ = nullptr;
    QTimer* again_;
};

}  // namespace editor
