// The lights that moving things carry: the kraken and the elder whale, what
// each combatant holds, glowing loose props, projectiles and temporary
// barriers. Every one goes through add_light.
#include "client/render/light_manager.h"

#include "shared/character/pose_state_fields.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// The phase values are compared with the byte that combatant_light_inputs casts from c.phase, so
// they must keep matching that numbering.
constexpr uint8_t kPhaseShattered = 11;
constexpr uint8_t kPhaseDowned = 20;
constexpr uint8_t kPhaseReassembling = 21;
constexpr uint8_t kTorchFlagLit = 0x02;
constexpr uint8_t kOverlayRibGlow = 0x01;
constexpr uint16_t kSeveredSkull = 0x04;
constexpr uint8_t kOrdnanceLit = 3;
constexpr uint8_t kOffhandGrimoire = 3;
constexpr uint8_t kOffhandLantern = 4;
constexpr uint8_t kWeaponConduitRod = 8;
constexpr uint8_t kWeaponNecromancerStaff = 9;
constexpr uint8_t kRodLitAbove = 40;
constexpr float kWhaleLitAbove = 0.15f;
constexpr uint8_t kPropSkull = 1;
constexpr uint8_t kPropSoulLantern = 15;
constexpr uint8_t kPropOrdnance = 40;

// Shortens the calls below: it passes the unbounded height limits, so these lights are not
// confined to a storey, and leaves flame at 0 unless a caller sets it. Only the two skull-oil
// flames and the burning loose skull pass 1.
DynamicLight light(Vec3 p, float radius, Vec3 colour, float intensity, float soft, float phase, float flicker,
                   float shadow, uint8_t flame = 0) {
    return point_light(p, radius, colour, intensity, soft, phase, flicker, shadow, kLightUnboundedLow,
                       kLightUnboundedHigh, flame);
}

}  // namespace

// Element 3 and any unknown value share the default violet, so a bad byte still yields a usable
// colour.
Vec3 element_light_colour(uint8_t element) {
    switch (element) {
        case 0: return {0.96f, 0.68f, 0.24f};
        case 1: return {0.34f, 0.96f, 0.94f};
        case 2: return {1.0f, 0.5f, 0.14f};
        default: return {0.8f, 0.36f, 1.0f};
    }
}

// Flattens the network record and the solved pose into one plain struct, so that
// add_combatant_lights needs neither. The pose must already be solved for this frame, since the
// hand, bone and chest positions are taken from it as they stand.
CombatantLightInputs combatant_light_inputs(const CombatantState& c, const SkeletonPose& pose) {
    CombatantLightInputs in;
    in.id = c.entity_id;
    in.yaw = c.yaw;
    in.pitch = c.pitch;
    in.combat_phase = static_cast<uint8_t>(c.phase);
    in.element = c.spell_element;
    // No record carries a torch flags byte: no rule of the region lights a
    // hand torch, so the torch stays dark (docs/client.md). The thing in hand
    // is the carried ordnance, whose lit fire-pot has its own light below.
    in.torch_flags = 0;
    // Without a custom class this is false, and the staff and rod lights are skipped whatever
    // main_weapon says.
    in.weapon_override = c.custom_class != 0;
    in.weapon = c.main_weapon;
    in.weapon_charge = c.draw_level;
    in.martial_overlay = c.martial_fx_flags;
    in.skull_oil_fuel = c.blazing_skull_s;
    in.lineage = pose_fields::race(c);
    in.severed_mask = c.missing_bones;
    in.carried_ordnance = cf::carried_ordnance(c);
    // The frame is copied even when no weapon is attached. Readers must test the flag first, as
    // add_combatant_lights does for both hands.
    in.main_hand_present = pose.weapon_attached;
    in.main_hand = pose.weapon_grip;
    in.off_hand_present = pose.offhand_attached;
    in.off_hand_kind = pose.offhand_kind;
    in.off_hand = pose.offhand_frame;
    constexpr size_t kPelvis = static_cast<size_t>(BoneId::Pelvis), kSkull = static_cast<size_t>(BoneId::Skull);
    in.pelvis_visible = pose.bone_visible[kPelvis] != 0;
    in.pelvis = pose.bones[kPelvis];
    in.skull_visible = pose.bone_visible[kSkull] != 0;
    in.skull = pose.bones[kSkull];
    in.chest_point = pose.chest_point;
    // The skull's own centre (its frame holds it whether or not it is drawn);
    // the head point is the face, 0.1 m in front of it.
    in.skull_anchor = pose.bones[kSkull].pos;
    return in;
}

