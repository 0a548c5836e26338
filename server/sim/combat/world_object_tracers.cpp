// What a swinging blade does to the world's objects along its samples: ropes
// and their tie-offs, the quest cocoon, cuttable barriers, others' grapple
// ropes, hinged doors, weak struts, buildings, resource nodes and trees; then
// touch-holes and the starter mine.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/combat/world_object_hits.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/locomotion.h"
#include "shared/character/weapons.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/martial/martial_driver.h"
#include "shared/world/island_content.h"

namespace tw {

namespace {

// Applies one blade sample to the breakable and harvestable things in the region, and handles the
// related hits on ship touch-holes and the starter mine. The main pass tests ropes, cocoon,
// barriers, grapples, doors, struts, buildings and resources in a fixed order, calling the door
// and resource helpers on the way. The resource helper tries nodes, then trees, then ore veins,
// and stops at the first that gives something. Doors, buildings, resources and the mine mark bits
// in the slot's swing_hit_mask, so later samples of the same swing pass them by. Harvests go both
// to the harvests queue and out as combat events.
constexpr uint8_t kBreakerDriver = 10;           // Shield & Rigging Breaker, the axes
constexpr float kRopeR2 = 0.4225f;               // 0.65 m
constexpr float kRopeBreakerR2 = 1.3225f;        // 1.15 m
// The post radii are plain metres and are squared where they are used, while the two rope limits
// above are already squares.
constexpr float kPostR = 0.72f;
constexpr float kPostBreakerR = 1.22f;
constexpr float kCocoonReachM = 1.45f;
constexpr float kStrutReachM = 1.75f;
constexpr float kStrutHeftKg = 2.8f;
constexpr float kMineReachM = 2.85f;
constexpr int kBuildingBit = 121;
constexpr int kMineBit = 124;
constexpr int kDoorBitWorldObjectTracers = 124;
constexpr int kResourceBit = 125;
constexpr float kDoorReachM = 1.65f;
constexpr float kDoorHeightM = 1.75f;
constexpr float kDoorOpenAngle = 1.5707964f;
constexpr float kDoorBurstAngle = 1.95f;
constexpr float kDoorBurstRate = 16.0f;
constexpr float kDoorHoldS = 5.0f;
constexpr float kDoorCombatLockS = 6.0f;         // recent combat that keeps a hub gate shut
constexpr float kNodeLiftM = 0.55f;
constexpr float kNodeReachM = 2.15f;
constexpr float kNodeRegrowthS = 45.0f;
constexpr int kCarryCap = 99;
constexpr float kTreeMinReachM = 0.85f;
constexpr float kTreeReachExtraM = 1.45f;
constexpr float kTreeHeightM = 2.4f;
constexpr float kGroveFellableGrowth = 0.15f;    // a grove below this share of regrowth stands as stumps
constexpr float kVeinReachExtraM = 1.25f;
constexpr float kVeinHeightExtraM = 1.0f;
constexpr float kVeinCooldownS = 30.0f;
constexpr int kVeinOre = 2;

// What a struck node of each kind gives and which weapons take it.
struct NodeYield {
    uint8_t kind;
    int amount;
    bool chopping;   // a chopping weapon takes it
    bool crushing;   // a crushing weapon takes it
};
// A kind has one row, and a weapon needs to match just one of the row's flags. A halberd counts as
// both chopping and crushing, so it takes all three kinds; a plain mace takes iron and cut stone
// but no timber.
constexpr NodeYield kNodeYields[] = {
    {kNodeKindIronVein, 2, true, true},
    {kNodeKindTimberGrove, 3, true, false},
    {kNodeKindCutStone, 3, false, true},
};

// r2 is a squared distance. Testing the halfway point as well as the current one catches a thin
// rope that a fast blade would step over between two ticks.
bool near_segment(const Vec3& cur, const Vec3& mid, const Vec3& a, const Vec3& b, float r2) {
    return dist2_point_segment(cur, a, b) <= r2 || dist2_point_segment(mid, a, b) <= r2;
}

// The flag bits above the slots live in the same swing mask.
bool mask_bit(const ArenaSim::CombatantSlot::SlotHitMask& m, int bit) { return m.test(bit); }
void set_mask_bit(ArenaSim::CombatantSlot::SlotHitMask& m, int bit) { m.set(bit); }

// Either the weapon row's blunt value or the half-sword zweihander stance is enough. The list then
// adds weapons that must count as crushing whatever their row says.
bool is_crushing(const CombatantState& st, uint8_t driver) {
    const WeaponKind w = effective_weapon(st);
    if (weapon_row(w).blunt != 0 || martial::is_half_sword_zweihander(st, driver)) return true;
    return w == kWeaponCryptMaul || w == kWeaponFlangedMace || w == kWeaponTourneyMaul || w == kWeaponHalberd ||
           w == kWeaponMorningStarFlail || w == kWeaponLooseBoneClub;
}

// The breaker driver makes a weapon chopping by itself, even when its kind is not one of the three
// named here.
bool is_chopping(const CombatantState& st, uint8_t driver) {
    const WeaponKind w = effective_weapon(st);
    return w == kWeaponHalberd || w == kWeaponBoardingAxe || w == kWeaponDaneAxe || driver == kBreakerDriver;
}


// A counter near the cap fills to it; none passes it.
int add_capped(int have, int amount) { return have + amount >= kCarryCap ? kCarryCap : have + amount; }

// One use of the Loose-Bone Club; the last shatters it.
void wear_bone_club(ArenaSim& sim, CombatantState& st, const Vec3& cur) {
    if (effective_weapon(st) != kWeaponLooseBoneClub) return;
    // The low three bits hold the uses left. Both 0 and 1 are taken as one last use, so the
    // subtraction cannot wrap below zero and a club with an unset count shatters on its first
    // wear. A count of 3 goes to 2, then 1, and the third wear shatters it.
    uint8_t uses = static_cast<uint8_t>(st.bone_club & 0x7u);
    if ((uses & 0x6u) == 0) uses = 1;
    uses = static_cast<uint8_t>(uses - 1);
    if (uses == 0) {
        st.bone_club = 0;
        st.flags = static_cast<uint8_t>(st.flags | 0x8u);
        // A shattered club gives one bone back to the reserve, which stops at 12.
        st.bone_reserve = static_cast<uint8_t>(std::min(st.bone_reserve + 1, 12));
        sim.emit(CombatEventKind::BoneClubShattered, st.entity_id, 0, cur, 0, 0.0f, {});
    } else {
        // Only bits 0x18 are carried over beside the new count. The count is held to 3 so that it
        // fits the two lowest bits; a stored 7 therefore becomes 3, not 6.
        st.bone_club = static_cast<uint8_t>((st.bone_club & 0x18u) | std::min<uint8_t>(uses, 3));
    }
}

}  // namespace

void ArenaSim::strike_world_objects_for_sample(int slot, const Vec3& cur, const Vec3& mid) {
    // The door and resource helpers index slots without a check of their own, so this range test
    // guards them too.
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& me = slots[static_cast<size_t>(slot)];
    CombatantState& st = me.state;
    // Read once for the whole pass. The breaker driver widens the rope and post reach, opens
    // doors, qualifies for struts and buildings, and doubles building damage.
    const uint8_t driver = blade_martial_driver(*this, st);
    const bool breaker = driver == kBreakerDriver;
    const float r2 = breaker ? kRopeBreakerR2 : kRopeR2;
    const float post_r = breaker ? kPostBreakerR : kPostR;

    // 1. Action ropes; the first struck is cut.
    for (const ActionRopeNet& rope : action_ropes) {
        auto rt = action_rope_runtime.find(rope.id);
        // A rope without a runtime entry counts as whole and can still be cut.
        if (rt != action_rope_runtime.end() && rt->second.cut != 0) continue;
        if (rope.kind == 4) {
            // For kind 4 the load counter decides who may cut. At 1003, slot 3 passes through the
            // rope while the other slots can cut it; at 999 or less only the breaker driver can.
            if (rope.load_counter == 1000 + slot) continue;
            if (!breaker && rope.load_counter <= 999) continue;
        }
        const Vec3 a = action_rope_anchor_world(rope);
        const Vec3 p = action_rope_payload_world(rope);
        bool hit = near_segment(cur, mid, a, p, r2);
        if (!hit) {
            // The tie-off is worked out only when the hanging line was missed. A valid one adds
            // three targets: the post up to 0.42 m above the knot, the line from knot to upper
            // end, and the line from there to the anchor.
            const RopeTieoff t = action_rope_tieoff_world(rope);
            if (t.valid) {
                const Vec3 post_top{t.knot.x, t.knot.y + 0.42f, t.knot.z};
                hit = near_segment(cur, mid, t.foot, post_top, post_r * post_r) ||
                      near_segment(cur, mid, t.knot, t.upper, r2) || near_segment(cur, mid, t.upper, a, r2);
            }
        }
        // Leaving the loop straight after the cut keeps it to one rope per sample, and the walk
        // does not depend on action_ropes staying unchanged during the call.
        if (hit) {
            sever_action_rope(rope.id, st.entity_id);
            break;
        }
    }

    // 2. The quest cocoon.
    if (quest_cocoon.present != 0 && quest_cocoon.cut == 0) {
        // Reach is measured in three dimensions from a point 1.05 m above the cocoon's stored
        // position, so a blade passing at ground level can miss it.
        const Vec3 c{quest_cocoon.position.x, quest_cocoon.position.y + 1.05f, quest_cocoon.position.z};
        const float reach2 = kCocoonReachM * kCocoonReachM;
        auto d2 = [&](const Vec3& q) {
            const float dx = q.x - c.x, dy = q.y - c.y, dz = q.z - c.z;
            return dx * dx + dy * dy + dz * dz;
        };
        if (d2(cur) <= reach2 || d2(mid) <= reach2) cut_quest_cocoon(st.player_id, st.entity_id);
    }

    // 3. Cuttable barriers (kind 3).
    for (size_t i = 0; i < barriers.size();) {
        const TempBarrierNet& b = barriers[i].net;
        // The footprint is treated as a circle around the larger horizontal half extent. Half
        // extents of 1.0 and 0.3 give a radius of 1.45 m.
        const float radius = std::max(b.half_extents.x, b.half_extents.z) + 0.45f;
        const float dx = cur.x - b.pos.x, dz = cur.z - b.pos.z;
        if (b.kind == 3 && dx * dx + dz * dz <= radius * radius && std::fabs(cur.y - b.pos.y) <= 1.65f) {
            // The body goes before the erase, since the entry holds the id needed to destroy it.
            destroy_body(barriers[i].body);
            barriers.erase(barriers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }

    // 4. Others' grapple ropes: the first segment struck cuts that grapple.
    for (int o = 0; o < kCombatantSlotCount; ++o) {
        if (o == slot) continue;
        CombatantSlot& other = slots[static_cast<size_t>(o)];
        martial::VerletGrappleRuntime& g = other.verlet_grapple;
        // Only a line that is out; no engagement test: a blade cuts whatever
        // line it meets, a friend's too.
        if (other.active != 1 || g.phase <= static_cast<uint8_t>(martial::VerletGrapplePhase::Whirling)) continue;
        int seg = -1;
        // All segments are tried against the current point before the halfway point, and the
        // lowest index in reach wins. The segment k runs from node k to node k + 1, so k stops
        // short of the last node.
        for (int k = 0; k < martial::kGrappleLastNode && seg < 0; ++k)
            if (dist2_point_segment(cur, g.node_pos[k], g.node_pos[k + 1]) <= r2) seg = k;
        for (int k = 0; k < martial::kGrappleLastNode && seg < 0; ++k)
            if (dist2_point_segment(mid, g.node_pos[k], g.node_pos[k + 1]) <= r2) seg = k;
        if (seg < 0) continue;
        const Vec3 a = g.node_pos[seg], b = g.node_pos[seg + 1];
        // The cut is reported at the middle of the struck segment, not at the blade.
        const Vec3 at{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
        // A hook drawn with the grapple button is dropped; one held as the weapon
        // falls back into the hands.
        if (g.shortcut_draw != 0) {
            g.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Stowed);
            other.state.grapple_whirl_u8 = 0;
        } else {
            g.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Held);
            Vec3 l, r;
            // The nodes still lie where the line was flung, so the rope is laid anew between the
            // owner's hands to match the Held phase.
            martial::compute_grapple_hand_anchors(combatant_world_pos(other.state), other.state.yaw, l, r);
            g.reset_rope_to_hands(l, r);
        }
        // Only ids from 9000 up are cleared; a hold on a rope with a lower id survives the cut.
        if (other.state.attached_rope_id >= 9000) other.state.attached_rope_id = 0;
        if (other.state.tethered_rope_id >= 9000) other.state.tethered_rope_id = 0;
        emit(CombatEventKind::RopeCut, st.entity_id, other.state.entity_id, at, 4, 1.0f, {});
        break;
    }

    // 5. Hinged doors burst open under an axe, once per swing.
    strike_hinged_door_for_sample(slot, cur);

    // 6. Weak struts.
    if (breaker || weapon_row(effective_weapon(st)).blunt != 0 ||
        effective_weapon_stats(st).weight_kg >= kStrutHeftKg) {
        for (const WeakStrutNet& s : weak_struts) {
            if (s.shattered != 0) continue;
            const float dx = cur.x - s.position.x, dy = cur.y - s.position.y, dz = cur.z - s.position.z;
            if (dx * dx + dy * dy + dz * dz > kStrutReachM * kStrutReachM) continue;
            // The club wears only when the strut really shattered, but the first standing strut in
            // reach ends the search either way.
            if (shatter_weak_strut(s.id, st.entity_id)) wear_bone_club(*this, st, cur);
            break;
        }
    }

    // 7. Buildings, once per swing.
    const bool crushing = is_crushing(st, driver);
    if (!building_nets.empty() && !mask_bit(me.swing_hit_mask, kBuildingBit) && (crushing || breaker)) {
        const float damage = blade_attack_damage(st) * (breaker ? 2.0f : 1.0f);
        // The bit is set only when a building took the damage, so a sample that hits nothing
        // leaves the rest of the swing free to try again.
        if (damage_building_at_point(cur, damage, crushing, breaker, false, false, st.entity_id, st.player_id)) {
            set_mask_bit(me.swing_hit_mask, kBuildingBit);
            wear_bone_club(*this, st, cur);
        }
    }

    // 8. Resources: one per sample, and the first stops the rest of the swing.
    if (is_player_striker(st) && (crushing || is_chopping(st, driver)) && !mask_bit(me.swing_hit_mask, kResourceBit))
        strike_resources_for_sample(slot, cur);
}

// The slot must already be a valid index. The swing's door bit is spent only on a door that opens,
// so a gate that spares the striker does not use up the swing and the next door is still tried.
bool ArenaSim::strike_hinged_door_for_sample(int slot, const Vec3& cur) {
    CombatantSlot& me = slots[static_cast<size_t>(slot)];
    CombatantState& st = me.state;
    if (blade_martial_driver(*this, st) != kBreakerDriver || mask_bit(me.swing_hit_mask, kDoorBitWorldObjectTracers)) return false;
    const Vec3 at = combatant_world_pos(st);
    for (HingedDoorRuntime& door : hinged_doors) {
        // The test point follows the door's current angle, so a door already ajar is struck where
        // it now stands.
        const Vec3 tp = hinged_door_test_point(door.def, door.door_angle);
        const float dx = cur.x - tp.x, dz = cur.z - tp.z;
        if (dx * dx + dz * dz > kDoorReachM * kDoorReachM || std::fabs(cur.y - tp.y) >= kDoorHeightM) continue;
        if (hinged_door_spares_striker(slot, door)) continue;
        set_mask_bit(me.swing_hit_mask, kDoorBitWorldObjectTracers);
        // The door swings away from the striker.
        const float sign = door.def.swing >= 0.0f ? 1.0f : -1.0f;
        // The side is judged along z alone. With swing 1, a hinge at z 10 and a striker at z 8, k
        // is 1; a striker at z 12 gets -1, and angle, target and rate all flip together.
        const float k = door.def.hinge.z >= at.z ? sign : -sign;
        door.target_angle = k * kDoorOpenAngle;
        // The door is thrown past its target at once: the angle starts at 1.95 rad while the
        // target is about 1.57, a quarter turn.
        door.door_angle = k * kDoorBurstAngle;
        door.swing_rate = k * kDoorBurstRate;
        door.hold_s = kDoorHoldS;
        door.open = 1;
        emit(CombatEventKind::WorldImpact, st.entity_id, 0, tp, 1, 2.0f, {});
        return true;
    }
    return false;
}

// True means the gate stays shut to this striker. Only gates in the graveyard hub can answer true.
// An outlaw is refused before the player test, and other strikers who are not players are let
// through.
bool ArenaSim::hinged_door_spares_striker(int slot, const HingedDoorRuntime& door) const {
    if (arena != ArenaId::GraveyardHub || (door.flags & kDoorFlagGate) == 0) return false;
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    const CombatantSlot& me = slots[static_cast<size_t>(slot)];
    if (me.outlaw_state != 0) return true;
    if (!is_player_striker(me.state)) return false;
    if (me.since_combat_s <= kDoorCombatLockS) return true;
    const int by = me.last_attacker_slot;
    // The negated comparison also lets an age that is not a number count as no recent attack, so
    // such a value does not hold the gate shut.
    if (by < 0 || by >= kCombatantSlotCount || !(me.last_attacker_age_s <= kDoorCombatLockS)) return false;
    // Being struck by the hub's guide is not a fight.
    const CombatantState& a = slots[static_cast<size_t>(by)].state;
    return !sf::is_risen_ferryman(a);
}

// The caller must have checked the slot index, the player striker and the resource bit; none of
// them is tested here.
bool ArenaSim::strike_resources_for_sample(int slot, const Vec3& cur) {
    CombatantSlot& me = slots[static_cast<size_t>(slot)];
    CombatantState& st = me.state;
    const uint8_t driver = blade_martial_driver(*this, st);
    const bool crushing = is_crushing(st, driver);
    const bool chopping = is_chopping(st, driver);

    // Resource nodes whose kind the weapon takes.
    for (ResourceNodeNet& n : island_nodes) {
        // A positive remaining time means the node is still growing back.
        if (n.remaining > 0.0f) continue;
        const NodeYield* y = nullptr;
        for (const NodeYield& row : kNodeYields)
            if (row.kind == n.kind && ((row.chopping && chopping) || (row.crushing && crushing))) y = &row;
        if (y == nullptr) continue;
        const float dx = cur.x - n.pos.x, dy = cur.y - (n.pos.y + kNodeLiftM), dz = cur.z - n.pos.z;
        if (dx * dx + dy * dy + dz * dz > kNodeReachM * kNodeReachM) continue;
        set_mask_bit(me.swing_hit_mask, kResourceBit);
        // The timer starts before anything is paid out, so the same node cannot pay again until it
        // has run down.
        n.remaining = kNodeRegrowthS;
        // The last branch can only be the iron vein, as the yield table holds just three kinds.
        // With 98 timber and a yield of 3 the store ends at 99, while the harvest record and event
        // still carry the full 3.
        if (n.kind == kNodeKindTimberGrove)
            me.resource_counts.timber = static_cast<uint16_t>(add_capped(me.resource_counts.timber, y->amount));
        else if (n.kind == kNodeKindCutStone)
            me.resource_counts.stone = static_cast<uint8_t>(add_capped(me.resource_counts.stone, y->amount));
        else
            me.resource_counts.ore = static_cast<uint8_t>(add_capped(me.resource_counts.ore, y->amount));
        ResourceHarvestEvent h;
        h.player_id = st.player_id;
        h.resource_kind = n.kind;
        h.amount = y->amount;
        h.position = n.pos;
        harvests.push_back(h);
        emit(CombatEventKind::Harvest, st.entity_id, 0, n.pos, n.kind, static_cast<float>(y->amount), {});
        return true;
    }

    // A refused tree falls through to the ore veins, so a halberd can still take a vein where the
    // tree's grove is regrowing.
    if (chopping && (arena == ArenaId::BiomeIsland || arena == ArenaId::GraveyardHub) && fell_tree_for_sample(slot, cur))
        return true;
    return crushing && strike_ore_vein_for_sample(slot, cur);
}

bool ArenaSim::fell_tree_for_sample(int slot, const Vec3& cur) {
    CombatantSlot& me = slots[static_cast<size_t>(slot)];
    CombatantState& st = me.state;
    const uint32_t now = flora_now_sec();
    const FloraPlantSlot* best = nullptr;
    int32_t best_yield = 0;
    float best_d2 = 0.0f;
    // Both lists compete for one nearest tree. At equal distance the first found stays, so plants
    // win over daughters.
    for (const std::vector<FloraPlantSlot>* list : {&flora.plants, &flora.daughters}) {
        for (const FloraPlantSlot& p : *list) {
            if (p.alive == 0 || static_cast<uint8_t>(flora_species_family(p.species)) > 4) continue;
            // The height window is centred 1 m above the root, so the blade may be from 1.4 m
            // below it to 3.4 m above.
            if (std::fabs(cur.y - (p.position.y + 1.0f)) > kTreeHeightM) continue;
            const float dx = cur.x - p.position.x, dz = cur.z - p.position.z;
            const float d2 = dx * dx + dz * dz;
            // This cheap distance test comes before the plant's state is evaluated, so a tree that
            // could not win costs little.
            if (best != nullptr && d2 >= best_d2) continue;
            const FloraPlantState ps = evaluate_flora_plant_state(p, now, flora.fast_growth != 0, flora.time_scale);
            if (ps.timber_yield < 1) continue;
            // Thin trunks are treated as 0.85 m. A 0.4 m trunk is reached from 2.30 m, a 1.2 m
            // trunk from 2.65 m.
            const float reach = std::max(ps.trunk_radius, kTreeMinReachM) + kTreeReachExtraM;
            if (d2 > reach * reach) continue;
            best = &p;
            best_yield = ps.timber_yield;
            best_d2 = d2;
        }
    }
    if (best == nullptr) return false;
    // A tree of a grove (the obstacle it grows on) waits until the grove has
    // grown back far enough since it was last felled.
    if (best->obstacle_index >= 0) {
        const uint16_t grove = static_cast<uint16_t>(best->obstacle_index);
        // The grove is checked only for the chosen tree. If it has not regrown enough, nothing is
        // felled, even when a farther tree of another grove was in reach, and the swing's resource
        // bit stays clear.
        if (fire.grove_growth(grove, tick) < kGroveFellableGrowth) return false;
        fire.mark_grove_felled(grove, tick);
    }
    set_mask_bit(me.swing_hit_mask, kResourceBit);
    // Copied before the disturbance, because best points into the flora's own lists and should not
    // be read once that call may have changed them.
    const Vec3 where = best->position;
    const FloraDisturbance d =
        flora.disturb_slot(best->id, FloraDisturbanceCause::FellTree, now, flora_region_wind(tick));
    // Run after the disturbance, so the trunk bodies are matched to the flora as it stands after
    // the felling.
    sync_flora_trunk_bodies();
    me.resource_counts.timber = static_cast<uint16_t>(add_capped(me.resource_counts.timber, best_yield));
    ResourceHarvestEvent h;
    h.player_id = st.player_id;
    h.resource_kind = kNodeKindTimberGrove;
    h.flora = d;
    h.amount = best_yield;
    h.position = where;
    harvests.push_back(h);
    emit(CombatEventKind::Harvest, st.entity_id, 0, where, kNodeKindTimberGrove, static_cast<float>(best_yield), {});
    return true;
}

bool ArenaSim::strike_ore_vein_for_sample(int slot, const Vec3& cur) {
    CombatantSlot& me = slots[static_cast<size_t>(slot)];
    CombatantState& st = me.state;
    // Veins and cooldowns are parallel arrays, and the double bound keeps the index inside both if
    // their lengths differ.
    for (size_t i = 0; i < ore_veins.size() && i < ore_vein_cooldowns_s.size(); ++i) {
        const OreVein& v = ore_veins[i];
        if (v.active == 0 || ore_vein_cooldowns_s[i] > 0.0f) continue;
        const float dx = cur.x - v.position.x, dz = cur.z - v.position.z;
        // The vein is treated as an upright cylinder. With a radius of 1.0 m the blade reaches it
        // from 2.25 m on the flat, with the height checked separately.
        const float reach = v.radius + kVeinReachExtraM;
        if (dx * dx + dz * dz > reach * reach || std::fabs(cur.y - v.position.y) > v.height + kVeinHeightExtraM) continue;
        set_mask_bit(me.swing_hit_mask, kResourceBit);
        ore_vein_cooldowns_s[i] = kVeinCooldownS;
        me.resource_counts.stone = static_cast<uint8_t>(add_capped(me.resource_counts.stone, kVeinOre));
        ResourceHarvestEvent h;
        h.player_id = st.player_id;
        h.resource_kind = kNodeKindCutStone;
        h.amount = kVeinOre;
        h.position = v.position;
        harvests.push_back(h);
        emit(CombatEventKind::Harvest, st.entity_id, 0, v.position, kNodeKindCutStone, static_cast<float>(kVeinOre), {});
        return true;
    }
    return false;
}

bool ArenaSim::strike_ship_touchholes(int slot, const Vec3& cur) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    const uint8_t a = static_cast<uint8_t>(arena);
    if (a != 2 && a != 9 && a != 11 && a != 13 && a != 14) return false;
    const CombatantSlot& me = slots[static_cast<size_t>(slot)];
    const CombatantState& st = me.state;
    // Fire on the blade: its element, a blazing skull, or the striker itself alight.
    const bool burning = st.spell_element == 2 || st.blazing_skull_s != 0 || me.burn != 0;
    if (!burning) return false;
    // The first ship whose touch-hole catches ends the walk, so one sample lights at most one. No
    // swing bit is involved here.
    for (ShipSlot& ship : ships)
        if (try_ignite_ship_cannon_touchhole(ship, cur, st.entity_id)) return true;
    return false;
}

bool ArenaSim::strike_starter_mine(int slot, const Vec3& hit_point) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    if (arena != ArenaId::GuildFortress && arena != ArenaId::PersonalIsland) return false;
    CombatantSlot& me = slots[static_cast<size_t>(slot)];
    // The mine stands on a living island (its seal is raised only then), with hits left.
    if (personal_island.active == 0 || personal_island.starter_mine_iron == 0 ||
        mask_bit(me.swing_hit_mask, kMineBit))
        return false;
    const Vec3 f = starter_mine_face(arena);
    const float dx = hit_point.x - f.x, dy = hit_point.y - f.y, dz = hit_point.z - f.z;
    if (dx * dx + dy * dy + dz * dz > kMineReachM * kMineReachM) return false;
    CombatantState& st = me.state;
    set_mask_bit(me.swing_hit_mask, kMineBit);
    personal_island.starter_mine_iron -= 1;
    // The sum is made in 32 bits and held at 65535, so the 16-bit yield cannot wrap round to a
    // small number.
    starter_mine_yield = static_cast<uint16_t>(std::min<uint32_t>(starter_mine_yield + 2u, 65535u));
    ResourceHarvestEvent h;
    h.player_id = st.player_id;
    h.resource_kind = 1;
    h.amount = 2;
    h.position = hit_point;
    harvests.push_back(h);
    emit(CombatEventKind::Harvest, st.entity_id, 0, hit_point, 1, 1.0f, {});
    // The blow that takes the last iron opens the mine: a count of 1 drops to 0 here and the
    // breach follows within the same call.
    if (personal_island.starter_mine_iron == 0) trigger_starter_mine_breach(st.entity_id, st.player_id);
    // A hit on the mine cuts the swing short, leaving 0.75 of the weapon's normal recovery time.
    // It comes last, after the bit, the yield and the breach are settled.
    end_swing_with_recovery(slot, 0.75f);
    return true;
}

}  // namespace tw
