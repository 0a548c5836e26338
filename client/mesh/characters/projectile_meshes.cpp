// Projectiles, temporary barriers and the catenary rope (see projectile_meshes.h).
#include "client/mesh/characters/projectile_meshes.h"

#include "client/mesh/characters/martial_barrier_mesh.h"
#include "client/mesh/characters/martial_projectile_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Colour and glow of a plain bolt by element; any other element takes the last row.
constexpr BoltLook kBoltLooks[] = {
    {{0.72f, 0.54f, 0.30f}, false},
    {{0.36f, 0.96f, 0.92f}, true},
    {{1.0f, 0.52f, 0.14f}, true},
    {{0.78f, 0.34f, 1.0f}, true},
    {{1.0f, 0.48f, 0.14f}, true},
};
// Index of the last row, so elements 4 and up all share it.
constexpr uint8_t kBoltLookOther = 4;

}  // namespace

// Splits a velocity into a unit direction, yaw and pitch. At or below the minimum speed, dir keeps
// its FlightHeading default, which avoids dividing by a length near zero.
FlightHeading flight_heading(const Vec3& v) {
    FlightHeading f;
    const float len_sq = dot(v, v);
    if (len_sq > kMinFlightSpeedSq) f.dir = v * (1.0f / std::sqrt(len_sq));
    // Yaw 0 faces -z, hence both negations: a flight along +x gives atan2(-1, 0), a yaw of -90
    // degrees.
    f.yaw = atan2_f(-f.dir.x, -f.dir.z);
    f.pitch = asin_f(clampf(f.dir.y, -kMaxClimbSine, kMaxClimbSine));
    return f;
}

// The roll grows with time, so the hook spins about its line of flight while yaw and pitch follow
// the velocity.
Transform hook_frame(const ProjectileNet& p, float time) {
    const FlightHeading h = flight_heading(p.vel);
    return {p.pos, Quat::from_yaw_pitch_roll(h.yaw, h.pitch, kHookSpin_rad_s * time)};
}

// Returns null for a missing list, owner id 0, an unknown id or a shattered thrower. The result
// points into the vector, so it must not outlive a change to it.
const CombatantState* find_hook_thrower(const std::vector<CombatantState>* combatants, uint64_t owner_id) {
    if (combatants == nullptr || owner_id == 0) return nullptr;
    for (const CombatantState& c : *combatants)
        if (c.entity_id == owner_id && c.phase != CombatPhase::Shattered) return &c;
    return nullptr;
}

Vec3 hook_thrower_hand(const CombatantState& t) {
    float s = 0.0f, c = 0.0f;
    sincos_f(t.yaw, s, c);
    // 0.28 to the side and 1.18 up, turned with the body: yaw 0 gives an offset of (0.28, 1.18,
    // 0), yaw 90 degrees (0, 1.18, -0.28).
    return t.pos + Vec3{0.28f * c, 1.18f, -0.28f * s};
}

float plain_bolt_half(float size) { return clampf(size, kBoltMinHalf_m, kBoltMaxHalf_m); }

BoltLook plain_bolt_look(uint8_t element) {
    return kBoltLooks[std::min<uint8_t>(element, kBoltLookOther)];
}

// A parabola stands in for the true catenary: the drop is 0 at both ends, 0.75 sag at u = 0.25 and
// the full sag at u = 0.5.
Vec3 catenary_point(const Vec3& start, const Vec3& end, float sag, float u) {
    const Vec3 p = start + (end - start) * u;
    return {p.x, p.y - 4.0f * sag * u * (1.0f - u), p.z};
}

// One turn per circumference of rope; the floor keeps a radius of zero from dividing by zero.
float rope_twist_per_metre(float radius) { return 1.0f / std::max(kTwoPi * radius, kCatenaryMinCircumference_m); }

void MeshBatch::add_catenary_hemp_rope(const Vec3& start, const Vec3& end, float sag, const Vec3& colour, int segments,
                                       float radius) {
    // Also guards the division by segments below.
    if (segments <= 0) return;
    const float twist = rope_twist_per_metre(radius);
    float offset = 0.0f;
    Vec3 prev = start;
    for (int i = 1; i <= segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 p = catenary_point(start, end, sag, u);
        add_local_tube(Transform{}, prev, p, radius, kRopeTaper * radius, colour, kRopeSides, kRopeMaterial, offset,
                       true);
        // Carries the twist reached so far into the next tube, so the strands run on across the
        // joints. It needs the old prev, so prev moves last.
        offset += twist * length(p - prev);
        prev = p;
    }
}

void MeshBatch::add_projectile(const ProjectileNet& p, float time, float age_s) {
    // Records arrive from the network: one that is not finite draws nothing.
    if (!finite3(p.pos) || !finite3(p.vel) || !std::isfinite(p.size)) return;
    // 1. The thrown hook, with its rope back to a thrower still standing.
    if (p.kind == kProjectileKindHook) {
        add_grappling_hook_head(hook_frame(p, time), kHookHeadScale);
        if (const CombatantState* thrower = find_hook_thrower(snapshot_combatants, p.owner_id))
            add_catenary_hemp_rope(hook_thrower_hand(*thrower), p.pos, kHookRopeSag_m, kHempColour, kHookRopeSegments,
                                   kHookRopeRadius_m);
        // Leaves even when no thrower was found: the hook then flies without a rope and never
        // falls through to the plain bolt.
        return;
    }
    // 2. The martial projectiles draw themselves (and any trail).
    if (vfx::add_martial_projectile_vfx(*this, p, std::isfinite(age_s) ? age_s : 0.0f)) return;
    // 3. The plain bolt.
    const FlightHeading heading = flight_heading(p.vel);
    const float h = plain_bolt_half(p.size);
    const BoltLook look = plain_bolt_look(p.element);
    const Quat spin = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, kBoltSpin_rad_s * time);
    add_box({p.pos, spin}, {h, h, h}, look.colour, look.glow, kBoltMaterial);
    // 4. Its streak.
    if (p.kind == kProjectileKindStreaked) {
        const Vec3 behind = p.pos - heading.dir * kStreakBehind_m;
        const float w = kStreakWidthShare * h;
        add_box({behind, spin}, {w, w, kStreakLengthShare * h}, look.colour * kStreakBrightness, true, kGlowMaterial);
    }
}

void MeshBatch::add_temp_barrier(const TempBarrierNet& barrier, float age_s) {
    if (!finite3(barrier.pos) || !finite3(barrier.half_extents)) return;
    // A bad age counts as newly placed, whereas a bad position or extent drops the barrier.
    vfx::add_martial_barrier_vfx(*this, barrier, std::isfinite(age_s) ? age_s : 0.0f);
}

}  // namespace tw
