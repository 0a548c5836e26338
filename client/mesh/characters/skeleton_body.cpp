// The body routine of a skeleton warrior: bones, armour, body scale and
// held items, with a checkpoint that takes the whole body back out when it
// does not fit the frame's vertex budget.
#include "client/mesh/characters/skeleton_body.h"

#include "client/mesh/characters/martial_overlays.h"
#include "client/render/blazing_skull_thermal.h"
#include "client/mesh/characters/bone_armor.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/characters/offhand_items.h"
#include "client/mesh/characters/skeleton_attachments.h"
#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

constexpr int kPelvis = static_cast<int>(BoneId::Pelvis);
constexpr int kRibcage = static_cast<int>(BoneId::Spine);
constexpr int kSkull = static_cast<int>(BoneId::Skull);
constexpr int kJaw = static_cast<int>(BoneId::Jaw);

bool flame_out_phase(CombatPhase p) {
    return p == CombatPhase::Shattered || p == CombatPhase::Downed || p == CombatPhase::Reassembling;
}

// What burns on the warrior's head.
struct HeadLight {
    bool blazing_skull = false;
    bool hip_lantern = false;
    martial::BlazingSkullThermal thermal{};
};

HeadLight decide_head_light(const MeshBatch& batch, const SkeletonBodyInputs& in) {
    HeadLight h;
    const CombatantState& s = in.state;
    if (s.blazing_skull_s == 0 || flame_out_phase(s.phase)) return h;
    // The fire-carrying lineage holds its flame in a lantern at the hip.
    const bool carries_fire = lineage_traits(s.skull_variant).flame_outlives_skull;
    if (!carries_fire && in.no_flame) return h;
    h.blazing_skull = !carries_fire;
    h.hip_lantern = carries_fire;
    if (h.blazing_skull)
        h.thermal = martial::evaluate_blazing_skull_thermal(s.blazing_skull_s, s.vel, batch.clock,
                                                            static_cast<uint32_t>(s.entity_id));
    return h;
}

bool decide_hide_head_gear(const MeshBatch& batch, const SkeletonBodyInputs& in) {
    const BodyCosmetics& c = in.cosmetics;
    if (!c.display) return false;
    const bool wears_head_cosmetic = c.crown_id != 0 || c.mantle_id != 0 || (c.bling_mask & kBlingHeadBits) != 0;
    if (!wears_head_cosmetic) return false;
    return batch.warrior_in_safe_zone != 0 || (c.idle_display && in.state.phase == CombatPhase::Ready);
}

// Every vertex from `first` on moved to pivot + (p - pivot) x scale; the
// range bounds grow to hold the moved points.
void scale_appended(MeshBatch& batch, size_t first, const Vec3& pivot, float scale) {
    for (size_t v = first; v < batch.vertices.size(); ++v) {
        float* p = batch.vertices[v].pos;
        const Vec3 moved = pivot + (Vec3{p[0], p[1], p[2]} - pivot) * scale;
        p[0] = moved.x;
        p[1] = moved.y;
        p[2] = moved.z;
        batch.track_bounds(moved);
    }
}

bool body_scaled(float s) { return std::fabs(s - 1.0f) > kBodyScaleTolerance; }

// The bone vertices of a burning skull or jaw take the fire's colours: the
// face side (-z) burns brighter, the darker-shaded parts glow like embers.
void tint_burning_bone(MeshBatch& batch, size_t first, const martial::BlazingSkullThermal& t) {
    for (size_t v = first; v < batch.vertices.size(); ++v) {
        GpuVertex& g = batch.vertices[v];
        const float m = g.col[3];
        if (!(m < 0.0f)) continue;
        const float a = clampf(-m, 0.08f, 1.0f);
        const float f = 5.2f * (0.05f - g.local_pos[2]);
        const float side = f < 0.0f ? 0.72f : 0.72f + 0.28f * std::min(f, 1.0f);
        const float k = clampf((a - 0.26f) / 0.56f, 0.0f, 1.0f) * side;
        const Vec3 c = t.char_colour + (t.flame_colour - t.char_colour) * k;
        const float glow = 0.68f * clampf(4.2f * (0.28f - a), 0.0f, 1.0f);
        const Vec3 out = c + (t.ember_colour * 1.12f - c) * glow;
        g.col[0] = out.x;
        g.col[1] = out.y;
        g.col[2] = out.z;
    }
}

