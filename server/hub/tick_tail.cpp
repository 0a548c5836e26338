// The tail of the hub tick: the mausoleum crypt lift and the return lifts of
// personal crypts, the pending moves of the session walk in the order they
// were queued, and the hearth recalls that finished this tick.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

// A lift rides 1.6 s, 96 ticks counting the one that called it. Ninety-six
// float additions of the tick stay a hair below 1.6, so arrival is judged
// half a tick early.
constexpr float kLiftRideS = 1.6f;
// At 1/60 s a tick this is about 1.5917: tick 95 stands at 1.5833 and rides on, tick 96 at roughly
// 1.6 arrives.
constexpr float kLiftArrivesAtS = kLiftRideS - 0.5f * kRegionDt;
constexpr float kChestPopS = 1.15f;
constexpr float kChestPopRiseMps = 2.2f;
constexpr uint8_t kSystemChannel = 11;
constexpr Vec3 kCryptChestSpawn{2.55f, 0.0f, 4.2f};
constexpr Vec3 kInnChestSpawn{-6.2f, 0.8f, 53.2f};
constexpr Vec3 kCoveChestSpawn{-47.2f, 0.8f, 40.2f};
constexpr Vec3 kBunkerChestSpawn{2.0f, 0.0f, 8.5f};

// The box is centred on x -72, z -9.5 and reaches 1.75 to each side, so z runs from -11.25 to
// -7.75. step_return_lifts sets players down at z -11.95, just outside, so one who has come back
// does not count as standing on the lift.
bool on_lift_box(const Vec3& p) {
    return std::fabs(p.x + 72.0f) <= 1.75f && std::fabs(p.z + 9.5f) <= 1.75f && p.y >= 30.0f && p.y <= 35.8f;
}

// The plate is centred on x 0, z 2 and ends at z 3.75. step_crypt_lift lands its riders between z
// 3.9875 and 4.4125, so an arrival is not already standing on the way back.
bool on_return_plate(const Vec3& p) {
    return std::fabs(p.x) <= 1.75f && std::fabs(p.z - 2.0f) <= 1.75f && p.y >= -0.6f && p.y <= 5.0f;
}

const char* chest_name(HearthBindKind kind) {
    switch (kind) {
        case HearthBindKind::PortTavern: return "Fjord Port Inn Chest";
        case HearthBindKind::SmugglerCove: return "Pirate's Cove Smuggler Chest";
        case HearthBindKind::Homestead: return "Personal Island Bunker Chest";
        case HearthBindKind::ShipCabin: return "Argonaut Galley Cabin Chest";
        default: return "Personal Crypt Chest";
    }
}

// A crypt lift's ride written into the region it runs in: the progress byte
// (at least 1 while riding), its fraction, a zero byte and the crypt mode;
// all zero with that mode once it has arrived.
void write_lift_animation(ArenaSim& region, float timer_s, bool arrived) {
    LiftAnimation& a = region.lift_animation;
    a.mode = kLiftAnimationModeCrypt;
    a.reserved = 0;
    if (arrived) {
        a.progress = 0;
        a.fraction = 0.0f;
        return;
    }
    // Half way, at 0.8 s, 127.5 rounds to 128 and the fraction becomes 128/255, about 0.502. It is
    // taken from the rounded byte so that the two agree. The floor of 1 keeps a ride that has
    // barely begun apart from an arrived one, whose byte is 0.
    const float p = std::round(std::clamp(timer_s / kLiftRideS, 0.0f, 1.0f) * 255.0f);
    a.progress = static_cast<uint8_t>(std::max(1.0f, p));
    a.fraction = static_cast<float>(a.progress) / 255.0f;
}

// The crypt key of a session: its warrior, else its name.
std::string crypt_key(const RegionManager::PlayerSession& s) {
    if (!s.warrior_key.empty()) return s.warrior_key;
    return s.display_name + kCryptKeySeparator;
}

}  // namespace

