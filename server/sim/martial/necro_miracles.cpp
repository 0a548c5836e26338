// Necro miracles spelled by rune strokes: the bone-knit ribbon, the limb
// re-graft, the ward sigil, the resurrection channel, and raising or
// reinforcing thralls from the floor's bones (at most two per caster, each
// living 35 s).
#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <functional>
#include <cstdio>

#include "server/sim/core/arena_sim.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/conduit_rod.h"
#include "shared/martial/thrall_assembly.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

namespace {

constexpr int kThrallCap = 2;
constexpr float kThrallLifetimeS = 35.0f;
// A graft adds 30, so a thrall without plating goes to 30 on the first graft and stops at 38 on
// the second.
constexpr float kPlatingCap = 38.0f;
constexpr float kRattleReach_m = 8.0f;
constexpr float kMaxStamina = 100.0f;
constexpr float kThrallPropReach_m = 8.5f;

// Plating level 0-3 of a thrall, kept in bits 1-2 beside its thrall bit.
uint8_t thrall_plating_level(const CombatantState& s) { return static_cast<uint8_t>((sf::thrall_plating(s) >> 1) & 3u); }

// Power of a miracle: cloth and a soul-lantern help, metal hinders.
float rune_power(const CombatantState& s) {
    float metal = 0.0f;
    float cloth = 0.0f;
    count_armor_materials_weighted(s, metal, cloth);
    // The lantern adds its bonus only while the weapon in use leaves a hand free.
    const float lantern = effective_offhand(s) == 4 && effective_weapon_stats(s).two_handed == 0 ? 0.15f : 0.0f;
    // Four points of cloth with a lantern give 1 + 0.20 + 0.15 = 1.35. Thirteen of metal alone
    // give 0.61, which is lifted to the floor of 0.62.
    return std::clamp(1.0f + 0.05f * cloth - 0.03f * metal + lantern, 0.62f, 1.65f);
}

constexpr float kRegraftReach_m = 10.0f;

// The props a thrall was built from leave the floor.
void consume_thrall_props(ArenaSim& sim, const martial::ThrallAssembly& rec) {
    std::array<uint32_t, martial::kThrallMaxProps> idx{};
    const int n = static_cast<int>(std::min<uint32_t>(rec.prop_count, martial::kThrallMaxProps));
    std::copy(rec.props, rec.props + n, idx.begin());
    // Highest first, so erasing one never moves another still to go.
    std::sort(idx.begin(), idx.begin() + n, std::greater<uint32_t>());
    // Sorting has put equal indices side by side, so unique can drop them. Without this a repeated
    // index would remove a second, unrelated prop: 2, 5, 5, 9 becomes 9, 5, 2.
    const auto last = std::unique(idx.begin(), idx.begin() + n);
    for (auto it = idx.begin(); it != last; ++it) {
        if (static_cast<size_t>(*it) < sim.loose_props.size()) sim.remove_prop_at(static_cast<size_t>(*it));
    }
}

}  // namespace

