// The projectile record's rules outside the pass: families, launching under the region's caps and importing a hand-off.
#include "server/sim/combat/projectiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

namespace {

bool record_is_finite(const ArenaSim::ProjectileSlot& p) {
    return finite3(p.net.pos) && finite3(p.net.vel) && std::isfinite(p.net.size) && std::isfinite(p.life) &&
           std::isfinite(p.damage) && std::isfinite(p.curve) && std::isfinite(p.gravity) &&
           std::isfinite(p.wind_factor) && finite3(p.limb_half_extents);
}

// Index of the first record for which owned(record) holds, or npos.
template <typename List, typename Owned>
size_t first_owned(const List& list, Owned owned, size_t& count) {
    size_t first = static_cast<size_t>(-1);
    count = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!owned(list[i])) continue;
        if (count++ == 0) first = i;
    }
    return first;
}

// Makes room under both caps: the owner's oldest goes first; when the owner
// has none and the region is full, the region's oldest.
template <typename List, typename Owned>
void make_room(List& list, Owned owned, size_t region_cap, size_t owner_cap) {
    size_t count = 0;
    size_t oldest = first_owned(list, owned, count);
    while (count >= owner_cap || list.size() >= region_cap) {
        const size_t drop = oldest != static_cast<size_t>(-1) ? oldest : 0;
        if (list.empty()) return;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(drop));
        oldest = first_owned(list, owned, count);
    }
}

}  // namespace

ProjectileFamily projectile_family(uint8_t kind) {
    switch (kind) {
        case 4: return ProjectileFamily::Hook;
        case 10: return ProjectileFamily::ReturningLimb;
        case 11: return ProjectileFamily::Mending;
        case 19: case 20: case 21: return ProjectileFamily::Cannon;
        default: break;
    }
    if (kind >= 12 && kind <= 18) return ProjectileFamily::Martial;
    return ProjectileFamily::General;
}

int live_owner_slot(const ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    if (p.owner_slot < 0 || p.owner_slot >= kCombatantSlotCount) return -1;
    const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(p.owner_slot)];
    if (s.active != 1 || s.state.entity_id != p.net.owner_id) return -1;
    return p.owner_slot;
}

const CombatantState& projectile_owner_state(const ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    const int s = live_owner_slot(sim, p);
    return s >= 0 ? sim.slots[static_cast<size_t>(s)].state : p.owner_state;
}

bool launch_projectile(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    if (!record_is_finite(p)) return false;
    // A kind the snapshot cannot carry would make every viewer's snapshot undecodable.
    if (p.net.kind >= kProjectileKindCount) return false;
    if (p.net.size < 0.0f || p.net.size > kMaxProjectileRadius_m) return false;
    if (sim.projectiles.capacity() < kMaxRegionProjectiles) sim.projectiles.reserve(kMaxRegionProjectiles);
    const uint64_t owner = p.net.owner_id;
    make_room(sim.projectiles, [owner](const ArenaSim::ProjectileSlot& q) { return q.net.owner_id == owner; },
              kMaxRegionProjectiles, kMaxOwnerProjectiles);
    sim.projectiles.push_back(p);
    ArenaSim::ProjectileSlot& q = sim.projectiles.back();
    if (q.net.id == 0) q.net.id = sim.next_id++;
    q.net.tier = std::min<uint8_t>(q.net.tier, kMaxDeflections);
    return true;
}

