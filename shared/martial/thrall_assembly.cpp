// Which floor props a thrall is built from; see the header.
#include "shared/martial/thrall_assembly.h"

#include <algorithm>

#include "shared/character/weapons.h"

namespace tw::martial {

namespace {

constexpr uint8_t kPropLimbBone = 0;
constexpr uint8_t kPropSkull = 1;
constexpr uint8_t kPropJaw = 2;
constexpr uint8_t kPropRibcage = 7;
constexpr int kMaxSpares = 4;

bool is_weapon_prop(uint8_t kind) {
    switch (kind) {
        case 4: case 5: case 6: case 10: case 11: case 12: case 13:
        case 21: case 22: case 23: case 24: case 25: case 26:
        case 28: case 29: case 30: case 32: case 33: case 34: case 35: case 36:
        case 38: case 39:
            return true;
        default:
            return false;
    }
}

bool is_offhand_prop(uint8_t kind) { return kind == 3 || kind == 14 || kind == 15; }

// The four limb groups a thrall stands and fights with, in the order spare
// bones fill them: sword arm, leg A, leg B, shield arm.
enum Group : int { kSwordArm = 0, kLegA = 1, kLegB = 2, kShieldArm = 3, kGroupCount = 4 };

int group_of_bone(uint8_t bone) {
    switch (bone & ~1u) {
        case 6: return kSwordArm;
        case 8: return kLegA;
        case 10: return kLegB;
        case 4: return kShieldArm;
        default: return -1;
    }
}

}  // namespace

ThrallAssembly assemble_thrall_from_floor_props(const FloorPropCandidate* candidates, int count) {
    ThrallAssembly out;
    if (candidates == nullptr || count <= 0) return out;
    bool ready = false;
    bool have[kGroupCount] = {false, false, false, false};
    bool skull = false;
    bool jaw = false;
    bool weapon_found = false;
    bool offhand_found = false;
    int spares = 0;
    uint8_t weapon = kWeaponOssuaryDagger;
    uint8_t offhand = 0;
    auto use = [&](const FloorPropCandidate& c) { out.props[out.prop_count++] = c.prop_id; };

    for (int i = 0; i < count && out.prop_count < static_cast<uint32_t>(kThrallMaxProps); ++i) {
        const FloorPropCandidate& c = candidates[i];
        if (c.prop_kind == kPropLimbBone) {
            ready = true;
            const int g = group_of_bone(c.bone);
            if (g >= 0 && !have[g]) {
                have[g] = true;
                use(c);
            } else if (spares < kMaxSpares) {
                ++spares;
                use(c);
            }
        } else if (c.prop_kind == kPropSkull) {
            ready = true;
            if (!skull) {
                skull = true;
                use(c);
            }
        } else if (c.prop_kind == kPropJaw) {
            ready = true;
            if (!jaw) {
                jaw = true;
                use(c);
            }
        } else if (c.prop_kind == kPropRibcage) {
            ready = true;
            use(c);
        } else if (is_weapon_prop(c.prop_kind)) {
            if (!weapon_found) {
                weapon_found = true;
                weapon = c.weapon;
                use(c);
            }
        } else if (is_offhand_prop(c.prop_kind)) {
            if (!offhand_found) {
                offhand_found = true;
                offhand = std::max<uint8_t>(c.offhand, 1);
                use(c);
            }
        }
    }
    if (!ready) return ThrallAssembly{};

    for (int s = 0; s < spares; ++s) {
        for (bool& h : have) {
            if (!h) {
                h = true;
                break;
            }
        }
    }
    uint16_t mask = 0;
    int lost_groups = 0;
    // A one-armed thrall holds its weapon in the sword arm: whichever arm is
    // missing, the shield arm is the one it lacks.
    if (!have[kSwordArm] || !have[kShieldArm]) {
        mask |= 0x0030;
        ++lost_groups;
    }
    // A thrall with no legs at all is built to crawl on what it has; only a
    // single missing leg is marked.
    if (!have[kLegA] && have[kLegB]) {
        mask |= 0x0300;
        ++lost_groups;
    } else if (have[kLegA] && !have[kLegB]) {
        mask |= 0x0C00;
        ++lost_groups;
    }
    if (skull && !jaw) mask |= 0x0008;

    out.ok = 1;
    out.missing_mask = mask;
    out.weapon = weapon;
    out.offhand = weapon_row(weapon).two_handed == 0 && (mask & 0x0030) == 0 ? offhand : 0;
    out.health = std::clamp(88.0f - 12.0f * static_cast<float>(lost_groups), 52.0f, 92.0f);
    return out;
}

}  // namespace tw::martial
