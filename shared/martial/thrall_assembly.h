#pragma once
// Which bones, weapons and off-hands lying on the floor a necro thrall is
// built from, and which parts it still lacks. Pure, so the same verdict can
// be shown by a client; the region turns it into a combatant and consumes
// the props.
#include <cstdint>

namespace tw::martial {

constexpr int kThrallMaxProps = 14;         // props one thrall is built from
constexpr uint32_t kNoThrallProp = 0xFFFFFFFFu;

// One loose prop near the summon point, as the miracle hands it over.
struct FloorPropCandidate {
    uint32_t prop_id = kNoThrallProp; // the caller's name for the prop
    uint8_t prop_kind = 0;        // 0 limb bone, 1 skull, 2 jaw, 7 ribcage, 3/14/15 off-hands, weapons
    uint8_t bone = 12;            // BoneId of a limb bone, 12 none
    uint8_t weapon = 0;           // WeaponKind of a weapon prop
    uint8_t offhand = 0;          // off-hand kind of an off-hand prop
    uint32_t order = 0;           // the key the caller ordered the candidates by
};

// What the floor gives a thrall. The defaults are the answer for a floor
// without a single bone: nothing taken, a conjured thrall's 85 health.
struct ThrallAssembly {
    uint8_t ok = 0;               // 1 when built from floor bones
    uint16_t missing_mask = 0;    // bit per BoneId the thrall lacks
    uint8_t weapon = 0;           // WeaponKind
    uint8_t offhand = 1;          // off-hand kind, 0 none
    float health = 85.0f;         // 52..92 when built
    uint32_t props[kThrallMaxProps] = {kNoThrallProp, kNoThrallProp, kNoThrallProp, kNoThrallProp,
                                       kNoThrallProp, kNoThrallProp, kNoThrallProp, kNoThrallProp,
                                       kNoThrallProp, kNoThrallProp, kNoThrallProp, kNoThrallProp,
                                       kNoThrallProp, kNoThrallProp};
    uint32_t prop_count = 0;      // 0..kThrallMaxProps
};

// Walks the candidates in the order given (count below 0 reads as none).
ThrallAssembly assemble_thrall_from_floor_props(const FloorPropCandidate* candidates, int count);

}  // namespace tw::martial
