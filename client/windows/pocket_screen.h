// The pocket crypt companion screen laid over the crypt room: the pet cam
// with the pantry and the skull toy, the rise button back into the game, the
// chat relay, the island ticker and the pet shop. Its backend requests
// (refeed, a relay line, checkout) are queued on the pocket sync's worker;
// their replies come back through the sync and are applied here, so a click
// never holds the frame.
#pragma once

#include "client/windows/pocket_crypt_rules.h"
#include "client/windows/pocket_shop.h"
#include "client/windows/pocket_sync.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::pocket {

inline constexpr size_t kChatInputBytes = 192;
inline constexpr int32_t kPocketTargetFps = 30, kPlayTargetFps = 60;
inline constexpr size_t kRelayLinesShown = 6;

// Backend paths and the reply that counts as a checkout.
inline constexpr const char* kRefeedPath = "/api/v1/pocket/refeed";
inline constexpr const char* kChatSendPath = "/api/v1/pocket/chat";
inline constexpr const char* kCheckoutPath = "/api/v1/pocket/shop/checkout";
inline constexpr int32_t kCheckoutCreated = 201;

// Lines and status texts the screen writes.
inline constexpr const char* kAdoptFirstText = "Adopt a Spirit-Bridge companion first to crack a Sardine Tin.";
inline constexpr const char* kCrackedText = "Cracked 1 Sardine Tin \xE2\x80\x94 familiar trotting back through cellar grate!";
inline constexpr const char* kFamiliarBackLine = "[Cat] Familiar trots back through the cellar grate purring!";
inline constexpr const char* kMarrowBackLine = "[Cat] Marrow: *trots back through the cellar grate purring!* Sardines!";
inline constexpr const char* kMarrowChirpLine =
    "[Cat] Marrow: *chirps from the crypt Cushion* Bring back fresh Fjord herring when you rise!";
inline constexpr const char* kCheckoutOfflineText =
    "Connect VESK (--vesk-url & session ticket) or open /pocket to create a Direct USD Checkout Session.";
inline constexpr const char* kRelayBusyText = "[Relay Error] The relay is still busy; try again in a moment.";
inline constexpr const char* kBackendBusyText = "The crypt's backend is still busy; try again in a moment.";

// The offline postcard's pet: Marrow the Ribcage Cat, id 101, a new
// landmark every five minutes of the crypt clock.
inline constexpr uint64_t kPostcardPetId = 101;
inline constexpr int64_t kPostcardBucket_ms = 300000;

// The chat caps of a pet whose limits no backend has set: as the hub's pets,
// 4 lines a 60 s window and 36 an hour.
inline constexpr uint8_t kDefaultWindowChats = 4;
inline constexpr uint16_t kDefaultHourlyChats = 36;
inline constexpr int64_t kDefaultChatWindow_s = 60;

// The screen's own members.
struct PocketScreenState {
    std::array<char, kChatInputBytes> chat_input{};
    bool shop_open = false;
    std::vector<PocketCartLine> cart;
    std::string shop_status;
    // The familiar governor's counts per companion, index for index.
    std::vector<PocketFamiliarChatState> familiars;
};

// Everything the screen reads or writes, owned by the application.
struct PocketScreenRefs {
    bool& pocket_mode;
    int32_t& target_fps;
    bool& zero_enet_cpu;
    PocketCryptSync& sync;  // pantry, tins, postcards, ticker, vault, status, the worker
    PocketRoomRefs room;    // toys, swings, pets, relay lines, the grate walk
    PocketScreenState& ui;
    double client_time_s = 0.0;
};

bool pocket_online(const PocketScreenRefs& r);

// The buttons, each as one click does it.
void tap_skull_toy(PocketScreenRefs& r);
void crack_tin(PocketScreenRefs& r);
void submit_relay_line(PocketScreenRefs& r, const std::string& text);
void add_to_cart(PocketScreenRefs& r, const char* sku);
void checkout_cart(PocketScreenRefs& r);
void clear_cart(PocketScreenRefs& r);
// Leaves the mode (false when it was not on): the mode, frame cap and
// networking flags and the shop. The caller does the rest of leaving.
bool rise_from_grave(PocketScreenRefs& r);

// The request bodies, keys in the backend's order.
std::string refeed_body(const std::string& pet_id);
std::string relay_body(const RelayLine& line);
std::string checkout_body(const std::vector<PocketCartLine>& cart);

// Applies the replies of the screen's own requests that the sync set aside.
void pocket_screen_replies(PocketScreenRefs& r);
void apply_pocket_screen_reply(PocketScreenRefs& r, const BackendReply& reply);

// Draws the five windows and carries out their clicks. True when "Rise From
// Grave" left the mode this frame.
bool draw_pocket_crypt_hud(PocketScreenRefs& r, float W, float H);

}  // namespace tw::pocket
