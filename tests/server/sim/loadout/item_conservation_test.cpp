// No item is made or lost by any run of equipment, vault, ground-loot, pet,
// intake and region hand-off actions: a long random run checks after every
// action that the multiset of items by definition and seed (on the rig, in
// the bags, on the ground, on the perches, in the vault and in custody) and
// the gold stay what they were.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/bone_hits.h"
#include "shared/items/armor_slots.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Both regions place the player here and the knocked-out weapon spawns here too, so a piece on the
// ground is near the player who may pick it up.
constexpr Vec3 kSpotItemConservation{0.0f, 1.0f, 0.0f};
// With 17 kinds this gives each kind about 235 draws per seed, which the closing check needs, as
// it asks for at least one success of every kind.
constexpr int kActions = 4000;
// This must stay one above the highest case of the switch, since pick(17) yields 0 to 16. A case
// added without raising it would not be drawn.
constexpr int kActionKinds = 17;
constexpr size_t kPropRoom = 60;  // the region keeps 72 loose props; the run stays below

// An item as the rig can hold it: category, kind, the armour slot it covers,
// its definition (a built-in one for 0) and its seed.
using ItemKey = std::tuple<uint8_t, uint8_t, uint8_t, uint16_t, uint16_t>;
using Ledger = std::map<ItemKey, int>;

// Looks a bone up in the slot table and takes the first slot that lists it, or slot 1 when none
// does. Pieces named by different bones of one slot thus get the same key, which matches the rig,
// where armour is counted per slot.
uint8_t slot_of_bone(uint8_t bone) {
    for (uint8_t s = 0; s < kArmorSlotCount; ++s) {
        for (uint8_t b : kArmorSlotBones[s]) {
            if (b == bone) return s;
        }
    }
    return 1;
}

// Brings an item to one canonical key wherever it lies. The definition is resolved first, so an
// item with definition 0 equals the same item with its built-in id written out. Subtypes are
// reduced too: weapon 27 counts as 27 % 24 = 3. Without this a mere change of notation during a
// move would look like a loss and a gain.
void count_item(Ledger& l, const InventoryItem& it) {
    const uint16_t def = resolve_intrinsic_item_def_id(it);
    switch (it.category) {
        // Category 0 is an empty cell, so callers may pass whole bags without filtering.
        case 0: return;
        case 1: ++l[{1, static_cast<uint8_t>(it.subtype % 24), 0, def, it.itemSeed}]; return;
        case 2: ++l[{2, static_cast<uint8_t>(it.subtype % 5), 0, def, it.itemSeed}]; return;
        case 3: {
            // The high bit says that the low bits name an armour slot directly: 0x82 is slot 2.
            // Without it the value is a bone from 0 to 11 and goes through the table. Both forms
            // occur in this run, since the vault starts with a piece given by bone 9.
            const uint8_t slot = (it.targetBone & 0x80u) != 0 ? static_cast<uint8_t>((it.targetBone & 0x7Fu) % 6)
                                                               : slot_of_bone(static_cast<uint8_t>(it.targetBone % 12));
            ++l[{3, static_cast<uint8_t>(it.subtype % 5), slot, def, it.itemSeed}];
            return;
        }
        // Other categories stack, so the ledger grows by the count and not by one. The high bit of
        // the count is ignored and zero counts as one: 3 adds 3, 0x83 adds 3, 0 adds 1.
        default: l[{it.category, it.subtype, 0, def, it.itemSeed}] += std::max(1, it.count & 0x7F); return;
    }
}

// A piece of the rig or the ground as an item of the ledger.
void count_piece(Ledger& l, uint8_t category, uint8_t kind, uint8_t bone, uint16_t def, uint16_t seed) {
    InventoryItem it{category, kind, bone, 1, def, seed};
    count_item(l, it);
}

// These numbers must cover each kind a weapon can lie on the ground as. A kind left out here would
// make a dropped weapon vanish from the ledger and fail the step that dropped it.
bool weapon_prop(PropKind k) {
    return k == 4 || k == 5 || k == 6 || (k >= 10 && k <= 13) || (k >= 21 && k <= 26) || (k >= 28 && k <= 30) ||
           (k >= 32 && k <= 36) || k == 38 || k == 39;
}

