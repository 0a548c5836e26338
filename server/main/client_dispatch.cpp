/*
 * Routes a client's raw message to the hub through a table indexed by message kind. The dispatcher
 * reads the kind from the header, and the chosen handler either refuses it or decodes the bytes
 * into that kind's record and calls the hub with it. Handlers share no state of their own: the hub
 * holds the game state, and anything to be sent or logged is left in the caller's DispatchReplies.
 * A result of None means the message was decoded and handed on, not that the hub agreed to what it
 * asked.
 */
#include "server/main/client_dispatch.h"

#include <cstdio>

#include "shared/base/log_text.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {

// Admin actions whose tuning is never rebroadcast: teleport, lift, blood lever.
constexpr uint8_t kAdminTeleport = 5, kAdminLift = 6, kAdminBloodLever = 7;
constexpr uint64_t kNoRegion = 1;

using Handler = DispatchRefusal (*)(RegionManager&, uint64_t, const uint8_t*, size_t, uint16_t, uint64_t,
                                    DispatchReplies&);

// Decodes the kind's record from its defaults; Undecodable when the decoder refuses.
template <typename Msg, bool (*Decode)(const uint8_t*, size_t, Msg&), typename Act>
DispatchRefusal decode_then(const uint8_t* data, size_t len, Act&& act) {
    Msg m{};
    // A refused decode returns before act runs, so a malformed body never reaches the hub and
    // leaves the replies untouched, even if the decoder had already filled part of m.
    if (!Decode(data, len, m)) return DispatchRefusal::Undecodable;
    // Whatever act does, the result below is None. A handler that returns early from its lambda,
    // such as on_admin when apply_admin says no, therefore still reports a successful dispatch.
    act(m);
    return DispatchRefusal::None;
}

// The one handler that uses the round-trip time. With a pacer set, the input and its rtt are
// queued together and the hub is not called here at all; without one, both go to the hub at once.
DispatchRefusal on_input(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t rtt, uint64_t,
                         DispatchReplies& out) {
    return decode_then<ClientInputMsg, deserialize_input>(d, n, [&](const ClientInputMsg& m) {
        if (out.input_pacer != nullptr) {
            out.input_pacer->push(player, m, rtt);
            return;
        }
        // Direct path, taken when no pacer is set. The ping has to be stored here too, since no
        // queue entry carries the rtt onward.
        hub.apply_player_input(player, m);
        hub.set_player_ping(player, rtt);
    });
}

DispatchRefusal on_admin(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                         DispatchReplies& out) {
    // The record is taken by value because the same object is rewritten below into the broadcast.
    // Its fields are first the sender's request and later the region's actual state.
    return decode_then<AdminTuningMsg, deserialize_admin>(d, n, [&](AdminTuningMsg m) {
        uint64_t region = kNoRegion;
        // The hub applies the action before anything else is decided, and region is then used both
        // to find the sim and to address the broadcast. A false result ends here with nothing
        // sent.
        if (!hub.apply_admin(player, m, region)) return;
        // Tested after apply_admin, so these three actions still take effect; they just produce no
        // broadcast.
        if (m.command == kAdminTeleport || m.command == kAdminLift || m.command == kAdminBloodLever) return;
        const ArenaSim* sim = hub.region_sim(region);
        // Without a sim there is no state to report, so the broadcast is skipped although the
        // action has already been applied.
        if (sim == nullptr) return;
        // What goes out is a statement of state, so the sender's command is cleared rather than
        // repeated to the whole region.
        m.command = 0;
        // Copies the whole tuning block from the sim, replacing the values the sender typed. The
        // arena must be assigned after this line, because this copy would overwrite it.
        m.tuning = sim->tuning;
        m.tuning.arena = sim->arena;  // the region's own arena, as its Welcome names it
        m.anatomy = sim->anatomy;
        // The region's own switch: a toggle or a refused arena change leaves
        // it other than the sender's box, and every client adopts what it hears.
        m.bots_aggressive = sim->bots_aggressive != 0;
        out.to_region.push_back({region, serialize_admin(m)});
    });
}

