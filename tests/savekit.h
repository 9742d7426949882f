#pragma once
// A Save of one kit's fields as the editor makes it: the template read, the
// kit folder opened as given, and the one save path of the core. No
// history unless one is given; the tool's wait for the kit's lock.

#include <string>

#include "kitconfig/writer.h"

inline kitconfig::Outcome saveKit(const std::string& templatePath, const std::string& folder, kitconfig::KitFields& fields,
                                  std::string* written = nullptr,
                                  const kitconfig::HistoryNote& note = {std::string(), std::string(), std::string(), true})
{
    kitconfig::FieldsSave how;
    if (kitconfig::Outcome o = kitconfig::readTemplate(templatePath, how.templateBytes); !o) return o;
    kitconfig::KitTransaction t;
    if (kitconfig::Outcome o = t.open(folder); !o) return o;
    how.note = note;
    how.waitMs = kitconfig::kToolLockWaitMs;
    kitconfig::FieldsSaved saved = kitconfig::saveFields(t, fields, how);
    if (saved.outcome && written) *written = std::move(saved.text);
    return saved.outcome;
}
