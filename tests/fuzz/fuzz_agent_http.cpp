// Fuzz target: the agent endpoint's readers: the HTTP request reader, fed
// the way a connection fills its buffer (a cut at a time, so every prefix
// is read first), and the JSON-RPC reader of a whole request's body. The
// first two bytes pick the port and the cut. Calls that act on the game
// are only read (their method, id, tool name and arguments), never run;
// every other call's answer must be one sound JSON object, whatever id or
// method the request carried.
// fuzz-links: tw_client_qa
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/qa/agent_json.h"
#include "client/main/client_app.h"
#include "client/qa/agent_endpoint.h"
#include "shared/base/json_reader.h"

namespace {

void read_rpc(std::string_view body) {
    using namespace tw::qa;
    std::string method;
    (void)extract_json_string(body, "method", method);
    if (method == "tools/call") {
        const std::string params = extract_json_raw_value(body, "params");
        std::string name;
        (void)extract_json_string(params, "name", name);
        const std::string args = extract_json_raw_value(params, "arguments");
        float f = 0.0f;
        bool b = false;
        std::string s;
        (void)extract_json_number(args, "steps", f);
        (void)extract_json_bool(args, "grant_starter_pet", b);
        (void)extract_json_string(args, "path", s);
        (void)json_quote(s);
        return;
    }
    const RpcOutcome o = handle_rpc_call(tw::g_app, body);
    if (o.body.empty()) return;
    tw::json::Value answer;
    std::string why;
    if (!tw::json::parse(o.body, answer, why) || answer.kind != tw::json::Value::Kind::Object) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint16_t port = static_cast<uint16_t>(data[0] % 2 == 0 ? 8765 : 1 + data[0]);
    const size_t cut = 1 + data[1] * 16;
    const std::string_view in(reinterpret_cast<const char*>(data + 2), size - 2);
    if (in.size() > tw::qa::kMaxRequestBytes) return 0;
    std::string buffer;
    for (size_t at = 0; at < in.size();) {
        const size_t n = cut < in.size() - at ? cut : in.size() - at;
        buffer.append(in.substr(at, n));
        at += n;
        tw::qa::HttpRequest req;
        const tw::qa::HttpParse p = tw::qa::parse_http_request(buffer, port, req);
        if (p == tw::qa::HttpParse::NeedMore) continue;
        if (p == tw::qa::HttpParse::Ready) {
            if (req.body.size() > buffer.size()) __builtin_trap();
            if (!req.options && !req.get) read_rpc(req.body);
        }
        break;
    }
    return 0;
}
