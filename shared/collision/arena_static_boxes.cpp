/*
 * Builds the collision box list of one arena by appending to a vector in a fixed order. Constant
 * tables pass through append_rows and computed boxes through push, and both end in to_box; solved
 * buildings and scattered props are added by helpers from other headers. The two build_ entries
 * return a fresh list on each call, while cached_arena_scatter_boxes answers with prop colliders
 * alone, held in a cache that the caller owns. The list builders and the cache depend on the same
 * scatter calls, so seed, biome and order must change in both together.
 */
#include "shared/collision/arena_static_boxes.h"

#include <array>
#include <cmath>

#include "shared/world/arena_anchors.h"
#include "shared/collision/arena_box_builders.h"
#include "shared/collision/building_layout.h"
#include "shared/world/building_settlement.h"
#include "shared/world/building_spec.h"
#include "shared/world/arena_props.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/island_props.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using K = ArenaObstacleKind;

// One hand-placed box of a constant table.
struct BoxRow {
    // Centre and half extents, so before rotation a box spans c - h to c + h. A box that stands on
    // a surface needs c.y equal to the surface height plus h.y; raising h.y alone sinks its base.
    Vec3 c;
    Vec3 h;
    Vec3 color;
    // The defaults let a table row stop after three vectors and still mean a colliding block that
    // is not a floor. The fields are positional, so a row that sets no_collide has to spell out
    // kind and is_floor first.
    K kind = K::Block;
    uint8_t is_floor = 0;
    uint8_t no_collide = 0;
    // Components are x, y, z, w, with w the cosine of half the angle: {0.0389, 0, 0, 0.9992} in
    // the dock rows is a tilt of about 4.5 degrees about x.
    Quat rot{};
};

// Assigns by member name, so the two structs may order their fields differently. A field added to
// BoxRow has no effect on the arenas until it is copied here as well.
ArenaBox to_box(const BoxRow& r) {
    ArenaBox b;
    b.center = r.c;
    b.half_extents = r.h;
    b.color = r.color;
    b.kind = r.kind;
    b.rotation = r.rot;
    b.is_floor = r.is_floor;
    b.no_collide = r.no_collide;
    return b;
}

// Taking the array by reference lets the compiler deduce N, so a table can gain rows without a
// count to update. Rows keep their table order in the output.
template <size_t N>
void append_rows(std::vector<ArenaBox>& out, const BoxRow (&rows)[N]) {
    for (const BoxRow& r : rows) out.push_back(to_box(r));
}

// Goes through BoxRow so that computed boxes and table rows share one conversion. is_floor and
// no_collide are neighbouring integers of the same type; swapping them compiles and silently
// changes the box.
void push(std::vector<ArenaBox>& out, const Vec3& c, const Vec3& h, const Vec3& color, K kind = K::Block,
          uint8_t is_floor = 0, uint8_t no_collide = 0, const Quat& rot = Quat{}) {
    out.push_back(to_box(BoxRow{c, h, color, kind, is_floor, no_collide, rot}));
}

// Takes radians and halves them, as a unit quaternion requires: a quarter turn gives {0, 0.7071,
// 0, 0.7071}. Passing an angle that is already halved would turn the box half as far.
Quat about_y(float a) { return Quat{0.0f, sin_f(a * 0.5f), 0.0f, cos_f(a * 0.5f)}; }
Quat about_x(float a) { return Quat{sin_f(a * 0.5f), 0.0f, 0.0f, cos_f(a * 0.5f)}; }

// ---------------------------------------------------------------- courtyard

constexpr Vec3 kCourtFloor{0.46f, 0.43f, 0.37f};
constexpr Vec3 kCourtWall{0.38f, 0.35f, 0.3f};
constexpr Vec3 kCourtDais{0.53f, 0.49f, 0.41f};
constexpr Vec3 kCourtColumn{0.62f, 0.58f, 0.49f};

// The four floor slabs tile the court around an opening: the first ends at z 9.5, the side pair
// starts at x -4.2 and 4.2, and the last begins at z 14.2. That leaves x -4.2 to 4.2 by z 9.5 to
// 14.2 without a floor, so resizing one slab moves an edge of the opening. The floor tops are at y
// 0, where the columns stand. The two dais slabs carry no_collide and are not marked as floor.
constexpr BoxRow kTempleCourtyard[] = {
    {{0.0f, -0.5f, -2.75f}, {15.5f, 0.5f, 12.25f}, kCourtFloor, K::Block, 1, 0},
    {{-9.85f, -0.5f, 11.85f}, {5.65f, 0.5f, 2.35f}, kCourtFloor, K::Block, 1, 0},
    {{9.85f, -0.5f, 11.85f}, {5.65f, 0.5f, 2.35f}, kCourtFloor, K::Block, 1, 0},
    {{0.0f, -0.5f, 14.85f}, {15.5f, 0.5f, 0.65f}, kCourtFloor, K::Block, 1, 0},
    {{0.0f, 1.1f, -15.2f}, {15.5f, 1.6f, 0.4f}, kCourtWall},
    {{0.0f, 1.1f, 15.2f}, {15.5f, 1.6f, 0.4f}, kCourtWall},
    {{-15.2f, 1.1f, 0.0f}, {0.4f, 1.6f, 15.5f}, kCourtWall},
    {{15.2f, 1.1f, 0.0f}, {0.4f, 1.6f, 15.5f}, kCourtWall},
    {{0.0f, 0.14f, -1.0f}, {3.2f, 0.14f, 3.2f}, kCourtDais, K::Block, 0, 1},
    {{0.0f, 0.34f, -1.0f}, {2.0f, 0.08f, 2.0f}, kCourtDais, K::Block, 0, 1},
    {{-5.2f, 2.1f, -5.2f}, {0.55f, 2.1f, 0.55f}, kCourtColumn, K::Column},
    {{5.2f, 2.1f, -5.2f}, {0.55f, 2.1f, 0.55f}, kCourtColumn, K::Column},
    {{-5.2f, 2.1f, 4.0f}, {0.55f, 2.1f, 0.55f}, kCourtColumn, K::Column},
    {{5.2f, 2.1f, 4.0f}, {0.55f, 2.1f, 0.55f}, kCourtColumn, K::Column},
};

