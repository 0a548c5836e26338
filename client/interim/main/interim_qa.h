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

namespace tw::render_diag {

// The QA render view: a debug view, the layer mask (bits 10-14: sun
// cascades, point shadows, sky occlusion, ambient occlusion, bloom) and an
// override byte.
constexpr uint32_t kAllRenderLayers = 0x7FFF;
struct RenderDebugConfig {
    uint16_t debug_view = 0;
    uint32_t layer_mask = kAllRenderLayers;
    uint8_t override_byte = 0;
};

}  // namespace tw::render_diag

namespace tw {
void qa_poll_remote_server_telemetry(bool force);
void qa_poll_http_server();
}  // namespace tw
