/*
 * Turns the JSON text of a song into a SongSpec and holds the two tables of named patches its
 * stems draw on. A recursive-descent parser first builds a tree of JsonNode values, then small
 * readers pull fields out of it by key. Broken syntax, or a song without a usable stem, fails the
 * whole parse, while a field of the wrong type takes a fallback and a number out of range is
 * clamped. The order of reading matters: the grid comes before the stems, whose bars are sized by
 * it, and the stems before the states, whose levels are matched to stem ids.
 */
#include "client/audio/song_spec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zr::audio {

namespace {

// The patch tables store the engine as an integer, so the enum values are cast once here and the
// rows stay short.
constexpr int32_t M = static_cast<int32_t>(PatchEngine::ModalResonator);
constexpr int32_t P = static_cast<int32_t>(PatchEngine::PluckedWaveguide);
constexpr int32_t D = static_cast<int32_t>(PatchEngine::DualOscFilter);
constexpr int32_t N = static_cast<int32_t>(PatchEngine::NoisePercussion);

}  // namespace

// Columns: engine, attack, decay rate, release, brightness, Q, detune, sweep,
// click, air, vibrato Hz, vibrato depth, sub, send, partial ratios, gains.
const PatchCatalogEntry kTarnWickStudioPatches[10] = {
    {"ribcage_xylophone", {M, 0.002f, 15.5f, 0.055f, 3900, 1.35f, 0, 0.02f, 0.26f, 0, 0, 0, 0, 0.24f, {1, 2.756f, 5.404f, 8.93f}, {1, 0.44f, 0.2f, 0.07f}}},
    {"kestrelvane_brass", {D, 0.026f, 4.2f, 0.16f, 1850, 2.35f, 11, 0.015f, 0.08f, 0.03f, 4.8f, 0.004f, 0.24f, 0.34f, {1, 2, 3, 4}, {1, 0.55f, 0.3f, 0.15f}}},
    {"haunted_bone_flute", {P, 0.038f, 2.9f, 0.2f, 2150, 1.5f, 4, 0.008f, 0.06f, 0.09f, 5.2f, 0.01f, 0, 0.42f, {1, 2, 3, 4}, {1, 0.28f, 0.08f, 0.02f}}},
    {"barrow_lute", {P, 0.004f, 7.2f, 0.14f, 2900, 1.2f, 3, 0, 0.14f, 0, 0, 0, 0.08f, 0.26f, {1, 2, 3, 4}, {1, 0.5f, 0.24f, 0.1f}}},
    {"hurdy_gurdy", {D, 0.022f, 3.1f, 0.16f, 1550, 1.65f, 9, 0, 0.04f, 0, 5.8f, 0.006f, 0.32f, 0.24f, {1, 1.5f, 2, 3}, {1, 0.65f, 0.4f, 0.2f}}},
    {"contrabass_bow", {D, 0.014f, 5.4f, 0.12f, 680, 1.45f, 6, 0, 0.07f, 0.02f, 0, 0, 0.58f, 0.14f, {1, 2, 3, 4}, {1, 0.45f, 0.18f, 0.08f}}},
    {"skull_war_drum", {M, 0.002f, 11.5f, 0.09f, 920, 1.8f, 0, -0.42f, 0.34f, 0.08f, 0, 0, 0.5f, 0.24f, {1, 1.59f, 2.14f, 2.65f}, {1, 0.48f, 0.22f, 0.1f}}},
    {"ossuary_bell", {M, 0.003f, 3.4f, 0.45f, 5200, 2.1f, 4, 0, 0.2f, 0, 3.2f, 0.003f, 0, 0.52f, {1, 2, 2.41f, 3.89f}, {1, 0.62f, 0.44f, 0.25f}}},
    {"steel_parry_ring", {M, 0.001f, 8.5f, 0.28f, 6800, 3.2f, 7, 0.04f, 0.48f, 0.06f, 0, 0, 0, 0.32f, {1, 2.76f, 4.73f, 7.12f}, {0.95f, 0.72f, 0.46f, 0.28f}}},
    {"leviathan_groan", {D, 0.09f, 1.8f, 0.55f, 420, 3.6f, 22, -0.24f, 0.02f, 0.14f, 2.4f, 0.018f, 0.75f, 0.62f, {1, 1.49f, 2.02f, 2.98f}, {1, 0.6f, 0.35f, 0.18f}}},
};

