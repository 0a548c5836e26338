// A tiny HTTP/1.0 server on 127.0.0.1 at a port the OS picks, for tests of
// client code that calls a backend: it reads each request (headers and a
// Content-Length body), records it, and answers with what the test's
// handler returns, then closes the connection. One request at a time.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace tw::test {

// serve() fills this from the raw bytes: head stops before the blank line, so its last header has
// no trailing line break, and body holds whatever followed the blank line.
struct HttpStandInRequest {
    std::string method, path, head, body;  // head: the request line and headers
    // The value of a header (name as the client wrote it), or empty.
    std::string header(const std::string& name) const {
        // The leading line break pins the match to the start of a header line, so the request line
        // or the tail of a longer header name can't match. Letter case must agree.
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        if (at == std::string::npos) return {};
        const size_t from = at + key.size();
        // For the last header the search finds no line break; the huge length that results is cut
        // by substr to the end of head.
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

// A handler that returns {} answers 200 with an empty body. The content type is sent as JSON
// whatever the body holds.
struct HttpStandInReply {
    int status = 200;
    std::string body;
};

// One worker thread accepts a connection, reads it, records the request, calls the handler and
// replies before it takes the next. The handler therefore runs on that thread, and state it shares
// with the test needs its own locking.
class HttpStandIn {
public:
    using Handler = std::function<HttpStandInReply(const HttpStandInRequest&)>;
    explicit HttpStandIn(Handler h) : handler_(std::move(h)) {
        // Started in the body, once every member is built, because run() uses the listener and the
        // handler at once.
        worker_ = std::thread([this] { run(); });
    }
    ~HttpStandIn() {
        stop_.store(true);
        // Joining here keeps the members alive until the worker is done. An idle worker notices
        // the flag within about 10 ms, but one inside serve() finishes that request first.
        worker_.join();
    }
    HttpStandIn(const HttpStandIn&) = delete;
    HttpStandIn& operator=(const HttpStandIn&) = delete;

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(listener_.port); }
    std::vector<HttpStandInRequest> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy made under the lock, so the caller can walk it while new requests arrive.
        return seen_;
    }
    size_t count(const std::string& path_prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        // rfind from position 0 tests for a prefix; an empty prefix counts every request.
        for (const HttpStandInRequest& r : seen_) n += r.path.rfind(path_prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    void run() {
        while (!stop_.load()) {
            pollfd p{listener_.fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const int c = ::accept(listener_.fd, nullptr, nullptr);
            if (c < 0) continue;
            serve(c);
            ::close(c);
        }
    }
    void serve(int c) {
        std::string in;
        char buf[4096];
        size_t want = std::string::npos, head_end = std::string::npos;
        // Bounds the wait on a client that stalls before its request is complete.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t got = ::recv(c, buf, sizeof buf, 0);
            if (got <= 0) break;
            in.append(buf, static_cast<size_t>(got));
            if (head_end == std::string::npos && (head_end = in.find("\r\n\r\n")) != std::string::npos) {
                const size_t cl = in.find("Content-Length: ");
                // The length counts only if it stands before the blank line, so the same text in a
                // body is ignored. Without it, no body is awaited.
                want = cl != std::string::npos && cl < head_end ? std::strtoul(in.c_str() + cl + 16, nullptr, 10) : 0;
            }
            // "GET /a HTTP/1.0" and its blank line give head_end 15 and size 19, so 19 - 15 - 4 =
            // 0 body bytes meet a want of 0.
            if (head_end != std::string::npos && in.size() - head_end - 4 >= want) break;
        }
        if (head_end == std::string::npos) return;
        HttpStandInRequest r;
        r.head = in.substr(0, head_end);
        r.body = in.substr(head_end + 4);
        const size_t sp1 = r.head.find(' '), sp2 = r.head.find(' ', sp1 + 1);
        r.method = r.head.substr(0, sp1);
        r.path = r.head.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the handler runs, so a client holding its reply finds the request
            // already listed. The lock is released first, which lets the handler call count() or
            // requests() without deadlock.
            seen_.push_back(r);
        }
        const HttpStandInReply reply = handler_(r);
        // No length is sent: the close in run() marks the end of the body.
        const std::string out = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Type: application/json\r\n\r\n" +
                                reply.body;
        size_t sent = 0;
        while (sent < out.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // program.
            const ssize_t w = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) break;
            sent += static_cast<size_t>(w);
        }
    }

    LoopbackListener listener_;
    Handler handler_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<HttpStandInRequest> seen_;
    std::thread worker_;
};

}  // namespace tw::test
