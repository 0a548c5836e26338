/*
 * Turns a building's kind, size and state into the BuildingSpec that describes its shape. Hub
 * buildings come from fixed rows, settlement buildings from a hash of seed, index and biome, and
 * personal-island buildings from a table laid over size-based defaults. The entry point for
 * destructible buildings picks one of these by kind, or fills the spec itself, and then applies
 * position, yaw, flags and damage from the network record. That last stage overrides what the
 * builders chose, so its place after them matters.
 */
#include "shared/world/building_spec.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {

namespace {

// Rows are filled by position, so a new field has to go at the end or every row needs editing. A
// row that stops early, as the refuge inn's does, gets two dormers and one chimney.
struct FixedHubRow {
    uint8_t style;
    float half_width, half_depth, storey_height, roof_pitch_deg;
    uint8_t storeys;
    float jetty;
    uint8_t open_front, porch_style, window_style, shutters;
    uint32_t variant_seed;
    uint8_t dormers = 2, chimneys = 1;
};

constexpr FixedHubRow kTavern{0, 3.5f, 2.8f, 3.3f, 32.0f, 2, 0.24f, 0, 2, 1, 1, 970, 2, 1};
constexpr FixedHubRow kTownhouse{3, 3.2f, 2.6f, 3.25f, 33.0f, 2, 0.22f, 0, 0, 1, 0, 990, 0, 1};
constexpr FixedHubRow kRefugeInn{1, 5.4f, 4.4f, 3.55f, 24.0f, 2, 0.26f, 1, 2, 1, 0, 1601};
// The smithy has no dormers and two chimneys, one over its forge.
constexpr uint8_t kSmithyDormers = 0, kSmithyChimneys = 2;

// Yaw is 0 here; make_destructible_building_spec replaces it with the record's own.
BuildingSpec fixed_hub(const FixedHubRow& row, const Vec3& position, float anim_time) {
    BuildingSpec s;
    s.style = row.style;
    s.origin = position;
    s.yaw = 0.0f;
    s.half_width = row.half_width;
    s.half_depth = row.half_depth;
    s.storey_height = row.storey_height;
    s.roof_pitch_deg = row.roof_pitch_deg;
    s.storeys = row.storeys;
    s.jetty = row.jetty;
    s.open_front = row.open_front;
    s.porch_style = row.porch_style;
    s.window_style = row.window_style;
    s.shutters = row.shutters;
    s.variant_seed = row.variant_seed;
    s.dormers = row.dormers;
    s.chimneys = row.chimneys;
    s.anim_time = anim_time;
    return s;
}

// One row of the personal-island kinds. -1 in `wall` keeps the state rule;
// negative minimum sizes and storey heights mean "not listed".
struct PersonalRow {
    uint8_t style, layout, roof;
    int8_t wall;
    uint8_t storeys;
    float min_hw, min_hd, storey;
    int8_t signboard, window, shutters, porch;  // -1 keeps
    uint8_t open_front, no_stairs;
    float pitch;                                 // 0 keeps
    Vec3 accent;                                 // x < 0 keeps the default
    float jetty = 0.0f;
};

constexpr Vec3 kKeep{-1.0f, 0.0f, 0.0f};
// The position in the table is the building kind, so rows can't be reordered, and the last row
// serves kind 25 and everything above it. A minimum size of 0 changes nothing, since the caller's
// size has already been raised to 1.85. Only row 2 sets a jetty.
constexpr PersonalRow kPersonalRows[] = {
    /* 0 */ {5, 0, 0, -1, 1, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, {0.18f, 0.38f, 0.52f}},
    /* 1 */ {6, 1, 0, -1, 1, 0, 0, 0, -1, 2, 1, -1, 0, 0, 27, kKeep},
    /* 2 */ {7, 0, 3, -1, 2, 3.25f, 0, 3.25f, -1, -1, -1, 2, 0, 0, 0, kKeep, 0.22f},
    /* 3 */ {8, 4, 5, 2, 2, 3.4f, 3.25f, 3.25f, 0, 0, -1, -1, 0, 0, 0, kKeep},
    /* 4 */ {11, 0, 6, -1, 1, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, kKeep},
    /* 5 */ {9, 5, 5, 2, 2, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, kKeep},
    /* 6 */ {10, 2, 0, -2, 1, 0, 0, 0, 0, -1, 1, 2, 0, 0, 0, kKeep},
    /* 7 */ {4, 0, 1, 2, 1, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, kKeep},
    /* 8 */ {1, 0, 4, 3, 1, 0, 0, 0, -1, -1, 1, -1, 0, 0, 0, {0.62f, 0.34f, 0.16f}},
    /* 9 */ {13, 0, 1, 2, 1, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, {0.55f, 0.12f, 0.16f}},
    /* 10 */ {5, 1, 4, 3, 1, 0, 0, 0, -1, 0, 1, -1, 1, 0, 0, kKeep},
    /* 11 */ {2, 0, 4, 2, 1, 0, 0, 0, -1, 0, -1, -1, 1, 0, 0, kKeep},
    /* 12 */ {2, 0, 0, -1, 1, 0, 0, 0, -1, -1, 1, -1, 0, 0, 0, kKeep},
    /* 13 */ {5, 0, 1, 3, 1, 0, 0, 0, -1, 0, -1, -1, 1, 0, 0, {0.16f, 0.42f, 0.56f}},
    /* 14 */ {3, 0, 3, 3, 1, 0, 0, 0, -1, 0, -1, -1, 0, 0, 0, kKeep},
    /* 15 */ {10, 0, 4, 3, 1, 0, 0, 3.25f, 0, 0, -1, -1, 0, 1, 0, kKeep},
    /* 16 */ {4, 4, 5, 2, 2, 3.65f, 3.5f, 3.25f, -1, -1, -1, -1, 0, 0, 0, {0.72f, 0.14f, 0.16f}},
    /* 17 */ {0, 1, 1, -1, 1, 0, 0, 0, -1, 2, 1, 2, 0, 0, 0, {0.78f, 0.42f, 0.14f}},
    /* 18 */ {11, 0, 5, 2, 1, 3.4f, 3.4f, 0, -1, 0, -1, -1, 0, 0, 0, {0.76f, 0.16f, 0.18f}},
    /* 19 */ {5, 2, 3, 2, 1, 0, 0, 0, -1, -1, 1, -1, 1, 0, 0, {0.16f, 0.36f, 0.58f}},
    /* 20 */ {4, 3, 2, 2, 1, 3.5f, 3.25f, 0, -1, 0, -1, -1, 0, 0, 0, {0.82f, 0.66f, 0.2f}},
    /* 21 */ {4, 2, 3, 2, 1, 0, 0, 0, -1, -1, 1, 2, 0, 0, 0, {0.76f, 0.22f, 0.22f}},
    /* 22 */ {8, 4, 6, 2, 2, 3.45f, 3.3f, 3.25f, -1, 0, -1, -1, 0, 0, 0, {0.22f, 0.88f, 0.78f}},
    /* 23 */ {4, 4, 5, 2, 2, 3.9f, 3.65f, 3.25f, -1, 2, -1, -1, 0, 0, 0, {0.8f, 0.12f, 0.16f}},
    /* 24 */ {10, 0, 2, 2, 1, 0, 0, 3.25f, -1, -1, -1, -1, 1, 0, 0, {0.74f, 0.14f, 0.16f}},
    /* 25+ */ {13, 4, 6, 2, 2, 3.65f, 3.5f, 3.25f, -1, 0, -1, -1, 0, 0, 0, {0.85f, 0.14f, 0.18f}},
};

}  // namespace

