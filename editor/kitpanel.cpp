#include "editor/kitpanel.h"

#include "editor/keylayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "editor/colour.h"

namespace editor {

using kitconfig::KeyInfo;
using kitconfig::ValueKind;

// Turns the list's text into bytes for the core and back. The pointer is borrowed: the widget
// belongs to the rows box, its Qt parent.
class KitPanel::ListAdapter final : public kitconfig::ListField {
public:
    explicit ListAdapter(widgets::DropDownList* w) : w_(w) {}
    std::string text() const override { return widgets::bytesFromText(w_->value()); }
    void setText(std::string_view text) override { w_->setValue(widgets::textFromBytes(text)); }

private:
    widgets::DropDownList* w_;
};

// Writes through setText, so a value read from a kit raises textChanged and is checked as a colour
// just like a typed one.
class KitPanel::TextAdapter final : public kitconfig::TextField {
public:
    explicit TextAdapter(QLineEdit* w) : w_(w) {}
    std::string text() const override { return widgets::bytesFromText(w_->text()); }
    void setText(std::string_view text) override { w_->setText(widgets::textFromBytes(text)); }

private:
    QLineEdit* w_;
};

class KitPanel::SwitchAdapter final : public kitconfig::SwitchField {
public:
    explicit SwitchAdapter(widgets::SwitchBox* w) : w_(w) {}
    int value() const override { return w_->value(); }
    void setValue(int v) override { w_->setValue(v); }

private:
    widgets::SwitchBox* w_;
};

KitPanel::KitPanel(widgets::ColourChooser chooser, QWidget* parent)
    : QGroupBox(parent), rows_(new QGroupBox(this)), scrollBar_(new QScrollBar(Qt::Vertical, this)), chooser_(std::move(chooser))
{
    setObjectName("GroupBox1");
    rows_->setObjectName("GroupBox2");
    scrollBar_->setObjectName("ScrollBar1");
    scrollBar_->setAccessibleName(QStringLiteral("Scroll the kit's values"));
    widgets::placeTwips(rows_, 120, 0, 5775, 16495);
    widgets::placeTwips(scrollBar_, 5880, 0, 255, 2535);
    // One step is 138 twips. At 100 the rows stand 13800 twips higher and the viewport of 2715
    // ends at 16515, just past the 16495 twips of the rows box; a change to the step or the height
    // needs a new range.
    scrollBar_->setRange(0, 100);
    scrollBar_->setSingleStep(1);
    scrollBar_->setPageStep(40);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &KitPanel::scrollRows);
    // The rows and their scroll bar are shown once the window has been
    // painted the first time (the scroll bar's arrows are pictures of the
    // skin: reading them first loads Qt's image readers).
    rows_->hide();
    scrollBar_->hide();
    // The wheel scrolls the panel wherever over it the pointer stands.
    installEventFilter(this);
    // Only the rows box and the scroll bar exist by now; makeRows does the same for the widgets it
    // adds.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void KitPanel::makeRows()
{
    if (rowsMade_) return;
    // Set before any row is made, because box() and listOf() are called further down and go
    // through ensureRows, which would otherwise enter makeRows again without end.
    rowsMade_ = true;
    // The keyboard order is the order the fields are made in: top to
    // bottom, each row's list or colour field, then its picker or switch.
    // (Setting it with setTabOrder instead costs several milliseconds at
    // every start.)
    auto chain = [&](QWidget* w, int row) {
        // Read back by the focus handler below and by showRow to learn which row to scroll to.
        w->setProperty("windowRow", row);
    };
    for (const KeyInfo* key : rowsInWindowOrder()) {
        // Row 1 starts at 360 twips, row 2 at 840, row 3 at 1320. scrollToRow repeats this
        // formula, so the two must change together.
        const double top = 360 + 480 * (layoutOf(*key).windowRow - 1);
        auto* label = new QLabel(QString::fromLatin1(layoutOf(*key).label.data(), qsizetype(layoutOf(*key).label.size())), rows_);
        label->setObjectName(QString::fromStdString(labelName(*key)));
        widgets::placeTwips(label, 240, top, 2295, 375);

        const std::size_t i = kitconfig::keyIndex(*key);
        labels_[i] = label;
        // Keeps the plain caption, since setRowChanged puts a bullet in front of the visible text
        // and needs the original to take it off again.
        label->setProperty("caption", label->text());
        if (key->kind == ValueKind::List) {
            auto* list = new widgets::DropDownList(rows_);
            list->setObjectName(QString::fromStdString(fieldName(*key)));
            widgets::placeTwips(list, 2760, top, 2295, 375);
            auto* box = new widgets::SwitchBox(rows_);
            box->setObjectName(QStringLiteral("CheckBox%1").arg(layoutOf(*key).fieldNumber));
            box->setChecked(true);  // every box starts checked, like its list is enabled
            widgets::placeTwips(box, 5280, top, 255, 375);
            // Both arrays have 34 places and are indexed by the number itself, unchecked here, so
            // a list's number must lie between 0 and 33. Numbers without a list stay null.
            listsByNumber_[static_cast<std::size_t>(layoutOf(*key).fieldNumber)] = list;
            boxesByNumber_[static_cast<std::size_t>(layoutOf(*key).fieldNumber)] = box;
            listAdapters_[i] = std::make_unique<ListAdapter>(list);
            // Named for assistive technology by the row's label; the box
            // says what it turns on.
            label->setBuddy(list);
            list->setAccessibleName(label->text());
            box->setAccessibleName(QStringLiteral("%1 on").arg(label->text()));
            chain(list, layoutOf(*key).windowRow);
            chain(box, layoutOf(*key).windowRow);
        } else {
            auto* field = new QLineEdit(rows_);
            field->setObjectName(QString::fromStdString(fieldName(*key)));
            widgets::placeTwips(field, 2760, top, 1815, 375);
            auto* picker = new widgets::ColourPicker(chooser_, rows_);
            picker->setObjectName(QStringLiteral("ColorPicker%1").arg(layoutOf(*key).fieldNumber));
            widgets::placeTwips(picker, 4740, top, 975, 375);
            textAdapters_[i] = std::make_unique<TextAdapter>(field);
            colourFields_[i] = field;
            label->setBuddy(field);
            field->setAccessibleName(label->text());
            field->setAccessibleDescription(QStringLiteral("six hexadecimal digits, such as C01C28"));
            picker->setAccessibleName(QStringLiteral("Choose %1").arg(label->text()));
            picker->setFocusPolicy(Qt::StrongFocus);
            chain(field, layoutOf(*key).windowRow);
            chain(picker, layoutOf(*key).windowRow);
            // A picked colour overwrites the row's text; nothing runs the
            // other way.
            connect(picker, &widgets::ColourPicker::colourPicked, field,
                    [field, picker] { field->setText(colourToHex(picker->colour())); });
            // The field shows the colour it names, and the chooser starts
            // there, or at the last colour it named while it names none.
            widgets::addColourSwatch(field);
            picker->setStartColour([field]() -> std::optional<QColor> {
                if (const std::optional<QColor> c = widgets::colourOfText(field->text())) return c;
                const QVariant last = field->property("lastColour");
                return last.isValid() ? std::optional<QColor>(last.value<QColor>()) : std::nullopt;
            });
            // Text that is not a colour is marked at once; Save refuses it.
            connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) { markColour(field, text); });
        }
    }
    // The switches are read through the first box of each group.
    for (const KeyInfo& key : kitconfig::keyTable()) {
        // The box comes from the list row with the same number, so this loop has to run after the
        // rows are made.
        if (key.kind == ValueKind::Switch)
            switchAdapters_[kitconfig::keyIndex(key)] = std::make_unique<SwitchAdapter>(box(layoutOf(key).fieldNumber));
    }
    // Focus moved to a row out of sight scrolls the panel until it shows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && rows_->isAncestorOf(now) && now->property("windowRow").isValid())
            scrollToRow(now->property("windowRow").toInt());
    });
    for (QWidget* w : rows_->findChildren<QWidget*>()) w->installEventFilter(this);

    for (const KeyInfo& key : kitconfig::keyTable()) {
        if (key.kind != ValueKind::List) continue;
        QStringList items;
        for (const std::string& e : key.entries()) items << QString::fromStdString(e);
        widgets::DropDownList* l = listOf(key);
        l->addItems(items);
        l->setValue(QString());
    }
    // Connected last, so that filling the lists and blanking them above does not count as an edit.
    // For a colour field markColour was connected earlier and has run by the time edited() goes
    // out.
    for (auto* l : findChildren<widgets::DropDownList*>()) connect(l, &QComboBox::currentTextChanged, this, &KitPanel::edited);
    for (auto* e : findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, &KitPanel::edited);
    for (auto* b : findChildren<widgets::SwitchBox*>()) connect(b, &widgets::SwitchBox::toggled, this, &KitPanel::edited);
    // Any accessor may be what gets the rows made, so slots of this signal can run in the middle
    // of such a call. By now the widgets, adapters and connections are complete.
    emit rowsReady();
}

