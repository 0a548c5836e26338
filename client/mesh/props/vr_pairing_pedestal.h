// The VR pairing tablet on the hub's altar (MeshBatch::add_vr_account_pairing_pedestal):
// a small stone slab tilted toward the player with six code slots over a
// ten-key keypad. A slot glows blood red while its digit of the ritual code
// is present, and all six glow green once the headset pairing is confirmed.
// The tablet is rebuilt each frame from the pairing record; near the batch's
// vertex budget it is left out whole, never in part.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"

#include <cstdint>

namespace tw {

// The tablet's frame in hub coordinates: a quarter turn about +y, then a
// tilt of -34 degrees about the turned x axis (its face looks toward +x and
// up; its rows run toward -z).
constexpr Vec3 kPairingTabletPos{-85.72f, 35.25f, -23.58f};
constexpr Quat kPairingTabletRot{-0.206738f, 0.6762096f, 0.206738f, 0.6762096f};
// The tablet is drawn only while the batch has more than this many vertices
// of room left under its budget.
constexpr uint64_t kPairingTabletVertexMargin = 360;

constexpr int kPairingSlots = 6;
constexpr float kPairingSlotX0 = -0.105f, kPairingSlotPitch = 0.042f;
constexpr Vec3 kPairingSlotHalf{0.014f, 0.015f, 0.003f};
constexpr float kPairingSlotMaterial = 44.9f;
// The glow pulse: 0.88 + 0.12 sin(4.2 t), between 76 % and 100 %.
constexpr float kPairingPulseBase = 0.88f, kPairingPulseSwing = 0.12f, kPairingPulseRate = 4.2f;
constexpr Vec3 kPairingPairedGlow{0.32f, 0.94f, 0.64f};
constexpr Vec3 kPairingEnteredGlow{0.94f, 0.28f, 0.22f};
constexpr Vec3 kPairingDarkSlate{0.22f, 0.25f, 0.30f};

// Whether slot i shows an entered digit: the code holds more than i
// characters and the i-th is an ASCII digit.
bool pairing_slot_entered(const VrAltarPairingState& state, int i);
// The pulse factor at time t.
float pairing_pulse(float time);

}  // namespace tw
