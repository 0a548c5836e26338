// Entry of tarnwick_server: gathers the environment variables the server
// reads and the arguments, and runs the server.
#include <cstdlib>
#include <string>
#include <vector>

#include "server/main/server_config.h"
#include "server/main/server_program.h"

int main(int argc, char** argv) {
    tw::EnvMap env;
    for (size_t i = 0; i < tw::kServerEnvNameCount; ++i) {
        if (const char* v = std::getenv(tw::kServerEnvNames[i])) env[tw::kServerEnvNames[i]] = v;
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return tw::run_server(tw::parse_server_config(env, args));
}
