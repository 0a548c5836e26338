/*
 * Turns one tick of input into water velocity, stance bits and gait, then corrects the height once
 * the caller has moved the position. The velocity step either hands back to the land rule by
 * returning false, or picks sea-floor walking or swimming; the bounds step runs after the move and
 * may change that choice when the body meets the floor. Both steps share the stance and status
 * flags, so the bits left by one tick's bounds step last until the next velocity step rewrites
 * them. The pressure rules change no state: the velocity step reads only their crush level, to set
 * a stance bit, and applies no damage.
 */
#include "shared/character/swimming.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/locomotion.h"
#include "shared/character/pose_state_fields.h"

namespace tw {
namespace {

// The stance bits owned by the water rules. Whatever else stance_flags holds must survive a change
// of water stance, so clearing goes through this mask.
constexpr uint16_t kWaterStanceBitsSwimming =
    cf::kStanceSwimming | cf::kStanceSeaFloor | cf::kStanceClimbing | cf::kStanceMarrowCrush;
constexpr uint16_t kSpineBit = 1u << 1;       // BoneId::Spine, the ribcage

// A race above 1 reads row 0, which keeps an out-of-range byte from indexing past the rows meant
// for it.
bool race_swims(const CombatantState& s) {
    const uint8_t race = pose_fields::race(s);
    return kLineageTraitsTable[race > 1 ? 0 : race].swims != 0;
}

// Lighter than 12 kg is a bonus, heavier a penalty: 0 kg gives 1.12, 20 kg gives 0.92, and from 40
// kg on the factor stays at 0.72.
float walk_factor_swimming(float kg) { return std::clamp(1.12f - 0.01f * kg, 0.72f, 1.12f); }

// The land rule's driver slow-down, read by the water rule as it stands.
float driver_move_factor(const CombatantState& s) {
    const uint8_t phase = cf::phase_u8(s);
    // Each slow-down needs both the driver number and its condition; otherwise the result is
    // exactly 1.0, which the caller compares against. The charge test is strict, so a charge of 48
    // still moves at full speed.
    switch (movement_martial_driver(s)) {
        case 3: return (phase == combat_phase::kWindup || phase == combat_phase::kRelease ||
            phase == combat_phase::kChannellingAether) ? 0.56f : 1.0f;
        case 4: return cf::driver_charge(s) > 48 ? 0.68f : 1.0f;
        case 5: return (phase == combat_phase::kParryActive && s.rune_stroke_count != 0) ? 0.78f : 1.0f;
        case 6: return (cf::driver_flags(s) & cf::kDriverDrawnOrLoaded) != 0 ? 0.86f : 1.0f;
        case 7: return (cf::driver_flags(s) & cf::kDriverDrawnOrLoaded) != 0 ? 0.54f : 1.0f;
        case 8: return (cf::driver_flags(s) & (cf::kDriverSlingSpinA | cf::kDriverSlingSpinB)) != 0 ? 0.70f : 1.0f;
        case 9: return (cf::stance_flags(s) & cf::kStanceSpearBrace) != 0 ? 0.24f : 1.0f;
        default: return 1.0f;
    }
}

// Water resistance of a phase; phases not listed move freely.
float water_phase_factor(uint8_t phase) {
    switch (phase) {
        case combat_phase::kParryActive: case combat_phase::kShieldGuard: return 0.74f;
        case combat_phase::kKick: case combat_phase::kKickAlt: return 0.45f;
        case combat_phase::kFlinched: case combat_phase::kParryStunned: return 0.38f;
        // This multiplies with the driver factor: driver 3 in kChannellingAether moves at 0.56 x
        // 0.54, about 0.30 of its speed.
        case combat_phase::kChannellingAether: case combat_phase::kRibWiring: return 0.54f;
        default: return 1.0f;
    }
}

// These phases lose their input but not their physics: the body still sinks, floats and slows
// down.
bool water_locked_phase(uint8_t phase) {
    return phase == combat_phase::kRisingFromGrave || phase == combat_phase::kEnteringWormholeSack ||
           phase == combat_phase::kBurstingFromExitChest || phase == combat_phase::kDowned ||
           phase == combat_phase::kReassembling;
}

// Replaces the water bits rather than adding to them, so swimming and sea-floor walking can't both
// stay set and an old climbing or crush bit goes away by itself.
void set_water_bits(CombatantState& s, uint16_t bits) {
    uint16_t& st = cf::stance_flags(s);
    st = static_cast<uint16_t>((st & ~kWaterStanceBitsSwimming) | bits);
}

float hypot2(float a, float b) { return std::sqrt(a * a + b * b); }

}  // namespace

bool integrate_aquatic_velocity(CombatantState& s, const AquaticEnvSample& sample, float strafe, float forward,
                                uint16_t buttons, bool climb_aid, float dt, const ReraTuning& tuning,
                                const CombatantBag* bag, uint8_t /*ring_law*/) {
    // 1. Out of the water, or only wading.
    if (sample.medium != 1 || sample.mode <= 1) {
        // The bits must go before returning, or the land rule would inherit a swimming stance.
        set_water_bits(s, 0);
        return false;
    }
    // 2. Deep water soaks the kit and puts out a doused flag's cause.
    if (sample.immersion >= 0.85f) {
        cf::douse_level(s) = 0;
        cf::driver_flags(s) &= static_cast<uint8_t>(~cf::kDriverDoused);
    }
    // 3. Weight and metal.
    const float wf = walk_factor_swimming(compute_carried_weight_kg(s, bag));
    // Metal enters only the vertical terms below: it speeds up sinking and weakens the idle rise
    // of a race that swims.
    float metal = 0.0f;
    float cloth = 0.0f;
    count_armor_materials_weighted(s, metal, cloth);

    // 4. Inputs.
    const uint8_t phase = cf::phase_u8(s);
    const bool locked = water_locked_phase(phase);
    const float sx = locked ? 0.0f : std::clamp(strafe, -1.0f, 1.0f);
    const float fz = locked ? 0.0f : std::clamp(forward, -1.0f, 1.0f);
    const bool crouch = !locked && (buttons & kBtnCrouch) != 0;
    // Stamina is only tested here, not spent; exactly 5 is too little.
    const bool sprint_ready = !locked && (buttons & kBtnSprint) != 0 && s.stamina > 5.0f;
    const bool jump = !locked && (buttons & kBtnJump) != 0;

    // 5. Driver and phase factors.
    const float driver_factor = driver_move_factor(s);
    // Any driver slow-down also cancels the sprint bonus in both branches. A phase slow-down does
    // not.
    const bool driver_slowed = driver_factor != 1.0f;
    const float phase_factor = water_phase_factor(phase);

    // 6. Pressure.
    const MarrowPressure pressure = evaluate_hydrostatic_marrow_pressure(tuning.arena, s, bag);
    // Without a shield the bit appears at about 28.3 m (0.28 / 14 = 0.02), with one at about 28.7
    // m.
    const bool crushing = pressure.crush_level > 0.02f;
    const uint16_t crush_bit = crushing ? cf::kStanceMarrowCrush : 0;

    // 7. Intent to rise.
    const bool rise = jump || (fz > 0.5f && sprint_ready && s.pitch > 0.5585053f);

    // swing_speed serves as the base movement speed of both branches.
    const float move_speed = effective_weapon_stats(s).swing_speed;
    float cy, sy;
    sincos_f(s.yaw, sy, cy);
    uint8_t& status = cf::status_flags(s);
    float rate;

    // The upward speed test keeps a body that has just kicked off in the swimming branch on later
    // ticks, even after the input is released, until its rise has slowed to 0.4 m/s.
    if (!race_swims(s) && sample.mode == 4 && !rise && s.vel.y <= 0.4f) {
        // 8. Walking the sea floor.
        status |= cf::kStatusGrounded;
        if (crouch) status |= cf::kStatusCrouched;
        else status &= static_cast<uint8_t>(~cf::kStatusCrouched);
        set_water_bits(s, static_cast<uint16_t>(cf::kStanceSeaFloor | crush_bit));

        Vec3 wish{sx * cy - fz * sy, 0.0f, -fz * cy - sx * sy};
        // Shortens only wishes longer than 1, so diagonals aren't faster while a half-pushed stick
        // stays slow: full forward and strafe become 0.707 each.
        const float r = length(wish);
        if (r > 1.0f) wish = wish / r;

        float speed = move_speed * wf * driver_factor * phase_factor * 0.64f;
        if (crouch) speed = speed * 0.68f;
        else if (sprint_ready && fz > 0.35f && !driver_slowed) speed = speed * 1.24f;

        float dx = wish.x * speed - s.vel.x;
        float dz = wish.z * speed - s.vel.z;
        const float len = hypot2(dx, dz);
        // The planar velocity moves toward the wish by at most 16.5 m/s per second, so starting,
        // stopping and turning all take time. The length test also avoids dividing by zero.
        const float cap = 16.5f * dt;
        if (len > cap && len > 1e-5f) {
            dx = dx / len * cap;
            dz = dz / len * cap;
        }
        s.vel.x += dx;
        s.vel.z += dz;
        // Drops any leftover rise, then accelerates downward to at most 3.2 m/s. With metal at 2
        // the pull is 4.9 m/s per second.
        s.vel.y = std::max(std::min(s.vel.y, 0.0f) - (4.2f + 0.35f * metal) * dt, -3.2f);

        const float h = hypot2(s.vel.x, s.vel.z);
        // The second term keeps the gait moving at rest and fades out by 0.6 m/s: standing gives
        // 0.65, 0.3 m/s gives 0.474 + 0.325 = 0.799.
        rate = 1.58f * h + 0.65f * (1.0f - std::min(h / 0.6f, 1.0f));
    } else {
        // 9. Swimming.
        status &= static_cast<uint8_t>(~(cf::kStatusGrounded | cf::kStatusCrouched));
        set_water_bits(s, static_cast<uint16_t>(cf::kStanceSwimming | ((jump && climb_aid) ? cf::kStanceClimbing : 0) |
                                                crush_bit));

        const float m = hypot2(fz, sx);
        const bool diving = s.pitch < -0.38397244f && fz > 0.15f;
        // Moving widens the surface band from 1.15 to 1.75, and a still body falling at 2.8 m/s or
        // faster isn't caught by it.
        const bool surface = !crouch && !diving && (s.vel.y > -2.8f || m > 0.08f) &&
                             sample.immersion < (m > 0.08f ? 1.75f : 1.15f);

        // At the surface the view pitch is ignored, so looking slightly down doesn't pull the
        // swimmer under; a dive needs more than 22 degrees down with forward input.
        const Vec3 swim_fwd = surface ? Vec3{-sy, 0.0f, -cy}
                                      : Vec3{-sy * cos_f(s.pitch), sin_f(s.pitch), -cy * cos_f(s.pitch)};
        Vec3 wish = swim_fwd * fz + Vec3{cy, 0.0f, -sy} * sx;
        if (crouch) wish.y = wish.y - 0.95f;
        if (jump) wish.y = wish.y + (climb_aid ? 1.35f : 1.05f);
        const float I = length(wish);
        if (I > 1.0f) wish = wish / I;

        const float sheathed = cf::weapons_sheathed(s) != 0 ? 1.12f : 1.0f;
        // The minimum speeds apply before weight, driver and phase, so the final speed can still
        // fall below them.
        float speed = sheathed * (surface ? std::max(move_speed * 0.94f, 4.85f) : std::max(move_speed * 0.84f, 3.9f));
        speed = speed * wf * driver_factor * phase_factor;
        if (sprint_ready && I > 0.25f && !driver_slowed) speed = speed * 1.28f;

        // Sinking is damped hard, and harder at the surface.
        if (s.vel.y < -4.5f) s.vel.y = s.vel.y * exp_f(-6.5f * dt);
        // A fast fall at the surface can take both dampings in one tick.
        if (surface && s.vel.y < -1.2f) s.vel.y = s.vel.y * exp_f(-9.0f * dt);

        Vec3 target = wish * speed;
        const bool active = jump || I >= 0.08f || crouch;
        if (sample.mode == 4 && rise) {
            const float kick = (jump && climb_aid) ? 4.95f : 4.25f;  // a kick off the floor
            // Written straight into the velocity because the acceleration cap below would spread
            // the kick over many ticks; the target is raised too, so the same step doesn't pull it
            // back.
            s.vel.y = std::max(s.vel.y, kick);
            target.y = std::max(target.y, kick);
        } else if (jump && climb_aid) {
            target.y = std::max(target.y, 4.95f);
        } else if (jump && sample.immersion < 1.35f) {
            target.y = std::max(target.y, 4.55f);
        } else if (surface && !jump) {
            // Floats the body 0.68 m (still) or 0.88 m (moving) under the surface.
            target.y = std::clamp((sample.immersion - (m > 0.12f ? 0.88f : 0.68f)) * 5.2f, -1.5f, 3.4f);
        } else if (active) {
            if (!race_swims(s) && !crouch && !jump && std::fabs(wish.y) < 0.18f)
                target.y = target.y - (0.28f + 0.04f * metal);
        } else if (race_swims(s)) {
            // Without input a race that swims drifts up, at no less than 0.15 m/s however much
            // metal it wears; the other case sinks.
            target.y = std::max(0.88f - 0.1f * metal, 0.15f);
        } else {
            target.y = -(1.38f + 0.16f * metal);
        }

        // Input allows quick changes of velocity; without it the body coasts and settles slowly.
        const float limit = (I > 0.08f || jump || crouch) ? 14.5f : 5.2f;
        Vec3 d = target - s.vel;
        const float len = length(d);
        const float cap = limit * dt;
        if (len > cap && len > 1e-5f) d = d / len * cap;
        s.vel = s.vel + d;

        rate = (jump || I > 0.1f || crouch) ? 0.72f * length(s.vel) + 1.15f : 1.05f;
    }

    // 10. Gait counts up under water and wraps by 1000.
    float& gait = cf::gait_phase(s);
    gait += rate * dt;
    if (gait > 1000.0f) gait -= 1000.0f;
    return true;
}

void resolve_aquatic_vertical_bounds(CombatantState& s, const AquaticEnvSample& sample, uint16_t buttons) {
    // On a ship, rope or ridden object the height is left alone here.
    if (cf::ship_id(s) != 0 || cf::swing_rope(s) != 0 || cf::riding_object_id(s) != 0 || sample.medium != 1) return;
    const float column = sample.surface_y - sample.floor_y;
    const bool jump = (buttons & kBtnJump) != 0;
    uint8_t& status = cf::status_flags(s);
    uint16_t& stance = cf::stance_flags(s);
    float& y = s.pos.y;
    float& vy = s.vel.y;

    // 1. A swimmer rising gently into the surface band rests in it.
    if ((stance & cf::kStanceSwimming) != 0 && column >= 0.92f && !jump && vy > 0.0f && vy <= 3.8f &&
        y > sample.surface_y - 0.62f && y < sample.surface_y + 0.3f) {
        // The speed limit of 3.8 in the test lets the stronger upward surges pass through the
        // surface instead of being stopped. A column of 0.92 m leaves the resting body 0.3 m above
        // the floor.
        y = sample.surface_y - 0.62f;
        vy = 0.0f;
    }
    // 2-4. Floor.
    if (y <= sample.floor_y) {
        y = sample.floor_y;
        // A body rising faster than this is leaving the floor, so it keeps its speed and its
        // stance.
        if (vy <= 0.35f) {
            vy = std::max(vy, 0.0f);
            // Three outcomes by water depth: from 1.75 m a race that doesn't swim stands on the
            // sea floor, below 0.92 m anyone is grounded with the water bits cleared, and
            // otherwise the body touches bottom but stays ungrounded.
            if (column >= 1.75f && !race_swims(s)) {
                status |= cf::kStatusGrounded;
                stance = static_cast<uint16_t>((stance & ~(cf::kStanceSwimming | cf::kStanceClimbing)) |
                                               cf::kStanceSeaFloor);
            } else if (column < 0.92f) {
                status |= cf::kStatusGrounded;
                stance = static_cast<uint16_t>(stance & ~kWaterStanceBitsSwimming);
            } else {
                status &= static_cast<uint8_t>(~cf::kStatusGrounded);
            }
        }
    } else if (y <= sample.floor_y + 0.22f && (status & cf::kStatusGrounded) != 0 && !jump && vy <= 0.0f &&
               (column >= 1.75f || column < 0.92f)) {
        // Holds a walker to a floor that falls away by up to 0.22 m, so small dips don't break the
        // grounded state.
        y = sample.floor_y;
        vy = 0.0f;
    } else if (y > sample.floor_y + 0.06f) {
        // Up to 0.06 m above the floor the flag stays as it was, which avoids flicker.
        status &= static_cast<uint8_t>(~cf::kStatusGrounded);
    }
    // 5. An overhead rock.
    if (sample.ceiling_y < 500.0f && y + 1.72f > sample.ceiling_y) {
        // The floor wins when the gap is too low: floor 0 and ceiling 3 give at most 1.28, but a
        // ceiling of 1.5 gives 0, not -0.22.
        y = std::max(sample.floor_y, sample.ceiling_y - 1.72f);
        vy = std::min(vy, 0.0f);
    }
}

// Finds the depth from the water column at the combatant's position. It passes no vault, so a ward
// kept there counts only for callers of the other overload.
MarrowPressure evaluate_hydrostatic_marrow_pressure(ArenaId arena, const CombatantState& s, const CombatantBag* bag) {
    const uint8_t phase = cf::phase_u8(s);
    if (cf::ship_id(s) != 0 || phase == combat_phase::kShattered || phase == combat_phase::kDowned ||
        phase == combat_phase::kReassembling)
        return MarrowPressure{};
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord;
    const IslandWaterColumn col = sample_island_water_column(arena, biome, 0, s.pos, 0);
    if (!col.in_water) return MarrowPressure{};
    return evaluate_hydrostatic_marrow_pressure(s, col.surface_y - s.pos.y, bag, nullptr);
}

MarrowPressure evaluate_hydrostatic_marrow_pressure(const CombatantState& s, float depth, const CombatantBag* bag,
                                                    const VaultPressureItems* vault) {
    MarrowPressure out;
    const uint8_t phase = cf::phase_u8(s);
    if (cf::ship_id(s) != 0 || phase == combat_phase::kShattered || phase == combat_phase::kDowned ||
        phase == combat_phase::kReassembling)
        return out;
    // A non-finite depth reads as the surface: no pressure from a bad sample.
    out.depth = std::isfinite(depth) ? std::max(depth, 0.0f) : 0.0f;
    out.depth_copy = out.depth;
    const bool shielded = has_abyssal_pressure_shield(s, bag, vault);
    out.shielded = shielded ? 1 : 0;
    // This limit varies with the shield, but below_crush_depth and crush_warning go by 28 m for
    // everyone.
    out.crush_depth = shielded ? kWardedCrushDepthM : kCrushDepthM;
    if (out.depth <= kCrushDepthM) {
        out.warded = out.shielded;
        return out;
    }
    out.below_crush_depth = 1;
    out.crush_warning = 1;
    if (shielded && out.depth <= kWardedCrushDepthM) {
        out.warded = 1;
        // Shielded bones feel a little pressure without damage: 30 m gives 2 / 36, about 0.06, and
        // the level stops at 0.18 from about 34.5 m.
        out.crush_level = std::clamp((out.depth - 28.0f) / 36.0f, 0.0f, 0.18f);
        out.crush_damage_rate = 0.0f;
    } else if (shielded) {
        // Past the ward's reach the level starts at 0.22, costing about 1 health per second, and
        // reaches 1.0 at 65.8 m for 4.5.
        out.crush_level = std::clamp((out.depth - 58.0f) / 10.0f + 0.22f, 0.22f, 1.0f);
        out.crush_damage_rate = 4.5f * out.crush_level;
    } else {
        out.crush_level = std::clamp((out.depth - 28.0f) / 14.0f, 0.0f, 1.0f);
        // Damage starts at 8.5 just past 28 m and grows with the square of the level: 35 m gives
        // level 0.5 and 14.5 per second, 42 m and deeper gives 32.5.
        out.crush_damage_rate = 8.5f + 24.0f * (out.crush_level * out.crush_level);
    }
    // The early returns leave both levels at 0, so the pair agrees on every path.
    out.crush_level_copy = out.crush_level;
    return out;
}

bool has_abyssal_pressure_shield(const CombatantState& s, const CombatantBag* bag, const VaultPressureItems* vault) {
    // 1. A soul lantern held in a whole shield arm.
    if (effective_offhand(s) == 4 && (cf::severed_mask(s) & kShieldArmBones) == 0 &&
        (cf::status_flags(s) & cf::kStatusEmptyHanded) == 0)
        return true;
    // 2. Plate on the ribcage.
    uint8_t rib;
    // A custom loadout's ribcage slot is taken as it stands, even when 0. Otherwise the piece must
    // be worn, and a kind of 0 means the loadout preset's default armour.
    if (cf::custom_loadout(s) != 0) {
        rib = cf::armor_kinds(s)[1];
    } else if ((cf::worn_armor_mask(s) & kSpineBit) != 0) {
        rib = cf::armor_kinds(s)[1] != 0 ? cf::armor_kinds(s)[1] : loadout_preset(s.loadout).default_armor;
    } else {
        rib = 0;
    }
    if (rib == 2 || rib == 4) return true;
    // 3. The ward charm in the bag or the vault.
    const auto holds_ward = [](const InventoryItem& it) {
        // A matching id in a slot of category 0 doesn't count.
        return it.category != 0 && it.itemDefId == kAbyssalWardDefId;
    };
    if (bag != nullptr && std::any_of(bag->begin(), bag->end(), holds_ward)) return true;
    if (vault != nullptr && std::any_of(vault->begin(), vault->end(), holds_ward)) return true;
    return false;
}

}  // namespace tw
