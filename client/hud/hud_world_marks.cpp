/*
 * Draws what the HUD pins to the world: name tags, speech bubbles and typing markers over heads,
 * arcs pointing to sounds, the item tooltip and the red edge after damage. draw_speech_bubbles
 * first ranks the hostile bots, then walks the combatants again to place each tag and mark, using
 * the panels' label list to keep tags apart. A click on an item link in a bubble only stores the
 * item's id and seed, and draw_item_tooltip shows them. Sounds arrive as blips, become arcs in
 * step_sound_arcs and are drawn by draw_sound_arcs until their time runs out.
 */
#include "client/hud/hud_world_marks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "client/hud/hud_frame.h"
#include "client/hud/name_tags.h"
#include "client/hud/hud_feed.h"
#include "client/hud/hud_rts_overlay.h"
#include "client/mesh/characters/item_icon_atlas.h"
#include "client/session/chat_log.h"
#include "client/session/session.h"
#include "client/world/camera_matrices.h"
#include "client/world/listener_frame.h"
#include "client/hud/tile_painter.h"
#include "shared/character/equipment.h"
#include "shared/items/item_identity.h"
#include "client/platform/imgui_compat.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw::hud {

namespace {

// A combatant in this phase is left out of the bot ranking and gets no tag, bubble or typing
// marker.
constexpr uint8_t kHwDeadPhase = 11;
constexpr float kHwHeadLift_m = 2.06f, kHwCrawlHeadLift_m = 0.9f;
// Measured from the camera's eye to the head point, not from the player's warrior. Marks beyond
// these distances are skipped.
constexpr float kHwLocalRange_m = 16.0f, kHwOtherRange_m = 26.0f;
constexpr float kHwBubbleWrap = 240.0f, kHwBubbleMinW = 28.0f, kHwBubblePadW = 22.0f, kHwBubblePadH = 14.0f;
// Others' bubbles sit higher because a name tag lies under them. The tail hangs 7 below the box,
// so its tip is 37 above the head point, just over the voice marker, which starts at 34. The own
// head has no tag and needs no such room.
constexpr float kHwBubbleLiftLocal = 26.0f, kHwBubbleLiftOther = 44.0f;
constexpr float kHwBubbleFade_s = 0.65f, kHwScreenInset = 8.0f, kHwTailInset = 12.0f;
constexpr float kHwEdgeBandShare = 0.09f;
constexpr float kHwPi = 3.14159265f;
// A name tag's text stands this far above the head point, its voice marker
// higher; the bar spans the head point.
constexpr float kHwTagTextUp = 20.0f, kHwVoxUp = 34.0f;
constexpr float kHwBarHalfW = 30.0f, kHwBarUp = 3.0f, kHwBarDown = 2.0f;
// A tag whose text would cross a tag already placed this frame is lifted by
// its own height this many times at most; after that only its bar shows.
constexpr int kHwTagLifts = 3;
constexpr float kHwTagLiftGap = 2.0f;

// One frame's view of a line to show. The text is borrowed from the chat log or the bark table, so
// a bubble must not outlive the entry it was taken from.
struct HwBubble {
    const std::string* text = nullptr;
    float seconds = 0.0f;
    bool yell = false;
    bool crew = false;
    bool styled = false;
};

// The speaker's bubble: a chat line first, else a combat bark.
bool hw_bubble_of(const WorldMarksRefs& a, uint64_t entity, HwBubble& out) {
    // An entry that has run out or has no text does not count, so a bark can still show behind a
    // finished chat line. When neither source has a line, out is left untouched.
    if (const auto it = a.chat_log.bubbles.find(entity); it != a.chat_log.bubbles.end() && it->second.seconds > 0.0f &&
                                                         !it->second.text.empty()) {
        out = {&it->second.text, it->second.seconds, it->second.yell, it->second.channel == ChatChannel::Crew,
               it->second.styled};
        return true;
    }
    if (const auto it = a.combat.barks.find(entity);
        it != a.combat.barks.end() && it->second.seconds > 0.0f && !it->second.text.empty()) {
        // A bark carries none of the three style flags and so takes the plain colours.
        out = {&it->second.text, it->second.seconds, false, false, false};
        return true;
    }
    return false;
}

// Two sources count as speaking: the combat state's own set, and the session's voice list while
// the player's entry has time left. Id 0 stands for no player and never matches.
bool hw_speaking(const WorldMarksRefs& a, uint64_t player) {
    if (player == 0) return false;
    if (a.combat.speaking.count(player) != 0) return true;
    return std::any_of(a.session.voice.speaking.begin(), a.session.voice.speaking.end(),
                       [player](const auto& p) { return p.first == player && p.second > 0.0f; });
}

// The bubble's box around its laid-out runs; item links in their colour,
// underlined under a free pointer, a click opens the item's tooltip.
void hw_bubble(const WorldMarksRefs& a, const HwBubble& b, const ScreenPoint& s, bool local, float W, bool captured) {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const float fade = bubble_fade(b.seconds);
    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    BubbleLayout layout;
    // The measuring function and the line height have to be in place before the line is laid out,
    // because the layout places its runs with them.
    measure_runs_with_font(layout, font, font_size);
    layout.line_height = font_size + 2.0f;
    layout_bubble_line(layout, *b.text);
    const float last_y = layout.runs.empty() ? 0.0f : layout.runs.back().y;
    const float bw = std::max(layout.widest, kHwBubbleMinW) + kHwBubblePadW;
    // The last run's line decides the height. With a 13 point font a line is 15 high, so a last
    // run at y = 15 gives 30 of text and, with the padding, a box 44 high.
    const float th = std::max(layout.line_height, last_y + layout.line_height);
    const float bh = th + kHwBubblePadH;
    const float x0 = bubble_left(s.x, bw, W);
    const float y1 = s.y - (local ? kHwBubbleLiftLocal : kHwBubbleLiftOther), y0 = y1 - bh;
    const int ta = static_cast<int>(255.0f * fade), fa = static_cast<int>(232.0f * fade);
    ImU32 text = IM_COL32(220, 227, 236, ta), border = IM_COL32(74, 85, 101, ta);
    // A yell outranks the crew channel, and the crew channel outranks a styled line.
    if (b.yell) {
        text = IM_COL32(252, 168, 158, ta);
        border = IM_COL32(242, 68, 80, ta);
    } else if (b.crew) {
        text = IM_COL32(214, 232, 255, ta);
        border = IM_COL32(96, 165, 250, ta);
    } else if (b.styled) {
        text = IM_COL32(248, 232, 188, ta);
        border = IM_COL32(236, 188, 78, ta);
    }
    const ImU32 fill = IM_COL32(12, 15, 20, fa);
    bg->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + bw, y1), fill, 6.0f);
    bg->AddRect(ImVec2(x0, y0), ImVec2(x0 + bw, y1), border, 6.0f, 0, b.yell ? 2.0f : 1.4f);
    const float tx = bubble_tail_x(s.x, x0, bw);
    // Filled after the box's outline, with only the two slanting sides stroked, so the tail reads
    // as part of the box.
    bg->AddTriangleFilled(ImVec2(tx - 6, y1), ImVec2(tx + 6, y1), ImVec2(tx, y1 + 7), fill);
    bg->AddLine(ImVec2(tx - 6, y1), ImVec2(tx, y1 + 7), border, 1.4f);
    bg->AddLine(ImVec2(tx + 6, y1), ImVec2(tx, y1 + 7), border, 1.4f);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    for (const BubbleRun& r : layout.runs) {
        // 11 and 7 are half of the box's padding of 22 and 14, which leaves the same margin on
        // both sides. Each run's place is relative to this corner.
        const ImVec2 p(x0 + 11 + r.x, y0 + 7 + r.y);
        const char* t = r.text.c_str();
        if (!r.is_item_link) {
            bg->AddText(font, font_size, p, text, t, t + r.text.size());
            continue;
        }
        const ImU32 link = IM_COL32(static_cast<int>(r.color[0] * 255), static_cast<int>(r.color[1] * 255),
                                    static_cast<int>(r.color[2] * 255), ta);
        bg->AddText(font, font_size, p, link, t, t + r.text.size());
        // With the mouse captured by the game a link keeps its colour but cannot be underlined or
        // clicked.
        if (captured || !link_run_hit(r, p.x, p.y, mouse.x, mouse.y)) continue;
        bg->AddLine(ImVec2(p.x, p.y + r.height), ImVec2(p.x + r.width, p.y + r.height), link, 1.2f);
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            a.item_tooltip_open = true;
            a.item_tooltip_def_id = r.item_def_id;
            a.item_tooltip_seed = r.item_seed;
        }
    }
}

