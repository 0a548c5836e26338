// The agent endpoint: a small HTTP/1.1 server on 127.0.0.1 through which an
// automated agent drives the running client with JSON-RPC 2.0 calls in the
// shape of the Model Context Protocol (initialize, tools/list, tools/call).
// Served once per frame on the main thread with non-blocking sockets; every
// request must name the loopback host exactly (Host, and Origin when sent),
// and every answer closes its connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
struct ClientApp;
}

namespace tw::qa {

inline constexpr int kEndpointBacklog = 8;
inline constexpr int kAcceptsPerPoll = 8;
inline constexpr size_t kMaxConnections = 16;
inline constexpr size_t kReceiveChunk = 8192;
inline constexpr size_t kMaxRequestBytes = 262144;
inline constexpr int kMaxIdlePolls = 600;
// A connection that has not sent its whole request this long after it was
// accepted is closed without an answer (an agent on loopback sends at once).
inline constexpr int64_t kReadTimeoutMs = 2000;

struct QaHttpServer {
    struct ClientConn {
        int fd = -1;
        std::string buffer;          // every request byte received so far
        int idle_polls = 0;          // consecutive polls without data
        bool reply_deferred = false; // an act call answers after frames_left more polls
        int frames_left = 0;
        std::string rpc_id = "null";
        bool capture_pending = false;
        std::string capture_path;
        int64_t accepted_ms = 0;     // steady clock
    };
    int listen_fd = -1;  // -1 = closed
    uint16_t port = 0;   // 0 = stopped
    std::vector<ClientConn> clients;
    std::vector<uint8_t> readback;
    int64_t read_timeout_ms = kReadTimeoutMs;

    // Opens 127.0.0.1:port (a second start replaces the first); false for
    // port 0 or a socket that cannot be opened.
    bool start(uint16_t port);
    // Closes every connection, parked ones too, and the listening socket.
    void stop();
    // One whole response; a send that fails or would block drops the rest.
    static void send_http_response(int fd, int status, const char* reason, std::string_view body,
                                   const char* content_type, std::string_view extra_headers = {});
};

// One buffered request: wait for more, forbid (403: not exactly loopback),
// refuse with `status` (a malformed request line, a method or path the
// endpoint does not serve, a missing, malformed or oversized length) or serve.
enum class HttpParse : uint8_t { NeedMore, Forbidden, Refused, Ready };
struct HttpRequest {
    bool options = false, get = false;  // else a JSON-RPC call
    std::string body;
    int status = 0;               // Refused: 400, 404, 405, 411 or 413
    const char* reason = nullptr;  // its reason phrase
};
HttpParse parse_http_request(std::string_view buffer, uint16_t port, HttpRequest& out);

inline constexpr int kHttpBadRequest = 400;
inline constexpr int kHttpNotFound = 404;
inline constexpr int kHttpMethodNotAllowed = 405;
inline constexpr int kHttpLengthRequired = 411;
inline constexpr int kHttpContentTooLarge = 413;
// The reason phrase of a status the endpoint answers with.
const char* http_reason(int status);

// What one JSON-RPC call answers: a status and body, a reply held back for
// `defer_frames` polls, or a screenshot the frame's capture step answers.
struct RpcOutcome {
    int status = 200;
    std::string body;
    int defer_frames = 0;
    bool capture = false;
    std::string capture_path;  // where the screenshot is written (a checked .png path)
};
RpcOutcome handle_rpc_call(ClientApp& a, std::string_view body);

}  // namespace tw::qa

namespace tw::qa {
// The program's one endpoint.
QaHttpServer& qa_endpoint();
}  // namespace tw::qa

namespace tw {
// Accepts and serves the endpoint's connections once; nothing while closed.
void qa_poll_http_server();
// Hands the QA layer's entry points to the shell.
void install_qa_hooks(ClientApp& a);
}  // namespace tw
