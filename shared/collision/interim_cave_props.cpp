// Interim form of the cave-chamber prop scatter; replaced when the world
// layout builds it.
#include "shared/collision/interim_cave_props.h"

#include <cmath>

namespace tw {
namespace {

// Every step is invertible, so different inputs give different results. Zero maps to zero.
uint64_t mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, but narrowing to float can round the largest values up to
// 1.0.
float unit_of(uint64_t h) { return static_cast<float>(static_cast<double>(h >> 11) * 0x1.0p-53); }

constexpr uint8_t kCaveKinds[6] = {35, 37, 39, 40, 42, 44};

// Prop n draws hashes 4n+1 to 4n+3, so n must be unique within a chamber or two props come out
// with the same kind, turn and size.
PlacedWorldProp make_prop(uint64_t base, uint32_t n, const Vec3& at) {
    const uint64_t h0 = mix64(base + 0x9E3779B97F4A7C15ull * (4ull * n + 1));
    const uint64_t h1 = mix64(base + 0x9E3779B97F4A7C15ull * (4ull * n + 2));
    const uint64_t h2 = mix64(base + 0x9E3779B97F4A7C15ull * (4ull * n + 3));
    PlacedWorldProp p;
    p.kind = kCaveKinds[h0 % 6];
    p.position = at;
    const float yaw = unit_of(h1) * kTwoPi;
    p.rotation = Quat{0.0f, std::sin(yaw / 2.0f), 0.0f, std::cos(yaw / 2.0f)};
    const float s = 0.8f + 0.5f * unit_of(h2);
    p.scale = Vec3{s, s, s};
    const float shade = 0.25f + 0.2f * unit_of(h2 >> 7);
    p.color = Vec3{shade, shade * 0.95f, shade * 0.9f};
    return p;
}

}  // namespace

void scatter_procgen_cave_chamber_props(uint64_t seed, uint8_t palette, bool enabled, int32_t chamber_index,
                                        const Vec3& centre, const Vec3& half, bool skylight, bool heart,
                                        std::vector<PlacedWorldProp>& props) {
    if (!enabled) return;
    // The index passes through uint32_t so that a negative one cannot sign-extend over the palette
    // bits; it fills bits 8 to 39 and the palette bits 40 to 47.
    const uint64_t base = mix64(seed ^ (static_cast<uint64_t>(palette) << 40) ^
                                (static_cast<uint64_t>(static_cast<uint32_t>(chamber_index)) << 8));
    const int count = heart ? 6 : 4;
    uint32_t n = 0;
    for (int i = 0; i < count; ++i) {
        // Bits 0 and 1 of i pick the corner: 0 is (-x, -z), 3 is (+x, +z), and 4 and 5 share the
        // corners of 0 and 1.
        const float sx = (i & 1) ? 1.0f : -1.0f;
        const float sz = (i & 2) ? 1.0f : -1.0f;
        const float inset = 1.55f + 0.45f * unit_of(mix64(base ^ (0xC0FFEEull + static_cast<uint64_t>(i))));
        const float extra = i >= 4 ? 1.6f : 0.0f;  // the heart's two extra props sit further in
        const float dx = sx * (half.x - inset - extra);
        const float dz = sz * (half.z - inset);
        // With half.x = 3.5 the offset is 1.5 to 1.95, so no corner prop survives. A skipped prop
        // does not use up n.
        if (std::fabs(dx) < 2.15f || std::fabs(dz) < 2.15f) continue;
        props.push_back(make_prop(base, n++, Vec3{centre.x + dx, centre.y, centre.z + dz}));
    }
    if (skylight) {
        // n runs on from the corner props, so the ring draws fresh hashes.
        const float r = 0.52f * std::fmin(half.x, half.z);
        for (int i = 0; i < 6; ++i) {
            const float a = kTwoPi * static_cast<float>(i) / 6.0f;
            props.push_back(make_prop(base, n++, Vec3{centre.x + std::cos(a) * r, centre.y, centre.z + std::sin(a) * r}));
        }
    }
}

}  // namespace tw