// "Typing": a small box with three dots bobbing one after another.
void hw_typing_marker(const ScreenPoint& s, bool local, float W, double t) {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    // 50 is the box's width of 42 plus the inset of 8. The inner max keeps the upper bound from
    // falling below the lower one in a very narrow window, where std::clamp would be undefined.
    const float x0 = std::clamp(s.x - 21, kHwScreenInset, std::max(W - 50, kHwScreenInset));
    const float y0 = s.y - (local ? kHwBubbleLiftLocal : kHwBubbleLiftOther) - 20;
    const ImU32 fill = IM_COL32(12, 15, 20, 215);
    bg->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + 42, y0 + 20), fill, 8.0f);
    bg->AddRect(ImVec2(x0, y0), ImVec2(x0 + 42, y0 + 20), IM_COL32(96, 165, 250, 210), 8.0f, 0, 1.2f);
    const float tx = std::clamp(s.x, x0 + 10, x0 + 32);
    bg->AddTriangleFilled(ImVec2(tx - 4, y0 + 20), ImVec2(tx + 4, y0 + 20), ImVec2(tx, y0 + 25), fill);
    for (int i = 0; i < 3; ++i) {
        const float lift = typing_dot_lift(t, i);
        // A dot at rest has an alpha of 110; at full lift it reaches 255 and stands 1.5 higher.
        bg->AddCircleFilled(ImVec2(x0 + 11 + 10 * i, y0 + 10 - 1.5f * lift), 2.3f,
                            IM_COL32(220, 227, 236, 110 + static_cast<int>(145.0f * lift)));
    }
}