// Sorts the loose props by kind and counts each as the item it would be in a bag. Props that match
// no branch add nothing.
void count_props(Ledger& l, const ArenaSim& sim) {
    for (const ArenaSim::LooseProp& p : sim.loose_props) {
        const PropKind k = p.net.kind;
        if (weapon_prop(k)) {
            count_piece(l, 1, p.weapon, 0, p.item_def_id, p.item_seed);
        } else if (k == 3 || k == 14 || k == 15) {
            count_piece(l, 2, p.offhand, 0, p.item_def_id, p.item_seed);
        } else if (k == 8 || k == 9 || k == 16) {
            // Kind 16 is armour 1 whatever its record says. For the others an armor_kind of 0 is
            // read as 2, and the rest is taken modulo 5, so 7 also gives 2.
            const uint8_t a = k == 16 ? 1 : (p.armor_kind == 0 ? 2 : static_cast<uint8_t>(p.armor_kind % 5));
            // A bone of 12 or more names no bone, so the prop kind decides instead: bone 2 for
            // kind 8, bone 1 for the others.
            count_piece(l, 3, a, p.bone < 12 ? p.bone : (k == 8 ? 2 : 1), p.item_def_id, p.item_seed);
        } else if (k == 27 && p.ordnance_count != 0) {
            // The whole stack lies in one prop, so its count has to travel along: a dropped stack
            // of 3 must still add 3.
            InventoryItem it{4, p.ordnance_kind, 0, p.ordnance_count, p.item_def_id, p.item_seed};
            count_item(l, it);
        }
    }
}

void count_perches(Ledger& l, const ArenaSim& sim, uint64_t player) {
    const auto it = sim.menageries.find(player);
    if (it == sim.menageries.end()) return;
    for (int k = 0; k < kPetPerchSocketCount; ++k) {
        const uint8_t first = it->second.perches[static_cast<size_t>(k)].first;
        // A perch is counted by species alone, with definition and seed 0. The run therefore
        // starts with unseeded pets; a seeded one would change its key on reaching a perch.
        if (perch_holds_pet(first)) count_piece(l, 5, first & kPerchSpeciesMask, 0, 0, 0);
    }
}

// A worn piece with the definition and seed its place records.
void count_worn(Ledger& l, const ArenaSim::CombatantSlot& s, uint8_t place, uint8_t category, uint8_t kind,
                uint8_t bone) {
    // The lookup is given a copy of the ids, so that counting cannot alter the slot it reads.
    WornItemIds ids = s.worn_ids;
    uint16_t def = 0;
    uint16_t seed = 0;
    take_item_id(ids, place, category, kind, def, seed);
    count_piece(l, category, kind, bone, def, seed);
}

// Counts what the player carries: weapon, offhand, sidearm, armour slots and both bags.
void count_rig(Ledger& l, const ArenaSim::CombatantSlot& s) {
    const CombatantState& st = s.state;
    const bool disarmed = (cf::status_flags(st) & cf::kStatusEmptyHanded) != 0;
    const uint8_t w = effective_weapon(st);
    // A disarmed player's weapon lies on the ground and is counted there as a prop, so counting
    // the hand as well would double it. The loose bone club is left out because it is no item of
    // the ledger.
    if (!disarmed && w != kLooseBoneClub) count_worn(l, s, kWornMainWeapon, 1, w, 0);
    // A shield kept under a two-hander is still carried.
    const uint8_t o = cf::custom_loadout(st) != 0 ? st.offhand : effective_offhand(st);
    if (o != 0) count_worn(l, s, kWornOffhand, 2, o, 0);
    // Weapon numbers run from 0 to 23; anything above means that no sidearm is worn.
    if (cf::secondary_weapon(st) <= 23) count_worn(l, s, kWornSidearm, 1, cf::secondary_weapon(st), 0);
    for (uint8_t slot = 0; slot < kArmorSlotCount; ++slot) {
        const uint8_t a = effective_armor_slot(st, slot);
        // The slot is passed in its 0x80 form, so count_item takes it as it is instead of looking
        // up a bone.
        if (a != 0) count_worn(l, s, worn_armour_place(slot), 3, a, static_cast<uint8_t>(0x80u | slot));
    }
    for (const InventoryItem& it : s.backpack) count_item(l, it);
    for (const InventoryItem& it : s.intake) count_item(l, it);
}

// Holds one player, two regions and what the hub keeps outside them. Each item and coin must be in
// exactly one of these places after every step, and ledger() and gold() add them up.
struct World {
    std::unique_ptr<ArenaSim> regions[2] = {make_region(), make_region()};
    int here = 0;                        // the region the player is in
    std::vector<InventoryItem> vault;    // the hub's vault
    std::vector<InventoryItem> custody;  // what the hub keeps for the player
    uint64_t bank = 50000;               // gold outside the wallets

    ArenaSim& sim() { return *regions[here]; }
    // Follows the current region, so a reference taken before a move still points at the slot left
    // behind.
    ArenaSim::CombatantSlot& slot() { return sim().slots[0]; }
    uint64_t pid() { return slot().state.player_id; }

