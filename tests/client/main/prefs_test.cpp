#include "client/main/prefs.h"

#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<ClientApp> read(const std::string& text, bool header, std::vector<std::string>* warnings = nullptr) {
    auto a = std::make_unique<ClientApp>();
    read_prefs_text(*a, text, header, "settings.cfg", warnings);
    return a;
}

// Every value outside its setting's range is brought into it, with a
// "[warn]" line that says so; a value within it says nothing.
TEST(PrefsRead, ValuesAreMappedAndClamped) {
    struct Case { const char* line; float (*get)(const ClientApp&); float want; bool warns; };
    for (const Case& c : std::initializer_list<Case>{
             {"gfx_tier=9", [](const ClientApp& a) { return float(a.chosen_graphics.gfx_tier); }, 3, true},
             {"gfx_tier=-1", [](const ClientApp& a) { return float(a.chosen_graphics.gfx_tier); }, 0, true},
             {"gfx_tier=1", [](const ClientApp& a) { return float(a.chosen_graphics.gfx_tier); }, 1, false},
             {"sfx_vol=1.5", [](const ClientApp& a) { return a.sfx_volume; }, 1.0f, true},
             {"sfx_vol=1", [](const ClientApp& a) { return a.sfx_volume; }, 1.0f, false},
             {"gyro_sens=0.05", [](const ClientApp& a) { return a.gyro_sensitivity; }, 0.2f, true},
             {"gyro_sens=-5", [](const ClientApp& a) { return a.gyro_sensitivity; }, 0.2f, true},
             {"mm_radius=200", [](const ClientApp& a) { return a.minimap.minimap_radius; }, 116.0f, true},
             {"mm_radius=1e30", [](const ClientApp& a) { return a.minimap.minimap_radius; }, 116.0f, true},
             {"mm_radius=44", [](const ClientApp& a) { return a.minimap.minimap_radius; }, 44.0f, false},
             {"mm_alpha= 0.5", [](const ClientApp& a) { return a.minimap.minimap_alpha; }, 0.5f, false},
             {" mm_alpha=0.5", [](const ClientApp& a) { return a.minimap.minimap_alpha; }, 0.72f, false},
             {"voice_mode=7", [](const ClientApp& a) { return float(a.voice_mode); }, 2, true},
             {"voice_mode=2", [](const ClientApp& a) { return float(a.voice_mode); }, 2, false},
             {"radial_sound=5", [](const ClientApp& a) { return float(a.radial_sound); }, 2, true},
             {"mm_shape=-3", [](const ClientApp& a) { return float(a.minimap.minimap_shape); }, 0, true},
             {"speech_bubbles=0", [](const ClientApp& a) { return float(a.speech_bubbles); }, 0, false},
             {"haptics=3", [](const ClientApp& a) { return float(a.haptics); }, 1, true},
         }) {
        std::vector<std::string> w;
        EXPECT_FLOAT_EQ(c.get(*read(std::string(c.line) + "\n", false, &w)), c.want) << c.line;
        EXPECT_EQ(w.size(), c.warns ? 1u : 0u) << c.line;
    }
    std::vector<std::string> w;
    read("music_vol=0.5\nmm_radius=1e30\n", false, &w);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "[warn] settings.cfg line 2: 'mm_radius=' is outside 44..116 (\"1e30\"); it becomes 116");
}

// The voice settings are the ones an incoming voice frame is held to: a
// crew-only player hears no stranger, and a volume at or below 0.001 plays
// nothing.
TEST(PrefsRead, VoiceSettingsAreTheOnesIncomingVoiceIsHeldTo) {
    const auto a = read("voice_crew_only=1\nvoice_vol=0.0005\n", false);
    EXPECT_TRUE(a->session.voice.crew_only);
    EXPECT_FLOAT_EQ(a->session.voice.volume, 0.0005f);
}

TEST(PrefsRead, HeaderLinesAndOverrides) {
    auto a = read("\n\nsfx_vol=0.3\n", true);
    EXPECT_STREQ(a->player_name, "Argonaut");
    EXPECT_STREQ(a->host_input, "play.tarnwick.net");
    std::string long_name(25, 'k');
    long_name.append("\ngame.tarnwick-online.com\n");
    a = read(long_name, true);
    EXPECT_STREQ(a->player_name, std::string(19, 'k').c_str());
    EXPECT_STREQ(a->host_input, kPublicGameHost);
    a = read("voice_mode=1\nvoice_mode=2\n", false);
    EXPECT_EQ(a->voice_mode, 2);
}

