/*
 * Runs a small HTTP server on one background thread, which takes a client, handles it to the end
 * and closes it before accepting the next. Handling reads one request, records it, waits out the
 * configured delay and sends one canned answer. The waits for input are 20 ms poll slices, so the
 * thread soon sees the atomic flag that stop() sets before joining it. The request list is the
 * state shared with callers and is guarded by the mutex.
 */
#include "tools/llm_stand_in/llm_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tw::tools {

namespace {

constexpr size_t kLsRequestCap = 1 << 20;  // bytes read of one request at most
constexpr int kLsPollMs = 20;

std::string ls_escape(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Length of a complete request in `buf` (headers and Content-Length body), or 0.
size_t ls_complete_length(const std::string& buf) {
    const size_t sep = buf.find("\r\n\r\n");
    if (sep == std::string::npos) return 0;
    size_t body = 0;
    const size_t cl = buf.find("Content-Length: ");
    // The match is case-sensitive and counts only before the blank line, so the same text inside a
    // body is ignored. The name, colon and space take 16 characters. With the separator at 60 and
    // a length of 20, the request is complete at 60 + 4 + 20 = 84 bytes.
    if (cl != std::string::npos && cl < sep) body = std::strtoull(buf.c_str() + cl + 16, nullptr, 10);
    const size_t total = sep + 4 + body;
    return buf.size() >= total ? total : 0;
}

}  // namespace

std::string llm_stand_in_reply(const std::string& content, uint64_t total_tokens) {
    return "{\"id\":\"stand-in\",\"object\":\"chat.completion\",\"choices\":[{\"index\":0,\"message\":{\"role\":"
           "\"assistant\",\"content\":\"" +
           ls_escape(content) + "\"},\"finish_reason\":\"stop\"}],\"usage\":{\"total_tokens\":" +
           std::to_string(total_tokens) + "}}";
}

LlmStandIn::LlmStandIn(LlmStandInOptions options) : options_(std::move(options)) {
    if (options_.body.empty())
        options_.body = llm_stand_in_reply(
            "{\"goal\":\"hunt_nemesis\",\"ration_dust\":true,\"caution\":0.6,\"bark\":\"Your skull rolls tonight\"}", 42);
}

LlmStandIn::~LlmStandIn() { stop(); }

bool LlmStandIn::start(uint16_t port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    const int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    // getsockname overwrites `a` with the bound address, which is how the port the OS picked for
    // port 0 becomes known.
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    port_ = ntohs(a.sin_port);
    // Started last, because serve() uses listen_fd_ at once.
    thread_ = std::thread([this] { serve(); });
    return true;
}

// Joins before closing, so the thread never polls a closed descriptor. A repeated call, such as
// the destructor's after an explicit stop(), finds nothing to join or close.
void LlmStandIn::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
}

std::vector<std::string> LlmStandIn::requests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LlmStandIn::serve() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, kLsPollMs) <= 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        handle(fd);
        ::close(fd);
    }
}

void LlmStandIn::handle(int fd) {
    std::string buf;
    char piece[4096];
    size_t want = 0;
    while (!stopping_ && want == 0 && buf.size() < kLsRequestCap) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kLsPollMs) <= 0) continue;
        const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
        // A client that leaves or fails before its request is complete is neither recorded nor
        // answered.
        if (n <= 0) return;
        buf.append(piece, static_cast<size_t>(n));
        want = ls_complete_length(buf);
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Here `want` is still 0 if the cap or stop() ended the loop, and the partial bytes are
        // kept as they came. Recording before the delay lets requests() show a request whose
        // answer is still pending.
        requests_.push_back(want != 0 ? buf.substr(0, want) : buf);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.delay_ms);
    while (!stopping_ && (options_.silent || std::chrono::steady_clock::now() < until)) {
        // Leave when the client has gone.
        pollfd p{fd, POLLIN, 0};
        // A read of 0 bytes means the client closed its end; extra bytes it sends are read into
        // `piece` and dropped.
        if (::poll(&p, 1, kLsPollMs) > 0 && ::recv(fd, piece, sizeof piece, MSG_DONTWAIT) == 0) return;
    }
    if (stopping_) return;
    const std::string answer = "HTTP/1.1 " + std::to_string(options_.status) +
                               " Stand-in\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(options_.body.size()) + "\r\nConnection: close\r\n\r\n" + options_.body;
    size_t sent = 0;
    while (sent < answer.size()) {
        // send may take only part of the answer, hence the loop. MSG_NOSIGNAL makes a vanished
        // client an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace tw::tools
