// The light list, the point-shadow slots, the tile lists and the light data
// image (see light_manager.h). The fixed and entity light sources are in
// world_lights.cpp and entity_lights.cpp.
#include "client/render/light_manager.h"

#include "shared/collision/procgen_layout.h"
#include "shared/scene/sky_exposure.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace {

// Added to a light's radius to give the distance over which its shadow score fades to nothing, so
// a light of radius 10 stays a candidate until 42.
constexpr float kCandidateReachExtra_m = 32.0f;
constexpr float kScoreTieEpsilon = 0.000001f;
constexpr float kMinCandidateScore = 0.0001f;
constexpr int kMaxFlameCandidates = 2;
// A squared distance: a light that moved less than 0.01 since last frame still counts as the same
// light. Slot assignment and the dirty test share this limit, so they agree on which light a slot
// holds.
constexpr float kSameLightDistSq = 0.0001f;
constexpr float kSameLightRadius = 0.001f;
constexpr float kShadowPriorityBoost = 100.0f;
// Floor for both half-angle tangents, which the tile bounds divide by.
constexpr float kMinTileTan = 0.05f;
constexpr float kTileSphereMargin_m = 0.35f;
// Divided by the tile count, this widens bounds that run over -1..1, a span of two, so each side
// gains 0.625 of a tile rather than 1.25.
constexpr float kTileMarginTiles = 1.25f;
// Half the tile counts: a tile's centre over these, less one, spans -1..1.
constexpr float kTileCentreX = 0.5f * static_cast<float>(kTilesX);
constexpr float kTileCentreY = 0.5f * static_cast<float>(kTilesY);
static_assert(kTileCentreX == 8.0f && kTileCentreY == 4.5f);
constexpr double kOccluderWordSpan = 4294967296.0;  // 2^32

// The low 32 bits of round(grid x v), halves away from zero, as the signed
// integer's two's complement: a remainder of the exact rounded value, so a
// coordinate past the range of a 64-bit integer folds as defined as any
// (and one without a value, which only a light of endless reach lets by,
// folds 0).
uint32_t occluder_grid_word(float v) {
    const double r = std::round(static_cast<double>(kOccluderGrid * v));
    if (!std::isfinite(r)) return 0;
    // fmod keeps the sign of its input, hence the correction below: v = -0.02 rounds to -1, and -1
    // + 2^32 gives 0xFFFFFFFF, the same word a signed -1 has.
    double m = std::fmod(r, kOccluderWordSpan);
    if (m < 0.0) m += kOccluderWordSpan;
    return static_cast<uint32_t>(m);
}

}  // namespace

// Copies its arguments unchecked; add_light is where a light too small or too dim is turned away.
DynamicLight point_light(Vec3 p, float radius, Vec3 colour, float intensity, float soft, float phase, float flicker,
                         float shadow, float y_min, float y_max, uint8_t flame) {
    DynamicLight l;
    l.position = p;
    l.radius = radius;
    l.color = colour;
    l.intensity = intensity;
    l.soft_radius = soft;
    l.flicker_phase = phase;
    l.flicker_amount = flicker;
    l.shadow_weight = shadow;
    l.y_min = y_min;
    l.y_max = y_max;
    l.carried_flame = flame;
    return l;
}

// Each bound is a smoothstep, skipped when the bound is an unbounded marker. With y_max = 3 the
// upper fade runs from 3.05 to 3.55, so a height of 3.3 gives 0.5. The product lets either bound
// alone bring the factor to 0.
float light_slab_factor(const DynamicLight& l, float y) {
    const float lo = l.y_min > -kSlabUnboundedTest ? smoothstep(l.y_min - 0.55f, l.y_min - 0.05f, y) : 1.0f;
    const float hi = l.y_max < kSlabUnboundedTest ? 1.0f - smoothstep(l.y_max + 0.05f, l.y_max + 0.55f, y) : 1.0f;
    return lo * hi;
}

