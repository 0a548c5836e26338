// Fuzz target: the reader of a song spec (the adaptive score's JSON). An
// accepted spec keeps every value inside its documented range, with bars
// of the declared count; a refused one leaves the spec as it was.
// fuzz-links: tw_client_audio
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/audio/song_spec.h"

namespace {

bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zr::audio;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SongSpec spec;
    spec.title = "before";
    if (!parse_song_spec_json(text, spec, kTarnWickStudioPatches)) {
        if (spec.title != "before") __builtin_trap();
        return 0;
    }
    if (spec.steps_per_bar < 4 || spec.steps_per_bar > 16 || spec.bar_count < 1 || spec.bar_count > 32) __builtin_trap();
    if (spec.stems.empty() || spec.stems.size() > static_cast<size_t>(kMaxSongStems)) __builtin_trap();
    if (spec.states.size() > static_cast<size_t>(kMaxSongStates)) __builtin_trap();
    if (!within(spec.drone_root_hz, 28.0f, 440.0f) || !within(spec.drone_gain, 0.0f, 1.5f)) __builtin_trap();
    for (const SongStemSpec& s : spec.stems) {
        if (!within(s.gain, 0.0f, 1.5f) || !within(s.pan, -1.0f, 1.0f)) __builtin_trap();
        if (s.bars.size() != static_cast<size_t>(spec.bar_count)) __builtin_trap();
        for (const auto& bar : s.bars) {
            if (bar.size() > static_cast<size_t>(kMaxNotesPerBar)) __builtin_trap();
            for (const SongNoteTuple& n : bar) {
                if (n.step >= spec.steps_per_bar || n.midi < 24 || n.midi > 108) __builtin_trap();
            }
        }
    }
    for (const SongStateMix& m : spec.states) {
        if (!within(m.bpm, 40.0f, 220.0f)) __builtin_trap();
    }
    return 0;
}
