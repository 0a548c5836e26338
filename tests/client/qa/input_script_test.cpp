#include "client/qa/input_script.h"

#include "client/hud/name_tags.h"
#include "client/main/client_app.h"
#include "client/rts/rts_view.h"
#include "client/tome/manual_texts.h"
#include "shared/items/item_identity.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ground_queries.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// The script runs on the application object; the session's fields touched
// here are put back after each case (the session itself holds the network
// thread and is not copied).
class InputScript : public ::testing::Test {
protected:
    void SetUp() override {
        ClientApp& a = g_app;
        saved_welcomed_ = a.session.welcomed;
        saved_entity_ = a.session.entity_id;
        saved_current_ = a.session.current;
        saved_quests_ = a.session.panels.quests;
        saved_pred_ = a.session.pred;
        saved_arena_ = a.session.tuning.arena;
    }
    void TearDown() override {
        ClientApp& a = g_app;
        a.input_script.clear();
        a.welcomed_at_s = -1.0;
        a.session.welcomed = saved_welcomed_;
        a.session.entity_id = saved_entity_;
        a.session.current = saved_current_;
        a.session.panels.quests = saved_quests_;
        a.session.pred = saved_pred_;
        a.session.tuning.arena = saved_arena_;
        a.input_script_stage = InputScriptStage{};
    }
    // A welcomed client starting `text` from its first frame.
    static void start(const char* text, size_t steps) {
        ClientApp& a = g_app;
        a.input_script = parse_input_script(text);
        ASSERT_EQ(a.input_script.size(), steps);
        a.input_script_next = a.input_script_reported = 0;
        a.input_script_frame = 0;
        a.welcomed_at_s = 0.0;
        a.session.welcomed = true;
    }
    // A fresh snapshot held, its one combatant the own warrior `entity_id`.
    static CombatantState& fresh_snapshot_with(uint64_t entity_id) {
        ClientApp& a = g_app;
        a.session.current.held = true;
        a.session.current.snapshot = WorldSnapshotMsg{};
        CombatantState me;
        me.entity_id = entity_id;
        a.session.current.snapshot.combatants = {me};
        return a.session.current.snapshot.combatants.front();
    }

private:
    bool saved_welcomed_ = false;
    uint64_t saved_entity_ = 0;
    CurrentSnapshot saved_current_;
    QuestSyncMsg saved_quests_;
    PredictionState saved_pred_;
    ArenaId saved_arena_ = ArenaId::GraveyardHub;
};

// An await step holds the script's frame count, so the frames of the steps
// after it count from when its state came; a warrior out of the fight
// (shattered, rising, downed by a trap, reassembling) is not standing.
TEST_F(InputScript, AnAwaitStepHoldsTheFrameCountUntilTheWarriorStands) {
    ClientApp& a = g_app;
    for (const uint8_t out : {combat_phase::kShattered, combat_phase::kRisingFromGrave, combat_phase::kDowned,
                              combat_phase::kReassembling}) {
        start("2:await:standing;3:wait", 2);
        a.session.entity_id = 77;
        a.session.current.held = true;
        CombatantState me;
        me.entity_id = 77;
        cf::set_phase(me, out);
        a.session.current.snapshot.combatants = {me};
        for (int i = 0; i < 6; ++i) run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 0u) << "out of the fight (phase " << int(out) << "): the script waits";
        EXPECT_EQ(a.input_script_frame, 2u) << "the frame count stands at the await step";
        cf::set_phase(a.session.current.snapshot.combatants[0], combat_phase::kReady);
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 1u) << "standing: the await step is done, the next step's frame not yet come";
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 2u);
    }
}

// "item_link:def,seed" opens the tooltip as a link's click does;
// "stage_ossuary:..." fills the bound ossuary with the built-in items named
// (an id naming none is left out); a step with anything but whole numbers
// of 0-65535, or too many, changes nothing. "stage_mythic:n" marks the n-th
// staged entry alone a one-of-one mythic; an n past the list marks none.
TEST_F(InputScript, ItemLinkAndOssuaryStagingSteps) {
    ClientApp& a = g_app;
    a.item_tooltip_open = false;
    a.inventory_ui.ossuary.clear();
    start("1:item_link:61462,417;2:stage_ossuary:61462,1234,61530;3:item_link:7,x;4:item_link:70000,1;"
          "5:stage_ossuary:61441,-2;6:stage_ossuary:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17;"
          "7:stage_mythic:1;8:stage_mythic:2;9:stage_mythic:x;10:wait",
          10);
    for (int i = 0; i < 3; ++i) run_input_script_for_test(a);
    EXPECT_TRUE(a.item_tooltip_open);
    EXPECT_EQ(a.item_tooltip_def_id, 61462);
    EXPECT_EQ(a.item_tooltip_seed, 417);
    ASSERT_EQ(a.inventory_ui.ossuary.size(), 2u);
    EXPECT_EQ(a.inventory_ui.ossuary[0].item.itemDefId, 61462);
    EXPECT_EQ(a.inventory_ui.ossuary[0].item.category, 3);
    EXPECT_EQ(a.inventory_ui.ossuary[1].item.itemDefId, 61530);
    for (int i = 0; i < 6; ++i) run_input_script_for_test(a);
    EXPECT_EQ(a.item_tooltip_def_id, 61462) << "malformed or out-of-range links change nothing";
    EXPECT_EQ(a.inventory_ui.ossuary.size(), 2u) << "malformed or overlong lists change nothing";
    for (int i = 0; i < 3; ++i) run_input_script_for_test(a);
    EXPECT_EQ(a.inventory_ui.ossuary[0].mythic, 0);
    EXPECT_EQ(a.inventory_ui.ossuary[1].mythic, 1);
    a.item_tooltip_open = false;
    a.inventory_ui.ossuary.clear();
}

// A staged kit and reagent stack are laid again over each snapshot that
// replaces them, until the script lets go; malformed steps change nothing.
TEST_F(InputScript, StagedKitAndReagentHoldOverEverySnapshot) {
    ClientApp& a = g_app;
    const bool saved_pred = a.session.pred.valid;
    a.session.pred.valid = false;
    a.session.entity_id = 5;
    const auto fresh_snapshot = [] { fresh_snapshot_with(5); };
    start("1:stage_kit:1,2,2;2:stage_reagent:1,2,133;3:stage_kit:1,2,8;4:stage_reagent:10,2,5;5:stage_kit;"
          "6:stage_reagent;7:wait",
          7);
    const auto held_kit = [&a] {
        const CombatantState& c = a.session.current.snapshot.combatants[0];
        return c.custom_class == 1 && c.main_weapon == 1 && c.offhand == 2 && (c.flags & manual::kDisarmedFlag) != 0 &&
               (c.bone_club & manual::kImprovisedHitsMask) == 2;
    };
    const auto held_reagent = [&a] {
        const InventoryItem& it = a.session.current.snapshot.intake[1];
        return it.category == kItemCategoryReagent && it.subtype == 2 && it.count == 133;
    };
    for (int i = 0; i < 3; ++i) run_input_script_for_test(a);
    for (int round = 0; round < 2; ++round) {
        fresh_snapshot();
        restage_input_script_for_test(a);
        EXPECT_TRUE(held_kit()) << "round " << round;
        EXPECT_TRUE(held_reagent()) << "round " << round;
        // The hits past the club's three bits and the place past the intake change nothing.
        for (int i = 0; i < 2; ++i) run_input_script_for_test(a);
    }
    for (int i = 0; i < 2; ++i) run_input_script_for_test(a);
    fresh_snapshot();
    restage_input_script_for_test(a);
    EXPECT_FALSE(held_kit()) << "let go";
    EXPECT_FALSE(held_reagent()) << "let go";
    a.input_script_stage = InputScriptStage{};
    a.session.pred.valid = saved_pred;
}