// fov_y is the full vertical angle in radians and is halved here: a right angle gives a tangent of
// 1. In VR both arguments are ignored.
LightCullView light_cull_view(float fov_y, float aspect, bool vr) {
    if (vr) return {kVrLightCullTanHalfFovY, kVrLightCullAspect};
    return {std::tan(0.5f * fov_y), aspect};
}

// slots_ gets its fixed size here and is never resized after, so the slot loops index it without a
// check. clear() then puts the slots into their unused state.
LightManager::LightManager() : texels_(kLightTexelFloats, 0.0f) {
    lights_.reserve(kMaxLights);
    slots_.resize(kPointShadowSlots);
    cands_.reserve(kMaxLights);
    clear();
}

void LightManager::clear() {
    lights_.clear();
    // Emptying a vector keeps its storage, so this branch runs only if the list has less room than
    // a full frame needs. With the room reserved, add_light never reallocates.
    if (lights_.capacity() < kMaxLights) {
        std::vector<DynamicLight> fresh;
        fresh.reserve(kMaxLights);
        lights_.swap(fresh);
    }
    active_slot_count_ = 0;
    flame_slot_count_ = 0;
    tile_overflow_count_ = 0;
    for (ShadowAtlasSlot& s : slots_) {
        s.light_index = -1;
        s.light_pos = {};
        s.light_range = kClearedSlotRange;
        s.strength = 0.0f;
        s.dirty = 1;
        s.faces.faces.fill(Mat4::identity());
    }
}

int LightManager::add_light(const DynamicLight& light) {
    // The negated comparisons also turn away a radius or intensity that is not a number.
    if (!(light.radius > kMinLightRadius) || !(light.intensity > kMinLightIntensity)) return -1;
    if (lights_.size() >= static_cast<size_t>(kMaxLights)) return -1;
    lights_.push_back(light);
    // The index is the light's identity for the frame: its column in the image's per-light rows,
    // the value in the tile lists and the key into light_slot_ and light_strength_.
    return static_cast<int>(lights_.size()) - 1;
}

