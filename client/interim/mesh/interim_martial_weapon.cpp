// INTERIM martial weapon stand-in (see interim_martial_weapon.h).
#include "client/interim/mesh/interim_martial_weapon.h"

#include "shared/protocol/combatant_fields.h"

namespace tw::vfx {

namespace {
// Decides whether a weapon is drawn here and, if so, appends one box; a refusal leaves the batch
// untouched.
constexpr Vec3 kInterimBladeColour{0.62f, 0.64f, 0.68f};
constexpr Vec3 kInterimBladeHalf_m{0.03f, 0.5f, 0.012f};
}  // namespace

bool interim_add_martial_weapon_mesh(MeshBatch& batch, const Transform& frame, WeaponKind kind, float sheen,
                                     ElementKind, uint8_t, uint8_t, float metal, float, float, uint8_t, uint8_t,
                                     uint8_t, uint8_t, uint16_t style_word, uint8_t, AttackKind, float, float, float) {
    // The style bit counts only for the Zweihander; on other kinds it changes nothing.
    const bool half_sword = kind == kWeaponZweihander && (style_word & cf::kStanceHalfSword) != 0;
    if (kind >= kWeaponKindCount || (kind <= kWeaponElementalGreatStaff && !half_sword)) return false;
    // The centre sits half a blade up, so the box runs from the frame's origin to y = 1.0.
    batch.add_child_box(frame, Vec3{0.0f, kInterimBladeHalf_m.y, 0.0f}, kInterimBladeHalf_m,
                        kInterimBladeColour * (1.0f + sheen), Quat{}, metal);
    return true;
}

}  // namespace tw::vfx
