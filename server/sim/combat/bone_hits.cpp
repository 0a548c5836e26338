// What a melee blow on a bone does: glance, guard, damage, armour, push,
// severing and death, in sixteen ordered stages.
#include "server/sim/combat/bone_hits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "shared/items/armor_slots.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/loadout/worn_items.h"
#include "shared/character/combat_modifiers.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {

constexpr float kArmorMult[5][2] = {
    // {otherwise, crushing}
    {1.0f, 1.0f}, {0.92f, 0.92f}, {0.65f, 1.15f}, {0.76f, 1.08f}, {0.54f, 1.18f},
};

// Indexed by weapon number less one. prop_kind_for_weapon answers for the arming sword and for
// numbers out of range before it reads this table.
constexpr uint8_t kPropKindForWeapon[23] = {5, 6, 10, 11, 12, 13, 21, 22, 23, 24, 25,
                                            26, 28, 29, 30, 32, 33, 34, 35, 36, 0, 38, 39};

// Bits of CombatantState::flags, the field that also holds cf::kStatusGrounded and
// cf::kStatusHeadless, so a new bit must clash with none of them.
constexpr uint8_t kFlagRiposte = 1u << 2;
constexpr uint8_t kFlagDisarmed = 1u << 3;
constexpr uint8_t kFlagCrawling = 1u << 4;
constexpr uint8_t kFlagNonPlayer = 1u << 7;

// Lineages of 2 and above read row 0. Where this is false, sever_or_shatter takes the health to
// zero instead of cutting an arm or a leg.
bool lineage_can_be_cut(const CombatantState& s) {
    // The Skeleton row keeps no whole body; the Human row does and cannot be cut.
    const uint8_t lin = sf::lineage(s) < 2 ? sf::lineage(s) : 0;
    return !kLineageTraitsTable[lin].keeps_body;
}
// Height is left out, so a combatant standing right above or below counts as close.
float horiz_dist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
// Yaw 0 faces -Z, and a quarter turn of positive yaw faces -X.
Vec3 local_forward(float yaw) { return Vec3{-std::sin(yaw), 0.0f, -std::cos(yaw)}; }

}  // namespace

uint8_t primary_bone_for_armor_slot(ArmorSlotId slot) {
    static constexpr uint8_t kBone[6] = {2, 1, 6, 7, 0, 11};
    return slot < 6 ? kBone[slot] : 1;
}

uint8_t prop_kind_for_weapon(WeaponKind weapon) {
    if (weapon == kWeaponArmingSword || weapon >= kWeaponKindCount) return 4;
    return kPropKindForWeapon[weapon - 1];
}

// Half sizes in metres: 0.72 makes a prop 1.44 m long.
Vec3 weapon_prop_half_extents(WeaponKind w) {
    if (w == kWeaponZweihander || w == kWeaponElementalGreatStaff || w == kWeaponWarSpear || w == kWeaponHalberd)
        return {0.06f, 0.72f, 0.06f};
    if (w == kWeaponCryptMaul || w == kWeaponDaneAxe) return {0.14f, 0.58f, 0.1f};
    return {0.05f, 0.45f, 0.05f};
}

// Bones 2 and 3, which sever_or_shatter treats as the head, turn a blow of 20 into 29; bones 4 to
// 7 turn it into 15.6.
float bone_damage_multiplier(uint8_t bone) {
    if (bone <= 1) return 1.0f;
    if (bone <= 3) return 1.45f;
    if (bone <= 7) return 0.78f;
    if (bone <= 11) return 0.82f;
    return 1.0f;
}

float armor_damage_multiplier(BoneArmorKind kind, bool crushing) {
    return kind < 5 ? kArmorMult[kind][crushing ? 1 : 0] : 1.0f;
}

// Quality rises from 0.48 at 2.2 m/s to its cap of 1.22 near 10.5 m/s; 5.1 m/s gives about 0.74.
// The negated test also rejects a NaN speed, and q is left untouched on false.
bool slash_quality(float speed, float& q) {
    if (!(speed >= 2.2f)) return false;
    q = std::clamp((speed - 2.2f) * 0.0896552f + 0.48f, 0.48f, 1.22f);
    return true;
}

// The same shape for thrusts: 0.58 at 1.35 m/s, 0.86 at 3.35 m/s, and the cap of 1.24 from about
// 6.1 m/s.
bool stab_quality(float along, float& q) {
    if (!(along >= 1.35f)) return false;
    q = std::clamp((along - 1.35f) * 0.14f + 0.58f, 0.58f, 1.24f);
    return true;
}

// A plain cast would truncate: 2.5 gives 3 here and -2.5 gives -3.
int round_half_away_to_int(float v) { return static_cast<int>(std::round(v)); }

// Loadouts from 5 up fall back to weapon 1, which is why the tests on loadout elsewhere pair 1
// with anything above 4.
WeaponKind class_weapon(uint8_t loadout) {
    static constexpr WeaponKind kClass[5] = {0, 1, 2, 6, 5};
    return loadout < 5 ? kClass[loadout] : 1;
}

namespace {

// What the later stages need to know of a landed blow.
struct BlowTraits {
    bool inner;             // a haft or close polearm hit
    bool critical;          // a dagger's critical
    bool marked;            // on the spot a latched climber holds
    bool blunt_like;        // a blunt weapon or a mordhau
    bool hs_stab;           // a half-sword stab
    bool protected_blow;    // the Risen Ferryman's rules soften it
    bool strikes_ferryman;  // the victim is the Risen Ferryman
    bool mordhau;           // a half-sword overhead with the hilt
};

// One blow of a blade on a bone, as the stages of its resolution share it.
struct BoneHit {
    // The members are references, and A and V are the states inside AS and VS, so what one stage
    // changes the next one sees. The object must not outlive the arguments of resolve_bone_hit.
    ArenaSim& sim;
    int attacker_slot;
    int victim_slot;
    ArenaSim::CombatantSlot& AS;
    ArenaSim::CombatantSlot& VS;
    CombatantState& A;
    CombatantState& V;
    uint8_t bone;
    const Vec3& point;
    const Vec3& dir;
    // An event of this blow: attacker, victim, the hit point.
    void ev(CombatEventKind k, uint8_t byte, float value) const {
        sim.emit(k, A.entity_id, V.entity_id, point, byte, value, "");
    }

