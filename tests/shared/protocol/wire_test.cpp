/*
 * Checks the lowest layer of the protocol: the message header, the byte writer and reader, and the
 * shared records built on them. The tests compare encoded output with literal bytes, or feed
 * hand-made bytes to a reader, so a matching mistake in writer and reader cannot hide. They also
 * separate three outcomes for bad input: a short read that clears ok, a length over its limit that
 * also sets refused, and an odd field value that is folded into range. Reader state carries over
 * from call to call, so the order of reads within a test matters.
 */
#include "shared/protocol/wire.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_io.h"

namespace tw {
namespace {

// Builds a bare seven-byte header: four magic bytes, the version low byte first, then the kind.
// Version 32 with kind 6, for example, ends in 0x20, 0x00, 0x06.
std::vector<uint8_t> header_bytes(uint16_t version, uint8_t kind) {
    return {0x31, 0x43, 0x57, 0x54, static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8), kind};
}

TEST(Header, PeekShortWrongMagicAndVersion) {
    // Six bytes of a valid magic and version: too short.
    std::vector<uint8_t> six = header_bytes(kProtocolVersion, 1);
    six.pop_back();
    // Marker values that the header bytes do not contain, so the checks below can tell that a
    // failed peek wrote nothing.
    MsgType kind = MsgType::TradeSync;
    uint16_t version = 77;
    EXPECT_FALSE(peek_msg_header(six.data(), six.size(), kind, version));
    EXPECT_EQ(kind, MsgType::TradeSync);
    EXPECT_EQ(version, 77);
    EXPECT_FALSE(peek_msg_type(six.data(), six.size(), kind));
    EXPECT_EQ(kind, MsgType::TradeSync);
    WelcomeMsg w;
    EXPECT_FALSE(deserialize_welcome(six.data(), six.size(), w));

    // Version 32: the header peek succeeds, the typed peek stores the kind and refuses.
    const std::vector<uint8_t> v32 = header_bytes(32, 6);
    EXPECT_TRUE(peek_msg_header(v32.data(), v32.size(), kind, version));
    EXPECT_EQ(version, 32);
    EXPECT_EQ(kind, MsgType::ClientHello);
    // Reset to a different kind, so that finding ClientHello afterwards proves the refusing call
    // stored it.
    kind = MsgType::Welcome;
    EXPECT_FALSE(peek_msg_type(v32.data(), v32.size(), kind));
    EXPECT_EQ(kind, MsgType::ClientHello);
    ClientHelloMsg h;
    EXPECT_FALSE(deserialize_hello(v32.data(), v32.size(), h));

    // Wrong magic.
    std::vector<uint8_t> bad = header_bytes(kProtocolVersion, 1);
    bad[0] = 0x32;
    EXPECT_FALSE(peek_msg_header(bad.data(), bad.size(), kind, version));
    EXPECT_FALSE(peek_msg_header(nullptr, 0, kind, version));
}

TEST(Header, EncodedWelcomeStartsWithMagicVersionKind) {
    const std::vector<uint8_t> msg = serialize_welcome(WelcomeMsg{});
    ASSERT_GE(msg.size(), 7u);
    // 0x22, 0x00 is version 34 and 0x01 is the Welcome kind. The bytes are written out instead of
    // taken from kProtocolVersion, so a version change must be made here as well.
    const std::vector<uint8_t> want = {0x31, 0x43, 0x57, 0x54, 0x22, 0x00, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(msg.begin(), msg.begin() + 7), want);
    MsgType kind{};
    EXPECT_TRUE(peek_msg_type(msg.data(), msg.size(), kind));
    EXPECT_EQ(kind, MsgType::Welcome);
    // Another kind's decoder refuses it and leaves its record untouched.
    ClientHelloMsg h;
    h.name = "keep";
    EXPECT_FALSE(deserialize_hello(msg.data(), msg.size(), h));
    EXPECT_EQ(h.name, "keep");
}

TEST(ByteCodec, LittleEndianAndFloatBits) {
    ByteWriter w;
    w.u16(0x1234);
    w.u32(0xA1B2C3D4u);
    w.u64(0x0102030405060708ull);
    // NaN never equals itself and -0.0 compares equal to 0.0, so both floats are checked by their
    // bits further down.
    w.f32(std::nanf(""));
    w.f32(-0.0f);
    const std::vector<uint8_t> b = w.take();
    const std::vector<uint8_t> want = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 8, 7, 6, 5, 4, 3, 2, 1};
    // The first 14 bytes are the 2 + 4 + 8 bytes of the three integers.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 14), want);
    ByteReader r(b.data(), b.size());
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0xA1B2C3D4u);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_EQ(std::bit_cast<uint32_t>(r.f32()), std::bit_cast<uint32_t>(std::nanf("")));
    EXPECT_EQ(std::bit_cast<uint32_t>(r.f32()), 0x80000000u);
    EXPECT_TRUE(r.ok);
    // A short read yields 0, clears ok for good and leaves pos alone.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pos, b.size());
}