// The first row must stay first: resolve_catalog_patch returns it for a name found in neither
// table.
const PatchCatalogEntry kUniversalPatches[11] = {
    {"wood_marimba", {M, 0.003f, 14, 0.05f, 3400, 1.2f, 0, 0, 0.18f, 0, 5, 0, 0, 0.22f, {1, 2.756f, 5.404f, 8.93f}, {0.64f, 0.25f, 0.1f, 0.03f}}},
    {"bell_chime", {M, 0.004f, 3.2f, 0.28f, 4800, 1.5f, 3, 0, 0.08f, 0, 4.5f, 0.002f, 0, 0.42f, {1, 2, 2.42f, 3.86f}, {0.58f, 0.22f, 0.16f, 0.09f}}},
    {"deep_timpani", {M, 0.003f, 8.5f, 0.12f, 900, 1.1f, 0, 0.45f, 0.22f, 0.02f, 0, 0, 0.35f, 0.28f, {1, 1.504f, 1.98f, 2.44f}, {0.74f, 0.22f, 0.11f, 0.05f}}},
    {"plucked_lute", {P, 0.002f, 5.5f, 0.12f, 3200, 1.2f, 4, 0, 0.12f, 0, 5, 0.002f, 0, 0.26f, {1, 2, 3, 4}, {0.7f, 0.2f, 0.1f, 0}}},
    {"breath_flute", {P, 0.032f, 3.4f, 0.09f, 2600, 1.1f, 3, 0, 0.16f, 0.045f, 5.2f, 0.009f, 0, 0.32f, {1, 2, 3, 4}, {0.62f, 0.18f, 0.06f, 0}}},
    {"drone_reed", {P, 0.024f, 2.8f, 0.08f, 1850, 1.6f, 7, 0, 0.06f, 0.028f, 11.5f, 0.004f, 0.52f, 0.24f, {1, 2, 3, 4}, {0.5f, 0.28f, 0.14f, 0.05f}}},
    {"muted_brass", {D, 0.024f, 4.2f, 0.1f, 1250, 2.1f, 9, 0.015f, 0.05f, 0.01f, 4.8f, 0.003f, 0.18f, 0.34f, {1, 2, 3, 4}, {0.55f, 0.3f, 0.16f, 0.06f}}},
    {"analog_lead", {D, 0.014f, 3.8f, 0.08f, 2600, 2.8f, 14, 0, 0.02f, 0, 5.5f, 0.004f, 0.12f, 0.26f, {1, 2, 3, 4}, {0.6f, 0.25f, 0.1f, 0}}},
    {"sub_bass_pluck", {D, 0.008f, 6.5f, 0.06f, 520, 1.5f, 5, 0.04f, 0.08f, 0, 0, 0, 0.55f, 0.1f, {1, 2, 3, 4}, {0.7f, 0.2f, 0.08f, 0}}},
    {"rim_woodblock", {N, 0.001f, 34, 0.02f, 2400, 1.8f, 0, 0.65f, 0.35f, 0.12f, 0, 0, 0, 0.16f, {1, 2.65f, 4.1f, 6}, {0.55f, 0.3f, 0.1f, 0}}},
    {"gated_snare", {N, 0.002f, 14, 0.04f, 2100, 1.4f, 0, 0.4f, 0.48f, 0.36f, 0, 0, 0, 0.28f, {1, 1.8f, 2.9f, 4.2f}, {0.45f, 0.2f, 0.1f, 0}}},
};

namespace detail_song_json {

// A linear search, so the first of duplicate keys wins. The pointer aims into this node's own
// storage and holds only while the node lives unchanged. A node of another kind gives null, as a
// missing key does, so callers need one check for both.
const JsonNode* JsonNode::get(std::string_view key) const {
    if (kind != JsonKind::Object) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &values[i];
    }
    return nullptr;
}

void Parser::skip_space() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
}

