// The procedural model sources (see model_sources.h).
#include "tools/asset_generator/model_sources.h"

#include "client/assets/world_kit_library.h"
#include "shared/base/float_math.h"
#include "shared/base/math.h"
#include "shared/character/skeleton_pose.h"

#include <cmath>

namespace tw::assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
// Shared by every bone, so one mesh unit means half a metre in all of them; a point 0.25 m from
// the origin is stored as 0.5.
constexpr float kBoneNodeScale = 0.5f;
constexpr const char* kGeneratorName = "Tarnwick model generator";

enum class Shape : uint8_t { Ellipsoid, Frustum, Box, Rock };

// One solid of a model. Ellipsoid, Box and Rock: centre (x, y, z) and
// radii or half sizes (a, b, c); Rock adds d, the relative roughness.
// Frustum: base centre (x, y, z), base radius a, top radius b, height c
// and d sides. Each is tilted about z, then turned about y, at its anchor.
struct PartSpec {
    Shape shape;
    float x, y, z, a, b, c, d;
    float tilt_deg, yaw_deg;
    uint8_t colour;  // index into kPalette
    uint8_t mat;     // the material code (TEXCOORD_0 u × 255)
    uint8_t aux;     // the auxiliary code (v × 255): wind flex of foliage
};

// Row order must match the colour names in the enum below: kBark is row 0 and kBoneBase row 24. A
// row added in the middle needs its name at the same place, or later colours shift.
constexpr float kPalette[][3] = {
    {0.36f, 0.25f, 0.16f}, {0.22f, 0.42f, 0.18f}, {0.14f, 0.30f, 0.16f}, {0.50f, 0.49f, 0.46f},
    {0.35f, 0.34f, 0.33f}, {0.62f, 0.63f, 0.66f}, {0.52f, 0.38f, 0.22f}, {0.86f, 0.82f, 0.72f},
    {0.08f, 0.08f, 0.09f}, {0.92f, 0.92f, 0.90f}, {0.70f, 0.25f, 0.15f}, {0.45f, 0.55f, 0.62f},
    {0.70f, 0.60f, 0.85f}, {0.85f, 0.75f, 0.20f}, {0.30f, 0.25f, 0.15f}, {0.75f, 0.70f, 0.60f},
    {0.35f, 0.15f, 0.40f}, {0.12f, 0.10f, 0.09f}, {0.25f, 0.45f, 0.20f}, {0.85f, 0.80f, 0.70f},
    {0.50f, 0.20f, 0.15f}, {0.70f, 0.20f, 0.15f}, {0.80f, 0.65f, 0.25f}, {1.00f, 0.55f, 0.15f},
    {1.00f, 1.00f, 1.00f},  // the skeleton's bone: the warrior's bone colour arrives as the draw's tint
};
enum : uint8_t {
    kBark, kLeaf, kPine, kStone, kDarkStone, kSteel, kTimber, kBoneWhite, kBlack, kWhite, kCrabRed, kFishBlue,
    kJelly, kBloom, kThorn, kCap, kPurple, kChar, kFern, kPlaster, kRoof, kCloth, kGold, kFlame, kBoneBase,
};

constexpr uint8_t kStoneMat = static_cast<uint8_t>(GlbMatKind::Stone);
constexpr uint8_t kMetalMat = static_cast<uint8_t>(GlbMatKind::Metal);
constexpr uint8_t kTimberMat = static_cast<uint8_t>(GlbMatKind::Timber);
constexpr uint8_t kHideMat = static_cast<uint8_t>(GlbMatKind::Hide);
constexpr uint8_t kMountMat = static_cast<uint8_t>(GlbMatKind::BoneMount);
constexpr uint8_t kCrowMat = static_cast<uint8_t>(GlbMatKind::Crow);
constexpr uint8_t kLeafMat = static_cast<uint8_t>(GlbMatKind::AuthoredFoliage);
constexpr uint8_t kSway = 2;  // foliage's wind-flex class

// A mesh in metres, gathered before it is scaled into -1..1.
struct MeshBuild {
    // add_vertex appends one entry to each of pos, nrm, col and uv, so an index means the same
    // vertex in all four; idx holds three per triangle. Indices are 16-bit, which limits a mesh to
    // 65536 vertices. Kit 42, with nine stems and heads, uses 9 × 297 = 2673.
    std::vector<Vec3> pos, nrm;
    std::vector<std::array<float, 4>> col;
    std::vector<std::array<float, 2>> uv;
    std::vector<uint16_t> idx;
};

// Holds the sines and cosines of one solid's two turns, so they are computed once per solid and
// not once per vertex.
struct Placement {
    float ct, st, cy, sy;  // tilt about z, then yaw about y
    Vec3 anchor;
    // Positions are turned and then moved to the anchor; normals go through dir() alone, since a
    // direction must not be shifted.
    Vec3 apply(const Vec3& p) const { return anchor + dir(p); }
    Vec3 dir(const Vec3& v) const {
        // Tilt comes first, so yaw chooses the heading of the lean. A positive tilt leans +y
        // towards -x: tilt 90 sends (0, 1, 0) to (-1, 0, 0), and yaw 90 then sends that to (0, 0,
        // 1).
        const Vec3 t{v.x * ct - v.y * st, v.x * st + v.y * ct, v.z};
        return Vec3{t.x * cy + t.z * sy, t.y, -t.x * sy + t.z * cy};
    }
};

