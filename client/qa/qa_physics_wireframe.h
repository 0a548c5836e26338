// The QA physics wireframe: the collision boxes of the own skeleton and of
// the skeletons within 28 m, coloured by each bone's integrity; the weapon's
// box and blade with the own blade's trail; and the ground contact under the
// own feet with its normal. Drawn by the HUD's overlay pass while switched on.
#pragma once

#include "client/hud/qa_overlay_state.h"
#include "client/render/render_math.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

struct ImDrawList;

namespace tw {
struct CombatantState;
struct ReraTuning;
struct ShipState;
}  // namespace tw

namespace tw::qa_hud {

inline constexpr float kWireframeReach_m = 28.0f;       // other skeletons drawn within this
inline constexpr uint8_t kIntegrityLow = 46, kIntegrityHigh = 80;  // bone condition, percent
inline constexpr float kNormalArrow_m = 0.65f;

// The colour of a bone's box from its integrity (0xAABBGGRR).
uint32_t bone_box_colour(uint8_t integrity, bool self);
// The blade's colour and thickness in a combat phase.
struct BladeStyle {
    uint32_t colour = 0;
    float thickness = 0.0f;
};
BladeStyle blade_style(uint8_t phase);
// Whether another combatant is drawn: a different entity within 28 m.
bool wireframe_draws_other(const CombatantState& self, const CombatantState& other);
// Where the normal arrow ends above the support point.
Vec3 support_normal_arrow_end(const Vec3& support_point, const Vec3& support_normal);

// A record as the wireframe draws it, in the world: one standing on a ship of
// `ships` has its position carried through the ship's transform and the
// ship's yaw added to its own (wrapped to [-pi, pi]); any other is unchanged.
CombatantState wireframe_world_record(const CombatantState& c, const std::vector<ShipState>& ships);

void draw_qa_obb_wireframe(ImDrawList* list, const Mat4& view_proj, float width, float height, const Transform& box,
                           const Vec3& half_extents, uint32_t colour, float thickness);

void draw_qa_physics_wireframe_overlay(ImDrawList* list, const Mat4& view_proj, float width, float height,
                                       QaOverlayState& state, const ReraTuning& tuning, const CombatantState& self,
                                       const std::vector<CombatantState>& others, const Vec3& support_point,
                                       const Vec3& support_normal);

}  // namespace tw::qa_hud
