#pragma once
// Every write of several kits, whoever makes it (set, import, undo --run,
// the editor's team save, paste and restore): the kits are locked in one
// order and read again under their locks, each one's new text is made from
// what it holds now, and all are written as one write (kitconfig/journal.h),
// all or nothing. Progress is reported kit by kit, and a cancel, from any
// thread, stops the batch: a write under way is rolled back whole.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kitconfig/transaction.h"

namespace kitconfig {

struct BatchProgress {
    enum Phase { Reading, Writing };
    Phase phase = Reading;
    std::size_t done = 0;   // kits of this phase begun
    std::size_t total = 0;  // kits of this phase
};

class KitBatch {
public:
    // `kits` (opened, perhaps parked) live as long as the batch.
    KitBatch(std::vector<KitTransaction*> kits, HistoryNote note);
    KitBatch(const KitBatch&) = delete;
    KitBatch& operator=(const KitBatch&) = delete;

    // How the kits are locked and read (wait, parking, what to say while
    // waiting); its `step` and `cancelled` are the batch's own.
    LockedRead& reading() { return how_; }
    // Where the write keeps its versions; may be changed between writes
    // (the editor's write without history after the user says so).
    HistoryNote& note() { return note_; }
    // Called before each kit is read and before each is written.
    void onProgress(std::function<void(const BatchProgress&)> progress) { progress_ = std::move(progress); }
    // From any thread: the batch stops before its next kit; a write under
    // way is rolled back whole (Interrupted, "cancelled").
    // The note's own `cancelled` stops it too.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_ || (note_.cancelled && note_.cancelled()); }

    // Locks and reads every kit, making its text with `textOf`; stops at the
    // first kit that cannot be locked, read or made.
    [[nodiscard]] GroupOutcome read(const TextOf& textOf);
    // Texts known beforehand (a run's versions put back), in place of read().
    void setTexts(std::vector<std::optional<std::string>> texts) { texts_ = std::move(texts); }
    const std::vector<std::optional<std::string>>& texts() const { return texts_; }
    // Writes every kit's text (nothing: no config.txt) as one write. Kits
    // not held open between their read and their write (many kits) may be
    // saved meanwhile by another program, or by another write this one
    // waited for: the write is then rolled back, and the kits are read and
    // their texts made again (as read() did), within the note's wait, so
    // that both changes are kept.
    [[nodiscard]] GroupOutcome write();
    // read(), then write() when it went.
    [[nodiscard]] GroupOutcome run(const TextOf& textOf);

private:
    void report(BatchProgress::Phase phase, std::size_t& done);
    GroupOutcome writeOnce();

    std::vector<KitTransaction*> kits_;
    HistoryNote note_;
    LockedRead how_;
    std::vector<std::optional<std::string>> texts_;
    TextOf textOf_;  // read()'s, to make the texts again
    std::function<void(const BatchProgress&)> progress_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace kitconfig
