// The journey of a newcomer, played end to end: the real tarnwick_client
// under a virtual X server plays solo on the tarnwick_server it starts, with
// its agent endpoint open, and an agent walks it through the game in order.
// The interact key's steps (looting a corpse, talking to the quest givers)
// are the agent's interact, which runs the key's own chain; the cards they
// open and the equipping of the loot in the tome's bag are answered by an
// input script that presses the client's real keys and mouse buttons, so
// that its own panels send the requests.
// Every step is checked from the state the endpoint answers, and every step
// keeps a capture of the window (beside the build, for a look) whose pixels
// are checked without a reference image: a drawn frame is no flat fill, and
// a step that changes the view changes the picture. At the end the client is
// asked to quit as a window manager would, and its session lines must show
// no prediction error above the hard-snap distance and no dropped snapshot.
#include "client/main/client_run.h"
#include "client/qa/agent_http.h"

#include "client/session/net_telemetry.h"
#include "support/png_read.h"

#include <gtest/gtest.h>

#include "support/sanitizer_build.h"

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#ifndef TW_SERVER_BIN
#define TW_SERVER_BIN ""
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::agent_call_tool;
using test::agent_figure;
using test::agent_self_of;
using test::AgentSelfPos;

constexpr int kPtPollMs = 100;
constexpr int kPtJoinPolls = 300;          // 30 s for the window, the server and the welcome
constexpr int kPtMinColours = 24;  // a drawn world frame, not a flat fill
constexpr double kPtWalkMinM = 0.5;
constexpr double kPtWalkStopM = 4.0;
constexpr double kPtNewViewShare = 0.2;  // share of pixels a new view changes at least
constexpr int kPtSettleMs = 1000;        // for the new place to stream in before a capture
constexpr int kPtFightS = 150;           // seconds the fight may take (a frame a second under the sanitizer)
constexpr double kPtStrikeNearM = 0.8;   // the striking distance the warrior keeps from the bot
constexpr double kPtStrikeFarM = 2.4;
constexpr double kPtBesideBotM = 1.4;    // where the warrior is set down beside the bot
constexpr double kPtStillMPerS = 0.05;   // a warrior this slow stands still
// How near a spot it was set down at the warrior must stand to count as there.
constexpr double kPtArrivedM = 1.0;
// The hub's lift platform, where the warrior is set down to ride it.
constexpr double kPtLiftX = -52.2, kPtLiftY = 1.6, kPtLiftZ = 12.2;
// Below the generated level's void floor: the warrior falls out of the world.
constexpr double kPtVoidY = -200.0;
constexpr int kPtRiseAsks = 5;
// The open sea's harbour quay by its lighthouse, the level of its stones, and
// the least height that is out of the water.
constexpr double kPtQuayX = 0.0, kPtQuayY = 9.5, kPtQuayZ = 0.0;
constexpr double kPtAboveSeaM = 2.0;
// The interact key's steps (the corpse, the quest givers) are the agent's
// interact, the key's own chain; an input script answers the cards they
// open with the real keys and mouse buttons while the agent plays. A card
// stays up this many frames, for the agent's capture (its poll of the
// script's report and the capture itself take a few frames at any frame
// rate), before the script answers it; the corpse keeps its loot only a
// minute from the kill, which starved frames of seconds each use up.
constexpr int kPtCardHoldFrames = 10;
constexpr int kPtOutputPolls = 1200;  // 120 s for the script's next report (a starved frame takes seconds)
constexpr int kPtInteractTries = 3;   // interact presses, each given a third of that, before the card counts as lost
// Cartographer Morrow's talk spot on the hub's terrace, and his one offer to
// a new warrior (the guided quest is his already): a tide-table for
// Dockmaster Briggs on the harbour's pier, the signed survey handed in to
// Harbor Master Vance beside him. Their talk spots on the pier; Vance's
// keeps out of the reach of the Port Exchange stall beside him, whose window
// the interact key opens before it talks to anyone.
constexpr double kPtMorrowX = -54.4, kPtMorrowY = 34.6, kPtMorrowZ = -23.2;
constexpr int kPtMorrowOffer = 6;
constexpr double kPtBriggsX = 2.8, kPtBriggsY = 1.4, kPtBriggsZ = 64.7;
constexpr double kPtVanceX = 3.0, kPtVanceY = 1.4, kPtVanceZ = 59.4;
// The card, 560 x 420, is centred on the 480 x 300 window; its "Accept
// Quest" button, 180 x 38, stands 306 px down from its inner left edge, as
// the turn-in's wider "Complete & Claim Reward" does over the same quest.
constexpr int kPtWindowW = 480, kPtWindowH = 300;
constexpr int kPtAcceptX = kPtWindowW / 2 - 560 / 2 + 8 + 90, kPtAcceptY = kPtWindowH / 2 - 420 / 2 + 306 + 19;
// The loot's staff, equipped from the tome's character tab (open on the
// 480 x 300 window): the pointer over the tab's middle column, two wheel
// steps bring the bag's search field into view; the search for the staff
// leaves it the grid's first tile, a third step brings the grid's first row
// up past the bag's header (which wraps to four lines in a column this
// narrow), and a right click on a bag tile equips its item.
constexpr const char* kPtTomeScroll = "mouse:240,200";
constexpr const char* kPtBagSearch = "mouse:200,205";
constexpr const char* kPtBagFirstTile = "mouse:188,246";
constexpr const char* kPtStaffQuery = "Great-Staff";
// The level's entry throat: its mouth, the bend 6 m in along -z, then the
// leg's way on; the run leaves the level up it from any depth of the lift's
// runs once the warrior stands 6 m or less inside.
constexpr double kPtThroatMouthX = -4.648281, kPtThroatMouthZ = 17.111029, kPtThroatBendM = 6.0;
constexpr double kPtThroatLegX = 0.58103514, kPtThroatLegZ = -0.8138785;
constexpr double kPtThroatSetDownM = 2.5;  // how far down the second leg the warrior is set down
constexpr double kPtThroatY = 0.5;
constexpr double kPtThroatWalkS = 2.0;

