// The intake (the ten-cell inbox of a player's slot), the wallet, the safe
// auto-bank ground test and the hand-off of a build between regions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/bone_hits.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr float kRecentHit_s = 3.5f;
constexpr float kQuestCircleRadius_m = 11.5f;
constexpr uint8_t kPropReagentPouchIntakeWallet = 27;
constexpr uint8_t kPropBloodiedCacheIntakeWallet = 19;
constexpr uint8_t kReagentCategory = 4;
constexpr uint8_t kBloodiedClaimReagent = 2;
constexpr float kBlazingSkullFull_s = 180.0f;

// Outside input names kinds by bytes: each is brought into its range.
void sanitize_build_fields(CombatantState& st) {
    // The loadout is repaired first because the default weapon is looked up from it: loadout 9
    // with weapon 40 becomes loadout 1 with that loadout's default weapon.
    if (st.loadout > 4) st.loadout = 1;
    if (cf::weapon(st) > 23) cf::weapon(st) = default_weapon_for_loadout(st.loadout);
    if (st.offhand > 4) st.offhand = 0;
    if (cf::element(st) > 3) cf::element(st) = 2;
    if (cf::secondary_weapon(st) > 23) cf::secondary_weapon(st) = kNoSidearm;
    // 255 is the value a weapon pickup also writes here; overrides from 0 to 16 are kept.
    if (sf::driver_override(st) > 16) sf::driver_override(st) = 255;
    cf::custom_loadout(st) = cf::custom_loadout(st) != 0 ? 1 : 0;
    st.worn_armor &= 0x0FFF;
    for (uint8_t& a : st.bone_armor) {
        if (a > 4) a = 0;
    }
    if (st.ranged_ammo_kind > 3) st.ranged_ammo_kind = 0;
    // Counts are clamped while kinds are reset: a quiver of 50 becomes 32, but an ammunition kind
    // of 5 becomes 0.
    st.ranged_quiver_count = std::min<uint8_t>(st.ranged_quiver_count, 32);
    if (st.sling_plane > 2) st.sling_plane = 0;
    // 127 is the full scale that restore_player_build divides by to get seconds, so a higher value
    // would exceed the full time.
    sf::blazing_skull(st) = std::min<uint8_t>(sf::blazing_skull(st), 127);
    if (sf::lineage(st) > 1) sf::lineage(st) = 0;
}

// A custom build with a bow or the sling in hand shows its family's counts live.
bool holds_custom_ranged_family(const CombatantState& st) {
    // Reads the stored weapon field, which stands for the weapon in hand only while custom_loadout
    // is set; hence the second condition.
    const uint8_t w = cf::weapon(st);
    return cf::custom_loadout(st) != 0 &&
           (w == kWeaponSkirmishShortbow || w == kWeaponHeavyYewWarbow || w == kWeaponBalearicBoneSling);
}

InventoryItem sanitize_item(const InventoryItem& it) {
    // An unknown category yields an empty item, so callers need to test only for category 0. The
    // other fields are passed on unchecked.
    if (it.category == 0 || it.category > kMaxItemCategory) return InventoryItem{};
    return it;
}

}  // namespace

