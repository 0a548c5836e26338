// The VR pairing tablet on the altar (see vr_pairing_pedestal.h).
#include "client/mesh/props/vr_pairing_pedestal.h"

#include "client/shapes/masonry_stones.h"
#include "client/platform/vr_altar_pairing.h"
#include "shared/base/float_math.h"

namespace tw {
namespace {

constexpr Vec3 kSlabHalf{0.16f, 0.10f, 0.016f};
constexpr Vec3 kSlabTint{0.14f, 0.15f, 0.18f};
constexpr uint32_t kSlabVariant = 601;
constexpr float kSlabMoss = 0.12f;
// The strip is centred on the slab's front face at z = 0.016 and reaches 0.020; the slots are
// centred just beyond, at kSlotZ = 0.021.
constexpr Vec3 kStripOffset{0.0f, 0.055f, 0.016f};
constexpr Vec3 kStripHalf{0.14f, 0.022f, 0.004f};
constexpr Vec3 kStripColour{0.06f, 0.07f, 0.09f};
constexpr float kStripMaterial = 2.92f;
constexpr float kSlotY = 0.055f, kSlotZ = 0.021f;
// The keypad: two rows of five keys, variants 610-614 above and 615-619 below.
constexpr float kKeyX[5] = {-0.104f, -0.052f, 0.0f, 0.052f, 0.104f};
constexpr float kKeyRowY[2] = {-0.005f, -0.047f};
// With a half depth of 0.005 the keys span z from 0.013 to 0.023, so they are sunk 0.003 into the
// slab and stand 0.007 out of it.
constexpr float kKeyZ = 0.018f;
constexpr uint32_t kFirstKeyVariant = 610;
constexpr Vec3 kKeyHalf{0.019f, 0.015f, 0.005f};
constexpr Vec3 kKeyTint{0.28f, 0.26f, 0.24f};
constexpr float kNoMoss = 0.0f, kPedestalBand = 0.0f;

// Turns a position in the tablet's own frame into a world frame with the tablet's rotation, so
// moving the tablet moves every piece.
Transform on_tablet(const Vec3& local) {
    return Transform{kPairingTabletPos, kPairingTabletRot} * Transform{local, Quat{}};
}

}  // namespace

// True only for a slot within the entered length that holds a digit. With a length of 3, slots 0
// to 2 can be entered.
bool pairing_slot_entered(const VrAltarPairingState& state, int i) {
    // These bounds must be tested before the character is read, as i is used directly as an index.
    if (i < 0 || i >= kPairingSlots || state.ritual_code_len <= i) return false;
    const char c = state.ritual_code[i];
    return c >= '0' && c <= '9';
}

float pairing_pulse(float time) { return kPairingPulseBase + kPairingPulseSwing * sin_f(kPairingPulseRate * time); }

void MeshBatch::add_vr_account_pairing_pedestal(const VrAltarPairingState& state, float time) {
    // Tested once for the whole tablet, before anything is added, so it is left out entirely when
    // the batch is nearly full. Adding pieces below means checking that the margin still covers
    // them.
    if (vertices.size() + kPairingTabletVertexMargin >= vertex_budget) return;
    // Lives until the function returns, so every piece below is added while the range is open.
    ScopedShadowRange range(*this, false, true);
    add_masonry_stone(procgen::MasonryStoneKind::DressedBlock, on_tablet({}), kSlabHalf, kSlabTint, kSlabVariant,
                      kSlabMoss, kPedestalBand);
    add_box(on_tablet(kStripOffset), kStripHalf, kStripColour, false, kStripMaterial);
    // Taken once, so all glowing slots brighten and dim together.
    const float d = pairing_pulse(time);
    for (int i = 0; i < kPairingSlots; ++i) {
        const Transform at = on_tablet({kPairingSlotX0 + kPairingSlotPitch * static_cast<float>(i), kSlotY, kSlotZ});
        // Pairing is tested first and overrides the code: every slot then glows in the paired
        // colour, whatever digits are held. Otherwise entered slots glow and the rest stay dark
        // and unpulsed.
        if (state.ritual_paired) add_box(at, kPairingSlotHalf, kPairingPairedGlow * d, true, kPairingSlotMaterial);
        else if (pairing_slot_entered(state, i))
            add_box(at, kPairingSlotHalf, kPairingEnteredGlow * d, true, kPairingSlotMaterial);
        else add_box(at, kPairingSlotHalf, kPairingDarkSlate, false, kPairingSlotMaterial);
    }
    // Row and column give the variant, so each key has its own: row 1, column 2 gives 610 + 5 + 2
    // = 617.
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 5; ++k)
            add_masonry_stone(procgen::MasonryStoneKind::DressedBlock, on_tablet({kKeyX[k], kKeyRowY[row], kKeyZ}),
                              kKeyHalf, kKeyTint, kFirstKeyVariant + static_cast<uint32_t>(5 * row + k), kNoMoss,
                              kPedestalBand);
}

}  // namespace tw
