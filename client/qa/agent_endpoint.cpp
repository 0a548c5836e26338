#include "client/qa/agent_endpoint.h"
#include "client/assets/glb_json.h"
#include "client/qa/qa_tuner.h"

#include "client/qa/agent_state.h"
#include "client/qa/agent_json.h"
#include "client/qa/agent_rpc.h"
#include "client/qa/geometry_audit.h"
#include "client/qa/input_script.h"
#include "client/qa/playtest_markers.h"
#include "client/qa/qa_hud_overlay.h"
#include "client/qa/qa_inspector.h"
#include "client/qa/qa_state.h"
#include "client/qa/screenshot_tool.h"
#include "client/qa/server_telemetry.h"
#include "client/input/keymap.h"
#include "client/platform/gfx.h"
#include "client/world/capture_folder.h"
#include "client/qa/agent_tools.h"
#include "client/main/client_app.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tw::qa {

namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kAllowHeader = "Allow: GET, POST, OPTIONS\r\n";
constexpr const char* kForbiddenBody = "{\"error\":\"Exact loopback Host/Origin required\"}";
constexpr const char* kInitializeResult =
    "{\"protocolVersion\":\"2025-03-26\",\"capabilities\":{\"tools\":{}},\"serverInfo\":{\"name\":\"tarnwick-agent-"
    "mcp\",\"version\":\"1.1.0\"}}";
// Numbers reserved by JSON-RPC 2.0; an unknown tool is reported under the one for invalid
// parameters.
constexpr int kRpcParseError = -32700;
constexpr int kRpcInvalidRequest = -32600;
constexpr int kRpcMethodNotFound = -32601;
constexpr int kRpcUnknownTool = -32602;

std::string lower_trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    std::string out(s.substr(b, e - b));
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A value equal to one of the names, alone or followed by ":" and the port.
bool loopback_value(const std::string& v, const char* const (&names)[2], const std::string& port) {
    for (const char* n : names) {
        // Whole values are compared, never prefixes. With port 9000, "localhost" and
        // "localhost:9000" match, while "localhost:9001" and "localhost.example" do not.
        if (v == n || v == std::string(n) + ":" + port) return true;
    }
    return false;
}

// The current flags are read first so that setting O_NONBLOCK keeps the others.
bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// Port 0 is turned away before stop, so a running endpoint survives that call. Any later failure
// leaves the endpoint off, since the old listener and its connections are already closed by then.
bool QaHttpServer::start(uint16_t p) {
    if (p == 0) return false;
    stop();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // Lets a restarted client bind its port again while connections of the previous run still
    // linger in TIME_WAIT.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 || !set_nonblocking(fd)) {
        ::close(fd);
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(p);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "[QA-MCP] Failed to bind 127.0.0.1:%u\n", static_cast<unsigned>(p));
        ::close(fd);
        listen_fd = -1;
        return false;
    }
    if (::listen(fd, kEndpointBacklog) != 0) {
        ::close(fd);
        return false;
    }
    // Set only once listen has succeeded, so a listen_fd of 0 or more means the endpoint accepts.
    // The port is kept because the Host and Origin values are checked against it.
    listen_fd = fd;
    port = p;
    std::printf("[QA-MCP] Listening on http://127.0.0.1:%u/mcp\n", static_cast<unsigned>(p));
    std::fflush(stdout);
    return true;
}

// Parked connections are closed too, without their reply. The members end up in the idle state, so
// a second call finds nothing left to close.
void QaHttpServer::stop() {
    for (ClientConn& c : clients) {
        if (c.fd != -1) ::close(c.fd);
    }
    clients.clear();
    if (listen_fd >= 0) ::close(listen_fd);
    listen_fd = -1;
    port = 0;
}

