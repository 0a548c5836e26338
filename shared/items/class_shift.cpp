// The class shift schedule (see class_shift.h).
#include "shared/items/class_shift.h"

#include "shared/items/armor_slots.h"

namespace tw {
namespace {

// Every shift opens and closes with this pause; a pause of kCsTurnaround_s
// lies between the last strip and the first dress.
constexpr float kCsLeadIn_s = 0.28f;
constexpr float kCsTurnaround_s = 0.38f;

// Seconds to strip or dress one slot of a material; 0 for any other kind.
float cs_material_time_s(BoneArmorKind k) {
    switch (k) {
        case kArmorLinenVestment: return 0.12f;
        case kArmorIronPlate: return 0.25f;
        case kArmorBronze: return 0.19f;
        case kArmorGothicKnightPlate: return 0.31f;
        default: return 0.0f;
    }
}

// The bone that stands for each armour slot in an armour array.
constexpr uint8_t kCsSlotBone[kClassShiftSlots] = {2, 1, 6, 7, 0, 11};
// The build's slot id of each armour slot (after main weapon, off-hand, sidearm).
constexpr uint8_t kCsFirstArmorItem = 3;
// Strip from the head down, dress from the legs up.
constexpr uint8_t kCsStripOrder[kClassShiftSlots] = {kArmorSlotHead, kArmorSlotShoulders, kArmorSlotArms,
                                                     kArmorSlotChest, kArmorSlotHips,      kArmorSlotLegs};
constexpr uint8_t kCsDressOrder[kClassShiftSlots] = {kArmorSlotLegs, kArmorSlotHips,      kArmorSlotChest,
                                                     kArmorSlotArms, kArmorSlotShoulders, kArmorSlotHead};

}  // namespace

ClassShiftSchedule compute_class_shift_schedule_from_live(const std::array<BoneArmorKind, kBuildBoneCount>& live,
                                                          const std::array<uint16_t, kBuildSlotCount>* live_ids,
                                                          const SavedBuildConfig& target, uint8_t keep_mask) {
    ClassShiftSchedule c;
    c.unchanged_mask = 0;
    // 1. Which slots change.
    for (uint8_t s = 0; s < kClassShiftSlots; ++s) {
        if ((keep_mask >> s & 1u) != 0) {
            c.unchanged_mask = static_cast<uint8_t>(c.unchanged_mask | (1u << s));
            continue;
        }
        const uint8_t bone = kCsSlotBone[s];
        c.from_kinds[s] = live[bone];
        c.to_kinds[s] = target.boneArmor[bone];
        bool same = c.from_kinds[s] == c.to_kinds[s];
        if (same && live_ids != nullptr && c.from_kinds[s] != kArmorBareBone) {
            const uint16_t worn = (*live_ids)[kCsFirstArmorItem + s];
            const uint16_t wanted = target.slotItemDefIds[kCsFirstArmorItem + s];
            if (worn != 0 && wanted != 0 && worn != wanted) same = false;  // same material, another piece
        }
        if (same) c.unchanged_mask = static_cast<uint8_t>(c.unchanged_mask | (1u << s));
    }
    const auto changed = [&](uint8_t s) { return (c.unchanged_mask >> s & 1u) == 0; };
    // 2-3. Strip.
    float t = kCsLeadIn_s;
    c.strip_start_s = t;
    for (uint8_t s : kCsStripOrder) {
        if (!changed(s) || c.from_kinds[s] == kArmorBareBone) continue;
        t += cs_material_time_s(c.from_kinds[s]);
        c.strip_steps[c.strip_count++] = ClassShiftStep{s, c.from_kinds[s], t};
    }
    // 4. The turnaround.
    c.strip_end_s = t;
    t += kCsTurnaround_s;
    c.dress_start_s = t;
    // 5. Dress.
    for (uint8_t s : kCsDressOrder) {
        if (!changed(s) || c.to_kinds[s] == kArmorBareBone) continue;
        t += cs_material_time_s(c.to_kinds[s]);
        c.dress_steps[c.dress_count++] = ClassShiftStep{s, c.to_kinds[s], t};
    }
    // 6. The close.
    c.dress_end_s = t;
    c.total_s = t + kCsLeadIn_s;
    return c;
}

}  // namespace tw
