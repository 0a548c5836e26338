/*
 * Turns a hull class number into a list of toned triangles and a collision grid made from the
 * collidable ones. ship_structural_asset builds four assets on its first call and hands out
 * references to them; build_ship_structural_asset picks the class's build function, which appends
 * hull, decks, rails and fittings to one vector through the push helpers. Those end in push_tri,
 * where normals are computed and slivers dropped. Hull and decks take their width from the same
 * hull_taper curve, so the shape numbers and the rail positions of a class have to change
 * together.
 */
#include "shared/collision/ship_structural.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw::procgen {
namespace ship_mesh_detail {
namespace {

using Tone = ShipStructuralTone;

// Section shape of the hull, port half from the sheer down to the keel:
// (x fraction of the half-width, y fraction of the depth above the keel).
constexpr float kSectionX[5] = {1.0f, 0.84291106f, 0.6705246f, 0.47375906f, 0.22444765f};
// The last point stops at 0.0515 of the depth, so the mirrored halves meet in a narrow flat bottom
// and not in an edge at the keel. In the cutter amidships, with sheer 0.02 and keel -1.28, that is
// -1.28 + 0.0515 * 1.3, about -1.21.
constexpr float kSectionY[5] = {1.0f, 0.71228695f, 0.4522537f, 0.22692704f, 0.051495887f};

// A mirrored pair of boxes, port (-x) first.
void push_pair(std::vector<ShipStructuralTri>& t, float x, float y, float z, const Vec3& half, Tone tone, bool peaked,
               bool bottom = false) {
    push_box(t, Vec3{-x, y, z}, half, tone, 1, peaked, bottom);
    push_box(t, Vec3{x, y, z}, half, tone, 1, peaked, bottom);
}

// One deck slab as a table row. The tables fill it by position, so the field order matters; half
// length, half beam, transom fraction and bow power come from the loop that reads the rows.
struct DeckRow {
    float z0, z1, y0, y1, thickness, inset;
    int segments;
    Tone tone;
    bool bottom;
    float min_half;
};

}  // namespace

// Winding decides which way the face looks: the normal is (b - a) x (c - a), and the grid's floor
// and ceiling queries go by its direction.
void push_tri(std::vector<ShipStructuralTri>& tris, const Vec3& a, const Vec3& b, const Vec3& c, Tone tone,
              uint8_t collidable) {
    const Vec3 n = cross(b - a, c - a);
    const float len_sq = dot(n, n);
    // The squared cross product is four times the squared area, so this drops triangles below
    // about 5e-6 square metres; the negated test drops NaN as well. TriColliderGrid::build applies
    // the same limit.
    if (!(len_sq >= 1e-10f)) return;
    ShipStructuralTri t;
    t.p0 = a;
    t.p1 = b;
    t.p2 = c;
    t.normal = n / std::sqrt(len_sq);
    t.tone = tone;
    t.collidable = collidable;
    tris.push_back(t);
}

void push_box(std::vector<ShipStructuralTri>& tris, const Vec3& centre, const Vec3& half, Tone tone,
              uint8_t collidable, bool peaked, bool bottom) {
    auto c = [&](float sx, float sy, float sz) {
        return Vec3{centre.x + sx * half.x, centre.y + sy * half.y, centre.z + sz * half.z};
    };
    // The corners must run round the face in order: the cut goes from a to cc, and both halves
    // keep the winding.
    auto quad = [&](const Vec3& a, const Vec3& b, const Vec3& cc, const Vec3& d) {
        push_tri(tris, a, b, cc, tone, collidable);
        push_tri(tris, a, cc, d, tone, collidable);
    };
    // Sides +x, -x, +z, -z, each wound outwards.
    quad(c(1, -1, -1), c(1, 1, -1), c(1, 1, 1), c(1, -1, 1));
    quad(c(-1, -1, 1), c(-1, 1, 1), c(-1, 1, -1), c(-1, -1, -1));
    quad(c(-1, -1, 1), c(1, -1, 1), c(1, 1, 1), c(-1, 1, 1));
    quad(c(1, -1, -1), c(-1, -1, -1), c(-1, 1, -1), c(1, 1, -1));
    // A gable replaces the flat top, its ridge running along z above the box centre. A rail with
    // half.x 0.1 rises 0.145 more; very thin boxes still get 0.06. With the factor 1.45 the slopes
    // have a normal y of 1 / sqrt(1 + 1.45^2), about 0.57.
    if (peaked) {
        const float ridge_y = centre.y + half.y + std::max(1.45f * half.x, 0.06f);
        const Vec3 rm{centre.x, ridge_y, centre.z - half.z};
        const Vec3 rp{centre.x, ridge_y, centre.z + half.z};
        push_tri(tris, c(-1, 1, -1), c(-1, 1, 1), rp, tone, collidable);
        push_tri(tris, c(-1, 1, -1), rp, rm, tone, collidable);
        push_tri(tris, rm, rp, c(1, 1, 1), tone, collidable);
        push_tri(tris, rm, c(1, 1, 1), c(1, 1, -1), tone, collidable);
        push_tri(tris, c(-1, 1, 1), c(1, 1, 1), rp, tone, collidable);
        push_tri(tris, c(1, 1, -1), c(-1, 1, -1), rm, tone, collidable);
    } else {
        quad(c(-1, 1, -1), c(-1, 1, 1), c(1, 1, 1), c(1, 1, -1));
    }
    // Without this the box is open underneath and has no downward face for a ceiling query to
    // find.
    if (bottom) quad(c(-1, -1, 1), c(-1, -1, -1), c(1, -1, -1), c(1, -1, 1));
}

// Full width for u within 0.16 of amidships. Towards the bow it falls by a power p to 0.08 at u =
// -1, towards the stern by a square to e at u = 1. With e = 0.6 and u = 0.58, s is 0.5 and the
// result 1 - 0.4 * 0.25 = 0.9.
float hull_taper(float u, float e, float p) {
    u = std::clamp(u, -1.0f, 1.0f);
    if (u < -0.16f) return std::max(1.0f - 0.92f * pow_f((-0.16f - u) / 0.84f, p), 0.06f);
    if (u > 0.16f) {
        const float s = (u - 0.16f) / 0.84f;
        return std::max(1.0f - (1.0f - e) * (s * s), e);
    }
    return 1.0f;
}

// Lofts 13 stations from bow (i = 0) to stern, each a ring of 10 points from the port sheer under
// the keel to the starboard sheer, then joins neighbouring rings with quads and closes the stern
// with a fan.
void push_lofted_hull(std::vector<ShipStructuralTri>& tris, float L, float B, float keel_y, float sheer_y, float e,
                      bool double_sided, float cap_z, float cap_y, float p) {
    std::array<std::array<Vec3, 10>, 13> st{};
    for (int i = 0; i <= 12; ++i) {
        const float u = static_cast<float>(i) / 6.0f - 1.0f;
        const float z = u * L;
        const float h = hull_taper(u, e, p) * B;
        float k = keel_y;
        // The keel line curves up at both ends. At the bow tip it reaches 0.55 of the sheer's y,
        // measured from y = 0 and not from the keel; at the stern it climbs 0.28 of the depth. For
        // the cutter that gives 0.011 and -0.916.
        if (u < -0.68f) {
            const float q = (-0.68f - u) / 0.32f;
            k = keel_y + (0.55f * sheer_y - keel_y) * (q * q);
        } else if (u > 0.76f) {
            const float q = (u - 0.76f) / 0.24f;
            k = keel_y + 0.28f * (sheer_y - keel_y) * (q * q);
        }
        float s = sheer_y + 0.0252f * (u * u) * std::max(sheer_y - keel_y, 0.35f);
        // Lowers the sheer amidships to open the side, and never raises it; cap_z = 0 turns it
        // off. Stations are half_length / 6 apart, so for the skiff the three at z = -0.96, 0 and
        // 0.96 drop to 0.02 and the planks slope up to the next ones.
        if (cap_z != 0.0f && std::fabs(z) <= cap_z && cap_y < s) s = cap_y;
        const float d = s - k;
        for (int j = 0; j < 5; ++j) {
            st[i][j] = Vec3{-kSectionX[j] * h, k + kSectionY[j] * d, z};
            st[i][9 - j] = Vec3{kSectionX[j] * h, k + kSectionY[j] * d, z};
        }
    }
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 9; ++j) {
            const Vec3& a = st[i][j];
            const Vec3& b = st[i][j + 1];
            const Vec3& c = st[i + 1][j + 1];
            const Vec3& d = st[i + 1][j];
            // Strips j and 8 - j mirror each other and have the same parity, so port and starboard
            // get matching tones.
            const Tone tone = (j % 2) == 0 ? Tone::Hull : Tone::HullAlt;
            push_tri(tris, a, b, c, tone, 1);
            push_tri(tris, a, c, d, tone, 1);
            // The same planks wound the other way, to show the inside of the hull. Marked not
            // collidable, they stay out of the grid, which would otherwise hold each plank twice.
            if (double_sided) {
                push_tri(tris, a, c, b, tone, 0);
                push_tri(tris, a, d, c, tone, 0);
            }
        }
    }
    // Same keel height as station 12 got above, where q is 1. The fan's centre sits midway between
    // it and the sheer.
    const float k1 = keel_y + 0.28f * (sheer_y - keel_y);
    const Vec3 centre{0.0f, (k1 + sheer_y) / 2.0f, L};
    for (int j = 0; j < 9; ++j) push_tri(tris, centre, st[12][j], st[12][j + 1], Tone::Hull, 1);
}

