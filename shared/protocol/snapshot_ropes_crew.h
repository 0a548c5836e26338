#pragma once
// Rope, slick, strut and crew section of the world snapshot; it opens the
// snapshot's tail (read only while bytes remain). The region fills the
// ropes, slicks and struts from its own lists; the hub fills the crew.
#include <cstdint>
#include <vector>

#include "shared/protocol/snapshot_io.h"
#include "shared/base/math.h"

namespace tw {

struct WorldSnapshotMsg;

constexpr size_t kMaxActionRopes = 64;
constexpr size_t kMaxSurfaceSlicks = 24;  // a 25th slick evicts the oldest in the region
constexpr size_t kMaxWeakStruts = 16;
constexpr size_t kMaxCrewHud = 8;
constexpr int kCrewNameCapacity = 20;     // bytes, NUL included: at most 19 characters
constexpr uint8_t kActionRopeKindCount = 5;
constexpr uint8_t kSlickKindCount = 3;

// Kind of a surface slick; 0 is never spawned.
enum class SlickKind : uint8_t { None = 0, Pale = 1, Dark = 2 };

// A hanging rope whose payload swings as a pendulum (79 bytes on the wire).
// With a carrier ship the points are in that ship's frame.
struct ActionRopeNet {
    uint16_t id = 0;
    uint8_t kind = 0;               // 0-4; 0 without a carrier: tie-off from the arena layout; else a payload box
    uint8_t released = 0;           // not 0 while released or triggered
    uint8_t rearming = 0;           // not 0 while counting down to rest
    uint64_t carrier_id = 0;        // ship id, 0 fixed in the world
    Vec3 anchor{};                  // metres
    Vec3 payload{};                 // position of the bob, metres
    Vec3 tie_off{};                 // metres
    Vec3 payload_half_extents{};    // metres
    float length = 0.0f;            // metres (the pendulum uses at least 1.5)
    float swing_angle = 0.0f;       // radians from the vertical, within +-1.18
    float swing_rate = 0.0f;        // radians per second, within +-4.5
    float swing_yaw = 0.0f;         // heading of the swing plane, radians
    uint16_t load_counter = 0;      // kind 4: above 999 starts the re-arming
    float rearm_timer_s = 0.0f;     // not on the wire
    bool operator==(const ActionRopeNet&) const = default;
};

// A spreading patch on the ground or a deck (40 bytes on the wire).
struct SurfaceSlickNet {
    uint16_t id = 0;                // running region counter
    uint8_t kind = 0;               // SlickKind, 0-2
    uint8_t ignited = 0;            // not 0 while it burns
    uint64_t carrier_id = 0;        // ship it lies on (center in its frame), 0 none
    Vec3 center{};                  // metres
    float radius = 0.0f;            // metres, 1 to 6
    float spread_dir[2] = {};       // unit horizontal direction (x, z)
    float strength = 0.0f;          // 0-1
    float lifetime_s = 28.0f;       // remaining lifetime; not on the wire
    bool operator==(const SurfaceSlickNet&) const = default;
};

// A scaffolding post that shatters (51 bytes on the wire).
struct WeakStrutNet {
    uint16_t id = 0;                               // running region counter
    uint8_t shattered = 0;                         // 0 standing, 1 shattered
    Vec3 position{};                               // where the post stands, metres
    Vec3 post_half_extents{0.35f, 1.45f, 0.35f};   // metres
    Vec3 body_position{};                          // the physics body, metres
    Vec3 deck_half_extents{2.4f, 0.22f, 2.4f};     // metres
    float shatter_value = 0.0f;                    // 22 once shattered; not on the wire
    bool operator==(const WeakStrutNet&) const = default;
};

// One member of the viewer's crew (35 to 54 bytes on the wire).
struct CrewMemberHudNet {
    uint64_t player_id = 0;
    uint8_t health_pct = 100;        // 0-100; 100 when the member's combatant is not found
    uint16_t combatant_code = 0;     // state value of the member's combatant, carried unchanged
    Vec3 position{};                 // world metres
    uint64_t region_id = 0;
    uint8_t in_viewer_region = 0;    // 1: in the viewer's region
    uint8_t is_leader = 0;           // 1: heads the crew's member list
    uint8_t combatant_byte = 0;      // carried unchanged
    char name[kCrewNameCapacity] = {};
    bool operator==(const CrewMemberHudNet&) const = default;
};

struct SnapshotRopesCrewBlock {
    std::vector<ActionRopeNet> action_ropes;    // at most 64 sent
    std::vector<SurfaceSlickNet> surface_slicks;  // at most 24 sent
    std::vector<WeakStrutNet> weak_struts;      // at most 16 sent
    uint8_t intensity = 0;                      // round(255 x clamp(v, 0, 1)), see fraction_to_byte
    std::vector<CrewMemberHudNet> crew;         // at most 8 sent
    bool operator==(const SnapshotRopesCrewBlock&) const = default;
};

void write_ropes_crew_section(SnapWriter& w, const WorldSnapshotMsg& m);
SectionRead read_ropes_crew_section(ByteReader& r, WorldSnapshotMsg& m);

}  // namespace tw
