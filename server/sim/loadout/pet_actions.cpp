// Equip actions that move, feed and grant a player's pets: perching a pet
// from a cell or another perch, taking one down into a cell, feeding the
// perched pets or the prime spirit, and the starter familiar at its spots.
#include <algorithm>
#include <cmath>
#include <utility>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

constexpr uint8_t kFirstPerchIndex = 200;
constexpr uint8_t kPrimeSpiritStockIndex = 251;
constexpr uint8_t kCrumbsKind = 14;
constexpr uint8_t kSardineKind = 15;
constexpr int64_t kPrimeSpiritFeed_s = 259200;
constexpr int64_t kSecondsPerDay = 86400;
constexpr PetSpecies kFirstPremiumSpecies = 3;

InventoryItem pet_item(PetSpecies species) {
    InventoryItem it;
    it.category = 5;
    it.subtype = species;
    it.count = 1;
    it.itemDefId = static_cast<uint16_t>(0xF051 + species);
    return it;
}

InventoryItem* first_free_intake_then_backpack(ArenaSim::CombatantSlot& s) {
    for (InventoryItem& c : s.intake) {
        if (c.category == 0) return &c;
    }
    for (InventoryItem& c : s.backpack) {
        if (c.category == 0) return &c;
    }
    return nullptr;
}

uint8_t stack_count(const InventoryItem& it) { return static_cast<uint8_t>(it.count & 0x7Fu); }

// One item leaves a stack; the cell empties with the last one.
void take_one(InventoryItem& it) {
    if (stack_count(it) <= 1) {
        it = InventoryItem{};
    } else {
        it.count = static_cast<uint8_t>((it.count & 0x80u) | (stack_count(it) - 1u));
    }
}

struct FamiliarSpots {
    ArenaId arena;
    Vec3 a;
    Vec3 b;
};
constexpr FamiliarSpots kFamiliarSpots[] = {
    {ArenaId::GraveyardHub, {-75.65f, 34.38f, -12.75f}, {-68.35f, 34.38f, -12.75f}},
    {ArenaId::OpenOcean, {-75.65f, 34.38f, -12.75f}, {-68.35f, 34.38f, -12.75f}},
    {ArenaId::EmptyCryptCell, {-1.65f, 0.38f, -0.85f}, {1.25f, 0.86f, -0.35f}},
    {ArenaId::PersonalCrypt, {1.85f, 0.42f, 3.55f}, {-1.85f, 0.42f, 3.55f}},
};
constexpr float kSpotHeight_m = 2.2f;
constexpr float kSpotReachSq_m2 = 10.240001f;  // 3.2 m, horizontally

// Squared horizontal distance to the spot, or -1 when not at it.
float at_spot(const Vec3& p, const Vec3& spot) {
    if (!(std::fabs(p.y - spot.y) <= kSpotHeight_m)) return -1.0f;
    const float dx = p.x - spot.x;
    const float dz = p.z - spot.z;
    const float d2 = dx * dx + dz * dz;
    return d2 <= kSpotReachSq_m2 ? d2 : -1.0f;
}

}  // namespace

bool ArenaSim::perch_pet(int slot, const EquipActionMsg& m) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint64_t player = s.state.player_id;
    const PetPerchSocket socket = eq::target(m) & 3u;
    PlayerPetMenagerieState& men = menageries[player];
    const uint8_t idx = eq::item_index(m);
    if (idx >= kFirstPerchIndex && idx < kFirstPerchIndex + kPetPerchSocketCount) {
        const PetPerchSocket from = idx & 3u;
        if (from == socket || !perch_holds_pet(men.perches[2u * from])) return false;
        std::swap(men.perches[2u * from], men.perches[2u * socket]);
        std::swap(men.perches[2u * from + 1], men.perches[2u * socket + 1]);
        sync_slot_pet_perches(s);
        save_slot_base_build(slot);
        return true;
    }
    InventoryItem* cell = container_cell(s, idx);
    if (cell == nullptr || cell->category != 5 || stack_count(*cell) == 0) return false;
    const PetSpecies q = static_cast<PetSpecies>(cell->subtype % kPetSpeciesCount);
    const bool may_perch =
        q < kFirstPremiumSpecies || men.premium_perch_until_s > current_pet_epoch_s() || pet_perch_any_species == 1;
    if (!may_perch) return false;
    // The pet that sits there comes down into this cell; from a stack of
    // pets it needs a cell of its own, and without one nothing moves.
    const bool stacked = stack_count(*cell) > 1;
    const bool occupied = perch_holds_pet(men.perches[2u * socket]);
    InventoryItem* landing = cell;
    if (stacked && occupied) {
        landing = first_free_intake_then_backpack(s);
        if (landing == nullptr) return false;
    }
    PetSpecies displaced = 0;
    const bool had = clear_player_pet_perch(player, socket, displaced);
    if (!set_player_pet_perch(player, socket, q, true)) return false;
    if (stacked) {
        take_one(*cell);
    } else {
        *cell = InventoryItem{};
    }
    if (had) *landing = pet_item(displaced);
    return true;
}

bool ArenaSim::unperch_pet(int slot, const EquipActionMsg& m) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    InventoryItem* cell = first_free_intake_then_backpack(s);
    if (cell == nullptr) return false;
    PetSpecies species = 0;
    if (!clear_player_pet_perch(s.state.player_id, eq::target(m) & 3u, species)) return false;
    *cell = pet_item(species);
    return true;
}

bool ArenaSim::feed_pet(int slot, uint8_t container_index) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint64_t player = s.state.player_id;
    const int64_t now = current_pet_epoch_s();
    if (container_index == kPrimeSpiritStockIndex) {
        auto it = menageries.find(player);
        if (it == menageries.end() || it->second.prime_spirit_stock == 0) return false;
        --it->second.prime_spirit_stock;
        feed_player_prime_spirit(player, kPrimeSpiritFeed_s, now);
        return true;
    }
    InventoryItem* cell = container_cell(s, container_index);
    if (cell == nullptr || cell->category != 4 || stack_count(*cell) == 0) return false;
    const uint8_t kind = cell->subtype & 15u;
    if (kind != kCrumbsKind && kind != kSardineKind) return false;
    take_one(*cell);
    if (kind == kSardineKind) {
        feed_player_prime_spirit(player, kPrimeSpiritFeed_s, now);
        return true;
    }
    PlayerPetMenagerieState& men = menageries[player];
    const int64_t day = now < 0 ? -1 : now / kSecondsPerDay;
    if (day != men.feeding_day) {
        men.feeding_day = day;
        men.daily_feedings = 0;
    }
    for (int k = 0; k < kPetPerchSocketCount; ++k) {
        const uint8_t state = men.perches[2u * k] & kPerchStateMask;
        if (state >= kFirstPremiumSpecies) continue;
        men.perches[2u * k] = static_cast<uint8_t>(state + 8u);
        men.perches[2u * k + 1] &= static_cast<uint8_t>(~kPerchStateMask);
    }
    sync_slot_pet_perches(s);
    return true;
}

bool ArenaSim::grant_starter_familiar_at_spot(int slot) {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const Vec3 p = combatant_world_pos(st);
    for (const FamiliarSpots& f : kFamiliarSpots) {
        if (f.arena != arena) continue;
        const float da = at_spot(p, f.a);
        const float db = at_spot(p, f.b);
        if (db >= 0.0f && (da < 0.0f || db <= da)) return grant_player_starter_familiar(st.player_id, 1, false);
        if (da >= 0.0f) return grant_player_starter_familiar(st.player_id, 0, false);
        return false;
    }
    return false;
}

}  // namespace tw
