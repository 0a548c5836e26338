// The pocket crypt scene of the world frame: in companion mode the crypt's
// room is drawn with its toys and companions, each companion placed by its
// schedule (or pouncing on a jiggled toy), lit by two fixed lights, and seen
// from the pocket view's camera.
#pragma once

#include "client/interim/world/interim_world_builders.h"
#include "client/render/light_manager.h"
#include "client/world/client_camera.h"

#include <cstdint>
#include <vector>

namespace tw {

// The schedule's clock: client clock 0 is this unix time.
constexpr int64_t kPocketScheduleEpoch_ms = 1763926800000;
int64_t pocket_schedule_unix_ms(double clock_s);

// One companion of the crypt as the scene takes it.
struct PocketPetRef {
    uint64_t id = 0;
    uint8_t species = 0;
    bool fed = true;
};

struct PocketSceneInputs {
    const std::vector<PlacedPocketToy>* toys = nullptr;
    const std::vector<PocketToyWobble>* jiggles = nullptr;  // by toy index
    const std::vector<PocketPetRef>* pets = nullptr;
    float view_yaw = 0.0f;  // the pocket view's yaw, -0.65..0.65
};

struct PocketSceneState {
    uint64_t layout_hash = 0;
    std::vector<PocketPetDrawn> pets;  // this frame's companions
    bool any_pounce = false;
    int lights_added = 0;
};

// The crypt's two lights: the brazier's warm one and the basin's green one.
extern const DynamicLight kPocketCryptLights[2];

// The scene after the crypt's own mesh: companions scheduled, the room and
// its toys emitted, the two lights added.
void add_pocket_crypt_scene(PocketSceneState& st, const PocketSceneInputs& in, double clock_s, MeshBatch& batch,
                            LightManager& lights);

// The pocket view's camera: a slow sway plus the view's yaw, looking down at
// the crypt floor; the focus point is the pocket stage.
CameraPose pocket_camera_pose(double clock_s, float view_yaw);

}  // namespace tw