// Lays a slab in n pieces along z whose sides follow the hull's plan curve. Different y0 and y1
// make a ramp; the thickness is measured straight down from the top.
void push_tapered_deck_slab(std::vector<ShipStructuralTri>& tris, float z0, float z1, float y0, float y1,
                            float thickness, float L, float B, float e, float inset, int n, Tone tone, bool bottom,
                            float min_half, float p) {
    if (n <= 0) return;
    // The floor min_half keeps narrow ends walkable in width. The skiff's foremost edge at z =
    // -5.55 works out as 0.149 * 1.6 - 0.06 = 0.179 and is raised to 0.18.
    auto half_at = [&](float z) { return std::max(hull_taper(z / L, e, p) * B - inset, min_half); };
    for (int i = 0; i < n; ++i) {
        const float fa = static_cast<float>(i) / static_cast<float>(n);
        const float fb = static_cast<float>(i + 1) / static_cast<float>(n);
        const float za = z0 + (z1 - z0) * fa;
        const float zb = z0 + (z1 - z0) * fb;
        const float ya = y0 + (y1 - y0) * fa;
        const float yb = y0 + (y1 - y0) * fb;
        const float ha = half_at(za);
        const float hb = half_at(zb);
        const Vec3 lta{-ha, ya, za}, rta{ha, ya, za}, ltb{-hb, yb, zb}, rtb{hb, yb, zb};
        const Vec3 lba{-ha, ya - thickness, za}, rba{ha, ya - thickness, za};
        const Vec3 lbb{-hb, yb - thickness, zb}, rbb{hb, yb - thickness, zb};
        push_tri(tris, lta, ltb, rtb, tone, 1);
        push_tri(tris, lta, rtb, rta, tone, 1);
        push_tri(tris, lta, lba, lbb, tone, 1);
        push_tri(tris, lta, lbb, ltb, tone, 1);
        push_tri(tris, rta, rtb, rbb, tone, 1);
        push_tri(tris, rta, rbb, rba, tone, 1);
        // The underside takes the hull tone whatever the tone of the top.
        if (bottom) {
            push_tri(tris, lba, rba, rbb, Tone::Hull, 1);
            push_tri(tris, lba, rbb, lbb, Tone::Hull, 1);
        }
        // End walls belong to the first and last piece alone; pieces in between share their cross
        // section with the neighbour.
        if (i == 0) {
            push_tri(tris, lba, lta, rta, tone, 1);
            push_tri(tris, lba, rta, rba, tone, 1);
        }
        if (i == n - 1) {
            push_tri(tris, rbb, rtb, ltb, tone, 1);
            push_tri(tris, rbb, ltb, lbb, tone, 1);
        }
    }
}

