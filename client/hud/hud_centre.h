#pragma once
// What the HUD draws about the centre of the screen: the two callout wheels
// (the crew order wheel of the tactical callouts, the ship call wheel of the
// rattle emotes), the reticle whose size, gap and colour follow the own
// warrior's combat phase, and the ammunition line that replaces it with a
// bow or sling in hand. The wheel state is two flags (each clears the
// other) and the pointer, held by the application as a CentreState; an item is picked by its number key, or by
// pointing at it (the pointer's offset from the centre, by angle) and
// clicking.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "shared/protocol/combatant_state.h"

namespace tw {

struct ClientSession;
namespace input {
struct Keymap;
}

namespace hud {

enum class CalloutWheel : uint8_t { None = 0, CrewOrders = 1, ShipCalls = 2 };

// The wheels' state: which is open, and where an open wheel is pointed at
// (from the centre).
struct CentreState {
    bool rattle_mode = false;   // the ship call wheel is open
    bool callout_mode = false;  // the crew order wheel is open
    float wheel_pointer_x = 0.0f, wheel_pointer_y = 0.0f;
};

// One choice of a wheel: its label, where its box is centred (from the
// screen centre, y down), and what it sends: a tactical callout kind
// (crew orders) or a rattle emote kind (ship calls).
struct WheelItem {
    const char* label;
    float dx, dy;
    uint8_t value;
};
inline constexpr float kCrewWheelRing = 86.0f, kShipWheelRing = 102.0f;
// The pointer must leave this circle before an item is pointed at, and may
// travel at most to the ring's edge plus this margin.
inline constexpr float kWheelDeadZone = 24.0f;
inline constexpr float kWheelPointerReachMargin = 40.0f;

std::span<const WheelItem> wheel_items(CalloutWheel w);
float wheel_ring_radius(CalloutWheel w);

// The wheel shown: the crew order wheel wins when both flags were set.
CalloutWheel open_wheel(bool crew_open, bool ship_open);

// The wheel key: only while welcomed with the tome closed; opens the named
// wheel (closing the other) or closes it when it is already open. Returns
// whether the flags changed.
bool toggle_callout_wheel(bool& crew_open, bool& ship_open, CalloutWheel which, bool welcomed, bool tome_open);

// The item the pointer's offset (dx, dy; y down) points at: the one whose
// direction from the centre is nearest in angle; -1 inside the dead zone,
// for a non-finite offset or with no wheel.
int wheel_item_at(CalloutWheel w, float dx, float dy);

// The pointer moved by (mx, my) while a wheel is open: the offset moves
// with it, kept within the ring plus the margin.
void move_wheel_pointer(CalloutWheel w, float& px, float& py, float mx, float my);

// What picking item i sends: a callout kind (crew orders) or a rattle emote
// (ship calls); both 0 for an item out of range.
struct WheelPick {
    uint8_t callout = 0;
    uint8_t rattle_emote = 0;
};
WheelPick wheel_pick(CalloutWheel w, int item);

// The reticle by combat phase (1-10); any other phase, or no own warrior,
// the default: arm length 9, gap 6, (220, 227, 236, 205).
struct ReticleStyle {
    float arm = 9.0f;
    float gap = 6.0f;
    uint8_t r = 220, g = 227, b = 236, a = 205;
};
ReticleStyle reticle_style(bool has_warrior, CombatPhase phase);

// A bow or sling in hand: only through the override weapon (custom class
// set) of kind 13, 14 or 15.
inline constexpr uint8_t kWeaponShortbow = 13, kWeaponWarbow = 14, kWeaponSling = 15;
bool ranged_in_hand(const CombatantState& c);
// The ammunition line of a ranged warrior (at most 159 characters), and
// as drawn: its key tokens rewritten to the player's own bindings.
inline constexpr size_t kAmmoLineMax = 159;
std::string ammo_line_text(const CombatantState& c);
std::string ammo_line_shown(const CombatantState& c, const input::Keymap& keymap);

// The weapon tip gives way while the warrior holds a bow, the sling or the
// grappling hook: the custom weapon with a custom class, else the preset's.
bool weapon_tip_held_back(const CombatantState& c);

// The wheel, then the reticle or the ammunition line (the sound arcs follow).
void draw_callout_wheel(const CentreState& a, bool welcomed, float width, float height);
void draw_reticle_or_ammo(const ClientSession& s, const input::Keymap& keymap, float width, float height);

}  // namespace hud
}  // namespace tw
