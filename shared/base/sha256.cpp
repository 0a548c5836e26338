/*
 * Computes SHA-256 digests and builds keyed hashes, derived keys and URL-safe text on top of them.
 * Input runs through sha256_update, which feeds compress whole 64-byte blocks and parks any
 * remainder in the state; sha256_finish pads that remainder and writes out the eight chaining
 * words. hmac_sha256 runs two such states one after the other, and hkdf_sha256 chains hmac_sha256
 * calls. A state carries all progress, so pieces must be fed in message order, and a new message
 * needs a fresh state.
 */
#include "shared/base/sha256.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tw {

namespace {

constexpr uint32_t kK[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// n must lie in 1..31: a count of 0 would shift by 32, which is undefined for a 32-bit value. The
// callers here use 2 to 25.
uint32_t ror(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

// Folds exactly 64 bytes at p into h. All sums rely on unsigned wrap-around modulo 2^32.
void compress(uint32_t h[8], const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Big-endian load, byte by byte, so neither the host's byte order nor the alignment of p
        // matters: 61 62 63 80 becomes 0x61626380.
        w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) | (uint32_t(p[4 * i + 2]) << 8) |
               uint32_t(p[4 * i + 3]);
    }
    // Each new word needs those 2, 7, 15 and 16 places back, so the schedule must be filled in
    // ascending order.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = ror(w[i - 15], 7) ^ ror(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = ror(w[i - 2], 17) ^ ror(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = ror(e, 6) ^ ror(e, 11) ^ ror(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = hh + s1 + ch + kK[i] + w[i];
        const uint32_t s0 = ror(a, 2) ^ ror(a, 13) ^ ror(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + maj;
        // The order matters: each variable is overwritten only after its old value has moved on,
        // and e takes d + t1 before d receives c.
        hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    // Adding to the old values, instead of replacing them, chains this block to the ones before
    // it.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
}

// Inverse of kUrlAlphabet. Any other character, the padding sign '=' included, gives -1.
int url_value(char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '-') return 62;
    if (ch == '_') return 63;
    return -1;
}

}  // namespace

void sha256_update(Sha256State& s, const uint8_t* data, size_t len) {
    s.total_len += len;
    while (len > 0) {
        // Whole blocks are hashed straight from the caller's memory, but only while nothing is
        // buffered; otherwise these bytes would overtake the waiting ones.
        if (s.block_len == 0 && len >= 64) {
            compress(s.h, data);
            data += 64;
            len -= 64;
            continue;
        }
        // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 start the
        // next one. On return block_len is below 64.
        const size_t take = std::min(len, 64 - s.block_len);
        std::memcpy(s.block + s.block_len, data, take);
        s.block_len += take;
        data += take;
        len -= take;
        if (s.block_len == 64) {
            compress(s.h, s.block);
            s.block_len = 0;
        }
    }
}

