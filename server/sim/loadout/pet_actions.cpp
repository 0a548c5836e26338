// Equip actions that move, feed and grant a player's pets: perching a pet
// from a cell or another perch, taking one down into a cell, feeding the
// perched pets or the prime spirit, and the starter familiar at its spots.
#include <algorithm>
#include <cmath>
#include <utility>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr uint8_t kFirstPerchIndex = 200;
constexpr uint8_t kPrimeSpiritStockIndex = 251;
constexpr uint8_t kCrumbsKind = 14;
constexpr uint8_t kSardineKind = 15;
constexpr int64_t kPrimeSpiritFeed_s = 259200;
constexpr int64_t kSecondsPerDay = 86400;
constexpr PetSpecies kFirstPremiumSpecies = 3;
constexpr int64_t kCrumbsSpiritFeed_s = 1800;
// Greeting a pet: its reach (3-D), the hop, the turn and where the event shows.
constexpr float kGreetReach_m = 3.2f;
constexpr float kGreetHop_mps = 2.65f;
constexpr float kGreetTurn = 1.05f;
constexpr float kGreetEventLift_m = 0.45f;
// The perch pose a greeted pet takes (the activity code of its socket), and
// the greeting's reaction marker.
constexpr uint8_t kGreetActivitySpider = 1;
constexpr uint8_t kGreetActivityMouse = 2;
constexpr uint8_t kGreetActivityCat = 4;
constexpr uint8_t kGreetActivityOther = 5;
constexpr uint8_t kGreetReactionFed = 0;
constexpr uint8_t kGreetReactionGreeted = 1;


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
    PlayerPetMenagerieState& men = ensure_player_menagerie(player).first;
    const uint8_t idx = eq::item_index(m);
    if (idx >= kFirstPerchIndex && idx < kFirstPerchIndex + kPetPerchSocketCount) {
        const PetPerchSocket from = idx & 3u;
        if (from == socket || !perch_holds_pet(men.perches[from].first)) return false;
        std::swap(men.perches[from], men.perches[socket]);
        sync_slot_pet_perches(s);
        save_slot_base_build(slot);
        return true;
    }
    InventoryItem* cell = container_cell(s, idx);
    if (cell == nullptr || cell->category != 5 || stack_count(*cell) == 0) return false;
    const PetSpecies q = static_cast<PetSpecies>(cell->subtype % kPetSpeciesCount);
    const bool may_perch =
        q < kFirstPremiumSpecies || men.prime_spirit_until_s > current_pet_epoch_s() || pet_perch_any_species == 1;
    if (!may_perch) return false;
    // The pet that sits there comes down into this cell; from a stack of
    // pets it needs a cell of its own, and without one nothing moves.
    const bool stacked = stack_count(*cell) > 1;
    const bool occupied = perch_holds_pet(men.perches[socket].first);
    InventoryItem* landing = cell;
    if (stacked && occupied) {
        landing = first_free_intake_then_backpack(s);
        if (landing == nullptr) return false;
    }
    PetSpecies displaced = 0;
    const bool had = clear_player_pet_perch(player, socket, &displaced);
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
    if (!clear_player_pet_perch(s.state.player_id, eq::target(m) & 3u, &species)) return false;
    *cell = pet_item(species);
    return true;
}

bool ArenaSim::feed_pet(int slot, uint8_t container_index) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint64_t player = s.state.player_id;
    const int64_t now = current_pet_epoch_s();
    if (container_index == kPrimeSpiritStockIndex) {
        auto it = menageries.find(player);
        if (it == menageries.end() || it->second.sealed_feed_tins == 0) return false;
        --it->second.sealed_feed_tins;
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
    PlayerPetMenagerieState& men = ensure_player_menagerie(player).first;
    const int64_t day = now < 0 ? -1 : now / kSecondsPerDay;
    if (day != men.feed_day) {
        men.feed_day = day;
        men.feeds_today = 0;
    }
    for (PackedPerchSlot& p : men.perches) {
        const uint8_t state = p.first & kPerchSpeciesMask;
        if (state >= kFirstPremiumSpecies) continue;
        p.first = static_cast<uint8_t>(state + kPerchPresent);
        p.second &= static_cast<uint8_t>(~kPerchReactionMask);
    }
    sync_slot_pet_perches(s);
    return true;
}

int ArenaSim::starter_familiar_spot(const Vec3& p, Vec3* spot) const {
    for (const FamiliarSpots& f : kFamiliarSpots) {
        if (f.arena != arena) continue;
        const float da = at_spot(p, f.a);
        const float db = at_spot(p, f.b);
        // With both in reach, spot 2 wins unless spot 1 is strictly nearer.
        if (db >= 0.0f && (da < 0.0f || db <= da)) {
            if (spot != nullptr) *spot = f.b;
            return 1;
        }
        if (da >= 0.0f) {
            if (spot != nullptr) *spot = f.a;
            return 0;
        }
        return -1;
    }
    return -1;
}

