/*
 * Checks which voices the sound triggers start, and with what length, gain and pitch, without an
 * audio device. A test passes a trigger call to voices_of, which runs it on an offline engine and
 * an empty pool and returns copies of the active voices; expect_voices then compares them with a
 * table in pool order. The mixer state is one global object shared by the tests, so it is reset
 * before and after use. The last test goes further and mixes samples, to check how the volumes
 * combine.
 */
#include "client/audio/audio_mixer.h"
#include "client/audio/support/mixer_reset.h"
#include "client/audio/sound_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tw {
namespace {

using audio::AudioState;

struct Started {
    VoiceType type;
    float duration, gain, pitch;
};

// The voices a call starts on an empty pool, in index order.
std::vector<SfxVoice> voices_of(const std::function<void(SfxEngine&)>& call) {
    // The reset comes first so that the engine starts on an empty pool and voices from an earlier
    // test cannot appear in the result.
    AudioState& st = audio::audio_state();
    audio::reset_mixer_for_test(st);
    SfxEngine e;
    init_offline_for_test(e);
    call(e);
    std::vector<SfxVoice> out;
    for (const SfxVoice& v : st.voices) {
        // The voices are copied out here because the shutdown and the reset that follow act on the
        // same pool.
        if (v.active) out.push_back(v);
    }
    e.shutdown();
    audio::reset_mixer_for_test(st);
    return out;
}

void expect_voices(const std::vector<SfxVoice>& got, const std::vector<Started>& want, const char* what) {
    // A failed ASSERT leaves this helper but not the calling test, so the remaining table rows
    // still run. It also keeps the loop below from indexing past the end of got.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << what << " voice " << i;
        EXPECT_FLOAT_EQ(got[i].duration, want[i].duration) << what << " voice " << i;
        EXPECT_NEAR(got[i].gain, want[i].gain, 1e-5f) << what << " voice " << i;
        EXPECT_NEAR(got[i].pitch, want[i].pitch, 1e-5f) << what << " voice " << i;
    }
}

SpatialAudioParams at_gain(float g) {
    SpatialAudioParams p;
    p.gain = g;
    return p;
}

// A locomotion event as the sound reads it: kind, limb, surface class,
// strength and slide speed.
motion::KineticEvent kinetic(uint8_t kind, uint8_t limb, uint16_t surface, float strength, float slide) {
    // Members not named here keep their defaults, among them the flags that a footstep reads.
    return {.kind = kind, .limb = limb, .surface_class = surface, .strength = strength, .slide_speed = slide};
}