// 1-2. Shadow candidates and slot assignment.
void LightManager::choose_shadow_slots(const Vec3& focus, const Vec3& eye, bool clip01) {
    const int n = std::min<int>(static_cast<int>(lights_.size()), kMaxLights);
    cands_.clear();
    for (int k = 0; k < n; ++k) {
        const DynamicLight& l = lights_[static_cast<size_t>(k)];
        if (!(l.shadow_weight > 0.01f)) continue;
        // The nearer of focus and eye counts, with the eye's distance stretched by 5%: a light 10
        // from both is taken at 10, not 10.5.
        const float d = std::min(1.05f * length(l.position - eye), length(l.position - focus));
        const float reach = l.radius + kCandidateReachExtra_m;
        if (d >= reach) continue;
        // The slab is tested at 0.9 above the focus and, at 85% weight, at eye height, so a light
        // on another storey scores low unless the eye is on that storey.
        const float s = std::max(light_slab_factor(l, focus.y + 0.9f), 0.85f * light_slab_factor(l, eye.y));
        const float f = std::clamp(1.0f - d / reach, 0.0f, 1.0f);
        // Example: radius 8 gives a reach of 40; at distance 20, f is 0.5. With slab, weight and
        // intensity all 1 the score is 0.25. With the slab at 0 the 0.15 floor leaves 0.0375, so
        // the light can still take a slot nobody else wants.
        const float score = (0.85f * s + 0.15f) * f * f * l.shadow_weight * (0.65f * std::sqrt(l.intensity) + 0.35f);
        if (score > kMinCandidateScore) cands_.push_back({k, score});
    }
    // Best first: the flame limit, the cut to four and the runner-up score below all read the list
    // in this order.
    std::sort(cands_.begin(), cands_.end(), [](const ShadowCand& a, const ShadowCand& b) {
        if (std::fabs(a.score - b.score) > kScoreTieEpsilon) return a.score > b.score;
        return a.light < b.light;
    });
    int flames = 0;
    // The counter is captured by reference, so copies of the predicate share it. Flames past the
    // second go before the cut to four, which leaves their places to the next best lights.
    cands_.erase(std::remove_if(cands_.begin(), cands_.end(),
                                [&](const ShadowCand& c) {
                                    if (lights_[static_cast<size_t>(c.light)].carried_flame == 0) return false;
                                    return ++flames > kMaxFlameCandidates;
                                }),
                 cands_.end());

    const int top = std::min<int>(static_cast<int>(cands_.size()), kPointShadowSlots);
    flame_slot_count_ = 0;
    for (int i = 0; i < top; ++i)
        if (lights_[static_cast<size_t>(cands_[static_cast<size_t>(i)].light)].carried_flame != 0) ++flame_slot_count_;
    // Score of the best light that got no slot, or 0 when four or fewer compete; the strength fade
    // below uses it.
    const float f5 = cands_.size() > static_cast<size_t>(kPointShadowSlots) ? cands_[kPointShadowSlots].score : 0.0f;

    // Maps each slot to a rank in cands_, with -1 for free; placed is the reverse check, by rank.
    std::array<int, kPointShadowSlots> slot_cand;
    slot_cand.fill(-1);
    std::array<bool, kPointShadowSlots> placed{};
    for (int i = 0; i < top; ++i) {  // keep a light in its remembered slot
        // Lights are matched by position and radius because their index can change from frame to
        // frame. Staying in the same slot is what lets evaluate_slot_dirty_flags find it unchanged
        // and skip the redraw.
        const DynamicLight& l = lights_[static_cast<size_t>(cands_[static_cast<size_t>(i)].light)];
        for (int s = 0; s < kPointShadowSlots; ++s) {
            const ShadowSlotHistory& h = history_[static_cast<size_t>(s)];
            // A slot already claimed is passed over, so two identical lights cannot share one.
            if (slot_cand[static_cast<size_t>(s)] >= 0 || h.valid == 0) continue;
            if (length_sq(l.position - h.position) < kSameLightDistSq && std::fabs(l.radius - h.range) < kSameLightRadius) {
                slot_cand[static_cast<size_t>(s)] = i;
                placed[static_cast<size_t>(i)] = true;
                break;
            }
        }
    }
    // Runs only after every remembered slot is claimed; otherwise a new light could take the slot
    // of one that is still present.
    for (int i = 0; i < top; ++i) {  // fill the free slots
        if (placed[static_cast<size_t>(i)]) continue;
        for (int s = 0; s < kPointShadowSlots; ++s) {
            if (slot_cand[static_cast<size_t>(s)] >= 0) continue;
            slot_cand[static_cast<size_t>(s)] = i;
            placed[static_cast<size_t>(i)] = true;
            break;
        }
    }
    active_slot_count_ = 0;
    for (int s = 0; s < kPointShadowSlots; ++s) {
        const int ci = slot_cand[static_cast<size_t>(s)];
        if (ci < 0) {
            // The slot itself keeps the light_index of -1 that clear() gave it. Dropping the
            // history means a light that lands here later counts as new and is redrawn.
            history_[static_cast<size_t>(s)].valid = 0;
            continue;
        }
        const ShadowCand& c = cands_[static_cast<size_t>(ci)];
        const float q = c.score;
        // Full strength from a score of 0.125 up.
        float strength = std::clamp(8.0f * q, 0.0f, 1.0f);
        // Fades a shadow by its lead over the runner-up, so it is at 0 when the two trade places
        // and does not pop. With q = 0.5 and f5 = 0.4 the factor is 0.1 / 0.15, about 0.67; a lead
        // of 30% of q gives 1.
        if (f5 > 0.0f) strength *= std::clamp((q - f5) / std::max(0.3f * q, 0.0001f), 0.0f, 1.0f);
        const DynamicLight& l = lights_[static_cast<size_t>(c.light)];
        ShadowAtlasSlot& slot = slots_[static_cast<size_t>(s)];
        slot.light_index = c.light;
        slot.light_pos = l.position;
        slot.light_range = l.radius;
        slot.strength = strength;
        slot.dirty = 1;
        slot.faces = compute_torch_cube_vps(l.position, l.radius, clip01);
        // Looked up by light in write_light_rows and build_tile_lists, which therefore run after
        // this.
        light_slot_[static_cast<size_t>(c.light)] = static_cast<int8_t>(s);
        light_strength_[static_cast<size_t>(c.light)] = strength;
        // One past the highest slot in use, not a tally: with slots 0 and 2 taken it is 3. Loops
        // up to it must skip slots whose light_index is negative.
        active_slot_count_ = s + 1;
    }
}

