/*
 * Fixes the binary form in which an island's flora travels from server to client. Writer tests
 * compare exact bytes, rounding and list caps; reader tests cover refusal, reset or reseeding,
 * folding of odd values and fuzzed input. A blob is a 28-byte header followed by eco cells of 8
 * bytes, remnants of 12 and plants of 16, with the daughters after the main plants. Seeded plants
 * that never changed are left out, so the reader first restores the seeded state from arena, biome
 * and seed and then lays the records over it.
 */
#include "shared/ecology/flora_blob.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "shared/ecology/flora_test_support.h"
#include "shared/ecology/living_flora.h"
#include "support/fuzz.h"

namespace tw {
namespace {

using flora_test::personal_island_nodes;
using flora_test::personal_island_obstacles;

// A horizontal vector of length 1: 0.64 + 0.36 = 1.
constexpr Vec3 kWind{0.8f, 0.0f, -0.6f};
constexpr uint32_t kNow = 400000;

// Fixed obstacles and nodes make the result depend on biome and seed alone, which the reader tests
// need when they compare a client with a freshly seeded flora.
LivingFloraSim seeded(IslandBiome biome, uint64_t seed) {
    LivingFloraSim sim;
    sim.init_island(ArenaId::PersonalIsland, biome, seed, false, personal_island_obstacles(), personal_island_nodes());
    return sim;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before its shift; as a promoted int, a byte of 0x80 or
    // more would be shifted into the sign bit. The caller must make sure that four bytes exist at
    // this offset.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
    // The low word comes first, and the high word must be widened before a shift by 32, which is
    // undefined on a 32-bit value.
    return le32(b, at) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

// A small flora with one of everything, filled by hand (no terrain involved).
LivingFloraSim hand_built() {
    LivingFloraSim sim;
    sim.reset_empty();
    sim.arena = ArenaId::BiomeIsland;
    sim.biome = IslandBiome::Fire;
    sim.seed = 0x0123456789ABCDEFull;
    sim.fast_growth = 0;
    sim.time_scale = 2.5f;
    sim.change_counter = 7;
    // Eighteen of these twenty plants keep their default generation and never reach the blob; only
    // 4 and 17, changed below, are written.
    for (uint16_t i = 0; i < 20; ++i) {
        FloraPlantSlot p;
        p.id = i;
        p.species = static_cast<uint8_t>(i % 15);
        p.position = {static_cast<float>(i) * 1.5f - 10.0f, 0.75f, -static_cast<float>(i) * 0.33f};
        p.alive = 1;
        sim.plants.push_back(p);
    }
    sim.plants[17].generation = 3;
    // A dead plant of the main list must be written, since the client would otherwise keep its
    // seeded one alive. Its id carries the flag 0x4000, so 17 becomes 0x4011.
    sim.plants[17].alive = 0;
    // Generation has five bits above three for the morph: 31 * 8 + 6 = 254, the 0xFE in the golden
    // bytes.
    sim.plants[4].generation = 40;   // written as 31
    sim.plants[4].color_morph = 6;
    sim.plants[4].yaw = kPi;
    sim.plants[4].scale = 1.3f;
    sim.plants[4].birth_time = 123456;
    for (uint16_t k = 0; k < 5; ++k) {
        FloraPlantSlot d;
        // The high bit marks a daughter and the low bits give its index in the daughter list.
        d.id = static_cast<uint16_t>(0x8000u | k);
        d.species = 12;
        d.generation = 1;
        d.position = {3.0f + k, 1.0f, -2.0f};
        d.alive = k == 1 ? 0 : 1;  // a dead daughter is never written
        d.birth_time = 99;
        sim.daughters.push_back(d);
    }
    FloraEcoCell quiet;   // total 0: left out
    quiet.cell_x = 9;
    sim.eco_cells.push_back(quiet);
    FloraEcoCell busy;
    busy.cell_x = -3;
    busy.cell_z = 4;
    busy.counts = {1, 2, 3, 4, 5};
    busy.total = 15;
    sim.eco_cells.push_back(busy);
    FloraRemnant stump;
    // The z of -1100 lies outside the range a coordinate can hold and is written as the limit,
    // -32640, which stands for -1020.
    stump.position = {12.34f, -1.0f, -1100.0f};
    // Just below a full turn must give 255 and not wrap round to 0.
    stump.yaw = kTwoPi - 0.001f;
    stump.kind = 0;
    stump.species = 14;
    // The flags byte holds the kind in bits 0 and 1, burnt in bit 2 and the species in the high
    // four bits: 14 * 16 + 4 + 0 = 0xE4.
    stump.burnt = 1;
    stump.created_time = kNow - 100;
    sim.remnants.push_back(stump);
    FloraRemnant old_reed;  // kind 2 lives 3600 scaled s: expired at 2.5 x 2000
    old_reed.kind = 2;
    old_reed.species = 8;
    old_reed.created_time = kNow - 2000;
    sim.remnants.push_back(old_reed);
    return sim;
}

TEST(FloraBlob, FreshIslandIsTheHeaderAlone) {
    const LivingFloraSim sim = seeded(IslandBiome::Wind, 0);
    // All plants are still as seeded, so no list has a record. The seed of 0 is replaced during
    // seeding, and the blob carries the replacement.
    const std::vector<uint8_t> b = sim.serialize_binary(kNow);
    ASSERT_EQ(b.size(), 28u);
    EXPECT_EQ(le32(b, 0), 0x464C5231u);
    // The magic is stored low byte first, so its characters appear in reverse order in the blob.
    EXPECT_EQ(b[0], '1');
    EXPECT_EQ(b[3], 'F');
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[5], static_cast<uint8_t>(ArenaId::PersonalIsland));
    EXPECT_EQ(b[6], 2);
    EXPECT_EQ(b[7], 0);
    // Wind is biome 2, hence the factor 2 in the default seed.
    EXPECT_EQ(le64(b, 8), 2ull * 977ull + 0x7E860001ull);
    EXPECT_EQ(le32(b, 16), std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(le32(b, 20), 0u);
    // The counts close the header: one byte each for eco cells and remnants, then two bytes for
    // plants.
    EXPECT_EQ(b[24], 0);
    EXPECT_EQ(b[25], 0);
    EXPECT_EQ(le16(b, 26), 0);
}

TEST(FloraBlob, Quantisers) {
    struct CoordCase { float v; int16_t want; };
    // A coordinate counts steps of 1/32 and is held to +-32640, which is 1020 * 32. Halves round
    // away from zero: -0.015625 * 32 = -0.5 gives -1. NaN becomes 0, while infinity goes to the
    // limit.
    for (const CoordCase& c : {CoordCase{-1100.0f, -32640}, CoordCase{12.34f, 395}, CoordCase{1020.0f, 32640},
                               CoordCase{-0.015625f, -1}, CoordCase{0.015625f, 1}, CoordCase{std::nanf(""), 0},
                               CoordCase{std::numeric_limits<float>::infinity(), 32640}}) {
        EXPECT_EQ(quantize_flora_coord(c.v), c.want) << c.v;
    }
    struct ByteCase { float v; uint8_t want; };
    // A full turn maps to 255 steps. Above it the angle wraps, so an excess of 0.5 gives 0.5 /
    // kTwoPi * 255 = 20.3, written as 20; a negative angle does not wrap but becomes 0.
    for (const ByteCase& c : {ByteCase{kTwoPi - 0.001f, 255}, ByteCase{kPi, 128}, ByteCase{-1.0f, 0},
                              ByteCase{0.0f, 0}, ByteCase{kTwoPi + 0.5f, 20}, ByteCase{std::nanf(""), 0}}) {
        EXPECT_EQ(quantize_flora_yaw(c.v), c.want) << c.v;
    }
    // The range 0.75 to 1.3 is spread over 0 to 255 and values outside it are clamped. For 1.026
    // that is 0.276 / 0.55 * 255 = 127.96, so 128.
    for (const ByteCase& c : {ByteCase{1.3f, 255}, ByteCase{2.0f, 255}, ByteCase{0.75f, 0}, ByteCase{0.1f, 0},
                              ByteCase{1.026f, 128}, ByteCase{std::nanf(""), 0}}) {
        EXPECT_EQ(quantize_flora_scale(c.v), c.want) << c.v;
    }
}

// The hand-built flora's blob, byte for byte.
TEST(FloraBlob, GoldenBytes) {
    const std::vector<uint8_t> b = hand_built().serialize_binary(kNow);
    // The quiet cell, the expired reed and the dead daughter leave no bytes and are not counted,
    // which makes 28 + 8 + 12 + 6 * 16 = 144 bytes.
    const std::vector<uint8_t> want = {
        // header: magic, version 1, arena 11, biome 3, fast 0, seed, scale 2.5, counter 7, C 1, R 1, P 6
        0x31, 0x52, 0x4C, 0x46, 0x01, 0x0B, 0x03, 0x00, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,
        0x00, 0x00, 0x20, 0x40, 0x07, 0x00, 0x00, 0x00, 0x01, 0x01, 0x06, 0x00,
        // eco cell (-3, 4), counters 1-5, total 15
        0xFD, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x0F,
        // remnant: x 395, y -32, z -32640, flags 0xE4 (burnt stump of species 14), yaw 255, time
        0x8B, 0x01, 0xE0, 0xFF, 0x80, 0x80, 0xE4, 0xFF, 0x1C, 0x1A, 0x06, 0x00,
        // plant 4: generation 40 -> 31 and morph 6 (0xFE), x -128, y 24, z -42, yaw 128, scale 255, birth 123456
        0x04, 0x00, 0x04, 0xFE, 0x80, 0xFF, 0x18, 0x00, 0xD6, 0xFF, 0x80, 0xFF, 0x40, 0xE2, 0x01, 0x00,
        // plant 17, dead: id 0x4011, x 496, z -180, scale 1 -> 116
        0x11, 0x40, 0x02, 0x18, 0xF0, 0x01, 0x18, 0x00, 0x4C, 0xFF, 0x00, 0x74, 0x00, 0x00, 0x00, 0x00,
        // living daughters 0, 2, 3, 4 (daughter 1 is dead and left out)
        0x00, 0x80, 0x0C, 0x08, 0x60, 0x00, 0x20, 0x00, 0xC0, 0xFF, 0x00, 0x74, 0x63, 0x00, 0x00, 0x00,
        0x02, 0x80, 0x0C, 0x08, 0xA0, 0x00, 0x20, 0x00, 0xC0, 0xFF, 0x00, 0x74, 0x63, 0x00, 0x00, 0x00,
        0x03, 0x80, 0x0C, 0x08, 0xC0, 0x00, 0x20, 0x00, 0xC0, 0xFF, 0x00, 0x74, 0x63, 0x00, 0x00, 0x00,
        0x04, 0x80, 0x0C, 0x08, 0xE0, 0x00, 0x20, 0x00, 0xC0, 0xFF, 0x00, 0x74, 0x63, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(b, want);
}

TEST(FloraBlob, CapsOnEveryList) {
    LivingFloraSim sim = hand_built();
    sim.plants.resize(150);
    for (uint16_t i = 0; i < 150; ++i) {
        sim.plants[i].id = i;
        // A generation of 1 makes every slot count as changed. Without it most of them would be
        // left out and the plant cap would not be reached.
        sim.plants[i].generation = 1;
    }
    for (int i = 0; i < 80; ++i) {
        FloraRemnant r;
        r.kind = 1;
        // Created at the time of writing, so that none has expired and only the cap can limit the
        // list.
        r.created_time = kNow;
        sim.remnants.push_back(r);
    }
    for (int i = 0; i < 120; ++i) {
        FloraEcoCell c;
        c.cell_x = static_cast<int8_t>(i);
        c.total = 1;
        sim.eco_cells.push_back(c);
    }
    const std::vector<uint8_t> b = sim.serialize_binary(kNow);
    EXPECT_EQ(b[24], 108);
    EXPECT_EQ(b[25], 64);
    // An assert, because the offset of the last record below is computed from these counts.
    ASSERT_EQ(le16(b, 26), 140);
    // With every list full the blob takes 28 + 864 + 768 + 2240 = 3900 bytes.
    EXPECT_EQ(b.size(), 28u + 8 * 108 + 12 * 64 + 16 * 140);
    EXPECT_LE(b.size(), kFloraBlobMaxSize);
    // Only the first 140 of the main list; no daughter.
    const size_t last = 28 + 8 * 108 + 12 * 64 + 16 * 139;
    EXPECT_EQ(le16(b, last), 0x4000 | 139);  // resized slots are dead
    LivingFloraSim client;
    EXPECT_TRUE(client.deserialize_binary(b.data(), b.size(), nullptr, nullptr));
}

TEST(FloraBlob, ServerStateSurvivesTheTripToTheClient) {
    for (const IslandBiome biome : {IslandBiome::Earth, IslandBiome::Aether}) {
        LivingFloraSim server = seeded(biome, 4242);
        server.time_scale = 3.0f;
        // Ten plants, ids 0 to 27. The burning and crushing that follow use later times, so the
        // changes reach the server in time order.
        for (uint16_t id = 0; id < 30; id += 3) server.disturb_slot(id, FloraDisturbanceCause::FellTree, kNow, kWind);
        server.burn_plants_in_radius({0, 0, 0}, 20.0f, kNow + 10, kWind);
        server.crush_plants_in_radius({10, 0, 10}, 8.0f, kNow + 20, kWind);
        // The reader skips daughters from index 36 on, so a longer list could not come back whole.
        ASSERT_LE(server.daughters.size(), 36u);
        const std::vector<uint8_t> blob = server.serialize_binary(kNow + 30);

        // A personal island's client seeds from the same obstacles and nodes.
        const std::vector<IslandObstacle> obstacles = personal_island_obstacles();
        const std::vector<ResourceNodeNet> nodes = personal_island_nodes();
        LivingFloraSim client;
        ASSERT_TRUE(client.deserialize_binary(blob.data(), blob.size(), &obstacles, &nodes));
        // Writing the client's flora again must give the same bytes, so a value that has been
        // rounded once must round to itself the next time.
        EXPECT_EQ(client.serialize_binary(kNow + 30), blob);
        EXPECT_EQ(client.time_scale, 3.0f);
        EXPECT_EQ(client.change_counter, server.change_counter);
        // The eco cells that saw disturbances, in order (the blob leaves out quiet cells).
        auto busy = [](const std::vector<FloraEcoCell>& cells) {
            std::vector<FloraEcoCell> out;
            for (const FloraEcoCell& c : cells) {
                if (c.total != 0) out.push_back(c);
            }
            return out;
        };
        EXPECT_EQ(busy(client.eco_cells), busy(server.eco_cells));
        EXPECT_EQ(client.remnants.size(), server.remnants.size());
        // Every living plant: all fields equal, the position to within 1/64 m.
        const std::vector<FloraPlantSlot> s = server.active_plants();
        const std::vector<FloraPlantSlot> c = client.active_plants();
        ASSERT_EQ(s.size(), c.size());
        for (size_t i = 0; i < s.size(); ++i) {
            FloraPlantSlot a = s[i];
            FloraPlantSlot bb = c[i];
            // Steps of 1/32 m put the rounded value at most half a step, 1/64 m, from the
            // original. Height is not compared, as both positions are cleared before the slots
            // are.
            EXPECT_LE(std::fabs(a.position.x - bb.position.x), 1.0f / 64.0f);
            EXPECT_LE(std::fabs(a.position.z - bb.position.z), 1.0f / 64.0f);
            a.position = bb.position = {};
            // This covers yaw and scale too. They travel as one byte each, so the server's own
            // values must come back exactly from that byte.
            EXPECT_EQ(a, bb) << "plant " << i;
        }
    }
}

// Uses the real writer on an empty flora to get a bare 28-byte header. Arena and biome are plain
// bytes so that a test can pass numbers outside the enums.
std::vector<uint8_t> header(uint8_t arena, uint8_t biome, uint64_t seed, float scale, uint32_t counter) {
    LivingFloraSim sim;
    sim.reset_empty();
    sim.arena = static_cast<ArenaId>(arena);
    sim.biome = static_cast<IslandBiome>(biome);
    sim.seed = seed;
    sim.fast_growth = 0;
    sim.time_scale = scale;
    sim.change_counter = static_cast<int32_t>(counter);
    return sim.serialize_binary(0);
}

TEST(FloraBlobReader, RefusesBadBlobsAndChangesNothing) {
    LivingFloraSim client = seeded(IslandBiome::Earth, 5);
    // The valid blob carries a counter of 7, so 77 shows whether a refused blob got as far as
    // setting it.
    client.change_counter = 77;
    const std::vector<FloraPlantSlot> before = client.plants;
    const std::vector<uint8_t> good = hand_built().serialize_binary(kNow);
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;
    // One byte short of a header.
    cases.push_back({"27 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 27)});
    {
        std::vector<uint8_t> big = header(14, 1, 5, 1.0f, 0);
        big.resize(4097);
        cases.push_back({"4097 bytes", big});
    }
    // Each case changes a single byte of its own copy, so the valid blob stays intact for the next
    // one.
    auto patched = [&](const char* name, size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        cases.push_back({name, b});
    };
    patched("magic", 0, 0x32);
    patched("version 2", 4, 2);
    patched("version 0", 4, 0);
    // With 109 cells, and with 65 remnants below, the size no longer fits the counts either;
    // EveryListAtAndOverItsCap breaks the cap alone.
    patched("109 eco cells", 24, 109);
    patched("65 remnants", 25, 65);
    // The blob holds 6 plants, so a count of 7 asks for 16 bytes that are not there.
    patched("count mismatch", 26, 7);
    {
        std::vector<uint8_t> b = good;
        // The size must match the counts exactly; surplus bytes are refused as well as absent
        // ones.
        b.push_back(0);
        cases.push_back({"trailing byte", b});
    }
    {
        // 141 plant records with a size that matches them.
        std::vector<uint8_t> b = header(14, 1, 5, 1.0f, 0);
        // 141 fits in the low byte of the two-byte count, and the high byte is already 0.
        b[26] = 141;
        b.resize(28 + 16 * 141);
        cases.push_back({"141 plants", b});
    }
    for (const Case& c : cases) {
        // One client goes through all the cases, so a change made by any of them would also show
        // in those after it.
        EXPECT_FALSE(client.deserialize_binary(c.bytes.data(), c.bytes.size(), nullptr, nullptr)) << c.name;
        EXPECT_EQ(client.plants, before) << c.name;
        EXPECT_EQ(client.change_counter, 77) << c.name;
    }
    EXPECT_FALSE(client.deserialize_binary(nullptr, 28, nullptr, nullptr));
}

// The reader's caps, each with exactly its cap of complete records and with
// one complete record more (size and counts agree, only the cap is broken):
// the first is read, the second refused with the flora left as it was.
TEST(FloraBlobReader, EveryListAtAndOverItsCap) {
    // The offset of the count in the header also serves below to tell which list a case is about.
    struct Case { const char* name; size_t count_at; size_t count_bytes; size_t record; size_t cap; };
    const Case cases[] = {
        {"eco cells", 24, 1, kFloraBlobEcoCellSize, kFloraBlobMaxEcoCells},
        {"remnants", 25, 1, kFloraBlobRemnantSize, kFloraBlobMaxRemnants},
        {"plants", 26, 2, kFloraBlobPlantSize, kFloraBlobMaxPlants},
    };
    // Records written by the writer itself, so that they read back whole.
    const std::vector<uint8_t> one = hand_built().serialize_binary(kNow);
    // The record offsets below hold only if the blob has exactly one cell and one remnant.
    ASSERT_EQ(one[24], 1);
    ASSERT_EQ(one[25], 1);
    const size_t cell_at = kFloraBlobHeaderSize;
    const size_t remnant_at = cell_at + kFloraBlobEcoCellSize;
    const size_t plant_at = remnant_at + kFloraBlobRemnantSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t at = c.count_at == 24 ? cell_at : c.count_at == 25 ? remnant_at : plant_at;
        auto blob = [&](size_t n) {
            std::vector<uint8_t> b(one.begin(), one.begin() + kFloraBlobHeaderSize);
            // All three counts are cleared first, so the blob holds records of the tested list and
            // no others.
            b[24] = b[25] = 0;
            b[26] = b[27] = 0;
            b[c.count_at] = static_cast<uint8_t>(n);
            if (c.count_bytes == 2) b[c.count_at + 1] = static_cast<uint8_t>(n >> 8);
            // The same record is repeated n times. Duplicates are accepted: 140 copies of plant 4
            // are still a readable blob.
            for (size_t i = 0; i < n; ++i) b.insert(b.end(), one.begin() + at, one.begin() + at + c.record);
            return b;
        };
        const std::vector<uint8_t> at_cap = blob(c.cap);
        EXPECT_TRUE(flora_blob_header_ok(at_cap.data(), at_cap.size()));
        LivingFloraSim reader = seeded(IslandBiome::Earth, 5);
        EXPECT_TRUE(reader.deserialize_binary(at_cap.data(), at_cap.size(), nullptr, nullptr));

        const std::vector<uint8_t> over = blob(c.cap + 1);
        EXPECT_FALSE(flora_blob_header_ok(over.data(), over.size()));
        LivingFloraSim client = seeded(IslandBiome::Earth, 5);
        client.change_counter = 77;
        const std::vector<FloraPlantSlot> before = client.plants;
        EXPECT_FALSE(client.deserialize_binary(over.data(), over.size(), nullptr, nullptr));
        EXPECT_EQ(client.plants, before);
        EXPECT_EQ(client.change_counter, 77);
    }
}

TEST(FloraBlobReader, ResetsOrReseedsByIdentity) {
    const std::vector<IslandObstacle> obstacles = personal_island_obstacles();
    const std::vector<ResourceNodeNet> nodes = personal_island_nodes();
    LivingFloraSim client = seeded(IslandBiome::Earth, 5);
    // Dirties the plants, the daughters and the remnants, so that a reset which misses one of them
    // is noticed.
    client.plants[3].alive = 0;
    client.daughters.resize(4);
    client.remnants.resize(2);
    client.seeded_plants[0].hash = 12345;  // a marker that only the seeded copy carries

    // 28 bytes, same identity: back to the seeded state with the blob's rate and counter.
    const std::vector<uint8_t> same = header(14, 1, 5, 4.0f, 31);
    ASSERT_TRUE(client.deserialize_binary(same.data(), same.size(), &obstacles, &nodes));
    // With the same arena, biome and seed the plants are copied from the stored seeded list;
    // building that list again would lose the marker.
    EXPECT_EQ(client.plants, client.seeded_plants);
    EXPECT_EQ(client.plants[0].hash, 12345u);
    EXPECT_TRUE(client.daughters.empty());
    EXPECT_TRUE(client.remnants.empty());
    EXPECT_EQ(client.time_scale, 4.0f);
    EXPECT_EQ(client.change_counter, 31);
    // Again: still no reseeding.
    ASSERT_TRUE(client.deserialize_binary(same.data(), same.size(), &obstacles, &nodes));
    EXPECT_EQ(client.plants[0].hash, 12345u);
    // Another seed: seeded afresh.
    const std::vector<uint8_t> other = header(14, 1, 6, 1.0f, 0);
    ASSERT_TRUE(client.deserialize_binary(other.data(), other.size(), &obstacles, &nodes));
    EXPECT_EQ(client.seed, 6u);
    EXPECT_EQ(client.plants, seeded(IslandBiome::Earth, 6).plants);
    // Seed 0 in the blob is the biome's default; arena keeps the low 4 bits, biome is taken mod 5.
    const std::vector<uint8_t> dflt = header(0xFE, 7, 0, 1.0f, 0);
    // 0xFE keeps 14 and biome 7 becomes 2. The default seed is worked out from the folded biome,
    // hence the factor 2 below.
    ASSERT_TRUE(client.deserialize_binary(dflt.data(), dflt.size(), &obstacles, &nodes));
    EXPECT_EQ(client.arena, ArenaId::PersonalIsland);
    EXPECT_EQ(client.biome, IslandBiome::Wind);
    EXPECT_EQ(client.seed, 2ull * 977ull + 0x7E860001ull);
}

TEST(FloraBlobReader, RateFoldsToOne) {
    // Zero, negative, infinite and NaN rates cannot drive growth and are read as 1. A tiny
    // positive rate is valid but raised to 0.01, as the last case shows.
    for (const float bad : {0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        LivingFloraSim client;
        const std::vector<uint8_t> b = header(14, 1, 5, bad, 0);
        ASSERT_TRUE(client.deserialize_binary(b.data(), b.size(), nullptr, nullptr));
        EXPECT_EQ(client.time_scale, 1.0f) << bad;
    }
    LivingFloraSim client;
    const std::vector<uint8_t> tiny = header(14, 1, 5, 1e-9f, 0);
    ASSERT_TRUE(client.deserialize_binary(tiny.data(), tiny.size(), nullptr, nullptr));
    EXPECT_EQ(client.time_scale, 0.01f);
}

TEST(FloraBlobReader, RecordsAndPlaceholders) {
    std::vector<uint8_t> b = header(14, 1, 5, 1.0f, 0);
    // The fixed part of each record decodes to x 64 / 32 = 2, y 32 / 32 = 1, z -32 / 32 = -1, yaw
    // byte 200, scale byte 9 and birth time 0x2710 = 10000. The count in the header grows with
    // each record, or the size check would refuse the blob.
    auto add_plant = [&](uint16_t id, uint8_t species, uint8_t gen_morph) {
        const uint8_t rec[16] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), species, gen_morph,
                                 0x40, 0x00, 0x20, 0x00, 0xE0, 0xFF, 200, 9, 0x10, 0x27, 0, 0};
        b.insert(b.end(), rec, rec + 16);
        b[26] = static_cast<uint8_t>(b[26] + 1);
    };
    add_plant(0x8005, 12, 0x0C);   // daughter 5, generation 1, morph 4
    add_plant(0x8000 | 36, 5, 8);  // daughter index 36: skipped
    // Species is taken mod 15, so 19 gives 4. The byte 0x03 holds generation 0 and morph 3.
    add_plant(0x4002, 19, 0x03);   // seeded plant 2, dead; species 19 -> 4; generation 0 -> 1
    add_plant(0x3FFF, 5, 8);       // beyond the seeded list: skipped
    const std::vector<IslandObstacle> obstacles = personal_island_obstacles();
    const std::vector<ResourceNodeNet> nodes = personal_island_nodes();
    LivingFloraSim client;
    ASSERT_TRUE(client.deserialize_binary(b.data(), b.size(), &obstacles, &nodes));
    // Daughter 5 forces the list to six slots. Slots 0 to 4 had no record and become dead
    // placeholders, so that index and id still agree.
    ASSERT_EQ(client.daughters.size(), 6u);
    for (uint16_t k = 0; k < 5; ++k) {
        EXPECT_EQ(client.daughters[k].id, 0x8000u | k);
        EXPECT_EQ(client.daughters[k].alive, 0);
        EXPECT_EQ(client.daughters[k].scale, 1.0f);
        EXPECT_EQ(client.daughters[k].hash, 1u);
    }
    const FloraPlantSlot& d = client.daughters[5];
    EXPECT_EQ(d.id, 0x8005);
    EXPECT_EQ(d.alive, 1);
    EXPECT_EQ(d.species, 12);
    EXPECT_EQ(d.color_morph, 4);
    EXPECT_EQ(d.generation, 1);
    EXPECT_EQ(d.position, (Vec3{2.0f, 1.0f, -1.0f}));
    EXPECT_EQ(d.birth_time, 10000u);
    // The hash is not part of a record; the reader works it out again from seed, id and
    // generation.
    EXPECT_EQ(d.hash, flora_plant_appearance(client.seed, 0x8005, 1).hash);
    // The cursor stands just past the last daughter read.
    EXPECT_EQ(client.daughter_cursor, 6u);
    const FloraPlantSlot& p = client.plants[2];
    EXPECT_EQ(p.alive, 0);
    EXPECT_EQ(p.species, 4);
    EXPECT_EQ(p.color_morph, 3);
    EXPECT_EQ(p.generation, 1);
    EXPECT_EQ(p.obstacle_index, -1);
    // A remnant species of 15 reads as 0.
    std::vector<uint8_t> r = header(14, 1, 5, 1.0f, 0);
    // Flags 0xF7 are species 15, burnt and kind 3; x is 32 / 32 = 1 and the yaw byte is 51. The
    // reader gets no clock, so the early creation time of 1 does not drop the remnant.
    const uint8_t rem[12] = {0x20, 0, 0, 0, 0, 0, 0xF7, 51, 1, 0, 0, 0};
    r.insert(r.end(), rem, rem + 12);
    r[25] = 1;
    ASSERT_TRUE(client.deserialize_binary(r.data(), r.size(), &obstacles, &nodes));
    ASSERT_EQ(client.remnants.size(), 1u);
    EXPECT_EQ(client.remnants[0].species, 0);
    EXPECT_EQ(client.remnants[0].kind, 3);
    EXPECT_EQ(client.remnants[0].burnt, 1);
    EXPECT_EQ(client.remnants[0].claimed, 0);
    EXPECT_EQ(client.remnants[0].position.x, 1.0f);
    EXPECT_EQ(client.remnants[0].yaw, 51.0f / 255.0f * kTwoPi);
    // The second blob names the same island, so reading it clears the daughters left by the first.
    EXPECT_TRUE(client.daughters.empty());
}

TEST(FloraBlobReader, HostileBytes) {
    LivingFloraSim server = seeded(IslandBiome::Earth, 9);
    for (uint16_t id = 0; id < 40; id += 2) server.disturb_slot(id, FloraDisturbanceCause::Cut, kNow, kWind);
    const std::vector<IslandObstacle> obstacles = personal_island_obstacles();
    const std::vector<ResourceNodeNet> nodes = personal_island_nodes();
    // One client takes every input, so each accepted one is read over whatever the previous ones
    // left behind.
    LivingFloraSim client;
    // The starting blobs cover a flora full of changes, one with every kind of record, and a bare
    // header.
    testing::fuzz_decoder({server.serialize_binary(kNow), hand_built().serialize_binary(kNow), header(14, 1, 9, 1, 0)},
                          [&](const uint8_t* data, size_t size) {
                              if (client.deserialize_binary(data, size, &obstacles, &nodes)) {
                                  // Whatever the reader accepts must stay within the list caps,
                                  // and the resulting flora must survive being written again.
                                  EXPECT_LE(client.daughters.size(), 36u);
                                  EXPECT_LE(client.remnants.size(), 64u);
                                  EXPECT_LE(client.eco_cells.size(), 108u);
                                  (void)client.serialize_binary(kNow);
                              }
                          },
                          20240601u, 300, 300);
}

}  // namespace
}  // namespace tw
