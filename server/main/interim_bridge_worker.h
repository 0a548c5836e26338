/*
 * Adapts the bridge's calls to the real worker and keeps no data of its own: forwarded calls go
 * through the reference `w` held by the base. A forwarded lookup runs in two halves: the enqueue
 * call's bool tells at once whether the job was taken, and the answer is collected later from the
 * drain call of the same subject. The journaling calls return nothing, so their caller gets no
 * sign of acceptance here. The island and registrar calls never reach the worker: their enqueues
 * return false and their drains return empty lists, so the record types declared for them fix only
 * the shape of an answer.
 */
#pragma once
// Interim: the rest of the sync worker's face that the backend bridge pumps,
// beside SyncWorkerFace: the player-service and economy lookups, and the
// durable journaling requests, all forwarded to the real worker. Only the
// island and registrar lookups are still refused at once, so the hub is
// answered with a failure in the same tick instead of waiting.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/bridge_queues.h"
#include "server/main/interim_sync_worker.h"
#include "server/sync/vesk_sync_worker.h"
#include "shared/base/math.h"
#include "shared/protocol/sea_registrar_messages.h"

namespace tw::interim {

// The base's methods are not virtual, so code holding a plain SyncWorkerFace reference sees only
// the base's calls, and a method redeclared here would hide the base's rather than override it.
// Because the base has reference members, the object can be copied but not assigned, and a copy
// talks to the same worker.
struct BridgeWorker : SyncWorkerFace {
    // The worker is bound by reference and must outlive this object. The base also binds `running`
    // and `backpressured` to the worker's own atomics, so reading them gives its present state,
    // and writing them would change the worker itself.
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

    // Island and registrar answers in the form the bridge converts; the worker's
    // records for them carry other fields and meanings.
    struct HydrateBuilding {
        uint8_t kind = 0, material = 0, construction_stage = 1;
        uint8_t delivered_total = 0, required_total = 0;  // 0..255, clamped by the worker
        Vec3 position{};
        bool on_fire = false, production_halted = false;
        uint8_t integrity_pct = 100;                      // 10..100
        int64_t uncollected_batch_gold = 0;               // not negative
        int64_t uncollected_batch_units = 0;              // not negative
    };
    struct HydrateTrap {
        std::string trap_id;
        uint8_t kind = 0;
        Vec3 position{};
        float yaw = 0.0f;
        bool armed = false;
    };
    // A default-made record reads as a failure, since `success` starts false; a producer must set
    // it explicitly along with the ids that tie the answer to its request.
    struct IslandHydrateResult {
        uint64_t player_id = 0;
        uint64_t island_key = 0;
        std::string owner_warrior_id, island_id, island_name;
        bool success = false;
        bool created = false;
        uint64_t vault_gold = 0;
        uint32_t dock_skull_trophies = 0;
        bool bunker_sealed = false;
        std::vector<HydrateBuilding> buildings;
        std::vector<std::pair<uint8_t, std::string>> worker_roles;  // (worker role, worker name)
        std::vector<HydrateTrap> traps;
        std::string landmass_id;
        uint64_t dungeon_seed = 0;
        // Starts at 25, whereas `starter_mine_iron_remaining` in RegistrarDeed starts at 0, so a
        // producer that leaves this field alone reports 25 iron, not none.
        uint16_t starter_mine_iron = 25;
        bool starter_mine_iron_given = false;
        uint8_t cleared_stratum = 0;
    };
    struct ArrivalReceiptResult {
        uint64_t player_id = 0;
        std::string island_id, warrior_key;
        uint8_t result = 0;
    };
    struct RegistrarDeed {
        std::string landmass_id, owner_warrior_key, guild_id, guild_name, island_name;
        uint64_t region_id = 0, owner_key = 0;
        uint32_t guild_hash = 0;
        uint8_t fortress = 0;
        int16_t q = 0, r = 0;
        uint8_t tier = 0;
        uint64_t dungeon_seed = 0;
        uint16_t starter_mine_iron_remaining = 0;
        uint8_t dungeon_cleared_stratum = 0;
    };
    struct SeaRegistrarResult {
        uint64_t player_id = 0;
        SeaRegistrarStateMsg state{};
        std::vector<RegistrarDeed> deeds;
        uint8_t code = 0;
    };
    // `accepted` and `remove` both start false, so an untouched record reads as a refused action
    // that is not a removal.
    struct TrapActionResult {
        uint64_t player_id = 0;
        uint64_t island_key = 0;
        bool accepted = false;
        bool remove = false;
        uint8_t kind = 0;
        Vec3 position{};
        float yaw = 0.0f;
        uint16_t value = 0;
        std::string text;
    };

