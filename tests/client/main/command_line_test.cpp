/*
 * Checks how the words of a command line become client settings: the parse helper runs
 * apply_command_line on a fresh ClientApp and hands back the app together with the parser's
 * result. Tests read settings from the app, and warnings, the refusal and the help flag from the
 * result. A clamped or shortened value warns and lets the client run on, while a malformed one is
 * refused, which report_command_line turns into exit status 1. Some settings are followed one step
 * further, into the window description from make_app_desc or the text from format_prefs. The two
 * integer readers are also tested directly, since their overflow behaviour differs from their
 * handling of bad text.
 */
#include "client/main/command_line.h"

#include "client/main/client_app.h"
#include "client/main/prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

// Owns the app and keeps the parser's result next to it. The arrow reaches through to the app, so
// a->solo is a setting while a.line.refusal belongs to the result. For a temporary, as in
// parse(...)->solo, the app lives until the end of that full expression.
struct Parsed {
    std::unique_ptr<ClientApp> app;
    CommandLineResult line;
    ClientApp* operator->() const { return app.get(); }
    ClientApp& operator*() const { return *app; }
};

Parsed parse(std::vector<std::string> args) {
    // The program's name takes the first place, as in a real argv, so tests list only the options.
    args.insert(args.begin(), "tarnwick_client");
    std::vector<const char*> argv;
    // The pointers refer to the strings inside args, so the insertion above must come first:
    // changing args afterwards could leave them dangling. No closing null pointer is added, so the
    // count passed below is the only end mark.
    for (const std::string& s : args) argv.push_back(s.c_str());
    Parsed p{std::make_unique<ClientApp>(), {}};
    p.line = apply_command_line(*p.app, static_cast<int>(argv.size()), argv.data());
    return p;
}

class CommandLine : public ::testing::Test {
protected:
    // The parser also reads the ticket from these two variables. One set in the shell that runs
    // the tests would otherwise change results, so both are cleared before each test of this
    // fixture.
    void SetUp() override {
        ::unsetenv("TW_AUTH_TICKET");
        ::unsetenv("TW_AUTH_TICKET_FILE");
    }
};

TEST_F(CommandLine, StartingValuesWithoutOptions) {
    const auto a = parse({});
    EXPECT_TRUE(a->tome_open);
    EXPECT_STREQ(a->player_name, "Argonaut");
    EXPECT_EQ(a->server_host, "127.0.0.1");
    EXPECT_EQ(a->server_port, 19720);
    EXPECT_TRUE(a->auto_server);
    EXPECT_EQ(a->graphics.gfx_tier, 2);
    EXPECT_FLOAT_EQ(a->render_scale, 1.0f);
    // 0 lies outside the option's own range of 5..240 and stands only when --target-fps is not
    // given; a typed 0 becomes 5, as the clamp table shows.
    EXPECT_EQ(a->target_fps, 0);
    EXPECT_FLOAT_EQ(a->sfx_volume, 0.7f);
    EXPECT_FLOAT_EQ(a->music_volume, 0.52f);
    EXPECT_FLOAT_EQ(a->session.voice.volume, 0.85f);
    // The report dialog's "Reason" field opens on the usual reason, ready to send or change.
    EXPECT_STREQ(a->report_reason, "Abusive chat / griefing");
    // The window description is derived from the settings, so these are the defaults seen through
    // it; --pocket-crypt, for one, changes the swap interval to 2.
    const app::Desc d = make_app_desc(*a);
    EXPECT_EQ(d.width, 1360);
    EXPECT_EQ(d.height, 820);
    EXPECT_EQ(d.swap_interval, 1);
    EXPECT_TRUE(d.high_dpi);
    EXPECT_EQ(d.window_title, "TarnWick");
}

