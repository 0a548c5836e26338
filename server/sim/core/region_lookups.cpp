// The region's lookups (combatants, players' slots, ships, mounts) and the
// conversions between a combatant's deck frame and the world.
//
// Every lookup is a plain linear scan. The combatant and player lookups look
// at all 97 slots, so the scratch attacker in slot 96 is found by id like
// any other combatant; loops that act on combatants stop at slot 95.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <utility>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/mount_rig.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// The first element of range that pred accepts, or null.
template <class Range, class Pred>
auto* first_match(Range& range, Pred pred) {
    decltype(&*std::begin(range)) found = nullptr;
    for (auto& x : range) {
        if (pred(x)) {
            found = &x;
            break;
        }
    }
    return found;
}

// Slot i of the array, or null for a negative index.
template <class Slots>
auto* slot_at(Slots& slots, int i) {
    return i >= 0 ? &slots[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

// ---- combatants and players' slots ----
// The player lookups find the slot with slot_of_player: the first live slot
// of all 97 with that player id whose combatant is not AI-controlled.
// Player id 0 means "no player" and names nobody's slot or ship.

const CombatantState* ArenaSim::find_combatant(uint64_t id) const {
    const CombatantSlot* s =
        first_match(slots, [id](const CombatantSlot& c) { return c.active == 1 && c.state.entity_id == id; });
    return s != nullptr ? &s->state : nullptr;
}
CombatantState* ArenaSim::find_combatant(uint64_t id) {
    return const_cast<CombatantState*>(std::as_const(*this).find_combatant(id));
}

const ArenaSim::CombatantSlot* ArenaSim::find_player_slot(uint64_t player_id) const {
    return slot_at(slots, slot_of_player(player_id));
}
ArenaSim::CombatantSlot* ArenaSim::find_player_slot(uint64_t player_id) {
    return slot_at(slots, slot_of_player(player_id));
}

bool ArenaSim::is_player_in_recent_combat(uint64_t player_id, float seconds) const {
    const CombatantSlot* s = find_player_slot(player_id);
    if (s == nullptr) return false;
    if (s->since_combat_s <= seconds) return true;
    // A blow taken recently counts too, from whoever dealt it, even when its
    // dealer has gone since; only the Risen Ferryman's shove does not.
    const int a = s->last_attacker_slot;
    if (a < 0 || a >= kCombatantSlotCount || !(s->last_attacker_age_s <= seconds)) return false;
    const CombatantSlot& by = slots[static_cast<size_t>(a)];
    return by.active != 1 || !sf::is_risen_ferryman(by.state);
}

CombatantState* ArenaSim::find_player_combatant_mut(uint64_t player_id) {
    CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    return s != nullptr ? &s->state : nullptr;
}

const std::array<InventoryItem, 9>* ArenaSim::find_player_hotbar(uint64_t player_id) const {
    const CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    return s != nullptr ? &s->hotbar : nullptr;
}

const std::array<InventoryItem, 10>* ArenaSim::find_player_intake(uint64_t player_id) const {
    const CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    return s != nullptr ? &s->intake : nullptr;
}

std::array<InventoryItem, 10>* ArenaSim::find_player_intake_mut(uint64_t player_id) {
    return const_cast<std::array<InventoryItem, 10>*>(std::as_const(*this).find_player_intake(player_id));
}

const std::array<InventoryItem, 12>* ArenaSim::find_player_backpack(uint64_t player_id) const {
    const CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    return s != nullptr ? &s->backpack : nullptr;
}

std::array<InventoryItem, 12>* ArenaSim::find_player_backpack_mut(uint64_t player_id) {
    return const_cast<std::array<InventoryItem, 12>*>(std::as_const(*this).find_player_backpack(player_id));
}

const CombatantState* ArenaSim::find_player_base_build(uint64_t player_id) const {
    const CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    return s != nullptr ? &s->base_build : nullptr;
}

const CombatantState* ArenaSim::find_player_pre_merchant_build(uint64_t player_id, bool* flag) const {
    const CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    if (s == nullptr || s->has_pre_merchant_build != 1) return nullptr;  // flag left untouched
    if (flag != nullptr) *flag = s->pre_merchant_flag != 0;
    return &s->pre_merchant_build;
}

const martial::VerletGrappleRuntime* ArenaSim::find_player_verlet_grapple(uint64_t player_id) const {
    const CombatantSlot* s = slot_at(slots, slot_of_player(player_id));
    return s != nullptr ? &s->verlet_grapple : nullptr;
}

// ---- ships and mounts ----

const ArenaSim::ShipSlot* ArenaSim::find_ship(uint64_t id) const {
    return first_match(ships, [id](const ShipSlot& s) { return s.net.ship_id == id; });
}
ArenaSim::ShipSlot* ArenaSim::find_ship(uint64_t id) {
    return const_cast<ShipSlot*>(std::as_const(*this).find_ship(id));
}

const ArenaSim::ShipSlot* ArenaSim::find_player_ship(uint64_t player_id) const {
    if (player_id == 0) return nullptr;  // the unowned ships (the colosseum brigs) are nobody's
    return first_match(ships, [player_id](const ShipSlot& s) { return s.net.owner_id == player_id; });
}
ArenaSim::ShipSlot* ArenaSim::find_player_ship(uint64_t player_id) {
    return const_cast<ShipSlot*>(std::as_const(*this).find_player_ship(player_id));
}

// Mount id 0 names no mount, even when a record carries it.
const SkeletalMountNet* ArenaSim::find_mount(uint64_t id) const {
    if (id == 0) return nullptr;
    return first_match(mounts, [id](const SkeletalMountNet& m) { return m.mount_id == id; });
}
SkeletalMountNet* ArenaSim::find_mount_mut(uint64_t id) {
    return const_cast<SkeletalMountNet*>(std::as_const(*this).find_mount(id));
}

// ---- deck frames ----
// A ship's frame is ship_world_transform: q = q_yaw x q_pitch x q_roll from
// the half angles, then the ship's position. A combatant whose ship is gone
// is taken at its stored values, unrotated.

namespace {

Vec3 deck_point_to_world(const ShipState* ship, const Vec3& p) {
    return ship != nullptr ? ship_world_transform(*ship).transform_point(p) : p;
}
Vec3 deck_dir_to_world(const ShipState* ship, const Vec3& v) {
    return ship != nullptr ? ship_world_transform(*ship).rot.rotate(v) : v;
}

}  // namespace

// The ship whose deck frame a combatant of this region is kept in.
const ShipState* ArenaSim::deck_ship_of(const CombatantState& s) const {
    const ShipSlot* ship = s.parent_ship_id != 0 ? find_ship(s.parent_ship_id) : nullptr;
    return ship != nullptr ? &ship->net : nullptr;
}

// Another pod's combatant may stand on one of this region's ships or on a
// ship its own pod mirrors here.
const ShipState* ArenaSim::mirrored_deck_ship_of(const CombatantState& s) const {
    if (const ShipState* own = deck_ship_of(s)) return own;
    if (s.parent_ship_id == 0) return nullptr;
    const auto g = ghost_ships.find(s.parent_ship_id);
    return g != ghost_ships.end() ? &g->second.ship : nullptr;
}

Vec3 ArenaSim::combatant_world_pos(const CombatantState& s) const {
    return deck_point_to_world(deck_ship_of(s), s.pos);
}

Vec3 ArenaSim::combatant_world_dir(const CombatantState& s, const Vec3& v) const {
    return deck_dir_to_world(deck_ship_of(s), v);
}

Vec3 ArenaSim::world_to_combatant_dir(const CombatantState& s, const Vec3& v) const {
    const ShipState* ship = deck_ship_of(s);
    return ship != nullptr ? ship_world_transform(*ship).rot.conjugate().rotate(v) : v;
}

// The steed's rig takes the fixed arguments (arena 0, biome 0, the hub's
// seed) whatever the region: the saddle does not read the ground.
SkeletonPose ArenaSim::placed_pose(const CombatantState& s, const SkeletalMountNet* steed,
                                   const ShipState* ship) const {
    SkeletonPose pose = evaluate_skeleton_pose(s, tuning);
    place_combatant_pose(s, steed, ArenaId(0), IslandBiome(0), kHubWorldSeed, ship, pose);
    return pose;
}

SkeletonPose ArenaSim::combatant_world_pose(const CombatantState& s) const {
    return placed_pose(s, find_mount(s.mount_id), deck_ship_of(s));
}

CombatantState ArenaSim::mirrored_on_deck(const CombatantState& s, const ShipState& ship) {
    CombatantState on_deck = s;
    on_deck.pos = ship_world_transform(ship).inverse().transform_point(s.pos);
    return on_deck;
}

SkeletonPose ArenaSim::mirrored_world_pose(const CombatantState& s) const {
    const ShipState* ship = mirrored_deck_ship_of(s);
    if (ship == nullptr) return placed_pose(s, nullptr, nullptr);
    return placed_pose(mirrored_on_deck(s, *ship), nullptr, ship);
}

Vec3 ArenaSim::mirrored_world_dir(const CombatantState& s, const Vec3& v) const {
    return deck_dir_to_world(mirrored_deck_ship_of(s), v);
}

// ---- small readers ----

float ArenaSim::door_angle(size_t index) const {
    return index < hinged_doors.size() ? hinged_doors[index].door_angle : 0.0f;
}

uint32_t ArenaSim::flora_now_sec() const {
    // Unsigned throughout: a negative offset wraps exactly as the sum would.
    return static_cast<uint32_t>(flora_clock_offset) + tick / 60u + 100000u;
}

int64_t ArenaSim::current_pet_epoch_s() const {
    if (pet_epoch_override > 0) return pet_epoch_override;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ---- leaving a ship ----

void ArenaSim::remove_player_ship(uint64_t player_id) {
    if (player_id == 0) return;  // unowned ships belong to the region, not to a player
    for (size_t i = 0; i < ships.size();) {
        if (ships[i].net.owner_id != player_id) {
            ++i;
            continue;
        }
        const uint64_t ship_id = ships[i].net.ship_id;
        // Everyone aboard steps off into the world where they stand.
        for (int k = 0; k < kCombatantSlotCount; ++k) {
            CombatantSlot& slot = slots[static_cast<size_t>(k)];
            if (slot.active == 1 && slot.state.parent_ship_id == ship_id) detach_from_ship_to_world(slot.state, ships[i]);
        }
        std::erase_if(action_ropes, [ship_id](const ActionRopeNet& r) { return r.carrier_id == ship_id; });
        std::erase_if(surface_slicks, [ship_id](const SurfaceSlickNet& s) { return s.carrier_id == ship_id; });
        destroy_ship_body(ships[i]);
        ships.erase(ships.begin() + static_cast<std::ptrdiff_t>(i));  // the next ship now sits at i
    }
}

}  // namespace tw
