// Going ashore on personal islands, hydration from the backend, trap requests
// and the RTS purse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "server/hub/travel/region_manager.h"
#include "server/sim/islands/rts_workers.h"
#include "support/backed_player.h"

namespace tw {
namespace {

// Going ashore requires standing near this point, so tests put players exactly on it.
constexpr Vec3 kHarbourLanding{4.4f, 0.02f, 78.4f};

// Looks in region 1 alone and does not follow a player who has gone to an island.
CombatantState* hub_combatant(RegionManager& hub, uint64_t player) {
    return hub.region_sim(1)->find_player_combatant_mut(player);
}

// A player standing on the hub's harbour landing.
void admit_at_landing(RegionManager& hub, uint64_t player) {
    // Position and phase are then written straight into the combatant, because disembarking checks
    // both and the spawn need not satisfy them.
    hub.add_player(player, 1, nullptr, true);
    CombatantState* c = hub_combatant(hub, player);
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_NE(c, nullptr);
    c->pos = kHarbourLanding;
    c->phase = CombatPhase::Ready;
}

// Fields other than the action stay zero until the caller sets them.
PersonalIslandActionMsg island_action(PersonalIslandAction a) {
    PersonalIslandActionMsg m{};
    m.action = static_cast<uint8_t>(a);
    return m;
}

// Plays the backend's answer for an owner's island. An asker of 0 means that no visitor prompted
// it, and ok = false is a refusal. traps and trap_ids are matched by index, and the id list may be
// the shorter one.
void hydrate(RegionManager& hub, uint64_t asker, uint64_t owner, const std::string& key, bool ok,
             std::vector<TrapNet> traps = {}, std::vector<std::string> trap_ids = {}, uint8_t stratum = 0) {
    // Later checks read these fixed values back: the island id is "isl-" plus the key, the vault
    // holds 640 gold, and there is one worker.
    hub.apply_vesk_personal_island_hydrate(asker, owner, key, "isl-" + key, "Gullrock", ok, true, 640, 3, false, {},
                                           {{5, "SkeletonPeon"}}, std::move(traps), std::move(trap_ids), "lm-1", 0,
                                           0, false, stratum);
}

TEST(PersonalIslands, VisitorsOfAnUnhydratedIslandShareOneRequestAndGoAshoreOnTheAnswer) {
    RegionManager hub(0);
    hub.ticket_secret = "s3cret";
    admit_at_landing(hub, 1);
    // Gives the owner the warrior key under which the island is requested; without one the
    // visitors would be refused instead of waiting.
    testing::admit_backed_player(hub, 1, "w-owner");
    admit_at_landing(hub, 2);
    admit_at_landing(hub, 3);
    // False covers waiting as well as refusal, so what follows tells the two apart by the request
    // and the waiting list.
    EXPECT_FALSE(hub.disembark_to_personal_island(2, 1)) << "waits for the island";
    EXPECT_FALSE(hub.disembark_to_personal_island(3, 1));
    EXPECT_FALSE(hub.disembark_to_personal_island(3, 1)) << "asking twice keeps one place in the line";
    const auto requests = hub.drain_personal_island_hydrate_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].owner_warrior_key, "w-owner");
    // Players 2 and 3, although three calls were made.
    EXPECT_EQ(hub.island_waiting_visitors.at(1).size(), 2u);

    // The answer names visitor 2 as the asker, yet it must bring everyone in the line ashore,
    // visitor 3 included.
    hydrate(hub, 2, 1, "w-owner", true);
    const uint64_t island = hub.personal_island_region_id(1);
    EXPECT_EQ(hub.player_region(2), island);
    EXPECT_EQ(hub.player_region(3), island);
    const ArenaSim* sim = hub.region_sim(island);
    ASSERT_NE(sim, nullptr);
    EXPECT_STREQ(sim->personal_island.name, "Gullrock");
    EXPECT_EQ(sim->personal_island.vault_gold, 640u);
    EXPECT_EQ(sim->personal_island.workers.size(), 1u);
    // Neither the line of visitors nor the mark of a running request may outlive the answer.
    EXPECT_TRUE(hub.island_waiting_visitors.empty());
    EXPECT_TRUE(hub.island_hydrations_in_flight.empty());
}

