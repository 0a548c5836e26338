// The frame's small local notices: the account panel closed where it no
// longer belongs (and its fade), and the weapon hint banner shown when the
// warrior's weapon changes.
#pragma once

#include "shared/base/ids.h"
#include "shared/protocol/combatant_state.h"

#include <cstdint>
#include <string>

namespace tw {

struct ClientApp;

// The account panel belongs to the hub: it closes elsewhere, under the
// command tome, while the warrior lies shattered, and in pocket mode.
bool account_panel_must_close(bool open, ArenaId arena, bool tome_open, bool shattered, bool pocket_mode);
// The fade rises at 4.5 /s while the panel is open in the hub with the tome
// closed, falls at 4.5 /s otherwise, within 0..1.
constexpr float kAccountFadeRate = 4.5f;
float step_account_fade(float fade, bool shown, float step);

// The banner of a weapon: its name, "(2H)" or "(1H)", and its hint.
constexpr float kWeaponHintShow_s = 3.0f;
constexpr uint8_t kNoWeaponShown = 24;
std::string weapon_hint_text(uint8_t weapon);

struct WeaponHintBanner {
    std::string text;
    float timer_s = 0.0f;
    uint8_t last_weapon = 0;
};
// Ages the banner; on a change of weapon shows the new one for 3 s (a bow
// or the sling clears it, a change from no weapon shows nothing).
void step_weapon_hint(WeaponHintBanner& b, bool active, uint8_t weapon, float step);

// The result banner's time left, lowered by the frame step, never below 0.
void step_result_banner(float& seconds, float step);

// Steps 1, 3, 4 and 5 of the frame's notices on the application object.
void run_frame_notices(ClientApp& a, float step);

}  // namespace tw