// A value that holds no number, or a float that is not finite, leaves that
// field alone with a clear line; every other field still reads.
TEST(PrefsRead, MalformedFieldsFallBackOneByOne) {
    std::vector<std::string> w;
    const auto a = read("sfx_vol=loud\nmusic_vol=0.25\nmm_radius=x\nvoice_vol=nan\ngyro_sens=inf\ngfx_tier=\nmm_zoom=2\n",
                        false, &w);
    EXPECT_FLOAT_EQ(a->sfx_volume, 0.7f);
    EXPECT_FLOAT_EQ(a->music_volume, 0.25f);
    EXPECT_FLOAT_EQ(a->minimap.minimap_radius, 68.0f);
    EXPECT_FLOAT_EQ(a->session.voice.volume, 0.85f);
    EXPECT_FLOAT_EQ(a->gyro_sensitivity, 1.15f);
    EXPECT_EQ(a->chosen_graphics.gfx_tier, 2);
    EXPECT_FALSE(a->gfx_tier_chosen);  // a tier line without a number chooses nothing
    EXPECT_FLOAT_EQ(a->minimap.minimap_zoom, 2.0f);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0], "[warn] settings.cfg line 1: 'sfx_vol=' holds no number (\"loud\"); it stays 0.7");
    EXPECT_NE(w[2].find("'voice_vol=' is not a finite number"), std::string::npos);
}

// A file cut short in the middle of a line keeps every complete line.
TEST(PrefsRead, APartlyWrittenFileKeepsWhatIsWhole) {
    auto full = std::make_unique<ClientApp>();
    full->sfx_volume = 0.4f;
    full->minimap.minimap_radius = 100.0f;
    const std::string text = format_prefs(*full, true);
    const size_t cut = text.find("mm_radius=") + 4;  // "mm_r"
    const auto a = read(text.substr(0, cut), true);
    EXPECT_FLOAT_EQ(a->sfx_volume, 0.4f);
    EXPECT_FLOAT_EQ(a->minimap.minimap_radius, 68.0f);
}

