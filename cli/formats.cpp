/*
 * Writes and reads the CSV and JSON text in which records are exchanged, and works out how a
 * spreadsheet would take a cell. On the writing side csvField and csvPathField put an apostrophe
 * before a cell that would be misread; unguardedCsvField and unguardedCsvPath take it off by the
 * same tests, so the two sides must change together. The parsers go through the text once and hand
 * records one by one to a callback, which stops them by returning false; the overloads with a
 * vector collect what that callback gets. Errors name a line, so the parsers count line breaks as
 * they advance.
 */
#include "cli/formats.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kitconfig/keytable.h"
#include "kitconfig/text.h"

namespace cli {

// A spreadsheet also runs a formula behind a TAB or a carriage return.
bool startsLikeAFormula(std::string_view v) { return !v.empty() && std::string_view("=+-@'\t\r").find(v[0]) != std::string_view::npos; }

namespace {

// A field's text, in quotes when it holds a comma, a quote, CR or LF.
void quotedField(std::string& out, std::string_view v)
{
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(v);
        return;
    }
    out.push_back('"');
    for (char c : v) {
        // A quote inside the field is written twice: a"b becomes "a""b", and parseCsv turns the
        // pair back into one quote.
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

// The apostrophe goes on before the quoting is decided, so it ends up inside the quotes: =A,B is
// written as "'=A,B". A value that itself begins with an apostrophe gets a second one, so that
// taking one off gives the value back.
void csvField(std::string& out, std::string_view v)
{
    // A spreadsheet runs a cell that starts like a formula: such a cell is
    // written behind one apostrophe, which the import takes off again.
    quotedField(out, startsLikeAFormula(v) ? "'" + std::string(v) : std::string(v));
}

// Decodes each sequence to its code point, since the right pattern of bytes is not enough:
// overlong forms, surrogates and values above U+10FFFF are refused too. Empty text and plain ASCII
// are valid.
bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        std::uint32_t cp;
        // n is the number of bytes that follow the lead byte, and cp starts with the lead byte's
        // payload bits. C0 and C1 are left out because they could only begin an overlong form, so
        // two-byte sequences need no check further down.
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
        else return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // E0 80 80 decodes to 0, which is below 0x800 and so overlong; ED A0 80 gives the
        // surrogate D800; F4 90 80 80 gives 0x110000, past the last code point.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

void jsonString(std::string& out, std::string_view v, bool utf8Ok)
{
    static const char* hex = "0123456789abcdef";
    // Decided once for the whole string: a single invalid byte makes every byte from 0x80 up an
    // escape, so one string never mixes the two readings.
    const bool keepUtf8 = utf8Ok && isValidUtf8(v);
    out.push_back('"');
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && !keepUtf8)) {
            // Control characters, and 8-bit bytes as Latin-1 code points.
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    out.push_back('"');
}

// Collects the records of the streaming parser. After a failure the vector still holds the records
// read before the bad one.
bool parseCsv(std::string_view text, std::vector<CsvRecord>& records, std::string* error)
{
    records.clear();
    return parseCsv(text, [&](CsvRecord& rec) {
        records.push_back(std::move(rec));
        return true;
    }, error);
}

// Hands each record to the callback as soon as it is complete, so records before an error have
// already been delivered when false comes back. A stop asked for by the callback returns true, and
// the rest of the text is then not checked. One record object is reused: the callback may move its
// contents out, as its line and fields are set afresh for the next.
bool parseCsv(std::string_view text, const std::function<bool(CsvRecord&)>& each, std::string* error)
{
    std::size_t i = 0, line = 1;
    CsvRecord rec;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    while (i < text.size()) {
        rec.line = line;
        rec.fields.clear();
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                // Kept because an unclosed quote swallows the text to its end; the error should
                // name the line where the quote opened, not the last one.
                const std::size_t openLine = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        line = openLine;
                        return fail("a quoted field is never closed");
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            field.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    // Line breaks belong to a quoted field but still count as lines. A CR directly
                    // before LF is passed over, so CR LF counts once, at the LF.
                    if (c == '\n' || (c == '\r' && !(i < text.size() && text[i] == '\n'))) ++line;
                    field.push_back(c);
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                    return fail("text after the closing quote of a field");
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"') return fail("a quote inside a field that is not quoted");
                    field.push_back(text[i++]);
                }
            }
            rec.fields.push_back(std::move(field));
            // A record of export has 38 fields; thousands are no such file.
            if (rec.fields.size() > kMaxCsvFields) return fail("more than " + std::to_string(kMaxCsvFields) + " fields in one record");
            // After a comma the loop always reads one more field, even at the end of the text:
            // "a," gives two fields, the second empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // Either half may be missing, so CR LF, a lone LF and a lone CR each end a record and
        // count as one line.
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        ++line;
        // A blank line is no record.
        if (!(rec.fields.size() == 1 && rec.fields[0].empty()) && !each(rec)) return true;
    }
    return true;
}

