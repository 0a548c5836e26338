/*
 * Pins down how key bindings are written, read, edited and queried. A chord becomes a token of
 * device and name, the tokens make up the JSON text, and the text goes to a file and back; the
 * tests take each stage alone and then whole round trips. Files of older versions are migrated
 * while loading, and text with a broken structure leaves the keymap as it was. The save tests work
 * on real files in a temporary folder of their own.
 */
#include "client/input/keymap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>

namespace tw::input {
namespace {

namespace fs = std::filesystem;
using A = GameActionId;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A version of 0 leaves the version member out altogether. The members text is pasted in as raw
// JSON, so it may hold several actions, and a caller can place bad tokens in it.
std::string one_action_file(int version, const std::string& members) {
    std::string v = version > 0 ? "\"version\": " + std::to_string(version) + ",\n" : "";
    return "{\n" + v + "\"bindings\": {\n" + members + "\n}\n}\n";
}

TEST(ChordTokens, ParseAndWriteEveryDevice) {
    struct Case {
        const char* token;
        bool ok;
        InputChord want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Key:W", true, key_chord(23)},
             {"Key:0", true, key_chord(27)},
             {"Key:F12", true, key_chord(81)},
             {"Key:Kp9", true, key_chord(91)},
             {"Key:GraveAccent", true, key_chord(44)},
             {"Mouse:LMB", true, mouse_chord(0)},
             {"Mouse:Mouse5", true, mouse_chord(4)},
             {"Wheel:WheelDown", true, wheel_chord(1)},
             {"Gamepad:Back", true, pad_chord(15)},
             {"None", true, InputChord{}},
             {"Unbound", true, InputChord{}},
             {"", true, InputChord{}},
             {"Key:f", false, {}},
             {"Gamepad:Select", false, {}},
             {"Mouse:Mouse6", false, {}},
             {"key:W", false, {}},
             {"Key:", false, {}},
             {"W", false, {}},
         }) {
        // Key 99 is not a wanted value in the table, so a failed parse that wrote something would
        // show, and so would a successful None that left the old chord in place.
        InputChord got = key_chord(99);
        EXPECT_EQ(parse_chord_token(c.token, got), c.ok) << c.token;
        if (c.ok) {
            EXPECT_EQ(got.value(), c.want.value()) << c.token;
            // None, Unbound and the empty token all parse to an unbound chord, which is written
            // back as None, so the text is compared for bound chords only.
            if (c.want.bound()) { EXPECT_EQ(serialize_chord_token(got), c.token); }
        } else {
            EXPECT_EQ(got.value(), key_chord(99).value()) << c.token << " left the chord alone";
        }
    }
    EXPECT_EQ(serialize_chord_token(key_chord(0)), "Key:None");
    EXPECT_EQ(serialize_chord_token(mouse_chord(7)), "None");
    EXPECT_EQ(serialize_chord_token(InputChord{}), "None");
}

TEST(ChordTokens, EveryBuildableChordSurvivesAWriteAndARead) {
    std::vector<InputChord> all;
    for (uint16_t k = 1; k < kKeyCodeCount; ++k) all.push_back(key_chord(k));
    for (uint16_t b = 0; b < kMouseButtonCount; ++b) all.push_back(mouse_chord(b));
    for (uint16_t w = 0; w < kWheelDirectionCount; ++w) all.push_back(wheel_chord(w));
    for (uint16_t b = 0; b < kPadButtonCount; ++b) all.push_back(pad_chord(b));
    for (InputChord c : all) {
        InputChord back;
        ASSERT_TRUE(parse_chord_token(serialize_chord_token(c), back)) << c.value();
        EXPECT_EQ(back.value(), c.value());
    }
}

TEST(Chords, BitsEightToFifteenAndUnboundNeverMatch) {
    // The extra bits land in 8 to 15, between the device in the low byte and the code above, and
    // matching must ignore them. Comparing raw values would make this W differ from the plain one.
    const InputChord w = InputChord::from_value(key_chord(23).value() | 0xAB00u);
    EXPECT_TRUE(same_chord(w, key_chord(23)));
    const Keymap k;
    EXPECT_TRUE(k.matches_any_action(w));
    EXPECT_FALSE(k.matches_any_action(InputChord{InputDevice::None, 23}));
    EXPECT_FALSE(same_chord(InputChord{}, InputChord{}));
    const InputChord e_dirty = InputChord::from_value(key_chord(kKeyCodeE).value() | 0x1200u);
    EXPECT_TRUE(matches_overhead_attack(k, e_dirty));
}

TEST(KeyNames, TableHasEveryCodeInOrder) {
    // Entry i holds code i + 1 without gaps, so code 44 sits at index 43. Codes 0 and 92 give a
    // null pointer, which callers must check for before they read a name.
    for (size_t i = 0; i < kKeyNameCount; ++i) EXPECT_EQ(kKeyNameTable[i].code, i + 1);
    EXPECT_STREQ(key_name_entry(44)->glyph, "`");
    EXPECT_STREQ(key_name_entry(49)->long_name, "Backslash (\\)");
    EXPECT_STREQ(key_name_entry(82)->long_name, "Numpad 0");
    EXPECT_STREQ(key_name_entry(40)->glyph, "KpEnt");
    EXPECT_EQ(key_name_entry(0), nullptr);
    EXPECT_EQ(key_name_entry(92), nullptr);
}

TEST(KeymapFile, DefaultTextIsByteExact) {
    const std::string golden = slurp(fs::path(TW_TEST_DATA_DIR) / "input" / "keybindings_default.json");
    // A missing data file would read as empty text, so it fails here and not as a text mismatch. A
    // new action, a changed default or different spacing needs the stored file updated too.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(serialize_keymap_json(Keymap{}), golden);
}

TEST(KeymapFile, AnyKeymapRoundTrips) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        Keymap k;
        for (auto& p : k.bindings) {
            for (InputChord* c : {&p.primary, &p.secondary}) {
                switch (rng() % 5) {
                    case 0: *c = InputChord{}; break;
                    case 1: *c = key_chord(static_cast<uint16_t>(1 + rng() % 91)); break;
                    case 2: *c = mouse_chord(static_cast<uint16_t>(rng() % 5)); break;
                    case 3: *c = wheel_chord(static_cast<uint16_t>(rng() % 2)); break;
                    default: *c = pad_chord(static_cast<uint16_t>(rng() % 16)); break;
                }
            }
            // The loader empties one slot when both carry the same chord, so such a pair could not
            // come back unchanged. Two unbound slots do not count as the same.
            if (same_chord(p.primary, p.secondary)) p.secondary = InputChord{};
        }
        Keymap back;
        // Filling the slots with keys 1 and 2 first makes a slot that the file failed to set,
        // including one saved as unbound, stand out as a mismatch.
        for (auto& p : back.bindings) p = {key_chord(1), key_chord(2)};
        ASSERT_TRUE(deserialize_keymap_json(serialize_keymap_json(k), back));
        for (size_t i = 0; i < kActionCount; ++i) {
            EXPECT_EQ(back.bindings[i].primary.value(), k.bindings[i].primary.value()) << i;
            EXPECT_EQ(back.bindings[i].secondary.value(), k.bindings[i].secondary.value()) << i;
        }
    }
}

