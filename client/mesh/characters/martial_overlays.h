// What a warrior's martial state adds beyond body, armour and weapons: rune
// strokes traced in the air, bone grafts and a soul glow, a quiver, a sling
// pouch with a skull shot, bandolier shafts, a disc on the ground at the
// weapon and a burning bar over the head.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"

#include <cstdint>

namespace tw::vfx {

// Style-word bits read here.
constexpr uint16_t kStyleGroundDisc = 1u << 0;
constexpr uint16_t kStyleHeadBar = 1u << 2;
// Shaft layout bits: those of the record's stuck-arrow flags (in the back,
// in the shield strapped on the arm).
constexpr uint8_t kShaftsOnBack = cf::kStuckInBack;
constexpr uint8_t kShaftsOnStrap = cf::kStuckInShield;

// The fields the overlays read, gathered from the warrior's state and pose.
struct MartialOverlayView {
    CombatPhase phase = CombatPhase::Ready;
    float ground_y = 0.0f;  // the warrior's position y
    float yaw = 0.0f, pitch = 0.0f;
    WeaponKind weapon = 0;
    bool ranged_gear = false;
    uint8_t rune_count = 0, rune_dirs = 0;
    uint8_t graft_level = 0;
    uint8_t quiver_count = 0;
    bool sling_skull = false;
    uint8_t shaft_count = 0, shaft_layout = 0;
    uint16_t style_word = 0;
    const SkeletonPose* pose = nullptr;  // bones 0, 1, 4 and 6 with their visibility, and the head point
    // The pose's two attachment frames with their flags: A the weapon's grip,
    // B the off-hand item's frame (a shield's, where stuck shafts stand).
    bool has_a = false, has_b = false;
    Transform attach_a{}, attach_b{};
    Vec3 follow_a{};  // the point that rides along A: the weapon's tip
};

// The view of a warrior from its record and pose: the ranged gear is the
// bow or sling it wields, the graft level a thrall's plating byte, the
// shafts the arrows stuck in it; the attachment frames are the pose's weapon
// grip and off-hand frame, each while its item is attached.
MartialOverlayView martial_overlay_view(const CombatantState& state, const SkeletonPose& pose);

// time: the animation clock, seconds.
void add_martial_overlays(MeshBatch& batch, const MartialOverlayView& view, float time);
void add_combatant_martial_overlays(MeshBatch& batch, const CombatantState& state, const SkeletonPose& pose,
                                    float time);

}  // namespace tw::vfx