// Extra headers must bring their own line ending, as kAllowHeader does, because the next header is
// appended straight after them. The length is counted in bytes of the body.
void QaHttpServer::send_http_response(int fd, int status, const char* reason, std::string_view body,
                                      const char* content_type, std::string_view extra_headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + content_type +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    out.append(extra_headers);
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    out.append(body);
    size_t sent = 0;
    while (sent < out.size()) {
        // send may take only part of the text, so the loop continues from what has gone out.
        // MSG_NOSIGNAL makes a closed peer an error return; without it SIGPIPE would end the
        // client.
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

namespace {

// Returns the verdict as well as filling in the status, so a check in the parser can refuse in one
// statement.
HttpParse refuse(HttpRequest& out, int status) {
    out.status = status;
    out.reason = http_reason(status);
    return HttpParse::Refused;
}

// What the request line asks for: "METHOD SP TARGET SP HTTP/1.x", the
// method one the endpoint serves, the path (before any query) "/" or "/mcp".
struct RequestLine {
    // Kept as separate flags so the parser can tell a malformed line (400) from an unserved method
    // (405) and an unknown path (404). The later flags stay false when the line is malformed.
    bool well_formed = false;
    bool known_method = false;
    bool known_path = false;
    bool post = false;
};

RequestLine read_request_line(std::string_view line) {
    RequestLine r;
    const size_t sp1 = line.find(' ');
    // A space at index 0 means an empty method.
    if (sp1 == 0 || sp1 == std::string_view::npos) return r;
    const size_t sp2 = line.find(' ', sp1 + 1);
    // Two spaces in a row mean an empty target. Refusing that here is what allows target[0] to be
    // read below.
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return r;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    // The version is everything after the second space and must match exactly, so a trailing space
    // or a fourth word makes the line malformed.
    if (target[0] != '/' || (version != "HTTP/1.1" && version != "HTTP/1.0")) return r;
    r.well_formed = true;
    r.post = method == "POST";
    r.known_method = r.post || method == "GET" || method == "OPTIONS";
    // Without a '?' find gives npos and substr keeps the whole target; "/mcp?x=1" is cut to
    // "/mcp".
    const std::string_view path = target.substr(0, target.find('?'));
    r.known_path = path == "/" || path == "/mcp";
    return r;
}

// The headers that decide whether a request may be served and how long
// its body is.
struct RequestHeaders {
    // Counted rather than flagged, because a repeated Host or Origin is refused even when each
    // value is acceptable.
    int hosts = 0, origins = 0;
    bool not_loopback = false;
    int lengths = 0;
    bool length_malformed = false, length_too_large = false, lengths_differ = false;
    size_t body_len = 0;
    bool transfer_encoding = false;
};

// A Content-Length value: decimal digits only, at most the request cap.
void read_content_length(const std::string& value, RequestHeaders& h) {
    size_t n = 0;
    bool large = false;
    for (const char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            h.length_malformed = true;
            return;
        }
        n = n * 10 + static_cast<size_t>(c - '0');
        // Pinning the number just above the cap keeps a long run of digits from overflowing
        // size_t: the next digit multiplies cap + 1 and is pinned again. The loop goes on, so a
        // stray letter after many digits still makes the value malformed rather than too large.
        if (n > kMaxRequestBytes) {
            large = true;
            n = kMaxRequestBytes + 1;
        }
    }
    if (value.empty()) h.length_malformed = true;
    // Only a second or later length is compared with the one before. "12" twice is accepted, "12"
    // then "13" is not. Two different oversized values are both pinned to cap + 1 and so count as
    // equal, but the sticky flag below still refuses them.
    if (h.lengths++ > 0 && n != h.body_len) h.lengths_differ = true;
    h.body_len = n;
    h.length_too_large |= large;
}

// `at` must point just past the request line's line ending. The head comes without its final line
// ending, so its last header runs to head.size(), and stepping two past that ends the loop.
RequestHeaders read_headers(std::string_view head, size_t at, const std::string& port) {
    static const char* const kHosts[2] = {"127.0.0.1", "localhost"};
    static const char* const kOrigins[2] = {"http://127.0.0.1", "http://localhost"};
    RequestHeaders h;
    while (at <= head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        // A line without a colon is skipped, not refused.
        if (colon == std::string_view::npos) continue;
        // Names are lowered before matching, so "HOST" and "Host" are the same header. Values are
        // lowered too, which makes the host comparison ignore case.
        const std::string name = lower_trimmed(line.substr(0, colon));
        const std::string value = lower_trimmed(line.substr(colon + 1));
        if (name == "host") {
            ++h.hosts;
            h.not_loopback |= !loopback_value(value, kHosts, port);
        } else if (name == "origin") {
            ++h.origins;
            h.not_loopback |= !loopback_value(value, kOrigins, port);
        } else if (name == "content-length") {
            read_content_length(value, h);
        } else if (name == "transfer-encoding") {
            h.transfer_encoding = true;
        }
    }
    return h;
}

}  // namespace

// A status missing from this table is sent as "Error", so a new status code needs its own row
// here.
const char* http_reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        default: return "Error";
    }
}

