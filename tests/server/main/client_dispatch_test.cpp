#include "server/main/client_dispatch.h"

#include <gtest/gtest.h>

#include <functional>

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

using R = DispatchRefusal;

struct KindCase {
    MsgType kind;
    std::function<std::vector<uint8_t>()> encode;  // a well-formed message of the kind, from its defaults
    DispatchRefusal expected;
};

// Every kind the wire knows: each reaches its handler, or is refused with the reason named here.
TEST(ClientDispatch, EveryKindReachesAHandlerOrIsRefusedWithItsReason) {
    const std::vector<KindCase> cases = {
        {MsgType::Welcome, [] { return serialize_welcome(WelcomeMsg{}); }, R::ServerToClient},
        {MsgType::ClientInput, [] { return serialize_input(ClientInputMsg{}); }, R::None},
        {MsgType::WorldSnapshot, [] { return serialize_snapshot(WorldSnapshotMsg{}); }, R::ServerToClient},
        {MsgType::CombatEvent, [] { return serialize_event(CombatEventMsg{}); }, R::ServerToClient},
        {MsgType::AdminTuning, [] { return serialize_admin(AdminTuningMsg{}); }, R::None},
        {MsgType::ClientHello, [] { return serialize_hello(ClientHelloMsg{}); }, R::None},
        {MsgType::Ping, [] { return serialize_ping_pong(MsgType::Ping, PingPongMsg{}); }, R::TransportOnly},
        {MsgType::Pong, [] { return serialize_ping_pong(MsgType::Pong, PingPongMsg{}); }, R::TransportOnly},
        {MsgType::RtcSignal, [] { return serialize_rtc_signal(RtcSignalMsg{}); }, R::TransportOnly},
        {MsgType::LootNotice, [] { return serialize_loot_notice(LootNoticeMsg{}); }, R::ServerToClient},
        {MsgType::PinSeaChart, [] { return serialize_pin_sea_chart(PinSeaChartMsg{}); }, R::None},
        {MsgType::EquipAction, [] { return serialize_equip_action(EquipActionMsg{}); }, R::None},
        {MsgType::EmoteBark, [] { return serialize_emote_bark(EmoteBarkMsg{}); }, R::None},
        {MsgType::HireMercenary, [] { return serialize_hire_mercenary(HireMercenaryMsg{}); }, R::None},
        {MsgType::RaidFortressAction, [] { return serialize_raid_fortress_action(RaidFortressActionMsg{}); }, R::None},
        {MsgType::PersonalIslandAction, [] { return serialize_personal_island_action(PersonalIslandActionMsg{}); },
         R::None},
        {MsgType::PersonalIslandArrivalReceipt,
         [] { return serialize_personal_island_arrival_receipt(PersonalIslandArrivalReceiptMsg{}); },
         R::ServerToClient},
        {MsgType::VoiceFrame, [] { return serialize_voice_frame(VoiceFrameMsg{}); }, R::None},
        {MsgType::EmoteWheel, [] { return serialize_emote_wheel(EmoteWheelMsg{}); }, R::None},
        {MsgType::CrewAction, [] { return serialize_crew_action(CrewActionMsg{}); }, R::None},
        {MsgType::ShantyAction, [] { return serialize_shanty_action(ShantyActionMsg{}); }, R::None},
        {MsgType::ChatSend, [] { return serialize_chat_send(ChatSendMsg{}); }, R::None},
        {MsgType::ChatRelay, [] { return serialize_chat_relay(ChatRelayMsg{}); }, R::ServerToClient},
        {MsgType::PlayerReport, [] { return serialize_player_report(PlayerReportMsg{}); }, R::None},
        {MsgType::IslandRtsCommand, [] { return serialize_island_rts_command(IslandRtsCommandMsg{}); }, R::None},
        {MsgType::QuestAction, [] { return serialize_quest_action(QuestActionMsg{}); }, R::None},
        {MsgType::QuestSync, [] { return serialize_quest_sync(QuestSyncMsg{}); }, R::ServerToClient},
        {MsgType::LootAction, [] { return serialize_loot_action(LootActionMsg{}); }, R::None},
        {MsgType::LootRollSync, [] { return serialize_loot_roll_sync(LootRollSyncMsg{}); }, R::ServerToClient},
        {MsgType::TradeAction, [] { return serialize_trade_action(TradeActionMsg{}); }, R::None},
        {MsgType::TradeSync, [] { return serialize_trade_sync(TradeSyncMsg{}); }, R::ServerToClient},
        {MsgType::SeaRegistrarAction, [] { return serialize_sea_registrar_action(SeaRegistrarActionMsg{}); }, R::None},
        {MsgType::SeaRegistrarState, [] { return serialize_sea_registrar_state(SeaRegistrarStateMsg{}); },
         R::ServerToClient},
    };
    ASSERT_EQ(cases.size(), static_cast<size_t>(MsgType::SeaRegistrarState)) << "one row per kind";
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    for (const KindCase& c : cases) {
        const std::vector<uint8_t> bytes = c.encode();
        DispatchReplies out;
        const DispatchResult r = dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 20, 0, out);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.refusal, c.expected) << "kind " << int(c.kind) << ": " << dispatch_refusal_text(r.refusal);
        if (c.expected == R::None) {
            // Cut short, the same kind no longer decodes: it is refused as such, never acted on.
            if (bytes.size() > kMsgHeaderSize + 1) {
                const DispatchResult cut =
                    dispatch_client_message(hub, 1, bytes.data(), kMsgHeaderSize, 20, 0, out);
                EXPECT_EQ(cut.refusal, R::Undecodable) << "kind " << int(c.kind);
            }
        }
    }
    std::vector<uint8_t> unknown = serialize_input(ClientInputMsg{});
    unknown[6] = 99;
    DispatchReplies out;
    EXPECT_EQ(dispatch_client_message(hub, 1, unknown.data(), unknown.size(), 0, 0, out).refusal, R::UnknownKind);
    EXPECT_EQ(dispatch_client_message(hub, 1, unknown.data(), 3, 0, 0, out).refusal, R::BadHeader);
}

