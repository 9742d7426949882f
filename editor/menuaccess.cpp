#include "editor/menuaccess.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace editor {

namespace {

constexpr char kDescription[] = "loomwrightDescription";

// The caption without the '&' that marks a mnemonic ("&&" is one '&').
QString withoutMnemonic(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        else if (caption[i] == u'&') continue;
        out += caption[i];
    }
    return out;
}

// A menu item read as Qt reads one (name, shortcut, state, place, press
// or open), with its description besides.
class DescribedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DescribedMenuItem(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    bool isValid() const override { return owner_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && childCount() == 1 && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!action_) return {};
        switch (t) {
        case QAccessible::Name: return withoutMnemonic(action_->text());
        case QAccessible::Description: return action_->property(kDescription).toString();
        case QAccessible::Accelerator: return action_->shortcut().toString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) return {};
        QRect r;
        if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) r = bar->actionGeometry(action_);
        else if (auto* menu = qobject_cast<QMenu*>(owner_.data())) r = menu->actionGeometry(action_);
        return r.translated(owner_->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) return s;
        if (!owner_->isVisible() || !action_->isVisible()) s.invisible = true;
        const QAction* active = nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) active = bar->activeAction();
        else if (auto* menu = qobject_cast<QMenu*>(owner_.data())) active = menu->activeAction();
        s.focused = active == action_;
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.checked = action_->isChecked();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!action_ || action_->isSeparator()) return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!isValid() || !action_->isEnabled()) return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction() && action_->menu()) {
            if (action_->menu()->isVisible()) action_->menu()->hide();
            else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) bar->setActiveAction(action_);
            else if (auto* menu = qobject_cast<QMenu*>(owner_.data())) menu->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// Qt asks this for every action first: an action described here, in a
// menu or the menu bar, is read through the interface above; any other is
// left to Qt.
QAccessibleInterface* describedItems(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAction")) return nullptr;
    auto* action = qobject_cast<QAction*>(object);
    if (!action || !action->property(kDescription).isValid()) return nullptr;
    for (QObject* holder : action->associatedObjects())
        if (qobject_cast<QMenu*>(holder) || qobject_cast<QMenuBar*>(holder))
            if (!(qobject_cast<QMenu*>(holder) && static_cast<QMenu*>(holder)->menuAction() == action))
                return new DescribedMenuItem(static_cast<QWidget*>(holder), action);
    return nullptr;
}

}  // namespace

void describeMenuItem(QAction* item, const QString& description)
{
    static const bool installed = [] {
        QAccessible::installFactory(describedItems);
        return true;
    }();
    (void)installed;
    item->setProperty(kDescription, description);
}

}  // namespace editor
