#pragma once
// The two directions of the mesh codecs behind one shape: each record's field
// list is written once, as a template over an IO that either appends the
// fields (MeshOut) or reads them back with the wire's rules (MeshIn).
// Internal to the mesh codecs.
#include <cstring>
#include <string>
#include <vector>

#include "server/mesh/mesh_wire.h"

namespace tw::mesh_wire::detail {

// Appends little-endian fields. Never fails.
class MeshOut {
public:
    static constexpr bool kReading = false;
    explicit MeshOut(ByteWriter& w) : w_(w) {}
    bool ok() const { return true; }

    void header(MeshPacketKind kind) {
        w_.bytes(kMeshMagic, sizeof(kMeshMagic));
        w_.u16(kMeshWireVersion);
        w_.u8(static_cast<uint8_t>(kind));
    }
    void u8(uint8_t v) { w_.u8(v); }
    template <class E> void enum8(E v) { w_.u8(static_cast<uint8_t>(v)); }
    void boolean(bool v) { w_.u8(v ? 1 : 0); }
    void u16(uint16_t v) { w_.u16(v); }
    void u32(uint32_t v) { w_.u32(v); }
    void u64(uint64_t v) { w_.u64(v); }
    void f32(float v) { w_.f32(v); }
    void vec3(const Vec3& v) { f32(v.x); f32(v.y); f32(v.z); }
    void pos(const WorldPosMm10& p) { write_world_pos_mm10(w_, p); }
    void bytes(const uint8_t* p, size_t n) { w_.bytes(p, n); }
    void str(const std::string& s) { w_.long_str(s, kMeshMaxString); }
    // A text behind a u16 length, with its own cap (never cut: the writer's
    // caller keeps it within the cap, the reader refuses beyond it).
    void text(const std::string& s, size_t) {
        w_.u16(static_cast<uint16_t>(s.size()));
        w_.bytes(s.data(), s.size());
    }
    void cstr(const char* text, size_t capacity) { w_cstr(w_, text, capacity); }
    void item(const InventoryItem& it) { write_loot_inv_item(w_, it); }
    void combatant(const CombatantState& c) { w_combatant(w_, c); }
    void ship(const ShipState& s) { w_ship(w_, s); }
    // A u16 count (cut to max), then the first elements.
    template <class T, class F> void list(const std::vector<T>& v, size_t max, F&& each) {
        const size_t n = v.size() < max ? v.size() : max;
        w_.u16(static_cast<uint16_t>(n));
        for (size_t i = 0; i < n; ++i) each(*this, v[i]);
    }
    // A whole game message behind its length (u32 when wide); never cut.
    template <class M, class Enc, class Dec> void embedded(const M& m, bool wide, size_t, Enc enc, Dec) {
        const std::vector<uint8_t> b = enc(m);
        if (wide) w_.u32(static_cast<uint32_t>(b.size()));
        else w_.u16(static_cast<uint16_t>(b.size()));
        w_.bytes(b.data(), b.size());
    }
    // Raw bytes behind a u16 length, cut to max.
    void blob(const std::vector<uint8_t>& b, size_t max) {
        const size_t n = b.size() < max ? b.size() : max;
        w_.u16(static_cast<uint16_t>(n));
        w_.bytes(b.data(), n);
    }

private:
    ByteWriter& w_;
};

// Reads fields with the wire's rules; the first field that runs past the end
// (or breaks a cap) clears ok for good and every later read is a no-op.
class MeshIn {
public:
    static constexpr bool kReading = true;
    MeshIn(const uint8_t* data, size_t len, size_t& pos) : d_(data), n_(len), pos_(pos) {}
    bool ok() const { return ok_; }
    bool fail() { ok_ = false; return false; }
    size_t remaining() const { return pos_ <= n_ ? n_ - pos_ : 0; }
    bool room(size_t k) { return ok_ && (remaining() >= k || fail()); }

