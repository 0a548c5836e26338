/*
 * Checks the music from its inputs to its output: the target chosen for an arena and a fight, the
 * smoothing toward that target, the procedural score, and documents loaded at run time. The tests
 * call the _locked functions with no lock held, because each MusicState belongs to one test and
 * one thread. A document goes through two calls in order: check_hotloaded_music fills a
 * HotloadedMusic from the bytes, then apply_hotloaded_music_locked takes it into the state.
 */
#include "client/audio/music_score.h"

#include "shared/base/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

namespace tw::audio {
namespace {

TEST(MusicScore, TargetFromArenaIntensityAndFlags) {
    struct Case {
        ArenaId arena;
        float intensity;
        bool forced, duck;
        MusicMode mode;
        float combat, presence;
    };
    // Without the forced flag the combat values fit (intensity - 0.2) / 0.8 held to 0..1: 0.45
    // gives 0.25 / 0.8 = 0.3125, and 7.0 gives 1. The forced flag lifts an intensity of 0 to 0.55,
    // and NaN counts as no fight.
    for (const Case& c : std::initializer_list<Case>{
             {ArenaId::IslandRuins, 0.45f, false, false, MusicMode::Boss, 0.3125f, 1.0f},
             {ArenaId::IslandRuins, 0.2f, false, false, MusicMode::Explore, 0.0f, 1.0f},
             {ArenaId::IslandRuins, 0.0f, true, false, MusicMode::Boss, 0.55f, 1.0f},
             {ArenaId::OpenOcean, 0.44f, false, true, MusicMode::Voyage, 0.3f, 0.25f},
             {ArenaId::BiomeIsland, 0.0f, false, false, MusicMode::Voyage, 0.0f, 1.0f},
             {ArenaId::EmptyCryptCell, 0.0f, false, false, MusicMode::Cave, 0.0f, 1.0f},
             {ArenaId::DungeonAether, 0.0f, false, false, MusicMode::Cave, 0.0f, 1.0f},
             {ArenaId::GraveyardHub, 0.0f, false, false, MusicMode::Explore, 0.0f, 1.0f},
             {ArenaId::WhaleBelly, 0.0f, false, false, MusicMode::Explore, 0.0f, 1.0f},
             {ArenaId::IslandRuins, 7.0f, false, false, MusicMode::Boss, 1.0f, 1.0f},
             {ArenaId::IslandRuins, NAN, false, false, MusicMode::Explore, 0.0f, 1.0f},
         }) {
        const MusicTarget t = music_target_for(c.arena, c.intensity, c.forced, c.duck);
        const std::string at = std::to_string(static_cast<int>(c.arena)) + " " + std::to_string(c.intensity);
        EXPECT_EQ(t.mode, c.mode) << at;
        EXPECT_FLOAT_EQ(t.combat, c.combat) << at;
        EXPECT_EQ(t.presence, c.presence) << at;
    }
}

TEST(MusicScore, SmoothingFollowsEachComponentAtItsRate) {
    auto m = std::make_unique<MusicState>();
    set_music_target_locked(*m, music_target_for(ArenaId::IslandRuins, 1.0f, false, true));
    float l = 0, r = 0;
    // One frame moves each component by its rate times the distance to the target. The first
    // values below show that smoothing starts from no combat and full presence, (0, 1), toward (1,
    // 0.25).
    music_frame_locked(*m, 0.5f, l, r);
    EXPECT_FLOAT_EQ(m->smooth[0], 1.0f * kMusicSmoothCombat);
    EXPECT_FLOAT_EQ(m->smooth[1], 1.0f + (0.25f - 1.0f) * kMusicSmoothPresence);
    // Presence settles within about 0.22 s, the combat level within 0.56 s.
    for (int i = 1; i < 10560; ++i) music_frame_locked(*m, 0.5f, l, r);
    // After 10560 frames one time constant has passed, so 1/e of the 0.75 gap is left, about
    // 0.276.
    EXPECT_NEAR(m->smooth[1] - 0.25f, 0.75f * std::exp(-1.0f), 0.01f);
    for (int i = 10560; i < 26880; ++i) music_frame_locked(*m, 0.5f, l, r);
    EXPECT_NEAR(m->smooth[0], 1.0f - std::exp(-1.0f), 0.01f);
}

// The energy of the procedural score's left channel over `seconds` with the
// smoothed pair held at (combat, presence).
double score_energy(float combat, float presence, float seconds = 3.0f) {
    auto m = std::make_unique<MusicState>();
    double e = 0.0;
    for (int i = 0; i < static_cast<int>(seconds * kMusicRate_hz); ++i) {
        // Both values are written again before each frame, so the energy belongs to this fixed
        // pair whatever the frame does to the state.
        m->smooth[0] = combat;
        m->smooth[1] = presence;
        float l = 0, r = 0;
        procedural_music_frame(*m, l, r);
        e += static_cast<double>(l) * l;
    }
    return e;
}

TEST(MusicScore, TheLayersFollowCombatAndPresence) {
    const double explore = score_energy(0.0f, 1.0f);
    EXPECT_GT(explore, 0.0);
    EXPECT_EQ(score_energy(0.0f, 0.0f), 0.0) << "no presence, no music";
    // A layer merely scaled by 0.004 would still leave some energy, so an exact zero shows that it
    // was skipped.
    EXPECT_EQ(score_energy(0.0f, 0.004f), 0.0) << "a layer at 0.005 or below is not computed";
    // At full combat the explore layer plays at 0.28 of its level, and the
    // combat layer (kick, brass, xylophone) is far louder than it.
    const double combat = score_energy(1.0f, 1.0f);
    // The explore layer at 0.28 carries 0.28 x 0.28, about 0.08, of its former energy, so nearly
    // all of the fourfold rise must come from the combat layer.
    EXPECT_GT(combat, 4.0 * explore);
}

std::string hex_of(const std::string& s) { return to_hex(sha256(s)); }

// The pointer is into the string itself, so the string must outlive the call that reads the bytes.
const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The brass rises over 25 ms, then decays as e^(-3.8 v): each table row is
// the envelope at a known time, and the decay between two later times is
// their ratio alone.
TEST(MusicScore, BrassEnvelopeRisesThenDecays) {
    // The decay runs from v = 0, through the rise as well: at 0.0125 s the rise is half done,
    // which gives 0.07 rather than 0.14, already multiplied by e^(-3.8 x 0.0125).
    const struct {
        float v, want;
    } rows[] = {
        {0.0f, 0.0f},
        {0.0125f, 0.07f * std::exp(-3.8f * 0.0125f)},
        {0.025f, 0.14f * std::exp(-3.8f * 0.025f)},
        {0.5f, 0.14f * std::exp(-1.9f)},
        {1.0f, 0.14f * std::exp(-3.8f)},
    };
    for (const auto& r : rows) EXPECT_NEAR(brass_envelope(r.v), r.want, 1e-5f * 0.14f) << r.v;
    EXPECT_NEAR(brass_envelope(1.5f) / brass_envelope(0.5f), std::exp(-3.8f), 1e-4f);
}

TEST(MusicHotload, RefusalsLeaveEverythingAsItWas) {
    const std::string song(zr::audio::builtin_song_json());
    std::string upper = hex_of(song);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // One byte over the limit, so the size check is tested at its edge.
    const std::string big(kMaxMusicDocumentBytes + 1, '{');
    struct Case {
        const char* name;
        std::string text;
        std::string digest;
        bool ok;
        const char* error;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"the digest in upper case", song, upper, true, ""},
             {"no digest expected", song, "", true, ""},
             {"a 63-character digest", song, hex_of(song).substr(1), false, "sha256 mismatch on music JSON"},
             {"another document's digest", song, hex_of(song + " "), false, "sha256 mismatch on music JSON"},
             {"empty", "", "", false, "empty or oversized music payload"},
             {"past 64 KiB", big, "", false, "empty or oversized music payload"},
             {"not an object", "[1,2]", "", false, "expected JSON object"},
         }) {
        auto m = std::make_unique<MusicState>();
        HotloadedMusic h;
        // The preset text makes a refusal that writes no message fail the comparison below.
        std::string error = "none";
        const bool ok = check_hotloaded_music(bytes_of(c.text), c.text.size(), c.digest, h, &error);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (!ok) {
            EXPECT_EQ(error, c.error) << c.name;
            continue;
        }
        EXPECT_TRUE(h.is_song) << c.name;
        apply_hotloaded_music_locked(*m, std::move(h));
        EXPECT_TRUE(m->song.loaded) << c.name;
        EXPECT_EQ(m->song.spec.title, "Twin-Horn Fjord & Sea of Bones");
    }
    // A null pointer is refused even with a length of 5, and a null error pointer is allowed. The
    // temporary HotloadedMusic lives to the end of the full expression, long enough for the call.
    EXPECT_FALSE(check_hotloaded_music(nullptr, 5, "", *std::make_unique<HotloadedMusic>(), nullptr));
}

