#include "editor/problems.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QVBoxLayout>

namespace editor {

ProblemsPanel::ProblemsPanel(KitFinder& finder, std::function<void(const KitProblem&)> open, QWidget* parent)
    : QDialog(parent), finder_(finder), open_(std::move(open)), list_(new QTreeWidget(this)), summary_(new QLabel(this)),
      again_(new QPushButton(QStringLiteral("Check Again"), this)), adding_(new QTimer(this))
{
    // A long list is added a batch at a time, so the window never waits.
    adding_->setInterval(0);
    connect(adding_, &QTimer::timeout, this, &ProblemsPanel::addSome);
    setObjectName("ProblemsWindow");
    setWindowTitle(QStringLiteral("Problems"));
    setAccessibleName(QStringLiteral("Problems"));
    setModal(false);
    // A window of its own, placed by the user beside the main window, not
    // kept above it.
    setWindowFlags(Qt::Window);
    // F8 and Shift+F8: the next and the previous finding.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(next, &QShortcut::activated, this, [this] { step(true); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), this);
    connect(previous, &QShortcut::activated, this, [this] { step(false); });
    auto* layout = new QVBoxLayout(this);
    summary_->setObjectName("ProblemsSummary");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setText(QStringLiteral("Checking…"));
    layout->addWidget(summary_);
    list_->setObjectName("ProblemsList");
    list_->setAccessibleName(QStringLiteral("Problems, by kit"));
    list_->setHeaderLabels({QStringLiteral("Kit / line"), QStringLiteral("What the editor reads differently")});
    list_->setRootIsDecorated(true);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 220);
    layout->addWidget(list_);
    again_->setObjectName("ProblemsCheckAgain");
    again_->setAccessibleName(QStringLiteral("Check again"));
    layout->addWidget(again_, 0, Qt::AlignRight);
    resize(640, 420);
    connect(again_, &QPushButton::clicked, this, &ProblemsPanel::refresh);
    connect(list_, &QTreeWidget::itemActivated, this, &ProblemsPanel::choose);
    connect(list_, &QTreeWidget::itemExpanded, this, &ProblemsPanel::fill);
    connect(&finder_, &KitFinder::problemsFound, this, &ProblemsPanel::showProblems);
    connect(&finder_, &KitFinder::progress, this, [this](int done, int total) {
        if (summary_->text().startsWith(QStringLiteral("Checking")))
            summary_->setText(QStringLiteral("Checking… %1 of %2 kits").arg(done).arg(total));
    });
}

void ProblemsPanel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt ties a window with a parent to it, which keeps it above: this one
    // goes where the user puts it, behind the main window if need be.
    if (windowHandle()) windowHandle()->setTransientParent(nullptr);
}

void ProblemsPanel::refresh()
{
    summary_->setText(QStringLiteral("Checking…"));
    finder_.checkAll();
}

void ProblemsPanel::showProblems(const QList<KitProblems>& kits, int total)
{
    // Where the user was, to be found again in the new answer.
    if (QTreeWidgetItem* current = list_->currentItem()) {
        was_ = current->data(0, Qt::UserRole).toString();
        wasLine_ = current->parent() ? current->data(0, Qt::UserRole + 3).toInt() : -1;
        wasMessage_ = current->parent() ? current->text(1) : QString();
    }
    opened_.clear();
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isExpanded()) opened_.insert(list_->topLevelItem(i)->data(0, Qt::UserRole).toString());
    scrolled_ = list_->verticalScrollBar()->value();
    kits_ = kits;
    added_ = 0;
    list_->clear();
    int count = 0;
    for (const KitProblems& k : kits) count += k.count;
    summary_->setText(kits.isEmpty() ? QStringLiteral("No problems in %1 kits").arg(total)
                                     : QStringLiteral("%1 in %2 of %3 kits")
                                           .arg(count == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(count))
                                           .arg(kits.size())
                                           .arg(total));
    addSome();
    if (added_ < kits_.size()) adding_->start();
    emit updated();
}