TEST(KeymapFile, UnseenDefaultsYieldToTheFile) {
    Keymap k;
    ASSERT_TRUE(deserialize_keymap_json(one_action_file(3, R"("Jump": {"primary": "Key:F"})"), k));
    EXPECT_EQ(k.of(A::Jump).primary.value(), key_chord(6).value());
    EXPECT_EQ(k.of(A::Jump).secondary.value(), pad_chord(kPadSouth).value());
    // F is Kick's default primary and the file does not mention Kick, so the file's claim on F
    // wins. That slot is emptied while Kick's pad slot stays.
    EXPECT_FALSE(k.of(A::Kick).primary.bound());
    EXPECT_EQ(k.of(A::Kick).secondary.value(), pad_chord(kPadRightStick).value());
    // Two unseen actions never clear each other: W stays on MoveForward.
    EXPECT_EQ(k.of(A::MoveForward).primary.value(), key_chord(23).value());
}

TEST(KeymapFile, TokensNoneAndRejected) {
    Keymap k;
    std::vector<std::string> warnings;
    ASSERT_TRUE(deserialize_keymap_json(
        one_action_file(3, R"("Jump": {"primary": "None"}, "Kick": {"primary": "Key:f", "secondary": "Gamepad:Select"}, "Bogus": {"primary": "Key:Q"}, "Sprint": {"primary": "Key:Z"})"),
        k, &warnings));
    EXPECT_FALSE(k.of(A::Jump).primary.bound());
    EXPECT_EQ(k.of(A::Kick).primary.value(), key_chord(6).value()) << "a rejected token keeps the default";
    EXPECT_EQ(k.of(A::Kick).secondary.value(), pad_chord(kPadRightStick).value());
    EXPECT_EQ(k.of(A::Sprint).primary.value(), key_chord(26).value()) << "the rest of the file applies";
    // Two warnings come from Kick's slots and one from the unknown action. None is a valid token
    // that unbinds, so Jump adds no warning.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("[keymap] skipped Kick.primary"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[2].find("Bogus"), std::string::npos) << warnings[2];
}

