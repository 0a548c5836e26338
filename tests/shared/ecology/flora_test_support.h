#pragma once
// Fixtures shared by the flora tests: a personal island whose habitat needs no
// terrain heights, and a compact digest of a plant list for golden tables.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "shared/ecology/living_flora.h"

namespace tw::flora_test {

inline std::vector<IslandObstacle> personal_island_obstacles() {
    std::vector<IslandObstacle> o;
    // Trees (is_rock 0) and rocks (1) inside the 44 m disc, off the road.
    const float spots[][3] = {{12, 6, 0}, {-14, 9, 0}, {20, -20, 1}, {-22, -18, 0}, {30, 10, 0},
                              {-30, 5, 1}, {8, -30, 0}, {-9, 30, 0}, {25, 25, 0}, {-26, -30, 0}};
    for (const auto& s : spots) {
        IslandObstacle ob;
        ob.pos = {s[0], 0.0f, s[1]};
        ob.radius = s[2] != 0 ? 1.2f : 0.8f;
        ob.height = s[2] != 0 ? 3.2f : 6.5f;
        ob.is_rock = static_cast<uint8_t>(s[2]);
        o.push_back(ob);
    }
    return o;
}

inline std::vector<ResourceNodeNet> personal_island_nodes() {
    return {{1, 0, {16.0f, 0.0f, -12.0f}, 0.0f}, {2, 1, {-18.0f, 0.0f, 20.0f}, 0.0f}, {3, 0, {-6.0f, 0.0f, -36.0f}, 0.0f}};
}

inline uint64_t fnv(uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 0x100000001B3ull;
    }
    return h;
}

// FNV-1a over every field of every plant, floats by their bits.
inline uint64_t plants_digest(const std::vector<FloraPlantSlot>& plants) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const FloraPlantSlot& p : plants) {
        h = fnv(h, p.id);
        h = fnv(h, p.species | (p.color_morph << 8) | (p.generation << 16) | (p.alive << 24));
        h = fnv(h, std::bit_cast<uint32_t>(p.position.x));
        h = fnv(h, std::bit_cast<uint32_t>(p.position.y));
        h = fnv(h, std::bit_cast<uint32_t>(p.position.z));
        h = fnv(h, std::bit_cast<uint32_t>(p.yaw));
        h = fnv(h, std::bit_cast<uint32_t>(p.lean));
        h = fnv(h, std::bit_cast<uint32_t>(p.scale));
        h = fnv(h, p.birth_time);
        h = fnv(h, p.hash);
        h = fnv(h, static_cast<uint16_t>(p.obstacle_index) | (static_cast<uint32_t>(p.node_id) << 16));
    }
    return h;
}

}  // namespace tw::flora_test
