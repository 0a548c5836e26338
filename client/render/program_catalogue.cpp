// The program catalogue (see program_catalogue.h).
#include "client/render/program_catalogue.h"

#include "client/render/shaders/shader_sources.h"
#include "client/render/uniform_blocks.h"

#include <array>
#include <cstdio>

namespace tw {
namespace {

// Assembles the GLSL text of the renderer's programs and turns away a linked program whose uniform
// blocks disagree with their C++ records. The layout tables describe those records; make_catalogue
// joins shader pieces into two stages per program and points each entry at its tables, and
// program_source keeps the result for the life of the process. build_program takes an entry from
// there, compiles it, then passes the live shader to check_uniform_layouts, which hands back the
// differences as text to print. The catalogue is constant once built, so the source pointers given
// to the compiler stay valid.
#define TW_MEMBER(Rec, m) BlockMember{#m, offsetof(Rec, m)}
// For arrays: TW_ARRAY(FsParams, u_blob_pos) yields the name "u_blob_pos[0]", as OpenGL reports a
// uniform array, with the offset of the whole array, which is also where element 0 starts. Both
// macros derive the string and the offset from one token, so the two cannot drift apart, and a
// field the record lacks stops the compile.
#define TW_ARRAY(Rec, m) BlockMember{#m "[0]", offsetof(Rec, m)}

// The check looks blocks and members up by these strings, so renaming a uniform means changing the
// GLSL and the record together. Catalogue entries store the addresses of these tables, which is
// why they live at namespace scope.
const BlockLayout kVsParams{"vs_params", sizeof(VsParams),
                            {TW_MEMBER(VsParams, u_mvp), TW_MEMBER(VsParams, u_model), TW_MEMBER(VsParams, u_sun_near_vp),
                             TW_MEMBER(VsParams, u_sun_far_vp), TW_MEMBER(VsParams, u_sky_occ_vp),
                             TW_MEMBER(VsParams, u_wind_time)}};
// Shared by ArenaLit, InstancedLit and GrassBlade, whose fragment stages all include kLitFsBlock,
// so a change here has to suit all three. Offsets are compared just for the members listed; a
// field added to the record needs its entry here as well.
const BlockLayout kFsParams{
    "fs_params", sizeof(FsParams),
    {TW_MEMBER(FsParams, u_eye_time), TW_MEMBER(FsParams, u_arena_info), TW_MEMBER(FsParams, u_fx_flags),
     TW_MEMBER(FsParams, u_torch_focus), TW_MEMBER(FsParams, u_shadow_texel), TW_MEMBER(FsParams, u_blob_count),
     TW_ARRAY(FsParams, u_blob_pos), TW_MEMBER(FsParams, u_pal_key), TW_MEMBER(FsParams, u_pal_fill),
     TW_MEMBER(FsParams, u_pal_fog), TW_MEMBER(FsParams, u_pal_accent), TW_MEMBER(FsParams, u_biome_params),
     TW_MEMBER(FsParams, u_weather), TW_MEMBER(FsParams, u_wind_info), TW_ARRAY(FsParams, u_ship_wake),
     TW_MEMBER(FsParams, u_cave_mouth_pos), TW_ARRAY(FsParams, u_ocean_shelves), TW_MEMBER(FsParams, u_moon_dir),
     TW_ARRAY(FsParams, u_fire_zones), TW_MEMBER(FsParams, u_studio_preview), TW_MEMBER(FsParams, u_cam_focus),
     TW_MEMBER(FsParams, u_qa_debug)}};
// Serves both Shadow and InstancedShadow, which include the same kShadowVsBlock.
const BlockLayout kShadowVsParams{"shadow_vs_params", sizeof(ShadowVsParams),
                                  {TW_MEMBER(ShadowVsParams, u_light_mvp), TW_MEMBER(ShadowVsParams, u_wind_time)}};
const BlockLayout kSkyVsParams{"sky_vs_params", sizeof(SkyVsParams),
                               {TW_MEMBER(SkyVsParams, u_sky_fwd), TW_MEMBER(SkyVsParams, u_sky_right),
                                TW_MEMBER(SkyVsParams, u_sky_up)}};
const BlockLayout kSkyFsParams{
    "sky_fs_params", sizeof(SkyFsParams),
    {TW_MEMBER(SkyFsParams, u_sky_eye_time), TW_MEMBER(SkyFsParams, u_sky_info), TW_MEMBER(SkyFsParams, u_sky_weather),
     TW_MEMBER(SkyFsParams, u_sky_wind), TW_MEMBER(SkyFsParams, u_sky_pal_key), TW_MEMBER(SkyFsParams, u_sky_pal_fill),
     TW_MEMBER(SkyFsParams, u_sky_pal_fog), TW_MEMBER(SkyFsParams, u_sky_pal_accent),
     TW_MEMBER(SkyFsParams, u_sky_moon_dir)}};
// Used by the six programs from Gtao to Composite, all of which take kPostVs as their vertex
// stage.
const BlockLayout kPostVsParams{"post_vs_params", sizeof(PostVsParams), {TW_MEMBER(PostVsParams, u_uv_params)}};
const BlockLayout kGtaoParams{"gtao_params", sizeof(GtaoParams),
                              {TW_MEMBER(GtaoParams, u_gtao_proj), TW_MEMBER(GtaoParams, u_gtao_info),
                               TW_MEMBER(GtaoParams, u_gtao_tune)}};
const BlockLayout kGtaoBlurParams{"gtao_blur_params", sizeof(GtaoBlurParams), {TW_MEMBER(GtaoBlurParams, u_gtao_blur)}};
const BlockLayout kBloomExtractParams{"bloom_extract_params", sizeof(BloomExtractParams),
                                      {TW_MEMBER(BloomExtractParams, u_extract)}};
const BlockLayout kBloomBlurParams{"bloom_blur_params", sizeof(BloomBlurParams), {TW_MEMBER(BloomBlurParams, u_blur_dir)}};
const BlockLayout kBloomUpParams{"bloom_up_params", sizeof(BloomUpParams), {TW_MEMBER(BloomUpParams, u_up_info)}};
const BlockLayout kCompositeParams{"composite_params", sizeof(CompositeParams),
                                   {TW_MEMBER(CompositeParams, u_comp_flags), TW_MEMBER(CompositeParams, u_comp_res)}};

// Several names repeat those in kVsParams, but the offsets come from GrassVsParams and u_model is
// absent, so neither table can stand in for the other.
const BlockLayout kGrassVsParams{
    "grass_vs_params", sizeof(GrassVsParams),
    {TW_MEMBER(GrassVsParams, u_mvp), TW_MEMBER(GrassVsParams, u_sun_near_vp), TW_MEMBER(GrassVsParams, u_sun_far_vp),
     TW_MEMBER(GrassVsParams, u_sky_occ_vp), TW_MEMBER(GrassVsParams, u_wind_time), TW_MEMBER(GrassVsParams, u_boot_count),
     TW_ARRAY(GrassVsParams, u_boot_pos), TW_MEMBER(GrassVsParams, u_grass_ring_info),
     TW_MEMBER(GrassVsParams, u_grass_cam_eye), TW_MEMBER(GrassVsParams, u_grass_cam_fwd)}};
const BlockLayout kFxVsParams{"fx_vs_params", sizeof(FxVsParams), {TW_MEMBER(FxVsParams, u_mvp)}};
const BlockLayout kFxFsParams{"fx_fs_params", sizeof(FxFsParams),
                              {TW_MEMBER(FxFsParams, u_fx_time_hdr), TW_MEMBER(FxFsParams, u_fx_proj_flags)}};
const BlockLayout kRainVsParams{"rain_vs_params", sizeof(RainVsParams),
                                {TW_MEMBER(RainVsParams, u_mvp), TW_MEMBER(RainVsParams, u_sky_occ_vp),
                                 TW_MEMBER(RainVsParams, u_rain_cam_time), TW_MEMBER(RainVsParams, u_rain_wind),
                                 TW_MEMBER(RainVsParams, u_rain_drift)}};
const BlockLayout kRainFsParams{"rain_fs_params", sizeof(RainFsParams),
                                {TW_MEMBER(RainFsParams, u_rain_col_flags), TW_MEMBER(RainFsParams, u_rain_z_flags)}};

#undef TW_MEMBER
#undef TW_ARRAY

// Concatenates in list order with nothing added between parts, so each piece must bring its own
// line breaks. Parts must be non-null.
std::string join(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts) s += p;
    return s;
}

// Fills one slot per ProgramId by index, so the order of the statements does not matter. The
// braces follow the field order of ProgramSource: label, vertex text, fragment text, blocks. Both
// texts are strings, so swapping them would still compile here and go wrong later, in the shader
// build.
std::array<ProgramSource, kProgramCount> make_catalogue() {
    using namespace shaders;
    // Puts the shared pieces ahead of the stage's own text. kVersion leads because GLSL accepts
    // nothing but comments and white space before a version directive, and the helpers come before
    // the body because GLSL needs a declaration before its use.
    const auto common = [](std::initializer_list<const char*> body) {
        std::string s = join({kVersion, kNoise, kMaterial, kDepth, kWind});
        for (const char* p : body) s += p;
        return s;
    };
    // The labels start out indeterminate, so a new ProgramId must get its own assignment below; a
    // slot left out would hand a garbage pointer to the code that prints labels.
    std::array<ProgramSource, kProgramCount> c;
    // An empty block list means the layout check has nothing to compare, so this program passes as
    // soon as it links.
    c[size_t(ProgramId::DepthClear)] = {"depth_clear_shader", common({kDepthClearVs}), common({kDepthOnlyFs}), {}};
    c[size_t(ProgramId::Shadow)] = {"shadow_shader", common({kShadowVsBlock, kShadowVs}), common({kShadowFs}),
                                    {&kShadowVsParams}};
    c[size_t(ProgramId::InstancedShadow)] = {"instanced_shadow_shader", common({kShadowVsBlock, kInstancedShadowVs}),
                                             common({kShadowFs}), {&kShadowVsParams}};
    c[size_t(ProgramId::SkyDome)] = {"sky_dome_shader", common({kSkyVs}), common({kSkyFs}), {&kSkyVsParams, &kSkyFsParams}};
    // Piece order matters within a stage: the block and the varyings come before the code that
    // reads them. The fragment list is repeated in InstancedLit, so keep the two in step.
    c[size_t(ProgramId::ArenaLit)] = {"arena_lit_shader",
                                      common({kLitVsBlock, kSurfaceVaryingsOut, kLitVsMain, kArenaLitVs}),
                                      common({kLitFsBlock, kSurfaceVaryingsIn, kTileLights, kLitFs, kLitGround, kLitWater, kLitFsMain}), {&kVsParams, &kFsParams}};
    // Differs from ArenaLit in its label and in the last vertex piece, kInstancedLitVs instead of
    // kArenaLitVs.
    c[size_t(ProgramId::InstancedLit)] = {"instanced_lit_shader",
                                          common({kLitVsBlock, kSurfaceVaryingsOut, kLitVsMain, kInstancedLitVs}),
                                          common({kLitFsBlock, kSurfaceVaryingsIn, kTileLights, kLitFs, kLitGround, kLitWater, kLitFsMain}), {&kVsParams, &kFsParams}};
    c[size_t(ProgramId::Gtao)] = {"gtao_shader", common({kPostVs}), common({kGtaoFs}), {&kPostVsParams, &kGtaoParams}};
    c[size_t(ProgramId::GtaoBlur)] = {"gtao_blur_shader", common({kPostVs}), common({kGtaoBlurFs}),
                                      {&kPostVsParams, &kGtaoBlurParams}};
    c[size_t(ProgramId::BloomExtract)] = {"bloom_extract_shader", common({kPostVs}), common({kBloomExtractFs}),
                                          {&kPostVsParams, &kBloomExtractParams}};
    c[size_t(ProgramId::BloomBlur)] = {"bloom_blur_shader", common({kPostVs}), common({kBloomBlurFs}),
                                       {&kPostVsParams, &kBloomBlurParams}};
    c[size_t(ProgramId::BloomUp)] = {"bloom_up_shader", common({kPostVs}), common({kBloomUpFs}),
                                     {&kPostVsParams, &kBloomUpParams}};
    c[size_t(ProgramId::Composite)] = {"composite_shader", common({kPostVs}), common({kCompositeFs}),
                                       {&kPostVsParams, &kCompositeParams}};
    c[size_t(ProgramId::FxBillboard)] = {"fx_billboard_shader", common({kFxVs}), common({kFxFs}),
                                         {&kFxVsParams, &kFxFsParams}};
    c[size_t(ProgramId::RainStreak)] = {"rain_streak_shader", common({kRainVs}), common({kRainFs}),
                                        {&kRainVsParams, &kRainFsParams}};
    // Pairs its own vertex block with the lit programs' fragment block, and uses the same varyings
    // pieces as they do so that the two stages' interfaces match.
    c[size_t(ProgramId::GrassBlade)] = {"grass_blade_shader", common({kSurfaceVaryingsOut, kGrassVs}),
                                        common({kLitFsBlock, kSurfaceVaryingsIn, kTileLights, kGrassFs}),
                                        {&kGrassVsParams, &kFsParams}};
    return c;
}

}  // namespace