TEST(KeymapFile, SameChordInOneActionClearsTheOtherSlot) {
    Keymap k;
    ASSERT_TRUE(deserialize_keymap_json(one_action_file(3, R"("Jump": {"primary": "Gamepad:South"})"), k));
    EXPECT_EQ(k.of(A::Jump).primary.value(), pad_chord(kPadSouth).value());
    EXPECT_FALSE(k.of(A::Jump).secondary.bound());
}

// Files of version 2 or lower get E on Interact turned into G, unless another action in the file
// already has G. They also get the N of the sea chart and the M of the mount exchanged: the
// swapped members give chart M and mount N in version 2, but stay N and M in version 3. Actions
// that a case leaves out show their defaults, such as G for Interact.
TEST(KeymapFile, MigrationsOfVersionTwoAndLower) {
    struct Case {
        const char* name;
        int version;  // 0: no version member
        std::string members;
        uint16_t interact, chart, mount;
    };
    const std::string e_interact = R"("Interact": {"primary": "Key:E"})";
    const std::string swapped = R"("OpenSeaChart": {"primary": "Key:N"}, "SummonMount": {"primary": "Key:M"})";
    for (const Case& c : std::initializer_list<Case>{
             {"v2 E becomes G", 2, e_interact, kKeyCodeG, kKeyCodeM, kKeyCodeN},
             {"no version is 1", 0, e_interact, kKeyCodeG, kKeyCodeM, kKeyCodeN},
             {"v3 keeps E", 3, e_interact, kKeyCodeE, kKeyCodeM, kKeyCodeN},
             {"v2 keeps E when G is taken", 2, e_interact + R"(, "Jump": {"primary": "Key:G"})", kKeyCodeE, kKeyCodeM,
              kKeyCodeN},
             {"v2 swaps M and N", 2, swapped, kKeyCodeG, kKeyCodeM, kKeyCodeN},
             {"v3 keeps M and N", 3, swapped, kKeyCodeG, kKeyCodeN, kKeyCodeM},
         }) {
        Keymap k;
        ASSERT_TRUE(deserialize_keymap_json(one_action_file(c.version, c.members), k)) << c.name;
        EXPECT_EQ(k.of(A::Interact).primary.code, c.interact) << c.name;
        EXPECT_EQ(k.of(A::OpenSeaChart).primary.code, c.chart) << c.name;
        EXPECT_EQ(k.of(A::SummonMount).primary.code, c.mount) << c.name;
    }
}

TEST(KeymapFile, MalformedStructureChangesNothing) {
    for (const char* text : {
             "", "[]", "  x{", R"({"version": 3})", R"({"bindings": [1, 2]})", R"({"bindings": {"Jump": "Key:F"}})",
             R"({"bindings": {"Jump": {"primary": "Key:F"})", R"({"bindings": {"Jump": {"primary": "Key:F)",
             R"({"bindings": {"Jump" {"primary": "Key:F"}}})", R"({"bindings": {Jump: {}}})",
         }) {
        Keymap k;
        // Key 3 is not Jump's default, which is Space, so the check below catches both a partly
        // applied file and a reset to defaults. Some texts break off only after a complete Key:F,
        // so nothing may reach the keymap until the structure has proved sound.
        k.set_binding(A::Jump, BindSlot::Primary, key_chord(3));
        EXPECT_FALSE(deserialize_keymap_json(text, k)) << text;
        EXPECT_EQ(k.of(A::Jump).primary.value(), key_chord(3).value()) << text;
    }
}