// 3. Per-light rows and the slot matrices of row 15.
void LightManager::write_light_rows(float t) {
    const int n = std::min<int>(static_cast<int>(lights_.size()), kMaxLights);
    for (int k = 0; k < n; ++k) {
        const DynamicLight& l = lights_[static_cast<size_t>(k)];
        const float a = l.flicker_amount;
        float flicker = 1.0f;
        if (a > 0.001f) {
            const float ph = l.flicker_phase;
            // The sine and cosine product lies in -1..1, so the factor stays within 1 - a/2 and 1
            // + a/2: an amount of 0.2 gives 0.9 to 1.1. The two unequal speeds keep the beat from
            // looking regular.
            flicker = (1.0f - 0.5f * a) + a * (0.5f * std::sin(11.3f * t + ph) * std::cos(7.7f * t + 0.63f * ph) + 0.5f);
        }
        float* p = texel_mut(k, kLightRowPosition);
        p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z, p[3] = l.radius;
        float* c = texel_mut(k, kLightRowColour);
        // Intensity and flicker are multiplied into the colour, so the image has no separate
        // intensity.
        const float s = l.intensity * flicker;
        c[0] = l.color.x * s, c[1] = l.color.y * s, c[2] = l.color.z * s, c[3] = std::max(l.soft_radius, kMinSoftRadius);
        float* y = texel_mut(k, kLightRowSlab);
        const int8_t slot = light_slot_[static_cast<size_t>(k)];
        // A light without a slot stores -1 here, and its strength is 0.
        y[0] = l.y_min, y[1] = l.y_max, y[2] = static_cast<float>(slot);
        y[3] = slot >= 0 ? light_strength_[static_cast<size_t>(k)] : 0.0f;
    }
    for (int s = 0; s < active_slot_count_; ++s) {
        const ShadowAtlasSlot& slot = slots_[static_cast<size_t>(s)];
        if (slot.light_index < 0) continue;
        for (int f = 0; f < 6; ++f) {
            const Mat4& m = slot.faces.faces[static_cast<size_t>(f)];
            // A matrix takes four texels and a slot 24 columns: slot 2, face 3 starts at column
            // 124. Slot 3, face 5 ends at 159, the last column of the row.
            std::memcpy(texel_mut(kSlotMatrixColumn + 4 * (6 * s + f), kLightRowLast), m.m.data(), sizeof(float) * 16);
        }
    }
}

