/*
 * Routes a key's row to the field of its kind, in plain memory or behind the window's widgets, to
 * read or clear it.
 */
#include "kitconfig/fields.h"

namespace kitconfig {

std::string KitFields::valueText(const KeyInfo& key)
{
    switch (key.kind) {
    case ValueKind::List: return list(key).text();
    case ValueKind::Colour: return colour(key).text();
    // MemorySwitch keeps the raw integer, so a stored 2 reads as "0".
    case ValueKind::Switch: return enableSwitch(key).value() == 1 ? "1" : "0";
    }
    return {};
}

void MemoryList::setText(std::string_view text)
{
    if (text.empty()) {
        text_.clear();
    } else if (key_ && key_->isEntry(text)) {
        text_.assign(text);
    }
}

MemoryKit::MemoryKit()
{
    // Default-built lists hold a null key and would ignore any non-empty text.
    for (std::size_t i = 0; i < kKeyCount; ++i) lists_[i] = MemoryList(&keyTable()[i]);
}

ListField& MemoryKit::list(const KeyInfo& key) { return lists_[keyIndex(key)]; }
TextField& MemoryKit::colour(const KeyInfo& key) { return texts_[keyIndex(key)]; }
SwitchField& MemoryKit::enableSwitch(const KeyInfo& key) { return switches_[keyIndex(key)]; }

void clearKitFields(KitFields& fields)
{
    // Switches keep their state here.
    for (const KeyInfo& k : keyTable()) {
        if (k.kind == ValueKind::List) fields.list(k).setText({});
    }
    for (const KeyInfo& k : keyTable()) {
        if (k.kind == ValueKind::Colour) fields.colour(k).setText({});
    }
}

}  // namespace kitconfig