// -------------------------------------------------------------- forest void

void build_forest_void(std::vector<ArenaBox>& out) {
    for (int i = 0; i < 4; ++i) {
        const float half = static_cast<float>(i) * kPi / 16.0f;
        push(out, Vec3{0.0f, -0.6f, 0.0f}, Vec3{7.15f, 0.6f, 18.0f}, Vec3{0.2f, 0.23f, 0.16f}, K::Block, 1, 0,
             Quat{0.0f, sin_f(half), 0.0f, cos_f(half)});
    }
    // The offset 0.3927 is an eighth of pi, so the posts sit at 22.5 degrees, 67.5 degrees and so
    // on; the first is near x 8.68, z 3.60. Centre height equals half height, which puts their
    // bases at y 0.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * (kPi / 4.0f) + 0.3927f;
        push(out, Vec3{9.4f * cos_f(a), 1.25f, 9.4f * sin_f(a)}, Vec3{0.2f, 1.25f, 0.2f},
             Vec3{0.26f, 0.24f, 0.22f}, K::Post);
    }
    // Trunks stand 30 degrees apart, with even ones at radius 12.35 and odd ones a metre further
    // out, so the ring is staggered. The alternation closes cleanly because 12 is even.
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * (kPi / 6.0f) + 0.18f;
        const float r = (i % 2 == 0) ? 12.35f : 13.35f;
        push(out, Vec3{r * cos_f(a), 2.8f, r * sin_f(a)}, Vec3{0.58f, 2.8f, 0.58f}, Vec3{0.24f, 0.18f, 0.13f},
             K::TreeTrunk);
    }
    // cached_arena_scatter_boxes makes this same scatter call for the forest void. If one call
    // changes without the other, the cached colliders no longer match the boxes in this list.
    std::vector<PlacedWorldProp> props;
    scatter_forest_void_props(props);
    append_scatter_props_to_arena_boxes(props, out);
}

// -------------------------------------------------------------- crypt cells

void build_empty_crypt_cell(std::vector<ArenaBox>& out) {
    append_crypt_shell_boxes(out, 3.0f, 3.0f, 4.0f, 1.1f, 2.6f, Vec3{0.25f, 0.24f, 0.26f}, Vec3{0.28f, 0.27f, 0.29f},
                             Vec3{0.31f, 0.3f, 0.32f});
    // Position and size come from shared constants, so moving the sarcophagus is done where they
    // are defined, not here.
    push(out, kEmptyCryptSarcophagusPos, kEmptyCryptSarcophagusHalf, Vec3{0.34f, 0.33f, 0.35f});
}

void build_personal_crypt(std::vector<ArenaBox>& out) {
    append_crypt_shell_boxes(out, 5.5f, 6.5f, 4.7f, 1.3f, 2.8f, Vec3{0.26f, 0.25f, 0.27f}, Vec3{0.31f, 0.29f, 0.31f},
                             Vec3{0.35f, 0.33f, 0.35f});
    constexpr Vec3 kStone{0.37f, 0.35f, 0.38f};
    constexpr Vec3 kWood{0.33f, 0.28f, 0.24f};
    // Each centre's y equals the half height 2.35, so the columns run from y 0 to 4.7, the figure
    // also passed to the shell call above.
    for (const Vec3& c : {Vec3{-3.6f, 2.35f, -2.4f}, Vec3{3.6f, 2.35f, -2.4f}, Vec3{-3.6f, 2.35f, 2.6f},
                          Vec3{3.6f, 2.35f, 2.6f}}) {
        push(out, c, Vec3{0.42f, 2.35f, 0.42f}, kStone, K::Column);
    }
    // Takes x and z from the anchor and replaces its y by the half height, so a rack stands on y 0
    // whatever height the anchor holds. The chest below is placed the same way.
    for (const Vec3& r : kPersonalCryptRackPos) push(out, Vec3{r.x, 0.85f, r.z}, Vec3{0.62f, 0.85f, 0.34f}, kWood);
    push(out, Vec3{kPersonalCryptChestPos.x, 0.36f, kPersonalCryptChestPos.z}, Vec3{0.55f, 0.36f, 0.38f}, kWood);
    push(out, Vec3{1.85f, 0.95f, -1.65f}, Vec3{0.28f, 0.95f, 0.28f}, kWood, K::Column);
    push(out, Vec3{1.35f, 0.55f, 2.0f}, Vec3{0.22f, 0.55f, 0.22f}, kStone, K::Column);
}

// ------------------------------------------------------------ dungeon rooms

struct DungeonColors {
    Vec3 floor;
    Vec3 wall;
};
// Indexed by the arena id's distance from DungeonEarth, so the rows must follow the order of the
// dungeon ids in the enum. Reordering either one recolours the rooms.
constexpr DungeonColors kDungeonColors[4] = {
    {{0.26f, 0.22f, 0.17f}, {0.31f, 0.27f, 0.23f}},
    {{0.2f, 0.27f, 0.28f}, {0.24f, 0.3f, 0.32f}},
    {{0.26f, 0.17f, 0.15f}, {0.29f, 0.2f, 0.18f}},
    {{0.19f, 0.17f, 0.27f}, {0.22f, 0.2f, 0.32f}},
};

