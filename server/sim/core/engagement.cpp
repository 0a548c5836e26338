// Who is on whose side, and who may strike whom here and now. Both answers
// are pure functions of the region state; every hit, target choice and chase
// rule of the region asks them.
#include <cmath>
#include <cstring>

#include "server/sim/core/ally_check.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/island_rules.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// Answers alliance and permission to strike from the region's slots, the two states passed in and
// the arena. is_allied_combatant works from owner, crew, team and guild; gather_ally_facts copies
// the same facts into a snapshot share, from which allied_share_entries reaches the same verdict
// without reading slots. can_combatants_engage is a cascade in which the first rule that returns
// decides: general prohibitions come first, then the rules of the current arena. Its arguments are
// not interchangeable, since the first is the striker and the second the target.
constexpr uint64_t kOceanSafeZoneSeedEngagement = 0x7E5EA1420001ull;

constexpr float kQuestArrivalCalm_m = 11.5f;
// The bunker is the space with y below -1.5 and z below -13; a point on either limit is outside.
constexpr float kBunkerCeilingY = -1.5f;
constexpr float kBunkerFrontZ = -13.0f;
constexpr float kBiomeCalm_m = 18.0f;

// Hub rules.
constexpr float kRecentStrike_s = 8.0f;
// Monsters leave humans alone within half a metre beyond the wake sanctuary.
constexpr float kWakeSanctuaryMargin_m = 0.5f;
constexpr float kSouthGroundMinX = -36.0f;
constexpr float kSouthGroundMaxZ = -42.0f;
constexpr float kDuelLeashMargin_m = 7.5f;
constexpr float kDuelHeightBand_m = 3.8f;
constexpr float kGuideChargeReach_m = 9.5f;

bool is_ai(const CombatantState& s) { return sf::is_ai(s); }
bool has_owner(const CombatantState& s) { return sf::owner_player_id(s) != 0; }
// The players' side is humans plus AI that has an owner, so a player's summoned helper counts with
// its master.
bool is_player_side(const CombatantState& s) { return !is_ai(s) || has_owner(s); }
bool is_ownerless_ai(const CombatantState& s) { return is_ai(s) && !has_owner(s); }
// The guide is known by name alone, so the name must be NUL-terminated; a human of the same name
// does not count.
bool is_guide(const CombatantState& s) { return is_ai(s) && std::strcmp(s.name, kGuideName) == 0; }

// Height is ignored, so someone far above or below a calm point still counts as near it.
float planar_dist_engagement(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool is_dungeon_engagement(ArenaId a) {
    return a == ArenaId::DungeonEarth || a == ArenaId::DungeonWind || a == ArenaId::DungeonFire ||
           a == ArenaId::DungeonAether;
}

// The last occupied slots (of 0..95) holding ids a and b; -1 when none does.
void last_slots_of(const std::array<ArenaSim::CombatantSlot, kRegionSlotCount>& slots, uint64_t a, uint64_t b,
                   int& sa, int& sb) {
    // There is no early exit, so a later slot overrides an earlier one. The outputs are written
    // only on a match; the caller must set them to -1 beforehand.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        if (s.state.entity_id == a) sa = i;
        if (s.state.entity_id == b) sb = i;
    }
}

// Where a combatant given by its state stands in the world. Another pod's
// combatant (a ghost here, in no slot of this region) holds its world
// position already, even where its ship id names one of this region's own
// ships; any other is carried through its deck.
Vec3 standing_world_pos(const ArenaSim& sim, const CombatantState& s) {
    if (s.parent_ship_id == 0 || sim.ghost_combatants.count(s.entity_id) == 0) return sim.combatant_world_pos(s);
    // An id can be a ghost and sit in a slot at once. The slot then wins, and the position is
    // carried through the deck like that of a local combatant.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& slot = sim.slots[static_cast<size_t>(i)];
        if (slot.active == 1 && slot.state.entity_id == s.entity_id) return sim.combatant_world_pos(s);
    }
    return s.pos;
}

}  // namespace

