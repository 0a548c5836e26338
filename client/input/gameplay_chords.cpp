/*
 * Decides what one pressed chord or fixed key asks of the client and returns it as a plain effects
 * struct. A chord is tried against the window actions first, and a match there ends the work; the
 * camera, steward, attack and world actions follow in that order. Attack and world actions are
 * tested independently, so a chord bound to two of them sets both effects, and a later write to
 * the same field wins. The gamepad's slash alternation bit is the only state carried between
 * calls, and the caller owns it.
 */
#include "client/input/gameplay_chords.h"

#include <cmath>

namespace tw::input {

namespace {

// Indexed by the zero-based hotbar slot. Values start at 1 because 0 means no emote or callout in
// the effects.
constexpr uint8_t kRattleSlots[] = {1, 2, 3, 4, 5, 6};
constexpr uint8_t kCallouts[] = {1, 2, 3, 4};
constexpr uint8_t kRattleSidearm = 6;

// Pocket mode skips the remaining tests. Otherwise the host must match one of the two spellings
// exactly, and a connected client also needs the confirmed sandbox.
bool physics_debug_allowed(const GameplayChordContext& x) {
    if (x.pocket_mode) return true;
    const bool local_host = x.host == "127.0.0.1" || x.host == "localhost";
    return x.solo && local_host && (!x.connected || x.local_sandbox);
}

bool naval_arena(int a) {
    return a == kArenaGraveyardHub || a == kArenaOpenOcean || a == kArenaBiomeIsland || a == kArenaGuildFortress ||
           a == kArenaPersonalIsland;
}

// Steps 1-9: the first window action that matches.
bool window_action(const Keymap& k, InputChord c, bool shift, const GameplayChordContext& x, GameplayChordEffects& e) {
    // The chain's order is the priority: when a chord is bound to two window actions, only the
    // earlier one takes effect.
    auto is = [&](GameActionId a) { return k.bound_to(a, c); };
    if (is(GameActionId::CombatManual)) e.toggle_tome_tab = 0;
    else if (is(GameActionId::OpenSupport)) e.toggle_support = true;
    else if (is(GameActionId::ToggleQaHud)) (shift && !x.tome_open ? e.toggle_tuner : e.toggle_qa_hud) = true;
    else if (is(GameActionId::TogglePhysicsDebug)) (physics_debug_allowed(x) ? e.toggle_physics_debug : e.physics_debug_refused) = true;
    else if (is(GameActionId::ToggleQaInspector)) e.toggle_qa_inspector = true;
    else if (is(GameActionId::DropQaMarker)) e.drop_qa_marker = true;
    else if (is(GameActionId::OpenInventory)) e.toggle_tome_tab = 1;
    else if (is(GameActionId::OpenSeaChart)) {
        // VR is tested first, so Shift has no influence there. On a flat screen, Shift without
        // permission for the command view still opens the world map.
        if (x.vr_mode) e.toggle_vr_map = true;
        else if (!shift || !x.rts_allowed) e.toggle_world_map = true;
        else e.toggle_rts_view = true;
    } else if (is(GameActionId::OpenRoster)) e.toggle_tome_tab = 2;
    else if (is(GameActionId::OpenQuestLog)) e.toggle_quest_log = x.connected && !x.tome_open;
    else return false;
    // True means matched, not that something will happen. The quest log key with the tome open
    // sets no toggle, yet it is still consumed here.
    return true;
}

void attack_actions(const Keymap& k, InputChord c, bool alt, const GameplayChordContext& x, bool& alternation,
                    GameplayChordEffects& e) {
    auto is = [&](GameActionId a) { return k.bound_to(a, c); };
    if (is(GameActionId::AttackSlash)) {
        // An explicit alt leaves the alternation bit alone, so the next plain gamepad slash
        // continues the sequence where it stopped.
        if (alt) {
            e.attack = kAttackAltSlash;
        } else if (c.device == InputDevice::Gamepad) {
            // With the bit false this press gives kAttackSlash (1) and flips it; the next gives
            // kAttackAltSlash (2) and flips it back.
            e.attack = alternation ? kAttackAltSlash : kAttackSlash;
            alternation = !alternation;
        } else {
            e.attack = kAttackSlash;
        }
        e.handled = true;
    }
    // Runs after the slash test, so a chord that matches both ends as an overhead.
    if (matches_overhead_attack(k, c)) {
        e.attack = alt ? kAttackAltOverhead : kAttackOverhead;
        e.handled = true;
    }
    if (is(GameActionId::AttackStab)) {
        e.attack = kAttackStab;
        e.handled = true;
    }
    if (is(GameActionId::Parry)) {
        e.parry = true;
        e.handled = true;
    }
    if (is(GameActionId::Feint)) {
        const bool rune_weapon = x.weapon_kind == kWeaponSoulCenser || x.weapon_kind == kWeaponNecroStaff;
        if (x.parry_held && x.warrior && rune_weapon && x.rune != 0) e.rune = kRuneFromFeint;
        else e.feint = true;
        e.handled = true;
    }
    // While aiming, the physical R key fires the special even if WeaponSpecial has been bound
    // elsewhere.
    const bool aiming = x.warrior && (x.move_state == kMoveStateAimA || x.move_state == kMoveStateAimB);
    const bool r_key = c.device == InputDevice::Key && c.code == kKeyCodeR;
    if (is(GameActionId::WeaponSpecial) || (r_key && aiming)) {
        // Both ranges are inclusive and rely on the numeric order of the weapon kinds: 6 to 8 for
        // the held kind, 13 to 15 for the effective one. Kind 9, the Necromancer's Staff, lies
        // outside the first range and needs another condition to qualify.
        const bool special = aiming ||
                             (x.warrior && ((x.weapon_kind >= kWeaponElementalStaff && x.weapon_kind <= kWeaponConduitRod) ||
                                            (x.effective_weapon >= kWeaponShortbow && x.effective_weapon <= kWeaponBoneSling) ||
                                            x.effective_weapon == kWeaponZweihander));
        if (special) e.special = kSpecialWeapon;
        else if (r_key && x.whisper_known && x.warrior && x.move_state == kMoveStateIdle && !x.parry_held) e.whisper_prefill = true;
        else e.attack = kAttackStab;
        e.handled = true;
    }
    if (is(GameActionId::Kick)) {
        e.kick = true;
        e.handled = true;
    }
}

void world_actions(const Keymap& k, InputChord c, uint32_t mods, const GameplayChordContext& x, GameplayChordEffects& e) {
    auto is = [&](GameActionId a) { return k.bound_to(a, c); };
    const bool may_act = x.connected && !x.tome_open;
    if (is(GameActionId::Interact)) {
        e.interact = true;
        e.handled = true;
    }
    if (is(GameActionId::ToggleSheathe)) {
        // The helm comes before sheathing, so a helmsman in a naval arena never sheathes with this
        // key. The press is consumed even when neither branch applies.
        if (!x.pocket_mode && naval_arena(x.arena) && x.helmsman) e.helm_anchor = true;
        else if (may_act) e.sheathe = true;
        e.handled = true;
    }
    if (is(GameActionId::SummonMount)) {
        // With the tome open the key only closes it; mounting takes another press.
        if (x.tome_open) e.close_tome_relock = x.connected;
        else if (x.connected) e.summon_mount = true;
        e.handled = true;
    }
    const int slot = k.match_hotbar_slot(c);
    if (slot >= 0) {
        // A mode claims only the slots it has entries for. In callout mode slot 2 gives callout 3,
        // while slot 5 falls through to ordinary hotbar use. Rattle mode wins if both modes are
        // on.
        if (x.rattle_mode && slot <= 5) e.rattle_emote = kRattleSlots[slot];
        else if (x.callout_mode && slot <= 3) e.callout = kCallouts[slot];
        else if (may_act) {
            e.hotbar_use = true;
            e.hotbar_slot = slot;
        }
        e.handled = true;
    }
    if (is(GameActionId::Grapple)) {
        e.grapple = may_act;
        e.handled = true;
    }
    if (is(GameActionId::SidearmDraw)) {
        if (x.rattle_mode && c.device == InputDevice::Key && c.code == kKeyCodeDigit6) {
            e.rattle_emote = kRattleSidearm;
        } else if (x.connected) {
            // This branch leaves hotbar_slot alone, so unless the chord also matched a slot it
            // stays -1 and the current slot is kept.
            e.hotbar_use = true;
            e.equip_kind = kEquipSidearm;
        }
        e.handled = true;
    }
    if (is(GameActionId::BlazingSkullOil)) {
        if (x.connected) {
            const bool caster = x.weapon_is_caster || x.effective_offhand == kOffhandCaster;
            // Shift lets a caster reach the skull oil instead of cycling the element.
            if (x.warrior && caster && !(mods & kModifierShift)) {
                e.equip_kind = kEquipNextElement;
                // Wraps within 0 to 3: element 3 is followed by (3 + 1) % 4 = 0.
                e.equip_element = static_cast<uint8_t>((x.element + 1) % kElementCount);
            } else {
                e.special = kSpecialSkullOil;
            }
        }
        e.handled = true;
    }
    if (is(GameActionId::SackHearth)) {
        e.sack_hearth = true;
        e.handled = true;
    }
}

}  // namespace

StewardToggle resolve_steward_toggle(const StewardToggleContext& x) {
    const bool island_arena = x.arena == kArenaGuildFortress || x.arena == kArenaPersonalIsland;
    if (x.pocket_mode || !island_arena || !x.island_active) return StewardToggle::Refused;
    // Tested before the siege, so a view that is already on can be left while the fortress is
    // besieged.
    if (x.view_on) return StewardToggle::TurnOff;
    if (x.arena == kArenaGuildFortress && x.besieged && !x.at_war_table) return StewardToggle::Besieged;
    return StewardToggle::TurnOn;
}

GameplayChordEffects resolve_gameplay_chord(const Keymap& k, InputChord c, uint32_t mods, const GameplayChordContext& x,
                                            bool& alternation) {
    GameplayChordEffects e;
    if (!c.bound()) return e;
    const bool shift = (mods & kModifierShift) != 0;
    if (window_action(k, c, shift, x, e)) {
        e.handled = true;
        return e;
    }
    // No return here: a chord shared with the camera goes on to the later actions, unlike the
    // steward view below.
    if (k.bound_to(GameActionId::ToggleCamera3P, c)) {
        e.toggle_camera = true;
        e.handled = true;
    }
    if (k.bound_to(GameActionId::ToggleStewardView, c)) {
        e.toggle_steward_view = true;
        e.handled = true;
        return e;
    }
    const bool alt = x.alt_flag || x.pad_back_held || (mods & kModifierAlt) != 0;
    attack_actions(k, c, alt, x, alternation, e);
    world_actions(k, c, mods, x, e);
    return e;
}

bool rune_stroke_input_active(bool parry_held, bool warrior, uint8_t weapon_kind) {
    return parry_held && warrior && (weapon_kind == kWeaponSoulCenser || weapon_kind == kWeaponNecroStaff);
}

uint8_t rune_flick_stroke(float dx, float dy) {
    // The finite checks are needed because a NaN length would compare false against the minimum
    // and pass as a flick. A move of (12, -12) is about 17 points long and ties, so it gives
    // kRuneRight; (10, 12) is about 15.6 and gives none.
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) <= kRuneFlickMinPt) return kRuneNone;
    if (std::fabs(dx) >= std::fabs(dy)) return dx < 0.0f ? kRuneLeft : kRuneRight;
    return dy < 0.0f ? kRuneUp : kRuneDown;
}

// The key map is not consulted here, so the caller must first establish that the key is unbound.
// An unlisted key returns the all-default effects.
FixedKeyEffects resolve_fixed_gameplay_key(uint16_t key_code) {
    FixedKeyEffects e;
    if (key_code == kKeyCodeC || key_code == kKeyCodeK) e.war_cry = 1;
    else if (key_code == kKeyCodeT) e.weapon_special = 1;
    else if (key_code == kKeyCodeY) e.weapon_special = 2;
    else if (key_code == kKeyCodeU) e.tool_action = 1;
    else if (key_code == kKeyCodeJ) e.shanty_cycle = true;
    else if (key_code == kKeyCodeF2) e.cadence_flip = true;
    else if (key_code == kKeyCodeF5) e.footwork_toggle = true;
    return e;
}

float flipped_cadence(float cadence_fps) { return cadence_fps > kCadenceOnAbove ? 0.0f : kStopMotionCadenceFps; }

}  // namespace tw::input
