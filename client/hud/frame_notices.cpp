// The frame's small local notices (see frame_notices.h).
#include "client/hud/frame_notices.h"

#include "client/session/session.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr const char* kHintAxes = "2.0x Shield/Gate/Rope Cleave   |   [F] Beard-Hook Guard Yank";
constexpr const char* kHintPolearms = "Outer 25% Sweet-Spot   |   Crouch+RMB Spear-Brace (1.8x Impale)";
constexpr const char* kHintFlail = "55% Shield Wrap-Around   |   Committed Inertia (No [Q] Feint)";
constexpr const char* kHintClub = "Improvised Loose Bone Club   |   3 Fragile Blunt Hits -> Bone-Dust";
constexpr const char* kHintZweihander = "[R] Toggle Half-Sword (+45% Stab Pen) & Flipped Mordhau Skull-Hammer";
constexpr const char* kHintDagger = "0.35s Fast [6] Draw   |   Rear-Arc & Joint-Gap Plate Bypass";
constexpr const char* kHintDefault = "LMB Slash   |   WheelDn Overhead   |   WheelUp Stab   |   RMB Parry";
// These numbers must agree with the rows of weapon_row, because weapon_hint_text looks up the name
// and the hint with the same index.
constexpr WeaponKind kWeaponZweihanderHint = 1;
constexpr WeaponKind kWeaponDaggerHint = 3;
constexpr WeaponKind kWeaponWarSpearHint = 16, kWeaponHalberdHint = 17;
constexpr WeaponKind kWeaponBoardingAxeHint = 18, kWeaponDaneAxeHint = 19;
constexpr WeaponKind kWeaponFlailHint = 20, kWeaponClubHint = 21;

const char* weapon_hint(uint8_t w) {
    switch (w) {
        case kWeaponBoardingAxeHint:
        case kWeaponDaneAxeHint: return kHintAxes;
        case kWeaponWarSpearHint:
        case kWeaponHalberdHint: return kHintPolearms;
        case kWeaponFlailHint: return kHintFlail;
        case kWeaponClubHint: return kHintClub;
        case kWeaponZweihanderHint: return kHintZweihander;
        case kWeaponDaggerHint: return kHintDagger;
        default: return kHintDefault;
    }
}

}  // namespace

bool account_panel_must_close(bool open, ArenaId arena, bool tome_open, bool shattered, bool pocket_mode) {
    return open && (arena != ArenaId::GraveyardHub || tome_open || shattered || pocket_mode);
}

// A step of 0.1 s moves the fade by 0.45, so 0.8 while shown would reach 1.25 and is clamped to 1.
// A non-finite step counts as zero, which keeps a NaN out of the stored fade.
float step_account_fade(float fade, bool shown, float step) {
    const float d = std::isfinite(step) ? kAccountFadeRate * step : 0.0f;
    return std::clamp(fade + (shown ? d : -d), 0.0f, 1.0f);
}

std::string weapon_hint_text(uint8_t weapon) {
    // The remainder keeps the index below kWeaponCount for both the row and the hint, whatever
    // byte comes in.
    const uint8_t w = static_cast<uint8_t>(weapon % kWeaponCount);
    const WeaponStats& row = weapon_row(w);
    return std::string(row.name) + (row.two_handed != 0 ? " (2H)" : " (1H)") + "  -  " + weapon_hint(w);
}

// The timer ages before the change is looked at, so a new banner starts with its full 3 s. While
// inactive the timer still runs down but last_weapon stays as it was, so a weapon changed in that
// time is handled once the warrior is active again.
void step_weapon_hint(WeaponHintBanner& b, bool active, uint8_t weapon, float step) {
    if (std::isfinite(step)) b.timer_s = std::max(b.timer_s - step, 0.0f);
    if (!active || weapon == b.last_weapon) return;
    if (b.last_weapon == kNoWeaponShown) {
        // Nothing is shown coming from no weapon.
    } else if (weapon == kWeaponSkirmishShortbow || weapon == kWeaponHeavyYewWarbow ||
               weapon == kWeaponBalearicBoneSling) {
        b.text.clear();
        b.timer_s = 0.0f;
    } else {
        b.text = weapon_hint_text(weapon);
        b.timer_s = kWeaponHintShow_s;
    }
    // Recorded in the silent cases too: going from a sword to a bow shows nothing, yet going back
    // to the sword then counts as a change and shows its hint.
    b.last_weapon = weapon;
}

void step_result_banner(float& seconds, float step) {
    if (std::isfinite(step)) seconds = std::max(seconds - step, 0.0f);
}

// The close callback must be set whenever the panel can be open, since calling an empty
// std::function throws.
void run_frame_notices(const FrameNoticesApp& a, float step) {
    ClientSession& s = a.session;
    const ArenaId arena = session_current_arena(s);
    const bool shattered = s.pred.valid && s.pred.state.phase == CombatPhase::Shattered;
    // 1. The account panel (closing saves the name and says hello again).
    if (account_panel_must_close(a.account_auth_open, arena, a.tome_open, shattered, a.pocket_mode))
        a.close_account_panel();
    // The panel's flag is a reference and is read again after the close above, so if the callback
    // clears it the fade falls in this same frame.
    a.account_fade = step_account_fade(a.account_fade,
                                       a.account_auth_open && arena == ArenaId::GraveyardHub && !a.tome_open, step);
    // 3-4. The weapon hint banner.
    const bool active = s.pred.valid && s.welcomed && !shattered;
    // The predicted state is read only when it is valid; otherwise the last weapon is handed back,
    // which counts as no change.
    step_weapon_hint(a.weapon_hint, active, active ? effective_weapon(s.pred.state) : a.weapon_hint.last_weapon, step);
    // 5. The result banner the network code set runs down.
    step_result_banner(s.panels.banner.seconds, step);
}

}  // namespace tw
