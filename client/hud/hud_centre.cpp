/*
 * Handles the two callout wheels, from key press to picked item, and draws them along with the
 * reticle or the ammunition line. A wheel's table of items drives everything about it: the boxes
 * are drawn at the item offsets, the pointer is matched against the directions of those same
 * offsets, and a pick returns the item's value. Nothing is remembered here between calls; the open
 * flags and the pointer offset belong to the caller and are passed in. The draw functions write to
 * ImGui's background list, so they must run inside an ImGui frame.
 */
#include "client/hud/hud_centre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/input/hud_glyphs.h"
#include "client/input/keymap.h"
#include "client/platform/imgui_compat.h"
#include "client/session/session.h"
#include "shared/character/equipment.h"

namespace tw::hud {

namespace {

// An offset places the box and also sets the direction the pointer is matched against, so moving a
// box shifts the sector that selects it. Values start at 1 because 0 in a WheelPick means that
// nothing is sent.
constexpr WheelItem kHcCrewItems[] = {
    {"[1] Follow Me", 0.0f, -102.0f, 1},
    {"[2] Hold Choke", 124.0f, 0.0f, 2},
    {"[3] Focus Target", 0.0f, 102.0f, 3},
    {"[4] Mend / Graft Me!", -134.0f, 0.0f, 4},
};
// The four side items lie about 21 degrees off the horizontal, so the sectors are uneven: roughly
// 69 degrees each for the top and bottom items and 55 for each side item.
constexpr WheelItem kHcShipItems[] = {
    {"[1] Help!", 0.0f, -118.0f, 1},
    {"[2] Boarders Port!", 148.0f, -58.0f, 2},
    {"[3] Boarders Starboard!", 154.0f, 58.0f, 3},
    {"[4] Hold the Bridge!", 0.0f, 118.0f, 4},
    {"[5] Need Bone-Mender!", -152.0f, 58.0f, 5},
    {"[6] Jaw-Rattle Taunt!", -148.0f, -58.0f, 6},
};

constexpr float kHcPi = 3.14159265f;
constexpr int kHcRingSegments = 32;
constexpr float kHcRingThickness = 2.0f;

// Reticle rows of combat phases 1-10.
constexpr ReticleStyle kHcReticle[10] = {
    {9, 11, 236, 188, 78, 245}, {13, 4, 201, 64, 56, 255},   {9, 14, 124, 134, 148, 175},
    {9, 8, 84, 235, 160, 245},  {9, 6, 220, 227, 236, 205},  {9, 8, 84, 235, 160, 245},
    {9, 6, 220, 227, 236, 205}, {9, 6, 220, 227, 236, 205},  {9, 14, 124, 134, 148, 175},
    {9, 14, 124, 134, 148, 175},
};
constexpr float kHcReticleLine = 1.8f;

constexpr const char* kHcSlingAmmo[4] = {"Cast-Lead Glandes", "Field Stone", "Clay Pitch Bulb", "Severed Skull"};
constexpr const char* kHcSlingStyle[3] = {"Balearic Sidearm (Magnus)", "Figure-8 Overhand (Spiral)",
                                          "Low Stone-Skip (<22 deg)"};
constexpr const char* kHcBowAmmo[3] = {"Broadhead Shaft", "Blunt Hammer-Tip", "Pitch Fire-Arrow"};
// One byte holds both: 0x85 is the skull flag with a count of 5. The sling line reads only the
// flag, the bow line only the count.
constexpr uint8_t kHcReserveSkull = 0x80, kHcReserveCount = 0x7F;
constexpr uint8_t kHcArrowLit = 1u << 1;

// The angular distance of two angles, 0..pi.
float hc_angle_apart(float a, float b) {
    // The remainder drops whole turns and the fold takes the shorter way round: 170 and -170
    // degrees differ by 340, which becomes 20. Without it, items to the left would be misjudged
    // where atan2 jumps from pi to -pi.
    float d = std::fmod(std::fabs(a - b), 2.0f * kHcPi);
    return d > kHcPi ? 2.0f * kHcPi - d : d;
}

}  // namespace

// The spans refer to constant tables and stay valid for the whole run. No wheel gives an empty
// span, which the lookups below turn into -1 or an empty pick.
std::span<const WheelItem> wheel_items(CalloutWheel w) {
    if (w == CalloutWheel::CrewOrders) return kHcCrewItems;
    if (w == CalloutWheel::ShipCalls) return kHcShipItems;
    return {};
}

float wheel_ring_radius(CalloutWheel w) {
    return w == CalloutWheel::CrewOrders ? kCrewWheelRing : w == CalloutWheel::ShipCalls ? kShipWheelRing : 0.0f;
}

CalloutWheel open_wheel(bool crew_open, bool ship_open) {
    if (crew_open) return CalloutWheel::CrewOrders;
    return ship_open ? CalloutWheel::ShipCalls : CalloutWheel::None;
}

// A refused call leaves both flags alone. Opening one wheel clears the other flag, which keeps at
// most one set; the pointer offset is not reset here.
bool toggle_callout_wheel(bool& crew_open, bool& ship_open, CalloutWheel which, bool welcomed, bool tome_open) {
    if (!welcomed || tome_open || which == CalloutWheel::None) return false;
    bool& mine = which == CalloutWheel::CrewOrders ? crew_open : ship_open;
    bool& other = which == CalloutWheel::CrewOrders ? ship_open : crew_open;
    mine = !mine;
    if (mine) other = false;
    return true;
}

int wheel_item_at(CalloutWheel w, float dx, float dy) {
    // A NaN would pass the dead zone comparison, hence the explicit tests. The offset (10, 20) is
    // about 22.4 long and still selects nothing.
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) < kWheelDeadZone) return -1;
    const std::span<const WheelItem> items = wheel_items(w);
    const float at = std::atan2(dy, dx);
    int best = -1;
    float best_apart = 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        // Only the angle counts, not the distance: on the crew wheel (100, 30) points about 17
        // degrees below the right-hand axis, so index 1 at 0 degrees wins. On an exact tie the
        // earlier item stays.
        const float apart = hc_angle_apart(at, std::atan2(items[i].dy, items[i].dx));
        if (best < 0 || apart < best_apart) {
            best = static_cast<int>(i);
            best_apart = apart;
        }
    }
    return best;
}