// The walls' inner faces are at x 8.5 and z 9.5 on both sides, and their outer faces at 9.2 and
// 10.2, the half sizes of the full floor slab. They stand from y 0 to 5.2 and overlap at the
// corners, so no seam is left there.
void push_dungeon_walls(std::vector<ArenaBox>& out, const Vec3& w) {
    push(out, Vec3{-8.85f, 2.6f, 0.0f}, Vec3{0.35f, 2.6f, 10.2f}, w);
    push(out, Vec3{8.85f, 2.6f, 0.0f}, Vec3{0.35f, 2.6f, 10.2f}, w);
    push(out, Vec3{0.0f, 2.6f, -9.85f}, Vec3{9.2f, 2.6f, 0.35f}, w);
    push(out, Vec3{0.0f, 2.6f, 9.85f}, Vec3{9.2f, 2.6f, 0.35f}, w);
}

void build_dungeon_room(std::vector<ArenaBox>& out, ArenaId arena) {
    // The arena must be one of the four dungeon ids, and those ids must be consecutive from
    // DungeonEarth, because the difference is used directly as an index into four entries. The
    // switch in build_arena_static_boxes passes just those four.
    const DungeonColors& dc = kDungeonColors[static_cast<int>(arena) - static_cast<int>(ArenaId::DungeonEarth)];
    const Vec3& f = dc.floor;
    const Vec3& w = dc.wall;
    // The wind room has two end slabs, covering z 4.5 to 9.5 and -9.5 to -4.5, joined by a bridge
    // 4.7 wide over the middle. Beside the bridge there is no floor. This branch returns before
    // the ceiling is added, so the room stays open above.
    if (arena == ArenaId::DungeonWind) {
        push(out, Vec3{0.0f, -0.5f, 7.0f}, Vec3{9.2f, 0.5f, 2.5f}, f, K::Block, 1);
        push(out, Vec3{0.0f, -0.5f, -7.0f}, Vec3{9.2f, 0.5f, 2.5f}, f, K::Block, 1);
        push(out, Vec3{0.0f, -0.5f, 0.0f}, Vec3{2.35f, 0.5f, 4.5f}, f * 1.12f, K::Block, 1);
        // The columns reach from x 1.39 to 2.11 on either side, inside the bridge edge at 2.35,
        // and leave a lane 2.78 wide between them.
        for (const Vec3& c : {Vec3{-1.75f, 1.35f, -2.2f}, Vec3{1.75f, 1.35f, -2.2f}, Vec3{-1.75f, 1.35f, 2.2f},
                              Vec3{1.75f, 1.35f, 2.2f}}) {
            push(out, c, Vec3{0.36f, 1.35f, 0.36f}, w, K::Column);
        }
        push_dungeon_walls(out, w);
        return;
    }
    push(out, Vec3{0.0f, -0.5f, 0.0f}, Vec3{9.2f, 0.5f, 10.2f}, f, K::Block, 1);
    for (const Vec3& c : {Vec3{-4.4f, 2.6f, -4.2f}, Vec3{-4.4f, 2.6f, 4.2f}, Vec3{4.4f, 2.6f, -4.2f},
                          Vec3{4.4f, 2.6f, 4.2f}}) {
        push(out, c, Vec3{0.48f, 2.6f, 0.48f}, w * 1.12f, K::Column);
    }
    push_dungeon_walls(out, w);
    // The ceiling's underside is at 5.5 - 0.3 = 5.2, exactly the wall tops. Taller walls need this
    // centre raised by the same amount that their tops rise.
    push(out, Vec3{0.0f, 5.5f, 0.0f}, Vec3{9.2f, 0.3f, 10.2f}, w * 0.85f);
}

// ----------------------------------------------------------- graveyard hub

constexpr Vec3 kS{0.36f, 0.35f, 0.37f};      // the hub's main stone
constexpr Vec3 kT{0.28f, 0.2f, 0.14f};       // the hub's timber
constexpr Vec3 kIron{0.22f, 0.21f, 0.23f};
// Shared by the ship's parallel pieces, whose centres in the table are already world positions.
// Changing this value alone spins each piece about its own centre and pulls the ship apart; the
// centres have to be turned with it. The one sloping plank has its own quaternion and must follow
// too.
constexpr Quat kBeachedShipRot{-0.1114f, -0.9632f, 0.0565f, 0.2381f};

// The walls, small pillar and columns all have their bases at y 34. The side walls leave 4 m
// between their inner faces, and the two front piers narrow the entrance to x -73.73 to -70.27.
// The roof slab starts at 37.72, a little under the wall tops at 37.9, so no slit shows, and it is
// marked as a floor.
constexpr BoxRow kHubMausoleum[] = {
    {{-74.35f, 35.95f, -9.35f}, {0.35f, 1.95f, 2.35f}, kS},
    {{-69.65f, 35.95f, -9.35f}, {0.35f, 1.95f, 2.35f}, kS},
    {{-74.15f, 35.95f, -11.4f}, {0.42f, 1.95f, 0.36f}, kS},
    {{-69.85f, 35.95f, -11.4f}, {0.42f, 1.95f, 0.36f}, kS},
    {{-72.0f, 35.95f, -6.95f}, {2.7f, 1.95f, 0.35f}, kS},
    {{-72.0f, 38.1f, -9.35f}, {2.85f, 0.38f, 2.85f}, kS, K::Block, 1, 0},
    {{-70.65f, 34.55f, -9.5f}, {0.22f, 0.55f, 0.22f}, kS},
    {{-86.0f, 35.65f, -26.4f}, {0.42f, 1.65f, 0.42f}, kS, K::Column},
    {{-86.0f, 35.65f, -21.6f}, {0.42f, 1.65f, 0.42f}, kS, K::Column},
    {{-74.6f, 35.65f, -12.0f}, {0.42f, 1.65f, 0.42f}, kS, K::Column},
    {{-69.4f, 35.65f, -12.0f}, {0.42f, 1.65f, 0.42f}, kS, K::Column},
};

