#pragma once
// The region hub: every live region simulation under its 64-bit region id,
// every player session and the hub's bookkeeping of places, raids, fortresses
// and dungeons. Region 1, the graveyard hub, exists from construction on; every
// other region is made the first time something needs it. Only the server's
// main thread touches the hub.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/hub/backend/backend_lookups.h"
#include "server/hub/economy/crews.h"
#include "server/hub/islands/deeded_landmass.h"
#include "server/hub/backend/bridge_queues.h"
#include "server/hub/travel/dungeon_records.h"
#include "server/hub/economy/economy_records.h"
#include "server/hub/islands/guild_fortress.h"
#include "server/hub/hub_outputs.h"
#include "shared/quests/quest_package.h"
#include "server/hub/mesh/mesh_ledger.h"
#include "server/hub/sessions/player_session.h"
#include "server/mesh/elastic_quadtree.h"
#include "server/mesh/halo_bus.h"
#include "server/hub/travel/region_ids.h"
#include "server/sim/core/arena_sim.h"
#include "server/sync/sync_jobs.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "server/sim/core/viewer_snapshot_scratch.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {


// A player who fought this recently may not leave or move at once.
inline constexpr float kRecentCombatS = 6.0f;
// Ship flags the hub sets: cargo held back from warping, and plunder aboard.
inline constexpr uint8_t kShipFlagCargoWarpLock = 0x02;
inline constexpr uint8_t kShipFlagPlunder = 0x20;
// The sail a wind-warped ship sets.
inline constexpr uint8_t kWindWarpSail = 4;
// The seed of the charted sea's islands.
inline constexpr uint64_t kChartedSeaSeed = 0x7E5EA1420001ull;
// Where a player boarding a ship stands on its deck (ship-local).
inline constexpr Vec3 kShipDeckSpawnPos{0.0f, 0.05f, -2.2f};
// The outlaw brand of a session: 0 not branded; the backend's "branded" gives 1.
inline constexpr uint8_t kOutlawBrandNone = 0;
inline constexpr uint8_t kOutlawBranded = 1;
// A brand given without an expiry runs thirty minutes.
inline constexpr uint64_t kOutlawBrandDefaultMs = 1'800'000;
// Guild ranks of a session: an officer commands, a member (also the rank
// without a guild) does not.
inline constexpr uint8_t kGuildRankOfficer = 1;
inline constexpr uint8_t kGuildRankMember = 2;
// The cosmetics a session may own: crowns 1-4 and the mantle bit, and the
// fifteen gold wardrobe pieces.
inline constexpr uint16_t kOwnedCrownsMask = 0x10F;
inline constexpr uint32_t kOwnedBlingMask = 0x7FFF;
// The worn cosmetics cut down to what the owned masks allow.
VanityLoadout owned_vanity(const VanityLoadout& v, uint16_t crowns, uint32_t bling);
// Hub steps between rebuilds of the wanted roster (6 s).
inline constexpr uint32_t kOutlawRosterCalls = 360;

class RegionManager {
public:
    using PlayerSession = hub::PlayerSession;
    using DungeonSatchel = hub::DungeonSatchel;
    using ActiveSeaChartPin = hub::ActiveSeaChartPin;
    using GuildFortressState = hub::GuildFortressState;
    using SiegeSettings = hub::SiegeSettings;
    using DeededLandmassEntry = hub::DeededLandmassEntry;
    using PlayerPrivateEvent = hub::PlayerPrivateEvent;
    using PlayerChatRelay = hub::PlayerChatRelay;
    using PlayerQuestSync = hub::PlayerQuestSync;
    using CryptFetchRequest = hub::CryptFetchRequest;
    using TombLookupState = hub::TombLookupState;
    using TombLookupRequest = hub::TombLookupRequest;
    using PlunderDeliverRequest = hub::PlunderDeliverRequest;
    using PlunderSinkRequest = hub::PlunderSinkRequest;
    using MercLifecycleRequest = hub::MercLifecycleRequest;
    using VoiceMuteRefreshRequest = hub::VoiceMuteRefreshRequest;
    using CorpseLootContainer = hub::CorpseLootContainer;
    using CorpseLootSlot = hub::CorpseLootSlot;
    using PartyLootRoll = hub::PartyLootRoll;
    using TradeSession = hub::TradeSession;
    using TradeSideState = hub::TradeSideState;
    using TradeOfferSlot = hub::TradeOfferSlot;
    using CrewGroup = hub::CrewGroup;
    using ProxiedPlayerRoute = hub::ProxiedPlayerRoute;
    using StagedOutgoingTransfer = hub::StagedOutgoingTransfer;
    using PreparedIncomingTransfer = hub::PreparedIncomingTransfer;
    using MeshPlayerTransferNotice = hub::MeshPlayerTransferNotice;
    using PeerCellLoadCache = hub::PeerCellLoadCache;
    using BoundedTransferKeySet = hub::BoundedTransferKeySet;
    using IslandEncounterState = hub::IslandEncounterState;
    using RaidSanctumState = hub::RaidSanctumState;

    // The server's one sky-beacon raid event.
    // Whole seconds of a beacon's time left as the ocean shows it (cut, within 0..65535).
    static uint16_t sky_beacon_whole_seconds(float seconds) {
        return static_cast<uint16_t>(std::clamp(seconds, 0.0f, 65535.0f));
    }
    struct SkyBeaconState {
        uint8_t active = 0;
        uint8_t slot = 0;            // 0..3
        uint8_t boss_kind = 0;
        int32_t q = 0;               // chart cell of the beacon
        int32_t r = 0;
        float duration_s = 0.0f;     // seconds left
        uint64_t region_id = 0;      // the active beacon raid's region
        std::string key;
        uint64_t count = 0;          // events so far
    };

    // Makes the hub region (arena 2) with `bots` bots (loadouts 0, 1, 2, 3, 4,
    // 0, ...) and the town NPCs. The hub region takes neither the sandbox flag
    // nor a tuning copy: it is the source of both.
    explicit RegionManager(int bots);
    ~RegionManager();
    RegionManager(const RegionManager&) = delete;
    RegionManager& operator=(const RegionManager&) = delete;

    // Stores the flag and sets it on every region that exists; later regions take it when made.
    void set_local_sandbox_mode(bool on);
    // New warriors rising in the hub are guided by a Risen Ferryman only on a
    // real world: outside the local sandbox and with the backend sync running.
    // Sets the hub region's first-rise flag from the two; call after both are set.
    void apply_first_rise_rule();
    // The region under the id, or null; creates nothing.
    ArenaSim* region_sim(uint64_t region_id);
    const ArenaSim* region_sim(uint64_t region_id) const;

