// Interim sound engine (see interim_audio.h).
#include "client/interim/main/interim_audio.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

void SfxEngine::set_sfx_volume(float v) { sfx_volume = unit(v); }
void SfxEngine::set_music_volume(float v) { music_volume = unit(v); }
void SfxEngine::set_voice_volume(float v) { voice_volume = unit(v); }
bool SfxEngine::init() {
    initialized = true;
    return true;
}
bool SfxEngine::apply_hotloaded_music_json(const std::string&, const std::string&) { return false; }
void SfxEngine::shutdown() { initialized = false; }

}  // namespace tw
