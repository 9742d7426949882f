#include "kitconfig/transaction.h"

#include "kitconfig/fieldreader.h"
#include "kitconfig/text.h"
#include "kitconfig/writer.h"

namespace kitconfig {

namespace {

constexpr std::string_view kConfig = "config.txt";

}  // namespace

KitTransaction::~KitTransaction() { history::abandon(pending_); }

Outcome KitTransaction::open(const std::string& folder) { return folder_.open(folder); }

Outcome KitTransaction::openBelow(const os::Folder& gdb, std::string_view relative, const std::string& shownAs)
{
    return folder_.openBelow(gdb, relative, shownAs);
}

Outcome KitTransaction::lock(int waitMs, const std::function<void()>& waiting)
{
    return folder_.lock(waitMs, waiting);
}

Outcome KitTransaction::read(KitReaderState& state, KitFields& fields, KitFolderKind* kind)
{
    oldMode_ = 0;
    const KitFolderKind k = SelectKitFolder(folder_, state, fields, &hadConfig_, &oldMode_);
    if (kind) *kind = k;
    read_ = true;
    oldBytes_ = state.configBytes;
    if (!state.configProblem.empty()) return Outcome::fail(Outcome::Refused, "cannot be read: " + state.configProblem);
    // A folder named config.txt: no file of the kit's, and none can be
    // written in its place.
    if (!hadConfig_ && folder_.stamp(kConfig).exists) return Outcome::fail(Outcome::Refused, "cannot be read: it is a folder");
    return Outcome::done();
}

Outcome KitTransaction::readConfig()
{
    oldMode_ = 0;
    const Outcome r = folder_.read(kConfig, os::kTextFileLimit, oldBytes_, &oldMode_);
    read_ = true;
    hadConfig_ = static_cast<bool>(r);
    if (!r && r.code != Outcome::Missing) return Outcome::fail(Outcome::Refused, "cannot be read: " + r.cause);
    return Outcome::done();
}

std::string KitTransaction::configPath() const { return joinPath(folder_.path(), kConfig); }

void KitTransaction::beginHistory(const HistoryNote& note, std::string_view newBytes, bool removing)
{
    historyProblem_.clear();
    history::abandon(pending_);
    if (note.store.empty()) return;
    // A save that writes the bytes already there adds nothing.
    if (!removing && hadConfig_ && oldBytes_ == newBytes) return;
    if (removing && !hadConfig_) return;
    if (!note.session || note.session->store() != note.store) note.session = std::make_shared<history::Session>(note.store);
    if (const Outcome o = history::begin(note.session, historyKey(), hadConfig_ ? &oldBytes_ : nullptr, note.source, note.run, pending_); !o)
        historyProblem_ = "no history was kept: " + o.cause;
}

Outcome KitTransaction::replace(std::string_view bytes, const HistoryNote& note)
{
    if (!read_) {
        if (Outcome o = readConfig(); !o) return o;
    }
    beginHistory(note, bytes, false);
    folder_.removeStrayTemporaries(kConfig);
    // A config.txt that was a link to a private file does not become a
    // public one: the new file takes the mode of the file that was read.
    if (Outcome o = folder_.replace(kConfig, bytes, oldMode_); !o) {
        history::abandon(pending_);
        return o;
    }
    changed_ = true;
    return Outcome::done();
}

Outcome KitTransaction::removeConfig(const HistoryNote& note)
{
    if (!read_) {
        if (Outcome o = readConfig(); !o) return o;
    }
    if (!hadConfig_) return Outcome::done();
    beginHistory(note, {}, true);
    if (Outcome o = folder_.remove(kConfig); !o) {
        history::abandon(pending_);
        return o;
    }
    changed_ = true;
    return Outcome::done();
}

void KitTransaction::finish()
{
    history::commit(pending_);
    changed_ = false;
}

Outcome KitTransaction::revert()
{
    history::abandon(pending_);
    if (!changed_) return Outcome::done();
    if (Outcome o = hadConfig_ ? folder_.replace(kConfig, oldBytes_, oldMode_) : folder_.remove(kConfig); !o) return o;
    changed_ = false;
    return Outcome::done();
}

std::string composeWithValues(std::string_view templateBytes, std::string_view configBytes, MemoryKit& window,
                              const std::vector<KeyValue>& values)
{
    for (const KeyInfo& key : keyTable())
        if (key.kind == ValueKind::Switch) window.switchAt(key).setValue(fileSwitchValue(configBytes, key));
    for (const KeyValue& kv : values) {
        if (kv.key->kind == ValueKind::List) window.list(*kv.key).setText(kv.value);
        else if (kv.key->kind == ValueKind::Colour) window.colour(*kv.key).setText(kv.value);
        else window.switchAt(*kv.key).setValue(kv.value == "1" ? 1 : 0);
    }
    return composeFromFields(templateBytes, window);
}

GroupOutcome replaceTogether(const std::vector<KitTransaction*>& kits, const std::vector<std::optional<std::string>>& texts,
                             const HistoryNote& note, const std::function<void()>& step)
{
    GroupOutcome result;
    std::size_t written = 0;
    for (; written < kits.size(); ++written) {
        if (step) step();
        const Outcome o = texts[written] ? kits[written]->replace(*texts[written], note) : kits[written]->removeConfig(note);
        if (!o) {
            result.outcome = o;
            result.failed = written;
            break;
        }
    }
    if (result.outcome) {
        for (KitTransaction* k : kits) k->finish();
        return result;
    }
    // The failed kit is as it was; the ones before it go back, last first.
    kits[written]->revert();
    for (std::size_t i = written; i-- > 0;) {
        if (const Outcome o = kits[i]->revert(); !o) {
            result.stuck.push_back(i);
            result.stuckCauses.push_back(o.cause);
        }
    }
    return result;
}

}  // namespace kitconfig