TEST(SfxTriggers, TheStartedVoicesFollowTheirTables) {
    using V = VoiceType;
    // A spatial gain of 1 leaves the gains in the table as the trigger's own. The lambdas hold p
    // by reference, which is valid because the table lives in the same scope.
    const SpatialAudioParams p = at_gain(1.0f);
    struct Case {
        const char* what;
        std::function<void(SfxEngine&)> call;
        // The order matters: the voices are listed as they lie in the pool, which for an empty
        // pool is the order the trigger starts them. An empty list means the call must start
        // nothing.
        std::vector<Started> want;
    };
    // In trigger_event_3d the last two arguments scale gain and pitch: kind 1 with 2 and 0.5
    // doubles a gain of 0.65 to 1.3 and halves a pitch of 1 to 0.5. Strengths are held to a range
    // first: a mine collapse of 0.1 counts as 0.4, so its rumble has gain 0.92 x 0.4 = 0.368 and
    // its shatter 0.68 x 0.4 = 0.272. For NaN the table expects silence from the rope hiss but a
    // default strength from the mine collapse and the boulder.
    const Case cases[] = {
        {"swing (kind 1) scaled by a and b", [&](SfxEngine& e) { e.trigger_event_3d(1, p, 2.0f, 0.5f); },
         {{V::Whoosh, 0.24f, 1.3f, 0.5f}}},
        {"kind 59 is silent", [&](SfxEngine& e) { e.trigger_event_3d(59, p, 1, 1); }, {}},
        {"kind 90 is silent", [&](SfxEngine& e) { e.trigger_event_3d(90, p, 1, 1); }, {}},
        {"kind 13 shares kind 2's hit", [&](SfxEngine& e) { e.trigger_event_3d(13, p, 1, 1); },
         {{V::Impact, 0.28f, 0.85f, 1}}},
        {"kind 48: three voices", [&](SfxEngine& e) { e.trigger_event_3d(48, p, 1, 1); },
         {{V::Tick, 0.45f, 0.9f, 0.76f}, {V::AmbientTell, 0.85f, 0.72f, 0.82f}, {V::Thunder, 1.65f, 0.85f, 0.48f}}},
        {"kind 41: the crows' caw, then a swing-type voice", [&](SfxEngine& e) { e.trigger_event_3d(41, p, 1, 0.5f); },
         {{V::CrowCaw, 0.52f, 0.82f, 0.5f}, {V::Whoosh, 0.26f, 0.38f, 0.625f}}},
        {"kind 42: the bats' squeak", [&](SfxEngine& e) { e.trigger_event_3d(42, p, 2, 1); },
         {{V::BatSqueak, 0.65f, 1.52f, 1}}},
        {"kind 110 opens with a groan", [&](SfxEngine& e) { e.trigger_event_3d(110, p, 1, 2); },
         {{V::Nautical, 0.58f, 0.92f, 1.72f}, {V::ThudSweep, 0.24f, 0.88f, 1.84f}, {V::Impact, 0.28f, 0.84f, 1.92f}}},
        {"kind 120", [&](SfxEngine& e) { e.trigger_event_3d(120, p, 1, 1); },
         {{V::ThudSweep, 0.95f, 0.92f, 0.72f}, {V::Groan, 0.82f, 0.85f, 0.92f}}},
        {"rope hiss of 0.03 is silent", [&](SfxEngine& e) { e.trigger_rope_friction_hiss_3d(0.03f, p); }, {}},
        {"rope hiss of NaN is silent", [&](SfxEngine& e) { e.trigger_rope_friction_hiss_3d(NAN, p); }, {}},
        {"rope hiss of 2 plays as 1", [&](SfxEngine& e) { e.trigger_rope_friction_hiss_3d(2.0f, p); },
         {{V::RopeHiss, 0.14f, 0.6f, 1.4f}}},
        {"thunder of 0.1", [&](SfxEngine& e) { e.trigger_thunder_3d(p, 0.1f); }, {{V::Thunder, 2.85f, 0.18f, 1}}},
        {"thunder of 3", [&](SfxEngine& e) { e.trigger_thunder_3d(p, 3.0f); }, {{V::Thunder, 2.85f, 0.9f, 1}}},
        {"mine collapse of 0.1 plays as 0.4", [&](SfxEngine& e) { e.trigger_mine_collapse_rumble_3d(p, 0.1f); },
         {{V::Rumble, 2.35f, 0.368f, 0.78f}, {V::Shatter, 0.62f, 0.272f, 0.58f}}},
        {"mine collapse of NaN plays as 1.25", [&](SfxEngine& e) { e.trigger_mine_collapse_rumble_3d(p, NAN); },
         {{V::Rumble, 2.35f, 1.15f, 0.78f}, {V::Shatter, 0.62f, 0.85f, 0.58f}}},
        {"an inaudible mine collapse starts neither voice",
         [&](SfxEngine& e) { e.trigger_mine_collapse_rumble_3d(at_gain(0.002f), 1.0f); }, {}},
        {"boulder rumble of NaN plays as 1", [&](SfxEngine& e) { e.trigger_cavern_boulder_rumble_3d(p, NAN); },
         {{V::Rumble, 1.85f, 0.78f, 0.94f}}},
        {"whale song pitch held to 0.72..1.35", [&](SfxEngine& e) { e.trigger_whale_song_3d(p, 0.5f, 3.0f); },
         {{V::WhaleSong, 2.35f, 0.5f, 1.35f}}},
        {"tell 3 lasts 0.92 s", [&](SfxEngine& e) { e.trigger_ambient_tell(AmbientTellKind::Wind, p, 0.4f, 1.0f); },
         {{V::AmbientTell, 0.92f, 0.4f, 1}}},
        {"anchor lasts 0.44 s", [&](SfxEngine& e) { e.trigger_nautical_3d(NauticalSfxKind::Anchor, p, 0.5f, 1.0f); },
         {{V::Nautical, 0.44f, 0.5f, 1}}},
        {"a rattle of none is silent",
         [&](SfxEngine& e) { e.trigger_rattle_emote_3d(RattleEmoteKind::None, p, 1.0f, 1.0f); }, {}},
        {"kinetic kind 1 under 1.15 is silent",
         [&](SfxEngine& e) { e.trigger_kinetic_motion_event_3d(kinetic(1, 0, 0, 5.0f, 1.0f), ArmorWeightClass::Light, false, p); },
         {}},
        {"kinetic kind 1 at 2.0: a footstep of 0.16",
         [&](SfxEngine& e) { e.trigger_kinetic_motion_event_3d(kinetic(1, 0, 0, 5.0f, 2.0f), ArmorWeightClass::Light, false, p); },
         {{V::Footstep, 0.11f, 0.16f, 1}}},
        {"kinetic kind 6 on water",
         [&](SfxEngine& e) { e.trigger_kinetic_motion_event_3d(kinetic(6, 0, 0, 7.0f, 0.0f), ArmorWeightClass::Light, false, p); },
         {{V::Footstep, 0.11f, 0.575f, 1}}},
        {"inventory: plain", [&](SfxEngine& e) { e.trigger_ui_inventory_sfx(false, false); },
         {{V::Impact, 0.15f, 0.6f, 1.28f}}},
        {"inventory: metal", [&](SfxEngine& e) { e.trigger_ui_inventory_sfx(true, false); },
         {{V::ThudSweep, 0.16f, 0.62f, 1.24f}, {V::Tick, 0.14f, 0.42f, 1.16f}}},
    };
    for (const Case& c : cases) expect_voices(voices_of(c.call), c.want, c.what);
}

