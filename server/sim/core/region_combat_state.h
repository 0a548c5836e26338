#pragma once
// The fight's own state: loose props, projectiles, barriers, the event
// queue, the arena games (colosseum, duels, training targets) and the alarm.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/sim/islands/fortress_gate.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/quests/trigger_circuit.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/scene/ladders_doors.h"
#include "server/sim/fauna/melee_ring.h"
#include "server/physics/physics.h"
#include "server/sim/core/region_constants.h"
#include "server/sim/world/colosseum.h"
#include "shared/base/math.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

struct RegionCombatState {
    // A physical loose prop; begins with its snapshot image.
    struct LooseProp {
        LoosePropNet net{};
        phys::BodyId body{};
        float radius = 0.1f;             // metres, for the floor push
        uint8_t pinned = 0;
        float age_s = 0.0f;
        float burn_s = 0.0f;             // burn time left of a burning brand
        uint64_t owner_id = 0;
        uint64_t source_id = 0;
        LoadoutId loadout = 0;
        WeaponKind weapon = 0;
        uint8_t offhand = 0;
        uint8_t bone = kNoBone;
        uint8_t armor_kind = 0;
        uint16_t item_def_id = 0;
        uint16_t item_seed = 0;
        uint64_t brand_player_id = 0;
        float brand_value = 0.0f;
        uint8_t ordnance_kind = 0;
        uint8_t ordnance_count = 0;
    };

    // A projectile; begins with its snapshot image, whose `size` is the
    // radius (metres, widens every proximity test) and whose `tier` is the
    // deflection count (saturating at 250). Kinds and flag bits: projectiles.h.
    struct ProjectileSlot {
        ProjectileNet net{};
        uint16_t aux16 = 0;              // launcher's value, carried unchanged
        float life = 0.0f;               // seconds left; ends when no longer above 0
        float damage = 0.0f;             // damage of a hit; health restored by a mending bolt
        int32_t owner_slot = -1;         // slot of the owner at launch; >= 96 or stale: gone
        uint8_t aux8 = 0;                // carried unchanged into hand-offs
        uint8_t hook_spent = 0;          // grappling hook: bounced once, never latches
        float curve = 0.0f;              // horizontal turn rate, rad/s
        float gravity = 0.0f;            // downward acceleration, m/s^2
        float wind_factor = 0.0f;        // martial kinds: pull toward the wind, per second
        uint8_t chains = 0;              // 1: a combatant hit sends a chain bolt on
        uint8_t crushing = 0;            // 1: damages buildings, x1.35 on brittle ribcage armour
        uint8_t carries_limb = 0;        // 1 while it carries a limb it severed
        uint8_t limb_prop_kind = 0;
        uint8_t limb_bone = kNoBone;
        Vec3 limb_half_extents = kRestingLimbHalfExtents_m;
        uint64_t ignore_id = 0;          // combatant it may not strike, 0 none
        uint64_t launch_ship_id = 0;     // cannon shot: the ship that fired it
        uint64_t home_target_id = 0;     // returning limb: whom it flies back to
        uint8_t home_limb_bone = kNoBone;
        uint8_t home_head_part = 0;      // returning limb: 1 skull, 2 jaw, 0 limb
        CombatantState owner_state{};    // the owner at launch or at its last deflection
    };

    // A temporary barrier; begins with its snapshot image.
    struct TempBarrierSlot {
        TempBarrierNet net{};
        uint8_t removed = 0;
        float ttl_s = 0.0f;              // seconds left
        phys::BodyId body{};
        uint64_t owner_id = 0;           // entity that raised it, for the per-owner cap; 0 none
    };

    std::vector<LooseProp> loose_props;
    std::vector<ProjectileSlot> projectiles;
    std::vector<TempBarrierSlot> barriers;
    std::vector<CombatEventMsg> events;
    // Scratch of the projectile pass, reserved once (chain bolts wait here
    // until the walk is over).
    std::vector<ProjectileSlot> chain_bolt_queue;
    float summon_plate_cooldowns_s[2] = {0.0f, 0.0f};
    uint32_t duel_summon_count = 0;
    float alarm_level = 0.0f;           // combat alarm 0..1
    uint8_t pure_tourney_law = 0;       // 1 = the mid-hill ring fights under tourney rules
    KestrelvaneMeleeRing melee_ring{};
    MeleeRingDirectives melee_directives;   // this tick's, by slot; rewritten by the ring
    // Set by the hub while a raid sanctum pits raiders against each other;
    // cleared by every arena change.
    uint8_t raid_rivalry = 0;
    ColosseumState colosseum{};
    MausoleumLiftState mausoleum_lift{};
    LiftAnimation lift_animation{};
    std::unordered_map<uint64_t, float> tracer_cooldowns;
    // The hub's two quintains, radians per second: a blade, a shot or a lance
    // that strikes one sets it here, and the colosseum step turns and slows it.
    float quintain_spins[2] = {0.0f, 0.0f};
};

}  // namespace tw