// Returns true when the miracle was cast. Each branch tests its conditions before it takes
// stamina, so a refused cast costs nothing; the channel in case 4 may have been paid for
// beforehand and refunds that itself.
bool ArenaSim::execute_necro_rune_miracle(int slot, uint8_t miracle) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // Armor enters twice: this factor scales the costs, while the rune power scales healing,
    // damage and the strength of a thrall graft.
    const float c = martial::cast_armor_factor(st);
    const float m = rune_power(st);
    const Quat q = Quat::from_axis_angle({0, 1, 0}, st.yaw) * Quat::from_axis_angle({1, 0, 0}, st.pitch);
    // F follows pitch and serves for aiming, while H below stays level and serves for placing
    // things on the ground. Both are turned into world directions, because a caster on a deck
    // keeps its yaw relative to the ship.
    Vec3 F = combatant_world_dir(st, q.rotate({0.0f, 0.0f, -1.0f}));
    F = length(F) > 1e-6f ? F / length(F) : Vec3{};
    const Vec3 H = combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)});
    const Vec3 me = combatant_world_pos(st);
    const float max_hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
    switch (miracle) {
        case 1: {
            const float cost = 16.0f * c;
            if (st.stamina < cost) return false;
            st.stamina -= cost;
            // Heals the caster on casting, whether or not the ribbon strikes: 17.6 hit points at
            // power 1. The outer test keeps the cap from lowering hit points that already exceed
            // the maximum.
            if (st.hp < max_hp) st.hp = std::min(st.hp + 0.55f * 32.0f * m, max_hp);
            ProjectileSlot p;
            p.net.id = next_id++;
            p.net.owner_id = st.entity_id;
            p.net.element = 3;
            p.net.kind = 11;
            p.net.pos = me + Vec3{0.0f, 1.25f, 0.0f} + F * 0.55f;
            p.net.vel = F * 20.0f;
            p.net.size = 1.2f;
            // At 20 m/s this lets the ribbon fly 9.5 m from its starting point.
            p.life = 0.475f;
            p.damage = 32.0f * m;
            p.owner_slot = slot;
            p.owner_state = st;
            launch_projectile(*this, p);
            emit(CombatEventKind::NecroMiracle, st.entity_id, 0, p.net.pos, 1, 32.0f * m, "Bone-Knit Ribbon");
            return true;
        }
        case 2: return regraft_floor_bone(slot, c);
        case 3: {
            const float cost = 20.0f * c;
            if (st.stamina < cost) return false;
            st.stamina -= cost;
            const Vec3 spot = me + H * 1.6f;
            TempBarrierSlot b;
            b.net.id = next_id++;
            b.net.kind = 3;
            b.net.variant = 1;
            // The floor is looked up from 1 m above the spot, and the sigil lies 4 cm over what is
            // found. Its half extents make it 5.2 m square.
            b.net.pos = Vec3{spot.x, eval_support_floor_y(spot.x, spot.y + 1.0f, spot.z) + 0.04f, spot.z};
            b.net.half_extents = Vec3{2.6f, 0.06f, 2.6f};
            b.ttl_s = 8.0f;
            b.owner_id = st.entity_id;
            const Vec3 at = b.net.pos;
            spawn_temp_barrier(*this, b);
            emit(CombatEventKind::NecroMiracle, st.entity_id, 0, at, 3, 2.6f, "Ossuary Ward Sigil");
            return true;
        }
        case 4: {
            // The shared phase machine may already have opened the channel
            // and paid for it (so the client predicts it); then only the
            // target is this step's.
            const bool opened = sf::phase(st) == combat_phase::kRibWiring && cf::channel_kind(st) == 4;
            const float cost = 24.0f * c;
            // A channel that is already open has been paid for, so neither the charge nor the
            // stamina is tested again; testing them could refuse a cast the caster had just paid
            // for.
            if (!opened && (cf::mend_charges(st) == 0 || st.stamina < cost)) return false;
            int target = -1;
            // Starting at the reach makes one comparison do for both range and nearest. An ally at
            // exactly 8 m still counts, and of two equally near the higher slot wins.
            float best = kRattleReach_m;
            for (int i = 0; i < kCombatantSlotCount; ++i) {
                const CombatantSlot& t = slots[static_cast<size_t>(i)];
                if (i == slot || t.active != 1 || !is_allied_combatant(st, t.state)) continue;
                const uint8_t ph = sf::phase(t.state);
                if (ph != sf::kPhaseDead && ph != sf::kPhaseDowned && ph != sf::kPhaseReviving) continue;
                const float d = length(combatant_world_pos(t.state) - me);
                if (d <= best) {
                    best = d;
                    target = i;
                }
            }
            if (target < 0) {
                // Nobody to bring back: the channel the machine opened is
                // closed and what it took for it is given back.
                if (opened) {
                    cf::clear_to_ready(st);
                    // The cap keeps the refund from lifting stamina above 100 if some has been
                    // regained since the channel opened.
                    st.stamina = std::min(st.stamina + cost, kMaxStamina);
                }
                return false;
            }
            if (!opened) st.stamina -= cost;
            const uint64_t target_id = slots[static_cast<size_t>(target)].state.entity_id;
            // The target is remembered by entity id and not by slot, so a slot that changes hands
            // during the channel is not mistaken for the ally.
            s.revive_target_id = target_id;
            // Entered again even when the phase machine opened the channel, so its 1.35 s are set
            // from the moment the target is known.
            cf::enter_phase(st, combat_phase::kRibWiring, 1.35f);
            cf::channel_kind(st) = 4;
            emit(CombatEventKind::NecroMiracle, st.entity_id, target_id, me + Vec3{0.0f, 1.2f, 0.0f}, 4, 1.0f,
                 "Rattle Back to Life");
            return true;
        }
        case 5: return raise_or_reinforce_thrall(slot, c, m, me + H * 2.2f);
        default: return false;
    }
}