// 4. The tile light lists.
void LightManager::build_tile_lists(const Mat4& V, float T, float A) {
    // Both tangents are floored before use, so neither the rays nor the bounds below divide by
    // zero.
    const float tan_y = std::max(T, kMinTileTan);
    const float tan_x = std::max(T * A, kMinTileTan);
    // Half the diagonal of a tile at depth 1; multiplied by a light's distance it tells how far a
    // tile's corner lies from its centre ray.
    const float h = std::hypot(tan_x / kTilesX, tan_y / kTilesY);
    // The unit view ray through each tile's centre, made once for the frame
    // rather than once for every light that reaches the tile.
    for (int ty = 0; ty < kTilesY; ++ty) {
        for (int tx = 0; tx < kTilesX; ++tx) {
            // View space looks down -z. Column 0 has its centre at 0.5 / 8 - 1 = -0.9375 of tan_x
            // and column 15 at +0.9375; row 0 has the lowest view y.
            Vec3 d{tan_x * ((static_cast<float>(tx) + 0.5f) / kTileCentreX - 1.0f),
                   tan_y * ((static_cast<float>(ty) + 0.5f) / kTileCentreY - 1.0f), -1.0f};
            d = d / length(d);
            const size_t t = static_cast<size_t>(ty * kTilesX + tx);
            ray_x_[t] = d.x;
            ray_y_[t] = d.y;
            ray_z_[t] = d.z;
        }
    }
    // Emptied lists keep their storage for the next frame.
    for (auto& t : tiles_) t.clear();
    const int n = std::min<int>(static_cast<int>(lights_.size()), kMaxLights);
    for (int k = 0; k < n; ++k) {
        const DynamicLight& l = lights_[static_cast<size_t>(k)];
        const std::array<float, 4> v4 = transform_point(V, l.position);
        const float vx = v4[0], vy = v4[1], vz = v4[2];
        const float r = l.radius;
        // r - vz is the depth of the sphere's farthest point ahead of the eye; at 0.05 or less the
        // light is behind the view and reaches no tile.
        if (r - vz <= 0.05f) continue;
        const float D2 = vx * vx + vy * vy + vz * vz;
        const float P2 = (r + kTileSphereMargin_m) * (r + kTileSphereMargin_m);
        // The whole screen is the fallback, kept when the eye is in or close to the sphere and its
        // outline has no usable projection.
        int tx0 = 0, tx1 = kTilesX - 1, ty0 = 0, ty1 = kTilesY - 1;
        if (0.92f * r < -vz && D2 > P2) {
            const float z = std::max(-vz, 0.25f);
            const float cx = vx / (tan_x * z), cy = vy / (tan_y * z);
            // Half width of the sphere's outline, exact on the axis. At depth 5, radius 3 and
            // tan_x = 1 it is 3 / 4 plus the margin 0.078, so u runs from 0.086 to 0.914 and
            // columns 1 to 14 are covered. The 0.04 floor keeps the root above zero.
            const float ex = std::hypot(vx, z) * r / (tan_x * z * std::sqrt(std::max(z * z + vx * vx - r * r, 0.04f))) +
                             kTileMarginTiles / kTilesX;
            const float ey = std::hypot(vy, z) * r / (tan_y * z * std::sqrt(std::max(z * z + vy * vy - r * r, 0.04f))) +
                             kTileMarginTiles / kTilesY;
            const float u0 = (cx - ex) * 0.5f + 0.5f, u1 = (cx + ex) * 0.5f + 0.5f;
            const float w0 = (cy - ey) * 0.5f + 0.5f, w1 = (cy + ey) * 0.5f + 0.5f;
            // Must come before the clamps, which would otherwise pull an off-screen light into the
            // border tiles.
            if (u1 < 0.0f || u0 > 1.0f || w1 < 0.0f || w0 > 1.0f) continue;
            tx0 = std::clamp(static_cast<int>(std::floor(kTilesX * u0)), 0, kTilesX - 1);
            tx1 = std::clamp(static_cast<int>(std::floor(kTilesX * u1)), 0, kTilesX - 1);
            ty0 = std::clamp(static_cast<int>(std::floor(kTilesY * w0)), 0, kTilesY - 1);
            ty1 = std::clamp(static_cast<int>(std::floor(kTilesY * w1)), 0, kTilesY - 1);
        }
        const float D = std::sqrt(D2);
        const bool shadowed = light_slot_[static_cast<size_t>(k)] >= 0;
        const float soft = std::max(l.soft_radius, kMinSoftRadius);
        // Only the centre ray is tested, so the radius grows by the tile's half diagonal at the
        // light's distance, plus 8%; a light touching just a corner is still listed.
        const float reach = r + 1.08f * h * D + kTileSphereMargin_m;
        add_to_tile_rows(k, {vx, vy, vz}, {tx0, tx1, ty0, ty1}, D2 <= P2, reach * reach,
                         shadowed ? kShadowPriorityBoost : 0.0f, r * l.intensity, soft * soft);
    }
    const auto better = [](const PerTileCand& a, const PerTileCand& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.light < b.light;
    };
    for (int t = 0; t < kTileCount; ++t) {
        std::vector<PerTileCand>& list = tiles_[static_cast<size_t>(t)];
        if (list.empty()) continue;
        if (list.size() > static_cast<size_t>(kLightsPerTile)) {
            // Counts tiles, not dropped lights. Only the best 48 need ordering here, as the rest
            // are not written.
            ++tile_overflow_count_;
            std::partial_sort(list.begin(), list.begin() + kLightsPerTile, list.end(), better);
        } else if (write_tile_by_rank(t, list)) {
            continue;
        } else {
            std::sort(list.begin(), list.end(), better);
        }
        const size_t m = std::min(list.size(), static_cast<size_t>(kLightsPerTile));
        // Four lights share a texel and 48 fill rows 3 to 14 of the tile's column: entry 5 goes to
        // row 4, component 1. Places past the list's end keep the -1 written by finalize_and_cull.
        for (size_t j = 0; j < m; ++j)
            texel_mut(t, kLightRowTileFirst + static_cast<int>(j / 4))[j % 4] = static_cast<float>(list[j].light);
    }
}

