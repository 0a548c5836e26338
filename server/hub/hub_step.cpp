// The hub's tick: the clocks, the fixed order of its 21 phases, the session
// upkeep (outlaw expiry, build-sync cool-down, crypt fetch time-out, deferred
// builds, crypt refetch), the sealed-tomb lookup timers and the hub-wide work
// before the region loop (loot expiry, rolls, trades, deliveries, the sky
// beacon and the input watch).
#include <algorithm>
#include <chrono>
#include <cmath>

#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

// One tick of every hub timer: 1/60 s in single precision, widened.
constexpr uint16_t kSilentStreakMax = 60000;
// A hint set in step_input_watch lasts 15 steps, a quarter of a second at 60 Hz, unless it is set
// again meanwhile.
constexpr uint8_t kHintTicks = 15;

// Stops at exactly 0.0f, so callers can test == 0.0f to catch the one tick in which a timer runs
// out. With 0.01 s left, a 1/60 s step gives 0, not a negative value that would miss the test.
float count_down(float v) { return std::max(v - kRegionDt, 0.0f); }

long long system_unix_seconds() {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return static_cast<long long>(us / 1000000);
}

}  // namespace

// Runs one tick. The clocks advance by the fixed step, not by measured time, and trace_step gets
// each phase before its work starts. A now of zero or less means the system clock in unix seconds.
void RegionManager::step(long long now) {
    using P = StepPhase;
    auto phase = [this](P p) { trace_step(static_cast<uint16_t>(p)); };
    ++step_calls;

    phase(P::Clocks);
    hub_clock += static_cast<double>(kRegionDt);
    voice_refresh_clock += static_cast<double>(kRegionDt);

    phase(P::SessionUpkeep);
    step_session_upkeep();
    phase(P::TombTimers);
    step_tomb_timers();

    phase(P::ResolveNow);
    if (now <= 0) now = system_unix_seconds();

    phase(P::CorpseExpiry);
    step_corpse_expiry();
    phase(P::LootRolls);
    step_loot_rolls();
    phase(P::ActiveTrades);
    step_active_trades();
    phase(P::IntakeSweep);
    step_intake_sweep();
    phase(P::SkyBeacon);
    step_sky_beacon();
    phase(P::MeshInbound);
    step_spatial_mesh_inbound();
    phase(P::InputWatch);
    step_input_watch();

    phase(P::RegionLoop);
    // Emptied before the region loop, because step_hearth_recalls reads the list only after the
    // loop and the session walk; entries left from the last tick would be handled twice.
    hearth_recalls_.clear();
    step_region_loop(now);

    phase(P::DocksAndSessionWalk);
    // Must be reset before the walk: the ReclaimCrypts phase below reads it to learn whether this
    // tick had a hearth move.
    hearth_transfer_ = false;
    step_now_ = now;
    step_docks_and_session_walk(now);
    phase(P::LiftsAndClears);
    step_crypt_lift();
    step_return_lifts();
    phase(P::PendingMoves);
    step_pending_moves();
    phase(P::HearthRecalls);
    step_hearth_recalls();
    phase(P::MerchantBarks);
    bark_timer += static_cast<double>(kRegionDt);
    if (bark_timer >= kMerchantBarkInterval_s) {
        // The overshoot is dropped, so the next interval counts from this tick.
        bark_timer = 0.0;
        relay_merchant_barks();
    }
    phase(P::CoastalHandoffs);
    step_seamless_coastal_handoffs();
    phase(P::ReclaimCrypts);        // only in a tick that moved somebody
    // The list is tested after step_pending_moves has run, so emptying it there would switch this
    // check off for ordinary moves.
    if (!pending_moves_.empty() || hearth_transfer_) reclaim_empty_crypts();
    phase(P::OutlawRoster);
    // Session upkeep sets the counter to kOutlawRosterCalls when a brand expires; this increment
    // then passes the limit and the roster is rebuilt in the same tick.
    if (++outlaw_roster_counter >= kOutlawRosterCalls) {
        outlaw_roster_counter = 0;
        rebuild_outlaw_roster();
    }
    phase(P::MeshOutbound);
    step_spatial_mesh_outbound();
}

