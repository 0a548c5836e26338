/*
 * Turns a combatant's input into this tick's velocity, together with the timers, stamina and gait
 * phase that go with it; position is not touched here. The main function gathers weight, style and
 * phase into one walking speed, then settles whether the warrior is sliding or rolling before
 * choosing how horizontal velocity changes. Jumping and gravity follow, and the gait is paced from
 * the resulting speed. Slide, roll, tuck and coil are bytes in the combatant's state, counted down
 * from 255, and landings set or read some of them. Surface friction and rising from the grave are
 * steps of their own.
 */
#include "shared/character/locomotion.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

// Indexed by main_weapon for custom classes; the shorter table below is indexed by loadout.
// Callers check the index against the table size first.
constexpr uint8_t kDriverByWeapon[24] = {0, 11, 0, 13, 0, 5, 3, 2, 4, 5, 1, 1, 1, 6, 7, 8, 9, 9, 10, 10, 12, 14, 15, 16};
constexpr uint8_t kDriverByClass[5] = {0, 11, 0, 3, 5};

// Unladen 1.12, at 20 kg 0.92, and no slower than 0.72 from 40 kg up.
float walk_factor(float kg) { return std::clamp(1.12f - 0.01f * kg, 0.72f, 1.12f); }

}  // namespace

// A full byte lasts about t_s seconds: with dt 0.02 and t_s 0.5 each call takes off 10. The step
// is at least 1, or rounding would freeze the timer on short ticks; zero stays zero.
uint8_t decay_countdown(uint8_t value, float dt, float t_s) {
    const float step = std::max(std::round(dt / t_s * 255.0f), 1.0f);
    const float left = static_cast<float>(value) - step;
    return left > 0.0f ? static_cast<uint8_t>(left) : 0;
}

// An explicit driver below 17 wins, then the weapon of a custom class, then the loadout, with 11
// for an unknown loadout.
uint8_t movement_martial_driver(const CombatantState& s) {
    if (s.martial_driver < 17) return s.martial_driver;
    if (s.custom_class != 0) return s.main_weapon < 24 ? kDriverByWeapon[s.main_weapon] : 0;
    return s.loadout < 5 ? kDriverByClass[s.loadout] : 11;
}

bool in_dueling_ring(const CombatantState& s, const ReraTuning& t, const LocomotionWorld& world) {
    return t.arena == ArenaId::GraveyardHub && s.parent_ship_id == 0 && world.is_in_midhill_dueling_ring(s.pos);
}