// Pairs a loose bone with an ally who lacks it and sends the bone flying there as a homing
// projectile. The graft itself is not done here; the projectile carries the kind and bone it
// needs.
bool ArenaSim::regraft_floor_bone(int slot, float cost_factor) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const float cost = 14.0f * cost_factor;
    if (cf::mend_charges(st) == 0 || st.stamina < cost) return false;
    const Vec3 me = combatant_world_pos(st);
    // The ally in the highest slot within reach that misses what the bone
    // prop of `kind` (0 a limb bone, 1 the skull, 2 the jaw) would give back.
    auto ally_missing = [&](uint8_t kind) {
        constexpr uint16_t kLimbBones = 0x0FF0;  // bones 4-11
        // Each prop kind maps to the bits it can fill: 0x0004 for the skull and 0x0008 for the
        // jaw. A missing mask of 0x0024 therefore matches a skull prop and not a jaw.
        const uint16_t want = kind == 0 ? kLimbBones : kind == 1 ? uint16_t{1u << 2} : uint16_t{1u << 3};
        for (int i = kCombatantSlotCount - 1; i >= 0; --i) {
            const CombatantSlot& t = slots[static_cast<size_t>(i)];
            // The caster is exempt from the alliance test, so it can mend itself.
            if (t.active != 1 || (i != slot && !is_allied_combatant(st, t.state))) continue;
            const uint8_t ph = sf::phase(t.state);
            if (ph == sf::kPhaseDead || ph == sf::kPhaseRising || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving)
                continue;
            if (length(combatant_world_pos(t.state) - me) > kRegraftReach_m) continue;
            if ((t.state.missing_bones & want) != 0) return i;
        }
        return -1;
    };
    int prop = -1;
    int ally = -1;
    float best = kRegraftReach_m;
    for (size_t k = 0; k < loose_props.size(); ++k) {
        const LooseProp& lp = loose_props[k];
        if (lp.net.kind > 2 || !phys::body_is_valid(lp.body)) continue;
        const float d = length(lp.net.pos - me);
        if (!(d <= best)) continue;
        const int a = ally_missing(lp.net.kind);
        // The best distance shrinks only after an ally has been found. A skull 2 m away that
        // nobody lacks thus does not shut out a needed arm bone at 5 m.
        if (a < 0) continue;
        best = d;
        prop = static_cast<int>(k);
        ally = a;
    }
    if (prop < 0) return false;
    // Paid only now that both bone and ally are known; the charge was tested above, so the
    // subtraction cannot wrap around.
    cf::mend_charges(st) = static_cast<uint8_t>(cf::mend_charges(st) - 1);
    st.stamina -= cost;
    const LooseProp& lp = loose_props[static_cast<size_t>(prop)];
    // Kind, bone and place are copied out first, because the reference into the list no longer
    // stands for this prop once it has been removed.
    const uint8_t kind = lp.net.kind;
    const uint8_t bone = lp.bone;
    const Vec3 from = lp.net.pos;
    remove_prop_at(static_cast<size_t>(prop));
    const CombatantState& target = slots[static_cast<size_t>(ally)].state;
    const Vec3 chest = combatant_world_pos(target) + Vec3{0.0f, 1.15f, 0.0f};
    const Vec3 to = chest - from;
    const float len = length(to);
    // A bone lying exactly at the ally's chest has no direction to it, so it starts straight up.
    const Vec3 dir = len > 1e-6f ? to / len : Vec3{0.0f, 1.0f, 0.0f};
    ProjectileSlot p;
    p.net.id = next_id++;
    p.net.owner_id = st.entity_id;
    p.net.element = 3;
    p.net.kind = 10;
    p.net.pos = from + dir * 0.18f;
    p.net.vel = dir * 32.0f;
    p.net.size = 0.22f;
    // Enough for the longest trip: 1.2 s at 32 m/s is 38 m, while bone and ally, each within 10 m
    // of the caster, are about 20 m apart at most.
    p.life = 1.2f;
    p.home_target_id = target.entity_id;
    p.home_head_part = kind;
    p.home_limb_bone = bone;
    p.owner_slot = slot;
    p.owner_state = st;
    launch_projectile(*this, p);
    emit(CombatEventKind::NecroMiracle, st.entity_id, target.entity_id, from, 2, 1.0f, "Magnetic Limb Re-Graft");
    return true;
}

