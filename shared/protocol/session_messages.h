#pragma once
// Messages that open a session and carry the player's input: Hello (kind 6),
// Welcome (kind 1) and ClientInput (kind 2).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/combat_kinds.h"  // LoadoutId
#include "shared/protocol/records.h"
#include "shared/base/math.h"

namespace tw {

constexpr size_t kHelloNameMax = 19;
constexpr size_t kClientBuildMax = 32;
constexpr size_t kSessionTicketMax = 4096;
constexpr uint8_t kLoadoutCount = 5;

struct ClientHelloMsg {
    std::string name = "Argonaut";
    LoadoutId loadout = 0;
    std::string client_build = "0.2.0-356ccda";
    bool registered = false;       // the client holds an account ticket
    std::string session_ticket;    // signed account ticket; secret, never logged
    uint8_t race = 0;              // 0 "Risen Skeleton", 1 "Mortal Human"
};

// Session capability bits of the Welcome.
constexpr uint8_t kCapAgentAct = 1;    // "agent:act"
constexpr uint8_t kCapGmTeleport = 2;  // "gm:teleport"
constexpr uint8_t kCapGmObserve = 4;   // "gm:observe"
constexpr uint8_t kCapGmWorld = 8;     // "gm:world"
// The names of the set bits in bit order as a JSON array, each in double
// quotes: ["agent:act","gm:world"]; "[]" for none. Bits 4-7 are ignored.
std::string format_session_caps_json(uint8_t caps);

struct WelcomeMsg {
    uint64_t reserved_a = 1;       // always 1; ignored by the client
    uint64_t region_id = 1;        // 1 is the hub
    uint32_t arrival_count = 1;    // 1 on admission, +1 per region move
    uint64_t player_id = 0;
    uint64_t skeleton_id = 0;      // 0 when the hub had no free slot
    uint32_t reserved_b = 2;       // always 2; ignored by the client
    std::string server_build = "0.2.0-356ccda";
    ReraTuning tuning{};
    AnatomyProfile anatomy{};
    ProcgenDesc procgen{};
    bool sandbox = false;
    uint8_t session_caps = 0;      // low four bits: kCap*
};

// Smallest valid Welcome: header, ids, empty build text, the three records, two bytes.
constexpr size_t kWelcomeMinBytes = 7 + 40 + 1 + kTuningWireBytes + kAnatomyWireBytes + kProcgenWireBytes + 2;

// Input button bits the simulation reads; the others are carried unchanged.
constexpr uint16_t kButtonSprint = 0x1;
constexpr uint16_t kButtonCrouch = 0x2;
constexpr uint16_t kButtonJump = 0x4;
constexpr uint16_t kButtonGuard = 0x8;       // guard, block; couches a lance, lets a bow string down
constexpr uint16_t kButtonLoot = 0x80;       // pick up loot
constexpr uint16_t kButtonGrapple = 0x100;   // draw and hold the grapple
constexpr uint16_t kButtonPrimary = 0x200;   // primary attack held; draws a bow, the grapple's right grip
constexpr uint16_t kButtonSecondary = 0x400; // alternate attack held; curves a sling shot
constexpr uint16_t kButtonTwoHanded = 0x800;
constexpr uint16_t kButtonAirSteer = 0x1000;
constexpr uint16_t kButtonChatTyping = 0x2000;  // the chat line has the keyboard focus

// One fixed 1/60 s input tick of the player's warrior.
struct ClientInputMsg {
    uint64_t region_id = 0;       // region of the client's last Welcome
    uint32_t arrival_count = 0;   // arrival count of that Welcome
    uint32_t seq = 0;
    float yaw = 0.0f;             // radians, wrapped into [-pi, pi] on decode
    float pitch = 0.0f;           // radians, clamped to [-1.55, 1.55] on decode
    float move_right = 0.0f;      // -1 left .. 1 right
    float move_forward = 0.0f;    // -1 back .. 1 forward
    uint16_t buttons = 0;         // kButton* and further held controls
    uint8_t attack = 0;           // 0 none, 1 slash, 2 alt slash, 3 overhead, 4 alt overhead, 5 stab
    uint8_t parry = 0;
    uint8_t feint = 0;
    uint8_t kick = 0;
    uint8_t aux_trigger_a = 0;
    uint8_t loadout_switch = 255; // 0-4, 255 none
    uint8_t interact = 0;
    uint8_t aux_trigger_b = 0;
    uint8_t cargo_action = 0;     // 2 take a crate, 3 cash in cargo; 0 none
    uint8_t anchor = 0;
    uint8_t sail_step = 0;        // 255 one step down, 1 one step up, 0 none
    uint8_t weapon_action = 0;    // 4 weapon special, 5 rune-stroke mode, 6 blazing-skull oil
    uint8_t aux_trigger_d = 0;
    uint8_t callout_kind = 0;     // 1-4; 0 none
    uint64_t callout_target = 0;  // entity id the callout names
    uint8_t aux_state_a = 0;
    uint8_t rune_stroke = 0;      // 1-5, 0 none
    uint8_t aux_state_b = 0;
    uint8_t aux_flag_a = 0;
    uint8_t aux_flag_b = 0;
    uint8_t aux_flag_c = 0;
    uint8_t aux_flag_d = 0;
    uint8_t hotbar_slot = 255;    // 0-8, 255 none
    uint8_t hands_present = 0;    // nonzero: the hand block follows
    Vec3 hand1_pos{};             // world metres
    Vec3 hand1_dir{};
    float hand1_grip = 0.0f;      // 0..1
    Vec3 hand2_pos{};
    Vec3 hand2_dir{};
    float hand2_grip = 0.0f;      // 0..1
    float hand_aux = -1.0f;       // 0..1, -1 unused
    uint8_t climb_grip = 0;       // nonzero: holding fast while climbing a boss
};

// What the message's general-purpose bytes carry, by wire position. The
// client writes, and the server's intake and the shared combat prediction
// read, each byte through these names only, so that the two sides cannot
// drift apart. Use: `m.*kInputSheatheToggle`.
using ClientInputByte = uint8_t ClientInputMsg::*;
inline constexpr ClientInputByte kInputWarCry = &ClientInputMsg::aux_trigger_a;       // the C/K flag; the gesture
inline constexpr ClientInputByte kInputChartTarget = &ClientInputMsg::aux_trigger_b;  // sea-chart destination 1-7, sent every tick
inline constexpr ClientInputByte kInputToolAction = &ClientInputMsg::aux_trigger_d;   // the U flag: 1 douse, 2 refill or harvest
inline constexpr ClientInputByte kInputOffhandGuard = &ClientInputMsg::aux_state_a;   // parry held with an off-hand
inline constexpr ClientInputByte kInputHearth = &ClientInputMsg::aux_state_b;         // sack-hearth recall
inline constexpr ClientInputByte kInputGrappleToggle = &ClientInputMsg::aux_flag_a;
inline constexpr ClientInputByte kInputHotbarUse = &ClientInputMsg::aux_flag_b;       // use (or drop) the hotbar entry
inline constexpr ClientInputByte kInputSheatheToggle = &ClientInputMsg::aux_flag_c;
inline constexpr ClientInputByte kInputSummonMount = &ClientInputMsg::aux_flag_d;

// The climb grip is the last byte, after the hand block when there is one;
// a message without it decodes with grip 0, and a reader that stops before
// it loses nothing else.
constexpr size_t kClientInputBytes = 73;          // without the hand block
constexpr size_t kClientInputWithHandsBytes = 133;
constexpr size_t kClientInputMinBytes = 63;       // header and fields up to callout_target
constexpr float kInputPitchLimit = 1.55f;

std::vector<uint8_t> serialize_hello(const ClientHelloMsg& m);
bool deserialize_hello(const uint8_t* data, size_t len, ClientHelloMsg& out);

std::vector<uint8_t> serialize_welcome(const WelcomeMsg& m);
bool deserialize_welcome(const uint8_t* data, size_t len, WelcomeMsg& out);

std::vector<uint8_t> serialize_input(const ClientInputMsg& m);
bool deserialize_input(const uint8_t* data, size_t len, ClientInputMsg& out);

}  // namespace tw
