// The client program: options, then the window and its callbacks.
#include "client/main/client_app.h"
#include "client/main/command_line.h"

int main(int argc, char** argv) {
    tw::apply_command_line(tw::g_app, argc, argv);
    return tw::app::run(tw::make_app_desc(tw::g_app));
}
