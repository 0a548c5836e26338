#include "shared/interim/martial/interim_sling_shot.h"

#include <algorithm>

#include "shared/protocol/combatant_fields.h"

namespace tw::martial {
namespace {

constexpr float kDegToRad = 0.017453292f;

// Speed and damage by tier: sweet first peak, on the beat, timed off the
// beat, weak (released early in the wind-up).
struct SlingTier { float speed_mps; float damage; float spread_deg; };
constexpr SlingTier kTiers[4] = {
    {58.0f, 44.0f, 0.0f},
    {55.0f, 36.0f, 0.0f},
    {46.0f, 28.0f, 2.0f},
    {34.0f, 20.0f, 4.0f},
};

// Per ammo kind: speed and damage factors, hit radius.
struct SlingAmmo { uint8_t projectile_kind; float speed_factor; float damage_factor; float radius_m; };
constexpr SlingAmmo kAmmo[4] = {
    {15, 1.0f, 1.0f, 0.1f},    // cast-lead glandes
    {16, 0.92f, 0.9f, 0.11f},  // field stone
    {17, 0.7f, 0.6f, 0.13f},   // clay pitch bulb
    {18, 0.6f, 1.4f, 0.16f},   // severed skull
};

}  // namespace

SlingThrowDischarge build_sling_shot(CombatantState& s, const SlingRuntimeState& rt, bool on_beat, bool sweet,
                                     bool timed, SlingBeatEdge edge, uint32_t seed) {
    SlingThrowDischarge d;
    uint8_t ammo = s.ranged_ammo_kind & 3u;
    // A bulb or skull that is not there falls back to a pouch stone.
    if (ammo == 2 && (s.ranged_spare_bundles & 0x7F) != 0) {
        s.ranged_spare_bundles = static_cast<uint8_t>(s.ranged_spare_bundles - 1);
    } else if (ammo == 3 && (s.ranged_spare_bundles & 0x80) != 0) {
        s.ranged_spare_bundles &= 0x7F;
        s.ranged_ammo_kind = 0;
    } else if (s.ranged_quiver_count > 0) {
        if (ammo >= 2) ammo = 0;
        s.ranged_quiver_count = static_cast<uint8_t>(s.ranged_quiver_count - 1);
    } else {
        return d;
    }
    const SlingTier& tier = kTiers[sweet && on_beat ? 0 : (on_beat ? 1 : (timed ? 2 : 3))];
    const SlingAmmo& a = kAmmo[ammo];
    d.fired = 1;
    d.on_beat = on_beat ? 1 : 0;
    d.off_beat = on_beat ? 0 : 1;
    d.projectile_kind = a.projectile_kind;
    d.speed = tier.speed_mps * a.speed_factor;
    d.damage = tier.damage * a.damage_factor;
    d.radius = a.radius_m;
    if (on_beat) d.shot_flags |= 1u;
    const uint8_t plane = s.sling_plane % 3;
    if (plane == 1) {
        d.gravity = 6.21f;
    } else if (plane == 0) {
        const float factor = on_beat ? 1.0f : 0.6f;
        d.curve_accel = (rt.curve_sense != 0 ? -18.0f : 18.0f) * factor;
    } else {
        d.pitch_offset = -8.5f * kDegToRad;
    }
    if (ammo == 1 || plane == 2) d.shot_flags |= 1u << 6;
    if (on_beat && !sweet) {
        if (edge == kSlingEdgeEarly) {
            d.pitch_offset += 8.0f * kDegToRad;
        } else if (edge == kSlingEdgeLate) {
            d.pitch_offset -= 9.5f * kDegToRad;
            d.shot_flags |= 1u << 6;
        }
    }
    if (!on_beat) {
        const float amp = tier.spread_deg * kDegToRad;
        d.yaw_offset = (static_cast<float>(seed & 0xFFu) / 127.5f - 1.0f) * amp;
        d.pitch_offset += (static_cast<float>((seed >> 8) & 0xFFu) / 127.5f - 1.0f) * 0.6f * amp;
    }
    s.stamina = std::max(s.stamina - (on_beat ? 6.0f : 8.5f), 0.0f);
    return d;
}

}  // namespace tw::martial