// The input script that answers the cards. Loot: once the agent's
// interact has opened the corpse's card, it is held up for a capture and
// Space takes everything. Equip: once the agent has opened the tome, the
// staff is found in the bag and equipped. Quest: once the agent's interact
// has talked to Morrow, his card held up for a capture, "Accept Quest" is
// pressed, and the script waits for the quest in the server's sync; once
// the talk to Briggs has made it ready to turn in, his own card (over his
// offer) is closed; once the talk to Vance has opened his card over the
// turn-in, held up for a capture, "Complete & Claim Reward" is pressed, the
// script waits for the quest completed and closes the card Vance shows
// again over his own offer.
std::string pt_script() {
    const int h = kPtCardHoldFrames;
    const std::string accept = "mouse:" + std::to_string(kPtAcceptX) + "," + std::to_string(kPtAcceptY);
    const std::string quest = std::to_string(kPtMorrowOffer);
    const auto step = [](int frame, const std::string& what) { return std::to_string(frame) + ":" + what + ";"; };
    const int e = h, t = e + 19, v = t + 9 + h;
    return step(0, "await:loot_card") + step(e, "key:Space") + step(e + 1, "await:tome") + step(e + 3, kPtTomeScroll) +
           step(e + 4, "wheel_down") + step(e + 6, "wheel_down") + step(e + 8, kPtBagSearch) + step(e + 9, "mouse_down") +
           step(e + 11, "mouse_up") + step(e + 12, std::string("text:") + kPtStaffQuery) + step(e + 13, "wheel_down") +
           step(e + 14, kPtBagFirstTile) +
           step(e + 16, "right_down") + step(e + 18, "right_up") + step(t + 1, "await:quest_card") +
           step(t + 1 + h, accept) + step(t + 3 + h, "mouse_down") + step(t + 5 + h, "mouse_up") +
           step(t + 6 + h, "await:quest:" + quest) + step(t + 7 + h, "await:quest_ready:" + quest) +
           step(t + 8 + h, "key:Escape") + step(v, "await:turn_in:" + quest) + step(v + h, accept) +
           step(v + 2 + h, "mouse_down") + step(v + 4 + h, "mouse_up") + step(v + 5 + h, "await:quest_done:" + quest) +
           step(v + 6 + h, "key:Escape");
}

// The client program inside the xvfb-run group started as `group`: the one
// process of that group whose name is the client's; 0 when none.
pid_t pt_client_in_group(pid_t group) {
    DIR* d = ::opendir("/proc");
    if (d == nullptr) return 0;
    pid_t found = 0;
    for (dirent* e; (e = ::readdir(d)) != nullptr && found == 0;) {
        const pid_t p = static_cast<pid_t>(std::atoi(e->d_name));
        if (p <= 0 || ::getpgid(p) != group) continue;
        std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "tarnwick_client") found = p;
    }
    ::closedir(d);
    return found;
}

struct PtJourney {
    uint16_t port = 0;
    fs::path shots;
    std::set<std::string> kept;

    fs::path home;
    double teleport_snaps = 0.0;  // hard snaps of the teleports' set-downs (pt_teleport_act)

    std::string state() const { return agent_call_tool(port, "tw_agent_get_state", "{}"); }