// Advances the hub's one lift by a tick and, on arrival, queues a move for each player it takes.
// Before that only timer and animation change; who rides, and to which crypt, is judged from
// positions and sessions at the arrival tick.
void RegionManager::step_crypt_lift() {
    if (!crypt_lift_active) return;
    ArenaSim* hub = region_sim(kHubRegionId);
    if (hub == nullptr) {
        crypt_lift_active = false;
        crypt_lift_caller = 0;
        crypt_lift_timer = 0.0f;
        crypt_lift_riders.clear();
        return;
    }
    crypt_lift_timer += kRegionDt;
    write_lift_animation(*hub, crypt_lift_timer, false);
    if (crypt_lift_timer < kLiftArrivesAtS) return;
    crypt_lift_active = false;
    crypt_lift_timer = 0.0f;
    write_lift_animation(*hub, 0.0f, true);
    // If the caller's session is gone, the asker with the lowest id stands in. If that one has no
    // session either, the owner lookup below fails and riders bound for the default owner stay
    // where they are.
    uint64_t default_owner = crypt_lift_caller;
    if (find_session(crypt_lift_caller) == nullptr && !crypt_lift_riders.empty())
        default_owner = *std::min_element(crypt_lift_riders.begin(), crypt_lift_riders.end());
    // Every player in the hub may ride, in ascending id order: one standing on
    // the lift box, or one who asked and is still by the mausoleum. With two
    // or more askers each asker goes to its own crypt, everybody else to the
    // default owner's.
    std::vector<uint64_t> players;
    players.reserve(sessions.size());
    for (const auto& entry : sessions) players.push_back(entry.first);
    std::sort(players.begin(), players.end());
    for (uint64_t rider : players) {
        const PlayerSession* s = find_session(rider);
        if (s == nullptr || s->region_id != kHubRegionId || s->outlaw_level != 0) continue;
        if (hub->is_player_in_recent_combat(rider, kRecentCombatS)) continue;
        const CombatantState* st = hub->find_player_combatant(rider);
        if (st == nullptr || st->phase == CombatPhase::Shattered) continue;
        const bool asked = crypt_lift_riders.count(rider) != 0;
        if (!on_lift_box(st->pos) && !(asked && is_in_mausoleum_interact_zone(ArenaId::GraveyardHub, st->pos)))
            continue;
        // Say 7 called and both 7 and 9 asked: 9 is bound for its own crypt, and 12, who merely
        // stands on the box, for 7's. With 7 as the only asker, 12 still goes to 7's.
        const uint64_t owner_id = crypt_lift_riders.size() >= 2 && asked ? rider : default_owner;
        const PlayerSession* owner = find_session(owner_id);
        if (owner == nullptr) continue;
        PendingMove m;
        m.player_id = rider;
        m.arena = ArenaId::PersonalCrypt;
        // A crew mate rides into its leader's crypt while the leader is in it and it has room.
        uint64_t leader_crypt = 0;
        if (auto crew = player_crews.find(owner_id); crew != player_crews.end()) {
            auto group = crews.find(crew->second);
            // An owner who leads the crew has nobody to follow, so leader stays null and the
            // checks below fail.
            const PlayerSession* leader =
                group != crews.end() && group->second.leader != owner_id ? find_session(group->second.leader) : nullptr;
            const ArenaSim* there = leader != nullptr && leader->region_id >= 10000 ? region_sim(leader->region_id) : nullptr;
            auto key = leader != nullptr ? personal_crypt_owners.find(leader->region_id) : personal_crypt_owners.end();
            if (there != nullptr && there->arena == ArenaId::PersonalCrypt && key != personal_crypt_owners.end() &&
                there->free_slot_count() >= 1) {
                leader_crypt = leader->region_id;
                // This is the key of the crypt the leader stands in, which may be another
                // player's. step_pending_moves compares it with the recorded owner and allocates a
                // region anew if they differ, so the leader's own key would not do.
                m.region_key = key->second;
            }
        }
        if (leader_crypt != 0) {
            m.target_region = leader_crypt;
        } else if (owner->vesk_backed) {
            m.region_key = crypt_key(*owner);
            // The region already noted in the owner's session is used again; an id below 10000
            // counts as none, and one is allocated from the key.
            m.target_region = owner->personal_crypt_region >= 10000 ? owner->personal_crypt_region
                                                                     : allocate_personal_crypt_region_id(m.region_key);
        } else {
            m.region_key = (local_sandbox ? "sandbox:" : "session_crypt:") + std::to_string(owner_id);
            m.target_region = allocate_personal_crypt_region_id(m.region_key);
        }
        // The rider keeps its place on the platform: its offset from the lift's centre is clamped,
        // and in z also shrunk to a quarter and set around 4.2. From x -73.5, z -9.0 the offsets
        // -1.5 and 0.5 give x -1.15 and z 0.5 * 0.25 + 4.2 = 4.325.
        const float dx = std::clamp(st->pos.x + 72.0f, -1.15f, 1.15f);
        m.use_spawn = true;
        m.spawn_pos = Vec3{dx, 0.0f, std::clamp(st->pos.z + 9.5f, -0.85f, 0.85f) * 0.25f + 4.2f};
        m.spawn_yaw = st->yaw;
        m.keep_motion = true;
        m.pitch = st->pitch;
        if (CombatantState* c = hub->find_player_combatant_mut(rider)) sf::lift_rider_mark(*c) = 0;
        pending_moves_.push_back(std::move(m));
    }
    crypt_lift_riders.clear();
    crypt_lift_caller = 0;
}