DispatchRefusal on_hello(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                         DispatchReplies& out) {
    return decode_then<ClientHelloMsg, deserialize_hello>(d, n, [&](const ClientHelloMsg& m) {
        // The capabilities have to be read before the identity update. Read afterwards, both
        // values would be equal and a changed player would get no new welcome.
        const uint8_t before = hub.player_session_caps(player);
        hub.update_player_identity(player, m);
        const uint8_t after = hub.player_session_caps(player);
        // A new welcome is built only when the hello changed the capability bits. For example,
        // 0x00 before and 0x01 after sends one, while a repeated hello that leaves 0x01 in place
        // sends none. It is built after the update, so it reflects the new identity.
        if (after != before) out.to_player.emplace_back(player, serialize_welcome(hub.build_player_welcome(player)));
        // Name and build come from the client: escaped. The session ticket is never logged.
        char line[512];
        // snprintf cuts the text to fit the buffer and always terminates it, so a very long name
        // or build shortens the log line instead of overrunning it. The temporary strings behind
        // both c_str() calls live until this statement ends.
        std::snprintf(line, sizeof line, "[server] player %llu identified as '%s' (reg=%d, caps=0x%02x, client v%s)",
                      static_cast<unsigned long long>(player), escape_log_text(m.name).c_str(), m.registered ? 1 : 0,
                      after, escape_log_text(m.client_build).c_str());
        // Assigned, not appended: if the caller reuses one DispatchReplies for several messages, a
        // later hello replaces a line that has not been printed yet.
        out.log_line = line;
    });
}

DispatchRefusal on_pin_sea_chart(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                                 DispatchReplies&) {
    // The hub checks the chart ticket against the player's verified warrior; the system clock gives the time.
    return decode_then<PinSeaChartMsg, deserialize_pin_sea_chart>(
        d, n, [&](const PinSeaChartMsg& m) { hub.pin_sea_chart(player, m, 0); });
}

DispatchRefusal on_raid_fortress(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t,
                                 uint64_t, DispatchReplies&) {
    return decode_then<RaidFortressActionMsg, deserialize_raid_fortress_action>(
        d, n, [&](const RaidFortressActionMsg& m) { hub.handle_raid_fortress_action(player, m, 0); });
}

// The one handler that passes now_ms on. One incoming frame may yield several relays, one entry
// per packet the hub returns, or none at all.
DispatchRefusal on_voice(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t now_ms,
                         DispatchReplies& out) {
    return decode_then<VoiceFrameMsg, deserialize_voice_frame>(d, n, [&](const VoiceFrameMsg& m) {
        for (RegionManager::VoiceRelayPacket& p : hub.route_voice_frame(player, m, now_ms)) {
            // The frame is moved out of the packet, so p.frame must not be read after this line.
            out.voice.emplace_back(p.listener_id, std::move(p.frame));
        }
    });
}

DispatchRefusal on_crew(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                        DispatchReplies& out) {
    return decode_then<CrewActionMsg, deserialize_crew_action>(d, n, [&](const CrewActionMsg& m) {
        std::string reply;
        // When the hub returns false, no answer is sent and the text in reply is dropped.
        if (!hub.handle_crew_action(player, m, reply)) return;
        CrewActionMsg r{};
        r.action = CrewActionKind::Answer;
        r.code = reply;
        // Crew and region are looked up after the action has run, so the answer describes where
        // the player stands now, not before the request.
        r.crew_id = hub.player_crew_id(player);
        r.region_id = hub.player_region(player);
        out.to_player.emplace_back(player, serialize_crew_action(r));
    });
}

