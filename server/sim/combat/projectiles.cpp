// The projectile record's rules outside the pass: families, launching under the region's caps and importing a hand-off.
#include "server/sim/combat/projectiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

namespace {

// Projectiles enter a region here either by a local launch or by a hand-off, and both end in
// launch_projectile, which checks the record, makes room under the caps and appends a copy. The
// import path first refuses kinds, duplicate ids and non-finite numbers, then clamps the rest and
// finds the owner's local slot before it launches. Temporary barriers follow the same eviction
// rule but also release a physics body. Records are appended at the back and erased in place, so a
// lower index means an older record; the eviction code relies on that order. Projectiles and
// barriers with id 0 draw from the same sim.next_id counter.
bool record_is_finite(const ArenaSim::ProjectileSlot& p) {
    return finite3(p.net.pos) && finite3(p.net.vel) && std::isfinite(p.net.size) && std::isfinite(p.life) &&
           std::isfinite(p.damage) && std::isfinite(p.curve) && std::isfinite(p.gravity) &&
           std::isfinite(p.wind_factor) && finite3(p.limb_half_extents);
}

// Index of the first record for which owned(record) holds, or npos.
template <typename List, typename Owned>
size_t first_owned(const List& list, Owned owned, size_t& count) {
    // The largest size_t stands for "none", and callers compare against the same cast. The scan
    // runs to the end even after a match because count must cover every owned record.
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
    // Stops with room for one more record under both caps. An owner at 64 projectiles drops to 63,
    // so the append that follows brings it back to 64.
    while (count >= owner_cap || list.size() >= region_cap) {
        const size_t drop = oldest != static_cast<size_t>(-1) ? oldest : 0;
        if (list.empty()) return;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(drop));
        // Erasing shifts the later indices down, so both the index and the count have to be found
        // again.
        oldest = first_owned(list, owned, count);
    }
}

}  // namespace

// Kinds 12 to 18 are Martial, so 17 is; kinds without a rule here, such as 5 or 200, fall through
// to General. The import accepts only these two families, so moving a kind between families also
// changes whether it can cross.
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
    // The range test must come before the index into sim.slots; -1 marks a projectile with no
    // local owner.
    if (p.owner_slot < 0 || p.owner_slot >= kCombatantSlotCount) return -1;
    const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(p.owner_slot)];
    // A slot can be occupied by a different entity than the one that fired, so occupancy alone
    // isn't enough and the id must match too.
    if (s.active != 1 || s.state.entity_id != p.net.owner_id) return -1;
    return p.owner_slot;
}

// The result refers either into sim.slots or into p itself, so it must not outlive the record
// passed in.
const CombatantState& projectile_owner_state(const ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    const int s = live_owner_slot(sim, p);
    return s >= 0 ? sim.slots[static_cast<size_t>(s)].state : p.owner_state;
}

bool launch_projectile(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    // Must precede the size test: NaN compares false both ways and would pass it.
    if (!record_is_finite(p)) return false;
    // A kind the snapshot cannot carry would make every viewer's snapshot undecodable.
    if (p.net.kind >= kProjectileKindCount) return false;
    if (p.net.size < 0.0f || p.net.size > kMaxProjectileRadius_m) return false;
    // Reserving the full cap once means later appends here don't reallocate, as make_room keeps
    // the size below 768 before each one.
    if (sim.projectiles.capacity() < kMaxRegionProjectiles) sim.projectiles.reserve(kMaxRegionProjectiles);
    const uint64_t owner = p.net.owner_id;
    make_room(sim.projectiles, [owner](const ArenaSim::ProjectileSlot& q) { return q.net.owner_id == owner; },
              kMaxRegionProjectiles, kMaxOwnerProjectiles);
    sim.projectiles.push_back(p);
    ArenaSim::ProjectileSlot& q = sim.projectiles.back();
    if (q.net.id == 0) q.net.id = sim.next_id++;
    // Caps the stored copy, not the caller's record: a tier of 255 is kept as 250.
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
        // The body goes before the erase, since the slot holding its handle is overwritten or
        // destroyed by it.
        phys::BodyId& body = sim.barriers[drop].body;
        if (phys::body_is_valid(body)) phys::destroy_body(body);
        sim.barriers.erase(sim.barriers.begin() + static_cast<std::ptrdiff_t>(drop));
        oldest = first_owned(sim.barriers, owned, count);
    }
    sim.barriers.push_back(b);
    ArenaSim::TempBarrierSlot& q = sim.barriers.back();
    if (q.net.id == 0) q.net.id = sim.next_id++;
    // Runs on the stored slot, so the seconds land in the record the region keeps.
    carry_barrier_seconds(q);
    return true;
}

// The extra_* fields have meaning only through this pairing, which import_handed_off_projectile
// reads back; change both together. The owner slot, launch ship and homing fields aren't written,
// and the import sets them itself.
void projectile_to_handoff(const ArenaSim::ProjectileSlot& p, ProjectileHandoffMsg& h) {
    h.projectile_id = p.net.id;
    h.owner_entity_id = p.net.owner_id;
    h.mode = static_cast<uint8_t>(p.net.element & 3u);
    h.projectile_kind = p.net.kind;
    h.velocity = p.net.vel;
    h.extra_f32_1 = p.net.size;
    h.extra_u8_1 = p.net.tier;
    h.extra_u8_2 = p.net.flags;
    h.timer_s = p.life;
    h.extra_f32_2 = p.damage;
    h.extra_flag_1 = p.aux8 != 0;
    h.extra_f32_3 = p.curve;
    h.gravity = p.gravity;
    h.extra_f32_5 = p.wind_factor;
    h.extra_flag_2 = p.chains != 0;
    h.extra_flag_3 = p.crushing != 0;
    h.extra_flag_4 = p.carries_limb != 0;
    h.extra_u8_3 = p.limb_prop_kind;
    h.extra_u8_4 = p.limb_bone;
    h.extra_vec = p.limb_half_extents;
    h.extra_u64 = p.ignore_id;
    h.owner_state = p.owner_state;
}

