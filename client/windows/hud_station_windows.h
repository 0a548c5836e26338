#pragma once
// The HUD's hosting of the station windows: the megadungeon lift, the
// quartermaster's testing armory, the account altar, the auction house and
// the sea registrar. Each is drawn while its flag is set and
// the command tome is closed (the flag survives the tome); its requests go
// to the server, and once it closes the input goes back to the game.
#include "client/platform/imgui_compat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tw {

struct AccountPairingPad;
struct ClientSession;
struct ItemIconGpuAtlas;
struct SfxEngine;
struct VrAltarPairingState;
namespace hud {
struct HudFrame;
}
namespace market_ui {
struct AuctionHouseUiState;
struct MarketBackend;
}
namespace registrar {
struct SeaRegistrarModalState;
}

// What the station windows read and write of the application, and the
// shell's steps they take: the feed, the gameplay modals' check, giving the
// input back, the preference file, the account panel's closing and the
// pairing pad's pulse.
struct StationHostRefs {
    ClientSession& session;
    bool& stratum_lift_open;
    bool& merchant_open;
    bool& account_auth_open;
    bool tome_open = false;
    bool touch_preview = false;  // the touch interface
    const ItemIconGpuAtlas& icon_atlas;
    SfxEngine& sfx;
    // The account altar's fields.
    char* player_name;
    size_t name_bytes;
    bool& account_bound;
    char* auth_ticket;
    size_t ticket_bytes;
    bool& auth_ticket_given;
    bool& auth_ticket_from_environment;  // cleared once the altar sets the ticket
    AccountPairingPad& pairing_pad;
    VrAltarPairingState& ritual_pairing;
    // The sea chart's course.
    uint8_t& sea_chart_destination;
    int32_t& sea_chart_target_q;
    int32_t& sea_chart_target_r;
    std::function<void(const std::string& text, ImVec4 colour)> push_feed;
    std::function<bool()> any_gameplay_modal_open;
    std::function<void()> release_all_input;
    std::function<void()> relock_after_modal;
    std::function<void()> save_prefs;
    std::function<void()> close_account_auth;  // writes the file and says hello once welcomed
    std::function<void()> pulse_key_tap;
};

void draw_stratum_lift_for_app(const StationHostRefs& a, const hud::HudFrame& f);
void draw_testing_armory_for_app(const StationHostRefs& a, const hud::HudFrame& f);
// The account altar: every change is written to the preference file and,
// once welcomed, announced with a fresh hello carrying the ticket.
void draw_account_altar_for_app(const StationHostRefs& a, const hud::HudFrame& f);
// After a station window closed: when the game may take the input back
// (welcomed, no other modal, touch interface off), the held input is reset
// and the pointer captured again.
void return_input_after_station(const StationHostRefs& a);

// The registrar's course: the hex parcel becomes the sea chart's
// destination, and the feed says so.
inline constexpr uint8_t kChartDestinationHexParcel = 9;
void plot_registrar_course(const StationHostRefs& a, int q, int r);

// What the two trading stations read and keep of the application: the
// auction house's window and its backend connection, the sea registrar's
// window, and the shell's steps: the backend's base URL, giving the input
// back and plotting the registrar's course.
struct MarketStationRefs {
    ClientSession& session;
    market_ui::AuctionHouseUiState& auction_house;
    market_ui::MarketBackend& market;
    bool& sea_registrar_open;
    registrar::SeaRegistrarModalState& sea_registrar_ui;
    const std::string& world_id;
    const char* auth_ticket;                // the account's; empty when none
    const std::string& pocket_auth_ticket;  // taken when the account has none
    bool tome_open = false;
    std::function<std::string()> backend_base_url;
    std::function<void()> return_input_after_station;
    std::function<void(int q, int r)> plot_course;
};

// The auction house window while its station is open (kept open beneath the
// tome). The market's replies are applied every frame, so an answer that
// comes after closing still lands.
void draw_auction_house_for_app(const MarketStationRefs& a, const hud::HudFrame& f);
// The sea registrar's window while its station is open (the interaction that
// opened it asked the server for the cadastre); every action goes to the
// server.
void draw_sea_registrar_for_app(const MarketStationRefs& a, const hud::HudFrame& f);

}  // namespace tw
