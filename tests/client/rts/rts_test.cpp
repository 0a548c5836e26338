// The RTS command view: the camera rig, selection and control groups, the
// command card and smart orders, and the placement preview.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/rts/rts_camera.h"
#include "client/rts/rts_orders.h"
#include "client/rts/rts_placement.h"
#include "client/rts/rts_selection.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::rts {
namespace {

constexpr float kPi = 3.14159265358979f;

TEST(RtsCamera, YawStepsGlideAndPanning) {
    EXPECT_NEAR(rotate_placement_yaw_step(0.0f, false), kPi / 2, 1e-6f);
    EXPECT_NEAR(std::fabs(rotate_placement_yaw_step(3 * kPi / 4, true)), kPi, 1e-5f);
    EXPECT_NEAR(rotate_placement_yaw_step(kPi, false), -kPi / 2, 1e-5f);
    EXPECT_NEAR(rotate_placement_yaw_step(0.1f, true), kPi / 4, 1e-6f) << "snapped to the grid";
    EXPECT_EQ(rotate_placement_yaw_step(NAN, false), 0.0f);

    RtsCameraRig rig;
    rig.active = true;
    rig.blend_time = 0.0f;  // behaves as 0.05 s
    Vec3 eye, target;
    rig.step_and_blend_pose(0.025f, {0, 2, 0}, {0, 2, -1}, eye, target);
    EXPECT_FLOAT_EQ(rig.blend, 0.5f);
    rig.blend_time = 0.45f;
    rig.blend = 0.0f;
    for (int i = 0; i < 27; ++i) rig.step_and_blend_pose(1.0f / 60.0f, {0, 2, 0}, {0, 2, -1}, eye, target);
    EXPECT_NEAR(rig.blend, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.z, rig.focus.z + 26.0f * std::cos(0.959931f), 1e-3f) << "at yaw 0 the eye is on the +z side";
    // Leaving the view, the overhead far distance holds until the glide back
    // is all but done.
    rig.active = false;
    EXPECT_TRUE(rig.far_view());
    rig.blend = 2e-4f;
    EXPECT_TRUE(rig.far_view());
    rig.blend = kRigFarViewBlend;
    EXPECT_FALSE(rig.far_view());

    // Panning speed by height: 0.65 at 13 m, 2 at 80 m; forward moves toward -z.
    for (auto [h, factor] : {std::pair{13.0f, 0.65f}, std::pair{80.0f, 2.0f}}) {
        RtsCameraRig r;
        r.active = true;
        r.height = h;
        r.step_controls(1.0f, 0.0f, 1.0f, -1, -1, 1000, 1000, false);
        EXPECT_NEAR(r.focus.z, -26.0f * factor, 1e-3f) << h;
    }
    // Edge scrolling needs a window over four margins each way.
    RtsCameraRig small;
    small.active = true;
    small.step_controls(1.0f, 0, 0, 1.0f, 40.0f, 88.0f, 500.0f, true);
    EXPECT_EQ(small.focus.x, 0.0f);
    small.step_controls(1.0f, 0, 0, 1.0f, 40.0f, 89.0f, 500.0f, true);
    EXPECT_LT(small.focus.x, 0.0f);
    // Bounds clamp, whatever the order of each pair.
    RtsCameraRig b;
    b.min_x = 10.0f;
    b.max_x = -10.0f;
    b.jump_to_xz(50.0f, -100.0f, 3.0f);
    EXPECT_EQ(b.focus.x, 10.0f);
    EXPECT_EQ(b.focus.z, -64.0f);
}

TEST(RtsCamera, InverseAndScreenRays) {
    const Mat4 vp = perspective(1.0f, 1.5f, 0.1f, 500.0f, false) * Mat4::look_at({0, 20, 20}, {0, 0, 0}, {0, 1, 0});
    Mat4 inv;
    ASSERT_TRUE(invert_mat4(vp, inv));
    const ScreenRay centre = unproject_screen_ray_inv_vp(600, 400, 1200, 800, inv, false);
    ASSERT_TRUE(centre.valid);
    EXPECT_NEAR(centre.direction.y, -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(centre.direction.z, -std::sqrt(0.5f), 1e-3f);
    const ScreenRay thin = unproject_screen_ray_inv_vp(0, 0, 1, 800, inv, false);
    EXPECT_FALSE(thin.valid);
    EXPECT_EQ(thin.direction.y, -1.0f);
    Mat4 zero;
    Mat4 untouched = Mat4::identity();
    EXPECT_FALSE(invert_mat4(zero, untouched));
    EXPECT_EQ(untouched, Mat4::identity());
    // The cursor's ground point on flat ground at 1 m.
    Vec3 g;
    ASSERT_TRUE(cursor_ground_point(centre, [](float, float) { return 1.0f; }, g));
    EXPECT_NEAR(g.y, 1.0f, 1e-5f);
    EXPECT_NEAR(g.z, 1.0f, 0.05f);
}

// The march steps 0.85 m at a time while the step stays within the 240 m
// reach: a cliff edge the level ray meets before the last step (239.7 m) is
// found, one between that step and 240 m is not (the next step, 240.55 m,
// lies past the reach), and skipped heights (not finite) are stepped over.
TEST(RtsCamera, CursorGroundMarchEndsAtTheLastStepWithinTheReach) {
    ScreenRay level;
    level.origin = {0.0f, 0.0f, 0.0f};
    level.direction = {1.0f, 0.0f, 0.0f};  // no plane fallback for a level ray
    level.valid = true;
    const auto cliff = [](float x, float) { return x < 239.5f ? 5.0f : -5.0f; };
    Vec3 g;
    ASSERT_TRUE(cursor_ground_point(level, cliff, g));
    EXPECT_GT(g.x, 238.85f);
    EXPECT_LE(g.x, 239.7f);
    EXPECT_FALSE(cursor_ground_point(level, [](float x, float) { return x < 239.85f ? 5.0f : -5.0f; }, g))
        << "no step between 239.7 m and 240 m";
    const auto holes = [](float x, float) {
        return x > 10.0f && x < 30.0f ? std::numeric_limits<float>::quiet_NaN() : (x < 50.0f ? 5.0f : -5.0f);
    };
    ASSERT_TRUE(cursor_ground_point(level, holes, g));
    EXPECT_NEAR(g.x, 50.0f, 0.85f);
    EXPECT_FALSE(cursor_ground_point(level, [](float x, float) { return x < 240.5f ? 5.0f : -5.0f; }, g));
}

// The march brackets the ground between two of its own steps: the ray's
// origin is no end of a bracket. A cursor ray starting 0.1 m under a 0.3 m
// floor (a camera sunk into the ground) and rising out of it is not taken to
// meet the floor on its way out; it falls back to the sea plane at 0.
TEST(RtsCamera, CursorGroundMarchBracketsOnlyBetweenItsSteps) {
    ScreenRay rising;
    rising.origin = {0.0f, -0.1f, 0.0f};
    rising.direction = {0.70710678f, 0.70710678f, 0.0f};
    rising.valid = true;
    Vec3 g;
    ASSERT_TRUE(cursor_ground_point(rising, [](float, float) { return 0.3f; }, g));
    EXPECT_NEAR(g.y, 0.0f, 1e-5f) << "the sea plane, not the floor left behind";
    EXPECT_NEAR(g.x, 0.1f, 1e-4f);
    // Between two steps the same floor is found as before.
    ScreenRay falling;
    falling.origin = {0.0f, 2.0f, 0.0f};
    falling.direction = {0.70710678f, -0.70710678f, 0.0f};
    falling.valid = true;
    ASSERT_TRUE(cursor_ground_point(falling, [](float, float) { return 0.3f; }, g));
    EXPECT_NEAR(g.y, 0.3f, 1e-5f);
    EXPECT_NEAR(g.x, 1.7f, 0.03f);
}

// A top-down orthographic view: world x to window x, world z to window y.
Mat4 rs_top_down() { return ortho_shadow_projection(50.0f, 0.1f, 200.0f, false) * Mat4::look_at({0, 100, 0}, {0, 0, 0}, {0, 0, -1}); }

std::vector<SelectableUnitView> rs_units() {
    return {{1, 3, {0, 0, 0}}, {2, 3, {10, 0, 0}}, {3, 4, {-10, 0, 0}}, {4, 3, {40, 0, 0}}};
}

// The selectable units are the snapshot's RTS workers, the ids the
// server's orders name, in a guild fortress (which sends no island record)
// as on a personal island; a worker whose warrior lies shattered is left out,
// one without a warrior stands where its record says. The card counts the
// same workers against its cap.
TEST(RtsSelection, TheSnapshotsWorkersAreSelectableInAFortressToo) {
    WorldSnapshotMsg snap;
    snap.has_personal_island = 0;
    const auto worker = [](uint16_t id, uint64_t entity, uint8_t role, Vec3 at) {
        RtsWorkerSnapshotNet w;
        w.id = id;
        w.entity_id = entity;
        w.role = role;
        w.position = at;
        return w;
    };
    snap.rts_workers = {worker(3, 30, 4, {1, 0, 2}), worker(4, 40, 3, {5, 0, 5}), worker(5, 50, 3, {7, 0, 7}),
                        worker(6, 60, 3, {0, -150, 0})};
    CombatantState guard;
    guard.entity_id = 30;
    guard.pos = {2, 0.5f, 3};
    CombatantState fallen;
    fallen.entity_id = 40;
    cf::set_phase(fallen, static_cast<uint8_t>(CombatPhase::Shattered));
    snap.combatants = {guard, fallen};
    const std::vector<SelectableUnitView> units = collect_selectable_units(&snap);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].id, 3);
    EXPECT_EQ(units[0].role, 4);
    EXPECT_EQ(units[0].position.x, 2.0f) << "at its warrior's position";
    EXPECT_EQ(units[1].id, 5);
    EXPECT_EQ(units[1].position.z, 7.0f) << "at its own record's position";
    EXPECT_EQ(build_card_context(&snap, {}, 0, ArenaId::GuildFortress).worker_count, 4);
    EXPECT_TRUE(collect_selectable_units(nullptr).empty());
}

