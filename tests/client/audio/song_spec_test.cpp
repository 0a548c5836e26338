/*
 * Tests how a JSON song document becomes a SongSpec: which texts are refused, and how odd values
 * inside an accepted text are rounded, clamped or replaced by defaults. The field tests build a
 * small document with doc, run it through parse_ok and read the returned spec, while the reader
 * test drives the Parser directly to reach its limits on members and items. A refused text must
 * leave the target's title as it was. The closing tests pin values of the built-in song, then feed
 * cut and altered copies of it to the parser.
 */
#include "client/audio/song_spec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zr::audio {
namespace {

// A member without the outer braces, so a test can join it to others with commas before doc closes
// the object. A document without a stem object is refused, so cases about other members need this
// one.
constexpr const char* kOneStem = R"("stems":[{"id":"a"}])";

std::string doc(const std::string& members) { return "{" + members + "}"; }

// EXPECT is used because gtest's ASSERT macros return without a value and so don't compile in a
// function that returns one. After a failed parse the caller still gets a spec and its own checks
// run on it.
SongSpec parse_ok(const std::string& text, std::span<const PatchCatalogEntry> cat = kTarnWickStudioPatches) {
    SongSpec s;
    EXPECT_TRUE(parse_song_spec_json(text, s, cat)) << text;
    return s;
}

TEST(SongSpecJson, NumbersAreRoundedClampedOrDefaulted) {
    struct Case {
        const char* members;  // before the stems
        int32_t root_midi, steps_per_bar, bar_count;
        float drone_gain;
    };
    for (const Case& c : std::initializer_list<Case>{
             {R"("rootMidi":12.5,)", 24, 12, 8, 0.5f},               // rounded, then raised to the minimum
             {R"("rootMidi":100,)", 72, 12, 8, 0.5f},
             {R"("rootMidi":"50",)", 38, 12, 8, 0.5f},               // a string of digits is no number
             {R"("rootMidi":50.5,)", 51, 12, 8, 0.5f},               // halves away from zero
             {R"("stepsPerBar":2,"barCount":40,)", 38, 4, 32, 0.5f},
             {R"("stepsPerBar":-1e999,"barCount":null,)", 38, 12, 8, 0.5f},  // -inf is not finite
             {R"("drone":{"gain":9},)", 38, 12, 8, 1.5f},
             {R"("drone":[1],)", 38, 12, 8, 0.5f},
             {R"("song":{"rootMidi":60,"stems":[{}]},"rootMidi":30,)", 60, 12, 8, 0.5f},  // the "song" object wins
         }) {
        // Each members string ends in its own comma, and kOneStem supplies the last member. In the
        // "song" row the outer rootMidi of 30 is valid too, yet the inner 60 is what comes out.
        const SongSpec s = parse_ok(doc(std::string(c.members) + kOneStem));
        EXPECT_EQ(s.root_midi, c.root_midi) << c.members;
        EXPECT_EQ(s.steps_per_bar, c.steps_per_bar) << c.members;
        EXPECT_EQ(s.bar_count, c.bar_count) << c.members;
        EXPECT_EQ(s.drone_gain, c.drone_gain) << c.members;
    }
}

TEST(SongSpecJson, RefusalsLeaveTheSpecUntouched) {
    // Nineteen arrays around a 1. Inside the root object that puts the 1 in 20 containers, which
    // is refused; the accepted row strips one bracket from each end, leaving 18 arrays plus the
    // root, 19 in all.
    const std::string deep19 = std::string(19, '[') + "1" + std::string(19, ']');
    std::string huge = doc(kOneStem);
    // Padded with spaces to exactly one byte over the cap. Text after the value is not read, as
    // the last row shows, so the length alone causes this refusal.
    huge.append(kMaxSongSpecBytes + 1 - huge.size(), ' ');
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"empty", "", false},
             {"one byte past the cap", huge, false},
             {"a root array", "[" + doc(kOneStem) + "]", false},
             {"no stems", doc(R"("title":"x")"), false},
             {"stems empty", doc(R"("stems":[])"), false},
             {"stems not an array", doc(R"("stems":{"a":{}})"), false},
             {"no stem object in the first ten", doc(R"("stems":[1,2,3,4,5,6,7,8,9,10,{}])"), false},
             {"a trailing comma", doc(R"("stems":[{},])"), false},
             {"an unterminated string", R"({"stems":[{}],"title":"ab)", false},
             {"a trailing backslash", R"({"stems":[{}],"title":"ab\)", false},
             {"a short \\u escape", R"({"stems":[{}],"title":"\u12"})", false},
             {"a string past 4096 characters", doc(R"("stems":[{}],"title":")" + std::string(4097, 'x') + "\""), false},
             {"a string of 4096 characters", doc(R"("stems":[{}],"title":")" + std::string(4096, 'x') + "\""), true},
             {"a number that converts nothing", doc(R"("stems":[{}],"rootMidi":-x)"), false},
             {"a value inside 20 containers", doc(std::string(kOneStem) + ",\"x\":" + deep19), false},
             {"a value inside 19 containers", doc(std::string(kOneStem) + ",\"x\":" + deep19.substr(1, deep19.size() - 2)), true},
             {"text after the value is not read", doc(kOneStem) + "garbage", true},
         }) {
        SongSpec s;
        // A marker set before the call: a refused parse that had already begun to fill the spec
        // would overwrite it.
        s.title = "kept";
        EXPECT_EQ(parse_song_spec_json(c.text, s, kTarnWickStudioPatches), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(s.title, "kept") << c.name;
        }
    }
}

