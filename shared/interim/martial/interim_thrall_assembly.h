#pragma once
// Interim form of the combat-extras rule that builds a necro thrall from the
// bones, weapons and off-hands lying on the floor: which props it takes and
// which parts it still lacks. Pure, so the same verdict can be shown by a
// client; the region turns it into a combatant and consumes the props.
#include <cstdint>

namespace tw::martial {

constexpr int kThrallMaxProps = 14;         // props one thrall is built from
constexpr int kThrallPropIndexCapacity = 16;

// One loose prop near the summon point, as the miracle hands it over.
struct FloorPropCandidate {
    int32_t prop_index = -1;      // index into the region's loose props
    uint8_t prop_kind = 0;        // 0 limb bone, 1 skull, 2 jaw, 7 ribcage, 3/14/15 off-hands, weapons
    uint8_t bone = 12;            // BoneId of a limb bone, 12 none
    uint8_t weapon = 0;           // WeaponKind of a weapon prop
    uint8_t offhand = 0;          // off-hand kind of an off-hand prop
    float dist_sq = 0.0f;         // m^2, the order key (nearest first)
};

// What the floor gives a thrall. The defaults are the answer for a floor
// without a single bone: nothing taken, a conjured thrall's 85 health.
struct ThrallAssembly {
    uint8_t assembled = 0;        // 1 when built from floor bones
    uint16_t missing_bones = 0;   // bit per BoneId the thrall lacks
    uint8_t weapon = 0;           // WeaponKind
    uint8_t offhand = 1;          // off-hand kind, 0 none
    float hp = 85.0f;             // 52..92 when assembled
    int32_t prop_indices[kThrallPropIndexCapacity] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t prop_count = 0;       // 0..kThrallMaxProps
};

// Walks the candidates in the order given (count below 0 reads as none).
ThrallAssembly assemble_thrall_from_floor_props(const FloorPropCandidate* candidates, int count);

}  // namespace tw::martial
