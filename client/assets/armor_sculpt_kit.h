// What the armour sculpt recipes share: the kind palettes, a ring row and a
// slab row as the recipes write them, and the calls that turn rows into
// builder work. Internal to the armour sculpts and their library.
#pragma once

#include "client/assets/sculpt_builder.h"
#include "shared/base/math.h"

#include <vector>

namespace tw::procgen::detail_armor {

constexpr float kSculptPi = 3.14159265358979f;
constexpr float kSculptTwoPi = 6.28318530717959f;
constexpr float kSculptHalfPi = 1.57079632679490f;

// Short names the recipe rows use: the soft surface class and the loose
// cloth sway class.
constexpr ArmorSculptMat kSoft = ArmorSculptMat::Soft;
constexpr uint8_t kCloth = kSculptSwayCloth;

// Kind palettes, linear RGB. Pieces that use a shade of their own write it
// where they use it.
namespace palette {
// 1 linen vestment
constexpr Vec3 kLinenClothLight{0.22f, 0.27f, 0.44f};
constexpr Vec3 kLinenClothDark{0.10f, 0.12f, 0.21f};
constexpr Vec3 kLinenGold{0.76f, 0.60f, 0.25f};
// 2 iron plate
constexpr Vec3 kIronSteelLight{0.46f, 0.48f, 0.53f};
constexpr Vec3 kIronSteelDark{0.24f, 0.26f, 0.30f};
constexpr Vec3 kIronBrass{0.71f, 0.55f, 0.24f};
constexpr Vec3 kIronStrap{0.25f, 0.16f, 0.11f};
// 3 bronze
constexpr Vec3 kBronzeBright{0.78f, 0.57f, 0.25f};
constexpr Vec3 kBronzeDark{0.46f, 0.32f, 0.13f};
constexpr Vec3 kBronzeLeather{0.31f, 0.19f, 0.11f};
constexpr Vec3 kBronzeCrest{0.84f, 0.19f, 0.15f};
constexpr Vec3 kBronzeCrestShadow{0.48f, 0.09f, 0.08f};
// 4 gothic knight plate
constexpr Vec3 kGothicSteelLight{0.58f, 0.61f, 0.67f};
constexpr Vec3 kGothicSteelDark{0.31f, 0.34f, 0.40f};
constexpr Vec3 kGothicGold{0.79f, 0.63f, 0.28f};
constexpr Vec3 kGothicStrap{0.26f, 0.16f, 0.10f};
constexpr Vec3 kGothicVisorSlit{0.05f, 0.05f, 0.07f};
}  // namespace palette

// How a piece's rings run: segment count and arc; an open arc keeps both
// ends and its lofts and caps are open too.
struct RingShape {
    int segments = 16;
    float a0 = 0.0f;
    float a1 = kSculptTwoPi;
    bool closed = true;
};
constexpr RingShape full_ring(int segments) { return RingShape{segments, 0.0f, kSculptTwoPi, true}; }
constexpr RingShape open_arc(int segments, float a0, float a1) { return RingShape{segments, a0, a1, false}; }

// One ring row: height, radii (front depth toward -z, back depth toward
// +z), centre in x and z, lobes and ripple (0 for none), ao, shade.
struct RingRow {
    float y = 0.0f;
    float rx = 0.0f;
    float rz_neg = 0.0f;
    float rz_pos = 0.0f;
    float cx = 0.0f;
    float cz = 0.0f;
    int lobes = 0;
    float ripple = 0.0f;
    float ao = 1.0f;
    Vec3 hi{};
    Vec3 lo{};
    ArmorSculptMat mat = ArmorSculptMat::Hard;
    uint8_t flex = 0;
};

// A built ring and the point on the piece's axis it was built around.
struct Ring {
    std::vector<RingPoint> points;
    Vec3 centre{};
    bool closed = true;
};

Ring make_ring(const RingRow& row, const RingShape& shape);
// Lofts a to b with their own centres as the loft's reference axis.
void loft(SculptBuilder& b, const Ring& from, const Ring& to);
// Fans a ring to a centre point of one colour.
void cap(SculptBuilder& b, const Ring& ring, const Vec3& centre, const Vec3& color, float ao, const Vec3& normal,
         ArmorSculptMat mat = ArmorSculptMat::Hard, uint8_t flex = 0);

// One slab row.
struct SlabRow {
    Vec3 pos{};
    Quat rot{};
    Vec3 lower{};
    Vec3 upper{};
    Vec3 face{};
    Vec3 edge{};
    float ao = 1.0f;
    ArmorSculptMat mat = ArmorSculptMat::Hard;
    uint8_t flex = 0;
};
void add_slab(SculptBuilder& b, const SlabRow& s);

inline Quat rot_x(float a) { return Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, a); }
inline Quat rot_y(float a) { return Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, a); }
inline Quat rot_z(float a) { return Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, a); }

// A finished sculpt of this kit, finalized at the armour crease angle.
inline ArmorSculptMesh finish(const SculptBuilder& b) { return b.finalize(kSculptCreaseCos); }

}  // namespace tw::procgen::detail_armor
