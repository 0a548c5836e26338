// The renderer's shader programs: each one's label, its two stages put
// together from the GLSL pieces, and the uniform blocks it declares with the
// C++ record each must match. Building a program compiles it (the driver's
// log is reported on failure) and checks every block's size and member
// offsets against its record; a mismatch fails loudly and leaves the program
// absent.
#pragma once

#include "client/platform/gfx.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

enum class ProgramId : uint8_t {
    DepthClear = 0,
    Shadow,
    InstancedShadow,
    SkyDome,
    ArenaLit,
    InstancedLit,
    Gtao,
    GtaoBlur,
    BloomExtract,
    BloomBlur,
    BloomUp,
    Composite,
    FxBillboard,
    RainStreak,
    GrassBlade,
    Count,
};
constexpr int kProgramCount = static_cast<int>(ProgramId::Count);


struct BlockMember {
    const char* name;  // as the linked program names it ("u_blob_pos[0]" for an array)
    size_t offset;
};

struct BlockLayout {
    const char* name;
    size_t size;
    std::vector<BlockMember> members;
};

struct ProgramSource {
    const char* label;
    std::string vs, fs;
    std::vector<const BlockLayout*> blocks;
};

// The program's label and sources.
const ProgramSource& program_source(ProgramId id);

// Compares a linked program's blocks with the records; every difference is
// one line in `problems`. True when all match.
bool check_uniform_layouts(gfx::Shader shader, const ProgramSource& src, std::vector<std::string>& problems);

// Compiles and checks one program; an invalid handle (and a "[render]" line
// on stderr) when either fails.
gfx::Shader build_program(ProgramId id);

}  // namespace tw
