#pragma once
// The bling pieces a warrior may unlock for gold and wear over its bones.
// A piece's id is its place in the catalogue and its bit in every bling mask
// (worn, owned); ids of 15 and above have no bit.
#include <cstddef>
#include <cstdint>

namespace tw {

enum class BlingCategory : uint8_t { Necklace = 0, Bracelet = 1, Gem = 2 };
inline constexpr uint8_t kBlingCategoryCount = 3;

struct BlingPiece {
    uint8_t id;                // equal to its place in the catalogue
    BlingCategory category;
    const char* key;           // stable text key, as the backend names the unlock
    const char* name;
    const char* placement;     // where on the skeleton it sits
    uint32_t price;            // gold
};

inline constexpr size_t kBlingPieceCount = 15;
inline constexpr BlingPiece kBlingCatalog[kBlingPieceCount] = {
    {0, BlingCategory::Necklace, "neck_gold_cuban_chain", "Heavy Gold Link Chain", "Collarbone", 120},
    {1, BlingCategory::Necklace, "neck_ruby_ossuary_medallion", "Ruby Ossuary Medallion", "Upper Chest", 280},
    {2, BlingCategory::Necklace, "neck_emerald_serpent_torc", "Emerald Serpent Torc", "Throat Torc", 360},
    {3, BlingCategory::Necklace, "neck_pirate_doubloon_collar", "Plundered Doubloon Strand", "Rib Strand", 200},
    {4, BlingCategory::Necklace, "neck_aether_rib_pendant", "Astral Sapphire Rib-Pendant", "Deep Ribcage", 450},
    {5, BlingCategory::Bracelet, "brace_gold_wrist_bangles", "Stacked Gold Wrist Bangles", "Wrists (L&R)", 100},
    {6, BlingCategory::Bracelet, "brace_silver_runed_cuffs", "Runed Silver Forearm Cuffs", "Forearms (L&R)", 220},
    {7, BlingCategory::Bracelet, "brace_jade_serpent_coils", "Jade Serpent Armlets", "Upper Arms", 340},
    {8, BlingCategory::Bracelet, "brace_obsidian_ruby_bands", "Obsidian Ruby Bracer Bands", "Mid-Wrists", 420},
    {9, BlingCategory::Gem, "gem_gold_diamond_grillz", "Gold & Diamond Grillz", "Skull & Jaw", 500},
    {10, BlingCategory::Gem, "gem_crimson_eye_rubies", "Crimson Socket Rubies", "Eye Sockets", 400},
    {11, BlingCategory::Gem, "gem_aether_eye_sapphires", "Astral Socket Sapphires", "Eye Sockets", 400},
    {12, BlingCategory::Gem, "gem_brow_third_eye", "Crown-Brow Third-Eye", "Forehead Brow", 320},
    {13, BlingCategory::Gem, "gem_knuckle_rings", "Jeweled Gold Knuckle Rings", "Both Hands", 260},
    {14, BlingCategory::Gem, "gem_sternum_heartstone", "Sternum Heartstone Gem", "Sternum Hollow", 380},
};

// The mask bit of a piece: 1 << id below 15, no bit for a larger id.
constexpr uint32_t bling_bit(uint8_t id) { return id < kBlingPieceCount ? uint32_t{1} << id : 0u; }

}  // namespace tw
