/*
 * Reads and rewrites a group of kits as one unit. run() fills texts_ through read() and goes on to
 * write(), which repeats both steps when a kit changed in between.
 */
#include "kitconfig/batch.h"

#include <chrono>

namespace kitconfig {

KitBatch::KitBatch(std::vector<KitTransaction*> kits, HistoryNote note) : kits_(std::move(kits)), note_(std::move(note))
{
    how_.waitMs = note_.waitMs;
}

void KitBatch::report(BatchProgress::Phase phase, std::size_t& done)
{
    // The count goes up after the report, so with three kits the calls send 0, 1 and 2 of 3.
    if (progress_) progress_(BatchProgress{phase, done, kits_.size()});
    ++done;
}

GroupOutcome KitBatch::read(const TextOf& textOf)
{
    textOf_ = textOf;
    std::size_t done = 0;
    LockedRead how = how_;
    how.step = [&] { report(BatchProgress::Reading, done); };
    how.cancelled = [this] { return cancelled(); };
    return readLockedTexts(kits_, how, textOf, texts_);
}

GroupOutcome KitBatch::write()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(note_.waitMs);
    for (;;) {
        GroupOutcome written = writeOnce();
        // The deadline is tested after an attempt, so even a wait of 0 writes once. Without a
        // remembered textOf_ the texts cannot be made again.
        if (written.outcome.code != Outcome::Changed || !written.stuck.empty() || !textOf_ || cancelled() ||
            std::chrono::steady_clock::now() >= deadline)
            return written;
        // Rolled back whole: read again, as another save came between.
        if (GroupOutcome read = this->read(textOf_); !read) return read;
    }
}

GroupOutcome KitBatch::writeOnce()
{
    std::size_t done = 0;
    // Set on a copy: cancelled() calls note_.cancelled, so storing this lambda in note_ would make
    // it call itself without end.
    HistoryNote note = note_;
    note.cancelled = [this] { return cancelled(); };
    return replaceTogether(kits_, texts_, note, [&] { report(BatchProgress::Writing, done); });
}

GroupOutcome KitBatch::run(const TextOf& textOf)
{
    GroupOutcome read = this->read(textOf);
    if (!read) return read;
    return write();
}

}  // namespace kitconfig
