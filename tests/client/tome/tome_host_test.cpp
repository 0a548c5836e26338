// The tome host's own rules: the lobby's connection line, the armory
// stands as the inventory tab shows them, and where the CHARACTER tab tests
// vaults and safe banking.
#include "client/tome/tome_host.h"

#include <gtest/gtest.h>

#include "client/hud/support/hud_harness.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/tome/item_description.h"
#include "client/tome/support/test_items.h"

#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

#include <cstdio>
#include <initializer_list>

namespace tw {
namespace {

// The lobby's line says why the last attempt or connection failed.
TEST(ClientLobbyStatus, TheLineNamesTheLastFailure) {
    struct Case {
        bool connected, wanted;
        const char* failure;
        const char* line;
    };
    for (const Case& c : std::initializer_list<Case>{
             {true, true, "", "Connected"},
             {false, true, "", "Connecting..."},
             {false, true, "no answer after 3.5 s", "Connecting... (last attempt: no answer after 3.5 s)"},
             {false, false, "", "Not connected"},
             {false, false, "could not resolve host", "Not connected: could not resolve host"},
         }) {
        ClientSession s;
        s.connected = c.connected;
        s.connection_wanted = c.wanted;
        s.last_failure = c.failure;
        EXPECT_EQ(lobby_status_line(s), c.line);
    }
}

// A stand that names nothing shows its kept name; a named stand its own.
TEST(ClientTomeStands, AnUnnamedStandShowsItsKeptName) {
    std::array<SavedBuildConfig, kArmoryStandCount> stands{};
    std::snprintf(stands[0].standName, kStandNameCapacity, "%s", "Renamed");
    SavedBuildNames names;
    std::snprintf(names.slots[0].data(), kStandNameCapacity, "%s", "First");
    std::snprintf(names.slots[1].data(), kStandNameCapacity, "%s", "Kept");
    const std::array<SavedBuildConfig, kArmoryStandCount> shown = stands_with_kept_names(stands, names);
    EXPECT_STREQ(shown[0].standName, "Renamed");
    EXPECT_STREQ(shown[1].standName, "Kept");
    EXPECT_STREQ(shown[2].standName, "");
}

// A welcomed session in `arena` with a snapshot; the predicted warrior at `pos`.
void welcome_in(ClientSession& s, ArenaId arena, Vec3 pos) {
    s.welcomed = true;
    s.tuning.arena = arena;
    s.player_id = 77;
    s.current.held = true;
    s.pred.valid = true;
    s.pred.state.pos = pos;
}

// On an Earth island only the dock's 18 m banks by itself; the home fjord's
// island banks everywhere. The island's biome comes from the region.
TEST(ClientTomeBankZones, TheIslandsBiomeDecidesWhereGoodsBank) {
    const float dock_z = island_biome_config(IslandBiome::Earth).trail_end_z;
    struct Case {
        uint8_t palette;
        Vec3 pos;
        bool safe;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1, {0.0f, 0.0f, dock_z + 10.0f}, true},
             {1, {0.0f, 0.0f, dock_z + 60.0f}, false},
             {6, {0.0f, 0.0f, dock_z + 60.0f}, false},  // 6 is biome 1 again
             {0, {0.0f, 0.0f, dock_z + 60.0f}, true},
         }) {
        ClientSession s;
        welcome_in(s, ArenaId::BiomeIsland, c.pos);
        s.level.desc.palette = c.palette;
        EXPECT_EQ(tome_bank_zones(s, s.pred.state).safe_bank, c.safe) << int(c.palette) << " z " << c.pos.z;
    }
}

// Aboard a ship far out at sea the warrior's deck position is not the home
// harbour's safe water: it is carried through the ship first. A record from
// the snapshot is already in the world frame.
TEST(ClientTomeBankZones, ADeckPositionIsCarriedThroughItsShip) {
    const Vec3 far_out{3100.0f, 0.0f, -2700.0f};
    ASSERT_FALSE(is_in_ocean_safe_zone(far_out, kDefaultOceanSeed));
    ClientSession s;
    welcome_in(s, ArenaId::OpenOcean, {1.0f, 0.5f, 2.0f});
    ShipState ship;
    ship.ship_id = 900;
    ship.pos = far_out;
    ship.yaw = 0.7f;
    s.current.snapshot.ships.push_back(ship);
    s.pred.state.parent_ship_id = 900;
    const TomeBankZones aboard = tome_bank_zones(s, s.pred.state);
    EXPECT_FALSE(aboard.safe_bank);
    EXPECT_GT(aboard.position.x, 3000.0f);

    CombatantState seen = s.pred.state;  // the snapshot's record: world frame as it stands
    EXPECT_TRUE(tome_bank_zones(s, seen).safe_bank);
    EXPECT_FLOAT_EQ(tome_bank_zones(s, seen).position.x, 1.0f);

    s.pred.state.parent_ship_id = 901;  // a ship the snapshot does not list
    EXPECT_TRUE(tome_bank_zones(s, s.pred.state).safe_bank);
}

