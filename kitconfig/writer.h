#pragma once
// Writing config.txt anew from the template and the fields.
//
// The template holds one line per value line of the file, the value's place
// marked by its placeholder. Every placeholder is replaced by the key, " = "
// and the field's value, and the folder's config.txt is replaced whole, in one
// step, by the result.

#include <functional>
#include <string>
#include <string_view>

#include "kitconfig/fields.h"
#include "kitconfig/platform.h"

namespace kitconfig {

// The file text for a template and the value text of each row (lists already
// turned from empty into "0"). The text starts with CR LF, one line per
// template field, and ends with CR LF.
std::string composeConfig(std::string_view templateBytes,
                          const std::function<std::string(const KeyInfo&)>& valueOf);

// How many of the keys' placeholders a template holds.
std::size_t placeholderCount(std::string_view templateBytes);

// Reads the template and checks that it can fill a config.txt: it must hold
// at least one placeholder (an empty or foreign file would wipe every kit
// saved with it): Refused when it holds none.
Outcome readTemplate(const std::string& templatePath, std::string& bytes);
// What a front end says when readTemplate failed, naming the template once.
std::string templateProblem(const std::string& templatePath, const Outcome& outcome);

// The value text a row is saved with: an empty list is saved as "0".
std::string savedValueText(KitFields& fields, const KeyInfo& key);

// The file text for a template and the fields as they stand.
std::string composeFromFields(std::string_view templateBytes, KitFields& fields);
// After a save: the empty lists are set to "0", which is what was written.
void settleSavedLists(KitFields& fields);

// Where a save keeps the version it replaces, and what to call the save.
struct SaveHistory {
    std::string store;   // empty: no history
    std::string source;  // "editor save", "set collar=5", ...
};

// Saves the fields into `folder`/config.txt through the template at
// `templatePath`, as one kit transaction (transaction.h), its lock taken
// with the tool's wait. On success the empty
// lists are set to "0" and `saveBuffer`, if given, receives the text
// written. On failure nothing is changed: neither the fields nor the old
// file. With `history`, a config.txt whose bytes differ from the new ones is
// kept in the history; when that fails nothing is written (NoHistory) and
// `historyProblem` says why no history was kept.
Outcome SaveKitConfig(const std::string& templatePath, const std::string& folder, KitFields& fields,
                      std::string* saveBuffer = nullptr, const SaveHistory* history = nullptr,
                      std::string* historyProblem = nullptr);

// Replaces `path` by `bytes` in one step (os::replaceFile). On any failure
// the old file stays as it was and no temporary file remains.
Outcome writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kitconfig
