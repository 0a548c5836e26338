// What a melee blow on a bone does: glance, guard, damage, armour, push,
// severing and death, in sixteen ordered stages.
#include "server/sim/combat/bone_hits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/interim/sim/interim_hit_deps.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/loadout/worn_items.h"
#include "shared/character/combat_modifiers.h"
#include "shared/character/equipment.h"
#include "shared/interim/character/interim_pose_deps.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"

namespace tw {

namespace {

constexpr float kArmorMult[5][2] = {
    // {otherwise, crushing}
    {1.0f, 1.0f}, {0.92f, 0.92f}, {0.65f, 1.15f}, {0.76f, 1.08f}, {0.54f, 1.18f},
};

constexpr uint8_t kPropKindForWeapon[23] = {5, 6, 10, 11, 12, 13, 21, 22, 23, 24, 25,
                                            26, 28, 29, 30, 32, 33, 34, 35, 36, 0, 38, 39};

constexpr uint8_t kFlagRiposte = 1u << 2;
constexpr uint8_t kFlagDisarmed = 1u << 3;
constexpr uint8_t kFlagCrawling = 1u << 4;
constexpr uint8_t kFlagHeadless = 1u << 5;
constexpr uint8_t kFlagNonPlayer = 1u << 7;

bool is_ferryman(const CombatantState& s) { return std::strcmp(s.name, "Risen Ferryman") == 0; }
bool lineage_can_be_cut(const CombatantState& s) {
    // The Skeleton row keeps no whole body; the Human row does and cannot be cut.
    const uint8_t lin = sf::lineage(s) < 2 ? sf::lineage(s) : 0;
    return !kLineageTraitsTable[lin].keeps_body;
}
float horiz_dist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 local_forward(float yaw) { return Vec3{-std::sin(yaw), 0.0f, -std::cos(yaw)}; }

}  // namespace

uint8_t primary_bone_for_armor_slot(ArmorSlotId slot) {
    static constexpr uint8_t kBone[6] = {2, 1, 6, 7, 0, 11};
    return slot < 6 ? kBone[slot] : 1;
}

uint8_t prop_kind_for_weapon(WeaponKind weapon) {
    if (weapon == 0 || weapon > 23) return 4;
    return kPropKindForWeapon[weapon - 1];
}

Vec3 weapon_prop_half_extents(WeaponKind w) {
    if (w == 1 || w == 6 || w == 16 || w == 17) return {0.06f, 0.72f, 0.06f};
    if (w == 2 || w == 19) return {0.14f, 0.58f, 0.1f};
    return {0.05f, 0.45f, 0.05f};
}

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

bool slash_quality(float speed, float& q) {
    if (!(speed >= 2.2f)) return false;
    q = std::clamp((speed - 2.2f) * 0.0896552f + 0.48f, 0.48f, 1.22f);
    return true;
}

bool stab_quality(float along, float& q) {
    if (!(along >= 1.35f)) return false;
    q = std::clamp((along - 1.35f) * 0.14f + 0.58f, 0.58f, 1.24f);
    return true;
}

int round_half_away(float v) { return static_cast<int>(std::round(v)); }

WeaponKind class_weapon(uint8_t loadout) {
    static constexpr WeaponKind kClass[5] = {0, 1, 2, 6, 5};
    return loadout < 5 ? kClass[loadout] : 1;
}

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
    if (vphase == 11 || vphase == 12 || vphase == 20 || vphase == 21) return;
    if (!can_combatants_engage(A, V)) return;
    if (arena == ArenaId::PersonalIsland && A.player_id != 0 && A.player_id != personal_island.owner_id &&
        (V.player_id == personal_island.owner_id || V.owner_id == personal_island.owner_id)) {
        record_personal_island_crime(A.player_id, personal_island.owner_id, 0, point);
    }
    auto ev = [&](CombatEventKind k, uint8_t byte, float value) { emit(k, A.entity_id, V.entity_id, point, byte, value, ""); };
    auto evn = [&](uint8_t k, uint8_t byte, float value) { ev(static_cast<CombatEventKind>(k), byte, value); };

