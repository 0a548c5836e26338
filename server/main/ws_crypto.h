#pragma once
// The two small routines the WebSocket handshake needs: SHA-1 (FIPS 180-4)
// and standard Base64 with padding (RFC 4648). No cryptographic library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

std::array<uint8_t, 20> sha1_digest(const uint8_t* data, size_t len);
std::string base64_encode(const uint8_t* data, size_t len);
// Decodes padded standard Base64; false (out untouched) on any other text.
bool base64_decode(std::string_view text, std::string& out);
// Sec-WebSocket-Accept for a client key: Base64 of SHA-1(key + the RFC's GUID).
std::string ws_accept_value(std::string_view key);

}  // namespace tw
