#pragma once
// Changing some values of a kit's config.txt in place: only the lines of
// the keys that change are touched, a key the file lacks is added at its
// place in the template's order, and every other byte (comments, unknown
// keys, blank lines, line ends, order) stays. Each edit is checked by
// reading the new file as the editor reads it; where the edit cannot give
// the values asked for and the old reading of every other key, the kit is
// written from the template instead, and the result says why.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/keytable.h"

namespace kitconfig {

// What a fresh window shows for each key after reading these bytes alone:
// the list or colour text, "1" or "0" for a switch.
using Reading = std::array<std::string, kKeyCount>;
Reading readingOf(std::string_view configBytes);

// Whether a file sets a key: a line holding the key, blanks and '='.
bool fileSetsKey(std::string_view configBytes, const KeyInfo& key);

enum class EditForm {
    Unchanged,     // every value was already so: the bytes stay
    InPlace,       // only the changed keys' lines differ
    FromTemplate,  // written whole from the template
};

struct EditedConfig {
    std::string text;
    EditForm form = EditForm::Unchanged;
    std::string why;  // FromTemplate without being asked: the reason, for the user
};

// The new text of a kit whose config.txt holds `oldBytes` (nothing: there
// is none) with `values` given. `rewrite` asks for the template's whole
// form, every key written (composeWithValues).
EditedConfig editConfig(std::string_view templateBytes, const std::optional<std::string>& oldBytes,
                        const std::vector<KeyValue>& values, bool rewrite = false);

// The text that puts back, in the kit's file as it is now, the keys a
// write changed: `before` is what that write replaced (nothing: there was
// no file) and `after` what it wrote. Each key whose reading differs
// between them gets its reading from `before` again: its line is set back,
// or taken out where `before` did not set it. The rest of `now` stays.
// Nothing when that cannot be done in place (the reading would not come
// out so). Where `before` was no file and nothing but blanks would be
// left, the file goes.
struct Restored {
    std::optional<std::string> text;  // nothing: remove config.txt
};
std::optional<Restored> restoreInPlace(std::string_view now, const std::optional<std::string>& before,
                                       std::string_view after);

}  // namespace kitconfig
