// Interim form of the island resource nodes and obstacles (world layout and
// terrain queries): replaced when that subsystem is built. The generators
// follow the island-content rules over the world layout's terrain queries.
#include "shared/ecology/interim_island_content.h"

#include <algorithm>
#include <cmath>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Both multipliers are odd, so multiplying by them modulo 2^64 maps distinct inputs to distinct
// outputs.
constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;

// Mixes all bits so that neighbouring indices give unrelated low bytes. Each step is reversible,
// and the overflow is well-defined unsigned wrapping. Altering a shift or constant would move the
// generated nodes and obstacles.
uint64_t fin(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// Seed 0 selects a fixed default that differs per biome. Hashing and terrain queries must both use
// this result, or content would be placed against another island's ground.
uint64_t effective_seed(uint64_t seed, IslandBiome biome) {
    return seed != 0 ? seed : static_cast<uint64_t>(static_cast<uint8_t>(biome)) * 977ull + 0x7E860001ull;
}

float ground_height(uint64_t s, IslandBiome biome, float x, float z) {
    return flora_detail::sample_flora_terrain_height(biome, s, x, z);
}

// The landing path corridor of half-width 6.15 from the landing point (x0, z0).
bool in_corridor(float x, float z, float x0, float z0) {
    // The path has two legs relative to the landing point: 6 m straight towards negative z, then 8
    // m along the unit direction (0.581, -0.814). qa and qb are the squared distances to each leg,
    // and the nearer leg decides.
    const float dx = x - x0;
    const float dz = z - z0;
    const float qa_z = dz + std::clamp(-dz, 0.0f, 6.0f);
    const float qa = dx * dx + qa_z * qa_z;
    // Clamped to 9 although the leg is 8 long, so that the test t9 <= 8.8 can tell a small
    // overshoot from a point well past the end.
    const float t9 = std::clamp(dx * 0.58103514f - (dz + 6.0f) * 0.8138785f, 0.0f, 9.0f);
    const float t8 = std::min(t9, 8.0f);
    const float ox = dx - t8 * 0.58103514f;
    const float oz = dz - (-6.0f - t8 * 0.8138785f);
    const float qb = ox * ox + oz * oz;
    // For dx = 7, dz = -6, qa is 49 and qb about 32.5, so the second leg decides: the sideways
    // offset is about 5.7, inside the corridor. The first leg also covers 0.6 m behind the landing
    // point.
    if (qa <= qb) return dz <= 0.6f && std::fabs(dx) <= 6.15f;
    return t9 <= 8.8f && std::fabs(ox * 0.8138785f + oz * 0.58103514f) <= 6.15f;
}

}  // namespace

