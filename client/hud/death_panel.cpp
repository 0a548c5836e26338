/*
 * Decides what a downed player is told and draws it, along with the orange glow along the top of
 * the screen for a burning skull in first person. Whether help is near is worked out first and
 * passed into the view, which turns the player's state into texts and a bar fraction; drawing then
 * uses only that view and the prompt handed to it. The decisions draw nothing and keep no state,
 * so they can be called in any frame.
 */
#include "client/hud/death_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shared/base/float_math.h"
#include "shared/protocol/lineage_traits.h"

namespace tw::hud {

namespace {

constexpr ImU32 kPanelRed = IM_COL32(225, 45, 57, 248);
// The two vertical values count up from the bottom edge: on a display 720 high the box runs from
// 512 to 598.
constexpr float kPanelHalfW = 198.0f, kPanelTopUp = 208.0f, kPanelBottomUp = 122.0f;
constexpr float kGlowHeight = 22.0f;

// A combatant in one of these phases cannot help another.
bool out_of_fight(uint8_t phase) {
    return phase == kDeathPhaseShattered || phase == kDeathPhaseRising || phase == kDeathPhaseDowned ||
           phase == kDeathPhaseReassembling;
}

// Any considered combatant helps in the crypt cells, the elemental dungeons and the whale's belly.
bool anyone_helps(ArenaId a) {
    // The range test relies on the dungeon arenas standing together in the enum, from Earth to
    // Aether; an arena inserted between them would count as one.
    const auto n = static_cast<int>(a);
    return a == ArenaId::EmptyCryptCell || a == ArenaId::PersonalCrypt ||
           (n >= static_cast<int>(ArenaId::DungeonEarth) && n <= static_cast<int>(ArenaId::DungeonAether)) ||
           a == ArenaId::WhaleBelly;
}

}  // namespace

bool death_panel_shown(uint8_t phase) { return phase == kDeathPhaseDowned || phase == kDeathPhaseReassembling; }

// One suitable candidate is enough. Distance is not tested here, so nearness rests on which
// candidates the caller passes in.
bool death_help_near(ArenaId arena, const DeathPanelState& self, bool self_in_ring,
                     std::span<const HelpCandidate> others) {
    for (const HelpCandidate& c : others) {
        if (out_of_fight(c.phase) || (c.status_flags & kNeverHelpFlag) != 0) continue;
        // Crew id 0 means no crew; without the first test two players without a crew would count
        // as crewmates.
        const bool crewmate = self.crew_id != 0 && self.crew_id == c.crew_id;
        if (anyone_helps(arena)) return true;
        if (crewmate) return true;
        // In the hub a stranger counts only if neither side is an outlaw and the downed player is
        // not in the ring.
        if (arena == ArenaId::GraveyardHub && !self.outlaw && !c.outlaw && !self_in_ring) return true;
    }
    return false;
}

DeathPanelView death_panel_view(const DeathPanelState& s, bool help_near) {
    DeathPanelView v;
    // Times that are not finite count as 0, so the title and the bar never show them. A duration
    // of 8 s with 5.5 s elapsed leaves 2.5 s; an overrun stays at 0.
    const float duration = std::isfinite(s.state_duration_s) ? s.state_duration_s : 0.0f;
    const float elapsed = std::isfinite(s.state_time_s) ? s.state_time_s : 0.0f;
    const float left = std::max(duration - elapsed, 0.0f);
    char title[96];
    std::snprintf(title, sizeof title, "%s  (%.1fs)", lineage_traits(s.lineage).downed_banner,
                  static_cast<double>(left));
    v.title = title;
    // A revive already under way takes precedence over the hint about nearby help.
    v.help_line = s.companion_revive == kReviveByCompanion  ? "[COMPANION] Gathering scattered bones..."
                  : s.companion_revive == kReviveByCrewmate ? "[CREWMATE] Reassembling on the spot..."
                  : help_near                               ? "Awaiting crewmate [E] or fed companion..."
                                                            : "Press [Space] to rise cleanly at the Graveyard";
    v.prompt = help_near ? "[Space] Rise at Graveyard   |   Hold for Crew [E] Revive" : "[Space] Rise at Graveyard";
    // The bar fills while reassembling, so 51 of 255 gives 0.2. Otherwise it drains with the time
    // left, and stays full while more than kDownedBarSpan_s remains.
    v.bar_fraction = s.phase == kDeathPhaseReassembling ? std::min(s.reassembly_u8 / 255.0f, 1.0f)
                                                        : std::min(left / kDownedBarSpan_s, 1.0f);
    return v;
}

void draw_death_panel(const HudFrame& fr, const DeathPanelView& v, const std::string& prompt) {
    if (fr.bg == nullptr) return;
    ImDrawList* dl = fr.bg;
    const float W = fr.width, H = fr.height;
    const float cx = W / 2, x = cx - kPanelHalfW, y = H - kPanelTopUp;
    dl->AddRectFilled(ImVec2(x, y), ImVec2(cx + kPanelHalfW, H - kPanelBottomUp), IM_COL32(10, 10, 14, 242), 5.0f);
    dl->AddRect(ImVec2(x, y), ImVec2(cx + kPanelHalfW, H - kPanelBottomUp), kPanelRed, 5.0f, 0, 1.6f);
    dl->AddText(ImVec2(x + 14, y + 9), IM_COL32(244, 244, 248, 255), v.title.c_str());
    dl->AddText(ImVec2(x + 14, y + 28), IM_COL32(225, 45, 57, 255), v.help_line);
    // The bar is 368 wide inside a panel of 396, which leaves 14 on both sides.
    const ImVec2 b0(x + 14, y + 48), b1(x + 382, y + 58);
    dl->AddRectFilled(b0, b1, IM_COL32(22, 22, 30, 245), 3.0f);
    const float f = std::clamp(v.bar_fraction, 0.0f, 1.0f);
    // At zero the fill is skipped and only the empty trough and its border show.
    if (f > 0.0f) dl->AddRectFilled(b0, ImVec2(b0.x + (b1.x - b0.x) * f, b1.y), IM_COL32(225, 45, 57, 250), 3.0f);
    dl->AddRect(b0, b1, IM_COL32(92, 34, 42, 220), 3.0f, 0, 1.0f);
    dl->AddText(ImVec2(x + 14, y + 64), IM_COL32(214, 220, 230, 245), prompt.c_str());
}

int skull_fire_glow_alpha(double clock_s) {
    // The pulse is presentation only; the clock is reduced to one period first so
    // that a long session keeps the float argument small.
    constexpr double kPulseRate = 9.5, kTwoPi = 6.283185307179586;
    const double phase = std::fmod(kPulseRate * clock_s, kTwoPi);
    // The factor swings between 0.7 and 1.0, so the alpha stays between 15 and 22 after the
    // fraction is dropped.
    return static_cast<int>((0.85f + 0.15f * sin_f(static_cast<float>(phase))) * kGlowHeight);
}

// The rising phase does not hide the glow. A severed head does, as does a lineage whose flame
// outlives the skull.
bool skull_fire_glow_shown(bool first_person, bool blazing, uint8_t phase, uint8_t lineage, bool head_severed) {
    return first_person && blazing && phase != kDeathPhaseShattered && phase != kDeathPhaseDowned &&
           phase != kDeathPhaseReassembling && !lineage_traits(lineage).flame_outlives_skull && !head_severed;
}

void draw_skull_fire_glow(const HudFrame& f) {
    if (f.bg == nullptr) return;
    const int a = skull_fire_glow_alpha(f.clock_s);
    const ImU32 top = IM_COL32(255, 136, 36, a), clear = IM_COL32(255, 136, 36, 0);
    // The upper corners carry the pulsing alpha and the lower ones none, so the glow fades out
    // over its height.
    f.bg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(f.width, kGlowHeight), top, top, clear, clear);
}

}  // namespace tw::hud