TEST(PrefsFormat, NineteenLinesInOrderAndARoundTrip) {
    ClientApp a;
    a.chosen_graphics.gfx_tier = 3;
    a.gfx_tier_chosen = true;
    a.chosen_graphics.technicolor = true;
    a.sfx_volume = 0.52f;
    a.session.voice.crew_only = true;
    a.gyro_mode = 2;
    a.minimap.minimap_zoom = 1.15f;
    a.minimap.minimap_north_up = true;
    std::strcpy(a.player_name, "Bone Lord");
    const std::string text = format_prefs(a, true);
    EXPECT_EQ(text.rfind("Bone Lord\nplay.tarnwick.net\ngfx_tier=3\ngfx_autofps=0\ngfx_technicolor=1\n", 0), 0u);
    EXPECT_NE(text.find("\nsfx_vol=0.52\nmusic_vol=0.52\n"), std::string::npos);
    EXPECT_NE(text.find("\nmm_radius=68\nmm_alpha=0.72\nmm_zoom=1.15\nmm_north=1\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    const auto b = read(text, true);
    EXPECT_EQ(format_prefs(*b, true), text);
    EXPECT_EQ(format_prefs(a, false), text.substr(text.find("gfx_tier=")));
    // A tier the player never chose is left out; the other eighteen lines stay.
    a.gfx_tier_chosen = false;
    const std::string unchosen = format_prefs(a, false);
    EXPECT_EQ(unchosen.find("gfx_tier="), std::string::npos);
    EXPECT_EQ(unchosen.rfind("gfx_autofps=0\ngfx_technicolor=1\n", 0), 0u);
    EXPECT_EQ(std::count(unchosen.begin(), unchosen.end(), '\n'), 18);
    // What this run uses is never what is saved.
    a.graphics.gfx_tier = 0;
    a.graphics.gfx_autofps = true;
    EXPECT_EQ(format_prefs(a, false), unchosen);
}

// The altar's bound name and its ticket live in the player file, together
// or not at all; the operator's ticket from the environment is never
// written, and wins over the file's; a ticket the file cannot hold whole (a
// control byte, no bound flag) leaves the name unbound, with a warning that
// does not show it.
TEST(PrefsFormat, TheAltarsTicketIsKeptInThePlayerFileAlone) {
    ClientApp a;
    std::strcpy(a.player_name, "Marrow");
    a.account_bound = true;
    std::strcpy(a.auth_ticket, "ember-wharf");
    const std::string text = format_prefs(a, true);
    EXPECT_NE(text.find("\naccount_bound=1\nauth_ticket=ember-wharf\n"), std::string::npos) << text;
    EXPECT_EQ(format_prefs(a, false).find("auth_ticket"), std::string::npos);
    const auto b = read(text, true);
    EXPECT_TRUE(b->account_bound);
    EXPECT_STREQ(b->auth_ticket, "ember-wharf");
    EXPECT_TRUE(b->auth_ticket_given);
    EXPECT_EQ(format_prefs(*b, true), text);
    // The settings file's reader takes no account lines.
    EXPECT_FALSE(read(text.substr(text.find("gfx_autofps=")), false)->account_bound);
    // Unbound, or the ticket the environment gave: no account lines.
    a.account_bound = false;
    EXPECT_EQ(format_prefs(a, true).find("auth_ticket"), std::string::npos);
    a.account_bound = true;
    a.auth_ticket_from_environment = true;
    EXPECT_EQ(format_prefs(a, true).find("auth_ticket"), std::string::npos);
    // The environment's ticket, already held, stays over the file's.
    ClientApp c;
    std::strcpy(c.auth_ticket, "tw1.operator");
    c.auth_ticket_from_environment = true;
    read_prefs_text(c, text, true, ".tarnwick_player.cfg", nullptr);
    EXPECT_STREQ(c.auth_ticket, "tw1.operator");
    EXPECT_TRUE(c.auth_ticket_from_environment);
    // Lines that are not whole bind nothing.
    for (const std::string bad : {std::string("N\nh\nauth_ticket=ember-wharf\n"),
                                  std::string("N\nh\naccount_bound=0\nauth_ticket=ember-wharf\n"),
                                  std::string("N\nh\naccount_bound=1\nauth_ticket=\n"),
                                  std::string("N\nh\naccount_bound=1\nauth_ticket=ember\x01wharf\n"),
                                  std::string("N\nh\naccount_bound=1\nauth_ticket=") + std::string(kAuthTicketBytes, 'k') + "\n"}) {
        std::vector<std::string> warnings;
        const auto d = read(bad, true, &warnings);
        EXPECT_FALSE(d->account_bound) << bad;
        EXPECT_EQ(d->auth_ticket[0], '\0') << bad;
        ASSERT_EQ(warnings.size(), 1u) << bad;
        EXPECT_EQ(warnings[0].find("ember"), std::string::npos) << warnings[0];
    }
}

// Which tier a run starts at: the player's choice, the one-off options over
// it, and on a software renderer the lowest tier unless a tier was chosen.
TEST(StartGraphics, DecisionAsATable) {
    struct Case {
        const char* name;
        int file_tier;  // -1: no file named the tier
        int cli_tier;   // -1: not given
        bool cli_auto, touch, software;
        int want_tier, want_governor;
        bool want_auto, want_software_start;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"defaults on hardware", -1, -1, false, false, false, 2, 2, false, false},
             {"software, nothing chosen", -1, -1, false, false, true, 2, 0, true, true},
             {"software, tier in a file", 3, -1, false, false, true, 3, 3, false, false},
             {"software, file says 0", 0, -1, false, false, true, 0, 0, false, false},
             {"software, tier on the command line", -1, 1, false, false, true, 1, 1, false, false},
             {"command line over the file", 0, 2, false, false, false, 2, 2, false, false},
             {"governor from the command line", 3, -1, true, false, false, 3, 3, true, false},
             {"touch preview", 3, -1, false, true, true, 1, 1, true, false},
         }) {
        SCOPED_TRACE(c.name);
        ClientApp a;
        if (c.file_tier >= 0) {
            a.chosen_graphics.gfx_tier = c.file_tier;
            a.gfx_tier_chosen = true;
        }
        a.cli_gfx_tier = c.cli_tier;
        a.cli_auto_fps = c.cli_auto;
        a.touch_preview = {c.touch, c.touch};
        const StartGraphics g = decide_start_graphics(a, c.software);
        EXPECT_EQ(g.settings.gfx_tier, c.want_tier);
        EXPECT_EQ(g.governor_tier, c.want_governor);
        EXPECT_EQ(g.settings.gfx_autofps, c.want_auto);
        EXPECT_EQ(g.software_start, c.want_software_start);
    }
}

