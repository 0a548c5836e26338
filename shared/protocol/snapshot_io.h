#pragma once
// Building blocks of the world snapshot codec. The snapshot is the largest
// and most frequent message, so its codec works in two speeds:
//  - RawPut / RawGet store and load little-endian values through a bare
//    pointer with no bounds check. They are only handed out for a span whose
//    size was checked first (SnapWriter::claim on write, a remaining-bytes
//    test on read).
//  - ByteReader (wire.h) reads field by field with its sticky ok flag; the
//    decoder falls back to it near the end of the input, where a record may
//    be cut short.
// Record codecs are templates over the cursor so each is written once.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shared/protocol/records.h"
#include "shared/protocol/wire.h"
#include "shared/base/math.h"

namespace tw {

namespace snapio {

template <class T>
inline T to_le(T v) {
    if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
        return v;
    } else {
        T r = 0;
        for (size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>((r << 8) | ((v >> (8 * i)) & 0xFF));
        return r;
    }
}

}  // namespace snapio

// Unchecked little-endian stores into a span that the caller made room for.
// A record writer that takes the cursor by reference works on a local copy
// and hands it back at the end: each byte store may alias the referenced
// cursor, so through the reference the compiler reloads and stores the
// pointer around every field (it made the encoder three times slower).
struct RawPut {
    uint8_t* p;

    void u8(uint8_t v) { *p++ = v; }
    void i8(int8_t v) { *p++ = static_cast<uint8_t>(v); }
    void u16(uint16_t v) { store(v); }
    void i16(int16_t v) { store(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) { store(v); }
    void i32(int32_t v) { store(static_cast<uint32_t>(v)); }
    void u64(uint64_t v) { store(v); }
    void f32(float v) { store(std::bit_cast<uint32_t>(v)); }
    void vec3(const Vec3& v) { f32(v.x); f32(v.y); f32(v.z); }
    void bytes(const void* src, size_t n) {
        if (n == 0) return;  // src may be null for an empty list
        std::memcpy(p, src, n);
        p += n;
    }
    // Fixed character field of cap bytes: the bytes before the first NUL, at
    // most cap - 1, behind one length byte. Takes at most cap bytes of room.
    void fixed_cstr(const char* chars, size_t cap) {
        const size_t limit = cap > 0 ? cap - 1 : 0;
        const void* nul = std::memchr(chars, 0, limit);
        const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - chars) : limit;
        *p++ = static_cast<uint8_t>(n);
        bytes(chars, n);
    }
    void item(const InventoryItem& it) {
        u8(it.category);
        u8(it.subtype);
        u8(it.targetBone);
        u8(it.count);
        u16(it.itemDefId);
        u16(it.itemSeed);
    }

private:
    template <class T>
    void store(T v) {
        v = snapio::to_le(v);
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
};

// Unchecked little-endian loads from a span known to be inside the input.
// Same member names as ByteReader so record readers can take either.
struct RawGet {
    const uint8_t* p;

    uint8_t u8() { return *p++; }
    int8_t i8() { return static_cast<int8_t>(*p++); }
    uint16_t u16() { return load<uint16_t>(); }
    int16_t i16() { return static_cast<int16_t>(load<uint16_t>()); }
    uint32_t u32() { return load<uint32_t>(); }
    int32_t i32() { return static_cast<int32_t>(load<uint32_t>()); }
    uint64_t u64() { return load<uint64_t>(); }
    float f32() { return std::bit_cast<float>(load<uint32_t>()); }

private:
    template <class T>
    T load() {
        T v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return snapio::to_le(v);
    }
};

template <class R>
inline Vec3 get_vec3(R& r) {
    Vec3 v;
    v.x = r.f32();
    v.y = r.f32();
    v.z = r.f32();
    return v;
}

// The snapshot's lenient item rule: category folded modulo 6, never a failure.
template <class R>
inline void get_item_folded(R& r, InventoryItem& it) {
    it.category = static_cast<uint8_t>(r.u8() % (kMaxItemCategory + 1));
    it.subtype = r.u8();
    it.targetBone = r.u8();
    it.count = r.u8();
    it.itemDefId = r.u16();
    it.itemSeed = r.u16();
}
constexpr size_t kItemWireBytes = 8;

// Appends to a caller's byte vector. The vector is grown, never shrunk, and
// its bytes past size() are scratch, so a reused vector costs no zero-fill
// and no allocation once it has reached the largest message.
class SnapWriter {
public:
    explicit SnapWriter(std::vector<uint8_t>& buf) : buf_(buf) {}

    // A cursor with room for at least n bytes at the write position. Write
    // at most n bytes through it, then hand it to commit().
    RawPut claim(size_t n) {
        if (buf_.size() - pos_ < n) grow(n);
        return RawPut{buf_.data() + pos_};
    }
    void commit(const RawPut& c) { pos_ = static_cast<size_t>(c.p - buf_.data()); }

