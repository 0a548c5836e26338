// The ends and beginnings of dungeon runs in the session walk: the exit portal
// (one depth deeper, the next element chamber, or extraction with the run's
// spoils) and the Pirate's Cove cave of the hub, which starts a megadungeon run.
#include <algorithm>
#include <string>

#include "server/hub/travel/dungeon_throat.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/run_spoils.h"
#include "shared/scene/ground_queries.h"
#include "shared/world/graveyard_cavern.h"

namespace tw {

namespace {

// Works out from a player's position whether a run starts, goes on or ends, and queues the region
// move for it instead of moving anyone at once. Moves into a dungeon carry a new satchel that
// describes the place ahead, while the session keeps its old one until the move is carried out.
// Regions are looked up before they are allocated: depth_regions is shared by blood lever runs,
// descent_regions links a region to the one below it, and crew mates are followed into theirs.
// Extraction either waits in pending_extractions for the backend or sends the player home
// directly.
constexpr float kCaveEntryDepth = 8.5f;
// The cove cave takes a player no farther than 2.5 m from its throat's centre
// line (the throat's own 2.15 m and this margin); the spawn below is measured
// with the wider margin every dungeon throat uses.
constexpr float kCoveCaveWallMargin = 0.35f;
// Only x and z of these two cells are read; they become the pin's island_q and island_r, so the
// aether chart points to (14, -18) and every other chart to (-12, 14).
constexpr Vec3 kLocalChartAetherCell{14.0f, 0.0f, -18.0f};
constexpr Vec3 kLocalChartCell{-12.0f, 0.0f, 14.0f};

// Charts a player holds; a run's local chart past this is pinned but not kept.
constexpr size_t kHeldChartCap = 64;

RegionManager::PendingMove run_move(uint64_t player, uint64_t region, ArenaId arena) {
    RegionManager::PendingMove m;
    m.player_id = player;
    m.target_region = region;
    m.arena = arena;
    return m;
}

bool backed(const RegionManager::PlayerSession& s) { return s.vesk_backed && !s.warrior_key.empty(); }

// The deepest level a run may reach, set by the depth it entered at and not by where it is now. A
// run entered at 3 gets 5, so it goes 3, 4, 5 and then extracts; one entered at 5 also gets 5 and
// extracts after a single depth. The value must stay tied to entry_depth, or each step down could
// move the end further away.
uint8_t depth_band(uint8_t entry) {
    if (entry <= 2) return 4;
    if (entry <= 5) return 5;
    if (entry <= 8) return 8;
    return 9;
}

// Any text other than the three named ones gives tier 0, so an unknown element is treated as the
// lowest chart and not refused.
uint8_t chart_tier_of(const std::string& text) {
    if (text == "aether") return 3;
    if (text == "fire") return 2;
    if (text == "wind") return 1;
    return 0;
}

// The shared or crew region of a megadungeon depth when one exists.
struct DepthPick {
    // An id of 0 means no usable region was found; the callers test for it to decide whether to
    // try the next source or allocate.
    uint64_t id = 0;
    ArenaId arena = ArenaId::DungeonEarth;
    bool empty_of_foes = false;
};

// Checks that a remembered id still has a live simulation. The maps can hold ids of regions that
// are gone, and for those the result is the default pick with id 0, so the caller falls through to
// a new region instead of sending the player to a dead one.
DepthPick existing(const RegionManager& hub, uint64_t id) {
    DepthPick p;
    const ArenaSim* r = id != 0 ? hub.region_sim(id) : nullptr;
    if (r == nullptr) return p;
    p.id = id;
    p.arena = r->arena;
    p.empty_of_foes = r->living_bot_count() == 0;
    return p;
}

// The region a crew mate on the same run went to (or is about to go to this
// tick); `mate_out` gets the mate whose region it is.
uint64_t crew_mate_region(const RegionManager& hub, uint64_t player, uint64_t here,
                          const std::vector<RegionManager::PendingMove>& moves, bool (*fits)(const hub::DungeonSatchel&, uint8_t),
                          uint8_t arg, uint64_t* mate_out = nullptr) {
    auto crew = hub.player_crews.find(player);
    if (crew == hub.player_crews.end()) return 0;
    auto group = hub.crews.find(crew->second);
    if (group == hub.crews.end()) return 0;
    // The first mate in member order who passes `fits` and has a live region wins; the others are
    // not compared. A mate whose region is the hub, or no longer exists, is passed over and the
    // search goes on.
    for (uint64_t mate : group->second.members) {
        if (mate == player) continue;
        const RegionManager::PlayerSession* m = hub.find_session(mate);
        if (m == nullptr || !fits(m->satchel, arg)) continue;
        uint64_t id = m->region_id;
        // A mate still standing where the player stands has no new region in the session yet, so
        // the queued moves are searched for one that leads away from here and not to the hub.
        if (id == here) {
            id = 0;
            for (const RegionManager::PendingMove& mv : moves) {
                if (mv.player_id == mate && mv.target_region != here && mv.target_region != kHubRegionId) {
                    id = mv.target_region;
                    break;
                }
            }
        }
        if (id == 0 || id == here || id == kHubRegionId || hub.region_sim(id) == nullptr) continue;
        if (mate_out != nullptr) *mate_out = mate;
        return id;
    }
    return 0;
}

// Blood lever runs are left out because they find their shared region through depth_regions and
// not through the crew.
bool same_depth_run(const hub::DungeonSatchel& sat, uint8_t depth) {
    return sat.active != 0 && sat.megadungeon != 0 && sat.blood_lever == 0 && sat.depth == depth;
}
// The unnamed byte is unused; it is there so that the function fits the same `fits` pointer as
// same_depth_run.
bool run_from_hub(const hub::DungeonSatchel& sat, uint8_t) {
    return sat.active != 0 && sat.megadungeon != 0 && sat.blood_lever == 0 && sat.return_region == kHubRegionId;
}

}  // namespace

// Projects twice on purpose. The first call, with the narrow margin, decides whether the player is
// in (2.15 + 0.35 = 2.5 m); the second overwrites `along` and fills `offset` with the wider
// dungeon margin (2.15 + 0.45 = 2.6 m). If the second call fails, the spawn depth falls back to
// 8.5 m. On a false return `along` may already have been written, so callers must not use it.
bool pirates_cove_cave_entered(const Vec3& pos, float& along, Vec3& offset) {
    float across = 0.0f;
    if (!project_dogleg_throat(kPiratesCoveCaveMouthPos, pos, along, across, nullptr, kCoveCaveWallMargin) ||
        along < kCaveEntryDepth)
        return false;
    offset = Vec3{};
    if (!project_dogleg_throat(kPiratesCoveCaveMouthPos, pos, along, across, &offset, kThroatWidth)) along = kCaveEntryDepth;
    return true;
}

// Returns true when the portal has dealt with the player this tick, also when an extraction is
// merely still waiting. The three cases are tried in order and the first that applies returns, so
// a megadungeon run extracts only after its band is used up.
bool RegionManager::dungeon_exit_portal(uint64_t player_id, PlayerSession& s, ArenaSim& region) {
    DungeonSatchel& sat = s.satchel;
    const CombatantState* st = region.find_player_combatant(player_id);
    if (sat.cleared_again != 1 || st == nullptr || !region.is_at_exit_portal(st->pos)) return false;
    const uint64_t here = s.region_id;
    // 1. One depth deeper while the run's band goes on.
    if (sat.depth != 0 && sat.depth < depth_band(sat.entry_depth)) {
        const uint8_t n = static_cast<uint8_t>(sat.depth + 1);
        // Raised on leaving and not on arrival. The cove cave compares the chosen start depth with
        // this value, so finishing depth 3 already unlocks a start at 4.
        s.megadungeon_max_depth = std::max(s.megadungeon_max_depth, n);
        // Copied so that the spoils gathered so far travel on, while the session's satchel stays
        // valid for the region the player is still in.
        DungeonSatchel next = sat;
        next.depth = n;
        next.chamber = n < 4 ? n : 4;
        next.cleared_again = 0;
        DepthPick pick;
        if (sat.blood_lever != 0) {
            // All blood lever runs at depth n share one region, whichever region they come from.
            // The map entry is replaced only when its region no longer exists.
            auto it = depth_regions.find(n);
            if (it != depth_regions.end()) pick = existing(*this, it->second);
            if (pick.id == 0) {
                pick.id = allocate_megadungeon_depth_region(n, pick.arena, sat.entry_depth);
                if (pick.id != 0) depth_regions[n] = pick.id;
                mark_blood_lever_depth(pick.id);
            }
        } else {
            // Other runs are keyed by the region being left, so everyone who takes this portal
            // lands in the same region below. Only when that link is missing or dead is a crew
            // mate's region tried, then a new one. The link is written again afterwards, so the
            // next player through finds whichever was chosen.
            auto it = descent_regions.find(here);
            if (it != descent_regions.end()) pick = existing(*this, it->second);
            if (pick.id == 0) pick = existing(*this, crew_mate_region(*this, player_id, here, pending_moves_, same_depth_run, n));
            if (pick.id == 0) pick.id = allocate_megadungeon_depth_region(n, pick.arena, sat.entry_depth);
            if (pick.id != 0) descent_regions[here] = pick.id;
        }
        next.raid = pick.arena == ArenaId::RaidSanctum ? 1 : 0;
        // A depth that others have already emptied has nobody left to defeat, so its exit counts
        // as open from the start. Only the raid sanctum is also marked `cleared` here.
        if (pick.id != 0 && region_sim(pick.id) != nullptr && region_sim(pick.id)->living_bot_count() == 0) {
            next.cleared_again = 1;
            if (pick.arena == ArenaId::RaidSanctum) next.cleared = 1;
        }
        PendingMove m = run_move(player_id, pick.id, pick.arena);
        m.run = PendingMove::Run::Replace;
        m.satchel = std::move(next);
        pending_moves_.push_back(std::move(m));
        return true;
    }
    // 2. The next element chamber of an element run.
    const bool element_run = sat.hillside_cave == 0 && sat.megadungeon == 0 && sat.mine_tunnel == 0;
    // The next chamber is the next value of ArenaId, so the dungeon arenas must stay consecutive
    // in that enum. The arena after DungeonFire lies outside this range and falls through to
    // extraction.
    if (element_run && region.arena >= ArenaId::DungeonEarth && region.arena <= ArenaId::DungeonFire) {
        const ArenaId next = static_cast<ArenaId>(static_cast<uint8_t>(region.arena) + 1);
        PendingMove m = run_move(player_id, allocate_dungeon_region(next, ProcgenKind::CryptDungeon), next);
        m.run = PendingMove::Run::Replace;
        m.satchel = sat;
        // Elsewhere a chamber is its arena's number minus 4. The arena ahead is one higher than
        // region.arena, so its chamber is region.arena + 1 - 4, which is the 3 used here.
        m.satchel.chamber = static_cast<uint8_t>(static_cast<uint8_t>(region.arena) - 3);
        m.satchel.cleared_again = 0;
        pending_moves_.push_back(std::move(m));
        return true;
    }
    // 3. Extraction with the run's spoils.
    if (sat.extraction_pending != 0) return true;
    LootNoticeMsg n{};
    n.region_id = here;
    n.chamber = sat.chamber;
    n.exit_unlocked = true;
    n.extracted = true;
    hub::fill_notice_loot(n, sat);
    n.chart_name = sat.tier_text;
    n.relic_name = sat.relic_name;
    if (!sat.tier_text.empty()) {
        ActiveSeaChartPin pin{};
        pin.active = 1;
        pin.tier = chart_tier_of(sat.tier_text);
        const Vec3 cell = pin.tier == 3 ? kLocalChartAetherCell : kLocalChartCell;
        pin.island_q = static_cast<int32_t>(cell.x);
        pin.island_r = static_cast<int32_t>(cell.z);
        pin.unlock_seed = sat.tier_text + "-local-chart";
        pin.max_players = 20;
        // The pin is always replaced by the newest chart, even when the list of held charts is
        // full and the chart is not added there.
        s.sea_chart_pin = pin;
        if (s.held_charts.size() < kHeldChartCap) s.held_charts.push_back(pin);
    }
    std::string key;
    // `key` stays empty for a player without a backed warrior, and that later selects the direct
    // way home. For a backed one the event is queued even if syncing is switched off.
    if (backed(s)) {
        key = next_sync_key("dungeon", s.warrior_key);
        VeskSyncEvent e = hub::run_spoils_event(key, s.warrior_key, s.display_name, sat);
        e.sea_chart_tier = sat.tier_text;
        e.cursed_drop_name = sat.relic_name;
        e.cursed_drop_element = sat.relic_element;
        e.cursed_drop_is_mythic = sat.relic_mythic != 0;
        sync_events.push_back(std::move(e));
    }
    if (vesk_sync_enabled && !key.empty()) {
        // The player stays until the backend has the run; the ledger sends it home.
        PendingExtraction p;
        p.player_id = player_id;
        p.extraction_key = key;
        p.success_notice = n;
        p.return_region_id = sat.return_region;
        p.return_arena = sat.return_arena;
        p.return_label = sat.exit_key;
        p.return_flag = sat.has_return_pose != 0;
        p.return_position = sat.return_pos;
        p.return_yaw = sat.return_yaw;
        p.employer_warrior_key = s.warrior_key;
        // Only booked mercenaries have a contract to settle, so the others in the exported party
        // are left out.
        for (const ArenaSim::MercenarySpec& m : region.export_player_mercenaries(player_id, false))
            if (hub::booked_mercenary(m.merc_class, m.contract_id)) p.merc_contract_ids.push_back(m.contract_id);
        // Set in the session's own satchel, because the player keeps standing in the portal on the
        // following ticks. The check at the start of extraction sees it and returns before a
        // second event, chart or pending entry is made.
        sat.extraction_pending = 1;
        pending_extractions.push_back(std::move(p));
        return true;
    }
    loot_notices.push_back(PlayerLootNotice{player_id, std::move(n)});
    pending_moves_.push_back(end_run_move(player_id, sat));
    return true;
}

bool RegionManager::pirates_cove_cave_entry(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                            const CombatantState& st) {
    float along = 0.0f;
    Vec3 offset{};
    if (!pirates_cove_cave_entered(st.pos, along, offset)) return false;
    const uint8_t chosen = s.megadungeon_depth;
    // A chosen depth that is not unlocked falls back to 1, not to the deepest unlocked one:
    // choosing 5 with a maximum of 3 starts at 1. In the local sandbox any choice from 2 up is
    // accepted.
    const uint8_t start = chosen >= 2 && (chosen <= s.megadungeon_max_depth || local_sandbox) ? chosen : 1;
    DungeonSatchel sat{};
    sat.active = 1;
    sat.megadungeon = 1;
    sat.blood_lever = s.blood_lever;
    sat.depth = sat.entry_depth = start;
    sat.chamber = std::min<uint8_t>(start, 4);
    sat.return_region = kHubRegionId;
    sat.return_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    sat.has_return_pose = 1;
    // The height comes from the floor under the return point, raised by 0.08 m, so the pose
    // follows the hub's ground instead of a fixed y.
    sat.return_pos = Vec3{-58.0f, region.eval_support_floor_y(-58.0f, 2.0f, 15.2f) + 0.08f, 15.2f};
    sat.return_yaw = kPi;
    DepthPick pick;
    if (sat.blood_lever != 0) {
        auto it = depth_regions.find(start);
        if (it != depth_regions.end()) pick = existing(*this, it->second);
        if (pick.id == 0) {
            pick.id = allocate_megadungeon_depth_region(start, pick.arena, start);
            if (pick.id != 0) depth_regions[start] = pick.id;
            mark_blood_lever_depth(pick.id);
        }
    } else {
        uint64_t mate = 0;
        const uint64_t joined = crew_mate_region(*this, player_id, kHubRegionId, pending_moves_, run_from_hub, 0, &mate);
        if (joined != 0) {
            // The run of the mate whose depth the player joins.
            pick = existing(*this, joined);
            // The mate's run replaces the player's own choice, and entry_depth matters most
            // because it fixes the last depth. If the mate entered at 3 and stands at 4, the
            // joined run goes on to 5; with the player's own entry of 1 it would end at 4.
            if (const PlayerSession* ms = find_session(mate)) {
                sat.entry_depth = ms->satchel.entry_depth;
                sat.chamber = ms->satchel.chamber;
                sat.depth = ms->satchel.depth;
            }
        } else {
            pick.id = allocate_megadungeon_depth_region(start, pick.arena, start);
        }
    }
    if (pick.id != 0 && region_sim(pick.id) != nullptr && region_sim(pick.id)->living_bot_count() == 0) {
        sat.cleared_again = 1;
        sat.cleared = 1;
    }
    sat.raid = pick.arena == ArenaId::RaidSanctum ? 1 : 0;
    PendingMove m = run_move(player_id, pick.id, pick.arena);
    m.run = PendingMove::Run::Replace;
    m.satchel = sat;
    // The player comes out at the same depth and side offset in the dungeon's throat, with the
    // same look and velocity, so the descent goes on without a jump. The raid sanctum gets no such
    // pose and uses the move's default spawn.
    if (pick.arena != ArenaId::RaidSanctum) {
        m.use_spawn = true;
        m.spawn_pos = throat_spawn(along, offset);
        m.spawn_yaw = st.yaw;
        m.keep_motion = true;
        m.velocity = st.vel;
        m.pitch = st.pitch;
    }
    pending_moves_.push_back(std::move(m));
    LootNoticeMsg n{};
    n.region_id = pick.id;
    n.chamber = sat.chamber;
    loot_notices.push_back(PlayerLootNotice{player_id, n});
    return true;
}

}  // namespace tw
