// Interim QA services (see interim_qa.h).
#include "client/interim/main/interim_qa.h"

#include <cstdio>
#include <unistd.h>

namespace tw::qa {

bool QaHttpServer::start(uint16_t port) {
    std::fprintf(stderr, "[QA-MCP] the agent endpoint is not part of this build; port %u stays closed\n",
                 static_cast<unsigned>(port));
    return false;
}

void QaHttpServer::stop() {
    if (listen_fd >= 0) ::close(listen_fd);
    listen_fd = -1;
}

}  // namespace tw::qa

namespace tw {
void qa_poll_remote_server_telemetry(bool) {}
void qa_poll_http_server() {}
}  // namespace tw
