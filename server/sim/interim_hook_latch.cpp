// Interim hook-on-beam test and rope hanging; see the header.
#include "server/sim/interim_hook_latch.h"

#include <algorithm>

#include "server/sim/melee_passes.h"

namespace tw::interim {

namespace {
constexpr float kBeamReach_m = 0.26f;
constexpr size_t kMaxActionRopes = 64;
}  // namespace

GrappleBeamHit evaluate_grapple_beam_hit(const Vec3& from, const Vec3& to, const Vec3& vel,
                                         const std::vector<GrappleBeamSeg>& beams) {
    GrappleBeamHit r;
    for (const GrappleBeamSeg& b : beams) {
        Vec3 on_step, on_beam;
        // The returned distance is squared, so the reach is squared too. List order decides
        // between several beams in reach, not closeness.
        if (segment_closest_points(from, to, b.a, b.b, on_step, on_beam) > kBeamReach_m * kBeamReach_m) continue;
        const Vec3 ab = b.b - b.a;
        const float len2 = length_sq(ab);
        // A beam of no length would divide by zero; it reports its start instead.
        r.beam_t = len2 > 1e-12f ? std::clamp(dot(on_beam - b.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        // Level flight counts as falling, so a vertical speed of exactly 0 latches.
        r.kind = vel.y <= 0.0f ? BeamHitKind::Latch : BeamHitKind::Glance;
        r.contact = on_beam;
        r.ship_id = b.ship_id;
        // The same fraction along the local ends gives the attach point in the carrying ship's
        // frame.
        r.attach = b.a_local + (b.b_local - b.a_local) * r.beam_t;
        return r;
    }
    return r;
}

uint16_t spawn_action_rope(ArenaSim& sim, uint8_t kind, const Vec3& point, float length, uint64_t ship_id,
                           float heading, uint16_t key) {
    if (sim.action_ropes.size() >= kMaxActionRopes) return 0;
    // The lowest id not in use; at most 64 ropes, so one is found among the first 65.
    uint16_t id = 1;
    // Each pass rescans the ropes, since they need not be sorted by id; with 1, 2 and 4 in use the
    // new rope gets 3.
    for (bool taken = true; taken;) {
        taken = std::any_of(sim.action_ropes.begin(), sim.action_ropes.end(),
                            [&](const ActionRopeNet& r) { return r.id == id; });
        if (taken) ++id;
    }
    ActionRopeNet r;
    // Fewer than 64 ropes exist here, so the id is at most 64, inside the 1 to 8999 range that
    // interim_step_ropes_and_seats looks up.
    r.id = id;
    r.kind = kind;
    r.carrier_id = ship_id;
    r.anchor = point;
    // The payload starts straight below the anchor: an anchor at height 10 with length 4 puts it
    // at 6.
    r.payload = point - Vec3{0.0f, length, 0.0f};
    r.length = length;
    r.swing_yaw = heading;
    r.load_counter = key;
    sim.action_ropes.push_back(r);
    return id;
}

}  // namespace tw::interim