// Puts a reagent into the world and returns the prop's id, or 0 when the item is not a reagent or
// no prop could be spawned.
uint64_t ArenaSim::drop_reagent_item_prop(uint64_t player_id, const InventoryItem& item, const Vec3& at,
                                          const Vec3& vel, const Vec3& spin) {
    if (item.category != kReagentCategory) return 0;
    const Transform xf{at, Quat{0.0f, 0.0f, 0.0f, 1.0f}};
    if (item.subtype == kBloodiedClaimReagent) {
        // The claim the player picked up goes back into the world with it, so
        // whoever takes the cache next can still turn it in.
        bool found = false;
        HeldBrandedSkull claim;
        for (auto it = held_skulls.begin(); it != held_skulls.end(); ++it) {
            if (it->first != player_id) continue;
            // Copied out before the erase, which ends the iterator's validity; the break then
            // leaves the loop before it could be used again. A player with several claims gives up
            // the earliest filed.
            claim = it->second;
            held_skulls.erase(it);
            found = true;
            break;
        }
        const uint64_t id = spawn_prop(kPropBloodiedCacheIntakeWallet, xf, Vec3{0.11f, 0.11f, 0.12f}, vel, spin, 0, 0, 0, kNoBone,
                                       0, item.itemDefId, item.itemSeed);
        // A fresh prop sits at the back of loose_props, but only if the spawn succeeded. Without
        // the id check the brand could be written onto some other prop.
        if (id != 0 && found) {
            loose_props.back().brand_player_id = claim.outlaw_id;
            loose_props.back().brand_value = static_cast<float>(claim.value);
        }
        return id;
    }
    const uint16_t def_id = item.itemDefId != 0 ? item.itemDefId : resolve_intrinsic_item_def_id(item);
    const uint64_t id = spawn_prop(kPropReagentPouchIntakeWallet, xf, Vec3{0.18f, 0.15f, 0.18f}, vel, spin, 0, 0, 0, kNoBone, 0,
                                   def_id, item.itemSeed);
    if (id == 0) return 0;
    LooseProp& p = loose_props.back();
    p.ordnance_kind = item.subtype;
    // A pouch holds at least one, since the pickup skips pouches with a count of 0. Counts 0 and 1
    // both give 1, 5 gives 5, and 0x85 loses its top bit and also gives 5.
    p.ordnance_count = (item.count & 0x7Eu) != 0 ? static_cast<uint8_t>(item.count & 0x7Fu) : 1;
    return id;
}

// Turns a bag item into a prop and returns its id, or 0 if none was made, in which case the caller
// still has to keep the item. The motion arrays are indexed by category less one; half has no
// entry for reagents, whose sizes are set in drop_reagent_item_prop.
uint64_t ArenaSim::drop_item_as_prop(int slot, const InventoryItem& it, const Vec3& at, const ItemDropMotion& m) {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const Transform xf{at, Quat{0.0f, 0.0f, 0.0f, 1.0f}};
    switch (it.category) {
        case 1: {
            const uint8_t k = static_cast<uint8_t>(it.subtype % 24);
            return spawn_prop(prop_kind_for_weapon(k), xf, m.half[0], m.vel[0], m.spin[0], st.loadout, k, 0, kNoBone,
                              0, it.itemDefId, it.itemSeed);
        }
        case 2: {
            const uint8_t o = static_cast<uint8_t>(it.subtype % 5);
            // Off-hands 3 and 4 have prop kinds of their own; the others share kind 3, and the
            // off-hand number passed along tells them apart.
            const PropKind kind = o == 3 ? 14 : (o == 4 ? 15 : 3);
            return spawn_prop(kind, xf, m.half[1], m.vel[1], m.spin[1], st.loadout, effective_weapon(st), o, kNoBone,
                              0, it.itemDefId, it.itemSeed);
        }
        case 3: {
            const uint8_t a = static_cast<uint8_t>(it.subtype % 5);
            // With the top bit set, targetBone names an armour slot and not a bone: 0x83 is slot
            // 3, turned into that slot's primary bone. Without it, it is a bone index, so 14 wraps
            // to 14 % 12 = 2.
            const uint8_t bone = (it.targetBone & 0x80u) != 0
                                     ? primary_bone_for_armor_slot(static_cast<uint8_t>((it.targetBone & 0x7Fu) % 6))
                                     : static_cast<uint8_t>(it.targetBone % 12);
            // The pickup reads these kinds back: 16 means armour 1, 8 falls back to bone 2 and 9
            // to bone 1.
            const PropKind kind = a == 1 ? 16 : (bone == 2 ? 8 : 9);
            return spawn_prop(kind, xf, m.half[2], m.vel[2], m.spin[2], st.loadout, 0, 0, bone, a, it.itemDefId,
                              it.itemSeed);
        }
        case 4: return drop_reagent_item_prop(st.player_id, it, at, m.vel[3], m.spin[3]);
        default: return 0;
    }
}

// Puts one item into the first free intake cell. It does not spill into the backpack: an unknown
// player, an unusable item or a full intake returns false, and the caller still holds the item.
bool ArenaSim::push_player_intake_item(uint64_t player_id, const InventoryItem& item) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    const InventoryItem it = sanitize_item(item);
    if (it.category == 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    for (InventoryItem& cell : s.intake) {
        if (cell.category == 0) {
            cell = it;
            cell.itemDefId = resolve_intrinsic_item_def_id(it);
            return true;
        }
    }
    return false;
}