TEST(SongSpecJson, ReaderKeepsBoundedMembersAndPlaceholdersForCodePoints) {
    std::string many = "{";
    // Every member writes its own trailing comma, so the object is closed by one more member, a
    // second "k0". That makes 71 members in all.
    for (int i = 0; i < 70; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += "\"k0\":99}";
    // The parser works on a begin and end pointer into the string, so the string has to outlive it
    // and stay unchanged meanwhile.
    detail_song_json::Parser p{many.data(), many.data() + many.size()};
    detail_song_json::JsonNode n;
    ASSERT_TRUE(p.parse_value(n));
    // Going over the limit is no error: the parse succeeds and the surplus members, k69 among
    // them, are dropped.
    EXPECT_EQ(n.keys.size(), detail_song_json::kMaxObjectMembers);
    EXPECT_EQ(n.get("k0")->number, 0.0) << "the first of duplicate keys";
    EXPECT_EQ(n.get("k69"), nullptr);
    std::string arr = "[";
    for (int i = 0; i < 300; ++i) arr += "1,";
    arr += "1]";
    detail_song_json::Parser pa{arr.data(), arr.data() + arr.size()};
    ASSERT_TRUE(pa.parse_value(n));
    EXPECT_EQ(n.items.size(), detail_song_json::kMaxArrayItems);
    // A raw literal, so the backslashes reach the reader. The code point escape turns into one
    // '?', the unknown escape \q into its letter, and \n into a line break.
    const std::string s = R"("a\u00e9\q\n")";
    detail_song_json::Parser ps{s.data(), s.data() + s.size()};
    std::string out;
    ASSERT_TRUE(ps.parse_string(out));
    EXPECT_EQ(out, "a?q\n");
}

TEST(SongSpecJson, StemsNamesPatchesAndNotes) {
    // Four array entries give three stems, because the bare 1 at position 1 is skipped. The
    // skipped entry still counts for naming, which is why the last stem is stem_3.
    const SongSpec s = parse_ok(doc(
        R"("stepsPerBar":8,"barCount":4,"stems":[)"
        R"({"patchId":"bell_chime","notes":[[[9,200,0],[1,60],[3,"x",5]],[[2,20,1]]],"reverbSend":"hi","gain":-1},)"
        R"(1,{"id":7,"patchId":"nowhere","octaveOffset":5,"pan":-4},)"
        R"({"patchId":"barrow_lute","customPatch":{"engine":"noise_percussion","attackS":0,"partialRatios":[20,"x",0.1]}})"
        R"(])"));
    ASSERT_EQ(s.stems.size(), 3u);
    EXPECT_EQ(s.stems[0].id, "stem_0");
    // An id that is present but no string gives the plain "stem", while a missing id gives a name
    // with the position.
    EXPECT_EQ(s.stems[1].id, "stem");
    EXPECT_EQ(s.stems[2].id, "stem_3") << "named by its array position";
    // The bars repeat the given ones: 1, 2, 1, 2.
    ASSERT_EQ(s.stems[0].bars.size(), 4u);
    ASSERT_EQ(s.stems[0].bars[0].size(), 2u) << "[1,60] is too short to count";
    // With 8 steps to a bar the last step is 7, so 9 comes down to 7. In the same note midi 200
    // comes down to 108 and length 0 goes up to 1.
    EXPECT_EQ(s.stems[0].bars[0][0].step, 7);
    EXPECT_EQ(s.stems[0].bars[0][0].midi, 108);
    EXPECT_EQ(s.stems[0].bars[0][0].length, 1);
    EXPECT_EQ(s.stems[0].bars[0][1].midi, 62) << "a non-number midi takes the default";
    EXPECT_EQ(s.stems[0].bars[0][1].length, 5);
    EXPECT_EQ(s.stems[0].bars[1][0].midi, 24);
    EXPECT_EQ(s.stems[0].bars[2][0].step, 7);
    EXPECT_EQ(s.stems[0].bars[3][0].step, 2);
    EXPECT_EQ(s.stems[1].bars[0].size(), 0u);
    // A universal patch by name, the patch's send for a non-number send.
    EXPECT_EQ(s.stems[0].patch.brightness_hz, 4800.0f);
    // A send of the wrong type and an absent send take different values: "hi" falls back to the
    // patch's 0.42, an absent one to the stem default of 0.22.
    EXPECT_EQ(s.stems[0].reverb_send, 0.42f);
    EXPECT_EQ(s.stems[0].gain, 0.0f);
    EXPECT_EQ(s.stems[1].patch.brightness_hz, 3400.0f) << "an unknown patch is wood_marimba";
    EXPECT_EQ(s.stems[1].octave_offset, 2);
    EXPECT_EQ(s.stems[1].pan, -1.0f);
    EXPECT_EQ(s.stems[1].reverb_send, 0.22f) << "absent: the stem default";
    // A custom patch on top of the studio lute.
    EXPECT_EQ(s.stems[2].patch.engine, static_cast<int32_t>(PatchEngine::NoisePercussion));
    EXPECT_EQ(s.stems[2].patch.attack_s, 0.001f);
    EXPECT_EQ(s.stems[2].patch.partial_ratios[0], 16.0f);
    EXPECT_EQ(s.stems[2].patch.partial_ratios[1], 2.0f) << "a non-number keeps the entry";
    EXPECT_EQ(s.stems[2].patch.partial_ratios[2], 0.5f);
    // The custom patch names no decay, so the lute's own value stays. Only the members given are
    // laid over the base patch.
    EXPECT_EQ(s.stems[2].patch.decay_rate, 7.2f);
}

TEST(SongSpecJson, CatalogueOrderAndFallback) {
    // The entry without a name comes first on purpose: the search has to step over a null name to
    // reach bell_chime.
    PatchCatalogEntry own[2] = {{nullptr, {}}, {"bell_chime", {}}};
    own[1].patch.brightness_hz = 777.0f;
    EXPECT_EQ(resolve_catalog_patch("bell_chime", own).brightness_hz, 777.0f) << "the given catalogue first";
    // This name is not in the given catalogue, so the value comes from the built-in patches
    // searched after it.
    EXPECT_EQ(resolve_catalog_patch("gated_snare", own).decay_rate, 14.0f);
    EXPECT_EQ(resolve_catalog_patch("", own).brightness_hz, 3400.0f);
}

TEST(SongSpecJson, StatesLevelsAndLimits) {
    std::string states;
    // State i asks for 10 * i bpm, so s0 asks for 0 and is raised to 40. Twenty states go in and
    // the first twelve stay, in document order, ending with s11.
    for (int i = 0; i < 20; ++i) states += "\"s" + std::to_string(i) + "\":{\"bpm\":" + std::to_string(10 * i) + "},";
    states += R"("x":3)";
    const SongSpec many = parse_ok(doc(std::string(kOneStem) + ",\"states\":{" + states + "}"));
    ASSERT_EQ(many.states.size(), 12u);
    EXPECT_EQ(many.states[0].bpm, 40.0f);
    EXPECT_EQ(many.states[11].name, "s11");
    const SongSpec lv = parse_ok(doc(
        R"("stems":[{"id":"lute"},{"id":"drum"}],"states":{"a":{"reverbWet":2,"activeStems":{"lute":"loud","drum":3,"drum":0}}})"));
    ASSERT_EQ(lv.states.size(), 1u);
    EXPECT_EQ(lv.states[0].stem_levels[0], 1.0f);
    EXPECT_EQ(lv.states[0].stem_levels[1], 1.5f) << "the first of duplicate members";
    EXPECT_EQ(lv.states[0].reverb_wet, 0.85f);
    // States given as an array count as none given, and the spec gets a single default state.
    const SongSpec none = parse_ok(doc(std::string(kOneStem) + R"(,"states":[1])"));
    ASSERT_EQ(none.states.size(), 1u);
    EXPECT_EQ(none.states[0].name, "explore");
    EXPECT_EQ(none.states[0].bpm, 96.0f);
}

TEST(SongSpecJson, TheBuiltInSong) {
    const SongSpec s = parse_ok(std::string(builtin_song_json()));
    EXPECT_EQ(s.title, "Twin-Horn Fjord & Sea of Bones");
    EXPECT_EQ(s.root_midi, 50);
    EXPECT_EQ(s.steps_per_bar, 8);
    EXPECT_EQ(s.bar_count, 4);
    EXPECT_EQ(s.intensity_target_state, "boss");
    EXPECT_FALSE(s.drone_enabled);
    ASSERT_EQ(s.stems.size(), 5u);
    EXPECT_EQ(s.stems[4].id, "drum");
    EXPECT_EQ(s.stems[4].patch.pitch_sweep, -0.42f);
    EXPECT_EQ(s.stems[2].bars[2].size(), 7u);
    ASSERT_EQ(s.states.size(), 4u);
    EXPECT_EQ(s.states[3].name, "boss");
    EXPECT_EQ(s.states[3].bpm, 134.0f);
    EXPECT_EQ(s.states[1].stem_levels[2], 0.18f);
    EXPECT_EQ(s.states[0].drone_gain_scale, 0.0f);
}

// Random and cut documents never crash the reader (run under the sanitizers).
TEST(SongSpecJson, RandomAndTruncatedInput) {
    const std::string base(builtin_song_json());
    // A fixed seed and a generator whose output the standard defines, so each run alters the same
    // bytes and a failure can be repeated.
    std::mt19937 rng(7);
    SongSpec s;
    // The result is dropped because an altered text may parse or not. The one spec is reused, so a
    // parse also runs over whatever an earlier one left.
    for (size_t cut = 0; cut < base.size(); cut += 37) (void)parse_song_spec_json(base.substr(0, cut), s, kTarnWickStudioPatches);
    for (int i = 0; i < 300; ++i) {
        std::string t = base;
        for (int k = 0; k < 8; ++k) t[rng() % t.size()] = static_cast<char>(rng() % 256);
        (void)parse_song_spec_json(t, s, kTarnWickStudioPatches);
    }
    SUCCEED();
}

}  // namespace
}  // namespace zr::audio
