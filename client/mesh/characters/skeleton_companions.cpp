// The pets a warrior carries: each on its perch socket's bone with its idle
// motion, or one circling the downed warrior while it gathers the bones.
// Drawn from the pet sculpt library.
#include "client/assets/pet_sculpt_library.h"
#include "client/mesh/props/pet_perch.h"
#include "client/mesh/characters/skeleton_attachments.h"
#include "shared/base/float_math.h"

#include <cmath>

namespace tw {

// Named apart from the other builders' in the unity build.
namespace companion_mesh {

// The anchor bone of each socket and the bones whose loss drops the pet.
constexpr int kSkullBone = static_cast<int>(BoneId::Skull);
constexpr int kRibcageBone = static_cast<int>(BoneId::Spine);
constexpr int kShieldUpperArm = static_cast<int>(BoneId::UpperArmL);
constexpr int kSwordUpperArm = static_cast<int>(BoneId::UpperArmR);
struct PerchSocketBones {
    int anchor;
    uint16_t guard_mask;  // severed-part bits
};
constexpr PerchSocketBones kSocketBones[kPetPerchSocketCount] = {
    {kSkullBone, 1u << kSkullBone},
    {kRibcageBone, (1u << kRibcageBone) | (1u << kShieldUpperArm)},
    {kRibcageBone, (1u << kRibcageBone) | (1u << kSwordUpperArm)},
    {kRibcageBone, 1u << kRibcageBone},
};

// Phases in which no pet sits on its perch.
bool perches_empty_in(CombatPhase p) {
    return p == CombatPhase::Shattered || p == kSackPhase || p == CombatPhase::Downed || p == CombatPhase::Reassembling;
}

// The perch clock: the second angle, the phase timer and the entity id put
// neighbouring warriors' pets out of step.
constexpr float kPerchAngleRate = 0.35f;
constexpr float kPerchIdStep_s = 0.37f;
constexpr uint64_t kPerchIdSlots = 15;

// The circling pet: rate in radians per second, radius shrinking as the
// bones come together, a small hop, and its scale.
constexpr float kCircleRate = 3.8f;
constexpr uint64_t kCirclePhaseSlots = 7;
constexpr float kCircleRadius_m = 0.56f;
constexpr float kCircleShrink = 0.38f;
constexpr float kCircleHop_m = 0.03f;
constexpr float kCircleHopRate = 12.0f;
constexpr float kCircleScale = 1.05f;

// A Ribcage Cat's eyes.
constexpr Vec3 kCatEyeHalf{0.0085f, 0.007f, 0.0065f};
constexpr float kCatEyeX = 0.022f;
constexpr Vec3 kCatEyeColour{0.18f, 0.98f, 0.58f};
constexpr float kCurledEyeY = 0.056f, kCurledEyeZ = -0.106f;
constexpr float kOpenEyeY = 0.18f, kOpenEyeZ = -0.166f;

const procgen::ArmorSculptMesh& pet_mesh(PetSpecies kind, procgen::PetSculptPose pose) {
    return procgen::PetSculptLibrary::instance().posed[pet_species_of(kind)][static_cast<size_t>(pose)];
}

procgen::PetSculptPose perched_pose(PetPerchSocket socket, PackedPerchSlot slot) {
    if (perch_species(slot) != kPetRibcageCat) return procgen::PetSculptPose::Standing;
    if ((slot.first & kPerchGrudgeNear) != 0) return procgen::PetSculptPose::Arched;
    return socket == kPerchSocketRibcage ? procgen::PetSculptPose::Curled : procgen::PetSculptPose::Standing;
}

template <class Batch>
void emit_cat_eyes(Batch& batch, const Transform& pet, procgen::PetSculptPose pose, float k) {
    const bool curled = pose == procgen::PetSculptPose::Curled;
    const float y = curled ? kCurledEyeY : kOpenEyeY, z = curled ? kCurledEyeZ : kOpenEyeZ;
    for (const float side : {-1.0f, 1.0f})
        batch.add_box(pet * Transform{Vec3{side * kCatEyeX, y, z} * k, Quat{}}, kCatEyeHalf * k, kCatEyeColour, true,
                      kGlowMaterial);
}

}  // namespace companion_mesh
namespace cm = companion_mesh;

template <class Batch>
void emit_circling_pet(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view) {
    const CombatPhase phase = in.state.phase;
    if ((phase != CombatPhase::Downed && phase != CombatPhase::Reassembling) ||
        view.companion_revive != kReviveByCompanionGathering)
        return;
    for (const PackedPerchSlot& slot : view.perches) {
        if ((slot.first & kPerchPresent) == 0 || !perch_holds_pet(slot.first)) continue;
        const float t = batch.clock;
        const float a = cm::kCircleRate * t + static_cast<float>(in.state.entity_id & cm::kCirclePhaseSlots);
        const float r = cm::kCircleRadius_m * (1.0f - cm::kCircleShrink * static_cast<float>(view.revive_progress) / 255.0f);
        float sa, ca;
        sincos_f(a, sa, ca);
        const Vec3 at = view.downed_anchor + Vec3{r * ca, cm::kCircleHop_m * std::fabs(sin_f(cm::kCircleHopRate * t)), r * sa};
        batch.add_sculpted_armor_template(cm::pet_mesh(perch_species(slot), procgen::PetSculptPose::Standing),
                                          Transform{at, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, -a)},
                                          cm::kCircleScale);
        return;
    }
}

