#pragma once
// Message framing of the game protocol: the seven-byte header, the message
// kinds, and the little-endian writer and reader every codec is built from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shared/base/utf8_text.h"

namespace tw {

struct ReraTuning;
struct AnatomyProfile;
struct ProcgenDesc;

constexpr uint32_t kProtocolMagic = 0x54574331u;  // "TWC1"; on the wire 31 43 57 54
constexpr uint16_t kProtocolVersion = 34;  // 34: a building's burning parts and fire heat
constexpr size_t kMsgHeaderSize = 7;

enum class MsgType : uint8_t {
    Welcome = 1,
    ClientInput = 2,
    WorldSnapshot = 3,
    CombatEvent = 4,
    AdminTuning = 5,
    ClientHello = 6,
    Ping = 7,
    Pong = 8,
    RtcSignal = 9,
    LootNotice = 10,
    PinSeaChart = 11,
    EquipAction = 12,
    EmoteBark = 13,
    HireMercenary = 14,
    RaidFortressAction = 15,
    PersonalIslandAction = 16,
    PersonalIslandArrivalReceipt = 17,
    VoiceFrame = 18,
    EmoteWheel = 19,
    CrewAction = 20,
    ShantyAction = 21,
    ChatSend = 22,
    ChatRelay = 23,
    PlayerReport = 24,
    IslandRtsCommand = 25,
    QuestAction = 26,
    QuestSync = 27,
    LootAction = 28,
    LootRollSync = 29,
    TradeAction = 30,
    TradeSync = 31,
    SeaRegistrarAction = 32,
    SeaRegistrarState = 33,
};

// True when at least 7 bytes with the magic arrived; stores kind and version
// (the version unchecked). Otherwise both outputs stay as they were.
bool peek_msg_header(const uint8_t* data, size_t len, MsgType& kind, uint16_t& version);
// As above, but true only for this version; another version still stores kind.
bool peek_msg_type(const uint8_t* data, size_t len, MsgType& kind);

// Appends little-endian fields to a growable byte vector. Never fails.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(size_t reserve_bytes) { buf_.resize(reserve_bytes); }

    void header(MsgType kind) {
        u32(kProtocolMagic);
        u16(kProtocolVersion);
        u8(static_cast<uint8_t>(kind));
    }
    void u8(uint8_t v) { *room(1) = v; }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(uint16_t v) {
        uint8_t* p = room(2);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void u32(uint32_t v) {
        uint8_t* p = room(4);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void u64(uint64_t v) {
        uint8_t* p = room(8);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // The IEEE-754 bit pattern as stored; NaN and infinities pass unchanged.
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // One length byte, then at most max bytes of s, cut silently at a UTF-8
    // character boundary so that a multi-byte character is never split.
    void str(const std::string& s, size_t max) {
        const size_t n = utf8_prefix_bytes(s, max);
        u8(static_cast<uint8_t>(n));
        bytes(s.data(), n);
    }
    // A u16 length, then at most max bytes of s, cut as str cuts.
    void long_str(const std::string& s, size_t max) {
        const size_t n = utf8_prefix_bytes(s, max);
        u16(static_cast<uint16_t>(n));
        bytes(s.data(), n);
    }
    // A NUL-terminated array of cap bytes: the bytes before the first NUL,
    // at most cap - 1, behind one length byte.
    void fixed_cstr(const char* chars, size_t cap) {
        size_t n = 0;
        const size_t limit = cap > 0 ? cap - 1 : 0;
        while (n < limit && chars[n] != '\0') ++n;
        u8(static_cast<uint8_t>(n));
        bytes(chars, n);
    }
    void bytes(const void* src, size_t n) {
        if (n == 0) return;
        std::memcpy(room(n), src, n);
    }
    void tuning(const ReraTuning& t);
    void anatomy(const AnatomyProfile& a);
    void procgen(const ProcgenDesc& d);

    size_t size() const { return pos_; }
    // Hands the encoded message over; the writer is empty afterwards.
    std::vector<uint8_t> take() {
        buf_.resize(pos_);
        pos_ = 0;
        return std::move(buf_);
    }

private:
    uint8_t* room(size_t n) {
        if (buf_.size() - pos_ < n) {
            size_t want = buf_.size() * 2;
            if (want < pos_ + n) want = pos_ + n;
            if (want < 64) want = 64;
            buf_.resize(want);
        }
        uint8_t* p = buf_.data() + pos_;
        pos_ += n;
        return p;
    }

    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
};

// Cursor over a received message (header included). A short read yields 0,
// clears ok for good and leaves pos where it was; reading may go on. A text
// or list above its maximum also sets `refused`, which decoders treat as an
// immediate refusal.
struct ByteReader {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
    bool ok = true;
    bool refused = false;

    ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    uint64_t remaining() const { return pos <= size ? size - pos : 0; }
    bool has(uint64_t n) const { return remaining() >= n; }

    // Reads the header; true only for the magic, this version and this kind.
    bool header(MsgType kind) {
        const uint32_t magic = u32();
        const uint16_t version = u16();
        const uint8_t k = u8();
        return ok && magic == kProtocolMagic && version == kProtocolVersion &&
               k == static_cast<uint8_t>(kind);
    }

    uint8_t u8() {
        if (!has(1)) { ok = false; return 0; }
        return data[pos++];
    }
    uint16_t u16() {
        if (!has(2)) { ok = false; return 0; }
        const uint8_t* p = data + pos;
        pos += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t u32() {
        if (!has(4)) { ok = false; return 0; }
        const uint8_t* p = data + pos;
        pos += 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    uint64_t u64() {
        if (!has(8)) { ok = false; return 0; }
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
        pos += 8;
        return v;
    }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        if (!has(4)) { ok = false; return 0.0f; }
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Length byte n, then n bytes; refused above max.
    std::string str(size_t max) { return text(u8_len_checked(), max); }
    std::string long_str(size_t max) {
        if (!has(2)) { ok = false; return {}; }
        return text(u16(), max);
    }
    // Fixed character field of cap bytes: copies at most cap - 1 bytes,
    // zero-fills the rest, and skips the whole sent length.
    void fixed(char* out, size_t cap) {
        std::memset(out, 0, cap);
        if (!has(1)) { ok = false; return; }
        const uint8_t n = u8();
        if (!has(n)) { ok = false; return; }
        const size_t keep = cap == 0 ? 0 : (n < cap - 1 ? n : cap - 1);
        std::memcpy(out, data + pos, keep);
        pos += n;
    }
    // Copies n raw bytes; false (and ok cleared) when they are not all there.
    bool bytes(void* out, size_t n) {
        if (n == 0) return true;  // out may be null for an empty destination
        if (!has(n)) { ok = false; return false; }
        std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    ReraTuning tuning();
    AnatomyProfile anatomy();
    ProcgenDesc procgen();

private:
    int u8_len_checked() {
        if (!has(1)) { ok = false; return -1; }
        return u8();
    }
    std::string text(int n, size_t max) {
        if (n < 0) return {};
        if (static_cast<size_t>(n) > max) { ok = false; refused = true; return {}; }
        if (!has(static_cast<uint64_t>(n))) { ok = false; return {}; }
        std::string s(reinterpret_cast<const char*>(data + pos), static_cast<size_t>(n));
        pos += static_cast<uint64_t>(n);
        return s;
    }
};

}  // namespace tw
