#include "editor/problemslink.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <charconv>
#include <string_view>

#include "editor/problems.h"
#include "kitconfig/platform.h"
#include "kitconfig/writer.h"

namespace editor {

namespace {

// The place file is a line or two: read within a small bound.
constexpr std::size_t kPlaceFileLimit = 4096;

// Whether enough of `place` lies on a screen to be taken hold of again.
bool onSomeScreen(const QRect& place)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = place.intersected(screen->availableGeometry());
        if (seen.width() >= 100 && seen.height() >= 50) return true;
    }
    return false;
}

}  // namespace

ProblemsLink::ProblemsLink(QWidget* window, KitFinder& finder, std::function<void(const KitProblem&)> open, QString placeFile)
    : QObject(window), window_(window), finder_(finder), open_(std::move(open)), again_(new QTimer(this)),
      placeFile_(std::move(placeFile))
{
    again_->setSingleShot(true);
    again_->setInterval(300);
    connect(again_, &QTimer::timeout, this, &ProblemsLink::checkNow);
}

ProblemsPanel* ProblemsLink::show()
{
    if (!panel_) {
        panel_ = new ProblemsPanel(finder_, open_, window_);
        // F8 and Shift+F8 go through the findings from the main window too.
        auto* next = new QShortcut(QKeySequence(Qt::Key_F8), window_);
        connect(next, &QShortcut::activated, panel_, [this] { panel_->step(true); });
        auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), window_);
        connect(previous, &QShortcut::activated, panel_, [this] { panel_->step(false); });
        // Where the user left it last time, when that is still on a screen.
        std::string bytes;
        if (!placeFile_.isEmpty() && kitconfig::os::readFile(QFile::encodeName(placeFile_).toStdString(), kPlaceFileLimit, bytes)) {
            const QRect place = placeIn(bytes);
            if (!place.isEmpty() && onSomeScreen(place)) panel_->setGeometry(place);
        }
        panel_->installEventFilter(this);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    panel_->refresh();
    return panel_;
}

// Starting a running timer begins its 300 ms anew, so the check follows the last change.
void ProblemsLink::checkSoon() { again_->start(); }

void ProblemsLink::checkNow()
{
    // A hidden list can skip this, since show() refreshes it.
    if (panel_ && panel_->isVisible()) panel_->refresh();
}

void ProblemsLink::keepPlace()
{
    if (panel_ && panel_->isVisible()) writePlace(panel_->geometry());
}

QRect ProblemsLink::placeIn(const std::string& bytes)
{
    // "problems = X Y WIDTH HEIGHT" on a line of its own; anything else is
    // passed over.
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        constexpr std::string_view name = "problems = ";
        if (line.substr(0, name.size()) != name) continue;
        line.remove_prefix(name.size());
        int v[4] = {};
        bool whole = true;
        for (int i = 0; i < 4 && whole; ++i) {
            const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), v[i]);
            whole = ec == std::errc() && (i == 3 ? ptr == line.data() + line.size() : ptr < line.data() + line.size() && *ptr == ' ');
            line.remove_prefix(std::size_t(ptr - line.data()) + (i < 3 && whole ? 1 : 0));
        }
        // A place no screen could hold is no place.
        constexpr int kMost = 100000;
        if (whole && v[2] > 0 && v[3] > 0 && v[2] <= kMost && v[3] <= kMost && std::abs(v[0]) <= kMost && std::abs(v[1]) <= kMost)
            return QRect(v[0], v[1], v[2], v[3]);
    }
    return {};
}

bool ProblemsLink::eventFilter(QObject* watched, QEvent* event)
{
    // Closed by the user (its close button, Esc): its place is kept.
    if (watched == panel_ && event->type() == QEvent::Hide) writePlace(panel_->geometry());
    return QObject::eventFilter(watched, event);
}

void ProblemsLink::writePlace(const QRect& place)
{
    if (placeFile_.isEmpty() || place.isEmpty()) return;
    const std::string text = "problems = " + std::to_string(place.x()) + ' ' + std::to_string(place.y()) + ' ' +
                             std::to_string(place.width()) + ' ' + std::to_string(place.height()) + "\r\n";
    QDir().mkpath(QFileInfo(placeFile_).path());  // the per-user folder may not exist yet
    // Where a window stood is worth no question: a place that cannot be
    // kept is simply not found next time.
    (void)kitconfig::writeFileAtomically(QFile::encodeName(placeFile_).toStdString(), text);
}

}  // namespace editor