TEST(PersonalIslands, RefusalsOfGoingAshore) {
    RegionManager hub(0);
    admit_at_landing(hub, 1);
    admit_at_landing(hub, 2);
    EXPECT_FALSE(hub.disembark_to_personal_island(2, 1)) << "an owner without a warrior key cannot be hydrated";
    EXPECT_TRUE(hub.drain_personal_island_hydrate_requests().empty());
    EXPECT_FALSE(hub.disembark_to_personal_island(2, 0)) << "no owner";
    // From here on a missing warrior key no longer matters, so the next refusals can come from
    // position and phase.
    hub.set_local_sandbox_mode(true);
    // 82.0 - 78.4 = 3.6 m along z, with x and y unchanged.
    hub_combatant(hub, 2)->pos = Vec3{4.4f, 0.02f, 82.0f};
    EXPECT_FALSE(hub.disembark_to_personal_island(2, 1)) << "3.6 m from the landing";
    // Every cause is put right before the next is tried. The same call succeeds at the end, which
    // shows that the refusals came from the distance and the phase.
    hub_combatant(hub, 2)->pos = kHarbourLanding;
    hub_combatant(hub, 2)->phase = CombatPhase::Shattered;
    EXPECT_FALSE(hub.disembark_to_personal_island(2, 1));
    hub_combatant(hub, 2)->phase = CombatPhase::Ready;
    EXPECT_TRUE(hub.disembark_to_personal_island(2, 1)) << "sandbox islands are made at once";
    admit_at_landing(hub, 3);
    // Counted before the call, because a request naming an arbitrary owner must not make the table
    // of place ids grow.
    const size_t held = hub.place_keys.id_of_key.size();
    EXPECT_FALSE(hub.disembark_to_personal_island(3, 987654)) << "an owner the hub does not know";
    EXPECT_EQ(hub.place_keys.id_of_key.size(), held) << "no island id is claimed for it";
}

TEST(PersonalIslands, TheOwnerCountsAsNoVisitorAndFourVisitorsFillTheIsland) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    for (uint64_t p = 1; p <= 6; ++p) admit_at_landing(hub, p);
    // The owner goes first, so if the owner took up a visitor's place, player 5 would already be
    // turned away below.
    ASSERT_TRUE(hub.disembark_to_personal_island(1, 1));
    for (uint64_t p = 2; p <= 5; ++p) EXPECT_TRUE(hub.disembark_to_personal_island(p, 1)) << p;
    EXPECT_FALSE(hub.disembark_to_personal_island(6, 1)) << "a fifth visitor";
    EXPECT_STREQ(hub.region_sim(hub.personal_island_region_id(1))->personal_island.name, "Argonaut");
}

TEST(PersonalIslands, HydrateAnswersKeepProgressAndPlaceEveryTrap) {
    RegionManager hub(0);
    TrapNet t{};
    t.kind = 2;
    hydrate(hub, 0, 7, "w-7", false);
    EXPECT_EQ(hub.region_sim(hub.personal_island_region_id(7)), nullptr) << "a refusal builds nothing";
    // Three traps with a single id between them: the surplus traps must still be placed and not
    // cut off at the length of the id list.
    hydrate(hub, 0, 7, "w-7", true, {t, t, t}, {"trap-a"}, 3);
    const uint64_t id = hub.personal_island_region_id(7);
    const ArenaSim* sim = hub.region_sim(id);
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(sim->traps.size(), 3u);
    EXPECT_EQ(sim->traps[0].backend_id, "trap-a");
    EXPECT_EQ(sim->traps[2].backend_id, "") << "a trap past the id list has no id";
    EXPECT_EQ(sim->island_id, "isl-w-7");
    // Carries no traps and stratum 1 against the 3 already held; the higher stratum stays. The sim
    // pointer is read again afterwards, which relies on the region being kept and not replaced.
    hydrate(hub, 0, 7, "w-7", true, {}, {}, 1);
    EXPECT_EQ(sim->cleared_stratum, 3) << "a later answer never lowers the stratum";
    EXPECT_EQ(sim->traps.size(), 3u) << "a hydrated island is not rebuilt";
}