TEST(SfxTriggers, VariantBytesAndSeeds) {
    const SpatialAudioParams p = at_gain(1.0f);
    const std::vector<SfxVoice> storm = voices_of([&](SfxEngine& e) { e.trigger_event_3d(48, p, 1, 1); });
    ASSERT_EQ(storm.size(), 3u);
    EXPECT_EQ(storm[1].tell, AmbientTellKind::Creak);
    EXPECT_EQ(storm[1].heavy, ArmorWeightClass::Heavy);
    // The tick has no tell of its own, so Chirrup here is simply what a cleared byte reads, not a
    // sound that was chosen.
    EXPECT_EQ(storm[0].tell, AmbientTellKind::Chirrup) << "the variant bytes of other voices are cleared";

    const std::vector<SfxVoice> step = voices_of([&](SfxEngine& e) {
        e.trigger_kinetic_motion_event_3d(kinetic(0, 0, 9, 7.0f, 0.0f), ArmorWeightClass::Heavy, true, p);
    });
    ASSERT_EQ(step.size(), 1u);
    // The event carries surface class 9, which must be held to the last known code before it
    // becomes an enum value.
    EXPECT_EQ(step[0].surface, FootstepSurface::Water) << "surface codes past 3 read 3";
    EXPECT_TRUE(step[0].lower_pitch) << "flag bit 0 clear";
    EXPECT_TRUE(step[0].soft);
    EXPECT_EQ(step[0].heavy, ArmorWeightClass::Heavy);
    EXPECT_EQ(step[0].rattle, RattleEmoteKind::Help) << "a fresh voice's rattle byte is 1";

    // The seed: the generator stepped once from its start, XOR the trigger's mask.
    constexpr uint32_t first = 0x9E3779B9u * 1664525u + 1013904223u;
    // Each call runs on a freshly reset mixer and a new engine, so both triggers see the first
    // step of the generator and their seeds differ by the mask alone. The arithmetic for the first
    // step is unsigned and wraps at 32 bits.
    const std::vector<SfxVoice> gull = voices_of([&](SfxEngine& e) { e.trigger_seagull_cry_3d(p, 0.3f, 1.0f); });
    const std::vector<SfxVoice> whale = voices_of([&](SfxEngine& e) { e.trigger_whale_song_3d(p, 0.3f, 1.0f); });
    ASSERT_EQ(gull.size(), 1u);
    ASSERT_EQ(whale.size(), 1u);
    EXPECT_EQ(gull[0].seed, first ^ 0xA5A5A5A5u);
    EXPECT_EQ(whale[0].seed, first ^ 0x51A1E126u);
}