// The tiers share a base at y 9.5 and top out at 9.8, 10.1 and 10.4, each 1 m deep and touching
// the next, so they form even steps of 0.3. Their back wall starts at 10.4, level with the highest
// one. The four corner posts mark a square of side 12.6 centred on x 16, z 4.
constexpr BoxRow kHubMidHill[] = {
    // Three spectator tiers beside the duelling ring, then their back wall.
    {{16.0f, 9.65f, -5.9f}, {8.0f, 0.15f, 0.5f}, kS, K::Block, 1, 1},
    {{16.0f, 9.8f, -6.9f}, {8.0f, 0.3f, 0.5f}, kS, K::Block, 1, 1},
    {{16.0f, 9.95f, -7.9f}, {8.0f, 0.45f, 0.5f}, kS, K::Block, 1, 1},
    {{16.0f, 10.85f, -8.65f}, {8.2f, 0.45f, 0.25f}, kS},
    // The account altar.
    {{-86.0f, 34.55f, -24.0f}, {0.85f, 0.55f, 1.15f}, {0.29f, 0.27f, 0.29f}},
    // Posts at the corners of the duelling square.
    {{9.7f, 10.35f, -2.3f}, {0.32f, 0.85f, 0.32f}, kIron, K::Post},
    {{22.3f, 10.35f, -2.3f}, {0.32f, 0.85f, 0.32f}, kIron, K::Post},
    {{9.7f, 10.35f, 10.3f}, {0.32f, 0.85f, 0.32f}, kIron, K::Post},
    {{22.3f, 10.35f, 10.3f}, {0.32f, 0.85f, 0.32f}, kIron, K::Post},
    // The quartermaster's stall on the terrace.
    {{29.35f, 10.05f, -2.5f}, {0.6f, 0.55f, 1.85f}, kT},
    {{28.0f, 10.45f, 1.8f}, {0.52f, 0.95f, 0.52f}, kS, K::Column},
    {{24.6f, 10.15f, 2.0f}, {0.42f, 0.65f, 0.88f}, kT},
    {{24.6f, 11.15f, 5.8f}, {0.26f, 1.65f, 0.26f}, kIron, K::Post},
    {{26.2f, 9.86f, 3.4f}, {0.55f, 0.36f, 0.38f}, kT},
};