TEST(PersonalIslands, TrapsOfABackedIslandWaitForTheBackend) {
    RegionManager hub(0);
    hub.ticket_secret = "s3cret";
    testing::admit_backed_player(hub, 1, "w-1");
    hydrate(hub, 0, 1, "w-1", true);
    // The session is moved by hand, and the warrior is then added to the island's own sim, since
    // going ashore is not what is tested here.
    hub.sessions.at(1).region_id = hub.personal_island_region_id(1);
    ArenaSim* island = hub.region_sim(hub.sessions.at(1).region_id);
    ASSERT_NE(island->add_player(1, 1, "Bones", false), nullptr);
    PersonalIslandActionMsg place = island_action(PersonalIslandAction::PlaceTrap);
    place.trap_kind = 1;
    place.pos = Vec3{12.0f, 0.0f, -4.0f};
    // True means that the request was accepted; the trap itself appears once
    // apply_vesk_trap_action brings the answer.
    EXPECT_TRUE(hub.handle_personal_island_action(1, place));
    EXPECT_TRUE(island->traps.empty()) << "nothing is placed before the answer";
    const auto requests = hub.drain_personal_island_trap_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].warrior_key, "w-1");
    EXPECT_FALSE(requests[0].rearm);
    // The region id comes from the drained request, as it would travel to the backend and back.
    EXPECT_TRUE(hub.apply_vesk_trap_action(requests[0].region_id, 1, true, false, 1, place.pos, 0.0f, 0, "trap-9"));
    ASSERT_EQ(island->traps.size(), 1u);
    EXPECT_EQ(island->traps[0].backend_id, "trap-9");
    EXPECT_FALSE(hub.apply_vesk_trap_action(1, 1, true, false, 1, place.pos, 0.0f, 0, "x"))
        << "an answer for a region that is no island is ignored";

    // Re-arming a trap that is still placed is refused; a fired one goes to the backend with its id.
    PersonalIslandActionMsg rearm = island_action(PersonalIslandAction::RearmTrap);
    // index holds the trap's network id, not its position in the list.
    rearm.index = island->traps[0].net.id;
    EXPECT_FALSE(hub.handle_personal_island_action(1, rearm));
    // Set directly to make it a fired trap, which is what allows the re-arm.
    island->traps[0].net.state = 3;
    EXPECT_TRUE(hub.handle_personal_island_action(1, rearm));
    const auto rearms = hub.drain_personal_island_trap_requests();
    ASSERT_EQ(rearms.size(), 1u);
    // The backend is given its own id for the trap, not the network id that the player's message
    // used.
    EXPECT_EQ(rearms[0].trap_id, "trap-9");

    // Without the backend's island id a backed placement is refused; unbacked, it is placed at once.
    hub.region_sim(hub.sessions.at(1).region_id)->island_id.clear();
    EXPECT_FALSE(hub.handle_personal_island_action(1, place));
    hub.sessions.at(1).vesk_backed = false;
    EXPECT_FALSE(hub.handle_personal_island_action(1, place)) << "placed at once, it needs a Trap Mechanism";
    // Finds the player's slot on the island so that the item can go straight into its backpack.
    int slot = -1;
    for (int i = 0; i < kCombatantSlotCount && slot < 0; ++i)
        if (island->slots[static_cast<size_t>(i)].active == 1 && island->slots[static_cast<size_t>(i)].state.player_id == 1)
            slot = i;
    ASSERT_GE(slot, 0);
    // Category 4 with subtype 3 is the Trap Mechanism that the refusal above asks for.
    InventoryItem mechanism{};
    mechanism.category = 4;
    mechanism.subtype = 3;
    mechanism.count = 1;
    island->slots[static_cast<size_t>(slot)].backpack[0] = mechanism;
    EXPECT_TRUE(hub.handle_personal_island_action(1, place));
    EXPECT_EQ(island->traps.size(), 2u);
    // The stack held one, so paying for the trap empties the place completely.
    EXPECT_EQ(island->slots[static_cast<size_t>(slot)].backpack[0], InventoryItem{});
    // Neither of the two unbacked attempts sent anything to the backend.
    EXPECT_TRUE(hub.drain_personal_island_trap_requests().empty());
}

