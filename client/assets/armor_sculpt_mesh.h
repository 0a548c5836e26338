// The sculpted mesh record: what the sculpt builder produces and the mesh
// batch appends (armour pieces and pet familiars). Three vertices a
// triangle, no index list, built once on the CPU.
#pragma once

#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw::procgen {

// The surface class of a sculpt vertex; the mesh batch turns it into the
// shading band of the vertex material value.
enum class ArmorSculptMat : uint8_t {
    Hard = 0,  // metal plate, rivets, bosses, chitin, eyes, teeth
    Soft = 1,  // cloth, leather straps, horse-hair, fur, feathers, web strands
    Wood = 2,  // painted boards and the hide on their backs
};

// Wind-sway classes the sculpts use (0 is rigid).
constexpr uint8_t kSculptSwayStrand = 1;  // whiskers, tails, cobweb, crest feathers
constexpr uint8_t kSculptSwayCloth = 3;   // hood and tunic hems, crests, leather strips

struct ArmorSculptVert {
    Vec3 pos{};
    Vec3 normal{};  // unit after finalize; a placeholder before
    float color[3] = {0.0f, 0.0f, 0.0f};
    float ao = 1.0f;
    ArmorSculptMat mat = ArmorSculptMat::Hard;
    uint8_t wind_flex = 0;
};

struct ArmorSculptMesh {
    std::vector<ArmorSculptVert> verts;  // three per triangle, in triangle order
    Vec3 bounds_min{1e9f, 1e9f, 1e9f};
    Vec3 bounds_max{-1e9f, -1e9f, -1e9f};
    uint64_t crease_pairs = 0;  // corner/neighbour pairs kept apart by the crease test, halved
};

}  // namespace tw::procgen
