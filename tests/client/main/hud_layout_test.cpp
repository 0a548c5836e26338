// The whole HUD of a busy moment laid out on the two displays a newcomer
// most often has, 1280 x 720 and 1920 x 1080: long feed lines, long chat
// lines (sleeping overlay and interactive window), two pinned quests, the
// warrior's read-outs along the bottom, the item tooltip, and name plates
// of people standing side by side and of one whose head is behind the
// quest tracker. Every text must lie on the display; a text that touches a
// panel's box lies wholly inside it; no two texts cross (a text's shadow
// excepted); nothing of the body doll lies over a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/support/hud_harness.h"
#include "client/main/client_app.h"
#include "client/main/frame_ui.h"
#include "client/world/camera_matrices.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {
namespace {

using hud::test::DrawnShape;
using hud::test::DrawnText;
using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

constexpr uint64_t kLayoutSelf = 1;
constexpr Vec3 kLayoutEye{0.0f, 2.0f, 10.0f};
constexpr float kLayoutFov_deg = 70.0f;
constexpr float kLayoutHead_m = 2.06f;  // a standing head above the feet

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
bool crosses(const Box& a, const Box& b, float slack) {
    return a.x0 + slack < b.x1 && b.x0 + slack < a.x1 && a.y0 + slack < b.y1 && b.y0 + slack < a.y1;
}
bool inside(const Box& a, const Box& outer, float slack) {
    return a.x0 >= outer.x0 - slack && a.y0 >= outer.y0 - slack && a.x1 <= outer.x1 + slack &&
           a.y1 <= outer.y1 + slack;
}
std::string str(const Box& b) {
    char s[96];
    std::snprintf(s, sizeof s, "(%.0f, %.0f)-(%.0f, %.0f)", b.x0, b.y0, b.x1, b.y1);
    return s;
}

Box text_box(const DrawnText& t) {
    const ImVec2 sz = ImGui::CalcTextSize(t.text.c_str());
    return Box{t.pos.x, t.pos.y, t.pos.x + sz.x, t.pos.y + ImGui::GetFontSize()};
}

// The feet of someone whose head shows at screen point (sx, sy), d metres
// in front of the camera: found by projecting and correcting twice.
Vec3 feet_for_screen(const ClientApp& a, float W, float H, float sx, float sy, float d) {
    Vec3 head{0.0f, kLayoutEye.y, kLayoutEye.z - d};
    for (int i = 0; i < 8; ++i) {
        hud::ScreenPoint p;
        if (!hud::project_world_to_screen(a.world.matrices.view_proj, head, W, H, p)) break;
        const float per_px = 2.0f * d * std::tan(kLayoutFov_deg * 0.5f * 3.14159265f / 180.0f) / H;
        head.x += (sx - p.x) * per_px;
        head.y -= (sy - p.y) * per_px;
    }
    return head - Vec3{0.0f, kLayoutHead_m, 0.0f};
}

CombatantState npc(uint64_t id, const char* name, const Vec3& feet) {
    CombatantState c;
    c.entity_id = id;
    c.flags = cf::kStatusBot;  // disposition 0: friendly
    c.hp = 100.0f;
    c.pos = feet;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    return c;
}

ChatLineEntry chat_line(const char* sender, const char* text, double time) {
    ChatLineEntry e;
    e.channel = 0;
    e.sender_player_id = 77;
    e.sender_name = sender;
    e.text = text;
    e.time = time;
    return e;
}

// The application at a busy moment on a W x H display.
std::unique_ptr<ClientApp> busy_app(float W, float H) {
    auto a = std::make_unique<ClientApp>();
    a->tome_open = false;
    a->mouse_locked = true;
    a->client_clock = 100.0;
    a->last_chat_activity = 100.0;
    a->session.welcomed = true;
    a->session.entity_id = kLayoutSelf;
    a->session.pred.valid = true;
    a->session.current.held = true;
    a->world.matrices = build_camera_matrices(kLayoutEye, {0.0f, 2.0f, 0.0f}, kLayoutFov_deg, static_cast<int>(W),
                                              static_cast<int>(H), 200.0f, false, false);
    CombatantState self;
    self.entity_id = kLayoutSelf;
    self.pos = {0.0f, 0.0f, 6.0f};
    a->session.pred.state.pos = self.pos;
    std::vector<CombatantState>& cs = a->session.current.snapshot.combatants;
    cs = {self};
    // Two people side by side a little left of the centre, and one whose
    // head is behind the tracker's first card.
    cs.push_back(npc(10, "Dockmaster Briggs", feet_for_screen(*a, W, H, 0.40f * W, 0.42f * H, 9.0f)));
    cs.push_back(npc(11, "Harbor Master Vance", feet_for_screen(*a, W, H, 0.40f * W + 30.0f, 0.42f * H + 4.0f, 9.5f)));
    cs.push_back(npc(12, "Cartographer Morrow",
                     feet_for_screen(*a, W, H, W - 16.0f - 0.5f * std::clamp(0.22f * W, 196.0f, 276.0f), 262.0f, 12.0f)));
    const ImVec4 gold(0.98f, 0.8f, 0.34f, 1.0f);
    hud::push_feed_entry(a->feed,
                         "Check pier manifests with Dockmaster Briggs at South Harbor Pier [E], then audit the "
                         "smugglers' barrel tally with Rizezir Bones at Pirate's Cove [E]",
                         gold);
    hud::push_feed_entry(a->feed, "Deadite Vanguard SHATTERED Crypt Bone-Mender beside the Gloaming Barrows road!",
                         ImVec4(0.95f, 0.34f, 0.30f, 1.0f));
    hud::push_feed_entry(a->feed,
                         "Quest updated: deliver Morrow's tide-table to Dockmaster Briggs at South Harbor Pier [E], "
                         "then turn in the signed survey to Harbor Master Vance at the customs house before the evening bell",
                         gold);
    a->chat_log.lines.push_back(chat_line("Mira", "anyone seen the ferryman? he was by the east gate a moment ago", 99.0));
    a->chat_log.lines.push_back(chat_line("Oskar",
                                          "selling bones, timber and a little iron at the harbour, whisper me before "
                                          "the tide turns and the boats leave for the outer isle",
                                          99.5));
    a->chat_log.lines.push_back(chat_line("Tamsin", "ok", 99.8));
    QuestSyncMsg& q = a->session.panels.quests;
    a->session.panels.quest_sync_received = true;
    q.pinned = {1, 2};
    QuestGoalNet g1;
    g1.id = 1;
    g1.status = 1;
    QuestGoalNet g2;
    g2.id = 2;
    g2.status = 1;
    q.goals = {g1, g2};
    a->item_tooltip_open = true;
    a->item_tooltip_def_id = 4242;
    a->item_tooltip_seed = 417;
    return a;
}

// Panels whose box a text either keeps wholly inside or stays off: by
// their fill colours at full strength.
struct PanelKind {
    const char* name;
    Rgba fill;
};
constexpr PanelKind kPanelFills[] = {
    {"chat backdrop", {12, 15, 20, 166}}, {"chat input box", {12, 15, 20, 155}},
    {"status line", {12, 15, 20, 205}},   {"corner tab", {12, 15, 20, 185}},
    {"tracker card", {10, 12, 17, 198}},  {"speech bubble", {12, 15, 20, 232}},
};
// The doll's bones: their dark outlines (no armour) and pale fills (full health).
constexpr Rgba kDollOutline{42, 48, 58, 220}, kDollFill{220, 227, 236, 235};

std::vector<std::string> layout_faults(const DrawRecord& d, float W, float H) {
    std::vector<std::string> faults;
    std::vector<std::pair<const DrawnText*, Box>> texts;
    for (const DrawnText& t : d.texts) {
        if (t.colour.a == 0 || t.text.find_first_not_of(' ') == std::string::npos) continue;
        texts.emplace_back(&t, text_box(t));
    }
    const Box display{0, 0, W, H};
    for (const auto& [t, b] : texts)
        if (!inside(b, display, 0.5f)) faults.push_back("off the display: \"" + t->text + "\" " + str(b));
    for (const DrawnShape& s : d.shapes) {
        for (const PanelKind& k : kPanelFills) {
            if (!(s.colour == k.fill)) continue;
            const Box pb{s.min.x, s.min.y, s.max.x, s.max.y};
            for (const auto& [t, b] : texts)
                if (crosses(b, pb, 1.0f) && !inside(b, pb, 1.0f))
                    faults.push_back(std::string("across the ") + k.name + " " + str(pb) + ": \"" + t->text + "\" " +
                                     str(b));
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const DrawnText& a = *texts[i].first;
            const DrawnText& b = *texts[j].first;
            const bool shadow = a.text == b.text && std::fabs(a.pos.x - b.pos.x) <= 1.5f &&
                                std::fabs(a.pos.y - b.pos.y) <= 1.5f;
            // A key label drawn smaller than the font (the action bar's
            // "F8") reads back as single glyphs measured at the full size.
            const bool small_key = a.text.size() == 1 && b.text.size() == 1 && std::fabs(a.pos.y - b.pos.y) < 0.5f;
            if (!shadow && !small_key && crosses(texts[i].second, texts[j].second, 1.0f))
                faults.push_back("texts cross: \"" + a.text + "\" " + str(texts[i].second) + " and \"" + b.text +
                                 "\" " + str(texts[j].second));
        }
    }
    // The right-hand column starts at the minimap's frame (the default
    // radius, 68 px, 18 px from the right edge): the top-left feed keeps left of it.
    const float column_left = W - 18.0f - 2.0f * 68.0f;
    for (const auto& [t, b] : texts)
        if (b.y1 < 150.0f && b.x0 < column_left && b.x1 > column_left)
            faults.push_back("into the minimap's column: \"" + t->text + "\" " + str(b));
    Box doll{1e9f, 1e9f, -1e9f, -1e9f};
    bool any_bone = false;
    for (const DrawnShape& s : d.shapes) {
        if (!(s.colour == kDollOutline) && !(s.colour == kDollFill)) continue;
        any_bone = true;
        doll = Box{std::min(doll.x0, s.min.x), std::min(doll.y0, s.min.y), std::max(doll.x1, s.max.x),
                   std::max(doll.y1, s.max.y)};
    }
    if (any_bone) {
        for (const auto& [t, b] : texts)
            if (crosses(b, doll, 0.0f)) faults.push_back("the body doll " + str(doll) + " over \"" + t->text + "\"");
    } else {
        faults.push_back("no body doll drawn");
    }
    return faults;
}

DrawRecord busy_frame(HudHarness& h, ClientApp& a) {
    DrawRecord d;
    for (int n = 0; n < 3; ++n) {  // windows settle their size over a frame or two
        h.new_frame();
        run_frame_ui_pass(a);
        h.end_frame();
        d = h.rendered();
    }
    return d;
}

struct Display {
    float w, h;
};
constexpr Display kLayoutDisplays[] = {{1280.0f, 720.0f}, {1920.0f, 1080.0f}};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += "  " + x + "\n";
    return s;
}

