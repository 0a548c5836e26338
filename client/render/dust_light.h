// Lighting questions for small things floating in the world, answered on the
// CPU from the frame's light list: the colour that lights a dust puff where
// it spawns, and the light a floating mote scatters towards the eye. Both
// read the list without changing it, so they see the previous frame's lights
// until the next clear.
#pragma once

#include "client/render/light_manager.h"

namespace tw {

// The base colour callers pass for dust.
constexpr Vec3 kDustBaseColour{0.46f, 0.5f, 0.62f};

// base x (0.88 sky + 0.12) plus the nearby lights, clamped per channel.
Vec3 sample_local_dust_illumination(const Vec3& p, const LightManager& lights, float sky, const Vec3& base);

// Forward-scattered light of a mote from every light and, under open sky,
// from the sun; motes within 0.85 m of the eye are invisible.
Vec3 evaluate_mie_mote_radiance(const Vec3& mote, const Vec3& eye, const LightManager& lights, float sky,
                                const Vec3& sun_dir, const Vec3& sun_colour);

}  // namespace tw
