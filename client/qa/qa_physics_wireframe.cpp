/*
 * Projects collision boxes, blade points and the ground contact from the world to the screen and
 * adds them to an ImGui draw list. The overlay call draws the own combatant first, then the others
 * in reach, then the contact on top. Every projection comes with a visible flag, and a line is
 * added only when both its ends are visible. The one thing kept between calls is the own blade's
 * trail in QaOverlayState; drawing advances it, so one overlay call makes at most one trail
 * sample.
 */
#include "client/qa/qa_physics_wireframe.h"

#include "client/platform/imgui_compat.h"
#include "client/qa/qa_inspector.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>

namespace tw::qa_hud {

namespace {

// Colours as 0xAABBGGRR.
constexpr ImU32 kBoneWeak = 0xe64048ee, kBoneWorn = 0xdc4cbaf2, kBoneSelf = 0xcda0eb54, kBoneOther = 0xc3ffc66e;
constexpr ImU32 kWeaponGuard = 0xebffe178, kWeaponIdle = 0x91d7b9a0;
constexpr ImU32 kContactDot = 0xf5ffec40, kContactRing = 0xbeffec40, kNormalLine = 0xfaffec40, kNormalTip = 0xfa78ecff;
constexpr ImU32 kNormalLabel = 0xf0fff8be, kSupportToSelf = 0xdc54d6ff;
// The trail colours leave the top byte zero because trail_colour ORs the alpha into it; bits set
// there would mix with the fade.
constexpr uint32_t kTrailReleaseRgb = 0x2a60ff, kTrailOtherRgb = 0x84f040;
constexpr float kTrailReleaseAlpha = 135.0f, kTrailOtherAlpha = 110.0f;
constexpr float kSelfBoneLine = 1.5f, kOtherBoneLine = 1.25f, kWeaponLine = 1.4f, kTrailLine = 1.6f;
constexpr float kContactDotRadius = 4.5f, kContactRingRadius = 8.0f, kContactRingLine = 1.5f;
constexpr float kNormalLineWidth = 2.4f, kNormalTipRadius = 3.2f, kSupportLine = 1.6f;
constexpr float kBladeTipRadius = 4.2f, kBladePointRadius = 3.0f;
// Both are squared lengths, compared with dot(n, n) before any root is taken: they stand for
// normals 0.01 and 0.000001 long.
constexpr float kNormalFlatSq = 1e-4f, kNormalNoneSq = 1e-12f;
constexpr float kNormalLabelDx = 5.0f, kNormalLabelDy = -7.0f;
// The weapon's box: the grip's frame along +Y, this thick either side.
constexpr float kWeaponBoxHalfWidth_m = 0.035f;

// The box corners' signs and the twelve edges between them.
constexpr float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Each edge joins two corners whose signs differ on one axis: four around z = -1, four around z =
// +1, then four between the faces. The numbers index kSigns, so reordering the corners means
// renumbering the edges.
constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The callers here read out only after a true result, and a new caller should do the same.
bool on_screen(const Mat4& vp, const Vec3& p, float w, float h, ImVec2& out) {
    return qa_inspector::project_overlay_point(vp, p, w, h, out.x, out.y);
}

// The clamp keeps the alpha within one byte before the shift. An alpha of 112.5 is cut to 112
// (0x70), so the release colour 0x2a60ff becomes 0x702a60ff.
ImU32 trail_colour(uint32_t rgb, float alpha) {
    return rgb | (static_cast<ImU32>(std::clamp(alpha, 0.0f, 255.0f)) << 24);
}

// Holds the matrix by reference, so a View must not outlive the overlay call that builds it.
struct View {
    ImDrawList* list;
    const Mat4& vp;
    float w, h;
};

// The own blade's trail: cleared on entering the ready or wind-up phase and
// outside the swing; six samples of six points, newest first.
void step_and_draw_trail(const View& v, QaOverlayState& st, uint8_t phase, const SkeletonPose& pose) {
    using namespace combat_phase;
    // Comparing with the stored phase makes this fire on entry only: a wind-up right after a
    // release starts empty, while its later frames keep adding samples. It has to run before the
    // phase is stored below.
    if ((phase == kReady || phase == kWindup) && phase != st.blade_trail_phase) st.blade_trail_count = 0;
    st.blade_trail_phase = phase;
    if (phase != kWindup && phase != kRelease) {
        st.blade_trail_count = 0;
        return;
    }
    // Shifts from the oldest end, so each sample is copied before it is overwritten; counting
    // upwards would spread sample 0 over all of them.
    for (size_t i = kBladeTrailSamples - 1; i > 0; --i) st.blade_trail[i] = st.blade_trail[i - 1];
    for (size_t k = 0; k < kBladeTrailPoints; ++k) st.blade_trail[0][k] = pose.blade_points[k];
    st.blade_trail_count = std::min<uint64_t>(st.blade_trail_count + 1, kBladeTrailSamples);
    const bool release = phase == kRelease;
    // Starts at 1 because each step joins a sample to the newer one before it, so a single sample
    // draws nothing. With six samples the fade runs from 5/6 for the newest step to 1/6 for the
    // oldest.
    for (size_t i = 1; i < st.blade_trail_count; ++i) {
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(kBladeTrailSamples);
        const ImU32 c = release ? trail_colour(kTrailReleaseRgb, fade * kTrailReleaseAlpha)
                                : trail_colour(kTrailOtherRgb, fade * kTrailOtherAlpha);
        // Joins the same blade point across two samples, so each point leaves its own streak.
        for (size_t k = 0; k < kBladeTrailPoints; ++k) {
            ImVec2 a, b;
            if (on_screen(v.vp, st.blade_trail[i - 1][k], v.w, v.h, a) && on_screen(v.vp, st.blade_trail[i][k], v.w, v.h, b))
                v.list->AddLine(a, b, c, kTrailLine);
        }
    }
}

// Evaluates the pose once and draws bones, weapon box and blade from it. Both early returns come
// before the trail step, so on those frames the stored trail and its phase stay as they were.
void draw_combatant(const View& v, QaOverlayState& st, const ReraTuning& tuning, const CombatantState& c, bool self) {
    const uint8_t phase = static_cast<uint8_t>(c.phase);
    // 1-2. The shattered are not drawn; the rest are posed.
    if (phase == combat_phase::kShattered) return;
    const SkeletonPose pose = evaluate_skeleton_pose(c, tuning);
    // 3. The bones.
    for (int b = 0; b < kBoneCount; ++b) {
        if (pose.bone_visible[b] == 0) continue;
        draw_qa_obb_wireframe(v.list, v.vp, v.w, v.h, pose.bones[b], pose.bone_half_extents[b],
                              bone_box_colour(c.armor_condition[b], self), self ? kSelfBoneLine : kOtherBoneLine);
    }
    if (!pose.weapon_attached) return;
    // 4. The weapon's box.
    const bool guard = phase == combat_phase::kParryActive || phase == combat_phase::kShieldGuard;
    const float half_len = pose.weapon_length * 0.5f;
    // The grip is at one end of the weapon, so the box centre lies half a length along the grip's
    // Y axis. A length of 1.0 puts the centre at 0.5 and the box spans 0 to 1.0.
    const Transform box{pose.weapon_grip.transform_point(Vec3{0.0f, half_len, 0.0f}), pose.weapon_grip.rot};
    draw_qa_obb_wireframe(v.list, v.vp, v.w, v.h, box, Vec3{kWeaponBoxHalfWidth_m, half_len, kWeaponBoxHalfWidth_m},
                          guard ? kWeaponGuard : kWeaponIdle, kWeaponLine);
    // 5. The blade, with the own trail first.
    if (self) step_and_draw_trail(v, st, phase, pose);
    const BladeStyle style = blade_style(phase);
    ImVec2 pts[kBladePointCount];
    bool seen[kBladePointCount];
    // All points are projected first, so the lines can be added before the dots and the dots lie
    // on top of them.
    for (int k = 0; k < kBladePointCount; ++k) seen[k] = on_screen(v.vp, pose.blade_points[k], v.w, v.h, pts[k]);
    for (int k = 1; k < kBladePointCount; ++k)
        if (seen[k - 1] && seen[k]) v.list->AddLine(pts[k - 1], pts[k], style.colour, style.thickness);
    for (int k = 0; k < kBladePointCount; ++k)
        if (seen[k]) v.list->AddCircleFilled(pts[k], k == kBladePointCount - 1 ? kBladeTipRadius : kBladePointRadius, style.colour);
}

}  // namespace

// Below 46 is weak, 46 to 80 inclusive is worn, and from 81 the colour tells the own skeleton from
// the others. In the two lower bands self makes no difference.
uint32_t bone_box_colour(uint8_t integrity, bool self) {
    if (integrity < kIntegrityLow) return kBoneWeak;
    if (integrity <= kIntegrityHigh) return kBoneWorn;
    return self ? kBoneSelf : kBoneOther;
}

BladeStyle blade_style(uint8_t phase) {
    using namespace combat_phase;
    if (phase == kWindup || phase == kChannellingAether) return {0xf584f540, 2.6f};
    if (phase == kRelease) return {0xff2456ff, 3.2f};
    // These are the same two phases that draw_combatant treats as a guard for the weapon's box;
    // keep the two tests in step.
    if (phase == kParryActive || phase == kShieldGuard) return {0xebffd660, 2.2f};
    return {0xaacdaf96, 1.8f};
}

// Compares squared distances, so no root is needed, and exactly 28 m still counts. Both positions
// must be in the same frame: a ship-local one would give a meaningless distance.
bool wireframe_draws_other(const CombatantState& self, const CombatantState& other) {
    const Vec3 d = other.pos - self.pos;
    return other.entity_id != self.entity_id && dot(d, d) <= kWireframeReach_m * kWireframeReach_m;
}

// Works on a copy that keeps its parent_ship_id, so converting a result again would apply the
// ship's transform twice. When the ship is not in the list, the position stays as it was.
CombatantState wireframe_world_record(const CombatantState& c, const std::vector<ShipState>& ships) {
    CombatantState w = c;
    if (c.parent_ship_id == 0) return w;
    for (const ShipState& ship : ships) {
        if (ship.ship_id != c.parent_ship_id) continue;
        w.pos = ship_world_transform(ship).transform_point(c.pos);
        // The sum can leave the range: 3.0 + 0.5 = 3.5 wraps to about -2.78.
        w.yaw = wrap_angle(c.yaw + ship.yaw);
        break;
    }
    return w;
}

// The smaller limit has to be tested first. A vanishing normal returns p itself, a very short one
// points straight up, and any other is scaled to the arrow's length: (0, 2, 0) is multiplied by
// 0.65 / 2 and ends 0.65 above p.
Vec3 support_normal_arrow_end(const Vec3& p, const Vec3& n) {
    const float sq = dot(n, n);
    if (sq <= kNormalNoneSq) return p;
    if (sq <= kNormalFlatSq) return p + Vec3{0.0f, kNormalArrow_m, 0.0f};
    return p + n * (kNormalArrow_m / std::sqrt(sq));
}

void draw_qa_obb_wireframe(ImDrawList* list, const Mat4& vp, float width, float height, const Transform& box,
                           const Vec3& half, uint32_t colour, float thickness) {
    if (list == nullptr) return;
    ImVec2 s[8];
    bool seen[8];
    // Corners are scaled in the box's own frame and then carried into the world. One that does not
    // project drops only the three edges that meet in it.
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{half.x * kSigns[k][0], half.y * kSigns[k][1], half.z * kSigns[k][2]};
        seen[k] = on_screen(vp, box.transform_point(corner), width, height, s[k]);
    }
    for (const auto& e : kEdges)
        if (seen[e[0]] && seen[e[1]]) list->AddLine(s[e[0]], s[e[1]], colour, thickness);
}