// "stage_zone" holds the arena, the fortress flags and the raiders ashore
// over every snapshot, so a sealed raid sanctum tags another player a friend,
// an open one a stranger, and raiders ashore besiege the fortress;
// "stage_warrior" holds another player's warrior ahead of the own one, once
// per snapshot. Letting go gives the session its arena back; arguments out
// of range or of the wrong count change nothing.
TEST_F(InputScript, StagedZoneAndSecondWarriorHoldOverEverySnapshot) {
    ClientApp& a = g_app;
    a.session.tuning.arena = ArenaId::GraveyardHub;
    a.session.pred.state.pos = Vec3{10.0f, 2.0f, 20.0f};
    a.session.pred.aim_yaw = kPi / 2;
    a.session.pred.valid = true;
    a.session.entity_id = 5;
    const auto fresh_snapshot = [] {
        CombatantState& me = fresh_snapshot_with(5);
        me.player_id = 5;
        me.team = 3;
        me.guild_id = 4;
    };
    const auto partner = [&a]() -> const CombatantState* {
        const std::vector<CombatantState>& list = a.session.current.snapshot.combatants;
        return list.size() == 2 ? &list[1] : nullptr;
    };
    const auto relation = [&a, &partner] {
        const WorldSnapshotMsg& snap = a.session.current.snapshot;
        return hud::tag_relation(*partner(), &snap.combatants[0], a.session.player_id, false,
                                 hud::coop_zone(session_current_arena(a.session), snap.fortress_flags), false);
    };
    start("1:stage_zone:12,8,0;2:stage_warrior:4;3:stage_zone:13,0,1;4:stage_zone:16,0,0;5:stage_zone:13,256,0;"
          "6:stage_zone:13,0;7:stage_warrior:31;8:stage_warrior:0;9:stage_warrior:2,2;10:stage_zone;11:stage_warrior;"
          "12:wait",
          12);
    for (int i = 0; i < 3; ++i) run_input_script_for_test(a);
    fresh_snapshot();
    restage_input_script_for_test(a);
    restage_input_script_for_test(a);
    EXPECT_EQ(a.session.tuning.arena, ArenaId::RaidSanctum);
    ASSERT_NE(partner(), nullptr) << "one second warrior however often the snapshot is restaged";
    EXPECT_NE(partner()->entity_id, 5u);
    EXPECT_NE(partner()->player_id, 5u);
    EXPECT_NEAR(partner()->pos.x, 6.0f, 1e-3f) << "four metres along the aim";
    EXPECT_NEAR(partner()->pos.z, 20.0f, 1e-3f);
    EXPECT_EQ(relation(), hud::kTagFriendly) << "a sealed raid sanctum's party";
    EXPECT_FALSE(fortress_siege_active(a.session));
    run_input_script_for_test(a);
    fresh_snapshot();
    restage_input_script_for_test(a);
    EXPECT_EQ(relation(), hud::kTagHostile) << "no sanctum, no party";
    EXPECT_TRUE(fortress_siege_active(a.session)) << "raiders ashore";
    for (int i = 0; i < 6; ++i) run_input_script_for_test(a);
    fresh_snapshot();
    restage_input_script_for_test(a);
    EXPECT_EQ(a.session.tuning.arena, ArenaId::GuildFortress) << "malformed zones change nothing";
    EXPECT_TRUE(fortress_siege_active(a.session));
    ASSERT_NE(partner(), nullptr);
    EXPECT_NEAR(partner()->pos.x, 6.0f, 1e-3f) << "malformed warriors change nothing";
    for (int i = 0; i < 2; ++i) run_input_script_for_test(a);
    fresh_snapshot();
    restage_input_script_for_test(a);
    EXPECT_EQ(a.session.tuning.arena, ArenaId::GraveyardHub) << "the session's own arena back";
    EXPECT_FALSE(fortress_siege_active(a.session));
    EXPECT_EQ(partner(), nullptr);
}

