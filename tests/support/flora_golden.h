#pragma once
// The flora golden: an island seeded from one seed, put through a fixed run
// of disturbances (fire, a harvest, a crush, a felling, a building's
// footprint), its state blob, and that blob applied by a fresh flora as a
// client applies it. The same digests are pinned for the server's and the
// client's test programs, so both builds must agree bit for bit.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ecology/flammable_structure.h"
#include "shared/ecology/living_flora.h"
#include "shared/ecology/flora_test_support.h"

namespace tw::flora_golden {

struct Digests {
    uint64_t seeded = 0;    // the plant lists right after seeding
    uint64_t disturbed = 0; // plants, daughters, remnants and eco cells after the run
    uint64_t blob = 0;      // the state blob's bytes
    uint32_t blob_size = 0;
    uint64_t applied = 0;   // the client's flora after applying the blob
};

inline uint64_t remnants_cells_digest(uint64_t h, const LivingFloraSim& f) {
    using flora_test::fnv;
    for (const FloraRemnant& r : f.remnants) {
        h = fnv(h, std::bit_cast<uint32_t>(r.position.x));
        h = fnv(h, std::bit_cast<uint32_t>(r.position.y));
        h = fnv(h, std::bit_cast<uint32_t>(r.position.z));
        h = fnv(h, std::bit_cast<uint32_t>(r.yaw));
        h = fnv(h, r.kind | (r.species << 8) | (r.burnt << 16) | (r.claimed << 24));
        h = fnv(h, r.created_time);
    }
    for (const FloraEcoCell& c : f.eco_cells) {
        uint32_t w[2];
        static_assert(sizeof(FloraEcoCell) == 8);
        std::memcpy(w, &c, 8);
        h = fnv(h, w[0]);
        h = fnv(h, w[1]);
    }
    return fnv(h, static_cast<uint32_t>(f.change_counter));
}

inline uint64_t state_digest(const LivingFloraSim& f) {
    const uint64_t h = flora_test::fnv(flora_test::plants_digest(f.plants), static_cast<uint32_t>(f.daughters.size()));
    return remnants_cells_digest(flora_test::fnv(h, static_cast<uint32_t>(flora_test::plants_digest(f.daughters))), f);
}

inline Digests run(ArenaId arena, uint8_t biome, uint64_t seed) {
    const std::vector<IslandObstacle> obstacles = flora_test::personal_island_obstacles();
    const std::vector<ResourceNodeNet> nodes = flora_test::personal_island_nodes();
    LivingFloraSim f;
    f.init_island(arena, static_cast<IslandBiome>(biome), seed, arena == ArenaId::GraveyardHub, obstacles, nodes);
    Digests d;
    d.seeded = flora_test::plants_digest(f.plants);
    // Grown for a month, then the run.
    const uint32_t t0 = 100000u + 30u * 86400u;
    const Vec3 wind = flora_region_wind(36000u);
    const auto plant_at = [&f](size_t i) { return f.plants.at(i % f.plants.size()).position; };
    f.burn_plants_in_radius(plant_at(3), 6.0f, t0, wind);
    f.harvest_nearest_ready_plant(plant_at(10), 3.0f, false, false, t0 + 60, wind);
    f.crush_plants_in_radius(plant_at(20), 4.0f, t0 + 120, wind);
    f.disturb_slot(0, FloraDisturbanceCause::FellTree, t0 + 180, wind);
    f.slash_whippy_plant_along_segment(plant_at(25) + Vec3{-2, 0.5f, 0}, plant_at(25) + Vec3{2, 0.5f, 0}, 1.0f,
                                       t0 + 200, wind);
    FlammableStructure hall;
    hall.id = 7;
    hall.center = plant_at(30);
    hall.half_extents = Vec3{4.0f, 3.0f, 4.0f};
    f.sync_building_exclusions({hall}, {});
    d.disturbed = state_digest(f);
    const std::vector<uint8_t> blob = f.serialize_binary(t0 + 240);
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : blob) h = (h ^ b) * 0x100000001B3ull;
    d.blob = h;
    d.blob_size = static_cast<uint32_t>(blob.size());
    // A client that seeded nothing yet applies the blob.
    LivingFloraSim client;
    if (client.deserialize_binary(blob.data(), blob.size(), &obstacles, &nodes)) d.applied = state_digest(client);
    return d;
}

struct Golden {
    ArenaId arena;
    uint8_t biome;
    uint64_t seed;
    Digests want;
};

// TW_PRINT_GOLDEN=1 prints the table rows instead of checking them.
inline void check_all(const std::vector<Golden>& table) {
    const bool print = std::getenv("TW_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : table) {
        const Digests d = run(g.arena, g.biome, g.seed);
        if (print) {
            std::printf("{ArenaId(%u), %u, 0x%llXull, {0x%016llXull, 0x%016llXull, 0x%016llXull, %u, 0x%016llXull}},\n",
                        static_cast<unsigned>(g.arena), g.biome, static_cast<unsigned long long>(g.seed),
                        static_cast<unsigned long long>(d.seeded), static_cast<unsigned long long>(d.disturbed),
                        static_cast<unsigned long long>(d.blob), d.blob_size, static_cast<unsigned long long>(d.applied));
            continue;
        }
        SCOPED_TRACE(::testing::Message() << "arena " << int(g.arena) << " biome " << int(g.biome));
        EXPECT_EQ(d.seeded, g.want.seeded);
        EXPECT_EQ(d.disturbed, g.want.disturbed);
        EXPECT_EQ(d.blob, g.want.blob);
        EXPECT_EQ(d.blob_size, g.want.blob_size);
        EXPECT_EQ(d.applied, g.want.applied);
    }
}

// The pinned table, the same for every program that checks it.
inline std::vector<Golden> table() {
    return {
#include "support/flora_golden.inc"
    };
}

}  // namespace tw::flora_golden
