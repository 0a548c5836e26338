// The frame's weather and ship and thunder sounds (see weather_sounds.h).
#include "client/world/weather_sounds.h"

#include "client/session/reconcile.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/water_column.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tw {
namespace {

constexpr float kByteScale = 1.0f / 255.0f;
// 1.71 units of drift a second at wind strength 1.
constexpr float kDriftRate = 3.8f * 0.45f;
constexpr double kScrollBase = 0.022, kScrollPerWind = 0.016;
constexpr float kShipRange_m = 28.0f;
constexpr float kCreakRange_m = 26.0f;
constexpr float kGroanRange_m = 22.0f;
constexpr float kThunderRange_m = 48.0f;
constexpr float kThunderReach_m = 14.0f;
constexpr float kThunderHeight_m = 10.0f;
// The rigging sounds from the mast, 1.5 m below its head.
constexpr float kRigBelowMastHead_m = 1.5f;

// `local` is a point in the ship's own space, so the source turns and moves with the hull. The
// sound is never treated as the listener's own, occluded or enclosed.
void push_nautical(WorldSoundQueue& out, NauticalSfxKind kind, const ShipState& ship, const Vec3& local, float range,
                   float level, float pitch, const ShipSoundInputs& in) {
    const Transform t = ship_world_transform(ship);
    const Vec3 source = t.pos + t.rot.rotate(local);
    WorldSound s;
    s.kind = WorldSoundKind::Nautical;
    s.variant = static_cast<uint8_t>(kind);
    s.volume = level;
    s.pitch = pitch;
    s.params = compute_spatial_audio_params(in.listener, in.listener_yaw, source, false, false, range, false);
    out.push(s);
}

}  // namespace

// The local evaluation runs first and advances the tracker in every mode. In Cycle mode the
// snapshot's wetness and intensity bytes then replace the local ones (128 becomes about 0.5), and
// the wetness goes back into the tracker so that the next evaluation starts from it.
void settle_weather(WorldWeather& w, double world_time_s, float dt, const WorldSnapshotMsg* latest,
                    const OceanWindState& wind) {
    w.now = evaluate_weather_state(world_time_s, w.mode, dt, w.tracker);
    if (w.mode == WeatherMode::Cycle && latest != nullptr) {
        w.now.wetness = static_cast<float>(latest->weather_wetness) * kByteScale;
        w.now.intensity = static_cast<float>(latest->weather_intensity) * kByteScale;
        w.tracker.wetness = w.now.wetness;
    }
    const float scale = std::isfinite(w.now.wind_scale) ? w.now.wind_scale : 1.0f;
    w.wind_strength = wind.strength * scale;
    // A long stall moves the wind by a quarter second at most, and a negative or non-finite dt by
    // nothing.
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.25f) : 0.0f;
    const float k = std::isfinite(w.wind_strength) ? w.wind_strength : 0.0f;
    const float d[2] = {wind.dir.x, wind.dir.z};
    for (int i = 0; i < 2; ++i) {
        // The drift carries over between frames, so one non-finite value would stay for good; it
        // restarts from 0 instead. With direction 1, strength 1 and a 0.1 s step it moves 0.171.
        const float moved = w.wind_drift[i] + d[i] * kDriftRate * k * step;
        w.wind_drift[i] = std::isfinite(moved) ? std::fmod(moved, kWindDriftWrap) : 0.0f;
        // The scroll is not wrapped, hence the doubles; a non-finite step is dropped and the old
        // value kept. The base term keeps it moving along the wind direction even at strength 0.
        const double scrolled = w.wind_scroll[i] + static_cast<double>(d[i]) * (kScrollPerWind * k + kScrollBase) * step;
        if (std::isfinite(scrolled)) w.wind_scroll[i] = scrolled;
    }
}