// Starts from the first byte on each call and keeps no progress, so after NeedMore the caller
// appends bytes and calls again. `out` is written only for Refused and Ready.
HttpParse parse_http_request(std::string_view buf, uint16_t port, HttpRequest& out) {
    if (buf.size() < 4) return HttpParse::NeedMore;
    const size_t blank = buf.find("\r\n\r\n");
    if (blank == std::string_view::npos) return HttpParse::NeedMore;
    const std::string_view head = buf.substr(0, blank);
    const size_t line_end = head.find("\r\n");
    if (line_end == std::string_view::npos) return HttpParse::Forbidden;  // no header at all
    const RequestHeaders h = read_headers(head, line_end + 2, std::to_string(port));
    // The loopback check comes first: nothing else is said to a stranger.
    if (h.not_loopback || h.hosts != 1 || h.origins > 1) return HttpParse::Forbidden;
    const RequestLine line = read_request_line(head.substr(0, line_end));
    if (!line.well_formed) return refuse(out, kHttpBadRequest);
    if (!line.known_method) return refuse(out, kHttpMethodNotAllowed);
    if (!line.known_path) return refuse(out, kHttpNotFound);
    // The body is read by its length only; a chunked body is not taken.
    if (h.transfer_encoding) return refuse(out, h.lengths > 0 ? kHttpBadRequest : kHttpLengthRequired);
    if (h.length_malformed || h.lengths_differ) return refuse(out, kHttpBadRequest);
    if (h.length_too_large) return refuse(out, kHttpContentTooLarge);
    if (line.post && h.lengths == 0) return refuse(out, kHttpLengthRequired);
    if (line.post && h.body_len == 0) return refuse(out, kHttpBadRequest);  // no call at all
    // body_len is at most the request cap here, so the sum cannot wrap. With the blank line at 100
    // and a length of 20, 124 bytes are needed. Bytes beyond that are ignored, not read as a
    // second request.
    if (buf.size() < blank + 4 + h.body_len) return HttpParse::NeedMore;
    // The method has passed the check above, so a request with neither flag set is a POST.
    out.options = buf.rfind("OPTIONS ", 0) == 0;
    out.get = buf.rfind("GET ", 0) == 0;
    out.body.assign(buf.substr(blank + 4, h.body_len));
    return HttpParse::Ready;
}

