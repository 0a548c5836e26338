// Interim: the music until the song player exists. No music is mixed, and a
// hot-loaded song is only checked and kept as the song in force.
#include "client/audio/audio_mixer.h"
#include "client/audio/sound_engine.h"

#include "shared/base/sha256.h"

#include <cctype>

namespace tw {
namespace {
constexpr size_t kInterimMaxSongBytes = 65536;
constexpr size_t kInterimDigestChars = 64;

std::string interim_hex(const Sha256Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}
}  // namespace

namespace audio {
void mix_music_frame_locked(AudioState&, float& left, float& right) { left = right = 0.0f; }
}  // namespace audio

bool SfxEngine::apply_hotloaded_music_json(const std::string& bytes, const std::string& sha256_hex) {
    // Checked before anything reads it: size and digest, then its outer form.
    if (bytes.empty() || bytes.size() > kInterimMaxSongBytes || sha256_hex.size() != kInterimDigestChars) return false;
    std::string want;
    for (char c : sha256_hex) want.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (interim_hex(sha256(bytes)) != want) return false;
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    const size_t last = bytes.find_last_not_of(" \t\r\n");
    if (first == std::string::npos || bytes[first] != '{' || bytes[last] != '}') return false;
    active_song = bytes;
    ++hotload_count;
    return true;
}

}  // namespace tw
