// The seed corpus of the game-message fuzz target (tests/fuzz/corpus/
// game_messages/): every one of the 33 kinds, encoded from records as the
// programs fill them, at least once with its lists and texts in use.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/world_snapshot.h"
#include "support/fuzz_seeds.h"
#include "snapshot_test_util.h"

namespace tw {
namespace {

using testing::FuzzSeed;

// The braces fill InventoryItem by position, so a change in the order of its fields changes what
// these numbers mean. One item serves the corpse slot, the roll card and both sides of the trade
// seed, and its 61488 is also the item_def_id of the equip_action seed.
InventoryItem bones() { return InventoryItem{4, 3, 0, 12, 61488, 5}; }

// Like the other builders here, it appends pairs of a name and the encoded bytes to the caller's
// list and leaves what is already there. The name labels a failed check in the test and goes with
// the bytes to the corpus helper.
void session_seeds(std::vector<FuzzSeed>& out) {
    ClientHelloMsg hello;
    hello.name = "Mordecai";
    hello.loadout = 3;
    hello.registered = true;
    hello.session_ticket = "v1.eyJ3YXJyaW9ySWQiOiJ3LTEyIn0.c2ln";
    hello.race = 1;
    out.push_back({"hello", serialize_hello(hello)});
    WelcomeMsg welcome;
    welcome.player_id = 42;
    welcome.skeleton_id = 9001;
    welcome.arrival_count = 3;
    welcome.sandbox = true;
    welcome.session_caps = 0x0B;
    out.push_back({"welcome", serialize_welcome(welcome)});
    // This record is encoded twice. The first time the hand fields keep their defaults, so the
    // corpus holds an input message as a player without tracked hands sends it.
    ClientInputMsg input;
    input.region_id = 1;
    input.arrival_count = 3;
    input.seq = 777;
    input.yaw = 1.25f;
    input.pitch = -0.4f;
    input.move_forward = 1.0f;
    input.move_right = -0.5f;
    input.buttons = 0x0105;
    input.attack = 3;
    input.loadout_switch = 2;
    input.callout_kind = 2;
    input.callout_target = 9001;
    input.hotbar_slot = 4;
    out.push_back({"input", serialize_input(input)});
    // The record is not reset, so input_hands repeats the movement, buttons and callout of the
    // seed before it and adds the hand data. Setting these fields before the first push_back would
    // make both seeds carry hands.
    input.hands_present = 1;
    input.hand1_pos = {1.0f, 1.5f, -0.25f};
    input.hand1_dir = {0.0f, 0.0f, 1.0f};
    input.hand1_grip = 0.75f;
    input.hand_aux = 0.5f;
    input.climb_grip = 1;
    out.push_back({"input_hands", serialize_input(input)});
}

void combat_and_social_seeds(std::vector<FuzzSeed>& out) {
    CombatEventMsg ev;
    ev.tick = 3600;
    // The cast does no range check, here or for the other enum fields set from a number. Such a
    // number has to be one the decoder takes if the seed is to lead the fuzzer past that field.
    ev.kind = static_cast<CombatEventKind>(1);
    ev.actor_id = 9001;
    ev.target_id = 9002;
    ev.pos = {12.5f, 0.0f, -4.0f};
    ev.detail = 2;
    ev.value = 37.5f;
    ev.text = "Severed left arm";
    out.push_back({"combat_event", serialize_event(ev)});
    AdminTuningMsg admin;
    admin.command = 5;
    admin.teleport_pos = {100.0f, 2.0f, -50.0f};
    admin.teleport_yaw = 0.5f;
    out.push_back({"admin_tuning", serialize_admin(admin)});
    // Ping and Pong share one record and one encoder, and only the MsgType argument tells them
    // apart. Both seeds are needed because the test below asks for each kind by number.
    out.push_back({"ping", serialize_ping_pong(MsgType::Ping, PingPongMsg{123456, 48})});
    out.push_back({"pong", serialize_ping_pong(MsgType::Pong, PingPongMsg{123456, 0})});
    out.push_back({"rtc_signal", serialize_rtc_signal(RtcSignalMsg{1, "voice", "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"})});
    out.push_back({"emote_bark", serialize_emote_bark(EmoteBarkMsg{"To the ships!"})});
    VoiceFrameMsg voice;
    voice.speaker_id = 42;
    voice.seq = 17;
    voice.flags = 1;
    // Fills the payload with 160 equal bytes, so the seed has a variable-length part in use and
    // not just its fixed fields.
    voice.payload.assign(160, 0x7F);
    out.push_back({"voice_frame", serialize_voice_frame(voice)});
    out.push_back({"emote_wheel", serialize_emote_wheel(EmoteWheelMsg{static_cast<RattleEmoteKind>(3)})});
    out.push_back({"shanty_action", serialize_shanty_action(ShantyActionMsg{static_cast<ShantyInstrument>(2), 0})});
    ChatSendMsg say;
    say.channel = static_cast<ChatChannel>(1);
    say.target_name = "Ysolde";
    say.text = "meet at the crypt gate";
    out.push_back({"chat_send", serialize_chat_send(say)});
    // The fields agree with each other and with the welcome seed: sender 42 with entity 9001 is
    // the player welcomed there, and a roll_result of 57 with 100 sides is what the text "rolls 57
    // (1-100)" says.
    ChatRelayMsg relay;
    relay.channel = static_cast<ChatChannel>(1);
    relay.flags = 1;
    relay.sender_id = 42;
    relay.sender_entity_id = 9001;
    relay.sender_region_id = 1;
    relay.roll_result = 57;
    relay.roll_sides = 100;
    relay.sender_name = "Mordecai";
    relay.sender_tag = "BONE";
    relay.text = "rolls 57 (1-100)";
    out.push_back({"chat_relay", serialize_chat_relay(relay)});
    CrewActionMsg crew;
    crew.code = "K7QX2";
    crew.crew_id = 12;
    crew.region_id = 4;
    out.push_back({"crew_action", serialize_crew_action(crew)});
    out.push_back({"player_report", serialize_player_report(PlayerReportMsg{77, "Griefer", "Abusive chat"})});
}

void equipment_and_island_seeds(std::vector<FuzzSeed>& out) {
    LootNoticeMsg loot;
    loot.region_id = 5;
    loot.chamber = 2;
    loot.exit_unlocked = true;
    loot.gold = 120;
    loot.bone_dust = 14;
    loot.iron = 3;
    loot.chart_name = "Chart of the Drowned Bell";
    loot.relic_name = "Saint's Knucklebone";
    out.push_back({"loot_notice", serialize_loot_notice(loot)});
    PinSeaChartMsg pin;
    pin.pin_kind = 2;
    // A negative coordinate puts the sign bit to use. The raid and registrar seeds also pair one
    // negative with one positive value.
    pin.chart_x = -17;
    pin.chart_y = 44;
    pin.label = "Kraken reef";
    pin.chart_ticket = "v1.chart.sig";
    pin.raid = true;
    pin.raid_boss = 1;
    pin.raid_party_cap = 15;
    out.push_back({"pin_sea_chart", serialize_pin_sea_chart(pin)});
    EquipActionMsg equip;
    equip.action = 4;
    equip.source_slot = 3;
    equip.target_kind = 2;
    equip.target_slot = 1;
    equip.index = 7;
    equip.item_def_id = 61488;
    equip.name = "Grave Cleaver";
    equip.amount = 5;
    out.push_back({"equip_action", serialize_equip_action(equip)});
    HireMercenaryMsg hire;
    hire.loadout = 2;
    hire.request = 1;
    hire.name = "Old Brann";
    out.push_back({"hire_mercenary", serialize_hire_mercenary(hire)});
    RaidFortressActionMsg raid;
    raid.action = 2;
    raid.target_id = 77;
    raid.chart_x = 3;
    raid.chart_y = -9;
    raid.name = "Gallows Keep";
    raid.aux_tag = "BONE";
    out.push_back({"raid_fortress_action", serialize_raid_fortress_action(raid)});
    PersonalIslandActionMsg island;
    island.action = 3;
    island.index = 2;
    island.trap_kind = 4;
    island.pos = {10.0f, 1.0f, 20.0f};
    island.yaw = 1.5f;
    island.order_kind = 2;
    island.end_pos = {14.0f, 1.0f, 26.0f};
    // The list ends the message: a count byte of 3, then two bytes for each id, so 7 bytes follow
    // end_pos.
    island.unit_ids = {3, 4, 9};
    out.push_back({"personal_island_action", serialize_personal_island_action(island)});
    out.push_back({"island_arrival_receipt", serialize_personal_island_arrival_receipt(
                                                 PersonalIslandArrivalReceiptMsg{"isl-42", "arrival.token.sig"})});
    IslandRtsCommandMsg rts;
    rts.command = 2;
    rts.blueprint = 4;
    rts.material = 1;
    rts.order_kind = 3;
    rts.building_id = 12;
    rts.target_entity = 501;
    rts.pos = {-3.0f, 0.0f, 8.5f};
    rts.yaw = -0.75f;
    // Five ids make a message of 51 bytes: 41 for a command without units, plus 2 for each id.
    rts.unit_ids = {1, 2, 3, 5, 8};
    out.push_back({"island_rts_command", serialize_island_rts_command(rts)});
}

void loot_trade_quest_registrar_seeds(std::vector<FuzzSeed>& out) {
    out.push_back({"quest_action", serialize_quest_action(QuestActionMsg{2, 7, 9, 1})});
    QuestSyncMsg quests;
    // The ids tie the lists together. Quest 7 is the active goal, is pinned and can be turned in,
    // while quest 8 is both the one offered and the one shared by Ysolde. A change to one id
    // should be carried through the others.
    QuestGoalNet goal;
    goal.id = 7;
    goal.status = 1;
    goal.step = 1;
    goal.stepCount = 3;
    goal.pinned = true;
    // Only the first two progress counters are set, and the rest keep the value the record starts
    // with.
    goal.progress[0] = 5;
    goal.progress[1] = 2;
    quests.goals = {goal};
    quests.pinned = {7};
    quests.completed = {1, 2};
    quests.npc_id = 300;
    quests.npc_name = "Sexton Aldous";
    quests.offers = {8};
    quests.turn_ins = {7};
    quests.share_pending = true;
    quests.share_quest_id = 8;
    quests.share_from = "Ysolde";
    out.push_back({"quest_sync", serialize_quest_sync(quests)});
    // Votes on roll 3 of container 44, the same roll and container that the loot_roll_sync seed
    // below shows.
    LootActionMsg take;
    take.action = LootActionKind::Vote;
    take.container_id = 44;
    take.roll_id = 3;
    take.vote = LootVote::Need;
    out.push_back({"loot_action", serialize_loot_action(take)});
    LootRollSyncMsg rolls;
    rolls.window_open = true;
    rolls.container_id = 44;
    rolls.title = "Spoils of the Bone Tyrant";
    rolls.time_left = 42.0f;
    rolls.gold = 300;
    rolls.slots = {CorpseLootSlotNet{bones(), 0, false, false, 0x03}};
    // The card shows a finished roll. Players 42 and 77 take part, only 42 has voted, and the
    // winner fields repeat that vote: Need with 88. Both the list of votes and the list of
    // participants are therefore in use, with different lengths.
    LootRollCardNet card;
    card.roll_id = 3;
    card.item = bones();
    card.time_left = 12.0f;
    card.participants = {42, 77};
    card.votes = {LootRollVoteNet{42, "Mordecai", LootVote::Need, 88, false}};
    card.winner_id = 42;
    card.winner_name = "Mordecai";
    card.winning_vote = LootVote::Need;
    card.winning_roll = 88;
    card.resolved = true;
    rolls.rolls = {card};
    out.push_back({"loot_roll_sync", serialize_loot_roll_sync(rolls)});
    TradeActionMsg offer;
    offer.action = static_cast<TradeActionKind>(2);
    offer.session_id = 5;
    offer.partner_id = 77;
    offer.offer_slot = 1;
    offer.store = 2;
    offer.store_slot = 3;
    offer.count = 4;
    offer.gold = 250;
    offer.revision = 6;
    out.push_back({"trade_action", serialize_trade_action(offer)});
    // The state that belongs to the trade_action seed above: session 5, revision 6, partner 77 and
    // 250 gold in both. The item sits at index 1 of my_offer, which is that action's offer_slot,
    // and the other places stay at their defaults.
    TradeSyncMsg trade;
    trade.trade_open = true;
    trade.session_id = 5;
    trade.revision = 6;
    trade.review_cooldown = 90;
    trade.partner_id = 77;
    trade.partner_name = "Ysolde";
    trade.my_locked = true;
    trade.my_gold = 250;
    trade.my_offer[1] = bones();
    trade.partner_preview = bones();
    trade.mass_delta_kg = -1.5f;
    trade.vault_locked_mask = 0x5;
    trade.status_text = "Review the offers";
    out.push_back({"trade_sync", serialize_trade_sync(trade)});
    // Parcel -12, 30, the name "Isle of Ash" and "deed-7" come back in the registrar_state seed,
    // the first two as its q and r and the others in its archived deed.
    out.push_back({"registrar_action", serialize_sea_registrar_action(SeaRegistrarActionMsg{1, -12, 30, true,
                                                                                           "Isle of Ash", "deed-7"})});
    SeaRegistrarStateMsg reg;
    reg.has_parcel = true;
    reg.q = -12;
    reg.r = 30;
    reg.wallet_gold = 4000;
    reg.status_text = "Parcel claimed";
    SeaRegistrarOccupiedParcelNet parcel;
    parcel.q = 5;
    parcel.r = -6;
    parcel.stage = 2;
    // These two labels go through a helper that is given the cap of the field, unlike the texts
    // above, which are plain assignments.
    testing::set_text(parcel.owner_label, kOwnerLabelCap, "BONE");
    testing::set_text(parcel.landmassName, kLandmassNameCap, "Saltmarrow");
    reg.parcels = {parcel};
    reg.archived_deeds = {SeaRegistrarArchivedDeedNet{"deed-7", "Isle of Ash", true, 3, -1, 2, 40}};
    out.push_back({"registrar_state", serialize_sea_registrar_state(reg)});
}

// Covers the two ends of the snapshot encoder: a record with nothing filled in, and one with its
// blocks present.
void snapshot_seeds(std::vector<FuzzSeed>& out) {
    out.push_back({"snapshot_empty", serialize_snapshot(WorldSnapshotMsg{})});
    // The seed is fixed because std::mt19937 then gives the same sequence in each run. Another
    // seed, or another draw from rng before the call below, would change the bytes of
    // snapshot_full.
    std::mt19937 rng(20251215);
    // Every block present, lists a quarter of their caps, a few combatants:
    // well under the fuzzer's input cap.
    out.push_back({"snapshot_full", serialize_snapshot(testing::random_snapshot(rng, -1, 3))});
}

// Gathers the seeds of all five builders, reads the kind back from the bytes of each and marks it,
// then requires a mark for each number from 1 to SeaRegistrarState. A new kind needs a seed in one
// of the builders, or its number fails here by name.
TEST(GameMessageFuzzSeeds, EveryKindEncodedFromRealRecords) {
    std::vector<FuzzSeed> seeds;
    session_seeds(seeds);
    combat_and_social_seeds(seeds);
    equipment_and_island_seeds(seeds);
    loot_trade_quest_registrar_seeds(seeds);
    snapshot_seeds(seeds);
    // One flag for each value a uint8_t can have, so the index made from the kind below is in
    // range whatever it is. Flag 0 is not checked.
    std::vector<bool> kinds(256, false);
    for (const auto& [name, bytes] : seeds) {
        MsgType kind{};
        // An ASSERT ends the test, so a seed without a readable kind keeps the whole set from
        // reaching the corpus helper. The size and coverage checks are EXPECTs: they report a
        // failure and let the test go on to that helper.
        ASSERT_TRUE(peek_msg_type(bytes.data(), bytes.size(), kind)) << name;
        kinds[static_cast<uint8_t>(kind)] = true;
        EXPECT_LE(bytes.size(), 65536u) << name << " is longer than the fuzzer's input cap";
    }
    // The upper bound has to be the highest kind. If a kind is added after SeaRegistrarState, this
    // bound must move with it, or the new kind is not asked for.
    for (int k = 1; k <= static_cast<int>(MsgType::SeaRegistrarState); ++k) EXPECT_TRUE(kinds[k]) << "kind " << k;
    testing::check_or_write_fuzz_seeds("game_messages", seeds);
}

}  // namespace
}  // namespace tw
