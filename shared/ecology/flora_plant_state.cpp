// Plant evaluation, flora props and trunk boxes, and grove regrowth looks.
// Single precision throughout, each operation rounded on its own, so that
// both programs agree on every plant.
#include "shared/ecology/flora_plant_state.h"

#include <algorithm>
#include <cmath>

#include "shared/ecology/living_flora.h"

namespace tw {

namespace {

// Indexed by colour morph. Evaluation reads only rows 1 to 7, and a morph above 7 falls back to
// the species colour just as 0 does. Components may exceed 1 because the tint is a multiplier, not
// a colour in [0, 1].
constexpr Vec3 kMorphTint[8] = {
    {1.0f, 1.0f, 1.0f},  // unused: morph 0 takes the species colour
    {0.36f, 0.62f, 1.28f}, {1.28f, 1.04f, 0.28f}, {1.26f, 0.28f, 0.34f}, {1.16f, 1.18f, 1.25f},
    {0.88f, 0.94f, 0.86f}, {0.94f, 1.05f, 0.92f}, {1.18f, 0.78f, 0.42f},
};

// Rows follow the species ids, as do those of kSpeciesKit, so a new species needs a row in both
// tables and a higher kFloraSpeciesCount.
constexpr Vec3 kSpeciesTint[kFloraSpeciesCount] = {
    {0.88f, 1.02f, 0.94f}, {0.96f, 1.04f, 0.86f}, {0.92f, 1.0f, 0.88f},  {1.02f, 1.04f, 0.86f},
    {0.76f, 0.72f, 0.68f}, {0.84f, 0.98f, 0.78f}, {0.78f, 0.84f, 0.66f}, {0.88f, 1.06f, 0.76f},
    {0.92f, 1.02f, 0.68f}, {0.76f, 0.92f, 1.08f}, {1.08f, 1.06f, 0.56f}, {1.08f, 0.86f, 0.96f},
    {0.92f, 0.72f, 0.52f}, {0.68f, 0.44f, 0.96f}, {0.96f, 0.98f, 0.9f},
};

// Several species share a mesh (0 and 3, 1 and 2) and differ on screen by tint and size.
constexpr WorldKitId kSpeciesKit[kFloraSpeciesCount] = {
    WorldKitId::TreeHighlandPine,  WorldKitId::TreeCragOak,       WorldKitId::TreeCragOak,
    WorldKitId::TreeHighlandPine,  WorldKitId::TreeGnarledDeadwood, WorldKitId::FernShrubClump,
    WorldKitId::FloraThornBramble, WorldKitId::FloraBrackenFern,  WorldKitId::FloraArrowReed,
    WorldKitId::FloraShroudFlax,   WorldKitId::FloraSunHerb,      WorldKitId::FloraWildflower,
    WorldKitId::FloraStumpFungus,  WorldKitId::FloraNightshade,   WorldKitId::FloraCryptMushroom,
};

// Grown-tree grade of species 0-4.
constexpr uint8_t kTreeGrade[5] = {1, 0, 2, 3, 4};

// Keeps table lookups in bounds for any byte: species 200 reads row 14.
uint8_t species_row(uint8_t species) { return std::min<uint8_t>(species, kFloraSpeciesCount - 1); }

// Unit quaternion in x, y, z, w order, built from the half angle: a turn of pi gives y = 1 and w =
// 0.
Quat quat_about_y(float a) {
    const float h = a * 0.5f;
    return {0.0f, sin_f(h), 0.0f, cos_f(h)};
}
Quat quat_about_x(float a) {
    const float h = a * 0.5f;
    return {sin_f(h), 0.0f, 0.0f, cos_f(h)};
}

// Does not clamp s; callers pass a share that already lies in about [0, 1].
float lerp(float a, float b, float s) { return a + (b - a) * s; }
// Fades a tint towards white, the neutral multiplier: s = 0 keeps the colour, s = 1 removes it.
Vec3 lerp_to_one(const Vec3& c, float s) { return {lerp(c.x, 1.0f, s), lerp(c.y, 1.0f, s), lerp(c.z, 1.0f, s)}; }

}  // namespace

WorldKitId flora_species_world_kit(uint8_t species) { return kSpeciesKit[species_row(species)]; }

// Nothing is stored between calls: age divided by a maturation time gives the growth ratio. Trees
// then pick their stage from the unclamped growth hours, other plants from growth clamped to [0,
// 1]. The prop and collider functions below both rely on this result, so a changed threshold here
// moves meshes and trunks together.
FloraPlantState evaluate_flora_plant_state(const FloraPlantSlot& slot, uint32_t time, bool fast_growth,
                                           float rate) {
    // The defaults describe a full-grown plant without a trunk. Each branch below sets stage,
    // height, mesh scale, shape and grade, while solidity, readiness and yields stay false or 0
    // unless a branch sets them.
    FloraPlantState st;
    const float r_eff = std::max(rate, 0.01f);
    // The comparison comes before the unsigned subtraction, which would otherwise wrap to a huge
    // age for a birth time later than `time`.
    st.age = r_eff * static_cast<float>(time > slot.birth_time ? time - slot.birth_time : 0u);

    const uint8_t species = slot.species;
    const bool tree = flora_species_is_tree(species);
    float maturation = 0.0f;
    if (fast_growth) {
        // Fast growth ignores the hash, so plants of one class mature at the same pace: a tree
        // eight times faster than the normal 86400.
        maturation = tree ? 10800.0f : 1200.0f;
    } else {
        // The low hash byte spreads maturation so that neighbours do not ripen together: 1 to 4
        // hours for species 5-8, 0.5 to 3 hours for the rest. A byte of 51 gives 0.2 x 3 + 1 = 1.6
        // hours, or 5760, for a shrub.
        const float c = static_cast<float>(slot.hash & 0xFFu);
        if (tree) maturation = 86400.0f;
        else if (species <= 8) maturation = (c / 255.0f * 3.0f + 1.0f) * 3600.0f;
        else maturation = (c / 255.0f * 2.5f + 0.5f) * 3600.0f;
    }
    // Stays unclamped for growth_hours. With the normal tree maturation, an age of 36000 gives 10
    // growth hours, the start of stage 3; with fast growth an age of 4500 does.
    const float r = st.age / maturation;
    st.growth = std::clamp(r, 0.0f, 1.0f);
    st.growth_hours = 24.0f * r;
    st.tint = (slot.color_morph >= 1 && slot.color_morph <= 7) ? kMorphTint[slot.color_morph]
                                                                : kSpeciesTint[species_row(species)];
    // Limits the size factor for every height below except that of tree stage 0, which ignores it.
    const float u = std::clamp(slot.scale, 0.8f, 1.25f);

    // Tree stages begin at 0, 1, 4, 10 and 20 growth hours. Heights are meant to be read as joined
    // segments: stage 1 ends at 1.1 u where stage 2 starts, and stage 2 ends at 2.8 u where stage
    // 3 starts for a plain morph. Changing one end needs the matching change in its neighbour.
    if (tree) {
        const float t = st.growth_hours;
        // The index is in range without species_row because a tree is species 0-4.
        const uint8_t w = kTreeGrade[species];
        // Morph 6 grows 12% taller and morph 5 10% shorter, but only from stage 3 on, where m is
        // applied.
        const float m = slot.color_morph == 6 ? 1.12f : slot.color_morph == 5 ? 0.9f : 1.0f;
        if (t < 1.0f) {
            st.stage = 0;
            st.height = t < 0.0f ? 0.05f : std::min(t, 1.0f) * 0.25f + 0.05f;
            st.mesh_scale = st.height / 6.0f;
            st.shape_ratio = 1.8f;
            st.grade = 5;
            st.grade_count = 1;
        } else if (t < 4.0f) {
            st.stage = 1;
            const float k = std::min((t - 1.0f) / 3.0f, 1.0f);
            st.height = (k * 0.8f + 0.3f) * u;
            st.mesh_scale = st.height / 5.8f;
            st.shape_ratio = 1.75f;
            st.grade = 5;
            st.grade_count = 1;
        } else if (t < 10.0f) {
            // A sapling can be harvested for shafts and kindling but gives no timber and has no
            // trunk box. Its grade is 3 until d reaches 0.55, at 7.3 growth hours, and the species
            // grade after that.
            st.stage = 2;
            const float d = std::clamp((t - 4.0f) / 6.0f, 0.0f, 1.0f);
            st.height = (1.1f + (2.8f - 1.1f) * d) * u;
            st.mesh_scale = st.height / 6.2f;
            st.shape_ratio = 1.65f - 0.37f * d;
            st.grade = d < 0.55f ? 3 : w;
            st.grade_count = 2;
            st.gatherable = true;
            st.harvestable = true;
            st.second_yield = 4;
            st.third_yield = 2;
        } else if (t < 20.0f) {
            // First solid stage. At 15 growth hours with u and m at 1, the height is 4.15 m and
            // the trunk 0.62 of that, about 2.57 m.
            st.stage = 3;
            const float e = std::clamp((t - 10.0f) / 10.0f, 0.0f, 1.0f);
            st.height = m * (2.8f + (5.5f - 2.8f) * e) * u;
            st.mesh_scale = st.height / 6.8f;
            st.shape_ratio = 1.2f + (1.04f - 1.2f) * e;
            st.solid = true;
            st.trunk_radius = 0.18f;
            st.trunk_height = st.height * 0.62f;
            st.grade = w;
            st.grade_count = 2;
            st.harvestable = true;
            st.timber_yield = 2;
            st.third_yield = 1;
        } else {
            st.stage = 4;
            const float e = std::clamp((t - 20.0f) * 0.25f, 0.0f, 1.0f);
            // The clamp overrides scale and morph at both ends: u = 0.8 at 20 hours gives 4.4 m,
            // raised to 5.5, and u = 1.25 at 24 hours gives 10.6 m, cut to 8.5. The trunk radius
            // follows u without this limit.
            st.height = std::clamp(m * (5.5f + 3.0f * e) * u, 5.5f, 8.5f);
            st.mesh_scale = st.height / 6.8f;
            st.shape_ratio = 1.0f;
            st.solid = true;
            st.trunk_radius = (0.32f + (0.44f - 0.32f) * e) * u;
            st.trunk_height = st.height * 0.6f;
            st.grade = w;
            st.grade_count = 3;
            st.harvestable = true;
            st.timber_yield = 4;
        }
        return st;
    }

    const float g = st.growth;
    // Stage only names the phase here. Readiness and yields have thresholds of their own, so a
    // shrub becomes harvestable at 0.5, in the middle of stage 2. No branch below sets `solid`, so
    // these plants get no trunk box.
    st.stage = g < 0.08f ? 0 : g < 0.3f ? 1 : g < 0.65f ? 2 : g < 0.95f ? 3 : 4;
    st.grade = 5;
    st.grade_count = 2;
    if (species <= 7) {
        st.height = (1.11f * g + 0.14f) * u;
        st.mesh_scale = (0.8f * g + 0.2f) * u;
        st.shape_ratio = 1.45f;
        st.gatherable = st.harvestable = g >= 0.5f;
        // Species 5 is the only shrub that yields shafts, and only from 0.85 on.
        st.second_yield = (species == 5 && g >= 0.85f) ? 2 : 0;
        st.third_yield = g >= 0.85f ? 3 : g >= 0.5f ? 1 : 0;
    } else if (species == 8) {
        st.height = (1.43f * g + 0.12f) * u;
        st.mesh_scale = (0.87f * g + 0.18f) * u;
        st.shape_ratio = 1.85f;
        st.gatherable = st.harvestable = g >= 0.45f;
        st.second_yield = g >= 0.9f ? 6 : g >= 0.45f ? 3 : 0;
    } else {
        // Herbs and fungi ripen at the same 0.65, but only fungi are also marked gatherable.
        const bool fungus = species >= 12;
        st.height = (0.52f * g + 0.06f) * u;
        st.mesh_scale = (0.76f * g + 0.16f) * u;
        st.shape_ratio = fungus ? 0.35f : 1.35f;
        st.harvestable = g >= 0.65f;
        st.gatherable = fungus && g >= 0.65f;
        st.fourth_yield = g >= 0.9f ? 2 : g >= 0.65f ? 1 : 0;
    }
    return st;
}

void scatter_living_flora_props(const LivingFloraSim& sim, uint32_t time, int32_t ground_cover_level,
                                std::vector<PlacedWorldProp>& out) {
    const bool fast = sim.fast_growth != 0;
    // Must equal flora_remnant_lifetime_s for kinds 0 and 1, or stumps would vanish from view
    // before or after their records expire.
    const float stump_life = fast ? 5400.0f : 21600.0f;
    for (const FloraRemnant& r : sim.remnants) {
        // Kinds 2 and 3 have no mesh, so they are passed over.
        if (r.kind > 1) continue;
        const float age = static_cast<float>(time > r.created_time ? time - r.created_time : 0u) * sim.time_scale;
        // Written as a negated test so that a NaN age is skipped as well.
        if (!(age < stump_life)) continue;
        PlacedWorldProp p;
        p.kind = r.kind == 0 ? WorldKitId::FloraCharredSnag : WorldKitId::FloraCutStump;
        p.non_solid = 1;
        p.pos = {r.position.x, r.position.y - 0.02f, r.position.z};
        p.rot = quat_about_y(r.yaw);
        const float s = r.kind == 0 ? 0.92f : 0.95f;
        p.scale = {s, s, s};
        p.tint = {1.0f, 1.0f, 1.0f};
        p.variation = 0.0f;
        out.push_back(p);
    }
    auto emit = [&](const FloraPlantSlot& plant) {
        if (plant.alive == 0) return;
        const FloraPlantState st = evaluate_flora_plant_state(plant, time, fast, sim.time_scale);
        // Seedlings exist in the simulation but are not drawn until stage 1.
        if (st.stage == 0) return;
        const bool tree = flora_species_is_tree(plant.species);
        if (ground_cover_level < 0 && !tree && !st.solid) return;
        PlacedWorldProp p;
        // Young trees borrow other meshes whatever their species, a shrub clump at stage 1 and a
        // pine at stage 2; the species mesh appears from stage 3.
        if (tree && st.stage == 1) p.kind = WorldKitId::FernShrubClump;
        else if (tree && st.stage == 2) p.kind = WorldKitId::TreeHighlandPine;
        else p.kind = flora_species_world_kit(plant.species);
        p.non_solid = st.solid ? 0 : 1;
        p.pos = {plant.position.x, plant.position.y - 0.03f, plant.position.z};
        // The order matters: the lean tilts the plant about its own x axis and the yaw then turns
        // that tilt to its heading.
        p.rot = quat_mul(quat_about_y(plant.yaw), quat_about_x(plant.lean));
        p.scale = {st.mesh_scale, st.mesh_scale, st.mesh_scale};
        p.tint = st.tint;
        // Derived from position and yaw instead of a random draw, so it is the same on each call
        // and in both programs.
        p.variation = plant.position.x * 0.07f + plant.yaw;
        out.push_back(p);
    };
    // The living plants in the order of active_plants, without the copy.
    for (const FloraPlantSlot& p : sim.plants) emit(p);
    for (const FloraPlantSlot& p : sim.daughters) emit(p);
}

// Evaluates plants with the same arguments as the prop function, so passing the same `time` to
// both keeps each trunk box matched to its mesh. Appends without clearing `out`.
void emit_living_flora_collider_boxes(const LivingFloraSim& sim, uint32_t time,
                                      std::vector<ScatterColliderBox>& out) {
    auto emit = [&](const FloraPlantSlot& plant) {
        if (plant.alive == 0) return;
        const FloraPlantState st = evaluate_flora_plant_state(plant, time, sim.fast_growth != 0, sim.time_scale);
        if (!st.solid || !(st.trunk_radius > 0.0f) || !(st.trunk_height > 0.0f)) return;
        ScatterColliderBox b;
        // Raised by half the trunk height so that the box stands on the ground point. Yaw and lean
        // are not applied to it.
        b.center = {plant.position.x, plant.position.y + st.trunk_height / 2.0f, plant.position.z};
        b.half_extents = {st.trunk_radius, st.trunk_height / 2.0f, st.trunk_radius};
        b.color = st.tint;
        b.rotation = Quat{};
        b.kind = ArenaObstacleKind::TreeTrunk;
        out.push_back(b);
    };
    for (const FloraPlantSlot& p : sim.plants) emit(p);
    for (const FloraPlantSlot& p : sim.daughters) emit(p);
}

// Picks one of four stages by regrowth share and blends within it. From 0.15 on, density, scale
// and canopy start each stage at the value where the last one ended, so the grove grows without
// jumps.
RegrowthVisual evaluate_regrowth_visuals(float growth) {
    RegrowthVisual v;
    const float t = clamp01(growth);
    v.growth = t;
    constexpr Vec3 kYoung{0.46f, 0.92f, 0.28f};
    constexpr Vec3 kYoungSecond{0.44f, 0.72f, 0.3f};
    if (t < 0.15f) {
        constexpr Vec3 kStump{0.18f, 0.15f, 0.14f};
        v.stage = 0;
        v.grass_density = 0.0f;
        v.scale = 0.0f;
        v.height_ratio = 1.0f;
        v.canopy = 0.0f;
        v.primary_color = v.secondary_color = v.tint = kStump;
        v.timber_yield = 0;
    } else if (t < 0.4f) {
        // The stage is 0.25 wide, so the factor 4 maps it to [0, 1].
        const float s = (t - 0.15f) * 4.0f;
        v.stage = 1;
        v.grass_density = lerp(0.01f, 0.15f, s);
        v.scale = lerp(0.08f, 0.2f, s);
        v.height_ratio = 1.65f;
        v.canopy = lerp(0.15f, 0.35f, s);
        v.primary_color = kYoung;
        v.secondary_color = kYoungSecond;
        v.tint = lerp_to_one(kYoung, s * 0.25f);
        v.timber_yield = 1;
    } else if (t < 0.85f) {
        // A share of 0.625 gives s = 0.5, hence scale 0.525 and height ratio 1.365.
        const float s = (t - 0.4f) / 0.45f;
        v.stage = 2;
        v.grass_density = lerp(0.15f, 0.48f, s);
        v.scale = lerp(0.2f, 0.85f, s);
        v.height_ratio = lerp(1.65f, 1.08f, s);
        v.canopy = lerp(0.35f, 0.85f, s);
        v.primary_color = lerp_to_one(kYoung, s * 0.85f);
        v.secondary_color = lerp_to_one(kYoungSecond, s);
        v.tint = lerp_to_one(kYoung, s * 0.65f + 0.25f);
        v.timber_yield = 1;
    } else {
        const float s = (t - 0.85f) / 0.15f;
        v.stage = 3;
        v.grass_density = lerp(0.48f, 0.62f, s);
        v.scale = lerp(0.85f, 1.0f, s);
        v.height_ratio = 1.0f;
        v.canopy = lerp(0.85f, 1.0f, s);
        // The start colour is kYoung faded by 0.85, where stage 2 ends (red: 0.46 + 0.54 x 0.85 =
        // 0.919). The tint literal below is kYoung faded by 0.9 in the same way, so both need
        // recomputing if kYoung changes.
        v.primary_color = lerp_to_one({0.919f, 0.98800004f, 0.8920001f}, s);
        v.secondary_color = {1.0f, 1.0f, 1.0f};
        v.tint = lerp_to_one({0.946f, 0.992f, 0.928f}, s);
        v.timber_yield = 4;
    }
    return v;
}

}  // namespace tw
