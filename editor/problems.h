#pragma once
// The problems list: every finding `loomwright-kits check` gives for the
// GDB shown, grouped by kit. Choosing one (Enter, a click) shows that kit
// with the row the finding is about.

#include <QDialog>

#include <functional>

#include "editor/kitfinder.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace editor {

class ProblemsPanel : public QDialog {
    Q_OBJECT
public:
    ProblemsPanel(KitFinder& finder, std::function<void(const KitProblem&)> open, QWidget* parent = nullptr);

    // Checks the kits again (the list stays until the answer).
    void refresh();
    QTreeWidget* list() const { return list_; }
    QLabel* summary() const { return summary_; }
    const QList<KitProblem>& problems() const { return problems_; }

signals:
    // The list shows the answer of the last check.
    void updated();

private:
    void showProblems(const QList<KitProblem>& problems, int kits);
    void choose();

    KitFinder& finder_;
    std::function<void(const KitProblem&)> open_;
    QTreeWidget* list_;
    QLabel* summary_;
    QPushButton* again_;
    QList<KitProblem> problems_;
};

}  // namespace editor
