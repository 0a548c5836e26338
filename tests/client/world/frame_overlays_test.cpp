// The frame's damage alarm and pressure warning.
#include "client/world/frame_overlays.h"

#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

TEST(FrameOverlays, DamageAlarmAlphasAndBandWidths) {
    // sin(14 t) = 0 at t = 0; a timer of 0.85 minus no time.
    float timer = 0.85f;
    const DamageAlarmLook look = step_damage_alarm(timer, 0.0f, true, 1280, 720, 0.0);
    EXPECT_TRUE(look.draw);
    EXPECT_EQ(look.edge_alpha, 133);
    EXPECT_EQ(look.outline_alpha, 168);
    EXPECT_EQ(look.box_alpha, 178);
    EXPECT_FLOAT_EQ(look.band, 54.0f);
    struct Row {
        float w, h, band;
    };
    for (const Row& r : {Row{400, 300, 36}, Row{2560, 1440, 76}, Row{1280, 720, 54}}) {
        float t = 0.85f;
        EXPECT_FLOAT_EQ(step_damage_alarm(t, 0.0f, true, r.w, r.h, 0.0).band, r.band) << r.w;
    }
}

TEST(FrameOverlays, TheTimerDecaysWhateverIsShownAndNeverBelowZero) {
    float timer = 0.5f;
    EXPECT_FALSE(step_damage_alarm(timer, 0.1f, false, 800, 600, 1.0).draw);  // tome closed: nothing drawn
    EXPECT_FLOAT_EQ(timer, 0.4f);
    EXPECT_TRUE(step_damage_alarm(timer, 1.0f, true, 800, 600, 1.0).draw);
    EXPECT_EQ(timer, 0.0f);
    EXPECT_FALSE(step_damage_alarm(timer, 0.1f, true, 800, 600, 1.0).draw);
    float negative = -0.2f;
    EXPECT_FALSE(step_damage_alarm(negative, 0.1f, true, 800, 600, 1.0).draw);
    EXPECT_FLOAT_EQ(negative, -0.2f);  // untouched
    float running = 0.3f;
    step_damage_alarm(running, NAN, true, 800, 600, 1.0);
    EXPECT_FLOAT_EQ(running, 0.3f);
}

TEST(FrameOverlays, PressureWarningPulsesItsGreen) {
    EXPECT_EQ(deep_pressure_green(0.0), 81);
    EXPECT_EQ(deep_pressure_green(3.14159265 / 13.0), 125);  // sin = 1
}

TEST(FrameOverlays, PressureWarningFollowsTheMarrowCrushFlagNotTheDepth) {
    // A warrior in pressure ribs deep below -28 m carries no crush flag and is
    // not told to put them on; a crushed one is warned whatever its height.
    struct Row {
        bool valid;
        uint16_t stance;
        bool due;
        const char* what;
    };
    const Row rows[] = {
        {true, 0, false, "deep in ribs: no flag"},
        {true, cf::kStanceMarrowCrush, true, "crushed"},
        {true, static_cast<uint16_t>(cf::kStanceMarrowCrush | cf::kStanceSwimming), true, "crushed while swimming"},
        {true, cf::kStanceSwimming, false, "swimming only"},
        {false, cf::kStanceMarrowCrush, false, "no prediction yet"},
    };
    for (const Row& r : rows) EXPECT_EQ(deep_pressure_warning_due(r.valid, r.stance), r.due) << r.what;
}

}  // namespace
}  // namespace tw
