/*
 * Runs the voice phase frame by frame on samples queued in a fake microphone. The same captured
 * sound goes either to the support desk's note or to voice chat, and a recording note takes
 * precedence. speak only queues samples; run_voice_phase then starts the capture and drains them,
 * which is why the chat tests run one frame before speaking and another after. A note ends at its
 * cap, by the desk's own stop or when a large window opens, and then becomes a WAV. The tests
 * share g_app and rely on the fixture to reset it.
 */
#include "client/windows/voice_phase.h"
#include "client/platform/support/fake_capture_device.h"

#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/windows/support_modal.h"
#include "client/main/input_routing.h"
#include "client/main/callbacks.h"
#include "app_events.h"
#include "client/input/held_input.h"
#include "client/input/gameplay_chords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw {
namespace {

// Starts each test as a welcomed player 5 with voice chat in its always mode, the desk and tome
// closed and the packet sequence at zero.
class VoicePhase : public ::testing::Test {
protected:
    void SetUp() override {
        ClientApp& a = g_app;
        auto fake = std::make_unique<audio::FakeCaptureDevice>();
        // The raw pointer must be taken before the move, which leaves fake empty.
        dev = fake.get();
        a.sfx.voice.set_device(std::move(fake));
        a.sfx.list_capture_devices = [] { return std::vector<AudioInputDeviceInfo>{}; };
        a.support = support::SupportUiState{};
        a.support.token_path = ::testing::TempDir() + "voice_phase_no_token.json";
        a.support_modal_open = false;
        a.tome_open = false;
        a.voice_mode = kVoiceModeAlways;
        a.push_to_talk_held = false;
        a.voice_seq = 0;
        a.voice_activity.clear();
        a.qa_act_drive = true;  // no window: the pointer calls stay off
        a.session.welcomed = true;
        a.session.player_id = 5;
    }
    void TearDown() override {
        ClientApp& a = g_app;
        // Takes the fake away from the voice capture, so dev must not be used after this.
        a.sfx.voice.set_device(nullptr);
        a.sfx.list_capture_devices = audio::list_sdl_capture_devices;
        a.support = support::SupportUiState{};
        a.support_modal_open = a.tome_open = false;
        a.voice_mode = 0;
        a.voice_activity.clear();
        a.qa_act_drive = false;
        a.session.welcomed = false;
        a.session.player_id = 0;
    }
    // Appends n samples of the constant value v behind those still waiting; nothing is captured
    // until the voice phase runs.
    void speak(size_t n, float v = 0.3f) { dev->pending.insert(dev->pending.end(), n, v); }
    // Not owned: the voice capture holds the device.
    audio::FakeCaptureDevice* dev = nullptr;
};

// The meter maps -50 dB to 0 and -8 dB to 1, clamped at both ends. A level of 0.1 is -20 dB, so it
// reads 30 / 42, about 0.71.
TEST_F(VoicePhase, TheMeterReadsFortyTwoDecibelsAboveMinusFifty) {
    // A steady signal v has RMS v and peak v: the level is 2.2 v.
    struct Case {
        float level, want;
    };
    // 0.003 is just under -50 dB and clamps to 0; 1.0 is 0 dB, or 50 / 42, and clamps to 1.
    for (const Case& c : {Case{0.003f, 0.0f}, Case{0.1f, 30.0f / 42.0f}, Case{1.0f, 1.0f}, Case{0.01f, 10.0f / 42.0f}}) {
        const std::vector<float> s(400, c.level / 2.2f);
        EXPECT_NEAR(voice_note_meter_value(s.data(), s.size()), c.want, 1e-4f) << c.level;
    }
    // A lone spike reads by its peak.
    std::vector<float> spike(1000, 0.0f);
    // The peak counts at 0.85 of its value, so this spike gives a level of 0.1. Its RMS over 1000
    // samples is about 0.0037, and 2.2 times that is far lower, so the peak decides.
    spike[10] = 1.0f / 0.85f * 0.1f;
    EXPECT_NEAR(voice_note_meter_value(spike.data(), spike.size()), 30.0f / 42.0f, 1e-4f);
    // No samples must read as silence, with no division by the zero count.
    EXPECT_EQ(voice_note_meter_value(nullptr, 0), 0.0f);
}

TEST_F(VoicePhase, ANoteRecordsUntilSixtySecondsThenIsSentForTranscription) {
    ClientApp& a = g_app;
    a.support_modal_open = true;
    support::SupportUiState& desk = a.support;
    desk.recording = true;
    speak(5000);
    run_voice_phase(a, 1.0 / 60.0);
    EXPECT_TRUE(a.sfx.voice.active());
    EXPECT_EQ(desk.voice_samples.size(), kVoiceNoteDrainMax) << "at most 4096 a frame";
    EXPECT_GT(desk.voice_level, 0.5f);
    EXPECT_EQ(a.voice_seq, 0) << "no voice chat while a note records";
    // The cap: samples past 480000 in the same drain are dropped.
    desk.voice_samples.resize(kVoiceNoteMaxSamples - 100, 0.0f);
    // At least 200 samples wait but only 100 fit below the cap, so this frame both fills the note
    // and ends it.
    speak(200);
    run_voice_phase(a, 1.0 / 60.0);
    EXPECT_FALSE(desk.recording);
    EXPECT_EQ(desk.voice_samples.size(), kVoiceNoteMaxSamples);
    EXPECT_EQ(desk.voice_level, 0.0f);
    EXPECT_EQ(desk.voice_seconds, 60.0f);
    // A 44-byte header and two bytes a sample: 960044 bytes.
    EXPECT_EQ(desk.voice_wav.size(), 44u + 2 * kVoiceNoteMaxSamples);
    // No token yet: the transcription waits for the guest session it started.
    EXPECT_TRUE(desk.transcribe_after_guest_session);
    EXPECT_TRUE(desk.guest_session_pending);
}

// The offline pocket crypt skips only the input and network phases: the
// support desk's voice note records there as in the game.
TEST_F(VoicePhase, ANoteRecordsInThePocketCryptToo) {
    ClientApp& a = g_app;
    a.pocket_mode = true;
    a.session.welcomed = false;
    a.support_modal_open = true;
    a.support.recording = true;
    speak(800);
    run_voice_phase(a, 1.0 / 60.0);
    // Put back before the checks, since TearDown does not reset it.
    a.pocket_mode = false;
    // 800 is below the 4096 a frame may drain, so one frame takes them all.
    EXPECT_EQ(a.support.voice_samples.size(), 800u);
    EXPECT_GT(a.support.voice_level, 0.5f);
}

TEST_F(VoicePhase, OpeningTheTomeEndsARecordingIntoItsWav) {
    ClientApp& a = g_app;
    support::SupportUiState& desk = a.support;
    desk.recording = true;
    desk.voice_samples.assign(800, 0.5f);
    open_command_tome(0);
    EXPECT_FALSE(desk.recording);
    // 800 samples of two bytes each follow the header.
    ASSERT_EQ(desk.voice_wav.size(), 44u + 1600);
    EXPECT_EQ(std::string(desk.voice_wav.begin(), desk.voice_wav.begin() + 4), "RIFF");
    // Bytes 24 and 25 are the low half of the header's sample rate, lowest byte first.
    EXPECT_EQ(desk.voice_wav[24] | (desk.voice_wav[25] << 8), 8000) << "8 kHz";
    // The first sample after the header: 0.5 of 32768 is 16384, stored as bytes 0 and 64.
    EXPECT_EQ(desk.voice_wav[44] | (desk.voice_wav[45] << 8), 16384) << "0.5 as 16-bit PCM";
    EXPECT_FLOAT_EQ(desk.voice_seconds, 0.1f);
    EXPECT_FALSE(desk.transcribe_after_guest_session || desk.transcribing) << "only the cap sends by itself";
    // Nothing captured: the note is emptied.
    desk.recording = true;
    desk.voice_samples.clear();
    // Opening the map ends a recording as the tome does; the second call puts the map back as it
    // was.
    toggle_world_map_modal(a);
    toggle_world_map_modal(a);
    EXPECT_FALSE(desk.recording);
    EXPECT_TRUE(desk.voice_wav.empty());
    EXPECT_EQ(desk.voice_seconds, 0.0f);
    a.tome_open = false;
}

TEST_F(VoicePhase, VoiceChatTransmitsOnlyWhenItsModeAndWindowsAllow) {
    ClientApp& a = g_app;
    struct Case {
        const char* name;
        uint8_t mode;
        bool ptt, tome, welcomed;
        uint16_t packets;
    };
    // Each row that expects no packets has one thing against it: the key is up, the mode does not
    // transmit, the tome is open or the session is not welcomed.
    const Case cases[] = {
        {"always", kVoiceModeAlways, false, false, true, 3},
        {"push-to-talk held", kVoiceModePushToTalk, true, false, true, 3},
        {"push-to-talk up", kVoiceModePushToTalk, false, false, true, 0},
        {"mode 2 never", 2, true, false, true, 0},
        {"tome open", kVoiceModeAlways, true, true, true, 0},
        {"not welcomed", kVoiceModeAlways, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.voice_mode = c.mode;
        a.push_to_talk_held = c.ptt;
        a.tome_open = c.tome;
        a.session.welcomed = c.welcomed;
        a.voice_seq = 0;
        a.voice_activity.clear();
        // Capture is switched off between cases, so the last check shows what this case's own
        // frames did.
        a.sfx.voice.set_active(false);
        // Samples left by the case before would otherwise count towards this one's packets.
        dev->pending.clear();
        run_voice_phase(a, 1.0 / 60.0);  // capture starts (or stays off)
        // Four full packets' worth, one more than a frame may send, so a count of 3 proves the
        // limit.
        speak(audio::kVoiceFrameMaxSamples * 4);
        run_voice_phase(a, 1.0 / 60.0);
        // No peer here: packets are built and dropped, and the sequence still moves.
        EXPECT_EQ(a.voice_seq, c.packets) << "at most three a frame";
        // The speaker's own id is marked as talking only when packets were built.
        EXPECT_EQ(a.voice_activity.count(5), c.packets > 0 ? 1u : 0u);
        EXPECT_EQ(a.sfx.voice.active(), c.packets > 0);
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST_F(VoicePhase, TheUnboundVKeyHoldsPushToTalkUntilReleasedOrTheChatOpens) {
    ClientApp& a = g_app;
    a.voice_mode = kVoiceModePushToTalk;
    a.chat_focused = false;
    // Letter key codes run in order, so V lies 21 after A; the next line checks that it really is
    // the push-to-talk key.
    const int32_t v = app::kKeyA + ('V' - 'A');
    ASSERT_EQ(input::keycode_from_app(v), input::kPushToTalkKey);
    const app::Event down = test_events::key(app::EventType::KeyDown, v), up = test_events::key(app::EventType::KeyUp, v);
    event_cb(&down);
    EXPECT_TRUE(a.push_to_talk_held);
    run_voice_phase(a, 1.0 / 60.0);
    // Exactly two full packets' worth, below the limit of three, so the sequence ends at 2.
    speak(audio::kVoiceFrameMaxSamples * 2);
    run_voice_phase(a, 1.0 / 60.0);
    EXPECT_EQ(a.voice_seq, 2) << "held push-to-talk transmits";
    event_cb(&up);
    EXPECT_FALSE(a.push_to_talk_held);
    // Entering the chat lets go of it.
    event_cb(&down);
    ASSERT_TRUE(a.push_to_talk_held);
    set_chat_focus(true, nullptr);
    EXPECT_FALSE(a.push_to_talk_held);
    set_chat_focus(false, nullptr);
    // Bound to an action, V moves that action instead.
    const input::Keymap saved = a.keymap;
    a.keymap.bindings[0].primary = input::key_chord(input::kKeyCodeV);
    event_cb(&down);
    EXPECT_FALSE(a.push_to_talk_held);
    // Sent while V is still bound, so that the action it pressed is released through the same
    // binding.
    event_cb(&up);
    a.keymap = saved;
    // The held controls are worked out again from the restored keymap, so none stays down through
    // the temporary binding.
    sync_held_controls_from_keymap(a);
}

TEST_F(VoicePhase, TheDeskRecordButtonStartsAFreshNoteAndStopsIntoItsWav) {
    ClientApp& a = g_app;
    support::SupportUiState& desk = a.support;
    a.support_modal_open = true;
    // An old note of 10 bytes and 3 seconds, to show that starting clears both.
    desk.voice_wav.assign(10, 1);
    desk.voice_seconds = 3.0f;
    support::start_support_voice_note(desk, &a.sfx);  // the desk's Tap to Talk
    EXPECT_TRUE(desk.recording);
    EXPECT_TRUE(desk.voice_wav.empty()) << "a new note replaces the last";
    EXPECT_EQ(desk.voice_seconds, 0.0f);
    speak(1600);
    run_voice_phase(a, 1.0 / 60.0);
    // The chat is in its always mode and would have sent these samples if no note were recording.
    EXPECT_EQ(a.voice_seq, 0) << "the note takes the microphone";
    end_voice_note_recording(a);
    EXPECT_FALSE(desk.recording);
    EXPECT_EQ(desk.voice_wav.size(), 44u + 2 * 1600);
    // 1600 samples at 8 kHz last 0.2 seconds.
    EXPECT_FLOAT_EQ(desk.voice_seconds, 0.2f);
    EXPECT_FALSE(desk.transcribe_after_guest_session || desk.transcribing);
    // The support key that closes the desk stops the clip's preview too.
    const std::vector<float> clip(800, 0.1f);
    // The preview must be seen playing first, or the check after the toggle would pass without
    // proving anything.
    a.sfx.play_voice_preview_8khz(clip.data(), clip.size());
    ASSERT_TRUE(a.sfx.is_voice_preview_playing());
    toggle_support_modal(a);
    EXPECT_FALSE(a.support_modal_open);
    EXPECT_FALSE(a.sfx.is_voice_preview_playing());
}

}  // namespace
}  // namespace tw
