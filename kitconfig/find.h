#pragma once
// Finding kits: a query of words and terms, matched against a kit folder's
// path and what its config.txt reads. The editor's find field and
// `loomwright-kits find` both use it.
//
//   harb ath              every word in the folder's path (relative to the
//                         folder searched), in any order, ignoring case and
//                         accents
//   collar=5              the file reads that value for the key, as the
//                         editor shows it (colours in any case)
//   missing:sleeve        the file does not set the key (or one of the keys
//                         that start with "sleeve")

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/keytable.h"

namespace kitconfig {

struct FindQuery {
    std::vector<std::string> words;     // folded
    std::vector<KeyValue> values;       // normalised as `set` takes them
    std::vector<std::vector<const KeyInfo*>> missing;  // each term: the keys it names
    bool readsFiles() const { return !values.empty() || !missing.empty(); }
    bool empty() const { return words.empty() && !readsFiles(); }
};

// Parses the terms of a query (each may hold several words separated by
// spaces). False, with `error` saying which term and why, for a value term
// whose key or value is not allowed, or a missing: term naming no key.
bool parseFindQuery(const std::vector<std::string>& terms, FindQuery& query, std::string* error);

// Lower case, accents taken off the Latin letters (UTF-8, or single bytes of
// Latin-1 and the Windows ANSI code page), for matching.
std::string foldForFind(std::string_view text);

// Whether every word of the query is in `folded` (a path folded already).
bool matchesWords(const FindQuery& query, std::string_view folded);
// Whether config.txt's bytes satisfy the value and missing: terms.
bool matchesFile(const FindQuery& query, std::string_view configBytes);

struct FoundKit {
    std::string path;      // the kit folder, as reached from the root given
    std::string relative;  // relative to the root
};

// Every kit folder at or below `root` that matches, in the tree's order. A
// kit whose config.txt cannot be read does not match value terms (it is
// passed to `unreadable`). `stop` is asked between kits: true ends the walk.
void findKits(const std::string& root, const FindQuery& query, const std::function<void(const FoundKit&)>& found,
              const std::function<void(const std::string& path, const std::string& why)>& unreadable,
              const std::function<bool()>& stop = {});

}  // namespace kitconfig