KitPanel::~KitPanel() = default;

// Runs at each change of the text but restyles the field only when it turns from valid to invalid
// or back. An empty text counts as valid, since a differing or unset row shows one.
void KitPanel::markColour(QLineEdit* field, const QString& text)
{
    const std::optional<QColor> colour = widgets::colourOfText(text);
    // Stays behind when the text stops naming a colour, which gives the picker its starting point.
    if (colour) field->setProperty("lastColour", *colour);
    const bool invalid = !text.isEmpty() && !colour;
    if (field->property("invalid").toBool() == invalid) return;
    field->setProperty("invalid", invalid);
    field->setStyleSheet(invalid ? QStringLiteral("QLineEdit { border: 2px solid #C01C28; background: #FDECEA; }") : QString());
    field->setToolTip(invalid ? QStringLiteral("Not a colour: six hexadecimal digits, such as C01C28. Save refuses it.")
                              : field->property("groupTip").toString());
    field->setAccessibleDescription(invalid ? QStringLiteral("not a colour: six hexadecimal digits, such as C01C28")
                                            : QStringLiteral("six hexadecimal digits, such as C01C28"));
}


// Null for a key that is not a list; clearGroupMarks relies on that to tell the kinds apart.
widgets::DropDownList* KitPanel::listOf(const KeyInfo& key) const
{
    ensureRows();
    return key.kind == ValueKind::List ? listsByNumber_[static_cast<std::size_t>(layoutOf(key).fieldNumber)] : nullptr;
}