bool import_handed_off_projectile(ArenaSim& sim, const ProjectileHandoffMsg& h, const char** reason) {
    // Only a refusal writes *reason, and always with a string literal, so the pointer stays valid.
    // A null reason is allowed.
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    // Wrapped into range before the family is chosen, so the family test and the stored kind
    // agree.
    const uint8_t kind = static_cast<uint8_t>(h.projectile_kind % kProjectileKindCount);
    const ProjectileFamily fam = projectile_family(kind);
    if (fam != ProjectileFamily::General && fam != ProjectileFamily::Martial) return refuse("kind never crosses");
    // Id 0 skips the duplicate search because it gets a fresh id below.
    if (h.projectile_id != 0) {
        for (const ArenaSim::ProjectileSlot& q : sim.projectiles)
            if (q.net.id == h.projectile_id) return refuse("id already here");
    }
    // Has to come before the clamps: std::clamp would turn an infinity into a legal limit and let
    // a NaN through.
    if (!finite3(h.velocity) || !std::isfinite(h.timer_s) || !std::isfinite(h.extra_f32_2) ||
        !std::isfinite(h.extra_f32_1) || !std::isfinite(h.extra_f32_3) || !std::isfinite(h.gravity) ||
        !std::isfinite(h.extra_f32_5) || !finite3(h.extra_vec))
        return refuse("not finite");

    ArenaSim::ProjectileSlot p;
    p.net.id = h.projectile_id != 0 ? h.projectile_id : sim.next_id++;
    p.net.owner_id = h.owner_entity_id;
    p.net.element = static_cast<ElementKind>(h.mode & 3u);
    p.net.kind = kind;
    p.net.pos = h.crossing_pos.to_vec3();
    p.net.vel = h.velocity;
    p.net.size = h.extra_f32_1;
    p.net.tier = h.extra_u8_1;
    p.net.flags = h.extra_u8_2;
    // Held to what a launch here could have produced.
    const float speed = length(p.net.vel);
    // Scales the whole vector, so the direction is kept: 240 m/s is multiplied by 0.5 and becomes
    // 120.
    if (speed > kMaxProjectileSpeed_mps) p.net.vel = p.net.vel * (kMaxProjectileSpeed_mps / speed);
    p.net.size = std::clamp(p.net.size, 0.0f, kMaxProjectileRadius_m);
    p.net.tier = std::min<uint8_t>(p.net.tier, kMaxDeflections);
    // The lower limit gives a record that arrives with zero or negative time 0.05 s to live here.
    p.life = std::clamp(h.timer_s, kMinImportedLife_s, kMaxProjectileLife_s);
    p.damage = std::clamp(h.extra_f32_2, 0.0f, kMaxProjectileDamage);
    p.curve = std::clamp(h.extra_f32_3, -kMaxProjectileCurve, kMaxProjectileCurve);
    p.gravity = std::clamp(h.gravity, 0.0f, kMaxProjectileGravity);
    p.wind_factor = std::clamp(h.extra_f32_5, 0.0f, kMaxProjectileWindFactor);
    p.aux8 = h.extra_flag_1 ? 1 : 0;
    p.chains = h.extra_flag_2 ? 1 : 0;
    p.crushing = h.extra_flag_3 ? 1 : 0;
    p.carries_limb = h.extra_flag_4 ? 1 : 0;
    p.limb_prop_kind = h.extra_u8_3;
    // Values above kNoBone collapse to kNoBone, meaning no bone.
    p.limb_bone = h.extra_u8_4 <= kNoBone ? h.extra_u8_4 : kNoBone;
    p.limb_half_extents = Vec3{std::clamp(h.extra_vec.x, 0.0f, 0.5f), std::clamp(h.extra_vec.y, 0.0f, 0.5f),
                               std::clamp(h.extra_vec.z, 0.0f, 0.5f)};
    p.ignore_id = h.extra_u64;
    p.launch_ship_id = 0;
    p.home_target_id = 0;
    p.home_limb_bone = kNoBone;
    p.home_head_part = 0;
    p.owner_state = h.owner_state;
    // Slot numbers are local to a region, so the owner is looked up by entity id. When it isn't
    // here the slot stays -1 and projectile_owner_state falls back to the copied owner_state.
    p.owner_slot = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == h.owner_entity_id) {
            p.owner_slot = i;
            break;
        }
    }
    // The launch checks still apply, including the finite test on the position, which wasn't
    // tested above.
    if (!launch_projectile(sim, p)) return refuse("refused by the launch rules");
    return true;
}

void ArenaSim::import_handed_off_projectile(const ProjectileHandoffMsg& msg) {
    // The tw:: qualifier is needed, since the bare name would find this member instead of the free
    // function. With a null reason, a refusal is silent.
    tw::import_handed_off_projectile(*this, msg, nullptr);
}

}  // namespace tw