// Like the other handlers that leave the DispatchReplies parameter unnamed, this one returns
// nothing to send; any outcome stays with the hub.
DispatchRefusal on_equip(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                         DispatchReplies&) {
    return decode_then<EquipActionMsg, deserialize_equip_action>(
        d, n, [&](const EquipActionMsg& m) { hub.apply_equip_action(player, m); });
}

DispatchRefusal on_hire_mercenary(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t,
                                  uint64_t, DispatchReplies&) {
    return decode_then<HireMercenaryMsg, deserialize_hire_mercenary>(
        d, n, [&](const HireMercenaryMsg& m) { hub.handle_hire_mercenary(player, m); });
}

DispatchRefusal on_quest_action(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                                DispatchReplies&) {
    return decode_then<QuestActionMsg, deserialize_quest_action>(
        d, n, [&](const QuestActionMsg& m) { hub.handle_quest_action(player, m, 0); });
}

DispatchRefusal on_chat(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                        DispatchReplies&) {
    return decode_then<ChatSendMsg, deserialize_chat_send>(
        d, n, [&](const ChatSendMsg& m) { hub.handle_chat_send(player, m); });
}

DispatchRefusal on_report(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                          DispatchReplies&) {
    return decode_then<PlayerReportMsg, deserialize_player_report>(
        d, n, [&](const PlayerReportMsg& m) { hub.handle_player_report(player, m); });
}

DispatchRefusal on_loot(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                        DispatchReplies&) {
    return decode_then<LootActionMsg, deserialize_loot_action>(
        d, n, [&](const LootActionMsg& m) { hub.handle_loot_action(player, m, 0); });
}

DispatchRefusal on_trade(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                         DispatchReplies&) {
    return decode_then<TradeActionMsg, deserialize_trade_action>(
        d, n, [&](const TradeActionMsg& m) { hub.handle_trade_action(player, m); });
}

DispatchRefusal on_sea_registrar(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                                 DispatchReplies&) {
    return decode_then<SeaRegistrarActionMsg, deserialize_sea_registrar_action>(
        d, n, [&](const SeaRegistrarActionMsg& m) { hub.handle_sea_registrar_action(player, m); });
}

DispatchRefusal on_personal_island_action(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t,
                                          uint64_t, DispatchReplies&) {
    return decode_then<PersonalIslandActionMsg, deserialize_personal_island_action>(
        d, n, [&](const PersonalIslandActionMsg& m) { hub.handle_personal_island_action(player, m); });
}

DispatchRefusal on_island_rts_command(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t,
                                      uint64_t, DispatchReplies&) {
    return decode_then<IslandRtsCommandMsg, deserialize_island_rts_command>(
        d, n, [&](const IslandRtsCommandMsg& m) { hub.handle_island_rts_command(player, m); });
}

// Only the emote field is passed on, with the player id taken from the dispatcher's argument and
// not from the message.
DispatchRefusal on_emote_wheel(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                               DispatchReplies&) {
    return decode_then<EmoteWheelMsg, deserialize_emote_wheel>(
        d, n, [&](const EmoteWheelMsg& m) { hub.trigger_rattle_emote(player, m.emote); });
}

DispatchRefusal on_emote_bark(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t, uint64_t,
                              DispatchReplies&) {
    return decode_then<EmoteBarkMsg, deserialize_emote_bark>(
        d, n, [&](const EmoteBarkMsg& m) { hub.trigger_emote_bark(player, m.text); });
}

DispatchRefusal on_shanty_action(RegionManager& hub, uint64_t player, const uint8_t* d, size_t n, uint16_t,
                                 uint64_t, DispatchReplies&) {
    return decode_then<ShantyActionMsg, deserialize_shanty_action>(
        d, n, [&](const ShantyActionMsg& m) { hub.handle_shanty_action(player, m); });
}

