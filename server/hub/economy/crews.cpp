// Crews: create with a fresh code, join by code next to the leader, leave
// (a leaving leader disbands the crew), the join throttle, and the backend's
// answers for codes this hub does not know.
#include "server/hub/economy/crews.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

#include "server/hub/travel/region_manager.h"
#include "shared/base/float_math.h"
#include "shared/collision/arena_box.h"

namespace tw {

namespace {

// Exactly 32 characters, so the lowest five bits in draw_code reach each one and never run past
// the end. Capitals and digits only, because normalize_crew_code turns typed codes into that form;
// a lower-case letter here would make codes nobody could enter.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCodeDraws = 16;
constexpr uint8_t kLocalFailuresBeforeBlock = 4;
constexpr uint8_t kBackendFailuresBeforeBlock = 5;
// The height is a placeholder that hub_target replaces with the floor's.
constexpr Vec3 kHubFollowPos{-58.0f, 0.0f, 15.2f};
constexpr float kHubFollowLift = 0.08f;
// Region ids of sieges, both ends included.
constexpr uint64_t kSiegeRegionLow = 200000, kSiegeRegionHigh = 299999;
// A ship with plunder aboard or burning this hot takes no crew across.
constexpr uint8_t kShipFlagPlunderAboard = 0x20;
constexpr uint8_t kShipFireBarLevel = 25;
// Aboard, a follower stands this far from the leader on the deck (deck metres).
constexpr Vec3 kDeckFollowOffset{0.9f, 0.0f, 0.35f};
// A personal island's sealed bunker: a leader below this and landward of it
// is inside, and followers come to the door instead.
constexpr float kBunkerBelowY = -1.5f;
// Both limits must be passed: a leader who is deep but not landward, or landward but not deep, is
// not taken to be inside.
constexpr float kBunkerLandwardZ = -13.0f;
constexpr Vec3 kSealedBunkerArrival{0.0f, 0.05f, 12.0f};
constexpr Vec3 kReturnPointFallback{0.0f, 0.05f, 0.0f};
constexpr uint8_t kIslandVisitorsMax = 4;

bool arena_in(ArenaId a, std::initializer_list<ArenaId> list) {
    for (ArenaId v : list) {
        if (a == v) return true;
    }
    return false;
}
bool is_dungeon_arena(ArenaId a) {
    return arena_in(a, {ArenaId::DungeonEarth, ArenaId::DungeonWind, ArenaId::DungeonFire, ArenaId::DungeonAether});
}
bool is_personal_island(ArenaId a) { return a == ArenaId::PersonalIsland; }
// Crypt cells, personal crypts and guild fortresses take no followers.
bool refuses_followers(ArenaId a) {
    return arena_in(a, {ArenaId::EmptyCryptCell, ArenaId::PersonalCrypt, ArenaId::GuildFortress});
}
bool in_siege_range(uint64_t region) { return region >= kSiegeRegionLow && region <= kSiegeRegionHigh; }
// A run entered through a hillside cave or a starter-mine tunnel: nobody follows into it.
bool follow_blocked(const RegionManager::DungeonSatchel& sat) {
    return sat.hillside_cave != 0 || sat.mine_tunnel != 0;
}
bool is_island_ruins_region(uint64_t region) { return kIslandRuinsIds.contains(region); }
// Standing on a ship with plunder aboard or burning past the bar.
bool on_barred_ship(const ArenaSim& region, const CombatantState& c) {
    // Somebody not aboard is never barred, and neither is somebody whose ship id no longer finds a
    // ship.
    if (c.parent_ship_id == 0) return false;
    const ArenaSim::ShipSlot* ship = region.find_ship(c.parent_ship_id);
    return ship != nullptr &&
           ((ship->net.flags & kShipFlagPlunderAboard) != 0 || shipf::fire_level(ship->net) >= kShipFireBarLevel);
}
// Nobody leaves a dungeon, a raid sanctum or a guild fortress to follow a crew.
bool joiner_region_refused(ArenaId a) {
    return is_dungeon_arena(a) || a == ArenaId::RaidSanctum || a == ArenaId::GuildFortress;
}
bool busy_phase(const CombatantState& c) {
    return c.phase == CombatPhase::Shattered || c.phase == CombatPhase::RisingFromGrave;
}

// Makes six characters in two groups of three, with fresh random bits mixed in between. The length
// has to equal kCrewCodeLength, or CreateInvite turns the code down.
std::string draw_code() {
    std::random_device rd;
    auto next = [&]() { return static_cast<uint64_t>(rd()); };
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 ((next() << 32) | next());
    std::string code;
    auto three = [&]() {
        for (int i = 0; i < 3; ++i) {
            // Each character first stirs the state and then takes its lowest five bits as an
            // index: 0 gives A, 8 gives J.
            x ^= x >> 17;
            x *= 0xBF58476D1CE4E5B9ull;
            code += kCodeAlphabet[x & 31];
        }
    };
    three();
    x ^= (next() << 16) ^ next();
    three();
    return code;
}

// Where a follower is to arrive. follow_target fills it in from the leader, and may then replace
// the place or the whole target depending on the arena.
struct FollowTarget {
    uint64_t region = 0;
    ArenaId arena = ArenaId::GraveyardHub;
    Vec3 pos{};
    float yaw = 0.0f;
    bool aboard = false;   // the leader stands on a ship: board it beside the leader
};

FollowTarget hub_target(const RegionManager& hub) {
    FollowTarget t{kHubRegionId, ArenaId::GraveyardHub, kHubFollowPos, kPi};
    const ArenaSim* home = hub.region_sim(kHubRegionId);
    // Without a hub region the floor counts as 0. The small lift is then added, so a floor at 1.2
    // gives a height of 1.28.
    const float floor = home != nullptr ? home->eval_support_floor_y(kHubFollowPos.x, 2.0f, kHubFollowPos.z) : 0.0f;
    t.pos.y = floor + kHubFollowLift;
    return t;
}

// Players other than the owner on a personal island; four is full.
bool island_full(const RegionManager& hub, uint64_t region_id, uint64_t player_id) {
    const ArenaSim* r = hub.region_sim(region_id);
    // A region that is gone counts as full, which makes the caller refuse the follow.
    if (r == nullptr) return true;
    const std::string& owner = r->owner_warrior_id;
    // An island without an owner's id would otherwise take every session without a warrior key for
    // its owner.
    auto is_owner = [&](const RegionManager::PlayerSession& s) { return !owner.empty() && s.warrior_key == owner; };
    const RegionManager::PlayerSession* me = hub.find_session(player_id);
    // The owner may enter however many visitors there are.
    if (me != nullptr && is_owner(*me)) return false;
    size_t visitors = 0;
    bool already = false;
    for (const auto& [id, s] : hub.sessions) {
        if (s.region_id != region_id || is_owner(s)) continue;
        ++visitors;
        if (id == player_id) already = true;
    }
    // A player already on the island takes up no new place. With four visitors a fifth is refused,
    // but one of the four may still follow a leader there.
    return !already && visitors >= kIslandVisitorsMax;
}

}  // namespace

// Drops everything but letters and digits, so "abc-234" and "ABC 234" both become "ABC234". The
// result may have any length; callers check it.
std::string hub::normalize_crew_code(std::string_view code) {
    std::string out;
    for (const char c : code) {
        // The cast is needed because isalnum and toupper are undefined for negative values, which
        // a plain char can hold.
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// 0 stands for no crew.
uint32_t RegionManager::player_crew_id(uint64_t player_id) const {
    auto it = player_crews.find(player_id);
    return it == player_crews.end() ? 0 : it->second;
}

// Empty without a crew, and also for a crew whose code has expired, so an empty answer does not
// prove that the player is alone.
std::string RegionManager::player_crew_code(uint64_t player_id) const {
    auto it = crews.find(player_crew_id(player_id));
    return it == crews.end() ? std::string() : it->second.code;
}

std::vector<hub::CrewResolveRequest> RegionManager::drain_crew_resolve_requests() {
    return hub::take_queue(bridge_queues.crew_resolve_requests);
}

// player_crews holds the membership and the region only a copy of the id, so each change of
// membership has to be passed on through here or directly to the region. Without a session or
// region there is no copy to set.
void RegionManager::set_crew_id_in_region(uint64_t player_id, uint32_t crew_id) {
    const PlayerSession* s = find_session(player_id);
    if (ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr) region->set_player_crew_id(player_id, crew_id);
}

// Returns false only when the player was in no crew. It may erase the crew, so callers must not
// use a reference to one of the player's old crew afterwards.
bool RegionManager::leave_crew(uint64_t player_id) {
    auto pc = player_crews.find(player_id);
    if (pc == player_crews.end()) return false;
    // Copied out because the erase below makes the iterator invalid.
    const uint32_t crew_id = pc->second;
    player_crews.erase(pc);
    set_crew_id_in_region(player_id, 0);
    auto it = crews.find(crew_id);
    if (it == crews.end()) return true;
    CrewGroup& crew = it->second;
    std::erase(crew.members, player_id);
    // An ordinary member's leaving ends here. The crew is disbanded when the leader goes, whoever
    // is left, or when no member remains.
    if (!crew.members.empty() && crew.leader != player_id) return true;
    // The leader left: the crew is disbanded, and nobody stays an ally by it.
    for (uint64_t m : crew.members) {
        // The one who left was cleared above and is no longer in the list, so this covers the
        // rest.
        player_crews.erase(m);
        set_crew_id_in_region(m, 0);
    }
    // An expired code is already empty here and out of crew_codes.
    if (!crew.code.empty()) crew_codes.erase(crew.code);
    crews.erase(it);
    return true;
}

namespace {

// The crew notice of kind CrewUpdate for one player.
void crew_notice(RegionManager& hub, uint64_t to, uint64_t source, uint64_t target, const Vec3& pos, uint8_t count,
                 const std::string& text, uint32_t tick) {
    // Queued for one player only. The text holds the code for the creator or the joiner and is
    // empty for the other members; detail holds the number of members.
    RegionManager::PlayerPrivateEvent e{};
    e.player_id = to;
    e.event.tick = tick;
    e.event.kind = CombatEventKind::CrewUpdate;
    e.event.actor_id = source;
    e.event.target_id = target;
    e.event.pos = pos;
    e.event.detail = count;
    e.event.value = 1.0f;
    e.event.text = text;
    hub.private_events.push_back(std::move(e));
}

// A failed lookup: counted and throttled; with a backend the code is asked for.
void failed_lookup(RegionManager& hub, uint64_t player_id, const std::string& code) {
    hub::CrewJoinRateState& rate = hub.crew_join_rates[player_id];
    const bool backend = hub.vesk_sync_enabled && !hub.local_sandbox;
    // One question per player at a time. Repeating the code while the answer is awaited neither
    // counts as a failure nor queues a second request.
    if (backend && hub.crew_lookups_pending.count(player_id) != 0) return;
    const uint8_t limit = backend ? kBackendFailuresBeforeBlock : kLocalFailuresBeforeBlock;
    // The count is tested before it is raised: locally four failures are counted and the fifth
    // starts the block. That attempt also resets the count, so the player starts from zero once
    // the block is over.
    if (rate.failures >= limit) {
        rate.failures = 0;
        rate.blocked_until = hub.hub_clock + hub::kCrewJoinBlockS;
        std::fprintf(stderr, "[crew] rate-limited failed JoinByCode for player %llu\n",
                     static_cast<unsigned long long>(player_id));
        return;
    }
    ++rate.failures;
    // A failure counts even when the queue is full and the question cannot be asked.
    if (!backend || hub.bridge_queues.crew_resolve_requests.size() >= hub::kCrewResolveQueueCap) return;
    // Stays set until apply_resolved_crew_invite brings an answer or reports that there was none.
    hub.crew_lookups_pending.insert(player_id);
    hub.bridge_queues.crew_resolve_requests.push_back(hub::CrewResolveRequest{player_id, code});
}

// Aboard the leader's ship, on the deck beside the leader, facing as the leader does.
void board_leaders_ship(ArenaSim& region, uint64_t player_id, uint64_t leader_id) {
    const CombatantState* lead = region.find_player_combatant(leader_id);
    // If the leader has left the ship or boarding fails, the player simply stays where the move
    // put them.
    if (lead == nullptr || lead->parent_ship_id == 0 || !region.board_ship(player_id, lead->parent_ship_id)) return;
    const Vec3 deck = lead->pos;
    const float yaw = lead->yaw;
    if (CombatantState* me = region.find_player_combatant_mut(player_id)) {
        // Both positions are relative to the same deck, so the offset is added along the ship's
        // axes and is not turned with the leader's yaw.
        me->pos = Vec3{deck.x + kDeckFollowOffset.x, deck.y + kDeckFollowOffset.y, deck.z + kDeckFollowOffset.z};
        me->yaw = yaw;
    }
}

}  // namespace

bool RegionManager::handle_crew_action(uint64_t player_id, const CrewActionMsg& msg, std::string& reply) {
    PlayerSession* s = find_session(player_id);
    switch (msg.action) {
        case CrewActionKind::Leave:
            // Needs no session, so it works before the test that the other actions make.
            return leave_crew(player_id);
        case CrewActionKind::CreateInvite: {
            if (s == nullptr) return false;
            hub::CrewJoinRateState& rate = crew_join_rates[player_id];
            if (hub_clock - rate.last_create_at < hub::kCrewCreateSpacingS) return false;
            // Stamped before the code is drawn, so an attempt that fails further down uses up the
            // wait as well.
            rate.last_create_at = hub_clock;
            // A player is in one crew at most. If they led the old one, this disbands it for its
            // members too.
            leave_crew(player_id);
            std::string code = draw_code();
            // Counts from 1 because one code is already drawn, which makes sixteen in all. If the
            // last one is taken too, the line below gives up rather than point an existing code at
            // a new crew.
            for (int i = 1; i < kCodeDraws && crew_codes.count(code) != 0; ++i) code = draw_code();
            if (crew_codes.count(code) != 0 || code.size() != hub::kCrewCodeLength) return false;
            CrewGroup crew{};
            crew.id = next_crew_id++;
            crew.code = code;
            crew.leader = player_id;
            crew.members = {player_id};
            crew.expires_at = hub_clock + hub::kCrewCodeLifetimeS;
            crew_codes[code] = crew.id;
            player_crews[player_id] = crew.id;
            // Kept apart because crew is moved from in the next statement.
            const uint32_t made = crew.id;
            crews.emplace(made, std::move(crew));
            if (ArenaSim* region = region_sim(s->region_id)) {
                region->set_player_crew_id(player_id, made);
                if (const CombatantState* c = region->find_player_combatant(player_id)) {
                    crew_notice(*this, player_id, 0, c->entity_id, region->combatant_world_pos(*c), 1, code,
                                region->tick);
                }
            }
            reply = code;
            return true;
        }
        case CrewActionKind::JoinByCode:
        case CrewActionKind::JoinByCodeAlt:
            break;
        default:
            return false;
    }
    // The session is tested first, since the join takes it by reference.
    return s != nullptr && join_crew_by_code(player_id, *s, msg, reply);
}

namespace {

// Where a follower of the leader goes (steps 7 and 8 of a join), or nothing
// when the leader cannot be followed.
std::optional<FollowTarget> follow_target(const RegionManager& hub, uint64_t player_id,
                                          const RegionManager::PlayerSession& me, uint64_t leader_id) {
    // 7. The leader, followable.
    const RegionManager::PlayerSession* leader = hub.find_session(leader_id);
    const ArenaSim* lead_region = leader != nullptr ? hub.region_sim(leader->region_id) : nullptr;
    const CombatantState* lead = lead_region != nullptr ? lead_region->find_player_combatant(leader_id) : nullptr;
    // lead is null when the leader has no session, no region or no combatant, so this one test
    // covers all three.
    if (lead == nullptr || busy_phase(*lead) || on_barred_ship(*lead_region, *lead)) return std::nullopt;
    // 8. Beside the leader, then by the leader's arena.
    FollowTarget t{leader->region_id, lead_region->arena,
                   Vec3{lead->pos.x + hub::kCrewFollowDistanceM * cos_f(lead->yaw), lead->pos.y,
                        lead->pos.z - hub::kCrewFollowDistanceM * sin_f(lead->yaw)},
                   lead->yaw, lead->parent_ship_id != 0};
    const RegionManager::DungeonSatchel& sat = leader->satchel;
    if (t.arena == ArenaId::RaidSanctum) {
        auto rec = hub.raid_sanctums.find(t.region);
        if (rec == hub.raid_sanctums.end()) return std::nullopt;
        const RegionManager::RaidSanctumState& r = rec->second;
        // One ground is enough: listed by player id or by warrior key, an open sanctum, being its
        // owner, or sharing the leader's guild. The tests for an empty key and a zero hash keep
        // missing values from matching each other.
        const bool admitted = r.allowed_players.count(player_id) != 0 ||
                              (!me.warrior_key.empty() && r.allowed_keys.count(me.warrior_key) != 0) || r.open != 0 ||
                              r.owner_player_id == player_id ||
                              (me.guild_id_hash != 0 && me.guild_id_hash == leader->guild_id_hash);
        // A player already in the sanctum needs no new place. For anyone else one must be free:
        // with a maximum of 10, nine inside let one more in and ten do not.
        const bool room = me.region_id == t.region || lead_region->player_count() < static_cast<int>(r.max_players);
        if (!admitted || !room) return std::nullopt;
    } else if (is_personal_island(t.arena)) {
        const PersonalIslandNet& island = lead_region->personal_island;
        // A leader at y -2 and z -14 behind a sealed bunker brings followers to the door; at z -10
        // they arrive beside the leader as usual.
        if (island.bunker_sealed != 0 && lead->pos.y < kBunkerBelowY && lead->pos.z < kBunkerLandwardZ)
            t.pos = kSealedBunkerArrival;
    } else if (is_dungeon_arena(t.arena)) {
        // Tested before any fallback, so these runs refuse the follower outright and do not send
        // them to the hub.
        if (follow_blocked(sat) || in_siege_range(sat.return_region) || is_island_ruins_region(sat.return_region))
            return std::nullopt;
        // Nobody is put into the dungeon itself. In an ordinary run the follower goes to the hub;
        // for a megadungeon, island ruins or a raid they go to where the leader entered from, if
        // that region still exists.
        if ((sat.megadungeon == 0 && sat.island_ruins == 0 && sat.raid == 0) || hub.region_sim(sat.return_region) == nullptr) {
            t = hub_target(hub);
        } else {
            // The stored position is used only when a pose was saved; otherwise a fixed point
            // stands in for it.
            t = FollowTarget{sat.return_region, static_cast<ArenaId>(sat.return_arena),
                             sat.has_return_pose != 0 ? sat.return_pos : kReturnPointFallback, sat.return_yaw, false};
        }
    } else if (refuses_followers(t.arena) || follow_blocked(sat) || in_siege_range(t.region)) {
        return std::nullopt;
    }
    // Comes last because the target may have changed above: a leader's return point can itself lie
    // on a personal island.
    if (is_personal_island(t.arena) && island_full(hub, t.region, player_id)) return std::nullopt;
    return t;
}

}  // namespace

bool RegionManager::join_crew_by_code(uint64_t player_id, PlayerSession& me, const CrewActionMsg& msg,
                                      std::string& reply) {
    // 1-5. The code, the throttle and the crew.
    const std::string code = hub::normalize_crew_code(msg.code);
    // A code of the wrong length or a try during a block ends before the lookup, so neither counts
    // as a failure.
    if (code.size() != hub::kCrewCodeLength) return false;
    hub::CrewJoinRateState& rate = crew_join_rates[player_id];
    if (hub_clock < rate.blocked_until) return false;
    auto code_it = crew_codes.find(code);
    if (code_it == crew_codes.end()) {
        failed_lookup(*this, player_id, code);
        return false;
    }
    const uint32_t crew_id = code_it->second;
    auto crew_it = crews.find(crew_id);
    if (crew_it == crews.end()) return false;
    CrewGroup& crew = crew_it->second;
    // An expiry of 0 means the code does not run out. Only the code is dropped here; the crew and
    // its members stay together, but nobody else can join by it.
    if (crew.expires_at > 0.0 && crew.expires_at < hub_clock) {
        crew_codes.erase(code_it);
        crew.code.clear();
        return false;
    }
    // A crew bound to the backend needs a backend answer for this player and this code, even
    // though the code is known here. Without one, failed_lookup asks, and
    // apply_resolved_crew_invite later comes back through this method with the answer stored.
    if (crew.vesk_bound && !local_sandbox && vesk_sync_enabled) {
        auto resolved = crew_resolved_codes.find(player_id);
        if (resolved == crew_resolved_codes.end() || resolved->second != code) {
            failed_lookup(*this, player_id, code);
            return false;
        }
        // An answer serves for one attempt: if a check below refuses the joiner, the next try has
        // to ask again.
        crew_resolved_codes.erase(resolved);
    }
    // 6. The joiner.
    if (std::find(crew.members.begin(), crew.members.end(), player_id) != crew.members.end()) return false;
    // last_join_at is set only by a join that went through, so refused attempts do not lengthen
    // the wait.
    if (hub_clock - rate.last_join_at < hub::kCrewJoinSpacingS) return false;
    if (crew.members.size() >= crew.max_members) return false;
    ArenaSim* own = region_sim(me.region_id);
    // A player on a dungeon run of their own must end it first, since following clears the satchel
    // below.
    if (own == nullptr || me.satchel.active != 0 || joiner_region_refused(own->arena)) return false;
    const CombatantState* mine = own->find_player_combatant(player_id);
    if (mine == nullptr || busy_phase(*mine) || on_barred_ship(*own, *mine)) return false;
    if (own->arena == ArenaId::GraveyardHub && is_in_graveyard_pit(mine->pos)) return false;
    if (own->is_player_in_recent_combat(player_id, 6.0f)) return false;
    // 7-8. The leader and where the player goes.
    const uint64_t leader_id = crew.leader;
    // Settled before the old crew is left, so a leader who cannot be followed does not cost the
    // player their present crew.
    const std::optional<FollowTarget> target = follow_target(*this, player_id, me, leader_id);
    if (!target) return false;
    const FollowTarget& t = *target;
    // 9. Join.
    leave_crew(player_id);
    // leave_crew may have erased a crew, so the group is looked up anew and the earlier reference
    // is not used again.
    auto again = crews.find(crew_id);
    if (again == crews.end()) return false;
    CrewGroup& joined = again->second;
    joined.members.push_back(player_id);
    player_crews[player_id] = joined.id;
    rate.failures = 0;
    rate.last_join_at = hub_clock;
    // The player's dungeon satchels end only once the player has followed: a
    // refused transfer leaves them as they were.
    bool moved = true;
    // Three cases: another region needs a transfer, the same region only a relocation, and aboard
    // in the same region nothing yet, because boarding below sets the position.
    if (t.region != me.region_id) {
        moved = transfer_player(player_id, t.region, t.arena, "", !t.aboard, t.pos, t.yaw, true);
    } else if (!t.aboard) {
        moved = own->relocate_player(player_id, t.pos, t.yaw);
    }
    // Looked up again, since the move may have changed the session's region; what follows works
    // with where the player really is.
    PlayerSession* s = find_session(player_id);
    if (moved && s != nullptr) {
        s->satchel = {};
        s->satchel_saved = false;
        s->saved_satchel = {};
    }
    ArenaSim* there = s != nullptr ? region_sim(s->region_id) : nullptr;
    if (there != nullptr) {
        // Boarding needs leader and player in one region, so it is left out if the transfer did
        // not bring the player there.
        if (t.aboard && s->region_id == t.region) board_leaders_ship(*there, player_id, leader_id);
        // The region's copy of the crew id is set after the move, so that it reaches the region
        // the player ended up in.
        there->set_player_crew_id(player_id, joined.id);
    }
    const CombatantState* arrived = there != nullptr ? there->find_player_combatant(player_id) : nullptr;
    if (arrived != nullptr) {
        const Vec3 at = there->combatant_world_pos(*arrived);
        const uint8_t count = static_cast<uint8_t>(joined.members.size());
        // The joiner's notice has source 0 and carries the code. The others name the joiner as
        // source and carry no code; a member without a combatant gets the joiner's id as target as
        // well.
        crew_notice(*this, player_id, 0, arrived->entity_id, at, count, code, there->tick);
        for (uint64_t m : joined.members) {
            if (m == player_id) continue;
            const PlayerSession* ms = find_session(m);
            const ArenaSim* mr = ms != nullptr ? region_sim(ms->region_id) : nullptr;
            const CombatantState* mc = mr != nullptr ? mr->find_player_combatant(m) : nullptr;
            crew_notice(*this, m, arrived->entity_id, mc != nullptr ? mc->entity_id : arrived->entity_id, at, count,
                        std::string(), there->tick);
        }
    }
    reply = code;
    // The join stands even when the move was refused: membership was set before it and is not
    // taken back.
    return true;
}

bool RegionManager::apply_resolved_crew_invite(uint64_t player_id, const std::string& raw_code, bool answered,
                                               bool active, const std::string& leader_warrior_id,
                                               uint8_t max_members) {
    const std::string code = hub::normalize_crew_code(raw_code);
    // Cleared whatever the answer was, even for a player who has gone; otherwise failed_lookup
    // would ignore that player's later tries.
    crew_lookups_pending.erase(player_id);
    if (find_session(player_id) == nullptr) return false;
    if (answered && active && !leader_warrior_id.empty() && code.size() == hub::kCrewCodeLength) {
        // Brings the backend's number into the allowed range: 0 becomes 1, and too large a number
        // becomes kCrewMaxMembers.
        const uint8_t m = std::clamp<uint8_t>(max_members, 1, hub::kCrewMaxMembers);
        auto known = crew_codes.find(code);
        if (known != crew_codes.end()) {
            auto c = crews.find(known->second);
            // Only a crew bound to the backend takes its size from there; a crew made on this hub
            // under the same code keeps its own.
            if (c != crews.end() && c->second.vesk_bound) c->second.max_members = m;
        } else {
            uint64_t leader = 0;
            for (const auto& [id, ls] : sessions) {
                if (ls.vesk_backed && ls.warrior_key == leader_warrior_id) {
                    leader = id;
                    break;
                }
            }
            // A crew can be set up only around a leader who is online here and in no crew. A
            // leader already in one is left there, and the join fails.
            if (leader == 0 || player_crews.count(leader) != 0) return false;
            CrewGroup crew{};
            crew.id = next_crew_id++;
            crew.code = code;
            crew.leader = leader;
            crew.members = {leader};
            crew.vesk_bound = true;
            crew.expires_at = hub_clock + hub::kBackendCrewCodeLifetimeS;
            crew.max_members = m;
            // Taken before crew is moved into the map.
            const uint32_t made = crew.id;
            crew_codes[code] = made;
            player_crews[leader] = made;
            crews.emplace(made, std::move(crew));
            set_crew_id_in_region(leader, made);
        }
        // Must be stored before the call below, since join_crew_by_code looks for it; without it
        // the join would only ask the backend again.
        crew_resolved_codes[player_id] = code;
        CrewActionMsg join{};
        join.action = CrewActionKind::JoinByCode;
        join.code = code;
        std::string reply;
        const bool joined = handle_crew_action(player_id, join, reply);
        // The join may stop before it uses the answer, for instance during a block, so what is
        // left is removed and cannot serve a later attempt.
        crew_resolved_codes.erase(player_id);
        return joined;
    }
    // Only a real answer may retire a code; when the backend gave none, the code stays as it is.
    if (answered) {
        auto known = crew_codes.find(code);
        if (known != crew_codes.end()) {
            auto c = crews.find(known->second);
            if (c == crews.end()) {
                crew_codes.erase(known);
            } else if (c->second.vesk_bound) {
                // The code goes from the crew and from the index together, so that neither points
                // to the other. The members stay in their crew, and a crew made on this hub is not
                // touched.
                c->second.code.clear();
                crew_codes.erase(known);
            }
        }
    }
    hub::CrewJoinRateState& rate = crew_join_rates[player_id];
    // failed_lookup raised the count when it asked. After the fifth such failure it stands at 5,
    // which is above 4, so the block starts with this answer and does not wait for a sixth try.
    if (rate.failures > kLocalFailuresBeforeBlock) {
        rate.failures = 0;
        rate.blocked_until = hub_clock + hub::kCrewJoinBlockS;
    }
    return false;
}

}  // namespace tw
