/*
 * Checks two player actions that end in a combat event, the rattle emotes and the shanties. Each
 * test puts one warrior in a fresh region, calls the action by player id, and reads back the
 * return value, the newest event and the slot's timers. No region step runs in between, so a
 * cooldown stays until the test clears it or builds a new region.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

TEST(RattleEmote, KindsCooldownAndText) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{1.0f, 2.0f, 3.0f});
    const uint64_t p = s.state.player_id;
    EXPECT_FALSE(sim->trigger_rattle_emote(p, RattleEmoteKind::None));
    // Numbers outside the known kinds are refused too, so a cast from raw input cannot start an
    // emote.
    EXPECT_FALSE(sim->trigger_rattle_emote(p, static_cast<RattleEmoteKind>(7)));
    EXPECT_FALSE(sim->trigger_rattle_emote(0, RattleEmoteKind::Help));
    ASSERT_TRUE(sim->trigger_rattle_emote(p, RattleEmoteKind::NeedBoneMender));
    const CombatEventMsg& e = sim->events.back();
    EXPECT_EQ(e.kind, CombatEventKind::RattleEmote);
    EXPECT_EQ(e.detail, 5);
    EXPECT_EQ(e.text, "Need a Bone-Mender!");
    // The event is raised above the warrior: 2.0 + 1.85 = 3.85.
    EXPECT_NEAR(e.pos.y, 3.85f, 1e-5f);
    EXPECT_EQ(s.rattle_emote_kind, 5);
    EXPECT_EQ(s.rattle_emote_s, 3.2f);
    EXPECT_FALSE(sim->trigger_rattle_emote(p, RattleEmoteKind::Help)) << "within 0.85 s";
    // Cleared by hand, since no step runs here to count it down.
    s.rattle_emote_cooldown_s = 0.0f;
    EXPECT_TRUE(sim->trigger_rattle_emote(p, RattleEmoteKind::JawRattleTaunt));
    EXPECT_EQ(sim->events.back().text, "Jaw-Rattle Taunt!");
}

TEST(Shanty, ChoosingCyclingAndRefusals) {
    struct Case {
        const char* name;
        uint8_t current;
        uint8_t instrument;
        uint8_t cycle;
        CombatPhase phase;
        bool ok;
        uint8_t after;
        const char* text;
    };
    const Case cases[] = {
        {"pick the drum", 0, 2, 0, CombatPhase::Ready, true, 2, "Skull War-Drum"},
        {"the one already played", 2, 2, 0, CombatPhase::Ready, false, 2, ""},
        {"out of range", 0, 5, 0, CombatPhase::Ready, false, 0, ""},
        {"cycling from 4 gives None", 4, 0, 1, CombatPhase::Ready, true, 0, "None"},
        {"cycling from 1", 1, 0, 1, CombatPhase::Ready, true, 2, "Skull War-Drum"},
        {"shattered", 0, 1, 0, CombatPhase::Shattered, false, 0, ""},
        {"rising", 0, 1, 0, CombatPhase::RisingFromGrave, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new region for each row, so the cooldown of one shanty cannot refuse the next.
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{});
        sf::shanty_instrument(s.state) = c.current;
        s.state.phase = c.phase;
        ShantyActionMsg m;
        m.instrument = static_cast<ShantyInstrument>(c.instrument);
        // With cycle set the choice comes from the current instrument: 1 gives 2, and 4 wraps to
        // 0.
        m.cycle = c.cycle;
        EXPECT_EQ(sim->handle_shanty_action(s.state.player_id, m), c.ok);
        EXPECT_EQ(sf::shanty_instrument(s.state), c.after);
        // A refused action has no event or cooldown to check.
        if (!c.ok) continue;
        EXPECT_EQ(sim->events.back().kind, CombatEventKind::ShantyPlayed);
        EXPECT_EQ(sim->events.back().text, c.text);
        EXPECT_EQ(s.shanty_cooldown_s, 0.5f);
        // Cycling would be accepted here but for the cooldown just set.
        EXPECT_FALSE(sim->handle_shanty_action(s.state.player_id, ShantyActionMsg{ShantyInstrument::None, 1}))
            << "within 0.5 s";
    }
}

}  // namespace
}  // namespace tw
