/*
 * Takes snapshots of kits for comparing and copying, and undoes a run in two steps. A snapshot
 * holds, for each key, a value and whether the file sets it; the comparing and copying functions
 * work from that alone. For an undo, prepareRunUndo opens and reads each kit and works out its new
 * text, and applyRunUndo then hands those same transactions and texts to one batch.
 */
#include "kitconfig/kitgroup.h"

#include "kitconfig/batch.h"

#include <algorithm>
#include <map>

#include "kitconfig/edit.h"
#include "kitconfig/fields.h"
#include "kitconfig/text.h"

namespace kitconfig {

// A failed open or read comes back in `reading` with the values left empty, so check it before
// using the rest.
GroupKit readGroupKit(const std::string& folder)
{
    GroupKit kit;
    kit.folder = folder;
    KitTransaction t;
    if (const Outcome o = t.open(folder); !o) {
        kit.reading = o;
        return kit;
    }
    MemoryKit window;
    KitReaderState state;
    const Outcome read = t.read(state, window, &kit.kind);
    if (!read) {
        kit.reading = read;
        return kit;
    }
    kit.configBytes = state.configBytes;
    kit.stamp = t.stamp();
    // Must come before the loop below, which copies the switches out of the window along with the
    // other values.
    applyFileSwitches(state.configBytes, window);
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeyInfo& key = keyTable()[i];
        kit.values[i] = window.valueText(key);
        // A key the file does not set still gets the value the window shows; `set` is what tells
        // the two cases apart.
        kit.set[i] = state.configRead && fileSetsKey(state.configBytes, key);
    }
    return kit;
}

// Kits holding "1", "0" and "1" give shared = false and the counts "1": 2, "0": 1. With no
// readable kit the result is shared, with an empty value and no counts.
SharedValue sharedValue(const std::vector<GroupKit>& kits, const KeyInfo& key)
{
    const std::size_t i = keyIndex(key);
    SharedValue result;
    std::map<std::string, std::size_t> counts;
    for (const GroupKit& k : kits)
        if (k.reading) ++counts[k.values[i]];
    if (counts.size() == 1) {
        result.value = counts.begin()->first;
        result.counts.assign(counts.begin(), counts.end());
        return result;
    }
    result.shared = counts.empty();
    result.counts.assign(counts.begin(), counts.end());
    // The map delivers the values in byte order and the stable sort keeps that order among equal
    // counts.
    std::stable_sort(result.counts.begin(), result.counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return result;
}

std::vector<KeyValue> valuesOfGroups(const GroupKit& kit, const std::vector<SettingsGroup>& groups)
{
    std::vector<KeyValue> values;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeyInfo& key = keyTable()[i];
        if (kit.set[i] && std::find(groups.begin(), groups.end(), key.group) != groups.end()) values.push_back({&key, kit.values[i]});
    }
    return values;
}

std::vector<std::string> keysNotSet(const GroupKit& kit, const std::vector<SettingsGroup>& groups)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const KeyInfo& key = keyTable()[i];
        if (!kit.set[i] && std::find(groups.begin(), groups.end(), key.group) != groups.end()) keys.emplace_back(key.key);
    }
    return keys;
}

Outcome prepareRunUndo(const std::string& store, std::string_view id, int waitMs, bool lock, RunUndo& undo, bool partial)
{
    undo = RunUndo();
    std::string recordProblem;
    undo.versions = history::versionsOfRun(store, id, &undo.missing, &recordProblem);
    if (undo.versions.empty() && undo.missing.empty() && recordProblem.empty())
        return Outcome::fail(Outcome::Missing, "no run '" + std::string(id) + "' kept");
    // Without its record, versions pruned are not seen: the run is never
    // taken for whole.
    if (!recordProblem.empty() && (!partial || undo.versions.empty()))
        return Outcome::fail(Outcome::Refused, "its record cannot be read (" + recordProblem +
                                                   "), so which of its kits are still kept is not known");
    // With `partial`, pruned versions are tolerated as long as at least one version is left to put
    // back.
    if (!undo.missing.empty() && (!partial || undo.versions.empty()))
        return Outcome::fail(Outcome::Refused, std::to_string(undo.missing.size()) + " of its kits' versions are no longer kept");
    undo.kits.resize(undo.versions.size());
    for (std::size_t i = 0; i < undo.versions.size(); ++i) {
        KitTransaction& t = undo.kits[i];
        // Set before the calls that can fail, so an early return names this folder; it is cleared
        // once all kits are through.
        undo.failedFolder = undo.versions[i].folder;
        if (Outcome o = t.openReal(undo.versions[i].folder); !o) return o;
        if (lock)
            if (Outcome o = t.lock(waitMs); !o) return o;
        if (Outcome o = t.readConfig(); !o) {
            undo.failedFolder = t.configPath();
            return o;
        }
        t.park();
        const history::Version& v = undo.versions[i];
        // No value stands for no file, which is different from an empty file.
        const std::optional<std::string> before = v.absent ? std::nullopt : std::optional<std::string>(v.bytes);
        const std::optional<std::string> now = t.hadConfig() ? std::optional<std::string>(t.oldBytes()) : std::nullopt;
        std::optional<Restored> kept;
        // Merging needs a file both now and as the run wrote it. If either is absent, `kept` stays
        // empty and a changed kit falls to WholeOverLaterChanges.
        if (v.writtenKnown && now != v.written && now && v.written) kept = restoreInPlace(*now, before, *v.written);
        undo.forms.push_back(!v.writtenKnown || now == v.written ? RestoreForm::Whole
                             : kept                              ? RestoreForm::OnlyTheRunsKeys
                                                                 : RestoreForm::WholeOverLaterChanges);
        undo.texts.push_back(kept ? kept->text : before);
    }
    undo.failedFolder.clear();
    return Outcome::done();
}

// The batch gets pointers into `undo.kits`, matched to `undo.texts` by index, so neither vector
// may be resized or reordered after the prepare.
GroupOutcome applyRunUndo(RunUndo& undo, const HistoryNote& note, const std::function<void(const BatchProgress&)>& progress)
{
    std::vector<KitTransaction*> kits;
    for (std::size_t i = 0; i < undo.versions.size(); ++i) kits.push_back(&undo.kits[i]);
    KitBatch batch(std::move(kits), note);
    batch.setTexts(undo.texts);
    batch.onProgress(progress);
    return batch.write();
}

}  // namespace kitconfig
