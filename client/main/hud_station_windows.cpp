/*
 * Turns application state into a view for each station window, draws the window, and forwards what
 * the player asked for to the server session. The window takes its open flag by reference, so a
 * flag that was set on entry but is clear after the draw means it closed during this frame, which
 * is when the input is handed back.
 */
#include "client/main/hud_station_windows.h"

#include "client/hud/hud_frame.h"
#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/main/world_requests.h"
#include "client/session/session.h"
#include "client/windows/station_windows.h"

#include <vector>

namespace tw {

void return_input_after_station(ClientApp& a) {
    if (!a.session.welcomed || any_gameplay_modal_open(a) || a.touch_preview[0]) return;
    release_all_input(a);
    relock_after_modal(a);
}

void draw_stratum_lift_for_app(ClientApp& a, const hud::HudFrame& f) {
    if (!a.stratum_lift_open || a.tome_open) return;
    stations::LiftView v;
    v.has_snapshot = a.session.current.held;
    v.unlocked_stratum = a.session.current.snapshot.unlocked_stratum;
    v.contested = a.session.current.snapshot.blood_unsealed != 0;
    v.auto_server = a.session.auto_server;
    const uint8_t depth = stations::draw_stratum_lift(v, f.width, f.height, a.stratum_lift_open);
    // Depth 0 means no journey was asked for. Sending comes before the close check, so a request
    // made in the closing frame still goes out.
    if (depth != 0) send_message(a.session, serialize_admin(stations::stratum_travel_request(depth)), true);
    if (!a.stratum_lift_open) return_input_after_station(a);
}

void draw_testing_armory_for_app(ClientApp& a, const hud::HudFrame& f) {
    // Being static, the choice outlives closing and reopening the window.
    static int s_qm_slot_choice = 0;  // the armour target; not saved
    if (!a.merchant_open || a.tome_open) return;
    stations::ArmoryView v;
    v.icon_atlas = a.icon_atlas.atlas_texture();
    std::vector<stations::ArmoryRequest> out;
    stations::draw_testing_armory(v, f.width, f.height, a.merchant_open, s_qm_slot_choice, out);
    for (const stations::ArmoryRequest& r : out) {
        send_equip_action(a.session, r.msg);
        if (r.sound) a.sfx.trigger_ui_inventory_sfx(r.metallic, false);
    }
    if (!a.merchant_open) return_input_after_station(a);
}

}  // namespace tw
