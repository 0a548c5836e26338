#pragma once
// Combat event presentation: each server combat event, the moment it
// arrives, becomes a positioned sound, a radial blip, controller pulses,
// sparks, dust and shockwaves, water ripples, feed and forensic lines,
// overhead barks and a few state changes (damage flash, hit flash, rumble
// dust, quintain spin, crew code, speaking indicator). Nothing of the event
// is kept. Server texts and names are only ever data in the lines built
// here; formatted lines are cut on character boundaries.
//
//   CombatPresentation p;                       // one, owned by the application
//   handle_combat_event(p, session, ctx, e);    // per event, in arrival order
//   step_combat_presentation(p, dt);            // per frame: counts the timers down
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/render/stereo_frame.h"
#include "client/session/chat_log.h"
#include "client/audio/sound_engine.h"
#include "client/audio/world_sounds.h"
#include "client/render/fx_batch.h"
#include "client/render/water_ripples.h"
#include "client/session/session.h"
#include "client/world/world_fx.h"
#include "client/world/world_set_pieces.h"
#include "shared/scene/kelp_forest.h"

namespace tw {

class LightManager;

inline constexpr size_t kForensicLogCap = 140;
inline constexpr size_t kForensicCutHit = 195;      // kinds 2 and 81
inline constexpr size_t kForensicCutParry = 179;    // kind 3
inline constexpr float kDamageFlashLevel = 0.85f;
inline constexpr float kHitFlashLevel = 1.0f;
inline constexpr float kSpeakingS = 0.85f;
// The flash, bark and speaking maps are keyed by ids the server chooses:
// at most this many entries each, a new id past it is not shown.
inline constexpr size_t kPresentationIdMapCap = 256;
inline constexpr float kSpokenBarkS = 3.2f;
inline constexpr float kCalloutBarkS = 2.8f;
inline constexpr float kEventAudibleRange_m = 22.0f;
inline constexpr float kEventOcclusionRaise_m = 0.35f;
inline constexpr float kAnchorDrop_m = 1.15f;
inline constexpr size_t kCrewCodeMaxChars = 10;
inline constexpr float kDustSuppressionLimit = 0.62f;
inline constexpr size_t kRingDustCap = 340;     // the ground ring adds below this many soft particles
inline constexpr size_t kBoneDustCap = 320;     // bone dust adds below this many
inline constexpr size_t kSteamPuffCap = 192;    // fire-doused steam adds below this many
inline constexpr size_t kRadialBlipCap = 32;
inline constexpr size_t kEventSoundCap = 64;
inline constexpr size_t kVrPulseCap = 16;

// HUD colours of the radial blips (alpha in the top byte, then blue, green, red).
inline constexpr uint32_t kBlipParry = 0xDCFFE88Cu;
inline constexpr uint32_t kBlipSpoken = 0xE15284FCu;
inline constexpr uint32_t kBlipMelee = 0xD784CEF6u;
inline constexpr uint32_t kBlipStep = 0xCDB2D4E4u;
inline constexpr uint32_t kBlipCrows = 0xE65CB2ECu;
inline constexpr uint32_t kBlipWildlife = 0xD2E898B8u;
inline constexpr uint32_t kBlipBell = 0xF04CD4FAu;
inline constexpr uint32_t kBlipGong = 0xF552CEFAu;

// Headset controller hands and pulse numbers.
using VrHand = vr::VrHand;
inline constexpr uint8_t kVrPulseImpact = 1;
inline constexpr uint8_t kVrPulseArmour = 2;
inline constexpr uint8_t kVrPulseStrike = 3;
inline constexpr uint8_t kVrPulseBow = 4;
inline constexpr uint8_t kVrPulseLance = 7;

// What the sound engine is asked to play.
enum class EventSoundKind : uint8_t { Event = 0, RattleEmote, BoulderRumble, MineRumble };
struct EventSound {
    EventSoundKind what = EventSoundKind::Event;
    uint8_t kind = 0;          // the event kind whose sound plays (Event), or the rattle kind
    float volume = 1.0f;
    float pitch = 1.0f;        // or the rumble strength
    SpatialAudioParams params;
};

struct RadialBlip {
    Vec3 pos;
    float distance = 0.0f;
    float strength = 0.0f;
    uint64_t source_id = 0;    // the attacker's entity, 0 none
    uint32_t colour = 0;
};

struct VrPulse {
    VrHand hand = VrHand::Right;
    uint8_t event = 0;
    float strength = 0.0f;
};

struct OverheadBark {
    std::string text;
    float seconds = 0.0f;
    float duration = 0.0f;
    uint8_t speech = 0;
    uint8_t extra_a = 0, extra_b = 0;
};

// The frame's view of the world that the presentation reads besides the
// session: the listener, the headset, the lights and the dust settings.
struct CombatFrameContext {
    Vec3 listener{};
    float listener_yaw = 0.0f;
    bool listener_enclosed = false;
    bool vr_active = false;               // a VR mode flag set and its session running
    float dust_suppression = 0.0f;
    const LightManager* lights = nullptr; // the frame's (the last frame's lights); none: dust is lit by the sky alone
    // Whether level geometry or a ship stands between the listener and a
    // point; none: never occluded.
    std::function<bool(ArenaId, const ProcgenLayout*, const std::vector<ShipState>&, const Vec3&, const Vec3&)>
        occluded;
};

struct CombatPresentation {
    // Outputs the frame drains.
    std::vector<EventSound> sounds;
    std::vector<RadialBlip> blips;
    std::vector<VrPulse> vr_pulses;
    // State the frame reads and counts down.
    float damage_flash = 0.0f;
    std::unordered_map<uint64_t, float> hit_flash;        // entity id -> level
    std::unordered_map<uint64_t, OverheadBark> barks;     // entity id
    std::unordered_map<uint64_t, float> speaking;         // player id -> seconds
    QuintainSpin quintains;  // the events set the rates; the frame turns the arms and slows them
    std::deque<ChatLineEntry> forensic;
    procgen::CuttableKelpField kelp;
    // The world frame's own pools and ripple ring, which it steps, packs and
    // draws, and its impact dust pulse, which sheds the rumble's dust from
    // the ceiling; none: nothing is spawned.
    ParticlePools* pools = nullptr;
    WaterRippleManager* ripples = nullptr;
    DustPulse* rumble_dust = nullptr;
};

// Names and labels.
std::string lookup_entity_name(const ClientSession& s, uint64_t id);
const char* bone_name(uint8_t bone);
const char* swing_label(uint8_t swing);

// The formatted forensic lines (hit, parry, impale), cut on a character
// boundary to 195, 179 and 195 bytes.
std::string format_hit_forensic(const std::string& a, const std::string& w, bool riposte, const std::string& t,
                                const char* bone, float damage);
std::string format_parry_forensic(const std::string& t, const std::string& a, const std::string& w, const char* swing,
                                  float timing_ms);
std::string format_impale_forensic(const std::string& t, const std::string& a, float damage);

void push_combat_forensic(CombatPresentation& p, double clock, const std::string& text, const FeedColour& c);
HapticProfile classify_combat_event_haptic(CombatEventKind kind, uint64_t local, uint64_t attacker, uint64_t target);

// The impact emitters.
void spawn_heavy_block_shockwave(CombatPresentation& p, const ClientSession& s, const CombatFrameContext& ctx,
                                 const Vec3& centre, float scale, bool aboard);
void spawn_bone_dust(CombatPresentation& p, const ClientSession& s, const CombatFrameContext& ctx, const Vec3& centre,
                     int count, float speed, float size);

void handle_combat_event(CombatPresentation& p, ClientSession& s, const CombatFrameContext& ctx,
                         const CombatEventMsg& e);
void step_combat_presentation(CombatPresentation& p, float dt);
// Starts the voices of the sounds the events asked for.
void play_event_sounds(SfxEngine& engine, const std::vector<EventSound>& sounds);
// A new region: the flashes, barks and rumble of the old one end.
void reset_combat_presentation(CombatPresentation& p);
// The arcs the frame's world sounds ask for (other warriors' heard steps),
// in the step colour, added to the blips while they hold fewer than 32.
void take_world_sound_blips(CombatPresentation& p, const WorldSoundQueue& q);

}  // namespace tw
