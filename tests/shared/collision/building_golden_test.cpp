// Golden checksums of solved building layouts: every float bit of every box,
// door and socket for a spread of specs, so any change in the solver or the
// makers shows up here bit for bit.
#include <bit>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "shared/collision/building_layout.h"

namespace tw::procgen {
namespace {

// 64-bit FNV-1a: each byte is xored in before the multiply, so the order of bytes matters as well
// as their values. u32 feeds the low byte first by shifting, which keeps the checksums the same on
// hosts of either byte order: 1.0f, bits 0x3F800000, goes in as 00 00 80 3F. Floats enter as bits,
// so 0.0f and -0.0f hash differently.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void byte(uint8_t b) { h = (h ^ b) * 0x100000001b3ull; }
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i))); }
    void f(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void v3(const Vec3& v) { f(v.x); f(v.y); f(v.z); }
};

// The order of the fields and of the elements is part of the checksum. Adding, dropping or moving
// a field here changes the stored values even when the solver has not changed.
uint64_t layout_hash(const GeneratedBuildingLayout& l) {
    Fnv h;
    for (const BuildingColliderBox& b : l.boxes) {
        h.v3(b.center); h.v3(b.half); h.v3(b.color);
        h.f(b.rotation.x); h.f(b.rotation.y); h.f(b.rotation.z); h.f(b.rotation.w);
        h.byte(b.post); h.byte(b.walkable); h.byte(b.ramp); h.byte(b.storey); h.byte(b.roof);
        // The cast keeps the low eight bits, so a slot of -1 would go in as 255.
        h.byte(static_cast<uint8_t>(b.part_slot));
    }
    for (const BuildingDoorSpec& d : l.doors) { h.v3(d.hinge); h.f(d.yaw); h.f(d.width); h.f(d.height); h.v3(d.color); }
    for (const BuildingSocket& s : l.sockets) { h.byte(static_cast<uint8_t>(s.kind)); h.v3(s.position); h.f(s.yaw); }
    h.v3(l.bounds_min); h.v3(l.bounds_max); h.f(l.max_stair_deg); h.byte(l.walkable); h.byte(l.max_storeys);
    return h.h;
}

// The position in this list is the index into kGolden: 3 starter buildings, 15 settlement ones, 27
// island ones and 6 destructible ones, 51 in all. New specs belong at the end, as one put in the
// middle shifts the checksums after it.
std::vector<BuildingSpec> golden_specs() {
    std::vector<BuildingSpec> v;
    const Vec3 at{-10.0f, 0.8f, 58.0f};
    v.push_back(make_starter_tavern_spec(at, 0));
    v.push_back(make_starter_townhouse_spec(at, 0));
    v.push_back(make_pirate_refuge_inn_spec(at, 0));
    // Spec number is 3 + 3 * biome + index, so a failure at spec 10 is biome 2, index 1.
    for (uint8_t biome = 0; biome < 5; ++biome) {
        for (uint32_t index = 0; index < 3; ++index) {
            v.push_back(make_biome_settlement_building_spec(index, biome, {5, 2, -7}, 0.9f, 0x1234567890ull + biome, 0));
        }
    }
    // The end is inclusive. Kind 0 is spec 18 and kind 26 is spec 44.
    for (uint8_t kind = 0; kind <= 26; ++kind) {
        v.push_back(make_personal_island_building_spec(kind, kind % 2 == 0, false, {3, 1, 4},
                                                       {2.5f, 2.0f, 2.2f}, 0.1f, 0, static_cast<uint16_t>(kind * 3), -1.1f));
    }
    for (uint8_t t : {208, 209, 215, 241, 244, 100}) {
        DestructibleBuildingNet n;
        n.kind = t;
        n.spec_kind = 21;
        n.material = t % 2;
        n.position = {1, 0, 2};
        n.half_extents = {3, 2, 2.5f};
        n.yaw = 0.25f;
        n.destructible_value = 0xFFFFFFFFu;
        n.destructible_byte = 255;
        v.push_back(make_destructible_building_spec(n, ArenaId::GuildFortress, IslandBiome::Wind, 0, 0));
    }
    return v;
}

constexpr uint64_t kGolden[] = {
#include "building_golden.inc"
};

TEST(BuildingGolden, SolvedLayoutsBitForBit) {
    const std::vector<BuildingSpec> specs = golden_specs();
    // Prints one line per spec in the form the included list takes, before the size check, so the
    // output is complete even when specs were added and the check then fails.
    if (std::getenv("TW_PRINT_GOLDEN")) {
        for (const BuildingSpec& s : specs) std::printf("0x%016llxull,\n", static_cast<unsigned long long>(layout_hash(solve_building_layout(s))));
    }
    // Must stop the test on a mismatch, since the loop below indexes kGolden by spec number.
    ASSERT_EQ(specs.size(), std::size(kGolden));
    for (size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(layout_hash(solve_building_layout(specs[i])), kGolden[i]) << "spec " << i;
    }
}

}  // namespace
}  // namespace tw::procgen
