#pragma once
// Ship decks and boarding. A combatant whose ship id names a ship lives in
// that ship's deck frame (x across, y up, z along, bow at -z): these rules
// board it from above or up the hull side, keep it on the hull's floors and
// out of its walls, decide when it has gone overboard, and answer world-space
// questions about ships (deck floor under a point, hull push-out, climb aid).
// All of them read the four hulls' structural triangle grids and nothing else.
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/base/math.h"

namespace tw {

// Deck values of one hull class that the deck rules read.
struct ShipDeckSpec {
    float half_length_m = 6.0f;   // along z; the bow at z = -half length
    float half_beam_m = 2.35f;    // along x
    bool has_upper_deck = false;  // the galley's upper deck over a lower (main) deck
    float main_deck_y_m = 0.0f;   // the deck one walks on below an upper deck
    float deck_y_m = 0.0f;        // the deck (the upper deck where there is one)
    float mast_base_y_m = 0.0f;
    bool mast_has_top = false;
    float mast_top_y_m = 0.0f;    // only where mast_has_top
    float mast_x_m = 0.0f;
    float mast_z_m = -0.8f;
};

// Classes 0 cutter, 1 skiff, 2 galley, 3 brig.
inline constexpr ShipDeckSpec kShipDeckSpecs[4] = {
    {6.0f, 2.35f, false, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, -0.8f},
    {5.75f, 1.6f, false, 0.0f, -0.06f, -0.06f, false, 0.0f, 0.0f, -1.45f},
    {17.0f, 4.2f, true, 1.45f, 4.0f, 4.0f, true, 18.5f, 0.0f, -4.4f},
    {10.0f, 2.8f, false, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, -1.0f},
};

// Any class outside 0-3 reads as the cutter.
const ShipDeckSpec& ship_deck_spec(uint8_t hull_class);

// Ship flag bits read here.
constexpr uint8_t kShipFlagSinking = 1u << 2;
constexpr uint8_t kShipFlagAnchored = 1u << 3;

// A ship resting in the home harbour basin (centre inside the basin ellipse,
// height below 2.1) takes no part in boarding, floors or hull push-outs.
bool is_ship_in_harbour_basin(const ShipState& ship);

// Boards the ship by stepping onto its deck from above or climbing up its
// side out of the water. On success the combatant is in the ship's deck frame
// and fall_tracker is 0; on refusal nothing changes.
bool try_physical_ship_board(CombatantState& state, const ShipState& ship, bool force, float climb_effort,
                             float& fall_tracker);

// Client only: keeps the raw aim yaw pointing the same way in the world when
// the local warrior changes frame. Ships may be null.
void sync_raw_yaw_across_ship_change(float& raw_yaw, uint64_t old_ship_id, uint64_t new_ship_id,
                                     const std::vector<ShipState>* old_ships,
                                     const std::vector<ShipState>* new_ships);

// Moves a deck-frame combatant by its velocity and resolves floors, the upper
// deck overhead, the mast and the hull walls. terrain_floor is the ground
// under the point in deck-frame height, -1000 when none.
void predict_ship_deck_collision(CombatantState& state, float dt, uint8_t hull_class, float terrain_floor);

// The floor, ceiling and wall pass that follows the deck step.
void stabilize_ship_deck_support(CombatantState& state, uint8_t hull_class, bool was_grounded);

// For a deck-frame position.
bool is_overboard_from_ship(const Vec3& position, uint8_t hull_class);

// Hull floor at a ship-space point with reach 0.76, or -20 when none.
float ship_deck_floor_height_for_ship(const ShipState& ship, float x, float y, float z);

// Highest deck floor of any ship under the world column (x, z) near the
// feet's height y; like every support floor it takes the column first. Writes
// floor (and *ship_id when given) only when a floor is found; only ever lowers
// *ceiling, to the lowest hull ceiling more than 0.3 m above y.
bool sample_ships_world_floor_and_ceiling(const std::vector<ShipState>& ships, float x, float z, float y,
                                          float reach, float& floor, float* ceiling, uint64_t* ship_id);

// Pushes a world position horizontally out of the ship's hull walls.
void resolve_capsule_vs_ship_hull(Vec3& position, const ShipState& ship, float radius, float height, float step);

// A swimmer at least 0.15 m under surface_y near an anchor chain or a hull side.
bool is_near_ship_anchor_or_ladder_climb(const CombatantState& state, const std::vector<ShipState>& ships,
                                         float surface_y);
// The same test for a bare point (a default combatant standing there); the
// mover asks it with 0.25 for a swimmer.
bool is_near_ship_anchor_or_ladder_climb(const Vec3& point, const std::vector<ShipState>& ships, float surface_y);

}  // namespace tw