namespace {

// Step 5: how much the fighting style slows its bearer while it works: a cast, a drawn
// gauge, a rune, a drawn bow, a spun sling, a braced spear; 1 when it does not.
float driver_speed_factor(const CombatantState& s, uint8_t driver, uint8_t phase, bool braced) {
    const uint8_t kSpinning = cf::kDriverSlingSpinA | cf::kDriverSlingSpinB;
    // Exactly 1 means not slowed; the caller compares against it and forbids sprinting on any
    // other value.
    float driver_factor = 1.0f;
    switch (driver) {
        case 3:
            if (phase == combat_phase::kWindup || phase == combat_phase::kRelease ||
                phase == combat_phase::kChannellingAether)
                driver_factor = 0.56f;
            break;
        case 4: if (s.draw_level > 48) driver_factor = 0.68f; break;
        case 5: if (phase == combat_phase::kParryActive && s.rune_stroke_count != 0) driver_factor = 0.78f; break;
        case 6: if ((s.ranged_state_flags & cf::kDriverDrawnOrLoaded) != 0) driver_factor = 0.86f; break;
        case 7: if ((s.ranged_state_flags & cf::kDriverDrawnOrLoaded) != 0) driver_factor = 0.54f; break;
        case 8: if ((s.ranged_state_flags & kSpinning) != 0) driver_factor = 0.70f; break;
        case 9: if (braced) driver_factor = 0.24f; break;
        default: break;
    }
    return driver_factor;
}

// Step 12, by phase: kicks, guards, staggers, casts and re-equipping slow the walk.
void apply_phase_speed(float& speed, uint8_t phase, float phase_duration) {
    switch (phase) {
        case combat_phase::kKick: case combat_phase::kKickAlt: speed = speed * 0.3f; break;
        case combat_phase::kParryActive: case combat_phase::kShieldGuard: speed = speed * 0.72f; break;
        case combat_phase::kFlinched: case combat_phase::kParryStunned: speed = speed * 0.35f; break;
        case combat_phase::kChannellingAether: speed = speed * 0.52f; break;
        case combat_phase::kRibWiring: speed = speed * 0.45f; break;
        // A quick change of gear, under 1.2 s, costs less speed than a long one.
        case combat_phase::kReequipping: speed = speed * (phase_duration < 1.2f ? 0.88f : 0.58f); break;
        default: break;
    }
}

// Step 15: gravity in the air; on the ground the jump coils while held and springs on
// release, higher the longer it was held.
void integrate_vertical_velocity(CombatantState& s, uint16_t buttons, float dt, const ReraTuning& t, bool grounded,
                                 bool held_still, bool ring_play, float jf, float r, const Vec3& wish) {
    uint8_t& slide = cf::slide_level(s);
    uint8_t& coil = cf::jump_coil(s);
    const uint8_t phase = cf::phase_u8(s);
    const float cost = t.jump_stamina_cost;
    if (!grounded) {
        coil = 0;
        s.vel.y -= 18.5f * dt;
    } else if (held_still || phase == combat_phase::kFlinched || phase == combat_phase::kParryStunned) {
        // Dropping the coil means that letting go of jump after a stagger does not launch a leap.
        coil = 0;
        s.vel.y = std::max(s.vel.y, 0.0f);
    } else if ((buttons & kBtnJump) != 0) {
        // Stamina is needed to begin coiling, not to go on; it is checked again on release.
        if (s.stamina >= cost || coil > 0) {
            const float held = std::min(static_cast<float>(coil) / 255.0f * 0.4f + dt, 0.4f);
            // A floor of 1 marks the coil as started, since the release branch looks for a value
            // above zero.
            coil = static_cast<uint8_t>(std::max(1.0f, std::round(held / 0.4f * 255.0f)));
        }
        s.vel.y = std::max(s.vel.y, 0.0f);
    } else if (coil > 0) {
        // Taps, and every jump under ring law, get no bonus from holding.
        const float P = (coil < 13 ||
                        ring_play) ? 0.0f : std::clamp((static_cast<float>(coil) - 12.0f) / 243.0f, 0.0f, 1.0f);
        coil = 0;
        slide = 0;
        // Too little stamina at release loses both the coil and the jump.
        if (s.stamina < cost) {
            s.vel.y = std::max(s.vel.y, 0.0f);
        } else {
            // 4.96 is 6.2 times 0.8, so the jump weakens evenly up to 40 kg and then stays level
            // under heavier loads.
            const float base = jf < 0.8f ? 4.96f : 6.2f * std::min(jf, 1.06f);
            s.vel.y = base * (1.0f + 0.45f * P);
            if (r > 0.1f && P > 0.0f) {
                s.vel.x += wish.x * (2.25f * P);
                s.vel.z += wish.z * (2.25f * P);
            }
            // Cleared here so that the next tick applies gravity; the launch tick itself does not.
            s.flags &= static_cast<uint8_t>(~cf::kStatusGrounded);
            // A full coil costs 1.3 times the amount checked above, so the subtraction can pass
            // zero and is floored.
            s.stamina = std::max(s.stamina - (1.0f + 0.3f * P) * cost, 0.0f);
        }
    } else {
        s.vel.y = std::max(s.vel.y, 0.0f);
    }
}

// Step 14, sliding: the slide steers a little toward the wish, speeds up downhill and
// slows with the ground's friction; its level follows the speed.
void slide_velocity(CombatantState& s, float H, const Vec3& facing, const Vec3& wish, float r, float dt,
                    const ReraTuning& t, const LocomotionWorld& world) {
    uint8_t& slide = cf::slide_level(s);
    Vec3 d = H > 1e-4f ? Vec3{s.vel.x / H, 0.0f, s.vel.z / H} : facing;
    // The wish bends the direction a little each tick; below 0.45 m/s the slide can no longer be
    // steered.
    if (r > 0.1f && H > 0.45f) d = normalize_or_zero(d + wish * (1.8f * dt));
    float a = 0.0f;
    if (s.parent_ship_id == 0 && world.is_continuous_heightmap_terrain(t.arena, t.biome, s.pos.x, s.pos.y, s.pos.z)) {
        const float f0 = world.support_floor_y(t.arena, t.biome, s.pos.x, s.pos.y, s.pos.z);
        const float f1 =
            world.support_floor_y(t.arena, t.biome, s.pos.x + 0.6f * d.x, s.pos.y, s.pos.z + 0.6f * d.z);
        const float g = (f1 - f0) / 0.6f;
        // g is rise over run along the slide, negative downhill. A slope of -0.5 pulls at about
        // 5.15 m/s², and 8.2404 is the value at -0.8, so steeper descents gain nothing more.
        a = g < -0.8f ? 8.2404f : -9.81f * 1.05f * std::min(g, 0.8f);
    }
    const float fr = compute_terrain_slide_friction_mps2(t.arena, t.biome, s.pos, s.parent_ship_id,
                                                         cf::slick_kind(s), world);
    float v = std::clamp(H + (a - fr) * dt, 0.0f, 10.8f);
    // Once friction at least matches the slope, a crawl becomes a full stop; on a steeper slope a
    // standing slide can pick up again.
    if (a <= fr && v <= 0.08f) v = 0.0f;
    s.vel.x = v * d.x;
    s.vel.z = v * d.z;
    // From 1 to 255, full at 2.8 m/s. It does not drop to 0 even at a standstill, because 0 means
    // no slide; ending one is left to step 11 or a jump.
    slide = static_cast<uint8_t>(1.0f + std::round(254.0f * std::clamp(v / 2.8f, 0.0f, 1.0f)));
}

}  // namespace

