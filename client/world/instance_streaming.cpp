// Camera-centred instance streaming (see instance_streaming.h).
#include "client/world/instance_streaming.h"

#include "shared/protocol/combatant_fields.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tw {
namespace {

// Refreshes the instances drawn around the viewer: grass blades, then road pavers, then underwater
// life. update_instance_streaming does this in one call and keeps the results in
// InstanceStreaming, so that costly steps run only on a change: the grass patch when its place key
// differs, the blades when the view has moved enough since the last expansion. Underwater life is
// built anew on each call that shows it. grass_upload and pavers_changed describe one call only,
// so the caller has to act on them before the next.
constexpr uint64_t kIslandSeedBase = 0x7E860001ull;
constexpr uint64_t kIslandSeedPerBiome = 977ull;
constexpr int kIslandBiomeCount = 5;

// The remainder folds numbers of 5 and more back into the table: 7 becomes 2.
IslandBiome is_biome(IslandBiome b) {
    return static_cast<IslandBiome>(static_cast<int>(b) % kIslandBiomeCount);
}

}  // namespace

float streaming_cone_cos(float tan_half_fov_y, float aspect, float margin, bool vr) {
    const float t = vr ? kVrStreamTanHalf : tan_half_fov_y;
    const float a = vr ? kVrStreamAspect : aspect;
    // The cone has to reach the corners of the view, so the tangent is that of the half diagonal:
    // with t = 1 and a square view it is 1.414, or 0.955 rad before the margin.
    float half = std::atan(t * std::sqrt(1.0f + a * a)) + margin;
    // std::min would pass a NaN first argument through, so it is replaced by the widest cone.
    if (std::isnan(half)) half = kMaxStreamCone_rad;
    return std::cos(std::min(half, kMaxStreamCone_rad));
}

GrassPatchKey grass_patch_key(const Vec3& centre, ArenaId arena, uint64_t seed, IslandBiome biome, GraphicsTier tier,
                              bool vr) {
    GrassPatchKey k;
    k.valid = true;
    // Halving and rounding gives cells 2 m wide: x = 0.9 falls in cell 0 and x = 1 in cell 1. The
    // clamp keeps the rounded value within int range, and a coordinate that is not finite counts
    // as 0.
    const float cx = std::isfinite(centre.x) ? std::clamp(centre.x * 0.5f, -1e8f, 1e8f) : 0.0f;
    const float cz = std::isfinite(centre.z) ? std::clamp(centre.z * 0.5f, -1e8f, 1e8f) : 0.0f;
    k.cell_x = static_cast<int>(std::lround(cx));
    k.cell_z = static_cast<int>(std::lround(cz));
    k.arena = arena;
    k.seed = seed;
    k.biome = biome;
    k.tier = tier;
    k.vr = vr;
    return k;
}

bool grass_needs_expansion(bool dirty, const GrassExpansion& last, const GrassExpansion& now) {
    if (dirty) return true;
    // The comparison is with the last expansion, not the last frame, so slow drift adds up until
    // it passes a limit.
    return length_sq(now.eye - last.eye) > kReexpandMoveSq_m2 || dot(now.forward, last.forward) < kReexpandForwardDot ||
           length_sq(now.centre - last.centre) > kReexpandMoveSq_m2 ||
           std::fabs(now.cone_cos - last.cone_cos) > kReexpandConeSlack ||
           std::fabs(now.scale - last.scale) > kReexpandScaleSlack;
}

UnderwaterDraw underwater_draw_counts(const UnderwaterInstanceBatch& b, uint32_t cap) {
    UnderwaterDraw d;
    const uint32_t n = std::min(static_cast<uint32_t>(b.instances.size()), cap);
    if (n == 0) return d;
    d.uploaded = n;
    // Kelp is counted from the front and fish from fish_first, so the cap cuts fish first: 100
    // kelp followed by 50 fish under a cap of 120 leave 100 kelp and 20 fish.
    d.kelp = std::min(b.kelp_count, n);
    d.fish_first = b.fish_first;
    // The comparison guards the unsigned subtraction, which would wrap if the fish began past the
    // cap.
    d.fish = b.fish_first < n ? std::min(n - b.fish_first, b.fish_count) : 0;
    return d;
}