Placement placement(const PartSpec& s) {
    return Placement{cos_f(s.tilt_deg * kDeg), sin_f(s.tilt_deg * kDeg), cos_f(s.yaw_deg * kDeg),
                     sin_f(s.yaw_deg * kDeg), Vec3{s.x, s.y, s.z}};
}

// Appends a new vertex and returns its index, never reusing an old one. `local` and `n` are in the
// solid's own axes before tilt and yaw, and `n` may have any length because it is normalised here.
uint16_t add_vertex(MeshBuild& m, const PartSpec& s, const Placement& pl, const Vec3& local, const Vec3& n) {
    const float* c = kPalette[s.colour];
    const Vec3 unit = normalize_or_zero(pl.dir(n));
    m.pos.push_back(pl.apply(local));
    m.nrm.push_back(unit);
    // Faces turned down a little darker: a baked occlusion shade in alpha.
    const float shade = 0.7f + 0.3f * (unit.y * 0.5f + 0.5f);
    // The shade is 1.0 for a normal straight up, 0.85 for a level one and 0.7 for one straight
    // down. It uses the turned normal, so a tilted solid is shaded by its final position.
    m.col.push_back({c[0], c[1], c[2], shade});
    // Dividing by 255 lets a reader get the byte back as u × 255, rounded.
    m.uv.push_back({static_cast<float>(s.mat) / 255.0f, static_cast<float>(s.aux) / 255.0f});
    return static_cast<uint16_t>(m.pos.size() - 1);
}

// Callers give the corners counter-clockwise as seen from outside, so that (b - a) × (c - a)
// points out of the solid. Swapping two corners would turn the face inside out.
void tri(MeshBuild& m, uint16_t a, uint16_t b, uint16_t c) {
    m.idx.push_back(a);
    m.idx.push_back(b);
    m.idx.push_back(c);
}

// A hash of a lattice point in 0..1.
float lattice_noise(uint32_t seed, uint32_t i, uint32_t j) {
    // Seed, ring and column are small enough here to occupy separate bit ranges, so different
    // lattice points start from different values. Nothing else feeds the hash, so a rock keeps its
    // shape on every run.
    uint64_t h = (static_cast<uint64_t>(seed) << 40) ^ (static_cast<uint64_t>(i) << 20) ^ j;
    h += 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    // The top 24 bits fit a float exactly, so the division by 2^24 stays below 1.
    return static_cast<float>(h >> 40) / static_cast<float>(1u << 24);
}

// Builds a grid of 13 rings by 19 columns, 247 vertices, from the +y pole down to the -y pole.
// Rocks use the same grid with each point pushed in or out; the seed matters only for them.
void add_ellipsoid(MeshBuild& m, const PartSpec& s, uint32_t seed) {
    constexpr int kRings = 12, kSegs = 18;
    const Placement pl = placement(s);
    const Vec3 r{s.a, s.b, s.c};
    // Earlier solids already fill the start of the arrays, so this solid's indices are offset by
    // their vertex count.
    const uint16_t first = static_cast<uint16_t>(m.pos.size());
    for (int i = 0; i <= kRings; ++i) {
        const float th = kPi * static_cast<float>(i) / kRings;
        for (int j = 0; j <= kSegs; ++j) {
            // The last column repeats column 0. Taking j modulo the segment count gives it the
            // very same angle, and below the same noise, so the seam closes without a crack.
            const float ph = 2.0f * kPi * static_cast<float>(j % kSegs) / kSegs;
            const Vec3 u{sin_f(th) * cos_f(ph), cos_f(th), sin_f(th) * sin_f(ph)};
            float k = 1.0f;
            if (s.shape == Shape::Rock) {
                const bool pole = i == 0 || i == kRings;
                // The factor stays within half the roughness of 1: a roughness of 0.35 gives 0.825
                // to 1.175. At a pole all columns share one noise value, otherwise its vertices
                // would move apart and open a hole.
                k = 1.0f + s.d * (lattice_noise(seed, static_cast<uint32_t>(i), pole ? 0u : static_cast<uint32_t>(j % kSegs)) - 0.5f);
            }
            const Vec3 p{u.x * r.x * k, u.y * r.y * k, u.z * r.z * k};
            // Dividing by the radii gives the ellipsoid's true normal, where u alone would be
            // right only for a sphere; the radii must therefore not be zero. Rocks keep this
            // smooth normal, so their bumps change the outline but not the shading.
            add_vertex(m, s, pl, p, Vec3{u.x / r.x, u.y / r.y, u.z / r.z});
        }
    }
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSegs; ++j) {
            const auto at = [&](int a, int b) { return static_cast<uint16_t>(first + a * (kSegs + 1) + b); };
            // Each grid cell gives two triangles, except at the poles, where one edge of the cell
            // shrinks to a point. The triangle on that edge is left out, which makes 396 triangles
            // in all.
            if (i != kRings - 1) tri(m, at(i, j), at(i + 1, j + 1), at(i + 1, j));
            if (i != 0) tri(m, at(i, j), at(i, j + 1), at(i + 1, j + 1));
        }
}

