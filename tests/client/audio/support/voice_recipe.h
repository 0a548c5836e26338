// One frame of an effect voice's recipe at a chosen time and noise, before
// the voice's gain, taken through the mixer's own run renderer with a clock
// of one frame handed in (the voice's clock and seed stay where they are; its
// noise memories, phase and filter state step as the recipe steps them).
#pragma once

#include "client/audio/effect_voices.h"

namespace tw {

inline float recipe_at(SfxVoice& v, float t0, float n) {
    VoiceClockRun one;
    one.t[0] = t0;
    one.n[0] = n;
    one.count = 1;
    const float gain = v.gain;
    v.gain = 1.0f;  // x 1 leaves the recipe's bits as they are
    float out = 0.0f;
    render_effect_voice(v, &out, 1, &one);
    v.gain = gain;
    return out;
}

}  // namespace tw
