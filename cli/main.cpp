#include <iostream>
#include <streambuf>

#include "cli/commands.h"
#include "cli/commandtable.h"
#include "kitconfig/platform.h"

namespace {

// Standard output (or error) through the platform layer, so a failed write
// (a full disk, a closed pipe) is noticed with its cause, and a console
// shows the characters meant.
class StdoutBuffer : public std::streambuf {
public:
    explicit StdoutBuffer(kitconfig::os::Stream stream = kitconfig::os::Stream::Out) : stream_(stream) { setp(buf_, buf_ + sizeof buf_); }
    bool failed() const { return failed_; }
    const std::string& reason() const { return reason_; }

protected:
    int_type overflow(int_type ch) override
    {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override
    {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        setp(buf_, buf_ + sizeof buf_);
        if (n == 0 || failed_) return failed_ ? -1 : 0;
        if (const kitconfig::Outcome o = kitconfig::os::writeAll(stream_, std::string_view(buf_, n)); !o) {
            reason_ = o.cause;
            failed_ = true;
            return -1;
        }
        return 0;
    }

private:
    kitconfig::os::Stream stream_;
    char buf_[1 << 15];
    bool failed_ = false;
    std::string reason_;
};

}  // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    StdoutBuffer buffer;
    std::ostream out(&buffer);
#ifdef _WIN32
    // Standard error too: a console shows its names whatever its code page.
    StdoutBuffer errors(kitconfig::os::Stream::Err);
    std::streambuf* const ownErrors = std::cerr.rdbuf(&errors);
    std::cerr.setf(std::ios::unitbuf);
    struct Restore {
        std::streambuf* buffer;
        ~Restore() { std::cerr.rdbuf(buffer); }
    } restore{ownErrors};
#endif
    const std::vector<std::string> args = kitconfig::os::arguments(argc, argv);
    // Ctrl-C and SIGTERM roll a write back before the tool ends.
    kitconfig::os::catchInterrupts();
    int status = cli::run(args, std::cin, out, std::cerr);
    out.flush();
    if (const int sig = kitconfig::os::interruption(); sig && status == cli::kDone) {
        // Came after the write's commit: it stands, and the status says
        // so (130 and 143 mean rolled back).
        std::cerr << "loomwright-kits: interrupted (after the write was done: it stands)\n";
    }
    if (buffer.failed()) {
        std::cerr << "loomwright-kits: cannot write to standard output: " << buffer.reason() << "\n";
        status = cli::kFailed;
    }
    return status;
}
