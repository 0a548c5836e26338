// Interim wandering-monster manager; see the header.
#include "server/interim/sim/interim_alife.h"

#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/interim/character/interim_pose_deps.h"

namespace tw {

namespace {

// Closest point of the segment to p; a segment under 1 mm is its start.
Vec3 closest_on_segment(const Vec3& a, const Vec3& b, const Vec3& p) {
    const Vec3 ab = b - a;
    const float len2 = length_sq(ab);
    // The negated test also catches a NaN length, and returning here keeps the division below away
    // from a zero divisor.
    if (!(len2 >= 0.001f * 0.001f)) return a;
    const float t = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// The graveyard hub's plaza takes no monsters.
bool in_protected_plaza(const Vec3& p) {
    // An upright cylinder around x -72, z -24: radius 26.5 m, heights 27.5 to 40.5.
    return std::fabs(p.y - 34.0f) <= 6.5f && std::hypot(p.x + 72.0f, p.z + 24.0f) <= 26.5f;
}

}  // namespace

Tier3PackState* MonsterALifeManager::find_pack(uint16_t pack_id) {
    for (Tier3PackState& p : packs)
        if (p.pack_id == pack_id) return &p;
    // A found pointer aims into the packs vector, so it must not be kept across a change to that
    // vector.
    return nullptr;
}

bool MonsterALifeManager::check_projectile_tier2_promotion(const Vec3& from, const Vec3& to, float radius,
                                                           Tier1PromotionEvent& event) {
    const float reach = (std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f) + kWakeReach_m;
    for (size_t i = 0; i < tier2.size(); ++i) {
        const Tier2MonsterState& m = tier2[i];
        const Vec3 head = m.state.pos + Vec3{0.0f, kWakeHeight_m, 0.0f};
        // Squared distances avoid a root: a radius of 0.5 gives a reach of 4.5, compared as 20.25.
        // Written negated so that a NaN distance skips the monster.
        if (!(length_sq(closest_on_segment(from, to, head) - head) <= reach * reach)) continue;
        // m refers into tier2, so the link and the event must be filled before the erase below;
        // afterwards m would name the next monster or nothing.
        links[m.id] = PackMemberLink{m.pack_id, m.member};
        event.id = m.id;
        event.pack_id = m.pack_id;
        event.member = m.member;
        event.state = m.state;
        event.from_projectile = 1;
        tier2.erase(tier2.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void MonsterALifeManager::maybe_clear_empty_pack_expanded_flag(uint16_t pack_id) {
    Tier3PackState* pack = find_pack(pack_id);
    if (pack == nullptr || pack->members != 0) return;
    for (const auto& [id, link] : links)
        if (link.pack_id == pack_id) return;
    for (const Tier2MonsterState& m : tier2)
        if (m.pack_id == pack_id) return;
    pack->flags = static_cast<uint8_t>(pack->flags & ~kPackExpanded);
}

bool MonsterALifeManager::notify_tier1_monster_slain(uint64_t id) {
    const auto it = links.find(id);
    if (it == links.end()) return false;
    const PackMemberLink link = it->second;
    // The link goes before the pack check below, which would otherwise find this monster's own
    // link and leave the pack expanded.
    links.erase(it);
    if (Tier3PackState* pack = find_pack(link.pack_id)) {
        // The mask has eight bits: slaying member 2 of 0b0111 leaves 0b0011. A member of 8 or more
        // has no bit, yet its link is still dropped.
        if (link.member < 8) pack->members = static_cast<uint8_t>(pack->members & ~(1u << link.member));
        maybe_clear_empty_pack_expanded_flag(link.pack_id);
    }
    return true;
}

int ArenaSim::materialize_tier1_monster(const Tier1PromotionEvent& event) {
    if (arena == ArenaId::GraveyardHub && in_protected_plaza(event.state.pos)) return -1;
    const int i = alloc_slot();
    if (i < 0) return -1;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s = CombatantSlot{};
    s.state = event.state;
    s.active = 1;
    CombatantState& st = s.state;
    // Keeping the event's id lets notify_tier1_monster_slain find the link that the promotion
    // stored under it; only id 0 draws a fresh one.
    st.entity_id = event.id != 0 ? event.id : next_id++;
    cf::status_flags(st) = static_cast<uint8_t>(cf::status_flags(st) | 0x81u);
    s.alife_monster = 1;
    s.was_grounded = 1;
    // The slot was just reset, so fall tracking has to start from the monster's own height.
    s.fall_peak_y = st.pos.y;
    s.last_yaw = st.yaw;
    save_slot_base_build(i);
    create_bone_bodies(i);
    const SkeletonPose pose = evaluate_skeleton_pose(st, tuning, nullptr, nullptr);
    poses[static_cast<size_t>(i)] = pose;
    sync_bone_bodies(i, pose);
    return i;
}

}  // namespace tw
