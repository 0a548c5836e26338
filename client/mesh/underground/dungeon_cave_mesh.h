// The rock shell of a generated interior level: thin block shells around the
// chambers' walls and ceilings, the passages and the entrance, a signed
// distance field carved by the same volumes, polygonised by the sparse-block
// mesher. Floors are left to the dungeon's own room geometry.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_layout.h"

#include <memory>

namespace tw {

// Seeds of 0 stand for this one.
constexpr uint64_t kDungeonCaveZeroSeed = 0xCAFEF00Dull;
// The frame meshes karst caverns at this quality (1.42 m cells after the clamp).
constexpr float kDungeonCaveFrameQuality = 0.5f;

// Builds the shell of layout at quality (the cell edge before the per-kind
// clamp). meta is the karst metadata of the layout's descriptor; it is read
// only for a karst cavern (any other kind reads nothing of it). Pure: the same
// inputs give the same vertices in the same order. Empty when no chamber
// passes the filter.
CaveMesh generate_procgen_cave_mesh(const ProcgenLayout& layout, float quality,
                                    const procgen::KarstCavernMetadata& meta);

namespace dungeon_cave {
struct ShellInputs;
}

// What the shell of a layout reads of it (meta as above), and the signed
// distance the shell is the zero surface of: negative in the carved spaces,
// positive in rock.
class ProcgenCaveShell {
public:
    ProcgenCaveShell(const ProcgenLayout& layout, const procgen::KarstCavernMetadata& meta);
    ~ProcgenCaveShell();
    ProcgenCaveShell(const ProcgenCaveShell&) = delete;
    ProcgenCaveShell& operator=(const ProcgenCaveShell&) = delete;

    float field(const Vec3& p) const;
    const dungeon_cave::ShellInputs& inputs() const { return *in_; }

private:
    std::unique_ptr<dungeon_cave::ShellInputs> in_;
};

}  // namespace tw