void ProblemsPanel::addSome()
{
    constexpr int kBatch = 500;
    const int end = std::min<int>(int(kits_.size()), added_ + kBatch);
    for (; added_ < end; ++added_) {
        const KitProblems& k = kits_[added_];
        auto* kit = new QTreeWidgetItem(list_, {k.place, k.count == 1 ? k.first : QStringLiteral("%1 problems; first %2").arg(k.count).arg(k.first)});
        kit->setData(0, Qt::UserRole, k.folder);
        kit->setData(0, Qt::UserRole + 1, k.place);
        kit->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        kit->setToolTip(1, kit->text(1));
        if (opened_.contains(k.folder)) kit->setExpanded(true);  // its findings read again as it opens
        if (k.folder == was_ || (added_ == 0 && was_.isEmpty())) {
            QTreeWidgetItem* current = kit;
            for (int c = 0; wasLine_ >= 0 && c < kit->childCount(); ++c) {
                QTreeWidgetItem* finding = kit->child(c);
                if (finding->data(0, Qt::UserRole + 3).toInt() != wasLine_) continue;
                current = finding;
                if (finding->text(1) == wasMessage_) break;  // the very finding; else the first on its line
            }
            list_->setCurrentItem(current);
        }
    }
    if (added_ >= kits_.size()) {
        adding_->stop();
        list_->verticalScrollBar()->setValue(scrolled_);
    }
}

void ProblemsPanel::fill(QTreeWidgetItem* kit)
{
    if (kit->parent() || kit->childCount() > 0) return;
    // The kit's findings, read now: what its file says at this moment.
    for (const KitProblem& p : problemsOf(kit->data(0, Qt::UserRole).toString(), kit->data(0, Qt::UserRole + 1).toString())) {
        auto* item = new QTreeWidgetItem(kit, {QStringLiteral("config.txt:%1").arg(p.line), p.message});
        item->setData(0, Qt::UserRole, p.folder);
        item->setData(0, Qt::UserRole + 1, p.place);
        item->setData(0, Qt::UserRole + 2, p.key);
        item->setData(0, Qt::UserRole + 3, p.line);
        item->setToolTip(1, p.message);
    }
    kit->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QList<KitProblem> ProblemsPanel::allProblems() const
{
    QList<KitProblem> all;
    for (const KitProblems& k : kits_) all += problemsOf(k.folder, k.place);
    return all;
}

void ProblemsPanel::step(bool forward)
{
    // From the finding (or kit) chosen to the next finding, opening only
    // the kits on the way.
    const int d = forward ? 1 : -1;
    QTreeWidgetItem* current = list_->currentItem();
    QTreeWidgetItem* kit = current && current->parent() ? current->parent() : current;
    int k = kit ? list_->indexOfTopLevelItem(kit) : (forward ? 0 : list_->topLevelItemCount() - 1);
    // The finding to start from: before the first of the kit's own (its row
    // going forward), after its last (going back from a kit's row).
    int c = current && current->parent() ? kit->indexOfChild(current) : -2;
    for (; k >= 0 && k < list_->topLevelItemCount(); k += d) {
        kit = list_->topLevelItem(k);
        fill(kit);
        if (c == -2) c = forward ? -1 : (current == kit ? -1 : kit->childCount());
        c += d;
        if (c >= 0 && c < kit->childCount()) {
            QTreeWidgetItem* finding = kit->child(c);
            kit->setExpanded(true);
            list_->setCurrentItem(finding);
            list_->scrollToItem(finding);
            choose();
            return;
        }
        c = -2;
        current = nullptr;
    }
}

void ProblemsPanel::choose()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !open_) return;
    open_(KitProblem{item->data(0, Qt::UserRole).toString(), item->data(0, Qt::UserRole + 1).toString(),
                     item->data(0, Qt::UserRole + 3).toInt(), item->text(1), item->data(0, Qt::UserRole + 2).toString()});
}

}  // namespace editor
