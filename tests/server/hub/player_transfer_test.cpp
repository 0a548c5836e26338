#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "server/hub/economy_fixture.h"

#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

constexpr uint64_t kPlayer = 77;
constexpr uint64_t kCrypt = 100500;

// A hub with one player, "Tester", in the hub region.
struct TransferFixture {
    RegionManager hub{0};
    TransferFixture() {
        hub.set_local_sandbox_mode(true);
        hub.add_player(kPlayer, 1, "Tester", false);
    }
    RegionManager::PlayerSession& session() { return *hub.find_session(kPlayer); }
    bool move(uint64_t target, ArenaId arena, bool with_ship = false) {
        return hub.transfer_player(kPlayer, target, arena, "", false, Vec3{}, 0.0f, with_ship);
    }
};

// Takes every free slot of the region with bots; the region then admits nobody.
void fill_region(ArenaSim& sim) {
    for (int guard = 0; guard < 2 * kCombatantSlotCount && sim.spawn_bot(0) != 0; ++guard) {}
    ASSERT_EQ(sim.free_slot_count(), 0);
}

// A move takes the combatant out of the old region and admits it into the new
// one with its build, backpack and intake; the session and the Welcome record follow.
TEST(PlayerTransfer, MovesTheCombatantWithItsCarriedState) {
    TransferFixture f;
    ArenaSim& home = *f.hub.region_sim(1);
    CombatantState& st = *home.find_player_combatant_mut(kPlayer);
    st.loadout = 3;
    st.offhand = 2;
    st.bone_armor[1] = 4;
    const InventoryItem pack_item{4, 9, 0, 5, 0xF036, 0};
    const InventoryItem intake_item{4, 8, 0, 2, 0xF035, 0};
    (*home.find_player_backpack_mut(kPlayer))[4] = pack_item;
    (*home.find_player_intake_mut(kPlayer))[2] = intake_item;
    home.set_player_stats(kPlayer, 5, 2);
    const uint32_t seq = f.session().move_seq;

    ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));

    EXPECT_EQ(home.find_player_combatant(kPlayer), nullptr) << "gone from the old region";
    const ArenaSim* crypt = f.hub.region_sim(kCrypt);
    ASSERT_NE(crypt, nullptr) << "the target was made on demand";
    const CombatantState* there = crypt->find_player_combatant(kPlayer);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->loadout, 3);
    EXPECT_EQ(there->offhand, 2);
    EXPECT_EQ(there->bone_armor[1], 4);
    EXPECT_EQ((*crypt->find_player_backpack(kPlayer))[4], pack_item);
    EXPECT_EQ((*crypt->find_player_intake(kPlayer))[2], intake_item);
    EXPECT_NEAR(there->pos.z, 0.75f, 0.5f) << "an empty crypt cell's own spawn point";

    const RegionManager::PlayerSession& s = f.session();
    EXPECT_EQ(s.region_id, kCrypt);
    EXPECT_EQ(s.move_seq, seq + 1);
    EXPECT_EQ(s.entity_id, there->entity_id);
    EXPECT_EQ(s.kills, 5);
    EXPECT_EQ(s.deaths, 2);
    const std::vector<RegionTransfer> t = f.hub.drain_transfers();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].player_id, kPlayer);
    EXPECT_EQ(t[0].from_region, 1u);
    EXPECT_EQ(t[0].to_region, kCrypt);
    EXPECT_EQ(t[0].move_seq, seq + 1);
    EXPECT_EQ(t[0].entity_id, there->entity_id);
    EXPECT_EQ(t[0].procgen.kind, crypt->procgen_desc.kind);

    // And back: the same state returns to the hub, at the point asked for.
    ASSERT_TRUE(f.hub.transfer_player(kPlayer, 1, ArenaId::GraveyardHub, "", true, {-58.0f, 1.0f, 15.2f}, 3.14159265f,
                                      false));
    EXPECT_EQ(f.hub.region_sim(kCrypt)->find_player_combatant(kPlayer), nullptr);
    const CombatantState* back = home.find_player_combatant(kPlayer);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->loadout, 3);
    EXPECT_EQ((*home.find_player_backpack(kPlayer))[4], pack_item);
    EXPECT_NEAR(back->pos.x, -58.0f, 0.01f);
    EXPECT_EQ(f.session().move_seq, seq + 2);
}