    // 2. Weapon row, facing and relative speed.
    const WeaponKind wrow_kind = cf::custom_loadout(A) != 0 ? static_cast<WeaponKind>(A.main_weapon % 24)
                                                            : class_weapon(A.loadout);
    const WeaponStats& W = weapon_row(wrow_kind);
    const Vec3 facing = combatant_world_dir(A, local_forward(A.yaw)).normalized();
    auto deck_velocity = [&](const CombatantState& s) {
        if (s.parent_ship_id == 0) return Vec3{};
        const ShipSlot* ship = find_ship(s.parent_ship_id);
        if (ship == nullptr) return Vec3{};
        const float w = (ship->net.yaw - ship->prev_heading) * 60.0f;  // yaw rate, rad/s
        const float dx = point.x - ship->net.pos.x;
        const float dz = point.z - ship->net.pos.z;
        Vec3 v = ship->net.vel;
        v.x += w * dz;
        v.z -= w * dx;
        return v;
    };
    const Vec3 rel = blade_velocity - combatant_world_dir(V, V.vel) - deck_velocity(V);
    const SkeletonPose& apose = poses[static_cast<size_t>(attacker_slot)];

    // 3. Glancing blows.
    float q = 0.0f;
    const bool stab = A.attack_kind == AttackKind::Stab;
    if (stab) {
        const Vec3 axis = (apose.blade_points[5] - apose.blade_points[0]).normalized();
        const float m = dot(rel, axis);
        if (!stab_quality(m, q)) {
            glanced = true;
            ev(CombatEventKind(27), bone, m);
            return;
        }
    } else {
        const Vec3 own = blade_velocity - deck_velocity(A);
        const Vec3 sdir = length(own) > 0.001f ? own.normalized() : facing;
        const float speed = dot(rel, sdir);
        bool glance = dot(facing, point - apose.chest_point) < -0.1f;
        if (!glance && dot(facing, own) < 0.2f && A.phase_timer / std::max(A.phase_duration, 0.05f) < 0.22f)
            glance = true;
        if (!glance && !slash_quality(speed, q)) glance = true;
        if (glance) {
            glanced = true;
            ev(CombatEventKind(27), bone, speed);
            return;
        }
    }
    bool leap = false;
    if ((A.flags & cf::kStatusGrounded) == 0 && AS.swing_fling_s > 0.0f) {
        q = std::clamp(q + 0.085f * length(combatant_world_dir(A, A.vel)), 0.9f, 1.95f);
        leap = true;
    }

    // 4. Martial driver and the haft.
    const uint8_t driver =
        martial::resolve_martial_driver(A, pure_tourney_law, martial::in_tourney_ground(arena, A.pos));
    const bool haft = power < W.haft_fraction;
    const bool close = haft || horiz_dist(A.pos, V.pos) < 1.1f;
    const bool inner = driver == martial::kDriverPolearm ? close : haft;
    const float inner_mult = driver == martial::kDriverPolearm && close ? 0.3f : 1.0f;
    const bool spear_close = driver == martial::kDriverPolearm && close;