bool ArenaSim::grant_starter_familiar_at_spot(int slot) {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const int spot = starter_familiar_spot(combatant_world_pos(st), nullptr);
    return spot >= 0 && grant_player_starter_familiar(st.player_id, static_cast<PetSpecies>(spot), false);
}

// The interact key near a pet: the starter familiar at its spot while every
// perch is empty; otherwise the nearest own pet hops, and eats when the
// player carries crumbs or a sardine tin.
bool ArenaSim::try_greet_or_feed_nearby_pet(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint64_t player = st.player_id;
    if (player == 0 || sf::is_ai(st)) return false;
    const Vec3 p = combatant_world_pos(st);

    // 1. The starter familiar's spots.
    Vec3 spot_pos{};
    const int spot = starter_familiar_spot(p, &spot_pos);
    if (spot >= 0) {
        const PlayerPetMenagerieState* men = find_player_menagerie(player);
        const bool empty = men == nullptr || !men->any_perched();
        if (empty) return grant_player_starter_familiar(player, static_cast<PetSpecies>(spot), false);
    }

    // 2. The nearest own pet reacts. A pet aboard keeps its place in the
    // deck's frame, as its owner does: both are measured in the world.
    auto pet_world = [this](const GroundPetRoamerNet& r) {
        const ShipSlot* ship = r.parent_ship_id != 0 ? find_ship(r.parent_ship_id) : nullptr;
        return ship != nullptr ? ship_world_transform(ship->net).transform_point(r.position) : r.position;
    };
    GroundPetRoamerNet* pet = nullptr;
    Vec3 pet_at{};
    float best = kGreetReach_m;
    for (GroundPetRoamerNet& r : pet_roamers) {
        if (r.owner_id != player) continue;
        const Vec3 w = pet_world(r);
        const float d = length(w - p);
        if (d <= best) {  // at equal distance the later pet wins
            best = d;
            pet = &r;
            pet_at = w;
        }
    }
    Vec3 at{};
    uint8_t species = 0;
    if (pet != nullptr) {
        pet->pet_state = 0;
        pet->velocity.y = std::max(pet->velocity.y, kGreetHop_mps);
        pet->heading = wrap_angle(pet->heading + kGreetTurn);
        at = pet_at + Vec3{0.0f, kGreetEventLift_m, 0.0f};
        species = pet->species;
    } else if (spot >= 0) {
        at = spot_pos + Vec3{0.0f, kGreetEventLift_m, 0.0f};
        species = static_cast<uint8_t>(spot);
    } else {
        return false;
    }

    // 3. Feeding from the first food found: hotbar, intake, backpack.
    InventoryItem* food = nullptr;
    auto look = [&](auto& cells) {
        for (InventoryItem& c : cells) {
            if (food != nullptr) return;
            const uint8_t kind = c.subtype & 15u;
            if (c.category == 4 && (kind == kCrumbsKind || kind == kSardineKind) && stack_count(c) > 0) food = &c;
        }
    };
    look(s.hotbar);
    look(s.intake);
    look(s.backpack);
    const bool fed = food != nullptr;
    if (fed) {
        const bool sardine = (food->subtype & 15u) == kSardineKind;
        take_one(*food);
        feed_player_prime_spirit(player, sardine ? kPrimeSpiritFeed_s : kCrumbsSpiritFeed_s, current_pet_epoch_s());
    }

    // 4. Every perched pet turns to the player: present, busy with its
    // greeting pose, and marked fed (0) or greeted (1).
    PlayerPetMenagerieState& men = ensure_player_menagerie(player).first;
    for (PackedPerchSlot& perch : men.perches) {
        if (!perch_holds_pet(perch.first)) continue;
        const PetSpecies sp = pet_species_of(perch.first & kPerchSpeciesMask);
        const uint8_t activity = sp == kPetTombSpider   ? kGreetActivitySpider
                                 : sp == kPetCryptMouse ? kGreetActivityMouse
                                 : sp == kPetRibcageCat ? kGreetActivityCat
                                                        : kGreetActivityOther;
        perch.first = static_cast<uint8_t>(sp + kPerchPresent);
        perch.second = static_cast<uint8_t>((fed ? kGreetReactionFed : kGreetReactionGreeted) +
                                            (activity << kPerchActivityShift));
    }
    // 5. The slot's perches and one pet step.
    sync_slot_pet_perches(s);
    step_pet_menagerie(true);

    // 6. The greeting.
    std::string text = fed ? "Fed " : "Greeted ";
    text += pet_species_display_name(species);
    text += fed ? " \u2014 happy hop & loyalty boost!" : " \u2014 happy chitter!";
    emit(CombatEventKind::FamiliarGreeted, st.entity_id, st.entity_id, at, species, fed ? 2.0f : 1.5f, text);
    return true;
}

}  // namespace tw
