// The client program: options, the QA layer's hooks, then the window and
// its callbacks.
#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/qa/agent_endpoint.h"
#include "client/platform/process_stats.h"

int main(int argc, char** argv) {
    tw::glue::map_large_blocks_apart();
    const tw::CommandLineResult line = tw::apply_command_line(tw::g_app, argc, argv);
    int exit_code = 0;
    if (tw::report_command_line(line, exit_code)) return exit_code;
    tw::install_qa_hooks(tw::g_app);
    tw::glue::note_startup_step("command line");
    return tw::app::run(tw::make_app_desc(tw::g_app));
}