TEST(SfxTriggers, ShantyStepsWrapAndEachInstrumentKeepsItsPattern) {
    // Step 35 plays as step 3.
    struct Case {
        ShantyInstrument instrument;
        bool sounds;
        float hz, factor;
        bool drum;
    };
    const Case cases[] = {
        {ShantyInstrument::RibcageXylophone, true, 392.0f, 0.78f, false},
        {ShantyInstrument::SkullWarDrum, false, 0, 0, false},
        {ShantyInstrument::HurdyGurdy, true, 146.83f, 0.45f, false},
        {ShantyInstrument::BoneFlute, false, 0, 0, false},
        {ShantyInstrument::None, false, 0, 0, false},
    };
    // Step 35 is 32 + 3, so these rows hold as long as the pattern length divides 32. A silent
    // step returns false, and its outputs are not looked at.
    for (const Case& c : cases) {
        float hz = 0, factor = 0;
        bool drum = false;
        ASSERT_EQ(sample_shanty_note_event(c.instrument, 35, hz, factor, drum), c.sounds) << int(c.instrument);
        if (!c.sounds) continue;
        EXPECT_FLOAT_EQ(hz, c.hz);
        EXPECT_FLOAT_EQ(factor, c.factor);
    }
    // The drum: low on step 0, high on step 2, rest on step 1.
    float hz = 0, factor = 0;
    bool drum = false;
    ASSERT_TRUE(sample_shanty_note_event(ShantyInstrument::SkullWarDrum, 0, hz, factor, drum));
    // The two drum strokes differ in pitch: 73.42 Hz for the low one and 220 Hz for the high one,
    // at 0.65 of the level.
    EXPECT_FLOAT_EQ(hz, 73.42f);
    EXPECT_TRUE(drum);
    ASSERT_TRUE(sample_shanty_note_event(ShantyInstrument::SkullWarDrum, 2, hz, factor, drum));
    EXPECT_FLOAT_EQ(hz, 220.0f);
    EXPECT_FLOAT_EQ(factor, 0.65f);
    EXPECT_FALSE(sample_shanty_note_event(ShantyInstrument::SkullWarDrum, 1, hz, factor, drum));
    // The trigger: hurdy-gurdy notes last 0.3194445 s at factor x gain.
    const std::vector<SfxVoice> v = voices_of(
        [](SfxEngine& e) { e.trigger_shanty_note_3d(ShantyInstrument::HurdyGurdy, 35, at_gain(1.0f), 0.5f); });
    // The gain is the step's factor times the one passed in, 0.45 x 0.5 = 0.225. For a shanty note
    // the pitch field holds the frequency in Hz, not a ratio around 1 as in the other triggers'
    // tables.
    expect_voices(v, {{VoiceType::ShantyNote, 0.3194445f, 0.225f, 146.83f}}, "hurdy-gurdy drone");
}

TEST(SfxTriggers, ShantyNotesMixAtTheLouderOfMusicAndPartOfEffects) {
    AudioState& st = audio::audio_state();
    // Returns the largest sample magnitude, over both channels, of one xylophone note mixed at the
    // given volumes. The note is the same in each run, so the ratio of two peaks is the ratio of
    // the levels applied: max(music, 0.45 x effects) gives 0.45 for (0.45, 0), 0.45 for (0, 1) and
    // 0.9 for (0.9, 1).
    const auto peak = [&](float music, float sfx) {
        audio::reset_mixer_for_test(st);
        SfxEngine e;
        init_offline_for_test(e);
        e.set_music_volume(music);
        e.set_sfx_volume(sfx);
        e.trigger_shanty_note_3d(ShantyInstrument::RibcageXylophone, 0, at_gain(1.0f), 0.5f);
        std::vector<float> out(4800 * 2);
        {
            // mix_locked expects the caller to hold the mixer's lock. The inner scope releases it
            // before the engine shuts down.
            std::lock_guard<std::mutex> hold(st.lock);
            audio::mix_locked(st, out.data(), 4800);
        }
        e.shutdown();
        float m = 0;
        for (float s : out) m = std::max(m, std::fabs(s));
        return m;
    };
    const float by_music = peak(0.45f, 0.0f);
    // The comparisons below scale with this peak, so with a silent note they could pass on zeros
    // and prove nothing.
    EXPECT_GT(by_music, 0.0f);
    EXPECT_NEAR(peak(0.0f, 1.0f), by_music, by_music * 1e-4f) << "0.45 of the effect volume";
    EXPECT_NEAR(peak(0.9f, 1.0f), 2.0f * by_music, by_music * 1e-3f) << "the music volume when louder";
    // The helper resets the mixer before a run but not after it, so the last run's voice is
    // cleared here for the tests that follow.
    audio::reset_mixer_for_test(st);
}

}  // namespace
}  // namespace tw
