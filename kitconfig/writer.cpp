/*
 * Turns a template and a kit's fields into the whole text of config.txt, and carries out the save
 * of one kit. The template is flattened into lines, each key's placeholder is swapped for its key
 * and value, and the pieces are joined. saveFields puts a loop before this: it looks at the file,
 * asks about a change, takes the lock and looks again, so the text is composed only under the
 * lock. The fields themselves are altered last, after the write has succeeded.
 */
#include "kitconfig/writer.h"

#include <vector>

#include "kitconfig/fieldreader.h"
#include "kitconfig/history.h"
#include "kitconfig/kitfolder.h"
#include "kitconfig/transaction.h"

namespace kitconfig {

namespace {

// The text being filled in: pieces that came from the template, which the
// placeholders are searched in, and replacement lines, which are never
// searched again (so a value that happens to hold a placeholder's text stays
// as it is).
struct Piece {
    std::string text;
    bool fromTemplate;
};

// Splits each template piece around every hit. With placeholder P, the piece "xPyP" becomes "x",
// replacement, "y", replacement: the hits are at 1 and 3, and from ends at 4, so no tail is added.
// The placeholder must not be empty, or from would never advance.
void replaceInTemplatePieces(std::vector<Piece>& pieces, std::string_view placeholder, const std::string& replacement)
{
    std::vector<Piece> out;
    out.reserve(pieces.size() + 4);
    for (Piece& piece : pieces) {
        if (!piece.fromTemplate || piece.text.find(placeholder) == std::string::npos) {
            out.push_back(std::move(piece));
            continue;
        }
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = piece.text.find(placeholder, from);
            if (at == std::string::npos) break;
            if (at > from) out.push_back({piece.text.substr(from, at - from), true});
            out.push_back({replacement, false});
            from = at + placeholder.size();
        }
        if (from < piece.text.size()) out.push_back({piece.text.substr(from), true});
    }
    pieces.swap(out);
}

}  // namespace

std::size_t placeholderCount(std::string_view templateBytes)
{
    std::string buffer;
    appendFieldsAsLines(templateBytes, buffer);
    std::size_t found = 0;
    // Counts keys, not occurrences: a placeholder standing twice in the template adds one.
    for (const KeyInfo& key : keyTable())
        if (buffer.find(key.placeholder) != std::string::npos) ++found;
    return found;
}

std::string composeConfig(std::string_view templateBytes, const std::function<std::string(const KeyInfo&)>& valueOf)
{
    std::string buffer;
    appendFieldsAsLines(templateBytes, buffer);

    std::vector<Piece> pieces;
    pieces.push_back({std::move(buffer), true});
    // Rows are applied in table order, so if one placeholder's text were part of another's, the
    // earlier row would take it.
    for (const KeyInfo& key : keyTable()) {
        std::string replacement(key.key);
        replacement.append(" = ");
        replacement.append(valueOf(key));
        replaceInTemplatePieces(pieces, key.placeholder, replacement);
    }

    std::string text;
    std::size_t total = 2;
    for (const Piece& p : pieces) total += p.text.size();
    text.reserve(total);
    for (const Piece& p : pieces) text.append(p.text);
    text.append(kCrLf);
    return text;
}

std::string savedValueText(KitFields& fields, const KeyInfo& key)
{
    std::string v = fields.valueText(key);
    // Only lists get the "0"; an empty value of another kind is written empty.
    if (key.kind == ValueKind::List && v.empty()) v = "0";
    return v;
}

Outcome readTemplate(const std::string& templatePath, std::string& bytes)
{
    if (Outcome r = readWholeFile(templatePath, bytes); !r) return r;
    if (placeholderCount(bytes) == 0) return Outcome::fail(Outcome::Refused, "holds no placeholder");
    return Outcome::done();
}

std::string templateProblem(const std::string& templatePath, const Outcome& outcome)
{
    // A Refused cause is worded to follow the path, as in "the template T holds no placeholder";
    // other causes go after a colon.
    if (outcome.code == Outcome::Refused) return "the template " + templatePath + " " + outcome.cause;
    return "cannot read the template " + templatePath + ": " + outcome.cause;
}

std::string composeFromFields(std::string_view templateBytes, KitFields& fields)
{
    return composeConfig(templateBytes, [&](const KeyInfo& k) { return savedValueText(fields, k); });
}

void settleSavedLists(KitFields& fields)
{
    for (const KeyInfo& key : keyTable())
        if (key.kind == ValueKind::List && fields.list(key).text().empty()) fields.list(key).setText("0");
}

FieldsSaved saveFields(KitTransaction& t, KitFields& fields, const FieldsSave& how)
{
    FieldsSaved r;
    auto fail = [&](Outcome::Code code, std::string why) {
        r.outcome = Outcome::fail(code, std::move(why));
        return r;
    };
    os::FileStamp acceptedStamp = how.readStamp;
    std::string acceptedBytes = how.readBytes;
    for (int round = 0;; ++round) {
        // However it changes, the save ends: asked at most six times.
        if (round > 5) return fail(Outcome::Failed, "config.txt keeps changing on disk");
        std::string bytes;
        // The stamp is taken before the bytes, so a file replaced between the two is held with its
        // older stamp, which the comparison under the lock can still tell apart.
        const os::FileStamp now = t.stamp();
        const Outcome current = t.folder().read("config.txt", os::kTextFileLimit, bytes);
        // A config.txt that stands there but cannot be read is never written
        // over: the values shown are not its own.
        if (!current && current.code != Outcome::Missing) return fail(current.code, "config.txt cannot be read: " + current.cause);
        if (how.overwriteChanged && (now != acceptedStamp || bytes != acceptedBytes)) {
            if (round >= 5) return fail(Outcome::Failed, "config.txt keeps changing on disk");
            if (!how.overwriteChanged(acceptedBytes, bytes)) {
                // Set before fail, which returns a copy of r; the flag tells the user's no from
                // other Refused outcomes.
                r.declined = true;
                return fail(Outcome::Refused, "config.txt changed on disk");
            }
            // The version agreed to becomes the new baseline, so the next round asks only if the
            // file differs from it.
            acceptedStamp = now;
            acceptedBytes = bytes;
        }
        if (Outcome o = t.lock(how.waitMs); !o) return fail(o.code, o.cause);
        if (Outcome o = t.readConfig(); !o) return fail(o.code, "config.txt " + o.cause);
        if (!how.overwriteChanged || (t.stamp() == acceptedStamp && t.oldBytes() == acceptedBytes)) break;
        t.unlock();  // changed between the look and the lock: ask again
    }
    std::string text = composeFromFields(how.templateBytes, fields);
    // A copy, because the retry may switch withoutHistory on; how.note keeps the caller's own
    // setting, and comparing the two shows whether the user was asked and agreed.
    HistoryNote note = how.note;
    Outcome o = t.replace(text, note);
    // Without its old version a save happens only when the user says so.
    if (o.code == Outcome::NoHistory && !note.withoutHistory && how.withoutHistory && how.withoutHistory(o.cause)) {
        note.withoutHistory = true;
        o = t.replace(text, note);
    }
    if (!o) return fail(o.code, o.cause);
    // Until here an empty list was "0" only in the composed text, so a failed save leaves the
    // fields as they were.
    settleSavedLists(fields);
    r.withoutHistory = note.withoutHistory && !how.note.withoutHistory;
    r.text = std::move(text);
    r.stamp = t.stamp();
    return r;
}

Outcome writeFileAtomically(const std::string& path, std::string_view bytes)
{
    return os::replaceFile(path, bytes);
}

}  // namespace kitconfig