// The tag over a head: the text twice (a shadow, then the relation's
// colour) with the voice marker, and the health bar; or the bar alone.
// A tag that would run under one of the HUD's fixed panels is left out;
// one whose text would cross a tag placed before it this frame (people
// standing side by side) is lifted until it stands clear, or shows its bar
// alone when it cannot.
void hw_name_tag(const WorldMarksRefs& a, const CombatantState& c, const ScreenPoint& s, TagRelation rel, bool full) {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const ImU32 colour = rel == kTagFriendly  ? IM_COL32(74, 222, 128, 250)
                         : rel == kTagNeutral ? IM_COL32(255, 208, 42, 250)
                                              : IM_COL32(242, 68, 80, 250);
    const HudBox bar{s.x - kHwBarHalfW, s.y - kHwBarUp, s.x + kHwBarHalfW, s.y + kHwBarDown};
    const std::string text = full ? full_tag_text(c) : std::string();
    const ImVec2 ts = full ? ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()) : ImVec2(0.0f, 0.0f);
    HudBox label{s.x - ts.x / 2, s.y - kHwTagTextUp, s.x + ts.x / 2, s.y - kHwTagTextUp + ts.y};
    // Bots never get the voice marker, and a tag reduced to its bar does not look it up.
    const bool vox = full && !is_bot(c) && hw_speaking(a, c.player_id);
    // The text with the voice marker above it when one shows.
    const auto reach = [&](const HudBox& l) {
        return HudBox{l.x0, vox ? l.y0 - (kHwVoxUp - kHwTagTextUp) : l.y0, l.x1, l.y1};
    };
    // Without panel data the tag is drawn where it falls, with no lifting and no test for
    // overlaps.
    if (a.panels != nullptr) {
        const HudBox whole{std::min(label.x0, bar.x0), full ? reach(label).y0 : bar.y0, std::max(label.x1, bar.x1),
                           bar.y1};
        // Nothing is drawn or reserved in this case, so a hidden tag does not push others aside.
        if (a.panels->under_panel(whole)) return;
        const auto crosses_placed = [&](const HudBox& b) {
            for (const HudBox& p : a.panels->labels)
                if (boxes_cross(b, p)) return true;
            return false;
        };
        float lift = 0.0f;
        // Each pass lifts the text by its full height plus the gap. Text 13 high moves 15 a time,
        // or 29 with the voice marker, whose 14 extra count as height. After three lifts that
        // still cross another tag, or once the text has moved under a panel, only the bar is left.
        for (int i = 0; full && crosses_placed(reach(label)); ++i) {
            if (i == kHwTagLifts || a.panels->under_panel(reach(label))) {
                full = false;
                break;
            }
            const float step = reach(label).y1 - reach(label).y0 + kHwTagLiftGap;
            label.y0 -= step;
            label.y1 -= step;
            lift += step;
        }
        // The loop ends as soon as the text is clear of other tags, before its panel test sees
        // that last position, so the final place is tested here. Text that was never lifted was
        // covered by the test of the whole tag.
        if (full && lift > 0.0f && a.panels->under_panel(reach(label))) full = false;
        if (full) a.panels->labels.push_back(reach(label));
        // The bar is reserved even when its text was dropped, since it is still drawn and later
        // tags must keep clear of it.
        a.panels->labels.push_back(bar);
    }
    if (full) {
        bg->AddText(ImVec2(label.x0 + 1, label.y0 + 1), IM_COL32(0, 0, 0, 215), text.c_str(), text.c_str() + text.size());
        bg->AddText(ImVec2(label.x0, label.y0), colour, text.c_str(), text.c_str() + text.size());
        if (vox) {
            const ImVec2 sz = ImGui::CalcTextSize("((VOX))");
            // Placed from the label's top, not the head point, so the marker follows a lifted text
            // and stays 14 above it.
            bg->AddText(ImVec2(s.x - sz.x / 2, label.y0 + kHwTagTextUp - kHwVoxUp), IM_COL32(74, 222, 128, 250),
                        "((VOX))");
        }
    }
    const float frac = tag_health_fraction(c.hp, hud_max_health(a.session.anatomy));
    // Plain fills: a bar's soft edge is under a pixel and would triple its
    // triangles, over every head in view.
    const PlainFill plain(bg);
    bg->AddRectFilled(ImVec2(bar.x0, bar.y0), ImVec2(bar.x1, bar.y1), IM_COL32(12, 15, 20, 210), 2.0f);
    // The fill lies one point inside the 60 wide backing on each side: a fraction of 0.5 gives 29
    // of 58.
    bg->AddRectFilled(ImVec2(s.x - 29, s.y - 2), ImVec2(s.x - 29 + 58 * frac, s.y + 1), colour, 1.5f);
}

}  // namespace