// An outlaw the snapshot lists finds no safe water in the home harbour.
TEST(ClientTomeBankZones, AListedOutlawIsTurnedAwayFromSafeWater) {
    ClientSession s;
    welcome_in(s, ArenaId::OpenOcean, {4.0f, 0.0f, 3.0f});
    EXPECT_TRUE(tome_bank_zones(s, s.pred.state).safe_bank);
    OutlawPingNet ping;
    ping.player_id = 78;  // someone else
    s.current.snapshot.outlaw_pings.push_back(ping);
    EXPECT_TRUE(tome_bank_zones(s, s.pred.state).safe_bank);
    s.current.snapshot.outlaw_pings.back().player_id = 77;
    EXPECT_FALSE(tome_bank_zones(s, s.pred.state).safe_bank);
}

// The hold the tab shows is the first ship the player owns or stands on.
TEST(ClientTomeOwnShip, TheFirstShipOwnedOrStoodOn) {
    ClientSession s;
    welcome_in(s, ArenaId::OpenOcean, {});
    EXPECT_EQ(tome_own_ship(s, &s.pred.state), nullptr);
    ShipState other, stood_on, owned;
    other.ship_id = 10;
    other.owner_id = 5;
    stood_on.ship_id = 11;
    stood_on.cargo_crates = 2;
    owned.ship_id = 12;
    owned.owner_id = 77;
    owned.cargo_crates = 4;
    owned.flags = shipf::kFlagHeavyLoad;
    s.current.snapshot.ships = {other, owned, stood_on};
    const ShipState* mine = tome_own_ship(s, &s.pred.state);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->ship_id, 12u);
    s.pred.state.parent_ship_id = 11;
    EXPECT_EQ(tome_own_ship(s, &s.pred.state)->ship_id, 12u) << "the first in the list wins";
    s.current.snapshot.ships = {other, stood_on, owned};
    EXPECT_EQ(tome_own_ship(s, &s.pred.state)->ship_id, 11u);
    s.player_id = 0;
    s.pred.state.parent_ship_id = 0;
    EXPECT_EQ(tome_own_ship(s, &s.pred.state), nullptr) << "no owner id matches a ship without one";
    s.current.held = false;
    s.pred.state.parent_ship_id = 11;
    EXPECT_EQ(tome_own_ship(s, &s.pred.state), nullptr);
}

// The header names the chest the server bound the hearth to in the warrior's
// record, and the hold reads the own ship's crates and warp lock.
TEST(ClientTomeInventoryContext, HearthChestAndShipHold) {
    ClientSession s;
    welcome_in(s, ArenaId::OpenOcean, {});
    ShipState ship;
    ship.ship_id = 12;
    ship.owner_id = 77;
    ship.cargo_crates = 3;
    ship.flags = shipf::kFlagHeavyLoad | shipf::kFlagAnchored;
    s.current.snapshot.ships = {ship};
    struct Case { HearthBindKind kind; const char* chest; };
    for (const Case c : {Case{HearthBindKind::MidHillVault, "Personal Crypt Chest"},
                         Case{HearthBindKind::PortTavern, "Fjord Port Inn Chest"},
                         Case{HearthBindKind::ShipCabin, "Galley Cabin Chest"}}) {
        cf::hearth_bind(s.pred.state) = static_cast<uint8_t>(c.kind);
        inv::RpgInventoryCallbacks cb;
        fill_tome_inventory_context(s, s.pred.state, cb);
        const std::string header = inv::inventory_header_line(s.pred.state, nullptr, cf::hearth_bind(s.pred.state));
        EXPECT_NE(header.find(c.chest), std::string::npos) << header;
        EXPECT_EQ(cb.ship_crates, 3u);
        EXPECT_EQ(cb.ship_flags, ship.flags);
    }
}


// The HUD's two flags beside the tab: the own personal island (not anyone
// else's, not another arena) and a ship to board from the water beside it.
TEST(ClientTomeInventoryContext, OwnIslandAndAShipInReach) {
    ClientSession s;
    welcome_in(s, ArenaId::PersonalIsland, {});
    s.player_id = 77;
    s.current.snapshot.personal_island.owner_id = 77;
    inv::RpgInventoryCallbacks own;
    fill_tome_inventory_context(s, s.pred.state, own);
    EXPECT_EQ(own.on_own_island, 1);
    s.current.snapshot.personal_island.owner_id = 78;
    inv::RpgInventoryCallbacks visit;
    fill_tome_inventory_context(s, s.pred.state, visit);
    EXPECT_EQ(visit.on_own_island, 0) << "another player's island";

    welcome_in(s, ArenaId::OpenOcean, {});
    s.current.snapshot.personal_island.owner_id = 77;
    ShipState ship;
    ship.ship_id = 12;
    ship.pos = Vec3{0.0f, 0.0f, 0.0f};
    s.current.snapshot.ships = {ship};
    s.pred.state.pos = Vec3{2.0f, 0.0f, 0.0f};
    s.current.snapshot.combatants = {s.pred.state};
    inv::RpgInventoryCallbacks sea;
    fill_tome_inventory_context(s, s.pred.state, sea);
    EXPECT_EQ(sea.on_own_island, 0) << "the open ocean is no island";
    EXPECT_EQ(sea.ship_in_reach, 1) << "in the water beside the ship";
    s.pred.state.pos = Vec3{80.0f, 0.0f, 0.0f};
    s.current.snapshot.combatants = {s.pred.state};
    inv::RpgInventoryCallbacks far;
    fill_tome_inventory_context(s, s.pred.state, far);
    EXPECT_EQ(far.ship_in_reach, 0) << "80 m off";
}