// Street props have their bases at y 0.8. In this table the sloped rows are floors with
// no_collide, while flat decks are floors that collide. A sloped dock plank reaches 5.0152 along
// its tilt, which is 5 m of z: it runs from z 65 to 75 and drops to -0.12, the height of the deck
// it meets. The bridge ramps and their side walls mirror each other about x 68, so 40.646 pairs
// with 95.354; move both or neither.
constexpr BoxRow kHubStreetDocksBridge[] = {
    // Village street props.
    {{13.25f, 1.24f, 57.85f}, {0.62f, 0.44f, 0.62f}, kT},
    {{-10.4f, 1.18f, 57.4f}, {0.48f, 0.38f, 0.65f}, kT},
    {{-18.3f, 1.3f, 58.8f}, {0.55f, 0.5f, 0.38f}, kIron},
    {{-1.2f, 1.35f, 59.2f}, {1.65f, 0.55f, 0.55f}, kT},
    {{11.0f, 1.35f, 59.2f}, {1.65f, 0.55f, 0.55f}, kT},
    {{-16.2f, 1.75f, 54.2f}, {0.52f, 0.95f, 0.52f}, kS, K::Column},
    {{-6.2f, 1.16f, 54.6f}, {0.55f, 0.36f, 0.38f}, kT},
    {{21.5f, 6.3f, 62.5f}, {1.75f, 5.5f, 1.75f}, kS, K::Column},
    // Port dock planks.
    {{4.4f, 0.27f, 70.0f}, {2.4f, 0.14f, 5.0152f}, kT, K::Block, 1, 1, {0.0389f, 0.0f, 0.0f, 0.9992f}},
    {{4.4f, -0.12f, 80.05f}, {2.4f, 0.14f, 5.05f}, kT, K::Block, 1, 0},
    {{8.31f, -0.12f, 75.125f}, {1.51f, 0.14f, 3.725f}, kT, K::Block, 1, 0},
    {{18.675f, 0.27f, 70.0f}, {1.475f, 0.14f, 5.0152f}, kT, K::Block, 1, 1, {0.0389f, 0.0f, 0.0f, 0.9992f}},
    {{18.675f, -0.12f, 79.75f}, {1.475f, 0.14f, 4.75f}, kT, K::Block, 1, 0},
    {{1.765f, -0.05f, 78.4f}, {0.285f, 0.07f, 1.05f}, kT, K::Block, 1, 0},
    {{8.3462f, 0.6897f, 83.5f}, {1.6843f, 0.05f, 1.28f}, kT, K::Block, 1, 1, {0.0f, 0.0f, 0.2175f, 0.9761f}},
    {{9.55f, 1.31f, 86.7f}, {0.5f, 0.14f, 3.5f}, kT, K::Block, 1, 0},
    // The bridge over the third pit.
    {{68.0f, 6.64f, 40.2f}, {0.44f, 0.24f, 0.38f}, kIron},
    {{40.646f, 4.24f, 24.0f}, {5.1959f, 0.28f, 3.55f}, kS, K::Block, 1, 1, {0.0f, 0.0f, -0.1891f, 0.982f}},
    {{39.6f, 4.42f, 20.05f}, {5.1f, 1.82f, 0.38f}, kS, K::Block, 1, 0},
    {{39.6f, 4.42f, 27.95f}, {5.1f, 1.82f, 0.38f}, kS, K::Block, 1, 0},
    {{95.354f, 4.24f, 24.0f}, {5.1959f, 0.28f, 3.55f}, kS, K::Block, 1, 1, {0.0f, 0.0f, 0.1891f, 0.982f}},
    {{96.4f, 4.42f, 20.05f}, {5.1f, 1.82f, 0.38f}, kS, K::Block, 1, 0},
    {{96.4f, 4.42f, 27.95f}, {5.1f, 1.82f, 0.38f}, kS, K::Block, 1, 0},
    {{68.0f, 6.24f, 43.2f}, {13.8f, 0.16f, 4.8f}, kS, K::Block, 1, 0},
    {{68.0f, 2.44f, 24.0f}, {16.5f, 0.16f, 3.2f}, kS, K::Block, 1, 0},
    {{68.0f, 6.975f, 55.5f}, {18.0f, 0.575f, 0.18f}, kT},
    {{46.5f, 7.25f, 51.2f}, {0.85f, 0.85f, 0.35f}, kT},
    {{40.5f, 7.05f, 51.2f}, {0.55f, 0.65f, 0.25f}, kT},
    {{87.5f, 7.75f, 53.3f}, {0.26f, 1.35f, 0.26f}, kT, K::Column},
    {{48.5f, 7.75f, 57.7f}, {0.26f, 1.35f, 0.26f}, kT, K::Column},
    {{56.0f, 7.35f, 49.5f}, {0.26f, 0.95f, 0.26f}, kT, K::Column},
    {{61.0f, 7.35f, 49.5f}, {0.26f, 0.95f, 0.26f}, kT, K::Column},
    {{75.0f, 7.35f, 49.5f}, {0.26f, 0.95f, 0.26f}, kT, K::Column},
    {{80.0f, 7.35f, 49.5f}, {0.26f, 0.95f, 0.26f}, kT, K::Column},
};

// Landing slabs, then the beached ship in the cove.
constexpr BoxRow kHubLandingsAndShip[] = {
    {{-42.3f, 11.6f, 34.0f}, {3.6f, 0.4f, 4.1f}, kS, K::Block, 1, 0},
    {{-67.4f, 5.6f, 59.5f}, {3.8f, 0.4f, 1.9f}, kS, K::Block, 1, 0},
    {{-77.58f, 11.5054f, 54.4486f}, {0.34f, 8.5f, 0.34f}, kT, K::Column, 0, 0, kBeachedShipRot},
    {{-68.75f, 0.66f, 34.5f}, {1.75f, 0.14f, 8.5f}, kT, K::Block, 1, 0},
    {{-73.4f, -0.12f, 34.5f}, {2.9f, 0.14f, 8.2f}, kT, K::Block, 1, 0},
    {{-81.7504f, 0.4385f, 52.3846f}, {3.85f, 0.12f, 15.0f}, kT, K::Block, 1, 0, kBeachedShipRot},
    {{-78.2083f, 3.2717f, 57.693f}, {3.75f, 0.12f, 3.3f}, kT, K::Block, 1, 0, kBeachedShipRot},
    {{-83.581f, 2.6354f, 47.6586f}, {3.75f, 0.12f, 3.3f}, kT, K::Block, 1, 0, kBeachedShipRot},
    {{-78.6325f, 2.3195f, 51.5048f}, {1.575f, 0.12f, 2.4f}, kT, K::Block, 1, 0, kBeachedShipRot},
    {{-83.1568f, 3.5876f, 53.8468f}, {1.575f, 0.12f, 2.4f}, kT, K::Block, 1, 0, kBeachedShipRot},
    {{-81.1308f, 1.7905f, 52.8494f}, {1.01f, 0.05f, 2.7177f}, kT, K::Block, 1, 1, {-0.1657f, -0.9483f, -0.178f, 0.2041f}},
    {{-87.1451f, 3.4911f, 40.3103f}, {3.75f, 0.12f, 4.0f}, kT, K::Block, 1, 0, kBeachedShipRot},
    {{-74.7499f, 4.7225f, 63.5883f}, {3.45f, 0.12f, 3.0f}, kT, K::Block, 1, 0, kBeachedShipRot},
    // Steps up the side, standing on the ground: tops at 1.15, 2.35, 3.55, 4.8.
    {{-74.8f, 0.575f, 56.4f}, {1.25f, 0.575f, 1.15f}, kS, K::Block, 1, 1},
    {{-73.1f, 1.175f, 57.2f}, {1.25f, 1.175f, 1.15f}, kS, K::Block, 1, 1},
    {{-71.4f, 1.775f, 58.0f}, {1.25f, 1.775f, 1.15f}, kS, K::Block, 1, 1},
    {{-69.7f, 2.4f, 58.75f}, {1.25f, 2.4f, 1.15f}, kS, K::Block, 1, 1},
    {{-72.55f, 0.68f, 42.7f}, {3.1f, 0.12f, 0.9f}, kT, K::Block, 1, 0},
    // Stern post; its size is not pinned anywhere else, sized as the bridge's tall posts.
    {{-82.0f, 5.1f, 52.6f}, {0.26f, 1.35f, 0.26f}, kT, K::Column},
};