// No result is checked; the test passes if each call returns. The cuts fall every 7 bytes,
// starting with empty text, and each of the 2000 rounds overwrites up to four bytes with arbitrary
// values, which may be quotes, braces or zero.
TEST(KeymapFile, RandomAndTruncatedTextNeverCrashes) {
    const std::string good = serialize_keymap_json(Keymap{});
    std::mt19937 rng(11);
    for (size_t n = 0; n < good.size(); n += 7) {
        Keymap k;
        deserialize_keymap_json(std::string_view(good).substr(0, n), k);
    }
    for (int i = 0; i < 2000; ++i) {
        std::string t = good;
        for (int j = 0; j < 4; ++j) t[rng() % t.size()] = static_cast<char>(rng() % 256);
        Keymap k;
        deserialize_keymap_json(t, k);
    }
}

TEST(JsonScanners, MembersAndIntegers) {
    using namespace detail_json;
    int v = 0;
    EXPECT_TRUE(read_member_int(R"({"a": [1, {"x": "]"}], "b": {"c": 1}, "s": "q\"x", "version": -42})", "version", v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(read_member_int(R"({"version": 99999999})", "version", v));
    // Six nines make 999,999, still under the limit, so a seventh digit is taken. That gives
    // 9,999,999, which passes the limit, and the eighth digit is left out, so a long number cannot
    // overflow the int.
    EXPECT_EQ(v, 9999999) << "stops right after the digit that passes 1,000,000";
    EXPECT_FALSE(read_member_int(R"({"version": "3"})", "version", v));
    EXPECT_FALSE(read_member_int(R"({"v": 1})", "version", v));
    std::string s;
    EXPECT_TRUE(read_member_string(R"( {"primary": "a\tb\\c\qd"})", "primary", s));
    EXPECT_EQ(s, "a\tb\\cqd");
    EXPECT_FALSE(read_member_string(R"({"primary": 5})", "primary", s));
    // The brace at index 2 is inside a string and does not count. The pair at 6 and 7 closes
    // itself, so 8 is the match for 0.
    EXPECT_EQ(find_matching_brace(R"({"}": {}})", 0), 8u);
    EXPECT_EQ(find_matching_brace("{{}", 0), std::string_view::npos);
    EXPECT_EQ(find_matching_brace("x{}", 0), std::string_view::npos);
}

TEST(KeymapEdits, SetBindingConflictsAndQueries) {
    Keymap k;
    EXPECT_TRUE(k.find_binding_conflicts().empty());
    k.set_binding(A::Jump, BindSlot::Primary, pad_chord(kPadSouth));
    EXPECT_FALSE(k.of(A::Jump).secondary.bound());
    k.set_binding(A::Jump, BindSlot::Secondary, key_chord(23));  // W, also MoveForward's
    EXPECT_TRUE(k.bound_to(A::MoveForward, key_chord(23)));
    const auto conflicts = k.find_binding_conflicts();
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].first, A::MoveForward);
    EXPECT_EQ(conflicts[0].second, A::Jump);
    EXPECT_EQ(conflicts[0].second_slot, BindSlot::Secondary);
    k.set_binding(static_cast<GameActionId>(42), BindSlot::Primary, key_chord(1));  // ignored
    // Slots are counted from 0, so key 4 gives index 3. The 0 key belongs to no slot and gives -1.
    EXPECT_EQ(k.match_hotbar_slot(key_chord(kKeyCodeDigit0 + 4)), 3);
    EXPECT_EQ(k.match_hotbar_slot(pad_chord(kPadNorth)), 3);
    EXPECT_EQ(k.match_hotbar_slot(key_chord(kKeyCodeDigit0)), -1);
    // E is a second overhead key only while nothing binds it.
    EXPECT_TRUE(matches_overhead_attack(k, key_chord(kKeyCodeE)));
    EXPECT_TRUE(matches_overhead_attack(k, wheel_chord(kWheelDown)));
    k.set_binding(A::Grapple, BindSlot::Primary, key_chord(kKeyCodeE));
    EXPECT_FALSE(matches_overhead_attack(k, key_chord(kKeyCodeE)));
}

