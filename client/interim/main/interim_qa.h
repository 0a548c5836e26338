// Interim: the agent endpoint's lifetime calls and the per-frame QA polls,
// until the QA subsystem exists. The endpoint is not served yet.
#pragma once

#include <cstdint>

namespace tw::qa {

struct QaHttpServer {
    int listen_fd = -1;  // -1 = not listening
    // Says once that the endpoint is not part of this build; stays closed.
    bool start(uint16_t port);
    void stop();
};

}  // namespace tw::qa

namespace tw {
void qa_poll_remote_server_telemetry(bool force);
void qa_poll_http_server();
}  // namespace tw