// Turns one sound into an arc if it is in range and the filter admits its source; returns whether
// an arc was added. The source may be null for a sound that belongs to no known combatant.
bool push_radial_sound_blip(std::vector<SoundArc>& arcs, const SoundArcFilter& filter, const Vec3& position,
                            float distance, float strength, const CombatantState* source, uint32_t colour) {
    // The negated comparison also turns away a NaN distance.
    if (!(distance <= kSoundArcRange_m) || filter.listener == nullptr) return false;
    if (!is_radial_sound_enabled_for_source(filter.mode, filter.arena, *filter.listener, source)) return false;
    SoundArc s;
    s.source = position;
    // A strength that is not finite counts as 0 and so ends at the minimum, which keeps the arc
    // visible and its later width and alpha finite.
    s.strength = std::clamp(std::isfinite(strength) ? strength : 0.0f, kSoundArcMinStrength, 1.0f);
    s.seconds = s.duration = kSoundArcLife_s;
    // Red is in the lowest byte and the top byte is ignored: 0x00FF8040 gives r = 0x40, g = 0x80,
    // b = 0xFF.
    s.r = static_cast<uint8_t>(colour & 0xFFu);
    s.g = static_cast<uint8_t>((colour >> 8) & 0xFFu);
    s.b = static_cast<uint8_t>((colour >> 16) & 0xFFu);
    // New arcs go to the back, so the front one is the oldest and makes room when the list is
    // full.
    if (arcs.size() >= kSoundArcCap) arcs.erase(arcs.begin());
    arcs.push_back(s);
    return true;
}

// Ages and removes the old arcs before it adds this frame's blips, so a new arc starts with its
// full life. A step that is not finite ages nothing.
void step_sound_arcs(std::vector<SoundArc>& arcs, std::vector<RadialBlip>& blips, const SoundArcFilter& filter,
                     const std::vector<CombatantState>& combatants, float dt) {
    for (SoundArc& s : arcs) s.seconds -= std::isfinite(dt) ? dt : 0.0f;
    std::erase_if(arcs, [](const SoundArc& s) { return s.seconds <= 0.0f; });
    for (const RadialBlip& b : blips) {
        // Stays null when the blip names no source or that combatant is not in the list; the
        // filter then judges the sound without one.
        const CombatantState* source = nullptr;
        if (b.source_id != 0) {
            for (const CombatantState& c : combatants) {
                if (c.entity_id == b.source_id) {
                    source = &c;
                    break;
                }
            }
        }
        push_radial_sound_blip(arcs, filter, b.pos, b.distance, b.strength, source, b.colour);
    }
    // Emptied whether or not a blip was admitted; otherwise the next step would turn the same
    // sounds into arcs again.
    blips.clear();
}

