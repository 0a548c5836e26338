/*
 * Finds the ground under the cursor, checks the chosen blueprint there and turns a confirm into a
 * build command. The caller stores the ground point and ground_known in PlacementState,
 * preview_placement then writes position, valid and reason, and confirm_placement reads those
 * results. A confirm is thus only as fresh as the last preview.
 */
#include "client/rts/rts_placement.h"

#include <algorithm>
#include <cmath>

namespace tw::rts {

bool cursor_ground_point(const ScreenRay& ray, const std::function<float(float, float)>& height, Vec3& out) {
    if (!ray.valid) return false;
    const Vec3 o = ray.origin, d = ray.direction;
    const float h0 = height(o.x, o.z);
    // A ray that starts on the ground, within 2 cm, has its answer already and needs no march.
    if (std::isfinite(h0) && std::fabs(o.y - h0) <= kGroundSnap_m) {
        out = {o.x, h0, o.z};
        return true;
    }
    // A bracket lies between two of the march's own steps: the origin, off
    // the ground by more than the snap, is no end of one (a ray leaving the
    // ground it starts under has not met it).
    float prev_t = 0.0f, prev_diff = 0.0f;
    bool have_prev = false;
    // Steps of 0.85 m counted, not summed, while they stay within the reach:
    // the last is the 282nd, at 239.7 m.
    for (int step = 1;; ++step) {
        const float t = static_cast<float>(step) * kGroundStep_m;
        if (t > kGroundMaxT_m) break;
        const float h = height(o.x + t * d.x, o.z + t * d.z);
        // Samples without a finite height are skipped and the previous good one is kept, so a
        // bracket may span a gap.
        if (std::isfinite(h)) {
            const float diff = o.y + t * d.y - h;
            // Tested in both directions, so ground met from below counts as well.
            if (have_prev && ((prev_diff >= 0.0f && diff <= 0.0f) || (prev_diff <= 0.0f && diff >= 0.0f))) {
                float a = prev_t, b = t, da = prev_diff;
                // Six halvings shrink a 0.85 m bracket to about 0.013 m.
                for (int i = 0; i < kGroundHalvings; ++i) {
                    const float m = 0.5f * (a + b);
                    const float hm = height(o.x + m * d.x, o.z + m * d.z);
                    const float dm = o.y + m * d.y - hm;
                    if ((da >= 0.0f && dm <= 0.0f) || (da <= 0.0f && dm >= 0.0f)) {
                        b = m;
                    } else {
                        a = m;
                        // `da` must follow `a`, since the next sign test compares the midpoint
                        // with that end.
                        da = dm;
                    }
                }
                const float tm = 0.5f * (a + b);
                const float x = o.x + tm * d.x, z = o.z + tm * d.z;
                out = {x, height(x, z), z};
                return true;
            }
            prev_t = t;
            prev_diff = diff;
            have_prev = true;
        }
    }
    // With no crossing found, the plane y = 0 serves as ground. From y = 30 with d.y = -0.5, t is
    // 60; a near-level ray is left out to avoid dividing by almost zero.
    if (std::fabs(d.y) >= 0.00001f) {
        const float t = -o.y / d.y;
        if (std::isfinite(t) && t >= 0.0f && t <= kGroundMaxT_m) {
            out = o + d * t;
            return true;
        }
    }
    return false;
}

bool placement_masonry(uint8_t kind, bool toggle) {
    return kind == kKindWatchtower || kind == kKindGatehouse || toggle;
}

RtsResourceCost placement_cost(uint8_t kind, bool toggle) {
    const RtsBuildCatalogEntry* e = catalog_entry_for_kind(kind);
    RtsResourceCost c = e != nullptr ? e->cost : RtsResourceCost{};
    // The toggle takes a Master Forge from 4 to 10 cut stone, while a Watchtower stays at 14
    // because its price already covers masonry.
    if (toggle && kind != kKindWatchtower && kind != kKindGatehouse) c.cut_stone += kMasonrySurchargeStone;
    return c;
}

procgen::BuildingSpec preview_placement(PlacementState& st, ArenaId arena, const CommandCardContext& stock,
                                        const std::vector<PlacementObstacle2D>& obstacles,
                                        const std::function<float(float, float)>& height, float time) {
    // Wraps into the catalogue's range of 0 to 6, so 7 previews as 0.
    const uint8_t kind = static_cast<uint8_t>(st.kind % kCatalogSize);
    const bool masonry = placement_masonry(kind, st.masonry_toggle);
    const RtsBuildCatalogEntry* e = catalog_entry_for_kind(kind);
    const Vec3 half = e != nullptr ? e->half_extents : Vec3{2.5f, 2.0f, 2.5f};
    procgen::BuildingSpec spec =
        procgen::make_personal_island_building_spec(kind, masonry, false, st.ground, half, 0.0f, time, 1, 0.0f);
    spec.origin = st.ground;
    spec.yaw = st.yaw;
    // Shows the building fully raised, though the site starts as a foundation.
    spec.damage.build_progress = 255;
    const PlacementValidationResult v =
        validate_building_placement_fn(spec, placement_rules_for(arena), obstacles, {}, height);
    const RtsResourceCost cost = placement_cost(kind, st.masonry_toggle);
    const bool affordable = stock.timber >= cost.timber && stock.cut_stone >= cost.cut_stone &&
                            stock.iron >= cost.iron && stock.gold >= cost.gold;
    st.valid = v.accepted && affordable;
    st.reason = v.reason;
    st.position = st.ground;
    // A rejected site stays at the cursor's ground height, so the red ghost still follows the
    // pointer.
    if (v.accepted) st.position.y = v.centre_height;
    spec.origin.y = st.position.y;
    return spec;
}

PlacementConfirm confirm_placement(const PlacementState& st, bool shift) {
    PlacementConfirm c;
    if (st.valid && st.ground_known) {
        c.send = true;
        c.command.command = static_cast<uint8_t>(IslandRtsCommand::Build);
        c.command.blueprint = st.kind;
        c.command.material = placement_masonry(st.kind, st.masonry_toggle) ? 1 : 0;
        c.command.pos = st.position;
        c.command.yaw = st.yaw;
        // Holding shift keeps the blueprint in hand to stake several in a row.
        c.end_placement = !shift;
        c.feed = {"Foundation staked! Order skeleton workers to raise it.", 0.52f, 0.96f, 0.64f};
    } else {
        c.feed = {placement_reject_reason_label(st.reason), 1.0f, 0.42f, 0.38f};
    }
    return c;
}

}  // namespace tw::rts
