// The header and play banners (see top_banners.h).
#include "client/hud/top_banners.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/hud/tile_painter.h"
#include "client/input/hud_glyphs.h"
#include "shared/protocol/quest_messages.h"
#include "shared/quests/quest_catalog.h"

namespace tw::hud {
namespace {

constexpr float kHeaderTopY = 18.0f, kHeaderTopHeight = 28.0f;
// The title keeps a right margin of 15 pixels either way: without an icon it starts at 13 in a box
// 28 wider than the text, with one at 45 (13 + 24 + 8) in a box 60 wider.
constexpr float kResultTop = 50.0f, kResultHeight = 30.0f, kResultPad = 28.0f, kResultIconSpace = 32.0f;
constexpr float kResultIconInset = 13.0f, kResultIconTop = 53.0f, kResultIconSide = 24.0f, kResultTitleAfterIcon = 45.0f;
constexpr float kResultRounding = 5.0f, kResultLine = 1.4f;
constexpr float kHintY = 52.0f, kHintHeight = 28.0f;
constexpr float kQuestHeaderY = 84.0f, kQuestHeaderHeight = 26.0f;
constexpr float kScoreboardY = 20.0f, kScoreboardHeight = 26.0f;
// Centre and half-axes of the arena's ellipse in world units; it spans x from 20 to 116 and z from
// -12.2 to 60.2.
constexpr float kArenaCentreX = 68.0f, kArenaCentreZ = 24.0f, kArenaHalfX = 48.0f, kArenaHalfZ = 36.2f;
constexpr float kTipFromBottom = 110.0f, kTipHeight = 24.0f;
constexpr float kMaterialsFromBottom = 176.0f, kMaterialsHeight = 24.0f;

// Entry 0 belongs to step 1. The array takes its size from kLastHintStep, so raising that without
// adding a line leaves a null entry, which draws no hint.
constexpr const char* kHintLines[kLastHintStep] = {
    "FIRST-RISE SPAR - Hold [RMB] to Parry the Ferryman's strike",
    "PARRIED - Strike back NOW with [LMB] to Riposte!",
    "Guard raised - Press [F] Kick to shatter guard!",
    "[E] Account Shrine   |   [I] Inventory   |   [H] Sack-Hearth",
};

void draw_result_banner(const HudFrame& f, const HeaderInputs& in) {
    // Written as a negated comparison so that a NaN time also hides the banner.
    if (!(in.result_seconds > 0.0f) || in.result_title.empty()) return;
    const std::string title(in.result_title);
    const ImVec2 ts = ImGui::CalcTextSize(title.c_str());
    const bool icon = in.icon_atlas != nullptr;
    const float w = ts.x + kResultPad + (icon ? kResultIconSpace : 0.0f);
    const float x = f.width / 2.0f - w / 2.0f;
    const ImU32 colour =
        IM_COL32(hud_alpha(255.0f, in.result_r), hud_alpha(255.0f, in.result_g), hud_alpha(255.0f, in.result_b), 255);
    const ImVec2 a(x, kResultTop), b(x + w, kResultTop + kResultHeight);
    f.bg->AddRectFilled(a, b, IM_COL32(12, 15, 20, 232), kResultRounding);
    f.bg->AddRect(a, b, colour, kResultRounding, 0, kResultLine);
    if (icon) {
        inv::draw_3d_icon_tile_quad(f.bg, in.icon_atlas, in.result_icon, ImVec2(x + kResultIconInset, kResultIconTop),
                                    ImVec2(x + kResultIconInset + kResultIconSide, kResultIconTop + kResultIconSide),
                                    IM_COL32_WHITE);
    }
    f.bg->AddText(ImVec2(x + (icon ? kResultTitleAfterIcon : kResultIconInset), kResultTop + (kResultHeight - ts.y) / 2.0f),
                  colour, title.c_str());
}

void draw_hint_or_quest_header(const HudFrame& f, const HeaderInputs& in) {
    // Stands in when the caller has no keymap, so the glyph rewriting below has one to read; it is
    // built once, on the first call.
    static const input::Keymap kDefaultKeys;
    const input::Keymap& keys = in.keymap != nullptr ? *in.keymap : kDefaultKeys;
    if (const char* hint = tutorial_hint_line(in.hint_step); hint != nullptr) {
        const std::string line = input::apply_dynamic_hud_glyphs(hint, keys);
        draw_centered_banner(f, kHintY, line.c_str(), IM_COL32(12, 15, 20, 228), IM_COL32(84, 235, 160, 235),
                             IM_COL32(220, 227, 236, 255), kHintHeight);
        // A tutorial hint suppresses the quest header, even when a quest is tracked.
        return;
    }
    // The header gives way when the tracker is in use, and a quest id of 0 means none is tracked.
    if (!in.has_snapshot || in.tracker_in_use || in.tracked_quest_id == 0 ||
        in.tracked_status == kGoalStatusCompleted)
        return;
    const char* text = quest_step_short_description(in.tracked_quest_id, in.tracked_step, in.tracked_status);
    if (text == nullptr || text[0] == '\0') return;
    const std::string line = input::apply_dynamic_hud_glyphs(std::string("QUEST: ") + text, keys);
    draw_centered_banner(f, kQuestHeaderY, line.c_str(), IM_COL32(14, 17, 22, 212), IM_COL32(198, 156, 62, 220),
                         IM_COL32(236, 224, 192, 248), kQuestHeaderHeight);
}

}  // namespace

// Returns the first match in the span's order, not the nearest or strongest, and null when each
// boss is shattered or absent. The pointer refers into the caller's records, so it must not
// outlive them.
const BossRecord* first_living_boss(std::span<const BossRecord> combatants) {
    for (const BossRecord& c : combatants) {
        const bool boss = c.creature_kind == static_cast<uint8_t>(BossKind::Talos) ||
                          c.creature_kind == static_cast<uint8_t>(BossKind::BoneHydra) ||
                          c.creature_kind == static_cast<uint8_t>(BossKind::LichEmperor);
        if (boss && c.movement_state != kMoveStateShattered) return &c;
    }
    return nullptr;
}

// Health that is NaN or infinite reads as 0, and %.0f rounds, so 1249.6 shows as 1250 and 0.4 as
// 0. The hydra shows its living heads instead of health. The buffer starts as an empty string
// because a kind outside the three cases writes nothing, and that empty text is then the result.
std::string boss_bar_text(const BossRecord& b) {
    char text[kBossTextBytes];
    text[0] = '\0';
    const double hp = std::isfinite(b.health) ? static_cast<double>(b.health) : 0.0;
    switch (static_cast<BossKind>(b.creature_kind)) {
        case BossKind::Talos:
            std::snprintf(text, sizeof text, "TALOS, BRONZE COLOSSUS   |   HP %.0f   |   %s", hp,
                          b.kneeling == 1 ? "KNEELING WEAKSPOT!" : "Strike Ankle Ichor Plug");
            break;
        case BossKind::BoneHydra:
            std::snprintf(text, sizeof text, "BONE HYDRA   |   %u/7 Heads Alive", static_cast<unsigned>(b.heads_alive));
            break;
        case BossKind::LichEmperor:
            std::snprintf(text, sizeof text, "THE LICH-EMPEROR   |   HP %.0f", hp);
            break;
    }
    return text;
}

std::string outlaw_banner_text(uint32_t bounty_gold) {
    char text[kOutlawTextMax + 1];
    std::snprintf(text, sizeof text, "CRIMSON OUTLAW (%u Gold Bounty) - Safe Harbors Barred", bounty_gold);
    return text;
}

// Steps count from 1; step 0 and steps past the last give null, which the caller takes as no hint.
const char* tutorial_hint_line(uint8_t step) {
    return step >= 1 && step <= kLastHintStep ? kHintLines[step - 1] : nullptr;
}

// Offsets are divided by the half-axes, so the edge of the ellipse is exactly 1 and counts as
// inside. At x 92, z 24 the sum is 0.25, inside; at x 116, z 42.1 it is 1.25, outside. A player on
// a team, or any match phase other than None, keeps the scoreboard up at every distance.
bool naumachia_shown(float x, float z, uint8_t team, uint8_t phase) {
    const float dx = (x - kArenaCentreX) / kArenaHalfX, dz = (z - kArenaCentreZ) / kArenaHalfZ;
    return dx * dx + dz * dz <= 1.0f || team != kTeamNone || phase != static_cast<uint8_t>(MatchPhase::None);
}

// Any phase other than live or won falls back to the plain arena title. A live match at 2 to 1
// seen by a red player reads NAUMACHIA LIVE   RED 2  -  1 BLUE | YOU: RED.
std::string naumachia_text(uint8_t phase, uint8_t red_score, uint8_t blue_score, uint8_t team) {
    const char* title = phase == static_cast<uint8_t>(MatchPhase::Live)      ? "NAUMACHIA LIVE"
                        : phase == static_cast<uint8_t>(MatchPhase::RedWon)  ? "RED VICTORY!"
                        : phase == static_cast<uint8_t>(MatchPhase::BlueWon) ? "BLUE VICTORY!"
                                                                              : "NAUMACHIA ARENA";
    const char* suffix = team == kTeamRed ? " | YOU: RED" : team == kTeamBlue ? " | YOU: BLUE" : "";
    char text[kScoreboardTextMax + 1];
    std::snprintf(text, sizeof text, "%s   RED %u  -  %u BLUE%s", title, static_cast<unsigned>(red_score),
                  static_cast<unsigned>(blue_score), suffix);
    return text;
}

void draw_top_banners(const HudFrame& f, const HeaderInputs& in) {
    if (f.bg == nullptr) return;
    // 1-2. Boss bar in the raid sanctum, else the outlaw banner.
    if (in.welcomed && f.arena == ArenaId::RaidSanctum && in.has_snapshot) {
        // With no living boss the place stays empty: the outlaw banner hangs on the outer
        // condition, so it does not appear here even for an outlaw.
        if (const BossRecord* boss = first_living_boss(in.combatants); boss != nullptr) {
            draw_centered_banner(f, kHeaderTopY, boss_bar_text(*boss).c_str(), IM_COL32(12, 15, 20, 225),
                                 IM_COL32(201, 64, 56, 235), IM_COL32(220, 227, 236, 255), kHeaderTopHeight);
        }
    } else if (in.outlaw != 0) {
        draw_centered_banner(f, kHeaderTopY, outlaw_banner_text(in.bounty_gold).c_str(), IM_COL32(22, 12, 14, 228),
                             IM_COL32(201, 64, 56, 240), IM_COL32(252, 196, 190, 255), kHeaderTopHeight);
    }
    // 3. The result banner.
    draw_result_banner(f, in);
    // 4. Tutorial hint or quest header.
    draw_hint_or_quest_header(f, in);
    // 5. The naumachia scoreboard in the graveyard hub.
    if (f.arena == ArenaId::GraveyardHub && in.has_snapshot &&
        naumachia_shown(in.world_x, in.world_z, in.naumachia_team, in.match_phase)) {
        // The winner's colour frames the board after a victory; before that, and in any other
        // phase, the border is gold.
        const ImU32 border = in.match_phase == static_cast<uint8_t>(MatchPhase::RedWon)    ? IM_COL32(225, 45, 57, 245)
                             : in.match_phase == static_cast<uint8_t>(MatchPhase::BlueWon) ? IM_COL32(58, 152, 238, 245)
                                                                                         : IM_COL32(228, 178, 64, 240);
        draw_centered_banner(f, kScoreboardY,
                             naumachia_text(in.match_phase, in.red_score, in.blue_score, in.naumachia_team).c_str(),
                             IM_COL32(12, 15, 20, 230), border, IM_COL32(246, 242, 230, 255), kScoreboardHeight);
    }
}

void draw_weapon_tip(const HudFrame& f, const WeaponTipInputs& in) {
    if (f.bg == nullptr || in.touch_preview || !(in.seconds > 0.0f) || in.text.empty() || in.ranged_or_hook_in_hand)
        return;
    // Full strength until kWeaponTipFade_s remains, then a linear fade: at half that time a is
    // 0.5. Fill, border and text each scale their own peak alpha by it, so they vanish together.
    const float a = std::clamp(in.seconds / kWeaponTipFade_s, 0.0f, 1.0f);
    const std::string text(in.text);  // drawn as stored, no key rewriting
    draw_centered_banner(f, f.height - kTipFromBottom, text.c_str(), IM_COL32(12, 15, 20, hud_alpha(215.0f, a)),
                         IM_COL32(74, 85, 101, hud_alpha(220.0f, a)), IM_COL32(220, 227, 236, hud_alpha(250.0f, a)),
                         kTipHeight);
}

const char* footwork_banner_text(bool footwork_on) {
    return footwork_on ? "BIOMECHANICAL + CMU MOCAP MOTION (#185): ON  [F5 to A/B toggle]"
                       : "BIOMECHANICAL + CMU MOCAP MOTION (#185): OFF (Legacy Sine Walk)  [F5 to A/B toggle]";
}

// The caller owns the countdown and this call advances it, so it should run once per frame. Time
// is taken off before the foreground list is checked, so the banner expires even when it cannot be
// drawn. A negative or non-finite frame time counts as zero. With 0.01 s left and a 0.016 s frame
// the timer lands on 0, and the banner is still drawn that last time.
void draw_footwork_banner(const HudFrame& f, float& seconds_left, float frame_dt, bool footwork_on) {
    if (!(seconds_left > 0.0f)) {
        seconds_left = 0.0f;
        return;
    }
    seconds_left = std::max(seconds_left - (std::isfinite(frame_dt) ? std::max(frame_dt, 0.0f) : 0.0f), 0.0f);
    if (f.fg == nullptr) return;
    const char* text = footwork_banner_text(footwork_on);
    const ImVec2 size = ImGui::CalcTextSize(text);
    // The box is the text plus 14 pixels on each side: 300 pixels of text on a 1280-pixel screen
    // span 476 to 804.
    const ImVec2 lo(f.width * 0.5f - size.x * 0.5f - 14.0f, kFootworkBannerTop);
    const ImVec2 hi(f.width * 0.5f + size.x * 0.5f + 14.0f, kFootworkBannerTop + size.y + 12.0f);
    f.fg->AddRectFilled(lo, hi, IM_COL32(10, 10, 14, 238), 6.0f);
    f.fg->AddRect(lo, hi, IM_COL32(225, 45, 57, 230), 6.0f, 0, 1.0f);
    f.fg->AddText(ImVec2(lo.x + 14.0f, lo.y + 6.0f), IM_COL32(242, 242, 245, 255), text);
}

// An empty string means nothing is carried, and draw_carried_materials relies on it to draw
// nothing. Materials at zero are skipped, so 12 timber and 3 iron list only those two. to_string
// matters for the uint8_t counts, because appending one directly would add a character rather than
// digits.
std::string carried_materials_text(uint16_t timber, uint8_t cut_stone, uint8_t iron) {
    if (timber == 0 && cut_stone == 0 && iron == 0) return std::string();
    std::string t = "Carrying:";
    if (timber != 0) t += "  Timber x" + std::to_string(timber);
    if (cut_stone != 0) t += "  Cut Stone x" + std::to_string(cut_stone);
    if (iron != 0) t += "  Iron x" + std::to_string(iron);
    t += "   -   [E] Turn in at Quartermaster / Keep / Storehouse for Gold, or [E] at Building to Construct/Repair";
    return t;
}

void draw_carried_materials(const HudFrame& f, uint16_t timber, uint8_t cut_stone, uint8_t iron,
                            const input::Keymap& keymap) {
    const std::string text = carried_materials_text(timber, cut_stone, iron);
    if (f.bg == nullptr || text.empty()) return;
    // Keys are rewritten only once there is something to draw, and before the banner is laid out,
    // so it is handed the final wording.
    const std::string line = input::apply_dynamic_hud_glyphs(text, keymap);
    // Placed 66 pixels higher than the weapon tip with the same 24-pixel height, so both can be on
    // screen together.
    draw_centered_banner(f, f.height - kMaterialsFromBottom, line.c_str(), IM_COL32(14, 18, 22, 228),
                         IM_COL32(236, 192, 74, 235), IM_COL32(252, 242, 204, 255), kMaterialsHeight);
}

}  // namespace tw::hud
