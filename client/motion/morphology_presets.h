// The makers of body plans: legged bodies (biped, avian, quadruped, arachnid,
// decapod) and swimming or soft bodies (fish-like swimmers, hydrostats,
// cephalopods, medusae, syngnathids). Each starts from the defaults of
// MorphologyDesc, writes its own values and returns the descriptor by value.
#pragma once

#include "client/motion/motion_types.h"

namespace motion {

MorphologyDesc make_biped_morphology(float mass, bool digitigrade);
MorphologyDesc make_avian_morphology(float mass, float wing_span);
MorphologyDesc make_quadruped_morphology(float scale, float mass);
MorphologyDesc make_arachnid_morphology(float scale, float clinging_strength);
MorphologyDesc make_decapod_walker_preset(float scale, float mass, bool short_body);

MorphologyDesc make_aquatic_morphology(BodyWaveKind wave_kind, float length, bool dorsoventral);
MorphologyDesc make_hydrostat_morphology(uint8_t bone_count, float length);
MorphologyDesc make_cephalopod_preset(uint8_t detail_count, float scale, float mass);
MorphologyDesc make_medusa_bell_preset(float scale, uint8_t tentacle_bone_count);
MorphologyDesc make_syngnathid_hover_preset(float scale);

}  // namespace motion
