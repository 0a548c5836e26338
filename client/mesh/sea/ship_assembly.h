// The ships of the world snapshot: one call per ship record draws its hull
// class in ship space (x starboard, y up, bow toward -z) at the record's
// position and attitude, with its rudder, oars, sail, cargo and lights as
// the record has them. Nothing is kept between frames. The fittings they
// place are in ship_fittings.h.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/sea/ship_fittings.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/brig_cannons.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

// Named ship-space points of the cutter.
constexpr Vec3 kShipMastLocalPos{0.0f, 0.0f, -0.8f};
constexpr Vec3 kShipCabinChestLocalPos{1.35f, 0.0f, -3.35f};
constexpr Vec3 kShipArmorStandLocalPos{-1.35f, 0.0f, -3.35f};

// The hull fraction never darkens the wood below this share.
constexpr float kShipHullFloorFraction = 0.15f;
// The most cargo crates a deck shows, and the brig's most waterline orbs.
constexpr int kShipDeckCrateSlots = 8;
constexpr int kBrigMaxOrbs = 8;
// Sail materials: the viewer's own sail, every other sail.
constexpr float kOwnSailMaterial = 317.0f;
constexpr float kSailMaterial = 309.0f;
// The brig mast's fall at the full mast-damage byte (radians).
constexpr float kBrigMastFall_rad = 1.5009831f;
// Above this mast-damage byte the brig's sail is furled.
constexpr uint8_t kBrigMastFurlDamage = 20;
// The brig's cannons (their stations in brig_cannons.h).
constexpr int kBrigCannons = 6;

// The skiff's gunwale half-beam at ship z: 1.6 amidships, 0.128 at the
// stem, 0.896 at the transom.
float skiff_half_beam(float z);
// The skiff's thwarts along z; its oarlocks sit this far ahead of them.
constexpr std::array<float, 4> kSkiffThwartZ{-2.85f, -1.15f, 0.55f, 2.25f};
constexpr float kSkiffOarlockAhead_m = 0.28f;

// What the builders read of the record beyond its named members.
float ship_hull_fraction(const ShipState& s);      // hull points over the full, 0.15..1
bool ship_outlaw_aboard(const ShipState& s);
bool ship_rowing(const ShipState& s);
float ship_sail_burn_level(const ShipState& s);    // 0..100 and beyond; the builders cap it
int ship_lockbox_count(const ShipState& s);
uint8_t brig_mast_damage(const ShipState& s);      // 0..255
uint8_t brig_match_side(const ShipState& s);       // 2 blue, 0 by position, else red
int brig_orb_count(const ShipState& s);
uint8_t brig_cannon_load(const ShipState& s, int cannon);
bool brig_fuse_lit(const ShipState& s, int cannon);

// An oar's sweep about y (alpha) and dip about z (beta), radians.
struct OarAngles {
    float alpha = 0.0f;
    float beta = 0.0f;
};
// The cutter's oar at station i (0..4) on side g (-1 port, +1 starboard).
OarAngles cutter_oar_angles(bool rowing, float phase, int station, float side);
// The galley's oar at station o (0..9) on side w.
OarAngles galley_oar_angles(bool rowing, bool set_piece, float phase, int station, float side);
// The skiff's oar at station s (0..3) on side b.
OarAngles skiff_oar_angles(bool rowing, float phase, int station, float side);

// How far the wind along the bow fills a sail: 0.28 (none or astern) to 0.70.
// wind is the world wind vector, yaw the ship's heading.
float cutter_sail_fill(float yaw, const Vec3& wind);
// The sail's signed belly by hull class (negative bellies toward the bow).
float cutter_sail_belly(uint8_t sail_state, float yaw, const Vec3& wind, float time);
float galley_sail_belly(uint8_t sail_state, bool set_piece, float yaw, const Vec3& wind, float time);
float skiff_sail_belly(uint8_t sail_state, float time);
float brig_sail_belly(uint8_t sail_state, uint8_t mast_damage, float time);
// The cloth charring toward black and its ember glow, by the burn level.
Vec3 burnt_sail_colour(const Vec3& colour, float burn_level, float time);
// The pennant's turn about y: downwind in ship space plus its flutter.
float ship_pennant_angle(const Transform& ship, const Vec3& wind, float flutter, float rate, float time);
// Whether the brig flies blue (else red).
bool brig_is_blue(const ShipState& s);

// Where one drawn ship's parts lie in the batch's vertex list, for test
// captures: [first, hull_end) its hull and deck gear, [hull_end, oars_end)
// its oars and their pins, [oars_end, end) its mast, yard, stay and sail.
// A hull class drawn without that split holds all of it as hull.
struct ShipDrawnParts {
    uint64_t ship_id = 0;
    uint8_t hull_class = 0;
    uint32_t first = 0, hull_end = 0, oars_end = 0, end = 0;
};

// One ship of the snapshot; hull classes 1-3 go to their own builders.
// wind is the world wind vector (only its direction and size are read).
// `parts`, when given, is filled with where the ship's parts lie.
void add_argonaut_ship(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship,
                       ShipDrawnParts* parts = nullptr);
void add_true_scale_argonaut_galley(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship,
                                    bool set_piece);
void add_oar_skiff_hull(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship,
                        ShipDrawnParts* parts = nullptr);
void add_broadside_brig_hull(MeshBatch& b, const ShipState& ship, float time, const Vec3& wind, bool own_ship);

// Every ship of the list, each in a shadow range of its own; own_ship_id 0
// means the viewer has no ship. `parts`, when given, gets one entry per ship
// drawn, in list order.
void add_snapshot_ships(MeshBatch& b, const std::vector<ShipState>& ships, float time, const Vec3& wind,
                        uint64_t own_ship_id, std::vector<ShipDrawnParts>* parts = nullptr);

}  // namespace tw