// The guild standing travels: the target's rank table knows the player's
// rank from the moment it arrives, as the fortress commands read it there.
TEST(PlayerTransfer, GuildRankIsSeatedInTheTarget) {
    TransferFixture f;
    f.session().guild_id_hash = 0x5eed;
    f.session().guild_tag = "TAG";
    f.session().guild_rank = 1;  // an officer
    ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));
    const ArenaSim* crypt = f.hub.region_sim(kCrypt);
    ASSERT_NE(crypt, nullptr);
    const auto rank = crypt->guild_ranks.find(kPlayer);
    ASSERT_NE(rank, crypt->guild_ranks.end());
    EXPECT_EQ(rank->second, 1);
}

// A refused move changes nothing: the session, the player's belongings and
// skulls, the transfer queue; only an empty region nobody needs is reclaimed.
TEST(PlayerTransfer, RefusalsLeaveThePlayerWhereItWas) {
    struct Case {
        const char* name;
        uint64_t player;
        uint64_t target;
        bool full_target;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no session", 99, kCrypt, false},
             {"already there", kPlayer, 1, false},
             {"region id 0", kPlayer, 0, false},
             {"a full region", kPlayer, kCrypt, true},
         }) {
        TransferFixture f;
        if (c.full_target) fill_region(f.hub.ensure_crypt_region(kCrypt, ArenaId::EmptyCryptCell, "", nullptr));
        f.session().pending_extra_crates = 4;
        ArenaSim& home = *f.hub.region_sim(1);
        home.held_skulls.emplace_back(kPlayer, ArenaSim::HeldBrandedSkull{555, 40});
        const InventoryItem pack_item{4, 9, 0, 5, 0xF036, 0};
        (*home.find_player_backpack_mut(kPlayer))[4] = pack_item;
        const size_t regions = f.hub.regions.size();
        const uint64_t entity = f.session().entity_id;
        EXPECT_FALSE(f.hub.transfer_player(c.player, c.target, ArenaId::EmptyCryptCell, "", false, Vec3{}, 0.0f, false))
            << c.name;
        EXPECT_EQ(home.held_skulls.size(), 1u) << c.name << ": the skull stays with its holder";
        EXPECT_EQ((*home.find_player_backpack(kPlayer))[4], pack_item) << c.name;
        EXPECT_EQ(f.session().pending_extra_crates, 4) << c.name;
        EXPECT_EQ(f.session().region_id, 1u) << c.name;
        EXPECT_EQ(f.session().move_seq, 1u) << c.name;
        EXPECT_EQ(f.session().entity_id, entity) << c.name;
        EXPECT_NE(f.hub.region_sim(1)->find_player_combatant(kPlayer), nullptr) << c.name;
        EXPECT_EQ(f.hub.regions.size(), c.full_target ? regions - 1 : regions)
            << c.name << ": a full empty region made on demand is reclaimed at once";
        EXPECT_TRUE(f.hub.drain_transfers().empty()) << c.name;
    }
}

// A move out of the hub hands the merchant's try-on gear back and reads the
// active class before the target is asked: a full target turns the player
// down, but the player stands in its own gear with its class noted.
TEST(PlayerTransfer, ARefusedMoveOutOfTheHubStillHandsTheTryOnGearBack) {
    TransferFixture f;
    fill_region(f.hub.ensure_crypt_region(kCrypt, ArenaId::EmptyCryptCell, "", nullptr));
    ArenaSim& home = *f.hub.region_sim(1);
    ArenaSim::CombatantSlot& slot = *home.find_player_slot(kPlayer);
    slot.pre_merchant_build = slot.state;
    slot.has_pre_merchant_build = 1;
    cf::weapon(slot.state) = kWeaponJoustingLance;
    cf::custom_loadout(slot.state) = 1;
    slot.active_class_index = 2;
    f.session().active_class = 0;
    ASSERT_TRUE(home.player_has_merchant_test_gear(kPlayer));

    EXPECT_FALSE(f.move(kCrypt, ArenaId::EmptyCryptCell));
    EXPECT_EQ(f.session().region_id, 1u);
    EXPECT_FALSE(home.player_has_merchant_test_gear(kPlayer)) << "the try-on gear went back";
    EXPECT_NE(cf::weapon(home.find_player_slot(kPlayer)->state), kWeaponJoustingLance);
    EXPECT_EQ(f.session().active_class, 2) << "the active class written back on the session";
}