// "await:ready" waits for the own warrior standing in the ready phase: a
// swing's phases and a rising warrior hold the script. "await:swinging"
// waits for it in a swing's wind-up, release or recovery; "await:still" for
// it standing with the predicted warrior not moving across the plan (a fall
// straight down counts as still; no prediction yet holds the script).
TEST_F(InputScript, ReadySwingingAndStillAwaitsFollowThePhaseAndThePredictedSpeed) {
    ClientApp& a = g_app;
    const PredictionState saved_pred = a.session.pred;
    a.session.entity_id = 77;
    a.session.current.held = true;
    struct Case { const char* name; const char* await; uint8_t phase; bool predicted; Vec3 vel; bool runs; };
    for (const Case& c : std::initializer_list<Case>{
             {"winding up", "ready", combat_phase::kWindup, true, {}, false},
             {"recovering", "ready", combat_phase::kRecovery, true, {}, false},
             {"rising", "ready", combat_phase::kRisingFromGrave, true, {}, false},
             {"ready", "ready", combat_phase::kReady, true, {}, true},
             {"not swinging", "swinging", combat_phase::kReady, true, {}, false},
             {"swing winding up", "swinging", combat_phase::kWindup, true, {}, true},
             {"swing released", "swinging", combat_phase::kRelease, true, {}, true},
             {"swing recovering", "swinging", combat_phase::kRecovery, true, {}, true},
             {"parrying", "swinging", combat_phase::kParryActive, true, {}, false},
             {"walking", "still", combat_phase::kReady, true, {0.0f, 0.0f, 2.0f}, false},
             {"slowing", "still", combat_phase::kReady, true, {0.04f, 0.0f, 0.04f}, false},
             {"at rest", "still", combat_phase::kReady, true, {0.03f, 0.0f, -0.03f}, true},
             {"falling straight down", "still", combat_phase::kReady, true, {0.0f, -4.0f, 0.0f}, true},
             {"no prediction yet", "still", combat_phase::kReady, false, {}, false},
             {"rising still", "still", combat_phase::kRisingFromGrave, true, {}, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        CombatantState me;
        me.entity_id = 77;
        cf::set_phase(me, c.phase);
        me.vel = c.vel;
        a.session.current.snapshot.combatants = {me};
        a.session.pred.valid = c.predicted;
        a.session.pred.state = me;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.pred = saved_pred;
}

// "await:overhead" waits for the command view on, its glide into the
// overhead pose over and its focus at rest on the ground under it;
// "await:ghost" for the placement's ghost drawn this frame.
TEST_F(InputScript, OverheadAndGhostAwaitsFollowTheCommandView) {
    ClientApp& a = g_app;
    const RtsUiState saved_rts = a.rts;
    const Vec3 focus{3.0f, 0.0f, -4.0f};
    const float ground = std::max(sample_island_rts_terrain_height(nullptr, session_current_arena(a.session), focus.x,
                                                                   focus.z),
                                  0.0f);
    struct Case {
        const char* name;
        const char* await;
        bool active;
        float blend, above_ground_m;
        bool placing, ghost_shown;
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"view off", "overhead", false, 1.0f, 0.0f, false, false, false},
             {"gliding in", "overhead", true, 0.6f, 0.0f, false, false, false},
             {"focus still easing down", "overhead", true, 1.0f, 0.05f, false, false, false},
             {"focus still easing up", "overhead", true, 1.0f, -0.05f, false, false, false},
             {"settled", "overhead", true, 1.0f, 0.004f, false, false, true},
             {"not placing", "ghost", true, 1.0f, 0.0f, false, true, false},
             {"placing off the ground", "ghost", true, 1.0f, 0.0f, true, false, false},
             {"ghost drawn", "ghost", true, 1.0f, 0.0f, true, true, true}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.rts.rig.active = c.active;
        a.rts.rig.blend = c.blend;
        a.rts.rig.focus = {focus.x, ground + c.above_ground_m, focus.z};
        a.rts.placement.active = c.placing;
        a.rts.ghost_shown = c.ghost_shown;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.rts = saved_rts;
}

// "await:camera" waits for the camera at rest: its eye moved less than a
// centimetre against the point it looks at between the last two frames
// drawn (the whole view carried along, as on a sailing deck, is at rest; a
// run's first frame has nothing to compare with).
TEST_F(InputScript, ACameraAwaitWaitsForTheEyeAtRestAgainstItsTarget) {
    ClientApp& a = g_app;
    const CameraMatrices saved = a.world.matrices;
    struct Case { const char* name; Vec3 eye_step, target_step; bool runs; };
    for (const Case& c : std::initializer_list<Case>{{"easing out", {0.0f, 0.02f, 0.05f}, {}, false},
                                                     {"turning", {0.03f, 0.0f, 0.0f}, {-0.03f, 0.0f, 0.0f}, false},
                                                     {"nearly at rest", {0.0f, 0.004f, 0.008f}, {}, true},
                                                     {"carried along", {1.5f, 0.2f, 0.0f}, {1.5f, 0.2f, 0.0f}, true},
                                                     {"still", {}, {}, true}}) {
        start("1:await:camera", 1);
        a.input_script_view_known = false;
        a.input_script_frame = 2;
        a.world.matrices.eye = {0.0f, 3.0f, 5.0f};
        a.world.matrices.target = {0.0f, 1.5f, 0.0f};
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 0u) << c.name << ": the first frame drawn";
        for (int frame = 0; frame < 3; ++frame) {
            a.world.matrices.eye = a.world.matrices.eye + c.eye_step;
            a.world.matrices.target = a.world.matrices.target + c.target_step;
            run_input_script_for_test(a);
        }
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.world.matrices = saved;
}

// "await:quest:id" waits for that very quest to be active: another active
// quest (a starter quest the player holds from the first welcome), the
// quest staged behind a prerequisite or already done do not let the script
// on. "quest_ready:id" waits for it ready to turn in, "turn_in:id" for the
// card open over it as a turn-in (not as an offer, not closed), and
// "quest_done:id" for it among the completed quests.
TEST_F(InputScript, AQuestAwaitWaitsForItsOwnQuestInItsOwnState) {
    ClientApp& a = g_app;
    ServerPanelState& p = a.session.panels;
    struct Case {
        const char* name;
        const char* await;
        uint32_t id;
        uint8_t status;
        bool card_open;
        std::vector<uint32_t> turn_ins, completed;
        bool runs;
    };
    const std::vector<uint32_t> none, six{6}, one{1};
    for (const Case& c : std::initializer_list<Case>{
             {"another quest active", "quest:6", 1, kGoalStatusActive, false, none, none, false},
             {"the quest staged", "quest:6", 6, kGoalStatusStaged, false, none, none, false},
             {"the quest ready to turn in", "quest:6", 6, kGoalStatusReadyToTurnIn, false, none, none, false},
             {"the quest active", "quest:6", 6, kGoalStatusActive, true, none, none, true},
             {"ready: still active", "quest_ready:6", 6, kGoalStatusActive, false, none, none, false},
             {"ready: another ready", "quest_ready:6", 1, kGoalStatusReadyToTurnIn, false, none, none, false},
             {"ready", "quest_ready:6", 6, kGoalStatusReadyToTurnIn, false, none, none, true},
             {"turn-in: the card closed", "turn_in:6", 6, kGoalStatusReadyToTurnIn, false, six, none, false},
             {"turn-in: another turn-in", "turn_in:6", 6, kGoalStatusReadyToTurnIn, true, one, none, false},
             {"turn-in: the card over it", "turn_in:6", 6, kGoalStatusReadyToTurnIn, true, six, none, true},
             {"done: another done", "quest_done:6", 6, kGoalStatusReadyToTurnIn, false, none, one, false},
             {"done", "quest_done:6", 0, 0, false, none, six, true},
             {"no id", "quest_done:", 0, 0, false, none, six, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        QuestGoalNet g;
        g.id = c.id;
        g.status = c.status;
        p.quests.goals = {g};
        p.quests.turn_ins = c.turn_ins;
        p.quests.completed = c.completed;
        p.quest_card_open = c.card_open;
        a.input_script_next = 0;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    p.quests = QuestSyncMsg{};
    p.quest_card_open = false;
}

// The trade's awaits read the last trade sync: an invite waiting, the
// window open, an item on both sides, both locked once the review countdown
// ran out, and the trade over.
TEST_F(InputScript, TradeAwaitsFollowTheTradeSync) {
    ClientApp& a = g_app;
    const bool saved_received = a.session.panels.trade_received;
    const TradeSyncMsg saved_trade = a.session.panels.trade;
    const float saved_cooldown = a.session.panels.trade_review_cooldown_s;
    InventoryItem item;
    item.category = 1;
    item.count = 1;
    TradeSyncMsg invite, open, offered, locked;
    invite.incoming_invite = true;
    open.trade_open = true;
    offered = open;
    offered.my_offer[2] = item;
    offered.partner_offer[0] = item;
    locked = offered;
    locked.my_locked = locked.partner_locked = true;
    TradeSyncMsg one_offer = open, one_locked = offered;
    one_offer.my_offer[0] = item;
    one_locked.my_locked = true;
    struct Case { const char* name; const char* await; bool received; const TradeSyncMsg* sync; float cooldown_s; bool runs; };
    const TradeSyncMsg none;
    for (const Case& c : std::initializer_list<Case>{
             {"no sync yet: no invite", "trade_invite", false, &invite, 0.0f, false},
             {"an invite", "trade_invite", true, &invite, 0.0f, true},
             {"an invite is not the window", "trade_open", true, &invite, 0.0f, false},
             {"the window", "trade_open", true, &open, 0.0f, true},
             {"one side offering", "trade_offers", true, &one_offer, 0.0f, false},
             {"both offering", "trade_offers", true, &offered, 0.0f, true},
             {"one side locked", "trade_locked", true, &one_locked, 0.0f, false},
             {"both locked, reviewing", "trade_locked", true, &locked, 0.5f, false},
             {"both locked, reviewed", "trade_locked", true, &locked, 0.0f, true},
             {"still open", "trade_closed", true, &locked, 0.0f, false},
             {"no sync yet: not closed", "trade_closed", false, &none, 0.0f, false},
             {"closed", "trade_closed", true, &none, 0.0f, true}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.session.panels.trade_received = c.received;
        a.session.panels.trade = *c.sync;
        a.session.panels.trade_review_cooldown_s = c.cooldown_s;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.panels.trade_received = saved_received;
    a.session.panels.trade = saved_trade;
    a.session.panels.trade_review_cooldown_s = saved_cooldown;
}

// "await:level" holds until the own warrior stands in the chamber of a
// generated level's arrival point, with the level's layout held: not while
// the layout is missing, not from another chamber of the level (a snapshot
// of the place left), not while the warrior is shattered.
TEST_F(InputScript, ALevelAwaitWaitsForTheWarriorInTheArrivalChamber) {
    ClientApp& a = g_app;
    const LevelState saved_level = a.session.level;
    ProcgenDesc desc;
    desc.kind = 1;
    desc.depth = 1;
    desc.seed = 0x5EED11F7ull;
    const ProcgenLayout layout = generate_procgen_layout(desc);
    const int arrival = layout.find_chamber_at(layout.spawn_pos);
    ASSERT_GE(arrival, 0);
    Vec3 elsewhere = layout.spawn_pos;
    for (const ChamberNode& c : layout.chambers)
        if (layout.find_chamber_at(c.center) >= 0 && layout.find_chamber_at(c.center) != arrival) {
            elsewhere = c.center;
            break;
        }
    ASSERT_NE(layout.find_chamber_at(elsewhere), arrival) << "the level has a second chamber";
    a.session.entity_id = 77;
    a.session.current.held = true;
    struct Case { const char* name; bool layout; Vec3 pos; uint8_t phase; bool runs; };
    for (const Case& c : std::initializer_list<Case>{
             {"at the arrival point", true, layout.spawn_pos, combat_phase::kReady, true},
             {"no layout held", false, layout.spawn_pos, combat_phase::kReady, false},
             {"in another chamber", true, elsewhere, combat_phase::kReady, false},
             {"shattered", true, layout.spawn_pos, combat_phase::kShattered, false}}) {
        start("1:await:level", 1);
        a.session.level.layout = c.layout ? layout : ProcgenLayout{};
        a.session.level.layout_present = c.layout;
        CombatantState me;
        me.entity_id = 77;
        me.pos = c.pos;
        cf::set_phase(me, c.phase);
        a.session.current.snapshot.combatants = {me};
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.level = saved_level;
}

// The registrar's awaits: the own warrior standing at the hub's table
// (not a step beyond its reach, not in another arena); the window open over
// an answer of the server (open alone, or an answer alone, is not enough).
// The lift's await likewise: the warrior within the lift's reach in the hub.
TEST_F(InputScript, RegistrarAwaitsFollowTheTableAndTheServersAnswer) {
    ClientApp& a = g_app;
    const auto saved_arena = a.session.tuning.arena;
    const bool saved_open = a.sea_registrar_open;
    const SeaRegistrarUiState saved_registrar = a.session.panels.registrar;
    a.session.entity_id = 77;
    a.session.current.held = true;
    CombatantState me;
    me.entity_id = 77;
    cf::set_phase(me, combat_phase::kReady);
    struct Case { const char* name; const char* await; ArenaId arena; float x, z; bool open; const char* status; bool runs; };
    for (const Case& c : std::initializer_list<Case>{
             {"at the table", "registrar_desk", ArenaId::GraveyardHub, 13.25f, 57.85f, false, "", true},
             {"beyond its reach", "registrar_desk", ArenaId::GraveyardHub, 13.25f, 61.0f, false, "", false},
             {"another arena", "registrar_desk", ArenaId::PersonalCrypt, 13.25f, 57.85f, false, "", false},
             {"at the lift", "lift", ArenaId::GraveyardHub, -52.2f, 12.2f, false, "", true},
             {"beyond the lift's reach", "lift", ArenaId::GraveyardHub, -52.2f, 15.5f, false, "", false},
             {"the lift's place elsewhere", "lift", ArenaId::PersonalCrypt, -52.2f, 12.2f, false, "", false},
             {"open, no answer", "registrar", ArenaId::GraveyardHub, 0, 0, true, "", false},
             {"an answer, closed", "registrar", ArenaId::GraveyardHub, 0, 0, false, "Sea Registrar Cadastre synchronized.", false},
             {"open over an answer", "registrar", ArenaId::GraveyardHub, 0, 0, true, "Sea Registrar Cadastre synchronized.", true}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.session.tuning.arena = c.arena;
        me.pos = Vec3{c.x, 1.2f, c.z};
        a.session.current.snapshot.combatants = {me};
        a.sea_registrar_open = c.open;
        a.session.panels.registrar.status_text = c.status;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.tuning.arena = saved_arena;
    a.sea_registrar_open = saved_open;
    a.session.panels.registrar = saved_registrar;
}

// The crew's awaits read the server's answer and the snapshot's crew list;
// the party roll's read the last loot sync: a roll window up (an open roll
// not dismissed), the corpse card open, this player's vote in the sync, a
// roll decided.
TEST_F(InputScript, CrewAndLootAwaitsFollowTheServersState) {
    ClientApp& a = g_app;
    const ServerPanelState saved_panels = a.session.panels;
    const CrewInvite saved_crew = a.session.crew;
    const uint64_t saved_player = a.session.player_id;
    const std::set<uint32_t> saved_dismissed = a.dismissed_loot_rolls;
    a.session.player_id = 5;
    CrewMemberHudNet me, mate;
    me.player_id = 5;
    mate.player_id = 6;
    LootRollVoteNet mine, theirs;
    mine.player_id = 5;
    theirs.player_id = 6;
    LootRollCardNet open, voted, others_vote, decided;
    open.roll_id = voted.roll_id = others_vote.roll_id = 11;
    decided.roll_id = 12;
    voted.votes = {theirs, mine};
    others_vote.votes = {theirs};
    decided.resolved = true;
    struct Case {
        const char* name;
        const char* await;
        const char* code;
        std::vector<CrewMemberHudNet> crew;
        bool received;
        bool card_open;
        std::vector<LootRollCardNet> rolls;
        std::set<uint32_t> dismissed;
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no answer yet", "crew_code", "", {}, false, false, {}, {}, false},
             {"the crew's code", "crew_code", "HH5XM7", {}, false, false, {}, {}, true},
             {"alone in the crew", "crew", "HH5XM7", {me}, false, false, {}, {}, false},
             {"a crewmate", "crew", "HH5XM7", {me, mate}, false, false, {}, {}, true},
             {"no sync: no roll", "loot_roll", "", {}, false, false, {open}, {}, false},
             {"an open roll", "loot_roll", "", {}, true, false, {open}, {}, true},
             {"its window dismissed", "loot_roll", "", {}, true, false, {open}, {11}, false},
             {"only a decided roll", "loot_roll", "", {}, true, false, {decided}, {}, false},
             {"the card closed", "loot_card", "", {}, true, false, {open}, {}, false},
             {"the card open", "loot_card", "", {}, true, true, {open}, {}, true},
             {"another's vote only", "loot_voted", "", {}, true, false, {others_vote}, {}, false},
             {"the own vote", "loot_voted", "", {}, true, false, {open, voted}, {}, true},
             {"not decided", "loot_resolved", "", {}, true, false, {voted}, {}, false},
             {"decided", "loot_resolved", "", {}, true, false, {voted, decided}, {}, true}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.session.crew.active_code = c.code;
        a.session.current.held = true;
        a.session.current.snapshot.crew = c.crew;
        a.session.panels.loot_roll_received = c.received;
        a.session.panels.loot_roll = LootRollSyncMsg{};
        a.session.panels.loot_roll.window_open = c.card_open;
        a.session.panels.loot_roll.container_id = c.card_open ? 3 : 0;
        a.session.panels.loot_roll.rolls = c.rolls;
        a.dismissed_loot_rolls = c.dismissed;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.panels = saved_panels;
    a.session.crew = saved_crew;
    a.session.player_id = saved_player;
    a.dismissed_loot_rolls = saved_dismissed;
}

// The fire's awaits read the held snapshot's buildings: "burning" holds
// once any building has a part on fire, "burning:n" once one building (not
// the buildings together) has n; "loadout:n" reads the own warrior's
// loadout. A malformed count never holds.
TEST_F(InputScript, BuildingFireAndLoadoutAwaitsFollowTheSnapshot) {
    ClientApp& a = g_app;
    a.session.entity_id = 77;
    DestructibleBuildingNet cold, one_part, other_part, three_parts;
    one_part.burning_parts = 0x0010;
    other_part.burning_parts = 0x0100;
    three_parts.burning_parts = 0x8005;
    struct Case {
        const char* name;
        const char* await;
        std::vector<DestructibleBuildingNet> buildings;
        LoadoutId loadout;
        bool own_warrior;
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no building", "burning", {}, 1, true, false},
             {"none on fire", "burning", {cold, cold}, 1, true, false},
             {"one part on fire", "burning", {cold, one_part}, 1, true, true},
             {"two parts, one a building", "burning:2", {one_part, other_part}, 1, true, false},
             {"three parts in one", "burning:3", {cold, three_parts}, 1, true, true},
             {"fewer than asked", "burning:4", {three_parts}, 1, true, false},
             {"a count of none", "burning:0", {three_parts}, 1, true, false},
             {"no count", "burning:", {three_parts}, 1, true, false},
             {"not a count", "burning:2x", {three_parts}, 1, true, false},
             {"another loadout", "loadout:3", {}, 1, true, false},
             {"the loadout asked", "loadout:3", {}, 3, true, true},
             {"no own warrior", "loadout:3", {}, 3, false, false},
             {"not a loadout", "loadout:three", {}, 3, true, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.session.current.held = true;
        a.session.current.snapshot.destructible_buildings = c.buildings;
        CombatantState me;
        me.entity_id = c.own_warrior ? 77 : 78;
        me.loadout = c.loadout;
        me.pos = Vec3{-10.0f, 40.0f, 47.2f};
        a.session.current.snapshot.combatants = {me};
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
}

// Every report line names the building nearest the own warrior (on the
// plan, whatever its height): its id and place, the stage its build progress is drawn
// in (foundations to 51, the rising frame to 140, walls to 203, then
// finished) and how many of its parts burn; -1 for the stage of none.
TEST_F(InputScript, TheReportNamesTheNearestBuildingItsStageAndItsFire) {
    ClientApp& a = g_app;
    a.session.entity_id = 77;
    CombatantState me;
    me.entity_id = 77;
    me.pos = Vec3{4.0f, 1.0f, 10.0f};
    DestructibleBuildingNet far_whole;
    far_whole.id = 3;
    far_whole.position = Vec3{4.0f, 1.0f, 30.0f};
    far_whole.destructible_byte = 255;
    far_whole.burning_parts = 0x0003;
    struct Case {
        const char* name;
        int buildings;           // 0 none, 1 the far one, 2 both
        uint8_t progress;        // of the near one
        float height_m;          // of the near one's centre, far off the warrior's
        uint16_t burning;        // of the near one
        const char* want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a new site", 2, 25, 1.0f, 0x0001, "building=9 building_at=6.00,14.00 building_stage=0 building_burning=1"},
             {"the last foundation byte", 2, 51, 1.0f, 0, "building=9 building_at=6.00,14.00 building_stage=0 building_burning=0"},
             {"the first frame byte", 2, 52, 1.0f, 0x0030, "building=9 building_at=6.00,14.00 building_stage=1 building_burning=2"},
             {"the last frame byte, far below", 2, 140, -20.0f, 0, "building=9 building_at=6.00,14.00 building_stage=1 building_burning=0"},
             {"walls", 2, 141, 1.0f, 0, "building=9 building_at=6.00,14.00 building_stage=2 building_burning=0"},
             {"finished", 2, 204, 1.0f, 0, "building=9 building_at=6.00,14.00 building_stage=3 building_burning=0"},
             {"only the far one", 1, 0, 1.0f, 0, "building=3 building_at=4.00,30.00 building_stage=3 building_burning=2"},
             {"none", 0, 0, 1.0f, 0, "building=0 building_at=0.00,0.00 building_stage=-1 building_burning=0"}}) {
        DestructibleBuildingNet near;
        near.id = 9;
        near.position = Vec3{6.0f, c.height_m, 14.0f};
        near.destructible_byte = c.progress;
        near.burning_parts = c.burning;
        start("1:wait;2:wait", 2);
        a.session.current.held = true;
        a.session.current.snapshot.combatants = {me};
        a.session.current.snapshot.destructible_buildings.clear();
        if (c.buildings >= 1) a.session.current.snapshot.destructible_buildings.push_back(far_whole);
        if (c.buildings >= 2) a.session.current.snapshot.destructible_buildings.push_back(near);
        a.input_script_frame = 1;
        run_input_script_for_test(a);
        ::testing::internal::CaptureStdout();
        run_input_script_for_test(a);  // reports the first step
        const std::string line = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(line.find(std::string(" ") + c.want + " "), std::string::npos) << c.name << ": " << line;
    }
}

// "dry:s" runs the region's weather cycle on from the held snapshot's tick
// and wetness: from a dry start the wetness reaches the line at which a
// building part refuses to catch a little after 98 s into the cycle (the
// storm's rise), and falls under it again a little after 144 s; a wet
// snapshot, a span past one cycle, a malformed span or no snapshot never holds.
TEST_F(InputScript, ADryAwaitHoldsWhileTheWeatherLetsAFireBurnThatLong) {
    ClientApp& a = g_app;
    constexpr uint32_t kTicksPerSecond = 60;
    struct Case {
        const char* name;
        const char* await;
        uint32_t second;  // into the region's weather cycle
        uint8_t wetness;  // the snapshot's byte
        bool held;        // a snapshot held at all
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"the clear start, a minute", "dry:60", 0, 0, true, true},
             {"the clear start, to the storm's edge", "dry:97", 0, 0, true, true},
             {"the clear start, into the storm", "dry:99", 0, 0, true, false},
             {"the showers, short of the storm", "dry:37", 60, 20, true, true},
             {"the showers, into the storm", "dry:39", 60, 20, true, false},
             {"the storm itself", "dry:0", 110, 230, true, false},
             {"after the storm, the next dry spell", "dry:100", 146, 130, true, true},
             {"after the storm, into the next one", "dry:105", 146, 130, true, false},
             {"the storm's tail, not yet dry", "dry:10", 143, 160, true, false},
             {"longer than a cycle", "dry:151", 0, 0, true, false},
             {"no span", "dry:", 0, 0, true, false},
             {"not a span", "dry:1x", 0, 0, true, false},
             {"no snapshot", "dry:10", 0, 0, false, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.session.current.held = c.held;
        a.session.current.snapshot.tick = c.second * kTicksPerSecond;
        a.session.current.snapshot.weather_wetness = c.wetness;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
}

// "loadout:n" asks for loadout n as a rack does (the next input carries
// the request, a reconnect's hello the loadout); anything but 0-4 asks nothing.
TEST_F(InputScript, TheLoadoutStepAsksOnlyForALoadoutThatExists) {
    ClientApp& a = g_app;
    const HeldControls saved_held = a.held;
    const int32_t saved_loadout = a.loadout_id;
    struct Case { const char* step; uint8_t request; int32_t loadout; };
    for (const Case& c : std::initializer_list<Case>{{"loadout:3", 3, 3},
                                                     {"loadout:0", 0, 0},
                                                     {"loadout:4", 4, 4},
                                                     {"loadout:5", kNoLoadoutRequest, 1},
                                                     {"loadout:-1", kNoLoadoutRequest, 1},
                                                     {"loadout:", kNoLoadoutRequest, 1},
                                                     {"loadout:3x", kNoLoadoutRequest, 1}}) {
        start((std::string("1:") + c.step).c_str(), 1);
        a.held.loadout_request = kNoLoadoutRequest;
        a.loadout_id = 1;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 1u) << c.step;
        EXPECT_EQ(a.held.loadout_request, c.request) << c.step;
        EXPECT_EQ(a.loadout_id, c.loadout) << c.step;
    }
    a.held = saved_held;
    a.loadout_id = saved_loadout;
}

// The walks' awaits: a sprung trap in the snapshot's trap list (an armed
// or resetting one, or no snapshot, holds the script), and the traps at rest
// again after it (one still rolling holds it); the own warrior drawn
// within reach of a point (not yet drawn, too far, or an unreadable point
// hold it); the cave mesh built and handed over with rock in it.
TEST_F(InputScript, TrapPlaceAndCaveAwaitsFollowTheClientsState) {
    ClientApp& a = g_app;
    const bool saved_known = a.world.local_known;
    const Vec3 saved_pos = a.world.local_position;
    const bool saved_cave_valid = a.world.caches.cave_valid;
    const std::vector<GpuVertex> saved_cave = a.world.caches.cave_vertices;
    TrapNet armed, sprung, resetting;
    armed.state = kTrapNetArmed;
    sprung.state = kTrapNetSprung;
    resetting.state = kTrapNetResetting;
    struct Case {
        const char* name;
        const char* await;
        bool held;
        std::vector<TrapNet> traps;
        bool known;
        Vec3 drawn;
        bool cave_valid;
        size_t cave_vertices;
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no snapshot", "trap_sprung", false, {sprung}, true, {}, false, 0, false},
             {"no traps", "trap_sprung", true, {}, true, {}, false, 0, false},
             {"armed", "trap_sprung", true, {armed}, true, {}, false, 0, false},
             {"resetting", "trap_sprung", true, {armed, resetting}, true, {}, false, 0, false},
             {"sprung", "trap_sprung", true, {armed, sprung}, true, {}, false, 0, true},
             {"no snapshot to rest in", "trap_rest", false, {resetting}, true, {}, false, 0, false},
             {"no traps to rest", "trap_rest", true, {}, true, {}, false, 0, false},
             {"one still rolling", "trap_rest", true, {resetting, sprung}, true, {}, false, 0, false},
             {"run over", "trap_rest", true, {armed, resetting}, true, {}, false, 0, true},
             {"not drawn yet", "at:-16.9,9.0", true, {}, false, {-16.9f, 6.5f, 9.0f}, false, 0, false},
             {"drawn there", "at:-16.9,9.0", true, {}, true, {-16.9f, 6.5f, 9.0f}, false, 0, true},
             {"within reach", "at:-16.9,9.0", true, {}, true, {-14.5f, 6.5f, 9.5f}, false, 0, true},
             {"out of reach", "at:-16.9,9.0", true, {}, true, {-14.3f, 6.5f, 9.5f}, false, 0, false},
             {"the height does not count", "at:-16.9,9.0", true, {}, true, {-16.9f, -40.0f, 9.0f}, false, 0, true},
             {"no point", "at:-16.9", true, {}, true, {-16.9f, 6.5f, 0.0f}, false, 0, false},
             {"not a number", "at:nan,9.0", true, {}, true, {-16.9f, 6.5f, 9.0f}, false, 0, false},
             {"something after", "at:-16.9,9.0,3", true, {}, true, {-16.9f, 6.5f, 9.0f}, false, 0, false},
             {"cave building", "cave", true, {}, true, {}, false, 6, false},
             {"no rock handed over", "cave", true, {}, true, {}, true, 0, false},
             {"cave built", "cave", true, {}, true, {}, true, 6, true}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.session.current.held = c.held;
        a.session.current.snapshot.traps = c.traps;
        a.world.local_known = c.known;
        a.world.local_position = c.drawn;
        a.world.caches.cave_valid = c.cave_valid;
        a.world.caches.cave_vertices.assign(c.cave_vertices, GpuVertex{});
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.world.local_known = saved_known;
    a.world.local_position = saved_pos;
    a.world.caches.cave_valid = saved_cave_valid;
    a.world.caches.cave_vertices = saved_cave;
}

// The sea's awaits: standing on the deck of a ship the snapshot holds; at
// a ship's helm (the snapshot's helmsman); the predicted warrior where the
// interact key takes the helm; the own ship moved a whole number of metres
// from where it lay when the await began (the height does not count).
TEST_F(InputScript, ShipAwaitsFollowTheDeckTheHelmAndTheShipsWay) {
    ClientApp& a = g_app;
    const PredictionState saved_pred = a.session.pred;
    const auto saved_arena = a.session.tuning.arena;
    a.session.tuning.arena = ArenaId::OpenOcean;
    a.session.entity_id = 77;
    a.session.current.held = true;
    ShipState skiff;
    skiff.ship_id = 4;
    skiff.hull_class = 1;
    skiff.pos = Vec3{1.2f, 0.0f, 257.5f};
    ShipState other = skiff;
    other.ship_id = 9;
    const Vec3 helm = ship_hull_spec(1).helm_position;
    struct Case {
        const char* name;
        const char* await;
        uint64_t deck;          // the own warrior's ship
        uint64_t helmsman;      // the skiff's helmsman
        Vec3 predicted;         // deck-local
        Vec3 moved;             // the skiff's move after the await began
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"on no deck", "aboard", 0, 0, {}, {}, false},
             {"a ship not in the snapshot", "aboard", 5, 0, {}, {}, false},
             {"on the skiff", "aboard", 4, 0, {}, {}, true},
             {"another at the helm", "helm", 4, 78, {}, {}, false},
             {"at the helm", "helm", 4, 77, {}, {}, true},
             {"at the helm, off the deck", "helm", 0, 77, {}, {}, true},
             {"at the helm's place", "helm_reach", 4, 0, helm, {}, true},
             {"the bow, far from the helm", "helm_reach", 4, 0, Vec3{0.0f, 0.0f, -4.5f}, {}, false},
             {"not yet moved", "sailed:20", 4, 77, {}, {}, false},
             {"moved 19 m", "sailed:20", 4, 77, {}, Vec3{0.0f, 0.0f, 19.0f}, false},
             {"moved 21 m", "sailed:20", 4, 77, {}, Vec3{21.0f, 0.0f, 0.0f}, true},
             {"only risen", "sailed:20", 4, 77, {}, Vec3{0.0f, 30.0f, 0.0f}, false},
             {"moved, off the deck", "sailed:20", 0, 77, {}, Vec3{21.0f, 0.0f, 0.0f}, false},
             {"no distance", "sailed:", 4, 77, {}, Vec3{21.0f, 0.0f, 0.0f}, false},
             {"not a number", "sailed:x", 4, 77, {}, Vec3{21.0f, 0.0f, 0.0f}, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.input_script_await_step = SIZE_MAX;
        CombatantState me;
        me.entity_id = 77;
        cf::set_phase(me, combat_phase::kReady);
        me.parent_ship_id = c.deck;
        me.pos = c.predicted;
        a.session.pred.valid = true;
        a.session.pred.state = me;
        a.session.current.snapshot.combatants = {me};
        ShipState s = skiff;
        s.helmsman_id = c.helmsman;
        a.session.current.snapshot.ships = {other, s};
        a.input_script_frame = 2;
        run_input_script_for_test(a);  // the await begins where the skiff lies
        a.session.current.snapshot.ships[1].pos = skiff.pos + c.moved;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.pred = saved_pred;
    a.session.tuning.arena = saved_arena;
}

// "await:walked:m" holds once the own warrior, standing, is drawn m metres
// across the plan from where it was drawn when the await began (a walk
// that lasts as long as it takes, however slowly the frames come).
TEST_F(InputScript, AWalkedAwaitCountsTheMetresFromWhereTheWarriorWasWhenItBegan) {
    ClientApp& a = g_app;
    const PredictionState saved_pred = a.session.pred;
    const bool saved_known = a.world.local_known;
    const Vec3 saved_pos = a.world.local_position;
    a.session.entity_id = 77;
    a.session.current.held = true;
    const Vec3 from{-62.0f, 34.0f, -20.0f};
    struct Case {
        const char* name;
        const char* await;
        uint8_t phase;
        bool known_at_start;  // the warrior drawn when the await began
        Vec3 moved;
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"not yet moved", "walked:5", combat_phase::kReady, true, {}, false},
             {"no way to go, standing", "walked:0", combat_phase::kReady, true, {}, true},
             {"a negative way", "walked:-1", combat_phase::kReady, true, {0.0f, 0.0f, -6.0f}, false},
             {"4.9 m", "walked:5", combat_phase::kReady, true, {0.0f, 0.0f, -4.9f}, false},
             {"5.1 m", "walked:5", combat_phase::kReady, true, {3.0f, 0.0f, -4.2f}, true},
             {"only fallen", "walked:5", combat_phase::kReady, true, {0.0f, -30.0f, 0.0f}, false},
             {"still rising", "walked:5", combat_phase::kRisingFromGrave, true, {0.0f, 0.0f, -6.0f}, false},
             {"not drawn when it began", "walked:5", combat_phase::kReady, false, {0.0f, 0.0f, -6.0f}, false},
             {"no distance", "walked:", combat_phase::kReady, true, {0.0f, 0.0f, -6.0f}, false},
             {"not a number", "walked:x", combat_phase::kReady, true, {0.0f, 0.0f, -6.0f}, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        a.input_script_await_step = SIZE_MAX;
        CombatantState me;
        me.entity_id = 77;
        cf::set_phase(me, c.phase);
        a.session.current.snapshot.combatants = {me};
        a.session.pred.valid = true;
        a.session.pred.state = me;
        a.world.local_known = c.known_at_start;
        a.world.local_position = from;
        a.input_script_frame = 2;
        run_input_script_for_test(a);  // the await begins where the warrior stands
        a.world.local_known = true;
        a.world.local_position = from + c.moved;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.pred = saved_pred;
    a.world.local_known = saved_known;
    a.world.local_position = saved_pos;
}

// "await:corpse" holds until the interact key's press would open a
// corpse's loot: the warrior ready (not in a swing), a lootable corpse within
// its 3.5 m reach of the predicted warrior (a corpse with nothing left for
// the viewer, one out of reach or no snapshot hold the script).
TEST_F(InputScript, ACorpseAwaitWaitsForLootInTheInteractKeysReach) {
    ClientApp& a = g_app;
    const PredictionState saved_pred = a.session.pred;
    a.session.entity_id = 77;
    LootCorpseSummaryNet corpse;
    corpse.container_id = 1;
    corpse.position = Vec3{10.0f, 1.0f, 5.0f};
    corpse.loot_flags = 1;
    LootCorpseSummaryNet emptied = corpse;
    emptied.loot_flags = 0;
    struct Case {
        const char* name;
        bool held;
        uint8_t phase;
        Vec3 at;  // the predicted warrior
        std::vector<LootCorpseSummaryNet> corpses;
        bool runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no snapshot", false, combat_phase::kReady, {10.0f, 1.0f, 7.0f}, {corpse}, false},
             {"no corpse", true, combat_phase::kReady, {10.0f, 1.0f, 7.0f}, {}, false},
             {"in reach", true, combat_phase::kReady, {10.0f, 1.0f, 8.4f}, {corpse}, true},
             {"out of reach", true, combat_phase::kReady, {10.0f, 1.0f, 8.6f}, {corpse}, false},
             {"nothing left to take", true, combat_phase::kReady, {10.0f, 1.0f, 7.0f}, {emptied}, false},
             {"the second of two", true, combat_phase::kReady, {10.0f, 1.0f, 7.0f}, {emptied, corpse}, true},
             {"still swinging", true, combat_phase::kRecovery, {10.0f, 1.0f, 7.0f}, {corpse}, false}}) {
        start("1:await:corpse", 1);
        CombatantState me;
        me.entity_id = 77;
        cf::set_phase(me, c.phase);
        me.pos = c.at;
        a.session.pred.valid = true;
        a.session.pred.state = me;
        a.session.current.held = c.held;
        a.session.current.snapshot.combatants = {me};
        a.session.current.snapshot.loot_corpses = c.corpses;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.session.pred = saved_pred;
}

// "await:tome" holds while the command tome is closed.
TEST_F(InputScript, ATomeAwaitWaitsForTheTomeOpen) {
    ClientApp& a = g_app;
    const bool saved_open = a.tome_open;
    for (const bool open : {false, true}) {
        start("1:await:tome", 1);
        a.tome_open = open;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, open ? 1u : 0u) << (open ? "open" : "closed");
    }
    a.tome_open = saved_open;
}

// "sail:up" and "sail:down" put the helm's sail press on the next input
// (-1 on the wire for down); any other word sends nothing.
TEST_F(InputScript, TheSailStepPressesOnlyUpOrDown) {
    ClientApp& a = g_app;
    const HeldControls saved_held = a.held;
    struct Case { const char* step; uint8_t press; };
    for (const Case& c : std::initializer_list<Case>{{"sail:up", 1}, {"sail:down", 255}, {"sail:1", 0}, {"sail:", 0}}) {
        start((std::string("1:") + c.step).c_str(), 1);
        a.held.sail_step = 0;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 1u) << c.step;
        EXPECT_EQ(a.held.sail_step, c.press) << c.step;
    }
    a.held = saved_held;
}

// "chart:n" picks destination n as the sea chart's navigation bar does:
// the pick stays on every input after it; a number the bar has no button
// for, or anything but a whole number, picks nothing.
TEST_F(InputScript, TheChartStepPicksOnlyADestinationTheBarOffers) {
    ClientApp& a = g_app;
    const HeldControls saved_held = a.held;
    struct Case { const char* step; uint8_t target; };
    for (const Case& c : std::initializer_list<Case>{{"chart:2", 2}, {"chart:7", 7}, {"chart:0", 0}, {"chart:8", 3},
                                                     {"chart:256", 3}, {"chart:-1", 3}, {"chart:2x", 3}, {"chart:", 3},
                                                     {"chart: 2", 3}}) {
        start((std::string("1:") + c.step).c_str(), 1);
        a.held.chart_target = 3;
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, 1u) << c.step;
        EXPECT_EQ(a.held.chart_target, c.target) << c.step;
    }
    a.held = saved_held;
}

// "await:sail:n" holds while the own ship is in sail state n, in the
// snapshot and as the last frame drew it; "await:facing:x,z"
// once its bow points within 0.3 rad of (x, z) (yaw 0 heads toward
// -z, as the helm steers); neither holds off a deck.
TEST_F(InputScript, SailAndFacingAwaitsFollowTheOwnShip) {
    ClientApp& a = g_app;
    a.session.entity_id = 77;
    a.session.current.held = true;
    struct Case {
        const char* name;
        const char* await;
        uint64_t deck;
        uint8_t sail;
        float yaw;
        bool runs;
        int drawn_sail = -1;  // the last frame's drawing of the ship (-1: as the snapshot; 0xff: not drawn)
    };
    constexpr float kQuarter = 1.5707964f;
    for (const Case& c : std::initializer_list<Case>{
             {"in wind warp", "sail:4", 4, 4, 0.0f, true},
             {"under full sail", "sail:4", 4, 3, 0.0f, false},
             {"furled", "sail:1", 4, 1, 0.0f, true},
             {"furled, still drawn warping", "sail:1", 4, 1, 0.0f, false, 4},
             {"furled, not drawn", "sail:1", 4, 1, 0.0f, false, 0xff},
             {"in warp, off the deck", "sail:4", 0, 4, 0.0f, false},
             {"no state", "sail:", 4, 4, 0.0f, false},
             {"ahead along -z", "facing:0,-500", 4, 3, 0.0f, true},
             {"astern along -z", "facing:0,500", 4, 3, 0.0f, false},
             {"east, turned east", "facing:500,0", 4, 3, -kQuarter, true},
             {"east, turned west", "facing:500,0", 4, 3, kQuarter, false},
             {"east, 0.25 rad off", "facing:500,0", 4, 3, -kQuarter + 0.25f, true},
             {"east, 0.35 rad off", "facing:500,0", 4, 3, -kQuarter - 0.35f, false},
             {"across the wrap", "facing:0,500", 4, 3, 3.1f, true},
             {"facing, off the deck", "facing:0,-500", 0, 3, 0.0f, false},
             {"one number", "facing:500", 4, 3, -kQuarter, false},
             {"trailing text", "facing:500,0x", 4, 3, -kQuarter, false},
             {"not finite", "facing:nan,0", 4, 3, -kQuarter, false}}) {
        start((std::string("1:await:") + c.await).c_str(), 1);
        CombatantState me;
        me.entity_id = 77;
        cf::set_phase(me, combat_phase::kReady);
        me.parent_ship_id = c.deck;
        a.session.current.snapshot.combatants = {me};
        ShipState s;
        s.ship_id = 4;
        s.hull_class = 1;
        s.sail_state = c.sail;
        s.yaw = c.yaw;
        a.session.current.snapshot.ships = {s};
        a.playout.ships.clear();
        if (c.drawn_sail != 0xff) a.playout.ships.push_back(s);
        if (c.drawn_sail >= 0 && c.drawn_sail != 0xff) a.playout.ships.back().sail_state = static_cast<uint8_t>(c.drawn_sail);
        a.input_script_frame = 2;
        run_input_script_for_test(a);
        EXPECT_EQ(a.input_script_next, c.runs ? 1u : 0u) << c.name;
    }
    a.playout.ships.clear();
}

}  // namespace
// A long script keeps its first kInputScriptMaxSteps steps, in order;
// entries without a frame are skipped, not counted.
TEST_F(InputScript, ALongScriptKeepsItsFirstStepsUpToTheCap) {
    std::string text = "x;:nothing;";
    for (size_t i = 0; i < kInputScriptMaxSteps + 40; ++i) text += std::to_string(i) + ":wait;";
    const std::vector<InputScriptStep> steps = parse_input_script(text);
    ASSERT_EQ(steps.size(), kInputScriptMaxSteps);
    EXPECT_EQ(steps.front().frame, 0u);
    EXPECT_EQ(steps.back().frame, kInputScriptMaxSteps - 1);
    EXPECT_EQ(steps.back().action, "wait");
}

}  // namespace tw