// The three slabs join at equal z and y, so the walk from the main deck at 0 up the ramp to the
// after deck at 0.72 has no step.
void build_classic_cutter(std::vector<ShipStructuralTri>& t) {
    constexpr float L = 6.0f, B = 2.35f, E = 0.6f, P = 1.85f;
    push_lofted_hull(t, L, B, -1.28f, 0.02f, E, false, 0.0f, 0.0f, P);
    push_tapered_deck_slab(t, -5.85f, 2.2f, 0.0f, 0.0f, 0.12f, L, B, E, 0.0f, 10, Tone::Deck, false, 0.25f, P);
    push_tapered_deck_slab(t, 2.2f, 3.2f, 0.0f, 0.72f, 0.12f, L, B, E, 0.0f, 2, Tone::Deck, false, 0.25f, P);
    push_tapered_deck_slab(t, 3.2f, 5.88f, 0.72f, 0.72f, 0.78f, L, B, E, 0.0f, 4, Tone::Deck, false, 0.25f, P);
    // Rail centres lie 0.11 inside the hull's half-width: at z = -4.725 the taper is 0.4637, and
    // 0.4637 * 2.35 - 0.11 = 0.9796. A change to L, B or P calls for new values.
    constexpr float kRailX[5] = {0.9796f, 1.4043f, 1.7477f, 2.0061f, 2.1739f};
    constexpr float kRailZ[5] = {-4.725f, -3.975f, -3.225f, -2.475f, -1.725f};
    for (int i = 0; i < 5; ++i) push_pair(t, kRailX[i], 0.24f, kRailZ[i], {0.1f, 0.24f, 0.375f}, Tone::Hull, true);
    // Starts at z = 1.35, while the forward rails end at -1.35, which leaves the side open
    // amidships.
    push_pair(t, 2.1784f, 0.24f, 2.275f, {0.1f, 0.24f, 0.925f}, Tone::Hull, true);
    push_pair(t, 1.7763f, 0.94f, 4.52f, {0.1f, 0.24f, 1.32f}, Tone::Hull, true);
    push_box(t, {0.0f, 0.94f, 5.82f}, {1.29f, 0.24f, 0.1f}, Tone::Hull, 1, true, false);
}