// The length is compared first so that memcmp stays inside the text. On a mismatch p does not
// move, which lets parse_value try the next word from the same place.
bool Parser::parse_literal(std::string_view word) {
    if (static_cast<size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return false;
    p += word.size();
    return true;
}

// Needs p at the opening quote and leaves it just past the closing one. On failure `out` may hold
// part of the string.
bool Parser::parse_string(std::string& out) {
    if (p >= end || *p != '"') return false;
    ++p;
    out.clear();
    while (p < end) {
        char c = *p++;
        if (c == '"') return true;
        // The escape is resolved before the quote could be tested again, so \" adds a quote and
        // does not end the string.
        if (c == '\\') {
            if (p >= end) return false;
            const char e = *p++;
            switch (e) {
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'u':
                    // Code points are not decoded: the four characters must be
                    // there and read as one placeholder.
                    if (end - p < 4) return false;
                    // The escape for an accented letter becomes one '?', and a surrogate pair,
                    // being two escapes, becomes two. Keys that differ only in such escapes
                    // therefore read as equal.
                    p += 4;
                    c = '?';
                    break;
                // Covers the quote, the backslash and the slash, which stand for themselves; an
                // unlisted letter is also kept, so \q reads as q.
                default: c = e; break;
            }
        }
        // A string over the limit fails the document instead of being cut, unlike surplus array
        // items and object members, which are dropped. An escape counts as one character.
        if (out.size() >= kMaxStringChars) return false;
        out.push_back(c);
    }
    return false;  // unterminated
}

bool Parser::parse_number(JsonNode& node) {
    char buf[kMaxNumberChars + 1];
    // strtod needs a terminated string and must not run past `end`, so at most kMaxNumberChars
    // characters are copied out. The rest of a longer number stays in the text, where parse_items
    // meets it in place of a comma and fails.
    const size_t n = std::min(kMaxNumberChars, static_cast<size_t>(end - p));
    std::memcpy(buf, p, n);
    buf[n] = '\0';
    char* stop = nullptr;
    const double v = std::strtod(buf, &stop);
    // Nothing was consumed, as with a lone '-'. Otherwise p advances by just what strtod accepted.
    // An overflow such as 1e999 passes here as infinity and is turned away later by finite_number.
    if (stop == buf) return false;
    p += stop - buf;
    node.kind = JsonKind::Number;
    node.number = v;
    return true;
}

// The items of an array or the members of an object after the opening
// bracket: none, or items separated by commas up to `close`; a trailing
// comma fails.
template <class ReadItem>
bool Parser::parse_items(char close, ReadItem&& read_item) {
    // Steps over the bracket unchecked: parse_value has already seen it and picked the matching
    // `close`.
    ++p;  // the opening bracket
    skip_space();
    if (p < end && *p == close) {
        ++p;
        return true;
    }
    for (;;) {
        // After a comma the loop comes straight back here without testing for `close`. In [1,] the
        // reader then meets the bracket, finds no value and fails.
        if (!read_item()) return false;
        skip_space();
        if (p >= end) return false;
        if (*p == close) {
            ++p;
            return true;
        }
        if (*p != ',') return false;
        ++p;
    }
}

// One key string serves all the members. It may have been moved from, but parse_string clears it
// before each use.
bool Parser::parse_object(JsonNode& node, int depth) {
    node.kind = JsonKind::Object;
    std::string key;
    return parse_items('}', [&] {
        skip_space();
        if (!parse_string(key)) return false;
        skip_space();
        if (p >= end || *p != ':') return false;
        ++p;
        JsonNode value;
        if (!parse_value(value, depth + 1)) return false;
        // Both lists grow under one test because get() pairs keys[i] with values[i]. Members past
        // the limit are still parsed, so their syntax counts, and then dropped.
        if (node.keys.size() < kMaxObjectMembers) {
            node.keys.push_back(std::move(key));
            node.values.push_back(std::move(value));
        }
        return true;
    });
}

bool Parser::parse_array(JsonNode& node, int depth) {
    node.kind = JsonKind::Array;
    return parse_items(']', [&] {
        JsonNode value;
        if (!parse_value(value, depth + 1)) return false;
        // Surplus items are read to move p past them and check their syntax, but are not kept.
        if (node.items.size() < kMaxArrayItems) node.items.push_back(std::move(value));
        return true;
    });
}

bool Parser::parse_value(JsonNode& node, int depth) {
    // The depth grows by one with each array or object, so a long run of opening brackets fails
    // here before the recursion can exhaust the stack.
    if (depth >= kMaxDepth) return false;
    skip_space();
    if (p >= end) return false;
    // The reset matters for the short cases below: `null` returns the node just as it is here, and
    // `false` sets the kind only.
    node = JsonNode{};
    const char c = *p;
    if (c == '{') return parse_object(node, depth);
    if (c == '[') return parse_array(node, depth);
    if (c == '"') {
        node.kind = JsonKind::String;
        return parse_string(node.text);
    }
    // Numbers are chosen by their first character, so +1 and .5 are not tried as numbers and end
    // in the failure at the bottom.
    if (c == '-' || (c >= '0' && c <= '9')) return parse_number(node);
    if (parse_literal("true")) {
        node.kind = JsonKind::Boolean;
        node.boolean = true;
        return true;
    }
    if (parse_literal("false")) {
        node.kind = JsonKind::Boolean;
        return true;
    }
    if (parse_literal("null")) return true;
    return false;
}

namespace {

// A number counts only when it is one and finite.
bool finite_number(const JsonNode* n, double& out) {
    // On failure `out` is left alone, so callers must use the return value before the number.
    if (n == nullptr || n->kind != JsonKind::Number || !std::isfinite(n->number)) return false;
    out = n->number;
    return true;
}

// The fallback is returned as given, without clamping. A number is clamped as a double before it
// is narrowed to float.
float read_float(const JsonNode& obj, std::string_view key, float fallback, double lo, double hi) {
    double v = 0.0;
    if (!finite_number(obj.get(key), v)) return fallback;
    return static_cast<float>(std::clamp(v, lo, hi));
}

// Rounded to nearest, halves away from zero, then clamped.
int32_t clamp_rounded(double v, int32_t lo, int32_t hi) {
    // Clamping comes first so that a huge value such as 1e300 fits the integer cast. The bounds
    // are whole numbers, so rounding cannot leave the range: with bounds 24 and 108, 61.5 gives 62
    // and 108.4 gives 108. `v` must not be NaN, which read_int ensures.
    return static_cast<int32_t>(std::round(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi))));
}

