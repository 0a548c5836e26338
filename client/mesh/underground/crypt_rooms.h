// The small interior arenas' scenes: the four elemental dungeon rooms
// (crypt_rooms.cpp, MeshBatch::add_dungeon_room) drawn from the same boxes
// the physics collides with, with four braziers and the exit portal at the
// far wall; the empty crypt cell and the personal crypt (crypt_cells.cpp);
// the crypts' door frame and the arenas' hinged doors (crypt_doors.cpp).
#pragma once

#include "client/mesh/batch/mesh_batch.h"

namespace tw {

// The room's exit portal stands at the far wall.
constexpr float kDungeonRoomPortalZ_m = -8.35f;
// The braziers stand at (+-6.8, +-6.8).
constexpr float kDungeonRoomBrazier_m = 6.8f;
constexpr int kDungeonRoomFirstFlameSeed = 40;

// The element's colour of a dungeon room's embers (earth for any arena that
// is not wind, fire or aether).
Vec3 dungeon_room_element_colour(ArenaId arena);
// Whether the arena is one of the four dungeon rooms.
bool dungeon_room_arena(ArenaId arena);

// The empty cell's arena box left out for the sarcophagus drawn in its place:
// centre within this of the sarcophagus block's height and z.
constexpr float kCryptSarcophagusSkip_m = 0.1f;
// The personal crypt's furniture blocks left out: centre within these of a
// rack or of the chest, in x and in z.
constexpr float kCryptRackSkip_m = 0.05f, kCryptChestSkip_m = 0.08f;
// A personal-crypt box drawn as coursed stone: taller than this half height,
// narrower than the x and z limits, longer than the run limit.
constexpr float kCryptWallMinHalfHeight_m = 0.5f, kCryptWallMaxHalfX_m = 6.0f, kCryptWallMaxHalfZ_m = 10.0f;
constexpr float kCryptWallMinHalfRun_m = 1.8f;
// One course run per this much wall height, at most this many runs.
constexpr float kCryptWallCourse_m = 1.35f;
constexpr int kCryptWallMaxRuns = 4;
// The crypt lift's travel at the top of its byte.
constexpr float kCryptLiftTravel_m = 3.2f;

// The coursed-stone runs of one personal-crypt wall box: how many (0 when
// the box is not drawn as a wall), each this high.
struct CryptWallCourses {
    int runs = 0;
    float height = 0.0f;
};
CryptWallCourses crypt_wall_courses(const Vec3& half_extents);
// The lift floor's height above the crypt floor for the lift's byte.
float crypt_lift_rise(uint8_t lift_pos);

// A door's opening angle and bar from its slot: slots 0-3 read the batch's
// angles (a non-finite angle as closed), slots up to 7 the bar mask, later
// slots are closed and unbarred.
struct DoorSlotState {
    float angle = 0.0f;
    bool barred = false;
};
DoorSlotState hinged_door_slot_state(uint8_t index, const std::array<float, kBatchDoorAngleCount>& angles,
                                     uint8_t barred_mask);
// A door drawn with a metal leaf and brass handles: the doors the region
// opens by itself (the mausoleum's and the crypts').
bool hinged_door_is_metal(const HingedDoorDef& def);

}  // namespace tw
