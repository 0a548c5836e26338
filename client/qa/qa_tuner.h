// The developer and physics tuner (Shift+F3): for sandbox play and tests it
// switches the arena and ruleset, spawns and clears bots, resets the arena,
// grants a starter familiar, switches the lineage and edits the combat
// tuning the server applies to the region, plus a local fire and regrowth
// preview. The window edits the fields it is handed and returns what to send;
// the server decides whether to apply it.
#pragma once

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/records.h"
#include "client/world/studio_preview_levels.h"

#include <cstdint>
#include <vector>

namespace tw {

struct ClientApp;

namespace qa {

inline constexpr const char* kTunerTitle = "TarnWick Developer & Physics Tuner [Shift+F3]";
inline constexpr float kTunerFootworkBanner_s = 2.4f;
inline constexpr float kCadenceSmoothBelow_fps = 0.5f;  // slower reads "Smooth (Off)"
inline constexpr uint8_t kLineageEquipAction = 20;      // the equip action that sets the lineage

struct TunerFields {
    ReraTuning* tuning = nullptr;
    const AnatomyProfile* anatomy = nullptr;
    bool* bots_aggressive = nullptr;
    int32_t* selected_arena = nullptr;
    int32_t* player_lineage = nullptr;
    bool has_local_combatant = false;
    uint8_t local_lineage = 0;
    bool* biomech_footwork = nullptr;
    float* footwork_banner_time = nullptr;
    StudioPreviewLevels* preview = nullptr;  // the fire and regrowth preview; it stays on the client
};

struct TunerRequests {
    std::vector<AdminTuningMsg> admin;  // in the order pressed; an apply-tuning last when anything changed
    bool lineage = false;
    uint8_t lineage_value = 0;
};

// The arena combo is hidden in a crypt cell or a dungeon (arena bytes 3-8).
bool tuner_arena_combo_shown(uint8_t arena);
// The combo's entry: the arena byte capped at 2.
int tuner_arena_entry(uint8_t arena);
// The lineage combo's entry: the warrior's when there is one, else 1 for a
// chosen lineage of 1 and up, else 0.
int tuner_lineage_entry(bool has_local_combatant, uint8_t local_lineage, int32_t player_lineage);
// The cadence slider's text: "Smooth (Off)" below 0.5, else "%.0f fps".
const char* tuner_cadence_format(float cadence_fps);
// An admin message of the tuner: the command, the edited tuning and body
// profile, the bots flag; the trailing byte 1 (0 for the familiar grant).
AdminTuningMsg tuner_admin(AdminCommand command, const ReraTuning& tuning, const AnatomyProfile& anatomy,
                           bool bots_aggressive);

void draw_tuner(const TunerFields& f, float display_w, float display_h, bool& open, TunerRequests& out);

// The HUD's host: draws the tuner while open with the tome closed, and sends
// what it asks through the session.
void draw_tuner_for_app(ClientApp& a, float display_w, float display_h);

}  // namespace qa
}  // namespace tw