void move_wheel_pointer(CalloutWheel w, float& px, float& py, float mx, float my) {
    if (w == CalloutWheel::None || !std::isfinite(mx) || !std::isfinite(my)) return;
    px += mx;
    py += my;
    // This gives 126 for the crew wheel and 142 for the ship wheel.
    const float reach = wheel_ring_radius(w) + kWheelPointerReachMargin;
    const float d = std::hypot(px, py);
    // Finite movements can still overflow when summed. Scaling an infinite offset would multiply
    // it by zero and leave a NaN that later movements could not clear, so the pointer returns to
    // the centre.
    if (!std::isfinite(d)) {
        px = py = 0.0f;
    } else if (d > reach) {
        // Both parts shrink by the same factor, so the direction, and with it the item pointed at,
        // is kept: (200, 0) becomes (126, 0) on the crew wheel.
        px *= reach / d;
        py *= reach / d;
    }
}

WheelPick wheel_pick(CalloutWheel w, int item) {
    const std::span<const WheelItem> items = wheel_items(w);
    WheelPick p;
    // The -1 of wheel_item_at ends here; the sign is tested before the cast, which would turn it
    // into a huge index.
    if (item < 0 || static_cast<size_t>(item) >= items.size()) return p;
    if (w == CalloutWheel::CrewOrders) p.callout = items[static_cast<size_t>(item)].value;
    else p.rattle_emote = items[static_cast<size_t>(item)].value;
    return p;
}

// Phase p reads row p - 1, so phase 2 gets arm 13, gap 4 and the red (201, 64, 56). The range test
// must come before the table is read.
ReticleStyle reticle_style(bool has_warrior, CombatPhase phase) {
    const int p = static_cast<int>(phase);
    if (!has_warrior || p < 1 || p > 10) return ReticleStyle{};
    return kHcReticle[p - 1];
}

bool ranged_in_hand(const CombatantState& c) {
    const auto w = static_cast<uint8_t>(c.main_weapon);
    return c.custom_class != 0 && (w == kWeaponShortbow || w == kWeaponWarbow || w == kWeaponSling);
}

// Anything but the sling gets the bow wording, so ask ranged_in_hand first. The remainders keep
// the table indexes in range: ammo kind 5 reads entry 1 for the sling and entry 2 for a bow.
// snprintf cuts an overlong line at kAmmoLineMax characters.
std::string ammo_line_text(const CombatantState& c) {
    char line[kAmmoLineMax + 1];
    if (static_cast<uint8_t>(c.main_weapon) == kWeaponSling) {
        std::snprintf(line, sizeof line, "%s%s  |  Pouch %u/24  |  %s  [R] Ammo  [E] Scoop",
                      kHcSlingAmmo[c.ranged_ammo_kind % 4], (c.ranged_spare_bundles & kHcReserveSkull) != 0 ? " (+Skull)" : "",
                      static_cast<unsigned>(c.ranged_quiver_count), kHcSlingStyle[c.sling_plane % 3]);
    } else {
        std::snprintf(line, sizeof line, "%s%s  |  Quiver %u/16 (+%u reserve)  [R] Munition  [Q] Relax",
                      kHcBowAmmo[c.ranged_ammo_kind % 3], (c.ranged_state_flags & kHcArrowLit) != 0 ? " (LIT!)" : "",
                      static_cast<unsigned>(c.ranged_quiver_count),
                      static_cast<unsigned>(c.ranged_spare_bundles & kHcReserveCount));
    }
    return line;
}

std::string ammo_line_shown(const CombatantState& c, const input::Keymap& keymap) {
    return input::apply_dynamic_hud_glyphs(ammo_line_text(c), keymap);
}