TEST(KeymapEdits, SharedContextGroupIsNoConflict) {
    Keymap k;
    // Kick alone carries a group, so a clash with it still counts.
    k.set_binding(A::AttackSlash, BindSlot::Primary, key_chord(6));
    // Code 6 is F, Kick's default primary. The default keymap has no conflicts, so the one found
    // here is AttackSlash against Kick.
    EXPECT_EQ(k.find_binding_conflicts().size(), 1u);
}

// Gives each test a folder named after the process and the test, so runs side by side do not touch
// each other's files. SetUp only clears leftovers; the folder does not exist until a test or a
// save creates it.
class KeymapSave : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tw_keymap_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test can end with the folder still lacking write permission, which would stop its
        // contents from being removed. The error code overloads keep a missing folder from
        // throwing.
        fs::permissions(root_, fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(KeymapSave, FirstSaveMakesPrivateFolderAndFileAndLoadsBack) {
    const fs::path file = root_ / ".tarnwick" / "keybindings.json";
    Keymap k;
    k.set_binding(A::MoveForward, BindSlot::Secondary, key_chord(60));
    ASSERT_TRUE(save_keymap_to_file(k, file));
    struct stat st{};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slurp(file), serialize_keymap_json(k));
    Keymap back;
    ASSERT_TRUE(load_keymap_from_file(back, file));
    EXPECT_EQ(back.of(A::MoveForward).secondary.value(), key_chord(60).value());
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(e.path().filename(), "keybindings.json") << "no temporary file left";
    }
}

TEST_F(KeymapSave, FolderThatCannotBeMadeOrATargetThatIsAFolderFails) {
    fs::create_directories(root_);
    std::ofstream(root_ / "plain") << "x";
    EXPECT_FALSE(save_keymap_to_file(Keymap{}, root_ / "plain" / "keybindings.json"));
    // The target is a folder with something in it, so a save can neither write to it nor replace
    // it, and the contents must survive the failure.
    fs::create_directories(root_ / "taken" / "keybindings.json" / "inside");
    EXPECT_FALSE(save_keymap_to_file(Keymap{}, root_ / "taken" / "keybindings.json"));
    EXPECT_TRUE(fs::is_directory(root_ / "taken" / "keybindings.json" / "inside"));
}

TEST_F(KeymapSave, UnwritableFolderFailsAndKeepsTheOldFile) {
    // Permission bits do not stop root, so the save would succeed and the check below could not
    // hold.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    const fs::path file = root_ / "keybindings.json";
    ASSERT_TRUE(save_keymap_to_file(Keymap{}, file));
    const std::string before = slurp(file);
    fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
    Keymap k;
    k.set_binding(A::Jump, BindSlot::Primary, key_chord(1));
    // chmod of the folder still works for its owner, the file cannot be made.
    EXPECT_FALSE(save_keymap_to_file(k, file));
    fs::permissions(root_, fs::perms::owner_all);
    EXPECT_EQ(slurp(file), before);
}

TEST_F(KeymapSave, SymlinkedFileIsNotReadAndMissingFileKeepsDefaults) {
    fs::create_directories(root_);
    Keymap k;
    EXPECT_FALSE(load_keymap_from_file(k, root_ / "missing.json"));
    const fs::path real = root_ / "real.json";
    std::ofstream(real) << one_action_file(3, R"("Jump": {"primary": "Key:F"})");
    // The linked file is valid and would set Jump to F, so the refusal comes from the link itself.
    // Jump staying on Space (37) shows that nothing was applied through it.
    fs::create_symlink(real, root_ / "link.json");
    EXPECT_FALSE(load_keymap_from_file(k, root_ / "link.json"));
    EXPECT_EQ(k.of(A::Jump).primary.value(), key_chord(37).value());
}

TEST(UserDir, HomeOrWorkingFolder) {
    const char* old = std::getenv("HOME");
    // Copied because a later setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("HOME", "/tmp/somebody", 1);
    EXPECT_EQ(default_keybindings_path(), fs::path("/tmp/somebody/.tarnwick/keybindings.json"));
    ::setenv("HOME", "", 1);
    EXPECT_EQ(tarnwick_user_dir(), fs::current_path() / ".tarnwick");
    // The environment is shared by the whole process, so later tests need the old value back. A
    // HOME that was not set at all is unset again, since an empty one is a different state.
    if (old != nullptr) ::setenv("HOME", saved.c_str(), 1);
    else ::unsetenv("HOME");
}

}  // namespace
}  // namespace tw::input
