#pragma once
// The sea registrar, which sells island deeds on a hex cadastre of the sea:
// requests (kind 32) and the player's registrar state (kind 33).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/wire.h"

namespace tw {

// Hex parcel coordinates are i16 in records, i32 on the wire, and every
// reader clamps them to [-64, 64].
constexpr int32_t kHexCoordLimit = 64;

// SeaRegistrarActionMsg::action; the reader folds modulo 3.
enum class SeaRegistrarAction : uint8_t {
    Synchronise = 0,   // send back the current cadastre
    ClaimDeed = 1,     // q, r, guild_deed, island_name (empty: "<warrior>'s Cay")
    UnpackDeed = 2,    // archived_deed_id onto q, r for 0 Gold
};
constexpr uint8_t kSeaRegistrarActionCount = 3;

constexpr size_t kRegistrarIslandNameMax = 36;
constexpr size_t kArchivedDeedIdMax = 64;

struct SeaRegistrarActionMsg {
    uint8_t action = 0;             // SeaRegistrarAction
    int16_t q = 0;                  // hex parcel column, -64..64
    int16_t r = 0;                  // hex parcel row, -64..64
    bool guild_deed = false;        // claim for the warrior's guild
    std::string island_name;        // at most 36 bytes
    std::string archived_deed_id;   // at most 64 bytes
    bool operator==(const SeaRegistrarActionMsg&) const = default;
};

// Deed stages travel as 1-4: 0 is sent and read as 1, anything above 4 as 4.
constexpr uint8_t kDeedStageMin = 1;
constexpr uint8_t kDeedStageMax = 4;

// parcel_flags bits
constexpr uint8_t kParcelLighthouse = 1;
constexpr uint8_t kParcelMarket = 2;
constexpr uint8_t kParcelOwnedByViewer = 4;

constexpr size_t kOwnerLabelCap = 24;     // fixed field: at most 23 characters
constexpr size_t kLandmassNameCap = 32;   // fixed field: at most 31 characters

// One occupied parcel of the cadastre.
struct SeaRegistrarOccupiedParcelNet {
    int16_t q = 0;                          // parcel column, -64..64
    int16_t r = 0;                          // parcel row, -64..64
    bool guild_owned = false;
    uint8_t stage = 1;                      // 1-4
    uint8_t parcel_flags = 0;               // kParcel*
    char owner_label[kOwnerLabelCap] = {};  // guild tag, else the owner's name; NUL-terminated
    char landmassName[kLandmassNameCap] = {};  // NUL-terminated
    bool operator==(const SeaRegistrarOccupiedParcelNet&) const = default;
};

constexpr size_t kDeedNameMax = 36;

// One archived deed of the player.
struct SeaRegistrarArchivedDeedNet {
    std::string id;                         // at most 64 bytes; sent back as archived_deed_id
    std::string name;                       // island name, at most 36 bytes
    bool guild_owned = false;
    uint8_t stage = 1;                      // 1-4
    int16_t previousQ = 0;                  // parcel the deed stood on, -64..64
    int16_t previousR = 0;
    uint16_t starterMineIronRemaining = 0;  // iron left in the deed's starter mine
    bool operator==(const SeaRegistrarArchivedDeedNet&) const = default;
};

constexpr size_t kRegistrarStatusMax = 160;
constexpr size_t kRegistrarParcelsMax = 128;
constexpr size_t kRegistrarArchivedMax = 16;

struct SeaRegistrarStateMsg {
    bool ok = true;                 // the request succeeded
    bool has_parcel = false;        // q, r hold the player's own parcel
    int16_t q = 0;
    int16_t r = 0;
    uint32_t wallet_gold = 0;
    std::string status_text;        // at most 160 bytes; shown as a feed line when non-empty
    std::vector<SeaRegistrarOccupiedParcelNet> parcels;        // at most 128 travel
    std::vector<SeaRegistrarArchivedDeedNet> archived_deeds;   // at most 16 travel
    bool operator==(const SeaRegistrarStateMsg&) const = default;
};

std::vector<uint8_t> serialize_sea_registrar_action(const SeaRegistrarActionMsg& m);
bool deserialize_sea_registrar_action(const uint8_t* data, size_t len, SeaRegistrarActionMsg& out);

std::vector<uint8_t> serialize_sea_registrar_state(const SeaRegistrarStateMsg& m);
// Decode into a fresh record: a refusal may leave earlier lists in place.
bool deserialize_sea_registrar_state(const uint8_t* data, size_t len, SeaRegistrarStateMsg& out);

}  // namespace tw
