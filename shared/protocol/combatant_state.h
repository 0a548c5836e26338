#pragma once
// The combatant record: what the region simulation steps, what every world
// snapshot carries for each combatant near the viewer, and what the client
// predicts, poses and draws. Plain data; the wire form lives in
// snapshot_combatant.cpp. Members that the wire does not carry are kept by
// the receiver across decodes, so a record decoded in place keeps them.
#include <cstdint>

#include "shared/protocol/combat_kinds.h"
#include "shared/base/math.h"

namespace tw {

constexpr int kBoneSlotCount = 12;          // bone slots of a skeleton (armour, condition)
constexpr int kCompanionByteCount = 8;      // four pairs of companion values
constexpr int kGuildTagCapacity = 6;        // bytes, NUL included: at most 5 characters
constexpr int kCombatantNameCapacity = 20;  // bytes, NUL included: at most 19 characters

// CombatantState::flags bit 3: the Loose-Bone Club's last hit has used it up.
inline constexpr uint8_t kStateFlagBoneClubUsedUp = 0x08;

struct CombatantState {
    uint64_t entity_id = 0;
    uint64_t player_id = 0;        // controlling player, 0 none
    uint64_t owner_id = 0;         // owning player of a mercenary or thrall, 0 none
    uint64_t parent_ship_id = 0;   // ship whose deck frame pos/vel/yaw are in; 0 world frame
    Vec3 pos{};                    // metres
    Vec3 vel{};                    // metres per second
    float yaw = 0.0f;              // heading, radians
    float pitch = 0.0f;            // aim pitch, radians

    LoadoutId loadout = 1;         // 0-4
    WeaponKind main_weapon = 1;    // 0-23; used while custom_class is set
    uint8_t offhand = 0;           // off-hand kind 0-4; used while custom_class is set
    ElementKind spell_element = 2; // 0-3, the weapon's infusion
    WeaponKind belt_sidearm = 3;   // 0-23, 24 none
    uint8_t bone_reserve = 4;      // spare bone clubs, grows by one per club used up, up to 12
    uint8_t custom_class = 0;      // not 0: main_weapon/offhand replace the loadout's
    uint8_t queued_action = 0;     // the attack kind the combat phase step holds back for after the swing, 0 none

    uint8_t bone_armor[kBoneSlotCount] = {};  // armour kind per bone slot, 0 none, 0-4
    uint8_t armor_condition[kBoneSlotCount] = {100, 100, 100, 100, 100, 100,
                                               100, 100, 100, 100, 100, 100};  // percent, 100 intact

    CombatPhase phase = CombatPhase::Ready;
    AttackKind attack_kind = AttackKind::None;
    float phase_timer = 0.0f;      // seconds spent in the phase
    float phase_duration = 0.0f;   // seconds, length of the phase
    float aux_real = 0.0f;         // value of the velocity and swimming steps
    float hp = 100.0f;             // health
    float stamina = 100.0f;
    float ward_points = 0.0f;      // damage absorbed ahead of health

    uint16_t missing_bones = 0;    // bit per bone id: severed
    uint16_t worn_armor = 0;       // bit per bone slot: armour worn
    uint16_t aux_word_a = 0;
    uint16_t aux_word_b = 0;
    uint16_t aux_word_c = 0;
    uint8_t flags = 1;             // bit 0 grounded; bit 3 bone club used up; bits 4, 7 further state
    uint8_t team = 0;              // equal non-zero teams are allies
    uint8_t aux_byte_a = 0;
    uint8_t aux_byte_b = 0;
    uint8_t aux_byte_c = 0;
    uint8_t body_kind = 0;         // body form 0-9; 8 and 9 are arachnid
    float pose_rate = 1.0f;        // pose evaluation rate factor (used clamped to 0.5-3)
    uint8_t boss_phase = 0;
    uint8_t aux_byte_d = 7;
    uint8_t aux_byte_e = 0;
    uint8_t aux_byte_f = 0;
    uint8_t aux_byte_g = 0;
    uint8_t carry_kind = 0;        // 0-3 thing in hand; 3 lights the hand with fire colour
    uint8_t hub_faction = 0;       // 0-2; graveyard hub allies share a non-zero value
    uint8_t aux_byte_h = 1;        // cf::downed_carry_bits: revive kind, war standard; bit 0 unused
    uint8_t aux_byte_i = 0;
    uint16_t aux_word_d = 0;
    uint8_t aux_byte_j = 0;
    uint8_t aux_byte_k = 0;
    uint8_t aux_byte_l = 0;
    float aux_value_a = 0.0f;      // 32 bits carried bit for bit; cf::revive_share
    uint32_t guild_id = 0;         // equal non-zero guilds are allies
    uint64_t link_id = 0;          // entity link; non-zero suspends own locomotion, swim bounds, mounting
    uint8_t aux_byte_m = 0;        // 0-5
    float aux_value_b = 0.0f;      // 32 bits carried bit for bit
    uint16_t attached_rope_id = 0; // action rope hung on, 0 none
    float aux_value_c = 0.0f;      // 32 bits carried bit for bit
    uint8_t ground_mode = 0;       // 0-2, read by the velocity step and slide friction
    uint32_t crew_id = 0;          // equal non-zero crews are allies
    uint8_t aux_byte_n = 0;        // 0-6
    float aux_value_d = 0.0f;      // 32 bits carried bit for bit
    uint8_t aux_byte_o = 0;
    uint8_t aux_byte_p = 0;        // 0-5
    uint8_t aux_byte_q = 0;        // 0-4
    uint8_t grapple_whirl_u8 = 0;  // grapple whirl state
    uint16_t tethered_rope_id = 0; // rope tied to the combatant, 0 none

