/*
 * Checks the equipment rules: the weapon table's numbers, which weapon and off-hand a combatant
 * really uses, what everything weighs, and how item ids unpack into items. A combatant is equipped
 * either by a preset loadout or, with custom_class set, by its own weapon fields, and the cases
 * cover both routes. Weights build on those choices, so a held item that is not in effect must not
 * weigh anything. Out-of-range numbers appear throughout, since some rules wrap them and others
 * treat them as nothing.
 */
#include "shared/character/equipment.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// The lightest useful base: custom_class makes the weapon fields count, and with no off-hand and
// no sidearm the sword's 1.3 kg is the whole load.
CombatantState custom_sword() {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = kWeaponArmingSword;
    s.offhand = 0;
    s.belt_sidearm = kNoWeapon;
    return s;
}

TEST(WeaponTable, ColumnsThatRulesRead) {
    // Some columns have other names than the fields they check: combo is riposte_windup_factor,
    // caster is spell_focus and censer is ward_focus.
    struct Row { int w; const char* name; float reach, speed, kg; int two; float windup, release, recovery, combo; int blunt, caster, censer, edged; };
    const Row rows[] = {
        {0, "Arming Sword", 0.92f, 5.4f, 1.3f, 0, 0.34f, 0.30f, 0.42f, 0.68f, 0, 0, 0, 1},
        {1, "Zweihander", 1.52f, 5.05f, 3.2f, 1, 0.48f, 0.44f, 0.54f, 0.72f, 0, 0, 0, 1},
        {2, "Crypt Maul", 1.18f, 4.95f, 4.6f, 1, 0.56f, 0.38f, 0.62f, 0.75f, 1, 0, 0, 0},
        {5, "Soul-Censer", 0.82f, 5.3f, 1.5f, 0, 0.38f, 0.32f, 0.44f, 0.70f, 0, 0, 1, 0},
        {6, "Elemental Great-Staff", 1.64f, 5.25f, 2.2f, 1, 0.55f, 0.36f, 0.48f, 0.68f, 0, 1, 0, 0},
        {9, "Necromancer's Staff", 1.68f, 5.2f, 2.15f, 1, 0.42f, 0.34f, 0.46f, 0.68f, 0, 0, 1, 0},
        {12, "Tourney Maul", 1.18f, 4.95f, 4.6f, 1, 0.56f, 0.38f, 0.62f, 0.75f, 1, 0, 0, 0},
        {14, "Heavy Yew Warbow", 1.78f, 5.15f, 1.85f, 1, 0.85f, 0.22f, 0.38f, 0.75f, 0, 0, 0, 0},
        {15, "Balearic Bone-Sling", 0.86f, 5.55f, 0.48f, 0, 0.45f, 0.16f, 0.26f, 0.68f, 1, 0, 0, 0},
        {17, "Halberd", 1.92f, 5.0f, 3.4f, 1, 0.50f, 0.40f, 0.54f, 0.72f, 0, 0, 0, 1},
        {22, "Grappling Hook", 0.72f, 5.38f, 1.4f, 1, 0.34f, 0.28f, 0.38f, 0.70f, 0, 0, 0, 0},
        {23, "Jousting Lance", 3.4f, 4.92f, 4.2f, 1, 0.54f, 0.42f, 0.60f, 0.76f, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const WeaponStats& w = kWeapons[r.w];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(w.name, r.name);
        EXPECT_EQ(w.reach, r.reach); EXPECT_EQ(w.swing_speed, r.speed); EXPECT_EQ(w.weight_kg, r.kg);
        EXPECT_EQ(w.two_handed, r.two); EXPECT_EQ(w.windup_s, r.windup); EXPECT_EQ(w.release_s, r.release);
        EXPECT_EQ(w.recovery_s, r.recovery); EXPECT_EQ(w.riposte_windup_factor, r.combo);
        EXPECT_EQ(w.blunt, r.blunt); EXPECT_EQ(w.spell_focus, r.caster); EXPECT_EQ(w.ward_focus, r.censer);
        EXPECT_EQ(w.edged, r.edged); EXPECT_EQ(w.spare_flag, 0);
    }
    int two = 0;
    // Counts over the whole table, so a changed two-handed flag is noticed in rows that are not
    // listed above as well.
    for (const WeaponStats& w : kWeapons) two += w.two_handed;
    EXPECT_EQ(two, 12);  // 1, 2, 6, 9, 11, 12, 13, 14, 17, 19, 22, 23
}

TEST(Equipment, EffectiveWeaponAndOffhand) {
    CombatantState s = custom_sword();
    s.main_weapon = 30;
    EXPECT_EQ(effective_weapon(s), 30);             // stored value unchanged
    // The stats lookup wraps the number, 30 mod 24 = 6, while the stored weapon stays 30. Code
    // that compares weapon numbers therefore sees the unwrapped value.
    EXPECT_EQ(&effective_weapon_stats(s), &kWeapons[6]);  // row 30 mod 24
    s.main_weapon = kWeaponZweihander;
    s.offhand = 1;
    EXPECT_EQ(effective_offhand(s), 0);              // two-handed: no off-hand
    // The shield in the off-hand field is not in effect beside a two-handed weapon, so only the
    // weapon's 3.2 is counted.
    EXPECT_EQ(compute_carried_weight_kg(s, nullptr), 3.2f);

    // Presets past the known ones, here 5 and 200, fall back to the Zweihander with an empty
    // off-hand.
    const struct { uint8_t loadout; WeaponKind w; OffhandKind o; } presets[] = {
        {0, 0, 1}, {1, 1, 0}, {2, 2, 0}, {3, 6, 0}, {4, 5, 4}, {5, 1, 0}, {200, 1, 0}};
    for (const auto& p : presets) {
        CombatantState q;
        q.loadout = p.loadout;
        q.offhand = 3;  // ignored without a custom loadout
        EXPECT_EQ(effective_weapon(q), p.w) << int(p.loadout);
        EXPECT_EQ(effective_offhand(q), p.o) << int(p.loadout);
    }
}

TEST(Equipment, LiveShield) {
    CombatantState s;
    s.loadout = 0;
    EXPECT_TRUE(combatant_has_live_shield(s));
    // Each case starts again from s, so exactly one condition at a time takes the shield away.
    CombatantState t = s; cf::weapons_sheathed(t) = 1;        EXPECT_FALSE(combatant_has_live_shield(t));
    t = s; t.missing_bones = 1u << 5;                          EXPECT_FALSE(combatant_has_live_shield(t));
    t = s; t.flags |= cf::kStatusEmptyHanded;                  EXPECT_FALSE(combatant_has_live_shield(t));
    t = s; t.loadout = 4;                                      EXPECT_FALSE(combatant_has_live_shield(t));  // lantern
    // Any live shield type counts, not just the preset's: weapon 4 is one-handed, so off-hand 2
    // stays in effect.
    t = s; t.custom_class = 1; t.main_weapon = 4; t.offhand = 2; EXPECT_TRUE(combatant_has_live_shield(t));
}

TEST(Equipment, CarriedWeightCases) {
    EXPECT_EQ(compute_carried_weight_kg(custom_sword(), nullptr), 1.3f);

    CombatantState p;  // preset 0 in full iron
    p.loadout = 0;
    p.belt_sidearm = kNoWeapon;
    // Twelve bits, one per bone. The sum is sword 1.3, shield 3.2 and armour 28.1, together 32.6.
    p.worn_armor = 0xFFF;
    EXPECT_NEAR(compute_carried_weight_kg(p, nullptr), 32.6f, 1e-4f);

    CombatantState bare = p;  // severed shield arm drops the shield's 3.2
    // Only the shield's weight goes: the sword and the armour worn on the lost arm still count,
    // 32.6 - 3.2 = 29.4.
    bare.missing_bones = 1u << 4;
    EXPECT_NEAR(compute_carried_weight_kg(bare, nullptr), 29.4f, 1e-4f);

    CombatantState e = p;  // empty-handed: held items weigh nothing, the rest still counts
    e.flags |= cf::kStatusEmptyHanded;
    e.belt_sidearm = kWeaponOssuaryDagger;
    e.carry_kind = 2;
    CombatantBag bag{};
    // The top bit of the count byte marks a bag item that adds to the load, and such an item
    // counts at half weight: 0.5 * 4.6 = 2.3.
    bag[0] = InventoryItem{1, kWeaponCryptMaul, 0, 0x81, 0, 0};  // counts: half of 4.6
    bag[1] = InventoryItem{1, kWeaponCryptMaul, 0, 0x01, 0, 0};  // top bit clear: nothing
    // Sidearm 0.4225, armour 28.1, bag 2.3 and the carried load 10 make 40.8225; the preset's
    // sword and shield are missing because the hands are empty.
    const float want = 0.65f * 0.65f + 28.1f + 0.5f * 4.6f + 10.0f;
    EXPECT_NEAR(compute_carried_weight_kg(e, &bag), want, 1e-4f);
}

TEST(Equipment, ItemAndArmourWeights) {
    struct Case { InventoryItem item; float kg; };
    // The low seven bits of the count multiply the weight, with 0 taken as one: 0x85 is five
    // swords, 5 * 1.3 = 6.5. For armour the top bit of the third number selects a whole slot, and
    // without it the number names a single bone.
    const Case cases[] = {
        {{1, 0, 0, 0x81, 0, 0}, 1.3f},
        {{1, 0, 0, 0x01, 0, 0}, 1.3f},
        {{1, 0, 0, 0x00, 0, 0}, 1.3f},
        {{1, 0, 0, 0x85, 0, 0}, 6.5f},
        {{1, 26, 0, 1, 0, 0}, 4.6f},                 // kind 26 -> row 2
        {{2, 7, 0, 1, 0, 0}, 4.4f},                  // off-hand 7 mod 5 = 2
        {{3, 4, 0x80, 1, 0, 0}, 2.6f * 1.28f + 0.7f * 1.28f},  // gothic helm adds the jaw
        {{3, 2, 0x80, 1, 0, 0}, 2.6f},
        {{3, 3, 1, 1, 0, 0}, 6.4f * 0.62f},          // bone form, bronze ribcage
        {{3, 5, 0x80, 1, 0, 0}, 0.0f},               // material 5 mod 5 = bare
        {{3, 1, 0x86, 1, 0, 0}, 0.6f},               // slot 6 mod 6 = head, linen
        {{4, 1, 0, 9, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(item_weight_kg(c.item), c.kg);
    // One armour slot can cover several bones: slot 0 is skull plus jaw, and slot 4 adds up three
    // pieces.
    EXPECT_FLOAT_EQ(armor_slot_weight_kg(0, 4), 3.328f + 0.896f);
    EXPECT_FLOAT_EQ(armor_slot_weight_kg(4, 2), 3.4f + 2.2f + 2.2f);
    // Called directly, a slot or material past the end weighs nothing. The item route above wraps
    // first, so its slot 6 becomes slot 0.
    EXPECT_EQ(armor_slot_weight_kg(6, 2), 0.0f);
    EXPECT_EQ(armor_slot_weight_kg(1, 5), 0.0f);
    EXPECT_FLOAT_EQ(bone_armor_weight_kg(11, 4), 2.56f);
}

TEST(Equipment, ArmourMaterials) {
    CombatantState s;
    s.custom_class = 1;
    // Material 2 counts 1 as metal, 3 counts 0.5 and 4 counts 1.35; material 1 counts as cloth.
    // The 7 adds to neither sum, although the item weights wrap such a number.
    const uint8_t kinds[12] = {1, 2, 3, 4, 0, 7, 1, 1, 2, 2, 3, 4};
    std::memcpy(s.bone_armor, kinds, 12);
    float metal = -1, cloth = -1;
    count_armor_materials_weighted(s, metal, cloth);
    EXPECT_FLOAT_EQ(metal, 1 + 0.5f + 1.35f + 1 + 1 + 0.5f + 1.35f);
    EXPECT_FLOAT_EQ(cloth, 3.0f);
    CombatantState p;  // preset 3: linen default on worn bones only
    p.loadout = 3;
    p.worn_armor = 0x7;
    // Three bones are worn. The one with its own material counts 1.35 as metal, the other two take
    // the linen default, and the sums must replace the previous results instead of adding to them.
    p.bone_armor[1] = 4;
    count_armor_materials_weighted(p, metal, cloth);
    EXPECT_FLOAT_EQ(metal, 1.35f);
    EXPECT_FLOAT_EQ(cloth, 2.0f);
}

TEST(Equipment, BuiltinItemDefinitions) {
    struct Case { uint16_t id; bool ok; uint8_t cat, kind, slot; uint16_t special; };
    // The rows sit on both edges of each id block, so a shifted block fails at once. For the later
    // weapons the kind is the id less 61494: 61501 gives 7 and 61517 gives 23.
    const Case cases[] = {
        {61440, false, 0, 0, 0, 0}, {61441, true, 1, 0, 0, 0}, {61447, true, 1, 6, 0, 0},
        {61448, false, 0, 0, 0, 0}, {61449, false, 0, 0, 0, 0}, {61450, true, 2, 1, 0, 0},
        {61453, true, 2, 4, 0, 0},  {61454, false, 0, 0, 0, 0}, {61457, true, 3, 1, 0x80, 0},
        {61480, true, 3, 4, 0x85, 0}, {61481, false, 0, 0, 0, 0}, {61485, true, 4, 0, 0, 0},
        {61500, true, 4, 15, 0, 0}, {61501, true, 1, 7, 0, 0},  {61517, true, 1, 23, 0, 0},
        {61518, false, 0, 0, 0, 0}, {61521, true, 5, 0, 0, 0},  {61526, true, 5, 5, 0, 0},
        {61527, false, 0, 0, 0, 0}, {61528, true, 4, 1, 0, 0},  {61529, false, 0, 0, 0, 0},
        {61535, true, 3, 3, 0x83, 1}, {61542, true, 4, 0, 0, 1}, {61543, false, 0, 0, 0, 0},
        {65535, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Filled with nines so that a rejected id can be shown to leave the caller's item
        // untouched.
        InventoryItem out{9, 9, 9, 9, 9, 9};
        const InventoryItem before = out;
        // Asserted, not just expected, because the next line picks the checks by the expected
        // result.
        ASSERT_EQ(decode_builtin_item_def_id(c.id, out), c.ok) << c.id;
        if (!c.ok) { EXPECT_EQ(out, before); continue; }
        EXPECT_EQ(out.category, c.cat) << c.id;
        EXPECT_EQ(out.subtype, c.kind) << c.id;
        EXPECT_EQ(out.targetBone, c.slot) << c.id;
        EXPECT_EQ(out.count, 1);
        EXPECT_EQ(out.itemDefId, c.id);
        EXPECT_EQ(out.itemSeed, c.special) << c.id;
    }
}

}  // namespace
}  // namespace tw
