// The HUD's pure rules: the command view's
// tactical map, card labels, building and worker bars, selection pruning,
// sound arcs, the damage edge and the speech bubble's placement.
#include <gtest/gtest.h>

#include <cmath>

#include "client/hud/hud_rts_overlay.h"
#include "client/hud/hud_world_marks.h"

namespace tw::hud {
namespace {

// The square is 176 px on a side with the world's origin at its middle, so (0, 0) lands 88 px in
// from the corner. World x runs right and z runs down, which is why z = -500 stops at the top edge
// and x = 500 at the right one.
TEST(HudRtsOverlay, TacticalMapSpansAndRoundTrips) {
    EXPECT_EQ(tactical_map_extent(ArenaId::GraveyardHub), 165.0f);
    EXPECT_EQ(tactical_map_extent(ArenaId::PersonalIsland), 36.0f);
    const ScreenPoint o{10, 20};
    const ScreenPoint c = tactical_map_point(o, 36.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.x, 10 + 88);
    EXPECT_FLOAT_EQ(c.y, 20 + 88);
    const ScreenPoint far = tactical_map_point(o, 36.0f, 500.0f, -500.0f);
    EXPECT_FLOAT_EQ(far.x, 10 + 176) << "clamped to the square";
    EXPECT_FLOAT_EQ(far.y, 20);
    float x = 0, z = 0;
    // The inverse can only restore a point that was not clamped on the way in. Here 40 and -12 lie
    // well inside the 165 extent, so only float rounding separates the result from the input.
    tactical_map_ground(o, 165.0f, tactical_map_point(o, 165.0f, 40.0f, -12.0f), x, z);
    EXPECT_NEAR(x, 40.0f, 1e-3f);
    EXPECT_NEAR(z, -12.0f, 1e-3f);
}

// Without a cost the name sits on its own line under the key. With one, the name moves up beside
// the key and the second line lists the cost, and a zero hotkey prints as a dash.
TEST(HudRtsOverlay, CardLabels) {
    rts::CommandCardSlot s;
    s.hotkey = 'B';
    s.short_label = "Build";
    EXPECT_EQ(card_button_label(s), "[B]\nBuild");
    s.hotkey = 0;
    s.cost.gold = 25;  // a Gold-only cost still takes the long label
    EXPECT_EQ(card_button_label(s), "[-] Build\n0T 0S 0I");
    // The 40 shows up nowhere in the label: three amounts are printed and the fourth is left out,
    // just as the 25 gold above turned into three zeros.
    s.cost = {12, 4, 2, 40};
    EXPECT_EQ(card_button_label(s), "[-] Build\n12T 4S 2I");
}

// One record is changed step by step, so each check inherits the fields set before it. The word is
// health in thousandths and the byte is construction progress, with 255 as finished.
TEST(HudRtsOverlay, BuildingBarsAndLabels) {
    DestructibleBuildingNet b;
    b.destructible_byte = 255;
    b.destructible_word = 1000;
    EXPECT_FALSE(building_bar(b, false).shown) << "finished, idle and intact";
    EXPECT_TRUE(building_bar(b, true).shown) << "unless hovered";
    // 994 is the highest value here that still brings up the bar of a finished building; 995 below
    // already counts as intact.
    b.destructible_word = 994;
    BuildingBar bar = building_bar(b, false);
    EXPECT_TRUE(bar.shown);
    EXPECT_EQ(bar.look, BuildingBarLook::Complete);
    EXPECT_NEAR(bar.fraction, 0.994f, 1e-6f);
    EXPECT_FALSE(bar.label);
    b.destructible_word = 995;
    EXPECT_FALSE(building_bar(b, false).shown);
    // The word still holds 995, so the 0.2 expected below can only come from the byte: 51 / 255 =
    // 0.2.
    b.destructible_byte = 51;
    b.flags = kBuildingBurningFlag;
    bar = building_bar(b, false);
    EXPECT_EQ(bar.look, BuildingBarLook::Burning);
    EXPECT_NEAR(bar.fraction, 0.2f, 1e-6f) << "over the construction fraction";
    EXPECT_TRUE(bar.label);
    // The byte is still 51, so with the fire out the same building reads as rising. Fire therefore
    // outranks construction when the look is chosen.
    b.flags = 0;
    EXPECT_EQ(building_bar(b, false).look, BuildingBarLook::Rising);
}

// A fire shows as the on-fire flag or as burning parts; the server counts
// either, so the bar turns red and reads "ON FIRE!" for either.
TEST(HudRtsOverlay, BurningPartsAloneMarkAFire) {
    // Finished and at full health, this building would have no bar if it were not on fire, so the
    // single bit in the parts mask is what makes it show.
    DestructibleBuildingNet b;
    b.destructible_byte = 255;
    b.destructible_word = 1000;
    b.burning_parts = 1u << 4;
    const BuildingBar bar = building_bar(b, false);
    EXPECT_TRUE(bar.shown) << "a burning building is never skipped";
    EXPECT_EQ(bar.look, BuildingBarLook::Burning);
    EXPECT_TRUE(bar.label);
    EXPECT_EQ(tactical_building_look(b), TacticalBuildingLook::Burning);
    b.burning_parts = 0;
    EXPECT_EQ(tactical_building_look(b), TacticalBuildingLook::Complete);
    b.destructible_byte = 40;
    EXPECT_EQ(tactical_building_look(b), TacticalBuildingLook::Rising);
    b.flags = kBuildingBurningFlag;  // the map reads the burning parts, not the flag
    EXPECT_EQ(tactical_building_look(b), TacticalBuildingLook::Rising);
}

// Chambers below -1.5 m leave the tactical map unless they are open to the sky.
TEST(HudRtsOverlay, TacticalMapChambersByFloorOrSkyFlag) {
    // The limit is inclusive: a floor at exactly -1.5 stays on the map. The skylight check keeps
    // the floor at -1.6, which shows that the flag overrides the depth.
    ChamberNode c;
    c.floor_y = -1.5f;
    EXPECT_TRUE(tactical_map_shows_chamber(c));
    c.floor_y = -1.6f;
    EXPECT_FALSE(tactical_map_shows_chamber(c));
    c.has_skylight = 1;
    EXPECT_TRUE(tactical_map_shows_chamber(c));
}

// A true second argument shows the bar even at a full fraction. Without it the bar is hidden at
// 0.995 and shown at 0.98.
TEST(HudRtsOverlay, WorkersAndSelectionPruning) {
    EXPECT_TRUE(worker_bar_shown(1.0f, true));
    EXPECT_FALSE(worker_bar_shown(0.995f, false));
    EXPECT_TRUE(worker_bar_shown(0.98f, false));
    EXPECT_STREQ(carried_goods_name(1), "Timber");
    EXPECT_STREQ(carried_goods_name(3), "Iron");
    EXPECT_STREQ(carried_goods_name(4), "Water");
    std::vector<uint16_t> sel = {5, 2, 9};
    std::vector<rts::SelectableUnitView> units(2);
    units[0].id = 9;
    units[1].id = 5;
    // Pruning works in place and keeps the order of the selection, not that of the units: 2 has no
    // unit and goes, while 5 stays ahead of 9 although the units list them the other way round.
    prune_rts_selection(sel, units);
    EXPECT_EQ(sel, (std::vector<uint16_t>{5, 9}));
    prune_rts_selection(sel, {});
    EXPECT_TRUE(sel.empty());
}

TEST(HudWorldMarks, SoundArcsTakeBlipsAndFade) {
    CombatantState me;
    const SoundArcFilter filter{RadialSoundMode::Always, ArenaId::OpenOcean, &me};
    std::vector<SoundArc> arcs;
    std::vector<RadialBlip> blips;
    // The blips carry source id 0 and the list of others is empty, yet they still make arcs, so an
    // unmatched id does not hide a sound. The colour is packed with red in the lowest byte (0x8C)
    // and blue in the third (0xFF).
    for (int i = 0; i < 20; ++i) blips.push_back({Vec3{static_cast<float>(i), 0, 0}, 1.0f, 0.05f, 0, 0xDCFFE88Cu});
    // The zero time step adds the arcs without ageing them. The blip list is emptied by the call,
    // so a blip cannot be taken twice. With x running from 0 to 19 and 4 left at the front, four
    // were dropped and 16 kept.
    step_sound_arcs(arcs, blips, filter, {}, 0.0f);
    EXPECT_TRUE(blips.empty());
    ASSERT_EQ(arcs.size(), kSoundArcCap);
    EXPECT_EQ(arcs.front().source.x, 4.0f) << "the oldest dropped";
    EXPECT_EQ(arcs.front().strength, kSoundArcMinStrength);
    EXPECT_EQ(arcs.front().r, 0x8C);
    EXPECT_EQ(arcs.front().b, 0xFF);
    // No new blips are waiting, so this step only ages the arcs, and 0.66 s is enough to end them
    // all.
    step_sound_arcs(arcs, blips, filter, {}, 0.66f);
    EXPECT_TRUE(arcs.empty());

    // A blip's source is looked up by its id: a hidden one (flag bit 1) shows none.
    std::vector<CombatantState> others(2);
    others[0].entity_id = 7;
    others[1].entity_id = 9;
    others[1].flags = 0x02;
    blips.push_back({Vec3{1, 0, 0}, 1.0f, 0.5f, 7, 0});
    blips.push_back({Vec3{2, 0, 0}, 1.0f, 0.5f, 9, 0});
    step_sound_arcs(arcs, blips, filter, others, 0.0f);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].source.x, 1.0f);
}