// 4b. A tile list of at most kLightsPerTile entries, in light order as the
// lights were added, written in the order the sort gives without moving it:
// an entry's place is the number of entries that go before it (a higher
// priority, or the same one and a lower light). False, with nothing written,
// when a priority is not a number (the comparison sort decides those lists).
bool LightManager::write_tile_by_rank(int tile, const std::vector<PerTileCand>& list) {
    // The array below holds kLightsPerTile values, so a longer list must not come here;
    // build_tile_lists sends those to the partial sort.
    const int n = static_cast<int>(list.size());
    std::array<float, kLightsPerTile> priorities;
    for (int i = 0; i < n; ++i) {
        priorities[static_cast<size_t>(i)] = list[static_cast<size_t>(i)].priority;
        if (std::isnan(priorities[static_cast<size_t>(i)])) return false;
    }
    for (int i = 0; i < n; ++i) {
        const float p = priorities[static_cast<size_t>(i)];
        int before = 0;
        // Taking >= for earlier entries and > for later ones settles ties by light order and gives
        // every entry its own place. Priorities 5, 9, 5 land in places 1, 0 and 2.
        for (int j = 0; j < i; ++j) before += priorities[static_cast<size_t>(j)] >= p ? 1 : 0;
        for (int j = i + 1; j < n; ++j) before += priorities[static_cast<size_t>(j)] > p ? 1 : 0;
        texel_mut(tile, kLightRowTileFirst + before / 4)[before % 4] = static_cast<float>(list[static_cast<size_t>(i)].light);
    }
    return true;
}

// 4a. One light over its rectangle of tiles, a row at a time: the ray's
// closest approach and the priority for every tile of the row first (flat
// arrays, four tiles at once), then the tiles it reaches get their entry.
void LightManager::add_to_tile_rows(int light, const Vec3& v, const TileRect& rect, bool inside, float reach_sq,
                                    float boost, float power, float soft_sq) {
    const float vx = v.x, vy = v.y, vz = v.z;
    const int w = rect.tx1 - rect.tx0 + 1;
    for (int ty = rect.ty0; ty <= rect.ty1; ++ty) {
        const size_t first = static_cast<size_t>(ty * kTilesX + rect.tx0);
        const float* rx = ray_x_.data() + first;
        const float* ry = ray_y_.data() + first;
        const float* rz = ray_z_.data() + first;
        std::array<float, kTilesX> q2s, priorities;
        for (int i = 0; i < w; ++i) {
            // Distance along the unit ray to the point nearest the light. The clamp to 0 makes a
            // light behind the eye measure from the eye itself, not from a point behind it.
            const float lambda = std::max(rx[i] * vx + ry[i] * vy + rz[i] * vz, 0.0f);
            const float qx = vx - lambda * rx[i], qy = vy - lambda * ry[i], qz = vz - lambda * rz[i];
            const float q2 = qx * qx + qy * qy + qz * qz;
            q2s[static_cast<size_t>(i)] = q2;
            // The 0.25 keeps the divisor above zero, and the lambda term ranks far lights lower.
            // Power 20, soft radius 0.12 and a ray through the light at depth 10 give 20 / 0.6644,
            // about 30; a shadowed light gets 130.
            priorities[static_cast<size_t>(i)] = boost + power / (q2 + soft_sq + 0.25f + 0.04f * lambda);
        }
        for (int i = 0; i < w; ++i)
            if (inside || q2s[static_cast<size_t>(i)] <= reach_sq)
                tiles_[first + static_cast<size_t>(i)].push_back({light, priorities[static_cast<size_t>(i)]});
    }
}

