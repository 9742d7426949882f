/*
 * Compares names ignoring ASCII case and leading zeros, then settles ties by the raw bytes, so
 * only identical names compare equal.
 */
#include "kitconfig/names.h"

namespace kitconfig {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int foldedCompare(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // The last digit is kept, so "000" compares as "0".
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Without leading zeros the longer run is the larger number, as "10" is over "9";
            // nothing is converted, so long runs cannot overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        const char x = folded(a[i]), y = folded(b[j]);
        // Unsigned, so bytes beyond ASCII sort after letters whether or not char is signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        ++i;
        ++j;
    }
    return (a.size() - i) == (b.size() - j) ? 0 : (a.size() - i) < (b.size() - j) ? -1 : 1;
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b)
{
    if (const int c = foldedCompare(a, b); c != 0) return c;
    return a.compare(b);
}

}  // namespace kitconfig
