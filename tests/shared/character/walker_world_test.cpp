#include "shared/character/walker_world.h"

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// The crypt's lift rising from level 100 to 200 (1.25 m to 2.51 m): a body
// standing on it last tick rides up with it; one in the air at the old height
// is left to fall, and one just above the new floor lands on it.
TEST(WalkerWorld, ABodyRidesTheLiftItStoodOnOrLandsOnIt) {
    constexpr float kOld = 100.0f / 255.0f * 3.2f;
    constexpr float kNew = 200.0f / 255.0f * 3.2f;
    struct Case { const char* name; float y; bool grounded; bool rides; };
    for (const Case& c : {Case{"stood on it", kOld, true, true}, Case{"in the air at the old height", kOld, false, false},
                          Case{"just above the new floor", kNew + 0.1f, false, true},
                          Case{"stood far below", kOld - 0.7f, true, false}}) {
        CombatantState st;
        st.pos = Vec3{0.0f, c.y, 2.0f};
        cf::status_flags(st) = c.grounded ? cf::kStatusGrounded : uint8_t{0};
        float floor = -1.0f;
        EXPECT_EQ(ride_walker_lift(ArenaId::PersonalCrypt, 200, 100, st, floor), c.rides) << c.name;
        if (c.rides) {
            EXPECT_FLOAT_EQ(st.pos.y, kNew) << c.name;
        }
    }
}

}  // namespace
}  // namespace tw
