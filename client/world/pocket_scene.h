// The pocket crypt scene of the world frame: in companion mode the crypt's
// room is drawn with its toys and companions, each companion placed by its
// schedule (or pouncing on a jiggled toy), lit by two fixed lights, and seen
// from the pocket view's camera.
#pragma once

#include "client/world/pocket_scrying_scene.h"
#include "client/render/light_manager.h"
#include "client/world/client_camera.h"

#include <cstdint>
#include <vector>

namespace tw {

// The schedule's clock: application time in milliseconds plus the epoch.
int64_t pocket_schedule_unix_ms(double clock_s);

// One companion of the crypt as the scene takes it.
struct PocketPetRef {
    uint64_t id = 0;
    uint8_t species = 0;
    bool fed = true;       // prime spirit-feed active
    uint8_t cosmetic = 0;  // cosmetic id
};

struct PocketSceneInputs {
    const std::vector<PlacedPocketToy>* toys = nullptr;
    const std::vector<PocketToyJiggleState>* jiggles = nullptr;
    const std::vector<PocketPetRef>* pets = nullptr;
    float view_yaw = 0.0f;  // the pocket view's yaw, -0.65..0.65
    float grate_reunion_progress = -1.0f;  // a walk in through the grate, 0..1; below 0 none
};

struct PocketSceneState {
    uint64_t layout_hash = 0;
    std::vector<PocketScryingPetRender> pets;  // this frame's companions
    bool grate_open = false;                   // a pet is at or coming through the grate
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