TEST(ByteCodec, TextLimitsAndFixedFields) {
    // Over-long str: refused even when all bytes are present; the encoder cuts.
    ByteWriter w;
    w.str(std::string(25, 'a'), 20);
    std::vector<uint8_t> cut = w.take();
    // One length byte and the 20 letters that were kept.
    EXPECT_EQ(cut.size(), 21u);
    EXPECT_EQ(cut[0], 20);

    std::vector<uint8_t> over = {21};
    over.insert(over.end(), 21, 'b');
    ByteReader r(over.data(), over.size());
    EXPECT_EQ(r.str(20), "");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.pos, 1u);  // just after the length byte

    // With no bytes at all the length itself is missing. That is a short read and not a length
    // over the limit, so refused stays false.
    ByteReader empty(over.data(), 0);
    EXPECT_EQ(empty.str(20), "");
    EXPECT_EQ(empty.pos, 0u);
    EXPECT_FALSE(empty.refused);

    // Fixed field of capacity 20 with 25 bytes sent: keeps 19, skips all 25.
    std::vector<uint8_t> fixed = {25};
    for (int i = 0; i < 25; ++i) fixed.push_back(static_cast<uint8_t>('A' + i));
    // A marker behind the field. Reading it back next proves that the reader skipped all 25 sent
    // bytes and not just the 19 it kept; the twentieth place in out holds the terminator.
    fixed.push_back(0xEE);
    ByteReader fr(fixed.data(), fixed.size());
    char out[20];
    fr.fixed(out, sizeof out);
    EXPECT_TRUE(fr.ok);
    EXPECT_EQ(std::string(out), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(fr.u8(), 0xEE);
    // Length present but bytes missing.
    ByteReader fshort(fixed.data(), 10);
    fshort.fixed(out, sizeof out);
    EXPECT_FALSE(fshort.ok);

    // fixed_cstr: capacity 6 of non-NUL bytes sends 5; capacity 1 sends 0.
    const char six[6] = {'x', 'y', 'z', 'w', 'v', 'u'};
    ByteWriter fw;
    fw.fixed_cstr(six, 6);
    fw.fixed_cstr(six, 1);
    const std::vector<uint8_t> fb = fw.take();
    EXPECT_EQ(fb, (std::vector<uint8_t>{5, 'x', 'y', 'z', 'w', 'v', 0}));

    // long_str cuts to its maximum and refuses a longer received length.
    ByteWriter lw;
    lw.long_str(std::string(300, 'q'), 256);
    const std::vector<uint8_t> lb = lw.take();
    // A two-byte length plus 256 letters.
    EXPECT_EQ(lb.size(), 258u);
    ByteReader lr(lb.data(), lb.size());
    // The received length of 256 is one above this limit, so the text comes back empty.
    EXPECT_FALSE(lr.long_str(255).size());
    EXPECT_TRUE(lr.refused);
}