namespace {

// Each tool answers to two names, one for agents and one for QA, with the same behaviour.
bool tool_is(const std::string& name, const char* agent, const char* qa) { return name == agent || name == qa; }

// Matches exact bytes, with no space after the colon, so the tools' JSON has to be written in that
// form for a failure to be marked as an error.
bool flagged(const std::string& text) { return text.find("\"ok\":false") != std::string::npos; }

// Exactly one outcome is set: a finished body, a number of frames to wait, or a screenshot to
// take. In the last two cases the body stays empty and the connection's later turn supplies the
// reply.
RpcOutcome call_tool(ClientApp& a, const std::string& id, const std::string& name, const std::string& args) {
    RpcOutcome o;
    if (tool_is(name, "tw_agent_get_state", "tw_qa_get_state")) {
        o.body = make_rpc_tool_result(id, qa_build_state_json(a), false);
    } else if (tool_is(name, "tw_agent_autopilot", "tw_qa_autopilot")) {
        const std::string text = qa_apply_autopilot_json(a, args);
        o.body = make_rpc_tool_result(id, text, flagged(text));
    } else if (tool_is(name, "tw_agent_act", "tw_qa_act")) {
        int steps = 0;
        const std::string text = qa_apply_act_json(a, args, &steps);
        // An act that runs over frames is answered after them with fresh state, so the text
        // returned now is dropped. With no steps, that text is the answer.
        if (steps >= 1) o.defer_frames = steps;
        else o.body = make_rpc_tool_result(id, text, flagged(text));
    } else if (tool_is(name, "tw_agent_get_diagnostics", "tw_qa_get_diagnostics")) {
        o.body = make_rpc_tool_result(id, qa_build_diagnostics_json(a, args), false);
    } else if (tool_is(name, "tw_agent_audit_here", "tw_qa_audit_here")) {
        o.body = make_rpc_tool_result(id, qa_build_audit_json(a), false);
    } else if (tool_is(name, "tw_agent_get_repro_bundle", "tw_qa_get_repro_bundle")) {
        o.body = make_rpc_tool_result(id, qa_build_repro_bundle_json(a, args), false);
    } else if (tool_is(name, "tw_agent_capture_screenshot", "tw_qa_capture_screenshot")) {
        std::string path = kDefaultScreenshotPath;
        // The default is put back when no path is found, whatever the lookup left in the string.
        if (!extract_json_string(args, "path", path)) path = kDefaultScreenshotPath;
        // The path is checked before the capture is requested; a rejected one becomes a tool error
        // at once and never parks the connection.
        if (is_safe_screenshot_path(path)) {
            o.capture = true;
            o.capture_path = path;
        } else {
            o.body = make_rpc_tool_result(id, kUnsafeScreenshotPath, true);
        }
    } else {
        o.body = make_rpc_error(id, kRpcUnknownTool, "Unknown QA tool: " + name);
    }
    return o;
}

}  // namespace

RpcOutcome handle_rpc_call(ClientApp& a, std::string_view body) {
    // The body must be one JSON object before any key is looked for in it.
    {
        JsonValue parsed;
        std::string why;
        const bool json = parse_json(body, parsed, why);
        if (!json || parsed.kind != JsonValue::Kind::Object) {
            RpcOutcome refused;
            refused.status = kHttpBadRequest;
            // No id can be relied on at this point, so the error carries an empty one. Valid JSON
            // that is not an object, such as a list, is an invalid request; anything else is a
            // parse error.
            refused.body = json ? make_rpc_error("", kRpcInvalidRequest, "Invalid Request")
                                : make_rpc_error("", kRpcParseError, "Parse error");
            return refused;
        }
    }
    std::string method;
    if (!extract_json_string(body, "method", method)) method.clear();
    const std::string id = extract_json_raw_value(body, "id");
    RpcOutcome o;
    // A message without an id is a notification: it gets 202 and an empty body, and its method is
    // not run. A tools/call without an id therefore does nothing.
    if (method == "notifications/initialized" || id.empty()) {
        o.status = 202;
        return o;
    }
    if (method == "initialize") {
        o.body = make_rpc_raw_result(id, kInitializeResult);
    } else if (method == "tools/list") {
        // The list depends on whether the agent may act and on the session's capabilities, so it
        // can change between calls.
        o.body = make_rpc_raw_result(id, mcp_tools_list_result(agent_can_act(a), a.session.session_caps));
    } else if (method == "tools/call") {
        const std::string params = extract_json_raw_value(body, "params");
        std::string name;
        if (!extract_json_string(params, "name", name)) name.clear();
        return call_tool(a, id, name, extract_json_raw_value(params, "arguments"));
    } else {
        o.body = make_rpc_error(id, kRpcMethodNotFound, "Method not found: " + method);
    }
    return o;
}

}  // namespace tw::qa