TEST(RtsSelection, ClicksDoubleClicksMarqueeAndGroups) {
    const Mat4 vp = rs_top_down();
    const auto units = rs_units();
    float ux = 0, uy = 0;
    ASSERT_TRUE(project_to_window(vp, {10, 0.924f, 0}, 1000, 1000, ux, uy));
    RtsSelectionSet s;
    EXPECT_EQ(s.select_click_at_screen(500, 500, vp, 1000, 1000, units, false, 1.0, 28.0f, 0.35), 1);
    EXPECT_EQ(s.selection, std::vector<uint16_t>{1});
    // 0.36 s later: a toggle with Shift.
    EXPECT_EQ(s.select_click_at_screen(500, 500, vp, 1000, 1000, units, true, 1.36, 28.0f, 0.35), 1);
    EXPECT_TRUE(s.selection.empty());
    // Within 0.35 s: every peon within 28 m that is on screen.
    s.select_click_at_screen(500, 500, vp, 1000, 1000, units, false, 2.0, 28.0f, 0.35);
    s.select_click_at_screen(500, 500, vp, 1000, 1000, units, false, 2.25, 28.0f, 0.35);
    EXPECT_EQ(s.selection, (std::vector<uint16_t>{1, 2}));
    // Empty ground: cleared without Shift, kept with it.
    s.select_click_at_screen(50, 50, vp, 1000, 1000, units, true, 3.0, 28.0f, 0.35);
    EXPECT_EQ(s.selection.size(), 2u);
    s.select_click_at_screen(50, 50, vp, 1000, 1000, units, false, 3.5, 28.0f, 0.35);
    EXPECT_TRUE(s.selection.empty());

    // A marquee whose edge passes exactly through a unit's base point selects it.
    float bx = 0, by = 0;
    ASSERT_TRUE(project_to_window(vp, {10, 0.15f, 0}, 1000, 1000, bx, by));
    float ox = 0, oy = 0;
    ASSERT_TRUE(project_to_window(vp, {0, 0.15f, 0}, 1000, 1000, ox, oy));
    const float away = bx > ox ? -5.0f : 5.0f;  // past unit 1, short of unit 3 on its far side
    MarqueeBox box{true, ox + away, oy - 5.0f, bx, by};
    EXPECT_EQ(s.select_in_marquee(box, vp, 1000, 1000, units, false), 2u);
    box.x1 = bx > ox ? std::nextafter(bx, -1e9f) : std::nextafter(bx, 1e9f);
    s.select_in_marquee(box, vp, 1000, 1000, units, false);
    EXPECT_EQ(s.selection, std::vector<uint16_t>{1});
    EXPECT_FALSE((MarqueeBox{true, 0, 0, 3, 4}).is_drag(6.0f));
    EXPECT_TRUE((MarqueeBox{true, 0, 0, 3.6f, 4.8f}).is_drag(6.0f));

    // Control groups: a second press within 0.35 s moves the camera; a third recalls again only.
    s.selection = {1, 3};
    s.assign_control_group(2);
    RecallResult r = s.recall_control_group(2, 10.0, units, 0.35);
    EXPECT_TRUE(r.recalled);
    EXPECT_FALSE(r.double_tap);
    r = s.recall_control_group(2, 10.3, units, 0.35);
    EXPECT_TRUE(r.double_tap);
    EXPECT_NEAR(r.centroid.x, -5.0f, 1e-6f);
    r = s.recall_control_group(2, 10.5, units, 0.35);
    EXPECT_FALSE(r.double_tap);
    // The units died: the group empties, the selection stays.
    s.selection = {4};
    r = s.recall_control_group(2, 20.0, {}, 0.35);
    EXPECT_FALSE(r.recalled);
    EXPECT_TRUE(s.groups[2].empty());
    EXPECT_EQ(s.selection, std::vector<uint16_t>{4});
    EXPECT_FALSE(s.recall_control_group(9, 20.0, units, 0.35).recalled);
}

