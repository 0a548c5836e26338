#pragma once
// What the HUD draws over the world besides the command view: name tags,
// speech bubbles over the speakers' heads (chat lines and combat barks) with
// their item links, the typing marker and the voice marker, the radial sound arcs around the screen centre, and the
// pulsing red screen edge of the damage flash.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/audio/spatial_audio.h"
#include "client/hud/hud_frame.h"
#include "client/hud/name_tags.h"
#include "client/hud/chat_item_links.h"
#include "client/presentation/combat_presentation.h"
#include "shared/base/math.h"
#include "shared/protocol/records.h"

namespace tw {

struct CameraMatrices;
struct ChatLog;
struct ClientSession;
struct ItemIconGpuAtlas;

namespace hud {

// A radial sound arc: where the sound came from, how strong, how long left.
struct SoundArc {
    Vec3 source{};
    float strength = 0.0f;
    float seconds = 0.0f;
    float duration = 0.0f;
    uint8_t r = 0, g = 0, b = 0;
};
inline constexpr size_t kSoundArcCap = 16;
inline constexpr float kSoundArcLife_s = 0.65f;
inline constexpr float kSoundArcMinStrength = 0.15f;
inline constexpr float kSoundArcRange_m = 14.5f;  // farther sounds show no arc

// Who sees the arcs: the player's radial-sound setting, the arena (the
// personal crypt in pocket mode) and the player's predicted warrior (none:
// no arcs).
struct SoundArcFilter {
    RadialSoundMode mode = RadialSoundMode::ByArea;
    ArenaId arena = ArenaId::TempleCourtyard;
    const CombatantState* listener = nullptr;
};

// A sound `distance` m away at `position`, from `source` (none when not a
// combatant): adds an arc when it is within 14.5 m, there is a listener and
// is_radial_sound_enabled_for_source allows the source; the strength held to
// 0.15-1, 0.65 s to live, the oldest dropped past 16. False when none is added.
bool push_radial_sound_blip(std::vector<SoundArc>& arcs, const SoundArcFilter& filter, const Vec3& position,
                            float distance, float strength, const CombatantState* source, uint32_t colour);

// Ages the arcs by dt and drops the ones that ran out, then takes the frame's
// blips in through push_radial_sound_blip (each blip's source looked up among
// `combatants` by its id) and empties the blip list.
void step_sound_arcs(std::vector<SoundArc>& arcs, std::vector<RadialBlip>& blips, const SoundArcFilter& filter,
                     const std::vector<CombatantState>& combatants, float dt);

// One arc's drawing: the screen angle of its centre (0 along +x, clockwise),
// its half width and its core alpha; false when the sound is on the listener.
struct ArcLook {
    float angle = 0.0f;
    float half_width = 0.0f;
    int alpha = 0;
};
bool sound_arc_look(const SoundArc& arc, const Vec3& listener, float listener_yaw, ArcLook& out);
float sound_arc_ring_radius(float width, float height);

// The damage flash's edge alpha (0-255) at a level and time:
// clamp(level / 0.85, 0, 1) x (0.62 + 0.38 |sin 14t|); 0 when off.
int damage_edge_alpha(float level, double time_s);

// A bubble's fade, its box's left edge kept inside the screen, and the
// tail's tip kept inside the box.
float bubble_fade(float seconds_left);
float bubble_left(float head_x, float box_width, float screen_width);
float bubble_tail_x(float head_x, float box_left, float box_width);

// A link run's rectangle at (px, py) holds the pointer (edges included).
bool link_run_hit(const BubbleRun& r, float px, float py, float mx, float my);

// What the marks over the world read and write of the application: the
// session's snapshot and prediction, the chat log's bubbles and mutes, the
// combat barks and flash, the camera, the frame's ranking of hostile bots
// and its sound arcs, the item tooltip and the inventory tab's selection it
// inspects; the shell opens the tome.
struct WorldMarksRefs {
    const ClientSession& session;
    const ChatLog& chat_log;
    const CombatPresentation& combat;
    const CameraMatrices& matrices;
    const ItemIconGpuAtlas& icon_atlas;
    std::vector<BotTagRank>& bot_tag_ranks;
    const std::vector<SoundArc>& sound_arcs;
    bool& item_tooltip_open;
    uint16_t& item_tooltip_def_id;
    uint16_t& item_tooltip_seed;
    InventoryItem& selected_item;
    uint8_t& selected_unbanked;
    uint8_t& selection_valid;
    bool mouse_locked = false;
    bool third_person = true;
    bool speech_bubbles = true;
    uint8_t radial_sound = 1;
    double client_clock = 0.0;
    std::function<void(int tab)> open_command_tome;
    HudPanelBoxes* panels = nullptr;  // the fixed panels a name tag keeps off, and the tags placed so far
};

// Over the heads: name tags with health bars and the voice marker, speech
// bubbles (with their item links) and the typing marker.
void draw_speech_bubbles(const WorldMarksRefs& a, float width, float height);
void draw_sound_arcs(const WorldMarksRefs& a, float width, float height);
// The item a clicked link names: its bracketed name in the item's colour,
// category and weight, detail and roll seed, and a close button (nothing
// while the id is 0). The seed line: "Roll Seed: 0x%04X", empty for seed 0.
std::string item_tooltip_seed_line(uint16_t seed);
// The item a tooltip's id names: only a built-in id (above 0xF000) that
// decodes, as one item carrying that id; false leaves `out` untouched.
inline constexpr uint16_t kTooltipCatalogueIdMax = 0xF000;
inline constexpr float kTooltipIcon_px = 48.0f, kTooltipButtonsX = 252.0f;
inline constexpr int kTooltipInspectTab = 1;  // the tome's inventory tab
bool tooltip_item_of(uint16_t def_id, InventoryItem& out);
// "Inspect 3D": the decoded item becomes the inventory tab's selection, the
// tooltip closes and the tome opens on the inventory; nothing for an id
// that does not decode (false).
bool inspect_tooltip_item(const WorldMarksRefs& a);
void draw_item_tooltip(const WorldMarksRefs& a, float height);
void draw_damage_edge(const WorldMarksRefs& a, float width, float height);

}  // namespace hud
}  // namespace tw