void integrate_character_velocity(CombatantState& s, float strafe, float forward, uint16_t buttons, float dt,
                                  const ReraTuning& t, const CombatantBag* bag, uint8_t ring_law,
                                  const LocomotionWorld& world) {
    // 1. Weight.
    const float W = compute_carried_weight_kg(s, bag);
    const float wf = walk_factor(W);
    const float jf = 1.06f - 0.0065f * W;

    // 2. Wish direction.
    const uint8_t phase = cf::phase_u8(s);
    // In these phases stick and crouch are ignored, but gravity, friction and countdowns still
    // run.
    const bool locked = phase == combat_phase::kRisingFromGrave || phase == combat_phase::kBurstingFromExitChest ||
                        phase == combat_phase::kSackShift;
    const float sx = locked ? 0.0f : strafe;
    const float fz = locked ? 0.0f : forward;
    float cy, sy;
    sincos_f(s.yaw, sy, cy);
    Vec3 wish{sx * cy - fz * sy, 0.0f, -fz * cy - sx * sy};
    // r keeps the raw stick length for later thresholds. A diagonal push is cut to length 1, while
    // a gentle one stays gentle.
    const float r = length(wish);
    if (r > 1.0f) wish = wish / r;

    const bool grounded = (s.flags & cf::kStatusGrounded) != 0;
    const bool crawling = (s.flags & cf::kStatusCrawling) != 0;
    const bool braced = (s.martial_flags & cf::kStanceSpearBrace) != 0;
    const bool sprint_held = (buttons & kBtnSprint) != 0;
    const bool guard = (buttons & kBtnGuard) != 0;
    const bool in_ring = in_dueling_ring(s, t, world);
    const bool ring_play = ring_law != 0 && in_ring;

    // 3. Base speed.
    float speed = wf * effective_weapon_stats(s).swing_speed;
    if (s.body_kind == 1) speed = speed * 0.84f;
    else if (s.body_kind == 2) speed = speed * 1.22f;
    else if (s.body_kind == 4) speed = speed * 0.94f;

    // 4. Crouch.
    const bool crouch = (buttons & kBtnCrouch) != 0 && !locked;

    // 5. Driver factor.
    const uint8_t driver = ring_play ? 1 : movement_martial_driver(s);
    const float driver_factor = driver_speed_factor(s, driver, phase, braced);
    const bool driver_slowed = driver_factor != 1.0f;
    if (driver_slowed) speed = speed * driver_factor;

    // 6. Sheathed boost.
    const bool sheathed_boost = cf::weapons_sheathed(s) != 0 && !crawling && !ring_play;
    if (sheathed_boost) speed = speed * 1.18f;

    // 7-9. Countdowns.
    uint8_t& roll = cf::roll_timer(s);
    uint8_t& tuck = cf::tuck_window(s);
    uint8_t& slide = cf::slide_level(s);
    uint8_t& cooldown = cf::slide_cooldown(s);
    uint8_t& coil = cf::jump_coil(s);
    if (roll != 0) roll = decay_countdown(roll, dt, 0.5f);
    if (grounded) {
        // The tuck is wiped on any grounded tick, so a landing has to read it before this runs
        // with the grounded flag set.
        tuck = 0;
    } else if (sprint_held && crouch && !guard && !crawling) {
        // Sprint with crouch in the air refreshes the window and crouch alone cancels it. Letting
        // go of both leaves it running for about 0.32 s, which allows the press to come slightly
        // early.
        tuck = 255;
    } else if (crouch && !guard && !sprint_held) {
        tuck = 0;
    } else {
        tuck = decay_countdown(tuck, dt, 0.32f);
    }
    // The cooldown stands still during a slide or roll and starts to run once both are over.
    if (slide == 0 && roll == 0) cooldown = decay_countdown(cooldown, dt, 0.65f);

    // 10. Slide start: only on the tick crouch is first pressed.
    const float H0 = std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z);
    // The crouched bit is still last tick's, as step 13 has not run yet, which is how holding
    // crouch is told from pressing it.
    if (slide == 0 && !guard && crouch && grounded && (s.flags & cf::kStatusCrouched) == 0 && H0 >= 3.85f &&
        roll == 0 && !crawling && cooldown == 0 && !ring_play && !braced && s.stamina >= 8.0f) {
        slide = 255;
        cooldown = 255;
        s.stamina = std::max(s.stamina - 8.0f, 0.0f);
        // A slide starts with a push: 7 m/s becomes 8.05, and 5 m/s is raised to 6.35.
        const float v = std::clamp(1.15f * H0, 6.35f, 8.4f);
        s.vel.x = s.vel.x / H0 * v;
        s.vel.z = s.vel.z / H0 * v;
    }
    // 11. Slide end.
    if (!crouch || phase == combat_phase::kFlinched || phase == combat_phase::kParryStunned || !grounded ||
        roll != 0 || crawling || braced)
        slide = 0;
    // Taken after both start and end rules, so speed, crouched bit and velocity agree on one
    // answer for this tick.
    const bool sliding = slide != 0;

    // 12. Speed modifiers.
    if (crawling) {
        speed = speed * 0.42f;
        if (coil > 16 && !sliding) speed = speed * 0.88f;
    } else {
        if (crouch && !sliding) {
            speed = speed * 0.58f;
            if (coil > 16) speed = speed * 0.88f;
        } else if (!sliding) {
            // With weapons sheathed, sprinting works sideways too; otherwise it needs a clear
            // forward push.
            const bool dir_ok = sheathed_boost ? (r > 0.35f && fz > -0.25f) : fz > 0.4f;
            if (sprint_held && dir_ok && !driver_slowed && s.stamina > 5.0f) {
                speed = speed * 1.26f;
                if (ring_law == 0 && !in_ring && s.parent_ship_id == 0) {
                    const float road = world.overland_road_sprint_weight(t.arena, t.biome, s.pos);
                    if (road > 0.0f) speed = speed * (1.0f + 0.18f * road);
                }
            }
            if (coil > 16) speed = speed * 0.88f;
        }
        const bool pair_a = (s.missing_bones & 0x300) != 0;
        const bool pair_b = (s.missing_bones & 0xC00) != 0;
        // Applies when just one of the two pairs has a bone missing; losses in both pairs, or in
        // neither, leave the speed alone here.
        if (pair_a != pair_b) speed = speed * 0.52f;
    }
    apply_phase_speed(speed, phase, s.phase_duration);

    // 13. Crouched bit.
    if (!crawling && (crouch || sliding)) s.flags |= cf::kStatusCrouched;
    else s.flags &= static_cast<uint8_t>(~cf::kStatusCrouched);

    // 14. Horizontal velocity.
    const float H = std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z);
    const Vec3 facing{-sy, 0.0f, -cy};
    if (sliding) {
        slide_velocity(s, H, facing, wish, r, dt, t, world);
    } else if (roll != 0 && grounded) {
        // A roll loses speed exponentially but is held at 4.6 m/s or more until its timer ends.
        const float v = std::max(H * exp_f(-1.1f * dt), 4.6f);
        const Vec3 d = H > 0.25f ? normalize_or_zero(Vec3{s.vel.x, 0.0f, s.vel.z}) : facing;
        s.vel.x = v * d.x;
        s.vel.z = v * d.z;
    } else {
        const float tx = wish.x * speed;
        const float tz = wish.z * speed;
        // The most the velocity may change per second. Slick ground gives 4.2 against the usual
        // 28, so starts, stops and turns all drag out; in the air, steering raises 8 to 18.
        const float limit = grounded ? (cf::slick_kind(s) != 0 ? 4.2f : 28.0f)
                                     : (((buttons & kBtnAirSteer) != 0 && r > 0.05f) ? 18.0f : 8.0f);
        float dx = tx - s.vel.x;
        float dz = tz - s.vel.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        const float cap = limit * dt;
        if (len > cap && len > 1e-5f) {
            dx = dx / len * cap;
            dz = dz / len * cap;
        }
        s.vel.x += dx;
        s.vel.z += dz;
    }

    // 15. Vertical velocity.
    integrate_vertical_velocity(s, buttons, dt, t, grounded, locked || crawling || braced, ring_play, jf, r, wish);

    // 16. Gait phase.
    const float sp = std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z);
    // The bag is left out, so a heavy pack slows the warrior without changing the pace the gait
    // counts as normal.
    const float wf0 = walk_factor(compute_carried_weight_kg(s, nullptr));
    const float m = (cf::weapons_sheathed(s) != 0 && !crawling) ? 1.18f : 1.0f;
    const float N = std::max(m * effective_weapon_stats(s).swing_speed * wf0, 3.0f);
    // Eases from 0 to 1 between 1.04 and 1.22 times the normal pace, lengthening the rate per
    // metre from 1.45 to 1.62 without a jump.
    const float Q = std::clamp((sp / N - 1.04f) / 0.18f, 0.0f, 1.0f);
    const float rate = 0.85f * (1.0f - std::min(sp / 0.8f, 1.0f)) + sp * (1.45f + 0.17f * (Q * Q * (3.0f - 2.0f * Q)));
    cf::gait_phase(s) = wrap_angle(cf::gait_phase(s) + rate * dt);
}