TEST(HudLayout, EveryTextLiesInsideItsBoxWithTheChatAsleep) {
    for (const Display& disp : kLayoutDisplays) {
        HudHarness h(disp.w, disp.h);
        auto a = busy_app(disp.w, disp.h);
        const DrawRecord d = busy_frame(h, *a);
        ASSERT_NE(d.text_containing("Dockmaster"), nullptr) << d.all_texts();
        const std::vector<std::string> faults = layout_faults(d, disp.w, disp.h);
        EXPECT_TRUE(faults.empty()) << disp.w << " x " << disp.h << ":\n" << joined(faults);
    }
}

TEST(HudLayout, EveryTextLiesInsideItsBoxWithTheChatWindowOpen) {
    for (const Display& disp : kLayoutDisplays) {
        HudHarness h(disp.w, disp.h);
        auto a = busy_app(disp.w, disp.h);
        a->mouse_locked = false;  // the cursor is free: the chat is the interactive window
        const DrawRecord d = busy_frame(h, *a);
        ASSERT_NE(d.text_containing("ferryman"), nullptr) << d.all_texts();
        const std::vector<std::string> faults = layout_faults(d, disp.w, disp.h);
        EXPECT_TRUE(faults.empty()) << disp.w << " x " << disp.h << ":\n" << joined(faults);
    }
}

// Without pinned quests the tracked quest shows as the header banner at the
// top's centre, beside the feed's long lines.
TEST(HudLayout, EveryTextLiesInsideItsBoxUnderTheQuestHeader) {
    for (const Display& disp : kLayoutDisplays) {
        HudHarness h(disp.w, disp.h);
        auto a = busy_app(disp.w, disp.h);
        a->session.panels.quests.pinned.clear();
        WorldSnapshotMsg& snap = a->session.current.snapshot;
        snap.goal_id = 2;
        snap.goal_step = 0;
        snap.goal_status = 1;
        const DrawRecord d = busy_frame(h, *a);
        ASSERT_NE(d.text_containing("QUEST: "), nullptr) << d.all_texts();
        const std::vector<std::string> faults = layout_faults(d, disp.w, disp.h);
        EXPECT_TRUE(faults.empty()) << disp.w << " x " << disp.h << ":\n" << joined(faults);
    }
}

}  // namespace
}  // namespace tw
