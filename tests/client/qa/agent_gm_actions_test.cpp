/*
 * Feeds JSON arguments to qa_apply_act_json and checks its two kinds of effect: messages queued in
 * an AgentOutbox, and direct changes to g_app such as cameras, staged items, render settings and
 * pocket toys. The fixture puts the global client into a welcomed solo sandbox before each test,
 * and remote() turns that into a remote session where the capability bits decide which keys work.
 * A key without its right is skipped while the call still reports ok, so a refusal shows as a
 * missing message or an unchanged field. State the fixture does not reset carries over between
 * tests unless a test restores it.
 */
#include "client/qa/agent_gm_actions.h"

#include "client/qa/agent_tools.h"
#include "client/main/client_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace {

class AgentGmActions : public ::testing::Test {
protected:
    // Gives local play its full reach: solo, loopback, welcomed and sandbox. The capability bits
    // are zero, so whatever works in this state works because the session is local and not through
    // a granted right.
    void SetUp() override {
        ClientApp& a = g_app;
        a.pocket_mode = false;
        a.session.solo = true;
        a.session.server_host = "127.0.0.1";
        a.session.welcomed = true;
        a.session.sandbox = true;
        a.session.session_caps = 0;
        // Whole-object assignment drops every control, predicted motion and held key that an
        // earlier test left, including fields added to these types later.
        a.session.agent = AgentControls{};
        a.session.pred = PredictionState{};
        a.held = HeldControls{};
        a.qa_act_drive = true;  // no window: the pointer calls stay off
        a.bots_aggressive = true;
        a.render_debug = render_diag::RenderDebugConfig{};
        a.inventory_ui = inv::RpgInventoryUiState{};
        a.pairing_pad.clear();
        a.auth_ticket[0] = '\0';
        a.auth_ticket_given = false;
    }
    // Runs after a failed assertion too, so the sandbox, the capability bits and a ticket cannot
    // leak into other tests that use the same g_app.
    void TearDown() override {
        ClientApp& a = g_app;
        a.session.solo = a.session.welcomed = a.session.sandbox = false;
        a.session.server_host.clear();
        a.session.session_caps = 0;
        a.session.agent = AgentControls{};
        a.session.pred = PredictionState{};
        a.held = HeldControls{};
        a.qa_act_drive = false;
        a.auth_ticket[0] = '\0';
        a.auth_ticket_given = false;
        a.pocket_auth_ticket.clear();
    }
    // A remote server's welcome with these capability bits.
    void remote(uint8_t caps) {
        ClientApp& a = g_app;
        // Solo and sandbox must both go, or local permission would hide a missing capability bit.
        // The session stays welcomed, as SetUp left it.
        a.session.solo = false;
        a.session.sandbox = false;
        a.session.server_host = "play.example";
        a.session.session_caps = caps;
    }
    // Runs one act call and returns the messages it queued. It expects ok even when keys are
    // ignored, so callers judge a refusal by the outbox or by g_app and not by the reply.
    AgentOutbox act(const char* args) {
        AgentOutbox out;
        const std::string r = qa_apply_act_json(g_app, args, nullptr, &out);
        EXPECT_EQ(r.rfind("{\"ok\":true", 0), 0u) << r;
        return out;
    }
    // Gives null both for an index past the end and for a message of another type. The pointer
    // leads into the outbox, so it is dead once that outbox is assigned again or destroyed.
    static const AdminTuningMsg* admin(const AgentOutbox& o, size_t i) {
        return i < o.size() ? std::get_if<AdminTuningMsg>(&o[i]) : nullptr;
    }
    // The counterpart for equipment requests, with the same null result and the same lifetime.
    static const EquipActionMsg* equip(const AgentOutbox& o, size_t i) {
        return i < o.size() ? std::get_if<EquipActionMsg>(&o[i]) : nullptr;
    }
};