    // ---- region ids of places: each key keeps one id; keys that meet probe past each other ----
    uint64_t island_ruins_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text);
    uint64_t raid_sanctum_region_id(int32_t q, int32_t r, uint8_t ring, uint8_t tier, std::string_view seed_text);
    uint64_t guild_fortress_region_id(uint32_t guild_hash, int32_t q, int32_t r);
    uint64_t personal_island_region_id(uint64_t player_key);
    uint64_t deeded_landmass_region_id(int32_t q, int32_t r);
    // Frees a place id whose region is gone.
    void release_place_region_id(uint64_t region_id);
    // The owner's crypt id (its own, else a free one); 0 when every crypt id has another owner.
    uint64_t allocate_personal_crypt_region_id(std::string_view owner_key) const;
    // A fresh dungeon seed; advances the seed counter.
    uint64_t next_dungeon_seed(ArenaId arena, uint64_t salt);

    // ---- region makers: an existing region is returned unchanged ----
    ArenaSim& ensure_crypt_region(uint64_t id, ArenaId arena, std::string_view owner_key, const ProcgenDesc* desc);
    ArenaSim& ensure_ocean_region();
    ArenaSim& ensure_whale_belly_region();
    // New dungeon regions with fresh ids and seeds; 0 when the dungeon ids are all in use.
    uint64_t allocate_dungeon_region(ArenaId arena, ProcgenKind kind);
    uint64_t ensure_island_dungeon_region(uint64_t island_region, uint64_t island_seed, uint8_t depth);
    uint64_t allocate_megadungeon_depth_region(uint8_t depth, ArenaId& arena_out, uint8_t variant);
    ArenaSim& ensure_island_ruins_region(uint64_t id, uint8_t ring, uint8_t tier, int32_t q, int32_t r,
                                         std::string_view seed_text);
    ArenaSim& ensure_biome_island_region(IslandBiome biome);
    ArenaSim& ensure_sea_ring_island_region(uint64_t ring);
    ArenaSim& ensure_quest_island_region(uint32_t quest_id);
    ArenaSim& ensure_deeded_landmass_region(uint64_t id);
    // The owner's island region (personal_islands.cpp): seeded from the owner's
    // deed when one names it; null when no island id is free.
    ArenaSim* ensure_personal_island_region(uint64_t owner_key, const std::string& name);
    // The ocean-space centre of a coastal region; false (out untouched) when it has none.
    bool lookup_coastal_region_ocean_center(uint64_t id, Vec3& out) const;

    // ---- players (player_join.cpp, player_identity.cpp, player_leave.cpp) ----
    // Admits the player's warrior into the hub region and builds its session.
    // The welcome's skeleton id is 0 when the hub region had no free slot: the
    // caller then removes the player again and refuses the peer.
    WelcomeMsg add_player(uint64_t player_id, LoadoutId loadout, const char* name, bool rising);
    // The welcome for the player's current region (after a move); defaults for an unknown player.
    WelcomeMsg build_player_welcome(uint64_t player_id) const;
    // Low four bits of the session's capabilities; 0 for an unknown player.
    uint8_t player_session_caps(uint64_t player_id) const;
    // Applies a client hello: ticket, warrior key, name, loadout, race; queues the first build fetch.
    void update_player_identity(uint64_t player_id, const ClientHelloMsg& hello);
    // Routes one client input to the player's region; stale inputs are counted.
    void apply_player_input(uint64_t player_id, const ClientInputMsg& input);
    // Hands on what the player still holds, then deletes the session and every per-player entry.
    void remove_player(uint64_t player_id);
    void set_player_ping(uint64_t player_id, uint16_t ping_ms);
    // The region the hub believes the player to be in; 1 for an unknown player.
    uint64_t player_region(uint64_t player_id) const;
    PlayerSession* find_session(uint64_t player_id);
    const PlayerSession* find_session(uint64_t player_id) const;

    // ---- the tick (hub_step.cpp, region_loop.cpp) ----
    // One 60 Hz hub tick. `now` is unix seconds; 0 or less reads the system clock.
    void step(long long now);
    // The phases of step(), in order (also the values the step trace records).
    enum class StepPhase : uint8_t {
        Clocks = 1, SessionUpkeep, TombTimers, ResolveNow, CorpseExpiry, LootRolls, ActiveTrades,
        IntakeSweep, SkyBeacon, MeshInbound, InputWatch, RegionLoop, DocksAndSessionWalk, LiftsAndClears,
        PendingMoves, HearthRecalls, MerchantBarks, CoastalHandoffs, ReclaimCrypts, OutlawRoster, MeshOutbound,
    };
    // Test hook: when set, every phase (and every drain of the region loop,
    // as 100 + drain number) is appended as it runs.
    std::vector<uint16_t>* step_trace_for_test = nullptr;

    // ---- per-player snapshot (player_snapshot.cpp) ----
    // The player's world snapshot with the hub's overlay; clears the vault
    // resend flag and counts down the class resend countdown.
    WorldSnapshotMsg build_snapshot(uint64_t player_id, uint64_t cap);
    // build_snapshot encoded into the caller's reused buffer; the message length.
    size_t build_and_encode_snapshot(uint64_t player_id, uint64_t cap, std::vector<uint8_t>& buffer);

    // Many players' snapshots at once. A build's only writes (the flora
    // resend, the vault resend flag, the class resend countdown) are made
    // first, one player after another, by plan_snapshot; build_planned_snapshot
    // then only reads the hub and its regions, so builds with their own
    // workspace run on the hub region's worker pool side by side, each
    // giving exactly the bytes the one-by-one build gives.
    struct SnapshotPlan {
        uint64_t player_id = 0;
        uint64_t cap = 0;
        bool flora_blob = false;    // the region's flora blob goes out
        bool vault_block = false;
        bool class_block = false;
    };
    struct CorpseDist {
        float dist2 = 0.0f;
        LootCorpseSummaryNet marker{};
    };
    // One thread's scratch, reused for every player it builds.
    struct SnapshotWorkspace {
        WorldSnapshotMsg msg;
        ViewerSnapshotScratch region;
        std::vector<CorpseDist> corpses;
    };
    struct SnapshotRequest {
        uint64_t player_id = 0;
        uint64_t cap = 0;
        std::vector<uint8_t>* buffer = nullptr;   // the encoded message goes here, grown as needed
        size_t size = 0;                           // out: the message length
        SnapshotPlan plan;
    };
    SnapshotPlan plan_snapshot(uint64_t player_id, uint64_t cap);
    // With shared_records the player's region has its snapshot share
    // prepared with records for the region as it stands, and the combatants
    // are copied from it; without, the region's share is prepared here
    // (owning thread only).
    size_t build_planned_snapshot(const SnapshotPlan& plan, SnapshotWorkspace& ws, std::vector<uint8_t>& buffer,
                                  bool shared_records) const;
    // Plans every request in order and prepares the snapshot share of each
    // region in them once, then builds and encodes them all on the hub
    // region's worker pool (inline without one).
    void build_and_encode_snapshots(std::vector<SnapshotRequest>& requests);

    // ---- output queues (hub_outputs.cpp): each hands the whole list over ----
    std::vector<RegionEvent> drain_events();
    std::vector<RegionTransfer> drain_transfers();
    std::vector<PlayerPrivateEvent> drain_private_events();
    std::vector<PlayerChatRelay> drain_chat_relays();
    std::vector<PlayerQuestSync> drain_quest_syncs();

    // ---- backend lookups (backend_lookups.cpp) ----
    std::vector<CryptFetchRequest> drain_crypt_fetch_requests();
    std::vector<TombLookupRequest> drain_tomb_lookup_requests();
    std::vector<PlunderDeliverRequest> drain_plunder_deliver_requests();
    std::vector<PlunderSinkRequest> drain_plunder_sink_requests();
    std::vector<MercLifecycleRequest> drain_merc_lifecycle_requests();
    std::vector<VoiceMuteRefreshRequest> drain_voice_mute_initial_requests();
    // A crypt fetch failed or timed out; a stale warrior key changes nothing.
    void note_crypt_fetch_failed(uint64_t player_id, const std::string& warrior_key);
    bool register_sealed_tomb_for_island(int32_t q, int32_t r, uint8_t ring, uint8_t tier, const std::string& seed_text,
                                         const std::string& tomb_id, const std::string& design_name,
                                         const std::string& built_in_element);
    void note_tomb_lookup_failed(uint64_t region_id);
    void apply_sealed_tomb_lookup(uint64_t region_id, bool ok, bool found, const std::string& tomb_id,
                                  const std::string& design_name, const std::string& built_in_element);
    // Starts a tomb lookup for an island ruins region a player landed on.
    void request_tomb_lookup(uint64_t region_id, int32_t q, int32_t r, const std::string& seed_text);
    // ---- admin tuning and travel (admin_actions.cpp) ----
    // Performs an admin message the sender may send; `region_out` names the
    // region whose tuning the caller rebroadcasts. True for the actions whose
    // tuning is rebroadcast.
    bool apply_admin(uint64_t player_id, const AdminTuningMsg& msg, uint64_t& region_out);
    // The hub region's tick counter; 0 while that region does not exist.
    uint32_t hub_tick() const;

    // ---- moves between regions and reclaiming (player_transfer.cpp, region_reclaim.cpp) ----
    // Moves the player with its whole state into the target (made on demand):
    // the target admits the player before anything leaves the source, so a
    // refused move (no session, already there, a full target) leaves the
    // player, its session and its belongings where they were and queues no
    // record. True when the player now stands in the target.
    bool transfer_player(uint64_t player_id, uint64_t target_region, ArenaId arena, std::string_view region_key,
                         bool use_spawn, const Vec3& spawn_pos, float spawn_yaw, bool with_ship);
    // Keeps the hub harbour's three unowned ships at their berths and, when the
    // player is entitled (or `skiff`), moors a ship of its own beside the pier.
    void ensure_starter_harbor_ship(uint64_t player_id, bool skiff);
    // To the open ocean aboard the player's ship; true when the player is at sea.
    bool embark_to_ocean(uint64_t player_id);
    // Ashore on charted island 0..5 (sea_travel.cpp); false for any other index or a refused move.
    bool disembark_to_biome_island(uint64_t player_id, int island);
    // Swallowed by the elder whale from the ocean into its belly; the way back is remembered.
    bool enter_elder_whale_maw(uint64_t player_id);
    // Ships and swimmers between the ocean and the coastal regions, and into the
    // whale's open maw (coastal_handoffs.cpp); hub step only.
    void step_seamless_coastal_handoffs();
    // A coastal region ships may sail into, with its centre in ocean space.
    struct CoastalTarget {
        uint64_t region = 0;
        ArenaId arena = ArenaId::BiomeIsland;
        Vec3 centre{};
    };
    // Destroys every region nobody needs any more (no player, not the hub or
    // the ocean, not the active beacon raid, not the return region of a run or
    // of an unfinished extraction) with the hub's bookkeeping of it.
    void reclaim_empty_crypts();
    // ---- raids, the sky beacon and the raid-and-fortress actions (raids_fortress.cpp) ----
    // Each is true when the player now stands in the raid (or, for the ally
    // admission, when anyone was added). A refused entry changes nothing.
    bool disembark_to_raid_sanctum(uint64_t player, uint8_t ring, uint8_t tier, int32_t q, int32_t r,
                                   const std::string& seed_text, RaidBossKind boss, uint8_t max_players, bool sealed,
                                   const std::string& owner_key, uint32_t guild_id, const std::string& chart_id);
    // Admits a known player or a warrior key to the owner's sealed raids; capped and rate-limited.
    bool authorize_raid_ally(uint64_t player, uint64_t ally_player, const std::string& ally_key);
    bool join_sealed_raid(uint64_t player, uint64_t owner_filter, int32_t q, int32_t r);
    // Starts the server-wide sky-beacon raid; its region id.
    uint64_t trigger_sky_beacon_event(uint8_t slot, RaidBossKind boss, int32_t q, int32_t r, float duration_s);
    bool disembark_to_sky_beacon(uint64_t player);
    // Pins a sea chart: a signed ticket of the verified warrior, the message
    // itself only in the local sandbox, else a held chart. False changes nothing.
    bool pin_sea_chart(uint64_t player_id, const PinSeaChartMsg& msg, int64_t now_s);
    // Lands on the island ruins of a chart cell with an island-encounter run (sea_travel.cpp).
    bool disembark_to_island_ruins(uint64_t player, uint8_t ring, uint8_t tier, int32_t q, int32_t r,
                                   const std::string& seed_text);
    bool handle_raid_fortress_action(uint64_t player, const RaidFortressActionMsg& msg, int64_t now_s);
    // A move the session walk of the step decided; carried out after the walk.
    struct PendingMove {
        uint64_t player_id = 0;
        uint64_t target_region = 0;
        ArenaId arena = ArenaId::GraveyardHub;
        std::string region_key;
        bool use_spawn = false;
        Vec3 spawn_pos{};
        float spawn_yaw = 0.0f;
        bool keep_motion = false;
        Vec3 velocity{};
        float pitch = 0.0f;
        // What the move does to the player's run once it has happened (never before,
        // so a refused move leaves the run as it was).
        enum class Run : uint8_t { Keep = 0, End, Replace } run = Run::Keep;
        DungeonSatchel satchel{};   // the run on arrival, for Run::Replace
        // More that happens only once the player has arrived: a ruins run kept
        // as the saved copy while the cave run goes on, or the whale delve's spoils.
        enum class Arrival : uint8_t { None = 0, SaveRuinsRun, WhaleDelve } arrival = Arrival::None;
        bool captain_rescued = false;
        bool arrival_notice = false;  // `notice` goes to the player on arrival
        LootNoticeMsg notice{};
    };
    // The move that ends a run at its return point (region as stored), ending the run on arrival.
    static PendingMove end_run_move(uint64_t player_id, const DungeonSatchel& sat);

    // ---- the backend bridge's requests and answers (bridge_answers.cpp) ----
    // Each drain hands its whole queue over in order. Answers are applied in
    // the order the worker returns them.
    std::vector<hub::VoiceMuteRefreshRequest> drain_voice_mute_refresh_requests();
    void note_voice_mute_enqueue_failed(uint64_t player_id);
    void apply_voice_mute_check(uint64_t player_id, const std::string& warrior_key, bool ok, bool muted);
    std::vector<hub::PersonalIslandHydrateRequest> drain_personal_island_hydrate_requests();
    std::vector<hub::LandmassDungeonUnsealSyncRequest> drain_landmass_dungeon_unseals();
    std::vector<hub::PersonalIslandArrivalReceiptRequest> drain_personal_island_arrival_receipt_requests();
    std::vector<hub::SeaRegistrarVeskRequest> drain_sea_registrar_vesk_requests();
    std::vector<hub::PersonalIslandTrapRequest> drain_personal_island_trap_requests();
    std::vector<hub::FortressLookupRequest> drain_fortress_lookup_requests();
    std::vector<hub::FortressRepairRequest> drain_fortress_repair_requests();
    std::vector<hub::MercHireRequest> drain_merc_hire_requests();
    std::vector<hub::TradeSettleSyncRequest> drain_trade_settle_requests();
    std::vector<hub::SiegePlunderRequest> drain_siege_plunder_requests();
    std::vector<hub::PersonalIslandTrapTriggerSyncRequest> drain_personal_island_trap_triggers();
    std::vector<hub::PersonalIslandStateSyncRequest> drain_personal_island_state_saves();
    // The island's saved record as the backend keeps it; false for a region
    // that is no personal island or whose backend identity is not known.
    bool collect_personal_island_save(const ArenaSim& region, PersonalIslandStateSave& out) const;
    // Queues a save of the island when it changed since the last one (or
    // always, when it carries a purse deduction).
    void save_personal_island(uint64_t region_id, const ArenaSim& region, const std::string& payer_key,
                              uint32_t purse_spent);
    std::vector<hub::OutlawSyncRequest> drain_outlaw_sync_requests();
    std::vector<hub::CrossInstanceChatOut> drain_cross_instance_chats();
    std::vector<hub::ModerationReportRequest> drain_moderation_reports();
    void apply_vesk_personal_island_hydrate(uint64_t player_id, uint64_t owner_player_id, const std::string& owner_key,
                                            const std::string& island_id, const std::string& name, bool ok,
                                            bool found, uint32_t vault_gold, uint16_t trophies, bool bunker_sealed,
                                            std::vector<IslandBuildingNet> buildings,
                                            std::vector<std::pair<uint8_t, std::string>> worker_roles,
                                            std::vector<TrapNet> traps, std::vector<std::string> trap_ids,
                                            const std::string& landmass_id, uint64_t dungeon_seed,
                                            uint16_t starter_mine_iron, bool starter_mine_known,
                                            uint8_t cleared_stratum, bool stores_known = false,
                                            uint32_t timber = 0, uint32_t cut_stone = 0, uint32_t iron = 0);
    void apply_vesk_arrival_receipt(uint64_t player_id, const std::string& island_id, const std::string& token,
                                    bool ok);
    void apply_vesk_sea_registrar_result(uint64_t player_id, const SeaRegistrarStateMsg& state,
                                         std::vector<DeededLandmassEntry> deeds, bool has_wallet);
    // The backend's answer to a trap request: an approved placement or re-arm is applied now.
    bool apply_vesk_trap_action(uint64_t region_id, uint64_t player_id, bool ok, bool rearm, uint8_t trap_kind,
                                const Vec3& pos, float yaw, uint16_t trap_slot, const std::string& trap_id);
    // One outlaw settlement: the outlaw's wallet and brand, the hunter's
    // wallet or honeypot vaults. now_ms is unix milliseconds; 0 reads the wall clock.
    void apply_vesk_outlaw_settle(const OutlawSettleResult& r, uint64_t now_ms = 0);
    void apply_vesk_fortress_lookup(const FortressLookupResult& r);
    // The gate repair's answer for the fortress region: the region may ask again, and the gate mends when ok.
    void apply_vesk_fortress_repair(uint64_t region_id, bool ok);
    // Into a guild fortress from the sea, within the siege caps (raids_fortress.cpp).
    bool disembark_to_guild_fortress(uint64_t player, uint32_t guild_hash, const std::string& guild_id, int32_t q,
                                     int32_t r, int64_t now_s, bool war_declared, uint16_t gate_hp,
                                     uint16_t max_gate_hp, bool already_plundered, const std::string& war_declared_by,
                                     int64_t war_window_start, int64_t war_window_end);
    void apply_vesk_merc_hire(const MercHireResult& r);
    void apply_vesk_trade_settle(uint32_t trade_id, uint32_t revision, bool ok, const std::string& error);
    void ingest_cross_instance_chat(uint8_t channel, const std::string& sender_warrior_id,
                                    const std::string& sender_name, const std::string& target_name,
                                    const std::string& crew_code, const std::string& guild_id,
                                    const std::string& text);
    // Registrar window states for one player each (sent by the program).
    struct PlayerSeaRegistrarState {
        uint64_t player_id = 0;
        SeaRegistrarStateMsg state{};
    };
    std::vector<PlayerSeaRegistrarState> drain_sea_registrar_states();
    struct PlayerArrivalReceipt {
        uint64_t player_id = 0;
        PersonalIslandArrivalReceiptMsg receipt{};
    };
    std::vector<PlayerArrivalReceipt> drain_arrival_receipts();

    // ---- deeded landmasses and the Sea Registrar (sea_registrar.cpp) ----
    using SandboxArchivedDeedRecord = hub::SandboxArchivedDeedRecord;
    // The region id of the registered landmass, or 0 when its parcel may hold no deed.
    uint64_t register_deeded_landmass(const DeededLandmassEntry& e);
    bool unregister_deeded_landmass(int32_t q, int32_t r);
    void seed_sandbox_archived_deed(uint64_t player_id, const SeaRegistrarArchivedDeedNet& deed, uint64_t seed,
                                    uint16_t mine_iron, uint8_t cleared_stratum);
    // A desk request: passed to the backend, or decided here in local mode.
    bool handle_sea_registrar_action(uint64_t player_id, const SeaRegistrarActionMsg& msg);
    // The player's rattle emote and shanty action, passed to the region the
    // player is in; false when that region is gone or it refuses.
    bool trigger_rattle_emote(uint64_t player_id, RattleEmoteKind kind);
    // A player's emote bark in the player's region (false: refused).
    bool trigger_emote_bark(uint64_t player_id, const std::string& text);
    bool handle_shanty_action(uint64_t player_id, const ShantyActionMsg& msg);

    // ---- personal islands: visits, hydration, island actions (personal_islands.cpp) ----
    // True when the player stands on the owner's island now; false when refused or waiting for its hydration.
    bool disembark_to_personal_island(uint64_t player_id, uint64_t owner_player_id);
    bool handle_personal_island_action(uint64_t player_id, const PersonalIslandActionMsg& msg);
    bool handle_island_rts_command(uint64_t player_id, const IslandRtsCommandMsg& msg);

    // ---- equipment actions (equip_actions.cpp) ----
    // Guards and applies one equipment action; true when it was applied.
    bool apply_equip_action(uint64_t player_id, const EquipActionMsg& msg);
    static bool is_slot_locked(const PlayerSession& s, uint8_t store, uint16_t slot);
    static void set_slot_locked(PlayerSession& s, uint8_t store, uint16_t slot, bool locked);
    // Removes a vault entry; the locks of the entries behind it move down with them.
    void remove_vault_entry(PlayerSession& s, size_t index);

    // ---- mercenaries (mercenaries.cpp) ----
    void set_max_mercs_per_human(int32_t limit);
    // Hire (companion at once, contract through the backend) or dismiss one or all.
    bool handle_hire_mercenary(uint64_t player_id, const HireMercenaryMsg& msg);

    // ---- quest actions at NPCs and the quest sync (quest_actions.cpp) ----
    // `now_s` 0 or less takes the hub clock. True when the action took effect.
    bool handle_quest_action(uint64_t player_id, const QuestActionMsg& msg, int64_t now_s);
    bool turn_in_quest(uint64_t player_id, PlayerSession& s, ArenaSim& region, const QuestActionMsg& msg, uint64_t now);
    bool grant_quest_turnin_rewards(uint64_t player_id, PlayerSession& s, const QuestDef& quest, uint8_t choice,
                                    ArenaSim* region);

    // ---- corpse loot, party loot rolls and the loot view (corpse_loot.cpp, loot_rolls.cpp) ----
    void spawn_corpse_loot_container(uint64_t region_id, ArenaSim& region, const CombatantState& slain,
                                     const Vec3& position, uint64_t killer_id);
    static bool is_player_eligible_for_corpse(const CorpseLootContainer& c, uint64_t player_id);
    static bool is_slot_visible_and_unclaimed_for(const CorpseLootSlot& slot, uint64_t player_id);
    static bool corpse_has_loot_for(const CorpseLootContainer& c, uint64_t player_id);
    bool claim_corpse_gold(CorpseLootContainer& c, uint64_t player_id, ArenaSim* region);
    bool claim_corpse_slot(CorpseLootContainer& c, size_t index, uint64_t player_id, PlayerSession& s,
                           ArenaSim* region, int64_t now_s);
    bool take_all_from_corpse(CorpseLootContainer& c, uint64_t player_id, PlayerSession& s, ArenaSim* region,
                              int64_t now_s);
    bool player_already_owns_item(uint64_t player_id, const PlayerSession& s, const ArenaSim* region,
                                  const InventoryItem& item) const;
    bool any_roll_participant_pending_trade(const PartyLootRoll& roll) const;
    void resolve_loot_roll(PartyLootRoll& roll, int64_t now_s);
    // The roll's gear back in its corpse for anyone eligible; false when the corpse is gone.
    bool return_roll_to_corpse(const PartyLootRoll& roll);
    // Hands a reward over at once (intake, else vault) or queues it for later; true when handed over.
    bool try_deliver_or_queue_loot_reward(uint64_t player_id, const std::string& warrior_key,
                                          const InventoryItem& item);
    bool handle_loot_action(uint64_t player_id, const LootActionMsg& msg, int64_t now_s);
    void enqueue_loot_roll_sync_for_player(uint64_t player_id);
    void enqueue_loot_roll_sync_for_players(const std::vector<uint64_t>& players);
    using PlayerLootRollSync = hub::PlayerLootRollSync;
    std::vector<PlayerLootRollSync> drain_loot_roll_syncs();

    // ---- trades and their settlement (trades.cpp, trade_commit.cpp) ----
    bool handle_trade_action(uint64_t player_id, const TradeActionMsg& msg);
    // Offers, gold, showcase, locks and confirms on the player's open trade.
    bool act_on_open_trade(uint64_t player_id, PlayerSession& s, TradeSession& t, const TradeActionMsg& msg);
    bool can_players_trade_range(uint64_t a, uint64_t b, float metres) const;
    void step_active_trades();
    // Closes a trade (the caller removes it): both sides get a view with the reason.
    void cancel_trade_session(TradeSession& t, const std::string& reason);
    // Cancels and removes every trade of the player that is not settling.
    void cancel_trade_for_player(uint64_t player_id, const std::string& reason);
    PlayerSession* resolve_session_for_trade_party(uint64_t player_id, const std::string& warrior_key);
    void enqueue_trade_sync_for_player(uint64_t player_id, const TradeSession* t, const std::string& text);
    using PlayerTradeSync = hub::PlayerTradeSync;
    std::vector<PlayerTradeSync> drain_trade_syncs();
    bool execute_trade_commit(TradeSession& t);
    // A settling trade's party left: what it receives goes through the offline queues.
    void note_trade_party_offline(uint64_t player_id);
    TradeSession* find_trade(uint32_t trade_id);

    // ---- chat, voice and reports (chat_channels.cpp, voice_relay.cpp, player_reports.cpp) ----
    bool handle_chat_send(uint64_t player_id, const ChatSendMsg& msg);
    struct VoiceRelayPacket {
        uint64_t listener_id = 0;
        VoiceFrameMsg frame{};
    };
    std::vector<VoiceRelayPacket> route_voice_frame(uint64_t speaker, const VoiceFrameMsg& frame, uint64_t now_ms);
    bool handle_player_report(uint64_t reporter, const PlayerReportMsg& msg);

    // ---- crews (crews.cpp) ----
    // Create, join by code or leave; true with the reply code in `reply`.
    bool handle_crew_action(uint64_t player_id, const CrewActionMsg& msg, std::string& reply);
    // The backend's answer to a crew code lookup; true when the player joined.
    bool apply_resolved_crew_invite(uint64_t player_id, const std::string& code, bool answered, bool active,
                                    const std::string& leader_warrior_id, uint8_t max_members);
    // Takes the player out of its crew; a leaving leader disbands it. False without a crew.
    bool leave_crew(uint64_t player_id);
    uint32_t player_crew_id(uint64_t player_id) const;
    std::string player_crew_code(uint64_t player_id) const;
    std::vector<hub::CrewResolveRequest> drain_crew_resolve_requests();

    // prefix ":" subject ":" instance id ":" a hub-wide counter.
    std::string next_sync_key(std::string_view prefix, std::string_view subject);
    // Whether a trade settlement waits for the backend with this warrior as a party.
    bool warrior_has_pending_trade_settle(const std::string& warrior_key) const;
    bool player_has_pending_trade_settle(uint64_t player_id) const;
    // ---- build, vault and quest sync (build_sync.cpp) ----
    // The next loadout sequence: the clock in microseconds, or one past the last when the clock went back.
    uint64_t next_loadout_seq();
    // No counters, no bloodied mark, no bling, chart, cursed drop or relic tomb.
    static bool is_pure_build_sync_event(const VeskSyncEvent& e);
    // Appends the event, or merges a pure one into the newest queued pure event of its warrior.
    void enqueue_coalesced_build_sync(VeskSyncEvent e);
    // Sends now when the session's one-second cool-down is over, else holds (merged) until it is.
    void queue_session_build_sync(PlayerSession& s, VeskSyncEvent e);
    // Sends the held event, if any, and restarts the cool-down.
    void flush_session_build_sync(PlayerSession& s);
    // The "equip" or "loadout" event of a backed session: its stores once loaded, its quest
    // state, and with `include_build` the build `state` wears.
    void emit_vault_and_armory_sync(PlayerSession& s, const CombatantState* state, bool include_build,
                                    bool loadout_kind);
    // The sync of a build changed in the personal crypt: the stores with the build `state` wears.
    void emit_personal_crypt_build_sync(PlayerSession& s, const CombatantState* state, bool loadout_kind);
    // Syncs a loadout changed in the personal crypt (each accepted input).
    void track_personal_crypt_build(PlayerSession& s, const ArenaSim& region);
    // What a leaving player's session still holds: its held build sync and its siege plunder.
    void flush_departing_build_sync(PlayerSession& s, bool settling);
    void sink_departing_plunder(PlayerSession& s);
    // The vault may change: no settlement rewrites it and the backend's copy has arrived.
    bool can_mutate_player_vault(const PlayerSession& s) const;
    // Banks the intake into the vault; true when every intake item was banked.
    bool flush_intake_into_session_vault(uint64_t player_id, PlayerSession& s, ArenaSim& region, bool announce);
    std::string serialize_session_quest_state_json(const PlayerSession& s) const;
    void emit_quest_state_vesk_sync(PlayerSession& s);
    // Replaces the session's goals with a stored quest-state document; false changes nothing.
    bool apply_hydrated_quest_state_json(PlayerSession& s, std::string_view text);
    // Queues the player's quest state; with `include_npc` the offers and
    // turn-ins of the quest NPC it last spoke to.
    void enqueue_quest_sync_for_player(uint64_t player_id, bool include_npc);
    // A system-channel chat line for one player.
    void queue_system_line(uint64_t player_id, std::string text);

    // ---- sync ledger (sync_ledger.cpp) ----
    // Deferred events first when asked (merged, then unmerged), then this tick's events.
    std::vector<VeskSyncEvent> drain_sync_events(bool include_deferred);
    // Keeps an event the worker could not take now, merged per warrior and market where it may be.
    void defer_sync_event(VeskSyncEvent e);
    uint64_t deferred_sync_count() const;
    void bind_sync_ticket(const std::string& key, uint64_t ticket);
    void reject_failed_tickets(const std::vector<uint64_t>& tickets);
    void reject_failed_key(const std::string& key);
    void confirm_persisted_tickets(const std::vector<uint64_t>& tickets);
    void advance_persisted_sync(uint64_t watermark);

    // ---- the backend's player state (player_state.cpp) ----
    // Applies a successful player-state read; true when the build was applied or set aside.
    bool apply_authoritative_vesk_build(const CryptBuildFetchResult& a);
    // Hands the session the items queued for it and for its warrior while it was away.
    void deliver_pending_warrior_intake(PlayerSession& s);
    // Queues an item for a warrior who is not here; false (and reported) when its queue is full.
    bool queue_offline_delivery(const std::string& warrior_key, const InventoryItem& item);
    void set_player_guild_context(uint64_t player_id, const std::string& guild_key, uint32_t guild_id,
                                  const std::string& guild_name, uint8_t rank);
    // The guild key alone, with or without the command right (rank 1 officer, else 2).
    void set_player_guild_role(uint64_t player_id, const std::string& guild_key, bool command);
    // Brands (brand not 0) or clears the player; a new brand's expiry is
    // expiry_ms from now (0: thirty minutes), unless keep_expiry finds one set.
    void set_player_outlaw(uint64_t player_id, uint8_t brand, uint32_t bounty_gold, uint64_t expiry_ms,
                           bool keep_expiry);
    // The session's values; 0 for an unknown player (the setter then does nothing).
    uint8_t player_outlaw_brand(uint64_t player_id) const;
    uint32_t player_outlaw_bounty_gold(uint64_t player_id) const;
    uint32_t player_wallet_gold(uint64_t player_id) const;
    void set_player_wallet_gold(uint64_t player_id, uint32_t gold);
    goals::GoalTracker* find_player_goal_tracker(uint64_t player_id);
    // Voice and chat sanction of a player (membership of sanctioned_players).
    bool is_player_voice_muted(uint64_t player_id) const;
    void set_player_voice_muted(uint64_t player_id, bool muted);

    // ---- ship cargo cash-in at docks (ship_cargo_cash_in.cpp) ----
    // Sells the player's cargo at dock 0 (the home pier) to 6, hands siege
    // plunder over at the home pier; true when something was sold or handed over.
    bool cash_in_ship_cargo_at_dock(uint64_t player_id, int dock);

    // ---- custody stores and deliveries (custody_stores.cpp) ----
    // With no session each returns none, 0 or false and changes nothing; a
    // refusal leaves every store as it was. A custody kind byte selects the
    // store kind modulo 5; the limits come from the byte as given.
    std::vector<InventoryItem>* find_player_vault(uint64_t player_id);
    // Appends while the vault holds fewer than 64 items and may change; queues its sync.
    bool push_player_vault_item(uint64_t player_id, const InventoryItem& item);
    std::vector<BoundOssuaryEntry>* find_player_bound_ossuary(uint64_t player_id);
    // The new entry count; 0 for an empty item.
    size_t push_player_bound_ossuary_item(uint64_t player_id, const InventoryItem& item, uint8_t mythic,
                                          uint64_t value);
    std::vector<InventoryItem>* find_player_unbound_custody(uint64_t player_id, uint8_t kind);
    float player_unbound_custody_weight_kg(uint64_t player_id, uint8_t kind) const;
    // Kind 1 loads one cargo crate onto the player's ship for each item it takes.
    bool push_player_unbound_custody_item(uint64_t player_id, uint8_t kind, const InventoryItem& item);
    bool transfer_player_unbound_custody(uint64_t player_id, uint8_t from, uint16_t index, uint8_t to);
    // Gear only, one piece; bound for good.
    bool bind_player_unbound_item_to_ossuary(uint64_t player_id, uint8_t kind, uint16_t index, bool mythic);
    // A bound mythic back into the unbound backpack, spending one of `counter`.
    bool cleanse_player_bound_mythic(uint64_t player_id, size_t entry, uint32_t& counter);
    // Each owed item into the intake, else (on safe ground) the vault; what fits
    // nowhere stays in the list, in order. Nothing moves while a settlement of
    // the player's is pending.
    void deliver_inventory_queue_for_session(PlayerSession& s, std::vector<InventoryItem>& items);

    // ---- owed items kept across a restart (owed_items.cpp) ----
    // Everything owed to backed warriors (their sessions' delivery queues and the
    // offline deliveries) as text, one item a line, warriors in key order.
    std::string export_owed_items() const;
    // Queues the items of an exported text for their warriors as offline
    // deliveries (within the caps); a malformed line is skipped. The count queued.
    size_t restore_owed_items(std::string_view text);
    // Moves whenever an owed item is added or handed over: the items held in
    // the delivery queues and offline lists, and the count delivered so far.
    // Allocates nothing, so the program may compare it every tick.
    struct OwedItemsMark {
        size_t held = 0;
        uint64_t delivered = 0;
        uint64_t intake = 0;  // moves when a backed player's intake changes
        bool operator==(const OwedItemsMark&) const = default;
    };
    OwedItemsMark owed_items_mark() const;
    // The intake of a backed session's combatant in its region, else null.
    const std::array<InventoryItem, 10>* backed_session_intake(const PlayerSession& s) const;
    uint64_t owed_items_delivered = 0;

    // Appends to the session's vault while it has room and may change, and queues
    // the vault's sync; otherwise the item takes the intake overflow path (a free
    // intake place, else the delivery queue). False when it did not reach the vault.
    bool append_to_session_vault(PlayerSession& s, ArenaSim* region, const InventoryItem& item);

    // A dungeon extraction waiting for its sync event to be journaled by the worker.
    struct PendingExtraction {
        uint64_t player_id = 0;
        std::string extraction_key;
        uint64_t extraction_ticket = 0;   // 0 until bound
        uint16_t wait_ticks = 0;          // ledger passes seen
        bool moved_out = false;           // the player was already sent back
        LootNoticeMsg success_notice{};
        uint64_t return_region_id = 0;
        uint8_t return_arena = 0;         // ArenaId
        std::string return_label;
        bool return_flag = false;
        Vec3 return_position{};
        float return_yaw = 0.0f;
        std::string employer_warrior_key;
        std::vector<std::string> merc_contract_ids;
    };
    // A loot notice for one player.
    struct PlayerLootNotice {
        uint64_t player_id = 0;
        LootNoticeMsg notice{};
    };
    std::vector<PlayerLootNotice> drain_loot_notices();

    // ---- members, in declared order ----
    std::unordered_map<std::string, std::vector<InventoryItem>> offline_warrior_intake;
    uint16_t slow_tick_counter = 0;
    std::string ticket_secret;
    int64_t ticket_max_lifetime_s = 24 * 3600;  // longest exp - iat a ticket may claim
    std::string server_instance_id;        // 16 lower-case hex digits, new per hub
    bool local_sandbox = false;
    bool quest_goals_enabled = false;
    bool vesk_sync_enabled = false;
    bool vesk_settlement_enabled = false;
    uint32_t next_dungeon_region_id = 100000;
    uint64_t dungeon_seed_counter = 0;
    uint64_t sync_key_counter = 0;
    uint64_t loadout_seq = 0;
    std::unordered_map<uint64_t, std::unique_ptr<ArenaSim>> regions;
    std::unordered_map<uint64_t, std::string> personal_crypt_owners;
    RegionKeyBook place_keys;              // owning key of every place id handed out
    std::unordered_map<uint64_t, GuildFortressState> guild_fortresses;
    std::unordered_map<uint64_t, uint64_t> siege_window_marks;
    std::unordered_set<uint64_t> pending_fortress_repairs;
    std::unordered_set<std::string> used_chart_ids;
    SiegeSettings siege_settings{};
    SkyBeaconState sky_beacon{};
    std::unordered_map<uint64_t, PlayerSession> sessions;
    uint32_t next_loot_container_id = 1;
    uint32_t next_loot_roll_id = 1;
    uint32_t next_trade_id = 1;
    uint32_t max_mercs_per_human = 3;
    double hub_clock = 0.0;                // seconds
    uint32_t outlaw_roster_counter = 0;
    double peak_physics_step_ms = 0.0;
    double tick_physics_us = 0.0;
    // The slowest physics step of the last tick that took longer than
    // kSlowPhysicsStepMs, with what it worked on; region 0 when none did.
    struct SlowPhysicsStep {
        uint64_t region_id = 0;
        double ms = 0.0;
        phys::WorldStepFigures figures{};
    };
    static constexpr double kSlowPhysicsStepMs = 100.0;
    SlowPhysicsStep slow_physics_step{};
    uint64_t accepted_inputs = 0;
    uint64_t starved_session_ticks = 0;
    uint64_t stale_inputs = 0;
    uint32_t next_crew_id = 1;
    std::unordered_map<uint64_t, Vec3> coastal_ship_positions;
    std::unordered_map<uint64_t, Vec3> coastal_swimmer_positions;
    std::unordered_map<uint64_t, Vec3> coastal_ocean_centers;
    std::vector<DeededLandmassEntry> deeded_landmasses;
    std::unordered_map<uint64_t, std::vector<SandboxArchivedDeedRecord>> sandbox_archived_deeds;
    std::unordered_map<uint64_t, uint64_t> island_dungeons;  // (island region << 8) | depth -> region
    std::unordered_map<uint8_t, uint64_t> depth_regions;     // megadungeon depth -> shared region
    std::unordered_map<uint64_t, uint64_t> descent_regions;  // region -> region of the next depth
    bool world_chat_enabled = true;
    // The merchants call out once every this many seconds of hub time.
    static constexpr double kMerchantBarkInterval_s = 22.0;
    double bark_timer = 0.0;
    uint32_t bark_counter = 0;
    std::unordered_map<uint64_t, Vec3> whale_maw_returns;
    std::unordered_map<uint64_t, uint64_t> whale_maw_ships;
    bool crypt_lift_active = false;
    uint64_t crypt_lift_caller = 0;
    float crypt_lift_timer = 0.0f;
    std::unordered_set<uint64_t> crypt_lift_riders;
    std::unordered_map<uint64_t, float> return_lifts;
    // Output queues of the tick (drained by the server program).
    std::vector<RegionEvent> events;
    std::vector<RegionTransfer> transfers;
    std::vector<PlayerPrivateEvent> private_events;
    std::vector<PlayerChatRelay> chat_relays;
    // The wildlife calls heard near a creature event (kinds 41, 42) and the merchants' call-outs (hub_barks.cpp).
    void relay_spirit_barks(uint64_t region_id, const ArenaSim& region, const CombatEventMsg& e);
    void relay_merchant_barks();
    std::vector<PlayerQuestSync> quest_syncs;
    std::vector<VeskSyncEvent> sync_events;
    std::vector<PlayerLootNotice> loot_notices;
    std::vector<PlayerSeaRegistrarState> sea_registrar_states;
    std::vector<PlayerArrivalReceipt> arrival_receipts;
    // Island owners whose hydration is asked of the backend, and who waits to go ashore on each.
    std::unordered_set<uint64_t> island_hydrations_in_flight;
    // The last queued save of each island region, by region id.
    std::unordered_map<uint64_t, PersonalIslandStateSave> island_last_saves;
    std::unordered_map<uint64_t, std::vector<uint64_t>> island_waiting_visitors;
    // The sync ledger: deferred events (merged under subject 0x1F market, or kept
    // whole), the extractions that wait for the worker, and what the caps refused.
    std::map<std::string, VeskSyncEvent> deferred_sync_merged;
    std::vector<VeskSyncEvent> deferred_sync_unmerged;
    std::vector<PendingExtraction> pending_extractions;
    uint64_t refused_deferred_syncs = 0;
    uint64_t refused_offline_deliveries = 0;
    // Backend queues and lookup state.
    std::vector<CryptFetchRequest> crypt_fetch_requests;
    std::vector<TombLookupRequest> tomb_lookup_requests;
    std::vector<PlunderDeliverRequest> plunder_deliver_requests;
    std::vector<PlunderSinkRequest> plunder_sink_requests;
    std::vector<MercLifecycleRequest> merc_lifecycle_requests;
    // Voice and chat sanctions: who is muted, when each backed player was last
    // checked (hub clock; a player without an entry counts as -1000 s), the
    // retry back-off, and the first checks waiting for the worker.
    std::unordered_set<uint64_t> sanctioned_players;
    std::unordered_map<uint64_t, double> voice_check_at_s;
    std::unordered_map<uint64_t, double> voice_check_backoff_s;
    std::vector<VoiceMuteRefreshRequest> voice_mute_initial;
    // The remaining backend request queues (bridge_queues.h).
    hub::BridgeQueues bridge_queues;
    // The backend's item catalogue by item definition id (bridge_queues.cpp).
    using RegisteredItemDef = hub::RegisteredItemDef;
    std::unordered_map<uint16_t, RegisteredItemDef> item_catalog;
    void set_registered_item_catalog(std::vector<RegisteredItemDef> defs);
    const RegisteredItemDef* find_registered_item_def(uint16_t id) const;
    // ---- the pod mesh (mesh_binding.cpp, mesh_ledger.cpp, mesh_inbound.cpp, mesh_outbound.cpp) ----
    // Binds the hub to its pod, quadtree and halo bus; the region under
    // `region_id` becomes the mesh region. Once, at start-up.
    void configure_spatial_mesh(uint16_t pod_id, ElasticQuadtreeMesh* mesh, MeshHaloBus* bus, uint64_t region_id);
    // Takes the control file once and applies its lines; how many succeeded.
    size_t process_mesh_control_file(const std::string& path);
    bool apply_mesh_control_command(const std::string& line);
    std::vector<MeshPlayerTransferNotice> drain_mesh_player_transfers();
    static uint64_t pack_mesh_transfer_key(uint16_t pod, uint64_t id);
    static void remember_bounded_transfer_key(BoundedTransferKeySet& set, uint64_t key);
    void complete_outgoing_commit(uint64_t transfer_id, uint32_t epoch, ArenaSim& region);
    void finalize_staged_rollback(uint64_t transfer_id, ArenaSim& region, bool send_revoke);
    // Gives up every transfer with a peer that is gone for good; the staged transfers restored.
    int64_t fence_terminated_peer(uint16_t pod);
    uint32_t player_authority_epoch(uint64_t player_id) const;
    uint32_t aborting_commit_count() const;
    std::vector<uint16_t> stuck_aborting_target_pods(uint32_t min_ticks) const;
    void update_reserved_transfer_slots(ArenaSim& region);
    void step_spatial_mesh_inbound();
    void step_spatial_mesh_outbound();
    // The pod mesh: this pod's id (0 unbound), the mesh region, the quadtree
    // and the bus (owned by the server program), and the transfer ledger.
    uint16_t mesh_pod_id = 0;
    uint64_t mesh_region_id = 0;
    ElasticQuadtreeMesh* mesh_quadtree = nullptr;
    MeshHaloBus* mesh_bus = nullptr;
    uint32_t mesh_split_total = 0;
    uint32_t mesh_merge_total = 0;
    std::unordered_map<uint64_t, StagedOutgoingTransfer> staged_transfers;      // by transfer id
    std::unordered_map<uint64_t, PreparedIncomingTransfer> prepared_transfers;  // by transfer key
    std::unordered_map<uint64_t, ProxiedPlayerRoute> proxied_routes;            // by player id
    std::unordered_map<uint64_t, uint32_t> transfer_cooldown_until;             // entity id -> tick
    BoundedTransferKeySet committed_transfer_keys;
    BoundedTransferKeySet closed_transfer_keys;
    BoundedTransferKeySet disconnected_transfer_keys;
    std::unordered_map<uint16_t, PeerCellLoadCache> peer_cell_loads;
    std::vector<MeshPlayerTransferNotice> mesh_player_transfers;
    std::unordered_map<uint64_t, TombLookupState> tomb_lookups;
    // Economy and social state the step and the snapshot read.
    std::vector<PlayerLootRollSync> loot_roll_syncs;
    std::vector<PlayerTradeSync> trade_syncs;
    std::unordered_map<uint64_t, hub::ChatRateState> chat_rate;
    std::unordered_map<uint64_t, hub::VoiceRateState> voice_rate;
    std::unordered_map<uint64_t, double> last_report_s;   // hub clock of each player's last accepted report
    std::vector<CorpseLootContainer> loot_containers;
    std::vector<PartyLootRoll> loot_rolls;
    std::vector<TradeSession> trade_sessions;
    std::unordered_map<uint32_t, CrewGroup> crews;
    std::unordered_map<uint64_t, uint32_t> player_crews;     // player id -> crew id
    std::unordered_map<std::string, uint32_t> crew_codes;    // code -> crew id
    std::unordered_map<uint64_t, hub::CrewJoinRateState> crew_join_rates;
    std::unordered_map<uint64_t, std::string> crew_resolved_codes;  // codes the backend just confirmed
    std::unordered_set<uint64_t> crew_lookups_pending;
    std::vector<OutlawPingNet> outlaw_roster;                // at most kOutlawRosterMax
    static constexpr size_t kOutlawRosterMax = 24;
    double voice_refresh_clock = 0.0;                        // seconds; the voice drain resets it at 0.5
    uint32_t step_calls = 0;
    // Per-player snapshot scratch, reused across players and ticks: one for
    // the one-by-one build, one per worker-pool lane for the parallel one.
    SnapshotWorkspace snapshot_scratch;
    std::vector<SnapshotWorkspace> snapshot_lanes_;
    uint64_t snapshot_batch_ = 0;    // batches of build_and_encode_snapshots so far
    // Instance bookkeeping of raids and island encounters, by region id.
    std::unordered_map<uint64_t, IslandEncounterState> island_encounters;
    std::unordered_map<uint64_t, RaidSanctumState> raid_sanctums;