namespace tw {

namespace {

using qa::QaHttpServer;

// A steady clock, so a change of the system time cannot cut a connection's read time short or
// stretch it.
int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// With every slot taken, the oldest connection still sending its request
// makes room: sockets that connect and say nothing can hold the endpoint
// for at most their read time-out, and never keep a newer request out
// (which is read in the poll that accepts it). Parked replies are kept.
bool make_room(QaHttpServer& srv) {
    if (srv.clients.size() < qa::kMaxConnections) return true;
    for (size_t i = 0; i < srv.clients.size(); ++i) {
        const QaHttpServer::ClientConn& c = srv.clients[i];
        if (c.reply_deferred || c.capture_pending) continue;
        ::close(c.fd);
        // erase keeps the order and new connections go to the back, so the first one not parked is
        // the oldest.
        srv.clients.erase(srv.clients.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    // Every slot holds a parked reply, so the newcomer is closed instead.
    return false;
}

void accept_new(QaHttpServer& srv, int64_t now_ms) {
    // Bounds the work of one poll; further connections wait in the listen backlog for the next.
    for (int i = 0; i < qa::kAcceptsPerPoll; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept(srv.listen_fd, reinterpret_cast<sockaddr*>(&peer), &len);
        if (fd < 0) return;
        // The order matters: make_room may close an older connection, so it runs only after the
        // peer address has passed. The new socket needs its own non-blocking flag, because Linux
        // does not pass on the listener's, and a blocking recv would stall the frame.
        if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || !make_room(srv) ||
            !qa::set_nonblocking(fd)) {
            ::close(fd);
            continue;
        }
        QaHttpServer::ClientConn c;
        c.fd = fd;
        c.accepted_ms = now_ms;
        srv.clients.push_back(std::move(c));
    }
}

// One connection's turn; true when it is finished (closed).
bool serve(ClientApp& a, QaHttpServer& srv, QaHttpServer::ClientConn& c, int64_t now_ms) {
    // Nothing is read or timed out while a capture is pending.
    if (c.capture_pending) return false;
    if (c.reply_deferred) {
        // Counts polls, starting with the one after the call was parked: with 3 frames, two turns
        // return here and the third answers. The state is built at that moment, so it shows the
        // result of the steps.
        if (--c.frames_left > 0) return false;
        const std::string text = "{\"ok\":true,\"state\":" + qa_build_state_json(a) + "}";
        QaHttpServer::send_http_response(c.fd, 200, "OK", qa::make_rpc_tool_result(c.rpc_id, text, false), qa::kJson);
        return true;
    }
    char chunk[qa::kReceiveChunk];
    // One chunk per turn, so a longer request is gathered over several polls.
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    bool gone = false;
    if (n > 0) {
        c.idle_polls = 0;
        c.buffer.append(chunk, static_cast<size_t>(n));
        // Past the cap the connection is closed without a reply, even if the buffer holds a
        // complete request.
        if (c.buffer.size() > qa::kMaxRequestBytes) return true;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Arriving data resets the idle count but not the age, which runs from the accept. Both
        // limits are tested only on a turn that finds nothing to read.
        if (c.idle_polls++ >= qa::kMaxIdlePolls || now_ms - c.accepted_ms > srv.read_timeout_ms) return true;
    } else {
        if (c.buffer.empty()) return true;
        // A client may close its sending side right after the request, so what is buffered is
        // still parsed and answered. If it is incomplete, `gone` ends the connection, since no
        // more can come.
        gone = true;
    }
    qa::HttpRequest req;
    switch (qa::parse_http_request(c.buffer, srv.port, req)) {
        case qa::HttpParse::NeedMore: return gone;
        case qa::HttpParse::Forbidden:
            QaHttpServer::send_http_response(c.fd, 403, "Forbidden", qa::kForbiddenBody, qa::kJson);
            return true;
        case qa::HttpParse::Refused:
            // HTTP asks a 405 reply to name the allowed methods, so only that status adds the
            // Allow header.
            QaHttpServer::send_http_response(c.fd, req.status, req.reason,
                                             std::string("{\"error\":\"") + req.reason + "\"}", qa::kJson,
                                             req.status == qa::kHttpMethodNotAllowed ? qa::kAllowHeader : "");
            return true;
        case qa::HttpParse::Ready: break;
    }
    if (req.options) {
        QaHttpServer::send_http_response(c.fd, 204, "No Content", "", qa::kJson);
    } else if (req.get) {
        QaHttpServer::send_http_response(c.fd, 200, "OK", qa_build_state_json(a), qa::kJson);
    } else {
        const qa::RpcOutcome o = qa::handle_rpc_call(a, req.body);
        // Once parked, the connection returns early at the top of its turn, so the same buffered
        // call is not run twice. The id is copied now because req ends with this turn.
        if (o.defer_frames > 0) {
            c.reply_deferred = true;
            c.frames_left = o.defer_frames;
            c.rpc_id = qa::extract_json_raw_value(req.body, "id");
            return false;
        }
        if (o.capture) {
            c.capture_pending = true;
            c.idle_polls = 0;
            c.capture_path = o.capture_path;
            c.rpc_id = qa::extract_json_raw_value(req.body, "id");
            return false;
        }
        QaHttpServer::send_http_response(c.fd, o.status, qa::http_reason(o.status), o.body, qa::kJson);
    }
    return true;
}

}  // namespace

void qa_poll_http_server() {
    ClientApp& a = g_app;
    QaHttpServer& srv = qa::qa_endpoint();
    if (srv.listen_fd < 0) return;
    const int64_t now_ms = steady_ms();
    // Accepting comes before any connection is served, since adding to or erasing from the vector
    // would invalidate the reference serve holds.
    accept_new(srv, now_ms);
    for (size_t i = 0; i < srv.clients.size();) {
        if (serve(a, srv, srv.clients[i], now_ms)) {
            ::close(srv.clients[i].fd);
            // The next connection moves into slot i, so the index advances only when nothing was
            // erased; otherwise one connection would miss its turn.
            srv.clients.erase(srv.clients.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace tw

namespace tw::qa {

// Built on first use and shared by the poll and the hooks, so they act on the same listener and
// connections.
QaHttpServer& qa_endpoint() {
    static QaHttpServer server;
    return server;
}

QaState& qa_state() {
    static QaState state;
    return state;
}

}  // namespace tw::qa

namespace tw {

// The argument only receives the hooks. The lambdas capture nothing and work on g_app when called,
// so they hold no reference to it.
void install_qa_hooks(ClientApp& a) {
    a.qa_hooks.start_endpoint = [](uint16_t port) { qa::qa_endpoint().start(port); };
    a.qa_hooks.stop_workers = [] { qa::stop_server_telemetry(qa::server_telemetry()); };
    a.qa_hooks.stop_endpoint = [] { qa::qa_endpoint().stop(); };
    a.qa_hooks.poll_telemetry = qa_poll_remote_server_telemetry;
    a.qa_hooks.poll_endpoint = qa_poll_http_server;
    a.qa_hooks.scan_meshes = [] { qa_frame_auto_mesh_scan(g_app); };
    a.qa_hooks.drop_marker = [] {
        // The marker samples the drawn ground, the static scene's among it.
        restore_static_vertex_copies(g_app.world.caches, PipelineMeshSink(g_app.render));
        drop_qa_playtest_marker(g_app);
    };
    a.qa_hooks.toggle_inspector = [] { toggle_qa_inspector_overlay(g_app); };
    a.qa_hooks.draw_overlays = [](ImDrawList* list, float width) { return draw_qa_overlays(g_app, list, width); };
    a.qa_hooks.draw_tuner = [](float width, float height) { qa::draw_tuner_for_app(g_app, width, height); };
    a.qa_hooks.fill_support_diagnostics = [](support::SupportDiagnosticSnapshot& d) { fill_qa_support_diagnostics(g_app, d); };
    a.qa_hooks.draw_inspector = [] { draw_qa_inspector_window_for_app(g_app); };
    a.qa_hooks.frame_rendered = [](int width, int height) {
        // Runs from the hook for a rendered frame, with the pixel reader passed in, so a pending
        // capture is taken from a drawn image.
        qa::run_capture_step(qa::qa_endpoint(), width, height, gfx::read_pixels_rgba8);
    };
    a.qa_hooks.load_input_script = [](const char* text) { g_app.input_script = parse_input_script(text); };
    a.qa_hooks.run_input_script = [] { run_input_script_for_test(g_app); };
    a.qa_hooks.restage_input_script = [] { restage_input_script_for_test(g_app); };
}

}  // namespace tw
