#pragma once
// The HUD's hosting of the station windows: the megadungeon lift and the
// quartermaster's testing armory. Each is drawn while its flag is set and
// the command tome is closed (the flag survives the tome); its requests go
// to the server, and once it closes the input goes back to the game.
namespace tw {

struct ClientApp;
namespace hud {
struct HudFrame;
}

void draw_stratum_lift_for_app(ClientApp& a, const hud::HudFrame& f);
void draw_testing_armory_for_app(ClientApp& a, const hud::HudFrame& f);
// The account altar: every change is written to the preference file and,
// once welcomed, announced with a fresh hello carrying the ticket.
void draw_account_altar_for_app(ClientApp& a, const hud::HudFrame& f);
// After a station window closed: when the game may take the input back
// (welcomed, no other modal, touch interface off), the held input is reset
// and the pointer captured again.
void return_input_after_station(ClientApp& a);

// The registrar's course: the hex parcel becomes the sea chart's
// destination, and the feed says so.
inline constexpr uint8_t kChartDestinationHexParcel = 9;
void plot_registrar_course(ClientApp& a, int q, int r);

}  // namespace tw
