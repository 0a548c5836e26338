// Gradient noise of the procedural stone meshes (see rock_noise.h).
#include "client/shapes/rock_noise.h"

#include <cmath>
#include <utility>

namespace tw::procgen {
namespace {

// Builds a 512-entry permutation from a 32-bit seed and evaluates gradient noise from it. The
// constructor runs shuffle once and eval only reads the table, so equal seeds give equal noise.
// eval finds the lattice cell, hashes its eight corners through the table, takes a gradient value
// at each and blends them with the faded fractions.
constexpr uint32_t kRockNoiseLcgMul = 1664525u;
constexpr uint32_t kRockNoiseLcgAdd = 1013904223u;
constexpr int kRockNoiseGradients = 12;

float rock_noise_fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float rock_noise_lerp(float a, float b, float t) { return a + t * (b - a); }

// The twelve edge directions of a cube, chosen by the hash modulo 12.
float rock_noise_grad(int h, float x, float y, float z) {
    switch (h % kRockNoiseGradients) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x + z;
        case 5: return -x + z;
        case 6: return x - z;
        case 7: return -x - z;
        case 8: return y + z;
        case 9: return -y + z;
        case 10: return y - z;
        default: return -y - z;
    }
}

}  // namespace

ProcRockNoise3D::ProcRockNoise3D(uint32_t seed) { shuffle(seed); }

void ProcRockNoise3D::shuffle(uint32_t seed) {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    uint32_t w = seed;
    for (uint32_t k = 255; k >= 1; --k) {
        w = w * kRockNoiseLcgMul + kRockNoiseLcgAdd;
        // w % (k + 1) lies in 0..k, and swapping only reorders entries, so p stays a permutation
        // of 0..255.
        std::swap(p[k], p[w % (k + 1)]);
    }
    // The repeat spares eval any masking: its highest index is a table byte plus a coordinate plus
    // 1, or 255 + 255 + 1 = 511.
    for (size_t i = 0; i < 512; ++i) perm[i] = p[i & 255];
}

float ProcRockNoise3D::eval(float x, float y, float z) const {
    // Outside the integer range (or not finite) there is no lattice cell: 0.
    constexpr float kLimit = 1e9f;
    // Written as a negated test so that NaN, which fails every comparison, also returns 0; the
    // limit keeps the casts to int in range.
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit && std::fabs(z) < kLimit)) return 0.0f;
    const float flx = std::floor(x), fly = std::floor(y), flz = std::floor(z);
    // The mask wraps negative cells too: x = -0.25 has floor -1, hence cell 255 and fraction 0.75.
    const int X = static_cast<int>(flx) & 255, Y = static_cast<int>(fly) & 255, Z = static_cast<int>(flz) & 255;
    const float fx = x - flx, fy = y - fly, fz = z - flz;
    const float u = rock_noise_fade(fx), v = rock_noise_fade(fy), w = rock_noise_fade(fz);
    const auto P = [this](int i) { return static_cast<int>(perm[static_cast<size_t>(i)]); };
    const int A = P(X) + Y, A0 = P(A) + Z, A1 = P(A + 1) + Z;
    const int B = P(X + 1) + Y, B0 = P(B) + Z, B1 = P(B + 1) + Z;
    const float x00 = rock_noise_lerp(rock_noise_grad(P(A0), fx, fy, fz), rock_noise_grad(P(B0), fx - 1, fy, fz), u);
    const float x10 =
        rock_noise_lerp(rock_noise_grad(P(A1), fx, fy - 1, fz), rock_noise_grad(P(B1), fx - 1, fy - 1, fz), u);
    const float x01 = rock_noise_lerp(rock_noise_grad(P(A0 + 1), fx, fy, fz - 1),
                                      rock_noise_grad(P(B0 + 1), fx - 1, fy, fz - 1), u);
    const float x11 = rock_noise_lerp(rock_noise_grad(P(A1 + 1), fx, fy - 1, fz - 1),
                                      rock_noise_grad(P(B1 + 1), fx - 1, fy - 1, fz - 1), u);
    return rock_noise_lerp(rock_noise_lerp(x00, x10, v), rock_noise_lerp(x01, x11, v), w);
}

}  // namespace tw::procgen