    // Lookups the worker runs; false when it is not running or refuses.
    bool enqueue_voice_mute_check(uint64_t player, const std::string& key, const std::string& world, bool initial) {
        return w.enqueue_voice_mute_check(player, key, world, initial);
    }
    std::vector<VoiceMuteCheckResult> drain_voice_mute_checks() { return w.drain_voice_mute_checks(); }
    bool enqueue_crew_resolve(uint64_t player, const std::string& code, const std::string& world) {
        return w.enqueue_crew_resolve(player, code, world);
    }
    std::vector<CrewResolveResult> drain_crew_resolves() { return w.drain_crew_resolves(); }
    // The matching request is `enqueue_outlaw_settle` among the journaling calls. It returns void,
    // so unlike the other lookups there is no bool to tell the caller that no answer will follow.
    std::vector<OutlawSettleResult> drain_outlaw_settles() { return w.drain_outlaw_settles(); }
    bool enqueue_fortress_lookup(uint64_t player, const std::string& guild) {
        return w.enqueue_fortress_lookup(player, guild);
    }
    std::vector<FortressLookupResult> drain_fortress_lookups() { return w.drain_fortress_lookups(); }
    // The hub's repair request names the fortress's region as its value, and
    // the guild before the warrior; the worker takes the region first.
    bool enqueue_fortress_repair(uint64_t player, uint64_t fortress_region, const std::string& guild,
                                 const std::string& warrior, const std::string& key) {
        // Both ids are uint64_t and the names are all strings, so a wrong order would still
        // compile. For example, player 7, region 42, guild "g" and warrior "w" arrive here in that
        // order and leave as 42, 7, "w", "g".
        return w.enqueue_fortress_repair(fortress_region, player, warrior, guild, key);
    }
    std::vector<FortressRepairResult> drain_fortress_repairs() { return w.drain_fortress_repairs(); }
    bool enqueue_merc_hire(uint64_t player, const std::string& employer, LoadoutId loadout, const std::string& veteran,
                           const std::string& key, const std::string& session, uint64_t caller_a, uint64_t caller_b) {
        // The argument order is the same on both sides. Keep it so: `veteran`, `key` and `session`
        // share one type, as do `caller_a` and `caller_b`, and the compiler would not notice a
        // swap.
        return w.enqueue_merc_hire(player, employer, loadout, veteran, key, session, caller_a, caller_b);
    }
    std::vector<MercHireResult> drain_merc_hires() { return w.drain_merc_hires(); }
    bool enqueue_trade_settle(const TradeSettleRequest& r) { return w.enqueue_trade_settle(r); }
    std::vector<TradeSettleResult> drain_trade_settles() { return w.drain_trade_settles(); }

