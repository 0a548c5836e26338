// The song spec: a JSON document that describes one adaptive song (a key, a
// bar grid, a drone, up to ten instrument stems with note patterns and
// synthesiser patches, and up to twelve named states that set the tempo,
// brightness, reverb and each stem's level). The client carries one song
// built in and may replace it with a downloaded document, so the reader is
// bounded everywhere: nesting, members, elements, string length and the
// document's size; out-of-range numbers are clamped, wrong kinds take the
// key's default, and only a structurally unusable document is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zr::audio {

// The synthesis engine a patch runs on.
enum class PatchEngine : int32_t {
    ModalResonator = 0,
    PluckedWaveguide = 1,
    DualOscFilter = 2,
    NoisePercussion = 3,
};

inline constexpr int kPatchPartials = 4;

// A synthesiser patch. Each field's accepted range is in the table of
// kPatchRanges in song_spec.cpp; JSON keys in quotes.
struct VoicePatch {
    int32_t engine = static_cast<int32_t>(PatchEngine::ModalResonator);  // "engine"
    float attack_s = 0.003f;        // "attackS" 0.001..0.5
    float decay_rate = 14.0f;       // "decayRate" 0.2..60, per second
    float release_s = 0.05f;        // "releaseS" 0.005..1.5
    float brightness_hz = 3400.0f;  // "brightnessHz" 120..14000
    float resonance_q = 1.2f;       // "resonanceQ" 0.5..8
    float detune_cents = 0.0f;      // "detuneCents" 0..50
    float pitch_sweep = 0.0f;       // "pitchSweep" -0.8..1.5, relative
    float transient_click = 0.18f;  // "transientClick" 0..1
    float air_noise = 0.0f;         // "airNoise" 0..0.8
    float vibrato_hz = 5.0f;        // "vibratoHz" 0..30
    float vibrato_depth = 0.0f;     // "vibratoDepth" 0..0.06, relative
    float sub_mix = 0.0f;           // "subMix" 0..1
    float reverb_send = 0.22f;      // "reverbSend" 0..1
    float partial_ratios[kPatchPartials] = {1.0f, 2.756f, 5.404f, 8.93f};  // "partialRatios" each 0.5..16
    float partial_gains[kPatchPartials] = {0.64f, 0.25f, 0.1f, 0.03f};     // "partialGains" each 0..1
};

struct PatchCatalogEntry {
    const char* name = nullptr;
    VoicePatch patch{};
};

// The ten patches of the built-in song, and the eleven every parse falls
// back to (the first of them, wood_marimba, is the fallback of last resort).
extern const PatchCatalogEntry kTarnWickStudioPatches[10];
extern const PatchCatalogEntry kUniversalPatches[11];

inline constexpr int kMaxSongStems = 10;
inline constexpr int kMaxSongStates = 12;
inline constexpr int kStemLevelSlots = 12;
inline constexpr int kMaxNotesPerBar = 16;

// One note of a bar: the step it starts on (0..steps_per_bar - 1), its MIDI
// number (24..108) and its length in steps (1..steps_per_bar).
struct SongNoteTuple {
    uint8_t step = 0;
    uint8_t midi = 62;
    uint8_t length = 2;
};

struct SongStemSpec {
    std::string id;
    VoicePatch patch{};
    float gain = 0.8f;         // 0..1.5
    float pan = 0.0f;          // -1 left .. 1 right
    float reverb_send = 0.22f; // 0..1
    int8_t octave_offset = 0;  // -2..2
    bool mute = false;
    bool solo = false;
    std::vector<std::vector<SongNoteTuple>> bars;  // exactly bar_count bars
};

struct SongStateMix {
    std::string name;
    float bpm = 96.0f;              // 40..220
    float brightness_scale = 1.0f;  // 0.3..2.2
    float detune_scale = 1.0f;      // 0.2..2.5
    float reverb_wet = 0.26f;       // 0..0.85
    float drone_gain_scale = 1.0f;  // 0..1.5
    float stem_levels[kStemLevelSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // 0..1.5, stem order
};

struct SongSpec {
    std::string category = "adaptive_score";
    std::string title = "Untitled";
    int32_t root_midi = 38;      // 24..72
    int32_t steps_per_bar = 12;  // 4..16
    int32_t bar_count = 8;       // 1..32
    std::string default_state = "explore";
    std::string intensity_target_state;
    bool drone_enabled = true;
    float drone_root_hz = 73.42f;    // 28..440
    float drone_fifth_mix = 0.35f;   // 0..1
    float drone_cutoff_hz = 340.0f;  // 90..4000
    float drone_lfo_hz = 0.12f;      // 0.02..6
    float drone_gain = 0.5f;         // 0..1.5
    std::vector<SongStemSpec> stems;
    std::vector<SongStateMix> states;
};

// A category that marks a document as a patch sheet, never a song.
inline constexpr std::string_view kVoicePatchCategory = "voice_patch";
inline constexpr size_t kMaxSongSpecBytes = 65536;

namespace detail_song_json {

enum class JsonKind : uint8_t { Null = 0, Boolean = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct JsonNode {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonNode> items;        // arrays
    std::vector<std::string> keys;      // objects, document order; duplicates stay
    std::vector<JsonNode> values;
    // The first value stored under `key` when this is an object; else null.
    const JsonNode* get(std::string_view key) const;
};

inline constexpr int kMaxDepth = 20;             // a value this deep fails
inline constexpr size_t kMaxObjectMembers = 64;  // stored; later ones are read and dropped
inline constexpr size_t kMaxArrayItems = 256;
inline constexpr size_t kMaxStringChars = 4096;
inline constexpr size_t kMaxNumberChars = 40;

// A recursive-descent reader over bytes. Text after the first complete value
// is not examined.
struct Parser {
    const char* p = nullptr;
    const char* end = nullptr;
    bool parse_value(JsonNode& node, int depth = 0);
    bool parse_string(std::string& out);

private:
    void skip_space();
    template <class ReadItem>
    bool parse_items(char close, ReadItem&& read_item);
    bool parse_object(JsonNode& node, int depth);
    bool parse_array(JsonNode& node, int depth);
    bool parse_number(JsonNode& node);
    bool parse_literal(std::string_view word);
};

// `base` with every key of the object `node` applied; a non-object gives `base`.
VoicePatch parse_voice_patch_node(const JsonNode& node, const VoicePatch& base);

}  // namespace detail_song_json

// The first entry of `catalogue` named `name`, else the universal patch of
// that name, else wood_marimba.
VoicePatch resolve_catalog_patch(std::string_view name, std::span<const PatchCatalogEntry> catalogue);

// On success `spec` is replaced; on refusal (size outside 1..65536 bytes, a
// reader failure, a root that is not an object, no usable stem) it is left
// as it was.
bool parse_song_spec_json(std::string_view text, SongSpec& spec, std::span<const PatchCatalogEntry> catalogue);

// The song the client carries.
std::string_view builtin_song_json();

}  // namespace zr::audio