namespace {

// A reader for just the JSON that records need: flat objects whose values are strings or numbers,
// in an array or one object per line. The methods share the reading place i_; those that return
// false have already stored the error through fail, so callers only pass the false on. The text is
// held as a view and must outlive the reader.
class JsonReader {
public:
    JsonReader(std::string_view t, std::string* error) : t_(t), error_(error) {}

    // The first character other than white space picks the form: '{' means JSON Lines, '[' an
    // array. An empty array succeeds without calling the callback; empty text fails. When the
    // callback stops the reading, what follows is not looked at, not even the closing bracket.
    bool records(const std::function<bool(JsonRecord&)>& each)
    {
        skip();
        if (peek('{')) return lines(each);
        if (!expect('[')) return false;
        skip();
        if (peek(']')) {
            ++i_;
            return end();
        }
        for (;;) {
            skip();
            bool stopped = false;
            if (!next(each, stopped)) return false;
            if (stopped) return true;
            skip();
            if (peek(',')) {
                ++i_;
                continue;
            }
            if (!expect(']')) return false;
            return end();
        }
    }

private:
    // Reads the record at the reading place and hands it to `each`; false
    // when it breaks off (the cause said), `stopped` when `each` stops.
    bool next(const std::function<bool(JsonRecord&)>& each, bool& stopped)
    {
        // The reading place is already past white space, so line_ is the line of the record's
        // opening brace. path_ is cleared before inRecord_ is set, or an error early in this
        // record would show the path of the one before.
        JsonRecord rec{line_, {}};
        ++record_;
        path_.clear();
        inRecord_ = true;
        if (!object(rec)) return false;
        inRecord_ = false;
        stopped = !each(rec);
        return true;
    }
    // JSON Lines, as jq -c writes an array's records: one object after
    // another, each on a line of its own.
    bool lines(const std::function<bool(JsonRecord&)>& each)
    {
        for (;;) {
            bool stopped = false;
            if (!next(each, stopped)) return false;
            if (stopped) return true;
            // skip() is what counts line breaks, so an unchanged line number after it means that
            // the next record began on the line where the last one ended. Blank lines between
            // records are therefore allowed.
            const std::size_t line = line_;
            skip();
            if (i_ == t_.size()) return true;
            if (line_ == line) return fail("record " + std::to_string(record_ + 1) + " must start on a line of its own");
        }
    }
    bool fail(const std::string& why)
    {
        // Inside a record, its number and (once read) its path: records
        // written on one line share the line's number.
        std::string place = "line " + std::to_string(line_);
        if (inRecord_) place += " (record " + std::to_string(record_) + (path_.empty() ? "" : ", " + path_) + ")";
        if (error_) *error_ = place + ": " + why;
        return false;
    }
    // False at the end of the text as well, so callers need no bounds check of their own.
    bool peek(char c) const { return i_ < t_.size() && t_[i_] == c; }
    bool expect(char c)
    {
        if (!peek(c)) return fail(std::string("expected '") + c + "'");
        ++i_;
        return true;
    }
    // The one place where line_ grows. That is enough because string() refuses a raw line break
    // inside a string, so breaks occur only between tokens.
    void skip()
    {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n')) {
            if (t_[i_] == '\n') ++line_;
            ++i_;
        }
    }
    bool end()
    {
        skip();
        return i_ == t_.size() ? true : fail("text after the closing ']'");
    }
    // Reads members up to the closing brace. Members keep their order, and a repeated name is
    // added again rather than replaced. A comma must be followed by another name, so a trailing
    // comma fails.
    bool object(JsonRecord& rec)
    {
        if (!expect('{')) return false;
        skip();
        if (peek('}')) {
            ++i_;
            return true;
        }
        for (;;) {
            skip();
            std::string name, value;
            if (!string(name)) return false;
            skip();
            if (!expect(':')) return false;
            skip();
            if (i_ < t_.size() && (t_[i_] == '-' || (t_[i_] >= '0' && t_[i_] <= '9'))) {
                // A number, as jq writes a value it computed: a whole number
                // is taken for a list or a switch key, as its digits.
                if (!number(name, value)) return false;
            } else if (const std::string_view word = literal(); !word.empty()) {
                // null, true and false are JSON, but no kit value.
                return fail("'" + name + "': " + std::string(word) + " is no value here (" +
                            (word == "null" ? "leave the key out, or write \"\", to keep the kit's value"
                                            : "a switch is \"0\" or \"1\", a list's entry its text") + ")");
            } else if (!string(value)) {
                return false;
            }
            // Remembered for the error place only, and before value is moved away by the next
            // line. Errors ahead of the path member carry just the record's number.
            if (name == "path") path_ = value;
            rec.members.emplace_back(std::move(name), std::move(value));
            skip();
            if (peek(',')) {
                ++i_;
                continue;
            }
            return expect('}');
        }
    }
    // null, true or false at the reading place, when one stands there.
    std::string_view literal() const
    {
        for (const std::string_view word : {std::string_view("null"), std::string_view("true"), std::string_view("false")})
            if (t_.substr(i_, word.size()) == word) return word;
        return {};
    }
    // Takes every character that could belong to a number first and judges the result afterwards,
    // so the error can show the whole text. The key is checked first: a name not in the key table,
    // or a colour, takes no number at all.
    bool number(const std::string& name, std::string& out)
    {
        const std::size_t start = i_;
        if (peek('-')) ++i_;
        while (i_ < t_.size() && ((t_[i_] >= '0' && t_[i_] <= '9') || t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E' ||
                                  t_[i_] == '+' || t_[i_] == '-'))
            ++i_;
        const std::string text(t_.substr(start, i_ - start));
        const std::string shown = "'" + name + "': ";
        const kitconfig::KeyInfo* key = kitconfig::findKey(name);
        if (!key || key->kind == kitconfig::ValueKind::Colour)
            return fail(shown + "the number " + text + " is no value here (" +
                        (key ? "a colour is six hexadecimal digits in a string" : "write it as a string") + ")");
        // Plain digits without a leading zero are handed on as they stand, with no upper limit
        // here. 0 and 12 pass, while 012 and -1 fall through to the checks below.
        const bool whole = text.find_first_not_of("0123456789") == std::string::npos && !text.empty() &&
                           (text.size() == 1 || text[0] != '0');
        if (whole) {
            out = text;
            return true;
        }
        // A JSON number whose value is whole (11.0, 1.1e1), as a program
        // computing values may write it: taken as that whole number.
        long double value = 0;
        const std::size_t intEnd = text.find_first_of(".eE");
        const std::string_view intPart = std::string_view(text).substr(0, intEnd);
        const bool json = !intPart.empty() && intPart.find_first_not_of("0123456789") == std::string_view::npos &&
                          (intPart.size() == 1 || intPart[0] != '0') && numberValue(text, value);
        // 1.1e1 gives 11 and is stored as "11"; 1.5 differs from its floor and is refused. The
        // limit of a million also keeps the cast to an integer in range.
        if (json && value >= 0 && value <= 1e6 && value == std::floor(value)) {
            out = std::to_string(static_cast<long long>(value));
            return true;
        }
        return fail(shown + text + " is no whole number of 0 or more");
    }
    // Reads the four digits after a backslash and u, which the caller has already passed: 00e9
    // gives 0xE9. The reading place ends behind the last digit.
    bool hex4(std::uint32_t& v)
    {
        if (i_ + 4 > t_.size()) return fail("a Unicode escape is cut short");
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= std::uint32_t(c - 'A' + 10);
            else return fail("a Unicode escape holds no hexadecimal digits");
        }
        return true;
    }
    // Writes the lead byte and the middle bytes by size; the last byte has the same form in the
    // three longer cases and is added once at the end. 0x20AC becomes E2 82 AC. Surrogates must be
    // dealt with before the call, as they are not checked here.
    static void utf8(std::string& out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            out.push_back(char(cp));
            return;
        }
        if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    // Appends to out, so the caller passes an empty string. Bytes from 0x80 up are copied without
    // a check of their encoding.
    bool string(std::string& out)
    {
        if (!peek('"')) return fail("expected a string (values are written as strings)");
        ++i_;
        for (;;) {
            if (i_ >= t_.size()) return fail("a string is never closed");
            const char c = t_[i_++];
            if (c == '"') return true;
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i_ >= t_.size()) return fail("a string is never closed");
            const char e = t_[i_++];
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t lo = 0;
                    if (i_ + 1 >= t_.size() || t_[i_] != '\\' || t_[i_ + 1] != 'u') return fail("a lone surrogate escape");
                    i_ += 2;
                    if (!hex4(lo)) return false;
                    if (lo < 0xDC00 || lo > 0xDFFF) return fail("a lone surrogate escape");
                    // The two halves carry ten bits each: D83D and DE00 give 0x10000 + (0x3D <<
                    // 10) + 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return fail("a lone surrogate escape");
                }
                // As RFC 8259 says: the character, in UTF-8.
                utf8(out, cp);
                break;
            }
            default: return fail(std::string("an unknown escape: a backslash before '") + e + "'");
            }
        }
    }

    std::string_view t_;
    std::string* error_;
    std::size_t i_ = 0, line_ = 1;
    std::size_t record_ = 0;  // records begun so far
    // True while next() reads an object. It stays true after a failure, and is false between
    // records, where fail() names the line alone.
    bool inRecord_ = false;
    std::string path_;  // the path of the record being read, once read
};

}  // namespace

