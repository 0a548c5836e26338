#include "client/main/input_routing.h"

#include "client/main/client_app.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// An await step holds the script's frame count, so the frames of the steps
// after it count from when its state came; a rising warrior is not standing.
TEST(InputScript, AnAwaitStepHoldsTheFrameCountUntilTheWarriorStands) {
    ClientApp& a = g_app;
    // The session's fields touched here, put back at the end (the session
    // itself holds the network thread and is not copied).
    const bool saved_welcomed = a.session.welcomed;
    const uint64_t saved_entity = a.session.entity_id;
    const CurrentSnapshot saved_current = a.session.current;
    a.input_script = parse_input_script("2:await:standing;3:wait");
    ASSERT_EQ(a.input_script.size(), 2u);
    a.input_script_next = a.input_script_reported = 0;
    a.input_script_frame = 0;
    a.welcomed_at_s = 0.0;
    a.session.welcomed = true;
    a.session.entity_id = 77;
    a.session.current.held = true;
    CombatantState me;
    me.entity_id = 77;
    cf::set_phase(me, combat_phase::kRisingFromGrave);
    a.session.current.snapshot.combatants = {me};
    for (int i = 0; i < 6; ++i) run_input_script_for_test(a);
    EXPECT_EQ(a.input_script_next, 0u) << "still rising: the script waits";
    EXPECT_EQ(a.input_script_frame, 2u) << "the frame count stands at the await step";
    cf::set_phase(a.session.current.snapshot.combatants[0], combat_phase::kReady);
    run_input_script_for_test(a);
    EXPECT_EQ(a.input_script_next, 1u) << "standing: the await step is done, the next step's frame not yet come";
    run_input_script_for_test(a);
    EXPECT_EQ(a.input_script_next, 2u);
    a.input_script.clear();
    a.welcomed_at_s = -1.0;
    a.session.welcomed = saved_welcomed;
    a.session.entity_id = saved_entity;
    a.session.current = saved_current;
}

}  // namespace
// A long script keeps its first kInputScriptMaxSteps steps, in order;
// entries without a frame are skipped, not counted.
TEST(InputScript, ALongScriptKeepsItsFirstStepsUpToTheCap) {
    std::string text = "x;:nothing;";
    for (size_t i = 0; i < kInputScriptMaxSteps + 40; ++i) text += std::to_string(i) + ":wait;";
    const std::vector<InputScriptStep> steps = parse_input_script(text);
    ASSERT_EQ(steps.size(), kInputScriptMaxSteps);
    EXPECT_EQ(steps.front().frame, 0u);
    EXPECT_EQ(steps.back().frame, kInputScriptMaxSteps - 1);
    EXPECT_EQ(steps.back().action, "wait");
}

}  // namespace tw