    uint8_t martial_driver = 255;  // martial driver; above 16 means the weapon's own
    uint8_t rune_strokes = 0;      // up to four 2-bit rune strokes, first in bits 0-1
    uint8_t rune_stroke_count = 0; // 0-4
    uint8_t conduit_charge = 0;
    uint8_t draw_level = 0;        // bow draw / sling wind-up 0-255; above 40 lights a drawn conduit rod
    uint8_t martial_fx_flags = 0;  // bit 0: carries a light
    uint8_t pose_style = 0;        // pose variant bits
    uint8_t aux_byte_r = 0;
    uint8_t aux_byte_s = 0;        // 0-4
    uint8_t ranged_ammo_kind = 0;  // 0-3
    uint8_t ranged_quiver_count = 0;   // arrows or stones ready, 0-32
    uint8_t ranged_spare_bundles = 0;
    uint8_t ranged_state_flags = 0;
    uint8_t sling_plane = 0;       // 0-2
    uint8_t sling_state = 0;
    uint8_t stuck_arrow_count = 0; // 0-12
    uint8_t aux_byte_t = 0;
    uint16_t martial_flags = 0;    // bit 1 half-sword grip
    uint8_t bone_club = 0;         // bits 0-2 hits left (1-3), bits 3-4 kept
    uint8_t hotbar_slot = 0;       // selected hotbar entry 0-8
    uint8_t blazing_skull_s = 0;   // seconds left of the blazing skull, 0-127 on the wire
    uint8_t shield_broken = 0;     // 0 or 1: the shield is gone
    uint8_t move_counter = 0;      // counter of the velocity step
    uint8_t dash_timer = 0;        // dash time left as 0-255 of its span
    uint8_t dash_cooldown = 0;     // 0-255
    uint8_t hold_timer = 0;        // movement hold, 0-255
    uint8_t grace_timer = 0;       // movement grace span, 0-255
    uint64_t mount_id = 0;         // mount ridden, 0 none
    uint8_t companion_bytes[kCompanionByteCount] = {7, 0, 7, 0, 7, 0, 7, 0};  // four pairs
    uint8_t skull_variant = 0;     // 0 or 1
    uint8_t aquatic_lineage = 255; // 255 none
    uint8_t appearance_a = 0;
    uint8_t appearance_b = 0;
    uint8_t appearance_c = 0;
    uint8_t appearance_d = 0;      // 0-4
    uint8_t appearance_e = 0;      // 0 or 1
    uint32_t appearance_bits = 0;  // 15 bits; drawing tests bits 9-12
    uint8_t appearance_enabled = 0;  // 0 or 1: drawing applies the appearance values
    uint8_t appearance_packed = 0; // bits 0-1 value 0-2, bits 2-4 value 0-4, bit 5 flag
    Vec3 aux_vec{};                // three 32-bit values carried bit for bit
    char guild_tag[kGuildTagCapacity] = {};               // NUL-terminated, shown as "<%s> %s"
    char name[kCombatantNameCapacity] = "Skeleton";      // NUL-terminated; empty shows "Skeleton"

    bool operator==(const CombatantState&) const = default;
};

// Display name of a combatant's nameplate: its name, or "Skeleton" when empty.
inline const char* combatant_display_name(const CombatantState& c) {
    return c.name[0] != '\0' ? c.name : "Skeleton";
}

}  // namespace tw