// Looks at the first line only, for a file that was saved with semicolons or tabs in place of
// commas. 0 means that a comma was found outside quotes, or no separator at all.
char otherSeparator(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool quoted = false, semicolon = false, tab = false;
    for (const char c : text.substr(0, text.find('\n'))) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == ',') return 0;
        else if (c == ';') semicolon = true;
        else if (c == '\t') tab = true;
    }
    // With both present the semicolon wins: a;b and a tab in one line give ';'.
    return semicolon ? ';' : tab ? '\t' : 0;
}

// Undoes csvField after the CSV quotes are gone. The apostrophe goes only when the rest would have
// needed it: '=1 becomes =1, while 'abc, which csvField would not have written, keeps its
// apostrophe.
std::string unguardedCsvField(std::string_view v)
{
    if (v.size() >= 2 && v[0] == '\'' && startsLikeAFormula(v.substr(1))) v.remove_prefix(1);
    return std::string(v);
}

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Checks the whole text by hand before converting, because strtold alone would also take blanks in
// front, hexadecimal, inf and nan. 5, +5, .5, 5. and 1e3 pass; a lone point, 1e and 5x do not. Use
// value only when true is returned.
bool numberValue(std::string_view v, long double& value)
{
    std::size_t i = 0, digits = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    for (; i < v.size() && isDigit(v[i]); ++i) ++digits;
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && isDigit(v[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        std::size_t expDigits = 0;
        for (; i < v.size() && isDigit(v[i]); ++i) ++expDigits;
        // Longer exponents are refused outright; shorter ones can still overflow, which the
        // isfinite test at the end catches.
        if (expDigits == 0 || expDigits > 4) return false;
    }
    if (i != v.size()) return false;
    // strtold needs a terminated string, which a view does not promise.
    const std::string text(v);
    value = std::strtold(text.c_str(), nullptr);
    return std::isfinite(value);
}

namespace {

bool equalsFolded(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A month's name or its first three letters, in English, any case.
bool isMonth(std::string_view w)
{
    static constexpr std::string_view months[] = {"january", "february", "march",     "april",   "may",      "june",
                                                  "july",    "august",   "september", "october", "november", "december"};
    if (w.size() < 3) return false;
    for (const std::string_view m : months)
        if (equalsFolded(w, m) || (w.size() == 3 && equalsFolded(w, m.substr(0, 3))) || (w.size() == 4 && equalsFolded(w, "sept")))
            return true;
    return false;
}

// Digits in groups of three after the first, joined by commas: 1,000.
bool thousandsValue(std::string_view v, long double& value)
{
    const std::size_t point = v.find('.');
    const std::string_view whole = v.substr(0, point);
    if (whole.find(',') == std::string_view::npos) return false;
    std::string digits;
    std::size_t group = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] == ',') {
            // A comma may not come first, nor follow another directly, and once more than three
            // digits are read the group before it must have exactly three. 1234,567 fails here,
            // with a group of four.
            if (i == 0 || (digits.size() > 3 && group != 3) || (digits.size() <= 3 && group == 0)) return false;
            group = 0;
        } else if (isDigit(whole[i])) {
            digits.push_back(whole[i]);
            ++group;
        } else {
            return false;
        }
    }
    // The last group must be full: 1,000 passes and 1,00 does not. The digits, without commas,
    // then go to numberValue with any decimal part: 1,234.5 is read as 1234.5.
    if (group != 3) return false;
    return numberValue(digits + std::string(point == std::string_view::npos ? "" : v.substr(point)), value);
}

