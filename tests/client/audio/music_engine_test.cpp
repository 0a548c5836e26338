/*
 * Checks how the engine passes music targets, volumes and hot-loaded JSON on to the mixer's music
 * state. Tests call the engine, then read st.music_state or measure rendered output. Songs arrive
 * by two routes, apply_hotloaded_music_json and prepare_music_locked; the second needs the state's
 * lock, which is taken in a short scope and released before the next engine call or render.
 */
#include "client/audio/offline_engine.h"

#include "shared/base/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

struct EngineMusic : OfflineEngine {
    // An empty digest skips the hash check; otherwise it must be the full SHA-256 of the text in
    // hex.
    bool hotload(const std::string& text, const std::string& digest, std::string* error = nullptr) {
        return engine.apply_hotloaded_music_json(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest, error);
    }
};

TEST_F(EngineMusic, TheFrameTargetReachesTheMixer) {
    engine.update_music_state(ArenaId::OpenOcean, 0.6f, false, 77, true);
    EXPECT_EQ(st.music_state.mode, audio::MusicMode::Boss);
    EXPECT_FLOAT_EQ(st.music_state.target[0], 0.5f);
    EXPECT_EQ(st.music_state.target[1], 0.25f);
    engine.shutdown();
    // This call asks for different values after shutdown, so a mode still at Boss shows that they
    // were dropped.
    engine.update_music_state(ArenaId::OpenOcean, 0.0f, false, 0, false);
    EXPECT_EQ(st.music_state.mode, audio::MusicMode::Boss) << "a silent engine takes no target";
}

TEST_F(EngineMusic, SmoothingHoldsWhileTheMusicOrMasterVolumeIsInaudible) {
    engine.update_music_state(ArenaId::IslandRuins, 1.0f, false, 0, false);
    struct Case {
        float music, master;
        bool moves;
    };
    // Both volumes must be above 0.001 for smoothing to advance: exactly 0.001 holds it, 0.0011
    // lets it move.
    for (const Case& c : {Case{0.001f, 0.8f, false}, Case{0.8f, 0.001f, false}, Case{0.0f, 0.8f, false},
                          Case{0.0011f, 0.8f, true}, Case{0.8f, 0.0011f, true}}) {
        // Starting from 0 under a nonzero target, any advance within the 100 frames shows as a
        // positive value.
        st.music_state.smooth[0] = st.music_state.smooth[1] = 0.0f;
        engine.set_music_volume(c.music);
        engine.set_master_volume(c.master);
        render(100);
        EXPECT_EQ(st.music_state.smooth[0] > 0.0f, c.moves) << c.music << " " << c.master;
        EXPECT_EQ(st.music_state.smooth[1] > 0.0f, c.moves) << c.music << " " << c.master;
    }
}

TEST_F(EngineMusic, TheSongOrTheScoreIsHeardAtTheMusicVolume) {
    // Mean square over both channels of half a second, so the result doesn't depend on the
    // buffer's length.
    auto energy = [&](float music_volume) {
        engine.set_music_volume(music_volume);
        const std::vector<float> out = render(24000);
        double e = 0.0;
        for (float v : out) e += static_cast<double>(v) * v;
        return e / static_cast<double>(out.size());
    };
    st.music_state.smooth[1] = 1.0f;
    engine.update_music_state(ArenaId::IslandRuins, 0.0f, false, 0, false);
    EXPECT_GT(energy(0.5f), 1e-6) << "the procedural score without a song";
    zr::audio::SongSpec builtin;
    ASSERT_TRUE(zr::audio::parse_song_spec_json(zr::audio::builtin_song_json(), builtin, zr::audio::kTarnWickStudioPatches));
    {
        std::lock_guard<std::mutex> hold(st.lock);
        audio::prepare_music_locked(st, std::move(builtin), true);
    }
    EXPECT_GT(energy(0.5f), 1e-6) << "the built-in song";
    EXPECT_EQ(energy(0.0f), 0.0) << "nothing at music volume 0";
}

TEST_F(EngineMusic, HotLoadsCountOnlyAcceptedDocuments) {
    const std::string song(zr::audio::builtin_song_json());
    std::string error;
    // The digest is one character short of 64. The rejected document must change neither the count
    // nor the loaded song.
    EXPECT_FALSE(hotload(song, to_hex(sha256(song)).substr(0, 63), &error));
    EXPECT_EQ(error, "sha256 mismatch on music JSON");
    EXPECT_EQ(engine.hotload_count, 0u);
    EXPECT_FALSE(engine.has_hotloaded_song_spec());
    ASSERT_TRUE(hotload(song, to_hex(sha256(song))));
    EXPECT_EQ(engine.hotload_count, 1u);
    EXPECT_TRUE(engine.has_hotloaded_song_spec());
    // A document with tuning alone counts as a load and changes the tempo setting, but leaves the
    // song in place. The reset further down undoes both, returning boss_bpm to 136.
    ASSERT_TRUE(hotload(R"({"bossBpm":100})", ""));
    EXPECT_EQ(engine.hotload_count, 2u);
    EXPECT_EQ(st.music_state.tuning.boss_bpm, 100.0f);
    EXPECT_TRUE(engine.has_hotloaded_song_spec()) << "the tuning alone keeps the song";
    engine.reset_hotloaded_music();
    EXPECT_FALSE(engine.has_hotloaded_song_spec());
    EXPECT_EQ(st.music_state.tuning.boss_bpm, 136.0f);
}

TEST_F(EngineMusic, StartUpLoadsTheBuiltInSongUnlessOneIsLoaded) {
    zr::audio::SongSpec builtin;
    ASSERT_TRUE(zr::audio::parse_song_spec_json(zr::audio::builtin_song_json(), builtin, zr::audio::kTarnWickStudioPatches));
    {
        std::lock_guard<std::mutex> hold(st.lock);
        // A tempo other than the song's, so that 82 afterwards proves that preparing the song set
        // it.
        st.music_state.tempo = 120.0f;
        // Passes a copy, because builtin is moved from in the second call below.
        audio::prepare_music_locked(st, zr::audio::SongSpec(builtin), true);
    }
    EXPECT_TRUE(engine.has_hotloaded_song_spec()) << "the built-in song counts as loaded";
    EXPECT_EQ(st.music_state.tempo, 82.0f);
    const std::string other = R"({"title":"other","stems":[{}]})";
    ASSERT_TRUE(hotload(other, ""));
    {
        std::lock_guard<std::mutex> hold(st.lock);
        // Preparing again must not replace a song that was hot-loaded in the meantime.
        audio::prepare_music_locked(st, std::move(builtin), true);
    }
    EXPECT_EQ(st.music_state.song.spec.title, "other");
}

}  // namespace
}  // namespace tw
