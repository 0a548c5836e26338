/*
 * Decides from settings, fortress record and time whether a siege window is open and which id that
 * window has. The two questions share the same daily-window arithmetic, so a window that runs past
 * midnight keeps one id to its end. The forms ending in _at take the time as given, while the _now
 * and current_ forms first swap a time of 0 or less for the system clock.
 */
#include "server/hub/islands/guild_fortress.h"

#include <chrono>

namespace tw::hub {

namespace {

constexpr int64_t kMinutesPerDay = 1440;
constexpr int64_t kSecondsPerDay = 86400;

// C++ division truncates toward zero, so the quotient drops by one when there is a remainder and
// the signs differ: -1 by 60 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

struct DailyWindow {
    int64_t minute;  // minute of the UTC day, 0..1439
    int64_t start;   // window start, minute of the day
    int64_t end;     // start + duration; above 1440 when the window runs past midnight
};

DailyWindow daily_window(const SiegeSettings& s, int64_t now_s) {
    const int64_t minute = floor_mod(floor_div(now_s, 60), kMinutesPerDay);
    const int64_t start = int64_t{s.window_start_hour} * 60;
    // A start at hour 23 lasting 120 minutes gives 1380 to 1500, and its last 60 minutes fall on
    // the next day.
    return {minute, start, start + s.window_duration_min};
}

// Past midnight, before the window's tail ends: the window began yesterday.
bool in_tail_past_midnight(const DailyWindow& w) { return w.end > kMinutesPerDay && w.minute < w.end - kMinutesPerDay; }

int64_t clock_if_unset(int64_t now_s) { return now_s > 0 ? now_s : unix_now_s(); }

}  // namespace

bool siege_window_open_at(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s) {
    switch (settings.window_mode) {
        case 2:
            return true;
        case 1:
            if (fortress.war_declared != 1) return false;
            // A declaration without an end is open at once, whatever its start says.
            if (fortress.war_window_end <= 0) return true;
            // Both ends are inclusive here, whereas the daily window excludes its end minute.
            return fortress.war_window_start <= now_s && now_s <= fortress.war_window_end;
        default: {
            const DailyWindow w = daily_window(settings, now_s);
            if (w.end <= kMinutesPerDay) return w.start <= w.minute && w.minute < w.end;
            return w.minute >= w.start || in_tail_past_midnight(w);
        }
    }
}

int64_t siege_window_id_at(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s) {
    switch (settings.window_mode) {
        case 2:
            return 1;
        case 1:
            // The start time is preferred as the id, so each declaration with its own start gets
            // its own id.
            if (fortress.war_window_start > 0) return fortress.war_window_start;
            if (fortress.war_window_id != 0) return fortress.war_window_id;
            return fortress.war_declared;
        default: {
            const DailyWindow w = daily_window(settings, now_s);
            // The id is the unix second at which that day's window starts.
            const int64_t id = floor_div(now_s, kSecondsPerDay) * kSecondsPerDay + int64_t{settings.window_start_hour} * 3600;
            // After midnight the day has already advanced, so one day is taken off. For the 23:00
            // window above, 00:30 still yields yesterday's id.
            return in_tail_past_midnight(w) ? id - kSecondsPerDay : id;
        }
    }
}

bool is_siege_window_open_now(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s) {
    return siege_window_open_at(settings, fortress, clock_if_unset(now_s));
}

int64_t current_siege_window_id(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s) {
    return siege_window_id_at(settings, fortress, clock_if_unset(now_s));
}

int64_t unix_now_s() {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    return us / 1000000;
}

}  // namespace tw::hub
