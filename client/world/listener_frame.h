// The listener of the frame's positioned sounds: where the ears are, which
// way they face and whether the space around them is enclosed (a reverb
// choice). Computed once per frame before the warriors and used by every
// sound the world frame places.
#pragma once

#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// The ears stand this far above the predicted warrior's feet.
constexpr float kListenerEarHeight_m = 1.5f;

struct ListenerInputs {
    bool pocket_mode = false;
    ArenaId arena = ArenaId::GraveyardHub;           // the welcome's arena
    const CombatantState* predicted = nullptr;       // the predicted own warrior (deck frame when aboard); none: the camera
    const std::vector<ShipState>* latest_ships = nullptr;  // the latest snapshot's ships; none before one arrived
    Vec3 camera{};                                   // the camera's position
    float view_yaw = 0.0f;
};

struct ListenerFrame {
    Vec3 position{};
    float yaw = 0.0f;
    bool enclosed = false;
};

// The crypt cells, the personal crypt and the four dungeons: the arenas
// under ground.
bool crypt_or_dungeon_arena(ArenaId arena);

// Enclosed in pocket mode and in the courtyard, the crypt cells, the
// personal crypt and the four dungeons.
bool listener_enclosed(ArenaId arena, bool pocket_mode);

// With a predicted warrior: its feet raised to the ears, carried from its
// ship's deck into the world (and the ship's yaw added, wrapped to -pi..pi;
// a non-finite sum gives 0) when the latest snapshot holds that ship; else
// the camera's position. The yaw is the view's.
void compute_listener_audio_frame(const ListenerInputs& in, Vec3& position, float& yaw, bool& enclosed);
ListenerFrame listener_audio_frame(const ListenerInputs& in);

}  // namespace tw