// A move ends the mover's trade, open or only offered, before the target is
// asked to take the player: both sides are told "Player changed region", and
// a refused move leaves the trade ended too, never half-open.
TEST(PlayerTransfer, AMoveEndsTheMoversTradeForBothSidesEvenWhenRefused) {
    struct Case {
        const char* name;
        bool accepted;     // the invite was accepted: the trade is open
        bool full_target;  // the target admits nobody
    };
    for (const Case& c : std::initializer_list<Case>{
             {"an open trade, the move made", true, false},
             {"an open trade, the move refused", true, true},
             {"an invite, the move made", false, false},
         }) {
        SCOPED_TRACE(c.name);
        test::EconomyHub e;
        e.hub.set_local_sandbox_mode(true);
        e.join(1, Vec3{-20.0f, 60.0f, -70.0f}, "Ann");
        e.join(2, Vec3{-18.5f, 60.0f, -70.0f}, "Bob");
        TradeActionMsg invite{};
        invite.action = TradeActionKind::Invite;
        invite.partner_id = 2;
        ASSERT_TRUE(e.hub.handle_trade_action(1, invite));
        if (c.accepted) {
            TradeActionMsg accept{};
            accept.action = TradeActionKind::Accept;
            ASSERT_TRUE(e.hub.handle_trade_action(2, accept));
        }
        if (c.full_target) fill_region(e.hub.ensure_crypt_region(kCrypt, ArenaId::EmptyCryptCell, "", nullptr));
        e.hub.trade_syncs.clear();
        EXPECT_EQ(e.hub.transfer_player(1, kCrypt, ArenaId::EmptyCryptCell, "", false, Vec3{}, 0.0f, false),
                  !c.full_target);
        EXPECT_EQ(e.session(1).region_id, c.full_target ? 1u : kCrypt);
        EXPECT_TRUE(e.hub.trade_sessions.empty());
        for (uint64_t p : {1u, 2u}) {
            EXPECT_EQ(e.session(p).trade_id, 0u) << p;
            EXPECT_EQ(e.session(p).trade_invite_id, 0u) << p;
            std::string told;
            bool open = true;
            for (const RegionManager::PlayerTradeSync& v : e.hub.trade_syncs) {
                if (v.player_id != p) continue;
                told = v.msg.status_text;
                open = v.msg.trade_open;
            }
            EXPECT_EQ(told, "Player changed region") << p;
            EXPECT_FALSE(open) << p;
        }
    }
}

// Going to sea without a ship there gives one named after the player, placed
// by the count of ships afloat, and puts the player on its deck.
TEST(PlayerTransfer, EmbarkingGivesAShipNamedAfterThePlayer) {
    struct Case { int afloat; float x; };
    for (const Case& c : std::initializer_list<Case>{{0, -14.25f}, {1, -4.75f}, {3, 14.25f}, {4, -14.25f}}) {
        TransferFixture f;
        ArenaSim& ocean = f.hub.ensure_ocean_region();
        while (static_cast<int>(ocean.ships.size()) < c.afloat) {
            ASSERT_NE(ocean.spawn_ship_of_class(0, {0.0f, 0.0f, -300.0f - 30.0f * static_cast<float>(ocean.ships.size())},
                                                0.0f, ShipHullClass::ClassicCutter, "Other"),
                      0u);
        }
        f.session().stored_crates = 3;
        ASSERT_TRUE(f.hub.embark_to_ocean(kPlayer)) << c.afloat;
        const ArenaSim::ShipSlot* ship = ocean.find_player_ship(kPlayer);
        ASSERT_NE(ship, nullptr) << c.afloat;
        EXPECT_STREQ(ship->net.name, "Tester's Argo");
        EXPECT_NEAR(ship->net.pos.x, c.x, 1e-3f) << c.afloat;
        EXPECT_NEAR(ship->net.pos.z, 88.5f, 1e-3f);
        EXPECT_EQ(ship->net.cargo_crates, 3) << "the cargo kept from the last visit";
        EXPECT_EQ(f.session().stored_crates, 0);
        const CombatantState* st = ocean.find_player_combatant(kPlayer);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->parent_ship_id, ship->net.ship_id) << "aboard";
        EXPECT_EQ(f.hub.player_region(kPlayer), kOceanRegionId);
    }
}

