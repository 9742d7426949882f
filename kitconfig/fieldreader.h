#pragma once
// Reads a text file as a sequence of fields, the way config.txt, the
// template and setting.ini are read:
//  - blanks (spaces and tabs) at the start of a field are skipped;
//  - a field that begins with a double quote runs to the next double quote,
//    which may lie on a later line; the quotes are dropped, and whatever
//    stands after the closing quote up to the next comma or line end is
//    dropped too;
//  - any other field ends at the first comma or line end, which is consumed;
//  - an empty line gives an empty field.
// Line ends may be CR LF, LF alone or CR alone. Bytes are kept as they are.

#include <cstddef>
#include <string>
#include <string_view>

#include "kitconfig/platform.h"

namespace kitconfig {

class FieldReader {
public:
    explicit FieldReader(std::string_view data) : data_(data) {}

    bool atEnd() const { return pos_ >= data_.size(); }
    // The next field; call only while !atEnd().
    std::string_view next();

private:
    void consumeDelimiter();
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Every field of the data, each preceded by CR LF, appended to `out`.
// Returns the number of fields read.
std::size_t appendFieldsAsLines(std::string_view data, std::string& out);

// Reads a whole text file (config.txt, the template, setting.ini) into
// `out`: only a regular file of at most 1 MiB, opened without blocking.
Outcome readWholeFile(const std::string& path, std::string& out);

}  // namespace kitconfig
