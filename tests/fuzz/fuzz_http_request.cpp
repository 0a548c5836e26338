// Fuzz target: the server's reader of plain HTTP requests on its WebSocket
// port, through to the answer: the header scan, the request classifier and
// the router of the read-only documents. The first byte picks the peer
// (direct loopback or not) and whether a metrics token is set. Every answer
// is one well-formed status line and header block: nothing from the request
// reaches the headers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/main/server_telemetry.h"
#include "server/main/telemetry_endpoints.h"
#include "server/main/ws_crypto.h"
#include "server/main/ws_reader.h"
#include "server/main/ws_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    size_t block_len = 0;
    if (tw::find_http_head(data, size, tw::kWsHeaderMaxBytes, block_len) != tw::HttpHeadScan::Complete) return 0;
    if (block_len + 2 > size || block_len > tw::kWsHeaderMaxBytes) __builtin_trap();
    const std::string block(reinterpret_cast<const char*>(data), block_len);
    const std::vector<std::string> allowed = {"https://play.example"};
    const tw::WsRequest req = tw::classify_ws_request(block, (mode & 4) != 0, allowed);
    if (req.kind == tw::WsRequest::Kind::Upgrade) {
        if (tw::ws_accept_value(req.key).size() != 28) __builtin_trap();
        return 0;
    }
    if (req.kind == tw::WsRequest::Kind::Refuse) {
        if (req.refuse_status != 400 && req.refuse_status != 403) __builtin_trap();
        return 0;
    }
    tw::MetricsAccess access;
    if ((mode & 1) != 0) access.token = "fuzz-metrics-token";
    access.allow_loopback = (mode & 8) != 0;
    int snapshots = 0;
    const tw::WsHttpResponse r = tw::metrics_http_handler(
        req.method, req.path, req.authorization, (mode & 2) != 0 && !req.proxied, access,
        [&snapshots] {
            ++snapshots;
            return tw::telemetry::ServerTelemetrySnapshot{};
        },
        1);
    if (snapshots > 1 || r.status < 100 || r.status > 599) __builtin_trap();
    const std::string text = tw::ws_http_response_text(r, req.method == "HEAD");
    const size_t head_end = text.find("\r\n\r\n");
    if (head_end == std::string::npos) __builtin_trap();
    // Header lines end in CR LF only: no bare CR or LF inside the block.
    for (size_t i = 0; i < head_end; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) __builtin_trap();
        if (text[i] == '\r' && text[i + 1] != '\n') __builtin_trap();
    }
    return 0;
}
