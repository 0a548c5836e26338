/*
 * Reads the kind and version from the front of a raw message without decoding the rest.
 */
#include "shared/protocol/wire.h"

namespace tw {

namespace {
bool read_header(const uint8_t* data, size_t len, uint8_t& kind, uint16_t& version) {
    if (data == nullptr || len < kMsgHeaderSize) return false;
    // Little-endian; widened before shifting, because a top byte of 0x80 or more would overflow a
    // signed int.
    const uint32_t magic = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                           (static_cast<uint32_t>(data[2]) << 16) |
                           (static_cast<uint32_t>(data[3]) << 24);
    if (magic != kProtocolMagic) return false;
    version = static_cast<uint16_t>(data[4] | (data[5] << 8));
    kind = data[6];
    return true;
}
}  // namespace

// Accepts any version, leaving that judgement to the caller.
bool peek_msg_header(const uint8_t* data, size_t len, MsgType& kind, uint16_t& version) {
    uint8_t k = 0;
    uint16_t v = 0;
    if (!read_header(data, len, k, v)) return false;
    kind = static_cast<MsgType>(k);
    version = v;
    return true;
}

// Kind is set even when a version mismatch makes the result false.
bool peek_msg_type(const uint8_t* data, size_t len, MsgType& kind) {
    uint8_t k = 0;
    uint16_t v = 0;
    if (!read_header(data, len, k, v)) return false;
    kind = static_cast<MsgType>(k);
    return v == kProtocolVersion;
}

}  // namespace tw