    void header(MeshPacketKind kind) {
        if (!room(kMeshHeaderBytes)) return;
        const uint8_t* p = d_ + pos_;
        if (std::memcmp(p, kMeshMagic, 4) != 0 || (p[4] | (p[5] << 8)) != kMeshWireVersion ||
            p[6] != static_cast<uint8_t>(kind)) {
            fail();
            return;
        }
        pos_ += kMeshHeaderBytes;
    }
    void u8(uint8_t& v) { if (room(1)) v = d_[pos_++]; }
    template <class E> void enum8(E& v) { uint8_t b = 0; u8(b); if (ok_) v = static_cast<E>(b); }
    void boolean(bool& v) { uint8_t b = 0; u8(b); if (ok_) v = b != 0; }
    void u16(uint16_t& v) { uint64_t x = 0; if (le(2, x)) v = static_cast<uint16_t>(x); }
    void u32(uint32_t& v) { uint64_t x = 0; if (le(4, x)) v = static_cast<uint32_t>(x); }
    void u64(uint64_t& v) { uint64_t x = 0; if (le(8, x)) v = x; }
    // Infinity and NaN (all exponent bits set) read as 0.
    void f32(float& v) {
        uint32_t bits = 0;
        u32(bits);
        if (!ok_) return;
        if ((bits & 0x7F800000u) == 0x7F800000u) bits = 0;
        std::memcpy(&v, &bits, 4);
    }
    void vec3(Vec3& v) { f32(v.x); f32(v.y); f32(v.z); }
    void pos(WorldPosMm10& p) { axis(p.x); axis(p.y); axis(p.z); }
    void bytes(uint8_t* p, size_t n) {
        if (!room(n)) return;
        std::memcpy(p, d_ + pos_, n);
        pos_ += n;
    }
    void str(std::string& s) {
        uint16_t n = 0;
        u16(n);
        if (!ok_ || (n > kMeshMaxString && fail()) || !room(n)) return;
        s.assign(reinterpret_cast<const char*>(d_ + pos_), n);
        pos_ += n;
    }
    void text(std::string& s, size_t max) {
        uint16_t n = 0;
        u16(n);
        if (!ok_ || (n > max && fail()) || !room(n)) return;
        s.assign(reinterpret_cast<const char*>(d_ + pos_), n);
        pos_ += n;
    }
    // Keeps the first capacity - 1 bytes, NUL-terminated; skips the rest.
    void cstr(char* out, size_t capacity) {
        uint16_t n = 0;
        u16(n);
        if (!ok_ || (n > kMeshMaxFixedText && fail()) || !room(n)) return;
        const size_t keep = n < capacity - 1 ? n : capacity - 1;
        std::memset(out, 0, capacity);
        std::memcpy(out, d_ + pos_, keep);
        pos_ += n;
    }
    void item(InventoryItem& it) { if (ok_ && !r_item(d_, n_, pos_, it)) fail(); }
    void combatant(CombatantState& c) { if (ok_ && !r_combatant(d_, n_, pos_, c)) fail(); }
    void ship(ShipState& s) { if (ok_ && !r_ship(d_, n_, pos_, s)) fail(); }
    template <class T, class F> void list(std::vector<T>& v, size_t max, F&& each) {
        uint16_t n = 0;
        u16(n);
        if (!ok_ || (n > max && fail())) return;
        v.resize(n);
        for (size_t i = 0; i < n && ok_; ++i) each(*this, v[i]);
    }
    template <class M, class Enc, class Dec> void embedded(M& m, bool wide, size_t cap, Enc, Dec dec) {
        uint32_t n = 0;
        if (wide) {
            u32(n);
        } else {
            uint16_t n16 = 0;
            u16(n16);
            n = n16;
        }
        if (!ok_ || (n > cap && fail()) || !room(n)) return;
        if (!dec(d_ + pos_, n, m)) {
            fail();
            return;
        }
        pos_ += n;
    }
    void blob(std::vector<uint8_t>& b, size_t max) {
        uint16_t n = 0;
        u16(n);
        if (!ok_ || (n > max && fail()) || !room(n)) return;
        b.assign(d_ + pos_, d_ + pos_ + n);
        pos_ += n;
    }

private:
    bool le(size_t k, uint64_t& x) {
        if (!room(k)) return false;
        for (size_t i = 0; i < k; ++i) x |= static_cast<uint64_t>(d_[pos_ + i]) << (8 * i);
        pos_ += k;
        return true;
    }
    void axis(int32_t& v) {
        uint32_t u = 0;
        u32(u);
        if (!ok_) return;
        v = static_cast<int32_t>(u);
        if (v == INT32_MIN) v = -kMm10Limit;
    }

    const uint8_t* d_;
    size_t n_;
    size_t& pos_;
    bool ok_ = true;
};

// Serialises one record through its field list.
template <class M, class Fields> Bytes write_packet(MeshPacketKind kind, const M& m, Fields&& fields) {
    ByteWriter w;
    MeshOut out(w);
    out.header(kind);
    fields(out, m);
    return w.take();
}

// Resets the record, checks the header and reads its field list.
template <class M, class Fields>
bool read_packet(MeshPacketKind kind, const uint8_t* data, size_t len, M& m, Fields&& fields) {
    m = M{};
    size_t pos = 0;
    MeshIn in(data, len, pos);
    in.header(kind);
    if (!in.ok()) return false;
    fields(in, m);
    return in.ok();
}

}  // namespace tw::mesh_wire::detail
