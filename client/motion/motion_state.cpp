/*
 * Supplies the default records, a fresh actor state, a 16-bit packing of unit normals and the mass
 * sums of body and load. Nothing here keeps state between calls. Encoder and decoder share one
 * layout and one fold of the lower half, so they must change together.
 */
#include "client/motion/motion_state.h"

#include <algorithm>
#include <cmath>

namespace motion {

MotionProfile make_default_motion_profile() { return MotionProfile{}; }

EnforcementLimits make_default_enforcement_limits() { return EnforcementLimits{}; }

MotionStateHot make_motion_state(uint64_t actor_id, const Vec3& position, const Quat& orientation) {
    MotionStateHot s;
    s.actor_id = actor_id;
    s.position = position;
    s.orientation = orientation;
    return s;
}

namespace {

// Zero counts as plus, so straight down folds to a = b = 1, code 0xFFFF, instead of collapsing
// onto the code of straight up.
float sign_or_plus(float v) { return v < 0.0f ? -1.0f : 1.0f; }

uint16_t octa_byte(float v) {
    const float m = std::clamp((v * 0.5f + 0.5f) * 255.0f, 0.0f, 255.0f);
    return static_cast<uint16_t>(m);
}

}  // namespace

uint16_t encode_octahedral_normal(const Vec3& n) {
    // The tiny term keeps a zero vector from dividing by zero; it gets the code of straight up,
    // 0x7F7F.
    const float l1 = std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) + 1e-8f;
    float a = n.x / l1;
    float b = n.z / l1;
    if (n.y < 0.0f) {
        const float fa = (1.0f - std::fabs(b)) * sign_or_plus(a);
        const float fb = (1.0f - std::fabs(a)) * sign_or_plus(b);
        a = fa;
        b = fb;
    }
    return static_cast<uint16_t>(octa_byte(a) | (octa_byte(b) << 8));
}

Vec3 decode_octahedral_normal(uint16_t code) {
    float a = static_cast<float>(code & 0xFF) / 255.0f * 2.0f - 1.0f;
    float b = static_cast<float>(code >> 8) / 255.0f * 2.0f - 1.0f;
    const float y = 1.0f - std::fabs(a) - std::fabs(b);
    if (y < 0.0f) {
        const float sa = sign_or_plus(a);
        const float sb = sign_or_plus(b);
        // y is negative here, so each part shrinks and the fold is undone: a = b = 1 gives y = -1
        // and the normal (0, -1, 0).
        a += sa * y;
        b += sb * y;
    }
    return normalize_or(vec3(a, y, b), vec3(0.0f, 1.0f, 0.0f));
}

float total_mass(const MorphologyDesc& body, const LoadoutInertiaDesc& load) {
    return std::max(body.body_mass + load.armour_mass + load.pack_mass + load.weapon_mass + load.offhand_mass, 1.0f);
}

Vec3 load_moment(const LoadoutInertiaDesc& load) {
    Vec3 m = load.pack_offset * load.pack_mass;
    // The pack counts either way, held items only when ready: a 4 kg weapon adds (0.64, 0.60,
    // 1.28) kg m.
    if (load.weapon_ready) {
        m = m + vec3(0.16f, 0.15f, 0.32f) * load.weapon_mass;
        if (load.offhand_mass > 0.1f) m = m + vec3(-0.22f, 0.12f, 0.24f) * load.offhand_mass;
    }
    return m;
}

}  // namespace motion