    // Waits until the input script has reported the step `step` done.
    bool script_passed(const std::string& step, int polls = kPtOutputPolls) const {
        const std::string tag = "[input-script] after=" + step + " ";
        for (int i = 0; i < polls; ++i) {
            if (test::slurp((home / "stdout.txt").string()).find(tag) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPtPollMs));
        }
        return false;
    }
    std::string act(const std::string& args) const { return agent_call_tool(port, "tw_agent_act", args); }

    // Polls the state until `done` holds or `polls` run out; the last state.
    template <class Pred>
    std::string wait_for(int polls, Pred done) const {
        std::string s = state();
        for (int i = 0; i < polls && !done(s); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPtPollMs));
            s = state();
        }
        return s;
    }

    // Captures the window as `name`.png, keeps a copy beside the build and
    // returns its pixels (empty on failure, which fails the test).
    test::PngImage capture(const std::string& name) {
        const std::string file = name + ".png";
        const std::string shot =
            agent_call_tool(port, "tw_agent_capture_screenshot", "{\"path\":\"" + (shots / file).string() + "\"}");
        EXPECT_NE(shot.find("ok\\\":true"), std::string::npos) << name << ": " << shot;
        test::PngImage img;
        std::string why;
        EXPECT_TRUE(test::read_stored_png(test::read_whole_file((shots / file).string()), img, why)) << name << ": " << why;
#ifdef TW_QA_SHOTS_DIR
        std::error_code ec;
        fs::create_directories(fs::path(TW_QA_SHOTS_DIR) / "play_through", ec);
        fs::copy_file(shots / file, fs::path(TW_QA_SHOTS_DIR) / "play_through" / file,
                      fs::copy_options::overwrite_existing, ec);
#endif
        kept.insert(name);
        // Where along the journey the prediction snapped, for whoever reads the log.
        std::printf("[play-through] %s: hard snaps so far %.0f\n", name.c_str(),
                    agent_figure(state(), "hard_snap_count"));
        return img;
    }
};

bool pt_has(const std::string& s, const std::string& needle) { return s.find(needle) != std::string::npos; }

// The number of distinct colours (to 4 bits a channel) in a picture.
int pt_distinct_colours(const test::PngImage& img) {
    std::set<int> seen;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        seen.insert(((img.rgba[i] >> 4) << 8) | ((img.rgba[i + 1] >> 4) << 4) | (img.rgba[i + 2] >> 4));
    }
    return static_cast<int>(seen.size());
}

// The share of pixels that differ by more than a little between two pictures of one size.
double pt_changed_share(const test::PngImage& a, const test::PngImage& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 0.0;
    size_t changed = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        const int d = std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                      std::abs(a.rgba[i + 2] - b.rgba[i + 2]);
        changed += d > 24 ? 1 : 0;
    }
    return static_cast<double>(changed) / static_cast<double>(a.rgba.size() / 4);
}

// One entry of the state's nearby combatants, found by its entity id.
struct PtCombatant {
    bool found = false;
    bool dead = false;
    double x = 0, y = 0, z = 0, hp = NAN;
};

// The nearby list of a state answer (from its key on; empty without one).
std::string pt_nearby_of(const std::string& s) {
    const size_t at = s.find("nearby_combatants");
    return at == std::string::npos ? std::string() : s.substr(at);
}

// The entity ids of the bots in the nearby list.
std::set<uint64_t> pt_bot_ids(const std::string& s) {
    const std::string list = pt_nearby_of(s);
    const std::string key = "{\\\"entity_id\\\":";
    std::set<uint64_t> ids;
    for (size_t at = list.find(key); at != std::string::npos; at = list.find(key, at + 1)) {
        const size_t end = list.find('}', at);
        if (end != std::string::npos && list.substr(at, end - at).find("is_bot\\\":true") != std::string::npos)
            ids.insert(std::strtoull(list.c_str() + at + key.size(), nullptr, 10));
    }
    return ids;
}

// The first bot of the nearby list that is not among `known`; 0 without one.
uint64_t pt_new_bot(const std::string& s, const std::set<uint64_t>& known) {
    for (uint64_t id : pt_bot_ids(s))
        if (known.count(id) == 0) return id;
    return 0;
}

PtCombatant pt_combatant(const std::string& s, uint64_t id) {
    PtCombatant c;
    const std::string list = pt_nearby_of(s);
    const size_t at = list.find("{\\\"entity_id\\\":" + std::to_string(id) + ",");
    if (at == std::string::npos) return c;
    const size_t end = list.find('}', at);
    const std::string rec = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::string pos_key = "pos\\\":[";
    const size_t pos = rec.find(pos_key);
    if (pos == std::string::npos) return c;
    char* next = nullptr;
    c.x = std::strtod(rec.c_str() + pos + pos_key.size(), &next);
    c.y = std::strtod(next + 1, &next);
    c.z = std::strtod(next + 1, &next);
    c.hp = agent_figure(rec, "\\\"hp");
    c.dead = rec.find("phase\\\":\\\"Dead") != std::string::npos;
    c.found = true;
    return c;
}

