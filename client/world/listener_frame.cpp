/*
 * Picks the point, facing and reverb choice from which a frame's sounds are heard. The enclosed
 * flag and the view's yaw are set first and hold on each path; the position starts from the
 * predicted warrior, or from the camera without one. A ship found in the latest snapshot then
 * carries position and yaw from deck to world.
 */
#include "client/world/listener_frame.h"

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

bool crypt_or_dungeon_arena(ArenaId arena) {
    switch (arena) {
        case ArenaId::EmptyCryptCell:
        case ArenaId::PersonalCrypt:
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether: return true;
        default: return false;
    }
}

bool listener_enclosed(ArenaId arena, bool pocket_mode) {
    return pocket_mode || arena == ArenaId::TempleCourtyard || crypt_or_dungeon_arena(arena);
}

void compute_listener_audio_frame(const ListenerInputs& in, Vec3& position, float& yaw, bool& enclosed) {
    enclosed = listener_enclosed(in.arena, in.pocket_mode);
    yaw = in.view_yaw;
    if (in.predicted == nullptr) {
        position = in.camera;
        return;
    }
    position = in.predicted->pos + Vec3{0.0f, kListenerEarHeight_m, 0.0f};
    const uint64_t ship_id = cf::ship_id(*in.predicted);
    const ShipState* ship = ship_id != 0 ? find_ship(in.latest_ships, ship_id) : nullptr;
    if (ship == nullptr) return;
    // The ear height is already in the position here, so it follows the deck's transform too.
    position = ship_world_transform(*ship).transform_point(position);
    yaw = wrap_angle(yaw + ship->yaw);  // a non-finite sum gives 0
}

ListenerFrame listener_audio_frame(const ListenerInputs& in) {
    ListenerFrame f;
    compute_listener_audio_frame(in, f.position, f.yaw, f.enclosed);
    return f;
}

}  // namespace tw
