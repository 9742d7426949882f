#pragma once
// What the reader and the writer need of the fields that hold a kit's values.
// The editor window implements these over its widgets; MemoryKit implements
// them in plain memory for the command-line tool and the tests.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kitconfig/keytable.h"

namespace kitconfig {

// A drop-down list: a fixed set of entries and a current text.
class ListField {
public:
    virtual ~ListField() = default;
    virtual std::string text() const = 0;
    // The exact text of an entry chooses it, the empty text clears the
    // choice, any other text leaves the list as it was.
    virtual void setText(std::string_view text) = 0;
};

// A free text field (the colour fields).
class TextField {
public:
    virtual ~TextField() = default;
    virtual std::string text() const = 0;
    virtual void setText(std::string_view text) = 0;
};

// A check box read as an integer: 1 checked, 0 unchecked. Set to 1 it is
// checked; any other value unchecks it.
class SwitchField {
public:
    virtual ~SwitchField() = default;
    virtual int value() const = 0;
    virtual void setValue(int v) = 0;
};

// The fields of one kit, reached by their row of the key table.
class KitFields {
public:
    virtual ~KitFields() = default;
    virtual ListField& list(const KeyInfo& key) = 0;
    virtual TextField& colour(const KeyInfo& key) = 0;
    virtual SwitchField& enableSwitch(const KeyInfo& key) = 0;

    // The text the row's field shows: the list's text, the colour text, or
    // "1"/"0" for a switch.
    std::string valueText(const KeyInfo& key);
};

// Plain in-memory fields that follow the same rules as the window's widgets.
class MemoryList final : public ListField {
public:
    explicit MemoryList(const KeyInfo* key = nullptr) : key_(key) {}
    std::string text() const override { return text_; }
    void setText(std::string_view text) override;

private:
    const KeyInfo* key_;
    std::string text_;
};

class MemoryText final : public TextField {
public:
    std::string text() const override { return text_; }
    void setText(std::string_view text) override { text_.assign(text); }

private:
    std::string text_;
};

class MemorySwitch final : public SwitchField {
public:
    int value() const override { return value_; }
    void setValue(int v) override { value_ = v; }

private:
    int value_ = 1;  // every box starts checked
};

class MemoryKit final : public KitFields {
public:
    MemoryKit();
    ListField& list(const KeyInfo& key) override;
    TextField& colour(const KeyInfo& key) override;
    SwitchField& enableSwitch(const KeyInfo& key) override;

private:
    std::array<MemoryList, kKeyCount> lists_;
    std::array<MemoryText, kKeyCount> texts_;
    std::array<MemorySwitch, kKeyCount> switches_;
};

// Clears every list and colour field, as a folder with no kit file does.
void clearKitFields(KitFields& fields);

}  // namespace kitconfig