// Going to sea with a ship of one's own afloat boards it: the player stands
// on that hull's own deck point, a galley's high deck as much as a skiff's.
TEST(PlayerTransfer, EmbarkingBoardsTheOwnShipAtItsHullsDeckPoint) {
    for (ShipHullClass hull : {ShipHullClass::ClassicCutter, ShipHullClass::OarSkiff, ShipHullClass::ArgonautGalley,
                               ShipHullClass::BroadsideBrig}) {
        TransferFixture f;
        ArenaSim& ocean = f.hub.ensure_ocean_region();
        const uint64_t ship_id = ocean.spawn_ship_of_class(kPlayer, {0.0f, 0.0f, -300.0f}, 0.0f, hull, "Mine");
        ASSERT_NE(ship_id, 0u);
        f.session().pending_extra_crates = 3;  // a raid's spoils waiting for the ship
        ASSERT_TRUE(f.hub.embark_to_ocean(kPlayer));
        const ArenaSim::ShipSlot* own = ocean.find_ship(ship_id);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->net.cargo_crates, 3) << "the spoils go aboard as plain crates";
        EXPECT_EQ(own->net.aux_count, 0) << "none of them special";
        EXPECT_EQ(f.session().pending_extra_crates, 0);
        const CombatantState* st = ocean.find_player_combatant(kPlayer);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->parent_ship_id, ship_id) << static_cast<int>(hull);
        const Vec3 deck = ship_hull_spec(static_cast<uint8_t>(hull)).boarding_spawn;
        EXPECT_NEAR(st->pos.x, deck.x, 1e-4f) << static_cast<int>(hull);
        EXPECT_NEAR(st->pos.y, deck.y, 1e-4f) << static_cast<int>(hull);
        EXPECT_NEAR(st->pos.z, deck.z, 1e-4f) << static_cast<int>(hull);
        EXPECT_EQ(ocean.ships.size(), 1u) << "no second ship";
    }
}

// Leaving the ocean keeps the ship's cargo on the session; returning when the
// ship is gone brings a new one loaded with it.
TEST(PlayerTransfer, ShipCargoWaitsOnTheSessionAwayFromTheSea) {
    TransferFixture f;
    f.session().display_name.clear();
    ASSERT_TRUE(f.hub.embark_to_ocean(kPlayer));
    ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    ArenaSim::ShipSlot* ship = ocean.find_player_ship(kPlayer);
    ASSERT_NE(ship, nullptr);
    EXPECT_STREQ(ship->net.name, "Argo") << "an empty display name";
    ship->net.cargo_crates = 6;
    ASSERT_TRUE(f.move(1, ArenaId::GraveyardHub));
    EXPECT_EQ(f.session().stored_crates, 6);
    const CombatantState* st = f.hub.region_sim(1)->find_player_combatant(kPlayer);
    ASSERT_NE(st, nullptr);
    EXPECT_NEAR(st->pos.z, 62.0f, 1.0f) << "landed at the harbour";
    ASSERT_TRUE(ocean.erase_ship(ocean.find_player_ship(kPlayer)->net.ship_id));
    ASSERT_TRUE(f.hub.embark_to_ocean(kPlayer));
    ASSERT_NE(ocean.find_player_ship(kPlayer), nullptr);
    EXPECT_EQ(ocean.find_player_ship(kPlayer)->net.cargo_crates, 6);
}

// The crates the player's combatant carries by hand; -1 without one.
int pt_carried_by_hand(const ArenaSim& sim) {
    for (const ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.player_id == kPlayer && !sf::is_ai(s.state)) return cf::carried_cargo(s.state);
    return -1;
}

