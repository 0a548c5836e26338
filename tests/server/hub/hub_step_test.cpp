/*
 * Runs whole hub steps on a fresh hub and checks what they leave in sessions, regions and outgoing
 * queues. A typical test joins a player, plants state directly in the session, a region's queue or
 * a hub list, then steps and reads the outcome; no backend answers here, so fetches and syncs are
 * seen only as queued requests. A step advances hub time by about 0.0167 s whatever Unix time it
 * is given, so a planted countdown of 0.01 runs out on the first step and one of 0.02 on the
 * second. A player must have joined before its session can be looked up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

using P = RegionManager::StepPhase;

// Adds a player to the hub and hands the id back; a zero skeleton id in the welcome is reported as
// a failure, but the test goes on.
uint64_t join(RegionManager& hub, uint64_t id) {
    const WelcomeMsg w = hub.add_player(id, 1, "Tester", true);
    EXPECT_NE(w.skeleton_id, 0u);
    return id;
}

// A backed session with a warrior key, as a verified ticket leaves it.
RegionManager::PlayerSession& back(RegionManager& hub, uint64_t id, const char* key) {
    // `at` throws for an unknown id, so `join` has to come first. The result refers to the hub's
    // own session, which lets a test plant values and read them after a step.
    RegionManager::PlayerSession& s = hub.sessions.at(id);
    s.vesk_backed = true;
    s.warrior_key = key;
    return s;
}

TEST(HubStepOrder, PhasesAndRegionDrainsRunInOrderEveryTick) {
    RegionManager hub(0);
    // A second region beside the home one, so the trace shows that a region's drains all finish
    // before the next region's begin.
    hub.ensure_ocean_region();
    std::vector<uint16_t> trace;
    hub.step_trace_for_test = &trace;
    // With two regions this is 11 phases, the region loop, 2 x 13 drains and 9 closing phases: 47
    // entries.
    std::vector<uint16_t> want;
    for (uint16_t p = 1; p <= 11; ++p) want.push_back(p);
    want.push_back(static_cast<uint16_t>(P::RegionLoop));
    for (size_t r = 0; r < hub.regions.size(); ++r) {
        for (uint16_t d = 101; d <= 113; ++d) want.push_back(d);
    }
    for (uint16_t p = 13; p <= 21; ++p) want.push_back(p);
    for (int tick = 0; tick < 3; ++tick) {
        // The hub appends to this vector through the pointer, so without clearing, the second tick
        // would be compared with two ticks' entries.
        trace.clear();
        hub.step(1700000000);
        EXPECT_EQ(trace, want) << "tick " << tick;
    }
    // Pins the last phase's number, so a phase added at the end must also extend the expected
    // range above.
    EXPECT_EQ(static_cast<uint16_t>(P::MeshOutbound), 21);
}

TEST(HubStepClock, AdvancesBySingleFloatSixtieth) {
    RegionManager hub(0);
    hub.step(0);
    // Exact on purpose: the step is the single-precision value widened to double, which differs
    // from 1.0 / 60.0. Changing it would shift every countdown measured in steps.
    EXPECT_EQ(hub.hub_clock, static_cast<double>(0.016666668f));
    EXPECT_EQ(hub.step_calls, 1u);
}

// The upkeep of a session must not depend on finding its region, or an outlaw whose region was
// removed would keep the bounty for good.
TEST(SessionUpkeep, OutlawExpiresEvenWhenItsRegionIsGone) {
    RegionManager hub(0);
    join(hub, 7);
    RegionManager::PlayerSession& s = hub.sessions.at(7);
    s.region_id = 999999;  // a region that does not exist
    s.outlaw_level = 2;
    s.outlaw_bounty = 50;
    // A moment on the hub clock, not a countdown: the clock reads 0.0167 after one step and 0.0333
    // after two, so it passes on the second.
    s.outlaw_expiry = 0.03;
    hub.step(1);
    EXPECT_EQ(s.outlaw_level, 2) << "not yet at 0.0167 s";
    hub.step(1);
    EXPECT_EQ(s.outlaw_level, 0);
    EXPECT_EQ(s.outlaw_bounty, 0u);
    EXPECT_EQ(s.outlaw_cleared_at, hub.hub_clock);
    EXPECT_EQ(hub.outlaw_roster_counter, 0u) << "the expiry forced the roster rebuild in the same call";
}

TEST(SessionUpkeep, CryptFetchTimesOutAfterTenSecondsOfHubTime) {
    RegionManager hub(0);
    join(hub, 3);
    RegionManager::PlayerSession& s = back(hub, 3, "w-3");
    s.crypt_fetch_in_flight = true;
    s.crypt_fetch_attempts = 1;
    int calls = 0;
    // The cap ends the loop if the fetch never times out; the range below then fails instead of
    // the test hanging.
    while (s.crypt_fetch_in_flight && calls < 1000) {
        hub.step(1);
        ++calls;
    }
    // 600 sixtieths in single precision reach 10.0 s on the 600th or 601st call.
    EXPECT_GE(calls, 599);
    // The range allows for the rounding of 600 added single-precision steps, which can fall just
    // short of 10.
    EXPECT_LE(calls, 601);
    EXPECT_TRUE(s.crypt_fetch_started);
    // The refetch check of the same call already ran the new countdown down once.
    EXPECT_FLOAT_EQ(s.crypt_refetch_countdown, 1.5f - 0.016666668f);
}

// A refetch due while the warrior's trade awaits its settlement is put off,
// not given up: once the settlement is done the warrior's state is fetched,
// so a player never stays without its stored state.
TEST(SessionUpkeep, CryptRefetchWaitsOutATradeSettlement) {
    RegionManager hub(0);
    join(hub, 3);
    RegionManager::PlayerSession& s = back(hub, 3, "w-3");
    s.crypt_fetch_attempts = 1;
    // Shorter than one step, so the refetch falls due on the first call, while the trade is still
    // settling.
    s.crypt_refetch_countdown = 0.01f;
    RegionManager::TradeSession trade{};
    trade.settling = 1;
    trade.warrior_a = "w-3";
    hub.trade_sessions.push_back(trade);
    // Drops any request queued by joining, so those found later come from the refetch.
    hub.crypt_fetch_requests.clear();
    hub.step(1);
    EXPECT_TRUE(hub.crypt_fetch_requests.empty()) << "not while the settlement is pending";
    EXPECT_GT(s.crypt_refetch_countdown, 0.0f) << "asked again later";
    hub.trade_sessions.clear();
    // Stops at the first request; the cap lies far above the roughly 90 steps that a 1.5 s wait
    // takes.
    for (int i = 0; i < 1000 && hub.crypt_fetch_requests.empty(); ++i) hub.step(1);
    ASSERT_EQ(hub.crypt_fetch_requests.size(), 1u);
    EXPECT_EQ(hub.crypt_fetch_requests[0].warrior_key, "w-3");
}

TEST(SessionUpkeep, DeferredBuildWaitsWhileBusyAndAppliesWhenIdle) {
    RegionManager hub(0);
    join(hub, 5);
    RegionManager::PlayerSession& s = back(hub, 5, "w-5");
    s.hydrated = true;
    s.deferred_build_pending = true;
    // Has to equal the session's own warrior key, because a build stored for another warrior is
    // dropped rather than applied.
    s.deferred_build_warrior_key = "w-5";
    s.deferred_loadout = 3;
    ArenaSim::CombatantSlot* slot = hub.region_sim(1)->find_player_slot(5);
    ASSERT_NE(slot, nullptr);
    for (int i = 0; i < 20; ++i) {
        // Set anew before every step, since the simulation may move the phase on and an idle tick
        // would let the build through.
        slot->state.phase = static_cast<CombatPhase>(sf::kPhaseWindup);  // busy on every tick
        hub.step(1);
        // Stops at once on a lost build, as the later checks would only repeat the same failure.
        ASSERT_TRUE(s.deferred_build_pending) << "a busy tick must not drop the backend build, tick " << i;
        ASSERT_FALSE(s.build_applied);
    }
    slot->state.phase = static_cast<CombatPhase>(sf::kPhaseIdle);
    hub.step(1);
    EXPECT_FALSE(s.deferred_build_pending);
    EXPECT_TRUE(s.build_applied);
    EXPECT_EQ(s.loadout, 3);
    // The synced value moves together with the worn one, and the slot is marked as wearing the
    // authoritative build.
    EXPECT_EQ(s.synced_loadout, 3);
    EXPECT_EQ(slot->authoritative_build_applied, 1);
}

// A backend build that had to wait is, once worn, what the session names as
// its last synced loadout and build kind, as a build applied at once is: the
// personal crypt's change watch must not take the backend's own build for a
// change of the player's and send it back.
TEST(SessionUpkeep, DeferredBuildAppliedLaterIsTheSessionsSyncedBuild) {
    RegionManager hub(0);
    join(hub, 6);
    RegionManager::PlayerSession& s = back(hub, 6, "w-6");
    s.hydrated = true;
    s.deferred_build_pending = true;
    s.deferred_build_warrior_key = "w-6";
    s.deferred_loadout = 2;
    // Makes this a saved custom build and not just a preset number; the custom flag checked at the
    // end comes from here.
    s.deferred_saved_build.has_build = 1;
    s.deferred_saved_build.mainWeapon = 2;
    ArenaSim::CombatantSlot* slot = hub.region_sim(1)->find_player_slot(6);
    ASSERT_NE(slot, nullptr);
    slot->state.phase = static_cast<CombatPhase>(sf::kPhaseWindup);
    hub.step(1);
    ASSERT_TRUE(s.deferred_build_pending);
    // The join left the synced loadout at 1. Were 2 recorded already, the session would name a
    // build the combatant does not wear yet.
    ASSERT_EQ(s.synced_loadout, 1) << "nothing is synced while the build waits";
    slot->state.phase = static_cast<CombatPhase>(sf::kPhaseIdle);
    hub.step(1);
    ASSERT_TRUE(s.build_applied);
    EXPECT_EQ(s.synced_loadout, 2);
    EXPECT_TRUE(s.custom_build);
}

TEST(SessionUpkeep, DeferredBuildWhoseApplyFailsIsRetriedAndOneForAnotherWarriorIsDropped) {
    RegionManager hub(0);
    join(hub, 5);
    RegionManager::PlayerSession& s = back(hub, 5, "w-5");
    s.deferred_build_pending = true;
    s.deferred_build_warrior_key = "w-5";
    s.deferred_loadout = 2;
    // Wounded but with nothing on record: the combatant refuses the build for now.
    hub.region_sim(1)->find_player_slot(5)->state.hp = 40.0f;
    // Three steps, so the refusal is met repeatedly and the build is seen to survive more than one
    // failed try.
    for (int i = 0; i < 3; ++i) hub.step(1);
    EXPECT_TRUE(s.deferred_build_pending);
    // Now the key no longer matches the session's, and the build goes without being applied even
    // though the combatant is still wounded.
    s.deferred_build_warrior_key = "w-old";
    hub.step(1);
    EXPECT_FALSE(s.deferred_build_pending);
    EXPECT_FALSE(s.build_applied);
}

TEST(SessionUpkeep, RefetchDuringTradeSettlementIsReArmedAndSentAfterIt) {
    RegionManager hub(0);
    join(hub, 9);
    RegionManager::PlayerSession& s = back(hub, 9, "w-9");
    s.crypt_fetch_attempts = 1;
    // One step leaves about 0.0033 s, so the countdown runs out on the second of the two calls
    // below.
    s.crypt_refetch_countdown = 0.02f;
    RegionManager::TradeSession trade{};
    trade.warrior_b = "w-9";
    trade.settling = 1;
    hub.trade_sessions.push_back(trade);
    hub.step(1);
    hub.step(1);
    EXPECT_TRUE(hub.crypt_fetch_requests.empty());
    // Exactly 1.5, because re-arming happens after this call's countdown; the first sixtieth comes
    // off on the next step.
    EXPECT_FLOAT_EQ(s.crypt_refetch_countdown, 1.5f) << "re-armed, not forgotten";
    hub.trade_sessions.clear();
    // 1.5 s is 90 steps; five more allow for rounding.
    for (int i = 0; i < 95 && hub.crypt_fetch_requests.empty(); ++i) hub.step(1);
    ASSERT_EQ(hub.crypt_fetch_requests.size(), 1u);
    EXPECT_EQ(hub.crypt_fetch_requests[0].warrior_key, "w-9");
    EXPECT_TRUE(s.crypt_fetch_in_flight);
    // Sending counts as an attempt, while the refetch put off by the settlement did not.
    EXPECT_EQ(s.crypt_fetch_attempts, 2);
}

// The opposite of a settlement: a running fetch will bring the state itself, so the due refetch is
// simply let go and the countdown rests at zero.
TEST(SessionUpkeep, RefetchSkippedWhileAFetchIsInFlightIsNotReArmed) {
    RegionManager hub(0);
    join(hub, 9);
    RegionManager::PlayerSession& s = back(hub, 9, "w-9");
    s.crypt_fetch_in_flight = true;
    s.crypt_refetch_countdown = 0.01f;
    hub.step(1);
    EXPECT_EQ(s.crypt_refetch_countdown, 0.0f);
    EXPECT_TRUE(hub.crypt_fetch_requests.empty());
}

TEST(InputWatch, SilentSessionFirstCountedAtTickCountEleven) {
    RegionManager hub(0);
    join(hub, 4);
    const RegionManager::PlayerSession& s = hub.sessions.at(4);
    std::vector<uint32_t> counted_at;
    for (int i = 0; i < 14; ++i) {
        const uint64_t before = hub.starved_session_ticks;
        // Read before the step, which advances it, so the list holds the count that the watch
        // itself saw.
        const uint32_t tick_count = s.tick_count;
        hub.step(1);
        if (hub.starved_session_ticks != before) counted_at.push_back(tick_count);
    }
    // Of the 14 silent steps only the last three are counted: the first eleven, at counts 0 to 10,
    // are a grace period after joining.
    EXPECT_EQ(counted_at, (std::vector<uint32_t>{11, 12, 13}));
    EXPECT_EQ(s.starved_hint, 15);
}

TEST(InputWatch, InputsKeepTheStreakAtZeroAndStaleInputsRaiseTheHint) {
    RegionManager hub(0);
    join(hub, 4);
    const RegionManager::PlayerSession& s = hub.sessions.at(4);
    ClientInputMsg in{};
    for (int i = 0; i < 20; ++i) {
        // Starts at 1 and rises, because 0 is a special value that bypasses the order check.
        in.seq = static_cast<uint32_t>(i + 1);
        hub.apply_player_input(4, in);
        hub.step(1);
    }
    EXPECT_EQ(hub.starved_session_ticks, 0u);
    EXPECT_EQ(hub.accepted_inputs, 20u);
    // Behind the 20 already accepted, so these three are stale.
    in.seq = 5;
    for (int i = 0; i < 3; ++i) hub.apply_player_input(4, in);
    EXPECT_EQ(hub.stale_inputs, 3u);
    EXPECT_EQ(s.stale_count, 3);
    EXPECT_EQ(s.stale_hint, 15) << "the third stale input in a row raises the hint";
    in.seq = 0;
    hub.apply_player_input(4, in);
    EXPECT_EQ(hub.accepted_inputs, 21u) << "sequence 0 is always accepted";
    in.region_id = 3;
    hub.apply_player_input(4, in);
    // The message still carries sequence 0, so the region check comes before the rule that accepts
    // 0; the accepted count would otherwise have grown.
    EXPECT_EQ(hub.stale_inputs, 4u) << "an input for another region is only counted";
}

TEST(RegionLoop, ForwardsEveryRegionEventInDrainedOrder) {
    RegionManager hub(0);
    ArenaSim& ocean = hub.ensure_ocean_region();
    ArenaSim& home = *hub.region_sim(1);
    // The regions and then the hub are emptied around one step, so events from starting up cannot
    // mix with the planted ones.
    home.drain_events();
    ocean.drain_events();
    hub.step(1);
    hub.drain_events();
    home.emit(static_cast<CombatEventKind>(9), 1, 2, Vec3{}, 0, 0.0f, "a");
    home.emit(static_cast<CombatEventKind>(9), 3, 4, Vec3{}, 0, 0.0f, "b");
    ocean.emit(static_cast<CombatEventKind>(9), 5, 6, Vec3{}, 0, 0.0f, "c");
    hub.step(1);
    std::vector<std::string> texts;
    for (const RegionEvent& e : hub.drain_events()) {
        // The step may raise events of its own. The planted ones are known by their one-letter
        // text, and the region id in front tells home (1) from ocean (3).
        if (e.event.text.size() == 1) texts.push_back(std::to_string(e.region_id) + e.event.text);
    }
    ASSERT_EQ(texts.size(), 3u);
    const size_t a = std::find(texts.begin(), texts.end(), "1a") - texts.begin();
    const size_t b = std::find(texts.begin(), texts.end(), "1b") - texts.begin();
    // Order is demanded only within a region; where the ocean's event falls between the two is
    // left open.
    EXPECT_LT(a, b);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "3c"), texts.end());
    EXPECT_TRUE(hub.drain_events().empty()) << "a second drain in the same tick is empty";
}

TEST(RegionLoop, ClassShiftUpdatesSessionAndChestBindQueuesTheNotice) {
    RegionManager hub(0);
    join(hub, 2);
    ArenaSim& home = *hub.region_sim(1);
    home.completed_class_shifts.push_back(ArenaSim::CompletedClassShift{2, 4});
    home.chest_bind_interactions.emplace_back(2, HearthBindKind::MidHillVault);
    RegionManager::PlayerSession& s = hub.sessions.at(2);
    // Cleared first, so the 3 seen afterwards must have been set by the shift.
    s.class_resend_countdown = 0;
    hub.step(1);
    EXPECT_EQ(s.active_class, 4);
    EXPECT_EQ(s.class_shift_count, 2u);
    EXPECT_EQ(s.class_resend_countdown, 3);
    const auto lines = hub.drain_chat_relays();
    // One notice in all: the class shift adds no chat line of its own, only the bind does.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].relay.text, "Bound [H] Exit Chest to Personal Crypt Chest.");
    EXPECT_EQ(lines[0].relay.channel, ChatChannel::System);
}

// The backend tells a completed equip by its kind: "loadout" while the
// equipment still follows its preset, "equip" once it is custom. A class
// shift is always sent as an equip, whatever the build's flag.
TEST(RegionLoop, EquipAndClassShiftSyncsNameTheirKind) {
    struct Case {
        const char* name;
        bool class_shift;
        uint8_t custom;
        const char* prefix;
    };
    const Case cases[] = {
        {"equip following its preset", false, 0, "loadout:"},
        {"equip with custom equipment", false, 1, "equip:"},
        {"class shift following its preset", true, 0, "equip:"},
        {"class shift with custom equipment", true, 1, "equip:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegionManager hub(0);
        join(hub, 2);
        RegionManager::PlayerSession& s = back(hub, 2, "w-kind");
        ArenaSim& home = *hub.region_sim(1);
        ArenaSim::CombatantSlot& slot = *home.find_player_slot(2);
        slot.base_build.custom_class = c.custom;
        // Lets the syncs caused by joining happen first. The queue and the session's held sync are
        // then cleared, so what follows belongs to the planted equip or shift.
        hub.step(1);
        hub.sync_events.clear();
        s.build_sync_pending = false;
        s.pending_build_sync = VeskSyncEvent{};
        if (c.class_shift) {
            home.completed_class_shifts.push_back(ArenaSim::CompletedClassShift{2, 1});
        } else {
            home.completed_equips.push_back(ArenaSim::CompletedEquip{2, {}});
        }
        hub.step(1);
        std::vector<VeskSyncEvent> syncs = hub.sync_events;
        // A sync may have gone out or still be held back in the session, so both places are
        // searched.
        if (s.build_sync_pending) syncs.push_back(s.pending_build_sync);
        ASSERT_FALSE(syncs.empty());
        bool named = false;
        // `rfind` from position 0 can match only at the start, which makes this a prefix test.
        for (const VeskSyncEvent& e : syncs) named |= e.idempotency_key.rfind(c.prefix, 0) == 0;
        EXPECT_TRUE(named) << syncs.back().idempotency_key;
    }
}

// A backed warrior binds its chest only once its stored state is applied (the
// session hydrated; the sandbox and a keyless session need not wait), and the
// bind's vault sync carries the base build, unless merchant test gear is worn.
TEST(RegionLoop, ChestBindWaitsForTheHydratedStateAndSyncsTheBaseBuild) {
    struct Case {
        const char* name;
        bool sandbox, backed, hydrated, vault_loaded, merchant_gear;
        bool binds, build_synced;
    };
    // The first two rows separate the two flags: being hydrated is enough without a loaded vault,
    // while a loaded vault alone is not. A session without a key binds but has no warrior to sync,
    // and merchant gear stops only the build, not the bind.
    const Case cases[] = {
        {"hydrated, its vault not yet reloaded", false, true, true, false, false, true, true},
        {"its vault loaded but not hydrated", false, true, false, true, false, false, false},
        {"not hydrated in the sandbox", true, true, false, false, false, true, true},
        {"no warrior key", false, false, false, false, false, true, false},
        {"hydrated, in merchant test gear", false, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegionManager hub(0);
        // Set before joining, so the player enters a hub that is already in the right mode.
        hub.set_local_sandbox_mode(c.sandbox);
        join(hub, 2);
        RegionManager::PlayerSession& s = hub.sessions.at(2);
        if (c.backed) back(hub, 2, "w-bind");
        s.hydrated = c.hydrated;
        s.vault_loaded = c.vault_loaded;
        // Differs from the chest asked for below, so a refused bind shows as this value left
        // unchanged.
        s.hearth_bind = HearthBindKind::MidHillVault;
        ArenaSim& home = *hub.region_sim(1);
        ArenaSim::CombatantSlot& slot = *home.find_player_slot(2);
        // Marks the base build: a sync that carries loadout 3 can be recognised as having taken it
        // from here.
        slot.base_build.loadout = 3;
        if (c.merchant_gear) slot.has_pre_merchant_build = 1;
        hub.sync_events.clear();
        home.chest_bind_interactions.emplace_back(2, HearthBindKind::SmugglerCove);
        hub.step(1);
        EXPECT_EQ(s.hearth_bind, c.binds ? HearthBindKind::SmugglerCove : HearthBindKind::MidHillVault);
        bool told = false;
        for (const auto& r : hub.drain_chat_relays())
            told |= r.relay.text == "Bound [H] Exit Chest to Pirate's Cove Smuggler Chest.";
        EXPECT_EQ(told, c.binds);
        std::vector<VeskSyncEvent> syncs = hub.sync_events;
        if (s.build_sync_pending) syncs.push_back(s.pending_build_sync);
        bool build = false;
        // Both parts are needed, since a sync for this warrior may also be sent without the base
        // build.
        for (const VeskSyncEvent& e : syncs) build |= e.warrior_id == "w-bind" && e.equipped_loadout == 3;
        EXPECT_EQ(build, c.build_synced);
    }
}

TEST(RegionLoop, QuestItemGivenOnceAndAFullVaultNeverGrowsPastItsCap) {
    RegionManager hub(0);
    join(hub, 2);
    RegionManager::PlayerSession& s = hub.sessions.at(2);
    ArenaSim& home = *hub.region_sim(1);
    auto* intake = home.find_player_intake_mut(2);
    ASSERT_NE(intake, nullptr);
    intake->fill(InventoryItem{4, 2, 0, 1, 0xF02F, 0});  // a full intake
    // With the intake full as well, the item has nowhere to go but the delivery queue.
    s.vault.assign(hub::kSessionVaultCap, InventoryItem{1, 0, 0, 1, 0xF001, 0});
    // The same interaction twice; the second must find the item already given although it still
    // waits in the queue.
    for (int i = 0; i < 2; ++i) {
        hub.region_sim(1)->quest_interactions.push_back(ArenaSim::QuestInteractionEvent{2, 77, 1, 1001});
        hub.step(1);
    }
    EXPECT_EQ(s.vault.size(), hub::kSessionVaultCap);
    size_t parchments = 0;
    for (const InventoryItem& it : s.delivery_queue) parchments += it.itemDefId == 61528;
    EXPECT_EQ(parchments, 1u) << "the parchment waits for the intake instead of overfilling the vault";
    EXPECT_EQ(s.sea_chart_pin.chart_id, "quest-weavers-crag");
    EXPECT_EQ(s.quest_speaker_name, "Cartographer Morrow");
}

TEST(HubWidePhases, ExpiredContainersCloseTheirViewersWindows) {
    RegionManager hub(0);
    join(hub, 1);
    join(hub, 2);
    for (uint32_t id : {5u, 6u, 7u}) {
        RegionManager::CorpseLootContainer c{};
        c.container_id = id;
        // Two neighbours in the list expire in the same step, so removing the first must not skip
        // the second; the third outlives the test.
        c.lifetime_s = id == 7 ? 60.0f : 0.01f;
        hub.loot_containers.push_back(c);
    }
    hub.sessions.at(1).open_loot_container = 5;
    hub.sessions.at(2).open_loot_container = 6;
    hub.step(1);
    ASSERT_EQ(hub.loot_containers.size(), 1u);
    EXPECT_EQ(hub.loot_containers[0].container_id, 7u);
    EXPECT_EQ(hub.sessions.at(1).open_loot_container, 0u);
    EXPECT_EQ(hub.sessions.at(2).open_loot_container, 0u);
}

TEST(HubWidePhases, LootRollWaitsForASettlementAndResolvesWhenAllVoted) {
    RegionManager hub(0);
    RegionManager::PartyLootRoll roll{};
    // The vote runs out on the first step with no votes cast, so only the settlement of player 2's
    // trade holds the roll open.
    roll.vote_timer_s = 0.01f;
    roll.participants = {1, 2};
    hub.loot_rolls.push_back(roll);
    RegionManager::TradeSession trade{};
    trade.side_a.player_id = 2;
    trade.settling = 1;
    hub.trade_sessions.push_back(trade);
    hub.step(1);
    ASSERT_EQ(hub.loot_rolls.size(), 1u);
    EXPECT_EQ(hub.loot_rolls[0].resolved, 0);
    // A blocked roll is not dropped: its timer is set to a quarter of a second for another try.
    EXPECT_FLOAT_EQ(hub.loot_rolls[0].vote_timer_s, 0.25f);
    hub.loot_rolls[0].votes.resize(2);
    hub.loot_rolls[0].votes[0].player_id = 1;
    hub.loot_rolls[0].votes[1].player_id = 2;
    hub.step(1);
    EXPECT_EQ(hub.loot_rolls[0].resolved, 0) << "everyone voted, but the settlement still blocks";
    hub.trade_sessions.clear();
    hub.step(1);
    // Only two steps, some 0.033 s, have passed since the timer read 0.25, so it is the complete
    // vote that resolves the roll and not the time.
    EXPECT_EQ(hub.loot_rolls[0].resolved, 1) << "resolved on the same call once nothing blocks";
}

TEST(HubWidePhases, DeliverySweepRunsOnEveryFifteenthCall) {
    RegionManager hub(0);
    join(hub, 1);
    RegionManager::PlayerSession& s = hub.sessions.at(1);
    s.delivery_queue.push_back(InventoryItem{4, 2, 0, 1, 0xF02F, 0});
    // Fourteen calls on a new hub stop just short of the sweep, so the item must still be queued.
    for (int call = 1; call <= 14; ++call) hub.step(1);
    EXPECT_EQ(s.delivery_queue.size(), 1u);
    hub.step(1);
    EXPECT_TRUE(s.delivery_queue.empty());
    const auto* intake = hub.region_sim(1)->find_player_intake(1);
    ASSERT_NE(intake, nullptr);
    // The intake was empty, so the item lands in its first place.
    EXPECT_EQ((*intake)[0].itemDefId, 0xF02F);
}

TEST(HubWidePhases, SkyBeaconEndsOnTheCallItsCountdownRunsOut) {
    RegionManager hub(0);
    ArenaSim& ocean = hub.ensure_ocean_region();
    hub.sky_beacon.active = 1;
    hub.sky_beacon.duration_s = 0.01f;
    // Raised by hand because the beacon's fields were set directly; hiding it again is the step's
    // work.
    ocean.set_sky_beacon_visual(true, 1, 2, 3, -4, 1);
    hub.step(1);
    EXPECT_EQ(hub.sky_beacon.active, 0);
    // Held at zero: 0.01 less one step would otherwise leave about -0.0067.
    EXPECT_EQ(hub.sky_beacon.duration_s, 0.0f);
    EXPECT_EQ(ocean.sky_beacon_visual.visible, 0) << "the last call hides the beacon";
}

// The raised beacon shows in the ocean's snapshots: its slot, boss, chart
// cell and whole seconds left (counted down, rounded up); an ocean made while
// it is up shows it too; the last call hides it.
TEST(HubWidePhases, TheOceanSnapshotShowsTheSkyBeacon) {
    {
        RegionManager hub(0);
        ArenaSim& ocean = hub.ensure_ocean_region();
        // Raised after the ocean exists, so the trigger itself has to pass the beacon on before
        // any step runs.
        hub.trigger_sky_beacon_event(6, RaidBossKind{2}, 7, -3, 2.5f);
        WorldSnapshotMsg snap = ocean.build_snapshot(0, kMaxSnapshotCombatants);
        EXPECT_EQ(snap.sky_beacon_active, 1);
        EXPECT_EQ(snap.sky_beacon_state, 2) << "slot 6 is variant 2";
        EXPECT_EQ(snap.sky_beacon_kind, 2);
        EXPECT_EQ(snap.sky_beacon_cell_x, 7);
        EXPECT_EQ(snap.sky_beacon_cell_z, -3);
        EXPECT_EQ(snap.sky_beacon_seconds, 2) << "raised: 2.5 s cut to 2";
        hub.step(1);
        snap = ocean.build_snapshot(0, kMaxSnapshotCombatants);
        EXPECT_EQ(snap.sky_beacon_seconds, 3) << "counting down: 2.4833 s shows as 3";
        // 2.5 s takes about 150 steps; the cap keeps a beacon that never ends from hanging the
        // test.
        for (int i = 0; i < 200 && hub.sky_beacon.active != 0; ++i) hub.step(1);
        snap = ocean.build_snapshot(0, kMaxSnapshotCombatants);
        EXPECT_EQ(snap.sky_beacon_active, 0);
        EXPECT_EQ(snap.sky_beacon_seconds, 0);
    }
    RegionManager hub(0);
    // No ocean exists yet, so the region must pick the beacon up when it is created. Cutting 0.4 s
    // to whole seconds would give 0, which is why a minimum of one applies.
    hub.trigger_sky_beacon_event(1, RaidBossKind{0}, -2, 5, 0.4f);
    const WorldSnapshotMsg snap = hub.ensure_ocean_region().build_snapshot(0, kMaxSnapshotCombatants);
    EXPECT_EQ(snap.sky_beacon_active, 1) << "an ocean made while the beacon is up";
    EXPECT_EQ(snap.sky_beacon_state, 1);
    EXPECT_EQ(snap.sky_beacon_cell_x, -2);
    EXPECT_EQ(snap.sky_beacon_cell_z, 5);
    EXPECT_EQ(snap.sky_beacon_seconds, 1) << "at least one second";
}

}  // namespace
}  // namespace tw
