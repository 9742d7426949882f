// libFuzzer target: the field reading, the reader, the template filling and
// the tool's check on arbitrary bytes. Checks what must hold for any input.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldreader.h"
#include "reader.h"
#include "check.h"
#include "writer.h"

using namespace kit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Field reading always moves forward and ends.
    FieldReader r(bytes);
    size_t fields = 0;
    while (!r.atEnd()) {
        const std::string_view f = r.next();
        if (f.size() > size) std::abort();
        if (++fields > size + 1) std::abort();
    }

    std::string buffer = "previous";
    const bool read = LoadConfigBytes(bytes, buffer);
    if (read != (fields > 0)) std::abort();
    if (read && buffer.compare(0, kReaderHeader.size(), kReaderHeader) != 0) std::abort();

    MemoryKit kit;
    ApplyConfigText(buffer, kit);
    for (const KeyInfo& k : keyTable()) {
        const std::string v = kit.valueText(k);
        if (k.kind == ValueKind::List && !v.empty() && !k.isEntry(v)) std::abort();
        if (k.kind == ValueKind::Colour && (v.size() > 6 || v.find_first_of("\r\n") != std::string::npos)) std::abort();
    }

    // The input as a template: the text always starts and ends with a line end.
    const std::string text = composeConfig(bytes, [&](const KeyInfo& k) { return savedValueText(kit, k); });
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) std::abort();
    if (fields > 0 && text.compare(0, 2, "\r\n") != 0) std::abort();

    // The tool's check of the same bytes: findings in line order, none on a
    // line past the end.
    const auto findings = kitscli::checkConfig(bytes);
    const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) +
                         static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\r')) + 1;
    for (size_t i = 0; i < findings.size(); ++i) {
        if (findings[i].line > lines) std::abort();
        if (i > 0 && findings[i].line < findings[i - 1].line) std::abort();
    }
    return 0;
}
