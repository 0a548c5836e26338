// Fuzz target: the client's command line and its TW_AUTH_TICKET variable.
// The input is the arguments, separated by zero bytes; one of the form
// "TW_AUTH_TICKET=..." sets the variable instead. The line is refused or
// taken, never half read into a crash, and a refusal names no more of an
// argument than a log line may show.
// fuzz-links: tw_client_main
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/main/client_app.h"
#include "client/main/command_line.h"

namespace {

constexpr size_t kMaxArgs = 32;
constexpr std::string_view kTicketVar = "TW_AUTH_TICKET=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args = {"tarnwick_client"};
    ::unsetenv("TW_AUTH_TICKET");
    ::unsetenv("TW_AUTH_TICKET_FILE");
    size_t at = 0;
    while (at <= in.size() && args.size() <= kMaxArgs) {
        size_t end = in.find('\0', at);
        if (end == std::string::npos) end = in.size();
        const std::string tok = in.substr(at, end - at);
        if (tok.rfind(kTicketVar, 0) == 0) ::setenv("TW_AUTH_TICKET", tok.c_str() + kTicketVar.size(), 1);
        else args.push_back(tok);
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& s : args) argv.push_back(s.c_str());
    argv.push_back(nullptr);
    auto a = std::make_unique<tw::ClientApp>();
    const tw::CommandLineResult r = tw::apply_command_line(*a, static_cast<int>(args.size()), argv.data());
    // A refusal quotes at most kShownArgumentBytes of the argument, and the
    // option names around it are short.
    if (r.refusal.size() > 4 * tw::kShownArgumentBytes + 256) __builtin_trap();
    int w = 0, h = 0;
    if (tw::parse_window_size(args.back(), w, h) &&
        (w < tw::kMinWindowSide_pt || w > tw::kMaxWindowSide_pt || h < tw::kMinWindowSide_pt || h > tw::kMaxWindowSide_pt))
        __builtin_trap();
    int64_t n = 0;
    (void)tw::parse_whole_int(args.back(), n);
    (void)tw::parse_int_prefix(args.back().c_str());
    ::unsetenv("TW_AUTH_TICKET");
    return 0;
}