// Wet bones: the wet level rides in the bone material value.
void wet_bone(MeshBatch& batch, size_t first) {
    const float w = std::floor(15.0f * clampf(batch.bone_wetness, 0.0f, 1.0f) + 0.5f);
    if (w < 1.0f) return;
    for (size_t v = first; v < batch.vertices.size(); ++v) {
        float& m = batch.vertices[v].col[3];
        if (m > -1.5f && m < 0.0f) m -= 2.0f * w;
    }
}

// Sets the batch's instance scale and pivot for one call; restores them.
class ScopedInstanceScale {
public:
    ScopedInstanceScale(MeshBatch& batch, float scale, const Vec3& pivot)
        : batch_(batch), scale_(batch.instance_scale), pivot_(batch.instance_pivot) {
        batch.instance_scale = scale;
        batch.instance_pivot = pivot;
    }
    ~ScopedInstanceScale() {
        batch_.instance_scale = scale_;
        batch_.instance_pivot = pivot_;
    }
    ScopedInstanceScale(const ScopedInstanceScale&) = delete;
    ScopedInstanceScale& operator=(const ScopedInstanceScale&) = delete;

private:
    MeshBatch& batch_;
    float scale_;
    Vec3 pivot_;
};

void emit_procedural_bone(MeshBatch& batch, const SkeletonBodyInputs& in, int i, const Transform& frame,
                          const Vec3& colour, bool glow_eyes) {
    const ScopedObjectFrame object(batch, frame);
    switch (static_cast<BoneId>(i)) {
    case BoneId::Pelvis: batch.add_pelvis(frame, in.bone_colour); break;
    case BoneId::Spine: batch.add_ribcage(frame, in.bone_colour); break;
    case BoneId::Skull: batch.add_skull(frame, colour, glow_eyes, in.eye_colour); break;
    case BoneId::Jaw: batch.add_jaw(frame, colour); break;
    default: batch.add_anatomical_limb(frame, static_cast<BoneId>(i), in.pose.bone_half_extents[i], in.bone_colour);
    }
}

struct BodyCall {
    bool procedural = false;
    bool reduced = false;
    HeadLight head{};
    bool hide_head_gear = false;
};

// Step 4 for one bone: the bone, its fire or wetness, the ribcage core, the
// armour, then the body scale over all of it.
void emit_body_bone(MeshBatch& batch, const SkeletonBodyInputs& in, const BodyCall& call, int i) {
    const CombatantState& s = in.state;
    const bool torso_shown = batch.first_person_torso != 0;
    // 1. What the first-person camera must not see.
    if (in.first_person && (i == kSkull || i == kJaw)) return;
    const bool torso_bone = i == kRibcage || i == static_cast<int>(BoneId::UpperArmL) ||
                            i == static_cast<int>(BoneId::UpperArmR);
    if (in.first_person && torso_bone && !torso_shown) return;
    // 2. The frame; a first-person torso sits lower and a little forward.
    Transform frame = in.pose.bones[i];
    if (in.first_person && torso_shown && (i == kPelvis || i == kRibcage)) {
        float sy, cy;
        sincos_f(s.yaw, sy, cy);
        frame.pos.y -= kFirstPersonTorsoDrop_m * in.body_scale;
        frame.pos = frame.pos + Vec3{sy, 0.0f, cy} * (kFirstPersonTorsoForward_m * in.body_scale);
    }
    const size_t first = batch.vertices.size();
    // 3. Colour and eyes.
    const bool head_bone = i == kSkull || i == kJaw;
    const bool burning = call.head.blazing_skull && head_bone;
    const Vec3 colour = burning && in.bones_instanced ? call.head.thermal.flame_colour : in.bone_colour;
    const bool glow_eyes = (s.flags & cf::kStatusBot) != 0 && !call.head.blazing_skull;
    // 4-5. The bone itself. An instanced bone takes the body scale in its
    // instance, and its skull's eye boxes are placed at that scale already:
    // the scaling of step 10 starts after them, or a big warrior's eyes
    // would float out in front of its face.
    size_t scale_from = first;
    if (call.procedural) {
        emit_procedural_bone(batch, in, i, frame, colour, glow_eyes);
    } else {
        const bool full_detail = in.bones_instanced && (in.is_local || (batch.hero_override != 0 && !call.reduced));
        batch.add_sculpted_glb_bone(frame, static_cast<BoneId>(i), colour, glow_eyes, in.eye_colour, call.reduced,
                                    in.body_scale, full_detail);
        if (in.bones_instanced) scale_from = batch.vertices.size();
    }
    // 6-7. Fire on the skull and jaw, or water on the bones (instanced bones
    // carry their wetness in the instance).
    if (!in.bones_instanced) {
        if (burning) tint_burning_bone(batch, first, call.head.thermal);
        else if (batch.bone_wetness > kBoneWetThreshold) wet_bone(batch, first);
    }
    // 8. The glowing core of the fire and void creatures.
    if (i == kRibcage && (s.body_kind == kCinderCoreVariant || s.body_kind == kVoidCoreVariant))
        batch.add_box(frame, kRibcageCoreHalf_m, s.body_kind == kCinderCoreVariant ? kCinderCoreColour : kVoidCoreColour,
                      true, kGlowMaterial);
    // 9. Armour.
    BoneArmorKind kind = effective_bone_armor(s, static_cast<uint8_t>(i));
    if (i == kRibcage && in.first_person && torso_shown) kind = kArmorBareBone;
    if (head_bone && call.hide_head_gear) kind = kArmorBareBone;
    if (kind != kArmorBareBone) {
        const ScopedInstanceScale scaled(batch, in.body_scale, frame.pos);
        batch.add_bone_armor(frame, static_cast<BoneId>(i), kind, s.loadout, s.armor_condition[i]);
    }
    // 10. The body scale, about the bone.
    if (body_scaled(in.body_scale)) scale_appended(batch, scale_from, frame.pos, in.body_scale);
}

