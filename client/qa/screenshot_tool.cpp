#include "client/qa/screenshot_tool.h"

#include "client/main/agent_json.h"
#include "client/qa/agent_endpoint.h"
#include "client/qa/agent_rpc.h"
#include "client/world/capture_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tw::qa {

namespace {

bool link_at(const std::filesystem::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool resolve_screenshot_target(const std::filesystem::path& folder, const std::string& path,
                               std::filesystem::path& target) {
    std::filesystem::path t;
    if (path.find('\0') != std::string::npos || !capture_target(folder, path, t)) return false;
    if (link_at(folder) || link_at(t)) return false;
    target = t;
    return true;
}

void run_capture_step(QaHttpServer& srv, const std::filesystem::path& folder, int width, int height,
                      ReadBackFn read_back) {
    const bool waiting = std::any_of(srv.clients.begin(), srv.clients.end(),
                                     [](const QaHttpServer::ClientConn& c) { return c.capture_pending; });
    if (!waiting) return;
    const int w = std::max(width, 1), h = std::max(height, 1);
    const bool read = read_back(w, h, srv.readback);
    if (!read) {
        // The next frame tries again until a parked request has waited long enough.
        bool wait_more = false;
        for (QaHttpServer::ClientConn& c : srv.clients) {
            if (c.capture_pending && c.idle_polls++ < kCaptureAttempts) wait_more = true;
        }
        if (wait_more) return;
    }
    for (size_t i = 0; i < srv.clients.size();) {
        QaHttpServer::ClientConn& c = srv.clients[i];
        if (!c.capture_pending) {
            ++i;
            continue;
        }
        std::string text = capture_failure_reply();
        bool failed = true;
        if (read) {
            // The path was checked when the request arrived; the check runs
            // again in case a link appeared in the meantime.
            std::filesystem::path target, written;
            size_t bytes = 0;
            std::string error;
            if (resolve_screenshot_target(folder, c.capture_path, target) &&
                write_capture_png(folder, c.capture_path, srv.readback, w, h, written, bytes, error)) {
                text = capture_success_reply(written.string(), w, h, bytes);
                failed = false;
            }
        }
        QaHttpServer::send_http_response(c.fd, 200, "OK", make_rpc_tool_result(c.rpc_id, text, failed),
                                         "application/json");
        ::close(c.fd);
        srv.clients.erase(srv.clients.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace tw::qa
