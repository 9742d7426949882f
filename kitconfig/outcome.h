#pragma once
// The one way the kit core reports how an operation went: done, or a code
// and the cause. Every reader, writer and system call of the core answers
// with it.

#include <string>
#include <utility>

namespace kitconfig {

// How an operation went: done, or why not. The cause never names the path:
// the front end says which file it was, once.
struct [[nodiscard]] Outcome {
    enum Code {
        Done,
        Missing,     // nothing stands there
        NotRegular,  // a FIFO, device, socket or folder where a file was wanted
        TooLarge,    // beyond the bound it is read within
        Busy,        // locked by another program beyond the wait
        Refused,     // not done on purpose (a link, an unreadable file to replace)
        Failed,      // the system said no
        NoHistory,   // not written: the old version could not be kept
        Interrupted, // not written: Ctrl-C or SIGTERM came, and the write was rolled back
        Changed,     // not written: changed on disk by another program since it was read
    };
    Code code = Done;
    std::string cause;
    explicit operator bool() const { return code == Done; }
    static Outcome done() { return {}; }
    static Outcome fail(Code c, std::string why) { return {c, std::move(why)}; }
};

}  // namespace kitconfig