// Each entry pairs a crypt's region id with its own timer, so several crypts can ride at once. An
// entry ends on arrival, or when its region is gone or is no personal crypt. Each path through the
// loop either erases or advances the iterator, not both.
void RegionManager::step_return_lifts() {
    for (auto it = return_lifts.begin(); it != return_lifts.end();) {
        const uint64_t crypt = it->first;
        ArenaSim* region = region_sim(crypt);
        if (region == nullptr || region->arena != ArenaId::PersonalCrypt) {
            it = return_lifts.erase(it);
            continue;
        }
        it->second += kRegionDt;
        write_lift_animation(*region, it->second, false);
        if (it->second < kLiftArrivesAtS) {
            ++it;
            continue;
        }
        write_lift_animation(*region, 0.0f, true);
        std::vector<uint64_t> riders;
        for (const auto& [player, s] : sessions)
            if (s.region_id == crypt) riders.push_back(player);
        std::sort(riders.begin(), riders.end());
        for (uint64_t rider : riders) {
            const CombatantState* st = region->find_player_combatant(rider);
            // Judged on arrival: a player who stepped off the plate during the ride stays in the
            // crypt, and the lift's entry is erased all the same.
            if (st == nullptr || st->phase == CombatPhase::Shattered || !on_return_plate(st->pos)) continue;
            PendingMove m;
            m.player_id = rider;
            m.target_region = kHubRegionId;
            m.arena = ArenaId::GraveyardHub;
            m.use_spawn = true;
            // Only x carries over, clamped and shifted to the lift's centre: 0.5 in the crypt
            // becomes -71.5 in the hub. Height and z are fixed.
            m.spawn_pos = Vec3{std::clamp(st->pos.x, -1.15f, 1.15f) - 72.0f, 34.0f, -11.95f};
            m.spawn_yaw = st->yaw;
            m.keep_motion = true;
            m.pitch = st->pitch;
            pending_moves_.push_back(std::move(m));
        }
        it = return_lifts.erase(it);
    }
}