    // Checked single-value forms for small sections.
    void u8(uint8_t v) { one(1, [&](RawPut& c) { c.u8(v); }); }
    void i8(int8_t v) { one(1, [&](RawPut& c) { c.i8(v); }); }
    void u16(uint16_t v) { one(2, [&](RawPut& c) { c.u16(v); }); }
    void u32(uint32_t v) { one(4, [&](RawPut& c) { c.u32(v); }); }
    void u64(uint64_t v) { one(8, [&](RawPut& c) { c.u64(v); }); }
    void f32(float v) { one(4, [&](RawPut& c) { c.f32(v); }); }
    void vec3(const Vec3& v) { one(12, [&](RawPut& c) { c.vec3(v); }); }
    void item(const InventoryItem& it) { one(kItemWireBytes, [&](RawPut& c) { c.item(it); }); }
    void fixed_cstr(const char* s, size_t cap) { one(cap, [&](RawPut& c) { c.fixed_cstr(s, cap); }); }
    void bytes(const void* src, size_t n) { one(n, [&](RawPut& c) { c.bytes(src, n); }); }

    size_t size() const { return pos_; }

private:
    template <class F>
    void one(size_t n, F&& f) {
        RawPut c = claim(n);
        f(c);
        commit(c);
    }
    void grow(size_t n) {
        size_t want = buf_.size() * 2;
        if (want < pos_ + n) want = pos_ + n;
        if (want < 4096) want = 4096;
        buf_.resize(want);
    }

    std::vector<uint8_t>& buf_;
    size_t pos_ = 0;
};

// What a section reader tells the snapshot decoder.
enum class SectionRead : uint8_t {
    Continue,  // go on with the next section
    End,       // the input ended at a gate: stop, the result is the ok flag
    Refuse,    // stop at once with false (count above cap, refused value)
};

// List count of a snapshot section: a count that runs past the end reads as
// 0 (emptying the list) and clears ok; a count above cap is a refusal.
inline bool read_count_u16(ByteReader& r, size_t cap, size_t& n) {
    n = r.u16();
    return n <= cap;
}
inline bool read_count_u8(ByteReader& r, size_t cap, size_t& n) {
    n = r.u8();
    return n <= cap;
}

// Reads n records of exactly kWire bytes into out[0..n). The whole span is
// checked once and read unchecked when it is there; otherwise record by
// record through r, short fields reading as 0. fn(cursor, rec) returns false
// to refuse the message (its record stays as read so far).
template <size_t kWire, class Rec, class Fn>
inline bool read_fixed_records(ByteReader& r, Rec* out, size_t n, Fn&& fn) {
    if (r.remaining() >= n * kWire) {
        RawGet c{r.data + r.pos};
        for (size_t i = 0; i < n; ++i) {
            if (!fn(c, out[i])) {
                r.pos = static_cast<uint64_t>(c.p - r.data);
                return false;
            }
        }
        r.pos += n * kWire;
        return true;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!fn(r, out[i])) return false;
    }
    return true;
}

// A u16-counted list of fixed-size records, resized to the count.
template <size_t kWire, class Rec, class Fn>
inline bool read_fixed_list(ByteReader& r, std::vector<Rec>& list, size_t cap, Fn&& fn) {
    size_t n = 0;
    if (!read_count_u16(r, cap, n)) return false;
    list.resize(n);
    return read_fixed_records<kWire>(r, list.data(), n, fn);
}

// Reads n records whose first kFixed bytes are fixed and whose tail (fixed
// character fields) is read through r by tail(r, rec).
template <size_t kFixed, class Rec, class Fn, class Tail>
inline bool read_tailed_records(ByteReader& r, Rec* out, size_t n, Fn&& fn, Tail&& tail) {
    for (size_t i = 0; i < n; ++i) {
        bool keep;
        if (r.remaining() >= kFixed) {
            RawGet c{r.data + r.pos};
            keep = fn(c, out[i]);
            r.pos = static_cast<uint64_t>(c.p - r.data);
        } else {
            keep = fn(r, out[i]);
        }
        if (!keep) return false;
        tail(r, out[i]);
    }
    return true;
}

// Writes min(list size, cap) records behind a count of CountT, claiming
// kMaxWire bytes per record up front.
template <class CountT, size_t kMaxWire, class Rec, class Fn>
inline void write_records(SnapWriter& w, const std::vector<Rec>& list, size_t cap, Fn&& fn) {
    const size_t n = list.size() < cap ? list.size() : cap;
    RawPut c = w.claim(sizeof(CountT) + n * kMaxWire);
    if constexpr (sizeof(CountT) == 1) {
        c.u8(static_cast<uint8_t>(n));
    } else {
        c.u16(static_cast<uint16_t>(n));
    }
    for (size_t i = 0; i < n; ++i) fn(c, list[i]);
    w.commit(c);
}

// One-byte quantisations the snapshot builders use.
// A fraction: round(255 x clamp(v, 0, 1)), half away from zero; NaN sends 0.
uint8_t fraction_to_byte(float v);
// An angle: round(min(a, pi) / pi x 127), -127 below -pi; NaN sends 0.
int8_t angle_to_byte(float a);
// Read back as b / 127 x pi.
float byte_to_angle(int8_t b);

}  // namespace tw
