// The blade tracer's world-object calls: the object pass over the samples
// before the sweep, the starter mine on a world hit and the touch-holes when
// a sample struck nothing.
#include "server/sim/combat/world_object_hits.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "shared/martial/ranged_inventory.h"
#include "shared/scene/kelp_forest.h"

namespace tw {

namespace {

// Runs the world-object checks of a blade swing sample by sample. The pass before the sweep hands
// each blade point to the sim's strike call, while the later tests work on the segment a sample
// covered. Kelp, training targets and whippy plants each own one bit of the striker's
// swing_hit_mask, set when something is struck, so each group reacts at most once until the mask
// is cleared. The results leave as events, quintain spins, intake items and harvest records.
constexpr int kKelpBit = 122;
constexpr int kTrainingTargetBit = 123;
constexpr int kWhippyBit = 124;
constexpr float kKelpRadiusM = 0.55f;
constexpr float kKelpSurfaceY = 0.05f;
constexpr float kWhippyRadiusM = 0.95f;
constexpr float kQuintainSpin = 9.5f;

// The fixed training targets, tried in this order; the first struck ends the list.
struct TrainingTargetWorldObjectHits {
    ArenaId arena;
    Vec3 point;
    float radius_m;
    int quintain;  // -1 none
};
// Each quintain has two overlapping spheres, one above the other, with the same index, so a high
// or a low blow turns the same post. List order matters only where spheres overlap.
constexpr TrainingTargetWorldObjectHits kTrainingTargetsWorldObjectHits[] = {
    {ArenaId::PersonalCrypt, {1.85f, 1.05f, -1.65f}, 0.62f, -1},
    {ArenaId::GraveyardHub, {56.0f, 7.45f, 49.5f}, 0.62f, -1},
    {ArenaId::GraveyardHub, {61.0f, 7.45f, 49.5f}, 0.62f, -1},
    {ArenaId::GraveyardHub, {75.0f, 7.45f, 49.5f}, 0.62f, -1},
    {ArenaId::GraveyardHub, {80.0f, 7.45f, 49.5f}, 0.62f, -1},
    {ArenaId::GraveyardHub, {48.5f, 7.65f, 57.7f}, 0.72f, 0},
    {ArenaId::GraveyardHub, {48.5f, 8.4f, 57.7f}, 0.78f, 0},
    {ArenaId::GraveyardHub, {87.5f, 7.65f, 53.3f}, 0.72f, 1},
    {ArenaId::GraveyardHub, {87.5f, 8.4f, 53.3f}, 0.78f, 1},
};

// Whippy plant yields as intake goods: arrow shafts, dry kindling, herbs.
struct YieldItem { uint8_t subtype; uint16_t def_id; };
// Entries line up by index with the yields array built from the flora result (shafts, kindling,
// herbs); reordering one without the other would hand out the wrong goods.
constexpr YieldItem kWhippyYieldItems[3] = {{5, 0xF032}, {6, 0xF033}, {7, 0xF034}};

}  // namespace

bool is_player_striker(const CombatantState& st) { return !sf::is_ai(st) && st.player_id != 0; }

float dist2_point_segment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const float abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
    const float apx = p.x - a.x, apy = p.y - a.y, apz = p.z - a.z;
    const float len2 = abx * abx + aby * aby + abz * abz;
    // A segment of almost no length would divide by zero, so t falls back to 0 and the distance is
    // measured to a.
    float t = len2 > 1e-12f ? (apx * abx + apy * aby + apz * abz) / len2 : 0.0f;
    // The clamp keeps the nearest point on the segment. For a = (0,0,0), b = (4,0,0) and p =
    // (6,1,0), t drops from 1.5 to 1 and the result is 2 squared plus 1 squared, or 5.
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = apx - abx * t, dy = apy - aby * t, dz = apz - abz * t;
    return dx * dx + dy * dy + dz * dz;
}

float blade_attack_damage(const CombatantState& st) {
    const WeaponStats& row = effective_weapon_stats(st);
    const uint8_t k = static_cast<uint8_t>(st.attack_kind);
    // Kinds 3 and 4 share the overhead figure and 5 is the stab; any other kind falls through to
    // the slash figure.
    if (k == 3 || k == 4) return row.overhead_damage;
    if (k == 5) return row.stab_damage;
    return row.slash_damage;
}

uint8_t blade_martial_driver(const ArenaSim& sim, const CombatantState& st) {
    return martial::resolve_martial_driver(st, sim.pure_tourney_law,
                                           martial::in_tourney_ground(sim.arena, sim.combatant_world_pos(st)));
}

// Returns false on every path, so the effects of this pass come only from the strike calls it
// makes.
bool blade_world_object_pass(ArenaSim& sim, int slot, const SkeletonPose& pose) {
    if (slot < 0 || slot >= kCombatantSlotCount) return false;
    const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(slot)];
    // Runs from sample 5 down to 1; sample 0 takes no part.
    for (int n = 5; n >= 1; --n) {
        const Vec3 cur = pose.blade_points[n];
        // Without a valid earlier pose the previous point is the current one, so the midpoint
        // equals it and no stale position is swept.
        const Vec3 prev = s.prev_blade_valid != 0 ? s.prev_blade[static_cast<size_t>(n)] : cur;
        const Vec3 mid{(prev.x + cur.x) * 0.5f, (prev.y + cur.y) * 0.5f, (prev.z + cur.z) * 0.5f};
        sim.strike_world_objects_for_sample(slot, cur, mid);
    }
    return false;
}

