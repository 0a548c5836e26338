// A minimal HTTP GET for the client's background workers until the client's
// HTTPS request service exists: plain HTTP to a loopback host only (an https
// or non-loopback URL is refused), a deadline for the whole exchange, a cap
// on the reply, and a stop flag checked every few milliseconds so that a
// worker asked to stop returns promptly.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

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

}  // namespace tw::interim_http