BuildingSpec make_starter_tavern_spec(const Vec3& position, float anim_time) {
    return fixed_hub(kTavern, position, anim_time);
}
BuildingSpec make_starter_townhouse_spec(const Vec3& position, float anim_time) {
    return fixed_hub(kTownhouse, position, anim_time);
}
BuildingSpec make_pirate_refuge_inn_spec(const Vec3& position, float anim_time) {
    return fixed_hub(kRefugeInn, position, anim_time);
}

// Index 0 gives the first house, index 1 one of two forms, and any higher index the third form, so
// 2 and 15 differ just in their hash. The same seed, index and biome byte give the same building.
BuildingSpec make_biome_settlement_building_spec(uint32_t index, uint8_t biome, const Vec3& position,
                                                 float yaw, uint64_t seed, float anim_time) {
    // The biome byte is hashed as given; callers that want it reduced do so.
    uint32_t h = static_cast<uint32_t>(seed >> 32) ^ static_cast<uint32_t>(seed) ^
                 (index * 7919u + static_cast<uint32_t>(biome) * 313u);
    h = building_hash32(h);

    BuildingSpec s;
    s.origin = position;
    s.yaw = yaw;
    s.anim_time = anim_time;
    // The low 12 bits give variant seeds from 2400 to 6495. Bits 0 and 1 of the same hash are used
    // again below for the wing layout and for the choice between forms.
    s.variant_seed = (h & 0xFFFu) + 2400u;
    s.plinth_height = 1.85f;
    s.storey_height = 3.5f;
    if (index == 0) {
        s.style = biome == 2 ? 1 : 0;
        s.wing_layout = static_cast<uint8_t>(h & 1u);
        s.half_width = 3.4f;
        s.half_depth = 2.9f;
        s.shutters = 1;
    } else if (index == 1) {
        // Biome 0 never gets the two-storey form; elsewhere it depends on bit 1 of the hash.
        if (biome != 0 && (h & 2u) == 0) {
            s.style = 8;
            s.wing_layout = 4;
            s.storeys = 2;
            s.half_width = 3.4f;
            s.half_depth = 3.25f;
        } else {
            s.style = 13;
            s.half_width = 2.9f;
            s.half_depth = 2.65f;
        }
        s.storey_height = 3.25f;
        s.wall_style = 2;
        s.signboard = 0;
        s.window_style = 0;
    } else {
        s.style = 12;
        s.condition = 2;
        s.roof_style = 7;
        s.wall_style = 2;
        s.half_width = 2.75f;
        s.half_depth = 2.45f;
        s.interior_stairs = 0;
        s.signboard = 0;
        s.window_style = 0;
    }
    return s;
}