// Either pointer may be null, which skips that creature. The phases 201 to 205 are fixed numbers
// rather than derived from an id, which suits one kraken and one whale at a time.
void LightManager::add_megafauna_lights(const RoamingKrakenNet* kraken, const ElderWhaleOceanNet* whale) {
    if (kraken != nullptr && kraken->visible != 0) {
        const Vec3 K = kraken->position;
        // The three kraken offsets are along world axes and do not turn with the creature.
        add_light(light(K + Vec3{0, 7.5f, 5.5f}, 42, {0.38f, 0.88f, 1.0f}, 18, 1.2f, 201, 0.05f, 1.7f));
        add_light(light(K + Vec3{-9, 5.5f, 7}, 36, {1.0f, 0.68f, 0.26f}, 15.5f, 1.1f, 202, 0.06f, 1.4f));
        add_light(light(K + Vec3{6.5f, 5.2f, 6}, 32, {0.55f, 0.96f, 0.84f}, 12.5f, 0.95f, 203, 0.06f, 1.2f));
    }
    if (whale != nullptr && whale->dive > kWhaleLitAbove) {
        const float s = std::sin(whale->heading), c = std::cos(whale->heading);
        // The glow of the open maw, ahead of the body and above its rise.
        const Vec3 p{whale->position.x - 29.92f * s, whale->dive_offset + 2.5f, whale->position.z - 29.92f * c};
        add_light(light(p, 32, {0.24f, 0.94f, 0.82f}, 12, 1.0f, 205, 0.05f, 0.8f));
    }
}

// The numbered blocks are independent, so one combatant may add several lights in a frame. Each
// block scales the id by its own factor for the phase, which keeps the lights of one body from
// sharing a flicker phase by design of the numbers. The local flag changes nothing but the shadow
// value, which is higher for the player's own lights.
void LightManager::add_combatant_lights(const CombatantLightInputs& c, bool local) {
    if (c.combat_phase == kPhaseShattered) return;
    const uint64_t id = c.id;
    const float sy = std::sin(c.yaw), cy = std::cos(c.yaw);
    // 1. Hand torch.
    if ((c.torch_flags & kTorchFlagLit) != 0) {
        // With no main-hand frame the torch falls back to a point 0.72 m ahead of the chest; at
        // yaw 0 that is towards -z.
        const Vec3 p = c.main_hand_present ? c.main_hand.transform_point({0, 0.02f, -0.52f})
                                           : c.chest_point + Vec3{-0.72f * sy, 0.22f, -0.72f * cy};
        add_light(light(p, 12, {1.0f, 0.54f, 0.16f}, 3.2f, 0.36f, light_phase_from_id(id, 1.5f), 0.15f, local ? 1.55f : 1.15f));
    }
    // 2. Off-hand glow.
    if (c.off_hand_present) {
        if (c.off_hand_kind == kOffhandLantern) {
            add_light(light(c.off_hand.transform_point({0, -0.22f, -0.06f}), 11.5f, {0.42f, 0.76f, 0.68f}, 1.28f, 0.62f,
                            light_phase_from_id(id, 1.9f), 0.08f, local ? 1.85f : 1.35f));
        } else if (c.off_hand_kind == kOffhandGrimoire) {
            add_light(light(c.off_hand.transform_point({0, 0.06f, -0.08f}), 6.5f, element_light_colour(c.element), 1.25f,
                            0.32f, light_phase_from_id(id, 2.3f), 0.06f, 0.0f));
        }
    }
    // 3. Held charges, 0.78 m ahead of the chest along the pitched facing.
    if (c.held_charges > 0) {
        // Charges beyond four add nothing. One charge gives m = 0.97 and intensity 2.52, four give
        // m = 1.93 and intensity 5.02.
        const float n = static_cast<float>(std::min<int>(c.held_charges, 4));
        const float m = 0.32f * n + 0.65f;
        // The light follows only 65% of the pitch, so looking up by 1 radian raises it by 0.65.
        // The vector below stays unit length at any angle, so the 0.78 m distance holds.
        const float p = 0.65f * c.pitch;
        const Vec3 fwd{-sy * std::cos(p), std::sin(p), -cy * std::cos(p)};
        add_light(light(c.chest_point + fwd * 0.78f + Vec3{0, 0.24f, 0}, 9.5f + 1.2f * m, {0.2f, 1.0f, 0.68f}, 2.6f * m,
                        0.3f, light_phase_from_id(id, 3.7f), 0.07f, local ? 1.65f : 1.15f));
    }
    // 4. Staff and rod.
    if (c.weapon_override && c.main_hand_present) {
        // The staff glows whatever its charge, while the rod needs a charge above 40.
        if (c.weapon == kWeaponNecromancerStaff) {
            add_light(light(c.main_hand.transform_point({0, 1.46f, -0.08f}), 7.5f, {0.2f, 0.98f, 0.66f}, 1.55f, 0.3f,
                            light_phase_from_id(id, 4.1f), 0.06f, 0.0f));
        } else if (c.weapon == kWeaponConduitRod && c.weapon_charge > kRodLitAbove) {
            // The lowest lit charge, 41, gives g = 0.16, radius 6.8 and intensity 1.62; 255 gives
            // 11 and 3.8. The shadow value switches on from charge 166, the first to put g above
            // 0.65.
            const float g = static_cast<float>(c.weapon_charge) / 255.0f;
            add_light(light(c.main_hand.transform_point({0, 0.67f, 0}), 6.0f + 5.0f * g, element_light_colour(c.element),
                            1.2f + 2.6f * g, 0.28f, light_phase_from_id(id, 4.9f), 0.12f, g > 0.65f ? 1.25f : 0.0f));
        }
    }
    // 5. Rib glow.
    if ((c.martial_overlay & kOverlayRibGlow) != 0)
        add_light(light(c.chest_point, 6, {0.2f, 0.96f, 0.64f}, 1.15f, 0.32f, light_phase_from_id(id, 5.3f), 0.06f, 0.0f));
    // 6. Skull-oil flame.
    if (c.skull_oil_fuel > 0 && c.combat_phase != kPhaseDowned && c.combat_phase != kPhaseReassembling) {
        // The flame dims with the fuel but never below 45%: 12 or more burns at full strength, 6
        // at half, and anything under 5.4 at the floor. It goes out at once when the fuel reaches
        // 0.
        const float k = std::clamp(static_cast<float>(c.skull_oil_fuel) / 12.0f, 0.45f, 1.0f);
        // Tested before the severed mask, so such a lineage keeps its flame even when the skull
        // bit is set.
        if (lineage_traits(c.lineage).flame_outlives_skull) {  // no blazing skull: a hip flame
            const Vec3 p = c.pelvis_visible ? c.pelvis.transform_point({0.18f, -0.04f, -0.08f})
                                            : c.chest_point + Vec3{0.16f, -0.32f, -0.08f};
            add_light(light(p, 14.72f, {1.0f, 0.68f, 0.26f}, 4.1f * k, 0.36f, light_phase_from_id(id, 2.7f), 0.05f,
                            local ? 1.75f : 1.35f, 1));
        } else if ((c.severed_mask & kSeveredSkull) == 0) {
            // A hidden skull still has its flame, placed from the anchor by a world-up offset
            // instead of the skull's own frame. A severed one gets no light here.
            const Vec3 p = c.skull_visible ? c.skull.transform_point({0, 0.22f, 0}) : c.skull_anchor + Vec3{0, 0.18f, 0};
            add_light(light(p, 16, {1.0f, 0.56f, 0.18f}, 4.6f * k, 0.44f, light_phase_from_id(id, 3.1f), 0.11f,
                            local ? 1.92f : 1.48f, 1));
        }
    }
    // 7. Lit ordnance.
    if (c.carried_ordnance == kOrdnanceLit)
        add_light(light(c.chest_point + Vec3{0, 0.15f, 0}, 7.5f, {1.0f, 0.48f, 0.14f}, 2.6f, 0.42f, light_phase_from_id(id, 3.9f),
                        0.12f, 0.8f));
}