// Moves the items out in cell order and empties the cells, so the returned list is then the
// intake's only record of them. An unknown player gives an empty list.
std::vector<InventoryItem> ArenaSim::flush_player_intake(uint64_t player_id) {
    std::vector<InventoryItem> out;
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return out;
    for (InventoryItem& cell : slots[static_cast<size_t>(i)].intake) {
        if (cell.category == 0) continue;
        InventoryItem it = cell;
        it.itemDefId = resolve_intrinsic_item_def_id(it);
        out.push_back(it);
        cell = InventoryItem{};
    }
    return out;
}

void ArenaSim::restore_player_intake(uint64_t player_id, const std::array<InventoryItem, 10>& items) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    // Restores by position and overwrites what each cell held; an empty or unusable entry clears
    // its cell.
    for (size_t c = 0; c < s.intake.size(); ++c) s.intake[c] = sanitize_item(items[c]);
}

// Fills the free intake cells in order, drops what is left at the player's feet, and adds to kept
// what could not be spawned. For an unknown player the whole list goes to kept, unusable entries
// included.
void ArenaSim::restore_player_intake_overflow(uint64_t player_id, const std::vector<InventoryItem>& items,
                                              std::vector<InventoryItem>* kept) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) {
        if (kept != nullptr) kept->insert(kept->end(), items.begin(), items.end());
        return;
    }
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    size_t next = 0;
    // next moves on only when an item is placed or is unusable, so an occupied cell costs no item.
    // With cell 0 taken and the list A, unusable, B, A lands in cell 1 and B in cell 2.
    for (InventoryItem& cell : s.intake) {
        while (next < items.size() && sanitize_item(items[next]).category == 0) ++next;
        if (next >= items.size()) break;
        if (cell.category == 0) cell = items[next++];
    }
    static const ItemDropMotion kOverflow{
        {{0.06f, 0.46f, 0.06f}, {0.18f, 0.2f, 0.08f}, {0.14f, 0.12f, 0.12f}},
        {{1.4f, 2.0f, 0.8f}, {1.4f, 2.0f, -0.8f}, {-1.4f, 2.0f, 0.8f}, {1.2f, 2.0f, 0.8f}},
        {{2.0f, 3.0f, -1.5f}, {2.0f, -3.0f, 1.5f}, {3.0f, -2.0f, 1.5f}, {2.0f, 3.0f, -1.5f}},
    };
    const Vec3 at = combatant_world_pos(s.state) + Vec3{0.0f, 0.9f, 0.0f};
    // Carries on from where the filling stopped. These entries have not been checked yet, so each
    // is sanitized here.
    for (; next < items.size(); ++next) {
        const InventoryItem it = sanitize_item(items[next]);
        if (it.category == 0) continue;
        if (drop_item_as_prop(i, it, at, kOverflow) == 0 && kept != nullptr) kept->push_back(it);
    }
}

// Empties the intake onto the ground in a ring around the player. Each cell is cleared before its
// drop, so an item that cannot be spawned survives only through kept.
void ArenaSim::drop_player_intake_items(uint64_t player_id, std::vector<InventoryItem>* kept) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    const Vec3 p = combatant_world_pos(s.state);
    int k = 0;
    for (InventoryItem& cell : s.intake) {
        if (cell.category == 0) continue;
        const InventoryItem it = cell;
        cell = InventoryItem{};
        // Each item is turned 0.72 rad from the one before, so ten reach 6.48 rad, just over a
        // full circle. k counts dropped items and not cells, so empty cells leave no gap in the
        // ring. The same angle sets both the starting offset and the throw.
        const float a = 0.72f * static_cast<float>(k);
        const float c = std::cos(a);
        const float sn = std::sin(a);
        const Vec3 vel{2.2f * c, 2.0f, 2.2f * sn};
        const ItemDropMotion motion{
            {{0.06f, 0.46f, 0.06f}, {0.18f, 0.2f, 0.08f}, {0.14f, 0.12f, 0.12f}},
            {vel, vel, vel, vel},
            {{3.0f, 4.0f, -2.0f}, {-2.5f, 4.0f, 2.5f}, {3.0f, -4.0f, 2.0f}, {3.0f, 4.0f, -2.0f}},
        };
        const Vec3 at = p + Vec3{0.4f * c, 0.85f, 0.4f * sn};
        if (drop_item_as_prop(i, it, at, motion) == 0 && kept != nullptr) kept->push_back(it);
        ++k;
    }
}

