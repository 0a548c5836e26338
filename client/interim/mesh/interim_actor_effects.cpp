// INTERIM martial effects (see interim_actor_effects.h).
#include "client/interim/mesh/interim_actor_effects.h"

#include "client/mesh/projectile_meshes.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw {
namespace {
// Appends boxes for projectiles and barriers to the caller's batch, moving them by `time` alone
// and keeping no state. The projectile's answer tells whether its body was drawn here; the charge
// glow comes before that decision, so a charged projectile answered with false may already have
// its trail.
constexpr uint8_t kFirstMartialKind = 5, kLastMartialKind = 21;
constexpr Vec3 kBarrierColours[4] = {{0.55f, 0.52f, 0.48f}, {0.45f, 0.85f, 1.0f}, {0.9f, 0.55f, 0.25f},
                                     {0.6f, 0.4f, 0.9f}};
}  // namespace

bool interim_add_martial_projectile_vfx(MeshBatch& batch, const ProjectileNet& p, float time) {
    const FlightHeading h = flight_heading(p.vel);
    const Quat turn = Quat::from_yaw_pitch_roll(h.yaw, h.pitch, 0.0f);
    const BoltLook look = plain_bolt_look(p.element);
    if (p.tier != 0 && p.kind != kProjectileKindHook) {
        const int glows = std::min<int>(p.tier, 3);
        for (int i = 0; i < glows; ++i) {
            // The glows trail against the flight direction: tier 2 puts them 0.18 and 0.36 behind,
            // and tiers above 3 add no more.
            const Vec3 at = p.pos - h.dir * (0.18f * static_cast<float>(i + 1));
            batch.add_box({at, turn}, {0.05f, 0.05f, 0.05f}, look.colour, true, kGlowMaterial);
        }
    }
    if (p.kind < kFirstMartialKind || p.kind > kLastMartialKind) return false;
    const float r = std::clamp(p.size, 0.04f, 0.3f);
    const Quat spin = Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 5.0f * time);
    // The spin applies before the turn, so the dart rolls about its own long z axis.
    batch.add_box({p.pos, Quat{turn * spin}}, {r, r, 2.5f * r}, look.colour, true, kGlowMaterial);
    return true;
}

bool interim_add_martial_barrier_vfx(MeshBatch& batch, const TempBarrierNet& b, float time) {
    // The mask keeps the index within the four colours; kind 5 takes colour 1.
    const Vec3 colour = kBarrierColours[b.kind & 3u];
    const Vec3 h{std::max(b.half_extents.x, 0.02f), std::max(b.half_extents.y, 0.02f), std::max(b.half_extents.z, 0.02f)};
    batch.add_box({b.pos, Quat{}}, h, colour, false, 0.9f);
    // A glowing band along the top, pulsing for kind 1.
    const float pulse = b.kind == 1 ? 0.75f + 0.25f * sin_f(4.0f * time) : 1.0f;
    // The extra 2% of width keeps the band's sides from coinciding with the slab's.
    batch.add_box({b.pos + Vec3{0.0f, h.y, 0.0f}, Quat{}}, {h.x * 1.02f, 0.04f, h.z * 1.02f}, colour * pulse, true,
                  kGlowMaterial);
    return true;
}

}  // namespace tw