void collect_swimmer_points(const std::vector<CombatantState>* combatants, uint64_t local_entity,
                            const CombatantState* predicted, std::vector<Vec3>& out) {
    out.clear();
    const auto add = [&out](const Vec3& p) {
        // The height limit is tested before the lift is added.
        if (p.y < kSwimmerMaxY_m) out.push_back({p.x, p.y + kSwimmerLift_m, p.z});
    };
    if (combatants == nullptr) {
        if (predicted != nullptr) add(predicted->pos);
        return;
    }
    for (const CombatantState& c : *combatants) {
        // Phase and ship come from the snapshot even for the own warrior; only its position is
        // replaced by the predicted one below.
        if (c.phase == CombatPhase::Shattered || c.parent_ship_id != 0) continue;
        add(c.entity_id == local_entity && predicted != nullptr ? predicted->pos : c.pos);
    }
}

bool underwater_site(ArenaId arena, IslandBiome region_biome, uint64_t region_seed, IslandBiome& biome,
                     uint64_t& seed) {
    switch (arena) {
        case ArenaId::OpenOcean:
        case ArenaId::BiomeIsland:
        case ArenaId::GuildFortress:
        case ArenaId::PersonalIsland:
            biome = is_biome(region_biome);
            // A region seed of 0 stands for none and is derived from the biome: biome 2 gives the
            // base plus 1954.
            seed = region_seed != 0 ? region_seed
                                    : static_cast<uint64_t>(static_cast<int>(biome)) * kIslandSeedPerBiome + kIslandSeedBase;
            return true;
        case ArenaId::GraveyardHub:
            biome = IslandBiome::HomeFjord;
            seed = kHubWorldSeed;
            return true;
        // biome and seed are left untouched here, so they may be used only after a true result.
        default: return false;
    }
}

bool streamed_ground_arena(ArenaId arena) { return arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland; }