    Ledger ledger() {
        Ledger l;
        // Only the slot in the current region counts as the rig: after a move the old slot still
        // holds its worn state, and counting it would double the gear. Props and perches are
        // summed over both regions, because they stay where they are.
        count_rig(l, slot());
        for (const auto& r : regions) {
            count_props(l, *r);
            count_perches(l, *r, pid());
        }
        for (const InventoryItem& it : vault) count_item(l, it);
        for (const InventoryItem& it : custody) count_item(l, it);
        return l;
    }
    uint64_t gold() {
        return bank + regions[0]->player_wallet_gold(pid()) + regions[1]->player_wallet_gold(pid());
    }
};

InventoryItem item_item_conservation(uint8_t category, uint8_t subtype, uint8_t bone = 0, uint8_t count = 1) {
    InventoryItem it{category, subtype, bone, count, 0, 0};
    it.itemDefId = resolve_intrinsic_item_def_id(it);
    return it;
}

// An item of its own definition (0: the built-in one) and seed.
InventoryItem seeded(uint8_t category, uint8_t subtype, uint8_t bone, uint16_t def, uint16_t seed) {
    return InventoryItem{category, subtype, bone, 1, def, seed};
}

bool run_equip(ArenaSim& sim, const EquipActionMsg& m) { return region_test::run_equip_action(sim, 0, m); }

class ItemConservation : public ::testing::TestWithParam<uint32_t> {};

