#pragma once
// The lineage traits: one row per lineage (0 skeleton, 1 human; any other
// value reads row 0). How a body floats, breathes, falls and is brought back.
#include <cstdint>

namespace tw {

struct LineageTraits {
    const char* name;
    bool keeps_body;               // a downed body stays whole (a skeleton's bones scatter)
    uint8_t swims;                 // floats and swims; 0 sinks and walks the sea floor
    const char* key;
    bool needs_breath;
    bool flame_outlives_skull;     // a blazing skull keeps burning with the skull severed
    float breath_s;                // seconds of breath under water
    float drowning_hp_per_s;       // once the breath is gone
    float assisted_revive_s;       // a crewmate standing over the body
    float companion_revive_s;      // a perched companion gathering the bones
    float assisted_revive_hp_frac; // of the maximum health
    float companion_revive_hp_frac;
    const char* downed_prompt;
    const char* downed_banner;
    const char* give_up_hint;
    float body_mass_kg;            // the locomotion body's mass
};

inline constexpr LineageTraits kLineageTraitsTable[2] = {
    {"Skeleton", false, 0, "skeleton", false, false, 0.0f, 0.0f, 2.6f, 4.2f, 0.45f, 0.35f, "[E] Reassemble Skeleton",
     "BONES SCATTERED", "[Space] Rise at Graveyard", 11.0f},
    {"Human", true, 1, "human", true, true, 35.0f, 14.0f, 2.6f, 4.2f, 0.45f, 0.35f, "[E] Revive Ally",
     "WOUNDED \xE2\x80\x94 BLEEDING OUT", "[Space] Rise at Graveyard", 74.0f},
};

inline const LineageTraits& lineage_traits(uint8_t lineage) { return kLineageTraitsTable[lineage < 2 ? lineage : 0]; }

}  // namespace tw