    // 5. Parry and shield guard.
    float push_lift = 1.4f;
    float damage_scale = 1.0f;
    const uint8_t vph = sf::phase(V);
    if ((vph == 4 || vph == 6) && (V.martial_flags & cf::kStanceShieldBash) == 0) {
        const Quat vrot = Quat::from_axis_angle(Vec3{0, 1, 0}, V.yaw) * Quat::from_axis_angle(Vec3{1, 0, 0}, V.pitch);
        const Vec3 vf = combatant_world_dir(V, vrot.rotate(Vec3{0.0f, 0.0f, -1.0f}));
        const SkeletonPose& vpose = poses[static_cast<size_t>(victim_slot)];
        const float a = dot(vf, (point - vpose.chest_point).normalized());
        const float b = dot(vf, (Vec3{A.pos.x, A.pos.y + 1.25f, A.pos.z} - vpose.chest_point).normalized()) - 0.12f;
        const bool shield = vph == 6;
        const float threshold = tuning.defence_cone_cos - (shield ? 0.14f : 0.0f);
        if (std::max(a, b) >= threshold) {
            if (driver == martial::kDriverFlail && V.phase_timer >= 0.18f) {
                V.stamina = std::max(0.0f, V.stamina - 14.0f);
                evn(86, bone, 0.55f);
                damage_scale = 0.55f;
                push_lift = 0.85f;
            } else {
                float cost = W.guard_stamina * (shield ? 0.85f : 0.65f);
                if (driver == martial::kDriverRiggingBreaker) cost *= shield ? 2.0f : 1.35f;
                // The axe's hook wears the shield down, never below 10.
                if (driver == martial::kDriverRiggingBreaker && shield)
                    VS.shield_integrity = static_cast<uint8_t>(std::max<int>(VS.shield_integrity, 28) - 18);
                const WeaponKind vw = effective_weapon(V);
                if (!shield && (vw == 13 || vw == 14)) cost = std::max(cost, 80.0f);
                V.stamina -= cost;
                cf::enter_phase(A, 10, 0.48f);
                AS.prev_blade_valid = 0;
                AS.cleave_budget = 0.0f;
                AS.regrow_timer_s = 0.0f;
                if (effective_weapon(A) == 21 && martial::consume_bone_club_hit(A)) evn(89, 0, 0.0f);
                bool holds = V.stamina > 0.0f;
                if (!shield) {
                    if (effective_weapon(V) == 21 && martial::consume_bone_club_hit(V))
                        emit(CombatEventKind(89), V.entity_id, A.entity_id, point, 0, 0.0f, "");
                    if (holds) cf::clear_to_ready(V);
                }
                if (holds) {
                    V.flags |= kFlagRiposte;
                    VS.riposte_window_s = 0.5f;
                    V.vel = V.vel + world_to_combatant_dir(V, dir * 2.2f);
                    if (shield) {
                        VS.last_attacker_slot = attacker_slot;
                        VS.last_attacker_age_s = 0.0f;
                        AS.since_striking_s = 0.0f;
                        record_slot_provocation(victim_slot, attacker_slot);
                    }
                    ev(shield && driver != martial::kDriverFlail ? CombatEventKind::ShieldBlocked
                                                                   : CombatEventKind::Parried,
                       bone, 0.0f);
                    if ((V.flags & kFlagNonPlayer) == 0 && sf::first_rise_stage(V) == 1 && is_ferryman(A)) {
                        sf::first_rise_stage(V) = 2;
                        emit(CombatEventKind(61), V.entity_id, A.entity_id, point, 2, 1.0f, "");
                    }
                    return;
                }
                V.stamina = 30.0f;
                V.flags |= kFlagDisarmed;
                cf::enter_phase(V, 9, 0.6f);
                if (vw == 21) {
                    V.bone_club = 0;
                    evn(89, 0, 0.0f);
                } else if (VS.has_pre_merchant_build == 0) {
                    const SkeletonPose& vp = poses[static_cast<size_t>(victim_slot)];
                    uint16_t def = 0, seed = 0;
                    take_item_id(VS.worn_ids, kWornMainWeapon, 1, vw, def, seed);
                    spawn_prop(prop_kind_for_weapon(vw), vp.weapon_grip, weapon_prop_half_extents(vw),
                               dir * 5.5f + Vec3{0, 4.2f, 0}, Vec3{6, 9, 3}, V.loadout, vw, 0, 12, 2, def, seed);
                }
                ev(CombatEventKind(7), bone, 0.0f);
                return;
            }
        }
    }

