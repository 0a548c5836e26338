// What the HUD's sections read from the application object: the header's
// standing, match and bosses, the vitals' breath, hooked guard and full
// health, the bag count, the death panel's outlaws, and the prompt facts read
// from the snapshot's records.
#include "client/hud/hud_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "client/hud/hud_play_prompts.h"
#include "client/hud/interaction_prompts.h"
#include "client/hud/support/hud_harness.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "shared/character/pose_state_fields.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/arena_stations.h"

namespace tw {
namespace {

// Fills a client session by hand, runs the HUD's reading functions on it and checks the plain
// inputs they return, often down to the final line of text. Some facts come from the predicted own
// record and others from the held snapshot, so a test has to write the one its reader uses, or
// both. The snapshot counts only while its held flag is set, even if records are still in it. The
// own player id and entity id differ, so a reader that mixes them up finds nobody or the wrong
// one.
constexpr uint64_t kOwnPlayer = 42, kOwnEntity = 7;

// The pieces of the application the HUD's reads take, with the application's
// starting values; each read is handed them as the shell hands them.
struct HudPieces {
    ClientSession session;
    input::Keymap keymap;
    bool interact_prompt_visible = false, pickup_prompt_visible = false;
    // Lets a test pass its pieces wherever a read takes the application view. The view refers back
    // to these members, so a flag set during a draw can be read here afterwards, and the pieces
    // must outlive the view.
    operator HudFeedApp() { return HudFeedApp{session, keymap, interact_prompt_visible, pickup_prompt_visible}; }
};

// A welcomed client whose own warrior stands at `pos` with a held snapshot.
void welcome(HudPieces& a, const Vec3& pos = {}) {
    a.session.welcomed = true;
    a.session.player_id = kOwnPlayer;
    a.session.entity_id = kOwnEntity;
    a.session.pred.valid = true;
    a.session.pred.state.entity_id = kOwnEntity;
    a.session.pred.state.player_id = kOwnPlayer;
    a.session.pred.state.pos = pos;
    a.session.current.held = true;
    // This is a copy, placed at index 0. Later changes to the predicted state do not reach it, so
    // tests that need both records to agree write combatants[0] again. The position has to be set
    // before this line for the same reason.
    a.session.current.snapshot.combatants.push_back(a.session.pred.state);
}

// A brand is tied to the player id, not the entity id.
OutlawPingNet ping(uint64_t player, uint32_t bounty) {
    OutlawPingNet o;
    o.player_id = player;
    o.bounty_gold = bounty;
    return o;
}

TEST(HudFeed, HeaderReadsTheOwnStandingTheMatchAndTheListedBounty) {
    struct Case {
        const char* name;
        uint8_t first_rise, crew;
        std::vector<OutlawPingNet> pings;
        bool held;
        uint8_t want_hint, want_team, want_outlaw;
        uint32_t want_bounty;
    };
    // The brand rows check that the list is searched by own player id: with pings for 9 and 42,
    // the bounty is 450 and not the 10 that stands first. The last row still expects hint step 3,
    // because the lesson step comes from the prediction and needs no snapshot.
    const Case cases[] = {
        {"lesson step 2, red crew", 2, 1, {}, true, 2, 1, 0, 0},
        {"lesson over, blue crew", 5, 2, {}, true, 5, 2, 0, 0},
        {"listed as an outlaw", 0, 0, {ping(9, 10), ping(kOwnPlayer, 450)}, true, 0, 0, 1, 450},
        {"another player's brand is not ours", 0, 0, {ping(9, 10)}, true, 0, 0, 0, 0},
        {"no snapshot, no brand", 3, 0, {ping(kOwnPlayer, 450)}, false, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HudPieces a;
        welcome(a);
        // The cf accessors return references into the record, so assigning to the call writes the
        // field.
        cf::first_rise_stage(a.session.pred.state) = c.first_rise;
        cf::colosseum_crew(a.session.pred.state) = c.crew;
        a.session.current.snapshot.outlaw_pings = c.pings;
        // The pings stay in the snapshot when this is false, so the read has to test the flag and
        // not whether the list is empty.
        a.session.current.held = c.held;
        std::vector<hud::BossRecord> bosses;
        const hud::HeaderInputs in = header_inputs(a, bosses);
        EXPECT_EQ(in.hint_step, c.want_hint) << c.name;
        EXPECT_EQ(in.naumachia_team, c.want_team) << c.name;
        EXPECT_EQ(in.outlaw, c.want_outlaw) << c.name;
        EXPECT_EQ(in.bounty_gold, c.want_bounty) << c.name;
    }

    HudPieces a;
    welcome(a, {116.0f, 0.0f, 24.0f});
    ColosseumSnapshotView colosseum;
    colosseum.match_state = 2;
    colosseum.red_wins = 3;
    colosseum.blue_wins = 1;
    // The match travels packed in the snapshot's structure values; the header has to unpack the
    // same layout to get back phase 2 and the score of 3 to 1.
    pack_colosseum_view(colosseum, a.session.current.snapshot.structure_values);
    // The result banner is the client's own panel state, not part of the snapshot, and its colour
    // reaches the header split into channels.
    a.session.panels.banner.title = "SPOILS CLAIMED";
    a.session.panels.banner.seconds = 4.5f;
    a.session.panels.banner.colour = {0.25f, 0.5f, 1.0f, 1.0f};
    a.session.panels.banner.icon = 17;
    std::vector<hud::BossRecord> bosses;
    const hud::HeaderInputs in = header_inputs(a, bosses);
    EXPECT_EQ(in.match_phase, 2);
    EXPECT_EQ(in.red_score, 3);
    EXPECT_EQ(in.blue_score, 1);
    EXPECT_FLOAT_EQ(in.world_x, 116.0f);
    EXPECT_FLOAT_EQ(in.world_z, 24.0f);
    EXPECT_EQ(in.result_title, "SPOILS CLAIMED");
    EXPECT_FLOAT_EQ(in.result_seconds, 4.5f);
    EXPECT_FLOAT_EQ(in.result_b, 1.0f);
    EXPECT_EQ(in.result_icon, 17);
}

TEST(HudFeed, BossesComeFromTheSnapshotsCombatantsInOrder) {
    HudPieces a;
    welcome(a);
    CombatantState hydra;
    hydra.body_kind = static_cast<uint8_t>(MobArchetype::BoneHydra);
    cf::hydra_heads(hydra) = 4;
    hydra.hp = 310.0f;
    CombatantState talos;
    talos.body_kind = static_cast<uint8_t>(MobArchetype::Talos);
    talos.boss_phase = 1;  // kneeling
    talos.phase = CombatPhase::Shattered;
    // Talos goes in ahead of the hydra, so the boss search meets the shattered one first and has
    // to move on. The own warrior already holds index 0, which makes Talos index 1 and the total
    // 3.
    a.session.current.snapshot.combatants.push_back(talos);
    a.session.current.snapshot.combatants.push_back(hydra);
    std::vector<hud::BossRecord> bosses;
    const hud::HeaderInputs in = header_inputs(a, bosses);
    ASSERT_EQ(in.combatants.size(), 3u);
    EXPECT_EQ(in.combatants[1].creature_kind, 5);
    EXPECT_EQ(in.combatants[1].kneeling, 1);
    EXPECT_EQ(in.combatants[1].movement_state, hud::kMoveStateShattered);
    const hud::BossRecord* boss = hud::first_living_boss(in.combatants);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(hud::boss_bar_text(*boss), "BONE HYDRA   |   4/7 Heads Alive") << "the shattered Talos is passed over";
}

TEST(HudFeed, VitalsReadBreathTheHookedGuardAndTheMatchsFullHealth) {
    HudPieces a;
    welcome(a);
    CombatantState c;
    cf::o2_u8(c) = 60;
    cf::stance_flags(c) = cf::kStanceGuardHookedOpen;
    c.hp = 90.0f;
    // Full health comes from the anatomy profile and not from the combatant, whose 90 hp is half
    // of it.
    a.session.anatomy.anatomy_scalar_a = 180.0f;
    hud::VitalsInputs v = vitals_inputs(a, c, 1360.0f, 768.0f);
    EXPECT_EQ(v.breath, 60);
    EXPECT_TRUE(v.beard_hooked);
    EXPECT_FALSE(v.spear_braced);
    EXPECT_FLOAT_EQ(v.max_health, 180.0f);
    EXPECT_EQ(hud::combat_state_line(v).text, "GUARD BEARD-HOOKED OPEN!");
    EXPECT_EQ(CombatantState{}.aquatic_lineage, hud::kBreathHidden) << "a fresh record hides the breath bar";

    struct Case {
        float profile, want;
    };
    // Only values that are not finite fall back to 100. A profile of 0 is passed on as 0, so code
    // that divides by the result has to allow for it.
    for (const Case& k : {Case{100.0f, 100.0f}, Case{0.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 100.0f},
                          Case{std::numeric_limits<float>::infinity(), 100.0f}}) {
        AnatomyProfile p;
        p.anatomy_scalar_a = k.profile;
        EXPECT_EQ(hud_max_health(p), k.want) << k.profile;
    }
}

// Both steeds in the test below name the own warrior as rider, so the right one can be found by
// mount id but not by rider.
SkeletalMountNet coiled_steed(uint64_t id, uint8_t charge) {
    SkeletalMountNet m;
    m.mount_id = id;
    m.rider_id = kOwnEntity;
    m.jump_charge = charge;
    return m;
}

// The steed-leap preload reads the coil of the steed the warrior rides (the
// predicted record while it is that steed, else the held snapshot's) and is
// armed while the jump control, which the steed takes as its leap, is held
// on a steed.
TEST(HudFeed, SteedLeapPreloadReadsTheRiddenSteedsCoilAndTheHeldJump) {
    constexpr uint64_t kSteed = 55, kOtherSteed = 56;
    struct Case {
        const char* name;
        uint64_t riding;  // the warrior's mount id, 0 on foot
        bool predicted;   // the prediction holds a steed record
        uint64_t predicted_id;
        uint8_t predicted_charge;
        uint8_t snapshot_charge;  // the snapshot's record of kSteed
        bool jump_held;
        uint8_t want_charge;
        bool want_armed;
        const char* want_line;  // "dismount": the mounted line with the bound interact key
    };
    // Being armed is not enough for the preload line: a coil of 90 shows it, while an armed coil
    // of 12 still shows the dismount line. Letting go of jump disarms the leap but leaves the
    // charge reading at 200.
    const Case cases[] = {
        {"coiling on the predicted steed", kSteed, true, kSteed, 200, 40, true, 200, true,
         "STEED LEAP PRELOAD (RELEASE TO LEAP)"},
        {"jump let go", kSteed, true, kSteed, 200, 40, false, 200, false, "dismount"},
        {"no prediction yet: the snapshot's record", kSteed, false, 0, 0, 90, true, 90, true,
         "STEED LEAP PRELOAD (RELEASE TO LEAP)"},
        {"a stale predicted steed is not the one ridden", kSteed, true, kOtherSteed, 250, 12, true, 12, true,
         "dismount"},
        {"on foot the jump arms nothing", 0, true, kSteed, 200, 200, true, 0, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HudPieces a;
        welcome(a);
        // The other steed comes first with a coil of 1, so a read that took the first record in
        // the list would return 1 in place of the snapshot's 90 or 12.
        a.session.current.snapshot.mounts = {coiled_steed(kOtherSteed, 1), coiled_steed(kSteed, k.snapshot_charge)};
        a.session.pred.mounted = k.predicted;
        if (k.predicted) a.session.pred.mount = coiled_steed(k.predicted_id, k.predicted_charge);
        // The mount id is set on this copy and not on the prediction, so the read has to use the
        // combatant it is handed.
        CombatantState c = a.session.pred.state;
        c.mount_id = k.riding;
        // The held jump is a field of the view that the pieces do not carry, so the view is made
        // first and the flag set on it.
        HudFeedApp app = a;
        app.jump_held = k.jump_held;
        const hud::VitalsInputs v = vitals_inputs(app, c, 1360.0f, 768.0f);
        EXPECT_EQ(v.steed_leap_charge, k.want_charge);
        EXPECT_EQ(v.steed_leap_armed, k.want_armed);
        // The key is taken from the keymap, so the expected line follows the default binding
        // instead of spelling it out.
        const std::string dismount =
            "MOUNTED DESTRIER  " + a.keymap.bracketed_glyph(input::GameActionId::Interact) + " Dismount";
        EXPECT_EQ(hud::combat_state_line(v).text, std::string(k.want_line) == "dismount" ? dismount : k.want_line);
    }
}

TEST(HudFeed, BagCountsOccupiedIntakeEntriesWhileASnapshotIsHeld) {
    HudPieces a;
    welcome(a);
    // Entries 0 and 9 are filled with a gap between them, so the count has to look at the whole
    // bag and cannot stop at the first empty entry.
    a.session.current.snapshot.intake[0].category = 1;
    a.session.current.snapshot.intake[9].category = 4;
    a.session.current.snapshot.intake[4].count = 3;  // a count alone is no item
    EXPECT_EQ(hud_bag_count(a), 2u);
    a.session.current.held = false;
    EXPECT_EQ(hud_bag_count(a), 0u);
}

TEST(HudFeed, CarriedStoneAndIronComeFromTheViewerWordAndOfferTheTurnIn) {
    HudPieces a;
    welcome(a, {11.0f, 0.8f, 58.0f});  // at the hub's port quartermaster
    a.session.tuning.arena = ArenaId::GraveyardHub;
    EXPECT_FALSE(carried_materials(a).any());
    EXPECT_FALSE(gather_prompt_facts(a).turnin) << "nothing carried, no turn-in";

    // This word carries cut stone and iron but no timber, which is why timber still reads 0 below.
    a.session.current.snapshot.structure_word = pack_carried_stone_iron(1, 2);
    const CarriedMaterials m = carried_materials(a);
    EXPECT_EQ(m.timber, 0);
    EXPECT_EQ(m.cut_stone, 1);
    EXPECT_EQ(m.iron, 2);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix; the rest of the line is left open.
    EXPECT_EQ(hud::carried_materials_text(m.timber, m.cut_stone, m.iron).rfind("Carrying:  Cut Stone x1  Iron x2   -", 0),
              0u);
    const hud::PromptFacts f = gather_prompt_facts(a);
    EXPECT_TRUE(f.turnin);
    EXPECT_EQ(f.turnin_label, "Port Quartermaster");
    // The 68 gold is the total for the whole load, one cut stone and two iron.
    EXPECT_EQ(hud::choose_interaction_prompt(f).text,
              "[E] Turn In Materials at Port Quartermaster (+68 Gold)");

    a.session.current.held = false;
    EXPECT_FALSE(carried_materials(a).any()) << "the predicted record carries neither";
}

// The ship names its helmsman by the own combatant's entity id: the helm's
// prompts follow that, never the player id.
TEST(HudFeed, TheHelmsmanIsTheOwnCombatant) {
    HudPieces a;
    welcome(a, {1.0f, 0.8f, 2.0f});
    ShipState ship;
    ship.ship_id = 5;
    a.session.pred.state.parent_ship_id = 5;
    // The snapshot's copy of the warrior was made before the ship was set, so it needs the same
    // parent ship written here.
    a.session.current.snapshot.combatants[0].parent_ship_id = 5;
    ship.helmsman_id = kOwnEntity;
    a.session.current.snapshot.ships = {ship};
    EXPECT_TRUE(gather_prompt_facts(a).helmsman);
    a.session.current.snapshot.ships[0].helmsman_id = kOwnPlayer;
    EXPECT_FALSE(gather_prompt_facts(a).helmsman) << "a player id is not a combatant id";
}

TEST(HudFeed, DeathPanelKnowsWhoIsAnOutlaw) {
    HudPieces a;
    welcome(a, {40.0f, 0.0f, 40.0f});
    CombatantState stranger;
    // Entity 8 and player 9 differ, so the ping for 9 below brands this stranger only if the
    // candidates are matched by player id.
    stranger.entity_id = 8;
    stranger.player_id = 9;
    a.session.current.snapshot.combatants.push_back(stranger);
    std::vector<hud::HelpCandidate> others;

    death_help_candidates(a, others);
    ASSERT_EQ(others.size(), 1u) << "the own record is not its own help";
    EXPECT_FALSE(others[0].outlaw);
    hud::DeathPanelState self = death_panel_state(a, a.session.pred.state);
    EXPECT_FALSE(self.outlaw);
    EXPECT_TRUE(hud::death_help_near(ArenaId::GraveyardHub, self, false, others)) << "a stranger helps in the hub";

    a.session.current.snapshot.outlaw_pings = {ping(9, 100)};
    // The same vector is passed again, and the call has to replace its contents: if it appended,
    // entry 0 would still be the unbranded record from the first call.
    death_help_candidates(a, others);
    EXPECT_TRUE(others[0].outlaw);
    EXPECT_FALSE(hud::death_help_near(ArenaId::GraveyardHub, self, false, others)) << "but not a branded one";

    // This replaces the list, so the stranger is no longer branded and the refusal below comes
    // from the own brand alone. The own state has to be read again as well, since the earlier one
    // was taken before the brand.
    a.session.current.snapshot.outlaw_pings = {ping(kOwnPlayer, 100)};
    death_help_candidates(a, others);
    self = death_panel_state(a, a.session.pred.state);
    EXPECT_TRUE(self.outlaw);
    EXPECT_FALSE(hud::death_help_near(ArenaId::GraveyardHub, self, false, others)) << "nor for a branded warrior";
}

// A reassembling warrior's panel names who brings it back and fills its bar
// by the share of the revive the region reports.
TEST(HudFeed, DeathPanelShowsTheRunningRevive) {
    HudPieces a;
    welcome(a);
    // A reference, so the setters below change the session's own record and the second read sees
    // the new revive kind.
    CombatantState& me = a.session.pred.state;
    me.phase = CombatPhase::Reassembling;
    cf::set_revive_kind(me, cf::kReviveCompanion);
    // The progress is handed on as the raw byte; the panel later takes it out of 255, so 102 fills
    // 0.4 of the bar.
    cf::set_revive_progress(me, 102);
    const hud::DeathPanelState d = death_panel_state(a, me);
    EXPECT_EQ(d.companion_revive, cf::kReviveCompanion);
    EXPECT_EQ(d.reassembly_u8, 102);
    cf::set_revive_kind(me, cf::kReviveAssisted);
    EXPECT_EQ(death_panel_state(a, me).companion_revive, cf::kReviveAssisted);
}

TEST(HudFeed, PromptFactsFromTheQuestSitesTheGiversMarkAndTheSeat) {
    struct Case {
        const char* name;
        uint8_t goal_flags;
        float dist;
        bool basecamp, cocoon;
    };
    // The reach includes its end: 3.6 still offers the basecamp and 3.7 does not. A site also
    // drops out once its done flag, lit or freed, is set beside its quest flag.
    const Case cases[] = {
        {"unlit basecamp at the reach", kQuestFlagBasecamp, 3.6f, true, false},
        {"unlit basecamp past the reach", kQuestFlagBasecamp, 3.7f, false, false},
        {"a lit basecamp", kQuestFlagBasecamp | kQuestFlagBasecampLit, 1.0f, false, false},
        {"a cocoon to cut", kQuestFlagCaptive, 1.0f, false, true},
        {"a cut cocoon", kQuestFlagCaptive | kQuestFlagCaptiveFreed, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        HudPieces a;
        welcome(a);
        a.session.current.snapshot.goal_flags = c.goal_flags;
        // Marker a is the basecamp and marker b the captive. Both lie at the same distance from
        // the warrior at the origin, so the goal flags alone decide which prompt is offered.
        a.session.current.snapshot.marker_a = {c.dist, 0.0f, 0.0f};
        a.session.current.snapshot.marker_b = {0.0f, 0.0f, c.dist};
        const hud::PromptFacts f = gather_prompt_facts(a);
        EXPECT_EQ(f.basecamp, c.basecamp) << c.name;
        EXPECT_EQ(f.cocoon, c.cocoon) << c.name;
    }

    HudPieces a;
    welcome(a, {0.0f, 0.0f, 0.0f});
    CombatantState giver;
    giver.entity_id = 30;
    giver.flags = cf::kStatusBot;
    giver.pos = {1.0f, 0.0f, 0.0f};
    std::snprintf(giver.name, sizeof giver.name, "%s", "Dockmaster Briggs");
    // The quest mark sits two bits up in the shared HUD byte, and the gathered fact has to come
    // back shifted down to the plain mark.
    cf::hud_bits(giver) = static_cast<uint8_t>(hud::kQuestMarkTurnIn << 2);
    a.session.current.snapshot.combatants.push_back(giver);
    // The seat is written to the predicted record only. The warrior is seated and beside the giver
    // at once, and the quest line is expected to win.
    pose_fields::set_seat(a.session.pred.state, 3);
    const hud::PromptFacts f = gather_prompt_facts(a);
    EXPECT_TRUE(f.quest_npc);
    EXPECT_EQ(f.quest_mark, hud::kQuestMarkTurnIn);
    EXPECT_TRUE(f.seated);
    EXPECT_EQ(hud::choose_interaction_prompt(f).text, f.interact_bracketed + " Turn In Quest with Dockmaster Briggs");
}

TEST(HudFeed, TheWarriorHoldingTheHelmSeesTheHelmLineNotTakeHelm) {
    // The ship names its helmsman by entity id; the account id differs from it.
    constexpr uint64_t kShip = 500;
    HudPieces a;
    welcome(a, {0.0f, 1.0f, -1.5f});
    a.session.tuning.arena = ArenaId::GraveyardHub;
    ShipState ship;
    ship.ship_id = kShip;
    // The ship lies about 91 units from the warrior's coordinates, so the helm line must not
    // depend on the distance between the two positions.
    ship.pos = {40.0f, 0.0f, 80.0f};
    ship.helmsman_id = kOwnEntity;
    a.session.current.snapshot.ships.push_back(ship);
    a.session.pred.state.parent_ship_id = kShip;
    a.session.current.snapshot.combatants[0].parent_ship_id = kShip;

    hud::PromptFacts f = gather_prompt_facts(a);
    EXPECT_TRUE(f.helmsman);
    hud::InteractionPrompt p = hud::choose_interaction_prompt(f);
    EXPECT_EQ(p.row, hud::PromptRow::ShipHelmsman);
    EXPECT_EQ(p.text, "HELM - [W/S] Sail / Reverse Oars   |   [A/D] Rudder   |   [X] Anchor   |   [E] Leave");

    // The row stays the helm's but the text changes: weighing anchor moves to the front and the
    // rudder keys are left out.
    a.session.current.snapshot.ships[0].flags = shipf::kFlagAnchored;
    EXPECT_EQ(hud::choose_interaction_prompt(gather_prompt_facts(a)).text,
              "HELM [ANCHORED] - [X] Weigh Anchor   |   [W/S] Sail / Reverse Oars   |   [E] Leave");

    // A helm held by the combatant whose entity id equals the own account id is someone else's.
    a.session.current.snapshot.ships[0].helmsman_id = kOwnPlayer;
    f = gather_prompt_facts(a);
    EXPECT_FALSE(f.helmsman);
    // Just the helm row is ruled out here; which prompt takes its place is left open.
    EXPECT_NE(hud::choose_interaction_prompt(f).row, hud::PromptRow::ShipHelmsman);
}

TEST(HudFeed, ALooseItemsPromptShowsItsIconOnceTheAtlasIsReady) {
    HudPieces a;
    welcome(a, {40.0f, 0.0f, 40.0f});
    a.session.tuning.arena = ArenaId::GraveyardHub;
    LoosePropNet sword;
    sword.kind = 4;  // an arming sword
    sword.pos = {41.0f, 0.0f, 40.0f};
    a.session.current.snapshot.loose_props.push_back(sword);
    hud::test::HudHarness h;
    static int atlas_stand_in = 0;  // any non-null texture id stands for the ready atlas
    // Each call starts a new frame, so shapes drawn with the previous atlas cannot satisfy the
    // next check. The result says whether anything was drawn in exactly this fill.
    const auto fill_of = [&](ImTextureID atlas, const hud::test::Rgba& fill) {
        h.new_frame();
        draw_play_prompts(a, h.width(), h.height(), atlas);
        return h.background().shape(fill) != nullptr;
    };
    // The two fills differ in alpha alone, 232 against 228, so the lookup has to compare all four
    // channels to tell the icon box from the plain banner.
    constexpr hud::test::Rgba kIconBoxFill{12, 15, 20, 232}, kBannerFill{12, 15, 20, 228};
    EXPECT_TRUE(fill_of(&atlas_stand_in, kIconBoxFill)) << "the icon box";
    EXPECT_FALSE(fill_of(&atlas_stand_in, kBannerFill));
    EXPECT_TRUE(fill_of(nullptr, kBannerFill)) << "without the atlas, the plain banner";
    EXPECT_FALSE(fill_of(nullptr, kIconBoxFill));
    // The draw wrote this through the view into the pieces, which shows that the view does not
    // hold a copy of the flag.
    EXPECT_TRUE(a.pickup_prompt_visible);
}

TEST(HudFeed, ALooseItemBeyondTheCarrySlotsSaysSlotsFull) {
    struct Case {
        const char* name;
        uint8_t kind;          // 4 an arming sword (a weapon), 8 a helmet
        bool hotbar_gap;       // one of the nine hotbar slots empty
        bool bag_gap;          // one of the ten bag slots empty
        bool hands_free;       // the main weapon gone
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"all 22 carry slots full", 4, false, false, false, "Slots Full - Arming Sword"},
             {"a weapon takes a hotbar gap", 4, true, false, false, "[E] Pick Up Arming Sword"},
             {"a helmet takes no hotbar gap", 8, true, false, false, "Slots Full - Helmet"},
             {"a bag gap takes anything", 8, false, true, false, "[E] Pick Up Helmet"},
             {"free hands take a weapon", 4, false, false, true, "[E] Pick Up Arming Sword"},
         }) {
        SCOPED_TRACE(c.name);
        HudPieces a;
        welcome(a, {40.0f, 0.0f, 40.0f});
        a.session.tuning.arena = ArenaId::GraveyardHub;
        WorldSnapshotMsg& m = a.session.current.snapshot;
        // Setting a category is enough to make a slot count as taken. All three groups are filled
        // first and the case then opens at most one gap, so a changed prompt has a single cause.
        for (InventoryItem& it : m.equipped_items) it.category = kItemCategoryArmorPiece;
        for (InventoryItem& it : m.intake) it.category = kItemCategoryWeapon;
        for (InventoryItem& it : m.hotbar) it.category = kItemCategoryWeapon;
        // The gap is the last hotbar slot, so a scan that stops one short would miss it. A weapon
        // fits there, but a helmet does not.
        if (c.hotbar_gap) m.hotbar[8] = InventoryItem{};
        if (c.bag_gap) m.intake[3] = InventoryItem{};
        // This has to come before the copy into the snapshot on the next line, or the two records
        // would disagree about the free hands.
        if (c.hands_free) a.session.pred.state.flags |= cf::kStatusEmptyHanded;
        m.combatants[0] = a.session.pred.state;
        LoosePropNet prop;
        prop.kind = c.kind;
        prop.pos = {41.0f, 0.0f, 40.0f};
        m.loose_props.push_back(prop);
        const hud::InteractionPrompt p = hud::choose_interaction_prompt(gather_prompt_facts(a));
        // A full inventory changes the text and not the row, so the item is still named when it
        // cannot be taken.
        EXPECT_EQ(p.row, hud::PromptRow::LooseItem);
        EXPECT_EQ(p.text, c.text);
    }
}

TEST(HudFeed, PromptsReadTheOutlawBrandTheNaumachiaSideAndTheTourneyLaw) {
    struct Case {
        const char* name;
        Vec3 pos;
        bool outlaw;
        uint8_t side;          // the own naumachia side
        uint8_t region_flags;
        const char* text;
    };
    // Each position picks the fixture, and the remaining fields change its wording. A blue warrior
    // at the red standard gets the same offer as one with no side; only red enlistment turns the
    // line into a statement.
    for (const Case& c : std::initializer_list<Case>{
             {"the mausoleum lift", {-72.0f, 30.5f, -9.5f}, false, 0, 0, "[E] Ride Mausoleum Elevator Down"},
             {"the lift barred to an outlaw", {-72.0f, 30.5f, -9.5f}, true, 0, 0,
              "Mausoleum Crypt Lift Barred (Outlaw Brand)"},
             {"the red standard", {59.0f, 6.4f, 40.2f}, false, 0, 0, "[E] Enlist Red North Brig Crew (Naumachia)"},
             {"enlisted red", {59.0f, 6.4f, 40.2f}, false, 1, 0, "[E] Enlisted: Red North Brig Crew"},
             {"enlisted blue at the red standard", {59.0f, 6.4f, 40.2f}, false, 2, 0,
              "[E] Enlist Red North Brig Crew (Naumachia)"},
             {"the tourney banner", {24.6f, 9.5f, 5.8f}, false, 0, 0,
              "[E] Tourney Law Banner: Toggle Regulated Tourney Duel Law"},
             {"the tourney law in force", {24.6f, 9.5f, 5.8f}, false, 0, kRegionFlagTourneyLaw,
              "[E] Tourney Law Banner: REGULATED DUEL LAW ACTIVE - Pull to Open Crossroads"},
         }) {
        SCOPED_TRACE(c.name);
        HudPieces a;
        welcome(a, c.pos);
        a.session.tuning.arena = ArenaId::GraveyardHub;
        cf::colosseum_crew(a.session.pred.state) = c.side;
        WorldSnapshotMsg& m = a.session.current.snapshot;
        // Repeats the copy so that the snapshot's own record carries the side set on the
        // prediction above.
        m.combatants[0] = a.session.pred.state;
        m.region_flags = c.region_flags;
        // The lift is barred through the outlaw list, matched by player id; no field of the
        // warrior's own record is changed for it.
        if (c.outlaw) m.outlaw_pings.push_back(ping(kOwnPlayer, 50));
        const hud::InteractionPrompt p = hud::choose_interaction_prompt(gather_prompt_facts(a));
        EXPECT_EQ(p.text, c.text);
    }
}

TEST(HudFeed, AChestOffersItsBindOnlyWhenItDiffersFromTheHearthsRecallPoint) {
    struct Case {
        const char* name;
        HearthBindKind current;
        const char* text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"bound elsewhere", HearthBindKind::MidHillVault, "[E] Open Vault & Bind [H] Exit (Port Tavern Chest)"},
             {"bound here already", HearthBindKind::PortTavern, "[E] Open Unified Vault (Port Tavern Chest)"},
         }) {
        SCOPED_TRACE(c.name);
        HudPieces a;
        // Stands 0.8 from the tavern chest along z, near enough for the vault prompt.
        welcome(a, {kPortTownInnChestPos.x, kPortTownInnChestPos.y, kPortTownInnChestPos.z + 0.8f});
        a.session.tuning.arena = ArenaId::GraveyardHub;
        // The server's record of the warrior carries the bind.
        cf::hearth_bind(a.session.current.snapshot.combatants[0]) = static_cast<uint8_t>(c.current);
        const hud::InteractionPrompt p = hud::choose_interaction_prompt(gather_prompt_facts(a));
        // Both cases stay on the vault row; a bind that differs from this chest only adds the [H]
        // choice to the text.
        EXPECT_EQ(p.row, hud::PromptRow::Vault);
        EXPECT_EQ(p.text, c.text);
    }
}

}  // namespace
}  // namespace tw