void build_oar_skiff(std::vector<ShipStructuralTri>& t) {
    constexpr float L = 5.75f, B = 1.6f, E = 0.56f, P = 1.85f;
    push_lofted_hull(t, L, B, -0.78f, 0.52f, E, true, 1.25f, 0.02f, P);
    // A row's end z and y equal the next row's start, so the deck is continuous; an edit to one
    // row has to be carried to its neighbour.
    constexpr DeckRow kDecks[] = {
        {-5.55f, -4.4f, 0.12f, 0.12f, 0.16f, 0.06f, 3, Tone::Deck, false, 0.18f},
        {-4.4f, -3.85f, 0.12f, -0.06f, 0.14f, 0.06f, 2, Tone::Deck, false, 0.22f},
        {-3.85f, 2.45f, -0.06f, -0.06f, 0.1f, 0.06f, 8, Tone::Deck, false, 0.24f},
        {2.45f, 3.3f, -0.06f, 0.16f, 0.14f, 0.06f, 2, Tone::Deck, false, 0.24f},
        {3.3f, 5.63f, 0.16f, 0.16f, 0.2f, 0.06f, 4, Tone::Deck, false, 0.24f},
    };
    for (const DeckRow& d : kDecks) {
        push_tapered_deck_slab(t, d.z0, d.z1, d.y0, d.y1, d.thickness, L, B, E, d.inset, d.segments, d.tone, d.bottom,
                               d.min_half, P);
    }
    push_pair(t, 1.0868f, 0.28f, -3.475f, {0.07f, 0.28f, 0.725f}, Tone::Hull, true);
    push_pair(t, 1.4439f, 0.28f, -2.025f, {0.07f, 0.28f, 0.725f}, Tone::Hull, true);
    push_pair(t, 1.4804f, 0.28f, 2.325f, {0.07f, 0.28f, 1.075f}, Tone::Hull, true);
    push_pair(t, 1.1478f, 0.28f, 4.525f, {0.07f, 0.28f, 1.075f}, Tone::Hull, true);
}

