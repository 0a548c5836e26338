#include "server/main/tick_incident.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tw {
namespace {

TickPhases tick_of(uint64_t n, double ms) {
    TickPhases t;
    t.tick = n;
    t.total_ms = ms;
    t.step_ms = ms * 0.8;
    t.physics_ms = ms * 0.5;
    return t;
}

// Feeds the ticks in order; the lines told, with the tick after which each came.
std::vector<std::pair<uint64_t, std::string>> run(TickIncidentLog& log, const std::vector<TickPhases>& ticks) {
    std::vector<std::pair<uint64_t, std::string>> out;
    for (const TickPhases& t : ticks) {
        std::string line = note_tick_phases(log, t);
        if (!line.empty()) out.emplace_back(t.tick, std::move(line));
    }
    return out;
}

// Each incident is told exactly once, a second of calm after its last slow
// tick, naming the slowest tick and its phases.
TEST(TickIncident, EachIncidentIsToldOnceWithItsSlowestTick) {
    std::vector<TickPhases> ticks;
    uint64_t n = 0;
    auto add = [&](double ms, int count) {
        for (int i = 0; i < count; ++i) ticks.push_back(tick_of(++n, ms));
    };
    add(5.0, 100);     // ticks 1..100: calm, nothing told
    add(40.0, 3);      // 101..103: the first incident
    add(5.0, 30);      // not yet a second of calm
    add(250.0, 1);     // 134: the same incident, now its slowest
    add(5.0, 59);      // 135..193: one tick short of ending it
    add(5.0, 1);       // 194: the 60th calm tick tells it
    add(16.0, 500);    // within budget: nothing
    add(kTickBudgetMs, 3);  // a tick of exactly the budget is within it
    add(NAN, 2);       // a tick of no time is not slow
    add(30.0, 1);      // 700: a second incident
    add(5.0, 60);      // 701..760
    TickIncidentLog log;
    const auto lines = run(log, ticks);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, 194u);
    EXPECT_EQ(lines[0].second,
              "[server] slow ticks: 4 of 94 from tick 101 over the 16.67 ms budget; the slowest, tick 134, took "
              "250.0 ms: backend 0.0, inputs 0.0, step 200.0 (physics 125.0), sync 0.0, deliver 0.0, snapshots 0.0");
    EXPECT_EQ(lines[1].first, 760u);
    EXPECT_NE(lines[1].second.find("1 of 61 from tick 700"), std::string::npos) << lines[1].second;
    EXPECT_FALSE(log.open);
}

// A server that stays slow is told every ten seconds, not never and not
// every tick; a physics step past 100 ms names what it worked on.
TEST(TickIncident, ALongIncidentIsToldEveryTenSecondsWithItsPhysics) {
    std::vector<TickPhases> ticks;
    for (uint64_t n = 1; n <= 1500; ++n) {
        TickPhases t = tick_of(n, n == 700 ? 9040.0 : 20.0);
        if (n == 700) {
            t.slow_physics_region = 7;
            t.slow_physics_ms = 3052.0;
            t.slow_physics = {412, 96, 1830, 5210};
        }
        ticks.push_back(t);
    }
    TickIncidentLog log;
    const auto lines = run(log, ticks);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, 600u);
    EXPECT_EQ(lines[1].first, 1200u);
    EXPECT_EQ(lines[0].second.find("physics step in region"), std::string::npos);
    EXPECT_NE(lines[1].second.find("600 of 600 from tick 601"), std::string::npos) << lines[1].second;
    EXPECT_NE(lines[1].second.find("the slowest, tick 700, took 9040.0 ms"), std::string::npos) << lines[1].second;
    EXPECT_NE(lines[1].second.find("; its physics step in region 7 took 3052.0 ms over 412 bodies (96 dynamic) with "
                                   "1830 touching pairs and 5210 contact points"),
              std::string::npos)
        << lines[1].second;
    EXPECT_TRUE(log.open);  // ticks 1201..1500 are the next incident, still open
}

}  // namespace
}  // namespace tw