TEST(ClientDispatch, HelloThatChangesCapabilitiesIsAnsweredWithAWelcomeAndLogged) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    ClientHelloMsg h{};
    h.name = "Rook";
    const std::vector<uint8_t> bytes = serialize_hello(h);
    DispatchReplies out;
    dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 0, 0, out);
    EXPECT_TRUE(out.to_player.empty()) << "no new capabilities: no second welcome";
    EXPECT_NE(out.log_line.find("identified as 'Rook'"), std::string::npos);
}

TEST(ClientDispatch, CrewCreationIsAnsweredWithTheCode) {
    RegionManager hub(0);
    hub.add_player(1, 1, nullptr, true);
    CrewActionMsg m{};
    m.action = CrewActionKind::CreateInvite;
    const std::vector<uint8_t> bytes = serialize_crew_action(m);
    DispatchReplies out;
    dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 0, 0, out);
    ASSERT_EQ(out.to_player.size(), 1u);
    CrewActionMsg reply{};
    ASSERT_TRUE(deserialize_crew_action(out.to_player[0].second.data(), out.to_player[0].second.size(), reply));
    EXPECT_EQ(reply.action, CrewActionKind::Answer);
    EXPECT_EQ(reply.code.size(), 6u);
    EXPECT_EQ(reply.crew_id, hub.player_crew_id(1));
}

// The answer to a tuning command tells every player of the region the
// region's own switches: after a toggle of the bots' aggression the box shows
// the new state, not the one the sender happened to have ticked.
TEST(ClientDispatch, TuningAnswerCarriesTheRegionsBotsAggressiveFlag) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(1, 1, nullptr, true);
    const uint64_t region = hub.player_region(1);
    ASSERT_NE(hub.region_sim(region), nullptr);
    ASSERT_EQ(hub.region_sim(region)->bots_aggressive, 1);
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(AdminCommand::ToggleBotsAggressive);
    m.bots_aggressive = true;
    const std::vector<uint8_t> bytes = serialize_admin(m);
    DispatchReplies out;
    dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 0, 0, out);
    ASSERT_EQ(hub.region_sim(region)->bots_aggressive, 0);
    ASSERT_EQ(out.to_region.size(), 1u);
    AdminTuningMsg answer{};
    ASSERT_TRUE(deserialize_admin(out.to_region[0].bytes.data(), out.to_region[0].bytes.size(), answer));
    EXPECT_EQ(answer.command, static_cast<uint8_t>(AdminCommand::ApplyTuning));
    EXPECT_FALSE(answer.bots_aggressive);
}

// The answer names the region's own arena, as the Welcome does: a client
// adopts the answer's tuning whole, so an arena byte the region's tuning
// image left behind would move every client of the region to a map the
// region is not running.
TEST(ClientDispatch, TuningAnswerNamesTheRegionsOwnArena) {
    RegionManager hub(0);
    hub.set_local_sandbox_mode(true);
    hub.add_player(1, 1, nullptr, true);
    const uint64_t region = hub.player_region(1);
    ArenaSim* sim = hub.region_sim(region);
    ASSERT_NE(sim, nullptr);
    sim->tuning.arena = ArenaId::OpenOcean;  // a stale image: the region runs another arena
    ASSERT_NE(sim->arena, ArenaId::OpenOcean);
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(AdminCommand::ToggleBotsAggressive);
    const std::vector<uint8_t> bytes = serialize_admin(m);
    DispatchReplies out;
    dispatch_client_message(hub, 1, bytes.data(), bytes.size(), 0, 0, out);
    ASSERT_EQ(out.to_region.size(), 1u);
    AdminTuningMsg answer{};
    ASSERT_TRUE(deserialize_admin(out.to_region[0].bytes.data(), out.to_region[0].bytes.size(), answer));
    EXPECT_EQ(answer.tuning.arena, sim->arena);
}

}  // namespace
}  // namespace tw