void build_argonaut_galley(std::vector<ShipStructuralTri>& t) {
    constexpr float P = 2.8f, E = 0.58f;
    push_lofted_hull(t, 17.25f, 4.1f, -3.6f, 1.43f, E, false, 0.0f, 0.0f, P);
    constexpr DeckRow kDecks[] = {
        {-13.8f, 4.4f, 1.45f, 1.45f, 0.24f, 0.14f, 10, Tone::Deck, false, 0.25f},
        {8.2f, 12.8f, 1.45f, 1.45f, 0.24f, 0.14f, 3, Tone::Deck, false, 0.25f},
        {-9.8f, -3.2f, 4.0f, 4.0f, 0.15f, 0.06f, 5, Tone::Deck, true, 0.25f},
        {1.6f, 8.2f, 4.0f, 4.0f, 0.15f, 0.06f, 4, Tone::Deck, true, 0.25f},
        {-16.75f, -11.2f, 5.1f, 5.1f, 1.25f, 0.08f, 4, Tone::Deck, true, 0.25f},
        {-11.2f, -9.8f, 5.1f, 4.0f, 0.18f, 0.08f, 2, Tone::Step, true, 0.25f},
        {8.2f, 9.8f, 4.0f, 5.35f, 0.18f, 0.08f, 3, Tone::Step, true, 0.25f},
        {9.8f, 16.8f, 5.35f, 5.35f, 1.5f, 0.08f, 5, Tone::Deck, true, 0.25f},
    };
    for (const DeckRow& d : kDecks) {
        push_tapered_deck_slab(t, d.z0, d.z1, d.y0, d.y1, d.thickness, 17.0f, 4.2f, E, d.inset, d.segments, d.tone,
                               d.bottom, d.min_half, P);
    }
    // Fills the main deck between z = 4.4 and 8.2, where the table has no slab; its top is 1.33 +
    // 0.12 = 1.45, level with both neighbours.
    push_box(t, {0.0f, 1.33f, 6.3f}, {4.18f, 0.12f, 1.9f}, Tone::Deck, 1, false, false);
    constexpr float kBulwarkX[6] = {2.8689f, 3.6551f, 3.9916f, 4.0598f, 4.06f, 4.0597f};
    constexpr float kBulwarkZ[6] = {-12.1f, -9.1f, -6.1f, -3.1f, -0.1f, 2.9f};
    for (int i = 0; i < 6; ++i) push_pair(t, kBulwarkX[i], 2.68f, kBulwarkZ[i], {0.14f, 1.24f, 1.5f}, Tone::Hull, false);
    push_pair(t, 3.6797f, 2.68f, 9.35f, {0.14f, 1.24f, 1.15f}, Tone::Hull, false);
    push_pair(t, 3.3702f, 2.68f, 11.65f, {0.14f, 1.24f, 1.15f}, Tone::Hull, false);
    // Spans the break in the bulwarks from z = 4.4 to 8.2 at y 3.38 to 3.94, leaving the side open
    // below it.
    push_pair(t, 3.9491f, 3.66f, 6.3f, {0.14f, 0.28f, 1.9f}, Tone::HullAlt, false);
    push_box(t, {0.0f, 2.68f, -13.6f}, {2.1955f, 1.24f, 0.22f}, Tone::Hull, 1, false, false);
    push_box(t, {0.0f, 2.68f, 12.8f}, {3.1211f, 1.24f, 0.22f}, Tone::Hull, 1, false, false);
    // Stairs between the storeys. Treads top out at 1.705 and rise by 0.255, so the tenth reaches
    // 4.0, the upper deck. They are 0.52 deep at a spacing of 0.48, so neighbours overlap by 0.04.
    for (int k = 0; k < 10; ++k) {
        const float fk = static_cast<float>(k);
        push_box(t, {0.0f, 1.655f + 0.255f * fk, -2.96f + 0.48f * fk}, {1.03f, 0.05f, 0.26f}, Tone::Step, 1, false,
                 false);
    }
    push_pair(t, 1.11f, 4.18f, -0.8f, {0.08f, 0.18f, 2.4f}, Tone::Hull, true);
    // Walkways on both sides of the stairwell, joining the fore and after parts of the upper deck
    // at y = 4.0. They are closed underneath because the main deck runs below them.
    push_pair(t, 2.625f, 3.925f, -0.8f, {1.575f, 0.075f, 2.4f}, Tone::Deck, false, true);
    constexpr float kUpperZ[10] = {-15.01f, -11.93f, -8.85f, -5.77f, -2.69f, 2.69f, 5.77f, 8.85f, 11.93f, 15.01f};
    // Each centre is the height of the deck below plus the half height 0.36: 5.1, 4.0 and 5.35
    // give 5.46, 4.36 and 5.71.
    constexpr float kUpperY[10] = {5.46f, 5.46f, 4.36f, 4.36f, 4.36f, 4.36f, 4.36f, 4.36f, 5.71f, 5.71f};
    constexpr float kUpperX[10] = {1.5417f, 2.9483f, 3.718f, 4.0287f, 4.08f, 4.08f, 3.9995f, 3.7549f, 3.3462f, 2.7734f};
    for (int i = 0; i < 10; ++i) push_pair(t, kUpperX[i], kUpperY[i], kUpperZ[i], {0.11f, 0.36f, 1.54f}, Tone::Hull, true);
    push_box(t, {0.0f, 5.71f, 16.72f}, {2.296f, 0.36f, 0.12f}, Tone::Hull, 1, true, false);

    // Circular lookout platform: floor fan, then a rim faced both ways.
    const Vec3 c{0.0f, 18.5f, -4.4f};
    constexpr float kR = 1.35f;
    constexpr int kSeg = 12;
    auto ring = [&](int k, float dy) {
        const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(kSeg);
        return Vec3{c.x + kR * cos_f(a), c.y + dy, c.z + kR * sin_f(a)};
    };
    // Taking ring(k + 1) before ring(k) turns the normal up; the other way round the platform
    // would not count as a floor.
    for (int k = 0; k < kSeg; ++k) push_tri(t, c, ring(k + 1, 0.0f), ring(k, 0.0f), Tone::Deck, 1);
    for (int k = 0; k < kSeg; ++k) {
        const Vec3 b0 = ring(k, -0.18f), b1 = ring(k + 1, -0.18f), t0 = ring(k, 0.92f), t1 = ring(k + 1, 0.92f);
        // The first two triangles face outwards, the last two inwards, and both pairs are
        // collidable.
        push_tri(t, b0, t1, b1, Tone::Hull, 1);
        push_tri(t, b0, t0, t1, Tone::Hull, 1);
        push_tri(t, b0, b1, t1, Tone::Hull, 1);
        push_tri(t, b0, t1, t0, Tone::Hull, 1);
    }
}

