/*
 * Turns one bag record into the texts and numbers the tome shows, and works out what a warrior
 * gains or loses by wearing it. Both jobs first widen a record that merely names a built-in id.
 * Describing then sets general values, tries the table of fixed ids and otherwise hands over to a
 * describer chosen by category. Comparing puts the candidate on a copy of the warrior, measures
 * warrior and copy with the same functions and subtracts. Nothing here keeps state between calls;
 * the tables are constant and mostly read by position.
 */
#include "client/tome/item_description.h"

#include <algorithm>
#include <cmath>

#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/items/armor_slots.h"

namespace tw::inv {

namespace {

// Stored ids with descriptions of their own, whatever their category.
constexpr uint16_t kIdSiegePavise = 0xF03A, kIdCragMap = 0xF058, kIdFangSabre = 0xF05A, kIdSilkHood = 0xF05B;

// Holds the texts alone. The numbers for the same id sit in the switch of describe_fixed, so a new
// row needs a case there too, or it falls into the default branch and takes the hood's weight,
// ward and rarity.
struct FixedDescription {
    uint16_t id;
    const char *title, *type_line, *badge, *feature, *description;
};
constexpr FixedDescription kFixed[] = {
    {kIdSiegePavise, "Gothic Tower Pavise", "Heavy Siege Off-Hand Shield", "ARROW & CLEAVE WALL", "Active Siege Guard",
     "Fluted central-gutter siege pavise forged for boarding actions and arrow-swept causeways."},
    {kIdCragMap, "Weaver's Crag Map", "Layered Expedition Parchment  |  Chart [N]", "FIRST ADVENTURE",
     "SSE Bearing (3, -4)",
     "Hand-inked by Cartographer Morrow at the Graveyard East Gate. Marks Weaver's Crag SSE of Home Fjord Harbor; "
     "hidden fire-ink notes reveal the Barrow Gong contraption near open flame."},
    {kIdFangSabre, "Weaver's Fang-Sabre", "Signature Trophy Blade  |  One-Handed", "CHITIN-PIERCING",
     "Directional Melee",
     "Wrenched free from the dorsal carapace of Skitter-Maw, Broodmother of the Silk-Bound Ossuary. Its hollow "
     "arachnid-ivory fuller whistles cleanly on lunges."},
    {kIdSilkHood, "Venom-Silk Hood", "Signature Trophy Helm  |  Shroud-Silk", "ARACHNID SHROUD",
     "Agile Silk Cowl (+8% Aether)",
     "Woven from the cured broodmother silk of Weaver's Crag; sheds cavern damp and amplifies Aether focus."},
};

constexpr const char* kD1 = "Balanced crypt-forged martial weapon tuned for live 3D directional blade tracers, clashes, and limb severing.";
constexpr const char* kD2 = "Tempered Fjord greatsword. Press [R] to choke up into Half-Sword plate-needle thrusts or Mordhau pommel-hammer blows.";
constexpr const char* kD3 = "0.35s lightning belt draw; slips between gorget, armpit, and backplate gaps on rear-arc and riposte thrusts.";
constexpr const char* kD4 = "Resonant ossuary focus channeling physical Box3D elemental bolts and skeletal bone-grafts; dampened by Cold-Iron.";
constexpr const char* kD5 = "Stamped by the Mid-Hill Ring Marshal under Regulated Tourney Duel Law (0x8FA89829). Pure footwork and drags.";
constexpr const char* kD6 = "Zero-crosshair sight-down-the-shaft archery. Light pitch-arrows near any live brazier or torch.";
constexpr const char* kD7 = "Braided sinew 2-cord pouch sling; whirl in 3D and release trigger for tangential stone velocity and Mach-1 crack.";
constexpr const char* kD8 = "Outer 25% forged steel head delivers lethal impaling leverage; Crouch + [RMB] plants an anti-charge Spear-Brace.";
constexpr const char* kD9 = "2.0x structural cleave splinters shields and galley rigging; [F] Beard-Hook yanks enemy guards wide open.";
constexpr const char* kD10 = "Unfeintable iron morning-star on heavy links; wraps 55% around passive shield blocks unless parried early.";
constexpr const char* kD11 = "Forged 3-prong iron boarding hook on 16m 3-strand hemp line; analog trigger brakes rope payout, climbs, and swings.";
constexpr const char* kD12 = "3.4m counterpoised ash tilt lance with fluted steel vamplate; couched at gallop to shatter shields and unhorse knights.";

struct WeaponText {
    const char *feature, *description;
};
// Read with the same index as kWeapons, so the rows must stay in the order of the weapon kinds.
// The bound is fixed: a row too many fails to compile, but a row too few compiles and leaves null
// pointers, which must not be assigned to a std::string.
constexpr WeaponText kWeaponTexts[kItemWeaponKinds] = {
    {"Directional Melee", kD1},          {"Half-Sword & Mordhau", kD2},       {"Directional Melee", kD1},
    {"Surgical Weak-Spot Dagger", kD3},  {"Directional Melee", kD1},          {"Necro Rune-Weaver", kD4},
    {"Battle-Staff Caster", kD4},        {"Swing-Cast Fencer", kD4},          {"Cadence Conduit", kD4},
    {"Necro Rune-Weaver", kD4},          {"Tourney Classic (Rera 1)", kD5},   {"Tourney Classic (Rera 1)", kD5},
    {"Tourney Classic (Rera 1)", kD5},   {"Skirmish Shortbow", kD6},          {"Heavy Yew Warbow", kD6},
    {"Balearic Bone-Sling", kD7},        {"Polearm & Spear-Brace", kD8},      {"Polearm & Spear-Brace", kD8},
    {"Shield & Rigging Breaker", kD9},   {"Shield & Rigging Breaker", kD9},   {"Pendulum Chain-Flail", kD10},
    {"Improvised Loose-Bone Club", kD1}, {"Verlet Grappling Hook", kD11},     {"Cavalry Jousting Lance", kD12},
};

// The position is the off-hand kind, and the constants below repeat those positions: 1 is the
// round shield, 4 the lantern. A new kind has to be added to both.
constexpr const char* kOffhandNames[kItemOffhandKinds] = {"Empty", "Round Shield", "Kite Shield", "Elemental Grimoire",
                                                          "Soul-Lantern"};
constexpr uint8_t kOffhandRoundShield = 1, kOffhandKiteShield = 2, kOffhandGrimoire = 3, kOffhandLantern = 4;

constexpr const char* kSlotWords[kArmorSlotCount] = {"Helm", "Chest", "Shoulders", "Gauntlets", "Pants", "Boots"};
constexpr const char* kMaterialWords[kItemArmorMaterials] = {"Bare Bone", "Linen", "Iron", "Argonaut Bronze",
                                                             "Gothic Plate"};
// Ward and aether are percentages. Aether is signed: the vestment rows add 8, while the metal rows
// take some away in return for more ward.
struct MaterialText {
    const char* badge;
    float ward, aether;
    const char* description;
};
constexpr const char* kVestmentText =
    "Gold-stitched shroud-linen vestments steeped in crypt incense; accelerates spell & rune resonance.";
constexpr MaterialText kMaterialTexts[kItemArmorMaterials] = {
    {"AETHER VESTMENT", 15, 8, kVestmentText},
    {"AETHER VESTMENT", 15, 8, kVestmentText},
    {"GRAVE-IRON WARD", 40, -9,
     "Heavy riveted crypt-iron harness forged to turn sword edges; vulnerable to Crypt Maul blunt crush."},
    {"ANCIENT BRONZE", 30, -3,
     "Sun-burnished Corinthian bronze strapped cleanly over hollow ribs for agile island skirmishing."},
    {"FLUTED PLATE WARD", 44, -11,
     "22-deg creased late-medieval fluted steel plate with articulated lames; halts multi-target cleaves cold."},
};

struct PetText {
    const char *title, *perch, *description;
    // Indexes kPetTierNames and kPetBadges directly and without a check, so it must stay within 0
    // to 2.
    uint8_t tier;  // 0 instinct, 1 scavenger, 2 spirit-bridge
};
constexpr PetText kPetTexts[kItemPetKinds] = {
    {"Tomb Spider", "Skull Perch",
     "Crawls helm & clavicle, weaves gossamer silk across sternum ribs, and drums pedipalps within 12m of armed traps "
     "($0 Utility AI).", 0},
    {"Crypt Mouse", "Skull Perch",
     "12-fps peekaboo through eye-sockets, nasal aperture & rib gaps; points whiskers down drafty cavern passages "
     "($0 Utility AI).", 0},
    {"Wharf Rat", "Left Shoulder",
     "Dockside scout sniffing hidden chests, ore veins & spoils in terse 2-6 word glosses while nursing eternal "
     "grudges.", 1},
    {"Ribcage Cat", "Ribcage Belly",
     "Curls cozily inside your Spine ribcage with glowing soul-emerald eyes; aloof parry critic, VESK dream memory & "
     "beast-tongue translator.", 2},
    {"Pirate Parrot", "Left Shoulder",
     "Grips your shoulder clavicle; squawks horizon ship sails, repeats crew shanties, and bridges wild sea-bird "
     "rumors.", 2},
    {"Graveyard Raven", "Right Pauldron",
     "Perches upon pauldron or helm; ominous lore witness that remembers every decapitation and mimics your killer's "
     "last taunt.", 2},
};
constexpr const char* kPetTierNames[3] = {"Tier 0: Instinct", "Tier 1: Scavenger", "Tier 2: Spirit-Bridge"};
constexpr const char* kPetBadges[3] = {"INSTINCT COMPANION", "SCAVENGER SCOUT", "SPIRIT-BRIDGE FAMILIAR"};
constexpr uint8_t kPetTierSpirit = 2;

constexpr const char* kReagTitles[16] = {
    "Ossuary Bone-Dust", "Sealed Sea Chart", "Crimson Branded Skull", "Forged Trap Mechanism", "Kiln Charcoal",
    "Fletched Arrow Shafts", "Dry Pine Kindling", "Sun-Herb Sprig", "Skull-Pitch Lamp-Oil Flask",
    "Abyssal Kraken Sinew", "Chitin Kraken Beak", "Abyssal Kraken Ink Cask", "White Whale Ambergris",
    "Jonah's Bioluminescent Lantern", "Handful of Crypt Crumbs", "Sealed Weekend Sardine Tin (72h)"};
constexpr const char* kPantryType = "Crypt Pantry Companion Feed (#145)";
constexpr const char* kSpoilType = "Bag / Vault Reagent & Delve Spoil";
constexpr const char* kTrophyType = "Mythic Sea-Monster Trophy & Masterwork Reagent";
constexpr const char* kAutoBanks = "Auto-Banks on Safe Ground";
constexpr const char* kFeedText =
    "Gathered in wild delves or sealed in your Crypt Pantry to sustain undead familiars.";
constexpr const char* kSpoilText =
    "Gathered in wild delves and ocean hunts. Automatically banks into your Vault upon reaching safe ground.";
constexpr float kReagentWeight = 0.15f, kTrophyWeight = 0.25f, kFlaskWeight = 0.35f;

// One row per reagent, matched by position with kReagTitles. The title is kept apart, so inserting
// a reagent means changing both arrays at the same place.
struct ReagentText {
    const char *type_line, *badge, *feature;
    float weight_kg;
    const char* description;
};
constexpr ReagentText kReagentTexts[16] = {
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "OUTLAW BOUNTY", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {kSpoilType, "CRAFTING SPOIL", kAutoBanks, kReagentWeight, kSpoilText},
    {"Reusable Utility Flask  |  Hotbar [7] / Right-Click", "BLAZING SKULL (180s)", "1.1s Hands-Free Head-Fire",
     kFlaskWeight,
     "Slathers lamp-oil across your own cranium and snaps a jaw spark for ~180s of 16m cave firelight with BOTH "
     "hands free. Lights Pitch Fire-Arrows; douses in neck-deep water or waterfalls."},
    {kTrophyType, "MYTHIC TROPHY", kAutoBanks, kTrophyWeight, kSpoilText},
    {kTrophyType, "MYTHIC TROPHY", kAutoBanks, kTrophyWeight, kSpoilText},
    {kTrophyType, "MYTHIC TROPHY", kAutoBanks, kTrophyWeight,
     "Harvested from driving back the Roaming Kraken. Dyes Linen & blackens steel with oil-slick matte patina."},
    {kTrophyType, "MYTHIC TROPHY", kAutoBanks, kTrophyWeight,
     "Blasted skyward from the Blowhole Eruption of the Elder Leviathan Whale."},
    {kTrophyType, "MYTHIC TROPHY", kAutoBanks, kTrophyWeight,
     "Blasted skyward from the Blowhole Eruption of the Elder Leviathan Whale."},
    {kPantryType, "FREE PET SCRAPS", kAutoBanks, kReagentWeight, kFeedText},
    {kPantryType, "72H SPIRIT-FEED", "Pauses Sealed in Pantry Until Cracked", kReagentWeight, kFeedText},
};

// The tests run from the most special to the most general and the first match wins. A focus weapon
// is therefore named for its focus even if it is also blunt, and a blunt one is never judged by
// its stab damage.
const char* weapon_badge(const WeaponStats& w) {
    if (w.spell_focus != 0 && w.ward_focus == 0) return "AETHER / BLUNT";
    if (w.spell_focus != 0 || w.ward_focus != 0) return "NECRO / BLUNT";
    if (w.blunt != 0) return "BLUNT SHATTER";
    // A thrusting weapon must stab harder than it slashes and come within 4 points of its overhead
    // blow. With slash 20, overhead 30 and stab 26 it passes, since 26 >= 30 - 4; with stab 25 it
    // fails and the edged flag decides.
    if (w.slash_damage < w.stab_damage && w.stab_damage >= w.overhead_damage - 4.0f) return "PIERCE / THRUST";
    if (w.edged != 0) return "SLASH / CLEAVE";
    return "PIERCE / SLASH";
}

// Fills the record from the weapon's table row. The remainder keeps any stored subtype inside both
// tables, so an unknown kind shows some existing weapon instead of reading past the end.
void describe_weapon(const InventoryItem& it, InspectedItemTelemetry& d) {
    const uint8_t w = it.subtype % kItemWeaponKinds;
    const WeaponStats& row = kWeapons[w];
    d.title = row.name;
    d.type_line = row.two_handed != 0 ? "Two-Handed Martial Arm" : "One-Handed Martial Arm";
    d.badge = weapon_badge(row);
    d.feature_line = kWeaponTexts[w].feature;
    d.description = kWeaponTexts[w].description;
    // Replaces the general weight set by describe_item_for_turntable with the one from the weapon
    // table.
    d.weight_kg = row.weight_kg;
    // Tells the reader of the record that reach, timings and damage carry meaning; without it they
    // are just zeros.
    d.weapon_stats = 1;
    d.reach_m = row.reach;
    d.windup_s = row.windup_s;
    d.release_s = row.release_s;
    d.recovery_s = row.recovery_s;
    d.slash = row.slash_damage;
    d.overhead = row.overhead_damage;
    d.stab = row.stab_damage;
}

// Two families share this function: the shields, which stop cleaves, and the other kinds, which
// give a little ward and some aether. The weight is not touched, so the value from item_weight_kg
// stands.
void describe_offhand(const InventoryItem& it, InspectedItemTelemetry& d) {
    const uint8_t k = it.subtype % kItemOffhandKinds;
    d.title = kOffhandNames[k];
    d.ward_stats = 1;
    if (k == kOffhandRoundShield || k == kOffhandKiteShield) {
        d.type_line = "Off-Hand Buckler / Shield";
        d.badge = "ACTIVE BLOCK";
        d.feature_line = "Active Block & Arrow Catch";
        d.ward_pct = k == kOffhandKiteShield ? 85.0f : 72.0f;
        d.cleave_stop = 1;
        d.description =
            "Intercepts live 3D blade arcs and physical arrows on your left forearm; beware Boarding-Axe beard hooks.";
    } else {
        d.type_line = "Off-Hand Mystic Reliquary";
        d.badge = "MYSTIC RELIQUARY";
        // The 8 in this text, the aether_pct below and kAetherBonus in aether_percent are three
        // separate values; change them together.
        d.feature_line = "Aether Resonance (+8%)";
        d.ward_pct = 20.0f;
        d.aether_pct = 8.0f;
        d.description = "Wrought-brass ossuary vessel amplifying Aether stamina recovery and necro-mending rituals.";
    }
}

// The slot comes from targetBone and the material from subtype. The slot affects the wording,
// while ward, aether and badge follow from the material alone, so a helm and a chest piece of one
// material show the same percentages.
void describe_armour(const InventoryItem& it, InspectedItemTelemetry& d) {
    const ArmorSlotId slot = armor_slot_of_item_byte(it.targetBone);
    const uint8_t m = it.subtype % kItemArmorMaterials;
    d.ward_stats = 1;
    d.title = scrub_legacy_ui_label(rpg_armor_piece_name(slot, m));
    // The slot may lie outside the table, in which case the word "Armor" stands in. The material
    // needs no such test because of the remainder taken above. Slot 0 in material 1 is put
    // together as "Helm Slot  |  Linen" before scrubbing.
    d.type_line = scrub_legacy_ui_label(std::string(slot < kArmorSlotCount ? kSlotWords[slot] : "Armor") +
                                        " Slot  |  " + kMaterialWords[m]);
    // One test decides both the feature line and the cleave flag, so the text cannot promise a
    // stop that the flag denies.
    const bool plate = m == kArmorIronPlate || m == kArmorGothicKnightPlate;
    d.feature_line = plate ? "Cleave-Halting Plate" : "Agile Bone Harness";
    d.cleave_stop = plate ? 1 : 0;
    d.badge = kMaterialTexts[m].badge;
    d.ward_pct = kMaterialTexts[m].ward;
    d.aether_pct = kMaterialTexts[m].aether;
    d.description = kMaterialTexts[m].description;
}

// Subtype 2, for example, is the Wharf Rat of tier 1: its type line becomes "Tier 1: Scavenger |
// Left Shoulder" and its badge "SCAVENGER SCOUT". The tier also picks the feed named in the
// feature line.
void describe_pet(const InventoryItem& it, InspectedItemTelemetry& d) {
    const PetText& p = kPetTexts[it.subtype % kItemPetKinds];
    // Pets show no weight, whatever item_weight_kg returned for the record.
    d.weight_kg = 0.0f;
    d.title = p.title;
    d.type_line = std::string(kPetTierNames[p.tier]) + " | " + p.perch;
    d.badge = kPetBadges[p.tier];
    d.feature_line = p.tier == kPetTierSpirit ? "Prime Spirit-Feed / 72h Tin" : "Free In-Game Crypt Crumbs";
    d.description = p.description;
}

void describe_reagent(const InventoryItem& it, InspectedItemTelemetry& d) {
    // A mask is used here, not a remainder, so the other bits of subtype have no effect on the
    // text. The mask must not let through more than 15, as both tables have sixteen rows.
    const uint8_t r = it.subtype & kItemReagentMask;
    const ReagentText& t = kReagentTexts[r];
    d.title = kReagTitles[r];
    d.type_line = t.type_line;
    d.badge = t.badge;
    d.feature_line = t.feature;
    d.weight_kg = t.weight_kg;
    d.description = t.description;
}

// Returns false and leaves the record untouched when the id has no row, so the caller can go on to
// the category. On a match it overwrites the texts, and the switch sets the numbers that differ
// from the general ones.
bool describe_fixed(uint16_t id, InspectedItemTelemetry& d) {
    for (const FixedDescription& f : kFixed) {
        if (f.id != id) continue;
        d.title = f.title;
        d.type_line = f.type_line;
        d.badge = f.badge;
        d.feature_line = f.feature;
        d.description = f.description;
        switch (id) {
            // This case sets no rarity, so the pavise keeps what rarity_for_inventory_item gave;
            // the other three cases force the signature rarity.
            case kIdSiegePavise:
                d.weight_kg = 6.8f;
                d.ward_pct = 92.0f;
                d.ward_stats = d.cleave_stop = 1;
                break;
            case kIdCragMap:
                d.rarity = kRaritySignature;
                d.weight_kg = 0.1f;
                break;
            case kIdFangSabre:
                d.rarity = kRaritySignature;
                d.weight_kg = 1.3f;
                d.weapon_stats = 1;
                d.reach_m = 0.92f;
                d.windup_s = 0.34f;
                d.release_s = 0.3f;
                d.recovery_s = 0.42f;
                d.slash = 32.0f;
                d.overhead = 38.0f;
                d.stab = 34.0f;
                break;
            default:  // the silk hood
                d.rarity = kRaritySignature;
                d.weight_kg = 0.6f;
                d.ward_pct = 18.0f;
                d.aether_pct = 8.0f;
                d.ward_stats = 1;
                break;
        }
        return true;
    }
    return false;
}

// An empty record holding a built-in id names the item it stands for.
InventoryItem expanded(const InventoryItem& it) {
    // Starts from the stored record and decodes into a scratch item, so a failed decoding returns
    // the record as it was, not half filled in.
    InventoryItem out = it;
    if (it.category == kItemCategoryEmpty && it.itemDefId > kBuiltinItemDefFloor) {
        InventoryItem e;
        if (decode_builtin_item_def_id(it.itemDefId, e)) out = e;
    }
    return out;
}

// The strongest of the three strokes, whichever it is: 20, 30 and 26 give 30. Two weapons may thus
// be compared by different strokes.
float peak_damage(uint8_t weapon) {
    const WeaponStats& r = weapon_row(weapon);
    return std::max({r.slash_damage, r.overhead_damage, r.stab_damage});
}

// Footwork loses one point per kilogram from a top of 112%: 12 kg gives 100%, and from 40 kg on
// the floor of 72% holds. Further load then costs nothing more.
constexpr float kFootworkTop = 1.12f, kFootworkFloor = 0.72f, kFootworkPerKg = 0.01f;
constexpr float kAetherHeavy = 0.045f, kAetherLight = 0.025f, kAetherFloorX = 0.72f, kAetherCapX = 1.85f;
// The first value is 100 / 0.72, the quotient at kAetherFloorX. It must be worked out again if
// that floor changes, or the result will jump there.
constexpr float kAetherAtFloor = 138.88889f, kAetherBonus = 8.0f, kAetherMin = 40.0f, kAetherMax = 140.0f;

float footwork_factor(float kg) { return std::clamp(kFootworkTop - kFootworkPerKg * kg, kFootworkFloor, kFootworkTop); }

}  // namespace

float footwork_percent(float carried_kg) { return 100.0f * footwork_factor(carried_kg); }

// Heavy pieces raise a divisor and light ones lower it. A heavy count of 10 gives x = 1.45 and 100
// / 1.45, which rounds to 69; a light count of 4 gives x = 0.9 and rounds to 111. A focus adds 8
// points after the division, so it is worth the same in any armour.
float aether_percent(const CombatantState& s) {
    float heavy = 0.0f, light = 0.0f;
    count_armor_materials_weighted(s, heavy, light);
    const float x = 1.0f + kAetherHeavy * heavy - kAetherLight * light;
    // Both ends of the divisor are held. Below 0.72 the base stays at about 138.9, and above 1.85
    // it stays at about 54.
    const float base = x < kAetherFloorX ? kAetherAtFloor : 100.0f / std::min(x, kAetherCapX);
    const WeaponStats& w = effective_weapon_stats(s);
    const OffhandKind o = effective_offhand(s);
    // One bonus is given however many sources there are: a focus weapon held together with a
    // grimoire still adds 8.
    const bool focus = w.spell_focus != 0 || w.ward_focus != 0 || o == kOffhandGrimoire || o == kOffhandLantern;
    // The upper clamp matters when a focus meets the lightest armour: 138.9 + 8 rounds to 147 and
    // is cut to 140. Rounding here also makes the differences in a comparison whole numbers.
    return std::clamp(std::round(base + (focus ? kAetherBonus : 0.0f)), kAetherMin, kAetherMax);
}

InspectedItemTelemetry describe_item_for_turntable(const InventoryItem& stored) {
    const InventoryItem it = expanded(stored);
    InspectedItemTelemetry d;
    // These three general values must be set before any describer runs, because the describers
    // replace some of them and rely on the rest. Armour and off-hands keep this weight, while
    // weapons, pets and reagents bring their own.
    d.icon_tile = icon_tile_for_inventory_item(it);
    d.rarity = rarity_for_inventory_item(it);
    d.weight_kg = item_weight_kg(it);
    // Has to come before the switch, since otherwise such an item would get the texts of its
    // category.
    if (describe_fixed(it.itemDefId, d)) return d;
    switch (it.category) {
        case kItemCategoryWeapon: describe_weapon(it, d); break;
        case kItemCategoryOffhand: describe_offhand(it, d); break;
        case kItemCategoryArmorPiece: describe_armour(it, d); break;
        case kItemCategoryPet: describe_pet(it, d); break;
        // Takes each category without a case above, so a record that is still empty after widening
        // is also worded as a reagent, by the low bits of its subtype.
        default: describe_reagent(it, d); break;
    }
    return d;
}

ItemComparison evaluate_item_comparison_vs_equipped(const CombatantState& warrior,
                                                    const std::array<InventoryItem, 12>* backpack,
                                                    const InventoryItem& stored, InventoryItem& equipped) {
    // Cleared before anything can return, so the caller never reads an item left from an earlier
    // call. The candidate is read after this, so the two arguments must not be the same record.
    equipped = InventoryItem{};
    const InventoryItem cand = expanded(stored);
    ItemComparison c;
    if (cand.category != kItemCategoryWeapon && cand.category != kItemCategoryOffhand &&
        cand.category != kItemCategoryArmorPiece)
        return c;
    // The copy wears what the warrior wears, spelled out bone by bone, so that
    // setting its customised flag changes nothing but the piece compared.
    CombatantState copy = warrior;
    // The effective functions give what the warrior really wears, and the copy gets these values
    // written out. The worn weapon is also reduced to the table's range, because it is used below
    // as a subtype.
    const WeaponKind worn_weapon = effective_weapon(warrior) % kItemWeaponKinds;
    const OffhandKind worn_offhand = effective_offhand(warrior);
    for (uint8_t b = 0; b < kBoneSlotCount; ++b) copy.bone_armor[b] = effective_bone_armor(warrior, b);
    copy.main_weapon = worn_weapon;
    copy.offhand = worn_offhand;
    copy.custom_class = 1;
    c.valid = 1;
    InspectedItemTelemetry worn_d;
    if (cand.category == kItemCategoryWeapon) {
        const uint8_t w = cand.subtype % kItemWeaponKinds;
        c.slot_label = "Main Hand";
        // The main hand counts as filled in each case, as weapon kind 0 is a weapon too; the other
        // two branches have a kind that means nothing is worn.
        c.worn = 1;
        equipped.category = kItemCategoryWeapon;
        equipped.subtype = worn_weapon;
        equipped.count = 1;
        equipped.itemDefId = builtin_weapon_item_def_id(worn_weapon);
        c.same = w == worn_weapon ? 1 : 0;
        copy.main_weapon = w;
        // A two-handed candidate empties the off-hand of the copy. The changes in mass and aether
        // therefore include putting the shield or lantern away.
        if (kWeapons[w].two_handed != 0) copy.offhand = 0;
        c.peak_damage = peak_damage(w) - peak_damage(worn_weapon);
        c.reach_m = kWeapons[w].reach - weapon_row(worn_weapon).reach;
    } else if (cand.category == kItemCategoryOffhand) {
        const uint8_t k = cand.subtype % kItemOffhandKinds;
        c.slot_label = "Off-Hand";
        c.worn = worn_offhand != 0 ? 1 : 0;
        if (c.worn != 0) {
            equipped.category = kItemCategoryOffhand;
            equipped.subtype = worn_offhand;
            equipped.count = 1;
            equipped.itemDefId = builtin_offhand_item_def_id(worn_offhand);
        }
        // The kind alone does not settle it. An off-hand with an id of its own differs from the
        // plain one of that kind, so the id must be zero or the built-in one.
        c.same = worn_offhand == k && (cand.itemDefId == 0 || cand.itemDefId == builtin_offhand_item_def_id(k)) ? 1 : 0;
        copy.offhand = k;
        // The mirror of the weapon branch: taking up an off-hand while a two-handed weapon is worn
        // puts the copy back to weapon kind 0, and the lost weapon's mass is part of the result.
        if (weapon_row(copy.main_weapon).two_handed != 0) copy.main_weapon = 0;
    } else {
        const ArmorSlotId s = armor_slot_of_item_byte(cand.targetBone);
        const uint8_t m = cand.subtype % kItemArmorMaterials;
        // The remainder keeps the label inside the table even if the slot byte decodes to no known
        // slot.
        c.slot_label = kSlotWords[s % kArmorSlotCount];
        const BoneArmorKind worn_m = effective_armor_slot(warrior, s);
        c.worn = worn_m != kArmorBareBone ? 1 : 0;
        if (c.worn != 0) {
            equipped.category = kItemCategoryArmorPiece;
            equipped.subtype = worn_m;
            // Stores the slot in its slot form, not as a bone, so that armor_slot_of_item_byte can
            // read it when the worn piece is described.
            equipped.targetBone = static_cast<uint8_t>(kItemSlotFormBit + s);
            equipped.count = 1;
            equipped.itemDefId = builtin_armor_item_def_id(worn_m, s);
        }
        c.same = m == worn_m ? 1 : 0;
        apply_armor_slot_to_state(copy, s, m);
    }
    // Both sums get the same backpack, so the difference comes from what is worn. The total still
    // matters for footwork, because its curve has a floor.
    const float before = compute_carried_weight_kg(warrior, backpack);
    const float after = compute_carried_weight_kg(copy, backpack);
    c.mass_kg = after - before;
    // Going from 30 to 35 kg gives 77 - 82 = -5 points, but from 45 to 50 kg gives 0, as both
    // loads lie on the floor.
    c.footwork_pts = (footwork_factor(after) - footwork_factor(before)) * 100.0f;
    c.aether = aether_percent(copy) - aether_percent(warrior);
    // Unlike the figures above, ward compares the two item descriptions and not the two warriors.
    // A kite shield against a worn round one gives 85 - 72 = +13; with nothing worn the
    // candidate's full ward is shown.
    c.ward = describe_item_for_turntable(cand).ward_pct -
             (c.worn != 0 ? describe_item_for_turntable(equipped).ward_pct : 0.0f);
    return c;
}

}  // namespace tw::inv
