/*
 * Checks how far one call of apply_rera_aim_delta may turn a combatant. During Release the
 * requested 2 rad is cut to 185 degrees per second times the step time, scaled by 1.12 - 0.045 *
 * weapon mass, while a default combatant turns freely. The tourney rule has the same rate but
 * ignores the two-handed slowdown.
 */
#include "shared/martial/aim.h"

#include <cmath>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/weapons.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kDt;

TEST(Aim, ReleaseLimitsTurnByWeaponWeight) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponCryptMaul;  // 4.6 kg: clamp gives 0.913
    s.phase = CombatPhase::Release;
    ReraTuning t;
    t.arena = ArenaId::TempleCourtyard;
    apply_rera_aim_delta(s, 2.0f, 2.0f, kDt, t, 0);
    const float step = 185.0f * 0.017453292f * kDt * (1.12f - 0.045f * 4.6f);
    EXPECT_FLOAT_EQ(s.yaw, step);
    EXPECT_FLOAT_EQ(s.pitch, 0.85f * step);
    CombatantState two = s;
    // The copy has already turned and a call adds to the angles, so they go back to zero first.
    two.yaw = 0.0f; two.pitch = 0.0f;
    two.ranged_state_flags = cf::kDriverTwoHandedSwing;
    apply_rera_aim_delta(two, 2.0f, 0.0f, kDt, t, 0);
    EXPECT_FLOAT_EQ(two.yaw, step / 1.35f);
    CombatantState free;
    apply_rera_aim_delta(free, 7.0f, 2.0f, kDt, t, 0);
    // 7 rad comes back as 7 - 2 pi, about 0.717, and pitch stops at 75 degrees.
    EXPECT_FLOAT_EQ(free.yaw, wrap_angle(7.0f));
    EXPECT_EQ(free.pitch, 1.3089969f);
}

TEST(Aim, RingPlayUsesTourneyRule) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponCryptMaul;   // tourney spec: maul, 4.6 kg
    s.phase = CombatPhase::Release;
    s.pos = {16.0f, 9.5f, 4.0f};
    ReraTuning t;  // hub
    apply_rera_aim_delta(s, 2.0f, 0.0f, kDt, t, 1);
    EXPECT_FLOAT_EQ(s.yaw, kDt * 3.2288592f * (1.12f - 0.045f * 4.6f));
    CombatantState d = s;  // two-handed swing flag does not slow the tourney rule
    d.yaw = 0.0f;
    d.ranged_state_flags = cf::kDriverTwoHandedSwing;
    apply_rera_aim_delta(d, 2.0f, 0.0f, kDt, t, 1);
    EXPECT_FLOAT_EQ(d.yaw, s.yaw);
}

}  // namespace
}  // namespace tw