// Tries 14 candidates around a ring, drops those on unsuitable ground, then adds hand-placed
// nodes. Each candidate is hashed from its own index, so dropping one does not shift the others.
std::vector<ResourceNodeNet> generate_island_nodes(uint64_t seed, IslandBiome biome) {
    std::vector<ResourceNodeNet> out;
    out.reserve(14);
    const uint64_t s = effective_seed(seed, biome);
    const uint64_t b = static_cast<uint8_t>(biome);
    const bool home = b == 0;
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float x0 = home ? -6.0f : 0.0f;
    const float z0 = home ? 38.0f : row.trail_start_z;
    for (uint64_t i = 0; i < 14; ++i) {
        // Two separately salted hashes supply one byte each: ha shifts the angle, hb sets the
        // distance.
        const uint32_t ha = static_cast<uint32_t>(fin(s ^ (b * 19 + 3) * kP2 ^ (i + 1) * kP1) & 0xFFu);
        const uint32_t hb = static_cast<uint32_t>(fin(s ^ (b * 31 + 7) * kP2 ^ (i + 41) * kP1 ^ 0x999) & 0xFFu);
        // The shift stays below the ring step of 2 pi / 14, about 0.449 rad, so candidates keep
        // their angular order.
        const float theta = (static_cast<float>(i) / 14.0f) * 2.0f * kPi +
                            (static_cast<float>(ha) / 255.0f) * (home ? 0.35f : 0.32f);
        float x = 0.0f;
        float z = 0.0f;
        if (!home) {
            const float r = (static_cast<float>(hb) / 255.0f) * (row.radius * 0.56f) + 20.0f;
            x = std::cos(theta) * r;
            z = std::sin(theta) * r;
            const float c = detail::trail_center_x(biome, z);
            // Moves a node off the trail instead of dropping it: one 1 m right of the centre line
            // ends 6.2 m right. The ground height must be sampled after this shift.
            if (std::fabs(x - c) < 4.5f) x += x >= c ? 5.2f : -5.2f;
        } else {
            const float r = (static_cast<float>(hb) / 255.0f) * 40.0f + 18.0f;
            x = std::clamp(r * std::cos(theta) + 34.0f, -26.0f, 92.0f);
            z = std::clamp((r * std::sin(theta)) * 1.1f - 118.0f, -182.0f, -48.0f);
            if (starter_island_road_or_plaza_weight(x, z) > 0.15f) continue;
        }
        if (is_in_waterfall_cavern_footprint(biome, x, z, 8.0f)) continue;
        if (in_corridor(x, z, x0, z0)) continue;
        const float y = ground_height(s, biome, x, z);
        if (y < 0.8f) continue;
        uint8_t kind = 0;
        if (home) {
            // Kind depends on the index, not on how many nodes were kept, so a dropped candidate
            // leaves the kinds of the others unchanged.
            kind = static_cast<uint8_t>(i % 3);
        } else {
            constexpr uint8_t kIsland[4] = {0, 1, 0, 2};
            kind = i % 4 == 0 ? static_cast<uint8_t>(row.node_kind) : kIsland[i % 4];
        }
        // Ids 1-14 come from the index too, so dropped candidates leave gaps.
        out.push_back({static_cast<uint16_t>(i + 1), kind, {x, y, z}, 0.0f});
    }
    // The six fixed nodes skip the placement tests above. Those not on terrain get a height of 0.8
    // instead of a sample.
    if (home) {
        struct Fixed { uint16_t id; uint8_t kind; float x, z; bool on_terrain; };
        constexpr Fixed kFixed[6] = {{15, 7, -26.5f, 48.5f, true}, {16, 12, 27.5f, 50.5f, true},
                                     {17, 1, -24.0f, 41.5f, true}, {18, 7, -64.5f, 40.5f, false},
                                     {19, 12, -62.0f, 46.2f, false}, {20, 1, -51.0f, 24.5f, false}};
        for (const Fixed& f : kFixed) {
            const float y = f.on_terrain ? ground_height(s, biome, f.x, f.z) : 0.8f;
            out.push_back({f.id, f.kind, {f.x, y, f.z}, 0.0f});
        }
    } else {
        const float zb = row.trail_end_z - 22.0f;
        struct Side { uint8_t kind; float x, z; };
        const Side kSide[3] = {{7, -12.5f, zb + 0.0f}, {12, 12.5f, zb - 3.5f}, {1, -14.5f, zb - 9.0f}};
        // Advances only when a node is kept, so these ids have no gaps: if the first is dropped,
        // the second takes 15.
        uint16_t next_id = 15;
        for (const Side& c : kSide) {
            float x = c.x;
            const float cx = detail::trail_center_x(biome, c.z);
            // Sets the node exactly 6.5 m from the trail centre, unlike the ring nodes, which are
            // shifted by a fixed amount.
            if (std::fabs(x - cx) < 5.0f) x = x >= cx ? cx + 6.5f : cx - 6.5f;
            const float y = ground_height(s, biome, x, c.z);
            if (y < 0.75f) continue;
            out.push_back({next_id++, c.kind, {x, y, c.z}, 0.0f});
        }
    }
    return out;
}