void build_broadside_brig(std::vector<ShipStructuralTri>& t) {
    constexpr float L = 10.0f, E = 0.58f, P = 1.85f;
    // The hull uses half beam 2.72, the decks 2.8 with an inset of 0.08. They agree amidships, and
    // nearer the ends the deck stays inside: at taper 0.5 it is 1.32 against 1.36.
    push_lofted_hull(t, L, 2.72f, -1.75f, 0.02f, E, false, 0.0f, 0.0f, P);
    constexpr DeckRow kDecks[] = {
        {-9.8f, -6.6f, 0.36f, 0.36f, 0.44f, 0.08f, 4, Tone::Deck, false, 0.25f},
        {-6.6f, -5.4f, 0.36f, 0.0f, 0.14f, 0.08f, 2, Tone::Deck, false, 0.25f},
        {-5.4f, 4.1f, 0.0f, 0.0f, 0.14f, 0.08f, 10, Tone::Deck, false, 0.25f},
        {4.1f, 5.4f, 0.0f, 0.68f, 0.14f, 0.08f, 2, Tone::Deck, false, 0.25f},
        {5.4f, 9.84f, 0.68f, 0.68f, 0.76f, 0.08f, 4, Tone::Deck, false, 0.25f},
    };
    for (const DeckRow& d : kDecks) {
        push_tapered_deck_slab(t, d.z0, d.z1, d.y0, d.y1, d.thickness, L, 2.8f, E, d.inset, d.segments, d.tone,
                               d.bottom, d.min_half, P);
    }
    push_pair(t, 1.6286f, 0.72f, -6.775f, {0.11f, 0.36f, 1.825f}, Tone::Hull, true);
    push_pair(t, 2.6468f, 0.36f, -2.4f, {0.11f, 0.36f, 1.05f}, Tone::Hull, true);
    push_pair(t, 2.6693f, 0.36f, 2.4f, {0.11f, 0.36f, 1.05f}, Tone::Hull, true);
    push_pair(t, 2.162f, 1.04f, 7.175f, {0.11f, 0.36f, 2.225f}, Tone::Hull, true);
    // Low sills between the taller rails: the box tops at 0.32, the rails beside it at 0.72 or
    // higher.
    push_pair(t, 2.3857f, 0.16f, -4.2f, {0.1f, 0.16f, 0.72f}, Tone::Hull, true);
    push_pair(t, 2.5673f, 0.16f, 4.2f, {0.1f, 0.16f, 0.72f}, Tone::Hull, true);
    push_box(t, {0.0f, 1.0f, 9.78f}, {1.504f, 0.32f, 0.1f}, Tone::Hull, 1, true, false);
}

