// Interim forms of the item rules, the class shift timetable and the ranged
// family hooks (see the header).
#include "server/interim/sim/interim_item_rules.h"

#include <cstring>

namespace tw {

namespace {
// Derives the definition id implied by an item's category and kind, the hotbar cell for a class
// action, and the timetable for swapping armour. The builtin helpers lay out the id ranges that
// the item lookup, and the hotbar for weapons, fall back on when no id is given. The timetable
// works per armour slot, so it first reduces the live and target bone arrays with
// slot_kind_of_bones and then compares the results.
constexpr float kShiftStepGap_s = 0.3f;
constexpr float kShiftEdge_s = 0.28f;

// The first bone of the slot with a nonzero byte decides for the whole slot. Entries at or past
// kBoneSlotCount are skipped, so they never index the array.
uint8_t slot_kind_of_bones(const uint8_t (&bones)[kBoneSlotCount], uint8_t slot) {
    for (uint8_t b : kArmorSlotBones[slot]) {
        if (b < kBoneSlotCount && bones[b] != 0) return static_cast<uint8_t>(bones[b] % 5);
    }
    return 0;
}
}  // namespace

// Kinds 0-6 give 0xF001-0xF007; kind 7 gives 0xF03D, just past the category 4 ids, which end at
// 0xF02D + 15 = 0xF03C.
uint16_t builtin_weapon_def(uint8_t k) { return static_cast<uint16_t>(k <= 6 ? 0xF001 + k : 0xF036 + k); }
uint16_t builtin_offhand_def(uint8_t o) { return o == 0 ? 0 : static_cast<uint16_t>(0xF009 + (o % 5)); }
uint16_t builtin_armor_def(uint8_t a, ArmorSlotId slot) {
    if (a % 5 == 0) return 0;
    return static_cast<uint16_t>(0xF010 + a % 5 + 4 * (slot % kArmorSlotCount));
}

uint16_t resolve_intrinsic_item_def_id(const InventoryItem& it) {
    if (it.itemDefId != 0) return it.itemDefId;
    switch (it.category) {
        case 1: return builtin_weapon_def(static_cast<uint8_t>(it.subtype % 24));
        case 2: return builtin_offhand_def(static_cast<uint8_t>(it.subtype % 5));
        case 3: {
            // With the top bit set, targetBone carries the slot itself, so 0x83 means slot 3;
            // otherwise it is a bone whose slot is looked up.
            const uint8_t slot = (it.targetBone & 0x80u) != 0 ? static_cast<uint8_t>((it.targetBone & 0x7Fu) % 6)
                                                               : armor_slot_for_bone(static_cast<uint8_t>(it.targetBone % 12));
            return builtin_armor_def(it.subtype, slot);
        }
        case 4: return static_cast<uint16_t>(0xF02D + (it.subtype & 15u));
        case 5: return static_cast<uint16_t>(0xF051 + it.subtype % 6);
        default: return 0;
    }
}

InventoryItem project_action_slot_to_hotbar_item(const ActionSlotSpec& action, const CustomClassConfig& klass,
                                                 const std::vector<CustomClassConfig>&) {
    InventoryItem it;
    switch (action.kind) {
        case 1: {
            // 24 is one past the last weapon kind, so a build weapon out of range leaves through
            // the check below as an empty cell.
            uint8_t w = 24;
            const uint8_t which = action.paramA % 3;
            if (which == 0) w = klass.build.mainWeapon;
            if (which == 1) w = klass.build.beltSidearm;
            if (which == 2) w = static_cast<uint8_t>(action.paramB % 24);
            if (w > 23) return it;
            it.category = 1;
            it.subtype = w;
            it.count = 1;
            it.itemDefId = action.itemDefId != 0 ? action.itemDefId : builtin_weapon_def(w);
            return it;
        }
        case 2: {
            static constexpr uint8_t kReagentOfUse[5] = {8, 0, 0, 14, 15};
            const uint8_t r = kReagentOfUse[action.paramA % 5];
            it.category = 4;
            it.subtype = r;
            it.count = 1;
            it.itemDefId = static_cast<uint16_t>(0xF02D + r);
            return it;
        }
        default: return it;
    }
}

ClassShiftSchedule compute_class_shift_schedule_from_live(const uint8_t (&live)[kBoneSlotCount], const uint16_t*,
                                                          const SavedBuildConfig& build, uint8_t excluded) {
    ClassShiftSchedule c;
    uint8_t target[kBoneSlotCount] = {};
    for (int b = 0; b < kBoneSlotCount; ++b) target[b] = build.boneArmor[b] <= 4 ? build.boneArmor[b] : 0;
    float t = kShiftEdge_s;
    c.undress_start_s = kShiftEdge_s;
    for (uint8_t s = 0; s < kArmorSlotCount; ++s) {
        c.old_kind[s] = slot_kind_of_bones(live, s);
        // An excluded slot aims at bare: armour worn there comes off and nothing replaces it, and
        // a slot already bare counts as unchanged.
        c.new_kind[s] = (excluded >> s & 1u) != 0 ? 0 : slot_kind_of_bones(target, s);
        if (c.old_kind[s] == c.new_kind[s]) {
            c.unchanged_mask = static_cast<uint8_t>(c.unchanged_mask | (1u << s));
        } else if (c.old_kind[s] != 0) {
            // Undress steps are stamped before the gap is added, dress steps after it. One slot
            // going from kind 1 to 2 undresses at 0.28, undressing ends at 0.58, it dresses at
            // 0.88 and the total is 1.16.
            c.undress[c.undress_count++] = ClassShiftStep{s, c.old_kind[s], t};
            t += kShiftStepGap_s;
        }
    }
    c.undress_end_s = t;
    c.dress_start_s = t;
    for (uint8_t s = 0; s < kArmorSlotCount; ++s) {
        if ((c.unchanged_mask >> s & 1u) != 0 || c.new_kind[s] == 0) continue;
        t += kShiftStepGap_s;
        c.dress[c.dress_count++] = ClassShiftStep{s, c.new_kind[s], t};
    }
    c.dress_end_s = t;
    c.total_s = t + kShiftEdge_s;
    return c;
}


}  // namespace tw