// Draws the records as given and does no ship conversion, so those aboard a ship must have been
// through wireframe_world_record. When switched off it returns before touching the trail.
void draw_qa_physics_wireframe_overlay(ImDrawList* list, const Mat4& view_proj, float width, float height,
                                       QaOverlayState& state, const ReraTuning& tuning, const CombatantState& self,
                                       const std::vector<CombatantState>& others, const Vec3& support_point,
                                       const Vec3& support_normal) {
    // 1-2. Switched on: the own skeleton, then the others near it.
    if (list == nullptr || !state.qa_physics_debug) return;
    const View v{list, view_proj, width, height};
    draw_combatant(v, state, tuning, self, true);
    for (const CombatantState& o : others)
        if (wireframe_draws_other(self, o)) draw_combatant(v, state, tuning, o, false);
    // 3. The ground contact, its normal, and the line up to the own position.
    ImVec2 sp, tip, me;
    const bool support_seen = on_screen(view_proj, support_point, width, height, sp);
    if (support_seen) {
        list->AddCircleFilled(sp, kContactDotRadius, kContactDot);
        list->AddCircle(sp, kContactRingRadius, kContactRing, 0, kContactRingLine);
    }
    // The tip is projected on its own, so its dot and label can appear while the contact is out of
    // view; only the joining line needs both.
    if (on_screen(view_proj, support_normal_arrow_end(support_point, support_normal), width, height, tip)) {
        if (support_seen) list->AddLine(sp, tip, kNormalLine, kNormalLineWidth);
        list->AddCircleFilled(tip, kNormalTipRadius, kNormalTip);
        list->AddText(ImVec2{tip.x + kNormalLabelDx, tip.y + kNormalLabelDy}, kNormalLabel, "N");
    }
    if (support_seen && on_screen(view_proj, self.pos, width, height, me)) list->AddLine(sp, me, kSupportToSelf, kSupportLine);
}

}  // namespace tw::qa_hud
