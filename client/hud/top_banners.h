#pragma once
// The banners of the HUD's header and of play: at the top centre the raid
// boss bar or the outlaw banner, the result banner after a crypt or dungeon
// outcome, the tutorial hint or the tracked quest's objective, and the
// naumachia scoreboard near the colosseum; low on the screen the weapon tip
// that fades out and the line of carried building materials. All on BG.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "client/hud/hud_frame.h"
#include "client/input/keymap.h"

namespace tw::hud {

// A raid boss as the snapshot carries it.
enum class BossKind : uint8_t { Talos = 5, BoneHydra = 6, LichEmperor = 7 };
inline constexpr uint8_t kMoveStateShattered = 11;
struct BossRecord {
    uint8_t creature_kind = 0;  // BossKind, or anything else for a non-boss
    uint8_t movement_state = 0;
    float health = 0.0f;
    uint8_t kneeling = 0;       // Talos: 1 while kneeling
    uint8_t heads_alive = 0;    // Bone Hydra
};
inline constexpr size_t kBossTextBytes = 160;
// The first boss in snapshot order that is not shattered; nullptr when none.
const BossRecord* first_living_boss(std::span<const BossRecord> combatants);
std::string boss_bar_text(const BossRecord& boss);

inline constexpr size_t kOutlawTextMax = 119;
std::string outlaw_banner_text(uint32_t bounty_gold);

// The first sparring lesson's hints, steps 1-4; nullptr for any other step.
inline constexpr uint8_t kLastHintStep = 4;
const char* tutorial_hint_line(uint8_t step);

// The naumachia match record: phase 0 none, 1 live, 2 red won, 3 blue won.
enum class MatchPhase : uint8_t { None = 0, Live = 1, RedWon = 2, BlueWon = 3 };
enum NaumachiaTeam : uint8_t { kTeamNone = 0, kTeamRed = 1, kTeamBlue = 2 };
inline constexpr size_t kScoreboardTextMax = 159;
// Shown inside the colosseum ellipse (centre (68, 24), half axes 48 and
// 36.2, edge included), on a team, or while a match has a phase.
bool naumachia_shown(float x, float z, uint8_t team, uint8_t phase);
std::string naumachia_text(uint8_t phase, uint8_t red_score, uint8_t blue_score, uint8_t team);

// What the header reads. `frame.arena` is the HUD arena.
struct HeaderInputs {
    bool welcomed = false;
    bool has_snapshot = false;
    const input::Keymap* keymap = nullptr;
    // The local warrior.
    uint8_t outlaw = 0;
    uint32_t bounty_gold = 0;
    uint8_t hint_step = 0;
    uint8_t naumachia_team = 0;
    float world_x = 0.0f, world_z = 0.0f;  // carried through its ship when aboard one
    // The snapshot.
    std::span<const BossRecord> combatants;
    uint32_t tracked_quest_id = 0;
    uint8_t tracked_step = 0, tracked_status = 0;
    uint8_t match_phase = 0, red_score = 0, blue_score = 0;
    // The pinned-quest tracker is in use (a quest sync with a pinned id).
    bool tracker_in_use = false;
    // The result banner.
    float result_seconds = 0.0f;
    std::string_view result_title;
    float result_r = 1.0f, result_g = 1.0f, result_b = 1.0f;  // 0-1
    uint8_t result_icon = 0;
    // The item icon atlas the banner's picture comes from; null while it is not ready.
    ImTextureID icon_atlas = nullptr;
};
// The header rows in order: boss bar or outlaw banner, result banner,
// tutorial hint or quest header, naumachia scoreboard.
void draw_top_banners(const HudFrame& f, const HeaderInputs& in);

// The weapon tip: not with the touch HUD, nor with a bow, sling or the
// grappling hook in hand (their ammunition lines take its place).
inline constexpr float kWeaponTipFade_s = 0.6f;
struct WeaponTipInputs {
    bool touch_preview = false;
    float seconds = 0.0f;
    std::string_view text;
    bool ranged_or_hook_in_hand = false;
};
void draw_weapon_tip(const HudFrame& f, const WeaponTipInputs& in);

// The carried-materials line; empty when nothing is carried.
std::string carried_materials_text(uint16_t timber, uint8_t cut_stone, uint8_t iron);
void draw_carried_materials(const HudFrame& f, uint16_t timber, uint8_t cut_stone, uint8_t iron,
                            const input::Keymap& keymap);

// The banner that confirms the biomechanical footwork switch, while its time
// lasts: the time falls by the frame's duration (never below 0) and the
// banner is drawn on that frame, so a last sliver still shows once.
inline constexpr float kFootworkBannerTop = 54.0f;
const char* footwork_banner_text(bool footwork_on);
void draw_footwork_banner(const HudFrame& f, float& seconds_left, float frame_dt, bool footwork_on);

}  // namespace tw::hud
