/*
 * Moves a combatant's yaw and pitch to the aim target, at a limited rate during a release or
 * KickAlt, and hands ring play and the classic tourney driver to their own rule.
 */
#include "shared/martial/aim.h"

#include <algorithm>

#include "shared/protocol/combatant_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/locomotion.h"
#include "shared/martial/martial_driver.h"
#include "shared/base/math.h"

namespace tw {

void apply_rera_aim_delta(CombatantState& s, float target_yaw, float target_pitch, float dt, const ReraTuning& t,
                          uint8_t ring_law, const LocomotionWorld& world) {
    const bool ring_play = ring_law != 0 && in_dueling_ring(s, t, world);
    if (ring_play || movement_martial_driver(s) == martial::kDriverTourneyClassic) {
        martial::apply_tourney_classic_aim_delta(s, target_yaw, target_pitch, dt);
        return;
    }
    constexpr float kLimit = 1.3089969f;
    const float tp = std::clamp(target_pitch, -kLimit, kLimit);
    if (s.phase == CombatPhase::Release || s.phase == CombatPhase::KickAlt) {
        // Heavier weapons turn slower: 2 kg gives a factor of 1.03, and from about 6.2 kg it stays
        // at 0.84.
        float step = t.turn_cap_deg_s * 0.017453292f * dt *
                     std::clamp(1.12f - 0.045f * effective_weapon_stats(s).weight_kg, 0.84f, 1.12f);
        if (s.phase == CombatPhase::Release && (s.ranged_state_flags & cf::kDriverTwoHandedSwing) != 0) step = step / 1.35f;
        // Wrapping the difference before clamping turns the short way round, so going from 3.1 to
        // -3.1 moves forward by about 0.08 rather than back by 6.2.
        s.yaw = wrap_angle(s.yaw + std::clamp(wrap_angle(target_yaw - s.yaw), -step, step));
        s.pitch = std::clamp(s.pitch + std::clamp(tp - s.pitch, -0.85f * step, 0.85f * step), -kLimit, kLimit);
        return;
    }
    s.yaw = wrap_angle(target_yaw);
    s.pitch = tp;
}

}  // namespace tw
