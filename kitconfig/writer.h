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
#include "kitconfig/transaction.h"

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

// The Save of one kit's fields: the one path by which the fields are
// written whole through the template, as the window shows them.
struct FieldsSave {
    std::string templateBytes;
    // config.txt as the fields were read from it (stamp and bytes): a file
    // that differs now is overwritten only when `overwriteChanged` says so.
    os::FileStamp readStamp;
    std::string readBytes;
    // Asked with the bytes as read and as they are now; true overwrites.
    // Not given: overwritten without asking.
    std::function<bool(const std::string& asRead, const std::string& now)> overwriteChanged;
    // Asked with the cause when the old version cannot be kept; true saves
    // without it. Not given: not saved.
    std::function<bool(const std::string& cause)> withoutHistory;
    HistoryNote note;
    int waitMs = kEditorLockWaitMs;
};
struct FieldsSaved {
    // Done, or why not (Busy: another program holds the kit beyond the
    // wait). Nothing is changed on failure: neither the fields nor the file.
    Outcome outcome;
    bool declined = false;        // the user kept the file changed on disk
    bool withoutHistory = false;  // saved without its old version, as the user chose
    std::string text;             // the bytes written
    os::FileStamp stamp;          // of config.txt after the save
};
// Saves `fields` into the kit `t` has open (not locked): the question about
// a file changed on disk is asked without the kit's lock held; once locked,
// the file is looked at again and, if it changed once more, the question
// comes again. On success the empty lists are set to "0", which is what was
// written.
FieldsSaved saveFields(KitTransaction& t, KitFields& fields, const FieldsSave& how);

// Replaces `path` by `bytes` in one step (os::replaceFile). On any failure
// the old file stays as it was and no temporary file remains.
Outcome writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kitconfig
