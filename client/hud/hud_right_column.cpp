// The right-hand column (see hud_right_column.h).
#include "client/hud/hud_right_column.h"

#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/session/session.h"
#include "shared/base/float_math.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw::hud {
namespace {

// Without the minimap (a narrow display or the command view) the status
// line starts at the feed's top margin.
constexpr float kNoMinimapBottom = kFeedTopWithoutQa - 6.0f;
// The waypoint's line box is its text and this much padding wide.
constexpr float kWaypointPadX = 18.0f;

// The minimap; returns its bottom edge. Aboard a ship of the snapshot the
// deck position is carried through the ship's pose and the ship's heading
// is taken; on foot the heading follows the travel direction.
float draw_minimap(const RightColumnRefs& r, const HudFrame& f) {
    const ClientSession& s = r.session;
    const float R = minimap::clamp_radius(r.minimap.minimap_radius);
    minimap::MinimapView v;
    v.arena = f.arena;
    v.keymap = &r.keymap;
    v.facing = r.aim_yaw;
    v.heading = r.heading;
    v.biome = static_cast<IslandBiome>(s.level.desc.palette % 5u);
    v.seed = s.level.desc.seed;
    v.player_id = s.player_id;
    v.entity_id = s.entity_id;
    v.snapshot = s.current.held ? &s.current.snapshot : nullptr;
    v.layout = s.level.layout_present ? &s.level.layout : nullptr;
    bool aboard = false;
    const ShipState* helm_ship = nullptr;
    if (s.welcomed && s.pred.valid) {
        const CombatantState& me = s.pred.state;
        v.position = me.pos;
        if (const ShipState* ship = find_ship(v.snapshot ? &v.snapshot->ships : nullptr, me.parent_ship_id)) {
            v.position = ship_world_transform(*ship).transform_point(me.pos);
            v.facing = wrap_angle(r.aim_yaw + ship->yaw);
            r.heading = ship->yaw;
            r.heading_valid = true;
            aboard = true;
            if (ship->helmsman_id == s.entity_id) helm_ship = ship;
        }
        if (!aboard && !r.heading_valid) {
            r.heading = me.yaw;
            r.heading_valid = true;
        } else if (!aboard && std::hypot(me.vel.x, me.vel.z) > kHeadingFollowSpeed) {
            const float target = atan2_f(-me.vel.x, -me.vel.z);
            const float k = kHeadingFollowRate * std::clamp(ImGui::GetIO().DeltaTime, 0.001f, 0.1f);
            r.heading = wrap_angle(r.heading + wrap_angle(target - r.heading) * std::min(k, 1.0f));
        }
        v.heading = r.heading;
    }
    const minimap::QuestWaypointInfo waypoint =
        minimap::resolve_active_quest_waypoint(f.arena, v.position, v.heading, aboard, tracked_quest_of(s));
    v.waypoint = &waypoint;
    const ImVec2 c(f.width - R - kMinimapMarginX, R + kMinimapMarginY);
    const float bottom = minimap::draw_overhead_minimap_hud(f.bg, c, r.minimap, r.terrain_cache, v);
    // The map's frame, and under it the waypoint's line when one shows.
    f.note_panel(HudBox{c.x - R, c.y - R, c.x + R, c.y + R});
    if (bottom > c.y + R) {
        const float line_w = ImGui::CalcTextSize(minimap::waypoint_line(waypoint).c_str()).x + kWaypointPadX;
        f.note_panel(HudBox{std::min(c.x + R - line_w, c.x - R), c.y + R, c.x + R, bottom});
    }
    if (helm_ship != nullptr) minimap::draw_ship_helm_heading_banner(f.bg, f.width, helm_ship->yaw, &waypoint, &r.keymap);
    return bottom;
}

}  // namespace

minimap::TrackedQuest tracked_quest_of(const ClientSession& s) {
    return minimap::tracked_quest_from(s.current.held ? &s.current.snapshot : nullptr, s.player_id,
                                       s.level.layout_present ? &s.level.layout : nullptr);
}

void draw_right_column(const RightColumnRefs& r, const HudFrame& f) {
    const ClientSession& session = r.session;
    StatusInputs s;
    s.arena = f.arena;
    s.frame_ms = r.frame_ms;
    float rtt = 0.0f, var = 0.0f, loss = 0.0f;
    if (session.connected) peer_figures(session, rtt, var, loss);
    s.ping_ms = rtt > 0.0f && rtt < 4.0e9f ? static_cast<uint32_t>(rtt) : 0u;
    s.crew_members = session.current.held ? session.current.snapshot.crew.size() : 0;
    const bool map = f.width >= kHudRightColumnMinWidth && !r.rts_view;
    const float status_bottom = draw_status_line(f, s, map ? draw_minimap(r, f) : kNoMinimapBottom);
    if (r.touch_preview) return;
    const CornerTabInputs tabs{&r.keymap, r.combat_manual_open, r.tome_open, r.tome_tab, r.quest_log_open};
    const float tabs_bottom = draw_corner_tabs(f, tabs, status_bottom);
    draw_quest_tracker(f, session.panels.quest_sync_received, session.panels.quests, r.keymap, tabs_bottom);
}

}  // namespace tw::hud