// Takes the node itself, not an object and key, so that read_bar can use it on array items.
int32_t read_int(const JsonNode* n, int32_t fallback, int32_t lo, int32_t hi) {
    double v = 0.0;
    if (!finite_number(n, v)) return fallback;
    return clamp_rounded(v, lo, hi);
}

// `out` keeps what it held when the key is missing or not a string, so callers put the default
// there first.
void read_text(const JsonNode& obj, std::string_view key, std::string& out) {
    const JsonNode* n = obj.get(key);
    if (n != nullptr && n->kind == JsonKind::String) out = n->text;
}

// Only true and false count; 1 or the string "true" gives the fallback.
bool read_bool(const JsonNode& obj, std::string_view key, bool fallback) {
    const JsonNode* n = obj.get(key);
    return n != nullptr && n->kind == JsonKind::Boolean ? n->boolean : fallback;
}

// One row ties a JSON key to a patch field and its limits, so parse_voice_patch_node can read the
// scalar fields in one loop.
struct PatchRange {
    const char* key;
    float VoicePatch::*field;
    float lo, hi;
};
constexpr PatchRange kPatchRanges[] = {
    {"attackS", &VoicePatch::attack_s, 0.001f, 0.5f},
    {"decayRate", &VoicePatch::decay_rate, 0.2f, 60.0f},
    {"releaseS", &VoicePatch::release_s, 0.005f, 1.5f},
    {"brightnessHz", &VoicePatch::brightness_hz, 120.0f, 14000.0f},
    {"resonanceQ", &VoicePatch::resonance_q, 0.5f, 8.0f},
    {"detuneCents", &VoicePatch::detune_cents, 0.0f, 50.0f},
    {"pitchSweep", &VoicePatch::pitch_sweep, -0.8f, 1.5f},
    {"transientClick", &VoicePatch::transient_click, 0.0f, 1.0f},
    {"airNoise", &VoicePatch::air_noise, 0.0f, 0.8f},
    {"vibratoHz", &VoicePatch::vibrato_hz, 0.0f, 30.0f},
    {"vibratoDepth", &VoicePatch::vibrato_depth, 0.0f, 0.06f},
    {"subMix", &VoicePatch::sub_mix, 0.0f, 1.0f},
    {"reverbSend", &VoicePatch::reverb_send, 0.0f, 1.0f},
};
// The index of a name is stored as the engine number, so the order here must follow the values of
// PatchEngine.
constexpr const char* kEngineNames[] = {"modal_resonator", "plucked_waveguide", "dual_osc_filter",
                                        "noise_percussion"};

