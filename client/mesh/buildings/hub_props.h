// Props of the hub, the sea and the generated levels (hub_props.cpp): the
// tavern chair, the armour stand, the soul-fire lighthouse and the war
// table, each a fixed assembly placed by one anchor.
#pragma once

#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/batch/mesh_batch.h"
#include "shared/world/arena_anchors.h"

namespace tw {

// The lighthouse's ladder is drawn from this scale up.
constexpr float kLighthouseLadderMinScale = 0.85f;
constexpr int kLighthouseSections = 8;
// The soul fire's flicker without an effect batch: 0.86 + 0.14 sin(3.8 t).
float lighthouse_flicker(float time);
// The war table's marker pulse: 0.84 + 0.16 sin(3.8 t).
float war_table_pulse(float time);

// The crystal beam: nothing under 0.5 m; the x axis is the reference past
// |d.y| 0.94; a side whose face normal is shorter than this (squared) is
// left out whole.
constexpr float kCrystalBeamMinLength_m = 0.5f;
constexpr float kCrystalBeamVerticalDy = 0.94f;
constexpr float kCrystalBeamMinAxis = 1e-6f;
constexpr float kCrystalBeamDegenerate = 1e-8f;
constexpr float kCrystalBeamMaterial = 2.98f;
// Its glow's pulse: 0.88 + 0.12 sin(2.4 t + 0.13 x of the start).
float crystal_beam_pulse(float time, float start_x);

}  // namespace tw