    // 6. Bookkeeping of a landed blow.
    VS.last_attacker_slot = attacker_slot;
    VS.last_attacker_age_s = 0.0f;
    if (attacker_slot != victim_slot && attacker_slot < 96 && victim_slot < 96 && AS.active == 1 &&
        VS.active == 1 && (V.flags & kFlagNonPlayer) != 0 && VS.credit_tracking == 1 && vph != 11) {
        if (std::find(VS.kill_credit.begin(), VS.kill_credit.end(), A.entity_id) == VS.kill_credit.end())
            VS.kill_credit.push_back(A.entity_id);
        VS.kill_credit_s = VS.kill_credit_full_s;
        sync_slot_hud_state(victim_slot);
    }
    if ((A.flags & kFlagNonPlayer) == 0 && !((V.flags & kFlagNonPlayer) != 0 && is_ferryman(V)))
        AS.since_striking_s = 0.0f;
    const bool zwei = cf::custom_loadout(A) != 0 ? A.main_weapon == 1 : (A.loadout == 1 || A.loadout > 4);
    const bool half_sword = driver == martial::kDriverHalfSword && (A.martial_flags & cf::kStanceHalfSword) != 0 && zwei;
    const uint8_t ak = cf::attack_u8(A);
    const bool overhead = ak == 3 || ak == 4;
    const bool mordhau = half_sword && overhead;
    const bool hs_stab = half_sword && stab;

    // 7. Base damage.
    float crit = 0.0f;
    if (driver == martial::kDriverDagger) {
        const Vec3 vf = local_forward(V.yaw);
        const Vec3 to_a{A.pos.x - V.pos.x, 0.0f, A.pos.z - V.pos.z};
        bool backstab = false;
        const float lf = std::hypot(vf.x, vf.z);
        const float la = std::hypot(to_a.x, to_a.z);
        if (lf > 0.0001f && la > 0.0001f && (vf.x * to_a.x + vf.z * to_a.z) / (lf * la) < -0.4226183f)
            backstab = true;
        const uint8_t skull_armor = cf::custom_loadout(V) != 0 ? V.bone_armor[2]
                                                               : ((V.worn_armor >> 2 & 1u) != 0 ? V.bone_armor[2] : 0);
        if (stab && ((bone >= 4 && bone <= 11) || (bone == 3 && skull_armor != 4)))
            crit = backstab ? 1.55f : 1.32f;
        else if (backstab)
            crit = 1.55f;
    }
    float column = 0.0f;
    if (driver == martial::kDriverTourneyClassic) {
        const martial::TourneySpec* spec = &martial::kTourneyLongswordSpec;
        if (cf::custom_loadout(A) != 0) {
            const WeaponKind k = A.main_weapon;
            if (k == 1 || k == 6 || k == 9 || k == 11) spec = &martial::kTourneyZweihanderSpec;
            else if (k == 2 || k == 12) spec = &martial::kTourneyMaulSpec;
        } else if (A.loadout == 1 || A.loadout == 3 || A.loadout > 4) {
            spec = &martial::kTourneyZweihanderSpec;
        } else if (A.loadout == 2) {
            spec = &martial::kTourneyMaulSpec;
        }
        column = overhead ? spec->damage[1] : stab ? spec->damage[2] : spec->damage[0];
    } else {
        column = overhead ? W.overhead_damage : stab ? W.stab_damage : W.slash_damage;
    }
    float damage = column * bone_damage_multiplier(bone) * q * damage_scale;
    if (driver != martial::kDriverTourneyClassic && (A.martial_flags & (cf::kStanceSwimming | cf::kStanceSeaFloor)) != 0)
        damage *= evaluate_underwater_melee_modifiers(true, effective_weapon(A), ak, false).effect;
    const bool critical = crit > 0.0f;
    if (critical) damage *= crit;
    if (q >= 1.35f && leap) damage *= 1.25f;

    // 8. The Risen Ferryman.
    bool protected_blow = false;
    bool strikes_ferryman = false;
    if (is_ferryman(A)) {
        damage = std::min(damage, 4.0f);
        protected_blow = true;
    }
    if (is_ferryman(V)) {
        strikes_ferryman = true;
        VS.ferryman_hits = static_cast<uint8_t>(std::min(250, VS.ferryman_hits + 1));
        if ((A.flags & kFlagNonPlayer) == 0) {
            uint8_t& stage = sf::first_rise_stage(A);
            if (stage >= 1 && stage <= 3 && VS.ferryman_hits < 4) {
                protected_blow = true;
                if (stage == 2) {
                    stage = 3;
                    evn(61, 3, 1.0f);
                }
            } else if (stage == 4 || (stage >= 1 && stage <= 3)) {
                stage = 5;
                emit(CombatEventKind(61), A.entity_id, 0, A.pos, 5, 0.0f, "");
            }
        }
    }