TEST(PersonalIslands, RtsPurseAndArrivalReceipts) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    hub.set_local_sandbox_mode(true);
    IslandRtsCommandMsg astray{};
    astray.pos.x = std::numeric_limits<float>::quiet_NaN();  // refused whatever the town's stockpile holds
    // The command is refused, yet the check below finds the wallet filled, so the sandbox purse is
    // set up before the position is judged.
    EXPECT_FALSE(hub.handle_island_rts_command(1, astray));
    EXPECT_EQ(hub.sessions.at(1).wallet_gold, 500u) << "an empty sandbox wallet commands with 500 gold";
    // No session has this id.
    EXPECT_FALSE(hub.handle_island_rts_command(99, IslandRtsCommandMsg{}));

    hub.apply_vesk_arrival_receipt(1, "isl-1", "", true);
    // Differs from the accepted receipt below in its last argument alone; that flag being false is
    // enough to drop it.
    hub.apply_vesk_arrival_receipt(1, "isl-1", "tok", false);
    EXPECT_TRUE(hub.drain_arrival_receipts().empty());
    hub.apply_vesk_arrival_receipt(1, "isl-1", "tok", true);
    EXPECT_EQ(hub.drain_arrival_receipts().size(), 1u);
}

TEST(PersonalIslands, OverheadGateAndTheBunker) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(1, 1, nullptr, true);
    hub.add_player(2, 1, nullptr, true);
    ArenaSim* island = hub.ensure_personal_island_region(1, "Cay");
    ASSERT_NE(island, nullptr);
    // The owner passes with no guild and neither flag set.
    EXPECT_TRUE(island->can_issue_overhead_rts_command(1, 0, false, false)) << "the owner";
    // Player and island both have guild 0 here. Two zeros must not count as the same guild, even
    // with both flags set.
    EXPECT_FALSE(island->can_issue_overhead_rts_command(2, 0, true, true)) << "no guild on the island";
    island->fortress.guild_id = 44;
    EXPECT_TRUE(island->can_issue_overhead_rts_command(2, 44, true, false)) << "a steward of its guild";
    EXPECT_FALSE(island->can_issue_overhead_rts_command(2, 44, false, false));
    EXPECT_TRUE(island->can_issue_overhead_rts_command(2, 44, false, true)) << "guild members allowed";
    // Player id 0 is nobody, so a matching guild and both flags do not help.
    EXPECT_FALSE(island->can_issue_overhead_rts_command(0, 44, true, true));

    // Puts the visitor on the island first, so the refusal is about ownership and not about being
    // elsewhere.
    hub.sessions.at(2).region_id = hub.personal_island_region_id(1);
    EXPECT_FALSE(hub.handle_personal_island_action(2, island_action(PersonalIslandAction::SealBunker)))
        << "only the owner seals the bunker";
    hub.sessions.at(1).region_id = hub.personal_island_region_id(1);
    EXPECT_TRUE(hub.handle_personal_island_action(1, island_action(PersonalIslandAction::SealBunker)));
    EXPECT_EQ(island->personal_island.bunker_sealed, 1);
    EXPECT_FALSE(hub.handle_personal_island_action(1, island_action(PersonalIslandAction::TurnInBrandedSkull)))
        << "only in the hub";
}