    // The stages, in the order the blow runs through them.
    bool glancing_blow(const Vec3& blade_velocity, bool stab, float& q, bool& leap);
    bool parried_or_blocked(const WeaponStats& W, uint8_t driver, uint8_t vph, float& push_lift, float& damage_scale);
    void record_landed_blow(uint8_t vph);
    float base_damage(const WeaponStats& W, uint8_t driver, bool stab, bool overhead, uint8_t ak, float q,
                      float damage_scale, bool leap, bool& critical);
    void risen_ferryman_blow(float& damage, bool& protected_blow, bool& strikes_ferryman);
    void boss_armour(float& damage, uint8_t vkind, bool marked, bool inner);
    BoneArmorKind armour_on_bone(float& damage, const BlowTraits& t, uint8_t vkind, float pre_armor, float max_hp);
    void soak_blow(float& damage, const BlowTraits& t, float max_hp, uint8_t vkind);
    void sever_or_shatter(float damage, const BlowTraits& t, BoneArmorKind akind, float max_hp);
    void wear_loose_bone_club();
};

// Steps 2 and 3: the blow's quality from its speed against the victim (a stab
// along the blade, a cut across it); true when it glances off.
bool BoneHit::glancing_blow(const Vec3& blade_velocity, bool stab, float& q, bool& leap) {
    const Vec3 facing = sim.combatant_world_dir(A, local_forward(A.yaw)).normalized();
    // The deck's velocity at the hit point: the ship's own plus what its turning adds. At 0.5
    // rad/s, a point 10 m along +Z from the ship's centre gains 5 m/s in x. Zero when the
    // combatant is on no ship or the ship is not found.
    auto deck_velocity = [&](const CombatantState& s) {
        if (s.parent_ship_id == 0) return Vec3{};
        const ArenaSim::ShipSlot* ship = sim.find_ship(s.parent_ship_id);
        if (ship == nullptr) return Vec3{};
        const float w = shipf::yaw_rate(ship->net);  // yaw rate, rad/s
        const float dx = point.x - ship->net.pos.x;
        const float dz = point.z - ship->net.pos.z;
        Vec3 v = ship->net.vel;
        v.x += w * dz;
        v.z -= w * dx;
        return v;
    };
    // Speed is judged against the victim: a blade at 5 m/s chasing someone who runs from it at 3
    // m/s has 2 m/s left, below the 2.2 a cut needs, and glances.
    const Vec3 rel = blade_velocity - sim.combatant_world_dir(V, V.vel) - deck_velocity(V);
    const SkeletonPose& apose = sim.poses[static_cast<size_t>(attacker_slot)];

    if (stab) {
        // Only the part of the motion that runs along the blade counts, so a thrust dragged
        // sideways glances however fast it moves.
        const Vec3 axis = (apose.blade_points[5] - apose.blade_points[0]).normalized();
        const float m = dot(rel, axis);
        if (!stab_quality(m, q)) {
            ev(CombatEventKind::ProjectileStrike, bone, m);
            return true;
        }
    } else {
        // The striker's deck is taken out, so a moving ship does not bend the direction of the
        // cut. A blade nearly at rest falls back to the facing.
        const Vec3 own = blade_velocity - deck_velocity(A);
        const Vec3 sdir = length(own) > 0.001f ? own.normalized() : facing;
        const float speed = dot(rel, sdir);
        // A point more than 0.1 m behind the striker's chest, measured along the facing, always
        // glances.
        bool glance = dot(facing, point - apose.chest_point) < -0.1f;
        // In the first 22% of the phase, a blade not yet moving forward at 0.2 m/s glances too.
        // The 0.05 s minimum keeps a zero duration from dividing.
        if (!glance && dot(facing, own) < 0.2f && A.phase_timer / std::max(A.phase_duration, 0.05f) < 0.22f)
            glance = true;
        // Comes last because this call sets q, and a blow that does not glance needs it.
        if (!glance && !slash_quality(speed, q)) glance = true;
        if (glance) {
            ev(CombatEventKind::ProjectileStrike, bone, speed);
            return true;
        }
    }
    // In the air with fling time left, the striker's speed adds to the quality: 0.9 at 8 m/s
    // becomes 1.58. The leap flag then lets base_damage add a quarter once q reaches 1.35.
    if ((A.flags & cf::kStatusGrounded) == 0 && AS.swing_fling_s > 0.0f) {
        q = std::clamp(q + 0.085f * length(sim.combatant_world_dir(A, A.vel)), 0.9f, 1.95f);
        leap = true;
    }
    return false;
}

// Step 5: a parry or a raised shield in the blow's way; true when it stops the blow.
bool BoneHit::parried_or_blocked(const WeaponStats& W, uint8_t driver, uint8_t vph, float& push_lift,
                        float& damage_scale) {
    // A shield bash gives up the guard, so blows pass this stage while it lasts.
    if ((vph == combat_phase::kParryActive || vph == combat_phase::kShieldGuard) &&
        (V.martial_flags & cf::kStanceShieldBash) == 0) {
        // Pitch is included here, so the guard follows a look up or down, whereas local_forward
        // stays level.
        const Quat vrot = Quat::from_axis_angle(Vec3{0, 1, 0}, V.yaw) * Quat::from_axis_angle(Vec3{1, 0, 0}, V.pitch);
        const Vec3 vf = sim.combatant_world_dir(V, vrot.rotate(Vec3{0.0f, 0.0f, -1.0f}));
        const SkeletonPose& vpose = sim.poses[static_cast<size_t>(victim_slot)];
        const float a = dot(vf, (point - vpose.chest_point).normalized());
        const Vec3 a_body = sim.combatant_world_pos(A) + Vec3{0.0f, 1.25f, 0.0f};
        // The guard is also measured towards the striker's body, 1.25 m above its position and at
        // a cost of 0.12, so a blade that curls round the side can still be stopped by facing its
        // owner.
        const float b = dot(vf, (a_body - vpose.chest_point).normalized()) - 0.12f;
        const bool shield = vph == combat_phase::kShieldGuard;
        // A lower cosine is a wider cone: a tuning value of 0.5 would give 60 degrees for a parry
        // and about 69 behind a shield.
        const float threshold = sim.tuning.defence_cone_cos - (shield ? 0.14f : 0.0f);
        if (std::max(a, b) >= threshold) {
            // Once the guard has been up for 0.18 s, a flail wraps round it: the blow goes on at
            // 55% with less lift and the striker is not stunned. Against a fresher guard the flail
            // is stopped like any other weapon.
            if (driver == martial::kDriverFlail && V.phase_timer >= 0.18f) {
                V.stamina = std::max(0.0f, V.stamina - 14.0f);
                ev(CombatEventKind::FlailWrap, bone, 0.55f);
                damage_scale = 0.55f;
                push_lift = 0.85f;
            } else {
                // With a guard_stamina of 30, a shield pays 25.5 and a parry 19.5; the rigging
                // breaker raises these to 51 and about 26.3.
                float cost = W.guard_stamina * (shield ? 0.85f : 0.65f);
                if (driver == martial::kDriverRiggingBreaker) cost *= shield ? 2.0f : 1.35f;
                // The axe's hook wears the shield down, never below 10.
                if (driver == martial::kDriverRiggingBreaker && shield)
                    VS.shield_integrity = static_cast<uint8_t>(std::max<int>(VS.shield_integrity, 28) - 18);
                const WeaponKind vw = effective_weapon(V);
                const bool bow = vw == kWeaponSkirmishShortbow || vw == kWeaponHeavyYewWarbow;
                // Parrying with a bow costs at least 80 stamina, so it holds only with more than
                // that in reserve.
                if (!shield && bow) cost = std::max(cost, 80.0f);
                V.stamina -= cost;
                // The striker is stunned whether the guard holds or breaks. Leaving the release
                // phase is also what tells step_blade_tracers to stop the swing.
                cf::enter_phase(A, combat_phase::kParryStunned, 0.48f);
                AS.prev_blade_valid = 0;
                AS.weapon_row_value = 0.0f;
                AS.regrow_timer_s = 0.0f;
                if (effective_weapon(A) == kWeaponLooseBoneClub && martial::consume_bone_club_hit(A))
                    ev(CombatEventKind::BoneClubShattered, 0, 0.0f);
                // Judged after the cost is paid, so a guard left with exactly zero stamina breaks.
                bool holds = V.stamina > 0.0f;
                if (!shield) {
                    if (effective_weapon(V) == kWeaponLooseBoneClub && martial::consume_bone_club_hit(V))
                        sim.emit(CombatEventKind::BoneClubShattered, V.entity_id, A.entity_id, point, 0, 0.0f, "");
                    // A parry is used up by the blow it stops, while a raised shield stays up.
                    if (holds) cf::clear_to_ready(V);
                }
                if (holds) {
                    V.flags |= kFlagRiposte;
                    VS.riposte_window_s = 0.5f;
                    V.vel = V.vel + sim.world_to_combatant_dir(V, dir * 2.2f);
                    if (shield) {
                        VS.last_attacker_slot = attacker_slot;
                        VS.last_attacker_age_s = 0.0f;
                        AS.since_combat_s = 0.0f;
                        sim.record_slot_provocation(victim_slot, attacker_slot);
                    }
                    ev(shield && driver != martial::kDriverFlail ? CombatEventKind::ShieldBlocked
                                                                     : CombatEventKind::Parried,
                         bone, 0.0f);
                    // Parrying the Risen Ferryman moves a player from stage 1 to 2;
                    // risen_ferryman_blow picks up stage 2 on the player's next protected blow.
                    if ((V.flags & kFlagNonPlayer) == 0 && sf::first_rise_stage(V) == 1 && sf::is_risen_ferryman(A)) {
                        sf::first_rise_stage(V) = 2;
                        sim.emit(CombatEventKind::Knockback, V.entity_id, A.entity_id, point, 2, 1.0f, "");
                    }
                    return true;
                }
                // From here the guard is broken: the victim flinches and is disarmed with 30
                // stamina left, but the blow itself still does no damage, since the stage returns
                // true.
                sim.interrupt_active_channels(victim_slot, A.entity_id, point);
                V.stamina = 30.0f;
                V.flags |= kFlagDisarmed;
                cf::enter_phase(V, combat_phase::kFlinched, 0.6f);
                // A broken club simply vanishes. Any other weapon is taken from the worn items and
                // thrown as a prop carrying the item's def and seed. vw was read before the disarm
                // flag went up, so it names the weapon that was in hand.
                if (vw == kWeaponLooseBoneClub) {
                    V.bone_club = 0;
                    ev(CombatEventKind::BoneClubShattered, 0, 0.0f);
                } else if (VS.has_pre_merchant_build == 0) {
                    const SkeletonPose& vp = sim.poses[static_cast<size_t>(victim_slot)];
                    uint16_t def = 0, seed = 0;
                    take_item_id(VS.worn_ids, kWornMainWeapon, 1, vw, def, seed);
                    sim.spawn_prop(prop_kind_for_weapon(vw), vp.weapon_grip, weapon_prop_half_extents(vw),
                                   dir * 5.5f + Vec3{0, 4.2f, 0}, Vec3{6, 9, 3}, V.loadout, vw, 0, 12, 2, def, seed);
                }
                ev(CombatEventKind::Disarmed, bone, 0.0f);
                return true;
            }
        }
    }
    return false;
}

// Step 6: who struck the victim last, and the kill credit of a creature.
void BoneHit::record_landed_blow(uint8_t vph) {
    VS.last_attacker_slot = attacker_slot;
    VS.last_attacker_age_s = 0.0f;
    // Credit is kept for non-player victims with tracking on. Each striker's id enters the list
    // once, and every further blow restarts the one timer that serves the whole list.
    if (attacker_slot != victim_slot && attacker_slot < 96 && victim_slot < 96 && AS.active == 1 &&
        VS.active == 1 && (V.flags & kFlagNonPlayer) != 0 && VS.credit_tracking == 1 &&
            vph != combat_phase::kShattered) {
        if (std::find(VS.kill_credit.begin(), VS.kill_credit.end(), A.entity_id) == VS.kill_credit.end())
            VS.kill_credit.push_back(A.entity_id);
        VS.kill_credit_s = VS.kill_credit_full_s;
        sim.sync_slot_hud_state(victim_slot);
    }
    if ((A.flags & kFlagNonPlayer) == 0 && !sf::is_risen_ferryman(V))
        AS.since_combat_s = 0.0f;
}

// Step 7: the damage of the weapon's row (or the tourney column) on this bone.
float BoneHit::base_damage(const WeaponStats& W, uint8_t driver, bool stab, bool overhead, uint8_t ak, float q,
                  float damage_scale, bool leap, bool& critical) {
    // Zero means no critical; any other value is both the mark and the multiplier.
    float crit = 0.0f;
    if (driver == martial::kDriverDagger) {
        const Vec3 vf = sim.combatant_world_dir(V, local_forward(V.yaw));
        const Vec3 to_a = sim.combatant_world_pos(A) - sim.combatant_world_pos(V);
        bool backstab = false;
        const float lf = std::hypot(vf.x, vf.z);
        const float la = std::hypot(to_a.x, to_a.z);
        // The constant is the cosine of 115 degrees, so the striker must stand well behind the
        // victim's facing. The length checks avoid a division by zero when one stands right above
        // the other.
        if (lf > 0.0001f && la > 0.0001f && (vf.x * to_a.x + vf.z * to_a.z) / (lf * la) < -0.4226183f)
            backstab = true;
        // A custom loadout's skull armour is read as it stands; for the others it counts only
        // while bit 2 of worn_armor is set.
        const uint8_t skull_armor = cf::custom_loadout(V) != 0 ? V.bone_armor[2]
                                                               : ((V.worn_armor >> 2 & 1u) != 0 ? V.bone_armor[2] : 0);
        // A dagger stab into bones 4 to 11, or into bone 3 without kind 4 on the skull, is
        // critical from any side: 1.32 in front and 1.55 from behind. Other dagger blows are
        // critical only from behind.
        if (stab && ((bone >= 4 && bone <= 11) || (bone == 3 && skull_armor != 4)))
            crit = backstab ? 1.55f : 1.32f;
        else if (backstab)
            crit = 1.55f;
    }
    float column = 0.0f;
    if (driver == martial::kDriverTourneyClassic) {
        // Custom loadouts choose the spec by weapon and the others by loadout number; whatever
        // matches neither list keeps the longsword.
        const martial::TourneySpec* spec = &martial::kTourneyLongswordSpec;
        if (cf::custom_loadout(A) != 0) {
            const WeaponKind k = A.main_weapon;
            if (k == kWeaponZweihander || k == kWeaponElementalGreatStaff || k == kWeaponNecromancerStaff ||
                k == kWeaponTourneyZweihander)
                spec = &martial::kTourneyZweihanderSpec;
            else if (k == kWeaponCryptMaul || k == kWeaponTourneyMaul) spec = &martial::kTourneyMaulSpec;
        } else if (A.loadout == 1 || A.loadout == 3 || A.loadout > 4) {
            spec = &martial::kTourneyZweihanderSpec;
        } else if (A.loadout == 2) {
            spec = &martial::kTourneyMaulSpec;
        }
        column = overhead ? spec->damage[1] : stab ? spec->damage[2] : spec->damage[0];
    } else {
        column = overhead ? W.overhead_damage : stab ? W.stab_damage : W.slash_damage;
    }
    // A row damage of 30 on bone 2 at quality 0.8 and full scale gives 30 * 1.45 * 0.8 = 34.8.
    float damage = column * bone_damage_multiplier(bone) * q * damage_scale;
    if (driver != martial::kDriverTourneyClassic && (A.martial_flags & (cf::kStanceSwimming | cf::kStanceSeaFloor)) != 0)
        damage *= evaluate_underwater_melee_modifiers(true, effective_weapon(A), ak, false).effect;
    critical = crit > 0.0f;
    if (critical) damage *= crit;
    if (q >= 1.35f && leap) damage *= 1.25f;
    return damage;
}

// Step 8: the Risen Ferryman neither deals nor, early in a rise, takes full blows.
void BoneHit::risen_ferryman_blow(float& damage, bool& protected_blow, bool& strikes_ferryman) {
    if (sf::is_risen_ferryman(A)) {
        // The cap of 4 comes before the multipliers of the later stages, so the final figure can
        // differ. Being protected also stops the blow from killing, in soak_blow and
        // sever_or_shatter.
        damage = std::min(damage, 4.0f);
        protected_blow = true;
    }
    if (sf::is_risen_ferryman(V)) {
        strikes_ferryman = true;
        // Stops at 250 so that the byte cannot wrap to zero and bring back the first protected
        // blows.
        VS.ferryman_hits = static_cast<uint8_t>(std::min(250, VS.ferryman_hits + 1));
        if ((A.flags & kFlagNonPlayer) == 0) {
            uint8_t& stage = sf::first_rise_stage(A);
            // For a player in stages 1 to 3, the ferryman's first three hits are protected. The
            // fourth moves the player to stage 5, and soak_blow then takes the ferryman's health
            // to zero.
            if (stage >= 1 && stage <= 3 && VS.ferryman_hits < 4) {
                protected_blow = true;
                if (stage == 2) {
                    stage = 3;
                    ev(CombatEventKind::Knockback, 3, 1.0f);
                }
            } else if (stage == 4 || (stage >= 1 && stage <= 3)) {
                stage = 5;
                sim.emit(CombatEventKind::Knockback, A.entity_id, 0, sim.combatant_world_pos(A), 5, 0.0f, "");
            }
        }
    }
}

// Step 11: the Talos's plugs, the broodmother's chitin and the hydra's heads.
void BoneHit::boss_armour(float& damage, uint8_t vkind, bool marked, bool inner) {
    // boss_phase 1 is what opens bones 1 to 3 to the larger multipliers below.
    auto boss_stun = [&](float d) {
        cf::enter_phase(V, combat_phase::kParryStunned, d);
        V.attack_kind = AttackKind::None;
        V.boss_phase = 1;
        VS.stagger_s = d;
    };
    if (vkind == 5) {
        // The budget is drained by the damage as already multiplied, so callers must scale it
        // first.
        auto drain = [&] {
            VS.talos_stagger_budget -= damage;
            if (VS.talos_stagger_budget <= 0.0f) {
                VS.talos_stagger_budget = 0.0f;
                boss_stun(5.0f);
                ev(CombatEventKind::TalosPlugRuptured, bone, damage);
            }
        };
        if (marked) {
            if (AS.latch_spot == sf::kLatchSpotShin && V.boss_phase == 0) drain();
        } else if (V.boss_phase == 0) {
            // While closed, a blow of 40 on bone 9 or 11 becomes 60 and drains the budget, and
            // elsewhere it drops to 10. Once open, the same blow on bones 1 to 3 becomes 100.
            if ((bone == 9 || bone == 11) && !inner) {
                damage *= 1.5f;
                drain();
            } else {
                damage *= 0.25f;
            }
        } else if (bone >= 1 && bone <= 3) {
            damage *= 2.5f;
        }
    } else if (vkind == 9) {
        if (V.boss_phase == 0) {
            // Unlike the kind above, a closed broodmother takes ordinary damage on her other
            // bones; only these four grow it and drain her budget.
            if (bone >= 8 && bone <= 11 && !inner) {
                damage *= 1.35f;
                VS.brood_stagger_budget -= damage;
                if (VS.brood_stagger_budget <= 0.0f) {
                    VS.brood_stagger_budget = 0.0f;
                    boss_stun(3.5f);
                    sim.emit(CombatEventKind::TalosPlugRuptured, A.entity_id, V.entity_id, point, bone, damage,
                             "Hssss—my chitin cracks!");
                }
            }
        } else if (bone >= 1 && bone <= 3) {
            damage *= 2.0f;
        }
    } else if (vkind == 6 && bone >= 1 && bone <= 3 && !inner && cf::hydra_heads(VS.state) > 0) {
        // Each head has its own armour; blows on the heads wear down the last one.
        const uint8_t head = static_cast<uint8_t>(std::min<int>(cf::hydra_heads(VS.state), 7) - 1);
        // The same damage still goes on to health afterwards; soak_blow keeps the hydra at 1 or
        // more while a head is left.
        VS.hydra_head_hp[head] -= damage;
        if (VS.hydra_head_hp[head] <= 0.0f) {
            VS.hydra_head_hp[head] = 0.0f;
            // The index of the lost head is also the new count: with 7 heads, head 6 goes and 6
            // remain.
            cf::hydra_heads(VS.state) = head;
            VS.hydra_regrow_s = 0.0f;
            sim.spawn_prop(1, sim.poses[static_cast<size_t>(victim_slot)].bones[2], Vec3{0.18f, 0.18f, 0.18f},
                           dir * 6.0f + Vec3{0, 4.5f, 0}, Vec3{5, 7, -4}, 0, 0, 0, 12, 2, 0, 0);
            ev(CombatEventKind::HydraHeadSevered, head, damage);
            // Fire and aether sear the stump shut.
            if (A.spell_element == 2 || A.spell_element == 3) {
                cf::hydra_burned_mask(VS.state) = static_cast<uint8_t>(cf::hydra_burned_mask(VS.state) | (1u << head));
                ev(CombatEventKind::HydraStumpCauterized, head, damage);
            }
        }
    }
}

// Step 12: the armour on the bone; it may be knocked off. Returns its kind.
BoneArmorKind BoneHit::armour_on_bone(float& damage, const BlowTraits& t, uint8_t vkind, float pre_armor,
                             float max_hp) {
    const bool inner = t.inner;
    const bool critical = t.critical;
    const bool marked = t.marked;
    const bool blunt_like = t.blunt_like;
    const bool hs_stab = t.hs_stab;
    const bool protected_blow = t.protected_blow;
    const BoneArmorKind skull_kind = effective_bone_armor(V, 2);
    uint8_t armor_bone = bone;
    // Blows on bone 3 meet the skull's armour when that is kind 4, when the victim has loadout 2,
    // or when it is one of the creature kinds.
    if (bone == 3 && (skull_kind == 4 || V.loadout == 2 || vkind != 0)) armor_bone = 2;
    const BoneArmorKind akind = effective_bone_armor(V, armor_bone);
    // Asked where V stands now: the byte the mover leaves this answer in is a
    // bowman's draw counter, and it is a tick old besides.
    const bool in_ward = sim.is_in_ossuary_ward_sigil(V);
    // A haft hit or the ward takes away the crushing column, so a blunt weapon then meets armour
    // as an edge does.
    const bool crushing = blunt_like && !inner && !in_ward;
    // Critical and marked blows skip the multiplier only; they can still knock the piece off.
    if (!critical && !marked) damage *= armor_damage_multiplier(akind, crushing);
    // With the table's 0.54 for kind 4, a half-sword stab gets about 0.78 of its damage through,
    // against 0.54 for a plain one.
    if (hs_stab && !inner && akind >= 2 && akind <= 4) damage *= 1.45f;
    if ((akind == 2 || akind == 4) && !protected_blow && !inner && !in_ward && armor_bone <= 11) {
        // Weight is judged on the damage before boss and bone armour, so good armour does not hide
        // a heavy blow.
        const bool heavy = pre_armor >= (akind == 4 ? 44.0f : 38.0f);
        // With 100 maximum health and kind 4, a blow that leaves 48 or less takes the piece off.
        const bool low = V.hp - damage <= max_hp * (akind == 4 ? 0.48f : 0.62f);
        if (heavy || blunt_like || low) {
            // The worn bit and the kind are cleared together, but akind keeps its old value, so
            // this blow still counts as armoured when sever_or_shatter asks about the neck.
            V.worn_armor = static_cast<uint16_t>(V.worn_armor & ~(1u << armor_bone));
            V.bone_armor[armor_bone] = 0;
            VS.broken_armor_slots = static_cast<uint8_t>(VS.broken_armor_slots | (1u << armor_slot_for_bone(armor_bone)));
            const SkeletonPose& vp = sim.poses[static_cast<size_t>(victim_slot)];
            const bool skull = armor_bone == 2;
            sim.spawn_prop(skull ? 8 : 9, vp.bones[armor_bone], skull ? Vec3{0.14f, 0.14f, 0.14f} : Vec3{0.12f, 0.08f,
                           0.1f},
                           dir * 5.2f + Vec3{0, 3.8f, 0}, Vec3{7, -8, 5}, V.loadout, effective_weapon(V), 0, armor_bone,
                           akind, 0, 0);
            ev(CombatEventKind::ArmorKnockedOff, armor_bone, damage);
        }
    }
    // A haft hit or armour of kinds 2 and 4 spends the whole cleave, which makes
    // step_blade_tracers end the swing. Other bodies cost 0.85.
    if (inner || akind == 2 || akind == 4) AS.weapon_row_value = 0.0f;
    else AS.weapon_row_value = std::max(0.0f, AS.weapon_row_value - 0.85f);
    if (in_ward) damage *= blunt_like ? 0.65f : 0.8f;
    return akind;
}

// Step 13: the bone ward and ward points soak the blow; the rest is health lost.
void BoneHit::soak_blow(float& damage, const BlowTraits& t, float max_hp, uint8_t vkind) {
    const bool critical = t.critical;
    const bool protected_blow = t.protected_blow;
    const bool strikes_ferryman = t.strikes_ferryman;
    // A quarter of the maximum but at least 25: 80 gives 25 and 160 gives 40.
    const float soak_floor = std::max(max_hp * 0.25f, 25.0f);
    // One charge goes for each blow, however weak. The bone ward comes before the ward points, so
    // they pay only for what it lets through.
    if (bone_ward_soaks(VS.bone_ward)) {
        const float soak = std::min(damage, kBoneWardSoak);
        VS.bone_ward = spend_bone_ward_charge(VS.bone_ward);
        ev(CombatEventKind::ArmorKnockedOff, bone, soak);
        damage -= soak;
    }
    if (V.ward_points > 0.0f) {
        const float soak = std::min(damage, V.ward_points);
        damage -= soak;
        V.ward_points -= soak;
    }
    // From here damage is what the wards let through, so the armour's condition and the severing
    // tests below use the reduced figure as well.
    V.hp -= damage;
    if (protected_blow) {
        if (V.hp < soak_floor) V.hp = soak_floor;
    } else if (strikes_ferryman && VS.ferryman_hits > 3) {
        V.hp = 0.0f;
    }
    // A hydra without heads dies at once, and one that still has a head cannot fall below 1.
    if (vkind == 6) V.hp = cf::hydra_heads(VS.state) == 0 ? 0.0f : V.hp <= 0.0f ? 1.0f : V.hp;
    {
        // Damage of 20 wears the bone's condition by 23, or by 53 when critical. A critical that
        // finds it at 0 lets sever_or_shatter cut the limb whatever the health.
        const int loss = round_half_away_to_int(damage * (critical ? 2.65f : 1.15f));
        const int floor_i = protected_blow ? 25 : 0;
        if (bone < 12) V.armor_condition[bone] = static_cast<uint8_t>(std::clamp(std::max(V.armor_condition[bone] - loss, floor_i), 0, 255));
    }
}

// Step 15: a bone cut off, a head lost, or the skeleton shattered.
void BoneHit::sever_or_shatter(float damage, const BlowTraits& t, BoneArmorKind akind, float max_hp) {
    const bool inner = t.inner;
    const bool critical = t.critical;
    const bool blunt_like = t.blunt_like;
    const bool protected_blow = t.protected_blow;
    const bool strikes_ferryman = t.strikes_ferryman;
    const bool mordhau = t.mordhau;
    const bool cuttable = lineage_can_be_cut(V);
    const SkeletonPose& vpose = sim.poses[static_cast<size_t>(victim_slot)];
    auto severed = [&](uint8_t b) { return (V.missing_bones >> b & 1u) != 0; };
    // Haft and protected blows never cut. A haft blow that took the last health still shatters the
    // skeleton, while a protected one leaves it whole.
    const bool shatter_done = [&] {
        if (inner || protected_blow) {
            if (V.hp <= 0.0f && !protected_blow) sim.shatter_skeleton(victim_slot, point, dir, 6.0f);
            return true;
        }
        return false;
    }();
    if (!shatter_done) {
        // Takes off bone 3 alone, on a victim still alive, when the armour met was kind 0 and the
        // damage reaches the anatomy's threshold.
        if ((bone == 2 || bone == 3) && cuttable && akind == 0 && damage >= sim.anatomy.anatomy_scalar_b &&
            !severed(3) && V.hp > 0.0f)
            sim.sever_bones(victim_slot, 0x0008, dir, 5.5f, vpose);
        // Shares of maximum health at or below which a limb comes off. A critical raises both to
        // at least 0.84, so with 100 maximum health a limb goes from 84 down.
        float arm_frac = sim.anatomy.anatomy_scalar_c;
        float leg_frac = sim.anatomy.fall_break_fraction;
        bool ready = false;
        if (critical) {
            arm_frac = std::max(arm_frac, 0.84f);
            leg_frac = std::max(leg_frac, 0.84f);
            ready = bone < 12 && V.armor_condition[bone] == 0;
        }
        // Bones 4 and 5 go together (0x0030), and only if neither is missing yet. Where cutting is
        // impossible the health is zeroed, which leads to the shattering below.
        if ((bone == 4 || bone == 5) && V.hp > 0.0f && (V.hp <= max_hp * arm_frac || ready) && !severed(4) &&
            !severed(5)) {
            if (!cuttable) V.hp = 0.0f;
            else sim.sever_bones(victim_slot, 0x0030, dir, 6.5f, vpose);
        }
        if ((bone == 0 || (bone >= 8 && bone <= 11)) && V.hp > 0.0f && (V.hp <= max_hp * leg_frac || ready)) {
            // Bone 0 takes both pairs, 8 to 11; otherwise only the pair that was struck goes, 8
            // and 9 or 10 and 11.
            const uint16_t mask = bone == 0 ? 0x0F00 : (bone <= 9 ? 0x0300 : 0x0C00);
            if ((V.missing_bones & mask) != mask) {
                if (!cuttable || sim.anatomy.body_kind == 2) {
                    V.hp = 0.0f;
                } else {
                    sim.sever_bones(victim_slot, mask, dir, 6.0f, vpose);
                    // Read again after the cut. Body kind 0 crawls after any such loss, the others
                    // only when bones from both pairs are missing.
                    const bool both = (V.missing_bones & 0x0300) != 0 && (V.missing_bones & 0x0C00) != 0;
                    if (sim.anatomy.body_kind == 0 || both) V.flags |= kFlagCrawling;
                }
            }
        }
        // Tested after the limbs because the branches above can themselves bring the health to
        // zero.
        if (V.hp <= 0.0f) {
            const bool head = bone == 2 || bone == 3;
            if (mordhau && head && cuttable) {
                ev(CombatEventKind::MordhauCrush, bone, damage);
                sim.shatter_skeleton(victim_slot, point, dir, 12.5f);
            } else if (head && cuttable && !blunt_like && !strikes_ferryman && sim.anatomy.anatomy_flag &&
                       (V.flags & cf::kStatusHeadless) == 0 && !severed(2)) {
                // Bones 2 and 3 come off and the victim goes on headless with 18 health and a
                // timer. The headless flag rules this out a second time, so the next fatal blow
                // shatters.
                sim.sever_bones(victim_slot, 0x000C, dir + Vec3{0, 0.6f, 0}, 8.5f, vpose);
                V.hp = 18.0f;
                V.flags |= cf::kStatusHeadless;
                VS.headless_s = sim.anatomy.anatomy_scalar_d;
            } else {
                sim.shatter_skeleton(victim_slot, point, dir, blunt_like ? 11.5f : 7.5f);
            }
        }
    }
}

// Step 16: each landed blow wears the loose-bone club down to nothing.
void BoneHit::wear_loose_bone_club() {
    if (cf::custom_loadout(A) != 0 && A.main_weapon == kWeaponLooseBoneClub) {
        // The low three bits count the hits left and 0x18 is carried over unchanged. A count of 3
        // is stored as 2, then as 1, and the third blow breaks the club and returns one bone to
        // the reserve, up to 12.
        uint8_t left = A.bone_club & 7u;
        if ((A.bone_club & 6u) == 0) left = 1;
        if (left == 1) {
            A.bone_club = 0;
            A.flags |= kFlagDisarmed;
            A.bone_reserve = static_cast<uint8_t>(std::min(12, A.bone_reserve + 1));
            ev(CombatEventKind::BoneClubShattered, 0, 0.0f);
        } else {
            A.bone_club = static_cast<uint8_t>((A.bone_club & 0x18u) | std::min<uint8_t>(left - 1, 3));
        }
    }
}
}  // namespace

