#pragma once
// The death and respawn panel: while the own warrior lies downed or is being
// reassembled, a panel at the bottom centre names the state with a countdown,
// says how the warrior can come back (rise at the graveyard, wait for a
// crewmate, a companion gathering the bones) and shows a progress bar. In
// the first-person view the top edge of the screen glows while the
// warrior's own skull burns.
#include <cstdint>
#include <span>
#include <string>

#include "client/hud/hud_frame.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/ids.h"

namespace tw::hud {

inline constexpr uint8_t kDeathPhaseShattered = 11, kDeathPhaseRising = 12, kDeathPhaseDowned = 20,
                         kDeathPhaseReassembling = 21;
// The companion revive byte: a companion gathers the bones, or a crewmate
// reassembles the warrior on the spot.
inline constexpr uint8_t kReviveByCompanion = 1, kReviveByCrewmate = 2;
// A combatant whose status flags carry this bit never counts as help.
inline constexpr uint8_t kNeverHelpFlag = 0x80;

// The own warrior as the panel reads it.
struct DeathPanelState {
    uint8_t phase = 0;
    float state_time_s = 0.0f, state_duration_s = 0.0f;
    uint8_t reassembly_u8 = 0;     // 0-255
    uint8_t companion_revive = 0;  // 0 none, 1 companion, 2 crewmate
    uint8_t lineage = 0;           // 0 Skeleton, 1 Human; any other reads 0
    bool outlaw = false;
    uint32_t crew_id = 0;
};

// Another combatant of the snapshot that might help.
struct HelpCandidate {
    uint8_t phase = 0;
    uint8_t status_flags = 0;
    bool outlaw = false;
    uint32_t crew_id = 0;
};

bool death_panel_shown(uint8_t phase);
// Whether help is near by the arena's rule; always false without a snapshot
// (pass no candidates).
bool death_help_near(ArenaId arena, const DeathPanelState& self, bool self_in_dueling_ring,
                     std::span<const HelpCandidate> others);

// What the panel shows.
struct DeathPanelView {
    std::string title;      // the lineage's downed title and the time left, at most 95 bytes
    const char* help_line;  // drawn as it stands
    const char* prompt;     // rewritten through the key map before drawing
    float bar_fraction = 0.0f;
};
inline constexpr float kDownedBarSpan_s = 18.0f;
DeathPanelView death_panel_view(const DeathPanelState& s, bool help_near);

// The panel at the bottom centre, on the frame's BG; `prompt_shown` is the prompt after the glyph rewrite.
void draw_death_panel(const HudFrame& f, const DeathPanelView& v, const std::string& prompt_shown);

// The skull-fire glow's alpha at the HUD clock (seconds), whether it is
// drawn, and the glow itself at the frame's clock.
int skull_fire_glow_alpha(double clock_s);
bool skull_fire_glow_shown(bool first_person, bool blazing_skull, uint8_t phase, uint8_t lineage, bool head_severed);
void draw_skull_fire_glow(const HudFrame& f);

}  // namespace tw::hud
