// Crews: create with a fresh code, join by code next to the leader, leave
// (a leaving leader disbands the crew), the join throttle, and the backend's
// answers for codes this hub does not know.
#include "server/hub/crews.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "server/hub/region_manager.h"
#include "shared/collision/arena_box.h"

namespace tw {

namespace {

constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCodeDraws = 16;
// Failures are compared before they are counted: without a backend four failures are counted and
// the fifth starts the block. With one, the limit here is five, but a negative backend answer
// already blocks at the fifth, in apply_resolved_crew_invite.
constexpr uint8_t kLocalFailuresBeforeBlock = 4;
constexpr uint8_t kBackendFailuresBeforeBlock = 5;
constexpr float kPiCrews = 3.14159265f;
constexpr Vec3 kHubFollowPos{-58.0f, 0.0f, 15.2f};
constexpr float kHubFollowLift = 0.08f;
// Both ends are inclusive: a target region from 200000 to 299999 is refused, as is a dungeon whose
// return region lies there.
constexpr uint64_t kSiegeRegionLow = 200000, kSiegeRegionHigh = 299999;

// Compares the arena's underlying number, so the lists below must stay in step with the values of
// ArenaId.
bool arena_in(ArenaId a, std::initializer_list<uint8_t> list) {
    for (uint8_t v : list) {
        if (static_cast<uint8_t>(a) == v) return true;
    }
    return false;
}
bool is_dungeon_arena(ArenaId a) { return arena_in(a, {5, 6, 7, 8}); }
bool is_personal_island(ArenaId a) { return arena_in(a, {14}); }
// Crypt cells, personal crypts, raid sanctums and guild fortresses take no followers.
bool refuses_followers(ArenaId a) { return arena_in(a, {3, 4, 12, 13}); }
// Arenas a joiner may not leave to follow a leader. This differs from refuses_followers: from 3 or
// 4 a player may leave, though nobody may follow into them.
bool joiner_region_refused(ArenaId a) { return arena_in(a, {5, 6, 7, 8, 12, 13}); }
bool busy_phase(const CombatantState& c) {
    return c.phase == CombatPhase::Shattered || static_cast<uint8_t>(c.phase) == 12;
}

// Draws six characters, three from each of two mixes of clock and random device. Uniqueness is not
// checked here; the caller compares the result with crew_codes and draws again.
std::string draw_code() {
    std::random_device rd;
    auto next = [&]() { return static_cast<uint64_t>(rd()); };
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 ((next() << 32) | next());
    std::string code;
    auto three = [&]() {
        for (int i = 0; i < 3; ++i) {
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

struct FollowTarget {
    uint64_t region = 0;
    ArenaId arena = ArenaId::GraveyardHub;
    Vec3 pos{};
    float yaw = 0.0f;
};

// The fallback destination at the hub. The floor is probed from a height of 2 and the player is
// set 0.08 above it; without a hub region the floor counts as 0, giving y = 0.08.
FollowTarget hub_target(const RegionManager& hub) {
    FollowTarget t{kHubRegionId, ArenaId::GraveyardHub, kHubFollowPos, kPiCrews};
    const ArenaSim* home = hub.region_sim(kHubRegionId);
    const float floor = home != nullptr ? home->eval_support_floor_y(kHubFollowPos.x, 2.0f, kHubFollowPos.z) : 0.0f;
    t.pos.y = floor + kHubFollowLift;
    return t;
}

// Players other than the owner on a personal island; four is full.
bool island_full(const RegionManager& hub, uint64_t region_id, uint64_t player_id) {
    const ArenaSim* r = hub.region_sim(region_id);
    // An unknown region counts as full, so the join is refused rather than sent nowhere.
    if (r == nullptr) return true;
    const std::string& owner = r->owner_warrior_key;
    // An empty owner key matches nobody, not even a session whose own key is empty; everyone there
    // then counts as a visitor.
    auto is_owner = [&](const RegionManager::PlayerSession& s) { return !owner.empty() && s.warrior_key == owner; };
    const RegionManager::PlayerSession* me = hub.find_session(player_id);
    if (me != nullptr && is_owner(*me)) return false;
    size_t visitors = 0;
    bool already = false;
    for (const auto& [id, s] : hub.sessions) {
        if (s.region_id != region_id || is_owner(s)) continue;
        ++visitors;
        if (id == player_id) already = true;
    }
    // A player already on the island needs no new place: with four visitors including this player
    // the answer is false, with four others it is true.
    return !already && visitors >= 4;
}

}  // namespace

// Drops everything but letters and digits and upper-cases the rest, so "ab-c 2d3" becomes
// "ABC2D3". Length is not checked here; callers compare it with kCrewCodeLength. The casts matter
// because the cctype functions are undefined for negative char values.
std::string hub::normalize_crew_code(std::string_view code) {
    std::string out;
    for (const char c : code) {
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

uint32_t RegionManager::player_crew_id(uint64_t player_id) const {
    auto it = player_crews.find(player_id);
    return it == player_crews.end() ? 0 : it->second;
}

// Empty both for a player without a crew and for a crew whose code has lapsed and been cleared.
std::string RegionManager::player_crew_code(uint64_t player_id) const {
    auto it = crews.find(player_crew_id(player_id));
    return it == crews.end() ? std::string() : it->second.code;
}

std::vector<hub::CrewResolveRequest> RegionManager::drain_crew_resolve_requests() {
    return hub::take_queue(bridge_queues.crew_resolve_requests);
}

// Returns true whenever the player had a crew entry, even if the group itself is already gone. The
// crew lives on only if members remain and the one leaving is not the leader.
bool RegionManager::leave_crew(uint64_t player_id) {
    auto pc = player_crews.find(player_id);
    if (pc == player_crews.end()) return false;
    const uint32_t crew_id = pc->second;
    player_crews.erase(pc);
    auto it = crews.find(crew_id);
    if (it == crews.end()) return true;
    CrewGroup& crew = it->second;
    std::erase(crew.members, player_id);
    if (!crew.members.empty() && crew.leader != player_id) return true;
    for (uint64_t m : crew.members) player_crews.erase(m);
    // An empty code means the entry was dropped earlier. The code must be erased before the crew,
    // since the reference points into the entry the next line destroys.
    if (!crew.code.empty()) crew_codes.erase(crew.code);
    crews.erase(it);
    return true;
}

namespace {

// The crew notice of kind CrewUpdate for one player.
void crew_notice(RegionManager& hub, uint64_t to, uint64_t source, uint64_t target, const Vec3& pos, uint8_t count,
                 const std::string& text, uint32_t tick) {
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
    // While one question to the backend is open, further tries by the same player neither count as
    // failures nor queue another request.
    if (backend && hub.crew_lookups_pending.count(player_id) != 0) return;
    const uint8_t limit = backend ? kBackendFailuresBeforeBlock : kLocalFailuresBeforeBlock;
    if (rate.failures >= limit) {
        rate.failures = 0;
        rate.blocked_until = hub.hub_clock + hub::kCrewJoinBlockS;
        std::fprintf(stderr, "[crew] rate-limited failed JoinByCode for player %llu\n",
                     static_cast<unsigned long long>(player_id));
        return;
    }
    ++rate.failures;
    // With a full queue the failure still counts, but no pending mark is set, so the player can
    // ask again at once.
    if (!backend || hub.bridge_queues.crew_resolve_requests.size() >= hub::kCrewResolveQueueCap) return;
    hub.crew_lookups_pending.insert(player_id);
    hub.bridge_queues.crew_resolve_requests.push_back(hub::CrewResolveRequest{player_id, code});
}

}  // namespace

bool RegionManager::handle_crew_action(uint64_t player_id, const CrewActionMsg& msg, std::string& reply) {
    PlayerSession* s = find_session(player_id);
    switch (msg.action) {
        case CrewActionKind::Leave:
            return leave_crew(player_id);
        case CrewActionKind::CreateInvite: {
            if (s == nullptr) return false;
            hub::CrewJoinRateState& rate = crew_join_rates[player_id];
            // The time is stamped before the code is drawn, so an attempt that finds no free code
            // also uses up the spacing.
            if (hub_clock - rate.last_create_at < hub::kCrewCreateSpacingS) return false;
            rate.last_create_at = hub_clock;
            leave_crew(player_id);
            std::string code = draw_code();
            // At most 16 draws in all: the one above and up to 15 repeats.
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
            crews.emplace(crew.id, std::move(crew));
            // The notice needs a combatant for its position and entity id. Without one the crew
            // still exists and the code is still returned in reply.
            if (ArenaSim* region = region_sim(s->region_id)) {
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
    if (s == nullptr) return false;
    const std::string code = hub::normalize_crew_code(msg.code);
    // A code of the wrong length is turned away before the throttle, so it costs no failure.
    if (code.size() != hub::kCrewCodeLength) return false;
    hub::CrewJoinRateState& rate = crew_join_rates[player_id];
    if (hub_clock < rate.blocked_until) return false;
    auto code_it = crew_codes.find(code);
    if (code_it == crew_codes.end()) {
        failed_lookup(*this, player_id, code);
        return false;
    }
    auto crew_it = crews.find(code_it->second);
    if (crew_it == crews.end()) return false;
    CrewGroup& crew = crew_it->second;
    // A lapsed code closes the crew to newcomers but does not disband it. Clearing the crew's copy
    // keeps leave_crew from later erasing an entry that another crew has since taken under the
    // same code.
    if (crew.expires_at > 0.0 && crew.expires_at < hub_clock) {
        crew_codes.erase(code_it);
        crew.code.clear();
        return false;
    }
    // A backend-bound crew admits a player only with a confirmation for this very code, left by
    // apply_resolved_crew_invite just before it calls in here. Any other attempt goes to
    // failed_lookup, which may ask the backend. The confirmation is used up below, even if a later
    // check refuses the join.
    if (crew.vesk_bound && !local_sandbox && vesk_sync_enabled) {
        auto resolved = crew_resolved_codes.find(player_id);
        if (resolved == crew_resolved_codes.end() || resolved->second != code) {
            failed_lookup(*this, player_id, code);
            return false;
        }
        crew_resolved_codes.erase(resolved);
    }
    // 6. The joiner.
    if (std::find(crew.members.begin(), crew.members.end(), player_id) != crew.members.end()) return false;
    if (hub_clock - rate.last_join_at < hub::kCrewJoinSpacingS) return false;
    if (crew.members.size() >= crew.max_members) return false;
    ArenaSim* own = region_sim(s->region_id);
    if (own == nullptr || s->satchel.active != 0 || joiner_region_refused(own->arena)) return false;
    const CombatantState* me = own->find_player_combatant(player_id);
    if (me == nullptr || busy_phase(*me)) return false;
    if (own->arena == ArenaId::GraveyardHub && is_in_graveyard_pit(me->pos)) return false;
    if (own->is_player_in_recent_combat(player_id, 6.0f)) return false;
    // 7-8. The leader and where the player goes.
    const uint64_t leader_id = crew.leader;
    const PlayerSession* leader = find_session(leader_id);
    ArenaSim* lead_region = leader != nullptr ? region_sim(leader->region_id) : nullptr;
    const CombatantState* lead = lead_region != nullptr ? lead_region->find_player_combatant(leader_id) : nullptr;
    // The leader must be present with a combatant, since the destination is worked out from where
    // the leader stands.
    if (lead == nullptr || busy_phase(*lead)) return false;
    // The offset runs along (cos yaw, -sin yaw) on the ground plane: at yaw 0 the follower stands
    // kCrewFollowDistanceM further along +x, at a quarter turn along -z. Height and facing are the
    // leader's.
    FollowTarget t{leader->region_id, lead_region->arena,
                   Vec3{lead->pos.x + hub::kCrewFollowDistanceM * std::cos(lead->yaw), lead->pos.y,
                        lead->pos.z - hub::kCrewFollowDistanceM * std::sin(lead->yaw)},
                   lead->yaw};
    // Nobody is placed inside a dungeon arena by this branch's own choice of region: the follower
    // goes where the leader's satchel says the leader will return, or to the hub if no special run
    // is marked or that region is gone.
    if (is_dungeon_arena(t.arena)) {
        const DungeonSatchel& sat = leader->satchel;
        if (sat.return_region >= kSiegeRegionLow && sat.return_region <= kSiegeRegionHigh) return false;
        if (sat.megadungeon == 0 && sat.island_ruins == 0 && sat.raid == 0) {
            t = hub_target(*this);
        } else if (region_sim(sat.return_region) == nullptr) {
            t = hub_target(*this);
        } else {
            t = FollowTarget{sat.return_region, static_cast<ArenaId>(sat.return_arena),
                             sat.has_return_pose != 0 ? sat.return_pos : Vec3{0.0f, 0.05f, 0.0f}, sat.return_yaw};
        }
    } else if (refuses_followers(t.arena)) {
        return false;
    } else if (t.region >= kSiegeRegionLow && t.region <= kSiegeRegionHigh) {
        return false;
    }
    // Tested after the redirect above, so it also covers a leader in a dungeon whose return region
    // is a personal island.
    if (is_personal_island(t.arena) && island_full(*this, t.region, player_id)) return false;
    // 9. Join.
    leave_crew(player_id);
    // Leaving may have erased another crew, so the target is looked up afresh. Its code entry is
    // still there because the player was not one of its members.
    auto again = crews.find(code_it->second);
    if (again == crews.end()) return false;
    CrewGroup& joined = again->second;
    joined.members.push_back(player_id);
    player_crews[player_id] = joined.id;
    rate.failures = 0;
    rate.last_join_at = hub_clock;
    // The player's dungeon satchels end only once the player has followed: a
    // refused transfer leaves them as they were.
    const bool moved = t.region == s->region_id
                           ? own->relocate_player(player_id, t.pos, t.yaw)
                           : transfer_player(player_id, t.region, t.arena, "", true, t.pos, t.yaw, true);
    // The session is looked up again because the move may have changed it, and its region now
    // tells where the player really stands.
    s = find_session(player_id);
    // Membership does not depend on the move: if it is refused, the player stays put as a crew
    // member and the notices below carry that position.
    if (moved && s != nullptr) {
        s->satchel = {};
        s->satchel_saved = false;
        s->saved_satchel = {};
    }
    ArenaSim* there = s != nullptr ? region_sim(s->region_id) : nullptr;
    const CombatantState* arrived = there != nullptr ? there->find_player_combatant(player_id) : nullptr;
    if (arrived != nullptr) {
        const Vec3 at = there->combatant_world_pos(*arrived);
        const uint8_t count = static_cast<uint8_t>(joined.members.size());
        crew_notice(*this, player_id, 0, arrived->entity_id, at, count, code, there->tick);
        for (uint64_t m : joined.members) {
            if (m == player_id) continue;
            const PlayerSession* ms = find_session(m);
            const ArenaSim* mr = ms != nullptr ? region_sim(ms->region_id) : nullptr;
            const CombatantState* mc = mr != nullptr ? mr->find_player_combatant(m) : nullptr;
            // The other members get the newcomer as source and themselves as target, or the
            // newcomer again if they have no combatant. Their text is empty; the code goes only to
            // the newcomer.
            crew_notice(*this, m, arrived->entity_id, mc != nullptr ? mc->entity_id : arrived->entity_id, at, count,
                        std::string(), there->tick);
        }
    }
    reply = code;
    return true;
}

// Takes the backend's answer to a queued lookup. A good answer makes the crew known here if
// needed, then runs the ordinary join, so every check in handle_crew_action still applies.
bool RegionManager::apply_resolved_crew_invite(uint64_t player_id, const std::string& raw_code, bool answered,
                                               bool active, const std::string& leader_warrior_id,
                                               uint8_t max_members) {
    const std::string code = hub::normalize_crew_code(raw_code);
    // Cleared before anything can return, so even a useless answer lets the player ask again.
    crew_lookups_pending.erase(player_id);
    if (find_session(player_id) == nullptr) return false;
    if (answered && active && !leader_warrior_id.empty() && code.size() == hub::kCrewCodeLength) {
        // Keeps the size in range: 0 becomes 1, and anything above kCrewMaxMembers is cut to it.
        const uint8_t m = std::clamp<uint8_t>(max_members, 1, hub::kCrewMaxMembers);
        auto known = crew_codes.find(code);
        if (known != crew_codes.end()) {
            auto c = crews.find(known->second);
            // Only a backend-bound crew takes its size from the answer; one created on this hub
            // keeps its own.
            if (c != crews.end() && c->second.vesk_bound) c->second.max_members = m;
        } else {
            uint64_t leader = 0;
            for (const auto& [id, ls] : sessions) {
                if (ls.vesk_backed && ls.warrior_key == leader_warrior_id) {
                    leader = id;
                    break;
                }
            }
            // The crew can be set up only around a leader who has a session here and belongs to no
            // crew yet, as a player has a single entry in player_crews.
            if (leader == 0 || player_crews.count(leader) != 0) return false;
            CrewGroup crew{};
            crew.id = next_crew_id++;
            crew.code = code;
            crew.leader = leader;
            crew.members = {leader};
            crew.vesk_bound = true;
            crew.expires_at = hub_clock + hub::kBackendCrewCodeLifetimeS;
            crew.max_members = m;
            crew_codes[code] = crew.id;
            player_crews[leader] = crew.id;
            crews.emplace(crew.id, std::move(crew));
        }
        crew_resolved_codes[player_id] = code;
        CrewActionMsg join{};
        join.action = CrewActionKind::JoinByCode;
        join.code = code;
        std::string reply;
        const bool joined = handle_crew_action(player_id, join, reply);
        // The join may have been refused before it used the confirmation, so it is removed here
        // and cannot serve a later attempt.
        crew_resolved_codes.erase(player_id);
        return joined;
    }
    // A definite answer that cannot be used retires the code of a backend-bound crew, whose
    // members stay together. Without an answer nothing is known about the code, so it is left
    // alone.
    if (answered) {
        auto known = crew_codes.find(code);
        if (known != crew_codes.end()) {
            auto c = crews.find(known->second);
            if (c == crews.end()) {
                crew_codes.erase(known);
            } else if (c->second.vesk_bound) {
                c->second.code.clear();
                crew_codes.erase(known);
            }
        }
    }
    hub::CrewJoinRateState& rate = crew_join_rates[player_id];
    // The failure was counted when the lookup was queued, so the fifth one in a row makes 5 > 4
    // and starts the block as soon as its answer arrives.
    if (rate.failures > kLocalFailuresBeforeBlock) {
        rate.failures = 0;
        rate.blocked_until = hub_clock + hub::kCrewJoinBlockS;
    }
    return false;
}

}  // namespace tw