// Entries are replaced one by one: [1, null, 3] sets the first and third and keeps the second and
// fourth. Items past kPatchPartials are ignored.
void read_partials(const JsonNode& obj, std::string_view key, float (&out)[kPatchPartials], double lo, double hi) {
    const JsonNode* n = obj.get(key);
    if (n == nullptr || n->kind != JsonKind::Array) return;
    for (size_t i = 0; i < n->items.size() && i < kPatchPartials; ++i) {
        double v = 0.0;
        if (finite_number(&n->items[i], v)) out[i] = static_cast<float>(std::clamp(v, lo, hi));
    }
}

}  // namespace

// Lays the node's fields over `base`, so a custom patch need only list what differs. For example,
// {"attackS": 2} over wood_marimba gives an attack of 0.5, the upper limit, and leaves the decay
// rate at 14. An unknown engine name keeps the engine of `base`.
VoicePatch parse_voice_patch_node(const JsonNode& node, const VoicePatch& base) {
    VoicePatch out = base;
    if (node.kind != JsonKind::Object) return out;
    if (const JsonNode* e = node.get("engine"); e != nullptr && e->kind == JsonKind::String) {
        for (int32_t i = 0; i < 4; ++i) {
            if (e->text == kEngineNames[i]) out.engine = i;
        }
    }
    for (const PatchRange& r : kPatchRanges) out.*r.field = read_float(node, r.key, out.*r.field, r.lo, r.hi);
    read_partials(node, "partialRatios", out.partial_ratios, 0.5, 16.0);
    read_partials(node, "partialGains", out.partial_gains, 0.0, 1.0);
    return out;
}

}  // namespace detail_song_json

// The caller's catalogue is searched first, so it can replace a universal patch by using the same
// name.
VoicePatch resolve_catalog_patch(std::string_view name, std::span<const PatchCatalogEntry> catalogue) {
    for (const PatchCatalogEntry& e : catalogue) {
        // The null test must come first, since comparing a string_view with a null pointer is
        // undefined.
        if (e.name != nullptr && name == e.name) return e.patch;
    }
    for (const PatchCatalogEntry& e : kUniversalPatches) {
        if (name == e.name) return e.patch;
    }
    return kUniversalPatches[0].patch;
}