// Builds a cone, or a cone with its top cut off, one side at a time. Each side has its own
// vertices for wall and caps, so edges stay sharp: ten vertices per side, or seven when the top
// radius is 0.
void add_frustum(MeshBuild& m, const PartSpec& s) {
    const int sides = static_cast<int>(s.d);
    const Placement pl = placement(s);
    // How far the wall's normal tips up or down: a radius falling from 0.5 to 0 over a height of
    // 2.2 gives about 0.23, and equal radii give 0. The height is a divisor and must not be zero.
    const float slope = (s.a - s.b) / s.c;
    const auto ring = [&](float radius, float y, float ph) {
        return Vec3{radius * cos_f(ph), y, radius * sin_f(ph)};
    };
    for (int j = 0; j < sides; ++j) {
        const float p0 = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
        const float p1 = 2.0f * kPi * static_cast<float>(j + 1) / static_cast<float>(sides);
        const float pm = 0.5f * (p0 + p1);
        // All four corners take the normal at the side's middle angle, so the side shades as one
        // flat face.
        const Vec3 n{cos_f(pm), slope, sin_f(pm)};  // flat sides
        const uint16_t a = add_vertex(m, s, pl, ring(s.a, 0.0f, p0), n);
        const uint16_t b = add_vertex(m, s, pl, ring(s.b, s.c, p0), n);
        const uint16_t c = add_vertex(m, s, pl, ring(s.b, s.c, p1), n);
        const uint16_t d = add_vertex(m, s, pl, ring(s.a, 0.0f, p1), n);
        tri(m, a, b, c);
        // With a top radius of 0, b and c both lie on the tip, and the triangle a, b, d covers the
        // side.
        if (s.b > 0.0f) tri(m, a, c, d);
        else tri(m, a, b, d);
        // The base cap is a fan around the base centre, a slice per side. It needs separate
        // vertices because its normal points down the axis, not out of the wall.
        const uint16_t bc = add_vertex(m, s, pl, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f});
        const uint16_t b0 = add_vertex(m, s, pl, ring(s.a, 0.0f, p0), Vec3{0.0f, -1.0f, 0.0f});
        const uint16_t b1 = add_vertex(m, s, pl, ring(s.a, 0.0f, p1), Vec3{0.0f, -1.0f, 0.0f});
        tri(m, bc, b0, b1);
        if (s.b > 0.0f) {
            const uint16_t tc = add_vertex(m, s, pl, Vec3{0.0f, s.c, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
            const uint16_t t0 = add_vertex(m, s, pl, ring(s.b, s.c, p0), Vec3{0.0f, 1.0f, 0.0f});
            const uint16_t t1 = add_vertex(m, s, pl, ring(s.b, s.c, p1), Vec3{0.0f, 1.0f, 0.0f});
            // The rim corners come in the opposite order to the base cap, because this cap faces
            // the other way.
            tri(m, tc, t1, t0);
        }
    }
}

// Each of the six faces has four vertices of its own, 24 in all, so that each corner can carry the
// normals of the three faces that meet there.
void add_box(MeshBuild& m, const PartSpec& s) {
    const Placement pl = placement(s);
    const Vec3 h{s.a, s.b, s.c};
    // Each face: its normal and two axes whose cross product is the normal.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const auto scaled = [&](const Vec3& v) { return Vec3{v.x * h.x, v.y * h.y, v.z * h.z}; };
    for (const auto& f : faces) {
        // Scales the face's centre and both axes by the half sizes. For the +x face they become
        // (a, 0, 0), (0, b, 0) and (0, 0, c), so the first corner is (a, -b, -c).
        const Vec3 c = scaled(f[0]), u = scaled(f[1]), v = scaled(f[2]);
        const uint16_t a = add_vertex(m, s, pl, c - u - v, f[0]);
        const uint16_t b = add_vertex(m, s, pl, c + u - v, f[0]);
        const uint16_t d = add_vertex(m, s, pl, c + u + v, f[0]);
        const uint16_t e = add_vertex(m, s, pl, c - u + v, f[0]);
        // The face is cut along the diagonal from a to d. Both halves keep the turn from u to v,
        // which is why the axis order in the table decides the side that faces out.
        tri(m, a, b, d);
        tri(m, a, d, e);
    }
}

// Divides the positions by a scale and keeps it in out.scale, so position × scale gives metres
// again. A fixed_scale of 0 or less means the mesh's own reach is used.
GlbWriteMesh finish(const char* name, const MeshBuild& m, float fixed_scale) {
    GlbWriteMesh out;
    out.name = name;
    float extent = 0.0f;
    // The reach is the largest distance from the origin along any axis, not the size of the
    // bounding box. The origin therefore stays in place, and one factor for all three axes keeps
    // the proportions.
    for (const Vec3& p : m.pos) extent = std::fmax(extent, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    // An empty mesh has no reach and gets scale 1, which avoids a division by zero below.
    out.scale = fixed_scale > 0.0f ? fixed_scale : (extent > 0.0f ? extent : 1.0f);
    const float inv = 1.0f / out.scale;
    for (size_t i = 0; i < m.pos.size(); ++i) {
        out.pos.push_back({m.pos[i].x * inv, m.pos[i].y * inv, m.pos[i].z * inv});
        // An equal scale on all axes does not change directions, so the normals are copied as they
        // are.
        out.normal.push_back({m.nrm[i].x, m.nrm[i].y, m.nrm[i].z});
    }
    out.color = m.col;
    out.texcoord = m.uv;
    out.indices = m.idx;
    return out;
}

// Adds the solids to one mesh in list order. They are not merged: where two overlap, both surfaces
// remain, and the inner parts are simply hidden.
MeshBuild build_parts(const std::vector<PartSpec>& parts, uint32_t seed) {
    MeshBuild m;
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartSpec& s = parts[i];
        switch (s.shape) {
            case Shape::Ellipsoid:
            // The part's place in the list enters the seed, so two rocks of one model differ: for
            // model 29 they get 3799 and 3800. Moving a rock within its list therefore changes its
            // shape.
            case Shape::Rock: add_ellipsoid(m, s, seed * 131u + static_cast<uint32_t>(i)); break;
            case Shape::Frustum: add_frustum(m, s); break;
            case Shape::Box: add_box(m, s); break;
        }
    }
    return m;
}

// Solid shorthands: E ellipsoid, R rock, F frustum, B box.
PartSpec E(float x, float y, float z, float a, float b, float c, uint8_t col, uint8_t mat, float tilt = 0,
           float yaw = 0, uint8_t aux = 0) {
    return PartSpec{Shape::Ellipsoid, x, y, z, a, b, c, 0, tilt, yaw, col, mat, aux};
}
// Takes no turn and no auxiliary code, so a rock's variety comes from its radii, roughness and
// seed.
PartSpec R(float x, float y, float z, float a, float b, float c, float rough, uint8_t col, uint8_t mat) {
    return PartSpec{Shape::Rock, x, y, z, a, b, c, rough, 0, 0, col, mat, 0};
}
// Anchored at the centre of its base, not its middle: untilted it rises from y to y + h, and a
// tilt swings it about that base.
PartSpec F(float x, float y, float z, float r0, float r1, float h, int sides, uint8_t col, uint8_t mat, float tilt = 0,
           float yaw = 0, uint8_t aux = 0) {
    return PartSpec{Shape::Frustum, x, y, z, r0, r1, h, static_cast<float>(sides), tilt, yaw, col, mat, aux};
}
// The one optional argument is the yaw, whereas E and F take the tilt in that place.
PartSpec B(float x, float y, float z, float a, float b, float c, uint8_t col, uint8_t mat, float yaw = 0) {
    return PartSpec{Shape::Box, x, y, z, a, b, c, 0, 0, yaw, col, mat, 0};
}

// A limb bone along y: shaft and two end knuckles.
std::vector<PartSpec> limb(const Vec3& h) {
    // `h` holds half sizes. The shaft runs from -0.8 to +0.8 of h.y and ends inside the knuckles,
    // which hide its flat caps. The upper knuckle reaches 0.82 + 0.18 = 1.0 of h.y, the lower one
    // 0.98.
    return {F(0, -h.y * 0.8f, 0, h.x * 0.55f, h.x * 0.5f, h.y * 1.6f, 10, kBoneBase, 0),
            E(0, h.y * 0.82f, 0, h.x, h.y * 0.18f, h.z, kBoneBase, 0),
            E(0, -h.y * 0.82f, 0, h.x * 0.9f, h.y * 0.16f, h.z * 0.9f, kBoneBase, 0)};
}

// Bones are built around their own origin from the default half sizes, so most measures follow if
// those change. A bone without a case of its own becomes a limb.
std::vector<PartSpec> bone_parts(int b) {
    const Vec3 h = kDefaultBoneHalfExtents[b];
    switch (static_cast<BoneId>(b)) {
        case BoneId::Pelvis:
            // The side pieces lean outwards at the top: the one at -x has tilt +20, which leans
            // towards -x, and the other mirrors it.
            return {E(0, 0, 0, h.x * 0.6f, h.y, h.z, kBoneBase, 0), E(-h.x * 0.55f, 0.02f, 0, h.x * 0.45f, h.y * 0.9f, h.z * 0.5f, kBoneBase, 0, 20),
                    E(h.x * 0.55f, 0.02f, 0, h.x * 0.45f, h.y * 0.9f, h.z * 0.5f, kBoneBase, 0, -20)};
        case BoneId::Spine: {
            // The column stands behind the centre, on the +z side, and spans the full height of 2
            // × h.y. Its radii are fixed in metres and do not follow the bone's size.
            std::vector<PartSpec> p = {F(0, -h.y, h.z * 0.6f, 0.03f, 0.025f, 2.0f * h.y, 8, kBoneBase, 0)};
            for (int r = 0; r < 5; ++r) {
                // Five flat rings rise in equal steps from -0.6 to 0.68 of h.y, while their half
                // width grows from 0.75 to 0.95 of h.x.
                const float y = -h.y * 0.6f + static_cast<float>(r) * h.y * 0.32f;
                const float w = h.x * (0.75f + 0.05f * static_cast<float>(r));
                p.push_back(E(0, y, 0, w, h.y * 0.08f, h.z * 0.9f, kBoneBase, 0));
            }
            return p;
        }
        case BoneId::Skull:
            // The face looks along -z: the lower front piece and the two black sockets lie on that
            // side. The sockets' size and spacing are in metres, so they do not follow h.
            return {E(0, 0.02f, 0.01f, h.x * 0.9f, h.y * 0.85f, h.z, kBoneBase, 0),
                    E(0, -h.y * 0.45f, -h.z * 0.55f, h.x * 0.6f, h.y * 0.35f, h.z * 0.4f, kBoneBase, 0),
                    E(-0.04f, 0.0f, -h.z * 0.85f, 0.028f, 0.03f, 0.02f, kBlack, 0),
                    E(0.04f, 0.0f, -h.z * 0.85f, 0.028f, 0.03f, 0.02f, kBlack, 0)};
        case BoneId::Jaw:
            return {E(0, 0, 0, h.x, h.y, h.z, kBoneBase, 0), B(0, h.y * 0.5f, -h.z * 0.7f, h.x * 0.7f, h.y * 0.3f, h.z * 0.15f, kBoneBase, 0)};
        default: return limb(h);
    }
}

using KitParts = std::vector<PartSpec>;

KitParts tree(uint8_t trunk_col, float height, float trunk_r, uint8_t crown_col, bool pine) {
    // The trunk ends at 0.7 of the height, inside the crown, so its flat top does not show.
    KitParts p = {F(0, 0, 0, trunk_r, trunk_r * 0.55f, height * 0.7f, 9, trunk_col, kTimberMat)};
    if (pine) {
        for (int t = 0; t < 3; ++t) {
            // Three cones overlap and narrow upwards. For a height of 8 their bases are at 2.4,
            // 4.0 and 5.6 and their tips at 5.2, 6.8 and 8.4, so the tree ends a little above the
            // nominal height.
            const float y = height * (0.3f + 0.2f * static_cast<float>(t));
            p.push_back(F(0, y, 0, height * (0.28f - 0.06f * static_cast<float>(t)), 0, height * 0.35f, 10, crown_col, kLeafMat, 0, 0, kSway));
        }
    } else {
        // The crown carries the wind flex while the wood keeps 0. Its top lies at 0.75 + 0.22 =
        // 0.97 of the height.
        p.push_back(E(0, height * 0.75f, 0, height * 0.3f, height * 0.22f, height * 0.28f, crown_col, kLeafMat, 0, 0, kSway));
        p.push_back(E(height * 0.18f, height * 0.62f, 0.1f, height * 0.2f, height * 0.16f, height * 0.2f, crown_col, kLeafMat, 0, 0, kSway));
        // A side branch; the negative tilt leans it towards +x, where the second crown piece sits.
        p.push_back(F(0, height * 0.4f, 0, trunk_r * 0.4f, trunk_r * 0.2f, height * 0.35f, 6, trunk_col, kTimberMat, -40));
    }
    return p;
}

// Length, beam and depth serve as radii, so the body is twice as long and wide as the numbers say:
// 9 and 2.2 make it 18 m by 4.4 m. The length runs along z.
KitParts hull(float len, float beam, float depth) {
    return {E(0, depth * 0.2f, 0, beam, depth, len, kTimber, kTimberMat), B(0, depth * 0.9f, 0, beam * 0.9f, 0.05f, len * 0.85f, kTimber, kTimberMat),
            F(0, depth, len * 0.1f, 0.08f, 0.06f, len * 0.9f, 8, kTimber, kTimberMat), B(0, depth * 1.6f, len * 0.1f, 0.03f, len * 0.3f, len * 0.25f, kWhite, kHideMat)};
}

KitParts flora(uint8_t stem, uint8_t head, float h, int stems) {
    KitParts p;
    for (int s = 0; s < stems; ++s) {
        // Spreads the stems evenly round the circle; with five stems they stand 72 degrees apart.
        // Each leans 12 degrees from the same root point.
        const float yaw = 360.0f * static_cast<float>(s) / static_cast<float>(stems);
        // Stems and heads take auxiliary code 1, not the kSway that tree crowns use.
        p.push_back(F(0, 0, 0, 0.02f, 0.008f, h, 5, stem, kLeafMat, 12.0f, yaw, 1));
        p.push_back(E(0, h, 0, h * 0.12f, h * 0.1f, h * 0.12f, head, kLeafMat, 12.0f, yaw, 1));
    }
    return p;
}

// Width, depth and height are full sizes, halved here for the box, which stands on y = 0.
KitParts building(float w, float d, float h, uint8_t wall, uint8_t wall_mat, uint8_t roof, int roof_sides) {
    return {B(0, h * 0.5f, 0, w * 0.5f, h * 0.5f, d * 0.5f, wall, wall_mat),
            F(0, h, 0, length(Vec3{w, 0.0f, d}) * 0.55f, 0.0f, h * 0.6f, roof_sides, roof, kTimberMat, 0, 45),
            B(0, h * 0.3f, d * 0.5f + 0.02f, w * 0.12f, h * 0.3f, 0.03f, kTimber, kTimberMat)};
}

// The case number is also the index into the kit names, so the two orders must agree. Sizes are in
// metres. Most standing kits start at y = 0, while others, such as 45 to 48, are centred on the
// origin and reach below it.
KitParts kit_parts(int k) {
    switch (k) {
        case 0: return tree(kBark, 5.0f, 0.3f, kChar, false);
        case 1: return tree(kBark, 8.0f, 0.3f, kPine, true);
        case 2: return tree(kBark, 6.0f, 0.45f, kLeaf, false);
        case 3: return {R(0, 0.8f, 0, 1.4f, 1.0f, 1.2f, 0.35f, kStone, kStoneMat)};
        // The rock is centred on the flat top of the shaft at 3.5 and covers it; case 30 does the
        // same at 7.0.
        case 4: return {F(0, 0, 0, 0.7f, 0.45f, 3.5f, 6, kDarkStone, kStoneMat), R(0, 3.5f, 0, 0.5f, 0.3f, 0.5f, 0.2f, kDarkStone, kStoneMat)};
        case 5: return flora(kFern, kFern, 0.7f, 7);
        case 6: return hull(9.0f, 2.2f, 1.2f);
        case 7: return hull(4.0f, 1.0f, 0.6f);
        case 8: return hull(12.0f, 2.4f, 1.3f);
        case 9: return {B(0, 0.6f, 0, 0.35f, 0.6f, 0.1f, kStone, kStoneMat), F(0, 1.2f, 0, 0.35f, 0.0f, 0.35f, 4, kStone, kStoneMat, 0, 45)};
        case 10: return {B(0, 0.55f, 0, 0.08f, 0.55f, 0.08f, kStone, kStoneMat), B(0, 0.8f, 0, 0.3f, 0.08f, 0.08f, kStone, kStoneMat)};
        // The pillars leave an opening 1.7 m wide. The lintel starts at 2.95, 5 cm below their
        // tops, and is slightly deeper than they are, so the joint shows no gap and no shared
        // faces.
        case 11: return {B(-1.2f, 1.5f, 0, 0.35f, 1.5f, 0.4f, kStone, kStoneMat), B(1.2f, 1.5f, 0, 0.35f, 1.5f, 0.4f, kStone, kStoneMat),
                         B(0, 3.2f, 0, 1.6f, 0.25f, 0.42f, kStone, kStoneMat)};
        // The pieces are stacked by hand: the stand ends at 0.9 where the bowl starts, and the
        // flame begins at 1.05, inside the bowl that ends at 1.2. A change to one height needs the
        // others moved too.
        case 12: return {F(0, 0, 0, 0.25f, 0.15f, 0.9f, 8, kDarkStone, kMetalMat), F(0, 0.9f, 0, 0.2f, 0.45f, 0.3f, 10, kSteel, kMetalMat),
                         E(0, 1.25f, 0, 0.25f, 0.2f, 0.25f, kFlame, kMetalMat)};
        case 13: return {F(0, 0, 0, 0.15f, 0.14f, 0.28f, 12, kSteel, kMetalMat), E(0, 0.28f, 0, 0.14f, 0.08f, 0.14f, kSteel, kMetalMat)};
        case 14: return {E(0, 0.1f, 0, 0.14f, 0.12f, 0.14f, kSteel, kMetalMat), F(0, 0.08f, 0, 0.24f, 0.15f, 0.04f, 14, kSteel, kMetalMat)};
        case 15: return {E(0, 0, 0, 0.22f, 0.28f, 0.15f, kSteel, kMetalMat), B(0, 0.1f, -0.12f, 0.16f, 0.05f, 0.04f, kGold, kMetalMat)};
        case 16: return {E(0, 0, 0, 0.13f, 0.08f, 0.13f, kSteel, kMetalMat, 20)};
        case 17: return {F(0, -0.2f, 0, 0.07f, 0.08f, 0.4f, 10, kSteel, kMetalMat), E(0, 0.22f, -0.03f, 0.08f, 0.06f, 0.07f, kSteel, kMetalMat)};
        case 18: return {F(0, -0.02f, 0, 0.32f, 0.32f, 0.04f, 16, kTimber, kMetalMat, 90), E(0, 0.0f, -0.03f, 0.07f, 0.07f, 0.05f, kSteel, kMetalMat)};
        case 19: return {B(0, 0.05f, 0, 0.25f, 0.3f, 0.03f, kCloth, kMetalMat), F(0, -0.25f, 0, 0.25f, 0.0f, 0.01f, 4, kCloth, kMetalMat, 180)};
        case 20: return {F(0, 0, 0, 0.1f, 0.06f, 0.12f, 8, kGold, kMetalMat), E(0, 0.2f, 0, 0.1f, 0.09f, 0.1f, kGold, kMetalMat),
                         F(0, 0.28f, 0, 0.02f, 0.0f, 0.1f, 6, kGold, kMetalMat)};
        case 21: return {F(0, 0, 0, 0.025f, 0.02f, 1.5f, 8, kTimber, kMetalMat), E(0, 1.55f, 0, 0.07f, 0.07f, 0.07f, kFishBlue, kMetalMat)};
        case 22: return {E(0, 0.15f, 0, 0.07f, 0.08f, 0.15f, kBlack, kCrowMat), E(0, 0.25f, -0.13f, 0.05f, 0.05f, 0.06f, kBlack, kCrowMat),
                         F(0, 0.0f, 0, 0.01f, 0.006f, 0.1f, 4, kBlack, kCrowMat)};
        // The opposite tilts raise both outer ends, each by about 3.5 cm, which gives a shallow V.
        case 23: return {E(0, 0.15f, 0, 0.08f, 0.08f, 0.18f, kWhite, kHideMat), E(-0.2f, 0.18f, 0, 0.2f, 0.015f, 0.06f, kWhite, kHideMat, -10),
                         E(0.2f, 0.18f, 0, 0.2f, 0.015f, 0.06f, kWhite, kHideMat, 10)};
        case 24: return {E(0, 0, 0, 0.04f, 0.05f, 0.05f, kBlack, kHideMat), E(-0.12f, 0.01f, 0, 0.12f, 0.01f, 0.06f, kBlack, kHideMat),
                         E(0.12f, 0.01f, 0, 0.12f, 0.01f, 0.06f, kBlack, kHideMat)};
        case 25: return {E(0, 0.05f, 0, 0.12f, 0.05f, 0.09f, kCrabRed, kHideMat), E(-0.14f, 0.06f, -0.08f, 0.05f, 0.03f, 0.03f, kCrabRed, kHideMat),
                         E(0.14f, 0.06f, -0.08f, 0.05f, 0.03f, 0.03f, kCrabRed, kHideMat)};
        // Tilt 90 followed by yaw 90 lays the cone along +z, so it runs from 0.16 to 0.26 behind
        // the body.
        case 26: return {E(0, 0, 0, 0.04f, 0.07f, 0.18f, kFishBlue, kHideMat), F(0, 0, 0.16f, 0.06f, 0.0f, 0.1f, 3, kFishBlue, kHideMat, 90, 90)};
        case 27: return {E(0, 0.1f, 0, 0.2f, 0.15f, 0.2f, kJelly, kHideMat), F(0, -0.4f, 0, 0.12f, 0.02f, 0.45f, 8, kJelly, kHideMat)};
        case 28: return {B(0, 0.05f, 0, 0.15f, 0.05f, 0.2f, kTimber, kHideMat), B(0, 0.105f, 0, 0.14f, 0.005f, 0.19f, kPurple, kHideMat)};
        case 29: return {R(0, 0.3f, 0, 1.6f, 0.35f, 1.1f, 0.2f, kStone, kStoneMat), R(0.3f, 0.75f, 0.1f, 1.2f, 0.25f, 0.9f, 0.2f, kStone, kStoneMat)};
        case 30: return {F(0, 0, 0, 1.5f, 0.8f, 7.0f, 7, kDarkStone, kStoneMat), R(0, 7.0f, 0, 0.9f, 0.5f, 0.9f, 0.3f, kDarkStone, kStoneMat)};
        case 31: return {R(0, 1.2f, 0, 1.8f, 1.4f, 1.5f, 0.5f, kStone, kStoneMat), R(1.0f, 2.3f, 0.3f, 0.8f, 0.9f, 0.7f, 0.5f, kStone, kStoneMat)};
        case 32: return {F(0, 0, 0, 0.5f, 0.0f, 2.2f, 9, kDarkStone, kStoneMat)};
        // The slab overlaps the block by 1 cm, from 0.79 against a block top of 0.8, and stands
        // out 5 cm on each side.
        case 33: return {B(0, 0.4f, 0, 0.55f, 0.4f, 1.1f, kStone, kStoneMat), B(0, 0.85f, 0, 0.6f, 0.06f, 1.15f, kDarkStone, kStoneMat)};
        case 34: return flora(kFern, kThorn, 1.4f, 5);
        case 35: return flora(kFern, kWhite, 0.9f, 6);
        case 36: return flora(kFern, kBloom, 0.4f, 5);
        case 37: return flora(kLeaf, kBloom, 0.3f, 6);
        case 38: return flora(kThorn, kThorn, 0.8f, 8);
        case 39: return {F(0, 0, 0, 0.04f, 0.03f, 0.15f, 8, kCap, kLeafMat), E(0, 0.16f, 0, 0.1f, 0.05f, 0.1f, kPurple, kLeafMat)};
        case 40: return {F(0, 0, 0, 0.4f, 0.35f, 0.5f, 12, kBark, kTimberMat)};
        case 41: return {F(0, 0, 0, 0.3f, 0.12f, 3.0f, 8, kChar, kTimberMat), F(0, 2.0f, 0, 0.08f, 0.02f, 0.9f, 6, kChar, kTimberMat, 35)};
        case 42: return flora(kFern, kFern, 0.9f, 9);
        case 43: return flora(kLeaf, kPurple, 0.5f, 4);
        case 44: return {F(0, 0, 0, 0.35f, 0.3f, 0.4f, 10, kBark, kTimberMat), E(0.3f, 0.3f, 0, 0.12f, 0.03f, 0.1f, kCap, kLeafMat)};
        case 45: return {E(0, 0, 0, 0.12f, 0.13f, 0.3f, kBoneWhite, kMountMat), E(0, -0.08f, -0.22f, 0.08f, 0.05f, 0.12f, kBoneWhite, kMountMat)};
        // The rod is laid along +z by the two quarter turns, so an anchor at -0.75 and a length of
        // 1.5 centre it over the body.
        case 46: return {E(0, 0, 0, 0.3f, 0.35f, 0.75f, kBoneWhite, kMountMat), F(0, 0.25f, -0.75f, 0.06f, 0.05f, 1.5f, 8, kBoneWhite, kMountMat, 90, 90)};
        case 47: return {E(0, 0, 0, 0.08f, 0.08f, 0.15f, kBoneWhite, kMountMat), E(0, -0.04f, -0.13f, 0.05f, 0.03f, 0.08f, kBoneWhite, kMountMat)};
        case 48: return {E(0, 0, 0, 0.16f, 0.18f, 0.4f, kBoneWhite, kMountMat)};
        case 49: return building(10.0f, 7.0f, 4.0f, kPlaster, kStoneMat, kRoof, 4);
        case 50: return building(6.0f, 5.0f, 3.0f, kTimber, kTimberMat, kRoof, 4);
        // The roof starts at the wall's top with radius 2.4 against 1.9 there, which leaves eaves;
        // both have eight sides, so their corners line up.
        case 51: return {F(0, 0, 0, 2.2f, 1.9f, 9.0f, 8, kStone, kStoneMat), F(0, 9.0f, 0, 2.4f, 0.0f, 2.0f, 8, kRoof, kTimberMat)};
        case 52: return {B(0, 1.0f, 0, 3.0f, 1.0f, 2.5f, kStone, kStoneMat), B(-2.0f, 2.4f, 0, 1.0f, 0.4f, 2.4f, kStone, kStoneMat)};
        // The posts end at 2.2, in the middle of the cloth panel, which spans 2.16 to 2.24.
        case 53: return {B(0, 0.5f, 0, 1.5f, 0.5f, 0.8f, kTimber, kTimberMat), B(0, 2.2f, 0, 1.7f, 0.04f, 1.0f, kCloth, kHideMat),
                         B(-1.4f, 1.1f, 0.7f, 0.05f, 1.1f, 0.05f, kTimber, kTimberMat), B(1.4f, 1.1f, 0.7f, 0.05f, 1.1f, 0.05f, kTimber, kTimberMat)};
        // A number without a case gives no solids, and so an empty mesh with scale 1 instead of a
        // failure.
        default: return {};
    }
}

}  // namespace