PanelState KitPanel::state() const
{
    ensureRows();
    PanelState s;
    auto* self = const_cast<KitPanel*>(this);
    for (const KeyInfo& key : kitconfig::keyTable()) {
        if (key.kind == kitconfig::ValueKind::List) s.values[kitconfig::keyIndex(key)] = self->list(key).text();
        else if (key.kind == kitconfig::ValueKind::Colour) s.values[kitconfig::keyIndex(key)] = self->colour(key).text();
    }
    for (std::size_t n = 0; n < boxesByNumber_.size(); ++n)
        if (const widgets::SwitchBox* b = boxesByNumber_[n]) s.boxes[n] = b->isPartial() ? -1 : b->value();
    return s;
}

void KitPanel::setState(const PanelState& state)
{
    ensureRows();
    // The boxes first: each one opens or locks its list (a group's boxes
    // move together), as a click does; a partial one leaves its list open.
    for (std::size_t n = 0; n < boxesByNumber_.size(); ++n) {
        widgets::SwitchBox* b = boxesByNumber_[n];
        if (!b) continue;
        if (state.boxes[n] >= 0) {
            b->setValue(state.boxes[n]);
        } else if (!b->isPartial()) {
            b->setPartial();
            if (listsByNumber_[n]) listsByNumber_[n]->setEnabled(true);
        }
    }
    for (const KeyInfo& key : kitconfig::keyTable()) {
        const std::string& v = state.values[kitconfig::keyIndex(key)];
        if (key.kind == kitconfig::ValueKind::List && list(key).text() != v) list(key).setText(v);
        else if (key.kind == kitconfig::ValueKind::Colour && colour(key).text() != v) colour(key).setText(v);
    }
}

// Null for numbers outside 1 to 33 and for those in between that no row uses, so callers with a
// number of their own must check.
widgets::SwitchBox* KitPanel::box(int number) const
{
    ensureRows();
    return number > 0 && number < int(boxesByNumber_.size()) ? boxesByNumber_[std::size_t(number)] : nullptr;
}

