// The procedural skeleton: skull, jaw, ribcage, pelvis and the four kinds of
// limb bone, each a recipe of primitives in the bone's own frame.
#include "client/mesh/characters/skeleton_bone_shapes.h"

#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"

#include <array>

namespace tw {

namespace {

// Colour slots of the bone recipes.
enum BoneSlot : uint8_t { kBone = 0, kTeeth = 1, kCavity = 2, kEye = 3 };

// The order of the four colours must match BoneSlot, because a piece stores only its slot number
// and that number indexes this palette. The array is returned by value, so a caller has to keep it
// in a local for as long as spans of it are in use.
std::array<Vec3, 4> bone_palette(const Vec3& bone, const Vec3& eye) {
    // A bone channel of 0.9 gives a tooth channel of 0.9 + (0.96 - 0.9) x 0.65 = 0.939 and a
    // cavity channel of 0.9 x 0.16 = 0.144.
    return {bone, tooth_colour(bone), bone * kBoneCavityShade, eye};
}

// Both brow tubes end at (0, 0.02, -0.124) with radius 0.023, so they join without a step; move
// that point in both or the brow splits.
constexpr MeshPiece kSkullFront[] = {
    ell({0.0f, 0.04f, 0.018f}, {0.112f, 0.108f, 0.128f}, 7, 12, kBone, 1.0f, -0.96f),             // cranium
    ell({0.0f, -0.022f, -0.022f}, {0.092f, 0.068f, 0.094f}, 5, 10, kBone, 0.94f, -0.82f),         // face
    tube({-0.088f, 0.028f, -0.106f}, {0.0f, 0.02f, -0.124f}, 0.02f, 0.023f, 6, kBone, 1.0f, -0.95f),  // brow
    tube({0.0f, 0.02f, -0.124f}, {0.088f, 0.028f, -0.106f}, 0.023f, 0.02f, 6, kBone, 1.0f, -0.95f),
};
// Left side; the right side is the same mirrored.
constexpr MeshPiece kSkullSide[] = {
    tube({-0.082f, -0.028f, -0.098f}, {-0.105f, -0.02f, -0.014f}, 0.016f, 0.013f, 6, kBone, 1.0f, -0.92f),  // cheekbone
    tube({-0.018f, -0.02f, -0.116f}, {-0.078f, -0.024f, -0.102f}, 0.012f, 0.014f, 5, kBone, 0.96f, -0.90f),  // jaw rim
    ell({-0.044f, 0.001f, -0.106f}, {0.027f, 0.023f, 0.02f}, 4, 7, kCavity, 1.0f, -0.24f),  // eye socket
};
// The left eye, only on a skull with glowing eyes.
constexpr MeshPiece kSkullEye = {PieceShape::GlowBox, {-0.044f, 0.001f, -0.122f}, {0.01f, 0.01f, 0.006f}, 0.0f, 0.0f,
                                 0, 0, kEye, 1.0f, kGlowMaterial};
// These pieces lie on the midline and are drawn once. A nose-hole vertex carrying -0.22 gets no
// flame colour from tint_burning_bone, since 0.22 is below its 0.26 start, but an ember share of
// 0.68 x 4.2 x 0.06, about 0.17.
constexpr MeshPiece kSkullBack[] = {
    ell({0.0f, -0.064f, -0.082f}, {0.066f, 0.032f, 0.05f}, 5, 8, kBone, 0.95f, -0.88f),   // palate
    ell({0.0f, -0.036f, -0.114f}, {0.016f, 0.023f, 0.015f}, 4, 6, kCavity, 1.0f, -0.22f),  // nose hole
    tube({0.0f, 0.012f, -0.122f}, {0.0f, -0.018f, -0.126f}, 0.01f, 0.007f, 5, kBone, 1.0f, -0.92f),  // nose bridge
};
// The upper teeth from the left: x and the front and back depths.
constexpr struct { float x, z0, z1; } kUpperTeeth[] = {
    {-0.05f, -0.092f, -0.094f},  {-0.03f, -0.10864f, -0.11064f}, {-0.01f, -0.11696f, -0.11896f},
    {0.01f, -0.11696f, -0.11896f}, {0.03f, -0.10864f, -0.11064f},  {0.05f, -0.092f, -0.094f},
};

constexpr MeshPiece kJawSide[] = {
    ell({-0.072f, 0.032f, 0.056f}, {0.014f, 0.015f, 0.014f}, 4, 6, kBone, 0.92f, -0.85f),  // condyle
    tube({-0.072f, 0.028f, 0.055f}, {-0.064f, -0.02f, -0.02f}, 0.014f, 0.016f, 6, kBone, 1.0f, -0.90f),  // ramus
    tube({-0.064f, -0.02f, -0.02f}, {0.0f, -0.024f, -0.082f}, 0.016f, 0.018f, 6, kBone, 1.0f, -0.92f),   // body
};
// Centred where the left and right jaw bodies meet at x = 0, so it covers their join. It stays out
// of kJawSide because mirroring would draw it twice in the same place.
constexpr MeshPiece kChin = ell({0.0f, -0.024f, -0.082f}, {0.022f, 0.018f, 0.018f}, 4, 6, kBone, 1.0f, -0.94f);
// Both halves of the row are listed, with one tooth on the midline, so this table must not be
// mirrored.
constexpr struct { float x, z; } kLowerTeeth[] = {
    {-0.043f, -0.052f}, {-0.0215f, -0.067f}, {0.0f, -0.072f}, {0.0215f, -0.067f}, {0.043f, -0.052f},
};

// Evenly spaced by 0.082. With bodies 0.03 high either side of their centre, a gap of 0.022 shows
// between neighbours.
constexpr float kVertebraY[] = {-0.2f, -0.118f, -0.036f, 0.046f, 0.128f, 0.21f};
constexpr MeshPiece kSternum =
    tube({0.0f, 0.175f, -0.098f}, {0.0f, -0.045f, -0.104f}, 0.024f, 0.015f, 5, kBone, 1.0f, -0.92f);
// Starts on the midline at the height of the sternum's top, so the left one and its mirror image
// meet there.
constexpr MeshPiece kClavicle =
    tube({0.0f, 0.175f, -0.095f}, {-0.225f, 0.195f, 0.005f}, 0.015f, 0.018f, 5, kBone, 1.0f, -0.92f);
// The four turn values form a unit quaternion to within rounding; a replacement needs unit length
// too, or it is no longer a pure rotation.
constexpr MeshPiece kShoulderBlade = box({-0.125f, 0.095f, 0.095f}, {0.052f, 0.068f, 0.01f}, kBone, 0.93f, -0.90f,
                                         PieceForm::Both, Quat{-0.012739f, 0.12120f, -0.10375f, 0.98711f});
// add_ribcage gives the last pair its own front end and widens the ribs by a sine that is back at
// zero for index 4. A sixth pair would make that sine negative and the pair narrower than the
// first.
constexpr int kRibPairs = 5;

constexpr MeshPiece kSacrum =
    tube({0.0f, 0.085f, 0.055f}, {0.0f, -0.065f, 0.035f}, 0.045f, 0.018f, 5, kBone, 1.0f, -0.90f);
// The pubic arm starts inside the hip blade and ends at x = 0, where its mirror image meets it and
// closes the front of the pelvis.
constexpr MeshPiece kPelvisSide[] = {
    ell({-0.115f, 0.025f, 0.01f}, {0.058f, 0.075f, 0.068f}, 4, 6, kBone, 1.0f, -0.92f),  // hip blade
    tube({-0.115f, -0.035f, -0.01f}, {0.0f, -0.065f, -0.055f}, 0.018f, 0.015f, 5, kBone, 1.0f, -0.88f),  // pubic arm
    ell({-0.125f, -0.055f, 0.0f}, {0.034f, 0.034f, 0.034f}, 4, 6, kBone, 0.94f, -0.88f),  // hip socket
};

// The drawn half length of a limb bone from its y half extent.
constexpr float kLimbLengthShare = 0.88f;

// The span points at p itself, often a temporary in the caller's statement, so it is valid only
// until that statement ends.
void emit_one(MeshBatch& batch, const Transform& frame, const MeshPiece& p, std::span<const Vec3> palette,
              bool mirrored = false) {
    emit_pieces(batch, frame, std::span<const MeshPiece>(&p, 1), palette, mirrored);
}

// The list may hold only off-centre left pieces; one centred on x = 0 would be drawn twice over
// itself.
void emit_both_sides(MeshBatch& batch, const Transform& frame, std::span<const MeshPiece> left,
                     std::span<const Vec3> palette) {
    emit_pieces(batch, frame, left, palette, false);
    emit_pieces(batch, frame, left, palette, true);
}

}  // namespace

void MeshBatch::add_skull(const Transform& frame, const Vec3& bone_colour, bool glow_eyes, const Vec3& eye_colour) {
    const auto palette = bone_palette(bone_colour, eye_colour);
    emit_pieces(*this, frame, kSkullFront, palette, false);
    for (bool right : {false, true}) {
        emit_pieces(*this, frame, kSkullSide, palette, right);
        // The eye shares the socket's x and y and sits 0.016 nearer the front; move them together.
        // Without glow_eyes no piece reads the eye slot, so eye_colour has no effect.
        if (glow_eyes) emit_one(*this, frame, kSkullEye, palette, right);
    }
    emit_pieces(*this, frame, kSkullBack, palette, false);
    // Each root at y = -0.082 starts inside the palate ellipsoid, so no gap shows above the teeth;
    // the tips reach down to -0.108.
    for (const auto& t : kUpperTeeth)
        emit_one(*this, frame, tube({t.x, -0.082f, t.z0}, {t.x, -0.108f, t.z1}, 0.0075f, 0.0052f, 5, kTeeth, 1.0f, -0.94f),
                 palette);
}

void MeshBatch::add_jaw(const Transform& frame, const Vec3& bone_colour) {
    // No jaw piece uses the eye slot, so the bone colour merely fills it.
    const auto palette = bone_palette(bone_colour, bone_colour);
    emit_both_sides(*this, frame, kJawSide, palette);
    emit_one(*this, frame, kChin, palette);
    for (const auto& t : kLowerTeeth)
        emit_one(*this, frame, tube({t.x, -0.008f, t.z}, {t.x, 0.014f, t.z}, 0.0068f, 0.0048f, 5, kTeeth, 1.0f, -0.93f),
                 palette);
}

void MeshBatch::add_ribcage(const Transform& frame, const Vec3& bone_colour) {
    const auto palette = bone_palette(bone_colour, bone_colour);
    // 1. The vertebrae, each a body and a spinous process.
    for (float y : kVertebraY) {
        emit_one(*this, frame, ell({0.0f, y, 0.075f}, {0.036f, 0.03f, 0.036f}, 4, 6, kBone, 1.0f, -0.92f), palette);
        // Set 0.037 behind the centre of the vertebra's body, just past its 0.036 radius, so that
        // it projects from the back.
        emit_one(*this, frame, box({0.0f, y - 0.008f, 0.112f}, {0.009f, 0.016f, 0.022f}, kBone, 0.92f, -0.88f), palette);
    }
    // 2-4. Sternum, clavicles and shoulder blades, left before right.
    emit_one(*this, frame, kSternum, palette);
    emit_one(*this, frame, kClavicle, palette);
    emit_one(*this, frame, kClavicle, palette, true);
    emit_one(*this, frame, kShoulderBlade, palette);
    emit_one(*this, frame, kShoulderBlade, palette, true);
    // 5. Five pairs of ribs, each a back and a front arc; the lowest pair
    // ends wider and further back.
    for (int i = 0; i < kRibPairs; ++i) {
        // The height of the rib's side point: 0.145, 0.083, 0.021, -0.041 and -0.103. The 0.062
        // step is smaller than the vertebra spacing, so ribs and vertebrae do not pair up.
        const float o = 0.145f - 0.062f * static_cast<float>(i);
        // Half the cage's width at this pair: about 0.165, 0.195, 0.207, 0.195 and 0.165, widest
        // at the third.
        const float m = 0.165f + 0.042f * sin_f(static_cast<float>(i) * kPi / 4.0f);
        const Vec3 e = i < kRibPairs - 1 ? Vec3{0.02f, o - 0.022f, -0.1f} : Vec3{0.11f, o - 0.022f, -0.068f};
        // Both arcs use (-m, o, 0.005) with radius 0.012, which keeps the rib unbroken at its
        // widest point.
        const MeshPiece rib[] = {
            tube({-0.032f, o + 0.012f, 0.072f}, {-m, o, 0.005f}, 0.013f, 0.012f, 5, kBone, 1.0f, -0.92f),
            tube({-m, o, 0.005f}, {-e.x, e.y, e.z}, 0.012f, 0.01f, 5, kBone, 1.0f, -0.90f),
        };
        emit_both_sides(*this, frame, rib, palette);
    }
}

void MeshBatch::add_pelvis(const Transform& frame, const Vec3& bone_colour) {
    const auto palette = bone_palette(bone_colour, bone_colour);
    emit_one(*this, frame, kSacrum, palette);
    emit_both_sides(*this, frame, kPelvisSide, palette);
}

// Only half_extents.y matters: thickness is fixed, so a longer limb is not a thicker one. Left and
// right bones share one recipe without mirroring.
void MeshBatch::add_anatomical_limb(const Transform& frame, BoneId bone, const Vec3& half_extents,
                                    const Vec3& bone_colour) {
    const auto palette = bone_palette(bone_colour, bone_colour);
    // A y half extent of 0.2 gives s = 0.176. The pieces run from the near joint at -s to the far
    // joint at +s.
    const float s = kLimbLengthShare * half_extents.y;
    switch (bone) {
    case BoneId::UpperArmL:
    case BoneId::UpperArmR: {
        const MeshPiece arm[] = {
            ell({0.0f, -s, 0.0f}, {0.034f, 0.034f, 0.034f}, 4, 6, kBone, 1.0f, -0.90f),  // head
            tube({0.0f, -s, 0.0f}, {0.0f, s, 0.0f}, 0.021f, 0.018f, 6, kBone, 1.0f, -0.94f),  // shaft
            ell({-0.014f, s, 0.0f}, {0.02f, 0.022f, 0.022f}, 4, 6, kBone, 1.0f, -0.90f),  // elbow knobs
            ell({0.014f, s, 0.0f}, {0.02f, 0.022f, 0.022f}, 4, 6, kBone, 1.0f, -0.90f),
        };
        emit_pieces(*this, frame, arm, palette, false);
        break;
    }
    case BoneId::LowerArmL:
    case BoneId::LowerArmR: {
        // The shafts stop at 0.86 s and the hand is centred at 1.02 s, so the hand follows the
        // forearm's length; the 0.018 offset on the second shaft does not scale.
        const MeshPiece forearm[] = {
            tube({-0.014f, -s, 0.0f}, {-0.016f, 0.86f * s, 0.0f}, 0.014f, 0.012f, 5, kBone, 1.0f, -0.93f),
            tube({0.014f, -0.018f - s, 0.008f}, {0.016f, 0.86f * s, 0.0f}, 0.015f, 0.011f, 5, kBone, 1.0f, -0.93f),
            box({0.0f, 1.02f * s, -0.01f}, {0.032f, 0.034f, 0.018f}, kBone, 1.0f, -0.90f),  // hand
        };
        emit_pieces(*this, frame, forearm, palette, false);
        break;
    }
    case BoneId::UpperLegL:
    case BoneId::UpperLegR: {
        const MeshPiece thigh[] = {
            ell({0.0f, -s, 0.0f}, {0.038f, 0.038f, 0.038f}, 4, 6, kBone, 1.0f, -0.90f),  // head
            tube({0.0f, -s, 0.0f}, {0.0f, s, 0.0f}, 0.028f, 0.024f, 6, kBone, 1.0f, -0.94f),  // shaft
            ell({-0.018f, s, 0.0f}, {0.026f, 0.028f, 0.028f}, 4, 6, kBone, 1.0f, -0.90f),  // knee knobs
            ell({0.018f, s, 0.0f}, {0.026f, 0.028f, 0.028f}, 4, 6, kBone, 1.0f, -0.90f),
            ell({0.0f, s, -0.032f}, {0.022f, 0.024f, 0.014f}, 4, 6, kBone, 1.0f, -0.92f),  // kneecap
        };
        emit_pieces(*this, frame, thigh, palette, false);
        break;
    }
    // emit_procedural_bone sends the pelvis, spine, skull and jaw to their own methods, so only
    // shins arrive from there. A newly added bone would be drawn as a shin until it gets a case.
    default: {  // the shins, and any bone that is not an arm or a thigh
        const MeshPiece shin[] = {
            tube({-0.006f, -s, 0.004f}, {-0.006f, 0.9f * s, 0.004f}, 0.023f, 0.018f, 6, kBone, 1.0f, -0.94f),
            tube({0.02f, -0.92f * s, -0.008f}, {0.018f, 0.9f * s, -0.006f}, 0.011f, 0.01f, 5, kBone, 1.0f, -0.92f),
            tube({0.0f, 0.96f * s, -0.045f}, {0.0f, 1.02f * s, 0.135f}, 0.028f, 0.022f, 5, kBone, 1.0f, -0.90f),  // foot
        };
        emit_pieces(*this, frame, shin, palette, false);
        break;
    }
    }
}

}  // namespace tw