// An emptied island that is reclaimed first sends what changed since its
// last save: the owner's timber is not lost with the region.
TEST(PersonalIslands, AReclaimedIslandSavesItsChangesFirst) {
    RegionManager hub(0);
    hub.ticket_secret = "s3cret";
    testing::admit_backed_player(hub, 1, "w-1");
    // Called directly because the hydrate helper does not pass the last arguments, which fill the
    // island's stores; the first of them is 9 timber.
    hub.apply_vesk_personal_island_hydrate(0, 1, "w-1", "isl-w-1", "Gullrock", true, true, 640, 3, false, {}, {}, {},
                                           {}, "", 0, 0, false, 0, true, 9, 4, 70000);
    const uint64_t id = hub.personal_island_region_id(1);
    ArenaSim* island = hub.region_sim(id);
    ASSERT_NE(island, nullptr);
    // The owner is still in the hub region, and an island with nobody on it is what
    // reclaim_empty_crypts may remove.
    ASSERT_EQ(island->player_count(), 0);
    island->personal_island.timber = 12;
    hub.reclaim_empty_crypts();
    EXPECT_EQ(hub.region_sim(id), nullptr) << "nobody needs it";
    // The save has to be queued before the region goes. The island pointer is dead by now, so from
    // here on the test uses the id and the drained save alone.
    const auto saves = hub.drain_personal_island_state_saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].save.island_id, "isl-w-1");
    EXPECT_EQ(saves[0].save.timber, 12u);
}

// A backed island's record is saved when it changes (and not when it was
// just restored); a purse that pays an RTS command is saved at once with it.
TEST(PersonalIslands, SavesAndThePurseDeduction) {
    RegionManager hub(0);
    hub.ticket_secret = "s3cret";
    testing::admit_backed_player(hub, 1, "w-1");
    // The last three arguments are timber, cut stone and iron; 70000 is more than a store can hold
    // and is cut to kIslandStockMax.
    hub.apply_vesk_personal_island_hydrate(0, 1, "w-1", "isl-w-1", "Gullrock", true, true, 640, 3, false, {}, {}, {},
                                           {}, "", 0, 0, false, 0, true, 9, 4, 70000);
    const uint64_t id = hub.personal_island_region_id(1);
    ArenaSim* island = hub.region_sim(id);
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(island->personal_island.timber, 9);
    EXPECT_EQ(island->personal_island.cut_stone, 4);
    EXPECT_EQ(island->personal_island.iron, kIslandStockMax) << "stores saturate";
    // Hydration has to record the restored state as already saved, otherwise every restored island
    // would at once be sent back unchanged.
    hub.save_personal_island(id, *island, "", 0);
    EXPECT_TRUE(hub.drain_personal_island_state_saves().empty()) << "just restored: nothing to save";

    island->personal_island.timber = 12;
    hub.save_personal_island(id, *island, "", 0);
    // The second call finds nothing new since the first, although the first save has not been
    // drained yet.
    hub.save_personal_island(id, *island, "", 0);
    auto saves = hub.drain_personal_island_state_saves();
    ASSERT_EQ(saves.size(), 1u) << "one save per change";
    EXPECT_EQ(saves[0].save.island_id, "isl-w-1");
    EXPECT_EQ(saves[0].save.owner_warrior_id, "w-1");
    EXPECT_EQ(saves[0].save.timber, 12u);
    EXPECT_EQ(saves[0].save.vault_gold, 640u);
    // This save was made without a payer, so it must report no gold taken from a purse.
    EXPECT_EQ(saves[0].save.purse_gold_spent, 0u);

    // The owner trains a peon: 25 gold from the purse, saved at once and once.
    hub.sessions.at(1).region_id = id;
    ASSERT_NE(island->add_player(1, 1, "Bones", false), nullptr);
    hub.sessions.at(1).wallet_gold = 100;
    IslandRtsCommandMsg train{};
    train.command = static_cast<uint8_t>(IslandRtsCommand::TrainWorker);
    train.worker_role = static_cast<uint8_t>(IslandWorkerRole::SkeletonPeon);
    ASSERT_TRUE(hub.handle_island_rts_command(1, train));
    // 100 - 25 = 75; the same 25 appears in the save as purse_gold_spent, so the wallet and the
    // record agree.
    EXPECT_EQ(hub.sessions.at(1).wallet_gold, 75u);
    saves = hub.drain_personal_island_state_saves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].save.payer_warrior_id, "w-1");
    EXPECT_EQ(saves[0].save.purse_gold_spent, 25u);
    // The island was hydrated without workers, so this one is the peon just trained.
    EXPECT_EQ(saves[0].save.workers.size(), 1u);
    // The save takes gold from a purse, so it carries a key by which a repeated delivery can be
    // told from a second payment.
    EXPECT_NE(saves[0].idempotency_key, "");

    // An empty purse of a backed player is a purse of 0: the vault pays, nothing is deducted.
    hub.sessions.at(1).wallet_gold = 0;
    // With purse and vault both at 0 nobody can pay. The command fails, and the sandbox's 500 gold
    // is not handed to a backed player.
    island->personal_island.vault_gold = 0;
    EXPECT_FALSE(hub.handle_island_rts_command(1, train));
    EXPECT_TRUE(hub.drain_personal_island_state_saves().empty());

    hub.set_local_sandbox_mode(true);
    // A real change, on an island that still has its backend id, so sandbox mode is what stops the
    // save.
    island->personal_island.timber = 1;
    hub.save_personal_island(id, *island, "", 0);
    EXPECT_TRUE(hub.drain_personal_island_state_saves().empty()) << "a sandbox saves nothing";
}

