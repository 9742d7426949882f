#pragma once
// What selecting a folder does to the kit fields, apart from the pictures:
// list its files, read its config.txt when the listing names one, fill the
// fields from the reader's buffer, and decide what kind of folder it is.

#include <string>
#include <string_view>

#include "kitconfig/fields.h"
#include "kitconfig/platform.h"

namespace kitconfig {

enum class KitFolderKind {
    KitPicture,    // the listing holds "kit.png": show the folder's picture
    OtherKitFile,  // "config.txt", "kit.dds" or "back.png" but no kit.png
    NoKit,         // none of these: fields cleared, editing disabled
};

// The folder's file names in enumeration order, joined with no separator.
// Sub-folders, hidden files and anything that is not a regular file (after
// following links) are left out; a folder that cannot be listed gives the
// empty text.
std::string listKitFolder(const std::string& folder);
std::string listKitFolder(const std::vector<os::FolderEntry>& entries);

KitFolderKind classifyListing(std::string_view listing);

// Joins a folder path and a file name with one separator.
std::string joinPath(const std::string& folder, std::string_view name);

// The state that outlives one selection: the reader's buffer and the last
// listing.
struct KitReaderState {
    std::string configBuffer;  // last config.txt read, behind the header line
    std::string listing;       // file names of the last selected folder

    // Of the last selection: how reading config.txt went (Done when it was
    // read or there is none; else why a config.txt that stands in the folder
    // could not be read), and what the file was when it was read, so a save
    // can tell whether it changed since.
    Outcome configReading;
    bool configRead = false;  // a config.txt was read (perhaps empty)
    os::FileStamp configStamp;
    std::string configBytes;
};

// Runs one folder selection against the fields and returns its outcome.
// In the no-kit case the lists and colour fields end up empty.
KitFolderKind selectKitFolder(const std::string& folder, KitReaderState& state, KitFields& fields);
// The same through a folder already open; `configRead` receives whether a
// config.txt was read, and `configMode` its permission bits.
KitFolderKind selectKitFolder(const os::Folder& folder, KitReaderState& state, KitFields& fields,
                              bool* configRead = nullptr, unsigned* configMode = nullptr);

}  // namespace kitconfig
