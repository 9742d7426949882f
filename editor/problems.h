#pragma once
// The problems list: every finding `loomwright-kits check` gives for the
// GDB shown, grouped by kit. Choosing one (Enter, a click) shows that kit
// with the row the finding is about.

#include <QDialog>

#include <QSet>

#include <functional>

#include "editor/kitfinder.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {

class ProblemsPanel : public QDialog {
    Q_OBJECT
public:
    ProblemsPanel(KitFinder& finder, std::function<void(const KitProblem&)> open, QWidget* parent = nullptr);

    // Checks the kits again (the list stays until the answer).
    void refresh();
    QTreeWidget* list() const { return list_; }
    QLabel* summary() const { return summary_; }
    // The kits with problems, as the last check found them.
    const QList<KitProblems>& kits() const { return kits_; }
    // Every finding listed: each kit's, read again now, in order.
    QList<KitProblem> allProblems() const;
    // Goes to the next finding (`forward`) or the one before, opening its
    // kit in the list, and shows it as Enter does (F8, Shift+F8).
    void step(bool forward);

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // The list shows the answer of the last check.
    void updated();

private:
    void showProblems(const QList<KitProblems>& kits, int total);
    void addSome();
    void fill(QTreeWidgetItem* kit);
    void choose();

    KitFinder& finder_;
    std::function<void(const KitProblem&)> open_;
    QTreeWidget* list_;
    QLabel* summary_;
    QPushButton* again_;
    QList<KitProblems> kits_;
    int added_ = 0;           // kits listed so far: added a batch at a time
    // Where the user was before a new answer, kept across it: the kit and
    // finding chosen, the kits opened, how far the list was scrolled.
    QString was_;
    int wasLine_ = -1;        // the finding's line (-1: the kit's own row)
    QString wasMessage_;
    QSet<QString> opened_;
    int scrolled_ = 0;
    QTimer* adding_;
};

}  // namespace editor
