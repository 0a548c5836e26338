#pragma once
// What the HUD's header, vitals, bag button and death panel read, built each
// frame from the pieces of the application object the shell hands them: the own warrior's predicted record (the
// snapshot's copy of it carries the standing the server keeps), the held
// snapshot and the session's welcome. Pure reads; the composer draws.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/hud/death_panel.h"
#include "client/hud/top_banners.h"
#include "client/hud/vitals.h"
#include "client/input/touch_controls.h"
#include "client/render/render_math.h"
#include "shared/protocol/records.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

struct ClientSession;
namespace input {
struct Keymap;
}

// What the HUD's reads of the own warrior take of the application: the
// session, the key map, the screen's safe area, the flags the prompts read,
// the held jump, the clock, the world frame's view-projection, and the two flags the
// interaction prompt publishes for the input code.
struct HudFeedApp {
    const ClientSession& session;
    const input::Keymap& keymap;
    bool& interact_prompt_visible;
    bool& pickup_prompt_visible;
    SafeAreaInsets safe_area{};
    bool pocket_mode = false;
    bool account_auth_open = false;
    bool auto_loot = false;
    bool shift_held = false;  // either Shift key itself (the corpse prompt's take-all)
    bool jump_held = false;  // the jump control held this frame: a ridden steed's leap coils while it is
    bool mouse_locked = false;
    bool third_person = true;
    double client_clock = 0.0;
    Mat4 view_proj = Mat4::identity();
};

// The wanted-outlaw entry of a player in the snapshot's list, null when the
// player is not listed (not branded, or past the list's 24 places).
const OutlawPingNet* outlaw_listing(const WorldSnapshotMsg& snap, uint64_t player_id);

// The full-health value of the match: the body profile's first value as the
// welcome or the last tuning gave it; the profile's 100 when it is not finite.
float hud_max_health(const AnatomyProfile& profile);

// Row 10. `bosses` is the caller's reused list that the header's span points into.
hud::HeaderInputs header_inputs(const HudFeedApp& a, std::vector<hud::BossRecord>& bosses);

// The steed the warrior `c` rides: the prediction's record while it is that
// steed (it coils with every input tick), else the held snapshot's; null on
// foot or while no record of it has arrived.
const SkeletalMountNet* ridden_steed_record(const ClientSession& s, const CombatantState& c);

// Row 11's vitals column for the own warrior `c`. The steed-leap preload is
// the ridden steed's coil, armed while the jump control (the steed's leap
// button) is held on a steed.
hud::VitalsInputs vitals_inputs(const HudFeedApp& a, const CombatantState& c, float width, float height);

// The bag button's count: the occupied entries of the own ten bag items while
// a snapshot is held.
size_t hud_bag_count(const HudFeedApp& a);

// The own carried building materials: cut stone and iron from the snapshot's
// viewer word while one is held (the predicted record keeps neither); no
// record carries the timber, which stays 0.
struct CarriedMaterials {
    uint16_t timber = 0;
    uint8_t cut_stone = 0, iron = 0;
    bool any() const { return timber != 0 || cut_stone != 0 || iron != 0; }
};
CarriedMaterials carried_materials(const HudFeedApp& a);

// The death panel's own warrior and the snapshot's other combatants that
// might help (`others` is reused; empty without a snapshot).
hud::DeathPanelState death_panel_state(const HudFeedApp& a, const CombatantState& self);
void death_help_candidates(const HudFeedApp& a, std::vector<hud::HelpCandidate>& others);

}  // namespace tw
