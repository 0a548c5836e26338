/*
 * Draws marks straight over the world picture: speech bubbles and voice tags above heads, arcs
 * around the screen centre that point at sounds, and a red pulse along the screen edges. Sound
 * arcs work in two stages: step_sound_arcs ages the list and turns queued blips into new arcs, and
 * draw_sound_arcs paints a list without changing it. Placement and fade arithmetic sits in small
 * functions that need no ImGui state, while the drawing functions read the snapshot, prediction
 * and matrices from the application object.
 */
#include "client/main/hud_world_marks.h"

#include <algorithm>
#include <cmath>

#include "client/main/client_app.h"
#include "client/main/hud_rts_overlay.h"
#include "client/platform/imgui_compat.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw::hud {

namespace {

constexpr uint8_t kHwDeadPhase = 11;
constexpr float kHwHeadLift_m = 2.06f, kHwCrawlHeadLift_m = 0.9f;
// Both ranges are measured from the camera eye to the speaker's head, not from the local player's
// body.
constexpr float kHwLocalRange_m = 16.0f, kHwOtherRange_m = 26.0f;
constexpr float kHwBubbleWrap = 240.0f, kHwBubbleMinW = 28.0f, kHwBubblePadW = 22.0f, kHwBubblePadH = 14.0f;
constexpr float kHwBubbleLiftLocal = 26.0f, kHwBubbleLiftOther = 44.0f;
constexpr float kHwBubbleFade_s = 0.65f, kHwScreenInset = 8.0f, kHwTailInset = 12.0f;
constexpr float kHwEdgeBandShare = 0.09f;
constexpr float kHwPi = 3.14159265f;

// The text is borrowed from the chat or bark entry, so a bubble must be drawn before that entry
// changes and not kept between frames.
struct HwBubble {
    const std::string* text = nullptr;
    float seconds = 0.0f;
    bool yell = false;
    bool crew = false;
    bool styled = false;
};

// The speaker's bubble: a chat line first, else a combat bark.
bool hw_bubble_of(const ClientApp& a, uint64_t entity, HwBubble& out) {
    // An expired or empty chat entry does not block the bark below; out is written only when the
    // result is true.
    if (const auto it = a.chat_log.bubbles.find(entity); it != a.chat_log.bubbles.end() && it->second.seconds > 0.0f &&
                                                         !it->second.text.empty()) {
        out = {&it->second.text, it->second.seconds, it->second.yell, it->second.channel == ChatChannel::Crew,
               it->second.styled};
        return true;
    }
    if (const auto it = a.combat.barks.find(entity);
        it != a.combat.barks.end() && it->second.seconds > 0.0f && !it->second.text.empty()) {
        out = {&it->second.text, it->second.seconds, false, false, false};
        return true;
    }
    return false;
}

bool hw_speaking(const ClientApp& a, uint64_t player) {
    // Id 0 stands for no player, so it must not match an entry in either speaker list.
    if (player == 0) return false;
    if (a.combat.speaking.count(player) != 0) return true;
    return std::any_of(a.session.voice.speaking.begin(), a.session.voice.speaking.end(),
                       [player](const auto& p) { return p.first == player && p.second > 0.0f; });
}

void hw_bubble(const HwBubble& b, const ScreenPoint& s, bool local, float W) {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const float fade = bubble_fade(b.seconds);
    const ImVec2 size = ImGui::CalcTextSize(b.text->c_str(), nullptr, false, kHwBubbleWrap);
    // The minimum applies before padding, so the narrowest bubble is 28 + 22 = 50 px, which leaves
    // the tail room between its two 12 px insets.
    const float bw = std::max(size.x, kHwBubbleMinW) + kHwBubblePadW;
    const float line = ImGui::GetFontSize() + 2.0f;
    const float bh = std::max(line, size.y) + kHwBubblePadH;
    const float x0 = bubble_left(s.x, bw, W);
    const float y1 = s.y - (local ? kHwBubbleLiftLocal : kHwBubbleLiftOther), y0 = y1 - bh;
    const int ta = static_cast<int>(255.0f * fade), fa = static_cast<int>(232.0f * fade);
    ImU32 text = IM_COL32(220, 227, 236, ta), border = IM_COL32(74, 85, 101, ta);
    // One colour scheme wins, in the order yell, crew, styled; a yelled crew line is therefore
    // red.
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
    bg->AddTriangleFilled(ImVec2(tx - 6, y1), ImVec2(tx + 6, y1), ImVec2(tx, y1 + 7), fill);
    bg->AddLine(ImVec2(tx - 6, y1), ImVec2(tx, y1 + 7), border, 1.4f);
    bg->AddLine(ImVec2(tx + 6, y1), ImVec2(tx, y1 + 7), border, 1.4f);
    // The offsets 11 and 7 are half the width and height padding. The wrap width must equal the
    // one used for measuring, or the text would not fit its box.
    bg->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(x0 + 11, y0 + 7), text, b.text->c_str(), nullptr,
                kHwBubbleWrap);
}

}  // namespace