// The soul lantern is lit unconditionally, the skull needs flag bit 0x01, and ordnance needs both
// bits of 0x06: flags 0x02 or 0x04 alone stay dark. Other kinds add nothing.
void LightManager::add_loose_prop_light(const LoosePropNet& p) {
    if (p.kind == kPropSoulLantern) {
        add_light(light(p.pos + Vec3{0, 0.2f, 0}, 12.5f, {0.26f, 1.0f, 0.68f}, 2.9f, 0.34f, light_phase_from_id(p.id, 1.7f), 0.09f,
                        1.1f));
    } else if (p.kind == kPropSkull && (p.flags & 0x01) != 0) {
        add_light(light(p.pos + Vec3{0, 0.2f, 0}, 14.5f, {1.0f, 0.54f, 0.17f}, 3.8f, 0.38f, light_phase_from_id(p.id, 2.3f), 0.13f,
                        1.25f, 1));
    } else if (p.kind == kPropOrdnance && (p.flags & 0x06) == 0x06) {
        add_light(light(p.pos + Vec3{0, 0.15f, 0}, 7.5f, {1.0f, 0.48f, 0.14f}, 2.4f, 0.42f, light_phase_from_id(p.id, 2.1f), 0.12f,
                        0.7f));
    }
}

// The switch picks the base light by kind, the tier then boosts it, and a single add_light ends
// the method. Kinds that give no light return early, before the boost.
void LightManager::add_projectile_light(const ProjectileNet& pr) {
    const uint8_t e = pr.element, c = pr.tier;
    const Vec3 ec = element_light_colour(e);
    float radius = 0.0f, intensity = 0.0f, flicker = 0.08f, shadow = 0.0f;
    Vec3 colour = ec;
    // Sets all five values together, so no case can leave one of them at its starting zero by
    // oversight.
    const auto set = [&](float r, Vec3 col, float in, float fl, float sh) {
        radius = r, colour = col, intensity = in, flicker = fl, shadow = sh;
    };
    switch (pr.kind) {
        case 0: case 7: case 8:
            // Tier 0 shots of elements 0 and 1 get the small light with no shadow value; any
            // charge, or element 2 or 3, earns the large one.
            if (c > 0 || e == 2 || e == 3) set(11.5f, ec, 3.2f, 0.08f, 1.45f);
            else set(6.5f, ec, 1.1f, 0.08f, 0.0f);
            break;
        case 2: set(13.5f, {1.0f, 0.5f, 0.14f}, 4.2f, 0.14f, 1.6f); break;
        case 4: return;  // the grappling hook
        case 5: case 9: set(12.5f, ec, 3.8f, 0.08f, 1.55f); break;
        case 6: set(15.5f, {1.0f, 0.52f, 0.14f}, 5.2f, 0.16f, 1.75f); break;
        case 10: case 11: set(11.5f, {0.2f, 1.0f, 0.66f}, 3.4f, 0.08f, 1.35f); break;
        case 12: case 13: case 15: case 16: case 17: case 18:
            // These kinds shine only when charged, so the boost below always applies: tier 1 ends
            // at radius 8.7, intensity 2.0 and shadow 0.35.
            if (c == 0) return;
            set(7.5f, ec, 1.6f, 0.08f, 0.0f);
            break;
        case 14:
            // An uncharged shot of this kind still shines if flag bit 0x02 is set.
            if (c == 0 && (pr.flags & 0x02) == 0) return;
            set(14.5f, {1.0f, 0.54f, 0.16f}, 4.4f, 0.16f, 1.65f);
            break;
        case 19: case 20: set(7.5f, {1.0f, 0.56f, 0.2f}, 1.4f, 0.08f, 0.25f); break;
        case 21: set(16.5f, {1.0f, 0.5f, 0.12f}, 5.6f, 0.18f, 1.85f); break;
        // Kinds without a case of their own are lit too, so a new kind that should be dark needs
        // an explicit return.
        default:
            if (e == 2) set(14, {1.0f, 0.54f, 0.16f}, 4.4f, 0.15f, 1.65f);
            else set(11.5f, ec, 3.2f, 0.08f, 1.45f);
            break;
    }
    if (c > 0) {  // a charged shot burns hotter and wider
        // Moves each channel 48% of the way to (1, 0.92, 0.46): green 0.5 becomes 0.70 and blue
        // 0.14 becomes 0.29.
        colour = {colour.x + 0.48f * (1.0f - colour.x), colour.y + 0.48f * (0.92f - colour.y),
                  colour.z + 0.48f * (0.46f - colour.z)};
        // The radius stops growing at tier 3 (x 1.48), the intensity at tier 4, where 2.0 is cut
        // to 1.8.
        radius *= 1.0f + 0.16f * static_cast<float>(std::min<int>(c, 3));
        intensity *= std::min(1.0f + 0.25f * static_cast<float>(c), 1.8f);
        shadow += 0.35f;
    }
    add_light(light(pr.pos, radius, colour, intensity, 0.32f, light_phase_from_id(pr.id, 2.7f), flicker, shadow));
}