uint32_t ArenaSim::player_wallet_gold(uint64_t player_id) const {
    // Uses find, so asking after an unknown player reads 0 and adds no entry to the map.
    const auto it = wallet_gold.find(player_id);
    return it != wallet_gold.end() ? it->second : 0;
}

// Replaces the balance outright, unlike credit_player_gold, which adds to it. Player id 0 gets no
// wallet.
void ArenaSim::set_player_wallet_gold(uint64_t player_id, uint32_t gold) {
    if (player_id == 0) return;
    wallet_gold[player_id] = gold;
}

void ArenaSim::credit_player_gold(uint64_t player_id, uint32_t amount) {
    if (player_id == 0 || amount == 0) return;
    uint32_t& g = wallet_gold[player_id];
    // The room left is compared before adding, so the sum cannot wrap: a wallet of 4294967290 has
    // room for 5, and a credit of 10 stops at 4294967295. A new player's entry starts at 0.
    const uint32_t room = std::numeric_limits<uint32_t>::max() - g;
    g = amount > room ? std::numeric_limits<uint32_t>::max() : g + amount;
}

bool ArenaSim::is_player_on_safe_auto_bank_ground(uint64_t player_id) const {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    return on_safe_auto_bank_ground(i, ships_net());
}

// The order of the tests is the rule: the dead and rising are refused first, crypts and a friendly
// vault or stand then count even just after a hit, and a recent hit rules out the quest circle and
// the zones. The index must already be valid. The ship list is passed in, so one list can serve
// several slots.
bool ArenaSim::on_safe_auto_bank_ground(int i, const std::vector<ShipState>& ship_list) const {
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    const uint64_t player_id = s.state.player_id;
    const uint8_t ph = sf::phase(s.state);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising) return false;
    if (arena == ArenaId::EmptyCryptCell || arena == ArenaId::PersonalCrypt) return true;
    const Vec3 p = combatant_world_pos(s.state);
    const bool outlaw = s.outlaw_state != 0;
    if (is_near_any_friendly_vault_or_stand(arena, p, outlaw, &ship_list, player_id)) return true;
    // A negative attacker slot means there is none to count. A hit exactly 3.5 s old still blocks.
    if (s.last_attacker_slot >= 0 && s.last_attacker_age_s <= kRecentHit_s) return false;
    if (quest_circle_active[0] == 1 && quest_circle_active[1] == 1) {
        // Only the horizontal distance counts, so height above or below the circle makes no
        // difference.
        const float dx = p.x - quest_circle_centre.x;
        const float dz = p.z - quest_circle_centre.z;
        if (std::sqrt(dx * dx + dz * dz) <= kQuestCircleRadius_m) return true;
    }
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? active_island_biome() : IslandBiome{};
    return is_in_safe_auto_bank_zone(arena, p, outlaw, &ship_list, player_id, world_seed(), biome);
}

