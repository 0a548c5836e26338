// The one HTTP(S) client of both programs, over libcurl: one blocking
// exchange per call, nothing kept between calls (no connection reuse, no
// cookies, no cache), no redirects followed.
//
// TLS is always verified: the peer's chain must end in the system's trusted
// authorities (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR
// count), or, when a CA file is given, in that file's certificates alone;
// the certificate must name the host asked for; TLS 1.2 is the oldest
// version spoken.
//
// Every byte that comes back is capped before it is stored: a reply whose
// declared or actual body passes the cap is refused, never cut short. A stop
// flag is read every few milliseconds, so a worker asked to stop returns
// promptly whatever its time-outs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::net {

// Texts of the refusals the service makes itself (transport errors carry
// libcurl's own description).
inline constexpr const char* kHttpErrorInvalidUrl = "Invalid VESK URL";
inline constexpr const char* kHttpErrorScheme = "VESK URL must use http:// or https://";
inline constexpr const char* kHttpErrorCaFile = "Failed to load custom CA PEM certificate";
inline constexpr const char* kHttpErrorTimedOut = "VESK HTTPS request timed out";
inline constexpr const char* kHttpErrorTransport = "TLS/HTTP transport error";
inline constexpr const char* kHttpErrorTooLarge = "reply too large";
inline constexpr const char* kHttpErrorStopped = "stopped";
inline constexpr const char* kHttpErrorBadRequest = "bad request";

inline constexpr size_t kHttpDefaultMaxBodyBytes = 1u << 20;
// A CA file is read whole; larger ones are refused unread.
inline constexpr size_t kHttpMaxCaFileBytes = 1u << 20;
// How often a running exchange looks at its stop flag and its back-stop.
inline constexpr int kHttpStopPoll_ms = 20;
// The back-stop past the total time-out, should the transport overrun it.
inline constexpr int kHttpBackstopSlack_ms = 1000;

enum class HttpFailure : uint8_t {
    None,        // a status arrived
    BadUrl,      // unparsable, or no scheme or host
    BadScheme,   // neither http nor https
    BadRequest,  // a method or header that could break the request
    CaFile,      // the given CA file holds no usable certificate
    TooLarge,    // the body passed the cap
    Stopped,     // the stop flag was raised
    TimedOut,    // the back-stop passed
    Transport,   // connection, TLS, trust or the transport's own time-outs
};

struct HttpHeader {
    std::string name, value;
};

struct HttpCall {
    std::string method = "GET";        // upper-case letters only; empty means GET
    std::string url;
    std::vector<HttpHeader> headers;   // sent as given (an empty value drops the header, libcurl's own too);
                                       // a value with a control byte is refused
    std::string body;                  // sent whole when not empty (callers give its Content-Type)
    std::string ca_cert_path;          // PEM; when given, its certificates are the only trust anchors
    int32_t total_timeout_ms = 0;      // the whole exchange; 0: no bound but the others
    int32_t connect_timeout_ms = 0;    // 0: libcurl's own
    int32_t idle_timeout_s = 0;        // give up when no byte arrives for this long; 0: none
    size_t max_body_bytes = kHttpDefaultMaxBodyBytes;
    bool keep_body = true;             // false: the body is read (under the cap) and dropped
    bool system_proxy = true;          // false: never through a proxy; loopback never is
    const std::atomic<bool>* stop = nullptr;
};

struct HttpResult {
    bool ok = false;       // an HTTP status above 0 arrived without a transport error
    int32_t status = 0;    // 0 whenever ok is false
    std::string body;      // byte for byte; empty whenever ok is false
    std::string error;     // why not ok
    HttpFailure failure = HttpFailure::None;
    // TooLarge: the status line of the answer whose body was refused (0 when
    // none was read), for callers to whom the status alone is the answer.
    int32_t refused_status = 0;
};

HttpResult http_call(const HttpCall& call);

// True for localhost (any case), 127.0.0.1 and ::1: never through a proxy.
bool is_loopback_http_host(std::string_view host);

}  // namespace tw::net

namespace platform {

// The result of one request of the client's request service.
struct UpdateHttpResponse {
    bool ok = false;    // an HTTP status above 0 arrived without a transport error
    int32_t status = 0;
    std::string body;   // byte for byte, NULs included
    std::string error;  // the transport's error text
};

}  // namespace platform

namespace tw {

inline constexpr int32_t kPocketHttpDefaultTimeout_ms = 2500;
inline constexpr int32_t kPocketHttpMinTimeout_ms = 100;  // at or below: the default
// The largest body a request of the client takes unless its caller says.
inline constexpr size_t kPocketHttpMaxBodyBytes = 1u << 20;

struct PocketHttpRequest {
    std::string method = "GET";
    std::string base_url;
    std::string path;
    std::string bearer_token;  // never logged
    std::string world_id;
    std::string body;
    std::string ca_cert_path;
    int32_t timeout_ms = kPocketHttpDefaultTimeout_ms;
};

// The base without its trailing slashes, then the path with one leading slash.
std::string pocket_http_url(const PocketHttpRequest& r);
// The time-out a request runs under: timeout_ms above 100, else 2.5 s.
int32_t pocket_http_timeout_ms(int32_t timeout_ms);
// Performs the request: "Accept: application/json", the bearer and the
// world id headers when given, a JSON body up to its first NUL. An HTTP
// error status is an ordinary result. Blocks for at most the time-out plus
// one second; `stop` (when given) ends the call early.
platform::UpdateHttpResponse pocket_http_request(const PocketHttpRequest& r,
                                                 const std::atomic<bool>* stop = nullptr,
                                                 size_t max_body_bytes = kPocketHttpMaxBodyBytes);

}  // namespace tw
