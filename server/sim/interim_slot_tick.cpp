// Interim form of the per-slot tick (the mover only), spawn points, fresh lives, mounts, bone bodies, loadout
// and ground loot (replaced when the movement and martial subsystem is built):
// no-op steppers and handlers that decline.
#include "server/sim/arena_sim.h"
#include "shared/character/combatant_fields.h"
#include "shared/character/support_floor.h"

namespace tw {

// Interim per-slot tick: only the mover. The dead, downed and mounted and those
// on a rope or a boss are not moved; the open ocean's own step is not built yet.
void ArenaSim::step_mover_and_combat(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.active == 0) return;
    const uint8_t p = cf::phase_u8(s.state);
    if (p == 11 || p == 20 || s.state.mount_id != 0 || s.state.attached_rope_id != 0 || s.state.link_id != 0) return;
    if (s.state.parent_ship_id != 0 && step_deck_mover(slot)) return;
    if (arena == ArenaId::OpenOcean) return;
    step_world_mover(slot);
}

Vec3 ArenaSim::pick_spawn_point(int index, bool) {
    if (layout_active == 1) return layout.spawn_pos;
    if (arena == ArenaId::OpenOcean) return Vec3{4.4f, 0.02f, 78.4f};
    const float x = static_cast<float>(index % 8) * 1.5f;
    return Vec3{x, eval_support_floor_y(x, 40.0f, 0.0f), 0.0f};
}

void ArenaSim::reset_combatant(int slot, const Vec3& pos) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    s.state.pos = pos;
    s.state.vel = Vec3{};
    s.state.parent_ship_id = 0;
    s.state.mount_id = 0;
    s.state.hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
    cf::clear_to_ready(s.state);
    cf::status_flags(s.state) |= cf::kStatusGrounded;
    s.was_grounded = 1;
    s.fall_peak_y = pos.y;
    s.last_attacker_slot = -1;
    s.last_attacker_age_s = 0.0f;
    s.fell_out_of_world = 0;
    s.board_timer_s = 0.0f;
}

void ArenaSim::destroy_bone_bodies(int slot) {
    for (phys::BodyId& b : slots[static_cast<size_t>(slot)].bone_bodies) destroy_body(b);
}
void ArenaSim::sync_bone_bodies(int, const SkeletonPose&) {}
void ArenaSim::sync_slot_hud_state(int) {}

void ArenaSim::save_slot_base_build(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    s.base_build = s.state;
}

void ArenaSim::relocate_player(uint64_t player_id, const Vec3& pos, float yaw) {
    const int i = slot_of_player(player_id);
    if (i < 0) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    s.state.pos = pos;
    s.state.vel = Vec3{};
    s.state.yaw = yaw;
    cf::status_flags(s.state) |= cf::kStatusGrounded;
    s.was_grounded = 1;
    s.fall_peak_y = pos.y;
}

bool ArenaSim::try_mount_or_dismount_interact(int slot) { return interim_accepts(slot, InteractHandler::MountOrDismount); }
bool ArenaSim::try_pickup_ground_loot_for_slot(int slot, bool*) { return interim_accepts(slot, InteractHandler::GroundLoot); }
bool ArenaSim::try_sling_fallback_stone_scoop(int slot) { return interim_accepts(slot, InteractHandler::SlingStoneScoop); }
bool ArenaSim::try_ranged_contextual_interact(int slot) { return interim_accepts(slot, InteractHandler::RangedContextual); }
void ArenaSim::ignite_fire_at(const Vec3&, uint64_t, uint64_t) {}

}  // namespace tw