// In each row centre height less half height gives 0.8, for example 1.35 - 0.55, so a new half
// height needs a new centre height to stay on the yard's ground.
constexpr BoxRow kHubInnYard[] = {
    {{-54.0f, 1.35f, 50.95f}, {2.65f, 0.55f, 0.45f}, kT},
    {{-56.2f, 1.18f, 48.3f}, {0.72f, 0.38f, 0.52f}, kT},
    {{-51.8f, 1.18f, 48.3f}, {0.72f, 0.38f, 0.52f}, kT},
    {{-47.25f, 1.35f, 34.5f}, {0.6f, 0.55f, 1.65f}, kT},
    // The cove's armour stand, sized as the other two stands (27 and 30).
    {{-52.4f, 1.75f, 43.5f}, {0.52f, 0.95f, 0.52f}, kS, K::Column},
    {{-47.2f, 1.16f, 41.6f}, {0.55f, 0.36f, 0.38f}, kT},
};

// Yaw of a chord d and its pitch with the run floored at 0.35 m, as the
// rotation about +y by yaw applied after the rotation about +x by -pitch.
Quat chord_rotation(const Vec3& d) {
    // Zero yaw points along +z, the axis the tunnel boxes are long in, which is why x comes first
    // in the call.
    const float yaw = atan2_f(d.x, d.z);
    // The floor on the run keeps a near-vertical chord from standing its box upright: a chord of
    // (0, 1, 0) gives about 70.7 degrees instead of 90.
    const float pitch = atan2_f(d.y, std::max(std::sqrt(d.x * d.x + d.z * d.z), 0.35f));
    // The pitch is negated because a positive turn about +x swings +z downward, while a rising
    // chord has a positive pitch.
    return quat_mul(about_y(yaw), about_x(-pitch));
}

void build_spiral_tunnel(std::vector<ArenaBox>& out) {
    const procgen::CatmullRomSpline3D& sp = procgen::forest_spiral_tunnel_spline();
    const float len = sp.length;
    // Walls: 38 segments; the left wall opens onto the boulder alcove.
    for (int j = 1; j <= 38; ++j) {
        // Cuts are equal in arc length, and each segment begins at the s where the one before
        // ended, so the chords join end to end along the curve.
        const float s0 = static_cast<float>(j - 1) * len / 38.0f;
        const float s1 = static_cast<float>(j) * len / 38.0f;
        const float mid = (s0 + s1) * 0.5f;
        const Vec3 p0 = sp.sample_at_s(s0).pos;
        const Vec3 p1 = sp.sample_at_s(s1).pos;
        const Vec3 r = sp.sample_at_s(mid).right;
        const Vec3 d = p1 - p0;
        const Quat rot = chord_rotation(d);
        const Vec3 c = (p0 + p1) / 2.0f;
        // The extra 0.04 at each end makes neighbouring walls overlap, which covers the joint
        // where the chord direction changes.
        const Vec3 h{0.35f, 1.95f, length(d) / 2.0f + 0.04f};
        // A left wall segment is dropped whole when its midpoint lies within 2.35 of s 70.5. The
        // opening therefore follows segment edges, and changing the count of 38 changes its width.
        if (std::fabs(mid - 70.5f) > 2.35f) {
            push(out, c - r * 2.9f + Vec3{0.0f, 1.95f, 0.0f}, h, kS, K::Block, 0, 0, rot);
        }
        push(out, c + r * 2.9f + Vec3{0.0f, 1.95f, 0.0f}, h, kS, K::Block, 0, 0, rot);
    }
    // Ramp slabs: 10 segments, tops 0.18 m under the chord.
    for (int j = 1; j <= 10; ++j) {
        // Ten long slabs follow the curve more coarsely than the 38 wall pieces, so the slabs and
        // the wall bases do not match exactly in height.
        const Vec3 p0 = sp.sample_at_s(static_cast<float>(j - 1) * len / 10.0f).pos;
        const Vec3 p1 = sp.sample_at_s(static_cast<float>(j) * len / 10.0f).pos;
        const Vec3 d = p1 - p0;
        const Quat rot = chord_rotation(d);
        // The 0.53 is the gap of 0.18 plus the half thickness 0.35. It is turned by the slab's own
        // rotation, so the gap is measured square to the slope and not straight down.
        push(out, (p0 + p1) / 2.0f + rot.rotate(Vec3{0.0f, -0.53f, 0.0f}),
             Vec3{3.0f, 0.35f, length(d) / 2.0f + 0.12f}, kS * 0.8f, K::Block, 1, 1, rot);
    }
    // The boulder alcove: a floor slab and three walls around it.
    Vec3 v{};
    // The call also fills v, a direction at the alcove. The walls are laid around the opposite
    // direction, so the side facing v stays open.
    const Vec3 p = procgen::spiral_boulder_alcove_world_pos(&v);
    const float a0 = atan2_f(-v.x, -v.z);
    push(out, Vec3{p.x, p.y - 0.35f, p.z}, Vec3{2.6f, 0.35f, 2.6f}, kS * 0.84f, K::Block, 1);
    // Three walls stand 0.78 rad apart on a circle of radius 2.67, each turned by its own angle to
    // face the centre. With v along +z the middle one is centred at p.z - 2.67.
    for (int k = -1; k <= 1; ++k) {
        const float a = a0 + 0.78f * static_cast<float>(k);
        push(out, Vec3{p.x + 2.67f * sin_f(a), p.y + 1.8f, p.z + 2.67f * cos_f(a)}, Vec3{1.15f, 1.8f, 0.32f},
             kS, K::Block, 0, 0, about_y(a));
    }
}

