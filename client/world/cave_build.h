// The cave shell, built on a worker thread: a generated level's, or the hub's
// cavern under the island. The frame starts a build when the place changes
// and picks the vertices up once the build says it is done; it never waits
// for one.
#pragma once

#include "client/mesh/underground/cave_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/collision/procgen_layout.h"

#include <atomic>
#include <memory>
#include <vector>

namespace tw {

struct CaveBuildJob {
    ProcgenDesc desc{};                // the layout's descriptor the build is for
    bool hub = false;                  // the hub's cavern shell rather than a level's
    std::vector<GpuVertex> vertices;   // written by the worker before done is set
    std::atomic<bool> done{false};
};

// Whether a level gets a cave shell from the frame: a karst cavern only.
bool frame_builds_cave(const ProcgenDesc& desc);

// Starts the hub's cavern shell on its own thread (the job's desc is unset).
std::shared_ptr<CaveBuildJob> start_hub_cave_build();

// Copies the layout and starts the build on its own thread. The job lives as
// long as either side holds it, so a level left before its build ends just
// lets the worker finish into a job nobody reads.
//
// The builds read the world's shared tables, which the program's exit tears
// down: whatever leaves the program (its clean-up, a test run's end) first
// waits for the builds still running with wait_for_cave_builds().
std::shared_ptr<CaveBuildJob> start_cave_build(const ProcgenLayout& layout);

// Waits for every build started and not yet joined (the program's exit).
void wait_for_cave_builds();

// The cave's batch vertices: position, normal, (rgb, shade) and the position
// again as the local position.
void convert_dungeon_cave_verts(const CaveMesh& cave, std::vector<GpuVertex>& out);

// Set to hold every worker before it builds (tests of the frame not waiting).
extern std::atomic<bool> g_cave_build_hold_for_test;

}  // namespace tw
