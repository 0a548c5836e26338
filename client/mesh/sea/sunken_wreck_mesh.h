// Broken hulls on the sea floor: every wreck site of the arena within 210 m
// of the viewpoint, each a shadow range of its own with its object frame in
// the hull's own axes — keel, end posts, ribs, gapped planking, a broken
// mast with a torn sail, an anchor and a treasure chest beside it.
#pragma once

#include "client/mesh/sea/coral_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/scene/sunken_wrecks.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

constexpr float kWreckDrawRange_m = 210.0f;
// The rib of hull index i on side k (0 left, 1 right) is broken short.
bool wreck_rib_short(int i, int k);
// Whether plank row r of strake v on side k is still there.
bool wreck_plank_present(int v, int k, int r);
// The rib's top height in the site frame (scale s).
float wreck_rib_top_y(int i, int k, float s);

// One site's hull, mast, sail, anchor and chest, in a range of its own.
void add_sunken_wreck(MeshBatch& b, const procgen::SunkenWreckSite& site);

// One site's wreck as a frame built it: its vertices and its range's
// sphere, copied by a later frame while the site's record is the same bit
// for bit and the batch records ranges as it did.
struct KeptWreck {
    bool valid = false;
    procgen::SunkenWreckSite site{};
    uint8_t record_bounds = 0;  // the batch's record_shadow_ranges it was built under
    std::vector<GpuVertex> vertices;
    Vec3 centre{};
    float radius = 0.0f;
};

// What the sea floor's frame keeps between frames: the coral meshes and
// each site's wreck (by its place in the arena's list). The slots keep
// their storage, so a warm frame does not allocate.
struct SeaFloorKeep {
    CoralMeshKeep coral;
    std::array<KeptWreck, procgen::kMaxSunkenWrecks> wrecks;
    uint64_t wreck_builds = 0;  // wrecks built and kept
    uint64_t wreck_reuses = 0;  // wrecks copied from the kept ones
    // The sites the last frame drew, by their place in the arena's list.
    std::array<bool, procgen::kMaxSunkenWrecks> drawn{};
    // Set by a caller that still holds the last frame's coral and wrecks
    // elsewhere: a frame whose coral and wrecks all come back from the same
    // records (the same sites drawn, each kept) appends nothing and sets
    // `same`; the counts go up as for a copy.
    bool skip_same = false;
    bool same = false;
};

// The coral round view, then the arena's sites within range of it; returns
// how many sites were drawn. With `keep`, coral and wrecks the last frames
// built from the same records are copied (the batch gets the same bytes
// and ranges as without).
int append_sunken_wrecks_to_mesh(MeshBatch& b, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& view,
                                 SeaFloorKeep* keep = nullptr);

}  // namespace tw