bool sound_arc_look(const SoundArc& arc, const Vec3& l, float yaw, ArcLook& out) {
    const float dx = arc.source.x - l.x, dz = arc.source.z - l.z;
    // Within 0.2 m (0.04 is its square) a source has no useful direction, so no arc is shown. Only
    // the ground distance counts; height is ignored.
    if (!(dx * dx + dz * dz >= 0.04f)) return false;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Turns the offset into the listener's view, where 0 is straight ahead. At yaw 0 a source
    // towards -z has bearing 0 and, after the quarter turn below, an angle of -pi/2, the top of
    // the ring on a screen whose y grows downwards. A source towards +x has bearing pi/2 and ends
    // at angle 0, on the right.
    const float bearing = std::atan2(dx * c - dz * s, -dz * c - dx * s);
    out.angle = bearing - kHwPi / 2;
    out.half_width = 0.14f * arc.strength + 0.24f;
    const float fade = std::clamp(arc.seconds / std::max(arc.duration, 0.01f), 0.0f, 1.0f);
    // A fresh arc of strength 1 has 245; one of strength 0.5 at half its life has 0.5 * (62.5 +
    // 120), so 91.
    out.alpha = static_cast<int>(std::clamp(fade * (125.0f * arc.strength + 120.0f), 0.0f, 245.0f));
    return true;
}

// Follows the shorter side only between about 524 and 814 points: 600 gives a radius of 87, while
// 1080 is held at 118.
float sound_arc_ring_radius(float w, float h) { return std::clamp(0.145f * std::min(w, h), 76.0f, 118.0f); }

// The pulse swings between 0.62 and 1, so a full flash moves between alpha 158 and 255, with a
// peak about every 0.22 s. A level of zero, below zero or NaN gives 0, at which draw_damage_edge
// draws nothing.
int damage_edge_alpha(float level, double t) {
    if (!(level > 0.0f)) return 0;
    const float pulse = 0.62f + 0.38f * static_cast<float>(std::fabs(std::sin(14.0 * t)));
    return static_cast<int>(std::clamp(level / kDamageFlashLevel, 0.0f, 1.0f) * pulse * 255.0f);
}

// Full until the last 0.65 s, then linear: 0.325 s left gives 0.5. There is no lower bound, so
// callers must pass a time above zero, as hw_bubble_of ensures.
float bubble_fade(float seconds_left) { return std::min(seconds_left / kHwBubbleFade_s, 1.0f); }

// Centres the box on the head and keeps it 8 inside the screen. For a box 100 wide on a screen of
// 800, a head at 10 gives 8 and a head at 795 gives 692. A box wider than the screen starts at 8.
float bubble_left(float head_x, float bw, float W) {
    return std::clamp(head_x - bw / 2, kHwScreenInset, std::max(W - bw - kHwScreenInset, kHwScreenInset));
}

// Needs a box at least 24 wide, or the bounds would cross; hw_bubble's smallest box is 50.
float bubble_tail_x(float head_x, float x0, float bw) {
    return std::clamp(head_x, x0 + kHwTailInset, x0 + bw - kHwTailInset);
}

bool link_run_hit(const BubbleRun& r, float px, float py, float mx, float my) {
    return mx >= px && mx <= px + r.width && my >= py && my <= py + r.height;
}

