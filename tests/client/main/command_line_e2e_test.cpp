// The real program's answer to its command line: a refused line leaves with
// status 1 and one "[client] FATAL:" line before any window opens; "--help"
// prints the usage text and leaves with status 0.
#include "client_run.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

TEST(ClientCommandLineEndToEnd, RefusalsAndHelpLeaveWithTheirStatus) {
    struct Row {
        std::vector<std::string> args;
        int exit_code;
        const char* err;  // the whole of standard error
        const char* out;  // the start of standard output ("" for none)
    };
    const fs::path home = test::fresh_client_home("tw_cli_e2e_");
    for (const Row& r : std::initializer_list<Row>{
             {{"--port", "99999"}, 1, "[client] FATAL: --port takes a whole number 1..65535, not '99999'\n", ""},
             {{"--bogus"}, 1, "[client] FATAL: unknown option '--bogus' (--help lists the options)\n", ""},
             {{"--target-fps", "0", "--gfx-tier", "abc"}, 1,
              "[client] --target-fps '0' is outside 5..240; 5 is used\n"
              "[client] FATAL: --gfx-tier takes a whole number, not 'abc'\n",
              ""},
             {{"--help"}, 0, "", "usage: tarnwick_client [options]\n"},
         }) {
        SCOPED_TRACE(r.args.front());
        const test::RunResult run = test::run_client(r.args, {}, home);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, r.exit_code);
        EXPECT_EQ(run.err, r.err);
        EXPECT_EQ(run.out.rfind(r.out, 0), 0u) << run.out;
        if (r.out[0] == '\0') {
            EXPECT_EQ(run.out, "");
        }
        // Nothing was saved: the program left before start-up.
        EXPECT_FALSE(fs::exists(home / ".tarnwick"));
    }
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw
