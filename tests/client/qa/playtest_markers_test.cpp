/*
 * Checks playtest markers from the small formatters, through the one-line JSON record, up to a
 * full drop that numbers a marker, sets the banner and appends to a file under HOME. The formatter
 * tests work on plain values, while the drop test touches the process environment and the disk. It
 * therefore points HOME at a directory of its own first, and puts the variable back and removes
 * the directory at the end.
 */
#include "client/qa/playtest_markers.h"

#include "client/main/client_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

namespace tw::qa_hud {
namespace {

namespace fs = std::filesystem;

TEST(PlaytestMarkers, TimecodesAndNames) {
    struct Tc {
        double s;
        const char* want;
    };
    // Tenths are cut, not rounded: 3599.96 stays 59:59.9 instead of turning into an hour. The hour
    // field appears from 3600 s on, and negative or non-finite times read as zero.
    for (const Tc& c : std::initializer_list<Tc>{{0.0, "00:00.0"},
                                                  {-5.0, "00:00.0"},
                                                  {3599.96, "59:59.9"},
                                                  {3600.0, "01:00:00.0"},
                                                  {61.25, "01:01.2"},
                                                  {std::nan(""), "00:00.0"},
                                                  {INFINITY, "00:00.0"},
                                                  {-INFINITY, "00:00.0"}}) {
        EXPECT_EQ(format_session_timecode(c.s), c.want) << c.s;
    }
    EXPECT_STREQ(offhand_name(7), "KiteShield");
    EXPECT_STREQ(marker_phase_name(24), "Idle");
    EXPECT_STREQ(marker_phase_name(4), "Parry");
    EXPECT_STREQ(marker_arena_name(16), "UnknownArena");
    // -pi/2 is -90 degrees, which wraps to 270. NaN has no angle to wrap, so it gives 0.
    EXPECT_FLOAT_EQ(yaw_degrees_wrapped(-1.5707964f), 270.0f);
    EXPECT_EQ(yaw_degrees_wrapped(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // The wall time is today's date, as the calendar of the standard library
    // tells it (read before and after, in case midnight passes between).
    const auto today = [] {
        const std::chrono::year_month_day d{
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        char b[16];
        std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                      static_cast<unsigned>(d.day()));
        return std::string(b);
    };
    const std::string before = today();
    const std::string iso = current_utc_iso8601();
    const std::string after = today();
    // The length is asserted, not just expected, because the index and back() below need a string
    // that long.
    ASSERT_EQ(iso.size(), 24u) << iso;
    EXPECT_TRUE(iso.rfind(before, 0) == 0 || iso.rfind(after, 0) == 0) << iso << " on " << before;
    EXPECT_EQ(iso[10], 'T');
    EXPECT_EQ(iso.back(), 'Z');
}

TEST(PlaytestMarkers, TheLineKeepsItsKeyOrderAndEscapes) {
    QaPlaytestMarkerRecord r;
    // The quote and the newline come out as two-character escapes, while the bell character is
    // dropped.
    r.marker_id = "#M\"01\n\a";
    r.weapon = 30;  // names weapon 6
    // JSON has no infinity, so the field is written as a bare 0, unlike the finite pitch, which
    // keeps its two decimals.
    r.yaw_deg = std::numeric_limits<float>::infinity();
    const std::string line = format_qa_marker_jsonl(r);
    EXPECT_EQ(line.rfind(R"({"marker_id":"#M\"01\n","session_timecode":"","wall_iso":"","server_tick":0,)"
                         R"("region_id":1,"arena":"GraveyardHub","pos":[0.000,0.000,0.000],)", 0),
              0u)
        << line;
    EXPECT_NE(line.find(R"("yaw_deg":0,"pitch_deg":0.00,"weapon":")" + std::string(weapon_row(6).name) + "\""),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(R"("offhand":"None","combat_phase":"Idle","phase_timer":0.0000,"stamina":100.0,"hp":100.0,)"
                        R"("missing_bones":0,"ground_delta_mm":0.00,"fps":60.0,"frame_ms":16.67,)"
                        R"("net_telemetry":{"transport":"ENetUDP",)"),
              std::string::npos)
        << line;
    // One record must stay on one line; a raw newline would split it for a reader that goes line
    // by line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(PlaytestMarkers, DroppingNumbersBannersAndAppendsWithPrivateModes) {
    const fs::path home = fs::temp_directory_path() / ("tw_qa_markers_" + std::to_string(::getpid()));
    // Lines left in the directory by an earlier process with the same id would upset the two-line
    // count below.
    fs::remove_all(home);
    const char* old_home = std::getenv("HOME");
    // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // old_home serves only as a null check.
    const std::string kept = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);
    auto a = std::make_unique<ClientApp>();
    drop_qa_playtest_marker(*a);
    EXPECT_EQ(a->qa_overlay.last_qa_marker_id, "#M01");
    EXPECT_EQ(a->qa_overlay.banner_text, "[QA MARK #M01 SAVED \xE2\x80\x94 TC 00:00.0]");
    EXPECT_EQ(a->qa_overlay.banner_seconds, kMarkerBanner_s);
    ::chmod(default_qa_markers_path().c_str(), 0644);
    // The number is padded to two digits but not cut to two: 1 gives #M01 and 100 gives #M100.
    a->qa_overlay.next_marker_number = 100;
    drop_qa_playtest_marker(*a);
    EXPECT_EQ(a->qa_overlay.last_qa_marker_id, "#M100");
    std::ifstream in(default_qa_markers_path());
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    // The third read has to fail: two drops make exactly two lines, the second added after the
    // first.
    EXPECT_FALSE(std::getline(in, l3));
    EXPECT_EQ(l1.rfind("{\"marker_id\":\"#M01\",", 0), 0u) << l1;
    EXPECT_EQ(l2.rfind("{\"marker_id\":\"#M100\",", 0), 0u) << l2;
    struct stat st{};
    ASSERT_EQ(::stat(default_qa_markers_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "set again on every append";
    ASSERT_EQ(::stat(default_qa_markers_path().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A HOME that was unset goes back to unset, not to an empty string.
    if (old_home != nullptr) ::setenv("HOME", kept.c_str(), 1);
    else ::unsetenv("HOME");
    fs::remove_all(home);
}

}  // namespace
}  // namespace tw::qa_hud