// Plunder crates carried by hand stay in hand on land and go aboard at sea,
// where they count as delivered plunder: a dock does not sell them as cargo,
// and losing the ship sinks them.
TEST(PlayerTransfer, CarriedPlunderStaysInHandAshoreAndIsDeliveredAboardAtSea) {
    TransferFixture f;
    f.session().carried_plunder_crates = 3;
    ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));
    EXPECT_EQ(pt_carried_by_hand(*f.hub.region_sim(kCrypt)), 3) << "in hand";
    EXPECT_EQ(f.session().carried_plunder_crates, 3);

    ASSERT_TRUE(f.hub.embark_to_ocean(kPlayer));
    ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
    const ArenaSim::ShipSlot* ship = ocean.find_player_ship(kPlayer);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->net.cargo_crates, 3) << "aboard";
    EXPECT_NE(ship->net.flags & kShipFlagPlunder, 0);
    EXPECT_EQ(f.session().carried_plunder_crates, 0);
    EXPECT_EQ(f.session().plunder_load, 3) << "counted as delivered plunder";
    EXPECT_EQ(pt_carried_by_hand(ocean), 0) << "not in hand at sea";
}

// Living mercenaries follow their employer into the new region.
TEST(PlayerTransfer, MercenariesFollowTheirEmployer) {
    TransferFixture f;
    ArenaSim& home = *f.hub.region_sim(1);
    ASSERT_NE(home.hire_mercenary(kPlayer, 1, 1, "Brannoc", 0, 0, "c-1", nullptr), 0u);
    ASSERT_EQ(home.count_player_mercenaries(kPlayer), 1);
    ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));
    EXPECT_EQ(home.count_player_mercenaries(kPlayer), 0);
    EXPECT_EQ(f.hub.region_sim(kCrypt)->count_player_mercenaries(kPlayer), 1);
}

// The menagerie moves with its player, and the perched pet shows on the new combatant.
TEST(PlayerTransfer, PerchedPetsTravelAlong) {
    TransferFixture f;
    ASSERT_TRUE(f.hub.region_sim(1)->set_player_pet_perch(kPlayer, 2, kPetCryptMouse, false));
    f.hub.region_sim(1)->ensure_player_menagerie(kPlayer).first.dream.text = "remembered";
    ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));
    const ArenaSim& crypt = *f.hub.region_sim(kCrypt);
    ASSERT_EQ(crypt.menageries.count(kPlayer), 1u);
    EXPECT_EQ(crypt.menageries.at(kPlayer).perches[2].first, 9);
    EXPECT_EQ(crypt.menageries.at(kPlayer).dream.text, "remembered") << "the dream moves with the pets";
    EXPECT_EQ(crypt.find_player_combatant(kPlayer)->companion_bytes[4] & kPerchSpeciesMask, kPetCryptMouse);
}

// A pinned sea chart is shown again whenever the player reaches the ocean.
TEST(PlayerTransfer, SeaChartPinAppliesOnArrivalAtSea) {
    for (bool pinned : {false, true}) {
        TransferFixture f;
        f.session().sea_chart_pin.active = pinned ? 1 : 0;
        f.session().sea_chart_pin.tier = 2;
        f.session().sea_chart_pin.island_q = 5;
        f.session().sea_chart_pin.island_r = -3;
        ASSERT_TRUE(f.move(kOceanRegionId, ArenaId::OpenOcean));
        const ArenaSim& ocean = *f.hub.region_sim(kOceanRegionId);
        EXPECT_EQ(ocean.find_player_ship(kPlayer), nullptr) << "no ship asked for";
        const ArenaSim::PlayerChartPin* pin = nullptr;
        for (const auto& [pid, p] : ocean.chart_pins) {
            if (pid == kPlayer) pin = &p;
        }
        ASSERT_EQ(pin != nullptr, pinned);
        if (pin != nullptr) {
            EXPECT_EQ(pin->active, 1);
            EXPECT_EQ(pin->kind, 2);
            EXPECT_EQ(pin->x, 5);
            EXPECT_EQ(pin->z, -3);
        }
    }
}

