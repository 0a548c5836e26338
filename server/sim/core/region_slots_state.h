#pragma once
// The combatant slots: each slot's record and pose, and the roster's
// arrival points.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "shared/agents/reflex_brain.h"
#include "shared/items/class_shift.h"
#include "server/physics/physics.h"
#include "server/sim/core/region_constants.h"
#include "server/sim/loadout/loadout_builds.h"
#include "server/sim/loadout/worn_items.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/conduit_rod.h"
#include "shared/martial/mount_lance.h"
#include "shared/martial/sling_driver.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {

struct RegionSlotsState {
    struct CombatantSlot {
        uint8_t active = 0;
        CombatantState state{};
        CombatantState base_build{};
        uint8_t authoritative_build_applied = 0;
        uint8_t build_modified = 0;
        uint8_t wears_owned_gear = 0;
        uint8_t has_pre_merchant_build = 0;
        uint8_t pre_merchant_flag = 0;
        CombatantState pre_merchant_build{};
        uint8_t tomb_eligible = 0;
        ClientInputMsg last_input{};
        uint32_t last_input_seq = 0;
        uint8_t pending_attack = 0;
        uint8_t queued_attack = 0;
        uint8_t parry_request = 0;
        uint8_t feint_request = 0;
        uint8_t kick_request = 0;
        uint8_t war_cry_request = 0;
        uint8_t interact_pressed = 0;   // 1 = an unconsumed interact press this tick
        uint8_t anchor_request = 0;
        int8_t sail_step_request = 0;
        uint8_t special_action = 0;     // 1 cast, 2 ward or mend, 3 sidearm, 4 special, 6 skull oil
        uint8_t bucket_action = 0;      // 1 douse, 2 refill or harvest
        uint8_t rune_stroke = 0;
        uint8_t hearth_request = 0;
        float hearth_cooldown_s = 0.0f;
        float jaw_clack_s = 0.0f;
        float board_timer_s = 0.0f;
        std::array<InventoryItem, 12> backpack{};
        std::array<InventoryItem, 10> intake{};
        std::array<InventoryItem, 9> hotbar{};
        uint8_t hotbar_ready = 0;
        uint8_t hotbar_custom = 0;
        uint8_t hotbar_request = 255;   // 0..8, 255 none
        uint8_t equip_pending = 0;
        EquipActionMsg pending_equip{};
        float plating_age_s = 0.0f;
        float summon_lifetime_s = 0.0f;
        uint8_t reclaim_when_dead = 0;
        uint64_t decoy_owner_id = 0;
        float graft_cooldown_s = 0.0f;
        float riposte_window_s = 0.0f;
        // Bone ward: bit 0 while a ward is up, the charges left above it.
        uint8_t bone_ward = 0;
        // Integrity of the shield in guard (an axe's hooking blows wear it down).
        uint8_t shield_integrity = 100;
        // Seconds before the guard may turn another projectile.
        float guard_cooldown_s = 0.0f;
        // Burn byte 0-100: how far fire has taken hold of the combatant.
        uint8_t burn = 0;
        // Water left in the fire bucket, 0-2 charges; a douse uses one.
        uint8_t bucket_charges = 2;
        // A wandering monster given this slot, and whether its death was told to the manager.
        uint8_t alife_monster = 0;
        uint8_t alife_notified = 0;
        // The Ferryman's trial: seconds left of the player's current stage,
        // and the Ferryman's own rest between two speeches.
        float trial_timer_s = 0.0f;
        float speech_cooldown_s = 0.0f;
        float shatter_delay_s = 0.0f;
        float war_cry_s = 0.0f;
        float respawn_timer_s = 0.0f;
        int32_t last_attacker_slot = -1;
        float last_attacker_age_s = kLongAgo_s;  // seconds since the last blow it took, <= 999
        float since_combat_s = kLongAgo_s;       // seconds since this combatant last struck another, <= 999
        float spawn_protection_s = 0.0f;
        uint8_t was_grounded = 0;
        float fall_peak_y = 0.0f;
        uint8_t hit_counter = 0;
        // What the current swing has struck: bits 0-95 slots, 120-127 world
        // things (127 the fortress gate), ghosts the other pods' combatants.
        struct SlotHitMask {
            uint64_t bits[2] = {0, 0};
            std::vector<uint64_t> ghosts;
            bool empty() const { return bits[0] == 0 && bits[1] == 0 && ghosts.empty(); }
            // Only slot values below 128 have a bit; others read as clear.
            bool test(int slot) const {
                return slot >= 0 && slot < 128 && (bits[slot / 64] >> (slot % 64) & 1u) != 0;
            }
            void set(int slot) {
                if (slot >= 0 && slot < 128) bits[slot / 64] |= uint64_t{1} << (slot % 64);
            }
            void set_ghost(uint64_t id);
            bool has_ghost(uint64_t id) const;
            void clear() { bits[0] = bits[1] = 0; ghosts.clear(); }
        };
        SlotHitMask swing_hit_mask{};
        std::array<Vec3, kBladePointCount> prev_blade{};  // blade samples at the end of the last traced tick
        uint8_t prev_blade_valid = 0;
        // The latch: the combatant this one clings to and where (4 head,
        // 5 shin). It lives on the slot, not the record: the record has no
        // spare 64-bit member, and nothing that reads a snapshot needs it.
        uint64_t latched_target_id = 0;
        uint8_t latch_spot = 0;
        float headless_s = 0.0f;          // seconds left before a headless skeleton falls
        uint8_t ferryman_hits = 0;        // blows the Risen Ferryman took, saturating at 250
        uint8_t force_shatter = 0;        // the next shatter ignores the downed rule
        uint8_t no_down = 0;              // this combatant never goes down, it shatters
        uint8_t quest_exempt = 0;
        uint8_t credit_tracking = 0;      // 1: blows record the attacker for kill credit
        std::vector<uint64_t> kill_credit;
        float kill_credit_s = 0.0f;
        float kill_credit_full_s = 30.0f;
        Vec3 reassembly_point{};
        std::vector<uint64_t> strike_ids;
        // The swing's cleave budget: what is left of its power to pass
        // through bodies. Each release copies in the whole cleave of what is
        // swung; a float, as the cleaves it holds are (1.35, 2.4).
        float weapon_row_value = 0.0f;
        float emote_bark_cooldown_s = 0.0f;
        float callout_cooldown_s = 0.0f;
        std::array<phys::BodyId, kBoneCount> bone_bodies{};
        float strafe_sign = 1.0f;       // +1 or -1: the side a bot circles to
        float strafe_timer_s = 0.0f;    // seconds until the strafe side may flip
        uint8_t planned_feint = 0;      // 1 = feint the current windup once 55 % has passed
        uint8_t fixed_respawn = 0;
        Vec3 fixed_respawn_pos{};
        float leash_radius = 0.0f;
        float max_hp = 0.0f;            // 0 = the region default (first anatomy value)
        uint8_t armor_override = 0;
        uint16_t armor_override_mask = 0;
        uint8_t swing_is_riposte = 0;
        float regrow_timer_s = 0.0f;
        float talos_stagger_budget = 0.0f;
        float brood_stagger_budget = 0.0f;
        float stagger_s = 0.0f;
        float hydra_head_hp[7] = {};
        // The hydra's live head count and burned-stump mask are record fields
        // (cf::hydra_heads, cf::hydra_burned_mask): the client draws the necks.
        float hydra_regrow_s = 0.0f;
        float mob_volley_s = 0.0f;
        uint32_t lich_volleys = 0;
        uint8_t climb_low_flag = 0;
        float swing_fling_s = 0.0f;
        float slip_cooldown_s = 0.0f;
        float rattle_emote_cooldown_s = 0.0f;
        uint8_t rattle_emote_kind = 0;   // the last rattle emote, shown while rattle_emote_s runs
        float rattle_emote_s = 0.0f;
        float shanty_cooldown_s = 0.0f;
        float voice_speaking_s = 0.0f;
        uint64_t escort_id = 0;
        float escort_busy_s = 0.0f;      // a Risen Ferryman's crumble timer, running while above 0
        float escort_age_s = 0.0f;       // a Risen Ferryman's age, seconds
        uint8_t ferryman_provoked = 0;
        uint8_t ring_duelist = 0;
        uint8_t duel_ring = 0;
        uint8_t grapple_toggle_request = 0;
        float grapple_beam_floor_y = 0.0f;  // standing surface under the beam the hook last caught
        uint8_t drop_request = 0;
        uint8_t sheathe_request = 0;
        uint8_t whistle_request = 0;
        uint16_t ignored_buttons = 0;     // held bits the request gating masks for this tick
        uint8_t melee_suppressed = 0;     // the grapple gating holds melee off this tick
        martial::VerletGrappleRuntime verlet_grapple{};
        martial::ConduitRuntimeState conduit_runtime{};
        martial::BowRuntimeState bow_runtime{};
        martial::SlingRuntimeState sling_runtime{};
        martial::JoustingLanceRuntime lance_runtime{};
        martial::VrReinTracker rein_tracker{};
        uint8_t rein_sprint_prev = 0;
        martial::RangedFamilyInventory ranged_inventory{};
        martial::RangedFamilyInventory pre_merchant_ranged_inventory{};
        // Definitions and seeds of the worn pieces (and of the build kept
        // aside while test gear is worn).
        WornItemIds worn_ids{};
        WornItemIds pre_merchant_worn_ids{};
        float kick_stagger_s = 0.0f;
        float brace_impale_cooldown_s = 0.0f;
        float blazing_skull_s = 0.0f;
        float last_yaw = 0.0f;
        float yaw_rate = 0.0f;
        uint8_t is_necro_thrall = 0;
        uint64_t thrall_owner_id = 0;
        float thrall_lifetime_s = 0.0f;
        uint64_t revive_target_id = 0;
        uint8_t tourney_rack_index = 0;  // next entry of the tourney rack, 0..2
        float marrow_pulse_s = 0.0f;
        float breath_s = 0.0f;
        uint64_t bone_pile_prop_id = 0;   // the downed skeleton's bone pile (its skull prop), 0 none
        float revive_progress_s = 0.0f;
        uint64_t reviver_id = 0;
        uint8_t fell_out_of_world = 0;
        uint8_t reclaim_any = 0;
        uint8_t disposition = 2;         // NpcDisposition; hostile until set (players get 0 at admission)
        float provocation_window_s = 12.0f;  // how long a provoked neutral stays hostile; never changed
        float swing_hit_timer = 0.0f;    // seconds before swing_hits is cleared
        std::unordered_set<uint64_t> swing_hits;
        std::unique_ptr<agent::AgentReflexBrain> reflex_brain;
        // Mercenary block.
        float merc_planner_s = 0.0f;
        agent::AgentIntent merc_intent{};
        uint8_t merc_hold = 0;
        Vec3 merc_hold_pos{};
        uint64_t merc_focus_id = 0;
        uint64_t mend_target_id = 0;
        uint8_t relic_tier = 0;
        int32_t veteran_value = 0;
        std::string contract_id;
        uint64_t hire_serial = 0;
        std::vector<CustomClassConfig> custom_classes;
        uint8_t field_sack_slots[3] = {};
        uint8_t active_class_index = 0;
        uint8_t broken_armor_slots = 0;
        uint8_t class_shift_aborted = 0;
        float class_shift_cooldown_s = 0.0f;
        uint8_t pending_class_index = 0;
        CustomClassConfig pending_class{};
        ClassShiftSchedule class_shift_schedule{};
        uint8_t class_shift_bare_window = 0;
        uint8_t sack_class_eligible = 0;
        uint8_t custom_class_active = 0;
        // Carried resources gathered at nodes: kind 7 (16-bit), kind 12, kind 1 (ore); each at most 99.
        struct ResourceCounts {
            uint16_t timber = 0;
            uint8_t stone = 0;
            uint8_t ore = 0;
        };
        ResourceCounts resource_counts{};
        // The combatant's outlaw state (non-zero = an outlaw at sea) and the
        // gold on its head, as the hub last set them. They live on the slot
        // because the record has no member named for them: a generic member
        // would start travelling in every snapshot under a byte no client
        // mapping reads.
        uint8_t outlaw_state = 0;
        uint32_t outlaw_bounty = 0;
        // The plunder crates carried are a record field (cf::carried_cargo):
        // the client draws the crate on the warrior's back.