TEST(RtsCard, HotkeysPagesAndActions) {
    RtsCommandCardModel m;
    CommandCardContext c;
    CommandCard main = m.evaluate_slots(c);
    EXPECT_EQ(m.find_slot_by_hotkey(main, 'b'), 0);
    EXPECT_EQ(m.find_slot_by_hotkey(main, 'G'), 2);
    EXPECT_EQ(m.find_slot_by_hotkey(main, 'S'), 3);
    EXPECT_EQ(m.find_slot_by_hotkey(main, 'Q'), -1);
    EXPECT_FALSE(main[5].enabled) << "no building, no upgrade";
    m.page = 1;
    const CommandCard build = m.evaluate_slots(c);
    EXPECT_EQ(m.find_slot_by_hotkey(build, 'B'), 8);
    EXPECT_EQ(m.find_slot_by_hotkey(build, 'g'), 4);
    EXPECT_EQ(build[4].blueprint, 5);
    EXPECT_FALSE(build[4].enabled);

    RtsOrderState st;
    // A disabled upgrade pressed by hotkey sends nothing; a disabled Back still acts.
    EXPECT_TRUE(execute_card_slot_action(main[5], false, st).commands.empty());
    CommandCardSlot back = build[8];
    back.enabled = false;
    EXPECT_EQ(execute_card_slot_action(back, false, st).page, 0);
    // Hiring: a guard house hires guards, Shift a peon; elsewhere the reverse.
    c.timber = c.iron = c.gold = 100;
    c.guard_house = true;
    m.page = 0;
    CommandCard g = m.evaluate_slots(c);
    EXPECT_EQ(g[6].action, CardAction::HireGuard);
    EXPECT_EQ(execute_card_slot_action(g[6], false, st).commands.at(0).worker_role, 4);
    EXPECT_EQ(execute_card_slot_action(g[6], true, st).commands.at(0).worker_role, 3);
    c.guard_house = false;
    g = m.evaluate_slots(c);
    EXPECT_EQ(execute_card_slot_action(g[6], false, st).commands.at(0).worker_role, 3);
    // Placing a Watchtower takes masonry from the catalogue and clears a pending order.
    const CardOutcome place = execute_card_slot_action(build[2], false, st);
    EXPECT_FALSE(place.placement_on) << "not affordable";
    CommandCardSlot tower = build[2];
    tower.enabled = true;
    const CardOutcome placed = execute_card_slot_action(tower, false, st);
    EXPECT_TRUE(placed.placement_on);
    EXPECT_EQ(placed.placement_kind, 3);
    EXPECT_TRUE(placed.masonry);
    EXPECT_EQ(placed.pending_order, 0);
    // Salvage clears the selected building at once.
    st.selected_building = 7;
    CommandCardSlot salvage = build[7];
    salvage.enabled = true;
    const CardOutcome sv = execute_card_slot_action(salvage, false, st);
    EXPECT_TRUE(sv.clear_selected_building);
    EXPECT_EQ(sv.commands.at(0).building_id, 7);
}

