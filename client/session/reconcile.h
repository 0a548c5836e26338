#pragma once
// Reconciliation of the client's predicted warrior with each accepted
// snapshot: the server's own warrior, every input it has not acknowledged
// replayed through the shared prediction steps, small corrections smoothed
// and large ones snapped, the ship frame kept straight and the error reported
// to the telemetry.
#include <cstdint>

#include "client/session/session.h"

namespace tw {

inline constexpr float kSnapDistanceM = 1.4f;   // an error this large snaps to the replayed position
inline constexpr float kSmoothFactor = 0.28f;   // otherwise the prediction moves this part of the way
inline constexpr uint16_t kButtonBoardShip = kButtonJump;  // the want-to-board bit of the buttons
inline constexpr uint16_t kBoardClearedStance = 0x00F0;    // stance bits 4-7 cleared on boarding
// Where the studio preview puts the warrior: this share of the preview's
// half extent (at least 10 m) out along +z, no lower than 0.25 m.
inline constexpr float kStudioPlaceMinExtentM = 10.0f;
inline constexpr float kStudioPlaceRadiusShare = 0.62f;
inline constexpr float kStudioPlaceMinHeightM = 0.25f;

// What the shared prediction reads of the session, its snapshot and modes.
ClientLocomotionContext build_locomotion_context(const ClientSession& s);
// The hub's moving-structure bytes the walker reads, from a snapshot's
// structure values: the mausoleum lift (with the lift byte of the snapshot
// before), the colosseum pit covers' opening and its flood level.
void view_snapshot_hub_bytes(ClientLocomotionContext& c, const WorldSnapshotMsg& snap, uint8_t lift_before);

// True in the arenas where ships can be boarded (hub, ocean, biome island,
// guild fortress, personal island).
bool arena_has_ships(ArenaId a);

// The replay's tuning: the client's copy with the biome byte of the current island.
ReraTuning replay_tuning(const ClientSession& s);

// The server's driver bytes of the own warrior correct the client's driver
// states where they differ by more than one quantisation step and a margin:
// the bow's draw (2.2 s full scale), the sling's whirl time (1.6 s) and
// angle (one turn), the conduit rod's overcharge (1.16 s); an idle driver
// byte clears its state, and a cleared cadence beat restarts the cadence
// clock at 99 s.
void apply_driver_corrections(PredictedDriverState& drivers, const CombatantState& server);

// The input sequences a snapshot leaves to replay: from its acknowledged
// input + 1 up to (not including) the next sequence to send, but no further
// back than the ring reaches (the newest kInputHistorySize sequences), and
// none when the acknowledgement is not behind the next sequence. Bounds the
// replay whatever acknowledgement a snapshot carries.
struct ReplayWindow {
    uint32_t first = 0;
    uint32_t end = 0;  // one past the last
};
ReplayWindow replay_window(uint32_t ack_seq, uint32_t next_seq);

void reconcile_prediction(ClientSession& s, const WorldSnapshotMsg& snapshot);

bool is_self_helmsman(const ClientSession& s);
const ShipState* find_curr_self_ship(const ClientSession& s);

}  // namespace tw
