// The wall-level pieces of a procedural building: a wall span in its part
// condition (intact, boarded up, ruined, rubble) with an optional plinth, a
// standing span in its wall style (stone courses, log courses, or timber
// frame with plaster) with its window, and the window itself.
#pragma once

#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/world/building_spec.h"

#include <cstdint>

namespace tw::procgen::building_detail {

// A part's condition is its 2-bit health level.
enum class BuildingPartCondition : uint8_t { Destroyed = 0, Ruined = 1, Damaged = 2, Intact = 3 };

// Wall styles a span is drawn in; any other is timber frame with plaster.
inline constexpr uint8_t kWallStyleStone = 2;
inline constexpr uint8_t kWallStyleLogs = 3;

// The five colours a wall is drawn in.
struct WallColours {
    Vec3 timber;   // beams, posts, boards, window frames
    Vec3 plaster;  // infill
    Vec3 masonry;  // stone courses, plinth, rubble, window sill
    Vec3 metal;    // lattice bar, shutter straps
    Vec3 glow;     // the window pane, unlit
};

// A span from foot a to foot b (parent frame) between heights y0 and y1,
// facing its outward horizontal unit normal.
struct WallSpan {
    Vec3 a, b;
    float y0, y1;
    float thickness;
    Vec3 normal;
};

void emit_wall_span_with_condition(MeshBatch& batch, const Transform& parent, const WallSpan& span,
                                   float plinth_height, bool with_plinth, uint8_t style, bool broken,
                                   BuildingPartCondition condition, const BuildingDamageState& damage, uint8_t slot,
                                   float time, const WallColours& colours, const BuildingMatCodes& codes, bool window,
                                   uint32_t seed);

void emit_wall_span_styled(MeshBatch& batch, const Transform& parent, const WallSpan& span, uint8_t style,
                           bool broken, const WallColours& colours, const BuildingMatCodes& codes, bool window,
                           uint32_t seed);

// A window with sill, lintel, jambs, glowing pane, mullion, transom and
// lattice bar, and two open shutters when asked.
void emit_medieval_window(MeshBatch& batch, const Transform& parent, const Vec3& centre, const Quat& rotation,
                          float half_width, float half_height, float depth, const WallColours& colours,
                          const BuildingMatCodes& codes, bool shutters);

}  // namespace tw::procgen::building_detail
