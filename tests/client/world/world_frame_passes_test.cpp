// What the world frame hands the passes: the targets it asks the pipeline
// for (a headset frame gives each eye half of the drawable, multisamples it
// and leaves out ambient occlusion; a window frame takes the whole drawable
// and the tier's samples), and the sky's and the rain's moving parts.
#include "client/world/world_frame.h"

#include <gtest/gtest.h>

#include "client/render/eye_targets.h"
#include "client/render/render_pipeline.h"
#include "client/render/stereo_frame.h"
#include "client/render/target_sizes.h"

#include <string>

namespace tw {
namespace {

WorldFrameInputs targets_frame(int tier, int w, int h, int samples) {
    WorldFrameInputs in;
    in.tier = tier;
    in.window_w = w;
    in.window_h = h;
    in.msaa_samples = samples;
    in.render_scale = 1.0f;
    return in;
}

TEST(WorldFrameTargets, HeadsetFrameSplitsTheDrawableBetweenTheEyes) {
    vr::StereoFrameDesc stereo;
    vr::OpenXrSokolEyeTargets eyes;
    WorldFrameInputs in = targets_frame(2, 2560, 1440, 1);
    in.stereo = &stereo;
    in.eye_targets = &eyes;
    const TargetRequest r = world_target_request(in);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 1440);
    EXPECT_EQ(r.msaa_samples, 4);
    EXPECT_FALSE(r.gtao);
    const TargetSizes s = compute_target_sizes(r, 16384, 4);
    EXPECT_EQ(s.scene, (Size2{1280, 1440}));
    EXPECT_EQ(s.scene_samples, 4);
    EXPECT_EQ(s.gtao, (Size2{0, 0}));
}

TEST(WorldFrameTargets, WindowFrameTakesTheWholeDrawableAndTheTiersSwitches) {
    struct Case { int tier, samples; bool gtao, bloom, point, sky; int csm; };
    const Case cases[] = {
        {0, 1, false, false, false, false, 0},
        {1, 1, false, true, false, true, 1024},
        {2, 4, true, true, true, true, 2048},
        {3, 4, true, true, true, true, 2048},
    };
    for (const Case& c : cases) {
        const TargetRequest r = world_target_request(targets_frame(c.tier, 2560, 1440, c.samples));
        EXPECT_EQ(r.width, 2560) << c.tier;
        EXPECT_EQ(r.height, 1440) << c.tier;
        EXPECT_EQ(r.msaa_samples, c.samples) << c.tier;
        EXPECT_EQ(r.gtao, c.gtao) << c.tier;
        EXPECT_EQ(r.bloom, c.bloom) << c.tier;
        EXPECT_EQ(r.point_shadows, c.point) << c.tier;
        EXPECT_EQ(r.sky_occlusion, c.sky) << c.tier;
        EXPECT_EQ(r.csm_tile_size, c.csm) << c.tier;
    }
}


// The wind moves the clouds and the rain, and a fire or aether island has
// its own sky: the frame's drift, scroll, wind strength and the island's
// biome reach the sky and rain blocks.
TEST(WorldFramePassInputs, CloudsAndRainDriftWithTheWindAndIslandsPickTheirSky) {
    WorldFrameState st;
    st.weather.wind_strength = 0.8f;
    st.weather.wind_drift[0] = 12.5f;
    st.weather.wind_drift[1] = -3.25f;
    st.weather.wind_scroll[0] = 4.75;
    st.weather.wind_scroll[1] = -1.5;
    WorldFrameInputs in;
    in.arena = ArenaId::BiomeIsland;
    RenderPipeline rp;
    struct Case { IslandBiome biome; int variant; };
    for (const Case c : {Case{IslandBiome::Fire, 3}, Case{IslandBiome::Aether, 4}, Case{IslandBiome::Earth, 1}}) {
        in.biome = c.biome;
        const FrameInputs f = world_pass_inputs(st, in, rp);
        EXPECT_EQ(f.sky_variant, c.variant) << c.variant;
        EXPECT_FLOAT_EQ(f.sky.u_sky_wind[0], 4.75f);
        EXPECT_FLOAT_EQ(f.sky.u_sky_wind[1], -1.5f);
        EXPECT_FLOAT_EQ(f.sky.u_sky_weather[3], 0.8f);
        EXPECT_FLOAT_EQ(f.rain_drift[0], 12.5f);
        EXPECT_FLOAT_EQ(f.rain_drift[1], -3.25f);
    }
    // Away from the islands the biome left over from the last one does not
    // colour the sky.
    in.arena = ArenaId::GraveyardHub;
    in.biome = IslandBiome::Fire;
    EXPECT_EQ(world_pass_inputs(st, in, rp).sky_variant, 0);
}

// The sun cascades, the point-shadow atlas and the sky occlusion are drawn
// only over world geometry: a frame with none of it leaves them as they
// were, and any one family of it (the frame's own vertices, the cached
// static, building or cave meshes, kit or bone instances with their
// buffers, underwater life drawn) is enough. A kit list without its buffer
// draws nothing, so it is no geometry.
TEST(WorldFramePassInputs, TheCasterPassesRunOnlyOverWorldGeometry) {
    struct Case { const char* what; bool present; };
    const Case cases[] = {
        {"nothing", false},     {"dynamic", true},  {"static", true},       {"buildings", true}, {"cave", true},
        {"kits", true},         {"bones", true},    {"kits_unbuffered", false}, {"underwater", true},
        {"static_hidden", false}, {"pieces", true},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        WorldFrameState st;
        WorldFrameInputs in;
        in.arena = ArenaId::GraveyardHub;
        RenderPipeline rp;
        rp.dynamic_capacity = 4096;
        if (what == "dynamic") st.batch.vertices.resize(3);
        if (what == "static" || what == "static_hidden") {
            st.use.static_draw_count = 300;
            rp.static_arena.count = 300;
            rp.static_arena.buffer.id = 7;
            in.world_hidden = what == "static_hidden";
        }
        if (what == "buildings") {
            st.use.building_draw_count = 90;
            rp.buildings.count = 90;
            rp.buildings.buffer.id = 8;
        }
        if (what == "cave") {
            rp.cave.count = 600;
            rp.cave.buffer.id = 9;
        }
        if (what == "kits" || what == "kits_unbuffered") {
            st.kit_instances.packed.resize(2);
            if (what == "kits") rp.kit_instances.id = 1;  // the first name a driver hands out
        }
        if (what == "bones") {
            st.bone_instances.packed.resize(5);
            rp.bone_instances.id = 11;
        }
        if (what == "pieces") {
            st.piece_instances.packed.resize(1);
            rp.piece_instances.id = 1;
        }
        if (what == "underwater") st.streaming.underwater_draw.kelp = 4;
        EXPECT_EQ(world_pass_inputs(st, in, rp).anything_to_draw, c.present) << what;
    }
}

// A headset frame draws both eyes; their composites go on into the
// headset's own images only when OpenXR runs a runtime of its own. The
// stereo preview's in-process mock shows nothing of them: the window's
// side-by-side picture is all it has.
TEST(WorldFramePassInputs, OnlyAHeadsetOfItsOwnGetsTheEyeImages) {
    vr::StereoFrameDesc stereo;
    vr::OpenXrSokolEyeTargets eyes;
    WorldFrameState st;
    RenderPipeline rp;
    for (const bool own : {false, true}) {
        WorldFrameInputs in;
        in.stereo = &stereo;
        in.eye_targets = &eyes;
        in.headset_images = own;
        const FrameInputs f = world_pass_inputs(st, in, rp);
        EXPECT_TRUE(f.stereo) << own;
        EXPECT_EQ(f.headset_running, own);
    }
}

}  // namespace
}  // namespace tw
