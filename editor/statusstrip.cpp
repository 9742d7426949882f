#include "editor/statusstrip.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "kitconfig/version.h"
#include "widgets/widgets.h"

namespace editor {

namespace {

// The strip's middle segment, its Details button at its right end, and
// the credit's place (where the update check speaks), in twips.
constexpr int kStatusLeftTw = 900;
constexpr int kStatusWidthTw = 6000;
constexpr int kDetailsWidthTw = 960;
constexpr int kStripTopTw = 0;  // the strip's own area
// While work runs: its bar and Cancel at the segment's right end.
constexpr int kBarWidthTw = 900;
constexpr int kCancelWidthTw = 900;

// As many whole words of `text` as fit `width`, with "…" when cut; a text
// whose first word is too long is cut within it.
QString fitWords(const QFontMetrics& fm, const QString& text, int width)
{
    if (fm.horizontalAdvance(text) <= width) return text;
    const QString more = QStringLiteral("…");
    for (qsizetype end = text.lastIndexOf(u' '); end > 0; end = text.lastIndexOf(u' ', end - 1)) {
        QString cut = text.left(end);
        while (!cut.isEmpty() && QStringLiteral(" :,;·(").contains(cut.back())) cut.chop(1);
        if (!cut.isEmpty() && fm.horizontalAdvance(cut + more) <= width) return cut + more;
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}

// A folder's path cut in its middle at whole folder names when it does not
// fit `width`: its first folder (the league), then as many of its last
// folders as fit, the kit's own always ("uni/…/Club/p1").
QString fitPath(const QFontMetrics& fm, const QString& path, int width)
{
    if (fm.horizontalAdvance(path) <= width) return path;
    const QString sep = QDir::separator();
    const QStringList parts = path.split(sep);
    if (parts.size() < 2) return path;  // one name: it stays whole, whatever room it takes
    for (qsizetype keep = parts.size() - 2; keep >= 1; --keep) {
        const QString cut = parts.front() + sep + QStringLiteral("…") + sep + parts.mid(parts.size() - keep).join(sep);
        if (fm.horizontalAdvance(cut) <= width) return cut;
    }
    // The kit's own folder stays, whatever room it takes.
    const QString tail = QStringLiteral("…") + sep + parts.back();
    return fm.horizontalAdvance(parts.front() + sep + tail) <= width ? parts.front() + sep + tail : tail;
}

QString phaseWord(WorkControl::Phase phase)
{
    switch (phase) {
    case WorkControl::Phase::Checking: return QStringLiteral("checked");
    case WorkControl::Phase::Reading: return QStringLiteral("read");
    case WorkControl::Phase::Writing: return QStringLiteral("written");
    }
    return {};
}

}  // namespace

StatusStrip::StatusStrip(QWidget* client) : QObject(client), client_(client)
{
    status_ = new QLabel(client_);
    status_->setObjectName("StatusLabel");
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_->setAccessibleName(QStringLiteral("Status"));
    widgets::placeTwips(status_, kStatusLeftTw, kStripTopTw, kStatusWidthTw, 375);
    // The whole of what the strip says, when it says more than it shows.
    details_ = new QPushButton(QStringLiteral("Details…"), client_);
    details_->setObjectName("StatusDetails");
    details_->setAccessibleName(QStringLiteral("Status details"));
    details_->setFlat(true);
    details_->setFocusPolicy(Qt::TabFocus);
    details_->setStyleSheet(QStringLiteral("QPushButton { padding: 0 3px; }"));
    // As wide as its caption needs, at the strip's right end.
    const int detailsWidth = std::max(widgets::twipsToPixels(kDetailsWidthTw - 30), details_->fontMetrics().horizontalAdvance(details_->text()) + 12);
    details_->setGeometry(widgets::twipsToPixels(kStatusLeftTw + kStatusWidthTw) - detailsWidth - 2, widgets::twipsToPixels(kStripTopTw + 30),
                          detailsWidth, widgets::twipsToPixels(315));
    details_->hide();
    connect(details_, &QPushButton::clicked, this, &StatusStrip::showDetails);

    credit_ = new QLabel(QStringLiteral("Kits by modders, for modders"), client_);
    credit_->setObjectName("Label2");
    credit_->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(credit_, 6960, kStripTopTw, 3735, 375);
    // The update check's messages, in the credit's place while they show.
    updateStatus_ = new QLabel(client_);
    updateStatus_->setObjectName("UpdateStatusLabel");
    updateStatus_->setTextFormat(Qt::PlainText);
    updateStatus_->setAlignment(Qt::AlignCenter);
    widgets::placeTwips(updateStatus_, 6960, kStripTopTw, 3735, 375);
    updateStatus_->hide();
    updateTimer_ = new QTimer(this);
    updateTimer_->setSingleShot(true);
    connect(updateTimer_, &QTimer::timeout, this, [this] { reportUpdateCheck(QString()); });
}

QDialog* StatusStrip::showDetails()
{
    // The whole text, in a field that wraps a long path anywhere it must
    // (a path has no blanks to wrap at), and that can be selected and
    // copied. Close (Enter) and Esc both close it.
    auto* box = new QDialog(client_->window());
    box->setObjectName("StatusDetailsBox");
    box->setWindowTitle(QString::fromLatin1(kitconfig::kWindowTitle));
    box->setAccessibleName(QStringLiteral("Details"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(box);
    auto* text = new QPlainTextEdit(detailsText_, box);
    text->setObjectName("StatusDetailsText");
    text->setAccessibleName(QStringLiteral("Details"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setMinimumSize(widgets::twipsToPixels(7200), widgets::twipsToPixels(3000));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, box);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    box->open();
    close->setFocus(Qt::OtherFocusReason);
    return box;
}

void StatusStrip::makeWorkControls()
{
    // Work under way: a bar and Cancel at the segment's right end, made
    // when work first runs (the window starts without them).
    if (progress_) return;
    const int right = kStatusLeftTw + kStatusWidthTw;
    progress_ = new QProgressBar(client_);
    progress_->setObjectName("WorkProgress");
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setTextVisible(false);
    widgets::placeTwips(progress_, right - kCancelWidthTw - kBarWidthTw - 30, kStripTopTw + 75, kBarWidthTw, 225);
    progress_->hide();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), client_);
    cancel_->setObjectName("WorkCancel");
    cancel_->setAccessibleName(QStringLiteral("Cancel the work under way"));
    // As wide as its caption needs.
    const int cancelWidth = std::max(widgets::twipsToPixels(kCancelWidthTw - 15), cancel_->sizeHint().width());
    cancel_->setGeometry(widgets::twipsToPixels(right) - cancelWidth - 2, widgets::twipsToPixels(kStripTopTw + 15), cancelWidth,
                         widgets::twipsToPixels(345));
    progress_->move(cancel_->x() - progress_->width() - 4, progress_->y());
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &StatusStrip::cancelRequested);
}

void StatusStrip::report(const QString& text, EventKind kind)
{
    event_ = text;
    kind_ = kind;
    refresh();
}

void StatusStrip::setModified(bool modified)
{
    modified_ = modified;
    refresh();
}

void StatusStrip::setPlace(const QString& place)
{
    place_ = place;
    refresh();
}

void StatusStrip::setFindings(const QStringList& findings, const QStringList& missing)
{
    findings_ = findings;
    missing_ = missing;
    refresh();
}

void StatusStrip::setPictureNote(const QString& note)
{
    pictureNote_ = note;
    refresh();
}

void StatusStrip::setChangedOnDisk(bool changed)
{
    changedOnDisk_ = changed;
    refresh();
}

void StatusStrip::clearKit()
{
    place_.clear();
    findings_.clear();
    missing_.clear();
    pictureNote_.clear();
    changedOnDisk_ = false;
    refresh();
}

bool StatusStrip::updateTextKept() const { return !updateText_.isEmpty() && !updateTimer_->isActive(); }

void StatusStrip::reportUpdateCheck(const QString& text, bool running)
{
    updateText_ = text;
    // In the credit's place, whole words only; the whole message in its tip.
    const QString shown = fitWords(updateStatus_->fontMetrics(), text, updateStatus_->width() - 4);
    updateStatus_->setText(shown);
    updateStatus_->setToolTip(text);
    updateStatus_->setAccessibleDescription(text);
    updateStatus_->setVisible(!text.isEmpty());
    credit_->setVisible(text.isEmpty());
    // The answer stays a while; a check still running stays until answered.
    if (running || text.isEmpty()) updateTimer_->stop();
    else updateTimer_->start(10000);
}

bool StatusStrip::heldByWork(const QString& what)
{
    if (!work_ || !work_->busy()) return false;
    noteDuringWork(QStringLiteral("not %1: wait for it to end, or Cancel it").arg(what));
    return true;
}

void StatusStrip::follow(WorkRunner& work, QWidget* window)
{
    work_ = &work;
    connect(&work, &WorkRunner::started, this, [this](const QString& what) { showWork(what, WorkControl::Phase::Checking, 0, 0); });
    connect(&work, &WorkRunner::progressed, this, &StatusStrip::showWork);
    connect(&work, &WorkRunner::finished, this, &StatusStrip::endWork);
    connect(this, &StatusStrip::cancelRequested, &work, &WorkRunner::cancel);
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    stop->setObjectName("CancelWorkShortcut");
    stop->setEnabled(false);
    connect(stop, &QShortcut::activated, &work, &WorkRunner::cancel);
    connect(&work, &WorkRunner::started, stop, [stop] { stop->setEnabled(true); });
    connect(&work, &WorkRunner::finished, stop, [stop] { stop->setEnabled(false); });
}

void StatusStrip::showWork(const QString& what, WorkControl::Phase phase, qulonglong done, qulonglong total)
{
    makeWorkControls();
    // Short enough to show whole beside the bar: the total is in `what`.
    workText_ = total ? QStringLiteral("%1… %2 %3").arg(what).arg(done).arg(phaseWord(phase))
                      : done ? QStringLiteral("%1… %2 kits found").arg(what).arg(done)
                             : QStringLiteral("%1…").arg(what);
    progress_->setRange(0, total ? int(std::min<qulonglong>(total, 1u << 30)) : 0);
    if (total) progress_->setValue(int(std::min(done, total)));
    progress_->show();
    cancel_->show();
    cancel_->setEnabled(true);
    refresh();
}

void StatusStrip::endWork()
{
    workText_.clear();
    workNote_.clear();
    if (progress_) progress_->hide();
    if (cancel_) cancel_->hide();
    refresh();
}

void StatusStrip::noteDuringWork(const QString& text)
{
    workNote_ = text;
    refresh();
}

void StatusStrip::refresh()
{
    if (!workText_.isEmpty()) {
        // Work under way: what it does and how far it has come, beside its
        // bar and Cancel, and what was held back meanwhile.
        text_ = workNote_.isEmpty() ? workText_ : workText_ + QStringLiteral(" · ") + workNote_;
        detailsText_ = text_;
        const int width = progress_->x() - status_->x() - 6;
        status_->setFixedWidth(width);
        status_->setText(fitWords(status_->fontMetrics(), text_, width));
        status_->setToolTip(text_);
        status_->setAccessibleDescription(text_);
        details_->hide();
        return;
    }
    // The state first, then the folder, then what its file holds.
    QString state = event_;
    // Unsaved edits say so first, unless what just failed says more.
    const bool failed = kind_ == EventKind::Failure && !event_.isEmpty();
    // A change on disk under unsaved edits is the news: it leads.
    if (modified_ && !failed)
        state = changedOnDisk_ ? QStringLiteral("config.txt changed on disk since it was read; the changes here are not saved")
                               : QStringLiteral("Modified");
    QStringList counts;
    if (!missing_.isEmpty())
        counts << (missing_.size() == 1 ? QStringLiteral("1 key missing, kept from the kit before")
                                        : QStringLiteral("%1 keys missing, kept from the kit before").arg(missing_.size()));
    if (!findings_.isEmpty())
        counts << (findings_.size() == 1 ? QStringLiteral("1 line read differently")
                                         : QStringLiteral("%1 lines read differently").arg(findings_.size()));
    if (!pictureNote_.isEmpty()) counts << pictureNote_;
    if (changedOnDisk_ && !(modified_ && !failed)) counts << QStringLiteral("config.txt changed on disk since it was read");
    QStringList parts;
    if (!state.isEmpty()) parts << state;
    if (!place_.isEmpty()) parts << place_;
    parts << counts;
    const QString sep = QStringLiteral(" · ");
    const QString text = parts.join(sep);
    text_ = text;
    QStringList tip;
    tip << text << missing_ << findings_;
    detailsText_ = tip.join(u'\n');

    // The folder is shown whole and the state as many whole words as fit
    // beside it; what does not fit (the rest of a long cause, the counts)
    // is behind Details.
    const QFontMetrics fm = status_->fontMetrics();
    const int full = widgets::twipsToPixels(kStatusWidthTw);
    QString shown = text;
    if (fm.horizontalAdvance(text) > full) {
        const int width = full - details_->width() - 6;
        // The folder comes whole when it can, leaving the state at least a
        // third of the strip (a failure: three fifths); a longer folder is
        // cut from its start at whole folder names, its own name kept. The
        // state takes the rest, in whole words.
        const int stateWidth = state.isEmpty() ? 0 : fm.horizontalAdvance(state + sep);
        const int stateRoom = failed ? width * 3 / 5 : width / 3;
        const QString place = place_.isEmpty() ? QString() : fitPath(fm, place_, width - std::min(stateWidth, stateRoom));
        QStringList cut;
        if (!state.isEmpty()) {
            const int room = width - (place.isEmpty() ? 0 : fm.horizontalAdvance(sep + place));
            cut << fitWords(fm, state, std::max(room, fm.horizontalAdvance(QStringLiteral("…"))));
        }
        if (!place.isEmpty()) cut << place;
        for (const QString& c : counts) {
            if (fm.horizontalAdvance((cut + QStringList{c}).join(sep)) > width) break;
            cut << c;
        }
        shown = cut.join(sep);
        // A folder name longer than the strip itself: cut, whole in Details.
        if (fm.horizontalAdvance(shown) > width) shown = fm.elidedText(shown, Qt::ElideRight, width);
    }
    const bool more = shown != text || !missing_.isEmpty() || !findings_.isEmpty();
    status_->setText(shown);
    status_->setFixedWidth(shown != text ? full - details_->width() - 6 : full);
    status_->setToolTip(detailsText_);
    status_->setAccessibleDescription(text);
    details_->setVisible(more);
}

}  // namespace editor
