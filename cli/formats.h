#pragma once
// The record formats of export (and import): CSV and JSON.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// One CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF.
// The bytes are kept exactly as they are, but that a field starting with
// =, +, -, @ or ' (which a spreadsheet would take for a formula) is written
// behind one apostrophe.
void csvField(std::string& out, std::string_view v);
bool startsLikeAFormula(std::string_view v);
// A field as csvField was given it: the one apostrophe it put in front of a
// formula-like field taken off.
std::string unguardedCsvField(std::string_view v);
// How a spreadsheet (Calc, Excel, Google Sheets, with special numbers
// detected or not) takes a cell it reads: as text, or as a number ("007",
// "1E5", "1,000", "$5", "(5)", "12 %", "1 1/2", with its value in `number`),
// a date or a time ("1-2", "10:30", "Mar 5", "Jan-05") or a truth value
// ("true"). All but text come back changed when it saves the file.
enum class CellReading { Text, Number, Date, Truth };
CellReading spreadsheetReading(std::string_view v, long double* number = nullptr);
// Whether a spreadsheet would read the cell as anything but text.
bool readsAsNumber(std::string_view v);
// A plain decimal number ("7", "007", "-1.5", "1E5", "1.00E+05") and its
// value; false for anything else.
bool numberValue(std::string_view v, long double& value);
// A path or colour cell: like csvField, and a text a spreadsheet would read
// as a number (007, 000000, 001E05) also goes behind one apostrophe, so it
// stays text.
void csvPathField(std::string& out, std::string_view v);
// A path or colour cell as csvPathField was given it. `wasGuarded` says whether the
// cell came behind the apostrophe (so no spreadsheet took it for a number).
std::string unguardedCsvPath(std::string_view v, bool* wasGuarded);
// The separator the first line of a CSV text was written with instead of
// commas (';' or TAB, as a spreadsheet set to another language writes),
// quoted cells or not; 0 when it has a comma outside quotes or neither.
char otherSeparator(std::string_view text);

// One JSON string. Control characters are escaped. With `utf8Ok`, text that
// is valid UTF-8 keeps its characters (folder names); otherwise, and for any
// text that is not valid UTF-8, each 8-bit byte becomes the Latin-1 code
// point of the same value, so the output is always valid UTF-8.
void jsonString(std::string& out, std::string_view v, bool utf8Ok);

bool isValidUtf8(std::string_view s);

// Reading back what the writers above produce.
struct CsvRecord {
    std::size_t line;  // line of the file the record starts on, 1-based
    std::vector<std::string> fields;
};
inline constexpr std::size_t kMaxCsvFields = 1000;
// Parses CSV text (CR LF or LF, quoted fields with commas, quotes and line
// breaks; a UTF-8 byte order mark at the start is skipped). False with a
// message for a quote left open, text after a closing quote, or a record
// of more than kMaxCsvFields fields.
bool parseCsv(std::string_view text, std::vector<CsvRecord>& records, std::string* error);
// The same, one record at a time, so a long file never stands in memory as
// records: `each` may move from the record; it returns false to stop early
// (parseCsv is then true).
bool parseCsv(std::string_view text, const std::function<bool(CsvRecord&)>& each, std::string* error);

// A JSON value, as far as export writes them: an array of objects whose
// members are strings.
struct JsonRecord {
    std::size_t line;
    std::vector<std::pair<std::string, std::string>> members;
};
// Parses an array of flat objects with string values, or the same objects
// one to a line (JSON Lines, as jq -c writes them). Strings are decoded
// as RFC 8259 says: escapes (surrogate pairs included) give the character in
// UTF-8, a lone surrogate is refused; raw bytes stay as they are. False with
// a message.
bool parseJsonRecords(std::string_view text, std::vector<JsonRecord>& records, std::string* error);
// One object at a time, as parseCsv above.
bool parseJsonRecords(std::string_view text, const std::function<bool(JsonRecord&)>& each, std::string* error);

// The 8-bit text a decoded JSON string stands for, as export wrote it: each
// character up to U+00FF is the byte of the same value. False when the text
// holds a character above U+00FF. Text that is no valid UTF-8 is kept as
// it is.
bool latin1Of(std::string_view text, std::string& out);

}  // namespace cli