namespace {

using detail_song_json::JsonKind;
using detail_song_json::JsonNode;

constexpr float kStemDefaultGain = 0.8f;
constexpr float kStemDefaultSend = 0.22f;
// The note limits, like the steps and lengths of a bar of at most 16 steps, fit the uint8_t casts
// in read_bar.
constexpr int32_t kNoteMidiMin = 24, kNoteMidiMax = 108, kNoteDefaultMidi = 62, kNoteDefaultLength = 2;

// Step 6: the drone, only from an object.
void read_drone(const JsonNode& root, SongSpec& s) {
    const JsonNode* d = root.get("drone");
    if (d == nullptr || d->kind != JsonKind::Object) return;
    // An object alone switches the drone on: "drone": {} gives an enabled drone with the fallbacks
    // below. Without an object the function has already returned and the defaults of SongSpec
    // stand.
    s.drone_enabled = detail_song_json::read_bool(*d, "enabled", true);
    s.drone_root_hz = detail_song_json::read_float(*d, "rootHz", 73.42f, 28.0, 440.0);
    s.drone_fifth_mix = detail_song_json::read_float(*d, "fifthMix", 0.35f, 0.0, 1.0);
    s.drone_cutoff_hz = detail_song_json::read_float(*d, "cutoffHz", 340.0f, 90.0, 4000.0);
    s.drone_lfo_hz = detail_song_json::read_float(*d, "lfoHz", 0.12f, 0.02, 6.0);
    s.drone_gain = detail_song_json::read_float(*d, "gain", 0.5f, 0.0, 1.5);
}

// Step 7.5: one bar's notes from its array.
std::vector<SongNoteTuple> read_bar(const JsonNode& bar, int32_t steps_per_bar) {
    std::vector<SongNoteTuple> notes;
    if (bar.kind != JsonKind::Array) return notes;
    // The limit counts the elements looked at, so malformed ones use up places too.
    for (size_t k = 0; k < bar.items.size() && k < kMaxNotesPerBar; ++k) {
        const JsonNode& e = bar.items[k];
        if (e.kind != JsonKind::Array || e.items.size() < 3) continue;
        SongNoteTuple n;
        // A step past the bar moves to its last step: 20 in a bar of 16 becomes 15. One that is
        // not a number becomes 0.
        n.step = static_cast<uint8_t>(detail_song_json::read_int(&e.items[0], 0, 0, steps_per_bar - 1));
        n.midi = static_cast<uint8_t>(detail_song_json::read_int(&e.items[1], kNoteDefaultMidi, kNoteMidiMin, kNoteMidiMax));
        n.length = static_cast<uint8_t>(detail_song_json::read_int(&e.items[2], kNoteDefaultLength, 1, steps_per_bar));
        notes.push_back(n);
    }
    return notes;
}

// Step 7: one stem from the object at array index `index`.
SongStemSpec read_stem(const JsonNode& obj, size_t index, const SongSpec& s,
                       std::span<const PatchCatalogEntry> catalogue) {
    SongStemSpec stem;
    if (const JsonNode* id = obj.get("id"); id == nullptr) {
        // The number is the position in the JSON array, counting elements that were skipped, so it
        // can differ from the stem's place in the spec.
        stem.id = "stem_" + std::to_string(index);
    } else {
        stem.id = id->kind == JsonKind::String ? id->text : "stem";
    }
    std::string patch_id = "wood_marimba";
    detail_song_json::read_text(obj, "patchId", patch_id);
    // The patch must be settled before the send is read below, because the patch's own send can be
    // the fallback there. With ossuary_bell, "reverbSend": null gives 0.52, while leaving the key
    // out gives 0.22.
    stem.patch = resolve_catalog_patch(patch_id, catalogue);
    if (const JsonNode* custom = obj.get("customPatch"); custom != nullptr) {
        stem.patch = detail_song_json::parse_voice_patch_node(*custom, stem.patch);
    }
    stem.gain = detail_song_json::read_float(obj, "gain", kStemDefaultGain, 0.0, 1.5);
    stem.pan = detail_song_json::read_float(obj, "pan", 0.0f, -1.0, 1.0);
    // Absent: the stem default; present but not a number: the patch's own send.
    if (obj.get("reverbSend") != nullptr) {
        stem.reverb_send = detail_song_json::read_float(obj, "reverbSend", stem.patch.reverb_send, 0.0, 1.0);
    } else {
        stem.reverb_send = kStemDefaultSend;
    }
    stem.octave_offset = static_cast<int8_t>(detail_song_json::read_int(obj.get("octaveOffset"), 0, -2, 2));
    stem.mute = detail_song_json::read_bool(obj, "mute", false);
    stem.solo = detail_song_json::read_bool(obj, "solo", false);
    // The stem gets bar_count bars even without notes, so a bar index within the song is valid for
    // it.
    stem.bars.assign(static_cast<size_t>(s.bar_count), {});
    const JsonNode* notes = obj.get("notes");
    if (notes != nullptr && notes->kind == JsonKind::Array && !notes->items.empty()) {
        for (size_t b = 0; b < stem.bars.size(); ++b) {
            // A short list repeats: two bars in a song of five play as 0, 1, 0, 1, 0. Bars beyond
            // bar_count are not read. The test for an empty list above also keeps the modulo from
            // dividing by zero.
            stem.bars[b] = read_bar(notes->items[b % notes->items.size()], s.steps_per_bar);
        }
    }
    return stem;
}

// Step 9: one state named `name` from its object.
SongStateMix read_state(const std::string& name, const JsonNode& obj, const std::vector<SongStemSpec>& stems) {
    SongStateMix st;
    st.name = name;
    st.bpm = detail_song_json::read_float(obj, "bpm", st.bpm, 40.0, 220.0);
    st.brightness_scale = detail_song_json::read_float(obj, "brightnessScale", st.brightness_scale, 0.3, 2.2);
    st.detune_scale = detail_song_json::read_float(obj, "detuneScale", st.detune_scale, 0.2, 2.5);
    st.reverb_wet = detail_song_json::read_float(obj, "reverbWet", st.reverb_wet, 0.0, 0.85);
    st.drone_gain_scale = detail_song_json::read_float(obj, "droneGainScale", st.drone_gain_scale, 0.0, 1.5);
    const JsonNode* active = obj.get("activeStems");
    if (active == nullptr || active->kind != JsonKind::Object) return st;
    // Level i belongs to stem i of the spec, so the order of the stems must not change after this.
    // Stems that share an id get the same level.
    for (size_t i = 0; i < stems.size() && i < kStemLevelSlots; ++i) {
        const JsonNode* level = active->get(stems[i].id);
        if (level == nullptr) continue;
        double v = 0.0;
        // A listed stem whose level is not a finite number, such as true, gets 1; a stem that is
        // not listed keeps the default level.
        st.stem_levels[i] = detail_song_json::finite_number(level, v) ? static_cast<float>(std::clamp(v, 0.0, 1.5)) : 1.0f;
    }
    return st;
}

}  // namespace

