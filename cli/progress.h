#pragma once
// The progress line of long work.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace cli {

// "kits done / total, rate" on stderr while the work runs, when stderr is a
// terminal that can show it; nothing otherwise. Drawn only once the work has
// lasted LOOMWRIGHT_PROGRESS_DELAY seconds (0.5 by default, as git waits
// before it shows progress), so quick work draws none. Erased when done,
// and whenever a message is about to be printed.
class Progress {
public:
    Progress(const char* verb, std::size_t total, bool quiet = false);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void step();
    // Off with --quiet, when stderr is no terminal, or TERM is "dumb".
    static bool wanted(bool quiet = false);
    // Clears the line of the progress shown now, if any, before a message.
    // True while a progress runs on the terminal.
    static bool interrupt();

private:
    void draw();
    const char* verb_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool active_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
    std::chrono::milliseconds delay_;
};

}  // namespace cli
