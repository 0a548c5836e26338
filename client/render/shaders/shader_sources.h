// The GLSL 430 texts of the renderer's programs; program_catalogue.cpp puts
// each stage together from the shared pieces and its own body.
#pragma once

namespace tw::shaders {

// Declares the shader texts so that the code assembling the programs can reach them by name. A
// namespace-scope const pointer has internal linkage in C++, so each defining source has to
// include this header; without the extern declaration its text would be invisible to the linker.
extern const char* const kVersion;
extern const char* const kNoise;
extern const char* const kMaterial;
extern const char* const kDepth;
extern const char* const kWind;
extern const char* const kTileLights;

extern const char* const kDepthClearVs;
extern const char* const kDepthOnlyFs;
extern const char* const kShadowVsBlock;
extern const char* const kShadowVs;
extern const char* const kInstancedShadowVs;
extern const char* const kShadowFs;
extern const char* const kSkyVs;
extern const char* const kSkyFs;

extern const char* const kLitVsBlock;
extern const char* const kLitFsBlock;
extern const char* const kSurfaceVaryingsOut;
extern const char* const kSurfaceVaryingsIn;
extern const char* const kLitVsMain;
extern const char* const kArenaLitVs;
extern const char* const kInstancedLitVs;
extern const char* const kLitFs;
extern const char* const kLitGround;
// A piece without a version line or a main of its own, so it compiles only as part of a stage.
extern const char* const kLitWater;
extern const char* const kLitFsMain;

extern const char* const kGrassVs;
extern const char* const kGrassFs;
extern const char* const kFxVs;
extern const char* const kFxFs;
extern const char* const kRainVs;
extern const char* const kRainFs;

// This vertex stage writes v_uv at location 0, the input each of the post fragment texts below
// reads.
extern const char* const kPostVs;
extern const char* const kGtaoFs;
extern const char* const kGtaoBlurFs;
extern const char* const kBloomExtractFs;
extern const char* const kBloomBlurFs;
extern const char* const kBloomUpFs;
extern const char* const kCompositeFs;

}  // namespace tw::shaders