// Gives the player and the vault a known set of items, takes the ledger and the gold as the
// baseline, then runs random actions and compares both after each one, refused actions included.
TEST_P(ItemConservation, RandomRunsOfRigBagGroundVaultAndHandOffActions) {
    World w;
    ArenaSim::CombatantSlot& first = place_player(w.sim(), 0, kSpotItemConservation);
    w.sim().init_default_backpack(0);
    cf::custom_loadout(first.state) = 1;
    cf::weapon(first.state) = 0;
    first.state.offhand = 1;
    cf::secondary_weapon(first.state) = 3;
    // Saved after the gear is set, so that the base build matches it; the region move hands this
    // base build over as well.
    w.sim().save_slot_base_build(0);
    first.intake[0] = item_item_conservation(3, 4, 0x80 | 1);
    first.intake[1] = item_item_conservation(1, 15);
    first.intake[2] = item_item_conservation(2, 2);
    first.intake[3] = item_item_conservation(4, 8, 0, 3);
    first.intake[4] = item_item_conservation(5, 2);
    first.intake[5] = seeded(1, 5, 0, 0x2105, 901);
    first.intake[6] = seeded(3, 3, 0x80 | 2, 0, 44);
    first.backpack[10] = seeded(1, 2, 0, 0, 555);
    first.backpack[11] = seeded(2, 3, 0, 0x2203, 7);
    for (const InventoryItem& it : {item_item_conservation(1, 13), item_item_conservation(1, 17), item_item_conservation(2, 4), item_item_conservation(3, 2, 0x80 | 0), item_item_conservation(3, 3, 0x80 | 5),
                                    item_item_conservation(3, 1, 9), item_item_conservation(1, 22), item_item_conservation(5, 1), seeded(1, 14, 0, 0x2300, 1234),
                                    seeded(2, 1, 0, 0, 31), seeded(3, 4, 0x80 | 1, 0x2410, 2), seeded(1, 3, 0, 0, 88)}) {
        w.vault.push_back(it);
    }
    w.sim().set_player_wallet_gold(w.pid(), 100);
    // The baseline comes after the last item is placed, so the default backpack is part of it
    // whatever it holds.
    const Ledger start = w.ledger();
    const uint64_t gold = w.gold();

    std::mt19937 rng(GetParam());
    // A plain modulo on mt19937 gives the same numbers with every standard library, so a seed
    // repeats its run. n must be above 0.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // Draws one of 22 cells: 0 to 11 are the backpack, 100 to 109 the intake. For example 15
    // becomes 100 + 15 - 12 = 103.
    auto any_cell = [&]() -> uint8_t {
        const int c = pick(22);
        return c < 12 ? static_cast<uint8_t>(c) : static_cast<uint8_t>(100 + c - 12);
    };
    std::map<int, int> done;
    for (int step = 0; step < kActions; ++step) {
        // Fetched anew at each step, because a move changes the current region.
        ArenaSim& sim = w.sim();
        ArenaSim::CombatantSlot& s = w.slot();
        const int action = pick(kActionKinds);
        bool ok = false;
        switch (action) {
            case 0:
            case 1: {  // put on an item from a cell
                EquipActionMsg m;
                m.action = 1;
                m.source_slot = any_cell();
                m.target_slot = pick(2) == 0 ? 0 : static_cast<uint8_t>(0x80u | pick(6));
                ok = run_equip(sim, m);
                break;
            }
            case 2: {  // take a piece off into the backpack
                EquipActionMsg m;
                m.action = 2;
                m.target_kind = pick(2) == 0 ? 1 : 2;
                m.target_slot = pick(2) == 0 ? static_cast<uint8_t>(0x80u | pick(6)) : static_cast<uint8_t>(pick(12));
                ok = run_equip(sim, m);
                break;
            }
            case 3: {  // drop a cell's item on the ground
                if (sim.loose_props.size() >= kPropRoom) break;
                EquipActionMsg m;
                m.action = 6;
                m.source_slot = any_cell();
                ok = run_equip(sim, m);
                break;
            }
            case 4:
            case 5: ok = sim.try_pickup_ground_loot_for_slot(0, nullptr); break;
            case 6: {  // draw the belt sidearm
                EquipActionMsg m;
                m.action = 3;
                ok = run_equip(sim, m);
                break;
            }
            case 7: {  // put a vault item on
                if (w.vault.empty()) break;
                const size_t k = static_cast<size_t>(pick(static_cast<int>(w.vault.size())));
                InventoryItem v = w.vault[k];
                const uint8_t target = v.category == 2 ? 1 : (v.category == 1 && pick(2) == 0 ? 3 : 0);
                std::vector<InventoryItem> displaced;
                // v goes in as the vault item and comes back as the piece it replaced, with
                // category 0 when there was none; further pieces arrive in displaced. It is a
                // copy, so a refusal leaves the vault as it was.
                ok = sim.apply_vault_item_swap(w.pid(), v, target, 0, displaced);
                if (ok) {
                    w.vault.erase(w.vault.begin() + static_cast<std::ptrdiff_t>(k));
                    if (v.category != 0) w.vault.push_back(v);
                    w.vault.insert(w.vault.end(), displaced.begin(), displaced.end());
                }
                break;
            }
            case 8: {  // take a piece off into the vault
                const uint8_t target = static_cast<uint8_t>(1 + pick(3));
                InventoryItem out;
                const uint8_t place = pick(2) == 0 ? static_cast<uint8_t>(0x80u | pick(6)) : static_cast<uint8_t>(pick(12));
                ok = sim.unequip_slot_to_vault(w.pid(), target, place, out);
                if (ok) w.vault.push_back(out);
                break;
            }
            case 9: {  // a vault item arrives in the intake
                if (w.vault.empty()) break;
                const size_t k = static_cast<size_t>(pick(static_cast<int>(w.vault.size())));
                ok = sim.push_player_intake_item(w.pid(), w.vault[k]);
                // The item leaves the vault only once the intake has taken it; a full intake
                // refuses and it stays.
                if (ok) w.vault.erase(w.vault.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
            case 10: {  // the hub banks the intake
                for (const InventoryItem& it : sim.flush_player_intake(w.pid())) w.vault.push_back(it);
                ok = true;
                break;
            }
            case 11: {  // the weapon is knocked out of the hand and lies on the ground
                const bool disarmed = (cf::status_flags(s.state) & cf::kStatusEmptyHanded) != 0;
                const uint8_t held = effective_weapon(s.state);
                if (disarmed || held == kLooseBoneClub || sim.loose_props.size() >= kPropRoom) break;
                uint16_t def = 0;
                uint16_t seed = 0;
                // Here the live ids are passed, not a copy: definition and seed must be read
                // before the spawn, because the prop carries them from now on.
                take_item_id(s.worn_ids, kWornMainWeapon, 1, held, def, seed);
                sim.spawn_prop(prop_kind_for_weapon(held), Transform{kSpotItemConservation, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                               Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, s.state.loadout, held, 0, kNoBone, 0, def,
                               seed);
                // Set in the same step as the spawn, so the weapon passes from the hand to the
                // ground without being counted twice.
                cf::status_flags(s.state) |= cf::kStatusEmptyHanded;
                ok = true;
                break;
            }
            case 12: {  // gold moves between the bank and the wallet
                const uint32_t amount = static_cast<uint32_t>(pick(40));
                // The bank is unsigned, so taking more than it holds would wrap round.
                if (w.bank < amount) break;
                w.bank -= amount;
                sim.credit_player_gold(w.pid(), amount);
                ok = true;
                break;
            }
            case 13: {  // the player moves to the other region, build, bags, intake and gold
                const int there = 1 - w.here;
                ArenaSim& dst = *w.regions[there];
                ArenaSim::CombatantSlot& d = place_player(dst, 0, kSpotItemConservation);
                PlayerBuildHandoff h;
                h.state = &s.state;
                h.backpack = &s.backpack;
                h.base_build = &s.base_build;
                h.worn_ids = &s.worn_ids;
                // The hand-off points into the old slot, so its bags may be emptied only after
                // this call.
                dst.restore_player_build(w.pid(), h);
                // The held weapon lies on the ground of the region left behind.
                cf::status_flags(d.state) = static_cast<uint8_t>(
                    (cf::status_flags(d.state) & ~cf::kStatusEmptyHanded) |
                    (cf::status_flags(s.state) & cf::kStatusEmptyHanded));
                // The flush empties the old intake, and what the new region can neither store nor
                // lay down ends in custody, which the ledger counts.
                dst.restore_player_intake_overflow(w.pid(), sim.flush_player_intake(w.pid()), &w.custody);
                dst.set_player_wallet_gold(w.pid(), sim.player_wallet_gold(w.pid()));
                // Both wallets count towards the gold, so the old one must drop to zero after the
                // copy.
                sim.set_player_wallet_gold(w.pid(), 0);
                s.backpack.fill(InventoryItem{});
                s.active = 0;
                // Switched last, because w.pid() reads the slot of the current region.
                w.here = there;
                ok = true;
                break;
            }
            case 14: {  // build settings that move no item: element, lineage, a hotbar cell's picture
                EquipActionMsg m;
                m.action = pick(2) == 0 ? 4 : 20;
                m.store = static_cast<uint8_t>(pick(5));
                m.choice = static_cast<uint8_t>(pick(3));
                ok = run_equip(sim, m);
                EquipActionMsg cell;
                cell.action = 22;
                cell.choice = pick(2) == 0 ? 0 : 4;
                cell.target_slot = static_cast<uint8_t>(pick(9));
                cell.source_slot = 8;
                // The call stands left of the or, so it runs even when the first action already
                // succeeded.
                ok = run_equip(sim, cell) || ok;
                break;
            }
            case 15: {  // refusals: bad containers and actions change nothing
                EquipActionMsg m;
                m.action = static_cast<uint8_t>(pick(38));
                // Yields 12 to 99, the gap between backpack and intake, so it names no cell.
                m.source_slot = static_cast<uint8_t>(12 + pick(88));
                m.target_kind = static_cast<uint8_t>(pick(6));
                m.target_slot = static_cast<uint8_t>(pick(256));
                if (m.action == 0 || m.action == 5 || m.action == 7 || m.action == 15 || m.action == 21 ||
                    m.action == 22) {
                    break;
                }
                run_equip(sim, m);
                // The reply is not looked at, as some drawn actions need no cell and may be
                // accepted; the ledger decides.
                ok = true;
                break;
            }
            case 16: {  // a pet goes onto a perch (from a cell or another perch) or comes down
                EquipActionMsg m;
                m.action = pick(2) == 0 ? 17 : 18;
                // One try in three starts from 200 to 203, which means a perch; the others start
                // from a bag cell.
                m.source_slot = pick(3) == 0 ? static_cast<uint8_t>(200 + pick(4)) : any_cell();
                for (uint8_t c = 0; c < 22; ++c) {  // most tries name a cell that holds a pet
                    const uint8_t idx = c < 12 ? c : static_cast<uint8_t>(100 + c - 12);
                    const InventoryItem& it = c < 12 ? s.backpack[c] : s.intake[c - 12];
                    // Each pet cell takes over the source on a coin toss, so the last one to win
                    // is used. A perch source is left alone.
                    if (it.category == 5 && m.source_slot < 200 && pick(2) == 0) m.source_slot = idx;
                }
                m.target_slot = static_cast<uint8_t>(pick(8));
                ok = run_equip(sim, m);
                break;
            }
        }
        done[action] += ok ? 1 : 0;
        // An assert stops at the first broken step, so the message names the action that caused
        // it.
        ASSERT_EQ(w.ledger(), start) << "action " << action << " at step " << step;
        ASSERT_EQ(w.gold(), gold) << "action " << action << " at step " << step;
    }
    // Without this a run in which one kind was refused throughout would still pass.
    for (int a = 0; a < kActionKinds; ++a) EXPECT_GT(done[a], 0) << "action " << a << " never took place";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ItemConservation, ::testing::Values(0x7A3Cu, 11u, 2026u, 0xBEEFu));

}  // namespace
}  // namespace tw