void draw_speech_bubbles(const WorldMarksRefs& a, float W, float H) {
    const ClientSession& s = a.session;
    if (!s.current.held) return;
    const bool captured = a.mouse_locked;
    const WorldSnapshotMsg& snap = s.current.snapshot;
    const Mat4& vp = a.matrices.view_proj;
    const Vec3 eye = a.matrices.eye;
    const ArenaId arena = session_current_arena(s);
    const bool coop = coop_zone(arena, snap.fortress_flags);
    const float max_health = hud_max_health(s.anatomy);
    const CombatantState* self = nullptr;
    // Stays null until the session has an entity id and the snapshot holds it, so the alliance and
    // relation calls below can receive a null own warrior.
    for (const CombatantState& c : snap.combatants)
        if (c.entity_id == s.entity_id && s.entity_id != 0) self = &c;
    // The own warrior stands where it is predicted; aboard, that place is on
    // the deck like every other combatant's and goes out with the ship.
    const auto world_of = [&](const CombatantState& c, bool local) {
        const CombatantState& at = local && s.pred.valid ? s.pred.state : c;
        Vec3 pos = at.pos;
        if (at.parent_ship_id != 0) {
            for (const ShipState& sh : snap.ships)
                if (sh.ship_id == at.parent_ship_id) pos = ship_world_transform(sh).transform_point(at.pos);
        }
        return pos;
    };
    const auto head_of = [&](const CombatantState& c, bool local) {
        return world_of(c, local) +
               Vec3{0.0f, (cf::status_flags(c) & cf::kStatusCrawling) != 0 ? kHwCrawlHeadLift_m : kHwHeadLift_m, 0.0f};
    };
    const auto off_centre = [W, H](const ScreenPoint& sp) { return std::hypot(sp.x - W / 2, sp.y - H / 2); };
    // The hostile bots that may get a tag, best first.
    std::vector<BotTagRank>& ranks = a.bot_tag_ranks;
    ranks.clear();
    for (const CombatantState& c : snap.combatants) {
        // Leaves out whoever does not compete for a bot tag: the dead, players, tutors, the
        // player's own and allied bots, and bots that are not hostile.
        if (cf::phase_u8(c) == kHwDeadPhase || c.entity_id == s.entity_id || !is_bot(c) || is_tutor(c) ||
            is_mine(c, s.player_id) || allied_with(c, self) || bot_disposition(c) != kTagHostile)
            continue;
        const Vec3 head = head_of(c, false);
        const float d = length(head - eye);
        ScreenPoint sp;
        if (!(d <= kBotRankRange_m) || !project_world_to_screen(vp, head, W, H, sp)) continue;
        ranks.push_back(bot_rank_entry(c.entity_id, d, off_centre(sp), c.hp, max_health));
    }
    // The order must be settled before the second walk, which looks up each bot's rank and wounded
    // flag in it.
    rank_hostile_bots(ranks);
    // The list holds only this frame's tags, so it is emptied before the first one is placed. Tags
    // are placed in snapshot order: an earlier combatant keeps its place and a later one gives
    // way.
    if (a.panels != nullptr) a.panels->labels.clear();
    for (const CombatantState& c : snap.combatants) {
        if (cf::phase_u8(c) == kHwDeadPhase) continue;
        const bool local = c.entity_id == s.entity_id && s.entity_id != 0;
        if (local && !a.third_person) continue;  // the own head is not in a first-person view
        const Vec3 head = head_of(c, local);
        const float d = length(head - eye);
        if (!(d <= (local ? kHwLocalRange_m : kHwOtherRange_m))) continue;
        ScreenPoint sp;
        if (!project_world_to_screen(vp, head, W, H, sp)) continue;
        // The own head gets no name tag, only a bubble or a typing marker.
        if (!local) {
            // The zone is judged where the player stands in the world (a deck
            // place is near the origin, where the home harbour lies).
            const bool safe = !is_bot(c) && is_in_safe_auto_bank_zone(arena, world_of(c, false), false, &snap.ships,
                                                                      s.player_id, 0, IslandBiome::HomeFjord);
            const bool outlaw = !is_bot(c) && outlaw_listing(snap, c.player_id) != nullptr;
            const TagRelation rel = tag_relation(c, self, s.player_id, outlaw, coop, safe);
            TagShow show = TagShow::Full;
            if (is_bot(c) && !is_tutor(c) && rel == kTagHostile && !is_mine(c, s.player_id)) {
                // A negative rank means the bot is not in the list, so the rank is tested before
                // it is used as an index.
                const int rank = bot_rank_of(ranks, c.entity_id);
                show = hostile_bot_tag(rank, d, off_centre(sp), rank >= 0 && ranks[static_cast<size_t>(rank)].wounded);
            }
            if (show != TagShow::None) hw_name_tag(a, c, sp, rel, show == TagShow::Full);
        }
        HwBubble b;
        // The name is built only when someone is muted.
        const bool ignored = !a.chat_log.muted_names.empty() && a.chat_log.muted_names.count(full_name(c)) != 0;
        // The bubble is looked up as an argument of this call, so b is filled in by the time the
        // mark is known. The bubble is drawn only for the Bubble mark.
        const OverheadMark mark = overhead_mark(a.speech_bubbles, ignored, hw_bubble_of(a, c.entity_id, b), c);
        if (mark == OverheadMark::Bubble) hw_bubble(a, b, sp, local, W, captured);
        else if (mark == OverheadMark::Typing) hw_typing_marker(sp, local, W, a.client_clock);
    }
}