// A number as a spreadsheet reads one: plain, with thousands commas, a
// currency sign, in parentheses for a negative one, as a percentage, or as
// a fraction (1/2, 1 1/2).
bool spreadsheetNumber(std::string_view v, long double& value)
{
    // v must not be empty, since its last character is read further down; spreadsheetReading makes
    // sure of that. The plain forms come first, and the decorated ones strip their marks and try
    // these two again.
    if (numberValue(v, value) || thousandsValue(v, value)) return true;
    if (v.size() > 2 && v.front() == '(' && v.back() == ')' && spreadsheetNumber(v.substr(1, v.size() - 2), value)) {
        // (5) becomes -5. A negative number in parentheses turns positive here and is refused:
        // (-5) is no number.
        value = -value;
        return value <= 0;
    }
    for (const std::string_view sign : {std::string_view("$"), std::string_view("\xE2\x82\xAC"), std::string_view("\xC2\xA3"),
                                        std::string_view("\xC2\xA5")}) {
        // A minus may stand before the sign, and the sign before or after the digits: -$5 is -5,
        // and 5 followed by a blank and a euro sign is 5. The signs are given as UTF-8 bytes,
        // hence the comparison by length.
        std::string_view rest = v;
        bool negative = false;
        if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1), negative = true;
        if (rest.substr(0, sign.size()) == sign) rest.remove_prefix(sign.size());
        else if (rest.size() > sign.size() && rest.substr(rest.size() - sign.size()) == sign) rest.remove_suffix(sign.size());
        else continue;
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        // A second plus or minus behind the currency sign is refused, so $-5 is not read as a
        // number.
        if (!rest.empty() && rest.front() != '-' && rest.front() != '+' && (numberValue(rest, value) || thousandsValue(rest, value))) {
            if (negative) value = -value;
            return true;
        }
    }
    if (v.back() == '%') {
        std::string_view rest = v.substr(0, v.size() - 1);
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        if (!rest.empty() && (numberValue(rest, value) || thousandsValue(rest, value))) {
            // 50% gives 0.5, the value a spreadsheet keeps for it.
            value /= 100;
            return true;
        }
    }
    // A fraction: [whole ]numerator/denominator, each a few digits.
    std::string_view whole, fraction = v;
    if (const std::size_t blank = v.find(' '); blank != std::string_view::npos) whole = v.substr(0, blank), fraction = v.substr(blank + 1);
    const std::size_t slash = fraction.find('/');
    // The limit of five digits keeps the std::stold calls below from overflowing, and the test for
    // digits keeps them from throwing on text.
    auto digitsOnly = [](std::string_view t) { return !t.empty() && t.size() <= 5 && std::all_of(t.begin(), t.end(), isDigit); };
    if (slash != std::string_view::npos && digitsOnly(fraction.substr(0, slash)) && digitsOnly(fraction.substr(slash + 1)) &&
        (whole.empty() || digitsOnly(whole))) {
        const long double d = std::stold(std::string(fraction.substr(slash + 1)));
        if (d == 0 || whole.empty()) return false;  // a bare 1/2 reads as a date
        // 1 1/2 gives 1 + 1 / 2 = 1.5. A zero denominator has been turned away before the
        // division.
        value = std::stold(std::string(whole)) + std::stold(std::string(fraction.substr(0, slash))) / d;
        return true;
    }
    return false;
}

