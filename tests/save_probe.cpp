// Saves a fixed set of values into FOLDER/config.txt through TEMPLATE, by
// the editor's own save path, so the writer tests can run a save as another
// user or on a disk that runs full.
// Exit status 0 when saved, 1 when the save failed.

#include <cstdio>

#include "savekit.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_probe TEMPLATE FOLDER\n");
        return 2;
    }
    kitconfig::MemoryKit fields;
    for (const kitconfig::KeyInfo& k : kitconfig::keyTable()) {
        if (k.kind == kitconfig::ValueKind::List) fields.list(k).setText("1");
        if (k.kind == kitconfig::ValueKind::Colour) fields.colour(k).setText("ABCDEF");
    }
    const kitconfig::Outcome r = saveKit(argv[1], argv[2], fields);
    if (!r) {
        std::fprintf(stderr, "%s: %s\n", argv[2], r.cause.c_str());
        return 1;
    }
    return 0;
}