// Works like the node generator, with 40 candidates and stricter clearances, and returns at most
// 40 obstacles. List order is the generation order, which matters to anything that refers to an
// obstacle by index.
std::vector<IslandObstacle> generate_island_obstacles(uint64_t seed, IslandBiome biome) {
    std::vector<IslandObstacle> out;
    out.reserve(42);
    const uint64_t s = effective_seed(seed, biome);
    const uint64_t b = static_cast<uint8_t>(biome);
    const bool home = b == 0;
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float x0 = home ? -6.0f : 0.0f;
    const float z0 = home ? 38.0f : row.trail_start_z;
    for (uint64_t i = 0; i < 40; ++i) {
        // One hash serves several draws: the low byte of `a` shifts the angle, the bits above it
        // choose rock or tree, and bits 16-19 set the tree height. `bb` gives distance from its
        // low byte and radius from its low four bits.
        const uint32_t a = static_cast<uint32_t>(fin(s ^ (b * 43) * kP2 ^ (3 * i + 5) * kP1 ^ 0x4444));
        const uint32_t bb = static_cast<uint32_t>(fin(s ^ (b * 61) * kP2 ^ (7 * i + 11) * kP1 ^ 0x8888));
        const float theta = (static_cast<float>(i) / 40.0f) * 2.0f * kPi + (static_cast<float>(a & 0xFFu) / 255.0f) * 0.45f;
        const float u = static_cast<float>(bb & 0xFFu) / 255.0f;
        float x = 0.0f;
        float z = 0.0f;
        if (home) {
            const float r = u * 50.0f + 14.0f;
            x = r * std::cos(theta) + 34.0f;
            z = (r * std::sin(theta)) * 1.12f - 118.0f;
            if (!(z >= -188.0f && z <= -46.0f && x >= -28.0f)) continue;
            // Keeps points within an ellipse around (34, -118) with half-axes 68 and 78, with 4%
            // to spare.
            if (std::hypot((x - 34.0f) / 68.0f, (z + 118.0f) / 78.0f) > 1.04f) continue;
            if (starter_island_road_or_plaza_weight(x, z) > 0.1f) continue;
        } else {
            const float r = u * (row.radius * 0.72f) + 16.0f;
            x = std::cos(theta) * r;
            z = std::sin(theta) * r;
        }
        // Keeps a 9.5 m circle around the landing point open, in addition to the corridor.
        if (std::hypot(x - x0, z - z0) < 9.5f) continue;
        if (in_corridor(x, z, x0, z0)) continue;
        if (!home) {
            if (std::hypot(x, z - row.trail_end_z) < 16.0f) continue;
            if (is_in_waterfall_cavern_footprint(biome, x, z, 6.0f)) continue;
            // Obstacles near the trail are dropped, where nodes would be pushed aside.
            if (std::fabs(x - detail::trail_center_x(biome, z)) < 4.8f) continue;
        }
        const float y = ground_height(s, biome, x, z);
        if (y < 0.85f) continue;
        // A remainder of 0 makes a rock, so about one in three obstacles is one.
        const uint32_t k = (a >> 8) % 3u;
        const float v = static_cast<float>(bb & 0xFu) / 15.0f;
        IslandObstacle o;
        o.pos = {x, y, z};
        if (k != 0) {
            // v runs from 0 to 1, giving trees a radius of 0.68 to 0.93 m and rocks, below, 1.05
            // to 1.5 m. Tree height runs from 5.5 to 8 m; rocks are a fixed 3.2 m.
            o.radius = v * 0.25f + 0.68f;
            o.height = (static_cast<float>((a >> 16) & 0xFu) / 15.0f) * 2.5f + 5.5f;
            o.is_rock = 0;
        } else {
            o.radius = v * 0.45f + 1.05f;
            o.height = 3.2f;
            o.is_rock = 1;
        }
        out.push_back(o);
    }
    return out;
}

}  // namespace tw
