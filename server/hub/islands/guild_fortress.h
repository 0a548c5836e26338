#pragma once
// The hub's record of a guild fortress and the siege-window rules: whether a
// window is open at a time, and which window a time belongs to. Windows are
// daily at a fixed UTC hour, opened by a backend war declaration, or always open.
#include <cstdint>
#include <string>

namespace tw::hub {

// Siege settings, written whole by the server program after construction.
struct SiegeSettings {
    uint8_t window_mode = 0;          // 0 daily, 1 war declaration, 2 always open; other values act as 0
    uint8_t max_attackers = 20;       // 1..20
    uint8_t max_defenders = 20;       // 1..20
    uint8_t vault_plunder_pct = 25;   // 5..50
    uint8_t window_start_hour = 18;   // UTC hour 0..23 of the daily window
    uint16_t window_duration_min = 120;  // 15..720
};

struct GuildFortressState {
    uint32_t guild_hash = 0;          // defending guild's hashed id
    std::string guild_id;             // defending guild's id
    int32_t q = 0;                    // chart cell
    int32_t r = 0;
    uint8_t war_declared = 0;         // 1 while a backend war declaration is active
    std::string war_declared_by;      // declaring guild's id; empty without backend
    int64_t war_window_id = 0;        // declaration window start when at least 1, else the war_declared value
    int64_t war_window_start = 0;     // unix seconds; 0 = unset
    int64_t war_window_end = 0;       // unix seconds; 0 = unset
    uint64_t last_window_id = 0;      // last siege window id applied to the region; 0 = none
};

// At an explicit unix time (any sign: days and minutes are floored, so times
// before 1970 fall into the right day).
bool siege_window_open_at(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s);
int64_t siege_window_id_at(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s);

// The same, with now_s of 0 or less meaning the system clock's unix seconds.
bool is_siege_window_open_now(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s);
int64_t current_siege_window_id(const SiegeSettings& settings, const GuildFortressState& fortress, int64_t now_s);

// Unix seconds from the system clock, truncated from microseconds.
int64_t unix_now_s();

}  // namespace tw::hub