void append_building(std::vector<ArenaBox>& out, const procgen::BuildingSpec& spec) {
    append_building_layout_to_arena_boxes(procgen::solve_building_layout(spec), out);
}

void build_hub_village_buildings(std::vector<ArenaBox>& out) {
    const procgen::BuildingSpec tavern = procgen::make_starter_tavern_spec(kStarterTavernPos, 0.0f);
    append_building(out, tavern);
    // The smithy starts as a copy of the tavern, so every field not overridden below follows the
    // tavern's spec. A change to the tavern can alter the smithy too.
    procgen::BuildingSpec smithy = tavern;
    smithy.style = 2;
    smithy.origin = kStarterSmithyPos;
    smithy.half_width = 3.0f;
    smithy.half_depth = 2.6f;
    smithy.storey_height = 3.55f;
    smithy.roof_pitch_deg = 28.0f;
    smithy.variant_seed = 980;
    smithy.storeys = 1;
    smithy.jetty = 0.0f;
    smithy.porch_style = 0;
    smithy.window_style = 2;
    smithy.shutters = 0;
    append_building(out, smithy);
    append_building(out, procgen::make_starter_townhouse_spec(kStarterTownhousePos, 0.0f));
}

void build_hub_cove_buildings(std::vector<ArenaBox>& out) {
    const procgen::BuildingSpec inn = procgen::make_pirate_refuge_inn_spec(kPirateRefugeInnPos, 0.0f);
    append_building(out, inn);
    // Copied from the inn in the same way: the fields set below are the cottage's own, and the
    // rest change whenever the inn's spec does.
    procgen::BuildingSpec cottage = inn;
    cottage.origin = Vec3{-44.6f, 0.8f, 45.4f};
    cottage.yaw = -0.35f;
    cottage.half_width = 2.1f;
    cottage.half_depth = 1.85f;
    cottage.storey_height = 3.2f;
    cottage.roof_pitch_deg = 28.0f;
    cottage.open_front = 0;
    cottage.interior_stairs = 0;
    cottage.signboard = 0;
    cottage.variant_seed = 1608;
    cottage.storeys = 1;
    cottage.jetty = 0.0f;
    cottage.porch_style = 0;
    append_building(out, cottage);
}

// The hub's scattered props: the cemetery, then the hub island's own scatter.
void gather_hub_props(std::vector<PlacedWorldProp>& props) {
    // Used by both build_graveyard_hub and the scatter cache, so the two get the same props in the
    // same order. The reserve is just a starting capacity; a longer list grows as usual.
    props.reserve(160);
    scatter_graveyard_cemetery_props(kGraveyardHumanSpawns, props);
    scatter_island_props(arena_box_detail::kHubIslandPropSeed, IslandBiome::HomeFjord, -1, props);
}

// Buildings are inserted between tables, so every box after them has a different index depending
// on with_buildings. Compare indices only between lists built with the same flag.
void build_graveyard_hub(std::vector<ArenaBox>& out, bool with_buildings) {
    out.reserve(with_buildings ? 500 : 440);
    append_rows(out, kHubMausoleum);
    append_rows(out, kHubMidHill);
    if (with_buildings) build_hub_village_buildings(out);
    append_rows(out, kHubStreetDocksBridge);
    build_spiral_tunnel(out);
    append_rows(out, kHubLandingsAndShip);
    if (with_buildings) build_hub_cove_buildings(out);
    append_rows(out, kHubInnYard);
    // A ring of posts around the second pit.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * (kPi / 4.0f) + 0.22f;
        push(out, Vec3{-59.0f + 7.5f * cos_f(a), 1.95f, 31.5f + 7.5f * sin_f(a)}, Vec3{0.18f, 1.15f, 0.18f},
             kT, K::Post);
    }
    append_dogleg_throat_boxes(out, kPiratesCoveCaveMouthPos, kS, false, false, false);
    // The cave gate.
    push(out, Vec3{-53.55f, 3.6f, 12.2f}, Vec3{0.18f, 2.1f, 0.18f}, kIron, K::Column);
    // With the bar before it this leaves x -53.37 to -51.03 open, a gap of 2.34. Both bars and the
    // block after them have their bases at y 1.5.
    push(out, Vec3{-50.85f, 3.6f, 12.2f}, Vec3{0.18f, 2.1f, 0.18f}, kIron, K::Column);
    push(out, Vec3{-63.2f, 2.05f, 12.2f}, Vec3{0.42f, 0.55f, 0.42f}, kS);
    std::vector<PlacedWorldProp> props;
    gather_hub_props(props);
    append_scatter_props_to_arena_boxes(props, out);
}

// ------------------------------------------------------------ biome island

constexpr Vec3 kIslandPierColor{0.26f, 0.18f, 0.12f};
constexpr Vec3 kIslandThroatColor{0.34f, 0.33f, 0.36f};