// The rules run from strongest to weakest and the verdict is the same with the arguments swapped.
// Zero in an id, crew, team or guild field means none, which is why each comparison first rules
// out zero; otherwise two strangers without a guild would be allies.
bool ArenaSim::is_allied_combatant(const CombatantState& a, const CombatantState& b) const {
    if (a.entity_id == b.entity_id) return true;
    const uint64_t owner_a = sf::owner_player_id(a);
    const uint64_t owner_b = sf::owner_player_id(b);
    // Covers an owned combatant with its owner, and two owned combatants with the same owner.
    if (owner_a != 0 && (owner_a == b.player_id || owner_a == owner_b)) return true;
    if (owner_b != 0 && (owner_b == owner_a || owner_b == a.player_id)) return true;
    if (arena == ArenaId::GraveyardHub) {
        // The crews of the two combatants as given, seated in a slot or not.
        const uint8_t crew_a = sf::colosseum_crew(a);
        // Two nonzero crews settle the matter both ways: crews 1 and 2 are enemies even if both
        // are on team 3. If either crew is 0, the rules below decide.
        const uint8_t crew_b = sf::colosseum_crew(b);
        if (crew_a != 0 && crew_b != 0) return crew_a == crew_b;
    }
    if (a.team != 0 && a.team == b.team) return true;
    if (a.crew_id != 0 && a.crew_id == b.crew_id) return true;     // allegiance
    if (a.guild_id != 0 && a.guild_id == b.guild_id) return true;  // guild
    // In co-operative arenas everyone on the players' side is allied. A pair with an ownerless AI
    // in it gets false here, so monsters are allied only through a rule above.
    if (is_dungeon_engagement(arena) || (arena == ArenaId::RaidSanctum && raid_rivalry == 0))
        return !is_ownerless_ai(a) && !is_ownerless_ai(b);
    return false;
}

// Entries must arrive with slot and player_id filled: slot is used as an index here, and player_id
// is left untouched though allied_share_entries reads it. The facts are copies, so they hold only
// until the slots change.
void gather_ally_facts(const ArenaSim& sim, SnapshotShare& share) {
    const ArenaId arena = sim.arena;
    share.crews_decide = arena == ArenaId::GraveyardHub;
    share.players_side_together =
        is_dungeon_engagement(arena) || (arena == ArenaId::RaidSanctum && sim.raid_rivalry == 0);
    for (SnapshotShare::Entry& e : share.entries) {
        const CombatantState& s = sim.slots[static_cast<size_t>(e.slot)].state;
        e.entity_id = s.entity_id;
        e.owner_id = sf::owner_player_id(s);
        e.crew_id = s.crew_id;
        e.guild_id = s.guild_id;
        e.team = s.team;
        e.ownerless_ai = is_ownerless_ai(s) ? 1 : 0;
        e.colosseum_crew = sf::colosseum_crew(s);
    }
}

// The rules of ArenaSim::is_allied_combatant in its order; a fact stands for the field
// or lookup that rule reads there.
bool allied_share_entries(const SnapshotShare& share, const SnapshotShare::Entry& a, const SnapshotShare::Entry& b) {
    // Any change to a rule or to the order in is_allied_combatant must be repeated here, or the
    // two verdicts drift apart. Both entries must belong to the share passed in, since its two
    // flags stand for the arena checks.
    if (a.entity_id == b.entity_id) return true;
    if (a.owner_id != 0 && (a.owner_id == b.player_id || a.owner_id == b.owner_id)) return true;
    if (b.owner_id != 0 && (b.owner_id == a.owner_id || b.owner_id == a.player_id)) return true;
    if (share.crews_decide && a.colosseum_crew != 0 && b.colosseum_crew != 0) return a.colosseum_crew == b.colosseum_crew;
    if (a.team != 0 && a.team == b.team) return true;
    if (a.crew_id != 0 && a.crew_id == b.crew_id) return true;
    if (a.guild_id != 0 && a.guild_id == b.guild_id) return true;
    if (share.players_side_together) return a.ownerless_ai == 0 && b.ownerless_ai == 0;
    return false;
}

