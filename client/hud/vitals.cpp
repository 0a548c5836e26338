// The vitals column (see vitals.h).
#include "client/hud/vitals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/hud/action_bar.h"
#include "shared/protocol/combat_kinds.h"

namespace tw::hud {
namespace {

namespace cp = combat_phase;

// Indexed directly by movement state, so the order must follow the phase numbers. Raising
// kCombatPhaseCount without adding a string would leave a null entry that phase_label hands on.
constexpr const char* kPhaseLabels[kCombatPhaseCount] = {
    "READY",
    "WINDUP (Q: Feint | RMB: CFTP)",
    "RELEASE (Drag / Accel!)",
    "RECOVERY (Click to Combo!)",
    "PARRY ACTIVE",
    "PARRY WHIFF",
    "SHIELD GUARD",
    "KICK",
    "KICK",
    "FLINCHED",
    "PARRY STUNNED",
    "SHATTERED (Respawning...)",
    "RISING FROM THE GRAVE",
    "CHANNELING AETHER",
    "RIB-WIRING (DON'T FLINCH!)",
    "RE-EQUIPPING (INTERRUPTIBLE)",
    "BLADE CLASH! (CLASH-COMBO)",
    "CLIMBING INTO WORMHOLE SACK... (DON'T FLINCH!)",
    "BURSTING FROM EXIT CHEST!",
    "OILING BLAZING SKULL... (1.1s)",
    "DOWNED (Fallen Skull)",
    "REASSEMBLING...",
    "NAKED SACK-SHIFT... ([Q]/[SPACE] CANCEL)",
    "COMMANDING WAR-ROOM TABLE (0 GUARD!)",
};

// Four names, one for each value the two-bit club kind can take, so the masked index cannot leave
// the array.
constexpr const char* kClubNames[4] = {"Severed Femur Club", "Severed Humerus Club", "Severed Tibia Club",
                                       "Severed Skull Bludgeon"};
// The low three bits of the club byte hold the hits and the next two the kind. For example 0x0A
// gives 2 hits and kind 1, shown as "Severed Humerus Club (2/3 HITS)".
constexpr uint8_t kClubHitsMask = 0x07, kClubKindShift = 3, kClubKindMask = 0x03;
constexpr size_t kClubLineBytes = 64;

// The reticle's colour of movement states 1-10; other states read the last entry.
constexpr ImU32 kPhaseColours[] = {
    IM_COL32(220, 227, 236, 205),  // 0 and past 10
    IM_COL32(236, 188, 78, 245),   IM_COL32(201, 64, 56, 255),   IM_COL32(124, 134, 148, 175),
    IM_COL32(84, 235, 160, 245),   IM_COL32(220, 227, 236, 205), IM_COL32(84, 235, 160, 245),
    IM_COL32(220, 227, 236, 205),  IM_COL32(220, 227, 236, 205), IM_COL32(124, 134, 148, 175),
    IM_COL32(124, 134, 148, 175),
};
constexpr uint8_t kLastColouredPhase = 10;

// The leap fraction is (charge - 12) / 243, so 255 fills the bar. Charges 13 and 14 give about
// 0.004 and 0.008, below the shown minimum, so the bar first appears at 15.
constexpr uint8_t kLeapChargeMin = 13, kLeapChargeOffset = 12, kJumpCoilMin = 9;
constexpr float kLeapChargeSpan = 243.0f, kLeapShownMin = 0.01f;
constexpr float kMinDivisor_s = 0.05f;
// Breath turns red below a quarter of its byte range: 63 / 255 is about 0.247 and red, 64 / 255
// about 0.251 and blue.
constexpr float kWardFull = 50.0f, kWardShownMin = 0.1f, kStaminaFull = 100.0f, kBreathLow = 0.25f;
constexpr float kEdgeMargin_px = 16.0f;

constexpr ImU32 kGreen = IM_COL32(84, 235, 160, 245);
constexpr ImU32 kAmber = IM_COL32(220, 178, 84, 245);
constexpr ImU32 kChargeFill = IM_COL32(246, 198, 92, 245);
constexpr ImU32 kChargeLabel = IM_COL32(246, 214, 132, 250);
constexpr ImU32 kBarFrame = IM_COL32(12, 15, 20, 228);
constexpr ImU32 kTimedLabel = IM_COL32(220, 227, 236, 245);
constexpr ImU32 kBreathBack = IM_COL32(10, 14, 22, 225);
constexpr ImU32 kBreathLowFill = IM_COL32(225, 45, 57, 250), kBreathFill = IM_COL32(72, 206, 248, 245);
constexpr ImU32 kHealthFrame = IM_COL32(12, 15, 20, 225), kHealthOutline = IM_COL32(74, 85, 101, 210),
                kHealthFill = IM_COL32(201, 64, 56, 245);
constexpr ImU32 kWardFill = IM_COL32(84, 235, 160, 245);
constexpr ImU32 kStaminaFrame = IM_COL32(12, 15, 20, 225), kStaminaOutline = IM_COL32(74, 85, 101, 195),
                kStaminaFill = IM_COL32(214, 174, 78, 240);
constexpr ImU32 kHintBox = IM_COL32(14, 17, 24, 220), kHintText = IM_COL32(250, 206, 118, 255);

// The states shown as a progress bar instead of a plain label. combat_state_line reads phase time
// and duration only for these.
bool timed_phase(uint8_t p) {
    return p == cp::kChannellingAether || p == cp::kRibWiring || p == cp::kReequipping ||
           p == cp::kEnteringWormholeSack || p == cp::kBurstingFromExitChest || p == cp::kOilingBlazingSkull ||
           p == cp::kSackShift;
}

// Clamping alone would let NaN through to the draw coordinates, so every non-finite value becomes
// an empty bar.
float fraction(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The text handed in can be a local buffer or the c_str() of a temporary, so StateLine has to hold
// its own copy of it.
StateLine label(const char* text, ImU32 col) { return StateLine{text, col, false, 0.0f, 0}; }
StateLine bar(const char* text, ImU32 col, float f, ImU32 bar_col) { return StateLine{text, col, true, fraction(f), bar_col}; }

}  // namespace

// An unknown state yields an empty string rather than reading past the table, and draw_vitals then
// draws no text.
const char* phase_label(uint8_t phase) { return phase < kCombatPhaseCount ? kPhaseLabels[phase] : ""; }

// Fits the column between x0 and the right margin, within the minimum and maximum width. A column
// shorter than the action bar row is centred on it; a longer one starts at x0. The minimum wins
// over the margin, so on a very narrow screen the column can run past it.
VitalsSpan vitals_span(float width, float x0) {
    VitalsSpan s;
    s.length = std::clamp(width - x0 - kEdgeMargin_px, kVitalsMinWidth_px, kVitalsMaxWidth_px);
    s.left = x0 + std::max((kActionBarRowWidth_px - s.length) / 2.0f, 0.0f);
    s.right = s.left + s.length;
    return s;
}

// Returns the first condition that holds, so the order of the tests is the order of priority. An
// armed riposte, for instance, hides even a running timed phase, and the sheathed reminder shows
// only when nothing else applies.
StateLine combat_state_line(const VitalsInputs& in) {
    if (in.riposte_armed) return label("RIPOSTE ARMED", IM_COL32(84, 235, 160, 255));
    if (in.beard_hooked) return label("GUARD BEARD-HOOKED OPEN!", IM_COL32(252, 132, 72, 255));
    if (in.spear_braced) return label("SPEAR BRACED (1.8x Impale)", IM_COL32(250, 206, 118, 255));
    if (in.half_sword) return label("HALF-SWORD / MORDHAU [R]", IM_COL32(198, 224, 252, 255));
    // With no hits counted the club gives no line, and the tests below decide.
    const unsigned hits = in.club_byte & kClubHitsMask;
    if (in.effective_weapon == kLooseBoneClub && hits != 0) {
        char line[kClubLineBytes];
        std::snprintf(line, sizeof line, "%s (%u/3 HITS)", kClubNames[(in.club_byte >> kClubKindShift) & kClubKindMask],
                      hits);
        return label(line, IM_COL32(240, 226, 186, 255));
    }
    if (timed_phase(in.phase)) {
        // A phase 0.55 s into 1.1 s gives half a bar. The floor on the divisor covers a duration
        // of zero, and bar() clamps any overshoot.
        const float p = in.phase_time_s / std::max(in.phase_duration_s, kMinDivisor_s);
        const bool green = in.phase == cp::kRibWiring || in.phase == cp::kEnteringWormholeSack ||
                           in.phase == cp::kBurstingFromExitChest;
        return bar(phase_label(in.phase), kTimedLabel, p, green ? kGreen : kAmber);
    }
    // States past 10 take colour entry 0 but keep their own label. A state beyond the label table
    // also returns here, with empty text, so none of the lines below is reached.
    if (in.phase != cp::kReady)
        return label(phase_label(in.phase), kPhaseColours[in.phase <= kLastColouredPhase ? in.phase : 0]);
    if (in.parkour_roll) return label("PARKOUR ROLL", IM_COL32(84, 235, 160, 255));
    if (in.momentum_slide) return label("MOMENTUM SLIDE", IM_COL32(250, 206, 118, 255));
    // This branch returns either way, so the jump coil and sheathed lines never show while
    // mounted. A charge too small for the bar falls back to the dismount label.
    if (in.mounted) {
        if (in.steed_leap_armed && in.steed_leap_charge >= kLeapChargeMin) {
            const float f = std::min((in.steed_leap_charge - kLeapChargeOffset) / kLeapChargeSpan, 1.0f);
            if (f > kLeapShownMin) return bar("STEED LEAP PRELOAD (RELEASE TO LEAP)", kChargeLabel, f, kChargeFill);
        }
        return label(("MOUNTED DESTRIER  " + in.interact_key + " Dismount").c_str(), IM_COL32(214, 228, 244, 245));
    }
    // The smallest coil shown, 9, fills about 3.5 percent of the bar; 255 fills it.
    if (in.jump_coil >= kJumpCoilMin)
        return bar("JUMP COIL (RELEASE TO SPRING)", kChargeLabel, in.jump_coil / 255.0f, kChargeFill);
    if (in.weapons_sheathed)
        return label(("WEAPONS SHEATHED (+18% SPEED)  " + in.sheathe_key + " Draw").c_str(), IM_COL32(182, 218, 196, 235));
    return StateLine{};
}

// Counts the hint's timer down and tells whether to draw it on this frame. With 0.010 s left and a
// frame of 0.016 s the timer becomes 0 but the hint still shows once; the next call returns false.
// Drawing the weapons clears the timer at once, so sheathing again does not resume it.
bool step_sheathe_hint(float& timer_s, float dt_s, bool sheathed) {
    // Written as a negation so that a NaN timer is also reset to 0.
    if (!(timer_s > 0.0f)) {
        timer_s = 0.0f;
        return false;
    }
    // A negative or non-finite frame time counts as 0, so it can neither lengthen the timer nor
    // spoil it.
    timer_s = std::max(timer_s - (std::isfinite(dt_s) ? std::max(dt_s, 0.0f) : 0.0f), 0.0f);
    if (!sheathed) {
        timer_s = 0.0f;
        return false;
    }
    return true;
}

// Uses the same action bar geometry and span as draw_vitals, so the stamina bar lines up with
// health. The health frame ends 52 px above the base and the stamina frame begins at 48, which
// leaves a gap of 4 px.
BarBox stamina_bar_box(float width, float height, float bottom_inset) {
    const ActionBarGeometry g = action_bar_geometry(width, height, bottom_inset);
    const VitalsSpan s = vitals_span(width, g.x0);
    const float B = g.base - 47.0f;
    return BarBox{s.left, s.right, B, B + 6.0f};
}

void draw_vitals(ImDrawList* bg, const VitalsInputs& in, bool sheathe_hint) {
    if (bg == nullptr) return;
    const ActionBarGeometry g = action_bar_geometry(in.width, in.height, in.bottom_inset);
    const VitalsSpan s = vitals_span(in.width, g.x0);
    const float L = s.length, xb = s.left, xe = s.right;
    // The reference row for breath, state line and health: the top of the health fill. Moving it
    // shifts those three together, while stamina keeps its own offset from the base.
    const float C = g.base - 62.0f;

    // 1. Breath.
    if (in.breath != kBreathHidden) {
        const float f = in.breath / 255.0f;
        bg->AddRectFilled(ImVec2(xb, C - 9.0f), ImVec2(xe, C - 3.0f), kBreathBack, 2.0f);
        bg->AddRectFilled(ImVec2(xb, C - 9.0f), ImVec2(xb + L * f, C - 3.0f), f < kBreathLow ? kBreathLowFill : kBreathFill,
                          2.0f);
    }
    // 2. The state line.
    const StateLine line = combat_state_line(in);
    // A bar takes the space just above health, so its text moves up to C - 30; a plain label sits
    // lower, at C - 18.
    if (line.bar) {
        bg->AddRectFilled(ImVec2(xb - 1.0f, C - 15.0f), ImVec2(xe + 1.0f, C - 7.0f), kBarFrame, 2.0f);
        bg->AddRectFilled(ImVec2(xb, C - 14.0f), ImVec2(xb + L * line.fraction, C - 8.0f), line.bar_colour, 2.0f);
        bg->AddText(ImVec2(xb, C - 30.0f), line.colour, line.text.c_str());
    } else if (!line.text.empty()) {
        bg->AddText(ImVec2(xb, C - 18.0f), line.colour, line.text.c_str());
    }
    // 3. The sheathe hint.
    if (sheathe_hint) {
        const std::string hint = "Weapons Sheathed \xE2\x80\x94 Press " + in.sheathe_key + " to Draw Steel";
        const ImVec2 ts = ImGui::CalcTextSize(hint.c_str());
        // The hint is placed by a share of the screen height and centred on the action bar,
        // independent of the column. Its box is sized from the measured text, so a longer key name
        // widens it.
        const float y = kSheatheHintRow * in.height;
        bg->AddRectFilled(ImVec2(g.cx - ts.x / 2.0f - 10.0f, y - 4.0f), ImVec2(g.cx + ts.x / 2.0f + 10.0f, y + ts.y + 4.0f),
                          kHintBox, 4.0f);
        bg->AddText(ImVec2(g.cx - ts.x / 2.0f, y), kHintText, hint.c_str());
    }
    // 4-5. Health with the ward strip.
    const float h = fraction(in.health / std::max(in.max_health, 1.0f));
    bg->AddRectFilled(ImVec2(xb - 1.0f, C - 1.0f), ImVec2(xe + 1.0f, C + 10.0f), kHealthFrame, 3.0f);
    bg->AddRect(ImVec2(xb - 1.0f, C - 1.0f), ImVec2(xe + 1.0f, C + 10.0f), kHealthOutline, 3.0f, 0, 1.0f);
    bg->AddRectFilled(ImVec2(xb, C), ImVec2(xb + L * h, C + 9.0f), kHealthFill, 2.0f);
    // The ward covers the top 3 px of the 9 px health bar and is drawn after it to stay visible. A
    // ward of 25 spans half the length, and anything from 50 up spans all of it.
    if (in.ward > kWardShownMin)
        bg->AddRectFilled(ImVec2(xb, C), ImVec2(xb + L * std::min(in.ward / kWardFull, 1.0f), C + 3.0f), kWardFill, 1.5f);
    // 6. Stamina.
    const float st = fraction(in.stamina / kStaminaFull);
    // Taken from stamina_bar_box rather than worked out again, so its callers and this drawing
    // agree on where the bar is.
    const BarBox sb = stamina_bar_box(in.width, in.height, in.bottom_inset);
    bg->AddRectFilled(ImVec2(sb.left - 1.0f, sb.top - 1.0f), ImVec2(sb.right + 1.0f, sb.bottom + 1.0f), kStaminaFrame,
                      2.5f);
    bg->AddRect(ImVec2(sb.left - 1.0f, sb.top - 1.0f), ImVec2(sb.right + 1.0f, sb.bottom + 1.0f), kStaminaOutline, 2.5f,
                0, 1.0f);
    bg->AddRectFilled(ImVec2(sb.left, sb.top), ImVec2(sb.left + (sb.right - sb.left) * st, sb.bottom), kStaminaFill,
                      2.0f);
}

}  // namespace tw::hud