// The class values come from the snapshot's class state; without one the
// tab's field sack holds the default classes 0, 1 and 2 with class 0 active.
TEST(ClientTomeInventoryContext, ClassStateOrTheDefaultSack) {
    ClientSession s;
    welcome_in(s, ArenaId::OpenOcean, {});
    s.current.snapshot.class_slots[0] = 4;
    s.current.snapshot.class_slots[1] = 255;
    s.current.snapshot.class_slots[2] = 1;
    s.current.snapshot.active_class = 3;
    s.current.snapshot.class_runtime_tenths = 12;
    inv::RpgInventoryCallbacks cb;
    fill_tome_inventory_context(s, s.pred.state, cb);
    EXPECT_EQ(cb.field_sack, (std::array<uint8_t, kClassSlotCount>{4, 255, 1}));
    EXPECT_EQ(cb.active_class, 3);
    EXPECT_EQ(cb.redress_cooldown, 12);
    EXPECT_EQ(cb.custom_classes, &s.current.snapshot.custom_classes);
    EXPECT_EQ(cb.class_action_bar, &s.current.snapshot.active_class_actions);
    s.current.held = false;
    inv::RpgInventoryCallbacks none;
    fill_tome_inventory_context(s, s.pred.state, none);
    EXPECT_EQ(none.field_sack, (std::array<uint8_t, kClassSlotCount>{0, 1, 2}));
    EXPECT_EQ(none.active_class, 0);
    EXPECT_EQ(none.custom_classes, nullptr);
    EXPECT_EQ(none.class_action_bar, nullptr);
}

// The turntable shows the item picked this frame at this frame's view: the
// tab draws the picture after its own picks, so a click on a bag item turns
// the new item, not the one selected before it.
TEST(ClientTomeTurntable, TheItemPickedThisFrameIsTheOneOnTheTurntable) {
    hud::test::HudHarness h(1600.0f, 900.0f);
    ClientSession s;
    welcome_in(s, ArenaId::GraveyardHub, {});
    const InventoryItem shield = inv::test::make_item(kItemCategoryOffhand, 1);
    s.current.snapshot.vault = {shield};
    std::array<char, 32> name{}, host{};
    std::array<char, 240> chat{};
    bool solo = false, capture = false, manual_open = false, bones = false, chat_focused = false;
    int32_t tab = 1;  // CHARACTER
    input::Keymap keymap;
    input::GameActionId capture_action{};
    input::BindSlot capture_slot{};
    uint8_t manual_subtab = 0;
    MeshBatch batch;
    inv::RpgInventoryUiState ui;
    ItemIconGpuAtlas atlas;
    atlas.initialized = true;  // no GPU: the pictures are drawn, their uploads skipped
    double chat_time = 0.0;
    SfxEngine sfx;
    TomeHostRefs refs{.session = s, .player_name = name, .host_input = host, .solo = solo, .tome_tab = tab,
                      .keymap = keymap, .rebind_capture_active = capture, .rebind_action = capture_action,
                      .rebind_slot = capture_slot, .combat_manual_open = manual_open,
                      .combat_manual_subtab = manual_subtab, .batch = batch, .inventory_ui = ui,
                      .icon_atlas = atlas, .inventory_bone_status = bones, .chat_focused = chat_focused,
                      .chat_line = chat, .last_chat_activity = chat_time, .sfx = sfx,
                      .trade_open = [] { return false; }};
    const auto draw = [&] { draw_command_tome_for_app(refs); };
    h.frame(draw);  // the first frame picks the warrior's weapon and shows it
    EXPECT_EQ(ui.selected_item.category, kItemCategoryWeapon);
    EXPECT_EQ(atlas.turntable_tile, icon_tile_for_inventory_item(ui.selected_item)) << "an empty picture first";
    const hud::test::DrawRecord d = h.frame(draw);  // the table's columns are laid out from the second
    // Without the icon atlas a bag tile names its item, wrapped: the name's first word.
    const std::string title = inv::describe_item_for_turntable(shield).title;
    const hud::test::DrawnText* tile = d.text(title.substr(0, title.find(' ')));
    ASSERT_NE(tile, nullptr) << d.all_texts();
    const ImVec2 at(tile->pos.x + 6.0f, tile->pos.y + 6.0f);
    h.frame(draw, at);
    h.frame(draw, at, true);
    h.frame(draw, at);  // the press released in place: a click selects the shield
    ASSERT_EQ(ui.selected_item.category, kItemCategoryOffhand);
    EXPECT_EQ(atlas.turntable_tile, icon_tile_for_inventory_item(shield)) << "the picture still shows the weapon";
}

}  // namespace
}  // namespace tw