    // 9. Inner hits.
    if (inner) {
        if (driver == martial::kDriverPolearm) {
            damage *= inner_mult;
            evn(82, bone, damage);
        } else {
            damage *= 0.34f;
        }
    }

    // 10. Creature kinds.
    const bool blunt_like = W.blunt != 0 || mordhau;
    const bool riposte = AS.swing_is_riposte != 0;
    const uint8_t vkind = sf::mob_archetype(V);
    if (sf::mob_archetype(A) == 4) damage *= 1.25f;
    if (vkind == 1 && (blunt_like || overhead)) damage *= 1.35f;
    if (vkind == 2 && (riposte || ak == 1 || ak == 2)) damage *= 1.4f;
    if (vkind == 3 && (overhead || stab)) damage *= 1.25f;
    if (vkind == 4 && riposte) damage *= 1.45f;
    const float pre_armor = damage;
    const float max_hp = VS.max_hp > 0.0f ? VS.max_hp : anatomy.anatomy_scalar_a;
    bool marked = false;
    if ((vkind == 5 || vkind == 6 || vkind == 7) && AS.latched_target_id == V.entity_id &&
        (AS.latch_spot == 5 || (AS.latch_spot == 4 && !(vkind == 5 && V.boss_phase == 0)))) {
        marked = true;
        damage *= 2.75f;
    }

    // 11. Boss and broodmother armour.
    auto boss_stun = [&](float d) {
        cf::enter_phase(V, 10, d);
        V.attack_kind = AttackKind::None;
        V.boss_phase = 1;
        VS.stagger_s = d;
    };
    if (vkind == 5) {
        auto drain = [&] {
            VS.talos_stagger_budget -= damage;
            if (VS.talos_stagger_budget <= 0.0f) {
                VS.talos_stagger_budget = 0.0f;
                boss_stun(5.0f);
                evn(30, bone, damage);
            }
        };
        if (marked) {
            if (AS.latch_spot == 5 && V.boss_phase == 0) drain();
        } else if (V.boss_phase == 0) {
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
            if (bone >= 8 && bone <= 11 && !inner) {
                damage *= 1.35f;
                VS.brood_stagger_budget -= damage;
                if (VS.brood_stagger_budget <= 0.0f) {
                    VS.brood_stagger_budget = 0.0f;
                    boss_stun(3.5f);
                    emit(CombatEventKind(30), A.entity_id, V.entity_id, point, bone, damage, "Hssss—my chitin cracks!");
                }
            }
        } else if (bone >= 1 && bone <= 3) {
            damage *= 2.0f;
        }
    } else if (vkind == 6 && bone >= 1 && bone <= 3 && !inner && VS.hydra_heads > 0) {
        // Each head has its own armour; blows on the heads wear down the last one.
        const uint8_t head = static_cast<uint8_t>(std::min<int>(VS.hydra_heads, 7) - 1);
        VS.hydra_head_hp[head] -= damage;
        if (VS.hydra_head_hp[head] <= 0.0f) {
            VS.hydra_head_hp[head] = 0.0f;
            VS.hydra_heads = head;
            VS.hydra_regrow_s = 0.0f;
            spawn_prop(1, poses[static_cast<size_t>(victim_slot)].bones[2], Vec3{0.18f, 0.18f, 0.18f},
                       dir * 6.0f + Vec3{0, 4.5f, 0}, Vec3{5, 7, -4}, 0, 0, 0, 12, 2, 0, 0);
            evn(31, head, damage);
            // Fire and aether sear the stump shut.
            if (A.spell_element == 2 || A.spell_element == 3) {
                VS.hydra_burned_mask = static_cast<uint8_t>(VS.hydra_burned_mask | (1u << head));
                evn(32, head, damage);
            }
        }
    }