TEST(HudWorldMarks, RadialSoundBlipsKeepToRangeSettingAndListener) {
    CombatantState me, hidden;
    hidden.flags = 0x02;
    struct Case {
        const char* what;
        RadialSoundMode mode;
        ArenaId arena;
        bool listener;
        float distance, strength;
        const CombatantState* source;
        bool added;
        float want_strength;
    };
    // Each refused row breaks a single rule, so a failure names the check at fault. NAN compares
    // false with everything, so a range test written as "too far" would let it through. The loud
    // row passes in a dungeon because the area only matters under ByArea.
    const Case cases[] = {
        {"at the edge of the range", RadialSoundMode::ByArea, ArenaId::TempleCourtyard, true, 14.5f, 0.5f, nullptr, true, 0.5f},
        {"15 m away", RadialSoundMode::Always, ArenaId::TempleCourtyard, true, 15.0f, 0.5f, nullptr, false, 0.0f},
        {"an unknown distance", RadialSoundMode::Always, ArenaId::TempleCourtyard, true, NAN, 0.5f, nullptr, false, 0.0f},
        {"without a warrior", RadialSoundMode::Always, ArenaId::TempleCourtyard, false, 3.0f, 0.5f, nullptr, false, 0.0f},
        {"with the setting off", RadialSoundMode::Off, ArenaId::TempleCourtyard, true, 3.0f, 0.5f, nullptr, false, 0.0f},
        {"by area in a dungeon", RadialSoundMode::ByArea, ArenaId::DungeonWind, true, 3.0f, 0.5f, nullptr, false, 0.0f},
        {"a hidden source", RadialSoundMode::Always, ArenaId::OpenOcean, true, 3.0f, 0.5f, &hidden, false, 0.0f},
        {"a loud one held at 1", RadialSoundMode::Always, ArenaId::DungeonWind, true, 3.0f, 4.0f, &me, true, 1.0f},
        {"a faint one raised to 0.15", RadialSoundMode::ByArea, ArenaId::ForestVoid, true, 3.0f, 0.01f, nullptr, true, 0.15f},
    };
    for (const Case& c : cases) {
        std::vector<SoundArc> arcs;
        const SoundArcFilter filter{c.mode, c.arena, c.listener ? &me : nullptr};
        EXPECT_EQ(push_radial_sound_blip(arcs, filter, {1, 2, 3}, c.distance, c.strength, c.source, 0x00FF0080u), c.added)
            << c.what;
        // A refused blip must leave the list untouched, and the assertion also guards the reads of
        // arcs[0] below.
        ASSERT_EQ(arcs.size(), c.added ? 1u : 0u) << c.what;
        if (!c.added) continue;
        EXPECT_EQ(arcs[0].strength, c.want_strength) << c.what;
        // A new arc starts with its remaining time equal to its full duration, the ratio that its
        // fading is based on.
        EXPECT_EQ(arcs[0].seconds, kSoundArcLife_s) << c.what;
        EXPECT_EQ(arcs[0].duration, kSoundArcLife_s) << c.what;
        EXPECT_EQ(arcs[0].r, 0x80) << c.what;
        EXPECT_EQ(arcs[0].b, 0xFF) << c.what;
    }
}