// Words and digit groups of a date or a time as spreadsheets read them:
// 5-3, 5/3/2027, 10:30, 10:30 AM, Mar 5, 5 Mar, Jan-05, March 5, 2027.
bool spreadsheetDate(std::string_view v)
{
    // Counts digit groups, month names and am/pm in one pass and judges the counts at the end. It
    // tests the shape, not the calendar: 99/99 counts as a date as well.
    std::size_t groups = 0, months = 0, words = 0;
    bool inGroup = false, afterSeparator = false;
    for (std::size_t i = 0; i < v.size();) {
        const char c = v[i];
        if (isDigit(c)) {
            std::size_t j = i;
            while (j < v.size() && isDigit(v[j])) ++j;
            // Four digits are enough for a year; a longer run makes the cell text.
            if (j - i > 4) return false;
            ++groups, i = j, inGroup = true, afterSeparator = false;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < v.size() && std::isalpha(static_cast<unsigned char>(v[j]))) ++j;
            const std::string_view w = v.substr(i, j - i);
            if (isMonth(w)) ++months;
            else if (groups > 0 && (equalsFolded(w, "am") || equalsFolded(w, "pm")) && j == v.size()) ++words;
            else return false;
            i = j, inGroup = true, afterSeparator = false;
        } else if (c == '-' || c == '/' || c == '.' || c == ':' || c == ' ' || c == ',') {
            // A separator must follow a group. The exception is a blank after another separator,
            // which lets "March 5, 2027" through while 5--3 fails.
            if (!inGroup && !(c == ' ' && afterSeparator)) return false;
            inGroup = false, afterSeparator = true, ++i;
        } else {
            return false;
        }
    }
    // The cell must end in a group, so "5-" is text.
    if (!inGroup || months > 1) return false;
    // A month needs a day or a year beside it, and at most both: Mar 5 and March 5, 2027 are
    // dates, Mar alone is text.
    if (months == 1) return groups >= 1 && groups <= 2;
    // Digits alone: two or three groups joined by - / . or :, with a blank
    // only before AM or PM ("1 1" and "1, 2" are text).
    if (groups < 2 || groups > 3 || v.find_first_of("-/.:") == std::string_view::npos) return false;
    // 10:30 AM has its blank explained by the one word AM; 5-3 2 has a blank without one and stays
    // text.
    return v.find(',') == std::string_view::npos && (v.find(' ') == std::string_view::npos || words == 1);
}

}  // namespace