void RegionManager::step_session_upkeep() {
    for (auto& [player_id, s] : sessions) {
        // 1. Outlaw expiry: the brand goes even when the region is gone.
        if (s.outlaw_level != 0 && s.outlaw_expiry > 0.0 && hub_clock >= s.outlaw_expiry) {
            s.outlaw_level = 0;
            s.outlaw_bounty = 0;
            s.outlaw_expiry = 0.0;
            s.outlaw_cleared_at = hub_clock;
            if (ArenaSim* region = region_sim(s.region_id)) region->set_player_outlaw_state(player_id, 0, 0);
            outlaw_roster_counter = kOutlawRosterCalls;
        }
        // 2. Build-sync cool-down.
        if (s.build_sync_cooldown > 0.0f) {
            s.build_sync_cooldown = count_down(s.build_sync_cooldown);
            // Fires once per cool-down: from the next tick on the timer is 0 and the outer test
            // skips it.
            if (s.build_sync_cooldown == 0.0f) flush_session_build_sync(s);
        }
        // 3. Crypt fetch time-out, in hub time.
        if (s.crypt_fetch_in_flight) {
            s.crypt_fetch_wait += kRegionDt;
            if (s.crypt_fetch_wait >= hub::kBackendTimeoutS) note_crypt_fetch_failed(player_id, s.warrior_key);
        }
        // 4. Deferred authoritative build. It waits while the combatant is
        // busy or its region is missing: dropping it would let the local build
        // overwrite the warrior's saved one. Only a changed identity or an
        // already applied build ends it.
        if (s.deferred_build_pending) {
            // The key comparison keeps a build fetched for one warrior from being put on another
            // after the session has changed its warrior.
            const bool still_ours =
                s.vesk_backed && !s.build_applied && s.deferred_build_warrior_key == s.warrior_key;
            ArenaSim* region = region_sim(s.region_id);
            if (!still_ours) {
                s.deferred_build_pending = false;
            } else if (region != nullptr && region->can_defer_authoritative_build(player_id)) {
                const bool has_saved = s.deferred_saved_build.has_build != 0;
                // A refusal leaves deferred_build_pending set, so the same build is tried again
                // next tick. The session fields change only after the region has accepted it.
                if (region->apply_authoritative_build(player_id, s.deferred_loadout,
                                                       has_saved ? &s.deferred_saved_build : nullptr)) {
                    s.build_applied = true;
                    s.deferred_build_pending = false;
                    s.loadout = s.deferred_loadout;
                    s.synced_loadout = s.deferred_loadout;
                    s.custom_build = has_saved;
                    s.has_saved_build = has_saved;
                }
            }
        }
        // 5. Crypt refetch.
        if (s.crypt_refetch_countdown > 0.0f) {
            s.crypt_refetch_countdown = count_down(s.crypt_refetch_countdown);
            if (s.crypt_refetch_countdown == 0.0f && s.vesk_backed && !s.warrior_key.empty()) {
                if (warrior_has_pending_trade_settle(s.warrior_key)) {
                    // The settlement rewrites the vault; ask again once it had time to finish.
                    s.crypt_refetch_countdown = hub::crypt_backoff_s(s.crypt_fetch_attempts);
                    continue;
                }
                // This exit and the two below leave the countdown at 0, so this block asks again
                // only after the countdown has been set anew.
                if (s.crypt_fetch_in_flight) continue;
                if (s.hydrated && (s.build_applied || s.deferred_build_pending)) continue;
                if (s.hydrated) {
                    const ArenaSim* region = region_sim(s.region_id);
                    if (region == nullptr || !region->can_defer_authoritative_build(player_id)) continue;
                }
                s.crypt_fetch_in_flight = true;
                s.crypt_fetch_wait = 0.0f;
                // Holds at 255, so the count handed to crypt_backoff_s never wraps back to a small
                // one.
                if (s.crypt_fetch_attempts < 255) ++s.crypt_fetch_attempts;
                crypt_fetch_requests.push_back(CryptFetchRequest{player_id, s.warrior_key});
            }
        }
    }
}

// Each lookup is either in flight, timed by wait, or counting down to its next request. A missing
// region, a tomb already sealed there or resolved == 1 clears both states, so nothing more is
// asked.
void RegionManager::step_tomb_timers() {
    for (auto& [region_id, st] : tomb_lookups) {
        const ArenaSim* region = region_sim(region_id);
        const bool active = region != nullptr && !region->has_sealed_tomb() && st.resolved != 1;
        if (!active) {
            st.in_flight = 0;
            st.retry_countdown = 0.0f;
            continue;
        }
        if (st.in_flight != 0) {
            st.wait += kRegionDt;
            if (st.wait >= hub::kBackendTimeoutS) note_tomb_lookup_failed(region_id);
            continue;
        }
        if (st.retry_countdown > 0.0f) {
            st.retry_countdown = count_down(st.retry_countdown);
            // With an empty seed_text the countdown still ends, but no request goes out.
            if (st.retry_countdown == 0.0f && !st.seed_text.empty()) {
                st.in_flight = 1;
                st.wait = 0.0f;
                tomb_lookup_requests.push_back(TombLookupRequest{region_id, st.q, st.r, st.seed_text});
            }
        }
    }
}

// Drops expired corpses by moving the survivors forward in place, which keeps their order. If the
// second of three expires, the third moves to index 1 and the list is cut to 2.
void RegionManager::step_corpse_expiry() {
    closed_loot_viewers_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < loot_containers.size(); ++i) {
        CorpseLootContainer& c = loot_containers[i];
        c.lifetime_s -= kRegionDt;
        if (c.lifetime_s > 0.0f) {
            if (kept != i) loot_containers[kept] = std::move(c);
            ++kept;
            continue;
        }
        // Closes the window of each session that had this corpse open, so no session keeps the id
        // of a removed container.
        for (auto& [player_id, s] : sessions) {
            if (s.open_loot_container == c.container_id) {
                s.open_loot_container = 0;
                closed_loot_viewers_.push_back(player_id);
            }
        }
    }
    loot_containers.resize(kept);
    // Sent after the cut, so the list no longer holds the expired corpses when the viewers are
    // refreshed.
    if (!closed_loot_viewers_.empty()) enqueue_loot_roll_sync_for_players(closed_loot_viewers_);
}