// Refuses without looking at the body, so a malformed message of such a kind is reported as
// ServerToClient and not as Undecodable.
DispatchRefusal refuse_server_kind(RegionManager&, uint64_t, const uint8_t*, size_t, uint16_t, uint64_t,
                                   DispatchReplies&) {
    return DispatchRefusal::ServerToClient;
}
// Has its own reason so that a caller can tell kinds meant for the transport layer from kinds that
// only the server sends.
DispatchRefusal refuse_transport_kind(RegionManager&, uint64_t, const uint8_t*, size_t, uint16_t, uint64_t,
                                      DispatchReplies&) {
    return DispatchRefusal::TransportOnly;
}

// One slot for every value from 0 up to SeaRegistrarState. If that enumerator were 40, there would
// be 41 slots and 40 would be the last valid index. A kind numbered above it needs this bound
// moved first, or its slot would lie outside the array.
constexpr size_t kKindCount = static_cast<size_t>(MsgType::SeaRegistrarState) + 1;

// Maps a kind's numeric value to its handler. Every slot holds a callable function, so the
// dispatcher needs no null check before calling.
struct HandlerTable {
    Handler by_kind[kKindCount] = {};
    constexpr HandlerTable() {
        // The fill must come before the set calls, which then replace single slots. A new client
        // kind without its own set call keeps this default and is refused as ServerToClient, with
        // no compile error to point it out.
        for (Handler& h : by_kind) h = refuse_server_kind;
        auto set = [&](MsgType k, Handler h) { by_kind[static_cast<size_t>(k)] = h; };
        set(MsgType::ClientInput, on_input);
        set(MsgType::AdminTuning, on_admin);
        set(MsgType::ClientHello, on_hello);
        set(MsgType::Ping, refuse_transport_kind);
        set(MsgType::Pong, refuse_transport_kind);
        set(MsgType::RtcSignal, refuse_transport_kind);
        set(MsgType::PinSeaChart, on_pin_sea_chart);
        set(MsgType::EquipAction, on_equip);
        set(MsgType::EmoteBark, on_emote_bark);
        set(MsgType::HireMercenary, on_hire_mercenary);
        set(MsgType::RaidFortressAction, on_raid_fortress);
        set(MsgType::PersonalIslandAction, on_personal_island_action);
        set(MsgType::VoiceFrame, on_voice);
        set(MsgType::EmoteWheel, on_emote_wheel);
        set(MsgType::CrewAction, on_crew);
        set(MsgType::ShantyAction, on_shanty_action);
        set(MsgType::ChatSend, on_chat);
        set(MsgType::PlayerReport, on_report);
        set(MsgType::IslandRtsCommand, on_island_rts_command);
        set(MsgType::QuestAction, on_quest_action);
        set(MsgType::LootAction, on_loot);
        set(MsgType::TradeAction, on_trade);
        set(MsgType::SeaRegistrarAction, on_sea_registrar);
    }
};

// Const and never changed after construction, so concurrent lookups need no lock.
const HandlerTable kHandlers{};

}  // namespace

DispatchResult dispatch_client_message(RegionManager& hub, uint64_t player_id, const uint8_t* data, size_t len,
                                       uint16_t rtt_ms, uint64_t now_ms, DispatchReplies& out) {
    DispatchResult r{};
    // Fills r.kind from the header. On failure the function returns before the kind is used as an
    // index.
    if (!peek_msg_type(data, len, r.kind)) {
        r.refusal = DispatchRefusal::BadHeader;
        return r;
    }
    const size_t k = static_cast<size_t>(r.kind);
    // The range test comes first and short-circuits, so the table is never indexed out of bounds
    // by a number the client chose. Kind 0 is refused as unknown here, although its slot is filled
    // like the others.
    r.refusal = (k == 0 || k >= kKindCount) ? DispatchRefusal::UnknownKind
                                            : kHandlers.by_kind[k](hub, player_id, data, len, rtt_ms, now_ms, out);
    // The kind is returned along with the refusal, so the caller can tell which message was turned
    // away.
    return r;
}

}  // namespace tw