    // 12. Armour.
    const BoneArmorKind skull_kind = effective_bone_armor(V, 2);
    uint8_t armor_bone = bone;
    if (bone == 3 && (skull_kind == 4 || V.loadout == 2 || vkind != 0)) armor_bone = 2;
    const BoneArmorKind akind = effective_bone_armor(V, armor_bone);
    const bool in_ward = sf::in_ward_sigil(V) != 0;
    const bool crushing = blunt_like && !inner && !in_ward;
    if (!critical && !marked) damage *= armor_damage_multiplier(akind, crushing);
    if (hs_stab && !inner && akind >= 2 && akind <= 4) damage *= 1.45f;
    if ((akind == 2 || akind == 4) && !protected_blow && !inner && !in_ward && armor_bone <= 11) {
        const bool heavy = pre_armor >= (akind == 4 ? 44.0f : 38.0f);
        const bool low = V.hp - damage <= max_hp * (akind == 4 ? 0.48f : 0.62f);
        if (heavy || blunt_like || low) {
            V.worn_armor = static_cast<uint16_t>(V.worn_armor & ~(1u << armor_bone));
            V.bone_armor[armor_bone] = 0;
            VS.broken_armor_slots = static_cast<uint8_t>(VS.broken_armor_slots | (1u << armor_slot_for_bone(armor_bone)));
            const SkeletonPose& vp = poses[static_cast<size_t>(victim_slot)];
            const bool skull = armor_bone == 2;
            spawn_prop(skull ? 8 : 9, vp.bones[armor_bone], skull ? Vec3{0.14f, 0.14f, 0.14f} : Vec3{0.12f, 0.08f, 0.1f},
                       dir * 5.2f + Vec3{0, 3.8f, 0}, Vec3{7, -8, 5}, V.loadout, effective_weapon(V), 0, armor_bone,
                       akind, 0, 0);
            evn(12, armor_bone, damage);
        }
    }
    if (inner || akind == 2 || akind == 4) AS.cleave_budget = 0.0f;
    else AS.cleave_budget = std::max(0.0f, AS.cleave_budget - 0.85f);
    if (in_ward) damage *= blunt_like ? 0.65f : 0.8f;

    // 13. Soaking and health.
    const float soak_floor = std::max(max_hp * 0.25f, 25.0f);
    if (bone_ward_soaks(VS.bone_ward)) {
        const float soak = std::min(damage, kBoneWardSoak);
        VS.bone_ward = spend_bone_ward_charge(VS.bone_ward);
        ev(CombatEventKind(12), bone, soak);
        damage -= soak;
    }
    if (V.ward_points > 0.0f) {
        const float soak = std::min(damage, V.ward_points);
        damage -= soak;
        V.ward_points -= soak;
    }
    V.hp -= damage;
    if (protected_blow) {
        if (V.hp < soak_floor) V.hp = soak_floor;
    } else if (strikes_ferryman && VS.ferryman_hits > 3) {
        V.hp = 0.0f;
    }
    if (vkind == 6) V.hp = VS.hydra_heads == 0 ? 0.0f : V.hp <= 0.0f ? 1.0f : V.hp;
    {
        const int loss = round_half_away(damage * (critical ? 2.65f : 1.15f));
        const int floor_i = protected_blow ? 25 : 0;
        if (bone < 12) V.armor_condition[bone] = static_cast<uint8_t>(std::clamp(std::max(V.armor_condition[bone] - loss, floor_i), 0, 255));
    }

    // 14. Push, flinch and events.
    const float push = strikes_ferryman ? 1.6f : inner ? (spear_close ? 6.0f : 5.4f) : 4.2f;
    const float lift = strikes_ferryman ? 0.35f : push_lift;
    V.vel = V.vel + world_to_combatant_dir(V, Vec3{dir.x * push, lift, dir.z * push});
    if (sf::phase(V) != 2 && (V.flags & kFlagHeadless) == 0) {
        cf::enter_phase(V, 9, inner ? 0.22f : 0.34f);
        V.attack_kind = AttackKind::None;
    }
    if (critical) evn(87, bone, damage);
    ev(CombatEventKind::Hit, bone, damage);
    alarm_level = std::min(1.0f, alarm_level + 0.35f);