bool spawn_temp_barrier(ArenaSim& sim, const ArenaSim::TempBarrierSlot& b) {
    if (!finite3(b.net.pos) || !finite3(b.net.half_extents) || !std::isfinite(b.ttl_s)) return false;
    if (b.net.half_extents.x < 0.0f || b.net.half_extents.y < 0.0f || b.net.half_extents.z < 0.0f) return false;
    if (sim.barriers.capacity() < kMaxRegionBarriers) sim.barriers.reserve(kMaxRegionBarriers);
    const uint64_t owner = b.owner_id;
    // Barriers that go make way with their bodies.
    auto owned = [owner](const ArenaSim::TempBarrierSlot& q) { return q.owner_id == owner; };
    size_t count = 0;
    size_t oldest = first_owned(sim.barriers, owned, count);
    while (!sim.barriers.empty() && (count >= kMaxOwnerBarriers || sim.barriers.size() >= kMaxRegionBarriers)) {
        const size_t drop = oldest != static_cast<size_t>(-1) ? oldest : 0;
        phys::BodyId& body = sim.barriers[drop].body;
        if (phys::body_is_valid(body)) phys::destroy_body(body);
        sim.barriers.erase(sim.barriers.begin() + static_cast<std::ptrdiff_t>(drop));
        oldest = first_owned(sim.barriers, owned, count);
    }
    sim.barriers.push_back(b);
    ArenaSim::TempBarrierSlot& q = sim.barriers.back();
    if (q.net.id == 0) q.net.id = sim.next_id++;
    return true;
}

bool import_handed_off_projectile(ArenaSim& sim, const ArenaSim::ProjectileHandoff& h, const char** reason) {
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    const ProjectileFamily fam = projectile_family(h.net.kind);
    if (fam != ProjectileFamily::General && fam != ProjectileFamily::Martial) return refuse("kind never crosses");
    if (h.net.kind >= kProjectileKindCount) return refuse("kind out of range");
    for (const ArenaSim::ProjectileSlot& q : sim.projectiles)
        if (q.net.id == h.net.id) return refuse("id already here");
    if (h.net.id == 0) return refuse("no id");
    if (!finite3(h.net.vel) || !std::isfinite(h.life) || !std::isfinite(h.damage) || !std::isfinite(h.net.size) ||
        !std::isfinite(h.curve) || !std::isfinite(h.gravity) || !std::isfinite(h.wind_factor) ||
        !finite3(h.limb_half_extents))
        return refuse("not finite");

    ArenaSim::ProjectileSlot p;
    p.net = h.net;
    p.net.pos = Vec3{static_cast<float>(h.crossing_mm10[0] / kMm10PerMetre),
                     static_cast<float>(h.crossing_mm10[1] / kMm10PerMetre),
                     static_cast<float>(h.crossing_mm10[2] / kMm10PerMetre)};
    // Held to what a launch here could have produced.
    const float speed = length(p.net.vel);
    if (speed > kMaxProjectileSpeed_mps) p.net.vel = p.net.vel * (kMaxProjectileSpeed_mps / speed);
    p.net.size = std::clamp(p.net.size, 0.0f, kMaxProjectileRadius_m);
    p.net.tier = std::min<uint8_t>(p.net.tier, kMaxDeflections);
    p.life = std::clamp(h.life, kMinImportedLife_s, kMaxProjectileLife_s);
    p.damage = std::clamp(h.damage, 0.0f, kMaxProjectileDamage);
    p.curve = std::clamp(h.curve, -kMaxProjectileCurve, kMaxProjectileCurve);
    p.gravity = std::clamp(h.gravity, 0.0f, kMaxProjectileGravity);
    p.wind_factor = std::clamp(h.wind_factor, 0.0f, kMaxProjectileWindFactor);
    p.aux8 = h.aux8;
    p.chains = h.chains != 0 ? 1 : 0;
    p.crushing = h.crushing != 0 ? 1 : 0;
    p.carries_limb = h.carries_limb != 0 ? 1 : 0;
    p.limb_prop_kind = h.limb_prop_kind;
    p.limb_bone = h.limb_bone <= kNoBone ? h.limb_bone : kNoBone;
    p.limb_half_extents = Vec3{std::clamp(h.limb_half_extents.x, 0.0f, 0.5f),
                               std::clamp(h.limb_half_extents.y, 0.0f, 0.5f),
                               std::clamp(h.limb_half_extents.z, 0.0f, 0.5f)};
    p.ignore_id = h.ignore_id;
    p.owner_state = h.owner_state;
    p.owner_slot = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == h.net.owner_id) {
            p.owner_slot = i;
            break;
        }
    }
    if (!launch_projectile(sim, p)) return refuse("refused by the launch rules");
    return true;
}

}  // namespace tw
