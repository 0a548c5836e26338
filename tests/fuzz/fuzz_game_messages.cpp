// libFuzzer target: every game message decoder. The input is one whole
// message, header included, as one transport packet carries it; its kind
// byte picks the decoder the way the receiving program dispatches (kinds 7
// and 8 share one pair that takes the kind).
//
// Whatever decodes must encode again, and that encoding must be a fixed
// point: it decodes, and re-encodes to the very same bytes. The first
// encoding is not compared with the input itself, because the wire has
// non-canonical forms that decode to the record a shorter or different
// encoding gives: bytes after the last field are ignored, optional trailing
// fields take their defaults when absent, a bool byte other than 0 or 1
// reads as one of them, enumeration bytes are reduced or replaced by a
// default, floats are wrapped or clamped, and a fixed text field cuts an
// over-long text. Comparing the second encoding with the first is the same
// as comparing the two decoded records field by field (the records have no
// equality of their own), since every field that travels is written.
//
// With TW_FUZZ_STATS set, the process prints at exit, per kind, how many
// inputs decoded and how many of those were already canonical.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/wire.h"
#include "shared/protocol/world_snapshot.h"

namespace {

using namespace tw;

constexpr size_t kKindSlots = 256;

struct KindStats {
    uint64_t decoded = 0;
    uint64_t canonical = 0;  // the first encoding equals the input
};
std::array<KindStats, kKindSlots> g_stats{};

void print_stats() {
    for (size_t k = 0; k < kKindSlots; ++k) {
        if (g_stats[k].decoded == 0) continue;
        std::fprintf(stderr, "[fuzz] kind %zu decoded %llu canonical %llu\n", k,
                     static_cast<unsigned long long>(g_stats[k].decoded),
                     static_cast<unsigned long long>(g_stats[k].canonical));
    }
}

// Says which kind broke the rule (a replayed seed fails with a reason), then
// stops the way the fuzzer counts as a crash.
[[noreturn]] void fail(const uint8_t* message, const char* what) {
    std::fprintf(stderr, "[fuzz] message kind %u decodes, but %s\n", unsigned{message[kMsgHeaderSize - 1]}, what);
    __builtin_trap();
}

template <class Msg, class Dec, class Enc>
void round_trip(const uint8_t* data, size_t size, Dec decode, Enc encode) {
    // Heap records: a snapshot is large, and a fresh record per input is how
    // the programs decode.
    auto first = std::make_unique<Msg>();
    if (!decode(data, size, *first)) return;
    const std::vector<uint8_t> once = encode(*first);
    KindStats& st = g_stats[data[kMsgHeaderSize - 1]];
    ++st.decoded;
    if (once.size() == size && std::memcmp(once.data(), data, size) == 0) ++st.canonical;
    auto second = std::make_unique<Msg>();
    if (!decode(once.data(), once.size(), *second)) fail(data, "its encoding does not decode");
    if (encode(*second) != once) fail(data, "its encoding decodes to another record");
}

template <class Msg>
using DecodeFn = bool (*)(const uint8_t*, size_t, Msg&);
template <class Msg>
using EncodeFn = std::vector<uint8_t> (*)(const Msg&);

template <class Msg>
void codec(const uint8_t* data, size_t size, DecodeFn<Msg> decode, EncodeFn<Msg> encode) {
    round_trip<Msg>(data, size, decode, encode);
}

void ping_pong(MsgType kind, const uint8_t* data, size_t size) {
    round_trip<PingPongMsg>(
        data, size,
        [kind](const uint8_t* d, size_t n, PingPongMsg& m) { return deserialize_ping_pong(kind, d, n, m); },
        [kind](const PingPongMsg& m) { return serialize_ping_pong(kind, m); });
}

void dispatch(MsgType kind, const uint8_t* d, size_t n) {
    switch (kind) {
        case MsgType::Welcome: return codec<WelcomeMsg>(d, n, deserialize_welcome, serialize_welcome);
        case MsgType::ClientInput: return codec<ClientInputMsg>(d, n, deserialize_input, serialize_input);
        case MsgType::WorldSnapshot:
            return codec<WorldSnapshotMsg>(d, n, deserialize_snapshot, serialize_snapshot);
        case MsgType::CombatEvent: return codec<CombatEventMsg>(d, n, deserialize_event, serialize_event);
        case MsgType::AdminTuning: return codec<AdminTuningMsg>(d, n, deserialize_admin, serialize_admin);
        case MsgType::ClientHello: return codec<ClientHelloMsg>(d, n, deserialize_hello, serialize_hello);
        case MsgType::Ping:
        case MsgType::Pong: return ping_pong(kind, d, n);
        case MsgType::RtcSignal: return codec<RtcSignalMsg>(d, n, deserialize_rtc_signal, serialize_rtc_signal);
        case MsgType::LootNotice: return codec<LootNoticeMsg>(d, n, deserialize_loot_notice, serialize_loot_notice);
        case MsgType::PinSeaChart:
            return codec<PinSeaChartMsg>(d, n, deserialize_pin_sea_chart, serialize_pin_sea_chart);
        case MsgType::EquipAction:
            return codec<EquipActionMsg>(d, n, deserialize_equip_action, serialize_equip_action);
        case MsgType::EmoteBark: return codec<EmoteBarkMsg>(d, n, deserialize_emote_bark, serialize_emote_bark);
        case MsgType::HireMercenary:
            return codec<HireMercenaryMsg>(d, n, deserialize_hire_mercenary, serialize_hire_mercenary);
        case MsgType::RaidFortressAction:
            return codec<RaidFortressActionMsg>(d, n, deserialize_raid_fortress_action,
                                               serialize_raid_fortress_action);
        case MsgType::PersonalIslandAction:
            return codec<PersonalIslandActionMsg>(d, n, deserialize_personal_island_action,
                                                 serialize_personal_island_action);
        case MsgType::PersonalIslandArrivalReceipt:
            return codec<PersonalIslandArrivalReceiptMsg>(d, n, deserialize_personal_island_arrival_receipt,
                                                         serialize_personal_island_arrival_receipt);
        case MsgType::VoiceFrame: return codec<VoiceFrameMsg>(d, n, deserialize_voice_frame, serialize_voice_frame);
        case MsgType::EmoteWheel: return codec<EmoteWheelMsg>(d, n, deserialize_emote_wheel, serialize_emote_wheel);
        case MsgType::CrewAction: return codec<CrewActionMsg>(d, n, deserialize_crew_action, serialize_crew_action);
        case MsgType::ShantyAction:
            return codec<ShantyActionMsg>(d, n, deserialize_shanty_action, serialize_shanty_action);
        case MsgType::ChatSend: return codec<ChatSendMsg>(d, n, deserialize_chat_send, serialize_chat_send);
        case MsgType::ChatRelay: return codec<ChatRelayMsg>(d, n, deserialize_chat_relay, serialize_chat_relay);
        case MsgType::PlayerReport:
            return codec<PlayerReportMsg>(d, n, deserialize_player_report, serialize_player_report);
        case MsgType::IslandRtsCommand:
            return codec<IslandRtsCommandMsg>(d, n, deserialize_island_rts_command, serialize_island_rts_command);
        case MsgType::QuestAction:
            return codec<QuestActionMsg>(d, n, deserialize_quest_action, serialize_quest_action);
        case MsgType::QuestSync: return codec<QuestSyncMsg>(d, n, deserialize_quest_sync, serialize_quest_sync);
        case MsgType::LootAction: return codec<LootActionMsg>(d, n, deserialize_loot_action, serialize_loot_action);
        case MsgType::LootRollSync:
            return codec<LootRollSyncMsg>(d, n, deserialize_loot_roll_sync, serialize_loot_roll_sync);
        case MsgType::TradeAction:
            return codec<TradeActionMsg>(d, n, deserialize_trade_action, serialize_trade_action);
        case MsgType::TradeSync: return codec<TradeSyncMsg>(d, n, deserialize_trade_sync, serialize_trade_sync);
        case MsgType::SeaRegistrarAction:
            return codec<SeaRegistrarActionMsg>(d, n, deserialize_sea_registrar_action,
                                               serialize_sea_registrar_action);
        case MsgType::SeaRegistrarState:
            return codec<SeaRegistrarStateMsg>(d, n, deserialize_sea_registrar_state,
                                              serialize_sea_registrar_state);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool stats = [] {
        if (std::getenv("TW_FUZZ_STATS") != nullptr) std::atexit(print_stats);
        return true;
    }();
    (void)stats;
    MsgType kind{};
    // As the programs do: a packet whose header does not read goes nowhere.
    if (!peek_msg_type(data, size, kind)) return 0;
    dispatch(kind, data, size);
    return 0;
}
