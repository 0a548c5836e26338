#pragma once
// Martial drivers: which one a combatant fights through, the tourney classic
// machine with its three fixed weapon specs, and the directional phase machine
// of every other driver. Pure code over the combatant record, shared by the
// server's per-slot tick and the client's combat phase prediction. Knows
// nothing of regions: the caller passes what it found (ring law, tourney
// ground, hits, whether the element may cycle) and acts on the result bits.
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw::martial {

using MartialDriverId = uint8_t;  // 0-16; 17 and above in the state mean "none"
constexpr MartialDriverId kDriverDirectional = 0;
constexpr MartialDriverId kDriverTourneyClassic = 1;
constexpr MartialDriverId kDriverSwingCastFencer = 2;
constexpr MartialDriverId kDriverBattleStaff = 3;
constexpr MartialDriverId kDriverCadenceConduit = 4;
constexpr MartialDriverId kDriverNecroRuneWeaver = 5;
constexpr MartialDriverId kDriverShortbow = 6;
constexpr MartialDriverId kDriverWarbow = 7;
constexpr MartialDriverId kDriverSling = 8;
constexpr MartialDriverId kDriverPolearm = 9;
constexpr MartialDriverId kDriverRiggingBreaker = 10;
constexpr MartialDriverId kDriverHalfSword = 11;
constexpr MartialDriverId kDriverFlail = 12;
constexpr MartialDriverId kDriverDagger = 13;
constexpr MartialDriverId kDriverBoneClub = 14;
constexpr MartialDriverId kDriverGrapplingHook = 15;
constexpr MartialDriverId kDriverJoustingLance = 16;
constexpr uint8_t kDriverCount = 17;
constexpr uint8_t kNoDriverOverride = 255;

extern const char* const kMartialDriverNames[kDriverCount];

// Ring law of the hub's duel ring: 1 "Pure Tourney Rera (Melee Only)", any other
// value "Open Crossroads (All Martial Arts)".
using RingLaw = uint8_t;

MartialDriverId default_driver_for_weapon(WeaponKind w);
// Driver of a preset class (loadout): 0, 11, 0, 3, 5; 11 above 4.
MartialDriverId preset_class_driver(uint8_t loadout);
// 1 when law is 1 in the tourney ground; else the override when below 17; else
// the custom weapon's or the preset class's driver.
MartialDriverId resolve_martial_driver(const CombatantState& state, RingLaw law, bool in_tourney_ground);
// The hub's tourney ground: |y - 9.5| <= 3.2 and within 8.5 m of (16, 4) in x-z.
bool in_tourney_ground(ArenaId arena, const Vec3& pos);

// Same leading layout as a weapon row, with the flag bytes one place earlier.
struct TourneySpec {
    const char* name;
    float reach;
    float swing_speed;
    float windup_s;
    float release_s;
    float recovery_s;
    float riposte_windup_factor;
    float damage[4];
    uint8_t two_handed;
    uint8_t edged;
    uint8_t blunt;
    uint8_t spare;
    float weight_kg;
    float further;
    float cleave;
};
extern const TourneySpec kTourneyLongswordSpec;
extern const TourneySpec kTourneyZweihanderSpec;
extern const TourneySpec kTourneyMaulSpec;
const TourneySpec& tourney_spec_for(const CombatantState& state);

void apply_tourney_classic_aim_delta(CombatantState& state, float target_yaw, float target_pitch, float dt);

// Result bits of step_tourney_classic_phase.
constexpr uint64_t kTourneyReleaseBegan = 1ull << 0;
constexpr uint64_t kTourneyWhiffPaid = 1ull << 8;
constexpr uint64_t kTourneyGuardFromWindup = 1ull << 16;
constexpr uint64_t kTourneyFeint = 1ull << 24;
constexpr uint64_t kTourneyOtherSpecial = 1ull << 32;
constexpr uint64_t kTourneyEquipEnded = 1ull << 40;

// `pending` and `queued` are AttackKind bytes the caller keeps; `special` the
// one-shot action code (3 draws the sidearm).
uint64_t step_tourney_classic_phase(CombatantState& state, uint8_t& pending, uint8_t& queued, bool parry,
                                    bool block_held, bool feint, bool kick, uint8_t special, bool hit_this_swing,
                                    bool whiff_rule, float dt, bool cftp);

bool is_shield_ready(const CombatantState& state);
// A Zweihander swung half-sword: driver 11 with the grip held on a Zweihander.
bool is_half_sword_zweihander(const CombatantState& state, MartialDriverId driver);
// The cleave a swing starts its release with: the tourney blade's under driver
// 1, none for the half-sword Zweihander, else the weapon row's.
float release_cleave(const CombatantState& state, MartialDriverId driver);
// Driver 11 with a Zweihander, not disarmed, in Ready or Recovery: flips the grip.
bool toggle_halfsword_grip(CombatantState& state, MartialDriverId driver);
bool step_spear_brace_state(CombatantState& state, MartialDriverId driver, uint16_t buttons, bool attack_pending,
                            bool kick, bool sidearm_draw, float dt);

// Rune strokes and element cycling.
void append_rune_stroke(CombatantState& state, uint8_t stroke);
uint8_t match_necro_rune_miracle(uint8_t strokes, uint8_t count);
bool can_mage_cycle_element(const CombatantState& state, bool allowed);
float compute_aether_stamina_regen_scale(const CombatantState& state, MartialDriverId driver);

// One tick's requests of the directional machine; consumed in place.
struct PhaseRequests {
    uint8_t attack = 0;         // pending AttackKind (0 none)
    uint8_t queued_attack = 0;  // combo buffer kept between ticks
    bool parry = false;
    bool feint = false;
    bool kick = false;
    uint8_t action = 0;         // 1 primary cast, 2 alternate cast, 3 sidearm draw, 4 weapon special,
                                // 5 sack hearth, 6 blazing skull oil
    uint8_t rune_stroke = 0;    // 1-4 a stroke, 5 clears
    bool hearth = false;        // sack hearth requested (action 5 or the hearth key)
    uint16_t buttons = 0;       // held bits: 0 sprint, 1 crouch, 3 guard, 9 primary, 11 two-handed swing
};

// What the caller knows of the world, and the combat tuning values used.
struct PhaseContext {
    float parry_active_s = 0.45f;     // tuning value 4
    float parry_recovery_s = 0.42f;   // tuning value 5
    float feint_stamina_cost = 14.0f; // tuning value 7
    float whiff_stamina_cost = 9.0f;  // tuning value 9
    float stamina_regen_per_s = 16.0f;
    bool cftp = true;
    bool swing_hit = false;           // the current swing or kick struck something
    bool whiff_rule = false;          // pay the whiff cost for a swing that hit nothing
    bool element_cycle_allowed = false;
    bool grapple_suppresses_melee = false;
    uint8_t mob_archetype = 0;
    float carried_kg = 0.0f;          // compute_carried_weight_kg of the state and its bag
};

PhaseContext phase_context_from_tuning(const ReraTuning& tuning);

// Result bits of step_directional_phase: events the server turns into effects.
constexpr uint32_t kDirWindupBegan = 1u << 0;
constexpr uint32_t kDirReleaseBegan = 1u << 1;
constexpr uint32_t kDirKickReleaseBegan = 1u << 2;
constexpr uint32_t kDirCastReleased = 1u << 3;       // a ChannelingAether ran out: release the spell
constexpr uint32_t kDirMendFinished = 1u << 4;       // RibWiring ran out
constexpr uint32_t kDirEquipFinished = 1u << 5;      // ReEquipping ran out
constexpr uint32_t kDirClassShiftFinished = 1u << 6; // SackShift ran out
constexpr uint32_t kDirSidearmDrawQueued = 1u << 7;
constexpr uint32_t kDirHalfSwordToggled = 1u << 8;
constexpr uint32_t kDirMiracleSpelled = 1u << 9;     // `miracle` out holds it (0 when none matched)
constexpr uint32_t kDirRuneStrokeAdded = 1u << 10;
constexpr uint32_t kDirElementCycled = 1u << 11;
constexpr uint32_t kDirGuardBegan = 1u << 12;
constexpr uint32_t kDirCastBegan = 1u << 13;
constexpr uint32_t kDirHearthBegan = 1u << 14;
constexpr uint32_t kDirWhiffPaid = 1u << 15;
constexpr uint32_t kDirClashRecovered = 1u << 16;  // a BladeClash ran out: the riposte is armed

struct DirectionalResult {
    uint32_t bits = 0;
    uint8_t miracle = 0;
    bool braced = false;
    bool swing_is_riposte = false;
};

// One tick of the directional machine for every driver but 1: rune strokes,
// the ranged-flag cut, spear brace, timer, feint and combo-feint-to-parry,
// phase ends, weapon special, Ready actions, stamina regeneration and the
// flail flag. Ranged, conduit and grapple drivers run before it (their own
// steps) and clear the requests they consume.
DirectionalResult step_directional_phase(CombatantState& state, MartialDriverId driver, PhaseRequests& req,
                                         const PhaseContext& ctx, float dt);

// Wind-up start shared by both machines' callers (directional form).
void start_attack(CombatantState& state, MartialDriverId driver, uint8_t kind, bool riposte, bool chained,
                  uint16_t buttons, uint8_t mob_archetype, uint8_t& queued_attack);

}  // namespace tw::martial
