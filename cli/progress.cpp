#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kitconfig/kitfolder.h"
#include "kitconfig/names.h"
#include "kitconfig/platform.h"

namespace cli {

namespace {

Progress* g_shown = nullptr;  // the progress whose line is on the terminal
int g_active = 0;             // progresses running on the terminal

}  // namespace

bool Progress::wanted(bool quiet)
{
    if (quiet || !kitconfig::os::isTerminal(kitconfig::os::Stream::Err)) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::strcmp(term, "dumb") == 0);
}

namespace {

// Whether the line is cleared with an escape sequence. A Windows console
// shows escapes as text unless it has virtual terminal processing, which
// not every console has even when it accepts the mode: there the line is
// cleared with spaces, which every console shows right.
#ifdef _WIN32
constexpr bool escapesWork() { return false; }
#else
constexpr bool escapesWork() { return true; }
#endif

std::size_t g_drawnWidth = 0;

void clearLine()
{
    if (escapesWork()) std::fputs("\r\033[K", stderr);
    else std::fprintf(stderr, "\r%*s\r", int(g_drawnWidth), "");
}

}  // namespace

bool Progress::interrupt()
{
    if (g_active == 0) return false;
    if (!g_shown) return true;
    clearLine();
    std::fflush(stderr);
    g_shown->shown_ = false;
    g_shown = nullptr;
    return true;
}

namespace {

// LOOMWRIGHT_PROGRESS_DELAY: seconds, 0 to 60 with up to three decimals;
// anything else is the default.
std::chrono::milliseconds progressDelay()
{
    constexpr std::chrono::milliseconds fallback(500);
    const char* text = std::getenv("LOOMWRIGHT_PROGRESS_DELAY");
    if (!text || !*text) return fallback;
    long ms = 0, scale = 1000;
    bool point = false, digits = false;
    for (const char* c = text; *c; ++c) {
        if (*c == '.' && !point) point = true;
        else if (*c >= '0' && *c <= '9' && ms <= 60000 && (!point || scale > 1)) {
            digits = true;
            if (point) ms += (*c - '0') * (scale /= 10);
            else ms = ms * 10 + (*c - '0') * 1000;
        } else {
            return fallback;
        }
    }
    return digits && ms <= 60000 ? std::chrono::milliseconds(ms) : fallback;
}

}  // namespace

Progress::Progress(const char* verb, std::size_t total, bool quiet)
    : verb_(verb), total_(total), active_(wanted(quiet)), start_(std::chrono::steady_clock::now()),
      last_(start_ - std::chrono::seconds(1)),  // the first step past the delay shows at once
      delay_(active_ ? progressDelay() : std::chrono::milliseconds(0))
{
    if (active_) ++g_active;
}

Progress::~Progress()
{
    if (g_shown == this) interrupt();
    if (active_) --g_active;
}

void Progress::step()
{
    ++done_;
    if (!active_) return;
    // At most one drawing per 100 ms, however many kits and however many
    // messages cleared the line in between.
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < delay_ || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    draw();
}

void Progress::draw()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done_ / seconds : 0.0;
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%s: %zu / %zu kits, %.0f kits/s", verb_, done_, total_, rate);
    clearLine();
    std::fputs(line, stderr);
    g_drawnWidth = n > 0 ? std::size_t(n) : 0;
    std::fflush(stderr);
    shown_ = true;
    g_shown = this;
}

}  // namespace cli