TEST(HudWorldMarks, SoundArcLook) {
    SoundArc a;
    a.strength = 1.0f;
    // Half of the life is left, 0.325 of 0.65 s, which gives the alpha of 122 at full strength.
    a.seconds = 0.325f;
    a.duration = 0.65f;
    a.source = {0.0f, 0.0f, -0.21f};
    ArcLook look;
    ASSERT_TRUE(sound_arc_look(a, {}, 0.0f, look));
    EXPECT_EQ(look.alpha, 122);
    EXPECT_EQ(look.alpha / 3, 40);
    EXPECT_NEAR(look.angle, -3.14159265f / 2, 1e-5f) << "straight ahead points up the screen";
    // A source almost on top of the listener has no useful direction, so 0.19 away gives no arc
    // while 0.21 above does.
    a.source = {0.0f, 0.0f, -0.19f};
    EXPECT_FALSE(sound_arc_look(a, {}, 0.0f, look));
    EXPECT_EQ(sound_arc_ring_radius(400, 300), 76.0f);
    EXPECT_EQ(sound_arc_ring_radius(2000, 1200), 118.0f);
}

// The edge is full at 0.85 and scales linearly below it. At clock 0 the pulse stands at 0.62, so
// 0.85 gives 158 and 0.425 gives 79 after truncation.
TEST(HudWorldMarks, DamageEdgeAndBubblePlacement) {
    EXPECT_EQ(damage_edge_alpha(0.0f, 1.0), 0);
    EXPECT_EQ(damage_edge_alpha(0.85f, 0.0), static_cast<int>(0.62f * 255.0f));
    EXPECT_GE(damage_edge_alpha(2.0f, 3.14159265 / 28.0), 254) << "full at the pulse's top";
    EXPECT_EQ(damage_edge_alpha(0.425f, 0.0), static_cast<int>(0.5f * 0.62f * 255.0f));
    EXPECT_NEAR(bubble_fade(0.3f), 0.3f / 0.65f, 1e-6f);
    EXPECT_EQ(bubble_fade(2.0f), 1.0f);
    // The box is pushed back on screen, 800 - 100 - 8 = 692, while the tail keeps to the speaker
    // as far as the box allows: 790 is held to 692 + 100 - 12 = 780.
    EXPECT_EQ(bubble_left(790.0f, 100.0f, 800.0f), 692.0f) << "8 px inside the right edge";
    EXPECT_EQ(bubble_left(2.0f, 100.0f, 800.0f), 8.0f);
    EXPECT_EQ(bubble_tail_x(790.0f, 692.0f, 100.0f), 780.0f) << "12 px inside the box";
}

// The run covers x 10 to 50 and y 20 to 32 with all edges included. A NAN pointer position must
// count as a miss.
TEST(NameTags, LinkRunsAreHitOnTheirEdgesAndTheTooltipShowsTheSeed) {
    BubbleRun r;
    r.width = 40.0f;
    r.height = 12.0f;
    EXPECT_TRUE(link_run_hit(r, 10, 20, 10, 20));
    EXPECT_TRUE(link_run_hit(r, 10, 20, 50, 32));
    EXPECT_FALSE(link_run_hit(r, 10, 20, 50.5f, 32));
    EXPECT_FALSE(link_run_hit(r, 10, 20, 30, 19.9f));
    EXPECT_FALSE(link_run_hit(r, 10, 20, NAN, 25));
    // The tooltip a click opens shows the roll seed only when there is one.
    EXPECT_EQ(item_tooltip_seed_line(0), "");
    // 417 is 0x1A1, padded to four upper-case hex digits.
    EXPECT_EQ(item_tooltip_seed_line(417), "Roll Seed: 0x01A1");
}

}  // namespace
}  // namespace tw::hud
