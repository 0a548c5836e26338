// The living creatures of the frame that the snapshot lists as small
// records: crows and bats as world-kit instances (one per animal the
// wildlife evaluators make of a flock or roost), and the pets that roam the
// ground or a ship's deck as their sculpted meshes, blended between the two
// snapshots. Both are rebuilt every frame into the per-frame batch.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/scene/wildlife_instances.h"

#include <vector>

namespace tw {

// The first wildlife kit (the crow); kind k draws kit 22 + k.
constexpr int kWildlifeFirstKit = 22;
// Pets: full detail for at most this many within this reach of the camera.
constexpr int kPetFullDetailBudget = 10;
constexpr float kPetFullDetailReach_m = 20.0f;
// Pet states and species the builder treats apart.
constexpr uint8_t kPetStateHidden = 6;
constexpr uint8_t kPetStateCarried = 3;  // with the rat: carried; with the cat: carrying the rat
constexpr uint8_t kPetStateResting = 4;
constexpr uint8_t kPetRestingFlag = 1;   // variant flag bit 0

// What the wildlife of a frame is made from besides the flocks and roosts.
struct WildlifeScene {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t world_seed = 0;
    uint64_t island_seed = 0;  // 0: the biome island's default seed
    const std::vector<FlotsamCrateNet>* crates = nullptr;
    const std::vector<ShipState>* ships = nullptr;
    Vec3 wind{};               // the wind vector; x and z are read
    uint32_t tick = 0;         // the drawn snapshot's tick
    float tick_offset = 0.0f;  // seconds past it
    Vec3 camera{};
    GraphicsTier tier = GraphicsTier::Low;
    bool vr_mode = false;
};
// Jellies glow with a quad this wide (times their pulse) in this colour.
constexpr Vec3 kWildlifeGlowColour{0.36f, 0.88f, 1.0f};

// Evaluates the flocks, the roosts, the gulls and the coastal life into
// `animals` (cleared first, its room kept) and places each as an instance of
// its kit, with a glow quad on each glowing one when the batch has an effect
// batch: nothing placed without an instance batch or a loaded kit library.
// Returns the animals evaluated.
int add_wildlife_instances(MeshBatch& b, const WildlifeScene& scene, const std::vector<CrowMurderNet>& crows,
                           const std::vector<CaveBatRoostNet>& bat_roosts, std::vector<WildlifeEvalInstance>& animals);

// The nearest coastal crabs get procedural eye stalks, claws and walking
// legs over their kit mesh: the first this many, in list order, that lie
// nearer the camera than this.
constexpr int kCrabDetailBudget = 8;
constexpr float kCrabDetailReach_m = 16.0f;
// The crab's parts are drawn as if it were at least this large.
constexpr float kCrabDetailMinScale = 0.65f;
// Appends one crab's parts in its frame at time (seconds): per side an eye
// stalk and eye, the arm, palm and two pincer fingers opening and closing,
// and three walking legs. Nothing for a non-finite crab or time.
void add_coastal_crab_parts(MeshBatch& b, const WildlifeEvalInstance& crab, float time);
// The parts of the first kCrabDetailBudget crabs of the list that lie
// within kCrabDetailReach_m of the camera. Returns the crabs detailed.
int add_nearest_crab_parts(MeshBatch& b, const std::vector<WildlifeEvalInstance>& animals, const Vec3& camera,
                           float time);

// Every roamer of `current` but the hidden and the carried, blended with its
// namesake in `previous`, on its ship's deck when the ship is listed, with
// its gait's lift and roll; the nearest ten within 20 m in full detail when
// the batch's tier is at least 1. Returns the roamers drawn.
int add_ground_pet_roamers(MeshBatch& b, const std::vector<GroundPetRoamerNet>& previous,
                           const std::vector<GroundPetRoamerNet>& current, const std::vector<ShipState>& ships,
                           float alpha, float time, const Vec3& camera);

}  // namespace tw