// The steps depend on each other: the maps are reset, slots are chosen, and the rows and tile
// lists then read the choice. It expects clear() earlier in the frame, since slots that stay empty
// are not reset here. The texels are wiped, so ripples must be written afterwards.
void LightManager::finalize_and_cull(const Vec3& focus, const Vec3& eye, const Mat4& view, float tan_half_fov_y,
                                     float aspect, float time_s, bool point_shadows, bool clip01) {
    // One block clear, then the -1 pattern of the tile rows.
    std::fill(texels_.begin(), texels_.end(), 0.0f);
    // Light 0 is a valid entry, so an empty place in the tile rows needs -1 rather than 0.
    std::fill(texels_.begin() + static_cast<ptrdiff_t>(kLightRowTileFirst) * kLightTexWidth * 4,
              texels_.begin() + static_cast<ptrdiff_t>(kLightRowLast) * kLightTexWidth * 4, -1.0f);
    light_slot_.fill(-1);
    light_strength_.fill(0.0f);
    tile_overflow_count_ = 0;
    if (point_shadows) {
        choose_shadow_slots(focus, eye, clip01);
    } else {
        // With the history dropped, every slot counts as new when shadows come back on.
        for (ShadowSlotHistory& h : history_) h.valid = 0;
        active_slot_count_ = 0;
        flame_slot_count_ = 0;
    }
    write_light_rows(time_s);
    build_tile_lists(view, tan_half_fov_y, aspect);
}

// Runs after finalize_and_cull, whose slots it compares with last frame's before overwriting the
// history. Slots from active_slot_count_ up are not visited: they keep the dirty mark from clear()
// and do not affect the result.
bool LightManager::evaluate_slot_dirty_flags(ArenaId arena, const std::vector<ShadowOccluderStamp>& stamps, bool force) {
    if (arena != history_arena_ || force) {
        history_arena_ = arena;
        // The slots were already assigned using the old history, so emptying it now does not move
        // lights; it only makes every slot in use dirty.
        history_.fill(ShadowSlotHistory{});
    }
    bool any = false;
    for (int s = 0; s < active_slot_count_; ++s) {
        ShadowAtlasSlot& slot = slots_[static_cast<size_t>(s)];
        if (slot.light_index < 0) {
            slot.dirty = 0;
            continue;
        }
        uint64_t H = kOccluderHashStart;
        // Unsigned overflow wraps by definition. The result depends on order, so the same stamps
        // listed in another order cause a redraw.
        const auto fold = [&H](uint32_t v) { H = (H ^ v) * kOccluderHashPrime; };
        for (const ShadowOccluderStamp& st : stamps) {
            // Only a stamp that lies within reach folds: one without a
            // place (a coordinate or radius not a number) lies nowhere.
            const float reach = slot.light_range + std::max(st.radius, 0.0f) + kOccluderReachMargin_m;
            // A caster that leaves the reach drops out of the hash, which changes it and brings
            // the one redraw that removes its shadow.
            if (!(length_sq(st.position - slot.light_pos) <= reach * reach)) continue;
            fold(occluder_grid_word(st.position.x));
            fold(occluder_grid_word(st.position.y));
            fold(occluder_grid_word(st.position.z));
            fold(static_cast<uint32_t>(st.state_hash & 0xFFFFFFFFull));
            fold(static_cast<uint32_t>(st.state_hash >> 32));
        }
        ShadowSlotHistory& h = history_[static_cast<size_t>(s)];
        const bool same = h.valid != 0 && length_sq(h.position - slot.light_pos) < kSameLightDistSq &&
                          std::fabs(h.range - slot.light_range) < kSameLightRadius;
        slot.dirty = (!same || h.occluder_hash != H) ? 1 : 0;
        any = any || slot.dirty != 0;
        // Recorded for clean slots too, so the next frame compares with this one and
        // choose_shadow_slots can find the light again.
        h.valid = 1;
        h.position = slot.light_pos;
        h.range = slot.light_range;
        h.occluder_hash = H;
    }
    return any;
}