// Values with a documented clamp are clamped, each with one warning line;
// values already in range warn about nothing.
TEST_F(CommandLine, ClampsAsATableWithAWarningEach) {
    // Each row lists the full expected outcome, including what the option must leave alone. A
    // cli_tier of -1 means no --gfx-tier was given, and tier then keeps its default of 2.
    struct Case {
        std::vector<std::string> args;
        int fps, tier, cli_tier;
        float scale;
        const char* name;
        const char* crew;
        const char* warning;  // "" for none
    };
    const std::string name30(30, 'n'), crew20(20, 'c');
    // Tier 0 also lowers the render scale: '-3' is clamped to 0, giving scale 0.7 and a warning
    // that quotes the typed text. A number too long for any integer saturates and then clamps, so
    // twenty nines give 240. An option that needs a value takes the next word even when it starts
    // with dashes, hence the warrior named "--solo".
    for (const Case& c : std::initializer_list<Case>{
             {{"--target-fps", "0"}, 5, 2, -1, 1.0f, "Argonaut", "", "[client] --target-fps '0' is outside 5..240; 5 is used"},
             {{"--target-fps", "3"}, 5, 2, -1, 1.0f, "Argonaut", "", "[client] --target-fps '3' is outside 5..240; 5 is used"},
             {{"--target-fps=5"}, 5, 2, -1, 1.0f, "Argonaut", "", ""},
             {{"--target-fps", "240"}, 240, 2, -1, 1.0f, "Argonaut", "", ""},
             {{"--target-fps", "1000"}, 240, 2, -1, 1.0f, "Argonaut", "", "[client] --target-fps '1000' is outside 5..240; 240 is used"},
             {{"--target-fps=99999999999999999999"}, 240, 2, -1, 1.0f, "Argonaut", "", "[client] --target-fps '99999999999999999999' is outside 5..240; 240 is used"},
             {{"--gfx-tier", "7"}, 0, 2, 2, 1.0f, "Argonaut", "", "[client] --gfx-tier '7' is outside 0..2; 2 is used"},
             {{"--gfx-tier=-3"}, 0, 0, 0, 0.7f, "Argonaut", "", "[client] --gfx-tier '-3' is outside 0..2; 0 is used"},
             {{"--gfx-tier=1"}, 0, 1, 1, 1.0f, "Argonaut", "", ""},
             {{"--gfx-tier", "0"}, 0, 0, 0, 0.7f, "Argonaut", "", ""},
             {{"--name", name30}, 0, 2, -1, 1.0f, "nnnnnnnnnnnnnnnnnnn", "", "[client] --name keeps its first 19 characters: 'nnnnnnnnnnnnnnnnnnn'"},
             {{"--name", std::string(19, 'n')}, 0, 2, -1, 1.0f, "nnnnnnnnnnnnnnnnnnn", "", ""},
             {{"--crew", crew20}, 0, 2, -1, 1.0f, "Argonaut", "ccccccccccccccc", "[client] --crew keeps its first 15 characters: 'ccccccccccccccc'"},
             {{"--name", "--solo"}, 0, 2, -1, 1.0f, "--solo", "", ""},
         }) {
        const auto a = parse(c.args);
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        EXPECT_EQ(a.line.refusal, "");
        EXPECT_EQ(a->target_fps, c.fps);
        EXPECT_EQ(a->graphics.gfx_tier, c.tier);
        EXPECT_EQ(a->cli_gfx_tier, c.cli_tier);
        // The applied tier has to match the chosen one right after parsing, before any frame has
        // run.
        EXPECT_EQ(a->applied_gfx_tier, c.tier);
        EXPECT_FLOAT_EQ(a->render_scale, c.scale);
        EXPECT_STREQ(a->player_name, c.name);
        EXPECT_STREQ(a->crew_code, c.crew);
        // Comparing the whole list, and not just searching it, also catches a second, unwanted
        // warning.
        if (c.warning[0] == '\0') EXPECT_TRUE(a.line.warnings.empty());
        else EXPECT_EQ(a.line.warnings, std::vector<std::string>{c.warning});
    }
    // The word was used up as the name, so it must not act as an option as well.
    EXPECT_FALSE(parse({"--name", "--solo"})->solo);
}