void RegionManager::step_loot_rolls() {
    // Resolving can refresh views and return gear to a corpse, never add or
    // remove rolls, so indices stay valid through the walk.
    size_t kept = 0;
    for (size_t i = 0; i < loot_rolls.size(); ++i) {
        PartyLootRoll& roll = loot_rolls[i];
        bool keep = true;
        if (roll.resolved != 0) {
            // A resolved roll stays in the list until linger_s runs out. The tick that resolves it
            // keeps it too, so lingering starts one tick later.
            roll.linger_s -= kRegionDt;
            keep = roll.linger_s > 0.0f;
        } else {
            const bool blocked = any_roll_participant_pending_trade(roll);
            roll.vote_timer_s -= kRegionDt;
            // Once everyone has voted the roll need not wait for its timer. With no participants
            // this is true at once, as 0 >= 0.
            const bool all_voted = roll.votes.size() >= roll.participants.size();
            bool resolve = false;
            if (roll.vote_timer_s <= 0.0f) {
                if (blocked) {
                    // A participant's pending trade holds the roll back; the timer is set to 0.25
                    // s, about 15 ticks, before it can run out again.
                    roll.vote_timer_s = 0.25f;
                } else {
                    roll.vote_timer_s = 0.0f;
                    resolve = true;
                }
            } else if (all_voted) {
                // Keeps at least 0.25 s on the clock while the trade is pending; once it clears,
                // the full vote resolves the roll on the next tick.
                if (blocked) roll.vote_timer_s = std::max(roll.vote_timer_s, 0.25f);
                else resolve = true;
            }
            if (resolve) {
                resolve_loot_roll(roll, 0);
                enqueue_loot_roll_sync_for_players(roll.participants);
            }
        }
        if (keep) {
            if (kept != i) loot_rolls[kept] = std::move(roll);
            ++kept;
        }
    }
    loot_rolls.resize(kept);
}

void RegionManager::step_intake_sweep() {
    // Lets every 15th call through, four times a second at 60 Hz: the counter goes from 14 to 15,
    // passes and restarts at 0.
    if (++slow_tick_counter <= 14) return;
    slow_tick_counter = 0;
    for (auto& [player_id, s] : sessions) {
        const bool offline_waiting = !offline_warrior_intake.empty() && s.vesk_backed && !s.warrior_key.empty() &&
                                     offline_warrior_intake.count(s.warrior_key) != 0;
        if (!s.delivery_queue.empty() || offline_waiting) deliver_pending_warrior_intake(s);
    }
}

void RegionManager::step_sky_beacon() {
    if (sky_beacon.active != 1) return;
    const float t = sky_beacon.duration_s - kRegionDt;
    sky_beacon.duration_s = std::max(t, 0.0f);
    if (ArenaSim* ocean = region_sim(kOceanRegionId)) {
        // Uses the unclamped t, so the last tick sends false and turns the visual off before
        // active is cleared below. Rounding up makes 0.4 s left count as 1. Without an ocean
        // region the timer still runs down.
        ocean->set_sky_beacon_visual(t > 0.0f, sky_beacon.slot, sky_beacon.boss_kind, sky_beacon.q, sky_beacon.r,
                                     sky_beacon_whole_seconds(std::ceil(sky_beacon.duration_s)));
    }
    if (sky_beacon.duration_s == 0.0f) sky_beacon.active = 0;
}

// Counts ticks in a row without input per session. Hints are lowered first, so one set in this
// tick leaves it at its full 15.
void RegionManager::step_input_watch() {
    for (auto& [player_id, s] : sessions) {
        if (s.starved_hint > 0) --s.starved_hint;
        if (s.stale_hint > 0) --s.stale_hint;
        if (s.tick_count % 60 == 0 && s.stale_count > 0) --s.stale_count;
        // The first seven ticks, 0 to 6, never count as silent, which gives a new session time to
        // send its first input.
        if (s.tick_count < 7 || s.inputs_this_tick != 0) {
            s.silent_streak = 0;
        } else if (s.silent_streak >= kSilentStreakMax) {
            // The streak stays at its cap instead of wrapping to 0, which would make a long-silent
            // session look fresh again.
            ++starved_session_ticks;
            s.starved_hint = kHintTicks;
        } else {
            const uint16_t before = s.silent_streak++;
            // Tests the value before the increment: four silent ticks pass unmarked, the fifth and
            // later ones count as starved.
            if (before >= 4) {
                ++starved_session_ticks;
                s.starved_hint = kHintTicks;
            }
        }
        s.inputs_this_tick = 0;
        ++s.tick_count;
    }
}

}  // namespace tw
