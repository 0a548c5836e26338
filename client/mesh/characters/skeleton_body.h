// A skeleton warrior's body: its twelve bones (procedural or sculpted), the
// armour on them, the body scale and what it holds, appended in one call
// that leaves nothing behind when the body does not fit the frame's vertex
// budget. Then its point-shadow proxies.
//
// The combatant pass calls these once per warrior: emit_skeleton_body up to
// three times with cheaper settings until one returns true, then
// emit_skeleton_shadow_proxies once after the call that returned true.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"

#include <cstdint>

namespace tw {

// The cosmetics a warrior shows; they decide whether head gear gives way.
struct BodyCosmetics {
    uint8_t crown_id = 0;    // 0 none
    uint8_t mantle_id = 0;   // 0 none
    uint32_t bling_mask = 0;
    bool display = false;       // the warrior shows its cosmetics
    bool idle_display = false;  // ... and takes its head gear off while idle
};
// The cosmetics' clock runs ahead by this much per slot of the entity id's
// low four bits.
constexpr float kCosmeticClockStep_s = 0.41f;
constexpr uint64_t kCosmeticClockSlots = 15;
// Bling bits that count as head cosmetics.
constexpr uint32_t kBlingHeadBits = 0x1E00u;  // bits 9-12

// What the combatant pass prepared for one warrior.
struct SkeletonBodyInputs {
    const SkeletonPose& pose;
    const CombatantState& state;
    bool is_local = false;
    bool first_person = false;     // the local warrior seen through its own eyes
    bool bones_instanced = false;  // sculpted bones go to the bone instance batch
    float body_scale = 1.0f;       // clamped to 0.5..3 by the pass
    Vec3 bone_colour{};
    Vec3 eye_colour{};
    uint64_t vertex_budget = 0;
    bool no_flame = false;  // the warrior's skull may not burn
    BodyCosmetics cosmetics{};
};

// The first-person torso sits this far down (and forward) per unit of body
// scale, out of the camera.
constexpr float kFirstPersonTorsoDrop_m = 0.22f;
constexpr float kFirstPersonTorsoForward_m = 0.015f;
// A body scale within this of 1 is not applied to the vertices.
constexpr float kBodyScaleTolerance = 0.001f;
// Bone wetness above this darkens the bone materials.
constexpr float kBoneWetThreshold = 0.03f;
// The weapon's sheen in the release phase.
constexpr float kReleaseSheen = 0.18f;
// Creature variants with a glowing ribcage core, and the cores' colours.
constexpr uint8_t kCinderCoreVariant = 3;
constexpr uint8_t kVoidCoreVariant = 4;
constexpr Vec3 kCinderCoreColour{1.0f, 0.42f, 0.08f};
constexpr Vec3 kVoidCoreColour{0.84f, 0.3f, 1.0f};
constexpr Vec3 kRibcageCoreHalf_m{0.06f, 0.1f, 0.05f};
// Where a sheathed weapon and off-hand item hang, per unit of body scale.
constexpr Vec3 kSheathedWeaponOffset_m{-0.14f, -0.26f, 0.2f};
constexpr Quat kSheathedWeaponTurn{0.0f, 0.0f, -0.32557f, 0.94552f};
constexpr Vec3 kHipItemOffset_m{-0.21f, -0.02f, 0.05f};
constexpr Vec3 kBackItemOffset_m{0.08f, 0.02f, 0.25f};
constexpr Vec3 kFirstPersonBookOffset_m{-0.11f, -0.14f, -0.08f};

// Point-shadow proxies.
constexpr size_t kProxyBoxVertices = 36;
constexpr size_t kProxyWarriorStartCap = 7592;  // leaves room for a warrior's 14 boxes
constexpr float kProxyMaterial = 1.0f;
constexpr float kProxyBoneShrink = 0.86f;
constexpr float kProxyShieldShrink = 0.9f;
constexpr float kProxyWeaponMinLength_m = 0.35f;
constexpr float kProxyRadiusPerScale_m = 1.85f;
constexpr float kBodyScaleUnset = 0.1f;  // a scale at or below this reads as 1
// Hero candidates: squared distances are clamped to this before keying.
constexpr float kHeroDistanceSqCap_m2 = 1e8f;

// Appends the warrior's body. procedural: bones from primitives; reduced:
// coarser sculpted bones; primitives_only: no sculpts or kit meshes for this
// body. Returns false, with the batch and its instance lists exactly as
// before the call, when the body would pass the vertex budget.
template <class Batch>
bool emit_skeleton_body(Batch& batch, const SkeletonBodyInputs& in, bool procedural, bool reduced,
                        bool primitives_only);

// Appends the warrior's proxy boxes (bones, weapon, shield) and one proxy
// range, while ranges are recorded and the proxy list has room for them.
template <class Batch>
void emit_skeleton_shadow_proxies(Batch& batch, const SkeletonBodyInputs& in);

}  // namespace tw