// The governor started low on a software renderer climbs back to the tier
// in effect while the frames keep up, one step at a time.
TEST(StartGraphics, TheGovernorRaisesASoftwareStart) {
    ClientApp a;
    const StartGraphics g = decide_start_graphics(a, true);
    AutoFpsGovernor gov;
    gov.tier = static_cast<uint8_t>(g.governor_tier);
    GovernorResult r;
    for (int i = 0; i < 60 * 11; ++i) r = gov.update(1.0f / 60.0f, g.settings);
    EXPECT_EQ(r.tier, 1);
    for (int i = 0; i < 60 * 11; ++i) r = gov.update(1.0f / 60.0f, g.settings);
    EXPECT_EQ(r.tier, 2);
}

TEST(StartGraphics, SoftwareRenderersByName) {
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "Softpipe", "Mesa DRI swrast",
                             "Software Rasterizer", "Google SwiftShader"})
        EXPECT_TRUE(is_software_renderer(name)) << name;
    for (const char* name : {"", "AMD Radeon RX 6800 (radeonsi, navi21)", "NVIDIA GeForce RTX 3070/PCIe/SSE2",
                             "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"})
        EXPECT_FALSE(is_software_renderer(name)) << name;
}

using PrefsFiles = test::TempHome;

TEST_F(PrefsFiles, SaveThenLoadRoundTripsAndTheSettingsFileWins) {
    ClientApp a;
    std::strcpy(a.player_name, "Marrow");
    a.music_volume = 0.1f;
    a.voice_mode = 1;
    save_player_prefs(a);
    EXPECT_EQ(prefs_file_path(), home_ / ".tarnwick_player.cfg");
    EXPECT_EQ(settings_cfg_path(), home_ / ".tarnwick" / "settings.cfg");
    struct stat st{};
    ASSERT_EQ(::stat((home_ / ".tarnwick").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The player file may hold the altar's ticket: its owner alone reads it.
    ASSERT_EQ(::stat(prefs_file_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside either file.
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(home_ / ".tarnwick")) n += e.is_regular_file();
    EXPECT_EQ(n, 1u);
    // The settings file says voice_mode=2; it is read second and wins.
    std::ofstream(settings_cfg_path()) << "voice_mode=2\n";
    ClientApp b;
    load_player_prefs(b);
    EXPECT_STREQ(b.player_name, "Marrow");
    EXPECT_FLOAT_EQ(b.music_volume, 0.1f);
    EXPECT_EQ(b.voice_mode, 2);
}

// The files override the command line except the graphics tier (and the
// frame-rate cap, which no file holds).
TEST_F(PrefsFiles, FilesWinOverOptionsExceptTheGraphicsTier) {
    std::ofstream(home_ / ".tarnwick_player.cfg") << "FileName\nfile.example.org\ngfx_tier=0\nsfx_vol=0.2\n";
    ClientApp a;
    const char* argv[] = {"tarnwick_client", "--name", "CliName", "--gfx-tier=2", "--host", "cli.example.org",
                          "--target-fps", "30"};
    apply_command_line(a, 8, argv);
    load_preferences_then_options(a);
    EXPECT_STREQ(a.player_name, "FileName");
    EXPECT_STREQ(a.host_input, "file.example.org");
    EXPECT_EQ(a.server_host, "cli.example.org");
    EXPECT_EQ(a.graphics.gfx_tier, 2);
    EXPECT_EQ(a.target_fps, 30);
    EXPECT_FLOAT_EQ(a.sfx_volume, 0.2f);
    // Without the option, the file's tier stands; a tier of 3 is kept.
    fs::create_directories(settings_cfg_path().parent_path());
    std::ofstream(settings_cfg_path()) << "gfx_tier=3\n";
    ClientApp b;
    load_preferences_then_options(b);
    EXPECT_EQ(b.graphics.gfx_tier, 3);
}

// The usage text's line of one option.
std::string usage_line(const std::string& option) {
    const std::string usage = client_usage_text();
    const size_t at = usage.find("\n  " + option + " ");
    if (at == std::string::npos) return {};
    return usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
}

// For every option that a preference file also sets, --help says which of
// the two wins, and start-up does what it says.
TEST_F(PrefsFiles, HelpSaysWhichWinsForEachOptionTheFilesShare) {
    struct Case {
        const char* option;
        std::vector<const char*> args;
        const char* player_file;
        const char* settings_file;
        bool (*file_won)(const ClientApp&);
        bool file_wins;
    };
    const std::vector<Case> cases = {
        {"--name", {"--name", "Newcomer"}, "FileName\n\n", "",
         [](const ClientApp& a) { return std::strcmp(a.player_name, "FileName") == 0; }, true},
        {"--host", {"--host", "cli.example.org"}, "\nfile.example.org\n", "",
         [](const ClientApp& a) { return std::strcmp(a.host_input, "file.example.org") == 0; }, true},
        {"--gfx-tier", {"--gfx-tier", "2"}, "", "gfx_tier=0\n",
         [](const ClientApp& a) { return a.graphics.gfx_tier == 0; }, false},
        {"--auto-fps-governor", {"--auto-fps-governor"}, "", "gfx_autofps=0\n",
         [](const ClientApp& a) { return !a.graphics.gfx_autofps; }, false},
        {"--mobile-touch-preview", {"--mobile-touch-preview"}, "", "gfx_tier=2\ngfx_technicolor=1\n",
         [](const ClientApp& a) { return a.graphics.gfx_tier == 2 || a.graphics.technicolor; }, false},
    };
    const std::string usage = client_usage_text();
    EXPECT_NE(usage.find("the file wins"), std::string::npos) << usage;
    for (const Case& c : cases) {
        fs::remove_all(home_);
        fs::create_directories(settings_cfg_path().parent_path());
        std::ofstream(prefs_file_path()) << c.player_file;
        std::ofstream(settings_cfg_path()) << c.settings_file;
        std::vector<const char*> argv = {"tarnwick_client"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto a = std::make_unique<ClientApp>();
        apply_command_line(*a, static_cast<int>(argv.size()), argv.data());
        load_preferences_then_options(*a);
        EXPECT_EQ(c.file_won(*a), c.file_wins) << c.option;
        const std::string line = usage_line(c.option);
        ASSERT_FALSE(line.empty()) << c.option << "\n" << usage;
        const char* says = c.file_wins ? "(the player file wins" : "(the command line wins";
        EXPECT_NE(line.find(says), std::string::npos) << c.option << ": " << line;
    }
}

// A tier, governor or touch preview given for one run is used by that run
// and never saved: the settings file the player had is written back as it
// was, and without a chosen tier the next run decides the tier again.
TEST_F(PrefsFiles, OneOffGraphicsAreNeverSaved) {
    fs::create_directories(settings_cfg_path().parent_path());
    std::ofstream(settings_cfg_path()) << "gfx_tier=3\n";
    ClientApp first;
    load_preferences_then_options(first);
    save_player_prefs(first);
    const std::string before = format_prefs(first, false);
    ASSERT_NE(before.find("gfx_tier=3\ngfx_autofps=0\n"), std::string::npos);
    for (const std::vector<const char*>& args : std::initializer_list<std::vector<const char*>>{
             {"tarnwick_client", "--gfx-tier", "0"},
             {"tarnwick_client", "--auto-fps-governor"},
             {"tarnwick_client", "--mobile-touch-preview"},
         }) {
        SCOPED_TRACE(args[1]);
        ClientApp a;
        apply_command_line(a, static_cast<int>(args.size()), args.data());
        load_preferences_then_options(a, true);
        save_player_prefs(a);
        std::ifstream in(settings_cfg_path());
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, before);
    }
    // Without a tier in the files a one-off tier writes none, and the next
    // plain run starts at the default.
    fs::remove(settings_cfg_path());
    fs::remove(prefs_file_path());
    ClientApp once;
    const char* low[] = {"tarnwick_client", "--gfx-tier", "0"};
    apply_command_line(once, 3, low);
    load_preferences_then_options(once);
    EXPECT_EQ(once.graphics.gfx_tier, 0);
    save_player_prefs(once);
    ClientApp next;
    load_preferences_then_options(next);
    EXPECT_EQ(next.graphics.gfx_tier, 2);
    EXPECT_FALSE(next.gfx_tier_chosen);
}

// A player file that is not text (a crash's garbage, another program's file)
// is set aside with a warning, never read as settings, and the next save
// writes a fresh file beside it instead of over it.
TEST_F(PrefsFiles, APlayerFileThatIsNotTextIsSetAsideNotOverwritten) {
    const char raw[] = "Marrow\n\x00\x01\xff\xfe sfx_vol=0.1\n\x89PNG\r\n";
    const std::string garbage(raw, sizeof raw - 1);
    std::ofstream(home_ / ".tarnwick_player.cfg", std::ios::binary) << garbage;
    ClientApp a;
    testing::internal::CaptureStderr();
    load_player_prefs(a);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[warn] .tarnwick_player.cfg is not a text file: set aside as .tarnwick_player.cfg.bad; the "
                   "defaults are used\n");
    EXPECT_EQ(format_prefs(a, true), format_prefs(ClientApp{}, true));
    save_player_prefs(a);
    std::ifstream in(home_ / ".tarnwick_player.cfg.bad", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, garbage);
    ClientApp b;
    testing::internal::CaptureStderr();
    load_player_prefs(b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the fresh file is text
    // A text file in UTF-8 (a name with accents) is read as before.
    fs::remove(settings_cfg_path());
    std::ofstream(home_ / ".tarnwick_player.cfg") << "Mårrøw\nlocalhost\nsfx_vol=0.3\n";
    ClientApp c;
    load_player_prefs(c);
    EXPECT_STREQ(c.player_name, "Mårrøw");
    EXPECT_FLOAT_EQ(c.sfx_volume, 0.3f);
}

// A name cut to its 19 bytes inside a character, or one holding a line
// break (from the command line), must not make the next save a file that
// the next start refuses and sets aside with every setting in it.
TEST_F(PrefsFiles, ACutOrBrokenNameStillSavesAFileTheNextStartReads) {
    // 18 letters, then "ø" across the 19th and 20th bytes.
    std::ofstream(home_ / ".tarnwick_player.cfg") << "Bartholomew-Skullsørd\nlocalhost\nsfx_vol=0.3\n";
    ClientApp a;
    load_player_prefs(a);
    EXPECT_STREQ(a.player_name, "Bartholomew-Skulls") << "cut before the character, not through it";
    save_player_prefs(a);
    ClientApp b;
    testing::internal::CaptureStderr();
    load_player_prefs(b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(home_ / ".tarnwick_player.cfg.bad"));
    EXPECT_STREQ(b.player_name, "Bartholomew-Skulls");
    EXPECT_STREQ(b.host_input, "localhost");
    EXPECT_FLOAT_EQ(b.sfx_volume, 0.3f);
    // A line break in the name stays out of the file: the host line stays the host's.
    ClientApp c;
    std::strcpy(c.player_name, "Wren\nmm_radius=50");
    std::strcpy(c.host_input, "sea.example.org");
    save_player_prefs(c);
    ClientApp d;
    load_player_prefs(d);
    EXPECT_STREQ(d.player_name, "Wrenmm_radius=50");
    EXPECT_STREQ(d.host_input, "sea.example.org");
}

TEST_F(PrefsFiles, MissingFilesLeaveTheDefaults) {
    ClientApp a;
    load_player_prefs(a);
    EXPECT_EQ(format_prefs(a, true), format_prefs(ClientApp{}, true));
}

}  // namespace
}  // namespace tw
