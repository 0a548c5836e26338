// Talks to the client's agent endpoint over loopback HTTP for the window
// tests that drive the real program: one POST per call, the tool answers
// read as text (the state travels as an escaped JSON string inside them).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tw::test {

// One HTTP POST to the endpoint; the whole answer, or empty when nothing answered.
inline std::string agent_post(uint16_t port, const std::string& body, const std::string& host) {
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{60, 0};  // a held answer waits its frames, slow under the sanitizer
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    std::string got;
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string req = "POST /mcp HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n" +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(c, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[8192];
        for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
    }
    ::close(c);
    return got;
}

inline std::string agent_call_tool(uint16_t port, const std::string& tool, const std::string& args) {
    return agent_post(port,
                      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
                          R"(","arguments":)" + args + "}}",
                      "127.0.0.1:" + std::to_string(port));
}

// A number after `key` in the (escaped) state text of a tool answer, from `from` on.
inline double agent_figure(const std::string& text, const std::string& key, size_t from = 0) {
    const size_t at = text.find(key, from);
    if (at == std::string::npos) return NAN;
    size_t i = at + key.size();
    while (i < text.size() && (text[i] == '"' || text[i] == '\\' || text[i] == ':')) ++i;
    return std::atof(text.c_str() + i);
}

struct AgentSelfPos {
    bool valid = false;  // welcomed, with a warrior
    double x = 0, y = 0, z = 0;
};

// The own warrior's world position in a state answer.
inline AgentSelfPos agent_self_of(const std::string& answer) {
    AgentSelfPos p;
    const std::string key = "world_pos\\\":[";
    const size_t at = answer.find(key);
    if (at == std::string::npos) return p;
    const char* c = answer.c_str() + at + key.size();
    char* end = nullptr;
    p.x = std::strtod(c, &end);
    p.y = std::strtod(end + 1, &end);
    p.z = std::strtod(end + 1, &end);
    p.valid = answer.find("\\\"welcomed\\\":true") != std::string::npos &&
              answer.find("\\\"entity_id\\\":0,") == std::string::npos;
    return p;
}

// The body of an HTTP answer.
inline std::string agent_body(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

}  // namespace tw::test