template <class Batch>
void emit_perched_pets(Batch& batch, const SkeletonBodyInputs& in, const CarriedAttachmentView& view, bool reduced) {
    const CombatantState& st = in.state;
    if (in.first_person || cm::perches_empty_in(st.phase)) return;
    const float s = in.body_scale;
    const float clock = cm::kPerchAngleRate * view.second_angle + st.phase_timer +
                        cm::kPerchIdStep_s * static_cast<float>(st.entity_id & cm::kPerchIdSlots);
    const procgen::PetSculptLibrary& pets = procgen::PetSculptLibrary::instance();
    for (PetPerchSocket j = 0; j < kPetPerchSocketCount; ++j) {
        const PackedPerchSlot slot = view.perches[j];
        const cm::PerchSocketBones& bones = cm::kSocketBones[j];
        if (!perch_holds_pet(slot.first) || (st.missing_bones & bones.guard_mask) != 0 ||
            in.pose.bone_visible[bones.anchor] == 0)
            continue;
        // 1-2. Where the pet sits on its bone.
        const PerchAttachment A = evaluate_perch_attachment(j, slot, clock, 0.0f);
        const Transform& anchor = in.pose.bones[bones.anchor];
        // Composition renormalises the turn (identity when degenerate).
        const Transform pet = anchor * Transform{A.offset * s, A.rot};
        const float k = s * A.scale;
        const PetSpecies kind = perch_species(slot);
        // 3. A remote warrior at the coarser detail shows the compact pet only.
        if (reduced && !in.is_local) {
            batch.add_sculpted_armor_template(pets.compact[pet_species_of(kind)], pet, k);
            continue;
        }
        // 4. The posed pet, and a cat's eyes.
        const procgen::PetSculptPose pose = cm::perched_pose(j, slot);
        batch.add_sculpted_armor_template(cm::pet_mesh(kind, pose), pet, k);
        if (kind == kPetRibcageCat) cm::emit_cat_eyes(batch, pet, pose, k);
        // 5. The cobweb in the bone's own frame.
        if (A.extra_piece) batch.add_sculpted_armor_template(pets.rib_cobweb, anchor, s);
    }
}

template void emit_circling_pet<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&, const CarriedAttachmentView&);
template void emit_perched_pets<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&, const CarriedAttachmentView&, bool);

}  // namespace tw