// Starts from the given size and state, then lets the kind's row override them. Sizes should be
// finite: std::max returns a NaN first argument unchanged, so a NaN would pass the minimums. The
// destructible path bounds its sizes before calling.
BuildingSpec make_personal_island_building_spec(uint8_t kind, bool state_one, bool under_construction,
                                                const Vec3& position, const Vec3& size, float weathering,
                                                float anim_time, uint16_t building_id, float yaw) {
    BuildingSpec s;
    s.origin = position;
    s.yaw = yaw;
    s.half_width = std::max(size.x, 1.85f);
    s.half_depth = std::max(size.z, 1.85f);
    // A size.y of 3 gives a storey of 4.95, while 1.5 gives 2.475 and is raised to 3.25.
    s.storey_height = std::max(1.65f * size.y, 3.25f);
    s.wall_style = state_one ? 2 : 1;
    s.condition = under_construction ? 0 : 1;
    s.weathering = weathering;
    s.anim_time = anim_time;
    // The kind enters unclamped, so kinds 25 and 30 share a row but not a variant seed. Building 4
    // of kind 2 gets 68 + 106 + 900 = 1074.
    s.variant_seed = static_cast<uint32_t>(building_id) * 17u + static_cast<uint32_t>(kind) * 53u + 900u;

    const PersonalRow& r = kPersonalRows[std::min<uint8_t>(kind, 25)];
    s.style = r.style;
    s.wing_layout = r.layout;
    s.roof_style = r.roof;
    // Runs after the state rule has set wall_style, which is why -1 needs no branch.
    if (r.wall == -2) {
        s.wall_style = state_one ? 2 : 3;
    } else if (r.wall >= 0) {
        s.wall_style = static_cast<uint8_t>(r.wall);
    }
    s.storeys = r.storeys;
    // The row's widths are minimums, but its storey height replaces the computed one: kind 2 is
    // 3.25 high even where size.y gave 4.95.
    s.half_width = std::max(s.half_width, r.min_hw);
    s.half_depth = std::max(s.half_depth, r.min_hd);
    if (r.storey > 0.0f) s.storey_height = r.storey;
    if (r.signboard >= 0) s.signboard = static_cast<uint8_t>(r.signboard);
    if (r.window >= 0) s.window_style = static_cast<uint8_t>(r.window);
    if (r.shutters >= 0) s.shutters = static_cast<uint8_t>(r.shutters);
    if (r.porch >= 0) s.porch_style = static_cast<uint8_t>(r.porch);
    if (r.open_front) s.open_front = 1;
    if (r.no_stairs) s.interior_stairs = 0;
    if (r.pitch > 0.0f) s.roof_pitch_deg = r.pitch;
    if (r.accent.x >= 0.0f) s.accent_color = r.accent;
    if (r.jetty > 0.0f) s.jetty = r.jetty;
    return s;
}

}  // namespace tw::procgen