    // 15. Severing and death.
    const bool cuttable = lineage_can_be_cut(V);
    const SkeletonPose& vpose = poses[static_cast<size_t>(victim_slot)];
    auto severed = [&](uint8_t b) { return (V.missing_bones >> b & 1u) != 0; };
    const bool shatter_done = [&] {
        if (inner || protected_blow) {
            if (V.hp <= 0.0f && !protected_blow) shatter_skeleton(victim_slot, point, dir, 6.0f);
            return true;
        }
        return false;
    }();
    if (!shatter_done) {
        if ((bone == 2 || bone == 3) && cuttable && akind == 0 && damage >= anatomy.anatomy_scalar_b && !severed(3) &&
            V.hp > 0.0f)
            sever_bones(victim_slot, 0x0008, dir, 5.5f, vpose);
        float arm_frac = anatomy.anatomy_scalar_c;
        float leg_frac = anatomy.fall_break_fraction;
        bool ready = false;
        if (critical) {
            arm_frac = std::max(arm_frac, 0.84f);
            leg_frac = std::max(leg_frac, 0.84f);
            ready = bone < 12 && V.armor_condition[bone] == 0;
        }
        if ((bone == 4 || bone == 5) && V.hp > 0.0f && (V.hp <= max_hp * arm_frac || ready) && !severed(4) &&
            !severed(5)) {
            if (!cuttable) V.hp = 0.0f;
            else sever_bones(victim_slot, 0x0030, dir, 6.5f, vpose);
        }
        if ((bone == 0 || (bone >= 8 && bone <= 11)) && V.hp > 0.0f && (V.hp <= max_hp * leg_frac || ready)) {
            const uint16_t mask = bone == 0 ? 0x0F00 : (bone <= 9 ? 0x0300 : 0x0C00);
            if ((V.missing_bones & mask) != mask) {
                if (!cuttable || anatomy.body_kind == 2) {
                    V.hp = 0.0f;
                } else {
                    sever_bones(victim_slot, mask, dir, 6.0f, vpose);
                    const bool both = (V.missing_bones & 0x0300) != 0 && (V.missing_bones & 0x0C00) != 0;
                    if (anatomy.body_kind == 0 || both) V.flags |= kFlagCrawling;
                }
            }
        }
        if (V.hp <= 0.0f) {
            const bool head = bone == 2 || bone == 3;
            if (mordhau && head && cuttable) {
                evn(85, bone, damage);
                shatter_skeleton(victim_slot, point, dir, 12.5f);
            } else if (head && cuttable && !blunt_like && !strikes_ferryman && anatomy.anatomy_flag &&
                       (V.flags & kFlagHeadless) == 0 && !severed(2)) {
                sever_bones(victim_slot, 0x000C, dir + Vec3{0, 0.6f, 0}, 8.5f, vpose);
                V.hp = 18.0f;
                V.flags |= kFlagHeadless;
                VS.headless_s = anatomy.anatomy_scalar_d;
            } else {
                shatter_skeleton(victim_slot, point, dir, blunt_like ? 11.5f : 7.5f);
            }
        }
    }

    // 16. The loose-bone club.
    if (cf::custom_loadout(A) != 0 && A.main_weapon == 21) {
        uint8_t left = A.bone_club & 7u;
        if ((A.bone_club & 6u) == 0) left = 1;
        if (left == 1) {
            A.bone_club = 0;
            A.flags |= kFlagDisarmed;
            A.bone_reserve = static_cast<uint8_t>(std::min(12, A.bone_reserve + 1));
            evn(89, 0, 0.0f);
        } else {
            A.bone_club = static_cast<uint8_t>((A.bone_club & 0x18u) | std::min<uint8_t>(left - 1, 3));
        }
    }
}

}  // namespace tw