// A true result does not mean the two are not allied: alliance is consulted only when at least one
// of them has an owner.
bool ArenaSim::can_combatants_engage(const CombatantState& a, const CombatantState& b) const {
    const uint64_t ida = a.entity_id;
    const uint64_t idb = b.entity_id;
    const uint64_t captain = whale_belly.captain_id;
    // A captain id of 0 means there is none; without that test an entity id of 0 would match it.
    if (captain != 0 && (captain == ida || captain == idb)) return false;

    // Freed captives and friendly bots are never fought, nor do they fight.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        // The flags come from the slot, not from the states passed in, so a ghost that sits in no
        // slot passes this loop.
        if (s.state.entity_id != ida && s.state.entity_id != idb) continue;
        if (s.reclaim_any != 0) return false;
        if (is_ownerless_ai(s.state) && s.disposition == 0 && !is_guide(s.state)) return false;
    }

    // A neutral bot strikes only those who provoked it.
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.entity_id != ida) continue;
        // Only the striker is tested. A neutral bot may be struck first, and may hit back once the
        // other's id is in its swing_hits.
        if (is_ai(s.state) && s.disposition == 1 && s.swing_hits.count(idb) == 0) return false;
        break;
    }

    if (arena == ArenaId::EmptyCryptCell) return false;

    const Vec3 pa = standing_world_pos(*this, a);
    const Vec3 pb = standing_world_pos(*this, b);
    // Both flags must be 1 for the calm to hold. One of the pair within 11.5 m is enough, so
    // nobody strikes into the circle or out of it.
    if (quest_arrival_flags[0] == 1 && quest_arrival_flags[1] == 1) {
        if (planar_dist_engagement(pa, quest_arrival_point) <= kQuestArrivalCalm_m ||
            planar_dist_engagement(pb, quest_arrival_point) <= kQuestArrivalCalm_m)
            return false;
    }

    if (arena == ArenaId::PersonalIsland) {
        if (ida != 0 && personal_island.active != 0) {
            for (const IslandWorkerNet& w : personal_island.workers)
                if (w.entity_id == ida && w.state == kWorkerSheltered) return false;
        }
        if (is_worker_sheltered(idb)) return false;
        if (personal_island.bunker_sealed != 0) {
            auto in_bunker = [](const Vec3& p) { return p.y < kBunkerCeilingY && p.z < kBunkerFrontZ; };
            // One of the two inside the sealed bunker is enough, so even two combatants who are
            // both inside cannot fight.
            if (in_bunker(pa) || in_bunker(pb)) return false;
        }
    }

    if ((has_owner(a) || has_owner(b)) && is_allied_combatant(a, b)) return false;

    // The hub denies by default: after the protection of humans, each rule can only grant the
    // fight, and a pair that no rule grants ends at the final false.
    if (arena == ArenaId::GraveyardHub) {
        int sa = -1;
        int sb = -1;
        last_slots_of(slots, ida, idb, sa, sb);
        const CombatantSlot* SA = sa >= 0 ? &slots[static_cast<size_t>(sa)] : nullptr;
        const CombatantSlot* SB = sb >= 0 ? &slots[static_cast<size_t>(sb)] : nullptr;
        const bool guide_a = is_guide(a);
        const bool guide_b = is_guide(b);

        // Protection of humans from monsters.
        if (is_ownerless_ai(a) && !guide_a && is_player_side(b) && !guide_b && SB != nullptr && !is_ai(b) &&
            SA != nullptr) {
            const bool b_struck_anyone = SB->since_combat_s <= kRecentStrike_s;
            // The slot index is range-checked before use, and the id is compared because the slot
            // may hold someone else by now.
            const bool b_struck_a = SA->last_attacker_slot >= 0 && SA->last_attacker_age_s <= kRecentStrike_s &&
                                    SA->last_attacker_slot < kRegionSlotCount &&
                                    slots[static_cast<size_t>(SA->last_attacker_slot)].state.entity_id == idb;
            // Protection is lost for 8 seconds after the human's own combat or after striking this
            // monster, and it never holds against a ring duelist.
            if (SA->ring_duelist == 0 && !b_struck_anyone && !b_struck_a) {
                if (SB->spawn_protection_s > 0.0f) return false;
                if (is_in_graveyard_wake_sanctuary(arena, pb, kWakeSanctuaryMargin_m))
                    return false;
            }
        }

        if (same_home_isle_pvp_ring(pa, pb)) return true;
        const bool one_player_side = is_player_side(a) != is_player_side(b);
        // Monsters and the players' side fight freely when both stand in the corner with x above
        // -36 and z below -42; one of them outside is not enough.
        if (one_player_side && pa.x > kSouthGroundMinX && pa.z < kSouthGroundMaxZ && pb.x > kSouthGroundMinX &&
            pb.z < kSouthGroundMaxZ)
            return true;
        if (one_player_side) {
            auto in_duel = [](const CombatantSlot* duelist, const Vec3& other) {
                if (duelist == nullptr || duelist->ring_duelist == 0 || duelist->duel_ring == 0) return false;
                const Vec3& c = duelist->fixed_respawn_pos;
                // The opponent's distance is measured from the ring's centre, not from the
                // duelist. With a leash radius of 10 the opponent may stand up to 17.5 m away and
                // 3.8 m above or below.
                return planar_dist_engagement(other, c) <= duelist->leash_radius + kDuelLeashMargin_m &&
                       std::fabs(other.y - c.y) <= kDuelHeightBand_m;
            };
            // When the striker is a ring duelist, only his own ring counts; the target's ring is
            // looked at only if he is not.
            if (SA != nullptr && SA->ring_duelist != 0 && SA->duel_ring != 0) {
                if (in_duel(SA, pb)) return true;
            } else if (in_duel(SB, pa)) {
                return true;
            }
        }
        if (guide_a != guide_b) {
            const CombatantState& guide = guide_a ? a : b;
            const CombatantState& y = guide_a ? b : a;
            if (!is_ai(y) && !has_owner(y)) {
                const Vec3 pg = combatant_world_pos(guide);
                bool y_is_charge = false;
                bool charge_near = false;
                for (int i = 0; i < kCombatantSlotCount; ++i) {
                    const CombatantSlot& s = slots[static_cast<size_t>(i)];
                    if (s.active != 1 || is_ai(s.state) || sf::phase(s.state) == sf::kPhaseDead) continue;
                    // y is the human facing the guide. Being the guide's own charge is enough to
                    // allow the fight, at any stage and distance.
                    if (s.escort_id == guide.entity_id && s.state.entity_id == y.entity_id) y_is_charge = true;
                    const uint8_t stage = sf::first_rise_stage(s.state);
                    if (s.escort_id == guide.entity_id && stage >= 1 && stage <= 3 &&
                        length(combatant_world_pos(s.state) - pg) <= kGuideChargeReach_m)
                        charge_near = true;
                }
                // A stranger may fight the guide, and the guide a stranger, only while no living
                // charge in stage 1 to 3 is within 9.5 m. Otherwise the rules below still get
                // their say.
                if (y_is_charge || !charge_near) return true;
            }
        }
        if (SB != nullptr && is_ai(SB->state) && SB->disposition == 1) return true;
        if (SA != nullptr && is_ai(SA->state) && SA->disposition == 1 && SA->swing_hits.count(idb) != 0) return true;
        return false;
    }

    if (arena == ArenaId::OpenOcean) {
        auto outlaw = [this](uint64_t id) {
            // Scanning from the end picks the last matching slot, as last_slots_of does. An id in
            // no slot counts as no outlaw.
            for (int i = kCombatantSlotCount - 1; i >= 0; --i) {
                const CombatantSlot& s = slots[static_cast<size_t>(i)];
                if (s.active == 1 && s.state.entity_id == id) return s.outlaw_state != 0;
            }
            return false;
        };
        // A single outlaw lifts the safe zone for both sides. Without one, either of them standing
        // in a zone stops the fight.
        if (!outlaw(ida) && !outlaw(idb) &&
            (is_in_ocean_safe_zone(pa, kOceanSafeZoneSeedEngagement) || is_in_ocean_safe_zone(pb, kOceanSafeZoneSeedEngagement)))
            return false;
    }

    if (arena == ArenaId::BiomeIsland && is_player_side(a) && is_player_side(b)) {
        const IslandBiome biome = active_island_biome();
        // Biomes whose number is a multiple of 5, such as 0 and 5, allow no fights within the
        // players' side. Pairs with an ownerless AI skip this block and may fight.
        if (static_cast<uint8_t>(biome) % 5 == 0) return false;
        const Vec3 calm{0.0f, 0.0f, island_biome_config(biome).trail_end_z};
        if (planar_dist_engagement(pa, calm) <= kBiomeCalm_m || planar_dist_engagement(pb, calm) <= kBiomeCalm_m) return false;
        return true;
    }
    // Outside the hub, whatever no rule forbade is allowed.
    return true;
}

}  // namespace tw
