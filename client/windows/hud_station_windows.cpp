/*
 * Runs five station windows, one function per window and frame. Each function copies what its
 * window needs out of the session and the application, lets the window draw, and then turns the
 * result into server messages or calls back to the shell. The refs structs mostly hold references,
 * so a write here is seen by the application at once. A window that closes during its draw is
 * noticed right afterwards, and because a closed window returns early on later frames, the input
 * is handed back once per closing.
 */
#include "client/windows/hud_station_windows.h"

#include "client/audio/sound_engine.h"
#include "client/hud/hud_frame.h"
#include "client/mesh/characters/item_icon_atlas.h"
#include "client/world/world_requests.h"
#include "client/session/session.h"
#include "client/windows/account_altar.h"
#include "client/windows/market_window.h"
#include "client/windows/sea_registrar_window.h"
#include "client/windows/station_windows.h"

#include <string>
#include <vector>

namespace tw {

namespace {

const ImVec4 kFeedCoursePlotted{0.44f, 0.94f, 0.68f, 1.0f};

// The gold both trading windows show: the wallet the latest snapshot carries
// for this player, 0 until the first snapshot of the region has come. The
// registrar's own answers carry a wallet too, but only as of that answer.
uint32_t trading_station_wallet_gold(const ClientSession& s) {
    return s.current.held ? s.current.snapshot.viewer_value : 0;
}

}  // namespace

void plot_registrar_course(const StationHostRefs& a, int q, int r) {
    // Kind and both coordinates are written together, so the chart never pairs this destination
    // with an older target. For q = 3 and r = -2 the feed reads "Course plotted to Hex Parcel (3,
    // -2)".
    a.sea_chart_destination = kChartDestinationHexParcel;
    a.sea_chart_target_q = q;
    a.sea_chart_target_r = r;
    a.push_feed("Course plotted to Hex Parcel (" + std::to_string(q) + ", " + std::to_string(r) + ")",
                kFeedCoursePlotted);
}

void return_input_after_station(const StationHostRefs& a) {
    // Callers come here after their own window has closed, because a modal still reported as open
    // ends the function at this test.
    if (!a.session.welcomed || a.any_gameplay_modal_open() || a.touch_preview) return;
    a.release_all_input();
    a.relock_after_modal();
}

void draw_stratum_lift_for_app(const StationHostRefs& a, const hud::HudFrame& f) {
    if (!a.stratum_lift_open || a.tome_open) return;
    stations::LiftView v;
    v.has_snapshot = a.session.current.held;
    v.unlocked_stratum = a.session.current.snapshot.unlocked_stratum;
    v.contested = a.session.current.snapshot.blood_unsealed != 0;
    // The flag only starts a server on the loopback host; elsewhere the
    // connection is someone else's server and its snapshot's depth counts.
    v.auto_server = a.session.auto_server && is_loopback_host(a.session.server_host);
    // The draw can clear the open flag. Depth 0 means no travel was chosen this frame. Travel and
    // closing are tested separately, so one frame can do both.
    const uint8_t depth = stations::draw_stratum_lift(v, f.width, f.height, a.stratum_lift_open);
    if (depth != 0) send_message(a.session, serialize_admin(stations::stratum_travel_request(depth)), true);
    if (!a.stratum_lift_open) return_input_after_station(a);
}

void draw_testing_armory_for_app(const StationHostRefs& a, const hud::HudFrame& f) {
    // Being static, the choice outlives closing and reopening the window.
    static int s_qm_slot_choice = 0;  // the armour target; not saved
    if (!a.merchant_open || a.tome_open) return;
    stations::ArmoryView v;
    v.icon_atlas = a.icon_atlas.atlas_texture();
    std::vector<stations::ArmoryRequest> out;
    stations::draw_testing_armory(v, f.width, f.height, a.merchant_open, s_qm_slot_choice, out);
    // Requests are gathered during the draw and sent afterwards, in the order the window added
    // them.
    for (const stations::ArmoryRequest& r : out) {
        send_equip_action(a.session, r.msg);
        if (r.sound) a.sfx.trigger_ui_inventory_sfx(r.metallic, false);
    }
    if (!a.merchant_open) return_input_after_station(a);
}

void draw_account_altar_for_app(const StationHostRefs& a, const hud::HudFrame& f) {
    if (!a.account_auth_open || a.tome_open) return;
    // Name and ticket go in as the application's own buffers with their sizes, so the panel edits
    // them in place.
    altar::AltarFields fl;
    fl.player_name = a.player_name;
    fl.name_bytes = a.name_bytes;
    fl.account_bound = &a.account_bound;
    fl.auth_ticket = a.auth_ticket;
    fl.ticket_bytes = a.ticket_bytes;
    fl.pad = &a.pairing_pad;
    fl.ritual = &a.ritual_pairing;
    fl.touch_preview = a.touch_preview;
    fl.player_id = a.session.player_id;
    fl.has_snapshot = a.session.current.held;
    fl.snapshot_tick = a.session.current.snapshot.tick;
    const altar::AltarOutcome o = altar::draw_account_altar(fl, f.width, f.height);
    if (o.key_tapped) a.pulse_key_tap();
    // The session's ticket is replaced before the save and the hello below, so neither runs while
    // the session still holds the old one.
    if (o.save || o.hello) {
        // The hello carries the ticket the panel left (empty: not registered).
        a.auth_ticket_given = a.auth_ticket[0] != '\0';
        a.auth_ticket_from_environment = false;
        a.session.session_ticket = a.auth_ticket;
    }
    if (o.save) a.save_prefs();
    if (o.hello && a.session.welcomed) send_hello(a.session);
    if (o.close) {
        a.close_account_auth();  // writes the file and says hello once welcomed
        return_input_after_station(a);
    }
}

void draw_auction_house_for_app(const MarketStationRefs& a, const hud::HudFrame& f) {
    market_ui::market_pump(a.market, a.auction_house);
    if (!a.auction_house.open || a.tome_open) return;
    market_ui::MarketBackend& m = a.market;
    m.base_url = a.backend_base_url();
    // The account's ticket wins whenever it is not empty; only then is the pocket ticket passed
    // over.
    m.auth_ticket = a.auth_ticket[0] != '\0' ? std::string(a.auth_ticket) : a.pocket_auth_ticket;
    m.world_id = a.world_id;
    market_ui::render_auction_house_modal(a.auction_house, f.width, f.height, trading_station_wallet_gold(a.session),
                                          market_ui::market_callbacks(m, a.auction_house));
    if (!a.auction_house.open) a.return_input_after_station();
}

void draw_sea_registrar_for_app(const MarketStationRefs& a, const hud::HudFrame& f) {
    registrar::SeaRegistrarModalState& st = a.sea_registrar_ui;
    // The application's flag leads: while it is clear the modal's own flag is forced off, and
    // while it is set the modal's is forced on before each draw.
    if (!a.sea_registrar_open) {
        st.open = false;
        return;
    }
    if (a.tome_open) return;  // kept open beneath the tome
    st.open = true;
    registrar::render_sea_registrar_modal(
        st, a.session.panels.registrar, f.width, f.height, trading_station_wallet_gold(a.session),
        [&a](const SeaRegistrarActionMsg& m) { send_sea_registrar_action(a.session, m); },
        [&a](int q, int r) { a.plot_course(q, r); });
    // A close made inside the modal has to be copied back, or the next frame would set st.open
    // again and the window would reappear.
    if (!st.open) {
        a.sea_registrar_open = false;
        a.return_input_after_station();
    }
}

}  // namespace tw