// A name, a crew code or a host text too long for its field is cut on a
// character boundary: half a character would show as a broken glyph over
// the warrior and travel in the hello. "\u00C5" is two bytes in UTF-8.
TEST_F(CommandLine, LongTextsAreCutOnACharacterBoundary) {
    // Builds n characters of two bytes each, so the text is 2n bytes long and an odd byte limit
    // falls in the middle of a character.
    const auto many = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "\xC3\x85";
        return s;
    };
    // Each text is one byte over its field: 20 bytes against 19, 16 against 15 and 96 against 95.
    // Cutting at the limit would split the last character, so 18, 14 and 94 bytes are kept.
    const auto a = parse({"--name", many(10), "--crew", many(8), "--host", many(48)});
    EXPECT_EQ(a.line.refusal, "");
    EXPECT_EQ(std::string(a->player_name), many(9)) << "19 bytes hold nine whole characters";
    EXPECT_EQ(std::string(a->crew_code), many(7)) << "15 bytes hold seven";
    EXPECT_EQ(std::string(a->host_input), many(47)) << "95 bytes hold forty-seven";
    EXPECT_EQ(a->server_host, many(48)) << "the connection goes to the host as given";
    // The host field was shortened too, yet adds no third warning.
    EXPECT_EQ(a.line.warnings.size(), 2u) << "the name and the crew code each warn once";
}

// Unknown options, bare arguments, a missing value and malformed or
// out-of-range values are refused with one line naming what was typed; the
// first refusal is the one kept.
TEST_F(CommandLine, RefusalsAsATable) {
    struct Case {
        std::vector<std::string> args;
        const char* refusal;
    };
    // Being out of range is not treated alike everywhere: a port of 0 is refused, while a
    // --target-fps of 0 is clamped. For the clamped options only text that is not a whole number
    // is refused, such as '30fps' or an empty value after the equals sign. In the last row both
    // options are wrong, and the message is about the first.
    for (const Case& c : std::initializer_list<Case>{
             {{"--bogus"}, "unknown option '--bogus' (--help lists the options)"},
             {{"-x"}, "unknown option '-x' (--help lists the options)"},
             {{"--HELP"}, "unknown option '--HELP' (--help lists the options)"},
             {{"play.example.org"}, "unexpected argument 'play.example.org' (--help lists the options)"},
             {{"--port", "0"}, "--port takes a whole number 1..65535, not '0'"},
             {{"--port", "99999"}, "--port takes a whole number 1..65535, not '99999'"},
             {{"--port", "65536"}, "--port takes a whole number 1..65535, not '65536'"},
             {{"--port=-1"}, "--port takes a whole number 1..65535, not '-1'"},
             {{"--port", "80x"}, "--port takes a whole number 1..65535, not '80x'"},
             {{"--port", " 80"}, "--port takes a whole number 1..65535, not ' 80'"},
             {{"--agent-mcp=0"}, "--agent-mcp takes a whole number 1..65535, not '0'"},
             {{"--qa-mcp", "70000"}, "--qa-mcp takes a whole number 1..65535, not '70000'"},
             {{"--gfx-tier", "abc"}, "--gfx-tier takes a whole number, not 'abc'"},
             {{"--gfx-tier="}, "--gfx-tier takes a whole number, not ''"},
             {{"--target-fps", "30fps"}, "--target-fps takes a whole number, not '30fps'"},
             {{"--exit-after-frames", "-1"}, "--exit-after-frames takes a whole number 0..9223372036854775807, not '-1'"},
             {{"--script-seconds", "0"}, "--script-seconds takes a whole number 1..3600, not '0'"},
             {{"--port"}, "option '--port' needs a value (PORT)"},
             {{"--solo", "--host"}, "option '--host' needs a value (HOST)"},
             {{"--solo=1"}, "--solo takes no value, not '--solo=1'"},
             {{"--script", "run"}, "--script takes walk, idle or none, not 'run'"},
             {{"--window", "100x270"}, "--window takes WxH, each 160..7680, not '100x270'"},
             {{"--capture-at", "6,5"}, "--capture-at takes up to 8 rising seconds 0..3600 after the welcome (e.g. 6,7), not '6,5'"},
             {{"--bogus", "--port", "0"}, "unknown option '--bogus' (--help lists the options)"},
         }) {
        SCOPED_TRACE(c.args.front());
        const auto a = parse(c.args);
        EXPECT_EQ(a.line.refusal, c.refusal);
        EXPECT_FALSE(a.line.help);
    }
    // Text from outside is shown printable and cut short.
    EXPECT_EQ(parse({std::string("--\x1b[2J") + std::string(80, 'z')}).line.refusal,
              "unknown option '--?[2J" + std::string(42, 'z') + "...' (--help lists the options)");
}

