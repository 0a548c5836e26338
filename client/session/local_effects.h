#pragma once
// What the input tick does besides the message: the shots the own warrior
// looses (shown at once, before the server's projectile arrives), the
// sounds and haptic pulses that belong to its own controls, and the record
// of every built input for QA repro bundles.
//
// The tick queues its sounds as cues, which the frame plays through the
// sound engine once the ticks are done (drain_sound_cues); a cue the queue
// cannot take is counted and dropped. Haptic pulses go to the
// shell's hook (the desktop platform's pulse does nothing) and into the
// haptics recorder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/math.h"
#include "shared/martial/ranged_step.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_projectiles_fire.h"

namespace tw {

// ---- Predicted projectiles ----

inline constexpr uint64_t kPredictedProjectileIdBase = 0xF0000000ull;  // id = base | input sequence
inline constexpr size_t kMaxPredictedProjectiles = 16;
inline constexpr size_t kMaxKnownOwnProjectiles = 64;
inline constexpr float kPredictedShotLifetimeS = 0.65f;
inline constexpr float kShotGravityStep = 0.1635f;   // 9.81 m/s^2 over one 1/60 s tick
inline constexpr float kShotStartAlongArrow = 0.65f; // start this share of the arrow ahead of the nock
inline constexpr float kHandShotStartM = 0.28f;      // a hand-aimed shot starts this far along its line
inline constexpr float kDirectionEpsilonM = 1e-6f;
inline constexpr uint8_t kShotFlagLit = 0x02;        // a lit fire-arrow: projectile kind 2
inline constexpr uint8_t kProjectileKindArrow = 0;
inline constexpr uint8_t kProjectileKindFireArrow = 2;

struct ClientPredictedProjectile {
    uint64_t id = 0;             // kPredictedProjectileIdBase | sequence
    uint64_t owner = 0;          // the local combatant id
    uint8_t kind = 0;            // 2 a lit fire-arrow, else 0
    uint8_t element = 0;         // the discharge's projectile kind
    Vec3 pos{};                  // world metres
    Vec3 vel{};                  // m/s
    float spin = 0.0f;           // the discharge's spin value
    uint8_t spare = 0;
    uint8_t flags = 0;           // the discharge's flag byte
    float lifetime_s = kPredictedShotLifetimeS;
    float wind_coupling = 0.0f;  // per second toward the wind
    float age_s = 0.0f;
};

// One discharged shot in the launch terms the prediction uses, from the bow's
// or the sling's discharge.
struct ShotDischarge {
    bool fired = false;
    uint8_t element = 12;
    uint8_t flags = 0;
    float speed = 34.0f;
    float wind_coupling = 0.055f;
    float spin = 0.09f;
    float yaw_offset = 0.0f, pitch_offset = 0.0f;
    bool explicit_launch = false;
    Vec3 launch_dir{0.0f, 0.0f, -1.0f};
    Vec3 launch_point{};
};
// The bow's shot when it fired, else the sling's; not fired when neither did.
ShotDischarge shot_from_ranged_step(const martial::RangedStepResult& r);

// The shot's start and direction in the warrior's frame: along the bow's
// sight line (origin to aim point, starting 0.65 of the arrow ahead), or the
// discharge's own launch line when it carries one.
void shot_launch_line(const ShotDischarge& d, const Vec3& pos, float yaw, float pitch, float body_scale, bool warbow,
                      Vec3& start, Vec3& dir);

// Adds a shot; the oldest is dropped to make room.
void add_predicted_projectile(std::vector<ClientPredictedProjectile>& list, const ClientPredictedProjectile& p);
// Remembers a snapshot projectile id of the own warrior; the oldest is dropped to make room.
void remember_own_projectile(std::vector<uint64_t>& ids, uint64_t id);

// One 1/60 s step of every predicted shot: age, expiry at the end of its
// lifetime, gravity, the pull of the wind (when coupled) and the move.
void step_predicted_projectiles(std::vector<ClientPredictedProjectile>& list, bool arena_has_wind, const Vec3& wind);

// A server projectile takes over the prediction of the same shot: one of the
// local warrior's arrows (kinds 12-14) not seen before matches the first
// predicted shot of its kind within 6 m, or (no older than 0.55 s) flying
// within about 41 degrees of its direction. The match leaves the predicted
// list (order kept) and the server id is remembered. True on a match; the
// matched shot's flight time goes to `taken_over_age_s` when given, so the
// server's record carries on its spin and flames where the prediction was.
inline constexpr uint8_t kShotKindFirstArrow = 12, kShotKindLastArrow = 14;  // arrow, broadhead, fire-arrow
inline constexpr float kShotDirectionMinSq = 1e-4f;  // slower shots take the fallback direction
inline constexpr float kPredictedMatchDistanceSq = 36.0f;
inline constexpr float kPredictedMatchMaxAgeS = 0.55f;
inline constexpr float kPredictedMatchMinDot = 0.75f;
bool reconcile_predicted_projectile(std::vector<ClientPredictedProjectile>& predicted, std::vector<uint64_t>& known,
                                    const ProjectileNet& server, uint64_t local_entity,
                                    float* taken_over_age_s = nullptr);
// The drawn record of a predicted shot, moved on by the prediction time left
// over after the last tick (0 .. 1/60 s).
ProjectileNet predicted_projectile_record(const ClientPredictedProjectile& p, float leftover_s);

// What the world frame needs of the own predicted shots: the lists (none:
// nothing predicted), the own warrior's id and the tick time left over.
struct PredictedShotsView {
    std::vector<ClientPredictedProjectile>* shots = nullptr;
    std::vector<uint64_t>* known_ids = nullptr;
    uint64_t local_entity = 0;
    float leftover_s = 0.0f;
};

// ---- Sound cues ----

enum class SoundCueKind : uint8_t {
    SlingWhirl = 0,
    GrappleCreak = 1,
    RopeFrictionHiss = 2,
    ReleaseWhoosh = 3,
};

// A centred sound of the own warrior: the positioned event sound (event kind
// 1) at volume and pitch, or the rope hiss at `strength`; gain and low-pass
// describe the centred spatial setting.
struct SoundCue {
    SoundCueKind kind = SoundCueKind::SlingWhirl;
    uint8_t event_kind = 1;
    float volume = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float lowpass_hz = 14000.0f;
    float strength = 0.0f;
};

inline constexpr size_t kSoundCueQueue = 32;

struct SoundCueQueue {
    std::array<SoundCue, kSoundCueQueue> cues{};
    size_t count = 0;
    uint64_t dropped = 0;  // cues that found the queue full
    void push(const SoundCue& c);
};

// Moves the queued cues out (oldest first) and empties the queue; returns how many.
size_t drain_sound_cues(SoundCueQueue& q, SoundCue* out, size_t max);

// ---- Haptics ----

inline constexpr size_t kHapticRing = 32;

// One dispatched pulse as the telemetry ring keeps it.
struct HapticEntry {
    uint8_t profile = 0;
    float intensity = 0.0f;
    float sharpness = 0.0f;
    uint32_t duration = 0;
    double time_s = 0.0;   // client clock
};

// Haptic profiles of the combat events and the controls; 0 is no pulse and
// values above 7 pulse with zero strength at a 0.03 s interval.
using HapticProfile = uint8_t;
inline constexpr HapticProfile kHapticNone = 0;
inline constexpr HapticProfile kHapticParry = 1;       // parry, shield block, spell redirect, blade clash
inline constexpr HapticProfile kHapticGuardBreak = 2;  // guard break, disarm, armour knocked off, flail wrap
inline constexpr HapticProfile kHapticSever = 3;       // sever, shatter, impale, crossguard crush
inline constexpr HapticProfile kHapticShot = 4;        // the local player's bow or sonic-crack shot
inline constexpr HapticProfile kHapticStructure = 5;   // structure struck, hard landing
inline constexpr HapticProfile kHapticRiposte = 6;     // the own riposte becoming armed
inline constexpr HapticProfile kHapticKeypad = 7;      // a pairing keypad tap
inline constexpr size_t kHapticProfileSlots = 8;

struct HapticProfileRow {
    float intensity = 0.0f;
    float sharpness = 0.0f;
    uint32_t duration = 0;
    double min_interval_s = 0.03;
};
HapticProfileRow haptic_profile_row(HapticProfile p);

struct HapticTelemetryRecorder {
    bool enabled = true;   // the player's "haptics" setting
    std::array<HapticEntry, kHapticRing> ring{};
    uint32_t write_index = 0;
    uint32_t count = 0;    // at most kHapticRing
    // A profile pulse: refused (false, nothing counted) for profile 0, while
    // disabled, or inside the profile's minimum interval; else counted,
    // written to the ring and, with play, handed to `platform_pulse`.
    bool trigger(HapticProfile p, double now_s, bool play);
    std::array<uint32_t, kHapticProfileSlots> fire_counts{};
    // Client-clock seconds, zero at start: the interval of a profile counts
    // from the application's start as from its last pulse.
    std::array<double, kHapticProfileSlots> last_fire_s{};
    uint32_t total = 0;    // "haptics_dispatched"
    // The platform's pulse (profile, duration, intensity, sharpness); none on the desktop.
    void (*platform_pulse)(HapticProfile, uint32_t, float, float) = nullptr;
};

// ---- Local sound and haptic timers ----

// The own grapple line's speed through the hands. The snapshot's grapple
// record holds the rope's length, not how fast it runs: the speed is the
// change of that length between the last two snapshots that showed the
// line (paid out while the hook flies, hauled in while reeling), 0 while it
// holds still, for a line first seen, or across a gap of more than half a
// second (a stale length says nothing of the line's pace now).
inline constexpr int kGrappleRopeLengthValue = 0;  // grapple_values[0], metres
inline constexpr double kGrappleSpeedMaxGapS = 0.5;
inline constexpr double kSnapshotTicksPerS = 60.0;  // the server's tick rate
struct GrappleLineTrack {
    bool known = false;
    uint32_t tick = 0;          // the snapshot tick the length was read at
    float rope_length_m = 0.0f;
    float speed_mps = 0.0f;
};
// Notes the line as the latest snapshot (tick `tick`) shows it and returns
// its speed; a snapshot already noted keeps the speed it gave.
float track_grapple_line_speed(GrappleLineTrack& t, bool present, uint32_t tick, float rope_length_m);

struct LocalCueTimers {
    float sling_whirl_s = 0.0f;
    float grapple_creak_s = 0.0f;
    float grapple_hiss_s = 0.0f;
    float sheathed_hint_s = 0.0f;  // the HUD's "Weapons Sheathed" hint while above 0
    GrappleLineTrack grapple_line;
};

// The grapple line of the own warrior as the snapshot shows it.
struct GrappleLineFigures {
    bool present = false;
    uint8_t phase = 0;
    float speed_mps = 0.0f;
    float friction = 0.0f;  // 0..1
};

// Steps 10 and 12 of the tick: the sling whirl while the sling spins, the
// grapple line's creak and friction hiss. `predicting` is whether local
// prediction is active. Returns true when the hiss played this tick (the
// caller pulses a headset's controllers then).
bool step_local_sounds(LocalCueTimers& t, SoundCueQueue& q, bool predicting, bool sling_spinning,
                       const GrappleLineFigures& line);

// ---- QA input ring ----

inline constexpr size_t kQaInputRingSize = 900;  // 15 s at 60 Hz

inline constexpr uint8_t kQaFlagParry = 1u << 0;
inline constexpr uint8_t kQaFlagFeint = 1u << 1;
inline constexpr uint8_t kQaFlagKick = 1u << 2;
inline constexpr uint8_t kQaFlagInteract = 1u << 3;
inline constexpr uint8_t kQaFlagHearth = 1u << 4;

namespace qa {

// One input message as it was sent.
struct ReproInputSample {
    uint32_t seq = 0;
    uint32_t tick = 0;           // the latest snapshot's tick, 0 without one
    float yaw = 0.0f, pitch = 0.0f;
    float move_forward = 0.0f, move_right = 0.0f;
    uint16_t buttons = 0;
    uint8_t attack = 0;
    uint8_t edges = 0;           // the one-shot flags, kQaFlag*
};

// The last 15 s of inputs sent, for a repro bundle; never cleared.
struct AgentReproRingBuffer {
    std::array<ReproInputSample, kQaInputRingSize> slots{};
    size_t head = 0;             // the slot the next sample goes to
    size_t filled = 0;           // at most kQaInputRingSize
    void record(const ClientInputMsg& m, uint32_t snapshot_tick);
    // The i-th oldest sample still held (0 the oldest); i below filled.
    const ReproInputSample& oldest(size_t i) const;
    // The newest n samples (at most filled), oldest first, as a JSON array.
    std::string to_compact_json(size_t n) const;
};

}  // namespace qa

}  // namespace tw