void step_sound_arcs(std::vector<SoundArc>& arcs, std::vector<RadialBlip>& blips, float dt) {
    // Ageing runs before the blips are added, so a new arc starts with its whole life. A
    // non-finite dt ages nothing instead of poisoning the timers.
    for (SoundArc& s : arcs) s.seconds -= std::isfinite(dt) ? dt : 0.0f;
    std::erase_if(arcs, [](const SoundArc& s) { return s.seconds <= 0.0f; });
    for (const RadialBlip& b : blips) {
        SoundArc s;
        s.source = b.pos;
        // A non-finite strength is replaced first because clamp would pass NaN through; it then
        // ends up at the minimum.
        s.strength = std::clamp(std::isfinite(b.strength) ? b.strength : 0.0f, kSoundArcMinStrength, 1.0f);
        s.seconds = s.duration = kSoundArcLife_s;
        s.r = static_cast<uint8_t>(b.colour & 0xFFu);
        s.g = static_cast<uint8_t>((b.colour >> 8) & 0xFFu);
        s.b = static_cast<uint8_t>((b.colour >> 16) & 0xFFu);
        // New arcs go to the back, so at the cap the front one, the oldest, makes way.
        if (arcs.size() >= kSoundArcCap) arcs.erase(arcs.begin());
        arcs.push_back(s);
    }
    blips.clear();
}

bool sound_arc_look(const SoundArc& arc, const Vec3& l, float yaw, ArcLook& out) {
    const float dx = arc.source.x - l.x, dz = arc.source.z - l.z;
    // Within 0.2 units on the ground plane a direction means little, so no arc is shown. The
    // negated test also rejects NaN.
    if (!(dx * dx + dz * dz >= 0.04f)) return false;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // The offset is split into parts along the view's right and forward axes, giving 0 for ahead
    // and positive angles to the right. At yaw 0, a source towards +x gives pi/2.
    const float bearing = std::atan2(dx * c - dz * s, -dz * c - dx * s);
    // Screen angle 0 points right and y grows downwards, so a quarter turn back puts a source
    // ahead at the top of the ring.
    out.angle = bearing - kHwPi / 2;
    out.half_width = 0.14f * arc.strength + 0.24f;
    const float fade = std::clamp(arc.seconds / std::max(arc.duration, 0.01f), 0.0f, 1.0f);
    // At strength 1 a fresh arc gets 245, and at half its life 122.
    out.alpha = static_cast<int>(std::clamp(fade * (125.0f * arc.strength + 120.0f), 0.0f, 245.0f));
    return true;
}

// A 600 px short side gives a radius of 87; at 1080 px the 156.6 is held to 118.
float sound_arc_ring_radius(float w, float h) { return std::clamp(0.145f * std::min(w, h), 76.0f, 118.0f); }

int damage_edge_alpha(float level, double t) {
    if (!(level > 0.0f)) return 0;
    // The pulse swings between 0.62 and 1 and repeats about every 0.22 s, so a full flash varies
    // from alpha 158 to 255.
    const float pulse = 0.62f + 0.38f * static_cast<float>(std::fabs(std::sin(14.0 * t)));
    return static_cast<int>(std::clamp(level / kDamageFlashLevel, 0.0f, 1.0f) * pulse * 255.0f);
}

// Opaque until the last 0.65 s, then linear: 0.325 s left gives 0.5. There is no lower clamp, so
// callers pass a positive time, as hw_bubble_of ensures.
float bubble_fade(float seconds_left) { return std::min(seconds_left / kHwBubbleFade_s, 1.0f); }

float bubble_left(float head_x, float bw, float W) {
    // With W 1920 and bw 200, a head at 50 would start the bubble at -50 and is moved to 8. The
    // inner max keeps the upper bound from falling below the lower one, which clamp forbids; a
    // bubble too wide for the screen stays at the left inset.
    return std::clamp(head_x - bw / 2, kHwScreenInset, std::max(W - bw - kHwScreenInset, kHwScreenInset));
}