void LightManager::add_barrier_light(const TempBarrierNet& b) {
    const float ph = static_cast<float>(b.id);
    switch (b.kind) {
        case 0: add_light(light(b.pos, 6.5f, {0.96f, 0.66f, 0.2f}, 1.45f, 0.5f, ph * 3.3f, 0.04f, 0.0f)); break;
        case 1:
            // The radius grows with the barrier's width but has a floor: a half extent of 2 gives
            // 5 + 4.5 = 9.5, one of 4 gives 8.8 + 4.5 = 13.3.
            add_light(light(b.pos + Vec3{0, 0.65f, 0}, std::max(2.2f * b.half_extents.x, 5.0f) + 4.5f,
                            {0.18f, 0.98f, 0.64f}, 4.4f, 0.85f, ph * 2.1f, 0.06f, 1.35f));
            break;
        case 2: add_light(light(b.pos + Vec3{0, 0.45f, 0}, 8, {0.78f, 0.3f, 1.0f}, 2.4f, 0.55f, ph * 2.9f, 0.09f, 0.0f)); break;
        case 3:
            add_light(light(b.pos + Vec3{0, 0.3f, 0}, 5.5f, {0.62f, 0.95f, 0.78f}, 1.15f, 0.45f, ph * 1.9f, 0.03f, 0.0f));
            break;
        default: break;
    }
}

}  // namespace tw