std::vector<GlbWriteMesh> skeleton_model_meshes() {
    std::vector<GlbWriteMesh> out;
    // Meshes come out in BoneId order, one per bone. The seed has no effect on their shape, since
    // no bone contains a rock.
    for (int b = 0; b < kBoneCount; ++b)
        out.push_back(finish(SkeletonAssetLibrary::kBoneNames[b], build_parts(bone_parts(b), static_cast<uint32_t>(b)),
                             kBoneNodeScale));
    return out;
}

std::vector<GlbWriteMesh> world_kit_model_meshes() {
    std::vector<GlbWriteMesh> out;
    // The 0 asks finish() for each kit's own scale, so small and large kits alike fill -1..1: kit
    // 1, whose top is at 8.4 m, gets scale 8.4. Changing a kit's outermost point therefore changes
    // its scale.
    for (int k = 0; k < kWorldKitLibraryKits; ++k)
        out.push_back(finish(WorldKitAssetLibrary::kKitNames[k], build_parts(kit_parts(k), static_cast<uint32_t>(k)), 0.0f));
    return out;
}

std::vector<uint8_t> generate_skeleton_glb() { return write_glb(skeleton_model_meshes(), kGeneratorName); }
std::vector<uint8_t> generate_world_kits_glb() { return write_glb(world_kit_model_meshes(), kGeneratorName); }

}  // namespace tw::assetgen
