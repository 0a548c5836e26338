#pragma once
// The loopback chat-completions exchange the NPC planners use: endpoint
// parsing (loopback hosts only), the small JSON helpers (no JSON library:
// each finds the first occurrence of the quoted key anywhere in the text) and
// one bounded, timed request.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::agent {

struct HttpEndpoint {
    std::string host_header;   // "localhost", "127.0.0.1", "[::1]" ...
    std::string connect_host;  // without brackets
    std::string port;          // "80" when none was given
    std::string path;          // "/v1/chat/completions" when none was given
};

// http:// only; the host must be localhost, 127.0.0.1 or [::1].
bool parse_http_endpoint(std::string_view url, HttpEndpoint& out);
// Tab, line feed, carriage return, quote and backslash escaped; other
// printable ASCII copied; every other byte dropped.
std::string json_esc(std::string_view text);
bool extract_json_string(std::string_view text, std::string_view key, std::string& out);
std::string unescape_json_content(std::string_view text);
bool extract_json_bool(std::string_view text, std::string_view key, bool& out);
bool extract_json_number(std::string_view text, std::string_view key, double& out);

// "POST path HTTP/1.1" with the host, JSON type, bearer key, length and close headers.
std::string build_chat_request(const HttpEndpoint& ep, std::string_view key, std::string_view body);

enum class ExchangeResult : uint8_t { Answered, NoConnection, SendFailed };

// Connects to the first loopback address of the endpoint, sends the request
// and reads the answer until the peer closes, `max_bytes` or more have
// arrived, or `timeout_ms` has passed since the connection was made. No
// broken-pipe signal is raised.
ExchangeResult loopback_exchange(const HttpEndpoint& ep, const std::string& request, int32_t timeout_ms,
                                 size_t max_bytes, std::string& answer);

}  // namespace tw::agent
