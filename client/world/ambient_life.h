// The world's ambient layer: embers at each arena's fixed places, fire,
// light and smoke over burning ground, drifting dust motes lit by the
// frame's lights, and the occasional seagull cry.
#pragma once

#include "client/audio/world_sounds.h"
#include "client/render/fx_batch.h"
#include "client/render/light_manager.h"
#include "client/world/frame_uniforms.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/scene/karst_metadata_cache.h"

#include <cstdint>
#include <vector>

namespace tw {

struct ProcgenLayout;

// One ember emitter of an arena's table.
struct EmberEmitter {
    Vec3 position;
    int seed = 0;
    int count = 0;
    Vec3 colour;
    float spread = 0.0f, rise = 0.0f;
};
// The arena's fixed ember emitters (none where the table has none).
void arena_ember_emitters(ArenaId arena, std::vector<EmberEmitter>& out);

// The two braziers at a biome island's cave mouth (the home fjord's mouth is
// fixed; the others stand at x 0 and their biome row's z, on the terrain).
void cave_mouth_ember_emitters(IslandBiome biome, uint64_t seed, std::vector<EmberEmitter>& out);

// The karst cavern's light shafts under its skylights: two crossed quads
// facing the camera about the shaft's tilted axis and ten rising motes; and
// five motes over each crystal beam. Returns the quads added.
constexpr Vec3 kKarstShaftAxis{0.157f, 0.983f, 0.098f};
constexpr float kKarstMinShaft_m = 10.0f;
int add_karst_shafts(const procgen::KarstCavernMetadata& m, const Vec3& eye, const Vec3& right, const Vec3& up,
                     float time_s, FxBatch& fx);

// A ship burns on deck at fire level 15 or more; at most 8 smoke columns in
// all (the ground cells' included) and so at most that many ships burn.
constexpr uint8_t kShipBurningLevel = 15;
constexpr int kMaxSmokeColumns = 8;
constexpr float kShipFireDrop_m = 2.2f;
// The ship's fire point in the world: below its yard by 2.2 m, at the mast.
Vec3 ship_fire_point(const ShipState& ship);
DynamicLight ship_fire_light(const ShipState& ship, const Vec3& fire_point);

// A burning ground cell's light: scale 1.45 for a large fire; radius,
// intensity and the point shadow grow with the intensity nibble.
constexpr uint8_t kFireStageBurning = 2;  // of the stage bits (kFireStageMask)
constexpr uint8_t kFireLarge = 0x80;
DynamicLight fire_cell_light(const FireCellNet& cell, const Vec3& point);
constexpr int kMaxCellSmokeColumns = 6;

// The dust motes of a tier: 56 at tier 3, 32 at tier 2, none below.
int dust_mote_count(int tier);
// Mote i's place, wrapping around the eye in a 28 x 7 x 28 m box.
Vec3 dust_mote_position(int i, const Vec3& eye, float time_s);

constexpr float kSeagullInterval_s = 8.5f;

struct AmbientInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;  // the region's; 0 the biome's default
    int tier = 2;
    bool embers = false;  // the tier profile's embers (High and Ultra)
    const WorldSnapshotMsg* snapshot = nullptr;  // the drawn one
    const WorldSnapshotMsg* latest = nullptr;    // the newest received: its corpse-loot beacons
    const std::vector<ShipState>* ships = nullptr;
    const ProcgenLayout* layout = nullptr;
    ProcgenDesc desc{};
    Vec3 eye, right, up;
    Vec3 wind{1.0f, 0.0f, 0.0f};
    float time_s = 0.0f, dt = 0.0f;
    Vec3 listener;
    float listener_yaw = 0.0f;
    bool enclosed = false;
    // The island studio's preview stands in for the world: only the
    // corpse-loot beacons are drawn over it.
    bool studio_hides_world = false;
};

struct AmbientState {
    float seagull_timer = kSeagullInterval_s;
    int smoke_columns = 0;  // of the last frame
    int motes_drawn = 0;
    int ships_burning = 0;  // of the last frame
    int shaft_quads = 0;    // of the last frame
    procgen::KarstMetadataCache karst;
};

void add_ambient_life(AmbientState& st, const AmbientInputs& in, FxBatch& fx, LightManager& lights,
                      WorldSoundQueue& sounds);

}  // namespace tw
