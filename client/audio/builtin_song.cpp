/*
 * Supplies the fallback song as JSON text compiled into the program, so it needs neither a file
 * nor a download. The function does no parsing: it hands out a view of constant text, and a
 * mistake in the JSON still compiles and shows only once the text is parsed. Inside the text,
 * stems hold the notes and states mix those stems by id, so renaming a stem means changing its key
 * in all four states.
 */
#include "client/audio/song_spec.h"

namespace zr::audio {

// The song the client plays until a downloaded one replaces it: a D dorian
// sea tune whose four states go from a lone lute and flute (explore) to a
// driving xylophone, brass and war drum (boss).
std::string_view builtin_song_json() {
    // The raw literal takes quotes unescaped and ends only at its json delimiter, so a C++ comment
    // placed inside would become part of the song. Each stem has four bars of notes, matching
    // barCount, and the entries stay within stepsPerBar: the lute's first bar starts at 0, 2, 4
    // and 6 with length 2, ending at 8.
    static constexpr std::string_view kSong = R"json(
{
 "kind": "song_spec",
 "category": "adaptive_score",
 "title": "Twin-Horn Fjord & Sea of Bones",
 "scale": "dorian",
 "rootMidi": 50, "stepsPerBar": 8, "barCount": 4,
 "defaultState": "explore", "intensityTargetState": "boss",
 "drone": {"enabled": false, "rootHz": 146.83, "fifthMix": 0.0, "cutoffHz": 320, "lfoHz": 0.1, "gain": 0.0},
 "stems": [
  {"id": "lute", "patchId": "barrow_lute", "gain": 0.48, "pan": -0.22, "reverbSend": 0.18, "octaveOffset": 0,
   "notes": [[[0, 50, 2], [2, 57, 2], [4, 62, 2], [6, 60, 2]], [[0, 48, 2], [2, 55, 2], [4, 60, 4]], [[0, 50, 2], [2, 57, 2], [4, 65, 2], [6, 64, 2]], [[0, 57, 4], [4, 50, 4]]]},
  {"id": "flute", "patchId": "haunted_bone_flute", "gain": 0.4, "pan": 0.24, "reverbSend": 0.24, "octaveOffset": 0,
   "notes": [[[4, 69, 4]], [[0, 67, 3], [4, 64, 4]], [[2, 65, 3], [5, 69, 3]], [[0, 62, 6]]]},
  {"id": "xylo", "patchId": "ribcage_xylophone", "gain": 0.56, "pan": -0.18, "reverbSend": 0.14, "octaveOffset": 0,
   "notes": [[[0, 62, 1], [2, 65, 1], [3, 67, 1], [4, 69, 2], [6, 67, 1], [7, 65, 1]], [[0, 64, 1], [2, 62, 1], [3, 60, 1], [4, 62, 2], [7, 57, 1]], [[0, 62, 1], [2, 65, 1], [3, 67, 1], [4, 69, 1], [5, 72, 1], [6, 69, 1], [7, 67, 1]], [[0, 65, 1], [1, 64, 1], [2, 62, 1], [3, 60, 1], [4, 57, 2], [6, 62, 2]]]},
  {"id": "brass", "patchId": "kestrelvane_brass", "gain": 0.62, "pan": 0.16, "reverbSend": 0.18, "octaveOffset": 0,
   "notes": [[[0, 50, 3], [4, 57, 3]], [[0, 53, 3], [4, 56, 3]], [[0, 50, 3], [4, 56, 3]], [[0, 48, 4], [4, 57, 3]]]},
  {"id": "drum", "patchId": "skull_war_drum", "gain": 0.54, "pan": 0.0, "reverbSend": 0.08, "octaveOffset": 0,
   "notes": [[[0, 50, 1], [3, 57, 1], [4, 50, 1], [7, 57, 1]], [[0, 50, 1], [2, 57, 1], [4, 50, 1], [6, 57, 1]], [[0, 50, 1], [3, 57, 1], [4, 50, 1], [7, 57, 1]], [[0, 50, 1], [2, 50, 1], [4, 50, 1], [6, 57, 1], [7, 57, 1]]]}
 ],
 "states": {
  "explore": {"bpm": 80, "brightnessScale": 0.88, "detuneScale": 0.85, "reverbWet": 0.18, "droneGainScale": 0.0,
   "activeStems": {"lute": 0.85, "flute": 0.55, "xylo": 0.0, "brass": 0.0, "drum": 0.0}},
  "cave": {"bpm": 74, "brightnessScale": 0.78, "detuneScale": 0.9, "reverbWet": 0.24, "droneGainScale": 0.0,
   "activeStems": {"lute": 0.45, "flute": 0.4, "xylo": 0.18, "brass": 0.0, "drum": 0.0}},
  "voyage": {"bpm": 92, "brightnessScale": 0.95, "detuneScale": 0.85, "reverbWet": 0.16, "droneGainScale": 0.0,
   "activeStems": {"lute": 0.9, "flute": 0.85, "xylo": 0.0, "brass": 0.18, "drum": 0.22}},
  "boss": {"bpm": 134, "brightnessScale": 1.22, "detuneScale": 1.15, "reverbWet": 0.18, "droneGainScale": 0.0,
   "activeStems": {"lute": 0.25, "flute": 0.0, "xylo": 0.95, "brass": 0.95, "drum": 0.9}}
 }
}
)json";
    // Copies just a pointer and a length; the literal has static storage, so the view stays valid
    // after the return.
    return kSong;
}

}  // namespace zr::audio