// The tests run from number to date, and the order decides: 1.5 also has the shape of a date, two
// groups joined by a point, but is a number first. number may be null and is written only for a
// Number reading.
CellReading spreadsheetReading(std::string_view v, long double* number)
{
    // Blanks around the cell are dropped by a spreadsheet as it reads it.
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    if (v.empty()) return CellReading::Text;
    long double value = 0;
    if (spreadsheetNumber(v, value)) {
        if (number) *number = value;
        return CellReading::Number;
    }
    if (equalsFolded(v, "true") || equalsFolded(v, "false")) return CellReading::Truth;
    if (spreadsheetDate(v)) return CellReading::Date;
    return CellReading::Text;
}

// True for truth values and dates too, as a spreadsheet changes any of these into something other
// than the text.
bool readsAsNumber(std::string_view v) { return spreadsheetReading(v) != CellReading::Text; }

// Guards more than csvField does: a path such as 1/2 or 007 would come back from a spreadsheet as
// a date or as 7, so it is written as '1/2 or '007. The two branches exclude each other, so a path
// gets at most one apostrophe.
void csvPathField(std::string& out, std::string_view v)
{
    if (readsAsNumber(v)) quotedField(out, "'" + std::string(v));
    else csvField(out, v);
}

// The counterpart of csvPathField, with both of its reasons for an apostrophe. wasGuarded may be
// null; it tells whether one was taken off, which the returned text alone cannot show.
std::string unguardedCsvPath(std::string_view v, bool* wasGuarded)
{
    const bool guarded = v.size() >= 2 && v[0] == '\'' && (startsLikeAFormula(v.substr(1)) || readsAsNumber(v.substr(1)));
    if (wasGuarded) *wasGuarded = guarded;
    if (guarded) v.remove_prefix(1);
    return std::string(v);
}

// Text that is not valid UTF-8 is taken to be 8-bit already and copied as it is. False means that
// a character lies above U+00FF; out then holds only the part before it.
bool latin1Of(std::string_view text, std::string& out)
{
    out.clear();
    if (!isValidUtf8(text)) {
        out.assign(text);
        return true;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            // C2 and C3 lead exactly U+0080 to U+00FF. C3 A9 gives (3 << 6) | 0x29 = 0xE9, and the
            // increment steps over the second byte.
            out.push_back(char(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

// The byte order mark has to go first, since the reader would take it for a wrong first character.
// True means the text was read to its end or the callback stopped it.
bool parseJsonRecords(std::string_view text, const std::function<bool(JsonRecord&)>& each, std::string* error)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return JsonReader(text, error).records(each);
}

// As with CSV, records read before an error stay in the vector, so a caller must look at the
// result before using them.
bool parseJsonRecords(std::string_view text, std::vector<JsonRecord>& records, std::string* error)
{
    records.clear();
    return parseJsonRecords(text, [&](JsonRecord& rec) {
        records.push_back(std::move(rec));
        return true;
    }, error);
}

}  // namespace cli
