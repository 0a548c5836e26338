/*
 * Checks when a guild fortress can be besieged and which id names the window, for daily,
 * always-open and declared-war settings. The settings and fortress state are passed in with a time
 * in Unix seconds, so nearly every expectation is fixed arithmetic on one UTC midnight. Only the
 * last test reads the real clock, through the variants that replace a time of zero or less.
 */
#include "server/hub/islands/guild_fortress.h"

#include <gtest/gtest.h>

namespace tw::hub {
namespace {

// A multiple of 86400 (20800 days), so an offset added to it is directly the UTC time of day.
constexpr int64_t kDay = 1797120000;  // 2026-12-13 00:00 UTC
// Hours may exceed 23 to reach the next day: hm(24, 30) is 88200 s, half past midnight.
constexpr int64_t hm(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

TEST(SiegeWindow, DailyWindows) {
    struct Case { const char* name; uint8_t hour; uint16_t minutes; int64_t now; bool open; int64_t id; };
    // The id is the start of a window and is expected while closed too. With hour 23 and 120
    // minutes, 00:30 still belongs to the window begun the evening before; at 01:00 that tail is
    // over and the id moves on to the coming 23:00.
    const Case cases[] = {
        {"18h before", 18, 120, kDay + hm(17, 59, 59), false, kDay + hm(18, 0)},
        {"18h opens", 18, 120, kDay + hm(18, 0), true, kDay + hm(18, 0)},
        {"18h 19:30", 18, 120, kDay + hm(19, 30), true, kDay + hm(18, 0)},
        {"18h last second", 18, 120, kDay + hm(19, 59, 59), true, kDay + hm(18, 0)},
        {"18h closes at 20:00", 18, 120, kDay + hm(20, 0), false, kDay + hm(18, 0)},
        {"18h 23:00 same window id", 18, 120, kDay + hm(23, 0), false, kDay + hm(18, 0)},
        {"18h after midnight: today's window", 18, 120, kDay + hm(24, 30), false, kDay + 86400 + hm(18, 0)},
        {"23h before", 23, 120, kDay + hm(22, 59, 59), false, kDay + hm(23, 0)},
        {"23h opens", 23, 120, kDay + hm(23, 0), true, kDay + hm(23, 0)},
        {"23h past midnight is yesterday's", 23, 120, kDay + hm(24, 30), true, kDay + hm(23, 0)},
        {"23h tail's last second", 23, 120, kDay + hm(24, 59, 59), true, kDay + hm(23, 0)},
        {"23h closes at 01:00", 23, 120, kDay + hm(25, 0), false, kDay + 86400 + hm(23, 0)},
        {"0h full hour", 0, 60, kDay + hm(0, 59), true, kDay},
        {"whole day window ends exactly at midnight", 12, 720, kDay + hm(23, 59, 59), true, kDay + hm(12, 0)},
        {"whole day window before start", 12, 720, kDay + hm(11, 59, 59), false, kDay + hm(12, 0)},
        // Before 1970 the day and minute are floored, not truncated towards zero.
        {"1969-12-31 23:30", 23, 120, -1800, true, -3600},
        {"1969-12-30 23:30", 23, 120, -86400 - 1800, true, -86400 - 3600},
        {"1970-01-01 00:30", 23, 120, 1800, true, -3600},
        {"1969-12-31 12:00", 18, 120, -hm(12, 0), false, -86400 + hm(18, 0)},
        {"1969-12-31 18:30", 18, 120, -hm(5, 30), true, -86400 + hm(18, 0)},
    };
    for (const Case& c : cases) {
        SiegeSettings s;
        s.window_start_hour = c.hour;
        s.window_duration_min = c.minutes;
        const GuildFortressState f;
        EXPECT_EQ(siege_window_open_at(s, f, c.now), c.open) << c.name;
        EXPECT_EQ(siege_window_id_at(s, f, c.now), c.id) << c.name;
        s.window_mode = 7;  // unknown modes act as daily
        EXPECT_EQ(siege_window_open_at(s, f, c.now), c.open) << c.name << " (mode 7)";
    }
}

TEST(SiegeWindow, AlwaysOpenAndWarDeclaration) {
    SiegeSettings always;
    always.window_mode = 2;
    GuildFortressState f;
    EXPECT_TRUE(siege_window_open_at(always, f, kDay + hm(3, 0)));
    // A constant id, since an always-open siege has no start to name it by.
    EXPECT_EQ(siege_window_id_at(always, f, kDay + hm(3, 0)), 1);

    SiegeSettings war;
    war.window_mode = 1;
    EXPECT_FALSE(siege_window_open_at(war, f, kDay));
    EXPECT_EQ(siege_window_id_at(war, f, kDay), 0);
    f.war_declared = 1;
    EXPECT_TRUE(siege_window_open_at(war, f, kDay));  // no end: open
    EXPECT_EQ(siege_window_id_at(war, f, kDay), 1);   // falls back to the declared byte
    f.war_window_id = 55;
    EXPECT_EQ(siege_window_id_at(war, f, kDay), 55);
    f.war_window_start = kDay - 100;
    f.war_window_end = kDay - 1;
    EXPECT_FALSE(siege_window_open_at(war, f, kDay));  // ended
    // The start time now wins over the id 55 that is still set; the declared byte served only
    // while both were zero.
    EXPECT_EQ(siege_window_id_at(war, f, kDay), kDay - 100);
    f.war_window_end = kDay;
    EXPECT_TRUE(siege_window_open_at(war, f, kDay));   // both ends inclusive
    EXPECT_TRUE(siege_window_open_at(war, f, kDay - 100));
    EXPECT_FALSE(siege_window_open_at(war, f, kDay - 101));
}

TEST(SiegeWindow, ZeroOrNegativeTimeReadsTheClock) {
    SiegeSettings war;
    war.window_mode = 1;
    GuildFortressState f;
    f.war_declared = 1;
    // Read once, with ten minutes either side, so a slow run cannot leave the window.
    const int64_t now = unix_now_s();
    f.war_window_start = now - 600;
    f.war_window_end = now + 600;
    EXPECT_TRUE(is_siege_window_open_now(war, f, 0));
    EXPECT_TRUE(is_siege_window_open_now(war, f, -5));
    // One second is a real time, not a request for the clock, and lies long before the start.
    EXPECT_FALSE(is_siege_window_open_now(war, f, 1));
    SiegeSettings daily;
    // The remainder drops the date, so the check holds on whatever day it runs.
    EXPECT_EQ(current_siege_window_id(daily, f, 0) % 86400, 18 * 3600);
    EXPECT_EQ(current_siege_window_id(daily, f, kDay + hm(19, 0)), kDay + hm(18, 0));
}

}  // namespace
}  // namespace tw::hub