        CombatantSlot() = default;
        CombatantSlot(const CombatantSlot&) = delete;
        CombatantSlot& operator=(const CombatantSlot&) = delete;
        // Copies the plain fields and moves the owned ones (texts, lists, the
        // hit set, the brain); the moved-from texts and lists are left empty.
        CombatantSlot& operator=(CombatantSlot&& o) noexcept = default;
    };

    std::array<CombatantSlot, kRegionSlotCount> slots{};
    std::array<SkeletonPose, kRegionSlotCount> poses{};

    // The region's first-rise onboarding.
    uint8_t first_rise_onboarding = 0;
    // The quest island's arrival point, used when both flags are 1.
    uint8_t quest_arrival_flags[2] = {0, 0};
    Vec3 quest_arrival_point{};
    // The quest island's combat circle: no sanctuary within 11.5 m of its
    // centre, and safe ground there, while both flags are 1. The quest
    // island's configuration owns it; until that is built nothing sets it.
    uint8_t quest_circle_active[2] = {0, 0};
    Vec3 quest_circle_centre{};
};

// One mover step of a slot's last blow: its age counts on, up to long ago,
// whether its striker is still remembered or not (a calm wandering monster
// goes back to its pack six seconds after the blow, after the striker is
// forgotten); the striker is forgotten once the age passes forget_after_s
// while `may_forget` holds.
inline void age_last_blow(RegionSlotsState::CombatantSlot& s, float dt, float forget_after_s, bool may_forget) {
    s.last_attacker_age_s = std::min(s.last_attacker_age_s + dt, kLongAgo_s);
    if (s.last_attacker_slot >= 0 && may_forget && s.last_attacker_age_s > forget_after_s) s.last_attacker_slot = -1;
}

}  // namespace tw
