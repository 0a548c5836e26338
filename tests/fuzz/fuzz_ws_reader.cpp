// Fuzz target: the WebSocket port's readers on hostile bytes. The first byte
// picks the origin check and how the rest is cut into reads; the bytes then
// go through the header scan and request classifier, and what follows the
// header block through the frame reader, one cut at a time, as a connection
// would receive them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/main/ws_reader.h"

namespace {

constexpr size_t kHeaderMax = 8192;
constexpr size_t kFrameCap = 65536;
constexpr size_t kFramesPerRead = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const size_t cut = 1 + (mode >> 2);  // bytes per simulated read: 1..64
    size_t at = 0;
    size_t block_len = 0;
    const tw::HttpHeadScan scan = tw::find_http_head(data, size, kHeaderMax, block_len);
    if (scan == tw::HttpHeadScan::Complete) {
        const std::string block(reinterpret_cast<const char*>(data), block_len);
        const std::vector<std::string> allowed = {"https://play.example"};
        const tw::WsRequest r = tw::classify_ws_request(block, (mode & 1) != 0, allowed);
        if (r.kind == tw::WsRequest::Kind::Upgrade && r.key.empty()) __builtin_trap();
        at = block_len + 2;
    } else if ((mode & 2) == 0) {
        return 0;
    }
    // Frames, as they would arrive: a buffer that grows by `cut` bytes a read
    // and loses what the reader consumed.
    tw::WsFrameReader reader;
    std::vector<tw::WsInbound> out;
    std::vector<uint8_t> buf;
    while (at < size || !buf.empty()) {
        const size_t n = std::min(cut, size - at);
        buf.insert(buf.end(), data + at, data + at + n);
        at += n;
        out.clear();
        const tw::WsReadOutcome o = tw::read_ws_frames(reader, buf.data(), buf.size(), kFramesPerRead, kFrameCap, out);
        if (o.consumed > buf.size()) __builtin_trap();
        for (const tw::WsInbound& in : out) {
            if (in.payload.size() > kFrameCap) __builtin_trap();
            if (in.opcode == tw::kWsOpClose) (void)tw::ws_close_reply_code(in.payload);
        }
        if (reader.message.size() > kFrameCap) __builtin_trap();
        if (o.close_code != 0) break;
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(o.consumed));
        if (n == 0 && o.consumed == 0) break;  // only part of a frame is left
    }
    return 0;
}