// Everything is built in a local spec and moved out as the last step, so on failure the caller's
// `spec` is untouched.
bool parse_song_spec_json(std::string_view text, SongSpec& spec, std::span<const PatchCatalogEntry> catalogue) {
    // 1. Size, syntax and an object root.
    if (text.empty() || text.size() > kMaxSongSpecBytes) return false;
    // The parser points into `text` without copying it, so the text must stay alive during the
    // parse.
    detail_song_json::Parser parser{text.data(), text.data() + text.size()};
    JsonNode doc;
    if (!parser.parse_value(doc) || doc.kind != JsonKind::Object) return false;
    // 2. The spec may sit under "song".
    const JsonNode* song = doc.get("song");
    // `root` refers into `doc`, which must outlive the reading below. A "song" that is not an
    // object is ignored and the document itself is read.
    const JsonNode& root = song != nullptr && song->kind == JsonKind::Object ? *song : doc;
    // 3 to 6. Names, grid, states by name and the drone.
    SongSpec s;
    detail_song_json::read_text(root, "category", s.category);
    detail_song_json::read_text(root, "title", s.title);
    s.root_midi = detail_song_json::read_int(root.get("rootMidi"), s.root_midi, 24, 72);
    s.steps_per_bar = detail_song_json::read_int(root.get("stepsPerBar"), s.steps_per_bar, 4, 16);
    s.bar_count = detail_song_json::read_int(root.get("barCount"), s.bar_count, 1, 32);
    // Neither state name is checked against the states read later; the player falls back to the
    // first state when the default is not found.
    detail_song_json::read_text(root, "defaultState", s.default_state);
    detail_song_json::read_text(root, "intensityTargetState", s.intensity_target_state);
    read_drone(root, s);
    // 7 and 8. The stems: at least one object among the first ten elements.
    const JsonNode* stems = root.get("stems");
    if (stems == nullptr || stems->kind != JsonKind::Array || stems->items.empty()) return false;
    // The limit applies to array positions, not to accepted stems, so an object after ten other
    // elements is not reached and the parse fails.
    for (size_t i = 0; i < stems->items.size() && i < kMaxSongStems; ++i) {
        if (stems->items[i].kind != JsonKind::Object) continue;
        s.stems.push_back(read_stem(stems->items[i], i, s, catalogue));
    }
    if (s.stems.empty()) return false;
    // 9 and 10. The states, in document order; one default state when none.
    if (const JsonNode* states = root.get("states"); states != nullptr && states->kind == JsonKind::Object) {
        // Here the limit counts accepted states, so members that are not objects take no place.
        for (size_t i = 0; i < states->keys.size() && s.states.size() < kMaxSongStates; ++i) {
            if (states->values[i].kind != JsonKind::Object) continue;
            s.states.push_back(read_state(states->keys[i], states->values[i], s.stems));
        }
    }
    // Ensures that a successful parse yields at least one state, without which the player would
    // not play the song.
    if (s.states.empty()) {
        SongStateMix st;
        st.name = "explore";
        s.states.push_back(std::move(st));
    }
    // 11.
    spec = std::move(s);
    return true;
}

}  // namespace zr::audio