// Sounds one ship per call. Every early return leaves the timers and the remembered ship as they
// were.
void step_ship_sounds(ShipSoundState& st, const ShipSoundInputs& in, WorldSoundQueue& out) {
    if (!arena_has_ships(in.arena) || in.ships == nullptr || in.ships->empty()) return;
    const ShipState* heard = nullptr;
    for (const ShipState& s : *in.ships)
        if (in.standing_on != 0 && s.ship_id == in.standing_on) heard = &s;
    // The player's own ship is heard only when standing on none; standing on a ship missing from
    // the list gives silence.
    if (heard == nullptr && in.standing_on == 0 && in.player_id != 0)
        for (const ShipState& s : *in.ships)
            if (s.owner_id == in.player_id) {
                heard = &s;
                break;
            }
    if (heard == nullptr) return;
    const ShipState& ship = *heard;
    const ShipHullSpec& hull = ship_hull_spec(ship.hull_class);
    const float L = hull.half_length, D = hull.deck_height;
    // The hull record gives the mast's height and its place along the keel;
    // across the beam it stands where the deck record puts it.
    const Vec3 rig{ship_deck_spec(ship.hull_class).mast_x_m, hull.mast_height - kRigBelowMastHead_m, hull.mast_z};
    const uint8_t anchor = ship.flags & kShipAnchoredBit;
    // Changes count only against the same ship's last state. Without this check, stepping from one
    // ship to another would sound rigging or anchor merely because the two differ.
    if (ship.ship_id == st.ship_id) {
        if (ship.drive_mode != st.rig_byte)
            push_nautical(out, NauticalSfxKind::Rigging, ship, rig, kShipRange_m, 0.48f, 1.0f, in);
        // Sounds both when the anchor bit sets and when it clears.
        if (anchor != st.anchor_bit)
            push_nautical(out, NauticalSfxKind::Anchor, ship, {1.45f, D + 0.2f, 0.5f - L}, kShipRange_m, 0.55f, 1.0f, in);
    }
    st.ship_id = ship.ship_id;
    st.rig_byte = ship.drive_mode;
    st.anchor_bit = anchor;
    const float v = std::hypot(ship.vel.x, ship.vel.z);
    const float a = std::fabs(ship.pitch) + std::fabs(ship.roll);
    const float dt = std::isfinite(in.dt) ? std::max(in.dt, 0.0f) : 0.0f;
    // Speed and tilt drain the timers faster: at speed 10 the creak timer loses 1.5 a second, so a
    // 1.6 timer lasts about 1.07 s instead of 2.29 s at rest.
    st.creak_timer -= dt * (0.08f * v + 0.7f);
    st.groan_timer -= dt * (2.4f * a + 0.6f);
    const double c = in.clock_s;
    if (st.creak_timer <= 0.0f) {
        // The clock varies the gap without a random source: 1.6 to 2.5 here, 3.2 to 5.0 for the
        // groan. The timer is set, not added to, so a long frame gives one creak at most.
        st.creak_timer = static_cast<float>(std::fabs(std::sin(0.7 * c)) * 0.9 + 1.6);
        // The level runs from 0.3 at rest to 0.5, reached at a speed of about 13.3.
        push_nautical(out, NauticalSfxKind::Creak, ship, {0.0f, -0.1f, -L}, kCreakRange_m, std::min(0.015f * v, 0.2f) + 0.3f,
                      0.92f, in);
    }
    if (st.groan_timer <= 0.0f) {
        st.groan_timer = static_cast<float>(std::fabs(std::cos(0.5 * c)) * 1.8 + 3.2);
        push_nautical(out, NauticalSfxKind::Groan, ship, {0.0f, 0.1f, 0.0f}, kGroanRange_m, 0.24f, 0.96f, in);
    }
}

// Places the clap 14 m out along the bearing and 10 m above the listener; bearing 0 lies along +z.
// A closed sky counts as occlusion. Each call with the flag set pushes a sound.
void thunder_sound(const WeatherSample& w, const Vec3& listener, float listener_yaw, bool sky_open, bool enclosed,
                   WorldSoundQueue& out) {
    if (!w.thunder) return;
    const float b = w.thunder_bearing;
    const Vec3 source = listener + Vec3{kThunderReach_m * std::sin(b), kThunderHeight_m, kThunderReach_m * std::cos(b)};
    WorldSound s;
    s.kind = WorldSoundKind::Thunder;
    s.volume = w.thunder_volume;
    s.params = compute_spatial_audio_params(listener, listener_yaw, source, false, !sky_open, kThunderRange_m, enclosed);
    out.push(s);
}

// The target is the snapshot's intensity raised to the highest floor that a combatant calls for;
// shattered ones count for nothing, not even the shanty.
MusicRequest step_music_state(float& smoothed, const WorldSnapshotMsg& snap, float dt) {
    MusicRequest r;
    r.tick = snap.tick;
    float target = static_cast<float>(snap.intensity) * kByteScale;
    for (const CombatantState& c : snap.combatants) {
        const uint8_t phase = static_cast<uint8_t>(c.phase);
        if (phase == combat_phase::kShattered) continue;
        if (cf::shanty_instrument(c) != 0) r.shanty = true;
        if (is_boss_music_loadout(c.loadout)) {
            r.forced = true;
            target = std::max(target, kBossMusicFloor);
        } else if (phase == combat_phase::kWindup || phase == combat_phase::kRelease ||
                   phase == combat_phase::kParryActive) {
            target = std::max(target, kClashMusicFloor);
        }
    }
    const float step = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    const float rate = target > smoothed ? kMusicRiseRate : kMusicFallRate;
    // The fraction is capped at 1 so that a long frame lands on the target instead of overshooting
    // it.
    smoothed += (target - smoothed) * std::min(rate * step, 1.0f);
    r.intensity = smoothed;
    return r;
}

