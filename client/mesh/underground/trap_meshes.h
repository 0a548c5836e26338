// The placed hazards of the world as meshes: the rolling boulder in its
// cradle, the hinged trapdoor over its spike pit, the pendulum scythe, the
// wall bumper, the drop portcullis, the boiling tar grate and the chute
// boulder of the forest spiral tunnel. The server owns every trap; the
// client draws the record's pose and nothing else.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/snapshot_wildlife_traps.h"

#include <vector>

namespace tw {

// Trap kind bytes of the record.
enum class TrapMeshKind : uint8_t {
    RollingBoulder = 0,
    HingedTrapdoor = 1,
    PendulumScythe = 2,
    WallBumper = 3,
    DropPortcullis = 4,
    BoilingTarGrate = 5,  // also every kind byte outside 0-4 and 6
    ChuteBoulder = 6,
};

// What the mesh reads of the record's packed values: the per-kind animation
// value (swing phase, door, ram or gate travel, the chute boulder's roll),
// the released boulder's world position and whether it is rolling.
inline float trap_timer(const TrapNet& t) { return t.trap_values[3]; }
inline const Vec3& trap_boulder_pos(const TrapNet& t) { return t.link_pos; }
inline bool trap_boulder_rolling(const TrapNet& t) { return t.linked != 0; }

// One trap's triangles at the client clock `time` (seconds). Kinds 0-5 draw
// with the object frame set to the trap (moving parts to their own frame)
// and restore the batch's frame afterwards; the chute boulder leaves it
// alone. A record with a non-finite position or yaw draws nothing; a
// non-finite timer or time counts as 0.
void add_trap(MeshBatch& b, const TrapNet& trap, float time);

// The chute boulder's vertices, built once for the process: a 2.8 m rock
// centred on the origin, its local positions equal to its positions.
const std::vector<GpuVertex>& chute_boulder_vertices();

}  // namespace tw