void update_instance_streaming(InstanceStreaming& s, const StreamingInputs& in) {
    const Vec3 to_target = in.target - in.eye;
    // With eye and target at one point there is no direction, and forward stays zero.
    const Vec3 forward = length_sq(to_target) > 0.0f ? normalize_or_zero(to_target) : Vec3{};
    const float tan_half = std::tan(0.5f * in.fov_y);
    const bool ground = streamed_ground_arena(in.arena);
    const IslandBiome ground_biome = in.arena == ArenaId::GraveyardHub ? IslandBiome::HomeFjord : is_biome(in.region_biome);
    // Grass.
    s.grass_upload = false;
    if (in.world_hidden) {
        s.grass_blade_count = 0;
        // Marking the grass dirty makes the first call after hiding expand the blades again, even
        // if the view has not moved.
        s.grass_dirty = true;
    } else {
        s.grass_centre = ground ? (in.local_known ? in.local_position : Vec3{0.0f, 0.5f, 0.0f}) : in.target;
        const GrassPatchKey key = grass_patch_key(s.grass_centre, in.arena, in.region_seed, ground_biome, in.tier, in.vr);
        const StudioPreviewLevels studio = frame_studio_levels(in.studio_levels);
        // Growth is compared with the value last applied, so small tuner steps add up; switching
        // the preview on or off also drops the key and forces a patch update.
        if (studio.studio_preview_override != s.growth_applied_on ||
            (studio.studio_preview_override &&
             std::fabs(studio.growth_preview - s.growth_applied) > kGrowthPreviewRebuildStep)) {
            s.grass_key.valid = false;
            s.growth_applied_on = studio.studio_preview_override;
            s.growth_applied = studio.growth_preview;
        }
        if (!s.grass_key.valid || !s.grass_key.same_place(key)) {
            // The work per call is limited in tiles. Until the patch is complete the key stays
            // invalid, so the next call updates it again, and the dirty flag lets the blades
            // follow each partial result.
            const bool complete = s.grass_cache.update_patch(in.arena, in.region_seed, ground_biome, s.grass_centre,
                                                             in.tier, in.vr, s.grass_anchors, kGrassTilesPerCall,
                                                             &s.grass_meta);
            s.grass_key = key;
            s.grass_key.valid = complete;
            s.grass_dirty = true;
        }
        GrassExpansion now;
        now.eye = in.eye;
        now.forward = forward;
        now.centre = s.grass_centre;
        now.cone_cos = streaming_cone_cos(tan_half, in.aspect, kGrassConeMargin_rad, in.vr);
        now.scale = studio_grass_blade_scale(studio);
        if (grass_needs_expansion(s.grass_dirty, s.grass_last, now)) {
            expand_frustum_grass_blades(in.arena, s.grass_anchors, s.grass_meta, in.eye, forward, now.cone_cos,
                                        s.grass_centre, in.tier, in.vr, now.scale, s.grass_blades, in.flora, in.flora_time, -1);
            s.grass_blade_count = std::min(static_cast<int>(s.grass_blades.size()), kGrassUploadCap);
            s.grass_upload = s.grass_blade_count > 0;
            // Stored only after an expansion, as this is what later views are measured against.
            s.grass_last = now;
            s.grass_dirty = false;
            ++s.grass_expansions;
        }
    }
    // Pavers.
    const auto rest_start = std::chrono::steady_clock::now();
    // The optional hook runs after the clock has started, so its time counts towards
    // pavers_underwater_ms while the grass does not.
    if (in.close_batch) in.close_batch();
    s.pavers_changed = false;
    const bool build_pavers = !in.world_hidden && in.pavers_ready && in.tier != GraphicsTier::Low && ground;
    if (build_pavers) {
        s.pavers.build_around_camera(in.arena, in.region_seed, ground_biome, in.eye, forward,
                                     streaming_cone_cos(tan_half, in.aspect, kPaverConeMargin_rad, in.vr), in.tier, in.vr,
                                     -1.0f);
        // A change is reported when the rebuild count has moved, and also on the first call after
        // the pavers were off, whatever the count says.
        s.pavers_changed = s.pavers.rebuilds() != s.paver_builds_seen || !s.pavers_active;
        s.paver_builds_seen = s.pavers.rebuilds();
        s.pavers_active = true;
    } else if (s.pavers_active || !s.pavers.packed().empty()) {
        // A world change empties the stones once.
        s.pavers = RoadPaverBatch{};
        s.paver_builds_seen = 0;
        s.pavers_active = false;
        s.pavers_changed = true;
    }
    // Underwater life.
    s.underwater_draw = UnderwaterDraw{};
    IslandBiome uw_biome{};
    uint64_t uw_seed = 0;
    // underwater_site is tested last and fills uw_biome and uw_seed, which are read only when it
    // succeeds.
    if (!in.world_hidden && in.underwater_ready &&
        underwater_site(in.arena, in.region_biome, in.region_seed, uw_biome, uw_seed)) {
        // The swimmers have to be gathered first, since the batch below is built from them.
        collect_swimmer_points(in.combatants, in.local_entity, in.predicted, s.swimmers);
        build_underwater_instance_batch(in.arena, uw_biome, uw_seed, in.time_s, in.eye, in.tier, in.vr, s.swimmers,
                                        s.underwater, in.kelp_cuts, &s.kelp);
        s.underwater_draw = underwater_draw_counts(s.underwater, kUnderwaterUploadCap);
    }
    s.pavers_underwater_ms =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - rest_start).count();
}

}  // namespace tw