private:
    // Crews (crews.cpp): the crew id the player's combatant carries in its region.
    void set_crew_id_in_region(uint64_t player_id, uint32_t crew_id);
    bool join_crew_by_code(uint64_t player_id, PlayerSession& s, const CrewActionMsg& msg, std::string& reply);

    // Phases of the step (hub_step.cpp, region_loop.cpp).
    void trace_step(uint16_t code) {
        if (step_trace_for_test != nullptr) step_trace_for_test->push_back(code);
    }
    void step_session_upkeep();
    void step_tomb_timers();
    void step_corpse_expiry();
    void step_loot_rolls();
    void step_intake_sweep();
    void step_sky_beacon();
    void step_input_watch();
    void step_region_loop(long long now);
    void drain_quest_interactions(uint64_t region_id, ArenaSim& region, long long now);
    void drain_equips_and_class_shifts(uint64_t region_id, ArenaSim& region);
    void drain_chest_binds(uint64_t region_id, ArenaSim& region);
    void forward_region_events(uint64_t region_id, ArenaSim& region);
    void reward_kill(uint64_t region_id, ArenaSim& region, const CombatEventMsg& e);
    // The later drains of the region loop (region_drains.cpp).
    struct OutlawSettlement {
        uint64_t outlaw = 0;
        uint64_t collector = 0;
        uint32_t extra = 0;             // gold beyond the outlaw's wallet (gear destroyed, skull worth)
        bool to_island = false;         // the share goes to the island owner's vault
        uint64_t island_owner = 0;
        std::string island_owner_key;
        bool mark_bloodied = false;
    };
    void drain_first_rise(uint64_t region_id, const ArenaSim& region);
    void drain_harvests_and_notices(uint64_t region_id, ArenaSim& region);
    // True when a crime or a settlement asks for the wanted roster to be rebuilt.
    bool drain_island_law(uint64_t region_id, ArenaSim& region);
    bool settle_outlaw(const OutlawSettlement& o);
    void drain_mine_breaches(uint64_t region_id, ArenaSim& region);
    void step_siege_window(uint64_t region_id, ArenaSim& region, long long now);
    void drain_fortress_plunders(uint64_t region_id, ArenaSim& region, long long now);
    // The owner warrior key of an island region, or empty.
    const std::string& region_owner_key(uint64_t region_id, const ArenaSim& region) const;
    std::vector<uint64_t> outlaw_ids_;
    void step_hearth_recalls();
    void rebuild_outlaw_roster();
    // The snapshot overlay on a region-built snapshot (player_snapshot.cpp);
    // the plan carries the session writes, made before.
    // shared_records: the combatants stay in ws.region's chosen list (see
    // ArenaSim::build_viewer_snapshot), where the session's quest markers go.
    void overlay_snapshot(const SnapshotPlan& plan, uint64_t region_id, const ArenaSim& region,
                          SnapshotWorkspace& ws, bool shared_records) const;
    void overlay_session(const SnapshotPlan& plan, const PlayerSession& s, const ArenaSim& region,
                         SnapshotWorkspace& ws, bool shared_records) const;
    void overlay_crew(uint64_t player_id, uint64_t region_id, WorldSnapshotMsg& out) const;
    void overlay_corpses(uint64_t player_id, uint64_t cap, uint64_t region_id, const ArenaSim& region,
                         SnapshotWorkspace& ws) const;
    // The stored snapshot of a proxied player without a session here, once one has arrived.
    const WorldSnapshotMsg* proxied_snapshot(uint64_t player_id) const;
    void forward_proxied_input(uint64_t player_id, const ClientInputMsg& input);
    // Steps of the mesh inbound and outbound steps (mesh_inbound.cpp, mesh_outbound.cpp).
    void mesh_inbound_transfers(ArenaSim& region, uint32_t now);
    void mesh_inbound_offers_and_commits(ArenaSim& region, uint32_t now);
    void mesh_inbound_proxied(ArenaSim& region, uint32_t now);
    void mesh_take_committed_player(const AuthorityTransferMsg& offer, uint64_t new_id, ArenaSim& region,
                                    bool has_pending_input, const ClientInputMsg& pending_input);
    // A player's session packed into its warrior's offer, and unpacked on the
    // pod that takes the warrior in (mesh_session_carry.cpp).
    void mesh_carry_session_out(const PlayerSession& s, MeshSessionCarry& c) const;
    void mesh_take_carried_session(PlayerSession& s, const MeshSessionCarry& c, ArenaSim& region);
    void mesh_start_abort(StagedOutgoingTransfer& t, ArenaSim& region, uint32_t now);
    void mesh_send_revoke(const StagedOutgoingTransfer& t, uint32_t now);
    void mesh_outbound_loads(ArenaSim& region, uint32_t now);
    void mesh_outbound_offers(ArenaSim& region, uint32_t now);
    void mesh_outbound_proxied(ArenaSim& region, uint32_t now);
    void apply_ship_cargo_action(PlayerSession& s, ArenaSim& region, const ClientInputMsg& input);
    // One crate onto (crates > 0) or off the player's ship for the hold store.
    void move_hold_crate(const PlayerSession& s, int crates);
    // Scratch of one call of step() and of the snapshot overlay, kept warm.
    std::vector<uint64_t> hearth_recalls_;
    // The step's session walk (session_walk.cpp) and the tail of the tick
    // (tick_tail.cpp); the move list and the cleared lists live for one call.
    void step_docks_and_session_walk(long long now);
    void walk_session(uint64_t player_id, PlayerSession& s, long long now);
    bool walk_hub_checks(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st,
                         bool interact);
    bool walk_crypt_cell_checks(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st,
                                bool interact);
    void walk_element_dungeon(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    void dungeon_death(uint64_t player_id, PlayerSession& s, ArenaSim& region);
    void dungeon_guardians_slain(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    bool dungeon_throat_exit(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    bool dungeon_exit_portal(uint64_t player_id, PlayerSession& s, ArenaSim& region);
    bool pirates_cove_cave_entry(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    void step_crypt_lift();
    void step_return_lifts();
    void step_pending_moves();
    std::vector<PendingMove> pending_moves_;
    std::unordered_map<uint64_t, double> ally_calls_;   // hub clock of each owner's last ally admission
    bool enter_raid(uint64_t player, uint64_t id, bool notice);
    bool request_gate_repair(uint64_t player, PlayerSession& s);
    bool walk_ocean_checks(uint64_t player_id, PlayerSession& s, ArenaSim& ocean, long long now);
    void walk_raid_sanctum(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    // Instance exits (instance_exits.cpp).
    static PendingMove run_origin_move(uint64_t player_id, const DungeonSatchel& sat);
    void walk_island_encounter(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    void walk_landmass(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    void walk_mine_tunnel(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    void walk_whale_belly(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    bool walk_hillside_cave(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st);
    void finish_whale_delve(const PendingMove& m);
    // The Weaver's Crag dungeon's reward, filled into the guardians' notice.
    void claim_quest_dungeon_reward(uint64_t player_id, PlayerSession& s, ArenaSim& region, const CombatantState& st,
                                    LootNoticeMsg& n);
    // A tunnel run cleared: the landmass's stratum is raised and the backend told once per new stratum.
    void report_cleared_stratum(const PlayerSession& s);
    long long step_now_ = 0;    // the step's unix seconds, for the walk's goal events
    // A depth made for blood-lever runs: its players are rivals, not allies.
    void mark_blood_lever_depth(uint64_t region_id) {
        if (ArenaSim* r = region_sim(region_id)) r->raid_rivalry = 1;
    }
    // The Weaver's Crag quest ends when its last step is reached back at the hub.
    void check_weavers_crag_completion(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                       const CombatantState& st, long long now);
    // Plunder carried at sea is lost once it is no longer aboard a ship afloat.
    void check_plunder_lost_at_sea(uint64_t player_id, PlayerSession& s, ArenaSim& ocean, const CombatantState& st);
    bool hearth_transfer_ = false;
    std::vector<uint64_t> closed_loot_viewers_;
    // The coastal hand-offs' phases and their scratch, kept warm.
    void step_coastal_outward();
    void step_coastal_inward();
    void step_whale_maw();
    ArenaSim* ensure_coastal_target(uint64_t id, ArenaId arena);
    std::vector<CoastalTarget> coastal_targets_;
    std::vector<uint64_t> coastal_players_;
    // The players at sea in id order, in coastal_players_.
    std::vector<uint64_t>& ocean_players_sorted();

    // The next free dungeon id, wrapping within the dungeon range; 0 when none is free.
    uint64_t take_dungeon_region_id();
    // The quest dungeon below the quest island's cave, fitted out from the
    // quest package; 0 when no region id is free.
    uint64_t make_quest_instance_region(ArenaId arena, IslandBiome biome);
    // First and second tuning flag bytes of the region.
    static void set_dungeon_flags(ArenaSim& sim);
    static void set_island_flags(ArenaSim& sim);
    // A guild fortress region with its record, gate, island settings and
    // garrison; `owner` is the island's owner (a deed's holder, 0 for none).
    ArenaSim& make_guild_fortress_region(uint64_t id, uint64_t seed, GuildFortressState fortress,
                                         const std::string& name, uint16_t gate_hp, uint16_t max_gate_hp,
                                         uint8_t tech_stage, int64_t now, uint64_t owner);
    // A standard fortress's island stores: at least Timber 200, Cut Stone
    // 200, Iron 80 and a worker supply cap of 6.
    static constexpr uint16_t kFortressStoreTimber = 200, kFortressStoreCutStone = 200, kFortressStoreIron = 80;
    static constexpr uint8_t kFortressWorkerCap = 6;
    static void raise_fortress_island_stores(ArenaSim& region);
    // Builds a charted or sea-ring island region under the id (the maker's steps 3 to 5).
    ArenaSim& build_island_region(uint64_t id, uint64_t seed, IslandBiome biome);
};

// Where a player landing on a biome island stands: by the landing end of its trail.
Vec3 landing_spawn(const ArenaSim& island);

// Makes a server instance id: 64 random bits from the system random device,
// the steady clock and a process-wide counter, as 16 lower-case hex digits.
std::string make_server_instance_id();

// The guild id of a guild key: FNV-1a 32-bit of its bytes, 0 and 1 both 1; 0 for an empty key.
uint32_t guild_id_of_key(std::string_view key);

// Crown 0 is everyone's; crowns 1-4 are owned by bits 0-3 of the owned mask;
// any other crown is nobody's.
bool is_crown_owned(uint16_t owned_mask, uint8_t crown);

// The build a sync reports for the player: its saved base build, else its live
// combatant; null without either.
const CombatantState* player_build_state(const ArenaSim& region, uint64_t player_id);
// The player's base build, or null while it wears merchant test gear (that
// build is not its own) or has none.
const CombatantState* player_own_base_build(const ArenaSim& region, uint64_t player_id);

}  // namespace tw
