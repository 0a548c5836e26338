#pragma once
// The account altar: a narrow panel on the right where the player edits the
// warrior name, binds it to an account, pairs a mobile device by a six-digit
// code (with the touch interface on) and pairs a headset by a ritual code.
// The panel changes the fields it is handed and says what the caller must
// do: write the preference file, announce the change with a fresh hello,
// close the panel.
#include <cstddef>
#include <cstdint>

#include "client/input/pairing_pad.h"

namespace tw::altar {

inline constexpr const char* kPlaceholderTicket = "ember-wharf";  // the bind button's local ticket
inline constexpr const char* kVrTicketPrefix = "vr-pair-";
inline constexpr unsigned kDefaultRitualCode = 517263;
inline constexpr unsigned kRitualCodeBase = 100000, kRitualCodeSpan = 900000;  // codes 100000-999999
inline constexpr size_t kRitualDigits = 6;
inline constexpr int kPadKeyWidgetBase = 1900;
inline constexpr const char* kPadKeyLabels[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "CLR", "0", "DEL"};

// Writes a code ("%06u") and marks it generated.
void write_ritual_code(VrAltarPairingState& r, unsigned code);
// The code for a player at a server tick: deterministic, 100000-999999.
// Before any snapshot the tick counts as 0.
unsigned ritual_code_for(uint64_t player_id, bool has_snapshot, uint32_t tick);

struct AltarFields {
    char* player_name = nullptr;  // NUL-terminated, name_bytes with the terminator
    size_t name_bytes = 0;
    bool* account_bound = nullptr;
    char* auth_ticket = nullptr;  // NUL-terminated; empty = none
    size_t ticket_bytes = 0;
    AccountPairingPad* pad = nullptr;
    VrAltarPairingState* ritual = nullptr;
    bool touch_preview = false;   // the keypad shows only with the touch interface
    uint64_t player_id = 0;
    bool has_snapshot = false;
    uint32_t snapshot_tick = 0;
};

struct AltarOutcome {
    bool save = false;   // write the preference file
    bool hello = false;  // announce the name and ticket (the caller sends only once welcomed)
    bool close = false;  // the close button was pressed
    bool key_tapped = false;  // a keypad key was pressed (the caller pulses it)
};

// The bind button: set with no ticket takes the placeholder; cleared empties the ticket.
void toggle_account_binding(const AltarFields& f);
// The keypad's pairing: on success the account is bound and takes the pad's ticket.
bool pair_mobile_code(const AltarFields& f);
// The headset's confirmation: paired and bound; with no ticket, "vr-pair-" and the code.
void confirm_ritual_pairing(const AltarFields& f);

// Draws the panel for a display of width x height.
AltarOutcome draw_account_altar(const AltarFields& f, float display_w, float display_h);

}  // namespace tw::altar
