#pragma once
// SHA-256 (FIPS 180-4), HMAC-SHA-256 (RFC 2104) and unpadded base64url
// (RFC 4648 section 5): what signed tickets and derived keys need. Our own
// small routines; no cryptographic library is linked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

using Sha256Digest = std::array<uint8_t, 32>;

// Incremental hashing, for messages that arrive in pieces.
struct Sha256State {
    uint32_t h[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                     0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    uint8_t block[64] = {};
    size_t block_len = 0;    // bytes waiting in `block`
    uint64_t total_len = 0;  // bytes fed so far
};
void sha256_update(Sha256State& s, const uint8_t* data, size_t len);
Sha256Digest sha256_finish(Sha256State& s);

Sha256Digest sha256(std::string_view text);
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);
// HKDF with SHA-256 (RFC 5869): extract with `salt`, expand with `info` to
// `length` bytes (at most 255 x 32; longer asks are cut to that).
std::string hkdf_sha256(std::string_view ikm, std::string_view salt, std::string_view info, size_t length);

// Combines every byte difference before answering, so the time taken does not
// say where the first difference lies.
bool constant_time_equal(const Sha256Digest& a, const Sha256Digest& b);

std::string base64url_encode(const uint8_t* data, size_t len);
std::string base64url_encode(std::string_view bytes);
// Only the canonical unpadded encoding of a byte string is accepted: empty
// text, a length of 1 modulo 4, padding, characters outside the URL alphabet
// and non-zero leftover bits all refuse (false, out untouched).
bool base64url_decode(std::string_view text, std::string& out);

// Lower-case hex of a digest.
std::string to_hex(const Sha256Digest& d);

// The length of a digest written as hexadecimal.
inline constexpr size_t kSha256HexChars = 64;

// The digest of `size` bytes (0 allowed: the empty message) and its 64
// lowercase hexadecimal characters; what the cached-asset checks compare.
Sha256Digest sha256_bytes(const uint8_t* data, size_t size);
std::string sha256_hex(const uint8_t* data, size_t size);

}  // namespace tw