// A fallen mercenary is not hired again; with the backend on and the warrior
// verified its contract is paid back, otherwise nothing is asked of the backend.
TEST(PlayerTransfer, FallenMercenaryIsRefundedNotRehired) {
    for (bool backed : {false, true}) {
        TransferFixture f;
        f.hub.vesk_sync_enabled = true;
        f.session().vesk_backed = backed;
        f.session().warrior_key = backed ? "w-1" : "";
        ArenaSim& home = *f.hub.region_sim(1);
        const uint64_t merc = home.hire_mercenary(kPlayer, 1, 1, "Brannoc", 0, 0, "c-7", nullptr);
        ASSERT_NE(merc, 0u);
        home.find_combatant(merc)->phase = static_cast<CombatPhase>(sf::kPhaseDead);
        ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));
        EXPECT_EQ(f.hub.region_sim(kCrypt)->count_player_mercenaries(kPlayer), 0) << backed;
        const std::vector<RegionManager::MercLifecycleRequest> r = f.hub.drain_merc_lifecycle_requests();
        ASSERT_EQ(r.size(), backed ? 1u : 0u);
        if (backed) {
            EXPECT_EQ(r[0].kind, hub::MercLifecycleKind::Refund);
            EXPECT_EQ(r[0].employer_warrior_key, "w-1");
            EXPECT_EQ(r[0].contract_id, "c-7");
        }
    }
}

// Branded skulls travel with their holder and leave the old region.
TEST(PlayerTransfer, BrandedSkullsTravelWithTheirHolder) {
    TransferFixture f;
    ArenaSim& home = *f.hub.region_sim(1);
    home.held_skulls.emplace_back(kPlayer, ArenaSim::HeldBrandedSkull{555, 40});
    home.held_skulls.emplace_back(12345, ArenaSim::HeldBrandedSkull{556, 10});
    ASSERT_TRUE(f.move(kCrypt, ArenaId::EmptyCryptCell));
    ASSERT_EQ(home.held_skulls.size(), 1u);
    EXPECT_EQ(home.held_skulls[0].first, 12345u) << "another holder's skull stays";
    const ArenaSim& crypt = *f.hub.region_sim(kCrypt);
    ASSERT_EQ(crypt.held_skulls.size(), 1u);
    EXPECT_EQ(crypt.held_skulls[0].first, kPlayer);
    EXPECT_EQ(crypt.held_skulls[0].second.outlaw_id, 555u);
}

// Landing on a charted island notes its dock market (none for index 0); the
// notes go to the backend once when a verified player comes home from the sea.
TEST(PlayerTransfer, RelicPickupsAreNotedOnIslandsAndHandedInAtHome) {
    TransferFixture f;
    f.session().vesk_backed = true;
    f.session().warrior_key = "w-9";
    ASSERT_TRUE(f.hub.transfer_player(kPlayer, 300000, ArenaId::BiomeIsland, "", false, Vec3{}, 0.0f, false));
    EXPECT_TRUE(f.session().relic_pickups.empty()) << "index 0 has no market";
    ASSERT_TRUE(f.hub.transfer_player(kPlayer, 300002, ArenaId::BiomeIsland, "", false, Vec3{}, 0.0f, false));
    ASSERT_EQ(f.session().relic_pickups.size(), 1u);
    EXPECT_EQ(f.session().relic_pickups[0].region, ocean_dock_market_id(2, 0x7E5EA1420001ull));
    ASSERT_TRUE(f.move(kOceanRegionId, ArenaId::OpenOcean));
    EXPECT_EQ(f.session().relic_pickups.size(), 1u) << "the same market again, its time raised";
    f.hub.sync_events.clear();
    ASSERT_TRUE(f.move(1, ArenaId::GraveyardHub));
    EXPECT_TRUE(f.session().relic_pickups.empty());
    ASSERT_EQ(f.hub.sync_events.size(), 1u);
    EXPECT_EQ(f.hub.sync_events[0].region_market_id, "graveyard");
    EXPECT_EQ(f.hub.sync_events[0].warrior_id, "w-9");
    ASSERT_EQ(f.hub.sync_events[0].retrieve_from_regions.size(), 1u);
}

}  // namespace
}  // namespace tw
