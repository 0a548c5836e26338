// Interim sound engine (see interim_audio.h).
#include "client/interim/main/interim_audio.h"

#include "client/main/asset_sync.h"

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
bool SfxEngine::apply_hotloaded_music_json(const std::string& bytes, const std::string& sha256_hex) {
    // Checked before anything reads it: size and digest, then its outer form.
    if (!song_matches_digest(bytes, sha256_hex)) return false;
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    const size_t last = bytes.find_last_not_of(" \t\r\n");
    if (first == std::string::npos || bytes[first] != '{' || bytes[last] != '}') return false;
    active_song = bytes;
    return true;
}
void SfxEngine::shutdown() {
    voice.set_active(false);
    initialized = false;
}

}  // namespace tw
