/*
 * Computes SHA-1 digests and converts bytes to and from Base64, which together give the accept
 * value of a WebSocket handshake. ws_accept_value runs the digest over the key and a fixed GUID,
 * then encodes the 20 bytes. The functions keep no state between calls.
 */
#include "server/main/ws_crypto.h"

#include <cstring>

namespace tw {

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kWsGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// n must lie within 1 to 31, since a shift by 32 bits would be undefined.
uint32_t rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Folds one 64-byte block into h; the blocks of a message must come in order, as each starts from
// the state the last one left.
void sha1_block(uint32_t h[5], const uint8_t* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // SHA-1 reads its words big-endian, so they are put together byte by byte whatever the
        // host's own order.
        w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) | (uint32_t(p[4 * i + 2]) << 8) |
               uint32_t(p[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999u; }
        else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1u; }
        else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDCu; }
        else { f = b ^ c ^ d; k = 0xCA62C1D6u; }
        const uint32_t t = rol(a, 5) + f + e + k + w[i];
        e = d; d = c; c = rol(b, 30); b = a; a = t;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
}
}  // namespace

std::array<uint8_t, 20> sha1_digest(const uint8_t* data, size_t len) {
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    size_t full = len / 64;
    for (size_t i = 0; i < full; ++i) sha1_block(h, data + 64 * i);
    uint8_t tail[128] = {};
    const size_t rest = len - full * 64;
    if (rest) std::memcpy(tail, data + full * 64, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte length must fit behind the rest: 55 leftover bytes still make
    // one block, 56 need two.
    const size_t tail_len = rest + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(len) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_len - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    sha1_block(h, tail);
    if (tail_len == 128) sha1_block(h, tail + 64);
    std::array<uint8_t, 20> out{};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<uint8_t>(h[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(h[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(h[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(h[i]);
    }
    return out;
}

std::string base64_encode(const uint8_t* data, size_t len) {
    std::string out;
    // Each started group of three bytes gives four characters, so a 20-byte digest takes 28.
    out.reserve((len + 2) / 3 * 4);
    for (size_t i = 0; i < len; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < len ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < len ? data[i + 2] : 0;
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out.push_back(kB64[(v >> 18) & 63]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(i + 1 < len ? kB64[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < len ? kB64[v & 63] : '=');
    }
    return out;
}

bool base64_decode(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    std::string res;
    res.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char ch = text[i + k];
            // strchr would also find the terminator of kB64, so a zero byte is ruled out first.
            const char* at = ch ? std::strchr(kB64, ch) : nullptr;
            // Padding may fill only the last two places of the last group. The shift keeps the
            // group at 24 bits: "QQ==" gives 65 in the top byte, the letter A.
            if (ch == '=' && i + 4 == text.size() && k >= 2) { ++pad; v <<= 6; continue; }
            if (!at || pad) return false;
            v = (v << 6) | static_cast<uint32_t>(at - kB64);
        }
        res.push_back(static_cast<char>(v >> 16));
        if (pad < 2) res.push_back(static_cast<char>(v >> 8));
        if (pad < 1) res.push_back(static_cast<char>(v));
    }
    out = std::move(res);
    return true;
}

std::string ws_accept_value(std::string_view key) {
    std::string joined(key);
    joined += kWsGuid;
    const auto d = sha1_digest(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
    return base64_encode(d.data(), d.size());
}

}  // namespace tw
