// Water ripples and splashes: warriors wading in, striding through shallows
// and climbing out dripping, projectiles crossing the surface, and the plunge
// pool under the waterfalls. A ring of 32 ripples (the 33rd overwrites the
// oldest) is packed each frame into two arrays the lit shader reads from the
// last row of the light data image; the splash droplets go back to the frame,
// which turns them into streak particles.
#pragma once

#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tw {

struct ProjectileNet;

constexpr int kRippleSlots = 32;
// A warrior out of the water stays wet while its drips fall: a quarter of
// its drip timer's seconds, up to 1, is the wetness that keeps its steps
// from raising dust.
constexpr float kWadeWetnessPerDripSecond = 0.25f;
// The water program's reach of a packed ripple: none farther than 64 m from
// the eye, none within 0.03 m of its centre, and a band either side of its
// ring mix(0.2, 0.55, smoothstep(1.9, 4.2, max radius)) wide.
constexpr float kRippleDrawRange_m = 64.0f;
constexpr float kRippleMinRadius_m = 0.03f;
float ripple_band_half_width(float max_radius);

// A slot never written holds a ripple born long ago with a wade ring's
// shape; it stays dark until a ripple is written into it (it is not live).
struct WaterRipple {
    float x = 0.0f, z = 0.0f;
    float birth = -100.0f;
    float duration = 2.4f;
    float max_radius = 2.8f;
    float amplitude = 0.14f;
    float wave_number = 11.5f;
    float foam = 0.75f;
    uint8_t active = 0;
};

struct WaterSplashDroplet {
    Vec3 position;
    Vec3 velocity;
    float size = 0.0f;
    float alpha = 0.0f;
    float life = 0.0f;
};

struct WaterfallPlungeBoil {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float radius = 0.0f;
    float swell = 0.0f;
    float strength = 0.0f;
    float rise = 0.0f;
    float froth = 0.0f;
};

// The mist rings beside the boils belong to the waterfall meshes; the boil
// evaluation only empties the list it is given.
struct WaterfallMistRing {
    Vec3 centre;
    float radius = 0.0f;
};

// The water surface under a point: the column's own height where the island
// water column reports water, else the arena's level; false when none.
bool water_surface_at(ArenaId arena, IslandBiome biome, uint64_t seed, uint8_t basin_fill, const Vec3& p, float& y);
// Inside a generated level the arena's water level does not reach the
// level's floors (a guild fortress's courtyard stands at the sea's height,
// 0 m): there only the water the island column reports (the fortress's
// harbour) is water. True for a point of a level with no column water.
bool level_point_is_dry(bool in_generated_level, ArenaId arena, IslandBiome biome, uint64_t seed, uint8_t basin_fill,
                        const Vec3& p);

void evaluate_waterfall_plunge_boils(ArenaId arena, IslandBiome biome, float water_level, float time,
                                     std::vector<WaterfallPlungeBoil>& boils, std::vector<WaterfallMistRing>* rings);

class WaterRippleManager {
public:
    bool update_combatant_wading(uint64_t combatant_id, const Vec3& feet, const Vec3& velocity, bool no_water,
                                 ArenaId arena, float time, float dt, std::vector<WaterSplashDroplet>& droplets,
                                 Vec3* splash_point, float* splash_strength, IslandBiome biome, uint64_t seed,
                                 uint8_t basin_fill);
    void update_projectiles(const std::vector<ProjectileNet>& projectiles, ArenaId arena, float time,
                            std::vector<WaterSplashDroplet>& droplets, IslandBiome biome, uint64_t seed,
                            uint8_t basin_fill);
    void update_waterfall_plunge_pool(ArenaId arena, IslandBiome biome, float time,
                                      std::vector<WaterSplashDroplet>& droplets);
    // Live ripples into a (centre, ring radius, max radius) and b (amplitude,
    // progress, wave number, foam); returns how many.
    int pack_gpu_arrays(float time, std::array<float, 128>& a, std::array<float, 128>& b) const;

    // One ripple into the slot after the last one used (the ring wraps).
    void add_ripple(float x, float z, float time, float duration, float max_radius, float amplitude,
                    float wave_number, float foam) {
        write(x, z, time, duration, max_radius, amplitude, wave_number, foam);
    }
    const std::array<WaterRipple, kRippleSlots>& ripples() const { return ripples_; }
    int next_slot() const { return next_slot_; }
    uint32_t plunge_counter() const { return plunge_counter_; }
    size_t tracked_projectiles() const { return projectiles_.size(); }
    // Wade trackers of combatants not seen for a while can be dropped by the
    // frame (ids leave the snapshot); this many are held.
    size_t tracked_waders() const { return waders_.size(); }
    // How wet a warrior's feet still are from the water (0 for one never seen).
    float wade_wetness(uint64_t combatant_id) const;
    void forget_wader(uint64_t combatant_id) { waders_.erase(combatant_id); }

private:
    struct WadeTracker {
        Vec3 last;
        float stride = 0.0f;
        float drip_timer = 0.0f;
        float drip_accum = 0.0f;
        bool was_wading = false;
        bool initialised = false;
    };
    void write(float x, float z, float time, float duration, float max_radius, float amplitude, float wave_number,
               float foam);

    std::array<WaterRipple, kRippleSlots> ripples_{};
    int next_slot_ = 0;
    std::unordered_map<uint64_t, WadeTracker> waders_;
    std::unordered_map<uint32_t, Vec3> projectiles_;
    uint32_t plunge_counter_ = 0;
    float plunge_time_ = -1e9f;
    std::vector<WaterfallPlungeBoil> boils_;
};

}  // namespace tw
