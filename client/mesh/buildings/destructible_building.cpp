// A destructible building in its snapshot state: the body in the
// destructible scope with its own shadow range, and its fires.
#include "client/mesh/buildings/destructible_building.h"

#include "client/render/fx_batch.h"
#include "client/mesh/buildings/building_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "shared/collision/building_wings.h"

#include <algorithm>

namespace tw {

namespace {

// Draws a destructible building and then its fires. A network record, when there is one, replaces
// the caller's spec for the body and supplies the fire state. That state is planned into a fixed
// array of flames and plumes, which are then emitted to the mesh or the effect batch. The vertex
// ranges the fires took up are recorded last, so they must be measured around the emission.
constexpr int kBuildingPartSlots = 16;
constexpr uint16_t kBatteredHitPoints = 749;
constexpr uint8_t kSmoulderHeat = 25;
constexpr uint16_t kWreckedHitPoints = 250;
constexpr uint16_t kBadlyHitHitPoints = 500;

// Raises the destructible scope for its lifetime, lowering it (not below 0)
// on every way out.
class ScopedDestructibleScope {
public:
    explicit ScopedDestructibleScope(MeshBatch& b) : b_(b) { ++b_.destructible_scope_depth; }
    // A depth rather than a flag, so nested scopes work; the floor at 0 holds even if the depth
    // was reset in between.
    ~ScopedDestructibleScope() { b_.destructible_scope_depth = std::max(b_.destructible_scope_depth - 1, 0); }
    ScopedDestructibleScope(const ScopedDestructibleScope&) = delete;
    ScopedDestructibleScope& operator=(const ScopedDestructibleScope&) = delete;

private:
    MeshBatch& b_;
};

}  // namespace

BuildingFireState building_fire_state(const DestructibleBuildingNet& record) {
    BuildingFireState f;
    f.id = record.id;
    f.burning_parts = record.burning_parts;
    f.fire_heat = record.fire_heat;
    f.hit_points = record.destructible_word;
    return f;
}

bool building_shows_fire(const BuildingFireState& f) {
    // One burning part is enough at any hit points, but heat counts only on a battered building:
    // 700 hit points with heat 30 shows fire, 800 with heat 30 does not.
    return f.burning_parts != 0 || (f.hit_points <= kBatteredHitPoints && f.fire_heat >= kSmoulderHeat);
}

// Writes flames first, then plumes. At most 16 flames and 3 plumes can be written, which the
// array's size covers, so no bounds check is made.
int plan_building_fire_effects(const procgen::BuildingSpec& spec, const Vec3& origin, float yaw,
                               const BuildingFireState& f, bool plumes, BuildingFireEffect (&out)[kMaxBuildingFireEffects]) {
    int n = 0;
    // Strict comparisons: exactly 250 hit points gives 1.22 and exactly 500 gives 0.96.
    const float flame = f.hit_points < kWreckedHitPoints ? 1.45f : f.hit_points < kBadlyHitHitPoints ? 1.22f : 0.96f;
    for (int i = 0; i < kBuildingPartSlots; ++i) {
        if (((f.burning_parts >> i) & 1u) == 0) continue;
        // The seed mixes slot and building id, so neighbouring flames do not move alike. Slot 2 of
        // building 5 gets 3 + 22 + 185 = 210.
        out[n++] = {BuildingFireEffect::Kind::Flames, static_cast<uint8_t>(i),
                    procgen::building_part_world_center(spec, static_cast<uint8_t>(i), origin, yaw), flame,
                    3 + 11 * i + 37 * f.id};
    }
    if (!plumes || f.hit_points > kBatteredHitPoints) return n;
    const int count = f.hit_points < kWreckedHitPoints ? 3 : f.hit_points < kBadlyHitHitPoints ? 2 : 1;
    for (int j = 0; j < count; ++j) {
        const uint8_t slot = kPlumeSlots[j];
        // A slot already in flames gets no plume, and no other slot takes its place. At 400 hit
        // points with slot 10 burning, only slot 11 smokes.
        if ((f.burning_parts >> slot) & 1u) continue;
        out[n++] = {BuildingFireEffect::Kind::Plume, slot, procgen::building_part_world_center(spec, slot, origin, yaw),
                    0.52f + 0.24f * static_cast<float>(j), 17 * j + 53 * f.id};
    }
    return n;
}

// Without a record the given spec is drawn as it is and no fire is added.
void MeshBatch::emit_destructible_building_with_vfx(const procgen::BuildingSpec& spec,
                                                    const DestructibleBuildingNet* record, ArenaId arena,
                                                    IslandBiome biome, uint64_t seed, float time) {
    // 1. The effective spec.
    const procgen::BuildingSpec effective =
        record != nullptr ? make_destructible_building_spec(*record, arena, biome, seed, time) : spec;
    // 2. The body, in the destructible scope and a range of its own.
    {
        // The inner block closes both scopes before the fires are emitted, so flames stay out of
        // the destructible scope and the body's shadow range.
        const ScopedDestructibleScope scope(*this);
        const ScopedShadowRange range(*this, false, false);
        procgen::emit_building(*this, effective);
    }
    // 3-4. The fires, with a record, where effects can be kept.
    if (record == nullptr) return;
    const auto mode = static_cast<MeshFilterMode>(filter_mode);
    const bool rebuild = mode == MeshFilterMode::StaticOnly || mode == MeshFilterMode::DestructibleOnly;
    // In these two filter modes fires are emitted only when a caller has already opened a dynamic
    // scope.
    if (rebuild && dynamic_scope_depth < 1) return;
    const BuildingFireState fire = building_fire_state(*record);
    if (!building_shows_fire(fire)) return;
    const ScopedDynamicScope dynamic(*this);
    BuildingFireEffect effects[kMaxBuildingFireEffects];
    // Parts are laid out by the effective spec but placed with the caller's origin and yaw, so the
    // two specs must agree on where the building stands.
    const int n = plan_building_fire_effects(effective, spec.origin, spec.yaw, fire, fx_batch != nullptr, effects);
    // Flames are mesh flames (plumes themselves when an effect batch is
    // bound); the plumes were planned only with one bound.
    const size_t first = vertices.size();
    const size_t fx_first = fx_batch != nullptr ? fx_batch->verts.size() : 0;
    for (int i = 0; i < n; ++i) {
        const BuildingFireEffect& e = effects[i];
        if (e.kind == BuildingFireEffect::Kind::Flames) {
            add_flame_cluster(e.at, e.size, time, e.seed);
        } else if (fx_batch != nullptr) {
            fx_batch->add_blackbody_fire_plume(e.at, fx_right, fx_up, e.size, time, e.seed, 0.0f, true);
        }
    }
    // Without a list the fires are still drawn, just not recorded.
    if (building_fire_ranges == nullptr) return;
    if (vertices.size() > first)
        building_fire_ranges->push_back(
            {static_cast<uint32_t>(first), static_cast<uint32_t>(vertices.size() - first), false});
    // The last field tells which buffer a range indexes: true for the effect batch, false for the
    // mesh. Empty ranges are left out.
    if (fx_batch != nullptr && fx_batch->verts.size() > fx_first)
        building_fire_ranges->push_back({static_cast<uint32_t>(fx_first),
                                         static_cast<uint32_t>(fx_batch->verts.size() - fx_first), true});
}

}  // namespace tw
