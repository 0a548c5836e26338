// The sound-effect triggers (see sound_engine.h): what happened in the game
// becomes one to three synthesised voices.
#include "client/audio/sound_engine.h"

#include "client/audio/sound_engine_internal.h"

#include <cmath>
#include <initializer_list>

namespace tw {
namespace {

using audio::start_voice;
using audio::VoiceStart;

// The seed masks go into VoiceStart::seed_mask, one for each of the nautical, shanty, rattle,
// whale and rope voices. The remaining triggers pass audio::kDefaultSeedMask or leave the field at
// the default of VoiceStart.
constexpr uint32_t kNauticalSeedMask = 0x5A5A5A5Au;
constexpr uint32_t kShantySeedMask = 0x3C3C3C3Cu;
constexpr uint32_t kRattleSeedMask = 0x7E7E7E7Eu;
constexpr uint32_t kWhaleSeedMask = 0x51A1E126u;
constexpr uint32_t kRopeSeedMask = 0x210F8155u;

// The parameters of a sound heard without a place: both ears at `gain`.
SpatialAudioParams unpositioned(float gain, float cutoff_hz) {
    SpatialAudioParams p;
    // All three gains are set alike, so neither ear is favoured. This level stays apart from the
    // gain of the voice itself, which start_voice receives in VoiceStart.
    p.gain_left = p.gain_right = p.gain = gain;
    p.cutoff_hz = cutoff_hz;
    return p;
}

// --- Combat events ---------------------------------------------------------

// A voice of an event entry. kNauticalCall stands for a call of the nautical
// trigger (kind 3) with the entry's gain and pitch factors.
constexpr uint8_t kNauticalCall = 0xFF;
// Marks the two recipe voices that need more than type, duration, gain and pitch: the second voice
// of kind 19 (Tell5) and the second of kind 48 (HeavyTell2). trigger_event_3d turns the mark into
// tell and weight fields.
enum class Variant : uint8_t { None, Tell5, HeavyTell2 };
// The type is the number of a VoiceType and is cast back when played, so renumbering that enum
// changes which sounds the table makes. No real voice type may take 0xFF, which is kNauticalCall.
// Gain and pitch are factors that the caller's own values multiply.
struct EventVoice {
    uint8_t type;
    // The duration counts only for voices that trigger_event_3d starts itself. Nautical calls,
    // crow caws and bat squeaks take the length set in their own triggers, which is why the
    // nautical rows hold 0 here.
    float duration_s, gain, pitch;
    Variant variant = Variant::None;
};
// One row of the table: up to three event kinds share up to three voices. Kind slots left out of a
// row become 0 through aggregate initialisation.
struct EventRecipe {
    uint8_t kinds[3];  // the event kinds that sound so (0 ends the list)
    // Must equal the number of voices written in the row, since playback trusts it. Too small a
    // count drops the last voices, and one above 3 would read past the array.
    uint8_t count;
    EventVoice voices[3];
};

// The rows are searched from the top and the first match wins, so a kind should stand in one row
// only; the order is otherwise free. Kinds without a row, such as 28, 59 or 63 to 69, make no
// sound. For example, kind 7 shares its row with kind 8 and starts a type 4 voice and then a type
// 5 voice.
constexpr EventRecipe kEventRecipes[] = {
    {{1}, 1, {{0, 0.24f, 0.65f, 1}}},
    {{2, 6, 13}, 1, {{4, 0.28f, 0.85f, 1}}},
    {{3}, 1, {{1, 0.48f, 0.85f, 1}}},
    {{4, 12}, 1, {{2, 0.34f, 0.85f, 1.12f}}},
    {{5}, 1, {{3, 0.30f, 0.75f, 1}}},
    {{7, 8}, 2, {{4, 0.30f, 0.9f, 1.1f}, {5, 0.45f, 0.65f, 1}}},
    {{9, 11}, 1, {{5, 0.58f, 0.95f, 0.95f}}},
    {{10}, 1, {{6, 0.85f, 0.7f, 1}}},
    {{14}, 2, {{3, 0.42f, 0.9f, 0.78f}, {4, 0.36f, 0.75f, 0.85f}}},
    {{15}, 1, {{5, 0.72f, 0.98f, 0.75f}}},
    {{16}, 1, {{2, 0.28f, 0.75f, 1.25f}}},
    {{17}, 1, {{0, 0.34f, 0.78f, 0.72f}}},
    {{18}, 2, {{2, 0.24f, 0.68f, 1.18f}, {4, 0.18f, 0.45f, 1.32f}}},
    {{19}, 2, {{0, 0.36f, 0.78f, 1.24f}, {9, 0.42f, 0.42f, 1.15f, Variant::Tell5}}},
    {{20}, 2, {{1, 0.42f, 0.9f, 1.22f}, {0, 0.22f, 0.5f, 1.35f}}},
    {{21}, 1, {{2, 0.34f, 0.72f, 1.28f}}},
    {{22, 23}, 2, {{4, 0.26f, 0.78f, 0.92f}, {2, 0.20f, 0.55f, 1.35f}}},
    {{24}, 1, {{3, 0.24f, 0.72f, 0.85f}}},
    {{25}, 1, {{1, 0.22f, 0.58f, 1.38f}}},
    {{26}, 2, {{1, 0.54f, 0.96f, 1.06f}, {2, 0.36f, 0.72f, 1.18f}}},
    {{27}, 1, {{3, 0.16f, 0.36f, 1.24f}}},
    {{29, 34, 36}, 1, {{7, 0.58f, 0.78f, 1}}},
    {{30, 33}, 2, {{2, 0.65f, 0.95f, 0.7f}, {5, 0.52f, 0.85f, 0.85f}}},
    {{31, 32, 35}, 2, {{4, 0.42f, 0.9f, 1}, {0, 0.30f, 0.65f, 1.15f}}},
    {{37}, 1, {{12, 0.46f, 0.72f, 1}}},
    {{38}, 1, {{13, 0.55f, 0.85f, 1}}},
    {{39}, 2, {{12, 0.55f, 0.85f, 0.88f}, {7, 0.42f, 0.45f, 1.12f}}},
    {{40}, 2, {{4, 0.24f, 0.72f, 0.82f}, {2, 0.22f, 0.48f, 1.05f}}},
    {{41}, 2, {{14, 0.52f, 0.82f, 1}, {0, 0.26f, 0.38f, 1.25f}}},
    {{42}, 1, {{16, 0.65f, 0.76f, 1}}},
    {{43}, 2, {{2, 0.95f, 0.95f, 0.68f}, {7, 0.72f, 0.45f, 1.18f}}},
    {{44}, 2, {{3, 0.62f, 0.92f, 0.65f}, {4, 0.36f, 0.65f, 0.72f}}},
    {{45}, 2, {{7, 0.80f, 0.88f, 0.84f}, {12, 0.40f, 0.45f, 1.1f}}},
    {{46}, 2, {{2, 0.55f, 0.85f, 1.25f}, {1, 0.45f, 0.65f, 1.15f}}},
    {{47}, 2, {{11, 1.45f, 0.85f, 1.05f}, {12, 0.48f, 0.75f, 0.92f}}},
    {{48}, 3, {{3, 0.45f, 0.9f, 0.76f}, {9, 0.85f, 0.72f, 0.82f, Variant::HeavyTell2}, {11, 1.65f, 0.85f, 0.48f}}},
    {{49}, 2, {{2, 0.28f, 0.72f, 1.12f}, {3, 0.22f, 0.54f, 1.08f}}},
    {{50}, 2, {{1, 0.22f, 0.7f, 1.45f}, {0, 0.26f, 0.55f, 1.15f}}},
    {{51}, 3, {{2, 0.54f, 0.95f, 0.74f}, {5, 0.48f, 0.8f, 0.92f}, {12, 0.42f, 0.65f, 1}}},
    {{52}, 1, {{13, 0.36f, 0.68f, 1.1f}}},
    {{53}, 1, {{0, 0.20f, 0.42f, 1.3f}}},
    {{54}, 2, {{5, 0.55f, 0.92f, 0.72f}, {3, 0.38f, 0.65f, 0.85f}}},
    {{55}, 1, {{4, 0.20f, 0.72f, 0.92f}}},
    {{56}, 2, {{6, 0.55f, 0.75f, 1.08f}, {0, 0.38f, 0.85f, 0.82f}}},
    {{57}, 1, {{10, 0.24f, 0.65f, 1.15f}}},
    {{58}, 1, {{0, 0.34f, 0.82f, 1.12f}}},
    {{60}, 1, {{7, 0.52f, 0.72f, 1.2f}}},
    {{61}, 1, {{2, 0.30f, 0.65f, 1.35f}}},
    {{62}, 1, {{4, 0.16f, 0.45f, 1.25f}}},
    {{70}, 2, {{2, 0.28f, 0.56f, 1.52f}, {1, 0.18f, 0.38f, 1.68f}}},
    {{71}, 1, {{10, 0.48f, 0.72f, 1.28f}}},
    {{72}, 1, {{19, 0.34f, 0.86f, 1}}},
    {{73}, 2, {{4, 0.18f, 0.76f, 1.48f}, {0, 0.16f, 0.48f, 1.35f}}},
    {{74}, 2, {{5, 0.32f, 0.88f, 0.86f}, {3, 0.26f, 0.7f, 0.92f}}},
    {{75}, 1, {{4, 0.20f, 0.68f, 1.18f}}},
    {{76}, 1, {{12, 0.42f, 0.82f, 1.12f}}},
    {{77}, 1, {{20, 0.32f, 0.98f, 1}}},
    {{78}, 1, {{0, 0.28f, 0.72f, 0.76f}}},
    {{79}, 2, {{1, 0.18f, 0.78f, 1.62f}, {3, 0.16f, 0.56f, 1.35f}}},
    {{80}, 1, {{21, 0.36f, 0.84f, 1}}},
    {{81}, 2, {{5, 0.44f, 0.96f, 0.84f}, {1, 0.28f, 0.78f, 0.92f}}},
    {{82}, 1, {{3, 0.18f, 0.62f, 0.74f}}},
    {{83}, 2, {{2, 0.28f, 0.88f, 0.82f}, {4, 0.22f, 0.7f, 1.1f}}},
    {{84}, 1, {{1, 0.16f, 0.6f, 1.32f}}},
    {{85}, 2, {{5, 0.56f, 1.0f, 0.72f}, {2, 0.34f, 0.85f, 0.78f}}},
    {{86}, 2, {{2, 0.24f, 0.78f, 1.18f}, {4, 0.28f, 0.86f, 0.94f}}},
    {{87}, 2, {{1, 0.18f, 0.74f, 1.48f}, {4, 0.24f, 0.82f, 1.24f}}},
    {{88}, 1, {{4, 0.20f, 0.74f, 1.15f}}},
    {{89}, 1, {{5, 0.42f, 0.92f, 1.12f}}},
    {{93}, 2, {{1, 0.16f, 0.62f, 1.65f}, {0, 0.42f, 0.86f, 0.88f}}},
    {{94}, 1, {{0, 0.46f, 0.82f, 1.48f}}},
    {{95}, 2, {{4, 0.38f, 0.96f, 0.78f}, {13, 0.45f, 0.82f, 0.92f}}},
    {{96}, 2, {{kNauticalCall, 0, 0.95f, 0.72f}, {22, 0.95f, 0.68f, 1}}},
    {{97}, 2, {{0, 0.36f, 0.88f, 0.86f}, {4, 0.24f, 0.74f, 0.95f}}},
    {{98}, 1, {{22, 1.85f, 0.92f, 1}}},
    {{99}, 2, {{13, 0.95f, 0.95f, 0.68f}, {22, 1.40f, 0.76f, 0.82f}}},
    {{100}, 1, {{23, 0.72f, 0.88f, 1}}},
    {{101}, 2, {{11, 1.35f, 0.95f, 0.88f}, {13, 1.10f, 0.92f, 0.8f}}},
    {{102}, 2, {{1, 0.20f, 0.56f, 1.34f}, {0, 0.16f, 0.48f, 1.18f}}},
    {{103}, 2, {{0, 0.34f, 0.68f, 0.76f}, {4, 0.18f, 0.44f, 1.15f}}},
    {{104}, 2, {{0, 0.28f, 0.72f, 0.92f}, {4, 0.22f, 0.62f, 1.08f}}},
    {{105}, 2, {{2, 0.32f, 0.58f, 1.85f}, {6, 0.44f, 0.62f, 0.72f}}},
    {{106}, 2, {{kNauticalCall, 0, 0.58f, 1.25f}, {3, 0.15f, 0.46f, 1.38f}}},
    {{110}, 3, {{kNauticalCall, 0, 0.92f, 0.86f}, {2, 0.24f, 0.88f, 0.92f}, {4, 0.28f, 0.84f, 0.96f}}},
    {{113}, 3, {{2, 1.35f, 0.98f, 0.48f}, {1, 0.85f, 0.62f, 0.56f}, {11, 0.90f, 0.72f, 0.75f}}},
    {{114}, 3, {{12, 0.62f, 0.82f, 0.96f}, {0, 0.32f, 0.64f, 0.72f}, {2, 0.42f, 0.54f, 1.42f}}},
    {{115}, 2, {{2, 0.30f, 0.58f, 1.48f}, {1, 0.20f, 0.42f, 1.66f}}},
    {{116}, 2, {{25, 0.28f, 0.76f, 1.32f}, {0, 0.22f, 0.66f, 1.45f}}},
    {{117}, 2, {{7, 1.35f, 0.96f, 0.62f}, {22, 1.25f, 0.55f, 0.85f}}},
    {{118}, 1, {{12, 0.95f, 0.78f, 1.35f}}},
    {{119}, 2, {{11, 0.95f, 1.0f, 0.85f}, {2, 0.42f, 0.88f, 0.55f}}},
    {{120}, 2, {{2, 0.95f, 0.92f, 0.72f}, {7, 0.82f, 0.85f, 0.92f}}},
};

// Finds the row by a linear search and returns a pointer into the constant table, which the caller
// must not free, or null when the kind has no sound.
const EventRecipe* event_recipe(uint8_t kind) {
    // Zero fills the unused kind slots, so without this test kind 0 would match the padding of the
    // very first row and play the sound of kind 1.
    if (kind == 0) return nullptr;
    for (const EventRecipe& e : kEventRecipes) {
        for (uint8_t k : e.kinds) {
            if (k == kind) return &e;
        }
    }
    return nullptr;
}

// --- Shanty notes ------------------------------------------------------------

constexpr float kDorianHz[14] = {146.83f, 164.81f, 174.61f, 196.0f, 220.0f, 246.94f, 261.63f,
                                 293.66f, 329.63f, 349.23f, 392.0f, 440.0f, 523.25f, 587.33f};
// One entry for each of 32 steps: an index into kDorianHz (0 to 13), or -1 for a rest. A pattern
// must keep 32 entries, because the step is masked with 31.
constexpr int8_t kXyloPattern[32] = {7, -1, 9,  10, 11, -1, 10, 9,  8,  -1, 7, 6, 7, -1, -1, 4,
                                     7, -1, 9,  10, 11, 12, 11, 10, 9,  8,  7, 6, 4, -1, 7,  -1};
constexpr int8_t kFlutePattern[32] = {-1, -1, -1, -1, 13, -1, 12, -1, 11, -1, 10, 9,  10, -1, -1, -1,
                                      11, -1, 12, -1, 13, -1, 11, -1, 12, -1, 11, 9,  13, -1, 11, -1};
// Here -1 is not a rest: the hurdy-gurdy falls back to its quieter drone on those steps, so it
// sounds on all 32.
constexpr int8_t kHurdyMelody[32] = {0, 0, 2, -1, 4, 4, 2, 1, 0, -1, 4, 3, 2, 1, 0, -1,
                                     0, 0, 2, -1, 4, 4, 6, 4, 3, 2,  1, 0, 4, 2, 0, -1};
// Bit i set means the drum rests on step i: steps 1, 3, 7, 9, 13, 17, 19, 23 and 27.
constexpr uint32_t kDrumRestSteps = 0x088A228Au;
// Bit i set means a low stroke: each fourth step from 0 to 28, and also step 26. Steps in neither
// mask get the high stroke, for example step 2.
constexpr uint32_t kDrumLowSteps = 0x15111111u;
constexpr float kDrumLow_hz = 73.42f, kDrumHigh_hz = 220.0f, kHurdyDrone_hz = 146.83f;
constexpr float kShantyNote_s = 0.26f, kHurdyNote_s = 0.3194445f, kFluteNote_s = 0.34f;

}  // namespace

// Works out one step of an instrument's 32-step loop without touching any engine state. It returns
// false on a rest or an unknown instrument, and then hz and factor are left unwritten, so the
// caller must check the result before using them.
bool sample_shanty_note_event(ShantyInstrument instrument, int32_t step, float& hz, float& factor, bool& drum_note) {
    // Going through unsigned makes negative steps wrap as well: 32 gives 0, 35 gives 3 and -1
    // gives 31. The index therefore stays inside the pattern arrays and the shifts below stay
    // under 32.
    const uint32_t i = static_cast<uint32_t>(step) & 31u;
    const bool on_beat = (i & 3u) == 0;
    // Cleared before the switch so that it is defined on the rests and for the other instruments
    // too.
    drum_note = false;
    switch (instrument) {
    case ShantyInstrument::RibcageXylophone:
        // The rest test has to come before the lookup, as -1 would index outside kDorianHz.
        if (kXyloPattern[i] < 0) return false;
        hz = kDorianHz[kXyloPattern[i]];
        // Every fourth step is accented. Step 8 has index 8 and gives 329.63 Hz at 1.0, while step
        // 2 has index 9 and gives 349.23 Hz at 0.78.
        factor = on_beat ? 1.0f : 0.78f;
        return true;
    case ShantyInstrument::SkullWarDrum:
        if ((kDrumRestSteps >> i) & 1u) return false;
        drum_note = true;
        if ((kDrumLowSteps >> i) & 1u) {
            hz = kDrumLow_hz;
            factor = 1.0f;
        } else {
            hz = kDrumHigh_hz;
            factor = 0.65f;
        }
        return true;
    case ShantyInstrument::HurdyGurdy:
        // Step 4 has index 4 and gives 220 Hz at 0.95; step 3 holds -1 and gives the drone, 146.83
        // Hz at 0.45.
        if (kHurdyMelody[i] >= 0) {
            hz = kDorianHz[kHurdyMelody[i]];
            factor = 0.95f;
        } else {
            hz = kHurdyDrone_hz;
            factor = 0.45f;
        }
        return true;
    case ShantyInstrument::BoneFlute:
        if (kFlutePattern[i] < 0) return false;
        hz = kDorianHz[kFlutePattern[i]];
        factor = on_beat ? 0.92f : 0.75f;
        return true;
    default:
        return false;
    }
}

// Plays the voices of a kind's row in order, with a scaling each gain and b each pitch, while
// durations stay as they are. Kind 14 with a = 0.5 and b = 2 starts type 3 at gain 0.45 and pitch
// 1.56, then type 4 at gain 0.375 and pitch 1.7.
void SfxEngine::trigger_event_3d(uint8_t kind, const SpatialAudioParams& spatial, float a, float b) {
    if (!initialised) return;
    const EventRecipe* e = event_recipe(kind);
    if (e == nullptr) return;
    for (uint8_t i = 0; i < e->count; ++i) {
        const EventVoice& ev = e->voices[i];
        // Has to be caught before the cast to VoiceType further down, because the marker is not a
        // voice type. Kind 96, for instance, plays a Groan at 0.95 a and 0.72 b, then goes on to
        // its type 22 voice.
        if (ev.type == kNauticalCall) {
            trigger_nautical_3d(NauticalSfxKind::Groan, spatial, ev.gain * a, ev.pitch * b);
            continue;
        }
        // The startled crows caw and the disturbed bats squeak as the world's
        // own crows and bats do.
        if (ev.type == static_cast<uint8_t>(VoiceType::CrowCaw)) {
            trigger_crow_caw_3d(spatial, ev.gain * a, ev.pitch * b);
            continue;
        }
        if (ev.type == static_cast<uint8_t>(VoiceType::BatSqueak)) {
            trigger_bat_squeak_3d(spatial, ev.gain * a, ev.pitch * b);
            continue;
        }
        VoiceStart s;
        s.type = static_cast<VoiceType>(ev.type);
        s.duration = ev.duration_s;
        s.gain = ev.gain * a;
        s.pitch = ev.pitch * b;
        if (ev.variant == Variant::Tell5) s.tell = AmbientTellKind::Hum;
        if (ev.variant == Variant::HeavyTell2) {
            s.heavy = ArmorWeightClass::Heavy;
            s.tell = AmbientTellKind::Creak;
        }
        start_voice(s, spatial);
    }
}

void SfxEngine::trigger_event(uint8_t kind, float a, float b) {
    // Both ears get 1.0, so the level is set by the recipe and a alone. The initialised check is
    // left to the 3D form.
    trigger_event_3d(kind, unpositioned(1.0f, kOpenCutoff_hz), a, b);
}

void SfxEngine::trigger_nautical_3d(NauticalSfxKind kind, const SpatialAudioParams& spatial, float gain, float pitch) {
    if (!initialised) return;
    VoiceStart s;
    s.type = VoiceType::Nautical;
    s.duration = kind == NauticalSfxKind::Groan ? 0.58f : kind == NauticalSfxKind::Anchor ? 0.44f : 0.3f;
    s.gain = gain;
    s.pitch = pitch;
    s.nautical = kind;
    s.seed_mask = kNauticalSeedMask;
    start_voice(s, spatial);
}

// Length and pitch are fixed; surface, weight and the two flags travel as fields of the voice, so
// lower_pitch is a request to the synthesis and does not change s.pitch here.
void SfxEngine::trigger_footstep_3d(FootstepSurface surface, ArmorWeightClass heavy, bool lower_pitch, bool soft,
                                    const SpatialAudioParams& spatial, float gain) {
    if (!initialised) return;
    VoiceStart s;
    s.type = VoiceType::Footstep;
    s.duration = 0.11f;
    s.gain = gain;
    s.pitch = 1.0f;
    s.surface = surface;
    s.heavy = heavy;
    s.lower_pitch = lower_pitch;
    s.soft = soft;
    start_voice(s, spatial);
}

void SfxEngine::trigger_footstep(float gain) {
    // kSelfGain goes into the placement and the caller's gain into the voice, so the two levels
    // are handed on separately.
    trigger_footstep_3d(FootstepSurface::Stone, ArmorWeightClass::Light, false, true,
                        unpositioned(kSelfGain, kSelfCutoff_hz), gain);
}

void SfxEngine::trigger_ambient_tell(AmbientTellKind kind, const SpatialAudioParams& spatial, float gain, float pitch) {
    if (!initialised) return;
    VoiceStart s;
    s.type = VoiceType::AmbientTell;
    s.duration = (kind == AmbientTellKind::Wind || kind == AmbientTellKind::Hum) ? 0.92f : 0.65f;
    s.gain = gain;
    s.pitch = pitch;
    s.tell = kind;
    start_voice(s, spatial);
}

namespace {
// Shared start for voices that need no fields beyond these five; the rest keep the defaults of
// VoiceStart. It does not look at initialised, so each caller has to do that first.
void start_simple(VoiceType type, float duration, float gain, float pitch, uint32_t mask,
                  const SpatialAudioParams& spatial) {
    VoiceStart s;
    s.type = type;
    s.duration = duration;
    s.gain = gain;
    s.pitch = pitch;
    s.seed_mask = mask;
    start_voice(s, spatial);
}
}  // namespace

void SfxEngine::trigger_thunder_3d(const SpatialAudioParams& spatial, float strength) {
    if (!initialised) return;
    // The strength is clamped before scaling, which keeps the gain between 0.18 and 0.9: even a
    // strength of 0 gives audible thunder.
    start_simple(VoiceType::Thunder, 2.85f, clampf(strength, 0.25f, 1.25f) * 0.72f, 1.0f, audio::kDefaultSeedMask,
                 spatial);
}

// Also used by trigger_event_3d for crow voices in the recipes, so a change of the length here
// changes those events too. The same holds for the bat squeak below.
void SfxEngine::trigger_crow_caw_3d(const SpatialAudioParams& spatial, float gain, float pitch) {
    if (initialised) start_simple(VoiceType::CrowCaw, 0.52f, gain, pitch, audio::kDefaultSeedMask, spatial);
}

void SfxEngine::trigger_seagull_cry_3d(const SpatialAudioParams& spatial, float gain, float pitch) {
    if (initialised) start_simple(VoiceType::SeagullCry, 0.58f, gain, pitch, audio::kDefaultSeedMask, spatial);
}

void SfxEngine::trigger_bat_squeak_3d(const SpatialAudioParams& spatial, float gain, float pitch) {
    if (initialised) start_simple(VoiceType::BatSqueak, 0.65f, gain, pitch, audio::kDefaultSeedMask, spatial);
}

void SfxEngine::trigger_shanty_note_3d(ShantyInstrument instrument, int32_t step, const SpatialAudioParams& spatial,
                                       float gain) {
    if (!initialised) return;
    float hz = 0.0f, factor = 0.0f;
    bool drum = false;
    // A rest ends here, before any voice is started.
    if (!sample_shanty_note_event(instrument, step, hz, factor, drum)) return;
    VoiceStart s;
    s.type = VoiceType::ShantyNote;
    s.duration = instrument == ShantyInstrument::HurdyGurdy ? kHurdyNote_s
                 : instrument == ShantyInstrument::BoneFlute ? kFluteNote_s
                                                             : kShantyNote_s;
    s.gain = factor * gain;
    // For this voice type the pitch field carries a frequency in Hz, not a factor around 1 as in
    // the event recipes.
    s.pitch = hz;
    s.instrument = instrument;
    s.drum_note = drum;
    s.seed_mask = kShantySeedMask;
    start_voice(s, spatial);
}

void SfxEngine::trigger_rattle_emote_3d(RattleEmoteKind kind, const SpatialAudioParams& spatial, float gain,
                                        float pitch) {
    if (!initialised || kind == RattleEmoteKind::None) return;
    VoiceStart s;
    s.type = VoiceType::RattleEmote;
    s.duration = 0.68f;
    s.gain = gain;
    s.pitch = pitch;
    s.rattle = kind;
    s.seed_mask = kRattleSeedMask;
    start_voice(s, spatial);
}

void SfxEngine::trigger_whale_song_3d(const SpatialAudioParams& spatial, float gain, float pitch) {
    // Only the pitch is held in range; the gain goes through as given.
    if (initialised) start_simple(VoiceType::WhaleSong, 2.35f, gain, clampf(pitch, 0.72f, 1.35f), kWhaleSeedMask, spatial);
}

void SfxEngine::trigger_rope_friction_hiss_3d(float strength, const SpatialAudioParams& spatial) {
    if (!initialised) return;
    // A strength that is infinite or not a number counts as 0 and so ends as silence at the
    // threshold below.
    const float s = std::isfinite(strength) ? clampf(strength, 0.0f, 1.0f) : 0.0f;
    if (s <= 0.03f) return;
    // A stronger rub is both louder and higher: s = 0.5 gives gain 0.37 and pitch 1.125, and s = 1
    // gives 0.6 and 1.4.
    start_simple(VoiceType::RopeHiss, 0.14f, 0.14f + 0.46f * s, 0.85f + 0.55f * s, kRopeSeedMask, spatial);
}

void SfxEngine::trigger_cavern_boulder_rumble_3d(const SpatialAudioParams& spatial, float strength) {
    if (!initialised) return;
    // Unlike the rope hiss, a strength that is not finite still sounds, at the normal strength of
    // 1 and so a gain of 0.78.
    const float s = std::isfinite(strength) ? strength : 1.0f;
    start_simple(VoiceType::Rumble, 1.85f, clampf(s, 0.25f, 1.6f) * 0.78f, 0.94f, audio::kDefaultSeedMask, spatial);
}

void SfxEngine::trigger_mine_collapse_rumble_3d(const SpatialAudioParams& spatial, float strength) {
    if (!initialised) return;
    // The fallback of 1.25 gives a rumble at gain 1.15 and a shatter at 0.85. Both voices use the
    // same clamped s, so their balance holds at any strength.
    const float s = clampf(std::isfinite(strength) ? strength : 1.25f, 0.4f, 1.8f);
    start_simple(VoiceType::Rumble, 2.35f, 0.92f * s, 0.78f, audio::kDefaultSeedMask, spatial);
    start_simple(VoiceType::Shatter, 0.62f, 0.68f * s, 0.58f, audio::kDefaultSeedMask, spatial);
}

// Maps a motion event to at most one sound, a footstep or an ambient tell. The armour weight and
// softness affect only the footsteps.
void SfxEngine::trigger_kinetic_motion_event_3d(const motion::KineticEvent& e, ArmorWeightClass heavy, bool soft,
                                                const SpatialAudioParams& spatial) {
    if (!initialised) return;
    // A strength of 7 gives 0.5. Strengths up to 1.12 stay at the floor of 0.08, and from 12.88 up
    // the gain is held at 0.92.
    const float g = clampf(e.strength / 14.0f, 0.08f, 0.92f);
    // Classes above 3 all become surface 3, so the cast does not produce a larger surface number.
    const auto surface = static_cast<FootstepSurface>(e.surface_class < 3 ? e.surface_class : 3);
    // Even limb numbers ask for the lower pitch, so limbs 0 and 1 sound different from each other.
    const bool lower_pitch = (e.limb & 1u) == 0;
    switch (e.kind) {
    case motion::kKineticFootPlant:
    case 2:
        trigger_footstep_3d(surface, heavy, lower_pitch, soft, spatial, g);
        break;
    case motion::kKineticFootSlide:
        // Slow slides are silent. Above the limit the gain follows the slide speed instead of g: a
        // speed of 2 gives 0.16, and 0.22 is reached at 2.75.
        if (e.slide_speed > 1.15f)
            trigger_footstep_3d(surface, heavy, lower_pitch, soft, spatial, clampf(0.08f * e.slide_speed, 0.04f, 0.22f));
        break;
    case 3:
    case 4:
    case 10:
        trigger_ambient_tell(AmbientTellKind::Buzz, spatial, 0.55f * g, 1.05f);
        break;
    case 5:
        trigger_ambient_tell(AmbientTellKind::Chirrup, spatial, 0.6f * g, 1.08f);
        break;
    case motion::kKineticWadingSplash:
        // The event's own surface is replaced by Water. With g = 0.5 the gain is 0.575.
        trigger_footstep_3d(FootstepSurface::Water, heavy, lower_pitch, soft, spatial, clampf(1.15f * g, 0.12f, 0.85f));
        break;
    default:
        break;
    }
}

void SfxEngine::trigger_ui_inventory_sfx(bool metallic, bool alt) {
    if (!initialised) return;
    constexpr float kUiGain = 0.42f, kUiCutoff_hz = 6400.0f;
    // The shared level of 0.42 sits in the placement, so it lowers all the interface voices
    // together and leaves the balance between them to the gains listed below.
    const SpatialAudioParams ui = unpositioned(kUiGain, kUiCutoff_hz);
    struct UiVoice {
        VoiceType type;
        float duration_s, gain, pitch;
    };
    const auto play = [&](std::initializer_list<UiVoice> voices) {
        for (const UiVoice& v : voices) start_simple(v.type, v.duration_s, v.gain, v.pitch, audio::kDefaultSeedMask, ui);
    };
    // The alt sound takes precedence: when both flags are set, metallic has no effect.
    if (alt) play({{VoiceType::ThudSweep, 0.28f, 0.58f, 1.54f}, {VoiceType::Chime, 0.18f, 0.4f, 1.7f}});
    else if (metallic) play({{VoiceType::ThudSweep, 0.16f, 0.62f, 1.24f}, {VoiceType::Tick, 0.14f, 0.42f, 1.16f}});
    else play({{VoiceType::Impact, 0.15f, 0.6f, 1.28f}});
}

}  // namespace tw
