// The region's pets: perching and clearing, the prime spirit (feeding and
// expiry), the starter familiar, and the pet step that sets the perched
// pets' behaviour bits and moves the foraging, returning and following pets.
#include "server/sim/pets/pet_menagerie.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"

namespace tw {

namespace {

namespace rs = pet_roamer_state;

// Runs the pets of a region. A player's menagerie is the source of truth for perches and ground
// pets, and the bytes in the combatant slots are copies that must be synced after a change.
// Feeding and expiry of the prime spirit move prime pets between the owner and a shared list of
// roamers. The periodic step works in a fixed order: expiry, a census of players, perch bits, then
// the roamer list. Foraging and returning pets carry their state from the old list to the new one,
// while companions are rebuilt from the menagerie and look up only their last position there.
constexpr size_t kPetRoamerCap = kMaxGroundPetRoamers;   // 48
constexpr int64_t kPetFeedMin_s = 60;                    // a shorter feeding counts as a minute
constexpr int64_t kPetFeedShortest_s = 61;
constexpr float kPetTrapNear_m = 12.0f;
constexpr float kPetGrudgeNear_m = 10.0f;
constexpr float kPetFriendNear_m = 6.0f;
constexpr float kPetMeetRange_m = 10.0f;
constexpr float kPetHomeReach_m = 1.25f;
constexpr float kPetReturnSpeed_mps = 7.6f;
constexpr float kPetForageRadius_m = 3.2f;
constexpr float kPetForageSpeed_mps = 1.35f;
constexpr float kPetForageArrive_m = 0.1f;
// Radians per tick. At 60 ticks a second the goal runs round its 3.2 m circle at about 2.3 m/s,
// faster than a forager's 1.35 m/s, so the pet keeps chasing it and cuts inside the circle.
constexpr float kPetForagePhaseRate = 0.012f;
constexpr float kPetGuardArrive_m = 0.2f;
constexpr float kPetGuardSpeedMax_mps = 8.5f;
constexpr float kPetOrbitRate = 0.006f;
// The square of 0.3 m/s; an owner slower than that counts as standing still.
constexpr float kPetStillSpeedSq = 0.09f;
constexpr float kPetStandStill_m = 0.12f;
constexpr float kPetPlayRate = 0.06f;
constexpr uint16_t kPetCompanionIdBase = 1000;
// Companions take 1000 + 32 x (owner mod 32) + their index: 32 blocks of 32.
constexpr uint16_t kPetCompanionIdEnd = kPetCompanionIdBase + 32 * 32;
constexpr Vec3 kPetForageOffset{2.4f, 0.0f, 1.8f};
constexpr Vec3 kPetForageFallback{20.5f, 9.5f, 6.5f};
constexpr float kPetHubForageX = 21.5f, kPetHubForageZ = 8.0f;
constexpr uint8_t kFamiliarFeedCategory = 4;
constexpr uint8_t kFamiliarFeedKind = 14;
constexpr uint16_t kFamiliarFeedDefId = 61499;
constexpr uint8_t kFamiliarFeedGrant = 3;
constexpr float kFamiliarEventLift_m = 1.35f;
// Human players are looked for in the first 96 slots only; the loops also stop at the slot count,
// whichever is smaller.
constexpr int kPlayerSlotCount = 96;

// Home sockets by species; any other species goes to the ribcage.
constexpr PetPerchSocket kPetHomeSocket[kPetSpeciesCount] = {0, 0, 1, 3, 1, 2};

bool pm_safe_arena(ArenaId a) {
    return a == ArenaId::EmptyCryptCell || a == ArenaId::PersonalCrypt || a == ArenaId::PersonalIsland;
}

// The first test is a range over the phase numbers, so a phase inserted between windup and
// parry-stunned would count as fighting too.
bool pm_fighting_phase(uint8_t p) {
    return (p >= combat_phase::kWindup && p <= combat_phase::kParryStunned) ||
           p == combat_phase::kChannellingAether || p == combat_phase::kBladeClash;
}

// Ignores height, so a slope or a step does not keep a pet from arriving.
float pm_flat_dist(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

// Heading of a motion (vx, vz), as the roamers carry it.
float pm_yaw_of(float vx, float vz) { return atan2_f(-vx, -vz); }

bool pm_cat_and_rat(PetSpecies a, PetSpecies b) {
    return (a == kPetRibcageCat && b == kPetWharfRat) || (a == kPetWharfRat && b == kPetRibcageCat);
}

// Moves r toward (tx, tz) at speed for dt without passing it.
void pm_move_toward(GroundPetRoamerNet& r, float tx, float tz, float speed, float dt) {
    const float dx = tx - r.position.x;
    const float dz = tz - r.position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // At the goal already, or with a NaN distance, there is no direction to divide out: the pet
    // stops and keeps its heading.
    if (!(d > 0.0f)) {
        r.velocity = Vec3{};
        return;
    }
    r.velocity = Vec3{dx / d * speed, 0.0f, dz / d * speed};
    // The step is cut to the distance left: at 7.6 m/s over 0.05 s it would be 0.38 m, but with
    // 0.25 m to go the pet lands on the goal. The velocity still shows the full speed.
    const float step = std::min(speed * dt, d);
    r.position.x += dx / d * step;
    r.position.z += dz / d * step;
    r.heading = pm_yaw_of(r.velocity.x, r.velocity.z);
}

}  // namespace

// Creates an empty menagerie on first use, and the flag tells whether it did. Callers turn away
// player 0 beforehand where it matters; code that must not create one uses find_player_menagerie.
std::pair<ArenaSim::PlayerPetMenagerieState&, bool> ArenaSim::ensure_player_menagerie(uint64_t player_id) {
    auto [it, created] = menageries.try_emplace(player_id);
    return {it->second, created};
}

const ArenaSim::PlayerPetMenagerieState* ArenaSim::find_player_menagerie(uint64_t player_id) const {
    auto it = menageries.find(player_id);
    return it == menageries.end() ? nullptr : &it->second;
}

// The player's own combatant: active, not driven by AI, and the first match in slot order. Returns
// -1 when the player is not in the region.
int ArenaSim::pet_owner_slot(uint64_t player_id) const {
    if (player_id == 0) return -1;
    for (int i = 0; i < kPlayerSlotCount && i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return i;
    }
    return -1;
}

// Reaches all active slots that carry the player id, including AI-driven ones, which
// pet_owner_slot skips.
void ArenaSim::sync_player_pet_slots(uint64_t player_id) {
    if (player_id == 0) return;
    for (CombatantSlot& s : slots) {
        if (s.active == 1 && s.state.player_id == player_id) sync_slot_pet_perches(s);
    }
}

// Copies the perches into the slot, two bytes a socket, which the assertion ties to the size of
// the byte array. To be called after a change to the perches, or the slot goes on showing the old
// pets.
void ArenaSim::sync_slot_pet_perches(CombatantSlot& s) {
    static_assert(sizeof s.state.companion_bytes == 2 * kPetPerchSocketCount);
    const PlayerPetMenagerieState* m = s.state.player_id == 0 ? nullptr : find_player_menagerie(s.state.player_id);
    for (int k = 0; k < kPetPerchSocketCount; ++k) {
        const PackedPerchSlot p = m != nullptr ? m->perches[static_cast<size_t>(k)] : PackedPerchSlot{};
        s.state.companion_bytes[2 * k] = p.first;
        s.state.companion_bytes[2 * k + 1] = p.second;
        // Without a menagerie the live bytes are cleared, but the base build keeps its own.
        if (m != nullptr) {
            s.base_build.companion_bytes[2 * k] = p.first;
            s.base_build.companion_bytes[2 * k + 1] = p.second;
        }
    }
}

// Empties one socket and reports the species through out. On failure out is left untouched, and a
// player without a menagerie does not get one.
bool ArenaSim::clear_player_pet_perch(uint64_t player_id, PetPerchSocket socket, PetSpecies* out) {
    if (player_id == 0) return false;
    auto it = menageries.find(player_id);
    if (it == menageries.end()) return false;
    // The mask folds the socket number into 0 to 3, so no caller can index past the four perches.
    PackedPerchSlot& p = it->second.perches[socket & 3u];
    if (!perch_holds_pet(p.first)) return false;
    if (out != nullptr) *out = static_cast<PetSpecies>(p.first & kPerchSpeciesMask);
    p = PackedPerchSlot{};
    sync_player_pet_slots(player_id);
    return true;
}

// Puts a pet in a socket. Whatever sat there is replaced in either branch, so a caller who wants
// to keep that pet must move it first.
bool ArenaSim::set_player_pet_perch(uint64_t player_id, PetPerchSocket socket, PetSpecies species, bool force) {
    if (player_id == 0) return false;
    PlayerPetMenagerieState& m = ensure_player_menagerie(player_id).first;
    PackedPerchSlot& p = m.perches[socket & 3u];
    // A prime pet takes a perch only when forced; otherwise the socket is emptied and the pet
    // joins the followers on the ground.
    if (is_prime_pet(species) && !force) {
        p = PackedPerchSlot{};
        m.ground_roamers.push_back(species);
    } else {
        // The remainder brings the species number into 0 to 7 before the presence flag is added.
        p = PackedPerchSlot{static_cast<uint8_t>(species % 8u + kPerchPresent), 0};
    }
    sync_player_pet_slots(player_id);
    return true;
}

// Extends the prime spirit and brings the owner's prime pets back: foragers turn homeward, parked
// ones rejoin the followers and perched ones show again.
void ArenaSim::feed_player_prime_spirit(uint64_t player_id, int64_t duration_s, int64_t now_s) {
    if (player_id == 0) return;
    PlayerPetMenagerieState& m = ensure_player_menagerie(player_id).first;
    // 2. A short feeding counts as a minute; the end saturates, never wraps.
    const int64_t d = duration_s < kPetFeedShortest_s ? kPetFeedMin_s : duration_s;
    // Time still left is kept, and the new feeding is added to its end. At time 1000 with an end
    // of 1300, a feeding of 30 s counts as 60 and moves the end to 1360; with an end of 500 it
    // becomes 1060.
    const int64_t from = std::max(now_s, m.prime_spirit_until_s);
    m.prime_spirit_until_s = from > std::numeric_limits<int64_t>::max() - d ? std::numeric_limits<int64_t>::max()
                                                                             : from + d;
    // Lets the expiry pass look at this player again; with the flag still set the spirit would
    // never run out.
    m.prime_spirit_expired = false;
    // 4. The owner's foraging pets come home.
    for (GroundPetRoamerNet& r : pet_roamers) {
        // Only the state changes here. The pet keeps its place in the list, and the roamer pass
        // walks it home.
        if (r.owner_id == player_id && r.pet_state == rs::kForaging) {
            r.pet_state = rs::kReturning;
            r.pet_mode = 0;
        }
    }
    // 5. Pets that could not be shown while away follow again.
    m.ground_roamers.insert(m.ground_roamers.end(), m.away_roamers.begin(), m.away_roamers.end());
    // The parked pets have been copied to the followers, so leaving them here would double them at
    // the next feeding.
    m.away_roamers.clear();
    // 6. Perched prime pets are present again, without nearness bits or reaction.
    for (PackedPerchSlot& p : m.perches) {
        if (!perch_holds_pet(p.first)) continue;
        const PetSpecies s = static_cast<PetSpecies>(p.first & kPerchSpeciesMask);
        if (!is_prime_pet(s)) continue;
        // Writing species plus presence drops the old nearness bits, which the next perch pass
        // sets anew; the activity in the second byte stays.
        p.first = static_cast<uint8_t>(s + kPerchPresent);
        p.second = static_cast<uint8_t>(p.second & ~kPerchReactionMask);
    }
    sync_player_pet_slots(player_id);
}

// Adds a foraging roamer to the current list, not the one being rebuilt, so it must run before the
// roamer passes of a step. The expiry pass does, and its new foragers are carried over in that
// same step.
void ArenaSim::send_pet_foraging(uint64_t player_id, PetSpecies species) {
    PlayerPetMenagerieState& m = ensure_player_menagerie(player_id).first;
    // With 48 roamers out the pet is parked with its owner's menagerie, and the next feeding
    // brings it back.
    if (pet_roamers.size() >= kPetRoamerCap) {
        m.away_roamers.push_back(species);
        return;
    }
    GroundPetRoamerNet r;
    // Foragers are numbered around the companions' block, so no two pets in
    // a snapshot share an id (viewers follow a pet by its id).
    if (next_pet_roamer_id >= kPetCompanionIdBase && next_pet_roamer_id < kPetCompanionIdEnd)
        next_pet_roamer_id = kPetCompanionIdEnd;
    // The check above makes the counter jump at 1000: the ids go 998, 999, 2024, since the
    // companions' block ends at 1000 + 32 * 32.
    r.id = next_pet_roamer_id++;
    r.owner_id = player_id;
    r.parent_ship_id = 0;
    r.species = species;
    r.pet_state = rs::kForaging;
    r.pet_mode = kPetMoodForaging;
    r.variant_flags = 0;
    // The spirit may run out while the owner is out of the region; the pet then starts from a
    // fixed place.
    const int owner = pet_owner_slot(player_id);
    if (owner >= 0) {
        const CombatantState& st = slots[static_cast<size_t>(owner)].state;
        r.position = combatant_world_pos(st) + kPetForageOffset;
        r.heading = st.yaw;
    } else {
        r.position = kPetForageFallback;
        r.heading = 0.0f;
    }
    pet_roamers.push_back(r);
}

// Ends the spirit and sends the player's prime pets foraging, from the perches first and then from
// the ground.
void ArenaSim::expire_player_prime_spirit(uint64_t player_id, int64_t now_s) {
    auto it = menageries.find(player_id);
    if (player_id == 0 || it == menageries.end()) return;
    PlayerPetMenagerieState& m = it->second;
    // Pulls the end before now, so that tests of the form now < end fail at once, even when the
    // expiry is called early. An end further back is kept.
    m.prime_spirit_until_s = std::min(m.prime_spirit_until_s, now_s - 1);
    // Keeps the expiry pass from handling this player again until the next feeding.
    m.prime_spirit_expired = true;
    for (PackedPerchSlot& p : m.perches) {
        if (!perch_holds_pet(p.first)) continue;
        const PetSpecies s = static_cast<PetSpecies>(p.first & kPerchSpeciesMask);
        if (!is_prime_pet(s)) continue;
        p.first = kPerchEmpty;
        send_pet_foraging(player_id, s);
    }
    // Filtered in place: prime pets go foraging, the others stay in order.
    std::vector<PetSpecies>& g = m.ground_roamers;
    // keep is the next place to write and never passes i, so no unread entry is overwritten. From
    // cat, prime, rat it leaves cat, rat. send_pet_foraging does not touch this vector, which
    // keeps the loop valid.
    size_t keep = 0;
    for (size_t i = 0; i < g.size(); ++i) {
        const PetSpecies s = pet_species_of(g[i]);
        if (is_prime_pet(s)) {
            send_pet_foraging(player_id, s);
        } else {
            g[keep++] = g[i];
        }
    }
    g.resize(keep);
    sync_player_pet_slots(player_id);
}

// Gives a first familiar with some feed. It is refused, before anything is created, when the
// player has no combatant here or, unless forced, already shows a perched pet.
bool ArenaSim::grant_player_starter_familiar(uint64_t player_id, PetSpecies species, bool force) {
    if (player_id == 0) return false;
    // 1. Only the Tomb Spider and the Crypt Mouse.
    if (species != kPetTombSpider && species != kPetCryptMouse) species = kPetTombSpider;
    // 2-3. The player's combatant, without a perched pet unless forced.
    const int i = pet_owner_slot(player_id);
    if (i < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    bool occupied = false;
    // Looks at the slot's copy of the perches, while the choice of socket below looks at the
    // menagerie; the two can differ until a sync.
    for (int k = 0; k < kPetPerchSocketCount; ++k) occupied = occupied || perch_holds_pet(s.state.companion_bytes[2 * k]);
    if (occupied && !force) return false;
    // 4-5. The preferred socket, else the first free one, else the preferred one after all.
    PlayerPetMenagerieState& m = ensure_player_menagerie(player_id).first;
    // The spider prefers socket 1 and the mouse socket 3. A forced grant takes that socket even
    // when another one is free.
    const PetPerchSocket preferred = species == kPetTombSpider ? 1 : 3;
    PetPerchSocket socket = preferred;
    if (!force && perch_holds_pet(m.perches[preferred].first)) {
        for (PetPerchSocket k = 0; k < kPetPerchSocketCount; ++k) {
            if (!perch_holds_pet(m.perches[k].first)) {
                socket = k;
                break;
            }
        }
    }
    // A forced grant onto a taken socket: the pet that sat there follows on the ground, never lost.
    const uint8_t sitting = m.perches[socket].first;
    // Also covers an unforced grant that found all four sockets taken and fell back to the
    // preferred one. It must come before the socket is overwritten, or the species is gone.
    if (perch_holds_pet(sitting)) m.ground_roamers.push_back(static_cast<PetSpecies>(sitting & kPerchSpeciesMask));
    m.perches[socket] = PackedPerchSlot{static_cast<uint8_t>(species + kPerchPresent), 0};
    sync_player_pet_slots(player_id);
    // 6. Three units of the familiar's feed: onto a stack, into a free bag place, else the intake.
    InventoryItem* stack = nullptr;
    InventoryItem* free_place = nullptr;
    for (InventoryItem& c : s.backpack) {
        // One pass finds both the first matching stack and the first empty place, category 0. The
        // stack is preferred, so the feed does not take a second place in the bag.
        if (stack == nullptr && c.category == kFamiliarFeedCategory && c.subtype == kFamiliarFeedKind) stack = &c;
        if (free_place == nullptr && c.category == 0) free_place = &c;
    }
    if (stack != nullptr) {
        // The count is a byte: 254 + 3 stops at 255 and does not wrap to 1.
        stack->count = static_cast<uint8_t>(std::min(255, stack->count + kFamiliarFeedGrant));
    } else {
        InventoryItem feed{};
        feed.category = kFamiliarFeedCategory;
        feed.subtype = kFamiliarFeedKind;
        feed.count = kFamiliarFeedGrant;
        feed.itemDefId = kFamiliarFeedDefId;
        if (free_place != nullptr) {
            *free_place = feed;
        } else {
            (void)push_player_intake_item(player_id, feed);
        }
    }
    // 7-8. One pet step, then the greeting.
    step_pet_menagerie(true);
    // Read after the forced step. The greeting rises 1.35 m above the player's world position.
    const CombatantState& st = slots[static_cast<size_t>(i)].state;
    emit(CombatEventKind::FamiliarGreeted, st.entity_id, st.entity_id,
         combatant_world_pos(st) + Vec3{0.0f, kFamiliarEventLift_m, 0.0f}, species, 1.0f,
         species == kPetTombSpider ? "Befriended Tomb Spider familiar!" : "Befriended Crypt Mouse familiar!");
    return true;
}

// ---- the pet step ----

bool ArenaSim::pet_fight_near(const Vec3& at) const {
    // Works on squared distances and on the census, so it only answers for the moment the census
    // was taken. The pet's owner is in the census too, so the owner's own fight counts.
    const float r2 = pet_threat_radius * pet_threat_radius;
    for (const PetCensusEntry& c : pet_census) {
        if (pm_fighting_phase(c.phase) && length_sq(c.world - at) <= r2) return true;
    }
    return false;
}

// Finds the players whose spirit has run out, then expires them in a second loop, so the tests are
// finished before pets start to move. A local sandbox has no expiry.
void ArenaSim::step_pet_spirit_expiry(int64_t now) {
    if (local_sandbox != 0) return;
    pet_due.clear();
    for (uint64_t player : pet_order) {
        // The lookup is not checked: pet_order is built from this map at the start of the step,
        // and nothing in the step removes a player from it.
        const PlayerPetMenagerieState& m = menageries.find(player)->second;
        if (m.prime_spirit_expired) continue;
        bool due = false;
        // A player who was fed has an end time to compare. One never fed has none, and is due as
        // soon as a prime pet sits on a perch or follows on the ground.
        if (m.prime_spirit_until_s >= 1) {
            due = now >= m.prime_spirit_until_s;
        } else {
            due = std::any_of(m.perches.begin(), m.perches.end(),
                              [](const PackedPerchSlot& p) {
                                  return perch_holds_pet(p.first) &&
                                         is_prime_pet(static_cast<PetSpecies>(p.first & kPerchSpeciesMask));
                              }) ||
                  std::any_of(m.ground_roamers.begin(), m.ground_roamers.end(),
                              [](PetSpecies s) { return is_prime_pet(pet_species_of(s)); });
        }
        if (due) pet_due.push_back(player);
    }
    for (uint64_t player : pet_due) expire_player_prime_spirit(player, now);
}

// Recomputes the bits of perched pets from what is near their owner. Nearness is worked out once
// for the slot and then applied to its four sockets.
void ArenaSim::step_pet_perch_behaviour(int64_t now) {
    const bool arena_safe = pm_safe_arena(arena);
    const float trap2 = kPetTrapNear_m * kPetTrapNear_m;
    const float grudge2 = kPetGrudgeNear_m * kPetGrudgeNear_m;
    const float friend2 = kPetFriendNear_m * kPetFriendNear_m;
    for (CombatantSlot& s : slots) {
        const CombatantState& st = s.state;
        if (s.active != 1 || st.player_id == 0 || sf::phase(st) == combat_phase::kShattered) continue;
        auto it = menageries.find(st.player_id);
        if (it == menageries.end()) continue;
        PlayerPetMenagerieState& m = it->second;
        const Vec3 at = combatant_world_pos(st);
        const bool fight = pet_fight_near(at);
        bool trap = false;
        // Counts traps in state 0 within 12 m, compared as 144 in squared metres.
        for (const TrapNet& t : trap_nets) trap = trap || (t.state == 0 && length_sq(t.pos - at) <= trap2);
        bool grudge = false;
        bool friend_close = false;
        for (const PetCensusEntry& c : pet_census) {
            // The player's own entry and entries without a player say nothing about affinity.
            if (c.player == 0 || c.player == st.player_id) continue;
            const float d2 = length_sq(c.world - at);
            const int aff = m.social_graph.affinity_toward(c.player);
            // A grudge is felt farther than a friendship: at 8 m the squared distance 64 is within
            // 100 but beyond 36.
            grudge = grudge || (d2 <= grudge2 && aff <= kPetGrudgeAffinity);
            friend_close = friend_close || (d2 <= friend2 && aff >= kPetFriendAffinity);
        }
        // The safe-ground test (a costly one) only matters with a friend close by.
        const bool friend_near = friend_close && (arena_safe || is_player_on_safe_auto_bank_ground(st.player_id));
        // A sandbox counts as fed, so prime pets stay visible there without a feeding.
        const bool spirit = now < m.prime_spirit_until_s || local_sandbox != 0;
        for (int k = 0; k < kPetPerchSocketCount; ++k) {
            PackedPerchSlot& p = m.perches[static_cast<size_t>(k)];
            if (!perch_holds_pet(p.first)) continue;
            const PetSpecies sp = static_cast<PetSpecies>(p.first & kPerchSpeciesMask);
            const bool present = !is_prime_pet(sp) || spirit;
            // Built up from the bare species, so bits of an earlier step do not linger. A prime
            // pet without the spirit keeps its socket but loses the presence bit.
            p.first = static_cast<uint8_t>(sp + (present ? kPerchPresent : 0) + (fight ? kPerchFightNear : 0) +
                                           (grudge ? kPerchGrudgeNear : 0) + (friend_near ? kPerchFriendNear : 0));
            uint8_t activity = 0;
            switch (sp) {
                // The order of the conditions is a ranking: a trap outweighs the spider's socket,
                // and a grudge outweighs a friend in the cases that test both.
                case kPetTombSpider: activity = trap ? 1 : (k == 3 ? 10 : 0); break;
                case kPetCryptMouse: activity = 2; break;
                case kPetWharfRat: activity = !island_nodes.empty() ? 3 : friend_near ? 8 : 0; break;
                case kPetRibcageCat: activity = grudge ? 7 : 4; break;
                case kPetPirateParrot: activity = friend_near ? 8 : 0; break;
                default: activity = grudge ? 7 : friend_near ? 8 : 0; break;
            }
            // The reaction bits are set elsewhere and are carried over; only the pattern with all
            // of them set is turned back to none. The activity above them is replaced.
            uint8_t reaction = p.second & kPerchReactionMask;
            if (reaction == kPerchReactionMask) reaction = 0;
            p.second = static_cast<uint8_t>(reaction + (activity << kPerchActivityShift));
        }
        sync_slot_pet_perches(s);
    }
}

// Carries the roamers that move on their own into the new list. A pet not pushed there is gone
// after the swap, which is how a returned pet leaves the ground.
void ArenaSim::step_pet_loose_roamers(float dt) {
    for (const GroundPetRoamerNet& old : pet_roamers) {
        if (old.pet_state == rs::kReturning) {
            const int owner = pet_owner_slot(old.owner_id);
            if (owner < 0) continue;  // the owner left the region: the pet is gone
            const Vec3 o = combatant_world_pos(slots[static_cast<size_t>(owner)].state);
            if (pm_flat_dist(old.position.x, old.position.z, o.x, o.z) > kPetHomeReach_m) {
                if (pet_roamers_next.size() >= kPetRoamerCap) continue;
                GroundPetRoamerNet r = old;
                pm_move_toward(r, o.x, o.z, kPetReturnSpeed_mps, dt);
                // Only the horizontal move is computed; the height simply follows the owner's.
                r.position.y = o.y;
                r.velocity.y = 0.0f;
                pet_roamers_next.push_back(r);
                continue;
            }
            // Home: onto the species' socket, the first free one, or the ground.
            PlayerPetMenagerieState& m = ensure_player_menagerie(old.owner_id).first;
            const PetSpecies sp = old.species;
            // A species number beyond the table goes to socket 3, so the table is not read out of
            // range.
            PetPerchSocket socket = sp < kPetSpeciesCount ? kPetHomeSocket[sp] : 3;
            if (perch_holds_pet(m.perches[socket].first)) {
                // The socket count stands for no free socket: it keeps the search going until one
                // is found, and if it is left the pet joins the followers.
                socket = kPetPerchSocketCount;
                for (PetPerchSocket k = 0; k < kPetPerchSocketCount && socket == kPetPerchSocketCount; ++k) {
                    if (!perch_holds_pet(m.perches[k].first)) socket = k;
                }
            }
            if (socket < kPetPerchSocketCount) {
                m.perches[socket] = PackedPerchSlot{static_cast<uint8_t>(sp % 8u + kPerchPresent), 0};
            } else {
                m.ground_roamers.push_back(sp);
            }
            sync_player_pet_slots(old.owner_id);
            continue;
        }
        if (old.pet_state == rs::kForaging) {
            if (pet_roamers_next.size() >= kPetRoamerCap) continue;
            GroundPetRoamerNet r = old;
            const bool hub = arena == ArenaId::GraveyardHub;
            // The id shifts the phase, so foragers spread round the circle; ids 1 and 2 are one
            // radian apart.
            const float phi = kPetForagePhaseRate * static_cast<float>(tick) + static_cast<float>(r.id);
            // The circle is centred on a fixed spot in the graveyard hub and on the origin in
            // other arenas.
            const float tx = (hub ? kPetHubForageX : 0.0f) + kPetForageRadius_m * cos_f(phi);
            const float tz = (hub ? kPetHubForageZ : 0.0f) + kPetForageRadius_m * sin_f(phi);
            if (pm_flat_dist(r.position.x, r.position.z, tx, tz) > kPetForageArrive_m) {
                pm_move_toward(r, tx, tz, kPetForageSpeed_mps, dt);
            } else {
                r.velocity = Vec3{};
            }
            r.velocity.y = 0.0f;
            pet_roamers_next.push_back(r);
        }
        // Companions are rebuilt below.
    }
}

// Places the ground followers of the players present: hiding or guarding in a fight, heeling
// beside an owner at rest, orbiting one who moves, or meeting another player's pets.
void ArenaSim::step_pet_companions(int64_t now, float dt) {
    for (uint64_t player : pet_order) {
        const PlayerPetMenagerieState& m = menageries.find(player)->second;
        const int owner = pet_owner_slot(player);
        if (owner < 0 || m.ground_roamers.empty()) continue;
        const CombatantState& os = slots[static_cast<size_t>(owner)].state;
        if (sf::phase(os) == combat_phase::kShattered) continue;
        const bool aboard = os.parent_ship_id != 0;
        const bool safe_place = aboard || pm_safe_arena(arena);
        // More followers are shown aboard a ship and in the private arenas. The rest stay in the
        // menagerie, merely without a roamer.
        const size_t cap = safe_place ? pet_follower_cap_safe : pet_follower_cap;
        const size_t n = std::min(m.ground_roamers.size(), cap);
        const bool spirit = now < m.prime_spirit_until_s || local_sandbox != 0;
        // Places are worked out from the owner's own position, and the pet takes the owner's ship
        // id below, so both share one frame. The fight test uses the world position, as the census
        // does.
        const Vec3 P = os.pos;
        const float psi = os.yaw;
        const bool fight = pet_fight_near(combatant_world_pos(os));
        const bool safe = !fight && (safe_place || is_player_on_safe_auto_bank_ground(player));  // owners with companions only
        const float R = pet_threat_radius;
        bool has_rat = false;
        // Looks at all ground pets, including those beyond the cap.
        for (PetSpecies g : m.ground_roamers) has_rat = has_rat || pet_species_of(g) == kPetWharfRat;

        for (size_t j = 0; j < n && pet_roamers_next.size() < kPetRoamerCap; ++j) {
            const PetSpecies sp = pet_species_of(m.ground_roamers[j]);
            // The index moves on past a hidden prime pet, so the others keep their ids and angles
            // while the spirit is out.
            if (is_prime_pet(sp) && !spirit) continue;
            // Depends only on the player and the index, so a viewer can follow the pet from step
            // to step. Player 70 has remainder 6 and block 1192, and the third pet is 1194. The
            // index must stay below 32 to remain in the block.
            const uint16_t id = static_cast<uint16_t>(kPetCompanionIdBase + 32u * (player % 32u) + j);
            const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(n);
            // Six pets share a ring: indices 0 to 5 stand 1.15 m out and 6 to 11 stand 1.87 m out.
            const float r = 1.15f + 0.72f * static_cast<float>(j / 6);
            GroundPetRoamerNet pet{};
            // pet_roamers is still the previous step's list, so the pet goes on from where it was.
            // Without this it would start again from its ring place at each step.
            auto old = std::find_if(pet_roamers.begin(), pet_roamers.end(),
                                    [&](const GroundPetRoamerNet& o) { return o.id == id; });
            if (old != pet_roamers.end()) {
                pet.position = old->position;
                pet.velocity = old->velocity;
                pet.heading = old->heading;
            } else {
                pet.position = Vec3{P.x + r * cos_f(a), P.y, P.z + r * sin_f(a)};
                pet.heading = psi;
            }
            uint8_t state = rs::kFollowing;
            uint8_t flags = 0;
            if (fight) {
                // In a fight even indices hide at the owner's feet and odd ones stand guard
                // outside the threat radius.
                if (j % 2 == 0) {
                    pet.position.x = P.x;
                    pet.position.z = P.z;
                    pet.velocity = Vec3{};
                    state = rs::kHiding;
                } else {
                    const float tx = P.x + (R + 1.8f) * cos_f(a);
                    const float tz = P.z + (R + 1.8f) * sin_f(a);
                    const float d = pm_flat_dist(pet.position.x, pet.position.z, tx, tz);
                    if (d > kPetGuardArrive_m) {
                        // The speed is what covers the distance in one step, up to 8.5 m/s: 0.3 m
                        // at a step of 0.05 s needs 6 m/s. The floor of 0.02 s keeps the quotient
                        // bounded.
                        pm_move_toward(pet, tx, tz, std::min(d / std::max(dt, 0.02f), kPetGuardSpeedMax_mps), dt);
                    }
                    // A guard still inside the radius after its move is set outside at once, so it
                    // does not walk through the fight.
                    if (pm_flat_dist(pet.position.x, pet.position.z, P.x, P.z) <= R + 0.5f) {
                        pet.position.x = P.x + (R + 1.0f) * cos_f(a);
                        pet.position.z = P.z + (R + 1.0f) * sin_f(a);
                    }
                    state = rs::kGuarding;
                }
            } else {
                const float b = a + kPetOrbitRate * static_cast<float>(tick);
                float tx = P.x + r * cos_f(b);
                float tz = P.z + r * sin_f(b);
                bool heeling = false;
                float rest_yaw = 0.0f;
                if (safe && length_sq(os.vel) < kPetStillSpeedSq) {
                    heeling = true;
                    const float sgn = j % 2 == 1 ? 1.0f : -1.0f;
                    const float pair = static_cast<float>(j / 2);
                    const float lateral = sgn * (0.78f + 0.46f * pair);
                    const float back = 0.22f + 0.14f * pair;
                    // At yaw 0, index 0 stands at x - 0.78, z - 0.22 and index 1 at x + 0.78, z -
                    // 0.22; the next pair stands 1.24 to the sides and 0.36 along z.
                    tx = P.x + lateral * cos_f(psi) - back * sin_f(psi);
                    tz = P.z - back * cos_f(psi) - lateral * sin_f(psi);
                    rest_yaw = wrap_angle(psi - 0.26f * sgn);
                    if (!std::isfinite(rest_yaw)) rest_yaw = 0.0f;
                    // One cat, the second in the list, plays when a rat is among the pets; the
                    // meetings below can still change its state.
                    if (sp == kPetRibcageCat && j == 1 && has_rat) {
                        state = rs::kCatAtPlay;
                        flags = kPetRoamerFlagPlayful;
                    }
                }
                // Meetings with other players' pets.
                const float meet2 = kPetMeetRange_m * kPetMeetRange_m;
                // Players come in id order, and the first one that settles a meeting ends the
                // search, so the outcome does not depend on the map's order.
                for (uint64_t other : pet_order) {
                    if (other == player) continue;
                    const int oi = pet_owner_slot(other);
                    if (oi < 0) continue;
                    const CombatantState& ot = slots[static_cast<size_t>(oi)].state;
                    if (sf::phase(ot) == combat_phase::kShattered) continue;
                    const float d2 = length_sq(ot.pos - P);
                    if (d2 > meet2) continue;
                    const PlayerPetMenagerieState& om = menageries.find(other)->second;
                    PetSpecies lead = kPetRibcageCat;
                    // Runs downward without stopping, so the lowest occupied socket wins. A ground
                    // pet then overrides it, the reverse of lead_species, which puts the perches
                    // first.
                    for (int k = kPetPerchSocketCount - 1; k >= 0; --k) {
                        const uint8_t f = om.perches[static_cast<size_t>(k)].first;
                        if (perch_holds_pet(f)) lead = static_cast<PetSpecies>(f & kPerchSpeciesMask);
                    }
                    if (!om.ground_roamers.empty()) lead = pet_species_of(om.ground_roamers.front());
                    const int aff = m.social_graph.affinity_toward(other);
                    // A grudge is tested first and needs neither the closer range nor calm
                    // surroundings. The pet glares but keeps its place, since the goal is not
                    // changed.
                    if (aff <= kPetGrudgeAffinity) {
                        flags |= kPetRoamerFlagGlare;
                        state = rs::kGlaring;
                        break;
                    }
                    if (d2 > kPetFriendNear_m * kPetFriendNear_m || !safe) continue;
                    // The midpoint between the two owners is the same seen from either side, so
                    // both players' pets walk to one spot.
                    const float mx = 0.5f * (P.x + ot.pos.x);
                    const float mz = 0.5f * (P.z + ot.pos.z);
                    if (pm_cat_and_rat(sp, lead)) {
                        tx = mx;
                        tz = mz;
                        if (aff >= 50) {
                            state = rs::kCatAtPlay;
                            flags = kPetRoamerFlagPlayful;
                        } else {
                            state = rs::kCatAndRat;
                            const float t = kPetPlayRate * static_cast<float>(tick);
                            // Two sines at a ratio of 1 to 2 draw a figure of eight, 1.1 m to each
                            // side in x and 0.55 m in z. At 0.06 rad a tick one round takes about
                            // 1.7 s.
                            tx += 1.1f * sin_f(t);
                            tz += 0.55f * sin_f(2.0f * t);
                        }
                        break;
                    }
                    // Two cats meet whatever their owners' affinity, as long as it is above the
                    // grudge level tested earlier.
                    if (aff >= kPetFriendAffinity || (sp == kPetRibcageCat && lead == kPetRibcageCat)) {
                        state = rs::kMeetingFriend;
                        tx = mx;
                        tz = mz;
                        break;
                    }
                }
                const float d = pm_flat_dist(pet.position.x, pet.position.z, tx, tz);
                if (d <= kPetStandStill_m) {
                    pet.velocity = Vec3{};
                    // The resting heading is set only once the pet stands; while it walks,
                    // pm_move_toward turns it the way it goes.
                    if (heeling) pet.heading = rest_yaw;
                } else {
                    // The speed grows with the distance: 1 m gives 2.4 m/s, 3 m is held to 5.2,
                    // and 0.15 m is raised to 0.45 so the last stretch does not drag on.
                    pm_move_toward(pet, tx, tz, std::clamp(2.4f * d, 0.45f, 5.2f), dt);
                }
            }
            pet.id = id;
            pet.owner_id = player;
            pet.parent_ship_id = os.parent_ship_id;
            pet.species = sp;
            pet.pet_state = state;
            pet.variant_flags = flags;
            pet.pet_mode = 0;
            pet.position.y = P.y;
            pet.velocity.y = 0.0f;
            pet_roamers_next.push_back(pet);
        }
    }
}

// The order of the passes matters: expiry adds foragers before the list is rebuilt, and the census
// must be ready before perches and companions ask for fights. A forced call skips the tick test
// but moves the pets by a full step.
void ArenaSim::step_pet_menagerie(bool force) {
    const uint32_t hz = std::max<uint32_t>(pet_step_hz, 1u);
    // Ticks between steps, at least one. A rate of 20 gives 3 ticks and a dt of 0.05 s; a rate
    // above 60 would divide to 0 and is raised to 1; a rate of 25 rounds down to 2 ticks.
    const uint32_t k = std::max<uint32_t>(1u, 60u / hz);
    if (!force && tick % k != 0) return;
    const float dt = static_cast<float>(k) / 60.0f;
    const int64_t now = current_pet_epoch_s();
    // The players in id order: every pass visits them the same way whatever the map's order.
    pet_order.clear();
    for (const auto& [player, m] : menageries) {
        if (player != 0) pet_order.push_back(player);
    }
    std::sort(pet_order.begin(), pet_order.end());
    // 1. Spirit expiry.
    step_pet_spirit_expiry(now);
    // 2. Census.
    pet_census.clear();
    for (int i = 0; i < kPlayerSlotCount && i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        // Shattered combatants are left out, so they neither count as a fight nor as a friend or
        // foe close by.
        if (s.active != 1 || sf::phase(s.state) == combat_phase::kShattered) continue;
        pet_census.push_back(PetCensusEntry{s.state.player_id, sf::phase(s.state), combatant_world_pos(s.state)});
    }
    // 3. Perch behaviour.
    step_pet_perch_behaviour(now);
    // 4-5. The roamer list, rebuilt into the spare vector and swapped in.
    pet_roamers_next.clear();
    // Goes first, so a pet that comes home to the ground is already a companion in the same step.
    // Foragers and returning pets also get their share of the 48 places before the companions.
    step_pet_loose_roamers(dt);
    step_pet_companions(now, dt);
    // Last, because the companions still read their old positions from pet_roamers. Swapping keeps
    // the storage of both vectors for the next step.
    pet_roamers.swap(pet_roamers_next);
}

}  // namespace tw
