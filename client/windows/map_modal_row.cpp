// The map modal's row (see map_modal_row.h).
#include "client/windows/map_modal_row.h"

#include "client/hud/hud_frame.h"
#include "client/hud/hud_right_column.h"
#include "client/session/session.h"
#include "client/windows/map_modal.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"

namespace tw {

void draw_map_modal_row(const MapRowRefs& r, const hud::HudFrame& f) {
    const ClientSession& s = r.session;
    const bool snap_held = s.current.held;
    const WorldSnapshotMsg* snap = snap_held ? &s.current.snapshot : nullptr;
    const bool local = s.welcomed && s.pred.valid;
    mapmodal::MapModalView v;
    v.display = ImVec2(f.width, f.height);
    v.insets = r.safe_area;
    v.tome_open = r.tome_open;
    v.arena = mapmodal::modal_arena(r.pocket_mode, s.welcomed, session_current_arena(s), r.preferred_arena);
    v.biome = static_cast<IslandBiome>(s.level.desc.palette % 5u);
    v.seed = s.level.desc.seed;
    v.player_id = s.player_id;
    v.snapshot = snap;
    v.layout_present = s.level.layout_present;
    v.keymap = &r.keymap;
    // Position and heading: a warrior aboard a ship of the snapshot is
    // carried through the ship's pose and takes its heading.
    v.heading = r.aim_yaw;
    bool aboard = false;
    if (local) {
        const CombatantState& me = s.pred.state;
        v.position = me.pos;
        if (const ShipState* ship = find_ship(snap ? &snap->ships : nullptr, me.parent_ship_id)) {
            v.position = ship_world_transform(*ship).transform_point(me.pos);
            v.heading = ship->yaw;
            aboard = true;
        }
    }
    const minimap::QuestWaypointInfo waypoint =
        minimap::resolve_active_quest_waypoint(v.arena, v.position, v.heading, aboard, hud::tracked_quest_of(s));
    v.waypoint = &waypoint;
    parchment::ParchmentView& p = v.parchment;
    p.pocket_mode = r.pocket_mode;
    p.welcomed = s.welcomed;
    p.arena = session_current_arena(s);
    p.snapshot = snap;
    p.local = local ? &s.pred.state : nullptr;
    p.view_yaw = r.aim_yaw;
    p.layout = s.level.layout_present ? &s.level.layout : nullptr;
    p.room_discovered = &r.chambers_explored;
    p.passage_discovered = &r.passages_explored;
    // The crypt's state as the session last heard it: the chamber and the
    // unsealed portal of the last loot notice, the level's open gates.
    p.chamber_number = s.panels.chamber;
    p.chamber_key = s.panels.banner.chamber_cleared;
    p.layout_gate_open = s.layout_gates_open;
    p.chart.snapshot = snap;
    p.chart.has_local_combatant = local;
    p.chart.local_ship_id = local ? s.pred.state.parent_ship_id : 0;
    p.chart.welcomed = s.welcomed;
    p.chart.arena = p.arena;
    p.chart.pocket_mode = r.pocket_mode;
    p.chart.player_id = s.player_id;
    mapmodal::MapModalState st{&r.map_view, &r.parchment_view, &r.chart_target};
    if (mapmodal::draw_map_modal(v, st) && r.toggle_modal) r.toggle_modal();
}

}  // namespace tw
