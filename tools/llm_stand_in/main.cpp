// tw_llm_stand_in [--port N] [--status N] [--delay-ms N] [--silent] [--body-file PATH]
// Serves a stand-in chat-completions endpoint on 127.0.0.1 until interrupted;
// prints "port N" once it listens. A planner's llm_url set to
// http://127.0.0.1:N/v1/chat/completions tries the NPC planners by hand.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tools/llm_stand_in/llm_stand_in.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

// Accepts a decimal number only if it fills the whole text and lies in [lo, hi]: "80x" and ""
// fail. `out` is written on success only.
bool read_int(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    tw::tools::LlmStandInOptions opt;
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long v = 0;
        // Tested before each argv[++i], so an option given last without its value falls through to
        // the usage message instead of reading past the arguments.
        const bool has_value = i + 1 < argc;
        if (a == "--silent") {
            opt.silent = true;
        } else if (a == "--port" && has_value && read_int(argv[++i], 0, 65535, v)) {
            port = v;
        } else if (a == "--status" && has_value && read_int(argv[++i], 100, 599, v)) {
            opt.status = static_cast<int>(v);
        } else if (a == "--delay-ms" && has_value && read_int(argv[++i], 0, 600000, v)) {
            opt.delay_ms = static_cast<int>(v);
        } else if (a == "--body-file" && has_value) {
            std::ifstream f(argv[++i], std::ios::binary);
            std::ostringstream s;
            s << f.rdbuf();
            // A failed open shows in the state of `f`; the insertion above reports its own failure
            // on `s`.
            if (!f) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            // An empty file leaves the body empty, which the server's constructor replaces with
            // its default reply.
            opt.body = s.str().substr(0, 1 << 20);
        } else {
            std::fprintf(stderr, "usage: tw_llm_stand_in [--port N] [--status N] [--delay-ms N] [--silent] [--body-file PATH]\n");
            return 2;
        }
    }
    // Installed before the server starts, so a signal during startup still sets the flag and the
    // wait loop below ends at once.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    tw::tools::LlmStandIn server(opt);
    if (!server.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("port %u\n", static_cast<unsigned>(server.port()));
    // Output to a pipe is buffered, so without the flush a script waiting for the port would not
    // see it.
    std::fflush(stdout);
    while (g_stop == 0) ::usleep(50000);
    // Leaving main destroys `server`, whose destructor stops and joins the thread.
    return 0;
}