TEST_F(AgentGmActions, TeleportNeedsAllThreeNumbersAndItsRight) {
    // z is missing, so the teleport is dropped whole; the gap is not filled with 0.
    EXPECT_TRUE(act(R"({"teleport":{"x":1,"y":2}})").empty());

    ClientApp& a = g_app;
    // Speed and a parent ship are planted so that their clearing can be seen. If either survived
    // the teleport, prediction would carry the warrior away from the target.
    a.session.pred.valid = true;
    a.session.pred.state.vel = Vec3{3, 0, 0};
    a.session.pred.state.parent_ship_id = 77;
    AgentOutbox o = act(R"({"set_yaw_pitch":{"yaw":0.5},"teleport":{"x":1,"y":2,"z":3}})");
    const AdminTuningMsg* m = admin(o, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->command, static_cast<uint8_t>(AdminCommand::Teleport));
    EXPECT_EQ(m->teleport_pos, (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(m->teleport_yaw, 0.5f) << "the yaw of the same call's aim";
    EXPECT_TRUE(m->bots_aggressive);
    // The local prediction jumps together with the request, without waiting for a server's answer.
    EXPECT_EQ(a.session.pred.state.pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(a.session.pred.state.vel, (Vec3{}));
    EXPECT_EQ(a.session.pred.state.parent_ship_id, 0u);

    // The act right alone covers neither the teleport nor the change of stratum.
    remote(kCapAgentAct);
    EXPECT_TRUE(act(R"({"teleport":{"x":1,"y":2,"z":3},"select_stratum":4})").empty());
    // One more bit lets the teleport through, while the toggle in the same call is still dropped:
    // rights are judged key by key, not for the call as a whole.
    remote(kCapAgentAct | kCapGmTeleport);
    o = act(R"({"teleport":{"x":1,"y":2,"z":3},"toggle_blood_unsealed":true})");
    ASSERT_EQ(o.size(), 1u) << "the blood seal needs the world right";
    EXPECT_EQ(admin(o, 0)->command, static_cast<uint8_t>(AdminCommand::Teleport));
}

TEST_F(AgentGmActions, AdminArgumentsAndTheBuiltInRecord) {
    g_app.session.tuning.turn_cap_deg_s = 90.0f;  // a welcome's tuning differs from the built-in one
    struct Case {
        const char* args;
        AdminCommand op;
        uint8_t param;
        // True where the message must carry the built-in tuning, with a turn cap of 185, instead
        // of the session's, set to 90 above.
        bool fixed;
    };
    // Numbers out of range are pulled to a limit, not refused: stratum 40 becomes 12 and 0 becomes
    // 1. Martial scene 7 becomes 3 and -4 becomes 1, yet 63 passes unchanged, so its accepted
    // values are not one plain range. Fractions are cut, so 1.9 gives 1. For the starter pet the
    // spelling matters: 1.0 and 1.5 give param 1, while 1, 2 and true give 0.
    const Case cases[] = {
        {R"({"select_stratum":40})", AdminCommand::SelectStratum, 12, true},
        {R"({"select_stratum":0})", AdminCommand::SelectStratum, 1, true},
        {R"({"toggle_blood_unsealed":true})", AdminCommand::ToggleBloodSeal, 1, true},
        {R"({"toggle_ring_law":true})", AdminCommand::ToggleRingLaw, 1, true},
        {R"({"qa_martial_scene":63})", AdminCommand::QaMartialScene, 63, false},
        {R"({"qa_martial_scene":7})", AdminCommand::QaMartialScene, 3, false},
        {R"({"qa_martial_scene":-4})", AdminCommand::QaMartialScene, 1, false},
        {R"({"qa_wave3_scene":9})", AdminCommand::QaWave3Scene, 3, false},
        {R"({"qa_wave6_scene":1.9})", AdminCommand::QaWave6Scene, 1, false},
        {R"({"qa_menagerie_scene":2})", AdminCommand::QaMenagerieScene, 2, false},
        {R"({"qa_m126_scene":0})", AdminCommand::QaM126Scene, 1, false},
        {R"({"grant_starter_pet":true})", AdminCommand::GrantStarterPet, 0, false},
        {R"({"grant_starter_pet":1})", AdminCommand::GrantStarterPet, 0, false},
        {R"({"grant_starter_pet":1.0})", AdminCommand::GrantStarterPet, 1, false},
        {R"({"grant_starter_pet":1.5})", AdminCommand::GrantStarterPet, 1, false},
        {R"({"grant_starter_pet":2})", AdminCommand::GrantStarterPet, 0, false},
        {R"({"grant_starter_pet":0})", AdminCommand::GrantStarterPet, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const AgentOutbox o = act(c.args);
        ASSERT_EQ(o.size(), 1u);
        const AdminTuningMsg* m = admin(o, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->command, static_cast<uint8_t>(c.op));
        EXPECT_EQ(m->param, c.param);
        EXPECT_EQ(m->tuning.turn_cap_deg_s, c.fixed ? 185.0f : 90.0f);
        // The whole message survives its codec with the same argument.
        AdminTuningMsg back;
        // The message is serialized twice, once for the pointer and once for the size. Both
        // temporaries live until the whole expression ends, so the pointer stays valid while it is
        // read back.
        ASSERT_TRUE(deserialize_admin(serialize_admin(*m).data(), serialize_admin(*m).size(), back));
        EXPECT_EQ(back.param, c.param);
    }
    // A false sends nothing at all, unlike the number 0 in the table, which still sends the
    // command with param 0.
    EXPECT_TRUE(act(R"({"grant_starter_pet":false})").empty());
    EXPECT_TRUE(act(R"({"select_stratum":"3"})").empty()) << "a quoted number is not a number";
}

TEST_F(AgentGmActions, KeysRunInTheirTableOrderAndBotsTemperCarries) {
    // The keys are written as bot, temper, stratum, teleport, but the messages come out as
    // teleport, stratum, tuning, bot. Because the temper is handled before the spawn, the spawn
    // message carries the new value even though spawn_bot was written first.
    const AgentOutbox o = act(R"({"spawn_bot":true,"bots_aggressive":false,"select_stratum":3,)"
                              R"("teleport":{"x":0,"y":0,"z":0}})");
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(admin(o, 0)->command, static_cast<uint8_t>(AdminCommand::Teleport));
    EXPECT_EQ(admin(o, 1)->command, static_cast<uint8_t>(AdminCommand::SelectStratum));
    EXPECT_EQ(admin(o, 2)->command, static_cast<uint8_t>(AdminCommand::ApplyTuning));
    EXPECT_FALSE(admin(o, 2)->bots_aggressive);
    EXPECT_EQ(admin(o, 3)->command, static_cast<uint8_t>(AdminCommand::SpawnBot));
    EXPECT_FALSE(admin(o, 3)->bots_aggressive) << "later admin messages carry the new temper";
    EXPECT_FALSE(g_app.bots_aggressive);
    remote(kCapAgentAct | kCapGmWorld);
    const AgentOutbox w = act(R"({"bots_aggressive":true,"spawn_bot":true})");
    ASSERT_EQ(w.size(), 1u) << "the bots' temper is a sandbox key; spawning a world one";
    EXPECT_EQ(admin(w, 0)->command, static_cast<uint8_t>(AdminCommand::SpawnBot));
}

TEST_F(AgentGmActions, EquipmentRequests) {
    // Weapon 30 is pulled down to 23. The store field holds the element plus one, so -2, raised to
    // element 0, is sent as 1. An element on its own sends nothing, as it only qualifies the
    // weapon request of the same call.
    AgentOutbox o = act(R"({"merchant_weapon":30,"set_element":-2})");
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(equip(o, 0)->action, kEquipActMerchantGear);
    EXPECT_EQ(equip(o, 0)->choice, 23);
    EXPECT_EQ(equip(o, 0)->store, 1);
    EXPECT_TRUE(act(R"({"set_element":2})").empty());
    // The elements are kept as text so that each reaches the JSON reader as spelled: 2.9 is cut to
    // 2 and sent as 3, just like a plain 2.
    for (auto [element, code] : {std::pair{"0", 1}, {"2", 3}, {"2.9", 3}, {"3", 4}}) {
        const std::string args = std::string(R"({"merchant_weapon":5,"set_element":)") + element + "}";
        o = act(args.c_str());
        EXPECT_EQ(equip(o, 0)->store, code) << element;
    }
    o = act(R"({"merchant_offhand":9})");
    EXPECT_EQ(equip(o, 0)->choice, 4);
    EXPECT_EQ(equip(o, 0)->target_kind, 1);

    // 0.5 is cut to race 0, and 3 is pulled down to 1. The client's own race changes along with
    // the request.
    o = act(R"({"set_race":0.5})");
    EXPECT_EQ(equip(o, 0)->action, kEquipActRace);
    EXPECT_EQ(equip(o, 0)->choice, 0);
    o = act(R"({"set_race":3})");
    EXPECT_EQ(equip(o, 0)->choice, 1);
    EXPECT_EQ(g_app.race, 1);

    // One key expands into seven requests, and their place in the outbox is part of what is
    // checked.
    o = act(R"({"equip_demo_6slot":true})");
    ASSERT_EQ(o.size(), 7u);
    EXPECT_EQ(equip(o, 2)->choice, 4);
    EXPECT_EQ(equip(o, 2)->target_kind, 2);
    EXPECT_EQ(equip(o, 2)->target_slot, 0x81);

    // The gothic set: the vault's first blade and guard (the requests swap
    // vault entries in by their index), then the six armour slots. What the
    // warrior wears already is no part of the scan.
    g_app.session.current.held = true;
    auto& worn = g_app.session.current.snapshot.equipped_items;
    // The worn blade and guard equal the ones planted in the vault below, so a scan that looked at
    // worn items would find a match there and go wrong.
    worn = {};
    worn[0] = InventoryItem{1, 0, 0, 1, 0, 0};
    worn[1] = InventoryItem{2, 2, 0, 1, 0, 0};
    auto& items = g_app.session.current.snapshot.vault;
    // Entry 1 differs from the wanted blade only in its second field, 3 against 0, so the scan
    // cannot stop at the first field. The right blade is at index 2 and the guard at 3, and those
    // are the indices the two swap requests must carry.
    items.assign(5, InventoryItem{4, 0, 0, 3, 0, 0});
    items[1] = InventoryItem{1, 3, 0, 1, 0, 0};  // a blade of another kind
    items[2] = InventoryItem{1, 0, 0, 1, 0, 0};
    items[3] = InventoryItem{2, 2, 0, 1, 0, 0};
    o = act(R"({"equip_gothic_6slot":true})");
    // Two swaps and six armour slots make eight. The armour index counts from 0, so the last
    // message, at position 7, carries index 5.
    ASSERT_EQ(o.size(), 8u);
    EXPECT_EQ(equip(o, 0)->action, kEquipActEquipBagItem);
    EXPECT_EQ(equip(o, 0)->index, 2);
    EXPECT_EQ(equip(o, 1)->index, 3);
    EXPECT_EQ(equip(o, 1)->target_kind, 1);
    EXPECT_EQ(equip(o, 7)->action, kEquipActGothicSlot);
    EXPECT_EQ(equip(o, 7)->store, kGothicSet);
    EXPECT_EQ(equip(o, 7)->index, 5);
    // An empty snapshot has no vault entries to swap in, so the two swaps drop out and the six
    // armour requests are still sent.
    g_app.session.current = CurrentSnapshot{};
    EXPECT_EQ(act(R"({"equip_gothic_6slot":true})").size(), 6u);
}

TEST_F(AgentGmActions, ScenesSetTheirCameras) {
    ClientApp& a = g_app;
    // The opposite camera mode and an old feed line are planted, so the checks below cannot pass
    // on values that were there already.
    a.third_person = true;
    a.feed.push_back(FeedEntry{"old", ImVec4{}});
    act(R"({"qa_martial_scene":62})");
    EXPECT_FALSE(a.third_person);
    EXPECT_EQ(a.aim_pitch, -0.45f);
    EXPECT_TRUE(a.feed.empty());
    act(R"({"qa_wave3_scene":1})");
    EXPECT_TRUE(a.third_person);
    EXPECT_EQ(a.aim_yaw, -3.04f);
    // The computed presets look where their scene is.
    act(R"({"qa_wave3_scene":2})");
    // Compared with the function and not with a number, so the check still holds when the scene is
    // moved.
    EXPECT_FLOAT_EQ(a.aim_yaw, yardarm_preset_yaw());
    EXPECT_EQ(a.aim_pitch, 0.28f);
    act(R"({"qa_wave3_scene":3})");
    EXPECT_FLOAT_EQ(a.aim_yaw, spiral_preset_yaw());
    // The limit is slightly more than half a turn: a preset may lie up to 0.23 rad past pi and
    // need not be wrapped back.
    for (float yaw : {yardarm_preset_yaw(), spiral_preset_yaw(), whale_preset_yaw(ArenaId::GraveyardHub, 10.0f)}) {
        EXPECT_TRUE(std::isfinite(yaw) && std::fabs(yaw) <= 3.1416f + 0.23f) << yaw;
    }
    act(R"({"qa_menagerie_scene":2})");
    EXPECT_EQ(a.inventory_ui.selection_valid, 1);
    EXPECT_EQ(a.inventory_ui.selected_item.itemDefId, 61524);
    act(R"({"qa_menagerie_scene":1})");
    EXPECT_EQ(a.vanity_camera.distance, 2.02f);
}

TEST_F(AgentGmActions, StagingDevicesAndPocket) {
    ClientApp& a = g_app;
    act(R"({"qa_stage_drag":"halberd_mainhand"})");
    EXPECT_EQ(a.inventory_ui.hud_dragging, 1);
    EXPECT_EQ(a.inventory_ui.hud_drag.item.itemDefId, 61511);
    EXPECT_EQ(a.inventory_ui.hud_ghost_slot, 7);
    act(R"({"qa_stage_drag":"banner"})");
    EXPECT_EQ(a.inventory_ui.hud_dragging, 1) << "an unknown text changes nothing";
    // "off" is a command of its own and ends the drag, whereas the unknown text above left it
    // running.
    act(R"({"qa_stage_drag":"off"})");
    EXPECT_EQ(a.inventory_ui.hud_dragging, 0);
    // Each value is out of range and lands on a limit: pitch 4 becomes 1.3, zoom 0.1 becomes 0.55
    // and distance -3 becomes 0.
    act(R"({"turntable_pitch":4,"turntable_zoom":0.1,"qa_vanity_dist":-3})");
    EXPECT_EQ(a.inventory_ui.turntable_pitch, 1.3f);
    EXPECT_EQ(a.inventory_ui.turntable_zoom, 0.55f);
    EXPECT_EQ(a.vanity_camera.distance, 0.0f);
    act(R"({"qa_stage_unbanked_spoils":true})");
    EXPECT_EQ(a.inventory_ui.qa_spoils_staged, 1);
    EXPECT_EQ(a.inventory_ui.qa_spoils[1].count, 14);

    // The mode is cut to a whole number and then limited: 0.5 gives 0 and 7 gives 2.
    act(R"({"set_gyro_mode":0.5})");
    EXPECT_EQ(a.gyro_mode, 0);
    act(R"({"set_gyro_mode":7})");
    EXPECT_EQ(a.gyro_mode, 2);

    // The letter is skipped and the pad stops at six digits, so of the digits 1234567 the last one
    // is lost.
    act(R"({"necro_keypad_digits":"12a34567"})");
    EXPECT_STREQ(a.pairing_pad.digits, "123456");
    // Submitting joins a fixed prefix to the pad's digits and marks the ticket as given.
    act(R"({"necro_keypad_submit":true})");
    EXPECT_TRUE(a.auth_ticket_given);
    EXPECT_STREQ(a.auth_ticket, "tw1p.123456");

    // The argument names a toy and not a place in the list: 0 reaches toy 1, which is stored
    // second, and the entry at index 0 stays untouched.
    a.pocket_toys = {PlacedPocketToy{4}, PlacedPocketToy{1}};
    a.pocket_toy_jiggles = {PocketToyJiggleState{4}, PocketToyJiggleState{1}};  // each swing names its toy
    a.pocket_toy_jiggles[1].angular_velocity = 3.0f;
    a.pocket_toy_jiggles[1].tap_count = 6;
    act(R"({"pocket_tap_toy":0})");
    // The swing starts at 3.0, and the tap brings it to 4.6, where it is held.
    EXPECT_EQ(a.pocket_toy_jiggles[1].angular_velocity, 4.6f) << "toy 1 taps, clamped";
    EXPECT_FLOAT_EQ(a.pocket_toy_jiggles[1].tap_tone, 1 * 0.45f + 0.32f);
    EXPECT_EQ(a.pocket_toy_jiggles[1].tap_count, 7u);
    EXPECT_EQ(a.pocket_toy_jiggles[0].tap_count, 0u);
    // The demo splits the companions by species: the prime one is left without its food and the
    // other one is marked as having it.
    a.pocket_companions.assign(2, PocketCompanionEntry{});
    a.pocket_companions[0].species = 3;  // a prime species
    a.pocket_companions[1].species = 1;
    act(R"({"pocket_unfed_demo":true})");
    EXPECT_FALSE(a.pocket_companions[0].prime_food_active);
    EXPECT_TRUE(a.pocket_companions[1].prime_food_active);
    act(R"({"pocket_unfed_demo":false})");
    EXPECT_EQ(a.pocket_grate_reunion_progress, 0.0f);
    // The fixture does not touch the pocket lists, so the test empties them itself.
    a.pocket_toys.clear();
    a.pocket_toy_jiggles.clear();
    a.pocket_companions.clear();
}

// Records are compared whole, so a field lost during staging, such as the last one, fails here
// even when the item's id and count still agree.
TEST_F(AgentGmActions, StagedItemsCarryTheirWholeRecords) {
    ClientApp& a = g_app;
    act(R"({"qa_stage_unbanked_spoils":true})");
    // 01 11 00 01 47 F0 A1 07: the halberd keeps its roll seed.
    EXPECT_EQ(a.inventory_ui.qa_spoils[0], (InventoryItem{1, 17, 0, 1, 61511, 0x07A1}));
    EXPECT_EQ(a.inventory_ui.qa_spoils[1], (InventoryItem{4, 0, 0, 14, 61485, 0}));
    // A staged drag is taken from the vault grid (origin 2, slot kind 10),
    // so the targets it lights follow the vault's rules.
    for (const char* which : {R"({"qa_stage_drag":"gothic_chest"})", R"({"qa_stage_drag":"halberd_mainhand"})"}) {
        act(which);
        EXPECT_EQ(a.inventory_ui.hud_drag.origin, inv::DragOriginKind::Vault) << which;
        EXPECT_EQ(a.inventory_ui.hud_drag.source_slot, 10) << which;
    }
}

TEST_F(AgentGmActions, ClearingTheFeedHidesTheResultBanner) {
    ClientApp& a = g_app;
    // Staging a scene has to clear the feed and the banner just as clear_feed does, so two scene
    // keys run through the same checks.
    for (const char* args : {R"({"clear_feed":true})", R"({"qa_martial_scene":63})", R"({"qa_wave6_scene":1})"}) {
        // Planted anew in each round, because the call before has already cleared both.
        a.feed.push_back(FeedEntry{"old", ImVec4{}});
        a.session.panels.banner.title = "SPOILS LOST";
        a.session.panels.banner.seconds = 4.0f;
        act(args);
        EXPECT_TRUE(a.feed.empty()) << args;
        EXPECT_EQ(a.session.panels.banner.seconds, 0.0f) << args;
    }
    // The panels are not part of the fixture's reset, so a default banner is put back here.
    a.session.panels.banner = LootBanner{};
}

TEST_F(AgentGmActions, WhalePresetUsesTheArenaTheClientIsIn) {
    // Before any welcome the client stands in its chosen arena, not in the
    // arena field of a welcome it never had.
    ClientApp& a = g_app;
    // The fixture leaves these fields alone, so they are saved first and restored at the end.
    const ArenaId old_arena = a.session.tuning.arena;
    const uint8_t old_preferred = a.session.preferred_arena;
    const double old_clock = a.client_clock;
    const float old_yaw = a.aim_yaw, old_pitch = a.aim_pitch;
    const bool old_third = a.third_person;
    // The two arena fields are then given different values, so the resulting yaw tells which of
    // them was used.
    a.session.welcomed = false;
    a.session.tuning.arena = ArenaId::PersonalCrypt;  // no sea, no whales
    a.session.preferred_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    // Must match the 10.0f given to whale_preset_yaw, which takes the time as an argument; a
    // different clock would compare two different moments.
    a.client_clock = 10.0;
    const float in_hub = whale_preset_yaw(ArenaId::GraveyardHub, 10.0f);
    ASSERT_NE(in_hub, whale_preset_yaw(ArenaId::PersonalCrypt, 10.0f)) << "the fixture needs two different answers";
    act(R"({"qa_m126_scene":2})");
    EXPECT_FLOAT_EQ(a.aim_yaw, in_hub);
    EXPECT_EQ(a.aim_pitch, 0.3f);
    a.session.tuning.arena = old_arena;
    a.session.preferred_arena = old_preferred;
    a.client_clock = old_clock;
    // The aim and its applied copy are put back together, so the next test does not start with a
    // difference between them.
    a.aim_yaw = a.aim_applied_yaw = old_yaw;
    a.aim_pitch = a.aim_applied_pitch = old_pitch;
    a.third_person = old_third;
}

TEST_F(AgentGmActions, BladeShowcasePushesTheStickPastItsTravelRing) {
    ClientApp& a = g_app;
    act(R"({"qa_mobile_blade_showcase":true})");
    EXPECT_TRUE(a.touch_preview[0]);
    EXPECT_TRUE(a.third_person);
    // The expected points are derived from the layout function with the app's own safe area, so
    // they follow any change of the layout.
    const MobileHudLayout L = compute_mobile_hud_layout(0.0f, 0.0f, a.safe_area);
    // Began at the stick centre + (18, -6), moved by (24, -(travel radius + 6)).
    EXPECT_FLOAT_EQ(a.touch.left_point.x, L.stick_centre.x + 18.0f + 24.0f);
    // The net vertical offset is -(sprint_radius + 12). That alone is longer than the ring's
    // radius, whatever the 42 sideways add, so the sprint check below must hold.
    EXPECT_FLOAT_EQ(a.touch.left_point.y, L.stick_centre.y - 6.0f - (L.sprint_radius + 6.0f));
    EXPECT_TRUE(a.touch.sprint) << "the stick reaches the sprint ring";
    act(R"({"qa_mobile_blade_showcase":false})");
    EXPECT_FALSE(a.touch.sprint);
    // -1 stands for no finger on the stick: the showcase lets go of the touch and does not merely
    // drop the sprint flag.
    EXPECT_EQ(a.touch.left_id, -1);
    // The fixture does not reset the preview flag, so it would stay on for later tests.
    a.touch_preview[0] = false;
}

TEST_F(AgentGmActions, StereoPreviewStartsTheInProcessHeadset) {
    ClientApp& a = g_app;
    // With a headset already running, neither the printed text nor the flags below would show that
    // this call tried to start one.
    ASSERT_FALSE(a.openxr.ready());
    a.third_person = true;
    ::testing::internal::CaptureStdout();
    act(R"({"vr_stereo_preview":true})");
    // ready() is false both when a start failed and when none was tried, so the printed line is
    // what tells the two apart.
    const std::string said = ::testing::internal::GetCapturedStdout();
    // No GL context is current here, so the in-process headset is made and
    // refuses its session: the start was tried, and it says so only in the
    // headset's own line.
    EXPECT_NE(said.find("[mock-openxr] instance ended"), std::string::npos) << said;
    EXPECT_EQ(said.find("[openxr]"), std::string::npos) << said;
    EXPECT_TRUE(a.vr_stereo_preview) << "a failed start leaves the preview on";
    EXPECT_TRUE(a.graphics.vr);
    EXPECT_FALSE(a.third_person);
    EXPECT_FALSE(a.openxr.ready());
    // Neither flag is in the fixture's reset, and left on they would put later tests into VR.
    a.vr_stereo_preview = false;
    a.graphics.vr = false;
}

TEST_F(AgentGmActions, GraphicsTierAndRenderDebug) {
    ClientApp& a = g_app;
    // Tier 9 is pulled down to 3, and 0.5 is cut to tier 0, which is also the one case here that
    // lowers the render scale, to 0.7.
    for (auto [arg, tier, scale] : {std::tuple{"9", 3, 1.0f}, {"0.5", 0, 0.7f}, {"2", 2, 1.0f}}) {
        // Switched on before every call, so the check shows that choosing a tier by hand turns it
        // off; the client's governor must hold the same tier.
        a.graphics.gfx_autofps = true;
        const std::string args = std::string(R"({"set_graphics_tier":)") + arg + "}";
        act(args.c_str());
        EXPECT_EQ(a.graphics.gfx_tier, tier) << arg;
        EXPECT_EQ(a.fps_governor.tier, tier) << arg;
        EXPECT_EQ(a.render_scale, scale) << arg;
        EXPECT_FALSE(a.graphics.gfx_autofps);
    }
    // A mask of -5 becomes 0. View 6 falls back to 0 and not to 5, the value the next call sets
    // successfully.
    act(R"({"render_layer_mask":-5,"render_debug_view":6,"render_cull_mode":2})");
    EXPECT_EQ(a.render_debug.layer_mask, 0u);
    EXPECT_EQ(a.render_debug.debug_view, 0);
    EXPECT_EQ(a.render_debug.cull_override, 2);
    act(R"({"render_layer_mask":65535,"render_debug_view":5})");
    // 65535 is 0xFFFF, and fifteen of its sixteen bits remain.
    EXPECT_EQ(a.render_debug.layer_mask, 0x7FFFu);
    EXPECT_EQ(a.render_debug.debug_view, 5);
    remote(kCapAgentAct);
    act(R"({"render_layer_mask":3})");
    EXPECT_EQ(a.render_debug.layer_mask, 0x7FFFu) << "without the observe right nothing changes";
    // The same call now works, so it was the missing right that stopped it above and not the
    // value.
    remote(kCapAgentAct | kCapGmObserve);
    act(R"({"render_layer_mask":3})");
    EXPECT_EQ(a.render_debug.layer_mask, 3u);
    a.render_debug = render_diag::RenderDebugConfig{};
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST_F(AgentGmActions, VfxShowcaseRipplesAndTheBoneBlockAtTheWarrior) {
    ClientApp& a = g_app;
    WaterRippleManager& ring = a.world.fx.ripples;
    ParticlePools& pools = a.world.fx.particles;
    ring = WaterRippleManager{};
    pools.reset();
    // The showcase writes its effects through these pointers, so they are joined to the world's
    // own pools, where the test can look at them.
    a.combat.pools = &pools;
    a.combat.ripples = &ring;
    // Plain values for clock, yaw and position keep the results easy to work out: births at 10 -
    // 0.38 = 9.62 and 10 - 0.1 = 9.9, and the second ripple at z = -6 - 0.45 = -6.45.
    a.session.clock = 10.0;
    a.aim_yaw = 0.0f;
    a.session.pred.valid = true;
    a.session.pred.state.pos = Vec3{4.0f, 2.0f, -6.0f};
    act(R"({"vfx_showcase":"wade_ripple"})");
    // The manager was fresh, so a next slot of 2 means that slots 0 and 1 were written. The test
    // stops here otherwise, since the lines below read those two.
    ASSERT_EQ(ring.next_slot(), 2);
    const WaterRipple& r0 = ring.ripples()[0];
    const WaterRipple& r1 = ring.ripples()[1];
    EXPECT_EQ(r0.x, 4.0f);
    EXPECT_EQ(r0.z, -6.0f);
    EXPECT_FLOAT_EQ(r0.birth, 10.0f - 0.38f);
    EXPECT_EQ(r0.duration, 1.65f);
    EXPECT_EQ(r0.wave_number, 24.0f);
    EXPECT_EQ(r0.active, 1);
    EXPECT_FLOAT_EQ(r1.z, -6.0f - 0.45f) << "behind the view at yaw 0";
    EXPECT_FLOAT_EQ(r1.birth, 10.0f - 0.1f);
    EXPECT_EQ(r1.foam, 0.13f);
    act(R"({"vfx_showcase":"bone_block"})");
    // Counted by exact colour, because the shockwave puts sparks of its own into the same pool and
    // a total would mix the two.
    const auto orange = std::count_if(pools.sparks.begin(), pools.sparks.end(),
                                      [](const SparkParticle& p) { return p.colour == Vec3{1.0f, 0.44f, 0.11f}; });
    EXPECT_EQ(orange, 11) << "the showcase's own sparks beside the shockwave's";
    EXPECT_FALSE(pools.soft.empty()) << "the shockwave ring and the bone dust";
    // Other text, or a remote session without the sandbox, does nothing.
    pools.reset();
    act(R"({"vfx_showcase":"fireworks"})");
    // All eight capability bits are set and the showcase is still ignored: it depends on the
    // sandbox, and no granted right stands in for that.
    remote(0xFF);
    act(R"({"vfx_showcase":"bone_block"})");
    EXPECT_TRUE(pools.sparks.empty());
    EXPECT_EQ(ring.next_slot(), 2);
    // TearDown does not clear these pointers, so the test detaches them itself and later tests
    // start without effects attached.
    a.combat.pools = nullptr;
    a.combat.ripples = nullptr;
    a.session.clock = 0.0;
}

}  // namespace
}  // namespace tw
