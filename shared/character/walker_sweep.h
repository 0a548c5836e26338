#pragma once
// The walker's capsule sweep: the part of a warrior's movement step that
// meets the static world's boxes. The capsule is cast along the tick's move,
// climbs steps, is slid along the contact planes it ends up touching, and
// later asks whether it stands on something. The region's mover and the
// client's prediction of its own warrior both run these functions, each over
// its own copy of the same boxes, so the two agree to the bit wherever they
// see the same boxes.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/mover_geometry.h"
#include "shared/protocol/combatant_state.h"
#include "shared/world/island_content.h"

namespace tw {

// Every collide keeps at most this many contact planes; later ones are dropped.
inline constexpr int kWalkerMaxPlanes = 32;

// The contact planes of one collide, in canonical order once
// sort_walker_contacts has run (the solver and the velocity clip depend on
// the order, and two worlds may find the same planes in different orders).
struct WalkerContacts {
    phys::CollisionPlane planes[kWalkerMaxPlanes];
    float point_y[kWalkerMaxPlanes];  // world height of each plane's contact point, metres
    int32_t count = 0;                // planes filled
};
void sort_walker_contacts(WalkerContacts& contacts);

// What the sweep asks of a world of static shapes. With skip_low set, the
// low-shape rule (walker_passes_low_shape) lets the capsule pass over shapes.
class WalkerShapes {
public:
    // The free fraction 0..1 of the translation (phys::sweep_capsule_box over every blocking shape).
    virtual float cast(const phys::Capsule& cap, Vec3 origin, Vec3 translation, float foot_y, bool skip_low) = 0;
    // The planes of every touching shape (phys::capsule_box_plane), sorted canonically.
    virtual const WalkerContacts& collide(const phys::Capsule& cap, Vec3 origin, float foot_y, bool skip_low) = 0;

protected:
    ~WalkerShapes() = default;
};

// What a static shape says of itself to the low-shape rule.
struct WalkerShapeMark {
    uint8_t kind = 0;   // 1 = a walkable slab
    uint8_t flags = 0;  // bit 0: pass-through (never blocks a walker)
    float top_y = 0.0f;
};
// Low obstacles up to this height over the feet are stepped over.
inline constexpr float kLowShapeStep_m = 0.55f;
inline constexpr uint8_t kWalkerShapeWalkable = 1;
inline constexpr uint8_t kWalkerShapePassThrough = 1;
bool walker_passes_low_shape(const WalkerShapeMark& mark, float foot_y);
WalkerShapeMark walker_shape_mark(const ArenaBox& box);

// The walker capsule of a combatant, local to its feet: (0, 0.36 s)–(0, h s),
// radius 0.34 s, with s the body scale (0.1 or less reads 1) clamped to
// 0.8..2.8 and h 0.5 crawling, 1.15 crouched, else 1.52.
float walker_scale(const CombatantState& state);
phys::Capsule walker_capsule(const CombatantState& state);

// The sweep and slide of one tick: cast the capsule along d (with step-up
// when `grounded` and blocked early), then collide where it ends and push it
// out, clipping the velocity. mantled: the position was already placed (no cast).
void walker_sweep_and_slide(WalkerShapes& shapes, CombatantState& state, const phys::Capsule& cap, const Vec3& d,
                            bool grounded, bool mantled);
// The step-up of the sweep: true when the raised capsule took the stride.
bool walker_step_up(WalkerShapes& shapes, CombatantState& state, const phys::Capsule& cap, const Vec3& d, float f);
// The grounded probe: a contact rising more steeply than ground just below
// the feet (every shape counts, low ones too).
bool walker_ground_contact(WalkerShapes& shapes, const CombatantState& state);

// Floors at or below this are "nothing there" and never snapped to.
inline constexpr float kWalkerNoSnapFloor_y = -24.0f;
// The ground handling of a walker out of the water: snap onto continuous
// terrain (when terrain is true) or onto the floor under or just below the
// feet, keep the head under the ceiling (when ceiling_applies), then probe
// for ground. Returns whether it stands (and sets the grounded flag so).
bool walker_ground_snap(WalkerShapes& shapes, CombatantState& state, float floor, float ceiling, bool terrain,
                        bool ceiling_applies, bool grounded_after_velocity);

// The landmark walls of the arena (always the unscaled body); nothing when
// the body is aboard a ship (parent ship id set).
void resolve_walker_landmark_walls(ArenaId arena, IslandBiome biome, CombatantState& state);

// The same static boxes as a region builds for its physics world, as a
// walker world for the client's prediction: boxes of the arena with their
// marks, and a second list refilled each tick (tree trunks). A uniform grid
// over x and z finds the boxes near a query.
class StaticBoxShapes final : public WalkerShapes {
public:
    void clear();
    void add_box(const phys::OrientedBox& box, const WalkerShapeMark& mark);
    // Boxes added after this call are the refillable tail (clear_tail drops them).
    void seal();
    void clear_tail();
    size_t size() const { return boxes_.size(); }

    float cast(const phys::Capsule& cap, Vec3 origin, Vec3 translation, float foot_y, bool skip_low) override;
    const WalkerContacts& collide(const phys::Capsule& cap, Vec3 origin, float foot_y, bool skip_low) override;

private:
    struct Entry {
        phys::OrientedBox box;
        Vec3 lo, hi;  // world bounds
        WalkerShapeMark mark;
    };
    template <class Visit>
    void for_each_near(const Vec3& lo, const Vec3& hi, Visit&& visit) const;
    void build_grid();

    std::vector<Entry> boxes_;
    size_t sealed_ = 0;
    // Grid over the sealed boxes: cell lists (indices), and boxes too big for it.
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> large_;
    float min_x_ = 0.0f, min_z_ = 0.0f;
    int nx_ = 0, nz_ = 0;
    WalkerContacts contacts_;
};

// A generated tree stands in for a tree-trunk box this close to it (metres).
inline constexpr float kStoodInTrunkReach_m = 0.75f;
bool is_stood_in_tree_trunk(const ArenaBox& box, const std::vector<IslandObstacle>& obstacles);
// The trees and rocks generated on the hub (its own seed) and the biome
// island (the region's seed, or the biome's default when 0); none elsewhere.
std::vector<IslandObstacle> arena_island_obstacles(ArenaId arena, IslandBiome biome, uint64_t seed);

}  // namespace tw