// Step 5: the vanity cosmetics, on a clock offset per warrior so that
// neighbours' cloth and ornaments move out of step.
void emit_vanity_cosmetics(MeshBatch& batch, const SkeletonBodyInputs& in, bool hide_head_gear) {
    const CombatantState& s = in.state;
    const BodyCosmetics& c = in.cosmetics;
    if ((!in.is_local && batch.hide_other_cosmetics != 0) || flame_out_phase(s.phase)) return;
    const float time = batch.clock + kCosmeticClockStep_s * static_cast<float>(s.entity_id & kCosmeticClockSlots);
    if (c.mantle_id != 0)
        batch.add_vanity_mantle_shroud(in.pose, s, c.mantle_id, in.first_person, hide_head_gear, in.body_scale, time);
    if (!in.first_person && c.crown_id != 0 && in.pose.bone_visible[kSkull] != 0) {
        const bool helmet = effective_bone_armor(s, static_cast<uint8_t>(kSkull)) != kArmorBareBone;
        const Transform& skull = in.pose.bones[kSkull];
        const ScopedInstanceScale scaled(batch, in.body_scale, skull.pos);
        batch.add_vanity_crown_hat(skull, c.crown_id, (!hide_head_gear && helmet) || c.mantle_id != 0, time);
    }
    if (c.bling_mask != 0)
        batch.add_vanity_bling(in.pose, s, c.bling_mask, in.first_person, hide_head_gear, in.body_scale, time);
}

// Step 7: the weapon, drawn or sheathed.
void emit_held_weapon(MeshBatch& batch, const SkeletonBodyInputs& in) {
    const SkeletonPose& pose = in.pose;
    const CombatantState& s = in.state;
    const bool sheathed = cf::grapple_whirl(s) != 0;
    const float bs = in.body_scale;
    if (!pose.weapon_attached || (sheathed && in.first_person)) return;
    Transform frame = pose.weapon_grip;
    float sheen = 0.0f;
    if (!sheathed) {
        if (s.phase == CombatPhase::Release) sheen = kReleaseSheen;
    } else if (pose.bone_visible[kRibcage] != 0) {
        frame = pose.bones[kRibcage] * Transform{kSheathedWeaponOffset_m * bs, kSheathedWeaponTurn};
    }
    const size_t first = batch.vertices.size();
    {
        const ScopedInstanceScale scaled(batch, bs, frame.pos);
        batch.add_weapon(frame, pose.weapon_kind, sheen, cf::element(s), s.conduit_charge, cf::driver_charge(s),
                         cf::driver_flags(s), s.ranged_ammo_kind, cf::quiver_count(s), cf::ranged_reserve(s),
                         cf::stance_flags(s), s.bone_club, s.attack_kind);
    }
    if (body_scaled(bs)) scale_appended(batch, first, frame.pos, bs);
}