void LightManager::write_ripple_texels(const std::array<float, 128>& a, const std::array<float, 128>& b) {
    // Each array is 128 floats, or 32 texels: the first fills columns 0 to 31, the second 32 to
    // 63, right up to the slot matrices.
    std::memcpy(texel_mut(kRippleColumnsA, kLightRowLast), a.data(), sizeof(float) * a.size());
    std::memcpy(texel_mut(kRippleColumnsB, kLightRowLast), b.data(), sizeof(float) * b.size());
}

// 6. The focus torch.
std::array<float, 4> select_focus_torch(ArenaId arena, const Vec3& focus, const ProcgenLayout* layout) {
    Vec3 best;
    float best_d = 0.0f;
    bool found = false;
    const auto consider = [&](const Vec3& p) {
        const float d = length(p - focus);
        // The strict comparison keeps the earlier of two equally near torches, so the order of the
        // calls decides ties.
        if (!found || d < best_d) {
            best = p;
            best_d = d;
            found = true;
        }
    };
    const auto result = [&](float range) { return std::array<float, 4>{best.x, best.y, best.z, range}; };
    // The range test relies on the dungeon arenas standing together in the enum.
    const bool dungeon =
        (arena >= ArenaId::DungeonEarth && arena <= ArenaId::DungeonAether) || arena == ArenaId::RaidSanctum;
    if (dungeon || (layout != nullptr && !layout->torch_points.empty())) {
        for (const DungeonTorchLight& t : collect_dungeon_torch_lights(arena, layout, nullptr)) consider(t.pos);
        // When the layout gives no torch, control goes on to the switch and the arena's fixed
        // points.
        if (found) return result(arena == ArenaId::RaidSanctum ? 26.0f : 22.0f);
    }
    switch (arena) {
        case ArenaId::GraveyardHub: {
            for (const DungeonTorchLight& t : collect_dungeon_torch_lights(arena, nullptr, &focus)) consider(t.pos);
            // This fixed point is considered even when no torch is collected, so the result is a
            // real place here.
            consider({21.5f, 13.8f, 62.5f});
            return result(28.0f);
        }
        case ArenaId::ForestVoid:
            for (int k = 0; k < 8; ++k) {
                // Eight torches on a ring of radius 9.4, 45 degrees apart; the factor turns
                // degrees into radians. The first, at 22.5 degrees, stands near x = 8.68, z =
                // 3.60.
                const float th = (22.5f + 45.0f * static_cast<float>(k)) * 0.017453292f;
                consider({9.4f * std::cos(th), 2.48f, 9.4f * std::sin(th)});
            }
            return result(22.0f);
        case ArenaId::OpenOcean:
            // One fixed point with a much longer range; the focus plays no part.
            return {21.5f, 22.275f, 62.5f, 84.0f};
        case ArenaId::PersonalCrypt:
            for (const Vec3& p : {Vec3{-5.15f, 2.35f, -3.5f}, Vec3{5.15f, 2.35f, -3.5f}, Vec3{-5.15f, 2.35f, 2.0f},
                                  Vec3{5.15f, 2.35f, 2.0f}, Vec3{-2.0f, 2.45f, -6.2f}, Vec3{2.0f, 2.45f, -6.2f}})
                consider(p);
            return result(18.0f);
        case ArenaId::EmptyCryptCell:
            consider({-2.65f, 2.05f, -1.2f});
            consider({2.65f, 2.05f, -1.2f});
            return result(18.0f);
        default:
            for (const Vec3& p : {Vec3{-5.2f, 4.4f, -5.2f}, Vec3{5.2f, 4.4f, -5.2f}, Vec3{-5.2f, 4.4f, 4.0f},
                                  Vec3{5.2f, 4.4f, 4.0f}})
                consider(p);
            return result(22.0f);
    }
}

}  // namespace tw
