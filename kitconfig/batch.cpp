#include "kitconfig/batch.h"

namespace kitconfig {

KitBatch::KitBatch(std::vector<KitTransaction*> kits, HistoryNote note) : kits_(std::move(kits)), note_(std::move(note))
{
    how_.waitMs = note_.waitMs;
}

void KitBatch::report(BatchProgress::Phase phase, std::size_t& done)
{
    if (progress_) progress_(BatchProgress{phase, done, kits_.size()});
    ++done;
}

GroupOutcome KitBatch::read(const TextOf& textOf)
{
    std::size_t done = 0;
    LockedRead how = how_;
    how.step = [&] { report(BatchProgress::Reading, done); };
    how.cancelled = [this] { return cancelled(); };
    return readLockedTexts(kits_, how, textOf, texts_);
}

GroupOutcome KitBatch::write()
{
    std::size_t done = 0;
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
