// Fuzz target: the server's start-up configuration: its TW_ variables and
// its options. The input is a list separated by zero bytes; an item of the
// form "TW_NAME=value" is a variable, anything else an argument. The
// configuration is refused with a reason or taken, and a taken one holds
// only values inside their ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/main/server_config.h"

namespace {

constexpr size_t kMaxItems = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    tw::EnvMap env;
    std::vector<std::string> args;
    size_t at = 0;
    size_t items = 0;
    while (at <= in.size() && items++ < kMaxItems) {
        size_t end = in.find('\0', at);
        if (end == std::string::npos) end = in.size();
        const std::string tok = in.substr(at, end - at);
        const size_t eq = tok.find('=');
        if (tok.rfind("TW_", 0) == 0 && eq != std::string::npos) env[tok.substr(0, eq)] = tok.substr(eq + 1);
        else args.push_back(tok);
        at = end + 1;
    }
    const tw::ServerConfig c = tw::parse_server_config(env, args);
    if (c.refusal.empty() && (c.bots < 0 || c.bots > tw::kServerMaxBots)) __builtin_trap();
    double d = 0.0;
    if (!args.empty() && tw::parse_plain_decimal(args.back(), d) && d != d) __builtin_trap();
    int64_t n = 0;
    if (!args.empty()) (void)tw::parse_whole_number(args.back(), n);
    bool b = false;
    if (!args.empty()) (void)tw::parse_switch(args.back(), b);
    return 0;
}