// Lays a handed-over build into the player's slot. Nothing happens for an unknown player or a null
// state. The other pointers may be null, each with its own fallback below. Only the listed fields
// of the state are taken over, so the player id, among others, stays the slot's own.
void ArenaSim::restore_player_build(uint64_t player_id, const PlayerBuildHandoff& h) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount || h.state == nullptr) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // A copy is sanitized, so the caller's state stays as it was and unchecked bytes do not reach
    // the slot.
    CombatantState g = *h.state;
    sanitize_build_fields(g);
    st.loadout = g.loadout;
    cf::weapon(st) = cf::weapon(g);
    st.offhand = g.offhand;
    cf::element(st) = cf::element(g);
    cf::secondary_weapon(st) = cf::secondary_weapon(g);
    cf::mend_charges(st) = cf::mend_charges(g);
    sf::driver_override(st) = sf::driver_override(g);
    cf::custom_loadout(st) = cf::custom_loadout(g);
    std::memcpy(st.bone_armor, g.bone_armor, sizeof st.bone_armor);
    st.worn_armor = g.worn_armor;
    st.ranged_ammo_kind = g.ranged_ammo_kind;
    st.ranged_quiver_count = g.ranged_quiver_count;
    st.ranged_spare_bundles = g.ranged_spare_bundles;
    st.sling_plane = g.sling_plane;
    sf::blazing_skull(st) = sf::blazing_skull(g);
    sf::lineage(st) = sf::lineage(g);
    s.breath_s = sf::lineage_breath_s(sf::lineage(st));
    sf::o2_u8(st) = 255;
    // The byte is a share of the full 180 s: 127 gives 180 s and 64 gives about 90.7 s.
    s.blazing_skull_s = sf::blazing_skull(st) != 0
                            ? static_cast<float>(sf::blazing_skull(st)) / 127.0f * kBlazingSkullFull_s
                            : 0.0f;
    // Only the top bit survives; the other flags, like the bow and sling runtimes reset below,
    // describe an action that does not carry over.
    st.ranged_state_flags &= 0x80;
    sf::whirl_phase(st) = 0;
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    // The state's counts are the ones in hand: a custom bow or sling writes
    // them over the carried family, which was laid aside at the last change
    // of weapon. Any other arm shows the arrows collected loose.
    if (h.ranged_inventory != nullptr) {
        s.ranged_inventory = *h.ranged_inventory;
        if (!holds_custom_ranged_family(st)) {
            st.ranged_quiver_count = std::min<uint8_t>(s.ranged_inventory.loose_arrows, martial::kQuiverCap);
        }
    }
    // Must follow the block above, which sets both the inventory and the quiver count it reads.
    // Without a handed-over inventory, the slot's own is used.
    martial::seed_ranged_family_from_state(st, s.ranged_inventory, false);
    if (h.backpack != nullptr) {
        for (size_t c = 0; c < s.backpack.size(); ++c) s.backpack[c] = sanitize_item((*h.backpack)[c]);
    }
    if (h.base_build != nullptr) {
        s.base_build = *h.base_build;
        sanitize_build_fields(s.base_build);
    } else {
        // With no base build handed over, one is saved from the slot, which is why this comes
        // after the live fields have been written.
        save_slot_base_build(i);
    }
    s.authoritative_build_applied = 1;
    s.has_pre_merchant_build = h.has_pre_merchant_build ? 1 : 0;
    s.pre_merchant_flag = (h.has_pre_merchant_build && h.pre_merchant_flag) ? 1 : 0;
    // Both the flag and the pointer are needed. Otherwise the stored build is blanked, so one left
    // from earlier use of the slot cannot come back; the ranged counts and worn ids below follow
    // the same rule.
    if (h.has_pre_merchant_build && h.pre_merchant_build != nullptr) {
        s.pre_merchant_build = *h.pre_merchant_build;
        sanitize_build_fields(s.pre_merchant_build);
    } else {
        s.pre_merchant_build = CombatantState{};
    }
    s.pre_merchant_ranged_inventory = (h.has_pre_merchant_build && h.pre_merchant_ranged_inventory != nullptr)
                                          ? *h.pre_merchant_ranged_inventory
                                          : martial::RangedFamilyInventory{};
    s.worn_ids = h.worn_ids != nullptr ? sanitize_worn_ids(*h.worn_ids) : WornItemIds{};
    s.pre_merchant_worn_ids = (h.has_pre_merchant_build && h.pre_merchant_worn_ids != nullptr)
                                  ? sanitize_worn_ids(*h.pre_merchant_worn_ids)
                                  : WornItemIds{};
    // Both flags are worked out from base_build, and the second also from has_pre_merchant_build,
    // so they have to come after those are settled.
    s.build_modified = cf::custom_loadout(s.base_build) != 0 ? 1 : 0;
    s.wears_owned_gear = (cf::custom_loadout(s.base_build) != 0 && s.has_pre_merchant_build == 0) ? 1 : 0;
    repose_slot(i);
}

// Fills out with the slot's carried counts and then folds in those the live state shows. The work
// is done on the copy, so the slot itself does not change. pre is optional and comes back empty
// when no earlier build is held. On false, neither is written.
bool ArenaSim::export_player_ranged_inventory(uint64_t player_id, martial::RangedFamilyInventory& out,
                                              martial::RangedFamilyInventory* pre) const {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    out = s.ranged_inventory;
    martial::seed_ranged_family_from_state(s.state, out, false);
    if (pre != nullptr) {
        *pre = s.has_pre_merchant_build == 1 ? s.pre_merchant_ranged_inventory : martial::RangedFamilyInventory{};
    }
    return true;
}

}  // namespace tw
