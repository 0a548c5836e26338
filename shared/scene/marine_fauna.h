#pragma once
// The ambient megafauna of the sea-bearing arenas: up to two great whales and
// up to four giant manta rays on fixed elliptic paths, bent away from shallow
// water and kept between the sea floor and the surface. Their state is a pure
// function of (arena, biome, seed, time): nothing is simulated or sent, and
// client and server reach the same poses for the same time. Also the steering
// every swimming creature uses to stay in deep enough water, the push of a
// sphere out of the whales' bodies, and the whale mood rule.
#include <cstdint>
#include <vector>

#include "shared/ecology/fauna_memory.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw {

// Whale moods.
enum : uint8_t {
    kWhaleMoodCalm = 0,
    kWhaleMoodEscort = 1,   // swims alongside a ship
    kWhaleMoodWary = 2,
    kWhaleMoodRetreat = 3,
    kWhaleMoodHostile = 4,
};

struct WhaleMoodContext {
    uint64_t target_id = 0;      // 0 for none
    float distance = 0.0f;       // metres, in plan
    uint8_t trust_bonus = 0;     // not 0: adds 0.22 to the target's trust
    uint8_t forced_retreat = 0;  // not 0: retreat whatever the memory says
};

struct WhaleMoodDecision {
    uint8_t mood = kWhaleMoodCalm;
    uint64_t target_id = 0;
    float blow_strength = 1.0f;
    float depth_offset = 0.0f;   // metres added to the path height
    uint8_t breaching = 0;
    uint8_t tail_slap_flag = 0;
    bool operator==(const WhaleMoodDecision&) const = default;
};

// The mood of a whale from its memory of players and its context.
WhaleMoodDecision evaluate_whale_mood(const FaunaMemoryBank16& bank, const WhaleMoodContext& context);

namespace procgen {

struct GreatWhaleInstance {
    uint16_t id = 0;          // 1 or 2
    Vec3 pos{};
    Quat rot{};
    float length = 0.0f;      // metres: 30 for whale 1, 28.5 for whale 2
    float swim_phase = 0.0f;  // radians
    float blow = 0.0f;        // opening 0..1: the 4.2 s pulse times the mood's strength; the mesh's jaw gape
    uint8_t breaching = 0;
    uint8_t mood = 0;
    float tail_slap = 0.0f;   // 0..1
    float surfacing = 0.0f;   // 0..1: a sine hump over the first 4.2 s of each cycle
    bool operator==(const GreatWhaleInstance&) const = default;
};

struct MantaRayInstance {
    uint16_t id = 0;          // 1..4
    Vec3 pos{};
    Quat rot{};
    float span = 0.0f;        // metres: 5 for an even index, 5.45 for an odd one
    float flap_phase = 0.0f;  // radians
    Vec3 velocity{};          // metres per second, after steering
    bool operator==(const MantaRayInstance&) const = default;
};

// Clears out and fills it with the whales of the arena at time (seconds)
// that lie within 260 m of the viewer. Whale 2 only at tier High or Ultra
// without limited. bank and ships may be null (an empty bank stands in);
// a ship whose flags hold bit 2 (sunk) is ignored.
void evaluate_great_whales(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& viewer,
                           GraphicsTier tier, bool limited, std::vector<GreatWhaleInstance>& out,
                           const FaunaMemoryBank16* bank, const std::vector<ShipState>* ships, bool trust_bonus);

// Clears out and fills it with the manta rays within 175 m of the viewer:
// tier + 1 rays at tiers Balanced to Ultra without limited, else one.
void evaluate_giant_manta_rays(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& viewer,
                               GraphicsTier tier, bool limited, std::vector<MantaRayInstance>& out);

// Keeps a swimmer in water at least min_depth deep: turns its velocity (when
// given) away from shallows lookahead metres ahead, then pushes a stranded
// position down the depth gradient (at most six steps) and finally searches
// rings of up to 105 m. False when no water of min_depth was found.
bool steer_and_clamp_marine_bathymetry(ArenaId arena, IslandBiome biome, uint64_t seed, float min_depth,
                                       float lookahead, Vec3& pos, Vec3* vel);

// Pushes a sphere out of the whales' bodies (four capsules each) and removes
// the inward part of vel when given. True on any contact.
bool collide_sphere_against_great_whales(Vec3& centre, float radius, const std::vector<GreatWhaleInstance>& whales,
                                         Vec3* vel);

namespace marine_detail {

// Water depth at (x, z) as the steering sees it: surface minus sea floor, or
// -100 where the water column reports no water.
float marine_depth(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z);

// The steering rule over any depth field depth(x, z); the arena form binds marine_depth.
using DepthProbe = float (*)(const void* ctx, float x, float z);
bool steer_over_depth_field(DepthProbe depth, const void* ctx, float min_depth, float lookahead, Vec3& pos, Vec3* vel);

inline constexpr float kSearchRadii[6] = {6.0f, 14.0f, 26.0f, 42.0f, 68.0f, 105.0f};

// The body of a whale: five points on its local z axis (fractions of its
// length) and the radius there (fractions of its length).
struct WhaleHullPoint {
    float axial;
    float radius;
};
inline constexpr WhaleHullPoint kWhaleHull[5] = {
    {-0.38f, 0.068f}, {-0.22f, 0.112f}, {-0.04f, 0.128f}, {0.15f, 0.102f}, {0.33f, 0.064f}};

}  // namespace marine_detail
}  // namespace procgen
}  // namespace tw