// The first match wins: slick surfaces outrank a ship's deck, and the deck outranks the arena's
// terrain.
float compute_terrain_slide_friction_mps2(ArenaId arena, IslandBiome biome, const Vec3& p, uint64_t ship_id,
                                          uint8_t slick_kind, const LocomotionWorld& world) {
    if (slick_kind == 1) return 1.15f;
    if (slick_kind == 2) return 1.55f;
    if (ship_id != 0) return 4.85f;
    if (arena == ArenaId::ForestVoid || arena == ArenaId::PersonalIsland) return 5.65f;
    if (arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean) {
        if (p.y < -0.1f) return 3.45f;
        // These two rectangles are tested before road weight and height, so neither changes their
        // friction.
        if (p.x >= 1.48f && p.x <= 6.8f && p.z >= 65.0f && p.z <= 85.0f) return 4.85f;
        if (p.x >= -77.0f && p.x <= -67.0f && p.z >= 29.8f && p.z <= 34.2f) return 4.85f;
        if (world.starter_island_road_or_plaza_weight(p.x, p.z) > 0.45f) return 4.55f;
        if (p.y <= 1.85f) return 7.2f;
        return 5.65f;
    }
    if (arena == ArenaId::BiomeIsland) {
        if (p.y < -0.1f) return 3.45f;
        if (p.y <= 1.85f) return 7.2f;
        if (biome == IslandBiome::Fire) return 6.2f;
        return 5.65f;
    }
    return 4.55f;
}