const ProgramSource& program_source(ProgramId id) {
    // Built on the first call, and the language guarantees a single initialisation even if threads
    // race to it. Returned references stay valid until the program exits.
    static const std::array<ProgramSource, kProgramCount> catalogue = make_catalogue();
    // The modulo keeps the index in range: Count itself, 15, wraps to 0 and gives the DepthClear
    // entry.
    return catalogue[static_cast<size_t>(id) % kProgramCount];
}

// Appends to `problems` without clearing it, and goes on after a difference so that one run
// reports them all. Messages longer than 255 characters are cut to fit the buffer.
bool check_uniform_layouts(gfx::Shader shader, const ProgramSource& src, std::vector<std::string>& problems) {
    // Success is judged by growth from here, so entries the caller already had do not count as
    // failures.
    const size_t before = problems.size();
    char line[256];
    for (const BlockLayout* b : src.blocks) {
        const gfx::UniformBlockLayout got = gfx::query_uniform_block(shader, b->name);
        if (!got.found) {
            std::snprintf(line, sizeof line, "%s: block %s is missing", src.label, b->name);
            problems.emplace_back(line);
            // With the block absent, size and member queries would just add noise, so go on to the
            // next block.
            continue;
        }
        // A wrong size does not skip the members: their offsets usually show which field moved.
        if (static_cast<size_t>(got.size) != b->size) {
            std::snprintf(line, sizeof line, "%s: block %s is %d bytes, its record %zu", src.label, b->name, got.size,
                          b->size);
            problems.emplace_back(line);
        }
        for (const BlockMember& m : b->members) {
            // The query takes the member name without its block, so names must be unique among the
            // blocks of one program.
            const int off = gfx::query_uniform_offset(shader, m.name);
            // The sign is tested first because a negative result, cast to size_t, would become a
            // huge number.
            if (off < 0 || static_cast<size_t>(off) != m.offset) {
                std::snprintf(line, sizeof line, "%s: %s.%s at offset %d, its record %zu", src.label, b->name, m.name,
                              off, m.offset);
                problems.emplace_back(line);
            }
        }
    }
    return problems.size() == before;
}

// Compiles first and checks layouts second, since the block queries need a linked program. Both
// failures print to stderr, and nothing is cached: each call makes a new shader.
gfx::Shader build_program(ProgramId id) {
    const ProgramSource& src = program_source(id);
    gfx::ShaderDesc d;
    // Borrowed pointers into the static catalogue; the strings outlive the descriptor.
    d.vs_source = src.vs.c_str();
    d.fs_source = src.fs.c_str();
    d.label = src.label;
    const gfx::Shader s = gfx::make_shader(d);
    if (gfx::query_shader_state(s) != gfx::ResourceState::Alive) {
        std::fprintf(stderr, "[render] program %s did not build\n", src.label);
        return s;
    }
    std::vector<std::string> problems;
    if (!check_uniform_layouts(s, src, problems)) {
        for (const std::string& p : problems) std::fprintf(stderr, "[render] uniform layout mismatch: %s\n", p.c_str());
        // The shader linked and is alive, so it has to be released here before the empty handle
        // replaces it, or it would leak.
        gfx::destroy_shader(s);
        return {};
    }
    return s;
}

}  // namespace tw