// Order matters: kelp is tested for every sample, then the sample range narrows, and the plant
// test comes last because it leaves the function early.
void blade_sample_world_tests(ArenaSim& sim, int slot, int n, const Vec3& origin, const Vec3& end,
                              const SkeletonPose&) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    ArenaSim::CombatantSlot& me = sim.slots[static_cast<size_t>(slot)];
    CombatantState& st = me.state;
    auto& mask = me.swing_hit_mask;
    const Vec3 mid{(origin.x + end.x) * 0.5f, (origin.y + end.y) * 0.5f, (origin.z + end.z) * 0.5f};

    // Kelp: the client cuts the same stalks again on the event.
    const ArenaId arena = sim.arena;
    const bool kelp_arena = arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland ||
                            arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
    // One end below the surface height is enough. The bit is set only when a stalk was really cut,
    // so a sample that misses leaves the test open for the next one.
    if (kelp_arena && !mask.test(kKelpBit) && (origin.y < kKelpSurfaceY || end.y < kKelpSurfaceY)) {
        const uint32_t cut = procgen::sever_kelp_stalks_along_segment(sim.arena, sim.active_island_biome(),
                                                                      sim.world_seed(), origin, end, kKelpRadiusM,
                                                                      sim.cut_kelp);
        if (cut > 0) {
            mask.set(kKelpBit);
            sim.emit(CombatEventKind::Harvest, st.entity_id, 0, mid, 9, static_cast<float>(cut), {});
        }
    }
    // Must stay below the kelp test, which also takes samples 0 and 1.
    if (n < 2 || n > 5) return;

    // Training targets.
    if (!mask.test(kTrainingTargetBit)) {
        for (const TrainingTargetWorldObjectHits& t : kTrainingTargetsWorldObjectHits) {
            if (t.arena != sim.arena) continue;
            // The distance is squared, so the radius is squared too: 0.62 m is compared as 0.3844.
            if (dist2_point_segment(t.point, origin, end) > t.radius_m * t.radius_m) continue;
            mask.set(kTrainingTargetBit);
            // The two quintains spin in opposite directions, told apart by sign.
            if (t.quintain == 0) sim.quintain_spins[0] = kQuintainSpin;
            if (t.quintain == 1) sim.quintain_spins[1] = -kQuintainSpin;
            sim.emit(CombatEventKind::Hit, st.entity_id, 0, t.point, 1, blade_attack_damage(st), {});
            sim.emit(CombatEventKind::WorldImpact, st.entity_id, 0, t.point, 0, 1.5f, {});
            break;
        }
    }

    // Whippy plants: never for a stab; an NPC slashes them for the show only.
    if (st.attack_kind == AttackKind::Stab || mask.test(kWhippyBit)) return;
    if (sim.arena != ArenaId::BiomeIsland && sim.arena != ArenaId::GraveyardHub) return;
    const FloraDisturbance d = sim.flora.slash_whippy_plant_along_segment(
        origin, end, kWhippyRadiusM, sim.flora_now_sec(), flora_region_wind(sim.tick));
    // An undisturbed plant leaves the bit clear, so a later sample of the same swing may still
    // strike.
    if (d.disturbed == 0) return;
    mask.set(kWhippyBit);
    const int32_t yields[3] = {d.arrow_shafts, d.dry_kindling, d.botanical_herbs};
    // An NPC still disturbs the plant, uses up the bit and emits the event, but gains no items and
    // leaves no harvest record.
    if (is_player_striker(st)) {
        for (int i = 0; i < 3; ++i) {
            if (yields[i] <= 0) continue;
            InventoryItem item;
            item.category = 4;
            item.subtype = kWhippyYieldItems[i].subtype;
            // The count is a single byte, so 300 is held at 255 instead of wrapping to 44.
            item.count = static_cast<uint8_t>(std::min(yields[i], 255));
            item.itemDefId = kWhippyYieldItems[i].def_id;
            sim.push_player_intake_item(st.player_id, item);
        }
        // An archer gathers the shafts as arrows too.
        const WeaponKind w = cf::weapon(st);
        if (yields[0] > 0 && (w == 13 || w == 14))
            martial::claim_quiver_bundle_arrows(st, me.ranged_inventory, static_cast<uint8_t>(std::min(yields[0], 255)));
        ArenaSim::ResourceHarvestEvent h;
        h.player_id = st.player_id;
        // The kind depends on shafts alone: 9 with at least one, 11 with none, whatever the other
        // yields are.
        h.resource_kind = yields[0] < 1 ? 11 : 9;
        h.flora = d;
        // At least 1 is recorded even when all three yields are 0.
        h.amount = std::max(yields[0] + yields[1] + yields[2], 1);
        h.position = d.position;
        sim.harvests.push_back(h);
    }
    // The event's figure adds shafts and kindling only. Yields of 2, 1 and 3 give 3 here, against
    // 6 in the harvest record.
    sim.emit(CombatEventKind::Harvest, st.entity_id, 0, d.position, 9,
             static_cast<float>(std::max(yields[0] + yields[1], 1)), {});
}

bool blade_starter_mine_test(ArenaSim& sim, int slot, int, const BladeRayCtx& ctx) {
    return sim.strike_starter_mine(slot, ctx.point);
}

void blade_cannon_touch_test(ArenaSim& sim, int slot, int n, const SkeletonPose& pose) {
    // Guards the index into blade_points, which is read for samples 0 to 5.
    if (n < 0 || n > 5) return;
    sim.strike_ship_touchholes(slot, pose.blade_points[n]);
}

}  // namespace tw
