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

namespace kit {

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

// Reads a whole file into `out`. False when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out);

// A regular file's bytes, mapped read-only for as long as the object lives
// (large files are then read without first being copied).
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool ok() const { return ok_; }
    std::string_view bytes() const { return bytes_; }

private:
    bool ok_ = false;
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::string_view bytes_;
    std::string fallback_;
};

}  // namespace kit