// Runs the stages in a fixed order, each working on the damage the last one left. glanced is true
// only for a glance; after a refused or a parried blow it stays false, so the caller has to look
// at the striker's phase to learn of a parry.
void ArenaSim::resolve_bone_hit(int attacker_slot, int victim_slot, BoneId bone_id, const Vec3& point,
                                const Vec3& dir, float power, const Vec3& blade_velocity, bool& glanced) {
    glanced = false;
    if (attacker_slot < 0 || attacker_slot >= kRegionSlotCount || victim_slot < 0 ||
        victim_slot >= kRegionSlotCount)
        return;
    CombatantSlot& AS = slots[static_cast<size_t>(attacker_slot)];
    CombatantSlot& VS = slots[static_cast<size_t>(victim_slot)];
    CombatantState& A = AS.state;
    CombatantState& V = VS.state;
    const uint8_t bone = static_cast<uint8_t>(bone_id);
    const uint8_t vphase = sf::phase(V);
    // 1. Entry.
    if (is_out_of_fight_phase(vphase)) return;
    if (!can_combatants_engage(A, V)) return;
    // Recorded before the glance and parry stages, so a blow on the owner or on what the owner
    // owns counts even when it does no harm.
    if (arena == ArenaId::PersonalIsland && A.player_id != 0 && A.player_id != personal_island.owner_id &&
        (V.player_id == personal_island.owner_id || V.owner_id == personal_island.owner_id)) {
        record_personal_island_crime(A.player_id, personal_island.owner_id, 0, point);
    }
    BoneHit h{*this, attacker_slot, victim_slot, AS, VS, A, V, bone, point, dir};

    // 2. Weapon row; 3. glancing blows.
    const WeaponKind wrow_kind = cf::custom_loadout(A) != 0 ? static_cast<WeaponKind>(A.main_weapon % 24)
                                                            : class_weapon(A.loadout);
    const WeaponStats& W = weapon_row(wrow_kind);
    const bool stab = A.attack_kind == AttackKind::Stab;
    float q = 0.0f;
    bool leap = false;
    if (h.glancing_blow(blade_velocity, stab, q, leap)) {
        glanced = true;
        return;
    }

    // 4. Martial driver and the haft.
    const Vec3 a_world = combatant_world_pos(A);
    const uint8_t driver =
        martial::resolve_martial_driver(A, pure_tourney_law, martial::in_tourney_ground(arena, a_world));
    // Power is the sample number over five: with a haft fraction of 0.5, samples 1 and 2 are haft
    // hits and sample 3 is not.
    const bool haft = power < W.haft_fraction;
    const bool close = haft || horiz_dist(a_world, combatant_world_pos(V)) < 1.1f;
    // Standing closer than 1.1 m spoils a blow only for polearms; other weapons count as inner by
    // the haft alone.
    const bool inner = driver == martial::kDriverPolearm ? close : haft;
    const float inner_mult = driver == martial::kDriverPolearm && close ? 0.3f : 1.0f;
    const bool spear_close = driver == martial::kDriverPolearm && close;

    // 5. Parry and shield guard.
    float push_lift = 1.4f;
    float damage_scale = 1.0f;
    const uint8_t vph = sf::phase(V);
    if (h.parried_or_blocked(W, driver, vph, push_lift, damage_scale)) return;

    // 6. Bookkeeping of a landed blow.
    h.record_landed_blow(vph);
    const bool zwei = cf::custom_loadout(A) != 0 ? A.main_weapon == kWeaponZweihander
                                                 : (A.loadout == 1 || A.loadout > 4);
    const bool half_sword =
        driver == martial::kDriverHalfSword && (A.martial_flags & cf::kStanceHalfSword) != 0 && zwei;
    const uint8_t ak = cf::attack_u8(A);
    const bool overhead = A.attack_kind == AttackKind::Overhead || A.attack_kind == AttackKind::AltOverhead;
    const bool mordhau = driver == martial::kDriverHalfSword && martial::is_mordhau_overhead_strike(A);
    const bool hs_stab = half_sword && stab;

    // 7. Base damage.
    bool critical = false;
    float damage = h.base_damage(W, driver, stab, overhead, ak, q, damage_scale, leap, critical);

    // 8. The Risen Ferryman.
    bool protected_blow = false;
    bool strikes_ferryman = false;
    // Must come before the soaking and severing stages, which read both flags, and it counts this
    // hit before soak_blow compares the count with 3.
    h.risen_ferryman_blow(damage, protected_blow, strikes_ferryman);

    // 9. Inner hits.
    if (inner) {
        if (driver == martial::kDriverPolearm) {
            damage *= inner_mult;
            h.ev(CombatEventKind::SourSpotShove, bone, damage);
        } else {
            // Other weapons keep about a third of the damage on the haft, so 30 becomes 10.2.
            damage *= 0.34f;
        }
    }

    // 10. Creature kinds.
    const bool blunt_like = W.blunt != 0 || mordhau;
    const bool riposte = AS.swing_is_riposte != 0;
    const uint8_t vkind = sf::mob_archetype(V);
    // This line asks about the striker; those below ask about the victim, and as vkind has one
    // value at most one of them applies.
    if (sf::mob_archetype(A) == 4) damage *= 1.25f;
    if (vkind == 1 && (blunt_like || overhead)) damage *= 1.35f;
    if (vkind == 2 && (riposte || ak == 1 || ak == 2)) damage *= 1.4f;
    if (vkind == 3 && (overhead || stab)) damage *= 1.25f;
    if (vkind == 4 && riposte) damage *= 1.45f;
    const float pre_armor = damage;
    // A slot with no maximum of its own uses the anatomy's, so the health shares below never rest
    // on zero.
    const float max_hp = VS.max_hp > 0.0f ? VS.max_hp : anatomy.anatomy_scalar_a;
    bool marked = false;
    // A climber's blow counts as marked only on the creature it is latched to. A head latch on
    // kind 5 does nothing until boss_phase leaves 0, whereas a shin latch works from the start.
    if ((vkind == 5 || vkind == 6 || vkind == 7) && AS.latched_target_id == V.entity_id &&
        (AS.latch_spot == sf::kLatchSpotShin ||
         (AS.latch_spot == sf::kLatchSpotHead && !(vkind == 5 && V.boss_phase == 0)))) {
        marked = true;
        damage *= 2.75f;
    }

    // 11. Boss and broodmother armour.
    h.boss_armour(damage, vkind, marked, inner);

    const BlowTraits t{inner, critical, marked, blunt_like, hs_stab, protected_blow, strikes_ferryman, mordhau};
    // 12. Armour.
    const BoneArmorKind akind = h.armour_on_bone(damage, t, vkind, pre_armor, max_hp);

    // 13. Soaking and health.
    h.soak_blow(damage, t, max_hp, vkind);

    // 14. Push, flinch and events.
    const float push = strikes_ferryman ? 1.6f : inner ? (spear_close ? 6.0f : 5.4f) : 4.2f;
    const float lift = strikes_ferryman ? 0.35f : push_lift;
    // The push is worked out in world axes and turned into the victim's own frame, where vel is
    // kept.
    V.vel = V.vel + world_to_combatant_dir(V, Vec3{dir.x * push, lift, dir.z * push});
    // A victim in the middle of its own release is pushed but not interrupted, so two fighters can
    // trade blows. A headless one does not flinch either.
    if (sf::phase(V) != combat_phase::kRelease && (V.flags & cf::kStatusHeadless) == 0) {
        interrupt_active_channels(victim_slot, A.entity_id, point);
        cf::enter_phase(V, combat_phase::kFlinched, inner ? 0.22f : 0.34f);
        V.attack_kind = AttackKind::None;
    }
    if (critical) h.ev(CombatEventKind::JointGapBypass, bone, damage);
    h.ev(CombatEventKind::Hit, bone, damage);
    // Three landed blows are enough to fill the alarm from zero.
    alarm_level = std::min(1.0f, alarm_level + 0.35f);

    // 15. Severing and death.
    h.sever_or_shatter(damage, t, akind, max_hp);

    // 16. The loose-bone club.
    h.wear_loose_bone_club();
}

}  // namespace tw