void draw_sound_arcs(const WorldMarksRefs& a, float W, float H) {
    const ClientSession& s = a.session;
    // Arcs are placed around the predicted warrior's ears, so without a valid prediction there is
    // nothing to measure them from.
    if (!s.pred.valid || a.radial_sound == 0 || a.sound_arcs.empty()) return;
    // The ears the sounds were placed for: aboard, the deck place carried into
    // the world and the view turned with the ship, as the sources are.
    ListenerInputs li;
    li.pocket_mode = s.pocket_mode;
    li.arena = session_current_arena(s);
    li.predicted = &s.pred.state;
    li.latest_ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    li.camera = a.matrices.eye;
    li.view_yaw = s.pred.aim_yaw;
    const ListenerFrame ears = listener_audio_frame(li);
    const Vec3 l = ears.position;
    const float yaw = ears.yaw;
    const float rr = sound_arc_ring_radius(W, H);
    const ImVec2 centre(W / 2, H / 2);
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    for (const SoundArc& arc : a.sound_arcs) {
        ArcLook look;
        if (!sound_arc_look(arc, l, yaw, look)) continue;
        const float thick = 3.0f * arc.strength + 2.4f;
        // Two strokes make one arc: a wider one at a third of the alpha as a glow, then the core
        // over 85 % of its width. PathStroke empties the path, so the arc has to be laid again for
        // the second. At strength 1 they are 8.4 and 5.4 thick.
        bg->PathArcTo(centre, rr, look.angle - look.half_width, look.angle + look.half_width, 12);
        bg->PathStroke(IM_COL32(arc.r, arc.g, arc.b, look.alpha / 3), 0, thick + 3.0f);
        bg->PathArcTo(centre, rr, look.angle - 0.85f * look.half_width, look.angle + 0.85f * look.half_width, 12);
        bg->PathStroke(IM_COL32(arc.r, arc.g, arc.b, look.alpha), 0, thick);
    }
}

// A seed of 0 gives an empty string, for which the tooltip leaves the line out. Others are padded
// to four hex digits: 175 reads 0x00AF.
std::string item_tooltip_seed_line(uint16_t seed) {
    if (seed == 0) return {};
    char line[32];
    std::snprintf(line, sizeof line, "Roll Seed: 0x%04X", static_cast<unsigned>(seed));
    return line;
}

// Refuses ids up to the catalogue limit and those that do not decode. out is written only on
// success, so a caller's item is not half filled.
bool tooltip_item_of(uint16_t def_id, InventoryItem& out) {
    InventoryItem item{};
    if (def_id <= kTooltipCatalogueIdMax || !decode_builtin_item_def_id(def_id, item)) return false;
    out = item;  // one item of that id, its special flag as the rules give it
    return true;
}

// Sets the whole selection before it opens the tome. When the id is no built-in item it returns
// false with the selection unchanged and the tooltip still open.
bool inspect_tooltip_item(const WorldMarksRefs& a) {
    InventoryItem item;
    if (!tooltip_item_of(a.item_tooltip_def_id, item)) return false;
    a.selected_item = item;
    a.selected_unbanked = 0;
    a.selection_valid = 1;
    a.item_tooltip_open = false;
    a.open_command_tome(kTooltipInspectTab);
    return true;
}

