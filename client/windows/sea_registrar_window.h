// The sea registrar's window: a zoomable map of the hex cadastre out to ring
// 11 (zones, deeds, lighthouses and auction houses), and an inspector for
// the chosen parcel from which a free parcel's deed is bought or an archived
// deed unpacked. Every action becomes a registrar message to the server; the
// map changes only when the server's answer has been applied.
#pragma once

#include "client/session/session.h"
#include "client/windows/sea_hex.h"
#include "shared/protocol/sea_registrar_messages.h"

#include <cstdint>
#include <functional>

namespace tw::registrar {

// The window's own fields; the server's word (gold, deeds, status) is the
// session's registrar state beside it.
struct SeaRegistrarModalState {
    bool open = false;
    int32_t selected_q = 1, selected_r = 1;  // the parcel in the inspector
    float hex_px = 17.5f;                    // hex circumradius on screen (the zoom)
    int32_t ring_radius = 11;                // rings 0..ring_radius are drawn
    bool guild_charter = false;
    char isle_name[kRegistrarIslandNameMax] = "Skullhaven Cay";
};

inline constexpr float kMinHexPx = 10.5f, kMaxHexPx = 34.0f, kZoomPerWheel = 1.8f;
inline constexpr const char* kRegistrarTitle = "Harbor Master's Sea Registrar - Hex Archipelago Cadastre  [ESC]";

struct HexRgba {
    float r = 0, g = 0, b = 0, a = 0;
};
// A parcel's fill by zone and deed, lifted for the selection (else the hover).
HexRgba hex_fill(SeaZone zone, const SeaRegistrarOccupiedParcelNet* record, bool selected, bool hovered);
// The zoom after the wheel moved (ignored below 0.01), held within 10.5..34.
float zoom_after_wheel(float hex_px, float wheel);
// How many of the six neighbours hold a deed.
int adjacent_settled(HexCoord h, const std::vector<SeaRegistrarOccupiedParcelNet>& parcels);
// The deed of a parcel, or null.
const SeaRegistrarOccupiedParcelNet* parcel_record(HexCoord h, const std::vector<SeaRegistrarOccupiedParcelNet>& parcels);
// Buying needs the gold, and a second isle needs the guild charter.
bool purchase_enabled(uint32_t price, uint32_t wallet, bool holds_isle, bool guild_charter);

void render_sea_registrar_modal(SeaRegistrarModalState& st, const SeaRegistrarUiState& server, float display_w,
                                float display_h, unsigned wallet,
                                const std::function<void(const SeaRegistrarActionMsg&)>& send,
                                const std::function<void(int q, int r)>& plot_course);

}  // namespace tw::registrar
