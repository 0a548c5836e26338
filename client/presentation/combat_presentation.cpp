/*
 * Turns one combat event into what the player sees, hears and feels. handle_combat_event fills a
 * CpEvent step by step (attacker, world point, audio parameters, names, anchor) and then passes it
 * through six switches grouped by theme, so a helper may rely on a field only after the step that
 * sets it. Particles and text go out at once, while sounds, radial blips and VR pulses wait in
 * capped lists on CombatPresentation. play_event_sounds plays a sound list without emptying it,
 * step_combat_presentation ages the timed entries, and reset_combat_presentation clears the
 * per-run state.
 */
#include "client/presentation/combat_presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/render/dust_light.h"
#include "client/world/instance_streaming.h"
#include "shared/base/utf8_text.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/sky_exposure.h"
#include "shared/world/home_island.h"

namespace tw {

namespace {

using K = CombatEventKind;

// Sets an id's entry, or adds it while the map is under its cap.
template <class Map, class Value>
void put_capped(Map& m, uint64_t id, const Value& v) {
    // An id already in the map is refreshed even at the cap. A new id at the cap is dropped
    // without a sign and nothing is evicted for it; room comes back when step_combat_presentation
    // erases expired entries.
    if (auto it = m.find(id); it != m.end()) {
        it->second = v;
    } else if (m.size() < kPresentationIdMapCap) {
        m.emplace(id, v);
    }
}

constexpr Vec3 kCpDustTint{0.46f, 0.50f, 0.62f};
// The shockwave ring moves its ground colour 42 percent of the way towards this one. Stone's red
// of 0.56 becomes 0.56 + (0.68 - 0.56) x 0.42 = 0.610, before the local light is multiplied in.
constexpr Vec3 kCpRingMix{0.68f, 0.65f, 0.58f};
constexpr float kCpRingMixShare = 0.42f;
constexpr Vec3 kCpWood{0.50f, 0.41f, 0.28f};
constexpr Vec3 kCpSand{0.58f, 0.50f, 0.36f};
constexpr Vec3 kCpSoil{0.42f, 0.36f, 0.27f};
constexpr Vec3 kCpStone{0.56f, 0.54f, 0.50f};
// World positions in the graveyard hub. A strike within 1.8 m of the first turns rate[0], of the
// second rate[1]. They stand about 39 m apart, so one strike can't be near both and the order of
// the two tests doesn't matter.
constexpr Vec3 kCpQuintainA{48.5f, 8.4f, 57.7f};
constexpr Vec3 kCpQuintainB{87.5f, 8.4f, 53.3f};
constexpr float kCpQuintainReach_m = 1.8f;
// A blade striking at or under the water line cuts the kelp along a short
// diagonal through the point.
constexpr float kCpKelpCutBelow_m = 0.05f;
// Added to and subtracted from the strike point, so the cut is level and runs 1.3 m along both x
// and z, about 1.84 m from end to end.
constexpr Vec3 kCpKelpCutHalfSpan{0.65f, 0.0f, 0.65f};
constexpr float kCpKelpCutStrength = 0.95f;
constexpr float kCpPi = 3.14159265358979f;
constexpr int kCpRingParticles = 12;
// Upper limits per call of spawn_bone_dust, whatever count the caller asks for. The limits on the
// whole particle lists are separate and are checked for each particle.
constexpr int kCpBoneDustMax = 9;
constexpr int kCpBoneChipsMax = 5;

Vec3 cp_rgb(float r, float g, float b) { return {r, g, b}; }
FeedColour cp_col(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Linear search of the held snapshot. Id 0 means nobody and gives null, as does a warrior the
// snapshot doesn't carry, so callers must test the result. The pointer points into the snapshot
// and must not be kept once that is replaced.
const CombatantState* cp_find(const ClientSession& s, uint64_t id) {
    if (id == 0 || !s.current.held) return nullptr;
    for (const CombatantState& c : s.current.snapshot.combatants) {
        if (c.entity_id == id) return &c;
    }
    return nullptr;
}

// As cp_find, for ships: null for id 0, with no snapshot held, or when the ship isn't in it.
// Callers take null to mean not aboard.
const ShipState* cp_ship(const ClientSession& s, uint64_t ship_id) {
    if (ship_id == 0 || !s.current.held) return nullptr;
    for (const ShipState& sh : s.current.snapshot.ships) {
        if (sh.ship_id == ship_id) return &sh;
    }
    return nullptr;
}

// snprintf with a constant format and the server's texts as arguments, cut
// on a character boundary to `cut` bytes.
template <typename... Args>
std::string cp_format(size_t cut, const char* fmt, Args... args) {
    // snprintf stops at 511 bytes plus the terminator, so long names can't run past the buffer.
    // That stop may fall inside a multi-byte character, which is why the final cut is left to
    // utf8_cut. Arguments pass through C varargs: texts must come as c_str() and floats as double.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return utf8_cut(buf, cut);
}

// The event's amounts as the feed prints them. A finite amount past what a
// 64-bit integer holds prints as the nearer end of that range (the largest
// double below 2^63 at the top): converting such a float to an integer
// would be undefined, and the server's value is only data.
constexpr double kCpWholeMax = 9223372036854774784.0;
// The lower end is exactly -2^63, which a double holds precisely, so unlike the upper end it needs
// no step inward.
constexpr double kCpWholeMin = -9223372036854775808.0;
// Infinity is clamped to an end of the range, which matters because cp_tenths_units multiplies by
// ten first and may overflow a float. NaN would pass through clamp unchanged; it doesn't get here
// because handle_combat_event drops events whose value isn't finite.
int64_t cp_saturated(double v) { return static_cast<int64_t>(std::clamp(v, kCpWholeMin, kCpWholeMax)); }
// To the nearest integer, halves away from zero.
int64_t cp_rounded(float v) { return cp_saturated(std::round(static_cast<double>(v))); }
// Towards zero.
int64_t cp_truncated(float v) { return cp_saturated(std::trunc(static_cast<double>(v))); }
// round(v × 10) / 10 in integer arithmetic: whole units.
int64_t cp_tenths_units(float v) { return cp_rounded(v * 10.0f) / 10; }

// The working state for one event, built on the stack of handle_combat_event. It holds references
// to the session, the context and the message, so it must not outlive that call. Its const methods
// still change the presentation and the session, through those references.
struct CpEvent {
    CombatPresentation& p;
    ClientSession& s;
    const CombatFrameContext& ctx;
    const CombatEventMsg& e;
    // Where the event is heard and where its blip points. It equals e.pos except for swings and
    // spoken lines of a warrior aboard a ship, whose deck point is converted. Sparks, dust and
    // ripples use e.pos instead.
    Vec3 world;
    SpatialAudioParams params;
    float pitch = 1.0f;
    // Attacker's name, target's name, weapon name and the server's text, in that order. They are
    // empty until handle_combat_event fills them just before the haptics, so the VR pulse and
    // radial blip steps can't use them.
    std::string A, T, W, X;
    const CombatantState* attacker = nullptr;
    // Centre of the shockwave ring: the target's own position when the snapshot has the target,
    // otherwise a point kAnchorDrop_m below the event.
    Vec3 anchor;
    // True when the target stands on a ship. The ring then takes the wood colour and skips the
    // water level tests, which are meant for ground and not for a deck.
    bool anchor_aboard = false;
    bool riposte = false;
    bool local_attacker = false, local_target = false;

    CpEvent(CombatPresentation& p_, ClientSession& s_, const CombatFrameContext& c_, const CombatEventMsg& e_)
        : p(p_), s(s_), ctx(c_), e(e_), world(e_.pos) {}

    // Nothing is spawned when there are no particle pools. The raise lifts the burst above the
    // event point, for events whose position lies at the feet or base of what is shown.
    void sparks(const Vec3& rgb, int n, float speed, float size, float raise = 0.0f) const {
        if (p.pools != nullptr) p.pools->spawn_sparks(e.pos + Vec3{0, raise, 0}, rgb, n, speed, size);
    }
    void dust(int n, float speed, float size, float raise = 0.0f) const {
        spawn_bone_dust(p, s, ctx, e.pos + Vec3{0, raise, 0}, n, speed, size);
    }
    // Uses the anchor, so it is valid only once the target has been looked up. An event centred on
    // its own position, such as a hard landing, calls spawn_heavy_block_shockwave directly.
    void shock(float k) const { spawn_heavy_block_shockwave(p, s, ctx, anchor, k, anchor_aboard); }
    void rumble() const {
        if (p.rumble_dust != nullptr) start_dust_pulse(*p.rumble_dust, e.pos);
    }
    // The feed hook is optional; without one the line is dropped.
    void feed(const std::string& line, const FeedColour& c) const {
        if (s.hooks.push_feed) s.hooks.push_feed(line, c);
    }
    void forensic(const std::string& line, const FeedColour& c) const { push_combat_forensic(p, s.clock, line, c); }
    std::string x_or(const char* d) const { return X.empty() ? std::string(d) : X; }
    // An event without an actor has no head to put the bark over. There is one bark per actor, so
    // a new line replaces the old one and restarts its time. The duration is stored twice, and
    // step_combat_presentation counts the field named seconds down.
    void bark(const std::string& text, float seconds, uint8_t speech) const {
        if (e.actor_id == 0) return;
        put_capped(p.barks, e.actor_id, OverheadBark{text, seconds, seconds, speech, 0, 0});
    }
    // Copies the spatial parameters as they stand, so call it after they are computed. The last
    // argument is a pitch for Event and RattleEmote and a strength for the two rumbles;
    // play_event_sounds reads it from the same field. Past the cap, new sounds are dropped.
    void sound(EventSoundKind what, uint8_t kind, float volume, float pitch_or_strength) const {
        if (p.sounds.size() < kEventSoundCap) p.sounds.push_back({what, kind, volume, pitch_or_strength, params});
    }
    // Uses the converted world point and the distance from the audio parameters, so it too depends
    // on those steps having run. A source of 0 means no known warrior made the noise.
    void blip(float strength, uint64_t source, uint32_t colour) const {
        if (p.blips.size() < kRadialBlipCap) p.blips.push_back({world, params.distance, strength, source, colour});
    }
    void ripple(float duration, float radius, float amplitude, float wave_number, float foam) const {
        if (p.ripples != nullptr)
            p.ripples->add_ripple(e.pos.x, e.pos.z, static_cast<float>(s.clock), duration, radius, amplitude,
                                  wave_number, foam);
    }
};

// ---- Step 15: the kinds ----

void cp_melee(CpEvent& v) {
    const CombatEventMsg& e = v.e;
    // Kinds without a case here fall through to default and do nothing, so the function can be
    // called for any event. The six theme functions all work this way.
    switch (e.kind) {
        case K::Hit: {
            // The modulo keeps the number inside the weapon table. When the attacker isn't in the
            // snapshot it becomes 0, and the heavy test below then fails, so an unseen attacker
            // gives the light burst.
            const uint8_t w = v.attacker != nullptr ? static_cast<uint8_t>(effective_weapon(*v.attacker) % kWeaponCount)
                                                    : 0;
            const bool heavy = v.attacker != nullptr && (w == 2 || w == 4 || w == 5 || w == 12);
            v.sparks(cp_rgb(0.92f, 0.88f, 0.75f), heavy ? 22 : 16, 4.6f, 0.034f);
            // spawn_bone_dust limits these counts. The heavy 11 gives 9 dust puffs and 4 chips,
            // the light 6 gives 6 and 3; beyond 9 a larger count adds nothing, while speed and
            // size still do.
            if (heavy) v.dust(11, 2.1f, 1.25f); else v.dust(6, 1.5f, 0.95f);
            if (e.target_id != 0) put_capped(v.p.hit_flash, e.target_id, kHitFlashLevel);
            v.forensic(format_hit_forensic(v.A, v.W, v.riposte, v.T, bone_name(e.detail), e.value),
                       v.local_target ? cp_col(0.94f, 0.42f, 0.36f) : cp_col(0.90f, 0.84f, 0.74f));
            break;
        }
        case K::Parried:
            v.sparks(cp_rgb(1.0f, 0.85f, 0.30f), 22, 5.5f, 0.028f);
            v.shock(1.0f);
            v.forensic(format_parry_forensic(v.T, v.A, v.W, swing_label(e.detail), e.value),
                       cp_col(0.48f, 0.88f, 0.98f));
            if (v.local_target) v.feed("PARRIED " + v.A + "! Riposte ready!", cp_col(0.45f, 0.92f, 1.0f));
            break;
        case K::ShieldBlocked: {
            v.sparks(cp_rgb(0.95f, 0.70f, 0.25f), 14, 4.0f, 0.026f);
            v.shock(1.05f);
            // A shield block with no target, in the hub and outside pocket mode, is taken as a
            // blow on one of the two quintains. It turns the post and gets no forensic line, since
            // there is no defender to name.
            const bool quintain = e.target_id == 0 && !v.s.pocket_mode &&
                                  session_current_arena(v.s) == ArenaId::GraveyardHub;
            if (quintain) {
                // The spin follows the blow's speed within limits: a value of 3 gives 5.25 and is
                // raised to 6.5, 10 gives 17.5, and 14 gives 24.5 and is held at 24.
                const float rate = std::clamp(e.value * 1.75f, 6.5f, 24.0f);
                // The two posts turn in opposite directions, hence the minus sign on the second. A
                // blow beyond 1.8 m of both leaves the rates as they were, though the feed line
                // below still appears.
                if (length(e.pos - kCpQuintainA) <= kCpQuintainReach_m) v.p.quintains.rate[0] = rate;
                else if (length(e.pos - kCpQuintainB) <= kCpQuintainReach_m) v.p.quintains.rate[1] = -rate;
                // The number shown is rounded at the first decimal and then cut to whole units. A
                // value of 5.96 becomes 60 tenths and prints 6; 5.94 becomes 59 tenths and prints
                // 5.
                if (v.local_attacker)
                    v.feed("QUINTAIN SHIELD STRUCK! (" + std::to_string(cp_tenths_units(e.value)) + " m/s tilt)",
                           cp_col(0.98f, 0.82f, 0.34f));
            } else {
                v.forensic(v.T + " SHIELD-BLOCKED " + v.A + " [" + v.W + "]", cp_col(0.76f, 0.82f, 0.88f));
            }
            break;
        }
        case K::GuardBroken:
            v.sparks(cp_rgb(1.0f, 0.45f, 0.15f), 18, 5.0f, 0.032f);
            v.shock(1.15f);
            v.forensic(v.A + " [Kick] GUARD-BROKE " + v.T + "!", cp_col(0.98f, 0.62f, 0.24f));
            // The forensic log records each guard break, but the feed reports it only when the
            // event's detail is not 0.
            if (e.detail != 0) v.feed(v.A + " KICK-BROKE " + v.T + "'s Guard!", cp_col(1.0f, 0.65f, 0.20f));
            break;
        case K::Disarmed:
            v.sparks(cp_rgb(1.0f, 0.50f, 0.20f), 24, 6.0f, 0.035f);
            v.forensic(v.A + " DISARMED " + v.T + " (0 Stamina)!", cp_col(0.98f, 0.56f, 0.22f));
            v.feed(v.A + " DISARMED " + v.T + "!", cp_col(1.0f, 0.55f, 0.20f));
            break;
        case K::Severed:
            v.sparks(cp_rgb(0.95f, 0.90f, 0.78f), 26, 6.2f, 0.042f);
            v.dust(8, 2.1f, 1.25f);
            v.forensic(v.A + " [" + v.W + "] SEVERED " + v.T + "'s " + bone_name(e.detail) + "!",
                       cp_col(0.96f, 0.36f, 0.30f));
            v.feed(v.T + " lost their " + bone_name(e.detail) + "!", cp_col(1.0f, 0.48f, 0.30f));
            break;
        case K::Shattered:
            v.sparks(cp_rgb(0.95f, 0.90f, 0.78f), 40, 7.5f, 0.048f);
            v.dust(14, 2.8f, 1.55f);
            // With no actor the name would read "The Void", so a collapse without an attacker gets
            // its own wording in both logs.
            if (e.actor_id != 0) {
                v.forensic(v.A + " [" + v.W + "] SHATTERED " + v.T + "!", cp_col(0.96f, 0.28f, 0.24f));
                v.feed(v.A + " SHATTERED " + v.T + "!", cp_col(1.0f, 0.36f, 0.26f));
            } else {
                v.forensic(v.T + " collapsed into bones!", cp_col(0.86f, 0.44f, 0.36f));
                v.feed(v.T + " collapsed into bones!", cp_col(0.95f, 0.45f, 0.35f));
            }
            break;
        case K::ArmorKnockedOff:
            v.sparks(cp_rgb(1.0f, 0.78f, 0.32f), 22, 5.4f, 0.032f);
            v.dust(5, 1.5f, 0.95f);
            v.forensic(v.A + " [" + v.W + "] SHATTERED " + v.T + "'s " + bone_name(e.detail) + " Armor!",
                       cp_col(0.96f, 0.76f, 0.34f));
            v.feed(v.A + " KNOCKED OFF " + v.T + "'s " + bone_name(e.detail) + " Armor!", cp_col(1.0f, 0.76f, 0.32f));
            break;
        case K::HardLanding:
            v.sparks(cp_rgb(0.95f, 0.88f, 0.72f), 20, 4.8f, 0.036f);
            v.dust(6, 1.7f, 1.1f);
            // The ring sits at the landing point and not at the anchor, and is passed as not
            // aboard. Ground colours and the water level tests therefore apply to it.
            spawn_heavy_block_shockwave(v.p, v.s, v.ctx, e.pos, 0.95f, false);
            // The warrior who fell is carried as the target, so this is the local player's own
            // fall. handle_combat_event treats it as an own event for the same reason.
            if (v.local_target)
                v.feed("BONE-CRUNCH LANDING! (" + std::to_string(cp_tenths_units(e.value)) + "m fall)",
                       cp_col(1.0f, 0.56f, 0.28f));
            break;
        case K::SpellRedirected: {
            v.sparks(cp_rgb(1.0f, 0.92f, 0.44f), 28, 6.6f, 0.036f);
            // The count is cut towards zero and is at least 1: a value of 2.9 shows x2 and 0.4
            // shows x1.
            const int64_t n = std::max<int64_t>(1, cp_truncated(e.value));
            v.feed(v.T + " SPELL-TENNIS REDIRECTED " + v.A + "'s bolt! (x" + std::to_string(n) + ")",
                   cp_col(1.0f, 0.92f, 0.44f));
            break;
        }
        case K::BladeClash:
            v.sparks(cp_rgb(1.0f, 0.92f, 0.42f), 34, 7.0f, 0.034f);
            v.shock(0.95f);
            v.forensic(v.A + " CLASHED BLADES with " + v.T + "! (0.28s Clash-Combo window)",
                       cp_col(0.98f, 0.90f, 0.44f));
            if (v.local_attacker || v.local_target)
                v.feed("BLADE CLASH! Clash-Combo window ready!", cp_col(1.0f, 0.92f, 0.42f));
            break;
        case K::ProjectileStrike: v.sparks(cp_rgb(0.65f, 0.65f, 0.68f), 8, 2.4f, 0.018f); break;
        case K::RibGraze:
            v.sparks(cp_rgb(0.92f, 0.88f, 0.76f), 16, 4.8f, 0.032f);
            v.dust(5, 1.5f, 0.9f);
            // The three escaped bytes are an em dash in UTF-8. The space after them is needed: a
            // hex escape takes in every hex digit that follows, so a 3 directly behind it would
            // become part of the escape.
            if (v.local_attacker || v.local_target)
                v.feed("Hollow Rib Graze! (*CLACK!* \xE2\x80\x94 35% between-rib deflection)",
                       cp_col(0.90f, 0.86f, 0.68f));
            break;
        case K::SpearImpale:
            v.sparks(cp_rgb(1.0f, 0.48f, 0.22f), 36, 7.2f, 0.04f);
            v.dust(10, 2.2f, 1.3f);
            v.forensic(format_impale_forensic(v.T, v.A, e.value),
                       cp_col(1.0f, 0.52f, 0.26f));
            v.feed(v.T + " IMPALED ON BRACED SPEAR! (" + std::to_string(cp_rounded(e.value)) + " dmg)",
                   cp_col(1.0f, 0.52f, 0.24f));
            break;
        case K::SourSpotShove:
            v.dust(4, 1.2f, 0.8f);
            // A hint on spacing meant for the one who struck, so neither the target nor bystanders
            // see it. The dust above is shown to everybody.
            if (v.local_attacker)
                v.feed("Sour-Spot Ash-Shaft Shove (30% dmg \xE2\x80\x94 step back for Steel Tip!)",
                       cp_col(0.86f, 0.80f, 0.64f));
            break;
        case K::BeardHookYank:
            v.sparks(cp_rgb(1.0f, 0.66f, 0.24f), 24, 5.8f, 0.034f);
            v.forensic(v.A + " [Axe Beard-Hook] YANKED OPEN " + v.T + "'s Shield/Parry (0.38s)!",
                       cp_col(1.0f, 0.68f, 0.26f));
            v.feed(v.A + " BEARD-HOOKED " + v.T + "'s Guard Open!", cp_col(1.0f, 0.68f, 0.26f));
            break;
        case K::GripToggled:
            v.sparks(cp_rgb(0.88f, 0.92f, 0.98f), 12, 3.0f, 0.022f);
            // The server may name the new grip in the event's text; the fixed wording stands in
            // when that text is empty.
            if (v.local_attacker) v.feed(v.x_or("Greatsword Grip Toggled!"), cp_col(0.86f, 0.92f, 1.0f));
            break;
        case K::MordhauCrush:
            v.sparks(cp_rgb(1.0f, 0.84f, 0.42f), 42, 7.8f, 0.048f);
            v.dust(16, 3.0f, 1.65f);
            v.forensic(v.A + " [Mordhau Crossguard] CRUSHED " + v.T + "'s Skull (12-Bone Scatter)!",
                       cp_col(1.0f, 0.42f, 0.24f));
            v.feed(v.A + " MORDHAU-CRUSHED " + v.T + "'s SKULL!", cp_col(1.0f, 0.46f, 0.24f));
            break;
        case K::FlailWrap:
            v.sparks(cp_rgb(1.0f, 0.62f, 0.22f), 22, 5.4f, 0.034f);
            v.dust(6, 1.6f, 1.0f);
            v.forensic(v.A + "'s Chain-Flail WRAPPED AROUND " + v.T + "'s Shield (55% Blunt)!",
                       cp_col(1.0f, 0.64f, 0.28f));
            if (v.local_attacker || v.local_target)
                v.feed("CHAIN-FLAIL WRAPPED SHIELD! (55% Blunt \xE2\x80\x94 Timed Parry <180ms stops it)",
                       cp_col(1.0f, 0.64f, 0.28f));
            break;
        case K::JointGapBypass:
            v.sparks(cp_rgb(0.96f, 0.34f, 0.32f), 24, 5.8f, 0.032f);
            v.dust(7, 1.8f, 1.1f);
            v.forensic(v.A + " [Ossuary Dagger] BYPASSED " + v.T + "'s Plate at Joint Gap!",
                       cp_col(0.98f, 0.42f, 0.36f));
            if (v.local_attacker || v.local_target)
                v.feed("JOINT-GAP DAGGER BYPASS! (Plate Ignored + Wire Popped)", cp_col(0.98f, 0.44f, 0.36f));
            break;
        default: break;
    }
}

void cp_bodies_and_magic(CpEvent& v) {
    const CombatEventMsg& e = v.e;
    switch (e.kind) {
        case K::VoidFall: v.feed(v.T + " plunged into the Abyss Void!", cp_col(1.0f, 0.35f, 0.20f)); break;
        case K::SpellDischarge: v.sparks(cp_rgb(0.48f, 0.86f, 1.0f), 16, 4.4f, 0.032f); break;
        case K::BoneWardRaised:
            v.sparks(cp_rgb(0.34f, 0.96f, 0.82f), 22, 4.6f, 0.034f);
            v.feed(v.A + " raised a BONE-WARD!", cp_col(0.36f, 0.96f, 0.82f));
            break;
        case K::RibsMended:
            v.sparks(cp_rgb(0.46f, 0.98f, 0.72f), 24, 5.2f, 0.036f);
            v.dust(4, 1.2f, 0.85f);
            v.feed(v.A + " wired " + v.T + "'s shattered ribs!", cp_col(0.46f, 0.98f, 0.74f));
            break;
        case K::LimbGrafted:
            v.sparks(cp_rgb(0.48f, 1.0f, 0.68f), 28, 5.8f, 0.038f);
            v.dust(6, 1.4f, 1.05f);
            v.feed(v.A + " GRAFTED a severed " + bone_name(e.detail) + " onto " + v.T + "!",
                   cp_col(0.48f, 1.0f, 0.68f));
            break;
        case K::ChannelInterrupted:
            v.sparks(cp_rgb(1.0f, 0.45f, 0.25f), 14, 3.8f, 0.028f);
            if (v.local_target) v.feed("EQUIP CHANNEL INTERRUPTED!", cp_col(1.0f, 0.42f, 0.28f));
            break;
        case K::EquipDone:
            v.sparks(cp_rgb(0.95f, 0.86f, 0.46f), 10, 3.2f, 0.024f);
            if (v.local_attacker) v.feed("Quick-drew belt sidearm!", cp_col(0.96f, 0.86f, 0.46f));
            break;
        case K::Slipping:
            if (v.local_target) v.feed("SLIPPING! Crouch [Ctrl] to brace!", cp_col(0.72f, 0.90f, 1.0f));
            break;
        case K::MoverCueA:
            v.sparks(cp_rgb(0.22f, 0.98f, 0.68f), 10, 2.4f, 0.022f);
            // A second sound on top of the one queued for this event's own kind. It borrows the
            // BoneWardRaised sound, quieter, and steps its pitch with the detail: a detail of 7
            // leaves 2 and gives 1.05 + 0.28 = 1.33.
            v.sound(EventSoundKind::Event, static_cast<uint8_t>(K::BoneWardRaised), 0.34f,
                    1.05f + 0.14f * static_cast<float>(e.detail % 5));
            break;
        case K::NecroMiracle:
            v.sparks(cp_rgb(0.20f, 1.0f, 0.68f), 30, 5.8f, 0.038f);
            v.feed(v.A + " wove [" + v.x_or("Necro Miracle") + "]!", cp_col(0.28f, 0.98f, 0.70f));
            break;
        case K::ThrallRaised:
            v.sparks(cp_rgb(0.24f, 0.98f, 0.66f), 32, 6.2f, 0.04f);
            v.dust(8, 1.8f, 1.15f);
            v.feed(v.A + " raised [" + v.x_or("Risen Thrall") + "]!", cp_col(0.28f, 0.98f, 0.70f));
            break;
        case K::ConduitBackfire:
            v.sparks(cp_rgb(1.0f, 0.36f, 0.18f), 30, 6.5f, 0.038f);
            v.feed(v.A + "'s overcharged Conduit Rod BACKFIRED into their wand-arm!", cp_col(1.0f, 0.38f, 0.22f));
            break;
        case K::HearthInterrupted:
            // The last argument raises the sparks 0.6 and the dust below 0.4 above the event
            // point.
            v.sparks(cp_rgb(0.96f, 0.34f, 0.24f), 22, 5.2f, 0.036f, 0.6f);
            v.dust(6, 1.8f, 1.0f, 0.4f);
            v.forensic(v.T + "'s [H] Bag Hearth INTERRUPTED (15s cooldown)!", cp_col(0.96f, 0.36f, 0.28f));
            if (v.local_target)
                v.feed("SACK-HEARTH INTERRUPTED! Spilled out (15s cooldown)", cp_col(0.96f, 0.34f, 0.26f));
            break;
        case K::Downed:
            v.dust(10, 2.2f, 1.3f);
            if (v.local_target)
                v.feed("DOWNED! Hold for crew/companion revive, or press [Space] to Rise at Graveyard.",
                       cp_col(0.88f, 0.18f, 0.22f));
            break;
        case K::Reassembled:
            v.sparks(cp_rgb(0.34f, 0.96f, 0.68f), 24, 5.2f, 0.036f);
            v.dust(8, 1.8f, 1.15f);
            // The server's text replaces the whole sentence here, not just a name within it.
            v.feed(v.X.empty() ? v.T + " was reassembled!" : v.X, cp_col(0.34f, 0.96f, 0.68f));
            break;
        default: break;
    }
}

void cp_ranged(CpEvent& v) {
    switch (v.e.kind) {
        case K::WeaponCue:
            // Shown for the local player's own weapon only, so other warriors' cues add no sparks.
            if (v.local_attacker) v.sparks(cp_rgb(0.82f, 0.68f, 0.42f), 4, 1.4f, 0.014f);
            break;
        case K::ArrowLoosed: v.sparks(cp_rgb(0.88f, 0.84f, 0.72f), 6, 2.8f, 0.016f); break;
        case K::LimbPinned:
            v.sparks(cp_rgb(0.96f, 0.76f, 0.42f), 24, 5.4f, 0.034f);
            v.dust(6, 1.6f, 1.0f);
            v.feed(v.A + "'s 110-lb Warbow PINNED a severed limb to timber/stone!", cp_col(0.98f, 0.78f, 0.42f));
            break;
        case K::ArrowYanked:
            v.dust(3, 1.0f, 0.75f);
            if (v.local_attacker) v.feed("Yanked stuck arrow free (+1 Quiver Arrow)!", cp_col(0.86f, 0.92f, 0.68f));
            break;
        case K::FireArrowLit:
            v.sparks(cp_rgb(1.0f, 0.56f, 0.16f), 18, 4.2f, 0.028f);
            if (v.local_attacker) v.feed("Pitch Fire-Arrow LIT from world flame!", cp_col(1.0f, 0.62f, 0.22f));
            break;
        case K::SonicCrack:
            v.sparks(cp_rgb(0.96f, 0.98f, 1.0f), 28, 7.6f, 0.034f);
            // Needs both the local player as attacker and a text from the server, which goes
            // inside the brackets. The sparks above appear in either case.
            if (v.local_attacker && !v.X.empty()) v.feed("SONIC *CRACK!* (" + v.X + ")", cp_col(0.92f, 0.96f, 1.0f));
            break;
        case K::BoneDust: v.dust(2, 0.8f, 0.65f); break;
        case K::Sparks: v.sparks(cp_rgb(0.98f, 0.88f, 0.52f), 18, 5.2f, 0.026f); break;
        case K::BoneClubSnatched:
            v.dust(5, 1.3f, 0.85f);
            if (v.local_attacker)
                v.feed("SNATCHED LOOSE " + v.x_or("BONE CLUB") + " (3 Fragile Hits)!", cp_col(0.94f, 0.90f, 0.76f));
            break;
        case K::BoneClubShattered:
            v.sparks(cp_rgb(0.95f, 0.90f, 0.78f), 26, 6.0f, 0.038f);
            v.dust(12, 2.4f, 1.35f);
            if (v.local_attacker)
                v.feed("IMPROVISED BONE CLUB SHATTERED INTO BONE-DUST!", cp_col(0.94f, 0.82f, 0.62f));
            break;
        case K::BlazingSkullIgnited:
            v.sparks(cp_rgb(1.0f, 0.58f, 0.18f), 20, 4.4f, 0.032f);
            if (v.local_attacker)
                v.feed("BLAZING SKULL IGNITED! (~180s hands-free 16m cave light & fire-arrow brazier)",
                       cp_col(1.0f, 0.68f, 0.24f));
            break;
        case K::BlazingSkullQuenched:
            v.dust(10, 2.2f, 1.25f);
            if (v.local_attacker) v.feed("Blazing Skull hissed & quenched in water!", cp_col(0.72f, 0.88f, 1.0f));
            break;
        default: break;
    }
}

void cp_speech(CpEvent& v) {
    const CombatEventMsg& e = v.e;
    switch (e.kind) {
        case K::SpokenLine:
            // Without text there is nothing to show over the head or in the feed. The event's
            // sound, and for a spoken line its radial blip, were queued earlier and stay.
            if (v.X.empty()) break;
            v.bark(v.X, kSpokenBarkS, 1);
            v.feed(v.A + ": \"" + v.X + "\"", cp_col(0.95f, 0.82f, 0.56f));
            break;
        case K::SquadCallout:
            if (v.X.empty()) break;
            v.bark(v.X, kCalloutBarkS, 0);
            v.feed("[Squad] " + v.A + ": " + v.X, cp_col(0.42f, 0.96f, 0.78f));
            break;
        case K::RattleEmote: {
            // Brings the server's number into 1 to 6 before it is cast to the enum: 0 becomes 1
            // and 9 becomes 6. The same number is stored for play_event_sounds, which casts it
            // again.
            const uint8_t k = std::clamp<uint8_t>(e.detail, 1, 6);
            v.sound(EventSoundKind::RattleEmote, k, 0.9f, v.pitch);
            const std::string label = rattle_emote_label(static_cast<RattleEmoteKind>(k));
            if (!label.empty()) {
                v.bark(label, kCalloutBarkS, 0);
                v.feed("[Rattle] " + v.A + ": \"" + label + "\"", cp_col(0.96f, 0.86f, 0.52f));
            }
            // Keyed by player id, unlike barks and hit flashes, which go by entity id. Warriors
            // with player id 0 are left out, as they would all share one entry.
            if (v.attacker != nullptr && v.attacker->player_id != 0) put_capped(v.p.speaking, v.attacker->player_id, kSpeakingS);
            break;
        }
        case K::CrewUpdate: {
            const FeedColour c = cp_col(0.42f, 0.98f, 0.78f);
            v.sparks(cp_rgb(0.38f, 0.96f, 0.78f), 22, 4.8f, 0.036f, 1.0f);
            // A short text addressed to the local player is taken as the crew code: it ends the
            // pending request and becomes the active code. A text longer than kCrewCodeMaxChars,
            // or one addressed to someone else, is shown as a plain update and leaves the crew
            // state alone.
            if (v.local_target && !v.X.empty() && v.X.size() <= kCrewCodeMaxChars) {
                v.s.crew.pending = false;
                v.s.crew.attempts = 0;
                v.s.crew.active_code = v.X;
                v.feed("Crew ready: " + v.X + " (?crew=" + v.X + ")", c);
            } else if (!v.X.empty()) {
                v.feed("Crew update: " + v.X, c);
            } else {
                v.feed("Crewmate spawned on your crew!", c);
            }
            break;
        }
        case K::ShantyPlayed: {
            if (!v.local_attacker) break;
            static constexpr const char* kInstruments[] = {"Ribcage Xylophone", "Skull War-Drum", "Hurdy-Gurdy",
                                                          "Bone Flute"};
            if (e.detail == 0) {
                v.feed("Stowed shanty instrument", cp_col(0.78f, 0.82f, 0.88f));
            } else {
                // The detail counts from 1: 1 picks the first name, 4 the last, and 9 is held at
                // 4. Detail 0 must be handled before this line, or the index would be -1.
                const char* name = kInstruments[std::min<uint8_t>(e.detail, 4) - 1];
                v.feed(std::string("Playing ") + name + " ([J] cycle / attack to stow)", cp_col(0.96f, 0.86f, 0.48f));
            }
            break;
        }
        case K::FamiliarGreeted:
            v.sparks(cp_rgb(0.98f, 0.84f, 0.38f), 16, 3.6f, 0.028f);
            v.sparks(cp_rgb(0.98f, 0.34f, 0.46f), 14, 2.6f, 0.03f, 0.18f);
            // Borrows the MoverCueA sound at a higher pitch, in addition to the sound queued for
            // the greeting itself.
            v.sound(EventSoundKind::Event, static_cast<uint8_t>(K::MoverCueA), 0.58f, 1.65f);
            v.feed(v.x_or("Greeted Crypt Familiar!"), cp_col(0.98f, 0.84f, 0.38f));
            break;
        default: break;
    }
}

void cp_sea(CpEvent& v) {
    const CombatEventMsg& e = v.e;
    switch (e.kind) {
        case K::RamImpact:
            v.sparks(cp_rgb(0.88f, 0.62f, 0.28f), 22, 6.2f, 0.044f);
            v.feed("BRONZE RAM IMPACT! (-" + std::to_string(cp_rounded(e.value)) + " Hull HP)",
                   cp_col(1.0f, 0.68f, 0.28f));
            break;
        case K::ShipSunk:
            v.sparks(cp_rgb(0.34f, 0.86f, 0.96f), 36, 7.2f, 0.052f);
            if (v.p.pools != nullptr) v.p.pools->spawn_sea_spray(e.pos, {0.0f, 1.8f, 0.0f}, 18, 4.2f);
            // The arguments are duration, radius, amplitude, wave number and foam. A ship going
            // down makes a longer and higher ripple than a splash, which uses 2.6 and 0.24, with
            // the same radius.
            v.ripple(3.2f, 1.85f, 0.34f, 9.0f, 0.35f);
            v.feed("ARGONAUT GALLEY SUNK! Trade Crates spilled as Flotsam!", cp_col(1.0f, 0.36f, 0.28f));
            break;
        case K::FlotsamWinched:
            v.sparks(cp_rgb(0.96f, 0.84f, 0.32f), 16, 4.4f, 0.034f);
            v.feed("WINCHED FLOTSAM CRATE ABOARD! (Heavy Load: Wind-Warp Locked)", cp_col(0.98f, 0.84f, 0.36f));
            break;
        case K::WaterSplash:
            v.sparks(cp_rgb(0.42f, 0.82f, 0.98f), 18, 4.2f, 0.036f);
            if (v.p.pools != nullptr) v.p.pools->spawn_sea_spray(e.pos, {0.0f, 1.2f, 0.0f}, 8, 2.4f);
            v.ripple(2.6f, 1.85f, 0.24f, 11.0f, 0.35f);
            // A body going in has no actor (a fall, a throw, a sinking deck); a
            // splash with an actor is a bucket or a worker dousing a building,
            // and the worker's event carries the building's id in the target
            // field, which may equal the local warrior's id.
            if (v.local_target && e.actor_id == 0) v.feed("OVERBOARD IN OPEN SEA!", cp_col(0.48f, 0.88f, 1.0f));
            break;
        case K::Harvest: {
            v.sparks(cp_rgb(0.48f, 0.92f, 0.68f), 16, 3.8f, 0.032f, 0.45f);
            const ArenaId arena = session_current_arena(v.s);
            const bool kelp_arena = arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean ||
                                    arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress ||
                                    arena == ArenaId::PersonalIsland;
            // The stalks cut are the ones the frame draws: its underwater
            // site (the region's biome and seed, the hub's own field at
            // home). Another seed would cut stalks of a forest nobody sees.
            IslandBiome biome{};
            uint64_t seed = 0;
            // The modulo keeps the level's palette number inside the region biomes before the
            // cast. Arenas that aren't biome islands pass HomeFjord.
            const IslandBiome region_biome = island_biome_arena(arena)
                                                 ? static_cast<IslandBiome>(v.s.level.desc.palette % kRegionBiomeCount)
                                                 : IslandBiome::HomeFjord;
            // The cheap tests come first. underwater_site is last because it fills in biome and
            // seed as well as answering whether there is a site; both are used only when it
            // returns true.
            if (e.pos.y < kCpKelpCutBelow_m && !v.s.pocket_mode && kelp_arena &&
                underwater_site(arena, region_biome, v.s.level.desc.seed, biome, seed)) {
                procgen::sever_kelp_stalks_along_segment(arena, biome, seed, e.pos - kCpKelpCutHalfSpan,
                                                         e.pos + kCpKelpCutHalfSpan, kCpKelpCutStrength, v.p.kelp);
            }
            break;
        }
        case K::ShipCannon:
            v.sparks(cp_rgb(1.0f, 0.56f, 0.16f), 16, 3.2f, 0.026f);
            if (!v.X.empty()) v.feed(v.X, cp_col(1.0f, 0.64f, 0.22f));
            break;
        case K::ShipNotice:
            v.sparks(cp_rgb(1.0f, 0.62f, 0.18f), 26, 7.8f, 0.045f);
            v.dust(18, 4.8f, 1.85f);
            if (!v.X.empty()) v.feed(v.X, cp_col(1.0f, 0.78f, 0.32f));
            break;
        default: break;
    }
}

void cp_steam_puffs(CpEvent& v) {
    if (v.p.pools == nullptr) return;
    // Five puffs set 1.25 radians apart, at 0, 1.25, 2.5, 3.75 and 5.0. That is close to a fifth
    // of a circle (1.257), so they form an almost even ring that drifts outwards and up.
    for (int i = 0; i < 5; ++i) {
        // The soft list is shared with the ring and bone dust, which compare it with caps of their
        // own. Leaving the loop is right here, since the list doesn't shrink while it runs.
        if (v.p.pools->soft.size() >= kSteamPuffCap) return;
        const float a = 1.25f * static_cast<float>(i);
        SoftParticle q;
        q.position = v.e.pos + Vec3{0.45f * std::cos(a), 0.35f, 0.45f * std::sin(a)};
        q.velocity = {0.6f * std::cos(a), 1.85f, 0.6f * std::sin(a)};
        q.colour = {0.82f, 0.86f, 0.90f};
        q.life = q.life_total = 0.85f;
        q.size_birth = 0.45f;
        q.size_death = 1.55f;
        q.alpha = 0.55f;
        q.accel_y = 0.15f;
        v.p.pools->soft.push_back(q);
    }
}

void cp_world(CpEvent& v) {
    const CombatEventMsg& e = v.e;
    switch (e.kind) {
        case K::WorldImpact:
            v.sparks(cp_rgb(1.0f, 0.72f, 0.25f), 16, 4.2f, 0.024f);
            // The detail selects the extra effect. 250 adds a rumble and a dust pulse, 240 to 242
            // a lower rumble without the pulse, and other values leave just the sparks.
            if (e.detail == 250) {
                v.sound(EventSoundKind::BoulderRumble, 0, 1.0f, 1.15f);
                v.rumble();
                if (!v.X.empty()) v.feed(v.X, cp_col(0.88f, 0.82f, 0.68f));
            } else if (e.detail >= 240 && e.detail <= 242) {
                v.sound(EventSoundKind::BoulderRumble, 0, 1.0f, 0.9f);
                if (!v.X.empty()) v.feed(v.X, cp_col(0.48f, 0.88f, 1.0f));
            }
            break;
        case K::TalosPlugRuptured:
            v.sparks(cp_rgb(1.0f, 0.54f, 0.16f), 42, 7.2f, 0.048f);
            v.rumble();
            v.feed(v.x_or("TALOS ICHOR-PLUG RUPTURED! Strike his crest while he kneels!"), cp_col(1.0f, 0.68f, 0.22f));
            break;
        case K::HydraHeadSevered:
            v.sparks(cp_rgb(0.95f, 0.88f, 0.72f), 30, 6.2f, 0.044f);
            // The detail counts heads from 0, so the first one severed prints 1/7 and a detail of
            // 6 prints 7/7. The sum is done in int and can't wrap.
            v.feed("HYDRA HEAD SEVERED (" + std::to_string(e.detail + 1) + "/7)! Cauterize with Fire/Aether!",
                   cp_col(1.0f, 0.56f, 0.24f));
            break;
        case K::HydraStumpCauterized:
            v.sparks(cp_rgb(1.0f, 0.42f, 0.12f), 26, 5.4f, 0.038f);
            v.feed("Hydra neck stump CAUTERIZED!", cp_col(1.0f, 0.48f, 0.18f));
            break;
        case K::GateBreached:
            v.sparks(cp_rgb(0.95f, 0.48f, 0.20f), 44, 7.8f, 0.052f);
            v.rumble();
            v.feed("FORTRESS GATEHOUSE BREACHED! Push to the War-Standard!", cp_col(1.0f, 0.42f, 0.24f));
            break;
        case K::WarStandardCaptured:
            v.sparks(cp_rgb(1.0f, 0.84f, 0.26f), 36, 6.8f, 0.048f);
            v.feed(v.A + " CAPTURED THE GUILD WAR-STANDARD! Loot the Vault!", cp_col(1.0f, 0.86f, 0.30f));
            break;
        case K::PlunderCrateLooted:
            v.sparks(cp_rgb(0.98f, 0.82f, 0.28f), 28, 5.6f, 0.04f);
            v.feed("HEAVY PLUNDER CRATE LOOTED! Sail home - Wind-Warp LOCKED!", cp_col(0.98f, 0.82f, 0.28f));
            break;
        case K::SkyBeaconRaised:
            v.sparks(cp_rgb(0.96f, 0.76f, 0.28f), 36, 7.0f, 0.05f);
            v.feed("COLOSSAL SKY-BEACON RAISED ON THE HORIZON! (" + v.x_or("Raid Boss") + ")",
                   cp_col(0.96f, 0.76f, 0.28f));
            break;
        case K::FireIgnited: v.sparks(cp_rgb(1.0f, 0.46f, 0.12f), 20, 4.6f, 0.036f, 0.35f); break;
        case K::FireDoused:
            v.sparks(cp_rgb(0.72f, 0.88f, 0.96f), 14, 3.6f, 0.032f, 0.4f);
            cp_steam_puffs(v);
            break;
        case K::ArsonReported:
            v.sparks(cp_rgb(1.0f, 0.28f, 0.14f), 24, 5.2f, 0.04f);
            v.feed("HOSTILE ARSON REPORTED ON WOODEN STRUCTURE!", cp_col(1.0f, 0.34f, 0.22f));
            break;
        case K::TimberRepaired:
            v.sparks(cp_rgb(0.92f, 0.78f, 0.42f), 18, 4.0f, 0.032f);
            v.feed(v.A + " repaired Timber structure!", cp_col(0.58f, 0.96f, 0.62f));
            break;
        case K::CrowsStartled:
            // The marker's strength follows how loud the event is at the listener, within limits:
            // a gain of 0.1 gives 0.16 and is raised to 0.3, 0.5 gives 0.8, and 1.0 is held at
            // 1.0. The source is 0 when the one who startled them isn't in the snapshot.
            v.blip(std::clamp(v.params.gain * 1.6f, 0.3f, 1.0f), v.attacker != nullptr ? v.attacker->entity_id : 0,
                   kBlipCrows);
            v.feed("Crows startled nearby!", cp_col(0.94f, 0.74f, 0.38f));
            break;
        case K::WildlifeDisturbed:
            v.blip(std::clamp(v.params.gain * 1.4f, 0.25f, 0.95f), v.attacker != nullptr ? v.attacker->entity_id : 0,
                   kBlipWildlife);
            break;
        case K::WarningBell:
            // Full strength whatever the distance, unlike crows and wildlife, whose markers fade
            // with the gain.
            v.blip(1.0f, v.attacker != nullptr ? v.attacker->entity_id : 0, kBlipBell);
            v.feed("ISLAND WARNING BELL RUNG! Workers evacuating to Underground Bunker!", cp_col(0.98f, 0.82f, 0.34f));
            break;
        case K::BunkerSealed:
            v.sparks(cp_rgb(0.72f, 0.78f, 0.86f), 18, 4.2f, 0.036f);
            v.feed("Underground Crypt Vault Bunker SEALED (100% unbreachable)!", cp_col(0.42f, 0.94f, 0.72f));
            break;
        case K::OutlawBranded:
            v.sparks(cp_rgb(0.96f, 0.16f, 0.16f), 28, 5.8f, 0.045f, 1.2f);
            v.feed("CRIMSON OUTLAW BRANDED! Position broadcasting on [N] Sea Chart!", cp_col(0.98f, 0.24f, 0.22f));
            break;
        case K::BountyClaimed:
            v.sparks(cp_rgb(0.98f, 0.82f, 0.28f), 30, 6.2f, 0.044f, 1.0f);
            v.feed("OUTLAW SKULL BOUNTY CLAIMED!", cp_col(0.98f, 0.84f, 0.32f));
            break;
        case K::LighthouseArtillery:
            v.sparks(cp_rgb(0.22f, 0.98f, 0.54f), 24, 5.5f, 0.044f);
            v.feed("Harbor Lighthouse opened Soul-Fire Artillery on Marked Outlaw!", cp_col(0.32f, 0.98f, 0.58f));
            break;
        case K::TrapSprung:
            v.sparks(cp_rgb(0.86f, 0.62f, 0.34f), 16, 4.6f, 0.038f);
            v.rumble();
            // Other details stop at the sparks and the dust pulse, and their text isn't shown.
            if (e.detail == 0 || e.detail == 6) {
                // The kind of rumble is chosen from the wording of the server's text, case
                // included, so changing those messages changes the sound. The strength grows with
                // the value but has a floor: for a mine, 2 gives 0.9 and is raised to 1.1, while 4
                // gives 1.8.
                const bool mine = v.X.find("Mine") != std::string::npos ||
                                  v.X.find("Dungeon Unsealed") != std::string::npos;
                if (mine) v.sound(EventSoundKind::MineRumble, 0, 1.0f, std::max(e.value * 0.45f, 1.1f));
                else v.sound(EventSoundKind::BoulderRumble, 0, 1.0f, std::max(e.value * 0.45f, 1.0f));
                if (!v.X.empty()) v.feed(v.X, cp_col(0.98f, 0.68f, 0.28f));
            }
            break;
        case K::TrapRearmed: v.sparks(cp_rgb(0.58f, 0.86f, 0.62f), 12, 3.2f, 0.028f); break;
        case K::RopeCut: v.sparks(cp_rgb(0.96f, 0.84f, 0.42f), 14, 4.2f, 0.028f); break;
        case K::BrazierCrushed:
            v.sparks(cp_rgb(1.0f, 0.48f, 0.14f), 28, 6.2f, 0.044f);
            v.feed("HANGING BRAZIER CRUSHED " + v.T + "!", cp_col(1.0f, 0.56f, 0.22f));
            break;
        case K::SlickSpawned:
            v.sparks(e.detail == 1 ? cp_rgb(0.62f, 0.90f, 1.0f) : cp_rgb(0.25f, 0.22f, 0.26f), 16, 3.6f, 0.032f);
            break;
        case K::StrutShattered:
            v.sparks(cp_rgb(0.76f, 0.56f, 0.30f), 24, 5.4f, 0.04f);
            v.dust(8, 2.0f, 1.15f);
            v.feed(v.A + " SHATTERED scaffolding strut!", cp_col(0.96f, 0.78f, 0.42f));
            break;
        case K::BossClimbGrab:
            v.dust(4, 1.2f, 0.85f);
            if (v.local_attacker)
                v.feed("CLIMBING COLOSSUS - [RMB] Brace vs Thrash, [LMB] Shatter Seal!", cp_col(1.0f, 0.86f, 0.36f));
            break;
        case K::BossClimbFlung:
            v.sparks(cp_rgb(1.0f, 0.52f, 0.24f), 20, 5.6f, 0.036f);
            if (v.local_target) v.feed("FLUNG FROM COLOSSUS (Out of Stamina)!", cp_col(1.0f, 0.38f, 0.24f));
            break;
        case K::RopeSwingGrab: v.sparks(cp_rgb(0.88f, 0.78f, 0.46f), 8, 2.8f, 0.024f); break;
        case K::RopeSwingRelease: v.dust(4, 1.8f, 0.8f); break;
        case K::Knockback:
            v.sparks(cp_rgb(0.98f, 0.86f, 0.44f), 14, 3.6f, 0.028f, 1.1f);
            if (!v.X.empty()) v.feed(v.X, cp_col(0.98f, 0.86f, 0.44f));
            break;
        case K::RingLawToggled:
            v.sparks(cp_rgb(0.98f, 0.80f, 0.32f), 24, 5.2f, 0.034f, 2.2f);
            v.feed("Dueling Ring Law -> " + v.x_or("Toggled"), cp_col(0.98f, 0.82f, 0.38f));
            break;
        case K::ExitChestPopped:
            v.sparks(cp_rgb(0.33f, 0.94f, 0.63f), 30, 6.0f, 0.04f, 0.7f);
            v.forensic(v.A + " popped out of " + v.x_or("Exit Chest") + "!", cp_col(0.33f, 0.94f, 0.63f));
            if (v.local_attacker) v.feed("Popped out of " + v.x_or("Bound Exit Chest") + "!", cp_col(0.33f, 0.94f, 0.63f));
            break;
        case K::SpoilsAutoBanked:
            v.sparks(cp_rgb(0.33f, 0.94f, 0.63f), 18, 4.2f, 0.03f, 0.6f);
            v.feed(v.x_or("Auto-banked unbanked spoils into Unified Vault!"), cp_col(0.33f, 0.94f, 0.63f));
            break;
        case K::GongRung:
            v.sparks(cp_rgb(1.0f, 0.80f, 0.26f), 40, 7.2f, 0.05f);
            v.rumble();
            v.blip(1.0f, 0, kBlipGong);
            v.feed(v.x_or("BRONZE COUNTERWEIGHT GONG RUNG! The Barrow Gate rises!"), cp_col(1.0f, 0.84f, 0.32f));
            break;
        case K::BasecampLit:
            v.sparks(cp_rgb(1.0f, 0.58f, 0.18f), 28, 5.2f, 0.04f, 0.35f);
            v.feed(v.x_or("EXPEDITION BASECAMP LIT! Safe Haven & Local Respawn Bound!"), cp_col(0.98f, 0.78f, 0.34f));
            break;
        case K::TextNotice:
            if (!v.X.empty()) v.feed(v.X, cp_col(0.42f, 0.96f, 0.76f));
            break;
        case K::WebSnare: v.sparks(cp_rgb(0.88f, 0.94f, 0.86f), 14, 3.8f, 0.03f); break;
        case K::SluiceWinch:
            if (!v.X.empty()) v.feed(v.X, cp_col(1.0f, 0.78f, 0.28f));
            break;
        case K::ColosseumStandard: {
            if (v.X.empty()) break;
            const uint8_t b = e.detail;
            // Details 1 and 4 share the red, 2 and 5 the blue, and the rest take gold.
            const FeedColour c = (b == 1 || b == 4)   ? cp_col(0.96f, 0.34f, 0.30f)
                                 : (b == 2 || b == 5) ? cp_col(0.36f, 0.70f, 1.0f)
                                                      : cp_col(1.0f, 0.84f, 0.34f);
            v.feed(v.X, c);
            break;
        }
        default: break;
    }
}

// ---- Steps 3 to 13 ----

Vec3 cp_deck_to_world(const ClientSession& s, const CombatantState* c, const Vec3& p, bool* aboard) {
    // A warrior aboard has its position in deck coordinates, which the ship's transform turns into
    // world space. With no warrior, no ship id or no such ship in the snapshot, the point comes
    // back unchanged. The aboard flag is only ever set to true, so the caller must start it at
    // false.
    if (c == nullptr) return p;
    const ShipState* ship = cp_ship(s, cf::ship_id(*c));
    if (ship == nullptr) return p;
    if (aboard != nullptr) *aboard = true;
    return ship_world_transform(*ship).transform_point(p);
}

void cp_vr_pulse(CpEvent& v) {
    // Pulses are for a player in VR who took part in the event, on either side.
    if (!v.ctx.vr_active || !(v.local_attacker || v.local_target)) return;
    auto pulse = [&](VrHand h, uint8_t ev, float strength) {
        if (v.p.vr_pulses.size() < kVrPulseCap) v.p.vr_pulses.push_back({h, ev, strength});
    };
    switch (v.e.kind) {
        case K::Parried:
        case K::BladeClash: pulse(VrHand::Right, kVrPulseImpact, 1.0f); return;
        case K::ShieldBlocked: pulse(VrHand::Left, kVrPulseImpact, 0.92f); return;
        // The attacker feels it in the right hand, the one whose armour came off in both.
        case K::ArmorKnockedOff:
            pulse(v.local_attacker ? VrHand::Right : VrHand::Both, kVrPulseArmour, 1.0f);
            return;
        default: break;
    }
    // Kinds that depend on the side. The attacker's branch comes first, so a warrior who is both
    // actor and target gets the attacker's pulse. Being hit gives no pulse here; that player gets
    // the damage flash.
    if (v.local_attacker) {
        if (v.e.kind == K::Hit || v.e.kind == K::Severed || v.e.kind == K::Shattered)
            pulse(VrHand::Right, kVrPulseStrike, 1.0f);
        else if (v.e.kind == K::WeaponCue) pulse(VrHand::Both, kVrPulseBow, 1.0f);
        else if (v.e.kind == K::LanceImpact) pulse(VrHand::Right, kVrPulseLance, 1.0f);
    } else if (v.e.kind == K::LanceImpact) {
        pulse(VrHand::Both, kVrPulseLance, 1.0f);
    }
}

void cp_radial_blip(CpEvent& v, bool own) {
    // The local player's own actions would only mark the player's own position. Kinds outside the
    // switch get no marker from here, though a theme function may add one later.
    if (own) return;
    uint32_t colour = 0;
    switch (v.e.kind) {
        case K::Parried:
        case K::BladeClash: colour = kBlipParry; break;
        case K::SpokenLine: colour = kBlipSpoken; break;
        case K::MeleeSwing:
        case K::Hit:
        case K::GuardBroken: colour = kBlipMelee; break;
        default: return;
    }
    // A gain of 0.1 gives 0.145 and is raised to 0.25, so a faint event still shows; 0.5 gives
    // 0.725, and gains from about 0.69 up reach 1.0.
    v.blip(std::clamp(v.params.gain * 1.45f, 0.25f, 1.0f), v.attacker != nullptr ? v.attacker->entity_id : 0, colour);
}

}  // namespace

std::string format_hit_forensic(const std::string& a, const std::string& w, bool riposte, const std::string& t,
                                const char* bone, float damage) {
    return cp_format(kForensicCutHit, "%s [%s%s] -> %s's %s: %.0f dmg", a.c_str(), w.c_str(),
                     riposte ? "  |  Riposte" : "", t.c_str(), bone, static_cast<double>(damage));
}

std::string format_parry_forensic(const std::string& t, const std::string& a, const std::string& w, const char* swing,
                                  float timing_ms) {
    // The sign of the timing is dropped, so -42.3 prints as 42ms. The two escaped bytes are the
    // Greek capital delta in UTF-8.
    return cp_format(kForensicCutParry, "%s PARRIED %s [%s  |  %s] (\xCE\x94 %.0fms -> Riposte armed)", t.c_str(),
                     a.c_str(), w.c_str(), swing, static_cast<double>(std::fabs(timing_ms)));
}

std::string format_impale_forensic(const std::string& t, const std::string& a, float damage) {
    return cp_format(kForensicCutHit, "%s IMPALED on %s's Braced Spear! (%.0f pierce dmg)", t.c_str(), a.c_str(),
                     static_cast<double>(damage));
}

std::string lookup_entity_name(const ClientSession& s, uint64_t id) {
    // Two fallbacks with different meanings: "The Void" for no id or no snapshot at all,
    // "Skeleton" for an id the held snapshot doesn't contain. The result is not empty in either
    // case, so messages can be built without a test.
    if (id == 0 || !s.current.held) return "The Void";
    const CombatantState* c = cp_find(s, id);
    if (c == nullptr) return "Skeleton";
    return combatant_display_name(*c);
}

const char* bone_name(uint8_t bone) {
    // Any number from 8 up, including one that is no bone at all, reads "Leg". The result is never
    // null, which the string joins and the %s formats rely on.
    switch (bone) {
        case 0: return "Pelvis";
        case 1: return "Ribcage";
        case 2: return "Skull";
        case 3: return "Jaw";
        case 4:
        case 5: return "Shield Arm";
        case 6:
        case 7: return "Sword Arm";
        default: return "Leg";
    }
}

const char* swing_label(uint8_t swing) {
    switch (swing) {
        case 1: return "Slash";
        case 2: return "Alt-Slash";
        case 3: return "Overhead";
        case 4: return "Alt-Overhead";
        case 5: return "Stab";
        default: return "Strike";
    }
}

void push_combat_forensic(CombatPresentation& p, double clock, const std::string& text, const FeedColour& c) {
    ChatLineEntry line;
    line.channel = static_cast<uint8_t>(ChatChannel::System);
    line.text = text;
    line.time = clock;
    line.has_custom_color = true;
    line.custom_color[0] = c.r;
    line.custom_color[1] = c.g;
    line.custom_color[2] = c.b;
    // The alpha is fixed at opaque; the one in the colour passed in is not used.
    line.custom_color[3] = 1.0f;
    // New lines go in at the back and the oldest leave at the front, so the log keeps the latest
    // kForensicLogCap lines.
    p.forensic.push_back(std::move(line));
    while (p.forensic.size() > kForensicLogCap) p.forensic.pop_front();
}

HapticProfile classify_combat_event_haptic(CombatEventKind kind, uint64_t local, uint64_t attacker, uint64_t target) {
    // Bystanders feel nothing. The test on 0 is needed as well: events without an actor or target
    // carry id 0, which would otherwise match a client that has no warrior yet.
    if (local == 0 || (local != attacker && local != target)) return kHapticNone;
    switch (kind) {
        case K::Parried:
        case K::ShieldBlocked:
        case K::SpellRedirected:
        case K::BladeClash: return kHapticParry;
        case K::GuardBroken:
        case K::Disarmed:
        case K::ArmorKnockedOff:
        case K::FlailWrap: return kHapticGuardBreak;
        case K::Severed:
        case K::Shattered:
        case K::SpearImpale:
        case K::MordhauCrush:
        case K::KrakenSevered: return kHapticSever;
        case K::ArrowLoosed:
        // Only the one who shoots feels the shot. The kinds above give both sides the same
        // profile.
        case K::SonicCrack: return local == attacker ? kHapticShot : kHapticNone;
        case K::WorldImpact:
        case K::HardLanding: return kHapticStructure;
        default: return kHapticNone;
    }
}

namespace {

Vec3 cp_dust_light(const CombatFrameContext& ctx, const ClientSession& s, const Vec3& at) {
    const ArenaId arena = session_current_arena(s);
    const ProcgenLayout* layout = s.level.layout_present ? &s.level.layout : nullptr;
    const float sky = eval_subterranean_sky_openness(arena, layout, s.level.desc, at);
    // Stands in when the frame has no lights, so that the sampler still gets a valid reference and
    // the dust is lit by the sky value and the tint. Being static, it is built once.
    static const LightManager kNoLights;
    return sample_local_dust_illumination(at, ctx.lights != nullptr ? *ctx.lights : kNoLights, sky, kCpDustTint);
}

}  // namespace

void spawn_heavy_block_shockwave(CombatPresentation& p, const ClientSession& s, const CombatFrameContext& ctx,
                                 const Vec3& c, float k, bool aboard) {
    if (p.pools == nullptr) return;
    const ArenaId arena = session_current_arena(s);
    Vec3 base = kCpStone;
    // Aboard, the colour is wood and the height tests are skipped: a deck may lie at a height
    // where the ground rules would take the point for water and draw no ring.
    if (aboard) {
        base = kCpWood;
    } else {
        // At or below these heights the point counts as water and gets no dust ring. The hub's
        // limit is lower than that of the ocean, biome island and fortress arenas.
        if (arena == ArenaId::GraveyardHub && c.y <= -0.27f) return;
        if ((arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress) &&
            c.y <= 0.08f)
            return;
        if (arena == ArenaId::BiomeIsland) {
            base = c.y < 1.6f ? kCpSand : kCpSoil;
        } else if (arena == ArenaId::GraveyardHub) {
            // In the hub, sand lies below 1.45 m; above that, a road or plaza weight over 0.35
            // gives stone and the rest soil. Arenas not named in these tests keep the stone set at
            // the start.
            base = c.y < 1.45f ? kCpSand : (starter_island_road_or_plaza_weight(c.x, c.z) > 0.35f ? kCpStone : kCpSoil);
        }
    }
    // Tested before the light is sampled, so a suppressed ring costs little and draws no random
    // numbers.
    if (ctx.dust_suppression > kDustSuppressionLimit) return;
    const Vec3 L = cp_dust_light(ctx, s, c + Vec3{0.0f, 0.25f, 0.0f});
    const Vec3 mixed = base + (kCpRingMix - base) * kCpRingMixShare;
    const Vec3 colour{mixed.x * L.x, mixed.y * L.y, mixed.z * L.z};
    ParticleRandom& rng = p.pools->rng;
    for (int i = 0; i < kCpRingParticles; ++i) {
        // Tested for each particle, so a nearly full list may end up with part of a ring.
        if (p.pools->soft.size() >= kRingDustCap) return;
        const float u1 = next_particle_randf(rng), u2 = next_particle_randf(rng), u3 = next_particle_randf(rng);
        // Twelve directions 30 degrees apart, each shifted by up to a small random amount so the
        // ring doesn't look stamped. The same angle sets position and velocity, so the dust moves
        // straight outwards.
        const float a = 2.0f * kCpPi * static_cast<float>(i) / static_cast<float>(kCpRingParticles) + 0.12f * u1;
        // The factor k scales speed and puff size but not the number of particles: a kick that
        // breaks a guard (1.15) throws a wider ring than a blade clash (0.95).
        const float m = (2.0f + 0.5f * std::fabs(u2)) * k;
        SoftParticle q;
        q.position = c + Vec3{0.22f * std::cos(a), 0.11f, 0.22f * std::sin(a)};
        q.velocity = {m * std::cos(a), 0.15f, m * std::sin(a)};
        q.colour = colour;
        q.life = q.life_total = 0.46f + 0.16f * std::fabs(u3);
        q.size_birth = 0.12f * k;
        q.size_death = 0.36f * k;
        q.alpha = 0.32f;
        q.accel_y = -0.28f;
        q.puff = 1;
        p.pools->soft.push_back(q);
    }
}

void spawn_bone_dust(CombatPresentation& p, const ClientSession& s, const CombatFrameContext& ctx, const Vec3& c, int n,
                     float speed, float size) {
    if (p.pools == nullptr) return;
    const Vec3 L = cp_dust_light(ctx, s, c);
    const Vec3 colour{0.72f * L.x, 0.68f * L.y, 0.59f * L.z};
    ParticleRandom& rng = p.pools->rng;
    const int dust = n < 1 ? 0 : std::min(n, kCpBoneDustMax);
    for (int i = 0; i < dust; ++i) {
        // Leaves only the dust loop. The chips below go into the sparks list under a cap of their
        // own and may still have room.
        if (p.pools->soft.size() >= kBoneDustCap) break;
        float u[7];
        // The numbers are drawn into an array first, so their order stays fixed however the lines
        // below use them.
        for (float& x : u) x = next_particle_randf(rng);
        SoftParticle q;
        q.velocity = {u[0] * speed, (0.14f + 0.45f * std::fabs(u[1])) * speed, u[2] * speed};
        q.life = q.life_total = 0.44f + 0.28f * std::fabs(u[3]);
        q.position = c + Vec3{0.12f * u[4], 0.08f * u[5], 0.12f * u[6]};
        q.colour = colour;
        q.size_birth = 0.09f * size;
        q.size_death = 0.28f * size;
        q.alpha = 0.30f;
        q.accel_y = -0.65f;
        q.puff = 1;
        p.pools->soft.push_back(q);
    }
    // Small requests still give 2 chips, even a count of 0. From 4 up it is half the capped count:
    // 6 gives 3, and 18 is first held at 9 and gives 4.
    const int chips = n < 4 ? 2 : std::min(std::min(n, kCpBoneDustMax) / 2, kCpBoneChipsMax);
    for (int i = 0; i < chips; ++i) {
        if (p.pools->sparks.size() >= kBoneChipSparkCap) break;
        float u[4];
        for (float& x : u) x = next_particle_randf(rng);
        SparkParticle q;
        q.position = c;
        q.velocity = {1.5f * speed * u[0], 1.35f * speed * (0.4f + 0.75f * std::fabs(u[1])), 1.5f * speed * u[2]};
        q.colour = {0.84f, 0.80f, 0.68f};
        q.life = q.life_total = 0.3f + 0.2f * std::fabs(u[3]);
        q.size = 0.018f * size;
        p.pools->sparks.push_back(q);
    }
}

void handle_combat_event(CombatPresentation& p, ClientSession& s, const CombatFrameContext& ctx,
                         const CombatEventMsg& e) {
    // A position or amount that is not a number is no event the server
    // meant: it would spin a quintain or place sparks, ripples and dust at
    // NaN for good. Dropped whole, as any malformed message is.
    if (!finite3(e.pos) || !std::isfinite(e.value)) return;
    // 0 while the client has no warrior. The comparisons below test for that, because events
    // without an actor or target also carry 0 and would otherwise count as the player's own.
    const uint64_t local = s.entity_id;
    // 1. Own swings are presented by the client itself.
    if (e.kind == K::MeleeSwing && e.actor_id == local && local != 0) return;
    CpEvent v(p, s, ctx, e);
    // Must come before the deck conversion, which needs the attacker to find the ship. It stays
    // null when the actor isn't in the snapshot, and later steps test for that.
    v.attacker = cp_find(s, e.actor_id);
    v.local_attacker = local != 0 && e.actor_id == local;
    v.local_target = local != 0 && e.target_id == local;
    // 3. Speech and swings of a warrior aboard: the deck point in world space.
    if (e.kind == K::MeleeSwing || e.kind == K::SpokenLine) v.world = cp_deck_to_world(s, v.attacker, e.pos, nullptr);
    // 4-6. Occlusion, spatial parameters, the kind's sound.
    const bool own = v.local_attacker || (e.kind == K::HardLanding && v.local_target);
    // Own events skip the occlusion test and count as heard directly. With no occlusion hook set,
    // nothing is occluded.
    bool occluded = false;
    if (!own && ctx.occluded) {
        static const std::vector<ShipState> kNoShips;
        const ProcgenLayout* layout = s.level.layout_present ? &s.level.layout : nullptr;
        // The point is raised above the event position before the test, so that an event at floor
        // level isn't cut off by the floor itself. Without a held snapshot an empty ship list is
        // passed.
        occluded = ctx.occluded(session_current_arena(s), layout, s.current.held ? s.current.snapshot.ships : kNoShips,
                                ctx.listener, v.world + Vec3{0.0f, kEventOcclusionRaise_m, 0.0f});
    }
    // Needs the final world point and the occlusion result, and must come before the sound, blip
    // and theme calls, which copy or read these parameters.
    v.params = compute_spatial_audio_params(ctx.listener, ctx.listener_yaw, v.world, own, occluded,
                                            kEventAudibleRange_m, ctx.listener_enclosed);
    // A small pitch change taken from the server tick instead of a random draw, from 0.92 to 1.07.
    // Tick 35 leaves 3 and gives 0.95. The rattle emote uses the same pitch.
    v.pitch = 0.92f + 0.01f * static_cast<float>(e.tick % 16);
    // Queued for every event that gets this far, including kinds that no theme function handles.
    // Extra sounds from those functions come after it in the list.
    v.sound(EventSoundKind::Event, static_cast<uint8_t>(e.kind), 1.0f, v.pitch);
    // 7-8.
    cp_vr_pulse(v);
    cp_radial_blip(v, own);
    // 9-12. Names, the target anchor and the weapon.
    v.A = lookup_entity_name(s, e.actor_id);
    v.T = lookup_entity_name(s, e.target_id);
    v.X = e.text;
    // The ring belongs under the defender, so a known target's own position is used and converted
    // from the deck if needed. A struck quintain has no target and takes the second branch.
    if (const CombatantState* t = cp_find(s, e.target_id); t != nullptr) {
        v.anchor = cp_deck_to_world(s, t, t->pos, &v.anchor_aboard);
    } else {
        v.anchor = e.pos - Vec3{0.0f, kAnchorDrop_m, 0.0f};
    }
    v.W = v.attacker != nullptr ? weapon_row(effective_weapon(*v.attacker)).name : "Blade";
    // Read from the snapshot held now and not from the event, so it reflects the attacker's state
    // at the last update.
    v.riposte = v.attacker != nullptr && (v.attacker->flags & cf::kStatusClashCombo) != 0;
    // 13-14.
    const HapticProfile hp = classify_combat_event_haptic(e.kind, local, e.actor_id, e.target_id);
    if (hp != kHapticNone) s.haptics.trigger(hp, s.clock, true);
    // Reddens the view for blows and interruptions the local player suffers. Kinds outside this
    // list, such as Parried, set no flash even when the player is the target.
    if (v.local_target && (e.kind == K::Hit || e.kind == K::GuardBroken || e.kind == K::Severed ||
                           e.kind == K::ArmorKnockedOff || e.kind == K::ChannelInterrupted ||
                           e.kind == K::HearthInterrupted))
        p.damage_flash = kDamageFlashLevel;
    // 15.
    cp_melee(v);
    // No kind has a case in more than one of these functions, so their order doesn't matter. Keep
    // it that way when adding a kind: a second case would show its effects twice.
    cp_bodies_and_magic(v);
    cp_ranged(v);
    cp_speech(v);
    cp_sea(v);
    cp_world(v);
}

void step_combat_presentation(CombatPresentation& p, float dt) {
    // Levels fall by 1 per second of dt, so the starting level is also the flash's length in
    // seconds.
    p.damage_flash = std::max(0.0f, p.damage_flash - dt);
    for (auto& [id, level] : p.hit_flash) level = std::max(0.0f, level - dt);
    // Entries are aged first and then erased, so one that reaches zero is gone in the same step.
    // This is also what frees places for put_capped.
    std::erase_if(p.hit_flash, [](const auto& kv) { return kv.second <= 0.0f; });
    for (auto& [id, b] : p.barks) b.seconds -= dt;
    std::erase_if(p.barks, [](const auto& kv) { return kv.second.seconds <= 0.0f; });
    for (auto& [id, t] : p.speaking) t -= dt;
    std::erase_if(p.speaking, [](const auto& kv) { return kv.second <= 0.0f; });
}

void take_world_sound_blips(CombatPresentation& p, const WorldSoundQueue& q) {
    // Both bounds are needed: the count says how many entries are filled, and the array size
    // protects the read if the count is larger.
    for (size_t i = 0; i < q.count && i < q.items.size(); ++i) {
        const WorldSound& w = q.items[i];
        // Written as a negated test so that a NaN strength is skipped as well as zero and negative
        // ones. At the cap the remaining entries are passed over.
        if (!(w.blip_strength > 0.0f) || p.blips.size() >= kRadialBlipCap) continue;
        p.blips.push_back({w.blip_at, w.params.distance, w.blip_strength, w.blip_source, kBlipStep});
    }
}

void reset_combat_presentation(CombatPresentation& p) {
    // Clears what is queued or timed. The forensic log, quintain rates and cut kelp stay, as do
    // the particles already spawned.
    p.sounds.clear();
    p.blips.clear();
    p.vr_pulses.clear();
    p.damage_flash = 0.0f;
    p.hit_flash.clear();
    p.barks.clear();
    p.speaking.clear();
    // The pulse belongs to someone else and is only pointed to, so it is set back to its default
    // and the pointer is kept.
    if (p.rumble_dust != nullptr) *p.rumble_dust = DustPulse{};
}

void play_event_sounds(SfxEngine& engine, const std::vector<EventSound>& sounds) {
    for (const EventSound& s : sounds) {
        // The rumbles take their strength from the pitch field and use neither the volume nor the
        // kind. The list is const and is not emptied here, so playing the same list twice repeats
        // its sounds.
        switch (s.what) {
        case EventSoundKind::Event:
            engine.trigger_event_3d(s.kind, s.params, s.volume, s.pitch);
            break;
        case EventSoundKind::RattleEmote:
            engine.trigger_rattle_emote_3d(static_cast<RattleEmoteKind>(s.kind), s.params, s.volume, s.pitch);
            break;
        case EventSoundKind::BoulderRumble:
            engine.trigger_cavern_boulder_rumble_3d(s.params, s.pitch);
            break;
        case EventSoundKind::MineRumble:
            engine.trigger_mine_collapse_rumble_3d(s.params, s.pitch);
            break;
        }
    }
}

}  // namespace tw
