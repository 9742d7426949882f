// loomwright-kits set: change values in kit folders through the editor's
// own writer.

#include "cli/common.h"
#include "kitconfig/history.h"
#include "kitconfig/platform.h"
#include "kitconfig/writer.h"

namespace cli {

namespace {

using Assignment = kitconfig::KeyValue;

}  // namespace

int runSet(const Args& a, Io& io)
{
    std::vector<Assignment> assignments;
    for (const std::string& text : a.before) {
        const std::size_t eq = text.find('=');
        const kitconfig::KeyInfo* key = eq == std::string::npos ? nullptr : kitconfig::findKey(text.substr(0, eq));
        if (!key) {
            complain(io.err, "set", "'" + text + "' is no KEY=VALUE of a known key (see 'loomwright-kits keys')");
            return kUsage;
        }
        std::string value, message;
        if (!normaliseValue(*key, std::string_view(text).substr(eq + 1), value, &message)) {
            complain(io.err, "set", message);
            return kFailed;
        }
        for (const Assignment& earlier : assignments) {
            if (earlier.key == key) {
                complain(io.err, "set", std::string(key->key) + " is assigned twice; give each key once");
                return kFailed;
            }
        }
        assignments.push_back({key, value});
    }
    std::vector<std::string> dirs;
    if (std::string why; !expandPaths(a.after, io.in, false, dirs, &why)) {
        complain(io.err, "set", why);
        return kFailed;
    }
    if (assignments.empty() || dirs.empty()) {
        complain(io.err, "set", "needs KEY=VALUE... -- DIR... (see 'loomwright-kits set --help')");
        return kUsage;
    }
    const std::string tmpl = templatePath();  // read once for every kit
    std::string templateBytes;
    if (const kitconfig::Outcome o = kitconfig::readTemplate(tmpl, templateBytes); !o) {
        complain(io.err, "set", kitconfig::templateProblem(tmpl, o));
        return kFailed;
    }

    // Every replaced file is kept in the history, named after this run.
    std::string source = "set";
    for (const std::string& text : a.before) source.append(" ").append(text);
    const kitconfig::HistoryNote history{kitconfig::history::defaultStore(), source, {}};
    if (!a.dryRun) sayWhereHistoryGoes("set", history.store, io.err);

    int status = kDone;
    const bool escape = kitconfig::os::isTerminal(kitconfig::os::Stream::Out);
    Progress progress("set", Progress::wanted(a.quiet) ? dirs.size() : 0, a.quiet);
    for (const std::string& dir : dirs) {
        progress.step();
        // The folder is opened once, as typed, and everything after goes
        // through that handle.
        kitconfig::KitTransaction t;
        if (const kitconfig::Outcome o = t.open(dir); !o) {
            complain(io.err, "set", dir + ": " + o.cause);
            status = kFailed;
            continue;
        }
        kitconfig::MemoryKit window;
        kitconfig::KitReaderState state;
        kitconfig::KitFolderKind kind{};
        if (a.dryRun) {
            if (const kitconfig::Outcome o = t.read(state, window, &kind); !o) {
                complain(io.err, "set", t.configPath() + ": " + o.cause);
                status = kFailed;
                continue;
            }
            applyFileSwitches(state.configBytes, window);
        } else if (!beginKitWrite("set", t, a, state, window, io.err, &kind)) {
            status = kFailed;
            continue;
        }
        if (kind == kitconfig::KitFolderKind::NoKit) {
            complain(io.err, "set", dir + ": not a kit folder (no config.txt, kit.png, kit.dds or back.png)");
            status = kFailed;
            continue;
        }
        const std::string text = kitconfig::composeWithValues(templateBytes, state.configBytes, window, assignments);
        if (a.dryRun) {
            writeResult(io.out, unifiedDiff(t.configPath(), state.configBytes, text, escape));
            continue;
        }
        if (const kitconfig::Outcome o = t.replace(text, history); !o) {
            complain(io.err, "set", t.configPath() + ": not written: " + o.cause);
            status = kFailed;
            continue;
        }
        t.finish();
        if (!t.historyProblem().empty()) complain(io.err, "set", t.configPath() + ": written, but " + t.historyProblem());
    }
    return status;
}

}  // namespace cli
