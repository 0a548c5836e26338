// A limb that an arrow carries: it falls when the arrow simply ends, and it
// is nailed where the arrow sticks, as a pinned prop.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/base/float_math.h"

namespace tw {

namespace {

constexpr float kDropSpeed_mps = 2.8f;
constexpr float kDropLift_mps = 1.2f;
constexpr float kDropAtRest_mps = -1.6f;
constexpr float kPinRoll_rad = 0.25f;
constexpr float kPinOut_m = 0.1f;
constexpr PropKind kPropBloodiedCache = 19;

// The flight direction, or -z for a projectile at rest.
bool flight_dir(const Vec3& v, Vec3& d) {
    const float sp2 = length_sq(v);
    if (!(sp2 > 0.0001f)) {
        d = Vec3{0.0f, 0.0f, -1.0f};
        return false;
    }
    d = v * (1.0f / std::sqrt(sp2));
    return true;
}

}  // namespace

void ArenaSim::drop_carried_limb_from_projectile(ProjectileSlot& p) {
    if (p.carries_limb == 0) return;
    p.carries_limb = 0;
    Vec3 d;
    const Vec3 vel = flight_dir(p.net.vel, d) ? d * kDropSpeed_mps + Vec3{0.0f, kDropLift_mps, 0.0f}
                                               : Vec3{0.0f, kDropAtRest_mps, 0.0f};
    Transform xf;
    xf.pos = p.net.pos;
    spawn_prop(p.limb_prop_kind, xf, p.limb_half_extents, vel, Vec3{4.5f, -5.5f, 4.0f}, 0, 0, 0, p.limb_bone, 2,
               0, 0);
}

void ArenaSim::pin_severed_limb_at(const ProjectileSlot& p, const Vec3& point, const Vec3& normal) {
    if (!phys::world_is_valid(world)) return;
    // Room: the first loose prop that is no bloodied cache goes. With none
    // such, the oldest pinned one, and with only caches left the oldest
    // cache, so the list never passes its cap.
    while (loose_props.size() >= kMaxLooseProps) {
        size_t victim = 0;
        bool found = false;
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (size_t i = 0; i < loose_props.size() && !found; ++i) {
                const LooseProp& lp = loose_props[i];
                if (lp.net.kind == kPropBloodiedCache || (pass == 0 && lp.pinned != 0)) continue;
                victim = i;
                found = true;
            }
        }
        remove_prop_at(victim);
    }
    Vec3 d;
    flight_dir(p.net.vel, d);
    const float yaw = atan2_f(-d.x, -d.z);
    const float pitch = asin_f(clampf(d.y, -0.95f, 0.95f));
    LooseProp lp;
    lp.net.id = next_id++;
    lp.net.kind = p.limb_prop_kind;
    lp.net.pos = point + normal * kPinOut_m;
    lp.net.rot = Quat::from_yaw_pitch_roll(yaw, pitch, kPinRoll_rad);
    lp.net.half_extents = p.limb_half_extents;
    lp.bone = p.limb_bone;
    lp.armor_kind = 2;
    lp.pinned = 1;
    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Kinematic;
    bd.position = lp.net.pos;
    bd.rotation = lp.net.rot;
    bd.user_data = lp.net.id;
    lp.body = phys::create_body(world, bd);
    loose_props.push_back(lp);
    emit(CombatEventKind::LimbPinned, p.net.owner_id, lp.net.id, lp.net.pos, p.limb_bone, 1.0f, "");
}

}  // namespace tw
