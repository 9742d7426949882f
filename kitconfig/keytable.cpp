/*
 * Keeps the one constant table of config keys and answers questions about its rows: lookup by key
 * text, a row's place, a group's display name, and the texts a list row accepts. Rows are handed
 * out as references or pointers into that table, so they stay valid for the whole run and an
 * address is enough to recover an index. The offered and the accepted list texts both come from a
 * row's listMax, so the two must keep the same spelling rules.
 */
#include "kitconfig/keytable.h"

#include <unordered_map>

#include <algorithm>

namespace kitconfig {

namespace {

using V = ValueKind;
using G = SettingsGroup;

// Row order matters: the four switches must stay last, because kValueKeyCount counts the 33 rows
// before them. A row beyond kKeyCount does not compile, but a count set too high leaves rows with
// empty keys at the end.
constexpr std::array<KeyInfo, kKeyCount> kTable{{
    {"shirt.model", "shirt.model", V::List, 255, 3, G::Models},
    {"short.model", "short.model", V::List, 10, 2, G::Models},
    {"collar", "collar", V::List, 75, 2, G::Models},
    {"short.number.x", "short.number.x", V::List, 15, 2, G::ShortNumber},
    {"short.number.y", "short.number.y", V::List, 15, 2, G::ShortNumber},
    {"short.number.size", "short.number.size", V::List, 15, 2, G::ShortNumber},
    {"back.number.y", "back.number.y", V::List, 15, 2, G::BackNumber},
    {"back.number.size", "back.number.size", V::List, 15, 2, G::BackNumber},
    {"back.number.style", "back.number.style", V::List, 15, 2, G::BackNumber},
    {"front.number.x", "front.number.x", V::List, 15, 2, G::FrontNumber},
    {"front.number.y", "front.number.y", V::List, 15, 2, G::FrontNumber},
    // "tight" is part of "tightness", so the template marks it as "tight1".
    // Its list holds one-character entries, yet two candidates are tried.
    {"tight", "tight1", V::List, 1, 2, G::TightnessIcon},
    {"tightness", "tightness", V::List, 15, 2, G::TightnessIcon},
    {"name.y", "name.y", V::List, 15, 2, G::Name},
    {"name.size", "name.size", V::List, 15, 2, G::Name},
    {"name.style", "name.style", V::List, 15, 2, G::Name},
    {"name.layout", "name.layout", V::List, 15, 2, G::Name},
    {"icon.type", "icon.type", V::List, 15, 2, G::TightnessIcon},
    {"sleeve.right.short.x", "sleeve.right.short.x", V::List, 15, 2, G::Sleeves},
    {"sleeve.right.short.y", "sleeve.right.short.y", V::List, 15, 2, G::Sleeves},
    {"sleeve.left.short.x", "sleeve.left.short.x", V::List, 15, 2, G::Sleeves},
    {"sleeve.left.short.y", "sleeve.left.short.y", V::List, 15, 2, G::Sleeves},
    {"sleeve.right.long.x", "sleeve.right.long.x", V::List, 15, 2, G::Sleeves},
    {"sleeve.right.long.y", "sleeve.right.long.y", V::List, 15, 2, G::Sleeves},
    {"sleeve.left.long.x", "sleeve.left.long.x", V::List, 15, 2, G::Sleeves},
    {"sleeve.left.long.y", "sleeve.left.long.y", V::List, 15, 2, G::Sleeves},
    {"shirt.color1", "shirt.color1", V::Colour, 0, 6, G::Colours},
    {"shirt.color2", "shirt.color2", V::Colour, 0, 6, G::Colours},
    {"shirt.color3", "shirt.color3", V::Colour, 0, 6, G::Colours},
    {"short.color", "short.color", V::Colour, 0, 6, G::Colours},
    {"socks.color", "socks.color", V::Colour, 0, 6, G::Colours},
    {"team.color1", "team.color1", V::Colour, 0, 6, G::Colours},
    {"team.color2", "team.color2", V::Colour, 0, 6, G::Colours},
    // The switches are the first box of each group of boxes in the window.
    {"name.enable", "name.enable", V::Switch, 1, 1, G::Switches},
    {"front.number.enable", "front.number.enable", V::Switch, 1, 1, G::Switches},
    {"short.number.enable", "short.number.enable", V::Switch, 1, 1, G::Switches},
    {"back.number.enable", "back.number.enable", V::Switch, 1, 1, G::Switches},
}};

}  // namespace

const std::array<KeyInfo, kKeyCount>& keyTable() { return kTable; }

// Works by pointer distance, so `key` must be a row of the table itself, as findKey() or
// keyTable() gives it; a copied KeyInfo has no valid index. The "collar" row gives 2.
std::size_t keyIndex(const KeyInfo& key) { return static_cast<std::size_t>(&key - kTable.data()); }

std::string_view settingsGroupName(SettingsGroup group)
{
    switch (group) {
    case SettingsGroup::Models: return "models and collar";
    case SettingsGroup::ShortNumber: return "short number";
    case SettingsGroup::BackNumber: return "back number";
    case SettingsGroup::FrontNumber: return "front number";
    case SettingsGroup::Name: return "name";
    case SettingsGroup::Sleeves: return "sleeves";
    case SettingsGroup::TightnessIcon: return "tightness and icon";
    case SettingsGroup::Colours: return "colours";
    case SettingsGroup::Switches: return "switches";
    }
    // Reached only by a value outside the enumerators, such as a cast from 9.
    return "";
}

const KeyInfo* findKey(std::string_view key)
{
    // Looked up for every line of every kit a command reads: hashed once.
    static const std::unordered_map<std::string_view, const KeyInfo*> byName = [] {
        // The views point at the table's string literals, which outlive the map, so no key text is
        // copied.
        std::unordered_map<std::string_view, const KeyInfo*> m;
        for (const KeyInfo& k : kTable) m.emplace(k.key, &k);
        return m;
    }();
    // The match is exact, case included: "Collar" finds nothing, so callers must pass lower-case
    // text.
    const auto it = byName.find(key);
    return it == byName.end() ? nullptr : it->second;
}

std::vector<std::string> KeyInfo::entries() const
{
    std::vector<std::string> out;
    if (kind != ValueKind::List) return out;
    // Both ends count: a listMax of 10 gives eleven entries, "0" to "10".
    out.reserve(static_cast<std::size_t>(listMax) + 1);
    for (int i = 0; i <= listMax; ++i) out.push_back(std::to_string(i));
    return out;
}

bool KeyInfo::isEntry(std::string_view text) const
{
    // Switch rows have a listMax of 1 too, yet are refused here like colours.
    if (kind != ValueKind::List) return false;
    // Entries are decimal texts without sign or leading zeros.
    if (text.empty() || text.size() > 3) return false;
    // "0" passes but "07" does not, so each number has just the spelling entries() gives it.
    if (text.size() > 1 && text[0] == '0') return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // At most three digits get here, so v cannot pass 999 or overflow. For "256" it goes 2,
        // 25, 256, which a listMax of 255 then refuses.
        v = v * 10 + (c - '0');
    }
    return v <= listMax;
}

}  // namespace kitconfig