void draw_item_tooltip(const WorldMarksRefs& a, float H) {
    if (!a.item_tooltip_open || a.item_tooltip_def_id == 0) return;
    const ResolvedItemLinkInfo info = describe_item_def_link(a.item_tooltip_def_id, a.item_tooltip_seed);
    ImGui::SetNextWindowPos(ImVec2(24, H - 385), ImGuiCond_Always, ImVec2(0, 0));
    // The height of 0 leaves it to the content. The top edge stays 385 above the bottom of the
    // screen, so the window grows downwards.
    ImGui::SetNextWindowSize(ImVec2(350, 0), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.96f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##dedid_item_tooltip", &a.item_tooltip_open, flags)) {
        // The icon, when the id names a built-in item and the atlas can be sampled.
        InventoryItem item;
        const bool decoded = tooltip_item_of(a.item_tooltip_def_id, item);
        const ImTextureID atlas = a.icon_atlas.atlas_texture();
        if (decoded && atlas != nullptr) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // The tile is painted straight into the draw list, which moves no cursor; the Dummy
            // reserves its space so that the text can follow beside it.
            ImGui::Dummy(ImVec2(kTooltipIcon_px, kTooltipIcon_px));
            inv::TileLook look;
            look.filled = true;
            look.tile = icon_tile_for_inventory_item(item);
            look.tier = rarity_for_inventory_item(item);
            inv::paint_rpg_tile_visual(ImGui::GetWindowDrawList(), atlas, at,
                                       ImVec2(at.x + kTooltipIcon_px, at.y + kTooltipIcon_px), look);
            ImGui::SameLine();
        }
        // The group makes the name row and the category row one block, so both stand to the right
        // of the icon instead of the second falling under it.
        ImGui::BeginGroup();
        ImGui::TextColored(ImVec4(info.color[0], info.color[1], info.color[2], info.color[3]), "[%s]", info.name.c_str());
        // The two buttons from x = 252, moved left as far as they must to end
        // inside the window (the icon before the group pushes them right).
        const ImGuiStyle& st = ImGui::GetStyle();
        // Two labels, the left and right padding of both buttons, and the spacing between them.
        const float buttons_w = ImGui::CalcTextSize("Inspect 3D").x + ImGui::CalcTextSize("X").x +
                                4.0f * st.FramePadding.x + st.ItemSpacing.x;
        ImGui::SameLine();
        const float right = ImGui::GetWindowContentRegionMax().x;
        // With the right edge at 342 and buttons 110 wide, they start at 232 instead of 252. A
        // long name wins over both: the buttons never start left of where the cursor stands after
        // it.
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), std::min(kTooltipButtonsX, right - buttons_w)));
        const bool inspect = ImGui::SmallButton("Inspect 3D##tt_open");
        ImGui::SameLine();
        // Only clears the flag; the rest of the window is still drawn in this frame and the
        // tooltip is gone in the next.
        if (ImGui::SmallButton("X##cls_tip")) a.item_tooltip_open = false;
        ImGui::TextDisabled("%s   |   %.1f kg", info.category.c_str(), static_cast<double>(info.weight_kg));
        ImGui::EndGroup();
        ImGui::Separator();
        ImGui::TextWrapped("%s", info.detail.c_str());
        const std::string seed = item_tooltip_seed_line(a.item_tooltip_seed);
        if (!seed.empty()) ImGui::TextDisabled("%s", seed.c_str());
        // Acted on after the last line is drawn, because it may close the tooltip and open the
        // tome.
        if (inspect) inspect_tooltip_item(a);
    }
    // Stands outside the block because ImGui wants End after each Begin, even one that returned
    // false.
    ImGui::End();
}

void draw_damage_edge(const WorldMarksRefs& a, float W, float H) {
    const int alpha = damage_edge_alpha(a.combat.damage_flash, a.client_clock);
    if (alpha <= 0) return;
    const float band = kHwEdgeBandShare * std::min(W, H);
    // The clear colour keeps the same red with no alpha, so the bands fade in opacity without
    // turning dark.
    const ImU32 red = IM_COL32(200, 16, 20, alpha), clear = IM_COL32(200, 16, 20, 0);
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    // Corner colours run clockwise from the upper left, and red goes to the two corners on the
    // screen's edge. The four bands overlap in the corners of the screen, where the red is
    // stronger.
    fg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(W, band), red, red, clear, clear);
    fg->AddRectFilledMultiColor(ImVec2(0, H - band), ImVec2(W, H), clear, clear, red, red);
    fg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(band, H), red, clear, clear, red);
    fg->AddRectFilledMultiColor(ImVec2(W - band, 0), ImVec2(W, H), clear, red, red, clear);
}

}  // namespace tw::hud