ShipStructuralAsset build_ship_structural_asset(int hull_class) {
    ShipStructuralAsset asset;
    switch (hull_class) {
        case 3: build_broadside_brig(asset.tris); break;
        case 2: build_argonaut_galley(asset.tris); break;
        case 1: build_oar_skiff(asset.tris); break;
        default: build_classic_cutter(asset.tris); break;
    }
    std::vector<ColliderTriangle> colliders;
    colliders.reserve(asset.tris.size());
    for (const ShipStructuralTri& t : asset.tris) {
        // Copies the corners in the same winding, so the grid's normals point the way the drawn
        // ones do.
        if (t.collidable == 1) colliders.push_back(make_collider_triangle(t.p0, t.p1, t.p2));
    }
    asset.grid.build(std::move(colliders), 1.0f);
    return asset;
}

}  // namespace ship_mesh_detail

const ShipStructuralAsset& ship_structural_asset(int hull_class) {
    // The language runs this initialisation once, even when threads race to it, and the returned
    // references stay valid until program exit.
    static const std::array<ShipStructuralAsset, 4> s_assets = {
        ship_mesh_detail::build_ship_structural_asset(0),
        ship_mesh_detail::build_ship_structural_asset(1),
        ship_mesh_detail::build_ship_structural_asset(2),
        ship_mesh_detail::build_ship_structural_asset(3),
    };
    // The range is checked before the cast, since a negative int would become a huge index.
    const size_t k = (hull_class >= 0 && hull_class < 4) ? static_cast<size_t>(hull_class) : 0;
    return s_assets[k];
}

}  // namespace tw::procgen