float bubble_tail_x(float head_x, float x0, float bw) {
    // The tail follows the head even when the bubble was pushed sideways, but stays clear of the
    // rounded corners. It needs bw of at least 24.
    return std::clamp(head_x, x0 + kHwTailInset, x0 + bw - kHwTailInset);
}

void draw_speech_bubbles(ClientApp& a, float W, float H) {
    const ClientSession& s = a.session;
    if (!s.current.held || !a.speech_bubbles) return;
    const WorldSnapshotMsg& snap = s.current.snapshot;
    const Mat4& vp = a.world.matrices.view_proj;
    const Vec3 eye = a.world.matrices.eye;
    for (const CombatantState& c : snap.combatants) {
        if (cf::phase_u8(c) == kHwDeadPhase) continue;
        const bool local = c.entity_id == s.entity_id && s.entity_id != 0;
        // The local player uses the predicted position, so the bubble keeps up with the body
        // between snapshots.
        Vec3 pos = local && s.pred.valid ? s.pred.state.pos : c.pos;
        if (!local && c.parent_ship_id != 0) {
            for (const ShipState& sh : snap.ships)
                if (sh.ship_id == c.parent_ship_id) pos = ship_world_transform(sh).transform_point(c.pos);
        }
        const Vec3 head = pos + Vec3{0.0f, (cf::status_flags(c) & cf::kStatusCrawling) != 0 ? kHwCrawlHeadLift_m
                                                                                             : kHwHeadLift_m, 0.0f};
        if (length(head - eye) > (local ? kHwLocalRange_m : kHwOtherRange_m)) continue;
        ScreenPoint sp;
        if (!project_world_to_screen(vp, head, W, H, sp)) continue;
        if (!local && (cf::status_flags(c) & cf::kStatusBot) == 0 && hw_speaking(a, c.player_id)) {
            const ImVec2 sz = ImGui::CalcTextSize("((VOX))");
            ImGui::GetBackgroundDrawList()->AddText(ImVec2(sp.x - sz.x / 2, sp.y - 34), IM_COL32(74, 222, 128, 250),
                                                    "((VOX))");
        }
        // This check follows the voice tag, so muting a name hides its bubbles but not the tag.
        if (a.chat_log.muted_names.count(combatant_display_name(c)) != 0) continue;
        HwBubble b;
        if (hw_bubble_of(a, c.entity_id, b)) hw_bubble(b, sp, local, W);
    }
}

void draw_sound_arcs(const ClientApp& a, float W, float H) {
    if (!a.session.pred.valid || a.radial_sound == 0 || a.sound_arcs.empty()) return;
    const Vec3 l = a.session.pred.state.pos;
    const float yaw = a.session.pred.aim_yaw;
    const float rr = sound_arc_ring_radius(W, H);
    const ImVec2 centre(W / 2, H / 2);
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    for (const SoundArc& arc : a.sound_arcs) {
        ArcLook look;
        if (!sound_arc_look(arc, l, yaw, look)) continue;
        const float thick = 3.0f * arc.strength + 2.4f;
        bg->PathArcTo(centre, rr, look.angle - look.half_width, look.angle + look.half_width, 12);
        // A wide stroke at a third of the alpha forms a halo; the narrower, shorter core goes over
        // it. PathStroke empties the path, so the arc is built again for the second stroke.
        bg->PathStroke(IM_COL32(arc.r, arc.g, arc.b, look.alpha / 3), 0, thick + 3.0f);
        bg->PathArcTo(centre, rr, look.angle - 0.85f * look.half_width, look.angle + 0.85f * look.half_width, 12);
        bg->PathStroke(IM_COL32(arc.r, arc.g, arc.b, look.alpha), 0, thick);
    }
}

void draw_damage_edge(const ClientApp& a, float W, float H) {
    const int alpha = damage_edge_alpha(a.combat.damage_flash, a.client_clock);
    if (alpha <= 0) return;
    const float band = kHwEdgeBandShare * std::min(W, H);
    // Both colours share the same red, so the gradient changes only in opacity.
    const ImU32 red = IM_COL32(200, 16, 20, alpha), clear = IM_COL32(200, 16, 20, 0);
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    // Corner colours run clockwise from the top left; each band has red on its outer side. The
    // bands overlap in the corners, which therefore look stronger.
    fg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(W, band), red, red, clear, clear);
    fg->AddRectFilledMultiColor(ImVec2(0, H - band), ImVec2(W, H), clear, clear, red, red);
    fg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(band, H), red, clear, clear, red);
    fg->AddRectFilledMultiColor(ImVec2(W - band, 0), ImVec2(W, H), clear, red, red, clear);
}

}  // namespace tw::hud