void build_biome_island(std::vector<ArenaBox>& out, IslandBiome biome, uint64_t seed, bool with_buildings) {
    const IslandBiomeConfig& row = island_biome_config(biome);
    // Wraps the biome into 0 to 4 for the height, building and prop calls, so 7 is treated as 2.
    // The scatter cache applies the same remainder, which keeps its props equal to these.
    const uint8_t b5 = static_cast<uint8_t>(static_cast<uint8_t>(biome) % 5);
    const IslandBiome biome5 = static_cast<IslandBiome>(b5);
    push(out, Vec3{0.0f, 0.51f, row.trail_end_z}, Vec3{2.4f, 0.14f, 11.5f}, kIslandPierColor, K::Block, 1);
    Vec3 mouth{-6.0f, 13.6f, 38.0f};
    // Biome 0 keeps the fixed cave mouth above and has no second pier. The others get one whose x
    // shifts with the island's radius, at -47 for a radius of 100, and their mouth is set on the
    // terrain height at the start of the trail.
    if (b5 != 0) {
        push(out, Vec3{13.0f - 0.6f * row.radius, 0.71f, 18.0f}, Vec3{2.8f, 0.14f, 6.0f}, kIslandPierColor, K::Block,
             1);
        mouth = Vec3{0.0f, sample_island_height(seed, biome5, 0.0f, row.trail_start_z), row.trail_start_z};
    }
    append_dogleg_throat_boxes(out, mouth, kIslandThroatColor, false, true, false);
    if (with_buildings) {
        for (const procgen::BuildingSpec& spec : generate_biome_island_buildings(seed, biome5, 0.0f)) {
            append_building(out, spec);
        }
    }
    std::vector<PlacedWorldProp> props;
    props.reserve(160);
    // These arguments must equal those in cached_arena_scatter_boxes, or the same seed would give
    // two different prop sets.
    scatter_island_props(seed, biome5, -1, props);
    append_scatter_props_to_arena_boxes(props, out);
}

}  // namespace

std::vector<ArenaBox> build_arena_static_boxes(ArenaId arena, bool with_buildings) {
    std::vector<ArenaBox> out;
    switch (arena) {
        case ArenaId::TempleCourtyard:
            append_rows(out, kTempleCourtyard);
            break;
        case ArenaId::ForestVoid:
            build_forest_void(out);
            break;
        case ArenaId::EmptyCryptCell:
            build_empty_crypt_cell(out);
            break;
        case ArenaId::PersonalCrypt:
            build_personal_crypt(out);
            break;
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether:
            build_dungeon_room(out, arena);
            break;
        // A new arena needs its own case above; without one it compiles and gets the hub's boxes.
        default:
            build_graveyard_hub(out, with_buildings);
            break;
    }
    return out;
}

std::vector<ArenaBox> build_arena_static_boxes_ext(ArenaId arena, IslandBiome biome, uint64_t seed,
                                                   bool with_buildings) {
    // For every other arena the biome and seed are ignored, so callers may pass anything for them.
    if (arena != ArenaId::BiomeIsland) return build_arena_static_boxes(arena, with_buildings);
    std::vector<ArenaBox> out;
    build_biome_island(out, biome, seed, with_buildings);
    return out;
}

const std::vector<ScatterColliderBox>& cached_arena_scatter_boxes(ScatterBoxCache& cache, ArenaId arena,
                                                                  IslandBiome biome, uint64_t seed) {
    const bool island = arena == ArenaId::BiomeIsland;
    const uint8_t key_arena = static_cast<uint8_t>(arena);
    // Biome and seed are zeroed for other arenas, so calls that differ just in those unused
    // arguments share one slot instead of pushing useful entries out.
    const uint8_t key_biome = island ? static_cast<uint8_t>(biome) : 0;
    const uint64_t key_seed = island ? seed : 0;
    for (int i = 0; i < 8; ++i) {
        const ScatterBoxCacheSlot& s = cache.slots[static_cast<size_t>(i)];
        // The valid test comes first because an unused slot holds zeros and would otherwise match
        // a real key of arena 0 with biome and seed 0. A hit leaves the miss counter alone.
        if (s.valid != 0 && s.arena == key_arena && s.biome == key_biome && s.seed == key_seed) {
            cache.last_slot = i;
            return s.boxes;
        }
    }
    // The first eight misses fill slots 0 to 7 and the ninth refills slot 0. The slot replaced is
    // the one filled longest ago, even if it was used a moment before.
    const size_t index = static_cast<size_t>(cache.misses % 8);
    cache.misses += 1;
    ScatterBoxCacheSlot& slot = cache.slots[index];
    slot.valid = 1;
    slot.arena = key_arena;
    slot.biome = key_biome;
    slot.seed = key_seed;
    // Clearing keeps the vector's storage, so a refill can often reuse it. Without it the new
    // arena's boxes would follow the old ones.
    slot.boxes.clear();
    cache.last_slot = static_cast<int>(index);

    std::vector<PlacedWorldProp> props;
    // An arena that matches none of these branches leaves props empty, and the empty list is
    // cached under its key like any other.
    if (arena == ArenaId::ForestVoid) {
        scatter_forest_void_props(props);
    } else if (island) {
        props.reserve(160);
        scatter_island_props(seed, static_cast<IslandBiome>(static_cast<uint8_t>(biome) % 5), -1, props);
    } else if (arena == ArenaId::GraveyardHub) {
        gather_hub_props(props);
    }
    // Capacity for one box per prop is a first estimate; if props emit more, the vector grows
    // before the reference is returned.
    if (slot.boxes.capacity() < props.size()) slot.boxes.reserve(props.size());
    for (const PlacedWorldProp& p : props) emit_prop_scatter_boxes(p, slot.boxes);
    return slot.boxes;
}

}  // namespace tw