// Gathers props, tries to assemble a thrall from them, then either strengthens the weakest living
// thrall or spawns a new one. Payment comes after the last possible refusal on each path, so a
// false return has taken neither bones, charge nor stamina.
bool ArenaSim::raise_or_reinforce_thrall(int slot, float cost_factor, float power, const Vec3& summon) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const float cost = 20.0f * cost_factor;
    if (st.stamina < cost) return false;

    // What the floor near the caster or the summon point offers, nearest first.
    const Vec3 me = combatant_world_pos(st);
    std::array<martial::FloorPropCandidate, kMaxLooseProps> near{};
    int n = 0;
    for (size_t k = 0; k < loose_props.size() && n < static_cast<int>(near.size()); ++k) {
        const LooseProp& lp = loose_props[k];
        if (!phys::body_is_valid(lp.body)) continue;
        // The nearer of the two distances counts, squared, against 72.25. The negated test also
        // drops a NaN, which would have no proper place in the sort below.
        const float d2 = std::min(length_sq(lp.net.pos - summon), length_sq(lp.net.pos - me));
        if (!(d2 <= kThrallPropReach_m * kThrallPropReach_m)) continue;
        martial::FloorPropCandidate& c = near[static_cast<size_t>(n++)];
        // Being a list index, this holds only as long as loose_props is not changed before the
        // chosen props are consumed.
        c.prop_id = static_cast<uint32_t>(k);  // the prop's place in the list
        c.prop_kind = lp.net.kind;
        c.bone = lp.bone;
        c.weapon = lp.weapon;
        c.offhand = lp.offhand;
        // For example, 4.0 has the bits 0x40800000 and 9.0 has 0x41100000, so comparing the
        // integers gives the same order.
        c.order = std::bit_cast<uint32_t>(d2);  // a non-negative float orders as its bits
    }
    // Nearest first; equal distances keep the props' own order.
    std::sort(near.begin(), near.begin() + n,
              [](const martial::FloorPropCandidate& a, const martial::FloorPropCandidate& b) {
                  return a.order < b.order || (a.order == b.order && a.prop_id < b.prop_id);
              });
    const martial::ThrallAssembly rec = martial::assemble_thrall_from_floor_props(near.data(), n);
    const bool assembled = rec.ok == 1;

    int thralls = 0;
    int weakest = -1;
    float weakest_score = 0.0f;
    bool free_slot_found = false;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& t = slots[static_cast<size_t>(i)];
        if (t.active != 1 || t.reclaim_any == 1) free_slot_found = true;
        // Only living thralls of this caster count toward the cap; those of other raisers are
        // ignored.
        if (t.active != 1 || t.is_necro_thrall != 1 || t.thrall_owner_id != st.entity_id) continue;
        if (sf::phase(t.state) == sf::kPhaseDead) continue;
        ++thralls;
        // A thrall with 90 hit points, no plating levels and a missing bone scores 50, below a
        // whole one with 50 hit points at level 1, which scores 80. The first is thus the one
        // mended. On a tie the lower slot is kept.
        const float score = t.state.hp + 30.0f * static_cast<float>(thrall_plating_level(t.state)) -
                            (t.state.missing_bones != 0 ? 40.0f : 0.0f);
        if (weakest < 0 || score < weakest_score) {
            weakest = i;
            weakest_score = score;
        }
    }
    // Bones from the floor pay for the thrall; without them a mend charge
    // conjures one.
    auto pay = [&] {
        if (assembled) {
            consume_thrall_props(*this, rec);
        } else {
            cf::mend_charges(st) = static_cast<uint8_t>(cf::mend_charges(st) - 1);
        }
        st.stamina -= cost;
    };
    // Refusing here is what keeps the subtraction in pay from wrapping: without assembled bones
    // there is at least one charge left to take.
    if (!assembled && cf::mend_charges(st) == 0) return false;

    if (thralls >= kThrallCap) {
        if (weakest < 0) return false;
        pay();
        CombatantSlot& t = slots[static_cast<size_t>(weakest)];
        const float t_max = t.max_hp > 0.0f ? t.max_hp : anatomy.anatomy_scalar_a;
        // Reinforcing makes the skeleton whole, restores the armor, starts the 35 s lifetime again
        // and heals up to the thrall's own maximum.
        t.state.missing_bones = 0;
        cf::status_flags(t.state) &= static_cast<uint8_t>(~0x38u);
        for (uint8_t& b : t.state.armor_condition) b = 100;
        t.thrall_lifetime_s = kThrallLifetimeS;
        t.state.hp = std::min(t.state.hp + 35.0f * power, t_max);
        sf::bone_plating(t.state) = std::min(sf::bone_plating(t.state) + 30.0f, kPlatingCap);
        t.plating_age_s = 0.0f;
        // The level rises by one and stops at 3, then moves into bits 1 and 2 with the thrall bit
        // kept set: level 0 becomes 1 and is stored as 3, and level 3 stays 3, stored as 7.
        const uint8_t level = static_cast<uint8_t>(std::min<uint8_t>(thrall_plating_level(t.state), 2) + 1);
        sf::thrall_plating(t.state) = static_cast<uint8_t>(level * 2 + 1);
        emit(CombatEventKind::ThrallRaised, st.entity_id, t.state.entity_id, combatant_world_pos(t.state), level,
             t.state.hp, "Ablative Bone-Plating Grafted");
        return true;
    }
    if (!free_slot_found) return false;
    const Vec3 spot{summon.x, eval_support_floor_y(summon.x, me.y + 1.0f, summon.z), summon.z};
    const uint64_t id = spawn_bot(0);
    int ti = -1;
    // The spawn hands back an entity id, so its slot has to be searched for. An id of 0 skips the
    // search and ends in a refusal before anything is paid.
    for (int i = 0; i < kCombatantSlotCount && id != 0; ++i) {
        if (slots[static_cast<size_t>(i)].active == 1 && slots[static_cast<size_t>(i)].state.entity_id == id) ti = i;
    }
    if (ti < 0) return false;
    pay();
    const char* name = assembled ? "Risen Bone-Thrall" : "Hydra-Tooth Thrall";
    CombatantSlot& t = slots[static_cast<size_t>(ti)];
    // The fixed spot is in force only across the reset below and is switched off right after it.
    t.fixed_respawn = 1;
    t.fixed_respawn_pos = spot;
    t.leash_radius = 16.0f;
    if (rec.health > 0.0f) t.max_hp = rec.health;
    std::snprintf(t.state.name, sizeof t.state.name, "%s", name);
    reset_combatant(ti, spot);
    // Ownership, team, gear and missing bones are written after the reset, so that it cannot
    // overwrite them.
    t.is_necro_thrall = 1;
    t.thrall_owner_id = st.entity_id;
    t.thrall_lifetime_s = kThrallLifetimeS;
    t.fixed_respawn = 0;
    // A raiser that is not a player passes on its own owner's id, so the thrall still belongs to
    // the player at the top of the chain.
    sf::owner_player_id(t.state) = st.player_id != 0 ? st.player_id : sf::owner_player_id(st);
    t.state.team = st.team;
    t.state.guild_id = st.guild_id;
    t.state.crew_id = st.crew_id;
    t.state.main_weapon = rec.weapon;
    t.state.offhand = rec.offhand;
    t.state.custom_class = 1;
    // A mask of 0x0500 lacks a bone from each of the two leg pairs tested below and sets crawling;
    // 0x0300 lacks both bones of one pair and does not.
    t.state.missing_bones = rec.missing_mask;
    t.state.hp = rec.health;
    // Without a bone of either leg it can only crawl.
    if ((rec.missing_mask & 0x0300u) != 0 && (rec.missing_mask & 0x0C00u) != 0)
        cf::status_flags(t.state) |= cf::kStatusCrawling;
    sf::thrall_plating(t.state) = 1;
    agent::AgentReflexConfig cfg{};
    cfg.role = agent::AgentRole::Skirmisher;
    cfg.reaction_min_s = 0.18f;
    cfg.reaction_max_s = 0.26f;
    // The slot is mixed in so that thralls raised on the same tick do not share a seed.
    cfg.seed = tick + 37u * static_cast<uint32_t>(ti);
    t.reflex_brain = std::make_unique<agent::AgentReflexBrain>(cfg);
    t.merc_intent.goal = agent::AgentGoal::EscortParty;
    t.merc_intent.position = me;  // the thrall walks the world, never the raiser's deck
    t.merc_intent.has_position = true;
    if (assembled) {
        cf::enter_phase(t.state, sf::kPhaseRising, 2.6f);
        // Set after the phase is entered, so that this value stands and not the one enter_phase
        // gives the timer.
        t.state.phase_timer = 1.6f;
    } else {
        cf::enter_phase(t.state, sf::kPhaseRising, 2.4f);
        // The high bit marks a conjured thrall, and the lower bits of the byte are left as they
        // were.
        t.state.boss_phase |= 0x80u;
    }
    // It faces the way its raiser faces in the world.
    const ShipSlot* deck = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr;
    // On a deck the caster's yaw is relative to the ship, so the ship's yaw is added and the sum
    // wrapped. Without a ship, or with one that is not found, the yaw is already a world angle.
    t.state.yaw = deck != nullptr ? wrap_angle(st.yaw + deck->net.yaw) : st.yaw;
    // Saved once weapon, offhand and class are in place, so the stored build is the thrall's and
    // not that of the plain bot it was spawned as.
    save_slot_base_build(ti);
    sync_bone_bodies(ti, combatant_world_pose(t.state));
    emit(CombatEventKind::ThrallRaised, st.entity_id, t.state.entity_id, spot, assembled ? 1 : 2, rec.health, name);
    return true;
}

}  // namespace tw
