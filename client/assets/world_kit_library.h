// The world-kit asset library's names and numbers (the record and its
// functions are in client/render/world_kit_types.h, which the renderer's
// upload reads).
#pragma once

#include "client/render/world_kit_types.h"

namespace tw {

// A kit's 16-bit indices cap it at 65,535 vertices.
constexpr size_t kMaxKitVertices = 65535;

// The mesh name `load` looks up for each kit id.
constexpr const char* kKitNames[kWorldKitLibraryKits] = {
    "tree_gnarled_deadwood", "tree_highland_pine", "tree_crag_oak", "rock_cliff_boulder",
    "rock_monolith", "fern_shrub_clump", "ship_argonaut_hull", "ship_skiff_hull",
    "ship_trireme_hull", "tombstone_gothic", "tombstone_cross", "ruined_arch",
    "brazier_gargoyle", "armor_greathelm", "armor_kettle_helm", "armor_rib_cuirass",
    "armor_pauldron_r", "armor_greave_r", "shield_round", "shield_heater",
    "relic_soul_censer", "relic_elemental_staff", "wildlife_crow", "wildlife_seagull",
    "wildlife_cave_bat", "wildlife_coastal_crab", "wildlife_cove_fish", "wildlife_jelly",
    "prop_devevivuzavi", "rock_strata_slab", "rock_sea_stack", "rock_karst_crag",
    "rock_stalagmite", "prop_sarcophagus", "flora_arrow_reed", "flora_shroud_flax",
    "flora_wildflower", "flora_sun_herb", "flora_thorn_bramble", "flora_crypt_mushroom",
    "flora_cut_stump", "flora_charred_snag", "flora_bracken_fern", "flora_nightshade",
    "flora_stump_fungus", "steed_skull", "steed_torso", "hound_skull",
    "hound_torso", "building_tavern_hall", "building_timber_cottage", "building_stone_watchtower",
    "building_ruined_cottage", "building_market_stall",
};

// Material codes the kits carry in TEXCOORD_0 (u · 255).
enum class GlbMatKind : uint8_t {
    Stone = 0,           // rock, tombstones, arch, sarcophagus; parts of buildings and wildlife
    Metal = 1,           // armour, helmets, shields, relics, ship fittings, the brazier
    Timber = 2,          // trunks, hulls, stumps, building timber
    Hide = 4,            // parts of wildlife, the necronomicon, the market stall
    BoneMount = 5,       // mount skulls and torsos: a negative material value like the bones
    Crow = 6,
    AuthoredFoliage = 7, // authored tree foliage, the fern clump, the flora kits
};

}  // namespace tw