namespace tw {

// Negative, zero, NaN and infinite extents become 0, and finite ones are capped. An infinite
// extent therefore ends up at the builders' minimum size and not at the cap.
Vec3 bounded_building_half_extents(const DestructibleBuildingNet& net) {
    auto bound = [](float v) {
        return std::isfinite(v) && v > 0.0f ? std::min(v, kMaxLiveBuildingHalfExtent) : 0.0f;
    };
    return {bound(net.half_extents.x), bound(net.half_extents.y), bound(net.half_extents.z)};
}

// Kinds 0 to 25 are personal-island buildings, 208 to 223 are set here, 224 to 239 are settlement
// buildings and 240 to 244 hub ones; the rest fall to the generic branch, styled by spec_kind.
// Each branch assigns the shape, and the shared steps at the end finish the spec.
procgen::BuildingSpec make_destructible_building_spec(const DestructibleBuildingNet& net, ArenaId /*arena*/,
                                                      IslandBiome biome, uint64_t seed, float anim_time) {
    using namespace procgen;
    const bool state_one = net.material == 1;
    const float wear = static_cast<float>(net.layout_fraction) / 255.0f;
    const uint8_t t = net.kind;
    const Vec3 ext = bounded_building_half_extents(net);
    BuildingSpec s;
    if (t <= 25) {
        // The yaw of 0 is a placeholder, overwritten at the end from the record.
        s = make_personal_island_building_spec(t, state_one, (net.flags & 0x08) != 0, net.position,
                                               ext, wear, anim_time, net.id, 0.0f);
    } else if (t == 208) {
        // This kind has fixed dimensions, and the record's extents are not read.
        s.style = 9;
        s.half_width = 4.2f;
        s.half_depth = 1.55f;
        s.storey_height = 3.2f;
        s.wing_layout = 5;
        s.roof_style = 5;
        s.wall_style = 2;
        s.storeys = 2;
        s.interior_stairs = 0;
        s.signboard = 0;
        s.window_style = 0;
        s.variant_seed = 835;
    } else if (t >= 209 && t <= 223) {
        // State one gives style 8 to the whole range; otherwise 209 gets style 2 and 210 to 223
        // get style 10.
        s.style = state_one ? 8 : (t == 209 ? 2 : 10);
        s.half_width = std::max(ext.x, 1.85f);
        s.half_depth = std::max(ext.z, 1.85f);
        s.storey_height = 3.2f;
        s.roof_pitch_deg = state_one ? 28.0f : 27.0f;
        s.open_front = state_one ? 1 : 0;
        s.interior_stairs = 0;
        s.signboard = 0;
        if (state_one) {
            s.roof_style = 5;
            s.wall_style = 2;
            s.storeys = 2;
            s.window_style = 0;
        } else {
            s.roof_style = 0;
            s.wall_style = 3;
            s.storeys = 1;
            s.window_style = 1;
        }
        s.weathering = wear;
        // Kind 209 gives 3971 - 3112 = 859 and kind 223 gives 1125, so the unsigned subtraction
        // does not wrap in this range.
        s.variant_seed = (static_cast<uint32_t>(t) * 19u - 3112u) % 65536u;
    } else if (t >= 224 && t <= 239) {
        const uint8_t b = static_cast<uint8_t>(static_cast<uint8_t>(biome) % 5);
        // The kind's offset from 224 is the settlement index, so 224 and 225 are the first two
        // roles and 226 to 239 share the third form. A seed of 0 stands for the biome's default
        // island seed.
        s = make_biome_settlement_building_spec(t - 224u, b, net.position, net.yaw,
                                                seed != 0 ? seed : default_island_seed(b), anim_time);
    } else if (t == 240) {
        s = make_starter_tavern_spec(net.position, anim_time);
    } else if (t == 242) {
        s = make_starter_townhouse_spec(net.position, anim_time);
    } else if (t == 243) {
        s = make_pirate_refuge_inn_spec(net.position, anim_time);
    } else if (t == 241) {
        s.style = 2;
        s.half_width = 3.0f;
        s.half_depth = 2.6f;
        s.storey_height = 3.55f;
        s.window_style = 2;
        s.variant_seed = 980;
        s.dormers = kSmithyDormers;
        s.chimneys = kSmithyChimneys;
    } else if (t == 244) {
        s.style = 1;
        s.half_width = 2.1f;
        s.half_depth = 1.85f;
        s.storey_height = 3.2f;
        s.interior_stairs = 0;
        s.signboard = 0;
        s.variant_seed = 1608;
    } else {
        // The remainder keeps the style within 0 to 14; a spec_kind of 17 gives style 2.
        s.style = static_cast<uint8_t>(net.spec_kind % 15);
        s.half_width = std::max(ext.x, 1.85f);
        s.half_depth = std::max(ext.z, 1.85f);
        s.storey_height = std::max(1.65f * ext.y, 3.2f);
        s.wall_style = state_one ? 2 : 0;
        s.variant_seed = static_cast<uint32_t>(net.spec_kind) * 13u + static_cast<uint32_t>(net.id) * 31u + 1200u;
    }

    // From here on the steps apply to every kind. A non-finite yaw becomes 0, which also replaces
    // one already passed to the settlement builder.
    s.origin = net.position;
    s.yaw = std::isfinite(net.yaw) ? net.yaw : 0.0f;
    // Bit 0x20 discards the wall style of the branch or table row and returns to the plain state
    // rule.
    if (net.flags & 0x20) s.wall_style = state_one ? 2 : 1;
    // Bit 0x10 wins over 0x08 when both are set, even where the personal builder has already set
    // condition 0.
    if (net.flags & 0x10) {
        s.condition = 2;
    } else if ((net.flags & 0x08) && net.destructible_byte == 255) {
        s.condition = 0;
    }
    s.damage.part_levels = net.destructible_value;
    s.damage.integrity_hp = net.destructible_word;
    s.damage.build_progress = net.destructible_byte;
    s.damage.weathering_byte = net.layout_fraction;
    s.max_hp = net.hit_points;
    // Takes the larger value, so the record's wear can raise the weathering a branch left but not
    // lower it.
    s.weathering = std::max(s.weathering, wear);
    return s;
}

}  // namespace tw