// Step 9: the off-hand item, drawn or sheathed.
void emit_held_offhand(MeshBatch& batch, const SkeletonBodyInputs& in) {
    const SkeletonPose& pose = in.pose;
    const CombatantState& s = in.state;
    const bool sheathed = cf::grapple_whirl(s) != 0;
    const float bs = in.body_scale;
    if (!pose.offhand_attached || (sheathed && in.first_person)) return;
    const bool at_hip = pose.offhand_kind == kOffhandElementalGrimoire || pose.offhand_kind == kOffhandSoulLantern;
    Transform frame = pose.offhand_frame;
    if (!sheathed) {
        if (in.first_person && at_hip) {
            float sy, cy;
            sincos_f(s.yaw, sy, cy);
            const Vec3 o = kFirstPersonBookOffset_m * bs;
            frame.pos = frame.pos + Vec3{o.x * cy + o.z * sy, o.y, -o.x * sy + o.z * cy};
        }
    } else if (at_hip && pose.bone_visible[kPelvis] != 0) {
        frame = pose.bones[kPelvis] * Transform{kHipItemOffset_m * bs, Quat{}};
    } else if (!at_hip && pose.bone_visible[kRibcage] != 0) {
        frame = pose.bones[kRibcage] * Transform{kBackItemOffset_m * bs, Quat{}};
    }
    const size_t first = batch.vertices.size();
    {
        const ScopedInstanceScale scaled(batch, bs, frame.pos);
        batch.add_offhand(frame, pose.offhand_kind, cf::element(s));
    }
    if (body_scaled(bs)) scale_appended(batch, first, frame.pos, bs);
}

}  // namespace

template <class Batch>
bool emit_skeleton_body(Batch& batch, const SkeletonBodyInputs& in, bool procedural, bool reduced,
                        bool primitives_only) {
    // 1. The rollback point, and primitives for this body when asked.
    const typename Batch::BatchCheckpoint cp = batch.capture_checkpoint();
    const uint8_t saved_force = batch.force_primitive_meshes;
    batch.force_primitive_meshes = static_cast<uint8_t>(saved_force | (primitives_only ? 1u : 0u));
    // 2-3. The head's fire and whether head gear gives way to cosmetics.
    BodyCall call;
    call.procedural = procedural;
    call.reduced = reduced;
    call.head = decide_head_light(batch, in);
    call.hide_head_gear = decide_hide_head_gear(batch, in);
    // 4. The bones with their armour.
    for (int i = 0; i < kBoneCount; ++i)
        if (in.pose.bone_visible[i] != 0) emit_body_bone(batch, in, call, i);
    // 5. The vanity cosmetics.
    emit_vanity_cosmetics(batch, in, call.hide_head_gear);
    // 6. What it carries before its weapon: the burning skull, the hip
    // lantern, the pets and the sack.
    const CarriedAttachmentView carried = carried_attachment_view(in.state);
    emit_attachments_before_weapon(batch, in, AttachmentCall{call.head.blazing_skull, call.head.hip_lantern, reduced},
                                   carried);
    // 7-9. The weapon, the martial overlays, then the off-hand item.
    emit_held_weapon(batch, in);
    vfx::add_combatant_martial_overlays(batch, in.state, in.pose, batch.clock);
    emit_held_offhand(batch, in);
    // 10. What it carries after its off-hand item: the boss marks, the
    // crate, the standard, the shot, the instrument and the grapple.
    emit_attachments_after_offhand(batch, in, carried);
    // 11-12. Restore, and take the body back out when it does not fit.
    batch.force_primitive_meshes = saved_force;
    if (batch.vertices.size() > in.vertex_budget) {
        batch.restore_checkpoint(cp);
        return false;
    }
    return true;
}

template bool emit_skeleton_body<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&, bool, bool, bool);

}  // namespace tw