TEST(SharedRecords, FoldsOnRead) {
    ReraTuning t;
    // Out-of-range values are written as they are, because folding happens on the read side:
    // ruleset 3 comes back as 1, body_kind 5 as 2 and procgen kind 15 as 7.
    t.ruleset = 3;
    t.arena = static_cast<ArenaId>(0x1B);
    t.cftp_enabled = true;
    t.biome = IslandBiome::Fire;
    t.turn_cap_deg_s = std::nanf("");
    AnatomyProfile a;
    a.body_kind = 5;
    ProcgenDesc d;
    d.kind = 15;
    d.depth = 9;
    d.palette = 200;
    d.spare = 7;
    d.variant = 0xDEADBEEF;
    d.seed = 0x1122334455667788ull;

    ByteWriter w;
    w.tuning(t);
    w.anatomy(a);
    w.procgen(d);
    std::vector<uint8_t> b = w.take();
    ASSERT_EQ(b.size(), kTuningWireBytes + kAnatomyWireBytes + kProcgenWireBytes);
    // Patched in the buffer because a bool cannot carry 7 through the writer. The reader must
    // still turn it into true.
    b[40] = 7;  // cftp_enabled byte 7
    // The tuning record takes 45 bytes, so this is byte 17 of the anatomy record behind it.
    b[45 + 17] = 9;  // anatomy_flag byte 9

    ByteReader r(b.data(), b.size());
    const ReraTuning rt = r.tuning();
    const AnatomyProfile ra = r.anatomy();
    const ProcgenDesc rd = r.procgen();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rt.ruleset, 1);
    EXPECT_EQ(rt.arena, ArenaId::BiomeIsland);
    EXPECT_TRUE(rt.cftp_enabled);
    EXPECT_EQ(rt.biome, IslandBiome::HomeFjord);
    // The reader does not fold a NaN; code that uses the value has to expect one.
    EXPECT_EQ(std::bit_cast<uint32_t>(rt.turn_cap_deg_s), std::bit_cast<uint32_t>(std::nanf("")));
    EXPECT_EQ(ra.body_kind, 2);
    EXPECT_TRUE(ra.anatomy_flag);
    EXPECT_EQ(rd.kind, 7);
    // In the procgen record only kind is folded here. Depth, palette, spare, variant and seed come
    // back as sent.
    EXPECT_EQ(rd.depth, 9);
    EXPECT_EQ(rd.palette, 200);
    EXPECT_EQ(rd.spare, 7);
    EXPECT_EQ(rd.variant, 0xDEADBEEFu);
    EXPECT_EQ(rd.seed, 0x1122334455667788ull);
}

TEST(SharedRecords, InventoryItemBytesAndCategoryRules) {
    // Four single bytes are followed by two 16-bit values, low byte first: 258 becomes 0x02, 0x01
    // and 171 becomes 0xAB, 0x00.
    const InventoryItem item{1, 4, 0, 1, 258, 171};
    ByteWriter w;
    write_loot_inv_item(w, item);
    const std::vector<uint8_t> b = w.take();
    EXPECT_EQ(b, (std::vector<uint8_t>{0x01, 0x04, 0x00, 0x01, 0x02, 0x01, 0xAB, 0x00}));

    ByteReader r(b.data(), b.size());
    InventoryItem back;
    EXPECT_TRUE(read_inv_item_strict(r, back));
    EXPECT_EQ(back, item);

    // The same item with category 7. The strict reader refuses it, while the folding reader
    // accepts it and turns the category into 1.
    const std::vector<uint8_t> seven = {7, 4, 0, 1, 2, 1, 0xAB, 0};
    ByteReader rs(seven.data(), seven.size());
    EXPECT_FALSE(read_inv_item_strict(rs, back));
    // A new reader starts at the first byte again, since the strict attempt has already used the
    // other one.
    ByteReader rf(seven.data(), seven.size());
    get_item_folded(rf, back);
    EXPECT_TRUE(rf.ok);
    EXPECT_EQ(back.category, 1);
}

}  // namespace
}  // namespace tw
