// The frame's small local notices: the account panel closed where it no
// longer belongs (and its fade), and the weapon hint banner shown when the
// warrior's weapon changes.
#pragma once

#include "shared/base/ids.h"
#include "shared/protocol/combatant_state.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tw {

struct ClientSession;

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
    uint8_t last_weapon = kNoWeaponShown;  // none yet: the first weapon after the welcome shows nothing
};
// Ages the banner; on a change of weapon shows the new one for 3 s (a bow
// or the sling clears it, a change from no weapon shows nothing).
void step_weapon_hint(WeaponHintBanner& b, bool active, uint8_t weapon, float step);

// The result banner's time left, lowered by the frame step, never below 0.
void step_result_banner(float& seconds, float step);

// What the frame's notices take of the application: the session, the
// account panel's flag and fade, the windows that close it, the weapon hint
// banner, and the shell's closing of the account panel (which saves the
// name and says hello again).
struct FrameNoticesApp {
    ClientSession& session;
    const bool& account_auth_open;
    float& account_fade;
    WeaponHintBanner& weapon_hint;
    bool tome_open = false, pocket_mode = false;
    std::function<void()> close_account_panel{};
};

// Steps 1, 3, 4 and 5 of the frame's notices.
void run_frame_notices(const FrameNoticesApp& a, float step);

}  // namespace tw