    // Island and registrar lookups: refused, so the hub is answered with a
    // failure in the same tick (the hub's requests and the worker's jobs do
    // not carry the same values yet).
    bool enqueue_personal_island_hydrate(uint64_t, uint64_t, const std::string&) { return false; }
    // Nothing is ever queued for this drain, so a caller looping over the result does no work; the
    // failure has to be handled where the enqueue returned false.
    std::vector<IslandHydrateResult> drain_personal_island_hydrates() { return {}; }
    bool enqueue_personal_island_arrival_receipt(uint64_t, const std::string&, const std::string&) { return false; }
    std::vector<ArrivalReceiptResult> drain_personal_island_arrival_receipts() { return {}; }
    bool enqueue_sea_registrar_action(uint64_t, const std::string&, const SeaRegistrarActionMsg&) { return false; }
    std::vector<SeaRegistrarResult> drain_sea_registrar_results() { return {}; }
    // The parameters stay unnamed because none is read. The signature still fixes what a caller
    // must pass, so call sites compile against the full request.
    bool enqueue_personal_island_trap_action(uint64_t, uint64_t, const std::string&, bool, uint8_t, const Vec3&, float,
                                             uint16_t, const std::string&) {
        return false;
    }
    std::vector<TrapActionResult> drain_personal_island_trap_actions() { return {}; }

    // Durable journaling: the real worker's builders.
    void enqueue_landmass_dungeon_unseal(const std::string& key, const std::string& landmass, const std::string& island,
                                         const std::string& owner, const std::string& actor, uint8_t stratum) {
        w.enqueue_landmass_dungeon_unseal(key, landmass, island, owner, actor, stratum);
    }
    void enqueue_merc_lifecycle(hub::MercLifecycleKind kind, const std::string& employer, const std::string& contract,
                                const std::string& key, const std::string& session, const std::string& excluded,
                                bool delve_completed, bool boss_wiped, const std::string& boss,
                                const std::string& note, const std::string& outcome) {
        // The cast carries over the number, not the name: a hub kind with value 2 becomes
        // whichever worker kind has value 2. The two enums must therefore keep equal values for
        // equal meanings; inserting or reordering an enumerator in just one of them would still
        // compile and journal the wrong lifecycle step.
        w.enqueue_merc_lifecycle(static_cast<tw::VeskSyncWorker::MercLifecycleKind>(kind), employer, contract, key,
                                 session, excluded, delve_completed, boss_wiped, boss, note, outcome);
    }
    void enqueue_siege_plunder(const std::string& key, const std::string& defender, const std::string& attacker,
                               const std::string& warrior) {
        w.enqueue_siege_plunder(key, defender, attacker, warrior);
    }
    void enqueue_personal_island_trap_trigger(const std::string& key, const std::string& island,
                                              const std::string& trap, uint8_t kind, const Vec3& pos) {
        w.enqueue_personal_island_trap_trigger(key, island, trap, kind, pos);
    }
    void enqueue_outlaw_brand(const std::string& key, const std::string& warrior, const std::string& reason,
                              uint32_t fine, float x, float z) {
        // The place is passed as x and z alone, without a height, while the trap trigger above
        // passes a whole Vec3.
        w.enqueue_outlaw_brand(key, warrior, reason, fine, x, z);
    }
    void enqueue_outlaw_settle(const std::string& key, const std::string& outlaw, const std::string& hunter,
                               const std::string& mode, uint32_t gear_value, const std::string& owner) {
        w.enqueue_outlaw_settle(key, outlaw, hunter, mode, gear_value, owner);
    }
    void enqueue_moderation_report(const std::string& key, const std::string& world, const std::string& reporter_id,
                                   const std::string& reporter_name, const std::string& target_id,
                                   const std::string& target_name, const std::string& reason,
                                   const std::vector<std::string>& log) {
        // Seven strings stand in a row, with id before name for the reporter and then for the
        // target. A swapped pair would compile and put the report on the wrong person, so keep
        // both lists in step.
        w.enqueue_moderation_report(key, world, reporter_id, reporter_name, target_id, target_name, reason, log);
    }
    // CrossChatEvent here is the record nested in SyncWorkerFace, the same type
    // `drain_cross_chat_events` returns, because names in a base class are found before those in
    // the enclosing namespaces.
    void enqueue_cross_chat_publish(const std::string& world, const std::string& instance, const CrossChatEvent& line) {
        w.enqueue_cross_chat_publish(world, instance, line);
    }
};

}  // namespace tw::interim