// Returns whether the warrior was rising when the tick began, so the tick that ends the phase
// still reports true.
bool step_rising_phase(CombatantState& s, float strafe, float forward, uint16_t buttons, bool other_action,
                       float dt) {
    if (s.phase != CombatPhase::RisingFromGrave) return false;
    s.phase_timer += dt;
    const float limit = s.phase_duration > 1e-4f ? s.phase_duration : 3.0f;
    // Input cannot cut the first 0.8 s short, and a bot marked for a long rise waits out the whole
    // duration.
    const bool hold = s.phase_timer < 0.8f ||
                      ((s.flags & cf::kStatusBot) != 0 && (cf::rise_flags(s) & cf::kRiseLong) != 0);
    const bool input = std::fabs(strafe) > 0.01f || std::fabs(forward) > 0.01f || buttons != 0 || other_action;
    // The small margin lets a sum of float steps that lands just under the limit end on time.
    if ((!hold && input) || s.phase_timer + 1e-4f >= limit) {
        s.phase = CombatPhase::Ready;
        s.attack_kind = AttackKind::None;
        s.phase_timer = 0.0f;
        s.phase_duration = 0.0f;
        cf::rise_flags(s) &= static_cast<uint8_t>(~cf::kRiseLong);
    }
    return true;
}

}  // namespace tw
