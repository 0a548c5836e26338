// A minimal HTTP client for the client's background workers until the
// client's HTTPS request service exists: plain HTTP to a loopback host only
// (an https or non-loopback URL is refused), a deadline for the whole
// exchange, a cap on the reply, and a stop flag checked every few
// milliseconds so that a worker asked to stop returns promptly. The request
// record and its result are the request service's own
// (tw::PocketHttpRequest, platform::UpdateHttpResponse).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::interim_http {

struct Reply {
    bool ok = false;      // a complete HTTP reply was read
    int status = 0;
    std::string body;
    std::string error;    // why not ok
};

constexpr size_t kMaxReplyBytes = 1u << 20;
// Room for a reply's status line and headers on top of a body limit.
constexpr size_t kMaxHeaderAllowance = 4096;

// GET `url` ("http://127.0.0.1:port/path" or "http://localhost..."). Gives up
// after timeout_ms, or as soon as `stop` (when given) reads true; a reply
// longer than max_bytes (headers included, at most kMaxReplyBytes) is refused
// as "reply too large" without reading further.
Reply get(const std::string& url, int timeout_ms, const std::atomic<bool>* stop, size_t max_bytes = kMaxReplyBytes);

struct Header {
    std::string name, value;
};

// Any method (upper-case letters only) with extra headers and a body; the
// same URL, deadline, stop and size rules as get. A header value with a
// control byte is refused ("bad header"), so no outside text adds a header.
Reply request(const std::string& method, const std::string& url, const std::vector<Header>& headers,
              const std::string& body, int timeout_ms, const std::atomic<bool>* stop,
              size_t max_bytes = kMaxReplyBytes);

}  // namespace tw::interim_http

namespace platform {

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
// Performs the request: "Accept: application/json", the bearer and the
// world id headers when given, a JSON body up to its first NUL. An HTTP
// error status is an ordinary result. In this build only plain http to a
// loopback host is reached; https and a custom authority are refused with
// a reason, before anything is sent. `stop` (when given) ends the call early.
platform::UpdateHttpResponse pocket_http_request(const PocketHttpRequest& r,
                                                 const std::atomic<bool>* stop = nullptr);

}  // namespace tw