// What the card and the placement preview weigh a Master Forge (12 Timber,
// 4 Cut Stone, 4 Iron, 40 Gold) against, from the snapshot: the island's
// stores, and the gold the server pays from, the player's own first and the
// island vault after it.
TEST(RtsCard, ForgeAffordabilityFromTheSnapshotStoresAndGold) {
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    struct Row {
        const char* what;
        bool island;
        uint16_t timber, stone, iron;
        uint32_t vault, own_gold;
        uint32_t gold;  // the context's gold
        bool affordable;
    };
    const Row rows[] = {
        {"all from the vault", true, 12, 4, 4, 40, 0, 40, true},
        {"all gold from the own purse", true, 12, 4, 4, 0, 40, 40, true},
        {"purse and vault together, exactly", true, 12, 4, 4, 25, 15, 40, true},
        {"one gold short", true, 12, 4, 4, 25, 14, 39, false},
        {"one Timber short", true, 11, 4, 4, 100, 100, 200, false},
        {"one Cut Stone short", true, 12, 3, 4, 100, 100, 200, false},
        {"one Iron short", true, 12, 4, 3, 100, 100, 200, false},
        {"no island block: the purse still counts", false, 12, 4, 4, 40, 7, 7, false},
        {"a full vault and a purse do not wrap", true, 12, 4, 4, kMax, 5, kMax, true},
    };
    const auto flat = [](float, float) { return 1.0f; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WorldSnapshotMsg snap;
        snap.has_personal_island = r.island ? 1 : 0;
        snap.personal_island.timber = r.timber;
        snap.personal_island.cut_stone = r.stone;
        snap.personal_island.iron = r.iron;
        snap.personal_island.vault_gold = r.vault;
        snap.viewer_value = r.own_gold;
        const CommandCardContext c = build_card_context(&snap, {}, 0, ArenaId::PersonalIsland);
        EXPECT_EQ(c.gold, r.gold);
        RtsCommandCardModel m;
        m.page = 1;
        const CommandCardSlot forge = m.evaluate_slots(c)[0];
        ASSERT_EQ(forge.blueprint, 1);
        EXPECT_EQ(forge.affordable, r.affordable);
        EXPECT_EQ(forge.enabled, r.affordable);
        PlacementState st;
        st.kind = 1;
        st.ground = {0, 1, 4};
        st.ground_known = true;
        preview_placement(st, ArenaId::PersonalIsland, c, {}, flat, 0.0f);
        EXPECT_EQ(st.valid, r.affordable) << "the ghost agrees with the card";
    }
}

