#pragma once
// A stand-in for a chat-completions service, on 127.0.0.1 only, for the NPC
// planner tests and for trying the planners by hand. It records every request
// it reads and answers each with a configured status and body, after an
// optional delay; a silent stand-in reads and never answers.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw::tools {

struct LlmStandInOptions {
    int status = 200;
    std::string body;     // empty: a chat reply of llm_stand_in_reply(default plan, 42)
    int delay_ms = 0;     // before the answer
    bool silent = false;  // never answer; the connection stays open until the client leaves or stop()
};

// A chat-completions body whose first choice's content is `content` (escaped).
std::string llm_stand_in_reply(const std::string& content, uint64_t total_tokens);

class LlmStandIn {
public:
    explicit LlmStandIn(LlmStandInOptions options = {});
    ~LlmStandIn();
    LlmStandIn(const LlmStandIn&) = delete;
    LlmStandIn& operator=(const LlmStandIn&) = delete;

    // Binds 127.0.0.1 at `port` (0: the OS picks) and starts serving.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return port_; }
    std::vector<std::string> requests() const;

private:
    void serve();
    void handle(int fd);

    LlmStandInOptions options_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace tw::tools
