#pragma once
// Interim forms of neighbouring rules that the skeleton pose calls, built to
// the names and signatures the pose relies on. Replaced when their owners'
// files land: the equipment rules and weapon table (carried weight and
// equipment), the half-sword overhead test (character velocity and aim), the
// lineage traits table (wire protocol) and the bow sight frame (martial
// drivers).
#include <cstdint>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/world/math.h"

namespace tw {

// Interim form of the weapon table: only the columns the pose and the run
// blend read.
struct WeaponStats {
    const char* name;
    float reach_m;
    float move_speed_mps;
    float weight_kg;
    bool two_handed;
};
extern const WeaponStats kWeapons[kWeaponKindCount];

// Interim form of the equipment rules.
uint8_t effective_weapon(const CombatantState& state);
const WeaponStats& effective_weapon_stats(const CombatantState& state);
uint8_t effective_offhand(const CombatantState& state);
float compute_carried_weight_kg(const CombatantState& state, const InventoryItem* bag);

// Interim form of the lineage traits table: the two columns read here.
struct LineageTraits {
    const char* name;
    bool keeps_body;  // a downed body stays whole (a skeleton's bones scatter)
    uint8_t swims;    // floats and swims; 0 sinks and walks the sea floor
};
extern const LineageTraits kLineageTraitsTable[2];

namespace martial {

// Interim form of the half-sword overhead test.
bool is_mordhau_overhead_strike(const CombatantState& state);

// Interim form of the bow sight frame.
struct BowSightFrame {
    Vec3 anchor{};        // draw hand at the cheek
    Vec3 nock{};
    Vec3 tip{};
    Vec3 grip{};          // bow hand
    Quat aim_rotation{};
    Vec3 aim_forward{0.0f, 0.0f, -1.0f};
    float draw_fraction = 0.0f;
    float arrow_length = 0.0f;
};
BowSightFrame compute_bow_sight_frame(const Vec3& pos, float yaw, float pitch, float body_scale,
                                      bool warbow, float draw_time, bool tremor, float clock);

}  // namespace martial
}  // namespace tw