// Raiders on the personal island (its intruder count) block salvage as a
// siege does, with the tooltip saying why; a calm island salvages.
TEST(RtsCard, SalvageBlockedWhileRaidersAreOnTheIsland) {
    WorldSnapshotMsg snap;
    snap.has_personal_island = 1;
    DestructibleBuildingNet forge;
    forge.id = 12;
    forge.kind = 1;
    snap.destructible_buildings = {forge};
    struct Row {
        const char* what;
        uint8_t intruders;
        uint8_t fortress_flags;
        bool blocked;
    };
    const Row rows[] = {
        {"calm island", 0, 0, false},
        {"one raider ashore", 1, 0, true},
        {"a siege", 0, kSnapshotFortressSiege, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        snap.personal_island.intruder_count = r.intruders;
        snap.fortress_flags = r.fortress_flags;
        const CommandCardContext c = build_card_context(&snap, {}, 12, ArenaId::PersonalIsland);
        EXPECT_EQ(c.raid_or_siege, r.blocked);
        RtsCommandCardModel m;
        m.page = 1;
        const CommandCardSlot salvage = m.evaluate_slots(c)[7];
        EXPECT_EQ(salvage.enabled, !r.blocked);
        EXPECT_STREQ(salvage.tooltip, r.blocked ? "Blocked while raiders or siege window are active!"
                                                : "Dismantle selected non-core structure and refund 50% materials.");
    }
}

TEST(RtsOrders, SmartOrders) {
    WorldSnapshotMsg snap;
    DestructibleBuildingNet intact;
    intact.id = 5;
    intact.position = {0, 0, 0};
    intact.half_extents = {2, 2, 2};
    intact.destructible_byte = 255;
    intact.destructible_value = 0xFFFFFFFFu;
    intact.destructible_word = 1000;
    snap.destructible_buildings = {intact};
    SmartOrderContext c;
    c.snapshot = &snap;
    c.selection = {1, 2};
    // An intact building in mode 0 falls through to a plain move.
    CardOutcome o = issue_smart_order(c, {1, 0, 1}, kGroundOrderNone);
    ASSERT_EQ(o.commands.size(), 1u);
    EXPECT_EQ(o.commands[0].order_kind, kOrderMove);
    EXPECT_TRUE(o.feed.empty());
    // Burning: extinguish even in mode 0.
    snap.destructible_buildings[0].flags = 1;
    o = issue_smart_order(c, {1, 0, 1}, kGroundOrderNone);
    EXPECT_EQ(o.commands[0].order_kind, kOrderExtinguish);
    EXPECT_EQ(o.commands[0].building_id, 5);
    EXPECT_EQ(o.feed.at(0).text, "Workers ordered to extinguish fire!");
    // Mode 1 repairs any building in reach (half extent + 1.65).
    snap.destructible_buildings[0].flags = 0;
    o = issue_smart_order(c, {3.6f, 0, 0}, kGroundOrderRepair);
    EXPECT_EQ(o.commands[0].order_kind, kOrderRepair);
    EXPECT_EQ(o.feed.at(0).text, "Workers ordered to repair structure!");
    o = issue_smart_order(c, {3.7f, 0, 0}, kGroundOrderRepair);
    EXPECT_EQ(o.commands[0].order_kind, kOrderMove);
    // A part on fire burns the building though its fire flag is clear: a
    // right click there puts it out.
    snap.destructible_buildings[0].burning_parts = 1u << 3;
    o = issue_smart_order(c, {1, 0, 1}, kGroundOrderNone);
    ASSERT_EQ(o.commands.size(), 1u);
    EXPECT_EQ(o.commands[0].order_kind, kOrderExtinguish);
    EXPECT_EQ(o.feed.at(0).text, "Workers ordered to extinguish fire!");
    snap.destructible_buildings[0].burning_parts = 0;
    // Gather anywhere.
    snap.destructible_buildings.clear();
    EXPECT_EQ(issue_smart_order(c, {-6, 0, -6}, kGroundOrderHarvest).commands[0].order_kind, kOrderMine);
    EXPECT_EQ(issue_smart_order(c, {0, 0, -5}, kGroundOrderHarvest).commands[0].order_kind, kOrderQuarry);
    EXPECT_EQ(issue_smart_order(c, {0, 0, 0}, kGroundOrderHarvest).commands[0].order_kind, kOrderChop);
    // A node in reach; an intruder in mode 0.
    ResourceNodeNet crag;
    crag.id = 9;
    crag.kind = 12;
    crag.pos = {20, 0, 0};
    snap.resource_nodes = {crag};
    o = issue_smart_order(c, {22, 0, 0}, kGroundOrderNone);
    EXPECT_EQ(o.commands[0].order_kind, kOrderQuarry);
    EXPECT_EQ(o.commands[0].building_id, 9);
    CombatantState foe;
    foe.entity_id = 77;
    foe.pos = {22, 0, 1};
    snap.combatants = {foe};
    o = issue_smart_order(c, {22, 0, 0}, kGroundOrderNone);
    EXPECT_EQ(o.commands[0].order_kind, kOrderEngage);
    EXPECT_EQ(o.commands[0].target_entity, 77u);
    EXPECT_EQ(issue_smart_order(c, {22, 0, 0}, kGroundOrderGuard).commands[0].order_kind, kOrderStation);
    c.selection.clear();
    EXPECT_TRUE(issue_smart_order(c, {22, 0, 0}, kGroundOrderNone).commands.empty());
}

TEST(RtsPlacement, MasonryCostsAndTheRedGhostOfAnUnaffordableSite) {
    EXPECT_TRUE(placement_masonry(kKindWatchtower, false));
    EXPECT_TRUE(placement_masonry(kKindGatehouse, false));
    EXPECT_FALSE(placement_masonry(1, false));
    EXPECT_EQ(placement_cost(kKindWatchtower, true).cut_stone, 14u) << "no surcharge";
    EXPECT_EQ(placement_cost(kKindGatehouse, true).cut_stone, 18u);
    EXPECT_EQ(placement_cost(1, true).cut_stone, 10u);

    PlacementState st;
    st.kind = 1;
    st.ground = {0, 1, 4};
    st.ground_known = true;
    CommandCardContext rich;
    rich.timber = rich.cut_stone = rich.iron = rich.gold = 1000;
    const auto flat = [](float, float) { return 1.0f; };
    preview_placement(st, ArenaId::PersonalIsland, rich, {}, flat, 0.0f);
    EXPECT_TRUE(st.valid);
    EXPECT_EQ(st.reason, PlacementRejectReason::Accepted);
    // Enough for timber but not for the chosen masonry: red, reason 0, and the confirm says so.
    CommandCardContext poor = rich;
    poor.cut_stone = 5;
    st.masonry_toggle = true;
    preview_placement(st, ArenaId::PersonalIsland, poor, {}, flat, 0.0f);
    EXPECT_FALSE(st.valid);
    EXPECT_EQ(st.reason, PlacementRejectReason::Accepted);
    const PlacementConfirm c = confirm_placement(st, false);
    EXPECT_FALSE(c.send);
    EXPECT_EQ(c.feed.text, "Ready to Place Foundation");
    // Valid: a build command with the masonry flag.
    preview_placement(st, ArenaId::PersonalIsland, rich, {}, flat, 0.0f);
    const PlacementConfirm ok = confirm_placement(st, true);
    ASSERT_TRUE(ok.send);
    EXPECT_EQ(ok.command.blueprint, 1);
    EXPECT_EQ(ok.command.material, 1);
    EXPECT_FALSE(ok.end_placement) << "Shift keeps placing";
    // Off the island: outside the grounds, with the same label the server gives.
    st.ground = {0, 1, 60};
    preview_placement(st, ArenaId::PersonalIsland, rich, {}, flat, 0.0f);
    EXPECT_EQ(st.reason, PlacementRejectReason::OutsideGrounds);
    EXPECT_STREQ(placement_reject_reason_label(st.reason), "Outside Buildable Island Grounds");
}

}  // namespace
}  // namespace tw::rts
