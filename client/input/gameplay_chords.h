// Gameplay chord actions: what a pressed chord does once no modal took it.
// The decision is pure: the caller describes the client's modes and the own
// warrior, and applies the effects it gets back (window toggles at once,
// combat and item actions as one-shot requests for the next input message).
#pragma once

#include "client/input/keymap.h"

#include <cstdint>
#include <string_view>

namespace tw::input {

// Modifier bits of a pressed chord (the window layer's).
inline constexpr uint32_t kModifierShift = 1u << 0;
inline constexpr uint32_t kModifierAlt = 1u << 2;

// Attack requests of the input message.
enum AttackRequest : uint8_t { kAttackNone = 0, kAttackSlash = 1, kAttackAltSlash = 2, kAttackOverhead = 3,
                               kAttackAltOverhead = 4, kAttackStab = 5 };
inline constexpr uint8_t kRuneFromFeint = 5;
inline constexpr uint8_t kSpecialWeapon = 4, kSpecialSkullOil = 6;
inline constexpr uint8_t kEquipSidearm = 3, kEquipNextElement = 4;
inline constexpr uint8_t kElementCount = 4;

// Arenas the rules name.
inline constexpr int kArenaGraveyardHub = 2, kArenaOpenOcean = 9, kArenaBiomeIsland = 11, kArenaGuildFortress = 13,
                     kArenaPersonalIsland = 14;
// Movement states of the own warrior the rules name.
inline constexpr uint8_t kMoveStateIdle = 0, kMoveStateAimA = 20, kMoveStateAimB = 21, kMoveStateWarTable = 23;
// Weapon kinds the rules name.
inline constexpr uint8_t kWeaponZweihander = 1, kWeaponSoulCenser = 5, kWeaponElementalStaff = 6,
                         kWeaponConduitRod = 8, kWeaponNecroStaff = 9, kWeaponShortbow = 13, kWeaponBoneSling = 15;
inline constexpr uint8_t kOffhandCaster = 3;

inline constexpr const char* kPhysicsDebugRefusal = "Hitbox/Tracer wireframe requires --solo sandbox";

struct GameplayChordContext {
    bool connected = false;
    bool pocket_mode = false;
    bool solo = false;
    bool local_sandbox = false;  // the server confirmed one
    std::string_view host;
    bool tome_open = false;
    int tome_tab = 0;
    bool vr_mode = false;          // stereo preview or OpenXR
    bool rts_allowed = false;      // the command view may be entered
    bool rts_active = false;
    bool rattle_mode = false, callout_mode = false;
    bool alt_flag = false;         // keyboard Alt held
    bool pad_back_held = false;
    bool whisper_known = false;    // a whisper arrived earlier
    int arena = 0;                 // current arena
    bool helmsman = false;
    bool parry_held = false;
    // The own warrior from the latest snapshot.
    bool warrior = false;
    uint8_t move_state = 0, weapon_kind = 0, effective_weapon = 0, effective_offhand = 0;
    uint8_t element = 0, rune = 0;
    bool weapon_is_caster = false;
};

// What the chord asks for; the caller performs it.
struct GameplayChordEffects {
    bool handled = false;
    int toggle_tome_tab = -1;  // -1 none
    bool toggle_support = false, toggle_qa_hud = false, toggle_tuner = false, toggle_physics_debug = false;
    bool physics_debug_refused = false;  // push kPhysicsDebugRefusal
    bool toggle_qa_inspector = false, drop_qa_marker = false;
    bool toggle_vr_map = false, toggle_world_map = false, toggle_rts_view = false, toggle_quest_log = false;
    bool toggle_camera = false, toggle_steward_view = false;
    // One-shot requests.
    uint8_t attack = kAttackNone;
    bool parry = false, feint = false, kick = false;
    uint8_t rune = 0, special = 0;
    bool helm_anchor = false, sheathe = false, summon_mount = false, close_tome_relock = false;
    bool grapple = false, sack_hearth = false, interact = false, whisper_prefill = false;
    bool hotbar_use = false;
    int hotbar_slot = -1;       // -1 keeps the current slot
    uint8_t rattle_emote = 0;   // 0 none
    uint8_t callout = 0;        // 0 none
    uint8_t equip_kind = 0;     // 0 none
    uint8_t equip_element = 0;
};

// The overhead steward view's toggle.
struct StewardToggleContext {
    bool pocket_mode = false;
    int arena = 0;
    bool island_active = false;  // a world snapshot is held and carries the island
    bool view_on = false;
    bool besieged = false;       // the fortress's siege window is open or raiders are ashore
    bool at_war_table = false;   // the own warrior is in command at the war-room table
};
enum class StewardToggle : uint8_t { Refused, Besieged, TurnOn, TurnOff };
inline constexpr const char* kStewardRefusal = "Overhead Steward View requires standing on an active Island";
inline constexpr const char* kStewardSiege = "Under Siege! Free-roam [O] RTS blocked \xE2\x80\x94 assume [E] War-Room Command Table";
// Fortress flag bits of the snapshot.
inline constexpr uint8_t kFortressSiegeCleared = 1u << 1, kFortressSiege = 1u << 2;

StewardToggle resolve_steward_toggle(const StewardToggleContext& x);

// The rune stroke input: while parry is held with a rune weapon in hand
// (Soul-Censer, Necromancer's Staff), a mouse flick, an arrow key or a wheel
// notch sets one stroke direction.
enum RuneStroke : uint8_t { kRuneNone = 0, kRuneUp = 1, kRuneDown = 2, kRuneLeft = 3, kRuneRight = 4 };
inline constexpr float kRuneFlickMinPt = 16.0f;    // a move longer than this is a flick
inline constexpr float kRuneFlickCooldownS = 0.16f;
bool rune_stroke_input_active(bool parry_held, bool warrior, uint8_t weapon_kind);
// The stroke of a pointer move (points; y grows downwards): the dominant
// axis, ties to the horizontal; none for a move of 16 points or less.
uint8_t rune_flick_stroke(float dx, float dy);

// The gameplay keys outside the key map (a key that is not bound): C and K
// the C/K flag, T and Y the weapon-special codes 1 and 2, U the U flag, J
// the next shanty instrument, F2 the stop-motion cadence switch sent to the
// region's tuning, F5 the biomechanical footwork switch with its banner.
struct FixedKeyEffects {
    uint8_t war_cry = 0, weapon_special = 0, tool_action = 0;
    bool shanty_cycle = false, cadence_flip = false, footwork_toggle = false;
};
FixedKeyEffects resolve_fixed_gameplay_key(uint16_t key_code);
// F2's cadence: a cadence above 0.5 poses a second goes to 0 (smooth), any
// other to 12 (stop-motion).
inline constexpr float kStopMotionCadenceFps = 12.0f;
inline constexpr float kCadenceOnAbove = 0.5f;
float flipped_cadence(float cadence_fps);
// How long F5's banner stays.
inline constexpr float kFootworkBannerS = 2.6f;
// The callout wheels' keys, while not bound: Z the crew order wheel, B the
// ship call (emote) wheel.
inline constexpr uint16_t kCrewWheelKey = kKeyCodeZ;
inline constexpr uint16_t kShipWheelKey = kKeyCodeB;

// Push-to-talk: V, while not bound, is held for voice chat from its press to
// its release.
constexpr uint16_t kPushToTalkKey = kKeyCodeV;
inline bool is_push_to_talk_key(uint16_t key_code) { return key_code == kPushToTalkKey; }

// `slash_alternation` is the gamepad's slash bit, kept by the caller for the run.
GameplayChordEffects resolve_gameplay_chord(const Keymap& k, InputChord c, uint32_t modifiers,
                                            const GameplayChordContext& ctx, bool& slash_alternation);

}  // namespace tw::input