TEST(MusicHotload, TuningKeysAndDocumentsThatAreNoSong) {
    auto m = std::make_unique<MusicState>();
    {
        HotloadedMusic h;
        const std::string song(zr::audio::builtin_song_json());
        ASSERT_TRUE(check_hotloaded_music(bytes_of(song), song.size(), "", h, nullptr));
        apply_hotloaded_music_locked(*m, std::move(h));
    }
    struct Case {
        const char* text;
        float base_bpm, boss_bpm, sea_drone_hz;
    };
    // Values out of range are held to the nearest limit: 500 becomes 180 and a bossBpm of 1
    // becomes 72. A quoted number, nan, a missing value and 1e99 leave the default in place. Tabs
    // and line breaks between the colon and the number are skipped.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"baseBpm": 500})", 180.0f, 136.0f, 82.41f},
             {R"({"baseBpm":	
 60.5,"bossBpm":1,"seaDroneHz":"90"})", 60.5f, 72.0f, 82.41f},
             {R"({"baseBpm": nan, "bossBpm": , "seaDroneHz": 99})", 82.0f, 136.0f, 99.0f},
             {R"({"baseBpm" 70, "x": 100, "bossBpm":1e99})", 100.0f, 136.0f, 82.41f},  // the next ":" after the key
         }) {
        const std::string text = c.text;
        // Starting from the defaults keeps one row out of the next: the second row sets 60.5 where
        // the third expects 82.
        m->tuning = MusicTuning{};
        HotloadedMusic h;
        ASSERT_TRUE(check_hotloaded_music(bytes_of(text), text.size(), "", h, nullptr)) << c.text;
        EXPECT_FALSE(h.is_song);
        apply_hotloaded_music_locked(*m, std::move(h));
        EXPECT_EQ(m->tuning.base_bpm, c.base_bpm) << c.text;
        EXPECT_EQ(m->tuning.boss_bpm, c.boss_bpm) << c.text;
        EXPECT_EQ(m->tuning.sea_drone_hz, c.sea_drone_hz) << c.text;
        EXPECT_TRUE(m->song.loaded) << "the song plays on";
        EXPECT_EQ(m->song.spec.title, "Twin-Horn Fjord & Sea of Bones");
    }
    // A patch sheet parses but does not replace the song.
    const std::string sheet = R"({"category":"voice_patch","title":"sheet","stems":[{}],"exploreCutoffHz":50})";
    HotloadedMusic h;
    ASSERT_TRUE(check_hotloaded_music(bytes_of(sheet), sheet.size(), hex_of(sheet), h, nullptr));
    EXPECT_FALSE(h.is_song);
    apply_hotloaded_music_locked(*m, std::move(h));
    EXPECT_EQ(m->song.spec.title, "Twin-Horn Fjord & Sea of Bones");
    // The sheet's 50 is raised to the lower limit of 120, so its tuning keys take effect although
    // its stems do not.
    EXPECT_EQ(m->tuning.explore_cutoff_hz, 120.0f);
    // The reset hands the music back to the procedural score.
    m->song.voices[0].active = true;
    // Residue left in a voice would still be heard as a fading tail, so the reset has to clear it
    // along with the active flag.
    m->song.voices[0].declick = 0.5f;
    reset_hotloaded_music_locked(*m);
    EXPECT_FALSE(m->song.loaded);
    EXPECT_EQ(m->tuning.explore_cutoff_hz, 360.0f);
    EXPECT_FALSE(m->song.voices[0].active);
    EXPECT_EQ(m->song.voices[0].declick, 0.0f);
}

}  // namespace
}  // namespace tw::audio