widgets::DropDownList* KitPanel::list(int number) const
{
    ensureRows();
    return number > 0 && number < int(listsByNumber_.size()) ? listsByNumber_[std::size_t(number)] : nullptr;
}

// Null for a switch, which has no label of its own; rowLabel finds the one beside it.
QLabel* KitPanel::labelOf(const KeyInfo& key) const
{
    ensureRows();
    return labels_[kitconfig::keyIndex(key)];
}

QLineEdit* KitPanel::colourField(const KeyInfo& key) const
{
    ensureRows();
    return colourFields_[kitconfig::keyIndex(key)];
}

// The key must be a list. Only list rows get an adapter here, and the place of another kind of key
// is null and is dereferenced unchecked; colour() and enableSwitch() ask the same of their kinds.
kitconfig::ListField& KitPanel::list(const KeyInfo& key)
{
    ensureRows();
    return *listAdapters_[kitconfig::keyIndex(key)];
}

kitconfig::TextField& KitPanel::colour(const KeyInfo& key)
{
    ensureRows();
    return *textAdapters_[kitconfig::keyIndex(key)];
}

kitconfig::SwitchField& KitPanel::enableSwitch(const KeyInfo& key)
{
    ensureRows();
    return *switchAdapters_[kitconfig::keyIndex(key)];
}

void KitPanel::setDiffering(const KeyInfo& key, const QString& values)
{
    ensureRows();
    const std::size_t i = kitconfig::keyIndex(key);
    // Set before the value is blanked, so a slot of edited() that asks isDiffering already gets
    // true.
    differing_[i] = true;
    const QString tip = QStringLiteral("The kits differ here:\n") + values;
    if (key.kind == ValueKind::List) {
        widgets::DropDownList* l = listOf(key);
        l->setValue(QString());
        l->setPlaceholderText(QStringLiteral("—"));
        l->setToolTip(tip);
    } else if (key.kind == ValueKind::Colour) {
        QLineEdit* f = colourFields_[i];
        // Emptying the text can make markColour drop an invalid mark and reset the tooltip, so the
        // new tooltip is set after it. The groupTip copy lets markColour bring the tip back once a
        // bad text is corrected.
        f->setText(QString());
        f->setPlaceholderText(QStringLiteral("—"));
        f->setProperty("groupTip", tip);
        f->setToolTip(tip);
    } else {
        box(layoutOf(key).fieldNumber)->setToolTip(tip);
    }
}

// For a switch numbered 12 this is the label of the list numbered 12. Null if no list shares the
// number, which setRowChanged allows for.
QLabel* KitPanel::rowLabel(const KeyInfo& key) const
{
    // A switch has no label of its own: its row is the list with its number.
    if (key.kind == ValueKind::Switch)
        for (const KeyInfo& k : kitconfig::keyTable())
            if (k.kind == ValueKind::List && layoutOf(k).fieldNumber == layoutOf(key).fieldNumber) return labels_[kitconfig::keyIndex(k)];
    return labels_[kitconfig::keyIndex(key)];
}

void KitPanel::setRowChanged(const KeyInfo& key, bool changed)
{
    // Stands before ensureRows, so clearing a mark that was never set does not get the rows made.
    if (changed_[kitconfig::keyIndex(key)] == changed) return;
    ensureRows();
    changed_[kitconfig::keyIndex(key)] = changed;
    QLabel* label = rowLabel(key);
    if (!label) return;
    bool marked = false;
    // A list and the switches beside it share one label. If both the list and a switch changed and
    // the list is set back, the label stays marked until the switch is set back too.
    for (const KeyInfo& k : kitconfig::keyTable()) marked = marked || (changed_[kitconfig::keyIndex(k)] && rowLabel(k) == label);
    const QString caption = label->property("caption").toString();
    label->setProperty("changed", marked);
    label->setStyleSheet(marked ? QStringLiteral("font-weight: bold; color: #9C2A1E;") : QString());
    label->setText(marked ? QStringLiteral("• ") + caption : caption);
}

