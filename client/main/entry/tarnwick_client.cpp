// The client program: options, then the window and its callbacks.
#include "client/main/client_app.h"
#include "client/main/command_line.h"

int main(int argc, char** argv) {
    const tw::CommandLineResult line = tw::apply_command_line(tw::g_app, argc, argv);
    int exit_code = 0;
    if (tw::report_command_line(line, exit_code)) return exit_code;
    return tw::app::run(tw::make_app_desc(tw::g_app));
}
