#pragma once
// Several kits at once: read together to show what they share, and the
// saves that change them together put back together.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kitconfig/batch.h"
#include "kitconfig/history.h"
#include "kitconfig/keytable.h"
#include "kitconfig/platform.h"
#include "kitconfig/transaction.h"

namespace kitconfig {

// One kit of several, as a fresh window shows it on its own.
struct GroupKit {
    std::string folder;
    KitFolderKind kind = KitFolderKind::NoKit;
    std::string configBytes;  // config.txt as read (empty when there is none)
    os::FileStamp stamp;      // of config.txt when read
    Outcome reading;          // Done, or why the folder or its config.txt cannot be read
    // Every key's value: the window's text for lists and colours, "1" or
    // "0" for a switch as the file holds it.
    std::array<std::string, kKeyCount> values;
    std::array<bool, kKeyCount> set{};  // the file has a line setting the key
    bool isKit() const { return kind != KitFolderKind::NoKit; }
};
GroupKit readGroupKit(const std::string& folder);

// What several kits hold for one key: one value they all share, or the
// different values with how many kits hold each, most first. Kits whose
// config.txt could not be read hold nothing to share and are left out.
struct SharedValue {
    bool shared = true;
    std::string value;  // when shared
    std::vector<std::pair<std::string, std::size_t>> counts;
};
SharedValue sharedValue(const std::vector<GroupKit>& kits, const KeyInfo& key);

// The values of `kit` for the keys of the groups asked for that its file
// sets, as pasting them sets them in other kits.
std::vector<KeyValue> valuesOfGroups(const GroupKit& kit, const std::vector<SettingsGroup>& groups);
// The keys of those groups `kit`'s file does not set.
std::vector<std::string> keysNotSet(const GroupKit& kit, const std::vector<SettingsGroup>& groups);

// Putting back every kit of a run, all or nothing: first every kit is
// opened by the real path the history keeps (a folder on the way that is
// now a link is refused), locked (unless only looking) and read, then all
// are written.
// A kit the run wrote and nothing changed since is put back whole, as it
// was. One changed since (by hand, by another save) gets back only the
// lines of the keys the run changed; where that cannot be read back as it
// was, it is put back whole all the same, and said so.
enum class RestoreForm { Whole, OnlyTheRunsKeys, WholeOverLaterChanges };
struct RunUndo {
    std::vector<history::Version> versions;  // by folder, with their bytes
    std::vector<KitTransaction> kits;        // the same order, parked
    std::vector<std::optional<std::string>> texts;  // what each kit becomes (nothing: no file)
    std::vector<RestoreForm> forms;
    std::vector<std::string> missing;        // kits of the run whose versions were pruned
    std::string failedFolder;                // after a failed prepare
};
// False with the cause (and `failedFolder`) when the run is not kept or
// one of its kits cannot be opened, locked or read; Refused, with
// `missing`, when some of its versions were pruned, unless `partial`.
Outcome prepareRunUndo(const std::string& store, std::string_view id, int waitMs, bool lock, RunUndo& undo,
                       bool partial = false);
// Writes the kits back as prepared, all or nothing; `progress` is told of
// each kit (the note's `cancelled` stops the write, rolled back whole).
GroupOutcome applyRunUndo(RunUndo& undo, const HistoryNote& note, const std::function<void(const BatchProgress&)>& progress = {});

}  // namespace kitconfig