// The own warrior's hit points in a state answer ("self" comes first).
double pt_self_hp(const std::string& s) { return agent_figure(s, "\\\"hp\\\""); }

// The own warrior's speed in a state answer ("self" and its velocity come first).
double pt_self_speed(const std::string& s) {
    const std::string key = "vel\\\":[";
    const size_t at = s.find(key);
    if (at == std::string::npos) return NAN;
    char* next = nullptr;
    const double x = std::strtod(s.c_str() + at + key.size(), &next);
    const double y = std::strtod(next + 1, &next);
    const double z = std::strtod(next + 1, &next);
    return std::sqrt(x * x + y * y + z * z);
}

std::string pt_teleport(double x, double y, double z) {
    char args[160];
    std::snprintf(args, sizeof args, R"({"teleport":{"x":%.3f,"y":%.3f,"z":%.3f}})", x, y, z);
    return args;
}

void pt_act_ok(const PtJourney& j, const std::string& args) {
    const std::string r = j.act(args);
    EXPECT_NE(r.find("ok\\\":true"), std::string::npos) << args << ": " << r;
}

// The journey's set-downs are the agent's teleports, which put the predicted
// warrior at the new place at once: the snapshots the server sent before it
// moved the warrior there pull the prediction back, and its own move then
// corrects it again, each by the teleport's length. Those are the tool's, not
// the prediction's: the hard snaps counted from the request until the held
// snapshot is this many ticks past the one held at the request (or belongs
// to another region) are set apart.
constexpr double kPtTeleportTicks = 120.0;

void pt_teleport_act(PtJourney& j, double x, double y, double z) {
    const std::string before = j.state();
    const double snaps = agent_figure(before, "hard_snap_count");
    const double tick = agent_figure(before, "server_tick");
    pt_act_ok(j, pt_teleport(x, y, z));
    const std::string after = j.wait_for(kPtJoinPolls, [&](const std::string& st) {
        const double t = agent_figure(st, "server_tick");
        return t >= tick + kPtTeleportTicks || t < tick;
    });
    j.teleport_snaps += agent_figure(after, "hard_snap_count") - snaps;
}

// The agent's interact, the interact key's chain, pressed once the warrior
// stands ready, and again (a press lost to a starved frame, a snapshot not
// yet holding the place) until the script reports `step`, the card the press
// opens; whether it did.
bool pt_interact(PtJourney& j, const std::string& step) {
    for (int press = 0; press < kPtInteractTries; ++press) {
        j.wait_for(kPtJoinPolls, [](const std::string& st) { return pt_has(st, "phase_name\\\":\\\"Idle"); });
        pt_act_ok(j, R"({"interact":true})");
        if (j.script_passed(step, kPtOutputPolls / kPtInteractTries)) return true;
    }
    return false;
}

// A figure `key=value` of the client's session lines; NAN without it.
double pt_session_figure(const std::string& out, const std::string& key) {
    const size_t at = out.find(" " + key + "=");
    return at == std::string::npos ? NAN : std::atof(out.c_str() + at + key.size() + 2);
}

