// Two small composite props that several builders share: the framed wooden
// harbour crate and the three-pronged grappling-hook head (a method of the
// batch, declared in mesh_batch.h). Both are boxes and tubes only.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

#include <array>

namespace tw::procgen {

// A building's material band bases, one slot per kind of part; a piece's
// material value is its slot's code plus an occlusion fraction.
struct BuildingMatCodes {
    std::array<float, 10> code{0.0f, 2.0f, 4.0f, 8.0f, 30.0f, 36.0f, 38.0f, 42.0f, 44.0f, 300.0f};
};
// The slots by the parts that read them.
constexpr size_t kMatCodeMetal = 1;      // iron fittings, chains, rings, bars
constexpr size_t kMatCodeTimber = 2;     // posts, beams, boards, furniture
constexpr size_t kMatCodeAccent = 3;     // cloth, bedding, candles
constexpr size_t kMatCodeRoofing = 5;    // the roof covering of some styles
constexpr size_t kMatCodeRope = 6;       // lashings and survey lines
constexpr size_t kMatCodeLeather = 7;    // the forge bellows
constexpr size_t kMatCodeMasonry = 8;    // coursed stone, plinths, hearths, chimneys
constexpr size_t kMatCodeClothWind = 9;  // added to an awning's upper faces: the cloth wind-flex class

// One crate centred on the frame's origin with half extents h and colour c:
// a body box, twelve frame members, a diagonal brace on each z face, and
// with brackets eight iron corner cubes.
template <class Batch>
void emit_harbor_crate(Batch& batch, const Transform& frame, const Vec3& h, const Vec3& c,
                       const BuildingMatCodes& codes, bool corner_brackets);

}  // namespace tw::procgen