// A sandbox owner ashore on a new island, which takes the castaway start:
// the shack and the one peon homed at it.
struct PiCastaway {
    // The hub owns the region that island points into. peon is a copy taken on arrival and does
    // not follow later changes; its ids are what the other methods use.
    RegionManager hub{0};
    ArenaSim* island = nullptr;
    IslandWorkerNet peon{};
    // Contains ASSERTs, which leave this method only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop before they use a null island.
    void ashore() {
        hub.set_local_sandbox_mode(true);
        admit_at_landing(hub, 1);
        ASSERT_TRUE(hub.disembark_to_personal_island(1, 1));
        island = hub.region_sim(hub.personal_island_region_id(1));
        ASSERT_NE(island, nullptr);
        ASSERT_EQ(island->personal_island.buildings.size(), 1u) << "the driftwood shack";
        ASSERT_EQ(island->personal_island.workers.size(), 1u) << "its peon";
        peon = island->personal_island.workers[0];
    }
    // Looks the peon's combatant up by entity id at every call; null once it has no active slot.
    const CombatantState* body() const {
        for (const ArenaSim::CombatantSlot& s : island->slots)
            if (s.active == 1 && s.state.entity_id == peon.entity_id) return &s.state;
        return nullptr;
    }
    // Orders the peon to `spot` and steps until it is within 1.2 m or the
    // ticks run out; how far off it stopped.
    float walk_to(const Vec3& spot, int ticks) {
        IslandRtsCommandMsg order{};
        order.command = static_cast<uint8_t>(IslandRtsCommand::UnitOrder);
        order.order_kind = static_cast<uint8_t>(RtsWorkerTask::Move);
        order.unit_ids = {peon.id};
        order.pos = spot;
        // A refused order returns a distance that no limit accepts, so it fails the caller's check
        // like a peon that never arrived.
        if (!hub.handle_island_rts_command(1, order)) return 1e9f;
        float left = 1e9f;
        for (int i = 0; i < ticks && left > 1.2f && body() != nullptr; ++i) {
            hub.step(1'800'000'000);
            // Checked again because the step itself may have removed the peon. The distance is
            // taken on the ground plane, leaving height out.
            if (body() != nullptr) left = std::hypot(body()->pos.x - spot.x, body()->pos.z - spot.z);
        }
        return left;
    }
};

// A new island takes the castaway start. The shack stands on the courtyard's
// west wall, so the doorstep behind it lies in the level's walls: its peon
// starts at the courtyard's worker spawn instead (walled in there, it could
// never move) and walks where it is ordered.
TEST(PersonalIslands, TheCastawayPeonStartsClearOfTheWallsAndWalksWhereOrdered) {
    PiCastaway f;
    ASSERT_NO_FATAL_FAILURE(f.ashore());
    // The start position was moved away from the shack, but the link to its home building must not
    // change with it.
    EXPECT_EQ(f.peon.worker_word_18, f.island->personal_island.buildings[0].id) << "the shack stays its home";
    EXPECT_LE(f.walk_to(Vec3{3.0f, 0.0f, 4.5f}, 900), 1.2f)
        << "stopped at " << f.body()->pos.x << ", " << f.body()->pos.z;
}

// The shack covers the navigation node in the courtyard's west doorway: an
// order whose route ran through it led the peon into the shack's wall. The
// route now goes round buildings, and the peon gets there.
TEST(PersonalIslands, APeonOrderedPastTheShackRoutesRoundIt) {
    PiCastaway f;
    ASSERT_NO_FATAL_FAILURE(f.ashore());
    // The same peon walks both legs, so the second starts where the first ended, with up to 1800
    // steps for each.
    for (const Vec3& spot : {Vec3{-6.0f, 0.0f, 5.0f}, Vec3{2.0f, 0.0f, 10.0f}})
        EXPECT_LE(f.walk_to(spot, 1800), 1.2f)
            << "to " << spot.x << ", " << spot.z << ": stopped at " << f.body()->pos.x << ", " << f.body()->pos.z;
}

// A building placed on a deeded island raises the deed's stage to the
// island's own tech stage.
TEST(PersonalIslands, APlacementRaisesTheDeedToTheIslandsTechStage) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(1, 1, nullptr, true);
    ArenaSim* island = hub.ensure_personal_island_region(1, "Cay");
    ASSERT_NE(island, nullptr);
    const uint64_t id = hub.personal_island_region_id(1);
    RegionManager::DeededLandmassEntry deed;
    deed.region_id = id;
    deed.owner_key = 1;
    // Starts below the island's tech stage of 3, so that a raise can be seen.
    deed.tier = 0;
    hub.deeded_landmasses.push_back(deed);
    // The action applies to the region the session is in, so the owner is put on the island
    // without a crossing.
    hub.sessions.at(1).region_id = id;
    island->personal_island.timber = 500;
    island->personal_island.tech_stage = 3;
    PersonalIslandActionMsg m = island_action(PersonalIslandAction::PlaceBuilding);
    m.building_kind = 8;  // needs nothing before it
    bool placed = false;
    const Vec3 c = island->layout.spawn_pos;
    // Tries spots outwards from the spawn until one is accepted, since the free ground depends on
    // the layout. Rings 3 to 20 give radii of 6 to 40 m, and 16 steps of 0.3926991 rad, 22.5
    // degrees each, make the circle. Ring 3 with k = 4, for example, lies 6 m from the spawn along
    // z.
    for (int ring = 3; ring <= 20 && !placed; ++ring) {
        for (int k = 0; k < 16 && !placed; ++k) {
            const float a = static_cast<float>(k) * 0.3926991f, r = 2.0f * static_cast<float>(ring);
            m.pos = Vec3{c.x + r * std::cos(a), 0.0f, c.z + r * std::sin(a)};
            placed = hub.handle_personal_island_action(1, m);
        }
    }
    ASSERT_TRUE(placed);
    // The deed takes the island's stage of 3, not a value derived from the building kind 8.
    EXPECT_EQ(hub.deeded_landmasses.back().tier, 3);
}

}  // namespace
}  // namespace tw