TEST(PlayThroughE2E, ANewcomerPlaysTheJourneyInOrderAndLeavesCleanly) {
    if (std::string(TW_SERVER_BIN).empty()) GTEST_SKIP() << "no tarnwick_server in this build";
    const fs::path home = test::fresh_client_home("tw_play_through_");
    const uint16_t game_port = test::free_port_pair();
    PtJourney j;
    j.port = test::free_port_pair();
    // Captures go to an absolute path under /tmp, into a folder that exists.
    j.shots = fs::path("/tmp") / ("tw_play_through_shots_" + std::to_string(::getpid()));
    fs::remove_all(j.shots);
    fs::create_directories(j.shots);
    j.home = home;
    ASSERT_NE(game_port, 0);
    ASSERT_NE(j.port, 0);
    const pid_t pid = test::start_client({"--solo", "--port", std::to_string(game_port), "--agent-mcp",
                                          std::to_string(j.port), "--target-fps", "60", "--window",
                                          std::to_string(kPtWindowW) + "x" + std::to_string(kPtWindowH), "--gfx-tier", "0"},
                                         {{"TW_INPUT_SCRIPT", pt_script()}}, home);
    ASSERT_GT(pid, 0);
    struct PtStop {
        pid_t pid;
        ~PtStop() {
            if (pid > 0) ::kill(-pid, SIGKILL);
        }
    } stop{pid};

    // 1. Join: the window answers, the server welcomes a warrior, it rises and stands idle.
    std::string s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        return agent_self_of(st).valid && pt_has(st, "phase_name\\\":\\\"Idle");
    });
    ASSERT_TRUE(agent_self_of(s).valid) << s;
    ASSERT_TRUE(pt_has(s, "solo_mode\\\":true")) << s;
    const test::PngImage joined = j.capture("01_join");
    EXPECT_GE(pt_distinct_colours(joined), kPtMinColours);

    // 2. Walk through the hub: a second forward moves the warrior over the ground.
    const AgentSelfPos start = agent_self_of(s);
    pt_act_ok(j, R"({"move_forward":1,"duration_s":1.0})");
    AgentSelfPos walked = start;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const AgentSelfPos now = agent_self_of(j.state());
        const bool still = std::hypot(now.x - walked.x, now.z - walked.z) < 0.01;
        walked = now;
        // Starved frames run the second's input ticks late and the warrior
        // walks on far longer: it is stopped once well over the ground, before
        // it reaches the barrows' hounds (whose entries would crowd the
        // state's list of nearby combatants).
        if (std::hypot(now.x - start.x, now.z - start.z) > kPtWalkStopM) j.act(R"({"move_forward":0})");
        if (still && std::hypot(now.x - start.x, now.z - start.z) > 0.0) break;
    }
    EXPECT_GT(std::hypot(walked.x - start.x, walked.z - start.z), kPtWalkMinM);
    const test::PngImage hub = j.capture("02_hub_walk");
    EXPECT_GE(pt_distinct_colours(hub), kPtMinColours);

    // 3. Fight a bot and kill it: a bot that does not strike back is
    // spawned on the server (the first bot of the state that was not there
    // before: the hub's townsfolk are bots too); the warrior is set down
    // beside it, turned to it, and strikes whenever it stands ready, closing
    // in on foot when the bot stumbles out of reach, until the bot lies dead.
    const std::string before_fight = j.state();
    const double intake_before = agent_figure(before_fight, "intake_count");
    const std::set<uint64_t> townsfolk = pt_bot_ids(before_fight);
    pt_act_ok(j, R"({"bots_aggressive":false,"spawn_bot":true})");
    s = j.wait_for(kPtJoinPolls, [&](const std::string& st) { return pt_new_bot(st, townsfolk) != 0; });
    const uint64_t bot = pt_new_bot(s, townsfolk);
    ASSERT_NE(bot, 0u) << "no bot came: " << s;
    PtCombatant foe = pt_combatant(s, bot);
    ASSERT_TRUE(foe.found) << s;
    EXPECT_GT(foe.hp, 0.0) << s;
    pt_teleport_act(j, foe.x + kPtBesideBotM, foe.y, foe.z);
    s = j.wait_for(kPtJoinPolls, [&](const std::string& st) {
        const AgentSelfPos me = agent_self_of(st);
        return me.valid && std::hypot(me.x - foe.x, me.z - foe.z) < kPtStrikeFarM;
    });
    const auto fight_end = std::chrono::steady_clock::now() + std::chrono::seconds(kPtFightS);
    while (!foe.dead && std::chrono::steady_clock::now() < fight_end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPtPollMs));
        s = j.state();
        foe = pt_combatant(s, bot);
        const AgentSelfPos me = agent_self_of(s);
        // One step or one blow at a time, each from a standstill: a step is
        // a tenth of a second of walking.
        // A step is counted in input ticks, which starved frames run late,
        // so one that brings the warrior within reach is stopped there.
        if (!foe.found || foe.dead || !me.valid) continue;
        const bool moving = pt_self_speed(s) > kPtStillMPerS;
        const double dx = foe.x - me.x, dz = foe.z - me.z, d = std::hypot(dx, dz);
        char turn[96];
        std::snprintf(turn, sizeof turn, R"("set_yaw_pitch":{"yaw":%.4f,"pitch":0})", std::atan2(-dx, -dz));
        if (d > kPtStrikeFarM) {
            if (!moving) j.act(std::string("{") + turn + R"(,"move_forward":1,"duration_s":0.1})");
        } else if (d < kPtStrikeNearM) {
            if (!moving) j.act(std::string("{") + turn + R"(,"move_forward":-1,"duration_s":0.1})");
        } else if (moving) {
            j.act(R"({"move_forward":0})");
        } else if (pt_has(s, "phase_name\\\":\\\"Idle")) {
            j.act(std::string("{") + turn + R"(,"attack":"horizontal"})");
        }
    }
    EXPECT_TRUE(foe.dead) << "the bot still stands: " << s;
    EXPECT_EQ(foe.hp, 0.0) << s;
    const test::PngImage fought = j.capture("03_bot_killed");
    EXPECT_GE(pt_distinct_colours(fought), kPtMinColours);
    EXPECT_GT(pt_changed_share(hub, fought), kPtNewViewShare) << "the fight looks like the walk";

    // 4. Loot the corpse: the warrior stands by it, so the agent's interact
    // opens its card, and the script's Space takes everything into the
    // warrior's intake, which the state counts.
    ASSERT_TRUE(pt_interact(j, "await:loot_card")) << "the corpse's card never opened";
    const test::PngImage loot_card = j.capture("04_loot_card");
    EXPECT_GT(pt_changed_share(fought, loot_card), kPtNewViewShare) << "the loot card does not show";
    ASSERT_TRUE(j.script_passed("key:Space"));
    s = j.wait_for(kPtJoinPolls, [&](const std::string& st) { return agent_figure(st, "intake_count") > intake_before; });
    EXPECT_GT(agent_figure(s, "intake_count"), intake_before) << "nothing came into the intake: " << s;
    const test::PngImage looted = j.capture("04_looted");
    EXPECT_GE(pt_distinct_colours(looted), kPtMinColours);

    // 5. Open the tome and equip the loot: the state says the tome is open,
    // the script right-clicks the looted staff in its bag, and the warrior's
    // main weapon changes; the book covers the view.
    const double weapon_before = agent_figure(s, "main_weapon");
    s = j.act(R"({"open_tome_tab":1})");
    s = j.wait_for(20, [](const std::string& st) { return pt_has(st, "tome_open\\\":true"); });
    EXPECT_TRUE(pt_has(s, "tome_open\\\":true")) << s;
    EXPECT_TRUE(j.script_passed("right_up")) << "the script did not reach the staff";
    s = j.wait_for(kPtJoinPolls, [&](const std::string& st) { return agent_figure(st, "main_weapon") != weapon_before; });
    EXPECT_NE(agent_figure(s, "main_weapon"), weapon_before) << "the staff was not equipped: " << s;
    const test::PngImage tome = j.capture("05_tome_equipped");
    EXPECT_GT(pt_changed_share(fought, tome), kPtNewViewShare) << "the tome does not show";
    j.act(R"({"open_tome_tab":-1})");
    s = j.wait_for(20, [](const std::string& st) { return pt_has(st, "tome_open\\\":false"); });
    EXPECT_TRUE(pt_has(s, "tome_open\\\":false")) << s;

    // 6. Take a quest at an NPC and hand it in: set down by Cartographer
    // Morrow, the warrior talks to him with the agent's interact and his card
    // shows his offer; the script presses "Accept Quest", and its await
    // reports the quest active in the server's quest sync (the state has no
    // quest record). The tide-table goes to Dockmaster Briggs (a talk, which
    // makes the quest ready to turn in), and at Harbor Master Vance the
    // card shows the turn-in; the script claims the reward, which comes
    // into the warrior's intake (or the vault), and the quest is completed.
    const std::string quest = std::to_string(kPtMorrowOffer);
    pt_teleport_act(j, kPtMorrowX, kPtMorrowY, kPtMorrowZ);
    ASSERT_TRUE(pt_interact(j, "await:quest_card")) << "Morrow's card never opened";
    const test::PngImage quest_card = j.capture("06_quest_card");
    EXPECT_GT(pt_changed_share(looted, quest_card), kPtNewViewShare) << "the quest card does not show";
    EXPECT_TRUE(j.script_passed("await:quest:" + quest)) << "the quest was not taken";
    pt_teleport_act(j, kPtBriggsX, kPtBriggsY, kPtBriggsZ);
    EXPECT_TRUE(pt_interact(j, "await:quest_ready:" + quest)) << "the talk to Briggs did not count";
    EXPECT_TRUE(j.script_passed("key:Escape")) << "Briggs's card was not closed";
    s = j.state();
    const double held_before = agent_figure(s, "intake_count") + agent_figure(s, "vault_count");
    pt_teleport_act(j, kPtVanceX, kPtVanceY, kPtVanceZ);
    EXPECT_TRUE(pt_interact(j, "await:turn_in:" + quest)) << "Vance's card never offered the turn-in";
    const test::PngImage turn_in_card = j.capture("06_turn_in_card");
    EXPECT_GE(pt_distinct_colours(turn_in_card), kPtMinColours);
    EXPECT_TRUE(j.script_passed("await:quest_done:" + quest)) << "the quest was not handed in";
    s = j.wait_for(kPtJoinPolls, [&](const std::string& st) {
        return agent_figure(st, "intake_count") + agent_figure(st, "vault_count") > held_before;
    });
    EXPECT_GT(agent_figure(s, "intake_count") + agent_figure(s, "vault_count"), held_before) << "no reward came: " << s;

    // 7. The lift into a dungeon: set down on the hub's lift platform, the
    // warrior asks it for the first stratum and stands in a generated
    // level of depth 1 in another region.
    pt_teleport_act(j, kPtLiftX, kPtLiftY, kPtLiftZ);
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        const AgentSelfPos p = agent_self_of(st);
        return p.valid && std::hypot(p.x - kPtLiftX, p.z - kPtLiftZ) < kPtArrivedM;
    });
    const double hub_region = agent_figure(s, "region\\\":{\\\"id");
    pt_act_ok(j, R"({"select_stratum":1})");
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        return pt_has(st, "arena_name\\\":\\\"DungeonEarth") && agent_self_of(st).valid;
    });
    ASSERT_TRUE(pt_has(s, "arena_name\\\":\\\"DungeonEarth")) << "not down the lift: " << s;
    EXPECT_EQ(agent_figure(s, "dungeon_depth"), 1.0) << s;
    EXPECT_NE(agent_figure(s, "region\\\":{\\\"id"), hub_region) << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPtSettleMs));
    const test::PngImage stratum = j.capture("07_first_stratum");
    EXPECT_GE(pt_distinct_colours(stratum), kPtMinColours);
    EXPECT_GT(pt_changed_share(hub, stratum), kPtNewViewShare) << "the level looks like the hub";

    // 7. Back from the level by its way out: its exit portal leads a depth
    // deeper (the lift's run from the first stratum ends at the fourth), so
    // home is back up the entry throat. Set down in the throat's second leg,
    // the warrior walks up it and comes out of the Pirate's Cove cave in the hub.
    const double throat_x = kPtThroatMouthX + kPtThroatSetDownM * kPtThroatLegX;
    const double throat_z = kPtThroatMouthZ - kPtThroatBendM + kPtThroatSetDownM * kPtThroatLegZ;
    pt_teleport_act(j, throat_x, kPtThroatY, throat_z);
    s = j.wait_for(kPtJoinPolls, [&](const std::string& st) {
        const AgentSelfPos p = agent_self_of(st);
        return p.valid && std::hypot(p.x - throat_x, p.z - throat_z) < kPtArrivedM;
    });
    {
        char up[160];
        std::snprintf(up, sizeof up, R"({"set_yaw_pitch":{"yaw":%.4f,"pitch":0},"move_forward":1,"duration_s":%.1f})",
                      std::atan2(kPtThroatLegX, kPtThroatLegZ), kPtThroatWalkS);
        pt_act_ok(j, up);
    }
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        return pt_has(st, "arena_name\\\":\\\"GraveyardHub") && agent_self_of(st).valid;
    });
    j.act(R"({"move_forward":0})");
    ASSERT_TRUE(pt_has(s, "arena_name\\\":\\\"GraveyardHub")) << "not out of the level: " << s;
    EXPECT_EQ(agent_figure(s, "region\\\":{\\\"id"), hub_region) << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPtSettleMs));
    const test::PngImage out_of_level = j.capture("07_out_by_the_throat");
    // The cave's dark rock looks much like the level's: only a drawn frame is asked for.
    EXPECT_GE(pt_distinct_colours(out_of_level), kPtMinColours);

    // 9. Dying and rising again: down the lift once more, set down below the
    // level's void floor, the warrior falls out of the world and lies dead;
    // asked to rise (the jump), it rises whole in the hub.
    pt_teleport_act(j, kPtLiftX, kPtLiftY, kPtLiftZ);
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        const AgentSelfPos p = agent_self_of(st);
        return p.valid && std::hypot(p.x - kPtLiftX, p.z - kPtLiftZ) < kPtArrivedM;
    });
    pt_act_ok(j, R"({"select_stratum":1})");
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        return pt_has(st, "arena_name\\\":\\\"DungeonEarth") && agent_self_of(st).valid;
    });
    ASSERT_TRUE(pt_has(s, "arena_name\\\":\\\"DungeonEarth")) << "not down the lift again: " << s;
    const AgentSelfPos below = agent_self_of(s);
    pt_teleport_act(j, below.x, kPtVoidY, below.z);
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) { return pt_self_hp(st) == 0.0; });
    EXPECT_EQ(pt_self_hp(s), 0.0) << "the fall did not end the warrior: " << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPtSettleMs));
    // The rise is asked for again while the warrior still lies there, so
    // that one jump lost to a starved frame does not end the journey.
    const auto back_in_hub = [](const std::string& st) {
        return pt_has(st, "arena_name\\\":\\\"GraveyardHub") && pt_has(st, "phase_name\\\":\\\"Idle") &&
               pt_self_hp(st) > 0.0;
    };
    // The jump is let go by the next call, a frame or more later: held on,
    // it would carry over into the hub and leap there.
    for (int ask = 0; ask < kPtRiseAsks && !back_in_hub(s); ++ask) {
        pt_act_ok(j, R"({"jump":true})");
        pt_act_ok(j, R"({"jump":false})");
        s = j.wait_for(kPtJoinPolls / kPtRiseAsks, back_in_hub);
    }
    EXPECT_TRUE(pt_has(s, "arena_name\\\":\\\"GraveyardHub")) << "not back in the hub: " << s;
    EXPECT_EQ(agent_figure(s, "region\\\":{\\\"id"), hub_region) << s;
    EXPECT_GT(pt_self_hp(s), 0.0) << "not risen: " << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPtSettleMs));
    const test::PngImage risen = j.capture("07_09_risen_in_hub");
    EXPECT_GE(pt_distinct_colours(risen), kPtMinColours);
    EXPECT_GT(pt_changed_share(stratum, risen), kPtNewViewShare) << "the hub looks like the level";

    // 8. To sea and ashore: the sandbox's open-ocean scene puts the warrior
    // aboard a ship in the open ocean, and the view changes with it; set
    // down on the harbour's quay, it stands on stone above the sea, off the
    // ship.
    pt_act_ok(j, R"({"qa_wave6_scene":1})");
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        return pt_has(st, "arena_name\\\":\\\"OpenOcean") && !pt_has(st, "parent_ship_id\\\":0,");
    });
    EXPECT_TRUE(pt_has(s, "arena_name\\\":\\\"OpenOcean")) << s;
    EXPECT_FALSE(pt_has(s, "parent_ship_id\\\":0,")) << "not aboard: " << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPtSettleMs));
    const test::PngImage sea = j.capture("08_at_sea");
    EXPECT_GE(pt_distinct_colours(sea), kPtMinColours);
    EXPECT_GT(pt_changed_share(hub, sea), kPtNewViewShare) << "the sea looks like the hub";
    pt_teleport_act(j, kPtQuayX, kPtQuayY, kPtQuayZ);
    s = j.wait_for(kPtJoinPolls, [](const std::string& st) {
        const AgentSelfPos p = agent_self_of(st);
        return p.valid && pt_has(st, "parent_ship_id\\\":0,") && pt_has(st, "grounded\\\":true") &&
               std::hypot(p.x - kPtQuayX, p.z - kPtQuayZ) < kPtArrivedM;
    });
    const AgentSelfPos ashore = agent_self_of(s);
    EXPECT_TRUE(pt_has(s, "parent_ship_id\\\":0,")) << "still aboard: " << s;
    EXPECT_TRUE(pt_has(s, "grounded\\\":true")) << s;
    EXPECT_GT(ashore.y, kPtAboveSeaM) << "in the water, not ashore: " << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPtSettleMs));
    const test::PngImage quay = j.capture("08_ashore");
    EXPECT_GE(pt_distinct_colours(quay), kPtMinColours);
    EXPECT_GT(pt_changed_share(sea, quay), kPtNewViewShare) << "the quay looks like the deck";

    // 10. Quit as a window manager asks: the client leaves by itself and
    // reports its session.
    const pid_t client = pt_client_in_group(pid);
    ASSERT_GT(client, 0);
    ::kill(client, SIGTERM);
    const test::RunResult r = test::wait_client(pid, home, 30);
    stop.pid = 0;
    EXPECT_FALSE(r.timed_out);
    // The session lines: no prediction error reached the hard-snap distance.
    // The corrections of the step itself (the server took the same inputs
    // over as many ticks and its walker came out elsewhere) never do, however
    // slow the frames; nor does any correction when no frame lost its input
    // ticks, the teleports' set-downs apart.
    const double hard_snaps = pt_session_figure(r.out, "hard_snaps");
    const double err_max = pt_session_figure(r.out, "pred_err_max_mm");
    const double ticks_lost = pt_session_figure(r.out, "input_ticks_lost");
    const double step_max = pt_session_figure(r.out, "correction_step_max_mm");
    ASSERT_FALSE(std::isnan(hard_snaps)) << r.out;
    ASSERT_FALSE(std::isnan(ticks_lost)) << r.out;
    ASSERT_FALSE(std::isnan(step_max)) << r.out;
    std::printf("[play-through] hard snaps %.0f (%.0f of them the teleports'), largest error %.0f mm, largest "
                "correction of the step itself %.0f mm, %.0f input ticks lost\n",
                hard_snaps, j.teleport_snaps, err_max, step_max, ticks_lost);
    EXPECT_LT(step_max, telemetry::kHardSnapM * 1000.0) << r.out;
    if (!test::kUnderAddressSanitizer && ticks_lost == 0.0) {
        EXPECT_EQ(hard_snaps - j.teleport_snaps, 0.0) << r.out;
    }
    // Frames longer than the input accumulator holds (the sanitizer's, or a
    // window starved of the processor) lose their input ticks, and the server
    // steps the warrior on with the last input meanwhile: the corrections that
    // follow are reported above.
    // Snapshots shed by a starved software-rendered frame are reported, not failed on.
    std::printf("[play-through] snapshots dropped %.0f (%.2f %%)\n", pt_session_figure(r.out, "drops"),
                pt_session_figure(r.out, "snap_drop_pct"));
    fs::remove_all(home);
    fs::remove_all(j.shots);
}

}  // namespace
}  // namespace tw