// Changes the state: h ends as the digest and the padding has been absorbed, so the state cannot
// continue the same message.
Sha256Digest sha256_finish(Sha256State& s) {
    // Taken before the padding is fed, because sha256_update counts padding bytes in total_len
    // too.
    const uint64_t bits = s.total_len * 8u;
    uint8_t pad[72] = {0x80};
    // Chosen so that the 8 length bytes end a block: 3 waiting bytes take 53 of padding (3 + 53 +
    // 8 = 64), while 56 take 64 and spill into a second block (128). That second case is the
    // longest and fills all 72 bytes of pad.
    const size_t pad_len = (s.block_len < 56 ? 56 : 120) - s.block_len;
    for (int i = 0; i < 8; ++i) pad[pad_len + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    const uint64_t keep = s.total_len;
    sha256_update(s, pad, pad_len + 8);
    // Puts back the message's own length, without the padding.
    s.total_len = keep;
    Sha256Digest out{};
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<uint8_t>(s.h[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(s.h[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(s.h[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(s.h[i]);
    }
    return out;
}

Sha256Digest sha256_bytes(const uint8_t* data, size_t size) {
    Sha256State s;
    sha256_update(s, data, size);
    return sha256_finish(s);
}

Sha256Digest sha256(std::string_view text) {
    return sha256_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

Sha256Digest hmac_sha256(std::string_view key, std::string_view message) {
    uint8_t k[64] = {};
    // A key longer than one block is replaced by its 32-byte digest; shorter keys are filled up
    // with zeros to 64 bytes.
    if (key.size() > 64) {
        const Sha256Digest kd = sha256(key);
        std::memcpy(k, kd.data(), kd.size());
    } else if (!key.empty()) {
        std::memcpy(k, key.data(), key.size());
    }
    uint8_t ipad[64], opad[64];
    for (int i = 0; i < 64; ++i) {
        ipad[i] = static_cast<uint8_t>(k[i] ^ 0x36);
        opad[i] = static_cast<uint8_t>(k[i] ^ 0x5c);
    }
    Sha256State inner;
    sha256_update(inner, ipad, 64);
    sha256_update(inner, reinterpret_cast<const uint8_t*>(message.data()), message.size());
    // The inner digest covers ipad and the message; the outer hash then covers opad and that
    // digest.
    const Sha256Digest ih = sha256_finish(inner);
    Sha256State outer;
    sha256_update(outer, opad, 64);
    sha256_update(outer, ih.data(), ih.size());
    // The padded key is key material: do not leave it on the stack.
    volatile uint8_t* wipe = k;
    // Writes through a volatile pointer must be carried out, whereas plain stores to an array not
    // read again could be dropped.
    for (int i = 0; i < 64; ++i) wipe[i] = 0;
    return sha256_finish(outer);
}

std::string hkdf_sha256(std::string_view ikm, std::string_view salt, std::string_view info, size_t length) {
    constexpr size_t kHashBytes = 32;
    constexpr size_t kMaxBlocks = 255;
    // Note the argument order: the salt is the HMAC key and the input key material is the message.
    const Sha256Digest prk = hmac_sha256(salt, ikm);
    const std::string_view prk_view(reinterpret_cast<const char*>(prk.data()), prk.size());
    // The block counter appended below is a single byte starting at 1, which limits the output to
    // 255 blocks, or 8160 bytes.
    length = std::min(length, kMaxBlocks * kHashBytes);
    std::string out;
    std::string block;  // T(i - 1) || info || i
    Sha256Digest t{};
    // A length of 40 takes two rounds, appending 32 and then 8 bytes; a length of 0 takes none and
    // returns an empty string.
    for (size_t i = 1; out.size() < length; ++i) {
        block.assign(i == 1 ? "" : std::string(reinterpret_cast<const char*>(t.data()), t.size()));
        block.append(info);
        block.push_back(static_cast<char>(i));
        t = hmac_sha256(prk_view, block);
        out.append(reinterpret_cast<const char*>(t.data()), std::min(kHashBytes, length - out.size()));
    }
    return out;
}

bool constant_time_equal(const Sha256Digest& a, const Sha256Digest& b) {
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
    return diff == 0;
}

std::string base64url_encode(const uint8_t* data, size_t len) {
    std::string out;
    // Exact unpadded size: 1, 2 and 3 bytes need 2, 3 and 4 characters.
    out.reserve((len * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kUrlAlphabet[(v >> 18) & 63];
        out += kUrlAlphabet[(v >> 12) & 63];
        out += kUrlAlphabet[(v >> 6) & 63];
        out += kUrlAlphabet[v & 63];
    }
    // A single last byte fills two characters with 4 zero bits left over, and two bytes fill three
    // with 2 left over. The decoder insists on those zeros.
    if (len - i == 1) {
        const uint32_t v = uint32_t(data[i]) << 16;
        out += kUrlAlphabet[(v >> 18) & 63];
        out += kUrlAlphabet[(v >> 12) & 63];
    } else if (len - i == 2) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        out += kUrlAlphabet[(v >> 18) & 63];
        out += kUrlAlphabet[(v >> 12) & 63];
        out += kUrlAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::string base64url_encode(std::string_view bytes) {
    return base64url_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Decodes into a local string and moves it to out only after every check has passed.
bool base64url_decode(std::string_view text, std::string& out) {
    // One character beyond a group of four carries 6 bits, too few for a byte.
    if (text.empty() || text.size() % 4 == 1) return false;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (const char ch : text) {
        const int v = url_value(ch);
        if (v < 0) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // For "TQ" the values 19 and 16 make 1232 in 12 bits; the top 8 give 77 ('M') and the low
        // 4 remain as zero.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xFFu));
        }
        // Drops the bits already emitted, so acc holds at most 6 bits before the next shift and
        // cannot overflow.
        acc &= (1u << bits) - 1u;
    }
    if (acc != 0) return false;  // leftover bits past the last byte must be zero
    // Belt and braces: only the one canonical text of these bytes is accepted.
    if (base64url_encode(bytes) != text) return false;
    out = std::move(bytes);
    return true;
}

std::string to_hex(const Sha256Digest& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(64);
    for (const uint8_t b : d) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

std::string sha256_hex(const uint8_t* data, size_t size) { return to_hex(sha256_bytes(data, size)); }

}  // namespace tw