// Carries out the moves queued by the lifts and others. What follows the transfer is done only for
// a player who is then in the target region, so a refused move leaves satchel, notice and motion
// untouched.
void RegionManager::step_pending_moves() {
    for (PendingMove& m : pending_moves_) {
        if (m.arena == ArenaId::PersonalCrypt) {
            // A region recorded under another key than the move's is not entered; one is allocated
            // from the key instead. The new id is written back into the move because the arrival
            // check and the later steps read it. An id of 10000 or more with no recorded owner is
            // taken as it is.
            auto owner = personal_crypt_owners.find(m.target_region);
            if (m.target_region < 10000 || (owner != personal_crypt_owners.end() && owner->second != m.region_key))
                m.target_region = allocate_personal_crypt_region_id(m.region_key);
        }
        const bool with_ship = m.region_key != "whale_eruption";
        transfer_player(m.player_id, m.target_region, m.arena, m.region_key, m.use_spawn, m.spawn_pos, m.spawn_yaw,
                        with_ship);
        if (player_region(m.player_id) != m.target_region) continue;
        PlayerSession* s = find_session(m.player_id);
        if (s != nullptr && m.run == PendingMove::Run::End) {
            hub::restore_or_clear_satchel_on_return(s->satchel, s->saved_satchel, s->satchel_saved, m.target_region);
        } else if (s != nullptr && m.run == PendingMove::Run::Replace) {
            // A ruins run that goes down a cave resumes when the cave run ends.
            const bool keep_ruins = m.arrival == PendingMove::Arrival::SaveRuinsRun && s->satchel.active != 0 &&
                                    s->satchel.island_ruins != 0;
            // The order matters: the run still held has to be copied out before m.satchel replaces
            // it. A run saved earlier is overwritten here, by the ruins run or by an empty
            // satchel.
            s->saved_satchel = keep_ruins ? s->satchel : DungeonSatchel{};
            s->satchel_saved = keep_ruins;
            s->satchel = m.satchel;
        }
        if (s != nullptr && m.arrival_notice) loot_notices.push_back(PlayerLootNotice{m.player_id, m.notice});
        if (m.arrival == PendingMove::Arrival::WhaleDelve) finish_whale_delve(m);
        if (m.keep_motion) {
            ArenaSim* region = region_sim(m.target_region);
            if (CombatantState* c = region != nullptr ? region->find_player_combatant_mut(m.player_id) : nullptr) {
                c->vel = m.velocity;
                c->pitch = m.pitch;
            }
        }
    }
}

