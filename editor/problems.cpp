#include "editor/problems.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace editor {

ProblemsPanel::ProblemsPanel(KitFinder& finder, std::function<void(const KitProblem&)> open, QWidget* parent)
    : QDialog(parent), finder_(finder), open_(std::move(open)), list_(new QTreeWidget(this)), summary_(new QLabel(this)),
      again_(new QPushButton(QStringLiteral("Check Again"), this))
{
    setObjectName("ProblemsWindow");
    setWindowTitle(QStringLiteral("Problems"));
    setAccessibleName(QStringLiteral("Problems"));
    setModal(false);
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
    connect(&finder_, &KitFinder::problemsFound, this, &ProblemsPanel::showProblems);
    connect(&finder_, &KitFinder::progress, this, [this](int done, int total) {
        if (summary_->text().startsWith(QStringLiteral("Checking")))
            summary_->setText(QStringLiteral("Checking… %1 of %2 kits").arg(done).arg(total));
    });
}

void ProblemsPanel::refresh()
{
    summary_->setText(QStringLiteral("Checking…"));
    finder_.checkAll();
}

void ProblemsPanel::showProblems(const QList<KitProblem>& problems, int kits)
{
    problems_ = problems;
    // Where the user was, kept across the new answer when it is still there.
    QString was;
    if (QTreeWidgetItem* current = list_->currentItem()) was = current->data(0, Qt::UserRole + 1).toString();
    list_->clear();
    QTreeWidgetItem* kit = nullptr;
    QTreeWidgetItem* again = nullptr;
    int kitsWith = 0;
    for (int i = 0; i < problems.size(); ++i) {
        const KitProblem& p = problems[i];
        if (!kit || kit->data(0, Qt::UserRole).toString() != p.folder) {
            kit = new QTreeWidgetItem(list_, {p.place, QString()});
            kit->setData(0, Qt::UserRole, p.folder);
            kit->setData(0, Qt::UserRole + 1, p.place);
            kit->setData(0, Qt::UserRole + 2, -1);
            kit->setExpanded(true);
            ++kitsWith;
        }
        const QString where = QStringLiteral("config.txt:%1").arg(p.line);
        auto* item = new QTreeWidgetItem(kit, {where, p.message});
        item->setData(0, Qt::UserRole, p.folder);
        item->setData(0, Qt::UserRole + 1, p.place + u':' + where + u':' + p.message);
        item->setData(0, Qt::UserRole + 2, i);
        item->setToolTip(1, p.message);
        if (item->data(0, Qt::UserRole + 1).toString() == was) again = item;
        kit->setText(1, kit->childCount() == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(kit->childCount()));
    }
    summary_->setText(problems.isEmpty() ? QStringLiteral("No problems in %1 kits").arg(kits)
                                         : QStringLiteral("%1 in %2 of %3 kits")
                                               .arg(problems.size() == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(problems.size()))
                                               .arg(kitsWith)
                                               .arg(kits));
    if (again) list_->setCurrentItem(again);
    else if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    emit updated();
}

void ProblemsPanel::choose()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !open_) return;
    const int i = item->data(0, Qt::UserRole + 2).toInt();
    if (i >= 0 && i < problems_.size()) open_(problems_[i]);
    else open_(KitProblem{item->data(0, Qt::UserRole).toString(), item->text(0), 0, {}, {}});
}

}  // namespace editor
