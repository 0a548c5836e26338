/*
 * Gives the backend worker the call names and argument orders the bridge uses, holding no data
 * beyond the references in its base. A lookup is enqueued, its bool says whether the worker took
 * it, and the answer is collected later through the matching drain call. Journaling calls return
 * nothing, so their caller learns of no refusal here. Arguments pass straight through except in
 * the fortress repair, which reorders them, and the mercenary lifecycle, which casts its enum.
 * Many neighbouring parameters share a type, so a swapped pair still compiles.
 */
#pragma once
// Interim: the rest of the sync worker's face that the backend bridge pumps,
// beside SyncWorkerFace: the player-service, island, registrar and economy
// lookups and the durable journaling requests, forwarded to the real worker
// under the names the bridge uses, until the bridge names the worker itself.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/bridge_queues.h"
#include "server/interim/main/interim_sync_worker.h"
#include "server/sync/vesk_sync_worker.h"
#include "shared/base/math.h"
#include "shared/protocol/sea_registrar_messages.h"

namespace tw::interim {

struct BridgeWorker : SyncWorkerFace {
    // The base binds references to the worker and two of its flags, so the worker must outlive
    // this object, and the object cannot be reassigned. The base also installs default class
    // actions if the worker has none.
    explicit BridgeWorker(tw::VeskSyncWorker& worker) : SyncWorkerFace(worker) {}

    // The worker's own answer records.
    using VoiceMuteCheckResult = tw::VoiceMuteCheckResult;
    using CrewResolveResult = tw::CrewResolveResult;
    using OutlawSettleResult = tw::OutlawSettleResult;
    using FortressLookupResult = tw::FortressLookupResult;
    using FortressRepairResult = tw::FortressRepairResult;
    using MercHireResult = tw::MercHireResult;
    using TradeSettleRequest = tw::TradeSettleRequest;
    using TradeSettleResult = tw::TradeSettleResult;
    using IslandHydrateResult = tw::PersonalIslandHydrateResult;
    using ArrivalReceiptResult = tw::PersonalIslandArrivalReceiptResult;
    using TrapActionResult = tw::PersonalIslandTrapResult;
    using SeaRegistrarResult = tw::SeaRegistrarVeskResult;

    // Lookups the worker runs; false when it is not running or refuses.
    bool enqueue_voice_mute_check(uint64_t player, const std::string& key, const std::string& world, bool initial) {
        // On false no check was queued, so no answer will follow;
        // BridgeHub::note_voice_mute_enqueue_failed takes the player for that case.
        return w.enqueue_voice_mute_check(player, key, world, initial);
    }
    std::vector<VoiceMuteCheckResult> drain_voice_mute_checks() { return w.drain_voice_mute_checks(); }
    bool enqueue_crew_resolve(uint64_t player, const std::string& code, const std::string& world) {
        // The code comes before the world; both are strings, so the order is the only thing
        // telling them apart.
        return w.enqueue_crew_resolve(player, code, world);
    }
    std::vector<CrewResolveResult> drain_crew_resolves() { return w.drain_crew_resolves(); }
    // The requests behind these answers come from enqueue_outlaw_settle, which sits with the
    // journaling calls below and returns no accept flag.
    std::vector<OutlawSettleResult> drain_outlaw_settles() { return w.drain_outlaw_settles(); }
    bool enqueue_fortress_lookup(uint64_t player, const std::string& guild) {
        return w.enqueue_fortress_lookup(player, guild);
    }
    std::vector<FortressLookupResult> drain_fortress_lookups() { return w.drain_fortress_lookups(); }
    // The hub's repair request names the fortress's region as its value, and
    // the guild before the warrior; the worker takes the region first.
    bool enqueue_fortress_repair(uint64_t player, uint64_t fortress_region, const std::string& guild,
                                 const std::string& warrior, const std::string& key) {
        // Both pairs are swapped on the way: player 7 with region 40, guild then warrior, goes out
        // as 40, 7, warrior, guild. Passing them straight through would compile and file the
        // repair under the wrong ids.
        return w.enqueue_fortress_repair(fortress_region, player, warrior, guild, key);
    }
    std::vector<FortressRepairResult> drain_fortress_repairs() { return w.drain_fortress_repairs(); }
    bool enqueue_merc_hire(uint64_t player, const std::string& employer, LoadoutId loadout, const std::string& veteran,
                           const std::string& key, const std::string& session, uint64_t caller_a, uint64_t caller_b) {
        // Veteran, key and session are three strings in a row, and the two caller values are both
        // 64-bit integers, so keep this order in step with the worker's.
        return w.enqueue_merc_hire(player, employer, loadout, veteran, key, session, caller_a, caller_b);
    }
    std::vector<MercHireResult> drain_merc_hires() { return w.drain_merc_hires(); }
    // The request travels as one record of the worker's own type, so a field added to it needs no
    // change here.
    bool enqueue_trade_settle(const TradeSettleRequest& r) { return w.enqueue_trade_settle(r); }
    std::vector<TradeSettleResult> drain_trade_settles() { return w.drain_trade_settles(); }