void KitPanel::clearGroupMarks()
{
    if (!rowsMade_) return;  // nothing can be marked yet
    for (const KeyInfo& key : kitconfig::keyTable()) {
        const std::size_t i = kitconfig::keyIndex(key);
        // Comes before the test for differing, because a row can be marked as changed without its
        // kits differing.
        setRowChanged(key, false);
        if (!differing_[i]) continue;
        differing_[i] = false;
        if (widgets::DropDownList* l = listOf(key)) {
            l->setPlaceholderText(QString());
            l->setToolTip(QString());
        } else if (QLineEdit* f = colourFields_[i]) {
            f->setPlaceholderText(QString());
            f->setProperty("groupTip", QVariant());
            // A text that is still invalid keeps its warning. With groupTip gone, markColour
            // leaves the tooltip empty once the text is corrected.
            if (!f->property("invalid").toBool()) f->setToolTip(QString());
        } else if (widgets::SwitchBox* b = box(layoutOf(key).fieldNumber)) {
            b->setToolTip(QString());
        }
    }
}

void KitPanel::showRow(const KeyInfo& key)
{
    ensureRows();
    QWidget* field = key.kind == ValueKind::List     ? static_cast<QWidget*>(listOf(key))
                     : key.kind == ValueKind::Colour ? static_cast<QWidget*>(colourFields_[kitconfig::keyIndex(key)])
                                                     : static_cast<QWidget*>(box(layoutOf(key).fieldNumber));
    if (!field) return;
    // Scrolls explicitly, because a field that already has the focus raises no focusChanged and
    // the handler in makeRows would not run.
    scrollToRow(field->property("windowRow").toInt());
    field->setFocus(Qt::OtherFocusReason);
}

void KitPanel::scrollToRow(int row)
{
    // In twips: the row's place in the tall panel, and the part of it the
    // viewport shows at the scroll bar's value (138 twips per step).
    constexpr int kStep = 138, kViewport = 2715, kRowHeight = 375;
    // Row 10 spans 4680 to 5055. From value 0 the viewport ends at 2715, so the value becomes
    // (5055 - 2715 + 137) / 138 = 17, which shows up to 5061. From value 50 the viewport starts at
    // 6900, so it becomes 4680 / 138 = 33, which starts at 4554. Rounding up below and down above
    // keeps the whole row in sight, and a row already in sight moves nothing.
    const int top = 360 + 480 * (row - 1), bottom = top + kRowHeight;
    int value = scrollBar_->value();
    if (top < kStep * value) value = top / kStep;
    else if (bottom > kStep * value + kViewport) value = (bottom - kViewport + kStep - 1) / kStep;
    scrollBar_->setValue(std::clamp(value, scrollBar_->minimum(), scrollBar_->maximum()));
}

void KitPanel::scrollRows(int value)
{
    // The 138 must equal kStep in scrollToRow, or rows would be brought to the wrong place.
    const double topTw = -138.0 * value;
    rows_->move(rows_->x(), widgets::twipsToPixels(topTw));
}

void KitPanel::paintEvent(QPaintEvent* event)
{
    QGroupBox::paintEvent(event);
    if (!rowsShown_) {
        rowsShown_ = true;
        // A zero timer runs after this paint event has been handled. The rows may have been made
        // earlier by an accessor, in which case makeRows returns at once and only the showing is
        // left.
        QTimer::singleShot(0, rows_, [this] {
            makeRows();
            rows_->show();
            scrollBar_->show();
        });
    }
}

bool KitPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Undo and redo in a colour field are the window's, across every row
    // (its typing is one change there), not the field's own.
    // With nothing to undo, the key does nothing there either.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool redoKey = key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z);
        if (key->matches(QKeySequence::Undo) || redoKey) return true;  // left to the window's shortcut
    }
    // The wheel over the rows scrolls the panel; it never turns a list's
    // value behind the user's back.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (auto* list = qobject_cast<widgets::DropDownList*>(watched); list && list->view()->isVisible()) return false;
        if (!isEnabled()) return true;
        wheelRemainder_ += wheel->angleDelta().y();
        const int notches = wheelRemainder_ / 120;
        wheelRemainder_ -= notches * 120;
        scrollBar_->setValue(scrollBar_->value() - notches * QApplication::wheelScrollLines());
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace editor