// The first audible whale in list order sings, not the nearest, and at most one per call. The
// cooldown runs down even with no whales about.
void step_whale_song(float& cooldown_s, const std::vector<procgen::GreatWhaleInstance>& whales,
                     const WhaleSongInputs& in, WorldSoundQueue& out) {
    const float dt = std::isfinite(in.dt) ? std::max(in.dt, 0.0f) : 0.0f;
    cooldown_s = std::max(cooldown_s - dt, 0.0f);
    if (cooldown_s > 0.0f) return;
    bool sampled = false, with_whale = false;
    for (const procgen::GreatWhaleInstance& w : whales) {
        // Written as a negated test so that a NaN is skipped as well.
        if (!(w.surfacing > kWhaleSurfacingToSing)) continue;
        // The water is sampled at the camera, so one sample serves all whales, and none is taken
        // unless a whale is up.
        if (!sampled) {
            // Under the sea with the whale, or on a deck above it.
            const IslandBiome biome = in.arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord;
            const IslandWaterColumn col =
                sample_island_water_column(in.arena, biome, 0, Vec3{in.camera.x, 0.0f, in.camera.z}, 0);
            const float surface = col.in_water ? col.surface_y : kNoWaterY;
            with_whale = in.camera.y < surface || in.on_ship;
            sampled = true;
        }
        WorldSound s;
        s.kind = WorldSoundKind::WhaleSong;
        s.volume = with_whale ? kWhaleSongWithLevel : kWhaleSongAshoreLevel;
        s.pitch = kWhaleSongPitch;
        s.params = compute_spatial_audio_params(in.listener, in.listener_yaw, w.pos, false, !with_whale,
                                                kWhaleSongRange_m, false);
        // A whale too faint to hear is passed over without starting the cooldown, so a later one
        // may still sing.
        if (!(s.params.gain > kWhaleSongMinGain)) continue;
        out.push(s);
        cooldown_s = kWhaleSongCooldown_s;
        return;
    }
}

int32_t shanty_step_at(uint32_t tick, float alpha, float extrapolation_s) {
    const double ahead = std::max(static_cast<double>(alpha) / 60.0 + static_cast<double>(extrapolation_s), 0.0);
    const double t = static_cast<double>(tick) / 60.0 + (std::isfinite(ahead) ? ahead : 0.0);
    const auto step = static_cast<int64_t>(std::floor(t / kShantyStep_s));
    return static_cast<int32_t>(step % kShantySteps);
}

void step_shanty_notes(int32_t& last_step, bool shanty, const ShantyInputs& in, WorldSoundQueue& out) {
    if (!shanty || in.snap == nullptr) {
        // No real step is -1, so the next shanty sounds its first step at once, whichever step
        // that is.
        last_step = -1;
        return;
    }
    const WorldSnapshotMsg& snap = *in.snap;
    const int32_t step = shanty_step_at(snap.tick, in.alpha, in.extrapolation_s);
    // Many frames fall within one step; this lets its notes out once. Steps jumped over by a long
    // frame are not made up.
    if (step == last_step) return;
    last_step = step;
    for (const CombatantState& c : snap.combatants) {
        const uint8_t instrument = cf::shanty_instrument(c);
        if (static_cast<uint8_t>(c.phase) == combat_phase::kShattered || instrument == 0) continue;
        // The mouth height is added before the ship's transform, so aboard a ship it is measured
        // along the tilted deck's up axis.
        Vec3 source = c.pos + Vec3{0.0f, kShantyMouthHeight_m, 0.0f};
        if (const uint64_t ship = cf::ship_id(c); ship != 0)
            for (const ShipState& sh : snap.ships)
                if (sh.ship_id == ship) {
                    source = ship_world_transform(sh).transform_point(source);
                    break;
                }
        const bool local = in.local_entity != 0 && c.entity_id == in.local_entity;
        // The player's own note skips the occlusion test altogether.
        const bool occluded =
            !local && is_sound_occluded_with_ships(in.arena, in.layout, snap.ships, in.listener, source);
        WorldSound s;
        s.kind = WorldSoundKind::ShantyNote;
        s.variant = instrument;
        s.step = step;
        s.local = local;
        s.volume = kShantyLevel;
        s.params = compute_spatial_audio_params(in.listener, in.listener_yaw, source, local, occluded, kShantyRange_m,
                                                in.enclosed);
        if (s.params.gain > kShantyMinGain) out.push(s);
    }
}

}  // namespace tw