    bool enqueue_personal_island_hydrate(uint64_t player, uint64_t owner, const std::string& owner_key) {
        // The asking player comes first and the island's owner second. Both are plain 64-bit ids,
        // and owner_key belongs to the second.
        return w.enqueue_personal_island_hydrate(player, owner, owner_key);
    }
    std::vector<IslandHydrateResult> drain_personal_island_hydrates() { return w.drain_personal_island_hydrates(); }
    bool enqueue_personal_island_arrival_receipt(uint64_t player, const std::string& key, const std::string& island) {
        return w.enqueue_personal_island_arrival_receipt(player, key, island);
    }
    std::vector<ArrivalReceiptResult> drain_personal_island_arrival_receipts() {
        return w.drain_personal_island_arrival_receipts();
    }
    bool enqueue_personal_island_trap_action(uint64_t region, uint64_t player, const std::string& key, bool rearm,
                                             uint8_t kind, const Vec3& pos, float yaw, uint16_t slot,
                                             const std::string& trap_id) {
        // Region leads and player follows, the reverse of what callers pass to
        // enqueue_fortress_repair. One call serves both trap actions, with rearm choosing between
        // them.
        return w.enqueue_personal_island_trap_action(region, player, key, rearm, kind, pos, yaw, slot, trap_id);
    }
    std::vector<TrapActionResult> drain_personal_island_trap_actions() { return w.drain_personal_island_trap_actions(); }

    bool enqueue_sea_registrar_action(uint64_t player, const std::string& key, const SeaRegistrarActionMsg& action) {
        return w.enqueue_sea_registrar_action(player, key, action);
    }
    std::vector<SeaRegistrarResult> drain_sea_registrar_results() { return w.drain_sea_registrar_results(); }

    // Durable journaling: the real worker's builders.
    void enqueue_landmass_dungeon_unseal(const std::string& key, const std::string& landmass, const std::string& island,
                                         const std::string& owner, const std::string& actor, uint8_t stratum) {
        // Five strings in a row, from key to actor, are told apart only by position.
        w.enqueue_landmass_dungeon_unseal(key, landmass, island, owner, actor, stratum);
    }
    // The key is fourth here, after kind, employer and contract; the other journaling calls that
    // take a key put it first.
    void enqueue_merc_lifecycle(hub::MercLifecycleKind kind, const std::string& employer, const std::string& contract,
                                const std::string& key, const std::string& session, const std::string& excluded,
                                bool delve_completed, bool boss_wiped, const std::string& boss,
                                const std::string& note, const std::string& outcome) {
        // The hub and the worker each declare their own lifecycle enum, and the cast carries over
        // the number, not the name: a hub kind of value 2 becomes whichever worker kind has value
        // 2. The two enums must therefore keep the same numbering, since reordering one would
        // change the meaning without a compile error.
        w.enqueue_merc_lifecycle(static_cast<tw::VeskSyncWorker::MercLifecycleKind>(kind), employer, contract, key,
                                 session, excluded, delve_completed, boss_wiped, boss, note, outcome);
    }
    void enqueue_siege_plunder(const std::string& key, const std::string& defender, const std::string& attacker,
                               const std::string& warrior) {
        // The defender precedes the attacker; reversing them would compile and swap the two sides
        // of the plunder.
        w.enqueue_siege_plunder(key, defender, attacker, warrior);
    }
    void enqueue_personal_island_trap_trigger(const std::string& key, const std::string& island,
                                              const std::string& trap, uint8_t kind, const Vec3& pos) {
        // Unlike the trap action above, this carries no player, region or yaw: the trap is named
        // by its island and trap strings, with its kind and position.
        w.enqueue_personal_island_trap_trigger(key, island, trap, kind, pos);
    }
    void enqueue_personal_island_state(const std::string& key, const PersonalIslandStateSave& save) {
        w.enqueue_personal_island_state(key, save);
    }
    void enqueue_outlaw_brand(const std::string& key, const std::string& warrior, const std::string& reason,
                              uint32_t fine, float x, float z) {
        // Only x and z are passed on, so the place of the offence has no height.
        w.enqueue_outlaw_brand(key, warrior, reason, fine, x, z);
    }
    void enqueue_outlaw_settle(const std::string& key, const std::string& outlaw, const std::string& hunter,
                               const std::string& mode, uint32_t gear_value, const std::string& owner) {
        // The outlaw comes before the hunter, and owner stands last, after the gear value. The
        // result comes back through drain_outlaw_settles.
        w.enqueue_outlaw_settle(key, outlaw, hunter, mode, gear_value, owner);
    }
    void enqueue_moderation_report(const std::string& key, const std::string& world, const std::string& reporter_id,
                                   const std::string& reporter_name, const std::string& target_id,
                                   const std::string& target_name, const std::string& reason,
                                   const std::vector<std::string>& log) {
        // The reporter's id and name come before the target's. All of them are strings, so a
        // mix-up would compile and report the wrong player.
        w.enqueue_moderation_report(key, world, reporter_id, reporter_name, target_id, target_name, reason, log);
    }
    void enqueue_cross_chat_publish(const std::string& world, const std::string& instance, const CrossChatEvent& line) {
        // The line has the same type that drain_cross_chat_events returns, so published and polled
        // chat need no conversion between them.
        w.enqueue_cross_chat_publish(world, instance, line);
    }
};

}  // namespace tw::interim