bool weapon_tip_held_back(const CombatantState& c) {
    const WeaponKind w = effective_weapon(c);
    return w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow || w == kWeaponBalearicBoneSling ||
           w == kWeaponGrapplingHook;
}

void draw_callout_wheel(const CentreState& a, bool welcomed, float W, float H) {
    const CalloutWheel w = open_wheel(a.callout_mode, a.rattle_mode);
    if (!welcomed || w == CalloutWheel::None) return;
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const ImVec2 c(W / 2, H / 2);
    const bool crew = w == CalloutWheel::CrewOrders;
    bg->AddCircle(c, wheel_ring_radius(w), IM_COL32(74, 85, 101, 185), kHcRingSegments, kHcRingThickness);
    const int hovered = wheel_item_at(w, a.wheel_pointer_x, a.wheel_pointer_y);
    const std::span<const WheelItem> items = wheel_items(w);
    for (size_t i = 0; i < items.size(); ++i) {
        const WheelItem& it = items[i];
        const ImVec2 size = ImGui::CalcTextSize(it.label);
        // The box follows the label's width: a 100 pixel label on the crew wheel gets a half width
        // of 60, which leaves 10 pixels at either side.
        const float hw = (size.x + (crew ? 20.0f : 18.0f)) / 2, hh = crew ? 13.0f : 12.5f;
        const ImVec2 p(c.x + it.dx, c.y + it.dy);
        const ImU32 border = crew ? IM_COL32(84, 235, 160, 235) : IM_COL32(201, 64, 56, 235);
        const ImU32 fill = static_cast<int>(i) == hovered ? (crew ? IM_COL32(28, 70, 52, 240) : IM_COL32(70, 24, 22, 240))
                                                          : IM_COL32(12, 15, 20, crew ? 232 : 235);
        bg->AddRectFilled(ImVec2(p.x - hw, p.y - hh), ImVec2(p.x + hw, p.y + hh), fill, 5.0f);
        bg->AddRect(ImVec2(p.x - hw, p.y - hh), ImVec2(p.x + hw, p.y + hh), border, 5.0f, 0, 1.4f);
        bg->AddText(ImVec2(p.x - size.x / 2, p.y - size.y / 2), IM_COL32(220, 227, 236, 255), it.label);
    }
    // The marker sits on the ring at the pointer's angle, however far out the pointer is. A
    // hovered item implies a finite offset outside the dead zone, so the angle is well defined.
    if (hovered >= 0) {
        const float ang = std::atan2(a.wheel_pointer_y, a.wheel_pointer_x);
        const float r = wheel_ring_radius(w);
        bg->AddCircleFilled(ImVec2(c.x + std::cos(ang) * r, c.y + std::sin(ang) * r), 4.0f,
                            IM_COL32(220, 227, 236, 235));
    }
}

void draw_reticle_or_ammo(const ClientSession& s, const input::Keymap& keymap, float W, float H) {
    const CombatantState* own = s.pred.valid ? &s.pred.state : nullptr;
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    if (own != nullptr && ranged_in_hand(*own)) {
        // Before the welcome a ranged warrior gets neither the ammunition line nor the reticle.
        if (!s.welcomed) return;
        const std::string text = ammo_line_shown(*own, keymap);
        const float tw = ImGui::CalcTextSize(text.c_str()).x;
        // The width is measured after the key rewrite, since a rebound key can change the text's
        // length. The box ends 14 pixels from the right edge and is 14 wider than the text, 7 at
        // either side.
        const ImVec2 b0(W - tw - 28, H - 116), b1(W - 14, H - 86);
        bg->AddRectFilled(b0, b1, IM_COL32(18, 16, 14, 212), 6.0f);
        bg->AddRect(b0, b1, IM_COL32(198, 164, 96, 195), 6.0f, 0, 1.0f);
        bg->AddText(ImVec2(b0.x + 7, H - 110), IM_COL32(244, 228, 188, 250), text.c_str());
        return;
    }
    // Without an own warrior the Ready passed here has no effect, as reticle_style then returns
    // the default.
    const ReticleStyle r = reticle_style(own != nullptr, own != nullptr ? own->phase : CombatPhase::Ready);
    const ImU32 col = IM_COL32(r.r, r.g, r.b, r.a);
    const float cx = W / 2, cy = H / 2, g = r.gap, sz = r.arm;
    bg->AddLine(ImVec2(cx - g - sz, cy), ImVec2(cx - g, cy), col, kHcReticleLine);
    bg->AddLine(ImVec2(cx + g, cy), ImVec2(cx + g + sz, cy), col, kHcReticleLine);
    bg->AddLine(ImVec2(cx, cy - g - sz), ImVec2(cx, cy - g), col, kHcReticleLine);
    bg->AddLine(ImVec2(cx, cy + g), ImVec2(cx, cy + g + sz), col, kHcReticleLine);
    bg->AddCircleFilled(ImVec2(cx, cy), kHcReticleLine, col);
}

}  // namespace tw::hud
