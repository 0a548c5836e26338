// The hall inside the elder whale: ribs and vertebrae over a sea of stomach
// acid, two wrecked ship sections, grapple spans, the uvula, the blowhole
// shaft with its valve braziers and the fangs at the mouth. The acid's tide,
// the heartbeat, the eruption and the braziers follow the delve record;
// without one the hall runs on local clocks.
#pragma once

#include "shared/base/math.h"

namespace tw {

struct WhaleBellyStateNet;

// The hall's clocks and switches for one frame.
struct WhaleBellyClocks {
    float tide = 0.0f;   // 0..1 of the 11 s tide cycle
    float beat = 0.0f;   // 0..1 of the 2.8 s heartbeat
    bool erupting = false;
    float countdown = 0.0f;  // seconds of the eruption left
    bool braziers = false;
};

constexpr float kWhaleTideCycle_s = 11.0f;
constexpr float kWhaleBeatCycle_s = 2.8f;
constexpr float kWhaleEruption_s = 15.0f;

// From the record, or from the scene time when there is none (a negative or
// non-finite time counts as 0). The record's powder byte lights the braziers.
WhaleBellyClocks whale_belly_clocks(const WhaleBellyStateNet* state, float time);
// The heartbeat's throb: 1 + 0.08 sin(18 beat) exp(-6 beat).
float whale_belly_pulse(float beat);
// The acid level at the tide phase: -1.65 at low tide, 1.85 at high tide.
float whale_belly_acid_level(float tide);
// The acid surface at (x, z): the server burns below this same surface.
float whale_belly_acid_y(float tide, float time, float x, float z);
// The eruption column's radius: 1.35 s + 0.85 with s = clamp(1 - countdown/15, 0.25, 1).
float whale_belly_eruption_radius(float countdown);

}  // namespace tw
