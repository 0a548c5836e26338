// The procedural building mesh: one building spec turned into lit
// triangles. The layout solver of the collision world reads the same spec,
// so what is drawn and what is walked on agree. Building-local frame: x
// across, y up, z front to back (the front of a wing faces -z), placed at
// the spec's origin turned by its yaw about +y.
#pragma once

#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/collision/building_wings.h"
#include "shared/world/building_spec.h"

#include <cstdint>

namespace tw::procgen {

// How far a building has been built, from its construction byte.
enum class BuildingStage : uint8_t {
    Foundations = 0,  // 0-51
    Frame = 1,        // 52-140
    Walls = 2,        // 141-203
    Finished = 3,     // 204-255
};
BuildingStage building_stage(uint8_t construction);

// Appends the building. In filter mode 2 with no dynamic scope open only
// the swinging signboard is emitted; otherwise the whole building, and the
// batch's filter keeps what it accepts. Leaves the batch's scope depths as
// it found them, also when an exception passes.
void emit_building(MeshBatch& batch, const BuildingSpec& spec);

namespace building_detail {

// Style kinds the emitter dispatches on.
enum BuildingStyleKind : uint8_t {
    kStyleInn = 0,
    kStyleRefugeInn = 1,
    kStyleForge = 2,
    kStyleHipped = 4,
    kStyleMarketStall = 5,
    kStyleMasterForge = 6,
    kStyleLoom = 7,
    kStyleBellFrame = 11,
    kStyleRuin = 12,
    kStyleRuinAlt = 14,
};

// A building's shell: bare frame, finished, derelict.
enum BuildingShellState : uint8_t {
    kShellBareFrame = 0,
    kShellFinished = 1,
    kShellDerelict = 2,
};

// Whether the building hangs a signboard (finished, not derelict, not a
// stall or bell frame, and the wall carrying it standing).
bool should_emit_signboard_resolved(const BuildingSpec& spec, const ResolvedBuildingWings& wings);

// Seven colours worked out once per building, charred by its burn.
struct BuildingPalette {
    Vec3 stone, wall, beam, timber, roof, iron, glow;
};
BuildingPalette building_palette(const BuildingSpec& spec);

// The derived measures every building piece works with.
struct BuildingMeasures {
    float wall_thickness;     // t, 0.18-0.45
    float storey_height;      // H, at least 3.15
    float foundation_height;  // F
    float door_half_width;    // D, at least 0.72
    float door_height;        // 2.18 up to H - 0.42
};
BuildingMeasures building_measures(const BuildingSpec& spec);

// The spec's material codes as the building pieces read them.
BuildingMatCodes building_mat_codes(const BuildingSpec& spec);

// Awning strips of a market stall of this half width: 2 hw / 0.95 rounded,
// 3-6.
int market_stall_strips(float half_width);

// Every part whole, none burning, fully built and unburnt: only then are
// door-side walls drawn in their style with separate stone kerbs; anything
// else draws them through the condition emitter.
bool building_pristine(const BuildingSpec& spec);

// Floor planks across a wing of this inner half width (4-10), and the
// treads of a stair of this storey height (9-13).
int floor_plank_count(float inner_half_width);
int stair_tread_count(float storey_height);
// Merlons along a flat roof's parapet edge of this length (at least 2).
int parapet_merlons(float edge_length);

// Timber scaffolding along the two long faces of a wing (only the front
// with one_side), nothing under 0.8 m.
void emit_wing_construction_scaffolding(MeshBatch& batch, const Transform& parent, const ResolvedBuildingWing& wing,
                                        float height, bool one_side, const Vec3& colour, const BuildingMatCodes& codes);

}  // namespace building_detail
}  // namespace tw::procgen