TEST_F(CommandLine, HelpAndItsExitCodes) {
    // An ordinary option comes first, to show that help is recognised anywhere on the line and not
    // only as the first word.
    for (const char* h : {"--help", "-h"}) {
        const auto a = parse({"--solo", h});
        EXPECT_TRUE(a.line.help) << h;
        EXPECT_EQ(a.line.refusal, "");
    }
    const std::string usage = client_usage_text();
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with check.
    EXPECT_EQ(usage.rfind("usage: tarnwick_client [options]\n", 0), 0u);
    for (const char* o : {"--host HOST", "--port PORT", "--gfx-tier N", "--target-fps N", "--help", "TW_AUTH_TICKET"})
        EXPECT_NE(usage.find(o), std::string::npos) << o;
    // Leaving: a refusal wins over help and exits 1; help alone exits 0; an
    // accepted line runs on.
    int code = -1;
    // True means the program should leave with the code written to the second argument. Here
    // --help comes before the bad port and the exit code is still 1, so reading must go on after
    // --help for the refusal to be found.
    EXPECT_TRUE(report_command_line(parse({"--help", "--port", "0"}).line, code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(report_command_line(parse({"--help"}).line, code));
    EXPECT_EQ(code, 0);
    // Reset so that the next check can tell an untouched code from one set to 0 by the call
    // before.
    code = -1;
    // The value is clamped with a warning, which does not end the program: the call returns false
    // and leaves the code at -1.
    EXPECT_FALSE(report_command_line(parse({"--target-fps", "0"}).line, code));
    EXPECT_EQ(code, -1);
}

TEST_F(CommandLine, OrderAndLastArgumentRules) {
    // A --host with nothing after it is refused and must leave the host and the open tome at their
    // starting values.
    auto a = parse({"--host"});
    EXPECT_NE(a.line.refusal, "");
    EXPECT_EQ(a->server_host, "127.0.0.1");
    EXPECT_TRUE(a->tome_open);
    a = parse({"--host", "example.org", "--solo"});
    // With --solo the connection goes to the local address, while the typed host stays in the
    // input field.
    EXPECT_EQ(a->server_host, "127.0.0.1");
    EXPECT_STREQ(a->host_input, "example.org");
    EXPECT_TRUE(a->solo);
    EXPECT_FALSE(a->tome_open);
    // An explicit host never starts a local server; --solo, before or after it, does.
    EXPECT_FALSE(parse({"--host", "127.0.0.1", "--port", "20000"})->auto_server);
    // A host that names this very machine still counts as explicit and turns the automatic server
    // off.
    EXPECT_FALSE(parse({"--host", "localhost"})->auto_server);
    EXPECT_TRUE(parse({"--host", "127.0.0.1", "--solo"})->auto_server);
    EXPECT_TRUE(parse({"--solo", "--host", "127.0.0.1"})->auto_server);
    // VR wins over the third-person option, even though --3p comes later on the line.
    a = parse({"--openxr", "--3p"});
    EXPECT_FALSE(a->third_person);
    EXPECT_TRUE(a->graphics.vr);
    // The later switch cancels the earlier one, clearing both the request and the VR setting, and
    // third person still reads false.
    a = parse({"--openxr", "--no-openxr"});
    EXPECT_FALSE(a->openxr_requested);
    EXPECT_FALSE(a->graphics.vr);
    EXPECT_FALSE(a->third_person);
    a = parse({"--pocket-crypt"});
    EXPECT_EQ(make_app_desc(*a).swap_interval, 2);
    EXPECT_FALSE(a->auto_server);
    a = parse({"--port", "20000", "--no-autoserver", "--title", "T", "--qa-mcp=4100", "--exit-after-frames=120"});
    EXPECT_EQ(a->server_port, 20000);
    EXPECT_FALSE(a->auto_server);
    EXPECT_EQ(make_app_desc(*a).window_title, "T");
    EXPECT_EQ(a->mcp_port, 4100);
    EXPECT_EQ(a->exit_after_frames, 120u);
    // The program's name is counted as well: seven words were given here, so eight are kept.
    EXPECT_EQ(a->args.size(), 8u);
}

// The ticket comes from the environment or a file, never the command line.
TEST_F(CommandLine, TheTicketNeverComesFromTheCommandLine) {
    auto a = parse({"--auth-ticket", "tw1.secret", "--solo"});
    EXPECT_EQ(a.line.refusal, "");
    // ASSERT ends the test here if the count is wrong, because the next line reads the first
    // warning.
    ASSERT_EQ(a.line.warnings.size(), 1u);
    // The warning may name the option but must not repeat the ticket, which would put the secret
    // in the client's output.
    EXPECT_EQ(a.line.warnings[0].find("tw1.secret"), std::string::npos);
    EXPECT_FALSE(a->auth_ticket_given);
    EXPECT_STREQ(a->auth_ticket, "");
    EXPECT_TRUE(a->solo);  // the refused option's value is skipped, the rest still reads
    ::setenv("TW_AUTH_TICKET", "tw1.fromenv", 1);
    // The refused option does not block the environment: the ticket set there is still taken, and
    // it reaches both ticket fields.
    a = parse({"--auth-ticket="});
    EXPECT_STREQ(a->auth_ticket, "tw1.fromenv");
    EXPECT_EQ(a->pocket_auth_ticket, "tw1.fromenv");
    // The operator's ticket is never written to the player file, even bound.
    a->account_bound = true;
    EXPECT_TRUE(a->auth_ticket_from_environment);
    // The account was marked as bound just above, so this covers the bound case: even then the
    // saved text must not contain the ticket.
    EXPECT_EQ(format_prefs(*a, true).find("tw1.fromenv"), std::string::npos);
    ::unsetenv("TW_AUTH_TICKET");
    const std::string file = ::testing::TempDir() + "tw_ticket_test.txt";
    FILE* f = std::fopen(file.c_str(), "w");
    // Only the first line counts as the ticket, without its line break; the second line is there
    // to prove the rest is ignored.
    std::fputs("tw1.fromfile\nsecond line\n", f);
    std::fclose(f);
    ::setenv("TW_AUTH_TICKET_FILE", file.c_str(), 1);
    // TW_AUTH_TICKET was removed above, so the file is the only source left. A ticket read this
    // way is flagged as coming from the environment too.
    a = parse({});
    EXPECT_STREQ(a->auth_ticket, "tw1.fromfile");
    EXPECT_TRUE(a->auth_ticket_given);
    EXPECT_TRUE(a->auth_ticket_from_environment);
    std::remove(file.c_str());
    ::unsetenv("TW_AUTH_TICKET_FILE");
}

TEST(ParseWholeInt, DigitsAndNothingElse) {
    int64_t n = 0;
    EXPECT_TRUE(parse_whole_int("42", n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(parse_whole_int("-7", n));
    EXPECT_EQ(n, -7);
    EXPECT_TRUE(parse_whole_int("+8", n));
    EXPECT_EQ(n, 8);
    // The whole text must be one optional sign and at least one digit. A sign alone, a space
    // anywhere, a decimal point or a hex prefix makes the call return false.
    for (const char* bad : {"", "-", "+", "4 2", " 4", "4.0", "0x10", "abc"}) EXPECT_FALSE(parse_whole_int(bad, n)) << bad;
    // Too many digits is not an error here: the call succeeds with a very large number and leaves
    // the range to the caller. The result must exceed 65535, or an overlong port could pass the
    // 1..65535 check.
    EXPECT_TRUE(parse_whole_int("99999999999999999999999", n));
    EXPECT_GT(n, 65535);
}

TEST(ParseIntPrefix, ReadsLikeAtoiWithoutOverflow) {
    bool digits = false;
    // Leading spaces are skipped and reading stops at the first character that is not a digit, so
    // "  42abc" gives 42. The optional flag tells a real 0 from text with no number, since "x"
    // also returns 0.
    EXPECT_EQ(parse_int_prefix("  42abc", &digits), 42);
    EXPECT_TRUE(digits);
    EXPECT_EQ(parse_int_prefix("-7"), -7);
    EXPECT_EQ(parse_int_prefix("x", &digits), 0);
    EXPECT_FALSE(digits);
    EXPECT_EQ(parse_int_prefix("99999999999999999999"), 2147483647);
    // Values past either end stop at the limits of a 32-bit int. The lowest is written as a
    // subtraction because 2147483648 does not fit an int, so the literal with a minus sign would
    // have a wider type.
    EXPECT_EQ(parse_int_prefix("-99999999999999999999"), -2147483647 - 1);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(CommandLineWorld, WindowCapturesAndNoWorld) {
    // The window size, capture times and world switch expected after parsing; a row with a bad
    // value expects the defaults.
    struct Row {
        std::vector<std::string> args;
        int w, h;
        std::vector<double> captures;
        bool no_world;
    };
    // Besides bad shapes, the table covers numbers that read correctly but break a rule: 4000 is
    // above the limit of 3600 seconds, and "nan" compares false against both ends of a range, so a
    // careless range check would let it in.
    const std::vector<Row> rows = {
        {{}, kWindowWidth_pt, kWindowHeight_pt, {}, false},
        {{"--window", "480x270", "--capture-at", "5,6", "--no-world"}, 480, 270, {5, 6}, true},
        {{"--window=640x360", "--capture-at=0.5"}, 640, 360, {0.5}, false},
        {{"--window", "100x270"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},     // below 160
        {{"--window", "480x"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},
        {{"--window", "-480x270"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},
        {{"--capture-at", "6,5"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},     // not rising
        {{"--capture-at", "1,2,3,4,5,6,7,8,9"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},  // more than 8
        {{"--capture-at", "5,nan"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},
        {{"--capture-at", "4000"}, kWindowWidth_pt, kWindowHeight_pt, {}, false},
    };
    // The rows whose value is malformed are refused, and leave the window and captures alone.
    const auto refused = [](const Row& r) { return r.args.size() == 2 && r.w == kWindowWidth_pt && r.captures.empty(); };
    for (const Row& r : rows) {
        const auto a = parse(r.args);
        const std::string what = r.args.empty() ? "none" : r.args[0] + " " + (r.args.size() > 1 ? r.args[1] : "");
        // Whether a refusal is expected follows from the row's shape: two words, the default width
        // and no captures. "--window 100x270" fits and must be refused, while "--window=640x360
        // --capture-at=0.5" also has two words but expects width 640, so it must be accepted.
        EXPECT_EQ(a.line.refusal.empty(), !refused(r)) << what;
        EXPECT_EQ(a->window_width_pt, r.w) << what;
        EXPECT_EQ(a->window_height_pt, r.h) << what;
        EXPECT_EQ(a->capture_at_s, r.captures) << what;
        EXPECT_EQ(a->world_drawing_off, r.no_world) << what;
        const app::Desc d = make_app_desc(*a);
        // The window description must carry the same width, for refused rows the unchanged
        // default.
        EXPECT_EQ(d.width, r.w) << what;
    }
}

}  // namespace
}  // namespace tw