// Puts the run aside, picks a destination by the bound chest, moves the player and pops them out
// of the chest. A player without a session, region or combatant, or one already shattered, is
// passed over and not tried again, since the whole list is emptied at the end.
void RegionManager::step_hearth_recalls() {
    for (uint64_t player : hearth_recalls_) {
        PlayerSession* s = find_session(player);
        ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr;
        const CombatantState* st = region != nullptr ? region->find_player_combatant(player) : nullptr;
        if (st == nullptr || st->phase == CombatPhase::Shattered) continue;
        flush_intake_into_session_vault(player, *s, *region, true);
        // The recall ends the run, but only once the player has gone: a refused
        // move gives the run back.
        const DungeonSatchel run = s->satchel;
        const DungeonSatchel saved_run = s->saved_satchel;
        const bool saved_present = s->satchel_saved;
        s->satchel = DungeonSatchel{};
        s->saved_satchel = DungeonSatchel{};
        s->satchel_saved = false;
        // The destination by the bound chest.
        uint64_t target = kHubRegionId;
        ArenaId arena = ArenaId::GraveyardHub;
        Vec3 pos = kInnChestSpawn;
        float yaw = 0.0f;
        std::string key;
        uint64_t ship_id = 0;
        const HearthBindKind kind = s->hearth_bind;
        bool crypt = false;
        // The tavern needs no step of its own: the defaults above already are the hub and the inn
        // chest.
        if (kind == HearthBindKind::PortTavern) {
        } else if (kind == HearthBindKind::SmugglerCove) {
            pos = kCoveChestSpawn;
            yaw = kPi;
        } else if (kind == HearthBindKind::Homestead) {
            if (ensure_personal_island_region(player, s->display_name) != nullptr) {
                target = personal_island_region_id(player);
                arena = ArenaId::PersonalIsland;
                pos = kBunkerChestSpawn;
                yaw = -kPi / 2.0f;
            } else {
                crypt = true;
            }
        } else if (kind == HearthBindKind::ShipCabin) {
            // A ship counts if it belongs to the player or to the leader of the player's crew;
            // without a crew both are the player.
            uint64_t owner = player;
            if (auto crew = player_crews.find(player); crew != player_crews.end()) {
                if (auto g = crews.find(crew->second); g != crews.end()) owner = g->second.leader;
            }
            for (const auto& [rid, sim] : regions) {
                for (const ArenaSim::ShipSlot& ship : sim->ships) {
                    const ShipHullSpec& spec = ship_hull_spec(ship.net.hull_class);
                    if ((ship.net.flags & 0x04) != 0 || !spec.has_cabin) continue;
                    if (ship.net.owner_id != player && ship.net.owner_id != owner) continue;
                    // The first match is kept unless an Argonaut Galley turns up after it; a
                    // fitting ship of another hull found second is skipped.
                    if (ship_id != 0 && ship.net.hull_class != static_cast<uint8_t>(ShipHullClass::ArgonautGalley)) continue;
                    ship_id = ship.net.ship_id;
                    target = rid;
                    arena = sim->arena;
                    pos = spec.cabin_chest_position;
                    if (ship.net.hull_class == static_cast<uint8_t>(ShipHullClass::ArgonautGalley)) break;
                }
                if (ship_id != 0 && pos.y > 1.0f) break;
            }
            if (ship_id == 0) {
                crypt = true;
                PlayerChatRelay line{};
                line.player_id = player;
                line.relay.channel = static_cast<ChatChannel>(kSystemChannel);
                line.relay.text = "Your bound Galley Cabin Chest is sunk or unberthed \xE2\x80\x94 popping out at Personal Crypt!";
                chat_relays.push_back(std::move(line));
            }
        } else {
            crypt = true;
        }
        // A personal crypt needs a backed session or a local sandbox; anybody else bound for one
        // arrives at the inn chest in the hub. The sandbox key has the same form as in
        // step_crypt_lift, so lift and recall name the same crypt.
        if (crypt && (s->vesk_backed || local_sandbox)) {
            key = s->vesk_backed ? crypt_key(*s) : "sandbox:" + std::to_string(player);
            target = s->vesk_backed && s->personal_crypt_region >= 10000 ? s->personal_crypt_region
                                                                          : allocate_personal_crypt_region_id(key);
            arena = ArenaId::PersonalCrypt;
            pos = kCryptChestSpawn;
            yaw = -kPi / 2.0f;
        } else if (crypt) {
            target = kHubRegionId;
            arena = ArenaId::GraveyardHub;
            pos = kInnChestSpawn;
            yaw = 0.0f;
        }
        if (target != s->region_id) {
            // A transfer that fails puts back all three satchel fields copied above. A recall
            // within the same region has no such branch, so there the run stays ended.
            if (transfer_player(player, target, arena, key, true, pos, yaw, false)) {
                hearth_transfer_ = true;
            } else {
                s->satchel = run;
                s->saved_satchel = saved_run;
                s->satchel_saved = saved_present;
            }
        } else if (ship_id == 0) {
            region->relocate_player(player, pos, yaw);
        }
        // The chest pops the player out where it arrived.
        ArenaSim* there = region_sim(s->region_id);
        // Looked up again through the session's region: after a transfer, region and st still
        // refer to the place left behind.
        CombatantState* c = there != nullptr ? there->find_player_combatant_mut(player) : nullptr;
        if (c == nullptr) continue;
        // For a cabin, pos comes from the hull's spec and is the same for every ship of that hull,
        // so it is a place aboard; the attachment ties the player to this one ship.
        if (ship_id != 0 && there->find_ship(ship_id) != nullptr)
            there->set_combatant_ship_attachment(c->entity_id, ship_id, pos, Vec3{}, 0.0f, 0.0f, false);
        c->phase = CombatPhase::BurstingFromExitChest;
        c->phase_timer = 0.0f;
        c->phase_duration = kChestPopS;
        c->vel = Vec3{0.0f, kChestPopRiseMps, 0.0f};
        // The arrival is the hub's own event, raised on its list beside the
        // region's; the region's pets are told of it directly and dream.
        RegionEvent popped{};
        popped.region_id = s->region_id;
        popped.event.tick = there->tick;
        popped.event.kind = CombatEventKind::ExitChestPopped;
        popped.event.actor_id = c->entity_id;
        popped.event.target_id = c->entity_id;
        popped.event.pos = there->combatant_world_pos(*c);
        popped.event.detail = static_cast<uint8_t>(kind);
        popped.event.value = 1.0f;
        popped.event.text = chest_name(kind);
        events.push_back(std::move(popped));
        there->pets_dream_of_exit_chest_arrival(c->entity_id);
    }
    hearth_recalls_.clear();
}

}  // namespace tw
